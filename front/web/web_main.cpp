// The game in a browser page: the desktop's game window on emscripten's SDL, its frame loop handed
// to the browser, the data directory in the browser's storage (page/pre.js mounts and loads it
// before main), three functions the page and its tests call (the headless dump, where an element
// is on the page, and frame figures), the browser's clipboard for the saved-game panel, and what
// the page's accessible layer (page/layer.js) is built from.
#include <SDL.h>
#include <emscripten.h>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>
#include "driver/focus.h"
#include "driver/house_ads.h"
#include "driver/recording.h"
#include "engine/files.h"
#include "engine/ui.h"
#include "front/window.h"
#include "render/ui_renderer.h"
#include "services/game_services.h"
#include "ui/hud_manager.h"
#include "ui/scene_names.h"
#include "ui/settings_manager.h"

namespace {

std::unique_ptr<front::GameWindow> window;
double last_step_ms = 0;  // performance.now() of the last game frame
bool crash_asked = false;  // the page's tests asked for a crash in the next frame

// How long each game frame's work took (events, game, drawing) and how far apart frames came, for
// the figures. Milliseconds.
struct FrameFigures {
    static constexpr std::size_t KEEP = 900;  // 30 s of frames
    double first_frame_ms = -1;               // page load to the first drawn frame
    long frames = 0;
    std::vector<double> work_ms, interval_ms;

    void add(double start_ms, double end_ms, double interval) {
        if (first_frame_ms < 0) first_frame_ms = end_ms;
        ++frames;
        keep(work_ms, end_ms - start_ms);
        if (frames > 1) keep(interval_ms, interval);
    }
    static void keep(std::vector<double>& v, double x) {
        if (v.size() == KEEP) v.erase(v.begin());
        v.push_back(x);
    }
    static nlohmann::json summary(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        auto at = [&](double q) { return v.empty() ? 0.0 : v[std::size_t(q * double(v.size() - 1))]; };
        double sum = 0;
        for (double x : v) sum += x;
        return {{"count", v.size()},
                {"mean", v.empty() ? 0.0 : sum / double(v.size())},
                {"p50", at(0.5)},
                {"p95", at(0.95)},
                {"max", at(1.0)}};
    }
    nlohmann::json json() const {
        return {{"first_frame_ms", first_frame_ms},
                {"frames", frames},
                {"work_ms", summary(work_ms)},
                {"interval_ms", summary(interval_ms)}};
    }
} figures;

void offer_layer();  // below, with the rest of the accessible layer's side

// Called by the browser at its display rate (60 or 120 times a second); the game steps at its own
// target rate, 30 frames a second, so some calls only wait.
void tick() {
    const double now = emscripten_get_now();
    const int fps = std::max(1, window->game().engine().time().target_frame_rate);
    const double period_ms = 1000.0 / fps;
    // A display frame early is still this frame: 60 Hz gives every second call, 120 Hz every fourth.
    if (now - last_step_ms < period_ms - 4.0) return;
    const double interval = now - last_step_ms;
    last_step_ms = now;
    if (crash_asked) __builtin_trap();
    window->step(interval / 1000.0);  // the engine clamps a long stall
    offer_layer();
    figures.add(now, emscripten_get_now(), interval);
}

// Going to the background, or the page closing, must be answered at once: the browser may give the
// page no further frame. SDL's filter sees its events as they happen; the queue gets none of these.
int urgent_events(void*, SDL_Event* ev) {
    if (!window) return 1;
    if (ev->type == SDL_WINDOWEVENT &&
        (ev->window.event == SDL_WINDOWEVENT_HIDDEN || ev->window.event == SDL_WINDOWEVENT_SHOWN)) {
        window->handle(*ev);
        return 0;
    }
    if (ev->type == SDL_APP_TERMINATING) {
        // The page is being closed or reloaded: save as going to the background does.
        SDL_Event hidden{};
        hidden.type = SDL_WINDOWEVENT;
        hidden.window.event = SDL_WINDOWEVENT_HIDDEN;
        window->handle(hidden);
        return 0;
    }
    return 1;
}

// A game element's place on the page, in CSS pixels from the canvas's top-left corner: its centre
// and size.
nlohmann::json css_rect(const engine::UiRect& r) {
    SDL_Window* w = SDL_GL_GetCurrentWindow();
    int ww, wh, pw, ph;
    SDL_GetWindowSize(w, &ww, &wh);
    SDL_GL_GetDrawableSize(w, &pw, &ph);
    const render::Letterbox box = render::Letterbox::fit(pw, ph);
    const float sx = float(box.w) / engine::Canvas::WIDTH, sy = float(box.h) / engine::Canvas::HEIGHT;
    const float css = float(ww) / float(std::max(pw, 1));
    const float cx = float(box.x) + (r.x + r.w / 2) * sx;
    const float cy = float(ph) - (float(box.y) + (r.y + r.h / 2) * sy);  // y down, as the page counts
    return {{"x", cx * css}, {"y", cy * css}, {"w", r.w * sx * css}, {"h", r.h * sy * css}};
}
nlohmann::json css_rect(const engine::GameObject* o) { return css_rect(engine::ui_rect(o)); }

nlohmann::json locate(const std::string& path) {
    engine::Scene* s = window->game().engine().scene();
    engine::GameObject* o = s ? engine::find_path(*s, path) : nullptr;
    if (!o || !o->active_in_hierarchy()) return nullptr;
    return css_rect(o);
}

// --- the accessible layer's side here: what the screen shows, as texts and buttons ---

// The text a player sees on `o` itself, or "".
std::string shown_text(const engine::GameObject* o) {
    const auto* t = o ? o->get_component<engine::TextLabel>() : nullptr;
    if (!t || !o->active_in_hierarchy() || !t->enabled_flag || t->color.a < 0.1f) return "";
    return t->text;
}

// The texts shown in `o`'s subtree in tree order, each as [element's name, text]; a child holding
// a button of its own is that button's, and left out unless it is `o` itself.
void texts_in(const engine::GameObject* o, nlohmann::json& out, bool top = true) {
    if (!o->active_in_hierarchy() || (!top && o->get_component<engine::Button>())) return;
    if (auto t = shown_text(o); !t.empty()) out.push_back({o->name(), t});
    for (const auto* c : o->children()) texts_in(c, out, false);
}

// A panel's or a card's heading: its own title, else its first text.
nlohmann::json heading(const engine::GameObject* group) {
    if (!group || !group->active_in_hierarchy()) return nullptr;
    for (const auto* c : group->children())
        if (c->name() == "title" || c->name() == "title.text")
            if (auto t = shown_text(c); !t.empty()) return {{"path", engine::full_path(*group)}, {"title", t}};
    nlohmann::json texts = nlohmann::json::array();
    texts_in(group, texts);
    return {{"path", engine::full_path(*group)}, {"title", texts.empty() ? "" : texts[0][1]}};
}

const engine::GameObject* open_card() {
    if (auto* s = ui::settings_manager::instance())
        for (const auto* ref : {&s->welcome_card, &s->quit_card, &s->give_up_card, &s->reset_card})
            if (auto* c = ref->get(); c && c->active_in_hierarchy()) return c;
    if (auto* h = ui::hud_manager::instance())
        if (auto* c = h->challenge_end_screen.get(); c && c->active_in_hierarchy()) return c;
    return nullptr;
}

// What the layer is built from: every button a press reaches (its texts, the texts of the row it
// stands in, whether it acts, where it is), the open panel and card, and the lines of the HUD the
// page announces as they change.
nlohmann::json layer_state(engine::Engine& e) {
    nlohmann::json buttons = nlohmann::json::array();
    // A full-screen ad has the screen, with its close button once it may be closed.
    if (const auto* ad = services::AdClient::current().showing(); ad && ad->kind != services::AdKind::banner) {
        const bool closes = driver::house_ads::can_close(*ad, e);
        buttons.push_back({{"path", "ad/close"},
                           {"name", "close"},
                           {"label", nlohmann::json::array({{"label", "close the ad"}})},
                           {"row", nlohmann::json::array()},
                           {"on", closes},
                           {"rect", css_rect(driver::house_ads::close_rect())}});
        return {{"buttons", std::move(buttons)},
                {"panel", nullptr},
                {"card", {{"path", "ad"}, {"title", "an ad"}}},
                {"said", nlohmann::json::object({{"toast", nlohmann::json::array()}})}};
    }
    engine::Scene* scene = e.scene();
    // The tap control first, while a press at its centre taps: the others stand over it.
    if (auto* tap = scene ? engine::find_path(*scene, names::TAP_AREA) : nullptr; tap && tap->active_in_hierarchy()) {
        const engine::UiRect r = engine::ui_rect(tap);
        if (driver::route_press(*scene, {r.x + r.w / 2, r.y + r.h / 2}).tap)
            buttons.push_back({{"path", engine::full_path(*tap)},
                               {"name", tap->name()},
                               {"label", nlohmann::json::array()},
                               {"row", nlohmann::json::array()},
                               {"on", true},
                               {"rect", css_rect(tap)}});
    }
    for (engine::GameObject* b : driver::reachable_buttons(e)) {
        nlohmann::json label = nlohmann::json::array(), row = nlohmann::json::array();
        texts_in(b, label);
        if (b->parent() && b->parent()->name().ends_with(".row")) texts_in(b->parent(), row);
        const auto* btn = b->get_component<engine::Button>();
        buttons.push_back({{"path", engine::full_path(*b)},
                           {"name", b->name()},
                           {"label", std::move(label)},
                           {"row", std::move(row)},
                           {"on", btn && btn->interactable},
                           {"rect", css_rect(b)}});
    }
    const auto* hud = ui::hud_manager::instance();
    nlohmann::json said = nlohmann::json::object();
    if (engine::Scene* s = scene) {
        for (const char* p : {"counter.bar/rings/text", "counter.bar/rings/toast", "counter.bar/level/text",
                              "challenge.reps.text", "goal.text"})
            said[p] = shown_text(engine::find_path(*s, p));
        nlohmann::json toast = nlohmann::json::array();
        if (auto* t = hud ? hud->toast_menu.get() : nullptr) texts_in(t, toast);
        said["toast"] = std::move(toast);
    }
    return {{"buttons", std::move(buttons)},
            {"panel", heading(hud ? hud->open_panel() : nullptr)},
            {"card", heading(open_card())},
            {"said", std::move(said)}};
}

// Hands the layer's state to the page when it has changed; looked at every few frames.
void offer_layer() {
    static long frames = 0;
    static std::string last;
    if (frames++ % 3 != 0) return;
    engine::Engine& e = window->game().engine();
    engine::Engine::Scope scope(e);
    std::string now = layer_state(e).dump();
    if (now == last) return;
    last = std::move(now);
    EM_ASM({ if (Module.irontapLayer) Module.irontapLayer(UTF8ToString($0)); }, last.c_str());
}

// --- the browser's clipboard: writes go at once, reads come back later (the browser may ask) ---

EM_JS(int, js_clipboard_write, (const char* text), {
    if (!navigator.clipboard || !navigator.clipboard.writeText) return 0;
    navigator.clipboard.writeText(UTF8ToString(text)).catch(function() { Module._irontap_clipboard_refused(); });
    return 1;
});

EM_JS(void, js_clipboard_read, (), {
    var give = function(ok, text) {
        Module.ccall("irontap_clipboard_text", null, [ "number", "string" ], [ ok, text ]);
    };
    if (!navigator.clipboard || !navigator.clipboard.readText) return give(0, "");
    navigator.clipboard.readText().then(
        function(t) { give(1, t); }, function() { give(0, ""); });
});

engine::Clipboard::Reply& pending_read() {
    static engine::Clipboard::Reply r;
    return r;
}

EM_JS(int, js_prefers_reduced_motion, (), {
    return typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches ? 1 : 0;
});

void use_browser_clipboard(engine::Engine& e) {
    e.clipboard().write_hook = [](const std::string& text) { return js_clipboard_write(text.c_str()) != 0; };
    e.clipboard().read_hook = [](engine::Clipboard::Reply reply) {
        // One read at a time: a second press while the browser asks replaces the first.
        pending_read() = std::move(reply);
        js_clipboard_read();
    };
}

// "report a problem" on a page: the report written into the data directory is handed to the
// player as a download too, since a page's files are out of their reach.
EM_JS(void, js_download, (const char* name, const char* text), {
    var blob = new Blob([UTF8ToString(text)], {type : "application/x-ndjson"});
    var a = document.createElement("a");
    a.href = URL.createObjectURL(blob);
    a.download = UTF8ToString(name);
    document.body.appendChild(a);
    a.click();
    setTimeout(function() { URL.revokeObjectURL(a.href); a.remove(); }, 1000);
});

void download_reports(engine::Engine& e) {
    auto& hook = services::game_services(e).report_problem;
    if (!hook) return;
    hook = [written = hook, &e] {
        std::string said = written();
        std::error_code ec;
        std::filesystem::path newest;
        for (const auto& f : std::filesystem::directory_iterator(e.data_dir() / "reports", ec))
            if (f.path().extension() == ".jsonl" && f.path().filename() > newest.filename()) newest = f.path();
        if (auto text = newest.empty() ? std::nullopt : engine::read_file(newest))
            js_download(newest.filename().string().c_str(), text->c_str());
        return said;
    };
}

std::string& answer() {
    static std::string s;
    return s;
}

// --- replays in the page: `?replay=FILE` watches a recording at its pace, in place of the game ---

struct PageReplay {
    driver::ReplayStart start;
    std::unique_ptr<driver::Replay> replay;
    long limit = 0;
    double next_ms = 0;
    std::string said;  // the verdict, once it ends
};
std::unique_ptr<PageReplay> page_replay;

// What a replay writes on standard output and error, as text (the page has no terminal).
struct Captured {
    std::ostringstream text;
    std::streambuf* out = std::cout.rdbuf(text.rdbuf());
    std::streambuf* err = std::cerr.rdbuf(text.rdbuf());
    ~Captured() {
        std::cout.rdbuf(out);
        std::cerr.rdbuf(err);
    }
};

// A replay sets the recorded zone; the page's own game goes on in the browser's.
struct KeptZone {
    std::optional<std::string> tz = std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
    ~KeptZone() {
        if (tz) setenv("TZ", tz->c_str(), 1);
        else unsetenv("TZ");
        engine::time_zone_changed();
    }
};

EM_JS(void, js_notice, (const char* text), { Module.irontapNotice(UTF8ToString(text)); });
EM_JS(void, js_info, (const char* text), { console.info(UTF8ToString(text)); });

// Same-origin only: a link cannot make the page fetch from elsewhere.
EM_JS(char*, js_replay_param, (), {
    var name = new URLSearchParams(location.search).get("replay");
    if (!name) return 0;
    var url = new URL(name, location.href);
    if (url.origin !== location.origin) {
        console.warn("replay: only a recording from this site is played (" + url.origin + " is another)");
        return 0;
    }
    var n = lengthBytesUTF8(url.href) + 1, p = _malloc(n);
    stringToUTF8(url.href, p, n);
    return p;
});

void end_page_replay(const std::string& said) {
    page_replay->said = said;
    js_info(said.c_str());
    js_notice(said.c_str());
    emscripten_cancel_main_loop();
}

void tick_replay() {
    PageReplay& r = *page_replay;
    const double now = emscripten_get_now();
    if (now < r.next_ms - 4.0) return;
    if (r.replay->frames_run() >= r.limit || !window->step_replay(*r.replay)) {
        const std::string& d = r.replay->departure();
        end_page_replay(d.empty() ? "replay matches the recording (" + std::to_string(r.replay->frames_run()) + " frames)" : d);
        return;
    }
    r.next_ms = now + r.replay->last_dt() * 1000.0;
    // A departure stops the replay where it departs, as on the desktop.
    if (!r.replay->departure().empty()) end_page_replay(r.replay->departure());
}

void start_page_replay(const char* file) {
    page_replay = std::make_unique<PageReplay>();
    driver::Options o;
    o.replay = file;
    std::string why;
    {
        Captured c;
        if (driver::start_replay(o, page_replay->start) >= 0) why = c.text.str();
    }
    if (!why.empty()) {
        while (!why.empty() && why.back() == '\n') why.pop_back();
        js_notice(("This recording cannot be replayed: " + why).c_str());
        return;
    }
    window = std::make_unique<front::GameWindow>(page_replay->start.options, true);
    if (auto err = window->open(false); !err.empty()) {
        js_notice(("The game cannot start in this browser: " + err).c_str());
        window.reset();
        return;
    }
    page_replay->replay = std::make_unique<driver::Replay>(window->game(), page_replay->start.rec);
    page_replay->limit = page_replay->start.rec.frames;
    emscripten_set_main_loop(tick_replay, 0, 0);
}

}  // namespace

extern "C" {

// The same document as `irontap --headless --dump`, for the page's tests.
EMSCRIPTEN_KEEPALIVE const char* irontap_dump() {
    answer() = window ? window->game().dump().dump() : "null";
    return answer().c_str();
}

// {"x", "y", "w", "h"}: the centre and size of the element at `path` on the page, or null.
EMSCRIPTEN_KEEPALIVE const char* irontap_locate(const char* path) {
    answer() = window ? locate(path).dump() : "null";
    return answer().c_str();
}

// The browser's answer to a clipboard read; handed to the game on its next frame.
EMSCRIPTEN_KEEPALIVE void irontap_clipboard_text(int ok, const char* text) {
    if (!window || !pending_read()) return;
    std::optional<std::string> got;
    if (ok) got = std::string(text ? text : "");
    window->game().engine().post([reply = std::exchange(pending_read(), {}), got] { reply(got); });
}

// The browser turned a copy down after it was asked (no permission, page not focused).
EMSCRIPTEN_KEEPALIVE void irontap_clipboard_refused() {
    if (!window) return;
    window->game().engine().post([] {
        if (auto* s = ui::settings_manager::instance()) s->copy_refused();
    });
}

// The page may ask its browser to keep the storage (1), or no longer (0): the saved-game panel's button.
EMSCRIPTEN_KEEPALIVE void irontap_may_keep_storage(int may) {
    if (!window) return;
    window->game().engine().post([may] {
        auto& ask = services::game_services().ask_keep_storage;
        if (may) ask = [] { EM_ASM(Module.irontapKeepStorage()); };
        else ask = nullptr;
    });
}

// The browser's answer to the button: kept for good, or not (asked again at the next press).
EMSCRIPTEN_KEEPALIVE void irontap_storage_answer(int kept) {
    if (!window) return;
    window->game().engine().post([kept] {
        if (kept) services::game_services().ask_keep_storage = nullptr;
        if (auto* s = ui::settings_manager::instance()) s->storage_answer(kept != 0);
    });
}

// The session so far, as a recording (what "report a problem" writes, without the log's lines).
EMSCRIPTEN_KEEPALIVE const char* irontap_recording() {
    driver::Recorder* r = window && !page_replay ? window->game().recorder() : nullptr;
    answer() = r ? r->session_text() : "";
    return answer().c_str();
}

// Replays a recording headless inside this build, beside the game that runs: {"status", "said"},
// the status and words of `irontap --replay FILE --headless`. Never the player's data: a replay
// plays on a temporary directory.
EMSCRIPTEN_KEEPALIVE const char* irontap_replay(const char* text) {
    const std::string file = "/tmp/irontap-check.jsonl";
    nlohmann::json result;
    if (!engine::write_file_atomic(file, text ? text : "", "REPLAY")) {
        result = {{"status", 1}, {"said", "cannot write the recording to replay"}};
    } else {
        KeptZone zone;
        Captured c;
        driver::Options o;
        o.replay = file;
        o.headless = true;
        const int status = driver::run_replay(o);
        result = {{"status", status}, {"said", c.text.str()}};
    }
    std::error_code ec;
    std::filesystem::remove(file, ec);
    answer() = result.dump();
    return answer().c_str();
}

// The verdict of a `?replay=` page once it ended, else "".
EMSCRIPTEN_KEEPALIVE const char* irontap_replay_result() {
    answer() = page_replay ? page_replay->said : "";
    return answer().c_str();
}
// The browser's focus went to the twin of the button at full path `path` ("": to none of them); the
// game draws its ring there.
EMSCRIPTEN_KEEPALIVE void irontap_focus(const char* path) {
    if (!window) return;
    engine::Engine& e = window->game().engine();
    engine::Scene* s = e.scene();
    window->game().set_focus(s && path && *path ? engine::find_full_path(*s, path) : nullptr);
}

// Saves as going to the background does (and pauses): the page is about to restart into a new build.
EMSCRIPTEN_KEEPALIVE void irontap_save() {
    if (!window) return;
    SDL_Event hidden{};
    hidden.type = SDL_WINDOWEVENT;
    hidden.window.event = SDL_WINDOWEVENT_HIDDEN;
    window->handle(hidden);
}

// For the page's tests: the next frame traps, as a fault in the game would.
EMSCRIPTEN_KEEPALIVE void irontap_crash() { crash_asked = true; }

// Frame figures: page load to the first drawn frame, the work of the recent frames and the time
// between them (ms). `reset` 1 forgets the frames so far (the first frame's figure stays).
EMSCRIPTEN_KEEPALIVE const char* irontap_stats(int reset) {
    answer() = figures.json().dump();
    if (reset) {
        figures.work_ms.clear();
        figures.interval_ms.clear();
    }
    return answer().c_str();
}

}  // extern "C"

int main() {
    if (char* url = js_replay_param()) {
        // The recording comes first; the page's own game does not start beside it.
        emscripten_async_wget(
            url, "/replay.jsonl", [](const char* file) { start_page_replay(file); },
            [](const char*) { js_notice("The recording could not be downloaded."); });
        std::free(url);
        return 0;
    }
    driver::Options options;
    options.data_dir = "/data";           // IndexedDB, mounted and loaded by page/pre.js
    options.settings = "/settings.json";  // fetched beside the page by page/pre.js
    // Every change to the data directory goes on into the browser's storage.
    engine::set_file_changed_hook([](const std::filesystem::path&) { EM_ASM(Module.irontapStored()); });
    window = std::make_unique<front::GameWindow>(options);
    if (auto err = window->open(false); !err.empty()) {
        EM_ASM({
            console.error("irontap: the window could not open: " + UTF8ToString($0));
            Module.irontapFail("webgl");
        }, err.c_str());
        window.reset();
        return 1;
    }
    use_browser_clipboard(window->game().engine());
    {
        engine::Engine::Scope scope(window->game().engine());
        services::game_services().system_reduce_motion = js_prefers_reduced_motion() != 0;
    }
    download_reports(window->game().engine());
    EM_ASM(Module.irontapOfferKeep());
    SDL_SetEventFilter(urgent_events, nullptr);
    last_step_ms = emscripten_get_now() - 1000.0 / 30;
    emscripten_set_main_loop(tick, 0, 0);
    return 0;
}
