// arrays.h — checked arrays of numbers and strings, up to eight dimensions.
//
//   WyIntArray, WyStrArray    first index fastest; element (i1..i8) via a(i1, ..., i8)
//   DIM (a, d1..d8)           size (contents lost); error 7 and the end when no storage
//   BOUNDS (a, dim)           size of dimension dim (0-based), 0 outside 0..7
// A bad access ends the program: error 8 when never dimensioned, 9 when an
// index is negative or not below its size (or names a dimension that has none).
#pragma once

#include <tarnex/wystr.h>

namespace __TARNEX__ {

template <typename T>
class WyArray {
public:
    WyArray() = default;
    WyArray(const WyArray&) = delete;
    WyArray& operator=(const WyArray&) = delete;
    ~WyArray() { Free(); }

    // The element at (i1, ..., i8); ends the program on a bad index.
    T& operator()(double i1, double i2 = 0, double i3 = 0, double i4 = 0, double i5 = 0,
                  double i6 = 0, double i7 = 0, double i8 = 0);

    // Sizes the array as DIM does.
    void Dim(const double d[8]);
    int Size(int dim) const { return (dim >= 0 && dim < 8) ? m_size[dim] : 0; }
    int Stride(int k) const { return (k >= 1 && k <= 7) ? m_stride[k - 1] : 0; }
    int Dimensions() const { return m_dims; }
    long long ElementCount() const { return m_count; }
    T* Data() { return m_data; }

private:
    void Free();

    T* m_data = nullptr;
    int m_stride[7] = {0, 0, 0, 0, 0, 0, 0};
    int m_size[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int m_dims = -1;
    long long m_count = 0;  // elements held by m_data
    bool m_dense = false;   // dimensions 1..m_dims all have positive sizes
};

using WyIntArray = WyArray<double>;
using WyStrArray = WyArray<WyStr>;

void DIM(WyIntArray& a, double d1, double d2 = 0, double d3 = 0, double d4 = 0, double d5 = 0,
         double d6 = 0, double d7 = 0, double d8 = 0);
void DIM(WyStrArray& a, double d1, double d2 = 0, double d3 = 0, double d4 = 0, double d5 = 0,
         double d6 = 0, double d7 = 0, double d8 = 0);
double BOUNDS(const WyIntArray& a, double dim);
double BOUNDS(const WyStrArray& a, double dim);

extern template class WyArray<double>;
extern template class WyArray<WyStr>;

}  // namespace __TARNEX__
