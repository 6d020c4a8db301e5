// A panel's list of rows that scrolls when the rows are taller than the band the panel keeps for
// them (larger text makes them so). Rows wholly inside the band are shown; the others are hidden,
// so that nothing is drawn cut in half or over the panel's title and lower buttons. The window's
// wheel and drag, the arrow keys and the keyboard's focus move it (driver/game_app.cpp).
#pragma once
#include <vector>
#include "engine/ui.h"

namespace ui {

class scroll_view final : public engine::Copyable<scroll_view> {
public:
    struct Row {
        engine::ObjectRef row;  // a child of the panel, anchored at the panel's top middle
        float height = 0.f;     // canvas units, the gap below it included
        float least = 0.f;      // its height as built, at the smallest text
        bool wanted = true;     // false: kept hidden (its place stays, as it did before scrolling)
    };
    std::vector<Row> rows;
    // The band the rows may use, in canvas units down from the panel's top.
    float top = 0.f, bottom = 0.f;
    // How far the rows are moved up, canvas units: a row's start, from 0 to the first at or past
    // most_offset().
    float offset = 0.f;

    float content_height() const;
    float most_offset() const;
    // The offset that shows the list's end: the first row start at or past most_offset().
    float last_stop() const;
    // One row's worth: what a wheel notch or an arrow at the edge moves.
    float step() const;
    // Places the rows at the offset and shows those wholly in the band.
    void layout();
    // Moves the rows by about `units` (positive: further down the list), to the row start nearest
    // that on that side; whether they moved.
    bool scroll_by(float units);
    // Shows or hides `row` for its owner (kept hidden while out of view); whether it was a row.
    bool want(const engine::GameObject* row, bool wanted);
    // Whether `o` lies in one of the rows.
    bool holds(const engine::GameObject* o) const;
};

// Shows or hides `row` through the scrolling list of its parent, which keeps it hidden while out
// of view; false when its parent has no such list (then the caller shows or hides it itself).
bool show_row(engine::GameObject* row, bool wanted);

// The scrolling list of the open panel (the first active one in the scene), or null.
scroll_view* open_scroll_view(const engine::Scene& scene);

}  // namespace ui
