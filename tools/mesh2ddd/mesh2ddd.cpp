// mesh2ddd — converts a model that the assimp library reads (MD2, 3DS, OBJ,
// Collada, glTF, FBX, X, B3D ...) into one DDD mesh file, and the pictures its
// materials name into 24-bit BMP files with power-of-two sides.
//
//   mesh2ddd [options] out.ddd model
//
// Every mesh of the scene is placed by its node transforms and merged into one
// triangle list (or one mesh alone, -mesh). Animation becomes key frames:
// the key frames of MD2, MD3 and Quake MDL files and the keys of morph-target
// animation one to one; skeletal and node animation sampled at -rate frames a
// second. Each animation's frame range is printed for X_DRAWANIM.
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "gfx3d/meshobject.h"
#include "pose.h"
#include "textures.h"

using namespace __TARNEX__;
using namespace mesh2ddd;
namespace fs = std::filesystem;

namespace {

// What the converter is willing to build: full vertices are held for every
// frame until they are packed, 76 bytes each.
constexpr std::size_t kMaxCorners = 1u << 21;       // per frame (three a triangle)
// At 76 bytes a vertex this holds the unpacked frames to about 319 MB. It is also what limits long
// animations: a model of 1000 triangles has 3000 corners, so it may have 1398 frames at most.
constexpr std::size_t kMaxCornerFrames = 1u << 22;  // corners times frames
// Bounds three sources of frames: the key-frame count a file header claims, the distinct morph
// keys, and duration times rate, summed over the chosen animations.
constexpr std::size_t kMaxFrames = 10000;
constexpr std::size_t kMaxColours = 252;  // the colour index is one byte; markers stay free

struct Options {
    int mesh = -1;  // -1: all
    float scale = 1;
    // A permutation of 0, 1, 2, since ParseAxes refuses a repeated letter; MakeAxes needs that to
    // get an invertible matrix. "x,z,-y" is stored as axes {0, 2, 1} with signs {1, 1, -1}.
    int axes[3] = {0, 1, 2};  // source axis of the run-time's x, y, z
    float signs[3] = {1, 1, 1};
    float turn = 0;    // degrees about y, after the axes
    std::string anim;  // "": every animation; "none": the pose as stored
    double rate = 10;
    std::string picture;  // -texture: the picture of every material
    bool ground = false;  // frame 0's lowest point at y = 0
    mesh2ddd::TextureOptions texture;
};

// Prefix of the messages from Fail and Warn. It points into argv and is set once the options are
// parsed, so it must be assigned before the first call of either.
const char* gModel = "";

// Files written so far; removed again unless the conversion succeeds whole.
struct Outputs {
    std::vector<std::string> files;
    bool keep = false;
    // Runs on every return from main after the pictures begin. The error_code overload reports a
    // failed removal through ec instead of throwing out of a destructor.
    ~Outputs() {
        std::error_code ec;
        if (!keep)
            for (const std::string& f : files) fs::remove(f, ec);
    }
};

// Returns false so that a bool function can report and give up in one statement: return Fail(...).
bool Fail(const std::string& text) {
    std::fprintf(stderr, "mesh2ddd: %s: %s\n", gModel, text.c_str());
    return false;
}

// The counterpart of Fail for main: the 1 it returns is the exit code.
int Error(const std::string& text) {
    Fail(text);
    return 1;
}

void Warn(const std::string& text) {
    std::fprintf(stderr, "mesh2ddd: %s: warning: %s\n", gModel, text.c_str());
}

struct Axes {
    float m[3][3];  // run-time axis from the source's, rotation (and mirror) only
    float scale;
    bool mirror;
    // The factor is a parameter because positions are passed with the scale but normals with 1;
    // scaling a normal would change its length.
    aiVector3D Apply(const aiVector3D& v, float s) const {
        return aiVector3D((m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z) * s,
                          (m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z) * s,
                          (m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z) * s);
    }
};

// Builds m as turn times pick, so the axes are exchanged first and the turn is made in the
// run-time's frame. With x,z,-y the source point (1, 2, 3) becomes (1, 3, -2); a further turn of
// 90 degrees sends x to the new z and -z to -x, giving (-2, 3, -1).
Axes MakeAxes(const Options& o) {
    Axes a{};
    float pick[3][3] = {};
    // Each row takes exactly one source axis with its sign; the other entries stay zero from the
    // initialiser.
    for (int r = 0; r < 3; ++r) pick[r][o.axes[r]] = o.signs[r];
    const float rad = o.turn * 3.14159265358979f / 180.0f;
    const float c = std::cos(rad), s = std::sin(rad);
    const float turn[3][3] = {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) {
            a.m[r][k] = 0;
            for (int j = 0; j < 3; ++j) a.m[r][k] += turn[r][j] * pick[j][k];
        }
    // A signed permutation times a rotation has determinant +1 or -1, so the sign alone tells a
    // mirror. x,z,-y gives +1, while x,z,y gives -1 and makes Emit choose the other winding. The
    // scale is left out of m, and the option parser only admits positive ones.
    const float det = a.m[0][0] * (a.m[1][1] * a.m[2][2] - a.m[1][2] * a.m[2][1]) -
                      a.m[0][1] * (a.m[1][0] * a.m[2][2] - a.m[1][2] * a.m[2][0]) +
                      a.m[0][2] * (a.m[1][0] * a.m[2][1] - a.m[1][1] * a.m[2][0]);
    a.mirror = det < 0;
    a.scale = o.scale;
    return a;
}

// One instance of a mesh in the scene: which mesh, on which node.
struct Part {
    unsigned mesh;
    const aiNode* node;
    std::size_t order;  // its place among the scene's mesh instances
};

// Walks the tree depth first, a node's own meshes before its children's. The list must start
// empty: order is the list's length before the push, hence the part's own index. A mesh that two
// nodes use appears twice, once for each placement.
void CollectParts(const aiNode* node, int depth, std::vector<Part>* parts) {
    if (depth > kMaxNodeDepth) return;  // refused by Globals already
    for (unsigned i = 0; i < node->mNumMeshes; ++i)
        parts->push_back({node->mMeshes[i], node, parts->size()});
    for (unsigned i = 0; i < node->mNumChildren; ++i)
        CollectParts(node->mChildren[i], depth + 1, parts);
}

// What every frame shares: the triangles' corners in stream order, their
// texture coordinates and colours (frame 0's).
struct Layout {
    // With -mesh this holds only the chosen instances, but each keeps its order from the full
    // walk, which is how Emit finds the same instance in another import.
    std::vector<Part> parts;
    // Set by MakeLayout and always a multiple of three. Surface then fills colours, u and v with
    // exactly this many entries, and Emit must produce the same number in each frame.
    std::size_t corners = 0;
    std::size_t lines = 0, points = 0;
    std::vector<std::uint32_t> colours;  // per corner
    std::vector<float> u, v;             // per corner, as stored
};

bool Triangle(const aiFace& f) {
    return f.mNumIndices == 3;
}

bool MakeLayout(const aiScene& s, const Options& o, Layout* L) {
    if (o.mesh >= 0 && static_cast<unsigned>(o.mesh) >= s.mNumMeshes)
        return Fail("-mesh " + std::to_string(o.mesh) + ": the scene has " +
                    std::to_string(s.mNumMeshes) + " meshes");
    // Counts before anything is stored per corner, so that an oversized model is refused early. An
    // instanced mesh counts once for each node that places it.
    std::vector<Part> all;
    CollectParts(s.mRootNode, 0, &all);
    for (const Part& p : all) {
        // Must come before the -mesh filter and the lookup, because mMeshes is indexed with this
        // number right after.
        if (p.mesh >= s.mNumMeshes)
            return Fail("node names mesh " + std::to_string(p.mesh) + " of " +
                        std::to_string(s.mNumMeshes));
        if (o.mesh >= 0 && p.mesh != static_cast<unsigned>(o.mesh)) continue;
        const aiMesh& m = *s.mMeshes[p.mesh];
        for (unsigned f = 0; f < m.mNumFaces; ++f) {
            const aiFace& face = m.mFaces[f];
            if (Triangle(face)) {
                // Surface indexes the colour and texture arrays with these values without testing
                // them again, so the range is settled here.
                for (unsigned k = 0; k < 3; ++k)
                    if (face.mIndices[k] >= m.mNumVertices)
                        return Fail("face index out of range in mesh " + std::to_string(p.mesh));
                L->corners += 3;
            } else if (face.mNumIndices == 2) {
                ++L->lines;
            } else if (face.mNumIndices == 1) {
                ++L->points;
            }
            // Tested after each face, so counting stops soon after the limit. 2097152 is no
            // multiple of three: 699050 triangles (2097150 corners) pass, and one more is refused.
            if (L->corners > kMaxCorners)
                return Fail("more than " + std::to_string(kMaxCorners / 3) + " triangles");
        }
        L->parts.push_back(p);
    }
    // Later steps rely on at least one corner; the lowest point that -ground looks for would
    // otherwise stay infinite.
    if (L->corners == 0) return Fail("no triangles");
    return true;
}

std::uint32_t Pack(float r, float g, float b) {
    // NaN and both infinities become 0 before the clamp, because clamping would let a NaN through
    // to lround, which has no defined result for it.
    auto c = [](float x) {
        return static_cast<std::uint32_t>(
            std::lround(std::clamp(std::isfinite(x) ? x : 0.0f, 0.0f, 1.0f) * 255));
    };
    // Red is in the low byte. (1, 0.5, 0) gives 255, 128 and 0, since 127.5 rounds away from zero,
    // and packs to 0x0080FF.
    return c(r) | (c(g) << 8) | (c(b) << 16);
}

// Fewer bits per channel until the colours fit the one-byte colour index.
void FitColours(std::vector<std::uint32_t>* colours) {
    // The loop ends by 2 bits at the latest, because three channels of 2 bits give at most 64
    // colours. With 8 bits the colours pass unchanged and no warning is printed.
    for (int bits = 8; bits > 0; --bits) {
        // Keeps the top bits of a channel: 5 bits give 0xF8, 3 bits give 0xE0.
        const std::uint32_t mask = (0xFFu << (8 - bits)) & 0xFF;
        std::set<std::uint32_t> distinct;
        // Each round starts again from the original colours, so that the reduction depends only on
        // the final bit count and not on the rounds before it.
        std::vector<std::uint32_t> q(*colours);
        for (std::uint32_t& c : q) {
            std::uint32_t out = 0;
            for (int ch = 0; ch < 3; ++ch) {
                std::uint32_t x = (c >> (8 * ch)) & mask;
                x |= x >> bits;  // spread so that white stays white
                // Below 4 bits one copy does not reach the low end of the byte. With 3 bits white
                // is 0xE0, the first copy makes it 0xFC, and this second one 0xFF.
                if (bits < 4) x |= x >> (2 * bits);
                out |= (x & 0xFF) << (8 * ch);
            }
            c = out;
            distinct.insert(c);
        }
        if (distinct.size() <= kMaxColours) {
            if (bits < 8)
                Warn(std::to_string(bits) + " bits per channel keep the vertex colours within " +
                     std::to_string(kMaxColours));
            *colours = std::move(q);
            return;
        }
    }
}

struct Material {
    // The defaults describe a material with nothing known about it: no picture, white, and texture
    // coordinates left at their scale.
    bool textured = false;
    std::uint32_t diffuse = kWhite;
    float uScale = 1, vScale = 1;
};

void Surface(const aiScene& s, const std::vector<Material>& mats, Layout* L) {
    // Must visit the parts and triangles in the order MakeLayout counted them, because the three
    // arrays have no other key than their position. Needs the finished materials for the colours
    // and texture scales.
    bool wraps = false;
    for (const Part& p : L->parts) {
        const aiMesh& m = *s.mMeshes[p.mesh];
        // A material index beyond the list is not refused: such a mesh is drawn white and without
        // a picture.
        const Material& mat = m.mMaterialIndex < mats.size() ? mats[m.mMaterialIndex] : Material{};
        for (unsigned f = 0; f < m.mNumFaces; ++f) {
            const aiFace& face = m.mFaces[f];
            if (!Triangle(face)) continue;
            for (unsigned k = 0; k < 3; ++k) {  // in the face's order; Emit picks the winding
                const unsigned i = face.mIndices[k];
                // White keeps the diffuse colour off a textured mesh. Vertex colours, where the
                // mesh has them, replace both choices.
                std::uint32_t colour = mat.textured ? kWhite : mat.diffuse;
                if (m.mColors[0]) {
                    const aiColor4D& c = m.mColors[0][i];
                    colour = Pack(c.r, c.g, c.b);
                }
                L->colours.push_back(colour);
                float u = 0, v = 0;
                if (m.mTextureCoords[0]) {
                    u = m.mTextureCoords[0][i].x;
                    v = m.mTextureCoords[0][i].y;
                }
                // The model's v runs up the picture; the run-time's stored v runs down it.
                if (mat.uScale < 1 || mat.vScale < 1)
                    wraps = wraps || u < 0 || u > 1 || v < 0 || v > 1;
                L->u.push_back(u * mat.uScale);
                // With vScale 0.5 a model v of 0.25 is stored as 0.375: flipped to 0.75 first,
                // then scaled. In the other order the flip would be taken about the padded
                // picture's edge.
                L->v.push_back((1.0f - v) * mat.vScale);
            }
        }
    }
    if (wraps)
        Warn(
            "texture coordinates beyond 0..1 repeat the padding, not the picture (scale instead of "
            "-pad)");
    // Comes last because the limit holds for the distinct colours of the whole mesh, not of each
    // part.
    FitColours(&L->colours);
}

// Appends frame `pose` of scene `s` (which has the layout's meshes) to the mesh.
bool Emit(const aiScene& s, const Layout& L, const Pose& pose, const Axes& axes, bool skin,
          MeshObjectX* mesh, float lo[3], float hi[3]) {
    POLY_FRAME frame;
    // In one step: the queue's own growth copies everything every 128 nodes.
    if (!frame.m_nodes.Reserve(static_cast<std::int32_t>(L.corners)) ||
        !frame.m_packed.Reserve(static_cast<std::int32_t>(L.corners)))
        return Fail("out of memory for " + std::to_string(L.corners) + " vertices");
    // Runs on through all parts, so it indexes the layout's arrays directly.
    std::size_t corner = 0;
    Geometry g;
    std::vector<Part> here;  // the layout's parts in this frame's scene
    // A key frame comes from its own import and has its own nodes, so the node pointers in the
    // layout do not fit this scene. The walk is repeated and the instances are matched by their
    // place in it.
    CollectParts(s.mRootNode, 0, &here);
    for (const Part& layoutPart : L.parts) {
        // Also guards the lookups that follow: the order could lie beyond a shorter list, and the
        // mesh number beyond this scene's meshes.
        if (layoutPart.order >= here.size() || here[layoutPart.order].mesh != layoutPart.mesh ||
            layoutPart.mesh >= s.mNumMeshes)
            return Fail("frames differ in their meshes");
        const Part& p = here[layoutPart.order];
        const aiMesh& m = *s.mMeshes[p.mesh];
        Place(m, *p.node, pose, skin, &g);
        const aiMatrix4x4& own = pose.global.at(p.node);
        // A negative determinant means the node's placement turns the mesh inside out. Together
        // with a mirror from the axes this cancels, which the comparison below expresses.
        const bool nodeMirror = own.Determinant() < 0;
        // assimp's faces are counter-clockwise from the front; the run-time's
        // front side (cull mode 1) is clockwise, so the order reverses unless
        // a mirror already did.
        const bool keep = axes.mirror != nodeMirror;
        for (unsigned f = 0; f < m.mNumFaces; ++f) {
            const aiFace& face = m.mFaces[f];
            if (!Triangle(face)) continue;
            // Indexed by keep: row 0 exchanges the last two corners, row 1 leaves the face as it
            // is. No mirror, or two, selects row 0; exactly one mirror selects row 1.
            const unsigned order[2][3] = {{0, 2, 1}, {0, 1, 2}};
            for (int k = 0; k < 3; ++k, ++corner) {
                // MakeLayout checked only the first scene. A later key frame may have other faces,
                // so its indices are tested here, and corner is tested before it reaches the
                // layout's arrays.
                if (corner >= L.corners || face.mIndices[order[keep][k]] >= m.mNumVertices)
                    return Fail("frames differ in their triangles");
                const unsigned i = face.mIndices[order[keep][k]];
                const aiVector3D pos = axes.Apply(g.pos[i], axes.scale);
                const aiVector3D nrm = axes.Apply(g.normal[i], 1);
                if (!std::isfinite(pos.x) || !std::isfinite(pos.y) || !std::isfinite(pos.z))
                    return Fail("a vertex position is not a finite number");
                // Surface stored the attributes in the face's order, so the reordering must be
                // applied to them too. In a reversed triangle that begins at corner 6, the second
                // vertex (k = 1, corner = 7) reads entry 7 - 1 + 2 = 8, the face's third.
                const std::size_t at = corner - k + order[keep][k];
                POLY_NODE node = MakeNode(pos.x, pos.y, pos.z, L.u[at], L.v[at], L.colours[at]);
                // A bad normal only spoils the lighting, so it becomes zero, whereas a bad
                // position above ends the conversion.
                node.normal[0] = std::isfinite(nrm.x) ? nrm.x : 0;
                node.normal[1] = std::isfinite(nrm.y) ? nrm.y : 0;
                node.normal[2] = std::isfinite(nrm.z) ? nrm.z : 0;
                const float xyz[3] = {pos.x, pos.y, pos.z};
                for (int a = 0; a < 3; ++a) {
                    // The bounds grow over all the frames, not just this one; main starts them at
                    // plus and minus infinity so that the first vertex sets both.
                    lo[a] = std::min(lo[a], xyz[a]);
                    hi[a] = std::max(hi[a], xyz[a]);
                }
                frame.m_nodes.Add(node);
            }
        }
    }
    // The loop catches a frame with too many triangles; this catches one with too few.
    if (corner != L.corners) return Fail("frames differ in their triangles");
    mesh->m_frames.Add(std::move(frame));
    return true;
}

// ------------------------------------------------------------ animations

struct Clip {
    std::string name;
    // Also nullptr for the clips of KeyFrameClips, whose ticks are key-frame numbers and not
    // times.
    const aiAnimation* anim = nullptr;  // nullptr: the pose as stored
    std::vector<double> ticks;          // the frames' times
};

double TicksPerSecond(const aiAnimation& a) {
    // Files may leave the rate at 0, which would make the duration in seconds infinite or
    // undefined; 25 is used then.
    return a.mTicksPerSecond > 0 ? a.mTicksPerSecond : 25.0;
}

std::string ClipName(const aiAnimation& a, unsigned index) {
    // The made-up name is also what -anim must be given to select an unnamed animation.
    return a.mName.length ? a.mName.C_Str() : "animation " + std::to_string(index);
}

bool MakeClips(const aiScene& s, const Options& o, std::vector<Clip>* clips) {
    if (o.anim == "none" || s.mNumAnimations == 0) {
        // An animation asked for by name must exist, but without a name a still model is simply
        // converted as one frame.
        if (!o.anim.empty() && o.anim != "none")
            return Fail("-anim " + o.anim + ": the model has no animation");
        clips->push_back({"", nullptr, {0.0}});
        return true;
    }
    // Summed over the clips, because the frame limit is for the whole output and not for each
    // animation.
    std::size_t total = 0;
    for (unsigned a = 0; a < s.mNumAnimations; ++a) {
        const aiAnimation& an = *s.mAnimations[a];
        const std::string name = ClipName(an, a);
        if (!o.anim.empty() && o.anim != name) continue;
        Clip c{name, &an, {}};
        if (an.mNumChannels == 0 && an.mNumMorphMeshChannels > 0) {
            // Morph-target animation: one frame per key.
            std::set<double> times;
            for (unsigned m = 0; m < an.mNumMorphMeshChannels; ++m) {
                const aiMeshMorphAnim& ch = *an.mMorphMeshChannels[m];
                // The set sorts the keys and merges times that several channels share. It may grow
                // to one above the limit, which is enough for the total below to refuse it. A NaN
                // would break the set's ordering, so only finite times go in.
                for (unsigned k = 0; k < ch.mNumKeys && times.size() <= kMaxFrames; ++k)
                    if (std::isfinite(ch.mKeys[k].mTime)) times.insert(ch.mKeys[k].mTime);
            }
            c.ticks.assign(times.begin(), times.end());
        } else {
            const double seconds = an.mDuration / TicksPerSecond(an);
            // Must precede the conversion to size_t, which is undefined for a double too large to
            // fit.
            if (!std::isfinite(seconds) || seconds < 0 || seconds * o.rate > kMaxFrames)
                return Fail(name + ": a duration of " + std::to_string(an.mDuration) +
                            " ticks gives more than " + std::to_string(kMaxFrames) + " frames");
            // Both ends are sampled, hence the + 1: 50 ticks at 25 a second last 2 seconds, which
            // at rate 10 give 21 frames at ticks 0, 2.5 ... 50. The small addend keeps the last
            // frame when rounding leaves the product just below a whole number.
            const std::size_t n = static_cast<std::size_t>(std::floor(seconds * o.rate + 1e-6)) + 1;
            for (std::size_t k = 0; k < n; ++k)
                c.ticks.push_back(std::min(an.mDuration, k / o.rate * TicksPerSecond(an)));
        }
        // Happens when no channel has a key with a finite time. The clip then still gets one
        // frame, so that its printed range is not empty.
        if (c.ticks.empty()) c.ticks.push_back(0);
        total += c.ticks.size();
        if (total > kMaxFrames) return Fail("more than " + std::to_string(kMaxFrames) + " frames");
        clips->push_back(std::move(c));
    }
    if (clips->empty()) {
        std::string names;
        for (unsigned a = 0; a < s.mNumAnimations; ++a)
            names += std::string(names.empty() ? "" : ", ") + "\"" +
                     ClipName(*s.mAnimations[a], a) + "\"";
        return Fail("-anim " + o.anim + ": no such animation (the model has " + names + ")");
    }
    return true;
}

// The key-frame count of formats whose loader gives one key frame per import.
int KeyFrameCount(const std::string& path) {
    struct Format {
        const char* magic;
        std::size_t countAt;
    };
    static const Format kFormats[] = {{"IDP2", 40}, {"IDP3", 76}, {"IDPO", 68}};  // MD2, MD3, MDL
    std::ifstream in(path, std::ios::binary);
    // 80 bytes reach just past the furthest count, at 76 in MD3. A shorter file gives 0 and is
    // treated like a format without key frames.
    char head[80] = {};
    if (!in.read(head, sizeof head)) return 0;
    for (const Format& f : kFormats)
        if (std::memcmp(head, f.magic, 4) == 0) {
            std::int32_t n;
            std::memcpy(&n, head + f.countAt, 4);
            // Returned as the file claims it, possibly negative or huge; main checks the range
            // before using it.
            return n;
        }
    return 0;
}

// The animations of an MD2 file: its key frames are named "run1", "run2" ...;
// consecutive frames of one name without its digits make one animation. The
// ticks of such a clip are the key-frame numbers.
std::vector<Clip> KeyFrameClips(const std::string& path, int count) {
    std::vector<Clip> clips;
    std::ifstream in(path, std::ios::binary);
    char head[60] = {};
    std::int32_t frameSize = 0, framesAt = 0;
    // Only MD2 passes this test. For MD3 and MDL both offsets stay 0, so every frame falls into
    // one clip called "key frames".
    if (in.read(head, sizeof head) && std::memcmp(head, "IDP2", 4) == 0) {
        std::memcpy(&frameSize, head + 16, 4);
        std::memcpy(&framesAt, head + 56, 4);
    }
    for (int k = 0; k < count; ++k) {
        // One byte more than is read, so a name that fills all 16 bytes still ends in a zero.
        char name[17] = {};
        std::string base = "key frames";
        // In an MD2 frame the name follows six floats of scale and translation, hence the 24.
        if (frameSize > 0 && framesAt > 0 &&
            in.seekg(static_cast<std::streamoff>(framesAt) + std::streamoff(k) * frameSize + 24) &&
            in.read(name, 16)) {
            base = name;
            while (!base.empty() && std::isdigit(static_cast<unsigned char>(base.back())))
                base.pop_back();
            if (base.empty()) base = "key frames";
        }
        // A failed seek or read leaves the stream in an error state that would make the attempts
        // for the following frames fail as well.
        in.clear();
        // Compares with the last clip only. run1, run2, jump1 give "run" with 0 and 1 and "jump"
        // with 2; a later run3 would open a second "run", and -anim run takes both.
        if (clips.empty() || clips.back().name != base) clips.push_back({base, nullptr, {}});
        clips.back().ticks.push_back(k);
    }
    return clips;
}

constexpr unsigned kImportFlags = aiProcess_Triangulate | aiProcess_SortByPType |
                                  aiProcess_GenSmoothNormals | aiProcess_ValidateDataStructure |
                                  aiProcess_LimitBoneWeights | aiProcess_FindInvalidData;

// The scene belongs to imp and dies with it or with its next import, so the caller must keep the
// importer as long as it uses the pointer.
const aiScene* Import(Assimp::Importer& imp, const std::string& path, int keyFrame) {
    // Must be set before ReadFile, since the loader reads it during the import.
    imp.SetPropertyInteger(AI_CONFIG_IMPORT_GLOBAL_KEYFRAME, keyFrame);
    const aiScene* s = imp.ReadFile(path, kImportFlags);
    if (!s) {
        const std::string why = imp.GetErrorString();
        Fail(why == "std::bad_alloc" ? "the file claims more than can be held (std::bad_alloc)"
                                     : why);
        return nullptr;
    }
    // The root node is what CollectParts starts from without a test.
    if (!s->mRootNode || (s->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
        Fail("the file holds no complete scene");
        return nullptr;
    }
    return s;
}

// ------------------------------------------------------------ textures

std::vector<Material> Materials(const aiScene& s, const Options& o, const std::string& model,
                                const std::string& out, const Layout& L, Outputs* outputs,
                                bool* failed) {
    std::vector<Material> mats(s.mNumMaterials);
    // Only materials of the chosen parts are looked at, so -mesh writes no pictures for the rest
    // of the scene.
    std::set<unsigned> used;
    for (const Part& p : L.parts) used.insert(s.mMeshes[p.mesh]->mMaterialIndex);
    const std::string dir =
        fs::path(model).parent_path().empty() ? "" : fs::path(model).parent_path().string() + "/";
    // For "a/b.ddd" this is "a/b"; the pictures become "a/b.bmp", "a/b_2.bmp" and so on, beside
    // the mesh.
    const std::string stem = (fs::path(out).parent_path() / fs::path(out).stem()).string();
    // Keyed by the name in the model, so materials that share a picture share one file. Failed
    // conversions are not entered and use up no number.
    std::map<std::string, std::pair<std::string, mesh2ddd::TextureResult>> written;
    for (unsigned i : used) {
        if (i >= s.mNumMaterials) continue;
        const aiMaterial& mat = *s.mMaterials[i];
        aiColor4D d(1, 1, 1, 1);
        // Set before the picture is sought, so that it is there to fall back on when the picture
        // cannot be had.
        if (mat.Get(AI_MATKEY_COLOR_DIFFUSE, d) == AI_SUCCESS)
            mats[i].diffuse = Pack(d.r, d.g, d.b);
        aiString tex;
        // With -texture the material is not asked at all; otherwise the diffuse picture is
        // preferred to the base colour one.
        if (o.picture.empty() && mat.GetTexture(aiTextureType_DIFFUSE, 0, &tex) != AI_SUCCESS &&
            mat.GetTexture(aiTextureType_BASE_COLOR, 0, &tex) != AI_SUCCESS)
            continue;
        const std::string name = o.picture.empty() ? tex.C_Str() : o.picture;
        auto it = written.find(name);
        if (it == written.end()) {
            const std::string file =
                stem + (written.empty() ? "" : "_" + std::to_string(written.size() + 1)) + ".bmp";
            mesh2ddd::TextureResult r;
            std::string why;
            if (!mesh2ddd::ConvertTexture(s, o.picture.empty() ? dir : "", name, file, o.texture,
                                          &r, &why)) {
                // The picture given on the command line must be had; the
                // model's own ones are often missing, which is no reason to
                // give up the mesh.
                if (!o.picture.empty()) {
                    *failed = true;
                    Fail("-texture " + name + ": " + why);
                    return mats;
                }
                if (name.rfind("$texture_dummy", 0) == 0)  // assimp's stand-in for no name
                    Warn("the model names no picture for its skin; give one with -texture");
                else
                    Warn("texture \"" + name + "\": " + why + "; drawn with the material's colour");
                continue;
            }
            std::printf("%s: texture \"%s\" (%d x %d) -> %s (%d x %d)\n", out.c_str(), name.c_str(),
                        r.width, r.height, file.c_str(), r.outWidth, r.outHeight);
            outputs->files.push_back(file);
            it = written.emplace(name, std::make_pair(file, r)).first;
        }
        mats[i].textured = true;
        mats[i].uScale = it->second.second.uScale;
        mats[i].vScale = it->second.second.vScale;
    }
    if (written.size() > 1)
        Warn(std::to_string(written.size()) +
             " textures: X_SETTEXTURE binds one per draw; -mesh converts one mesh at a time");
    return mats;
}

// ------------------------------------------------------------ options

bool ParseAxes(const char* text, Options* o) {
    std::string s = text;
    int r = 0;
    std::size_t at = 0;
    bool seen[3] = {false, false, false};
    while (r < 3) {
        float sign = 1;
        if (at < s.size() && (s[at] == '-' || s[at] == '+')) sign = s[at++] == '-' ? -1.0f : 1.0f;
        if (at >= s.size() || s[at] < 'x' || s[at] > 'z') return false;
        const int axis = s[at++] - 'x';
        if (seen[axis]) return false;
        seen[axis] = true;
        // Written as it is parsed, so a refused text may leave the options half changed; main ends
        // with the usage text in that case.
        o->axes[r] = axis;
        o->signs[r] = sign;
        ++r;
        // Skips the comma only between letters; after the third one, anything left over fails the
        // final test.
        if (r < 3 && (at >= s.size() || s[at++] != ',')) return false;
    }
    return at == s.size();
}

bool Number(const char* text, double lo, double hi, double* out) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // Refuses an empty text, trailing characters, and the "inf" and "nan" that strtod accepts. NaN
    // needs its own test because both range comparisons are false for it. The limits themselves
    // are allowed.
    if (end == text || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) return false;
    *out = v;
    return true;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: mesh2ddd [options] out.ddd model\n"
                 "  -mesh N          convert mesh N of the scene alone (placed by its nodes)\n"
                 "  -scale S         multiply positions by S (default 1)\n"
                 "  -axes A,B,C      source axes of the run-time's x, y (up) and z (front),\n"
                 "                   e.g. x,z,-y for a model with z up (default x,y,z)\n"
                 "  -zup             the same as -axes x,z,-y\n"
                 "  -turn DEG        turn about the up axis after -axes\n"
                 "  -ground          lift or lower the model so that frame 0 stands on y = 0\n"
                 "  -anim NAME|none  one animation only / the pose as stored (default: all)\n"
                 "  -rate R          key frames per second of sampled animation (default 10)\n"
                 "  -texture FILE    the picture of every material (for models that name none)\n"
                 "  -pad             pad textures to power-of-two sides instead of scaling\n"
                 "  -maxtex N        largest texture side, a power of two (default 1024)\n");
    // Differs from the 1 of a failed conversion, so a calling script can tell a wrong command line
    // apart.
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    int a = 1;
    // Stops at the first argument that is not an option. Options without a value use continue; the
    // others fall through to the extra step at the end, so a value such as -90 is not taken for an
    // option.
    for (; a < argc && argv[a][0] == '-' && argv[a][1] != '\0'; ++a) {
        const std::string opt = argv[a];
        const bool hasValue = a + 1 < argc;
        double v = 0;
        if (opt == "-mesh" && hasValue && Number(argv[a + 1], 0, 1e9, &v) && v == std::floor(v)) {
            o.mesh = static_cast<int>(v);
        } else if (opt == "-scale" && hasValue && Number(argv[a + 1], 1e-9, 1e9, &v)) {
            o.scale = static_cast<float>(v);
        } else if (opt == "-axes" && hasValue && ParseAxes(argv[a + 1], &o)) {
        } else if (opt == "-zup") {
            ParseAxes("x,z,-y", &o);
            continue;
        } else if (opt == "-turn" && hasValue && Number(argv[a + 1], -360, 360, &v)) {
            o.turn = static_cast<float>(v);
        } else if (opt == "-anim" && hasValue) {
            o.anim = argv[a + 1];
        } else if (opt == "-rate" && hasValue && Number(argv[a + 1], 0.01, 1000, &v)) {
            o.rate = v;
        } else if (opt == "-texture" && hasValue) {
            o.picture = argv[a + 1];
        } else if (opt == "-ground") {
            o.ground = true;
            continue;
        } else if (opt == "-pad") {
            o.texture.pad = true;
            continue;
        } else if (opt == "-maxtex" && hasValue && Number(argv[a + 1], 1, 16384, &v) &&
                   mesh2ddd::Pow2AtLeast(static_cast<int>(v)) == v) {
            o.texture.maxSide = static_cast<int>(v);
        } else {
            std::fprintf(stderr, "mesh2ddd: bad option %s%s%s\n", argv[a], hasValue ? " " : "",
                         hasValue ? argv[a + 1] : "");
            return Usage();
        }
        ++a;  // the option's value
    }
    if (argc - a != 2) return Usage();
    const std::string out = argv[a];
    const std::string model = argv[a + 1];
    gModel = argv[a + 1];
    std::error_code ec;
    if (!fs::is_regular_file(model, ec)) return Error("no such file");
    // If the output does not exist yet, the call returns false and reports through ec rather than
    // throwing.
    if (fs::equivalent(model, out, ec)) return Error("the output would be written over the model");

    // Must outlive the frame loop: scene points into it and also serves as key frame 0.
    Assimp::Importer importer;
    const aiScene* scene = Import(importer, model, 0);
    if (!scene) return 1;
    Layout layout;
    if (!MakeLayout(*scene, o, &layout)) return 1;
    if (layout.lines || layout.points)
        Warn("dropped " + std::to_string(layout.lines) + " lines and " +
             std::to_string(layout.points) + " points (only triangles are converted)");

    int keyFrames = KeyFrameCount(model);
    if (keyFrames < 0 || static_cast<std::size_t>(keyFrames) > kMaxFrames)
        return Error("the file claims " + std::to_string(keyFrames) + " key frames");
    // Leaves at most one key frame, which sends the model to MakeClips and its single stored pose.
    if (o.anim == "none") keyFrames = std::min(keyFrames, 1);
    std::vector<Clip> clips;
    if (keyFrames > 1) {
        for (Clip& c : KeyFrameClips(model, keyFrames))
            if (o.anim.empty() || o.anim == c.name) clips.push_back(std::move(c));
        if (clips.empty()) return Error("-anim " + o.anim + ": no key frames of that name");
    } else if (!MakeClips(*scene, o, &clips)) {
        return 1;
    }
    std::size_t frames = 0;
    for (const Clip& c : clips) frames += c.ticks.size();
    if (layout.corners * frames > kMaxCornerFrames)
        return Error(std::to_string(frames) + " frames of " + std::to_string(layout.corners / 3) +
                     " triangles are more than " + std::to_string(kMaxCornerFrames) +
                     " vertices in all");

    // Declared before the first picture is written, so that each later return cleans up.
    Outputs outputs;
    bool failed = false;
    const std::vector<Material> mats = Materials(*scene, o, model, out, layout, &outputs, &failed);
    if (failed) return 1;
    Surface(*scene, mats, &layout);

    const Axes axes = MakeAxes(o);
    MeshObjectX mesh;
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    Pose pose;
    for (const Clip& c : clips)
        for (double t : c.ticks) {
            // Key frames: one import each (the first one's scene gave the layout).
            Assimp::Importer again;
            // The first import already holds key frame 0, so only the others are read again.
            const aiScene* s =
                keyFrames > 1 && t != 0 ? Import(again, model, static_cast<int>(t)) : scene;
            if (!s) return 1;
            std::string why;
            // The ticks of key-frame clips have done their work in the import, so the pose is
            // taken at 0.
            if (!PoseAt(*s, c.anim, keyFrames > 1 ? 0 : t, &pose, &why)) return Error(why);
            if (!Emit(*s, layout, pose, axes, c.anim != nullptr, &mesh, lo, hi)) return 1;
        }
    if (o.ground) {
        // Frame 0's lowest point onto y = 0.
        const Queue<POLY_NODE>& first = mesh.m_frames[0].m_nodes;
        // Measured on frame 0 alone, but each frame is shifted by the same amount, so a jump keeps
        // its height. Done before Compress, while the full vertices can still be edited.
        float bottom = INFINITY;
        for (int i = 0; i < first.Count(); ++i) bottom = std::min(bottom, first[i].pos[1]);
        for (int f = 0; f < mesh.m_frames.Count(); ++f)
            for (int i = 0; i < mesh.m_frames[f].m_nodes.Count(); ++i)
                mesh.m_frames[f].m_nodes[i].pos[1] -= bottom;
        lo[1] -= bottom;
        hi[1] -= bottom;
    }
    mesh.Compress();
    // Listed before saving, so that a partly written mesh is removed too.
    outputs.files.push_back(out);
    if (!mesh.Save(out.c_str())) return Error(out + ": cannot be written");
    outputs.keep = true;
    int first = 0;
    for (const Clip& c : clips) {
        const int n = static_cast<int>(c.ticks.size());
        // A stored pose has no range to draw, so nothing is printed for it. Clips of 21 and 11
        // frames print 0-20 and 21-31.
        if (c.anim || keyFrames > 1)
            std::printf("%s: \"%s\" frames %d-%d (%d)\n", out.c_str(), c.name.c_str(), first,
                        first + n - 1, n);
        first += n;
    }
    std::printf(
        "%s: %d frames, %zu vertices, %zu triangles, %d colours, bounds %g %g %g to %g %g %g\n",
        out.c_str(), mesh.m_frames.Count(), layout.corners, layout.corners / 3,
        mesh.m_colours.Count(), lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
    return 0;
}
