// pose.h — a scene as an animation poses it: every node's transform and the
// morph weights at one time, and each mesh's vertices placed by them.
#pragma once

#include <assimp/scene.h>

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mesh2ddd {

constexpr int kMaxNodeDepth = 256;

// One frame to build: where every node is, and the morph weights per node.
struct Pose {
    std::unordered_map<const aiNode*, aiMatrix4x4> global;
    std::unordered_map<std::string, const aiNode*> byName;  // the first node of each name
    std::map<std::string, std::vector<std::pair<unsigned, float>>> morph;  // node name -> weights
};

// The pose of `anim` at time t (ticks); no animation: the scene as stored.
// False (with the reason) for a node tree deeper than kMaxNodeDepth.
bool PoseAt(const aiScene& s, const aiAnimation* anim, double t, Pose* pose, std::string* why);

struct Geometry {
    std::vector<aiVector3D> pos, normal;  // per mesh vertex
};

// The mesh's vertices where the pose puts them: morph weights first, then the
// bones (skin true and a skinned mesh) or the node's transform.
void Place(const aiMesh& mesh, const aiNode& node, const Pose& pose, bool skin, Geometry* g);

}  // namespace mesh2ddd
