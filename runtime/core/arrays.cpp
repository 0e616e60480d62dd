// Checked arrays: DIM, BOUNDS and element access.
#include <tarnex/arrays.h>
#include <tarnex/frame.h>

#include <cmath>
#include <limits>
#include <new>

namespace __TARNEX__ {

namespace {

[[noreturn]] void Fatal(double code) {
    __Error(code);
    __EndProgram();
}

int TruncToInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

}  // namespace

template <typename T>
void WyArray<T>::Free() {
    if (!m_data) return;
    // Strings are destroyed from the last to the first.
    for (long long i = m_count; i-- > 0;) m_data[i].~T();
    ::operator delete(m_data);
    m_data = nullptr;
    m_count = 0;
}

template <typename T>
void WyArray<T>::Dim(const double dims[8]) {
    double d[8];
    for (int k = 0; k < 8; ++k) d[k] = dims[k];
    if (!(d[0] >= 1)) d[0] = 1;
    double count = d[0];
    for (int k = 1; k < 8; ++k)
        if (d[k] >= 1) count *= d[k];
    count = std::trunc(count);

    Free();
    // The largest block the platform may give; beyond it DIM ends the program.
    const double maxCount = double(std::numeric_limits<std::ptrdiff_t>::max() / sizeof(T));
    if (!(count <= maxCount)) Fatal(kErrorRange);
    void* block = ::operator new(static_cast<std::size_t>(count) * sizeof(T), std::nothrow);
    if (!block) Fatal(kErrorRange);
    m_data = static_cast<T*>(block);
    m_count = static_cast<long long>(count);
    for (long long i = 0; i < m_count; ++i) new (m_data + i) T();

    m_dims = 1;
    for (int k = 7; k >= 1; --k)
        if (d[k] != 0) {
            m_dims = k + 1;
            break;
        }
    for (int k = 0; k < 8; ++k) m_size[k] = TruncToInt(d[k]);
    m_dense = true;
    for (int k = 0; k < m_dims; ++k)
        if (m_size[k] <= 0) m_dense = false;
    long long stride = m_size[0];
    m_stride[0] = m_size[0];
    for (int k = 1; k < 7; ++k) {
        stride *= m_size[k];
        m_stride[k] = static_cast<int>(stride);
    }
}

template <typename T>
T& WyArray<T>::operator()(double i1, double i2, double i3, double i4, double i5, double i6,
                          double i7, double i8) {
    const double idx[8] = {i1, i2, i3, i4, i5, i6, i7, i8};
    if (m_size[0] == 0) Fatal(kErrorNotDimensioned);
    if (!m_data) Fatal(kErrorIndex);
    long long pos = 0;
    if (m_dense) {
        // Sized dimensions first; the one after them has a stride but no size
        // (its index must be 0), every later one has stride 0.
        for (int k = 0; k < m_dims; ++k) {
            const double v = idx[k];
            if (!(v >= 0 && v < m_size[k])) Fatal(kErrorIndex);
            pos += static_cast<long long>(v) * (k == 0 ? 1 : m_stride[k - 1]);
        }
        if (m_dims < 8 && !(idx[m_dims] >= 0 && idx[m_dims] < 1)) Fatal(kErrorIndex);
        for (int k = m_dims + 1; k < 8; ++k)
            if (!(idx[k] >= 0)) Fatal(kErrorIndex);
        return m_data[pos];
    }
    for (int k = 0; k < 8; ++k) {
        const double v = idx[k];
        if (!(v >= 0)) Fatal(kErrorIndex);  // negative (-0.5 too) or not a number
        const long long stride = k == 0 ? 1 : m_stride[k - 1];
        if (m_size[k] != 0) {
            if (!(v < m_size[k])) Fatal(kErrorIndex);  // a negative size passes no index
        } else if (v >= 1 && stride != 0) {
            // A dimension without a size still has a stride: a non-zero index
            // there would address storage outside the array.
            Fatal(kErrorIndex);
        }
        pos += static_cast<long long>(v) * stride;
    }
    if (pos < 0 || pos >= m_count) Fatal(kErrorIndex);
    return m_data[pos];
}

template class WyArray<double>;
template class WyArray<WyStr>;

void DIM(WyIntArray& a, double d1, double d2, double d3, double d4, double d5, double d6, double d7,
         double d8) {
    const double d[8] = {d1, d2, d3, d4, d5, d6, d7, d8};
    a.Dim(d);
}

void DIM(WyStrArray& a, double d1, double d2, double d3, double d4, double d5, double d6, double d7,
         double d8) {
    const double d[8] = {d1, d2, d3, d4, d5, d6, d7, d8};
    a.Dim(d);
}

namespace {

// A dimension number that is not a number names no dimension.
int DimensionNumber(double dim) {
    return dim == dim ? TruncToInt(dim) : -1;
}

}  // namespace

double BOUNDS(const WyIntArray& a, double dim) {
    return a.Size(DimensionNumber(dim));
}
double BOUNDS(const WyStrArray& a, double dim) {
    return a.Size(DimensionNumber(dim));
}

}  // namespace __TARNEX__
