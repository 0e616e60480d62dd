// iridel3d.h — Iridel3D, the 3D renderer: the 4096 mesh slots and the state
// of the X_ commands.
//
//   LoadObject / SaveObject     a slot from and to a DDD file
//   ValidSlot                   true for slot numbers 0 to 4095
#pragma once

#include <cstdint>
#include <string>

#include "gfx3d/meshobject.h"

namespace __TARNEX__ {

class OpenGLIridel;

constexpr int kMeshSlots = 4096;

class Iridel3D {
public:
    explicit Iridel3D(OpenGLIridel* renderer);
    virtual ~Iridel3D();
    // Empties every mesh slot and frees its GL buffers (the end of the program
    // calls it before the window closes).
    void ReleaseMeshes();
    Iridel3D(const Iridel3D&) = delete;
    Iridel3D& operator=(const Iridel3D&) = delete;

    static bool ValidSlot(int slot) { return slot >= 0 && slot < kMeshSlots; }

    // Empties the slot (buffer objects and cel-shade texture included) and
    // loads the file into it; true when it holds something to draw, else the
    // reason in *why (when given).
    bool LoadObject(const char* path, int slot, std::string* why = nullptr);
    // True when a read mesh has something to draw (a frame 0 with vertices);
    // the mesh slots keep no other.
    static bool Drawable(const MeshObject& mesh, std::string* why);
    // Writes the slot as a DDD file; false for a bad slot or a failed write.
    bool SaveObject(const char* path, int slot);

    MeshObjectX m_meshes[kMeshSlots];
    OpenGLIridel* m_renderer;

    // ================================================================
    // Scene state, mesh rendering, user-built objects and collision
    // queries (scene.cpp, render.cpp, userobject.cpp, collisionquery.cpp).
    //
    //   Make3DViewport / SetCamera       projection, viewport, base state; camera
    //   SetTranslation/Rotation/Scaling  the model transform of the next draw or query
    //   ModelMatrix / TransformMatrix    that transform on the CPU / onto GL's matrix
    //   CullMode / AmbientLt / SpotLt    culling, OpenGL lights, the scene light
    //   DrawCoordAxis                    three labelled axes at a point
    //   RenderMD2 / RenderObject         one slot: a frame or a blend of two
    //   UserObject*                      build a slot vertex by vertex
    //   DrawSphereGrid / DrawAABB        wire volumes of the debug drawing
    //   CollisionAABB/Sphere/Ray         queries against a placed slot's frame
    // ================================================================
    static constexpr int kMaxRotations = 16;

    void Make3DViewport(float nearClip, float farClip, float fov);
    void SetCamera(float ex, float ey, float ez, float tx, float ty, float tz);
    void SetTranslation(float x, float y, float z);
    void SetRotation(float angle, float x, float y, float z);
    void SetScaling(float x, float y, float z);
    // m = m * T * R[last] * ... * R[first] * S, on the CPU with GL's arithmetic.
    void ApplyModelTransform(float* m) const;
    void TransformMatrix();
    void CullMode(int mode);
    void AmbientLt(int light, std::uint32_t colour);
    void SpotLt(int light, std::uint32_t colour, float x, float y, float z, float dx, float dy,
                float dz, float cutoff, int debug);
    void DrawCoordAxis(float x, float y, float z);
    void UserObjectAutoNormalMode(long mode);

    void RenderMD2(int slot, int from, int to, float t, bool phase);
    // RenderMD2's steps: the view test of a frame's bounding sphere (its
    // placed centre written to centre), the scene light's preparation of the
    // mesh, and the black outline of cel shading.
    bool OutsideViewCone(const POLY_FRAME& frame, float* centre) const;
    void PrepareSceneLight(MeshObjectX& m);
    void DrawOutline(MeshObjectX& m, int slot, const POLY_FRAME& frame, const float* centre,
                     const POLY_NODE* drawn, std::int32_t count, bool multitexture);
    void RenderObject(int slot, int frame);

    void UserObjectStart(int slot, int kind);
    void UserObjectNewGroup(int kind);
    void UserObjectAddVertex(float x, float y, float z, float u, float v, std::uint32_t colour);
    void UserObjectEnd();
    void DrawSphereGrid(const float* centre, float radius, std::uint32_t colour);

    bool CollisionAABB(int slot, int frame, const float* c, const float* a1, const float* a2,
                       const float* a3);
    bool CollisionSphere(int slot, int frame, float r, float x, float y, float z);
    float CollisionRay(int slot, int frame, float x, float y, float z, float dx, float dy,
                       float dz);
    void DrawAABB(const float* c, const float* a1, const float* a2, const float* a3,
                  std::uint32_t colour);

    std::int8_t m_cullMode = 0;
    std::int32_t m_rotCount = 0;
    float m_rotations[kMaxRotations][4] = {};  // angle, x, y, z
    float m_scale[3] = {0, 0, 0};
    float m_translation[3] = {0, 0, 0};
    float m_camera[16] = {};  // column-major model-view of the last SetCamera / Make3DViewport
    std::uint8_t m_sceneLightOn = 0;
    std::uint8_t m_sceneLightKind = 0;  // 1 DOT3 bump lighting, 2 cel shading
    float m_sceneLight[3] = {0, 0, 0};
    float m_eye[3] = {0, 0, 0};
    float m_target[3] = {0, 0, 0};
    float m_cullTangent = 0;
    float m_near = 0, m_far = 0;
    std::int32_t m_autoNormalMode = 2;  // 0 none, 1 per vertex, 2 welded
    // Byte size of each slot's dynamic buffer object as last specified
    // (valid while the slot's buffer name is not 0).
    std::int32_t m_dynamicBytes[kMeshSlots] = {};
};

// Fast polynomial tangent (no range reduction) of the view set-up.
float FastTan(float x);
// Multiplies GL's current model-view matrix by the viewing transform from eye
// to target with y up; the matrix multiplied in is also written to out16.
void LookAt(float ex, float ey, float ez, float tx, float ty, float tz, float* out16 = nullptr);
// The look-at matrix on its own, computed on the CPU.
void LookAtMatrix(float ex, float ey, float ez, float tx, float ty, float tz, float* out16);
// Projects a point through GL's current matrices and viewport; window y counts
// from the top. False when clip w is 0 or there is no context.
bool Hkglu_Project(float x, float y, float z, float* wx, float* wy, float* wz);
void SubdivideSphereGrid(const float* centre, float radius, const float* p1, const float* p2,
                         const float* p3, int depth);

extern std::int8_t __current_cullmode;
extern std::int32_t __mipmapping_state;
extern std::int32_t gCurObject;

extern Iridel3D iridel3D;

}  // namespace __TARNEX__
