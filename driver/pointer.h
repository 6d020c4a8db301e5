// The one way a press reaches the game, for the window's mouse and touches and for the headless
// driver alike: a pointer goes down at a point and comes up again. The ads stand over everything;
// under them the topmost UI element that draws something at the point and takes presses owns the
// press: a button (anything drawn within a button, its label's backing, icon, fill or badge, is
// that button's face) or a picture that blocks the pointer (a panel, a bar). A press that meets
// nothing but the screen's tap control is a tap, counted at once when the pointer goes down; a
// button acts when the pointer comes up over the button it went down on.
#pragma once
#include <cstdint>
#include <glm/vec2.hpp>
#include <optional>
#include <string>
#include <vector>
#include "driver/auto_tap.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/ui.h"

namespace driver {

struct PressTarget {
    engine::GameObject* element = nullptr;  // what took the press, if anything of the UI did
    engine::GameObject* button = nullptr;   // the button that press belongs to (may be dimmed)
    bool tap = false;                       // the press reaches the tap control
};

// What may take a press: first, topmost first, each element drawn with a picture that is a
// button's face or blocks the pointer, with its rectangle; then the texts that show and the hit
// margins of the buttons that declare one (ui::hit_margin), each margin's rectangle grown by it.
// Valid while nothing changes what is drawn where.
struct Hit {
    enum class Kind { face, text, margin };
    engine::GameObject* element;
    const engine::Image* image;  // read at each press: its fill and colour say whether it draws
    engine::UiRect rect;
    engine::GameObject* button;  // the button the element is a face of, if any
    Kind kind = Kind::face;
    float margin = 0.f;  // a margin's width beyond `rect`, the button's own rectangle
};
void build_hits(const engine::Scene& scene, std::vector<Hit>& out);
PressTarget route_press(const engine::Scene& scene, const std::vector<Hit>& hits, glm::vec2 p);
// Where a press at `p` (canvas units, y up) goes among the scene's UI, ads left aside.
PressTarget route_press(const engine::Scene& scene, glm::vec2 p);

class Pointer {
public:
    static constexpr std::int64_t MOUSE = -1;  // the mouse; fingers go by their own ids
    static constexpr std::int64_t KEYS = -2;   // Space or Enter held on the tap control

    explicit Pointer(engine::Engine& engine) : engine_(engine) {}

    void down(glm::vec2 p, std::int64_t id = MOUSE);
    // True when a button (or an ad's close button) acted.
    bool up(glm::vec2 p, std::int64_t id = MOUSE);

    // What a press at `p` would meet, said for a log line: "the tap control", "the banner ad",
    // an element's full path, or "nothing".
    std::string describe(glm::vec2 p) const;

    // Down, then up at the same point; whether a button acted.
    bool press(glm::vec2 p);
    // Presses the centre of the element at `path` (the driver's path) as a player would: what is on
    // top there takes the press, with a warning naming it; a target that is missing or hidden is
    // not pressed at all. Whether the target itself acted.
    bool click(const std::string& path);
    // Presses the screen's tap control `count` times, at a point where a player sees it. Whether
    // such a point was found.
    bool tap(int count);
    // A tap where a player sees the tap control, if any of it can be seen; quietly nothing when a
    // full-screen ad, a card or a dialog hides it (a press beside the canvas, on the window's bars).
    bool tap_if_seen();
    // The tap keys: a press on the tap control where a player sees it, held by `KEYS` until
    // tap_key_up (auto-tap's "while held"). Whether it was seen.
    bool tap_key_down();
    void tap_key_up();
    // The auto-taps due before a frame of `dt` seconds, as the settings ask; the game runs it
    // before each frame.
    void auto_taps(double dt);
    bool auto_tapping() const { return auto_tap_.running(); }

    // The button held down by a pointer now, for drawing it pressed.
    const engine::GameObject* held() const { return held_.get(); }

private:
    std::optional<glm::vec2> tap_point();
    // The scene's presses go through one hit list a frame, built at the frame's first press and
    // again after a press that made a button act (its handler may change what stands there), or
    // when objects were shown, hidden, moved, made or given components since.
    PressTarget route(const engine::Scene& scene, glm::vec2 p);
    void acted() { hits_valid_ = false; }

    // A press that went down on the tap control, for auto-tap.
    void tap_pressed(std::int64_t id);
    // The tap control pressed once at `p`, where tap_point has just found it.
    void press_tap_control();

    engine::Engine& engine_;
    AutoTap auto_tap_;
    engine::ObjectRef held_;
    bool held_ad_close_ = false;
    std::int64_t held_id_ = MOUSE;
    std::optional<glm::vec2> tap_point_;  // the last point found; looked at again before each use
    std::vector<Hit> hits_;
    bool hits_valid_ = false;
    std::uint64_t hits_scene_ = 0;  // the scene's serial
    std::int64_t hits_frame_ = 0;
    std::uint64_t hits_generation_ = 0;  // the UI's
};

}  // namespace driver
