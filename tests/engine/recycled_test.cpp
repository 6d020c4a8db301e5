// The recycled pools are each thread's own; a block may still be given back on another thread (a
// routine's frame ended by the game's teardown elsewhere, a physics block of a world moved between
// threads). Such a block must reach its own pools and be handed out again there.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>
#include "engine/recycled.h"

namespace {

TEST(Recycled, BlocksGivenBackOnAnotherThreadServeTheirOwnThreadAgain) {
    constexpr std::size_t SIZE = 200, COUNT = 64;
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < COUNT; ++i) {
        void* p = engine::recycled_alloc(SIZE);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
        std::memset(p, int(i), SIZE);  // the whole block is the caller's
        blocks.push_back(p);
    }
    // Another thread gives them back, and takes blocks of its own meanwhile.
    std::thread([&] {
        void* own = engine::recycled_alloc(SIZE);
        for (void* p : blocks) engine::recycled_free(p);
        engine::recycled_free(own);
    }).join();
    // Back on their thread they are handed out again, whole and apart from one another.
    const std::set<void*> given(blocks.begin(), blocks.end());
    std::vector<void*> again;
    std::size_t reused = 0;
    for (std::size_t i = 0; i < COUNT; ++i) {
        void* p = engine::recycled_alloc(SIZE);
        std::memset(p, 0xAB, SIZE);
        reused += given.count(p);
        again.push_back(p);
    }
    EXPECT_EQ(std::set<void*>(again.begin(), again.end()).size(), COUNT);
#if defined(__SANITIZE_ADDRESS__)
#define PLAIN_HEAP 1  // every block a heap block of its own: nothing to reuse
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLAIN_HEAP 1
#endif
#endif
#ifndef PLAIN_HEAP
    EXPECT_GT(reused, 0u) << "blocks given back elsewhere return to their own pools";
#else
    (void)reused;
#endif
    for (void* p : again) engine::recycled_free(p);
    engine::recycled_free(nullptr);
}

}  // namespace
