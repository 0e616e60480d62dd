// matrix.h — OpenGL's fixed-function matrix operations on the CPU, in single
// precision, so that a model transform gives the same matrix with or without
// a context. Each multiplies m on the right, as glTranslatef, glRotatef and
// glScalef do to the current matrix. Matrices are 16 floats, column-major.
//
//   gMatrixIdentity    m = I
//   gMatrixMultiply    out = a * b (out may be a or b)
//   gMatrixTranslate   m = m * T(x, y, z)
//   gMatrixRotate      m = m * R(angle in degrees, about axis (x, y, z))
//   gMatrixScale       m = m * S(x, y, z)
#pragma once

namespace __TARNEX__ {

void gMatrixIdentity(float* m);
void gMatrixMultiply(float* out, const float* a, const float* b);
void gMatrixTranslate(float* m, float x, float y, float z);
void gMatrixRotate(float* m, float angle, float x, float y, float z);
void gMatrixScale(float* m, float x, float y, float z);

}  // namespace __TARNEX__
