// A component following an event of another component: the subscription lasts as long as the
// follower does, and is removed when it goes (if the source is still there).
#pragma once
#include <utility>
#include "engine/component.h"
#include "engine/event.h"
#include "engine/object.h"

namespace engine {

template <typename Src, typename... Args, typename Fn>
void follow(Component& by, Src& source, EventOf<Args...> Src::*event, Fn fn) {
    const auto id = (source.*event).add(std::move(fn));
    by.add_cleanup([src = Ref<Src>(&source), event, id] {
        if (Src* s = src.get()) (s->*event).remove(id);
    });
}

}  // namespace engine
