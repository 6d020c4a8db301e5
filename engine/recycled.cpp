// The pools behind engine/recycled.h: the standard library's synchronized pool resource, made once
// and never destroyed, so that objects freed during the program's own teardown still find it.
// Where the library has no pool resources (an older libc++, as the web build's), plain heap blocks.
#include "engine/recycled.h"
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

namespace {
#ifndef IRONTAP_PLAIN_HEAP
constexpr std::size_t ALIGN = alignof(std::max_align_t);
std::pmr::memory_resource& pools() {
    static auto* r = new std::pmr::synchronized_pool_resource();
    return *r;
}
#endif
}  // namespace

void* recycled_alloc(std::size_t bytes) {
#ifdef IRONTAP_PLAIN_HEAP
    return ::operator new(bytes);
#else
    return pools().allocate(bytes, ALIGN);
#endif
}

void recycled_free(void* p, std::size_t bytes) noexcept {
    if (!p) return;
#ifdef IRONTAP_PLAIN_HEAP
    (void)bytes;
    ::operator delete(p);
#else
    pools().deallocate(p, bytes, ALIGN);
#endif
}

}  // namespace engine
