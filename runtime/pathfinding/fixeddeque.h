// fixeddeque.h — a fixed-capacity ring buffer, indexed from the head.
//
// Inserting at the head or the tail and removing the first or the last
// element work in place. Any other insert or remove rebuilds the sequence, in
// order and with the change, in the scratch array, swaps the two arrays and
// starts again at slot 0; no operation allocates after `allocate`.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <new>

namespace __TARNEX__ {

template <typename T>
class FixedDeque {
public:
    FixedDeque() = default;
    FixedDeque(const FixedDeque&) = delete;
    FixedDeque& operator=(const FixedDeque&) = delete;
    ~FixedDeque() { release(); }

    // Makes an empty deque of the given capacity, dropping the old contents.
    // False (and capacity 0) when the storage cannot be had.
    bool allocate(std::uint32_t capacity) {
        release();
        if (capacity == 0) return true;
        m_data = new (std::nothrow) T[capacity];
        m_scratch = new (std::nothrow) T[capacity];
        if (!m_data || !m_scratch) {
            release();
            return false;
        }
        m_capacity = capacity;
        return true;
    }

    // Puts value at position index (0 = head, size() = after the tail).
    // False when the deque is full or index is beyond the size.
    bool insert(std::uint32_t index, const T& value) {
        const std::uint32_t n = size();
        if (n >= m_capacity || index > n) return false;
        if (index == n) {
            m_data[m_tail] = value;
            m_tail = wrap(std::uint64_t(m_tail) + 1);
        } else if (index == 0) {
            m_head = m_head == 0 ? m_capacity - 1 : m_head - 1;
            m_data[m_head] = value;
        } else {
            copyOut(0, index, m_scratch);
            m_scratch[index] = value;
            copyOut(index, n - index, m_scratch + index + 1);
            adopt(n + 1);
        }
        m_empty = false;
        return true;
    }

    // Takes out the element at index; false when index is not below the size.
    bool remove(std::uint32_t index) {
        const std::uint32_t n = size();
        if (index >= n) return false;
        if (index == n - 1) {
            m_tail = m_tail == 0 ? m_capacity - 1 : m_tail - 1;
        } else if (index == 0) {
            m_head = wrap(std::uint64_t(m_head) + 1);
        } else {
            copyOut(0, index, m_scratch);
            copyOut(index + 1, n - index - 1, m_scratch + index);
            adopt(n - 1);
        }
        m_empty = (n == 1);
        return true;
    }

    bool pushBack(const T& value) { return insert(size(), value); }
    // Drops the last element; false when empty.
    bool popBack() { return isEmpty() ? false : remove(size() - 1); }
    T& back() {
        assert(!isEmpty());
        return (*this)[size() - 1];
    }
    const T& back() const {
        assert(!isEmpty());
        return (*this)[size() - 1];
    }

    std::uint32_t size() const {
        if (m_empty) return 0;
        return m_tail > m_head ? m_tail - m_head : m_tail + m_capacity - m_head;
    }
    std::uint32_t capacity() const { return m_capacity; }
    bool isEmpty() const { return m_empty; }
    void clear() {
        m_head = m_tail = 0;
        m_empty = true;
    }

    T& operator[](std::uint32_t index) {
        assert(index < size());
        return m_data[wrap(std::uint64_t(m_head) + index)];
    }
    const T& operator[](std::uint32_t index) const {
        assert(index < size());
        return m_data[wrap(std::uint64_t(m_head) + index)];
    }

private:
    // Folds a slot number below 2 x capacity back into the ring.
    std::uint32_t wrap(std::uint64_t i) const {
        return static_cast<std::uint32_t>(i >= m_capacity ? i - m_capacity : i);
    }

    // Copies elements [from, from + count) to dest, in at most two runs.
    void copyOut(std::uint32_t from, std::uint32_t count, T* dest) const {
        if (count == 0) return;
        const std::uint32_t start = wrap(std::uint64_t(m_head) + from);
        const std::uint32_t first = std::min(count, m_capacity - start);
        std::copy(m_data + start, m_data + start + first, dest);
        std::copy(m_data, m_data + (count - first), dest + first);
    }

    // The scratch array holds the new sequence of n elements from slot 0.
    void adopt(std::uint32_t n) {
        T* t = m_data;
        m_data = m_scratch;
        m_scratch = t;
        m_head = 0;
        m_tail = wrap(n);
    }

    void release() {
        delete[] m_data;
        delete[] m_scratch;
        m_data = m_scratch = nullptr;
        m_capacity = 0;
        clear();
    }

    T* m_data = nullptr;
    T* m_scratch = nullptr;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_head = 0;
    std::uint32_t m_tail = 0;  // one past the last element
    bool m_empty = true;
};

}  // namespace __TARNEX__
