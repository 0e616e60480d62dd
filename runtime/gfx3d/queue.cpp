// Queue storage, with the kept large blocks (one thread, as the whole run-time).
#include "gfx3d/queue.h"

#include <cstdlib>

namespace __TARNEX__ {

namespace {

// Every block starts with its size; the caller's bytes follow.
constexpr std::size_t kHeader = 16;

struct Kept {
    void* blocks[16] = {};  // oldest first
    std::size_t sizes[16] = {};
    int count = 0;
    std::size_t bytes = 0;
};

// Never destroyed: meshes of static objects give their storage back during
// static destruction, after any function-local static would be gone.
Kept& TheKept() {
    static Kept* kept = new Kept;
    return *kept;
}

std::size_t SizeOf(void* raw) {
    return *static_cast<std::size_t*>(raw);
}

void Drop(Kept& k, int i) {
    k.bytes -= k.sizes[i];
    for (int j = i + 1; j < k.count; ++j) {
        k.blocks[j - 1] = k.blocks[j];
        k.sizes[j - 1] = k.sizes[j];
    }
    --k.count;
}

}  // namespace

void* QueueAlloc(std::size_t bytes) {
    if (bytes >= kKeptBlockMin) {
        // The smallest kept block that fits without wasting more than half of it.
        Kept& k = TheKept();
        int best = -1;
        for (int i = 0; i < k.count; ++i)
            if (k.sizes[i] >= bytes && k.sizes[i] / 2 <= bytes &&
                (best < 0 || k.sizes[i] < k.sizes[best]))
                best = i;
        if (best >= 0) {
            void* raw = k.blocks[best];
            Drop(k, best);
            return static_cast<char*>(raw) + kHeader;
        }
    }
    if (bytes > SIZE_MAX - kHeader) return nullptr;
    void* raw = std::malloc(bytes + kHeader);
    if (!raw) return nullptr;
    *static_cast<std::size_t*>(raw) = bytes;
    return static_cast<char*>(raw) + kHeader;
}

void QueueFree(void* block) {
    if (!block) return;
    void* raw = static_cast<char*>(block) - kHeader;
    const std::size_t size = SizeOf(raw);
    if (size < kKeptBlockMin || size > kKeptBytes) {
        std::free(raw);
        return;
    }
    Kept& k = TheKept();
    while (k.count > 0 && (k.count == 16 || k.bytes + size > kKeptBytes)) {
        std::free(k.blocks[0]);
        Drop(k, 0);
    }
    k.blocks[k.count] = raw;
    k.sizes[k.count] = size;
    ++k.count;
    k.bytes += size;
}

std::size_t QueueKeptBytes() {
    Kept& k = TheKept();
    return k.bytes;
}

}  // namespace __TARNEX__
