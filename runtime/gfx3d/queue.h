// queue.h — Queue, the run-time's growable array.
//
// A pointer to the elements, a count and a capacity. Appending beyond the
// capacity grows it by 128 elements (to 512 from empty), moves the elements
// into the new block in order and frees the old one. Elements are never
// removed one by one; Clear empties the whole queue.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

namespace __TARNEX__ {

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

    // Sets the count to 0 (the elements are destroyed); with release true the
    // storage is freed as well, otherwise it is kept for the next appends.
    void Clear(bool release) {
        for (std::int32_t i = m_count; i-- > 0;) m_data[i].~T();
        m_count = 0;
        if (release) {
            std::free(m_data);
            m_data = nullptr;
            m_capacity = 0;
        }
    }

private:
    bool TryGrow(std::int32_t capacity) {
        T* block = static_cast<T*>(std::malloc(sizeof(T) * static_cast<std::size_t>(capacity)));
        if (!block) return false;
        for (std::int32_t i = 0; i < m_count; ++i) {
            new (block + i) T(std::move(m_data[i]));
            m_data[i].~T();
        }
        std::free(m_data);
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
