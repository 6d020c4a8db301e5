// Multicast callbacks: raised in subscription order; a subscriber removed while raising is not
// called; one added while raising waits for the next raise. `Event` takes no arguments;
// `EventOf<float>` hands each subscriber the value raised with.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

template <typename... Args>
class EventOf {
public:
    using Id = std::uint64_t;

    Id add(std::function<void(Args...)> fn) {
        Id id = ++last_id_;
        subs_.push_back({id, std::move(fn)});
        return id;
    }
    void remove(Id id) {
        for (auto& s : subs_)
            if (s.id == id) s.fn = nullptr;
        if (depth_ == 0) compact();
    }
    void raise(Args... args) {
        ++depth_;
        const std::size_t n = subs_.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (subs_[i].fn) {
                auto fn = subs_[i].fn;  // the subscriber may remove itself while running
                fn(args...);
            }
        }
        if (--depth_ == 0) compact();
    }
    std::size_t count() const {
        std::size_t n = 0;
        for (auto& s : subs_) n += s.fn ? 1 : 0;
        return n;
    }

private:
    struct Sub {
        Id id;
        std::function<void(Args...)> fn;
    };
    void compact() {
        std::erase_if(subs_, [](const Sub& s) { return !s.fn; });
    }
    std::vector<Sub> subs_;
    Id last_id_ = 0;
    int depth_ = 0;
};

using Event = EventOf<>;

}  // namespace engine
