// Where an animation puts a scene's nodes and meshes at a given time.
#include "pose.h"

#include <algorithm>

namespace mesh2ddd {

namespace {

// Gives the index of the last key at or before t by a linear scan, so the keys must be in
// ascending time. With keys at 0, 10 and 20, t = 10 gives 1 and t = 99 gives 2. A t before the
// first key also gives 0, as does an empty track, so callers check the count before using the
// index.
template <class Key>
std::size_t KeyBefore(const Key* keys, unsigned count, double t) {
    std::size_t k = 0;
    while (k + 1 < count && keys[k + 1].mTime <= t) ++k;
    return k;
}

// How far t lies from key k towards key k + 1: keys at 10 and 20 with t = 12.5 give 0.25. A result
// other than 0 guarantees that key k + 1 exists, and callers rely on that before they read it.
template <class Key>
float Fraction(const Key* keys, unsigned count, std::size_t k, double t) {
    if (k + 1 >= count) return 0;
    const double span = keys[k + 1].mTime - keys[k].mTime;
    // Two keys at the same time would divide by zero; key k is held instead.
    if (!(span > 0)) return 0;
    // The clamp matters for t before the first key, where the quotient is negative: the first
    // value is held, not extrapolated.
    return static_cast<float>(std::clamp((t - keys[k].mTime) / span, 0.0, 1.0));
}

aiVector3D Lerp(const aiVectorKey* keys, unsigned count, double t) {
    const std::size_t k = KeyBefore(keys, count, t);
    const float f = Fraction(keys, count, k, t);
    // Key k + 1 may lie past the end of the array here, so it must not be touched.
    if (f == 0) return keys[k].mValue;
    return keys[k].mValue + (keys[k + 1].mValue - keys[k].mValue) * f;
}

// Builds the local matrix that replaces the node's own one. A track without keys takes its part
// from the rest matrix, so a channel that only rotates keeps the node's stored position and scale.
aiMatrix4x4 ChannelAt(const aiNodeAnim& ch, const aiMatrix4x4& rest, double t) {
    aiVector3D restScale, restPos;
    aiQuaternion restRot;
    rest.Decompose(restScale, restRot, restPos);
    const aiVector3D pos =
        ch.mNumPositionKeys ? Lerp(ch.mPositionKeys, ch.mNumPositionKeys, t) : restPos;
    const aiVector3D scl =
        ch.mNumScalingKeys ? Lerp(ch.mScalingKeys, ch.mNumScalingKeys, t) : restScale;
    aiQuaternion rot = restRot;
    if (ch.mNumRotationKeys) {
        const std::size_t k = KeyBefore(ch.mRotationKeys, ch.mNumRotationKeys, t);
        const float f = Fraction(ch.mRotationKeys, ch.mNumRotationKeys, k, t);
        // Stands as the result when the fraction is 0, where no next key may be read.
        rot = ch.mRotationKeys[k].mValue;
        if (f != 0)
            aiQuaternion::Interpolate(rot, ch.mRotationKeys[k].mValue,
                                      ch.mRotationKeys[k + 1].mValue, f);
        // The matrix built from a quaternion is a pure rotation only at unit length, which stored
        // keys need not have.
        rot.Normalize();
    }
    return aiMatrix4x4(scl, rot, pos);
}

using Channels = std::unordered_map<std::string, const aiNodeAnim*>;  // by node name

// Walks the tree depth first, parents before children, because each global matrix is the parent's
// times the local one. The root is at depth 0. On false the pose is left partly filled.
bool Globals(const aiNode* node, const aiMatrix4x4& parent, const Channels& channels, double t,
             int depth, Pose* pose) {
    if (depth > kMaxNodeDepth) return false;
    aiMatrix4x4 local = node->mTransformation;
    const auto ch = channels.find(node->mName.C_Str());
    // Channels are matched by name alone, so nodes sharing a name all follow the same channel.
    if (ch != channels.end()) local = ChannelAt(*ch->second, node->mTransformation, t);
    const aiMatrix4x4 g = parent * local;
    // Keyed by address, so nodes with equal names still keep separate matrices.
    pose->global[node] = g;
    // emplace leaves an existing entry alone, which makes the first node met in the walk the owner
    // of a name.
    pose->byName.emplace(node->mName.C_Str(), node);
    for (unsigned i = 0; i < node->mNumChildren; ++i)
        if (!Globals(node->mChildren[i], g, channels, t, depth + 1, pose)) return false;
    return true;
}

}  // namespace

bool PoseAt(const aiScene& s, const aiAnimation* anim, double t, Pose* pose, std::string* why) {
    // Emptied first so that one Pose can be reused from frame to frame without stale nodes or
    // weights.
    pose->global.clear();
    pose->byName.clear();
    pose->morph.clear();
    Channels channels;
    for (unsigned c = 0; anim && c < anim->mNumChannels; ++c)
        channels.emplace(anim->mChannels[c]->mNodeName.C_Str(), anim->mChannels[c]);
    if (!Globals(s.mRootNode, aiMatrix4x4(), channels, t, 0, pose)) {
        *why = "node tree deeper than " + std::to_string(kMaxNodeDepth);
        return false;
    }
    if (!anim) return true;
    for (unsigned c = 0; c < anim->mNumMorphMeshChannels; ++c) {
        const aiMeshMorphAnim& ch = *anim->mMorphMeshChannels[c];
        if (ch.mNumKeys == 0) continue;
        const std::size_t k = KeyBefore(ch.mKeys, ch.mNumKeys, t);
        const float f = Fraction(ch.mKeys, ch.mNumKeys, k, t);
        // Summing by target index lets the two keys list different targets. If key k has target 0
        // at 1.0, the next has target 1 at 1.0 and the fraction is 0.25, the result is 0.75 and
        // 0.25.
        std::map<unsigned, float> w;
        for (std::size_t kk = k; kk <= k + (f != 0 ? 1 : 0); ++kk) {
            const float share = kk == k ? 1 - f : f;
            for (unsigned i = 0; i < ch.mKeys[kk].mNumValuesAndWeights; ++i)
                w[ch.mKeys[kk].mValues[i]] += share * static_cast<float>(ch.mKeys[kk].mWeights[i]);
        }
        // glTF names the channel "node*index"; other formats by the node alone.
        std::string node = ch.mName.C_Str();
        // "Body*2" becomes "Body"; without a '*', find gives npos and the whole name stays.
        node = node.substr(0, node.find('*'));
        pose->morph[node].assign(w.begin(), w.end());
    }
    return true;
}

// The inverse transpose keeps normals perpendicular to their surface under uneven scaling: a scale
// of 2 along x halves a normal's x. The result does not keep unit length.
aiMatrix3x3 NormalMatrix(const aiMatrix4x4& m) {
    aiMatrix3x3 n(m);
    n.Inverse().Transpose();
    return n;
}

namespace {

// Normals from the faces round each vertex (area-weighted), for a shape the
// file gives none for.
void SmoothNormals(const aiMesh& mesh, Geometry* g) {
    g->normal.assign(g->pos.size(), aiVector3D(0, 0, 0));
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        if (face.mNumIndices != 3) continue;
        const unsigned a = face.mIndices[0], b = face.mIndices[1], c = face.mIndices[2];
        if (a >= g->pos.size() || b >= g->pos.size() || c >= g->pos.size()) continue;
        // The cross product is twice the triangle's area in length, so adding it unnormalised
        // gives the weighting. Positions come from g, so the normals follow the morphed shape.
        const aiVector3D n = (g->pos[b] - g->pos[a]) ^ (g->pos[c] - g->pos[a]);
        for (unsigned i : {a, b, c}) g->normal[i] += n;
    }
}

}  // namespace

void Place(const aiMesh& mesh, const aiNode& node, const Pose& pose, bool skin, Geometry* g) {
    const unsigned n = mesh.mNumVertices;
    g->pos.assign(mesh.mVertices, mesh.mVertices + n);
    g->normal.assign(n, aiVector3D(0, 0, 1));
    if (mesh.mNormals) g->normal.assign(mesh.mNormals, mesh.mNormals + n);
    auto morph = pose.morph.find(node.mName.C_Str());
    if (morph != pose.morph.end()) {
        bool unlit = false;  // a target moved the vertices but gave no normals
        for (auto [index, w] : morph->second) {
            // A target at weight 0 is passed over before it can set unlit and so discard the
            // mesh's stored normals.
            if (index >= mesh.mNumAnimMeshes || w == 0) continue;
            const aiAnimMesh& am = *mesh.mAnimMeshes[index];
            if (am.mNumVertices != n || !am.mVertices) continue;
            unlit = unlit || !am.mNormals || !mesh.mNormals;
            for (unsigned v = 0; v < n; ++v) {
                // Targets hold whole positions, not offsets, so the difference from the unmorphed
                // mesh is added. Using mesh.mVertices rather than g->pos keeps the sum independent
                // of the targets' order.
                g->pos[v] += (am.mVertices[v] - mesh.mVertices[v]) * w;
                if (am.mNormals && mesh.mNormals)
                    g->normal[v] += (am.mNormals[v] - mesh.mNormals[v]) * w;
            }
        }
        if (unlit) SmoothNormals(mesh, g);
    }
    if (skin && mesh.mNumBones > 0) {
        // Per vertex the weighted sum of its bones' matrices.
        std::vector<aiMatrix4x4> blend(n,
                                       aiMatrix4x4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
        std::vector<float> total(n, 0);
        for (unsigned b = 0; b < mesh.mNumBones; ++b) {
            const aiBone& bone = *mesh.mBones[b];
            const auto bn = pose.byName.find(bone.mName.C_Str());
            if (bn == pose.byName.end()) continue;
            // The offset matrix takes a vertex from mesh space to the bone's space, and the bone's
            // global matrix takes it on to the scene. The lookup succeeds because Globals enters
            // each node in both maps.
            const aiMatrix4x4 m = pose.global.at(bn->second) * bone.mOffsetMatrix;
            for (unsigned w = 0; w < bone.mNumWeights; ++w) {
                const aiVertexWeight& vw = bone.mWeights[w];
                if (vw.mVertexId >= n || !(vw.mWeight > 0)) continue;
                for (unsigned r = 0; r < 4; ++r)
                    for (unsigned c = 0; c < 4; ++c)
                        blend[vw.mVertexId][r][c] += m[r][c] * vw.mWeight;
                total[vw.mVertexId] += vw.mWeight;
            }
        }
        const aiMatrix4x4& own = pose.global.at(&node);
        for (unsigned v = 0; v < n; ++v) {
            aiMatrix4x4 m = own;
            // Dividing by the total makes up for weights that don't add up to 1, such as 0.5 and
            // 0.25 when a third bone has no node. A vertex that no bone holds follows the mesh's
            // node.
            if (total[v] > 0) {
                m = blend[v];
                for (unsigned r = 0; r < 4; ++r)
                    for (unsigned c = 0; c < 4; ++c) m[r][c] /= total[v];
            }
            g->pos[v] = m * g->pos[v];
            g->normal[v] = NormalMatrix(m) * g->normal[v];
        }
        return;
    }
    const aiMatrix4x4& m = pose.global.at(&node);
    // One matrix serves all vertices here, so its inverse is computed once, unlike in the skinned
    // case.
    const aiMatrix3x3 nm = NormalMatrix(m);
    for (unsigned v = 0; v < n; ++v) {
        g->pos[v] = m * g->pos[v];
        g->normal[v] = nm * g->normal[v];
    }
}

}  // namespace mesh2ddd
