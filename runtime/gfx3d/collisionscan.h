// collisionscan.h — the triangle tests of the collision queries over a
// frame's triangle list (three POLY_NODEs a triangle), in object space.
//
//   Scan...   every triangle in list order: the definition of each answer
//   Tree...   the same answer from the frame's CollisionTree
//
// Box: does the box (centre, three half-axes) overlap a triangle. Sphere:
// does a triangle touch the sphere (the tests after the queries' bounding
// rejection and first-corner check). Line: the parameter t of the crossing
// of start + t (end - start) nearest to start (smallest |t|, the first
// triangle in list order among equal |t|), 0 when it crosses none.
#pragma once

#include <cstdint>

#include "gfx3d/collisiontree.h"
#include "gfx3d/meshobject.h"

namespace __TARNEX__ {

bool ScanBox(const POLY_NODE* t, std::int32_t triangles, const float* c, const float* a1,
             const float* a2, const float* a3);
bool ScanSphere(const POLY_NODE* t, std::int32_t triangles, const float* c, float r);
float ScanLine(const POLY_NODE* t, std::int32_t triangles, const float* start, const float* end);

// The tree versions answer false (no hit) instead when the query is one the
// tree does not cover (see TreeCovers...): the caller scans then.
bool TreeCoversBox(const CollisionTree& tree, const float* c, const float* a1, const float* a2,
                   const float* a3);
bool TreeCoversSphere(const CollisionTree& tree, const float* c, float r);
bool TreeCoversLine(const CollisionTree& tree, const float* start, const float* end);
bool TreeBox(const CollisionTree& tree, const float* c, const float* a1, const float* a2,
             const float* a3);
bool TreeSphere(const CollisionTree& tree, const float* c, float r);
float TreeLine(const CollisionTree& tree, const float* start, const float* end);

// The tree of a frame of a mesh (built now when it is missing or out of
// date); null when the frame has no usable tree.
const CollisionTree* FrameTree(MeshObjectX& mesh, std::int32_t frame);

}  // namespace __TARNEX__
