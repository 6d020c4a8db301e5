// A band of bare screen round a button that the layout could not draw large enough: a press
// there, which would otherwise be a tap, goes to the button. The pointer gives it only where
// nothing else stands (no other button, no panel, no text) and only inside the canvas
// (driver/pointer.cpp).
#pragma once
#include "engine/ui.h"

namespace ui {

class hit_margin final : public engine::Copyable<hit_margin> {
public:
    // A fingertip's width beyond the drawn edge at most: wider and the margin would take
    // presses the player meant as taps.
    static constexpr float MOST = 24.f;
    float units = MOST;
};

}  // namespace ui
