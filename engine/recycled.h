// Memory for what comes and goes during play (routine frames, the physics library's shapes and
// broadphase entries): blocks given back are handed out again, so steady play makes no heap
// allocation once the pools have grown. Thread-safe. Under the sanitizers every block is a heap
// block of its own, so that use after release is still caught.
#pragma once
#include <cstddef>

namespace engine {

void* recycled_alloc(std::size_t bytes);
// Gives back a block of recycled_alloc, on any thread (the block knows its size and its pools).
void recycled_free(void* p) noexcept;

// A class whose objects come from the recycled pools.
struct Recycled {
    static void* operator new(std::size_t bytes) { return recycled_alloc(bytes); }
    static void operator delete(void* p) noexcept { recycled_free(p); }
};

}  // namespace engine
