// meshobject.h — the mesh model: keyframe frames of quantised vertices that
// share one colour table and one texture-coordinate table.
//
//   POLY_NODE, PACKED_VERTEX, POLY_FRAME     the records of a mesh
//   MeshObject                               frames and tables; DDD Load / Save / Clear;
//                                            Compress, AutoNormalsAfterCompression
//   MeshObjectX                              what the renderer adds: buffer objects,
//                                            colouring flag, cel-shade texture;
//                                            PrepareTriangles, CalcMaxRadius, ...
//   gAvertexnormals                          the 162 MD2 unit normals (indices refer here)
//   NearestNormal, BuildNode                 helpers shared by the reader and preparation
//
// A frame's stream is one vertex list in which vertices whose colour index
// names a group marker (kMarkerList/Strip/Fan) open a new triangle list,
// strip or fan. The first group of a stream is a list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx3d/collisiontree.h"
#include "gfx3d/queue.h"

namespace __TARNEX__ {

constexpr int kNumNormals = 162;
extern const float gAvertexnormals[kNumNormals][3];

// Group markers held in the colour table.
constexpr std::uint32_t kMarkerList = 0xFFFFFFFFu;
constexpr std::uint32_t kMarkerStrip = 0xFFFFFFFEu;
constexpr std::uint32_t kMarkerFan = 0xFFFFFFFDu;
// Colours at or above this value never count as colours (markers and the
// reserved 0xFFFFFFFC).
constexpr std::uint32_t kFirstReserved = 0xFFFFFFFCu;
constexpr std::uint32_t kWhite = 0x00FFFFFFu;

// A full vertex as drawn: 19 four-byte fields.
struct POLY_NODE {
    float pos[3];
    float normal[3];
    float tex[2];    // (u, v) as drawn
    float light[3];  // per-draw DOT3 light vector
    float tangent[3];
    float binormal[3];  // while cel shading, [0] and [1] hold the cel coordinate
    std::uint32_t colour;
    std::uint8_t colourIndex;
    std::uint8_t pad[3];
};
static_assert(sizeof(POLY_NODE) == 19 * 4, "POLY_NODE is 19 four-byte fields");

// A node at (x, y, z) with texture coordinates (u, v) and a colour (or group
// marker); every other field zero.
inline POLY_NODE MakeNode(float x, float y, float z, float u, float v, std::uint32_t colour) {
    POLY_NODE n{};
    n.pos[0] = x;
    n.pos[1] = y;
    n.pos[2] = z;
    n.tex[0] = u;
    n.tex[1] = v;
    n.colour = colour;
    return n;
}

// One vertex of a frame's stream as stored.
struct PACKED_VERTEX {
    std::uint8_t x, y, z;
    std::uint8_t normal;    // index into gAvertexnormals
    std::uint8_t tangent;   // 0: not computed
    std::uint8_t binormal;  // 0: not computed
    std::uint8_t colour;    // index into the colour table
};

struct POLY_FRAME {
    Queue<POLY_NODE> m_nodes;       // full vertices of a user-built object (until Compress)
    Queue<POLY_NODE> m_triangles;   // three nodes per triangle (PrepareTriangles)
    Queue<PACKED_VERTEX> m_packed;  // the frame's vertex stream
    float m_offset[3] = {0, 0, 0};  // position = (byte - offset) * scale
    float m_scale[3] = {0, 0, 0};
    float m_radius = 0;  // bounding sphere (CalcMaxRadius)
    float m_centre[3] = {0, 0, 0};
};

class DDDReader;

class MeshObject {
public:
    MeshObject() = default;
    MeshObject(const MeshObject&) = delete;
    MeshObject& operator=(const MeshObject&) = delete;

    // Reads a DDD file. With unpack true each frame's node list is filled too.
    // A file that is missing, of another magic or version, or malformed in any
    // way (see ddd.h) leaves the object empty and gives false. The file is
    // read a piece at a time and each piece decoded while it is in the caches;
    // one without a size, refused, or changed while read is read again whole
    // for the result and its reason, which are those of LoadFromMemory.
    bool Load(const char* path, bool unpack, std::string* why = nullptr);
    // The same from bytes in memory; on refusal *why (when given) says what
    // was found and what was expected.
    bool LoadFromMemory(const std::uint8_t* data, std::size_t size, bool unpack,
                        std::string* why = nullptr);
    // Writes the object as a DDD file; false when it cannot be written whole.
    bool Save(const char* path) const;
    // The bytes Save writes.
    void SaveToMemory(std::vector<std::uint8_t>* out) const;
    // Empties tables and frames; release true also frees the storage.
    void Clear(bool release);

    // Packs every frame's node list into its packed list and the shared tables.
    void Compress();
    // Generates the packed normal (and tangent/binormal) indices from the geometry.
    void AutoNormalsAfterCompression(bool normals, bool weld, bool tangents);

    virtual void PrepareTriangles() {}

private:
    // Steps of Load and LoadFromMemory, over the bytes of a reader.
    bool Read(DDDReader& r, bool unpack, std::string* why);
    bool ReadTables(DDDReader& r, std::int32_t colourCount, std::int32_t pairCount);
    bool ReadFrame(DDDReader& r, std::int32_t frame, std::int32_t pairs, bool unpack,
                   std::string* why);
    static void DecodeVertices(const std::uint8_t* v, std::int32_t count, PACKED_VERTEX* out,
                               std::uint8_t* maxNormal, std::uint8_t* maxColour);
    bool VerticesValid(const PACKED_VERTEX* p, std::int32_t count, const PACKED_VERTEX* first,
                       std::uint8_t maxNormal, std::uint8_t maxColour) const;
    bool RefuseVertex(const PACKED_VERTEX* p, std::int32_t count, const PACKED_VERTEX* first,
                      std::int32_t frame, std::string* why) const;

public:
    Queue<POLY_FRAME> m_frames;
    Queue<POLY_NODE> m_work;  // the triangle list of one frame as drawn
    Queue<float> m_texU;      // u per stream position
    Queue<float> m_texV;      // v per stream position (stored as given)
    Queue<std::uint32_t> m_colours;
    std::int32_t m_normalsDone = 0;
};

// The mesh of a slot of the 3D renderer.
class MeshObjectX : public MeshObject {
public:
    MeshObjectX() = default;
    ~MeshObjectX() { Clear(true); }

    // Clears the mesh and releases the buffer objects and the cel-shade texture.
    void Clear(bool release);
    // Builds every frame's triangle list and the work list, then the colouring flag.
    void PrepareTriangles() override;
    // The same made due instead of done (the colouring flag is set now): the
    // lists are built by the first draw (which finds the work list empty) or
    // query, or by EnsureTriangles. What a loaded mesh holds until it is used
    // is then its packed frames alone, not 228 bytes a triangle and frame.
    void PrepareTrianglesWhenUsed();
    void EnsureTriangles();
    bool TrianglesDue() const { return m_trianglesDue; }
    void CheckIfColoringNeeded();
    void CalcMaxRadius();
    // The same made due: the spheres are computed by the first draw or query,
    // or by EnsureSpheres, from the frames as they are then (nothing changes
    // a loaded mesh's vertices or colours before that).
    void CalcMaxRadiusWhenUsed();
    void EnsureSpheres();
    // Creates the cel-shade ramp texture when there is none (needs the GL context).
    void MakeCelShadeTexutre();

    std::uint32_t m_staticBuffer = 0;
    std::uint32_t m_dynamicBuffer = 0;
    std::int32_t m_coloringNeeded = 0;
    std::uint32_t m_celTexture = 0;
    float m_celRowScale = 0;
    // The collision queries' index of each frame, built at the first query
    // on the frame; emptied whenever the triangle lists are made again.
    std::vector<CollisionTree> m_collisionTrees;
    bool m_trianglesDue = false;  // the lists are to be built (PrepareTrianglesWhenUsed)
    bool m_spheresDue = false;    // the spheres are to be computed (CalcMaxRadiusWhenUsed)
};

// The ways the reader can turn file vertices into packed ones, for tests
// that compare them: the widest this processor has (the default), eight
// bytes at a time, SSSE3 (16 vertices a step), AVX2 (32 a step), AVX-512
// with byte permutes (64 a step). The texture pairs go with them: eight a
// step from AVX2 on, else four with SSE2.
enum class VertexDecoder { kBest, kScalar, kSsse3, kAvx2, kAvx512 };
// Makes later loads use d; false (and nothing changed) when this processor
// or build does not have it.
bool UseVertexDecoder(VertexDecoder d);

// How many loads read their file again whole since the program started:
// those of a file without a size (a pipe), refused, or changed while read.
// A valid file of a fixed size is read once, in pieces.
long DDDFilesReadAgain();

// Index of the table normal nearest to v (normalised first); ties go to the later index.
int NearestNormal(const float v[3]);
// The full vertex of stream position i of frame f of mesh m.
void BuildNode(const MeshObject& m, const POLY_FRAME& f, std::int32_t i, POLY_NODE* out);

// Cel-shade texture: 16 texels wide, one row per colour-table entry.
constexpr int kCelWidth = 16;
int CelShadeRows(int colourCount);
// Fills rows * 16 RGBA texels (rows * 64 bytes) from the colour table.
void CelShadeTexels(const Queue<std::uint32_t>& colours, int rows, std::uint8_t* out);

}  // namespace __TARNEX__
