// The keyboard's focus: Tab and Shift+Tab (and the arrows inside a panel) move it over the buttons
// of the screen that a pointer can press, in reading order; Enter or Space presses the focused one
// through the pointer, at its centre, as a click would. Within an open panel it stays there; a
// card takes every press, so only its own buttons are in the order, and it never takes the focus
// by itself: a focused button that something now covers has lost the focus.
#pragma once
#include <vector>
#include "driver/pointer.h"
#include "engine/object.h"

namespace driver {

// The buttons of the engine's scene that a press at their centre reaches (and that would act), in
// reading order: rows from the top of the screen, each from the left; within the open panel when
// there is one (and no card over it). None while an ad has the screen; none under the banner.
std::vector<engine::GameObject*> focus_order(engine::Engine& engine);
// Every button a press at its centre reaches, dimmed ones too, in the same reading order, panel or
// not: what a page's accessible layer lists.
std::vector<engine::GameObject*> reachable_buttons(engine::Engine& engine);

class Focus {
public:
    // To the next button (`step` 1) or the one before (-1), round the end; from no focus, to the
    // first or the last.
    void move(engine::Engine& engine, int step);
    // The focused button while it is still in the screen's order; the focus is dropped otherwise.
    engine::GameObject* current(engine::Engine& engine);
    // Puts the focus on `button` (null drops it), as a page's accessible layer does when the
    // browser's focus moves: kept while a press at its centre reaches it, dimmed or outside an open
    // panel though it may be, until the keys move the focus again.
    void set(engine::GameObject* button);
    // Drops the focus; whether there was one.
    bool clear();
    // Presses the focused button through `pointer`; false with no focus (the key taps instead).
    bool press(engine::Engine& engine, Pointer& pointer);

private:
    engine::ObjectRef focused_;
    bool page_ = false;  // put by set(): any button a press reaches keeps it
};

}  // namespace driver
