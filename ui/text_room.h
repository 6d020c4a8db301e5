// The largest size a text may take when the player asks for larger text (settings_manager's text
// size): a single word on a button that has no room to grow stops there, where it still fits.
#pragma once
#include "engine/ui.h"

namespace ui {

class text_room final : public engine::Copyable<text_room> {
public:
    float most_size = 0.f;  // canvas units; never below the size the text is built with
};

}  // namespace ui
