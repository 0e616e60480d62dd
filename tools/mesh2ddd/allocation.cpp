// The converter's allocations, bounded: a model file can claim any count, and
// loaders reserve what it claims. A block larger than any model we convert
// needs is refused with std::bad_alloc, which the import reports as its
// failure, instead of being asked of the system.
#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t kMaxBlock = std::size_t(1) << 30;

void* Allocate(std::size_t n) {
    if (n > kMaxBlock) throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

void* AllocateNoThrow(std::size_t n) noexcept {
    return n > kMaxBlock ? nullptr : std::malloc(n ? n : 1);
}

}  // namespace

void* operator new(std::size_t n) {
    return Allocate(n);
}
void* operator new[](std::size_t n) {
    return Allocate(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return AllocateNoThrow(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return AllocateNoThrow(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
