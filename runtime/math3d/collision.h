// collision.h — single-precision geometry tests on points, triangles, boxes
// and spheres, and the two 4x4 matrix helpers of the collision queries.
//
//   IntersectCuboidAndTriangle   box (centre, three half-axes) against a triangle
//   IntersectTriangleAndRay      parameter t of a line's crossing of a triangle (0: none)
//   SpherePolygonCollision       sphere touches polygon (plane, inside, edges)
//   InsidePolygon                point in the polygon's plane lies inside (angle sum)
//   EdgeSphereCollision          an edge passes closer than the radius
//   gInvertMatrix4x4             inverse of a rotation-and-translation matrix, in place
//   gTransformVector             point through a matrix, no perspective divide
// Matrices are 16 floats, column-major (element (r, k) at 4k + r). Only the
// 1e-8 guards of InsidePolygon and EdgeSphereCollision are tolerances.
#pragma once

namespace __TARNEX__ {

bool IntersectCuboidAndTriangle(const float* centre, const float* a1, const float* a2,
                                const float* a3, const float* A, const float* B, const float* C);
float IntersectTriangleAndRay(const float (*triangle)[3], const float* p1, const float* p2);
bool SpherePolygonCollision(float (*polygon)[3], float* centre, int count, float radius);
bool InsidePolygon(float* point, float (*polygon)[3], long count);
bool EdgeSphereCollision(float* centre, float (*polygon)[3], int count, float radius);
void gInvertMatrix4x4(float* m);
void gTransformVector(const float* m, float* v);

}  // namespace __TARNEX__
