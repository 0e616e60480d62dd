// queue.h — Queue, the run-time's growable array.
//
// A pointer to the elements, a count and a capacity. Appending beyond the
// capacity grows it by 128 elements (to 512 from empty), moves the elements
// into the new block in order and frees the old one. Elements are never
// removed one by one; Clear empties the whole queue.
//
// Queue storage comes from QueueAlloc / QueueFree: blocks of
// kKeptBlockMin bytes and more that a queue frees are kept, up to
// kKeptBytes in all (the oldest go back to the system first), for the next
// queue that grows as large. A mesh loaded again, or another of its size,
// then finds its pages in place instead of asking the system for fresh
// zeroed ones, which costs more than reading the file.
#pragma once

#include <cassert>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

namespace __TARNEX__ {

constexpr std::size_t kKeptBlockMin = std::size_t(1) << 20;
constexpr std::size_t kKeptBytes = std::size_t(64) << 20;
// A block of at least `bytes` bytes (16-byte aligned), null when there is none to be had.
void* QueueAlloc(std::size_t bytes);
// Gives back a block of QueueAlloc (null is ignored).
void QueueFree(void* block);
// Bytes held in kept blocks now.
std::size_t QueueKeptBytes();

template <typename T>
class Queue {
public:
    Queue() = default;
    ~Queue() { Clear(true); }
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;
    Queue(Queue&& other) noexcept
        : m_data(other.m_data), m_count(other.m_count), m_capacity(other.m_capacity) {
        other.m_data = nullptr;
        other.m_count = other.m_capacity = 0;
    }
    Queue& operator=(Queue&& other) noexcept {
        if (this != &other) {
            Clear(true);
            m_data = other.m_data;
            m_count = other.m_count;
            m_capacity = other.m_capacity;
            other.m_data = nullptr;
            other.m_count = other.m_capacity = 0;
        }
        return *this;
    }

    std::int32_t Count() const { return m_count; }
    std::int32_t Capacity() const { return m_capacity; }
    bool Empty() const { return m_count == 0; }
    T* Data() { return m_data; }
    const T* Data() const { return m_data; }
    T& operator[](std::int32_t i) {
        assert(i >= 0 && i < m_count);
        return m_data[i];
    }
    const T& operator[](std::int32_t i) const {
        assert(i >= 0 && i < m_count);
        return m_data[i];
    }
    T* begin() { return m_data; }
    T* end() { return m_data + m_count; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_count; }

    // Appends one element, growing the storage as described above.
    T& Add(T value) {
        if (m_count >= m_capacity) Grow(m_capacity == 0 ? 512 : m_capacity + 128);
        T* slot = new (m_data + m_count) T(std::move(value));
        ++m_count;
        return *slot;
    }

    // Makes room for at least n elements in one step. False (and nothing
    // changed) when n is negative or the memory cannot be had.
    bool Reserve(std::int32_t n) {
        if (n < 0) return false;
        if (n <= m_capacity) return true;
        return TryGrow(n);
    }

    // Appends n elements left as the storage holds them (for plain records
    // that the caller fills at once) and points *first at them; false (and
    // nothing changed) when n is negative or the memory cannot be had. Takes
    // exactly the room needed.
    bool Append(std::int32_t n, T** first) {
        static_assert(std::is_trivially_copyable<T>::value, "Append leaves elements unset");
        if (n < 0 || n > INT32_MAX - m_count || !Reserve(m_count + n)) return false;
        *first = m_data + m_count;
        m_count += n;
        return true;
    }

    // Sets the count to 0 (the elements are destroyed); with release true the
    // storage is freed as well, otherwise it is kept for the next appends.
    void Clear(bool release) {
        for (std::int32_t i = m_count; i-- > 0;) m_data[i].~T();
        m_count = 0;
        if (release) {
            QueueFree(m_data);
            m_data = nullptr;
            m_capacity = 0;
        }
    }

private:
    bool TryGrow(std::int32_t capacity) {
        T* block = static_cast<T*>(QueueAlloc(sizeof(T) * static_cast<std::size_t>(capacity)));
        if (!block) return false;
        for (std::int32_t i = 0; i < m_count; ++i) {
            new (block + i) T(std::move(m_data[i]));
            m_data[i].~T();
        }
        QueueFree(m_data);
        m_data = block;
        m_capacity = capacity;
        return true;
    }
    void Grow(std::int32_t capacity) {
        if (!TryGrow(capacity)) {
            std::fputs("Queue: out of memory\n", stderr);
            std::abort();
        }
    }

    T* m_data = nullptr;
    std::int32_t m_count = 0;
    std::int32_t m_capacity = 0;
};

}  // namespace __TARNEX__
