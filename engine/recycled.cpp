// The pools behind engine/recycled.h: the standard library's pool resources, one for each thread.
// Where the library has no pool resources (an older libc++, as the web build's), plain heap blocks.
#include "engine/recycled.h"
#include <atomic>
#include <cstddef>
#include <new>
#include <version>

#if defined(__SANITIZE_ADDRESS__)
#define IRONTAP_PLAIN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IRONTAP_PLAIN_HEAP 1
#endif
#endif
#if !defined(IRONTAP_PLAIN_HEAP) && !defined(__cpp_lib_memory_resource)
#define IRONTAP_PLAIN_HEAP 1
#endif

#ifndef IRONTAP_PLAIN_HEAP
#include <memory_resource>
#endif

namespace engine {

#ifdef IRONTAP_PLAIN_HEAP

void* recycled_alloc(std::size_t bytes) { return ::operator new(bytes); }
void recycled_free(void* p) noexcept { ::operator delete(p); }

#else

namespace {

constexpr std::size_t ALIGN = alignof(std::max_align_t);

// Each thread has pools of its own: a pool shared by every thread takes a lock at each block, and
// games on ten threads spent a sixth of their time passing that lock's word between cores. A
// block remembers its pools; one given back on another thread waits in its pools' list of
// returns until their own thread takes its next block. The pools of a thread are never
// destroyed, so that a block that outlives its thread, or the program's teardown, still finds them.
struct Pools;
struct Header {
    Pools* owner;
    std::size_t total;  // the block with its header
};
static_assert(sizeof(Header) <= ALIGN);
constexpr std::size_t HEADER = ALIGN;  // the caller's part stays aligned

struct Returned {
    Returned* next;
    std::size_t total;
};

struct Pools {
    std::pmr::unsynchronized_pool_resource pool;
    std::atomic<Returned*> returned{nullptr};

    void take_back_returns() {
        Returned* r = returned.exchange(nullptr, std::memory_order_acquire);
        while (r) {
            Returned* next = r->next;
            pool.deallocate(r, r->total, ALIGN);
            r = next;
        }
    }
};

Pools& my_pools() {
    thread_local Pools* mine = new Pools();
    return *mine;
}

}  // namespace

void* recycled_alloc(std::size_t bytes) {
    Pools& pools = my_pools();
    if (pools.returned.load(std::memory_order_relaxed)) pools.take_back_returns();
    const std::size_t total = bytes + HEADER;
    auto* base = static_cast<std::byte*>(pools.pool.allocate(total, ALIGN));
    ::new (base) Header{&pools, total};
    return base + HEADER;
}

void recycled_free(void* p) noexcept {
    if (!p) return;
    std::byte* base = static_cast<std::byte*>(p) - HEADER;
    const Header h = *reinterpret_cast<Header*>(base);
    if (h.owner == &my_pools()) {
        h.owner->pool.deallocate(base, h.total, ALIGN);
        return;
    }
    auto* r = ::new (base) Returned{nullptr, h.total};
    r->next = h.owner->returned.load(std::memory_order_relaxed);
    while (!h.owner->returned.compare_exchange_weak(r->next, r, std::memory_order_release, std::memory_order_relaxed)) {
    }
}

#endif

}  // namespace engine
