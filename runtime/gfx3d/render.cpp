// The mesh renderer: one slot drawn as one frame or a blend of two key
// frames, with view-cone culling, vertex buffer objects, DOT3 bump lighting
// and cel shading with an outline; the commands X_DRAWOBJ and X_DRAWANIM.
#include <tarnex/gfx3d.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "gfx3d/iridel3d.h"
#include "gfx3d/scenestate.h"
#include "gl/gl.h"
#include "gl/glext.h"
#include "math3d/collision.h"

namespace __TARNEX__ {

namespace {

constexpr GLsizei kStride = sizeof(POLY_NODE);
const std::size_t kPosOffset = offsetof(POLY_NODE, pos);
const std::size_t kNormalOffset = offsetof(POLY_NODE, normal);
const std::size_t kTexOffset = offsetof(POLY_NODE, tex);
const std::size_t kLightOffset = offsetof(POLY_NODE, light);
const std::size_t kCelOffset = offsetof(POLY_NODE, binormal);
const std::size_t kColourOffset = offsetof(POLY_NODE, colour);

// Square root from the float's bit pattern: halves the exponent, good to a
// few per cent, which is all the view test needs.
float FastSqrt(float x) {
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits = ((bits - 0x3F800000u) >> 1) + 0x3F800000u;
    float r;
    std::memcpy(&r, &bits, sizeof r);
    return r;
}

float Dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Fills the array buffer *name from data: a new buffer object when *name is
// 0; the dynamic one is refilled (mapped when it can be and is large enough,
// else specified anew); the static one is only bound.
void Upload(GLuint* name, std::int32_t* dynamicBytes, bool isStatic, const void* data,
            GLsizeiptrARB bytes) {
    const GLenum usage = isStatic ? GL_STATIC_DRAW_ARB : GL_STREAM_DRAW_ARB;
    if (*name == 0) {
        glGenBuffersArb(1, name);
        glBindBufferArb(GL_ARRAY_BUFFER_ARB, *name);
        glBufferDataArb(GL_ARRAY_BUFFER_ARB, bytes, data, usage);
        if (!isStatic) *dynamicBytes = static_cast<std::int32_t>(bytes);
        return;
    }
    glBindBufferArb(GL_ARRAY_BUFFER_ARB, *name);
    if (isStatic) return;
    if (glMapBufferArb && glUnmapBufferArb && *dynamicBytes >= bytes) {
        void* p = glMapBufferArb(GL_ARRAY_BUFFER_ARB, GL_WRITE_ONLY_ARB);
        if (p) {
            std::memcpy(p, data, static_cast<std::size_t>(bytes));
            if (glUnmapBufferArb(GL_ARRAY_BUFFER_ARB)) return;
        }
    }
    glBufferDataArb(GL_ARRAY_BUFFER_ARB, bytes, data, GL_STREAM_DRAW_ARB);
    *dynamicBytes = static_cast<std::int32_t>(bytes);
}

void DisableArrays(bool multitexture) {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    if (multitexture) {
        glClientActiveTextureArb(GL_TEXTURE1_ARB);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glClientActiveTextureArb(GL_TEXTURE0_ARB);
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

// Phase mode: t places the drawing between key frames from (t = 0) and to
// (t = 1); afterwards from and to are neighbouring frames and t the weight of
// from.
void PhaseToKeyFrames(int& from, int& to, float& t) {
    if (t != 1.0f) t = std::fmod(t, 1.0f);
    const float f =
        static_cast<float>(from) + static_cast<float>(static_cast<double>(to) - from) * t;
    const int i = TruncInt(f);
    const int next = i < 2147483647 ? i + 1 : i;
    if (to > from) {
        t = 1.0f - (f - static_cast<float>(i));
        from = i;
        to = next;
    } else if (to < from) {
        t = f - static_cast<float>(i);
        from = next;
        to = i;
    } else {
        t = 0.0f;
    }
}

// What one draw sends: the nodes, their count and the buffer object they go in.
struct DrawSource {
    const POLY_NODE* buffer;
    GLuint* bufferObject;
    bool isStatic;
    std::int32_t count;
};

// The scene light's position through the camera into eye space, then back
// through the inverse of the current model-view matrix: object space.
void ObjectSpaceLight(const Iridel3D& r, float* light) {
    float inverse[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, inverse);
    gInvertMatrix4x4(inverse);
    std::memcpy(light, r.m_sceneLight, 3 * sizeof(float));
    gTransformVector(r.m_camera, light);
    gTransformVector(inverse, light);
}

// Fills the work list from frame src, blended with dst by t, and lights each
// node with the object-space light; returns the count filled.
std::int32_t FillWorkList(const Iridel3D& r, MeshObjectX& m, const POLY_FRAME& src,
                          const POLY_FRAME& dst, float t, bool lighting, const float* light) {
    // Frames whose lists differ in length blend over the common length.
    std::int32_t count = std::min(m.m_work.Count(), src.m_triangles.Count());
    if (t != 0.0f) count = std::min(count, dst.m_triangles.Count());
    count = count / 3 * 3;
    POLY_NODE* work = m.m_work.Data();
    const POLY_NODE* a = src.m_triangles.Data();
    const POLY_NODE* b = dst.m_triangles.Data();
    for (std::int32_t i = 0; i < count; ++i) {
        POLY_NODE& n = work[i];
        const POLY_NODE* frame = &a[i];
        if (t == 0.0f) {
            n = a[i];
        } else {
            for (int k = 0; k < 3; ++k) {
                n.pos[k] = b[i].pos[k] + (a[i].pos[k] - b[i].pos[k]) * t;
                n.normal[k] = b[i].normal[k] + (a[i].normal[k] - b[i].normal[k]) * t;
            }
            frame = &b[i];
        }
        if (!lighting) continue;
        float l[3] = {light[0] - n.pos[0], light[1] - n.pos[1], light[2] - n.pos[2]};
        Normalise(l);
        if (r.m_sceneLightKind == 1) {
            n.light[0] = Dot(frame->tangent, l) * 0.5f + 0.5f;
            n.light[1] = Dot(frame->binormal, l) * 0.5f + 0.5f;
            n.light[2] = Dot(n.normal, l) * 0.5f + 0.5f;
        } else {
            n.binormal[0] = std::clamp(Dot(n.normal, l), 0.05f, 0.95f);
            n.binormal[1] = (static_cast<float>(n.colourIndex) + 0.5f) * m.m_celRowScale;
        }
    }
    return count;
}

// The arrays of an unlit draw: texture coordinates, and colours when the mesh
// needs them.
void UnlitArrays(const MeshObjectX& m, const char* base, bool multitexture) {
    if (multitexture) glClientActiveTextureArb(GL_TEXTURE0_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, kStride, base + kTexOffset);
    if (m.m_coloringNeeded == 1) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(3, GL_UNSIGNED_BYTE, kStride, base + kColourOffset);
    }
}

// DOT3 bump lighting: unit 1 modulates by the texture, unit 0 combines its
// normal map with the per-vertex light vector.
void Dot3Arrays(const char* base) {
    glActiveTextureArb(GL_TEXTURE1_ARB);
    glClientActiveTextureArb(GL_TEXTURE1_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, kStride, base + kTexOffset);
    glActiveTextureArb(GL_TEXTURE0_ARB);
    glClientActiveTextureArb(GL_TEXTURE0_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_DOT3_RGB_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_PRIMARY_COLOR_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, GL_SRC_COLOR);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, kStride, base + kTexOffset);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(3, GL_FLOAT, kStride, base + kLightOffset);
}

// Cel shading: the ramp on unit 1 at the cel coordinate, the current 3D
// texture (when there is one) on unit 0.
void CelArrays(const MeshObjectX& m, const char* base) {
    glActiveTextureArb(GL_TEXTURE1_ARB);
    glClientActiveTextureArb(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_2D, m.m_celTexture);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, kStride, base + kCelOffset);
    glActiveTextureArb(GL_TEXTURE0_ARB);
    glClientActiveTextureArb(GL_TEXTURE0_ARB);
    if (CurrentTextureSlot() >= 0) {
        glBindTexture(GL_TEXTURE_2D, CurrentTextureName());
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, kStride, base + kTexOffset);
    }
    ForgetTextureState();
}

// Puts the texture environments of units 1 and 0 back to modulate.
void ModulateBothUnits() {
    glActiveTextureArb(GL_TEXTURE1_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glActiveTextureArb(GL_TEXTURE0_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

}  // namespace

bool Iridel3D::OutsideViewCone(const POLY_FRAME& frame, float* centre) const {
    // The bounding sphere against the cone around the view axis. A mirroring
    // (negative) scale grows the sphere by its size as well.
    const float largest =
        std::max({std::fabs(m_scale[0]), std::fabs(m_scale[1]), std::fabs(m_scale[2])});
    const float radius = frame.m_radius * largest;
    float d[3], v[3], w[3];
    for (int k = 0; k < 3; ++k) {
        centre[k] = m_translation[k] + frame.m_centre[k];
        d[k] = m_target[k] - m_eye[k];
        v[k] = centre[k] - m_eye[k];
    }
    Normalise(d);
    const float along = Dot(d, v);
    float p[3];
    for (int k = 0; k < 3; ++k) {
        p[k] = d[k] * along;
        w[k] = v[k] - p[k];
    }
    const float q = FastSqrt(Dot(p, p)) * m_cullTangent;
    const float off2 = Dot(w, w);
    return off2 >= q * q && off2 > radius * radius;
}

void Iridel3D::PrepareSceneLight(MeshObjectX& m) {
    if (!m_sceneLightOn) return;
    if (m_sceneLightKind == 1) {
        m.AutoNormalsAfterCompression(true, m_autoNormalMode == 2, true);
    } else {
        m.AutoNormalsAfterCompression(true, false, false);
        m.MakeCelShadeTexutre();
        ForgetTextureState();  // it binds the new texture
    }
}

void Iridel3D::DrawOutline(MeshObjectX& m, int slot, const POLY_FRAME& frame, const float* centre,
                           const POLY_NODE* drawn, std::int32_t count, bool multitexture) {
    // 1. As wide on screen at any distance; none for an object too small.
    const float dist = std::sqrt((centre[0] - m_eye[0]) * (centre[0] - m_eye[0]) +
                                 (centre[1] - m_eye[1]) * (centre[1] - m_eye[1]) +
                                 (centre[2] - m_eye[2]) * (centre[2] - m_eye[2]));
    float width = m_cullTangent * dist * 0.0025f;
    if (frame.m_radius * 0.125f < width) return;
    width = std::max(width, 0.0000001f);
    POLY_NODE* work = m.m_work.Data();
    if (drawn != work) {
        // Drawn straight from the frame: the work list takes that frame first.
        count = std::min(count, m.m_work.Count()) / 3 * 3;
        std::memcpy(work, drawn, static_cast<std::size_t>(count) * sizeof(POLY_NODE));
    }
    // 2. Black, the culled faces drawn and the others culled.
    glColor3f(0, 0, 0);
    const int cull = m_cullMode;
    CullMode(-cull);
    // 3. Every position moved outward along its normal.
    for (std::int32_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) work[i].pos[k] += work[i].normal[k] * width;
    // 4. Into the dynamic buffer.
    const bool buffers = HasBufferObjects();
    const GLsizeiptrARB bytes = static_cast<GLsizeiptrARB>(count) * kStride;
    if (buffers) Upload(&m.m_dynamicBuffer, &m_dynamicBytes[slot], false, work, bytes);
    const char* base = buffers ? nullptr : reinterpret_cast<const char*>(work);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, kStride, base + kPosOffset);
    // 5. Untextured, in front of the mesh only where it is not.
    if (multitexture) {
        glActiveTextureArb(GL_TEXTURE1_ARB);
        glDisable(GL_TEXTURE_2D);
        glActiveTextureArb(GL_TEXTURE0_ARB);
    }
    glDisable(GL_TEXTURE_2D);
    glDepthFunc(GL_LESS);
    glDrawArrays(GL_TRIANGLES, 0, count);
    glDepthFunc(GL_LEQUAL);
    glDisableClientState(GL_VERTEX_ARRAY);
    // 6. The renderer's texture state and the cull mode of before.
    ForgetTextureState();
    RestoreTextureState();
    CullMode(-m_cullMode);
}

void Iridel3D::RenderMD2(int slot, int from, int to, float t, bool phase) {
    if (!ValidSlot(slot) || !HaveContext()) return;
    MeshObjectX& m = m_meshes[slot];
    // 1. Something to draw.
    if (m.m_frames.Count() == 0 || m.m_frames[0].m_packed.Count() == 0) return;
    if (!(t == t)) t = 0.0f;
    // 2-3. The two frames and the weight of from.
    if (phase) PhaseToKeyFrames(from, to, t);
    const int frames = m.m_frames.Count();
    from = std::clamp(from, 0, frames - 1);
    to = std::clamp(to, 0, frames - 1);
    POLY_FRAME& src = m.m_frames[from];
    POLY_FRAME& dst = m.m_frames[to];
    // 4. View culling (a loaded mesh's spheres are computed at its first use).
    m.EnsureSpheres();
    float centre[3];
    if (OutsideViewCone(src, centre)) return;
    // 5-7. White, the scene light's preparation, the work list; the current
    // textures filtered, whatever a sprite drawn since left them doing.
    glColor3f(1, 1, 1);
    RestoreTextureState();
    PrepareSceneLight(m);
    if (m.m_work.Count() == 0) m.PrepareTriangles();
    // 8. The model transform.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    TransformMatrix();
    // 9-10. The nodes to send: the frame itself, or the filled work list.
    const bool multitexture = HasMultitexture();
    const bool lighting = m_sceneLightOn && multitexture;
    DrawSource source = {m.m_work.Data(), &m.m_dynamicBuffer, false, 0};
    if (!lighting && t == 0.0f) {
        source.buffer = src.m_triangles.Data();
        source.count = src.m_triangles.Count();
        if (from == 0) {
            source.bufferObject = &m.m_staticBuffer;
            source.isStatic = true;
        }
    } else {
        float light[3] = {0, 0, 0};
        if (lighting) ObjectSpaceLight(*this, light);
        source.count = FillWorkList(*this, m, src, dst, t, lighting, light);
    }
    if (source.count <= 0) {
        glPopMatrix();
        return;
    }
    // 11. The buffer object.
    const bool buffers = HasBufferObjects();
    const GLsizeiptrARB bytes = static_cast<GLsizeiptrARB>(source.count) * kStride;
    if (buffers)
        Upload(source.bufferObject, &m_dynamicBytes[slot], source.isStatic, source.buffer, bytes);
    const char* base = buffers ? nullptr : reinterpret_cast<const char*>(source.buffer);
    // 12. The arrays.
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, kStride, base + kPosOffset);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, kStride, base + kNormalOffset);
    if (!lighting)
        UnlitArrays(m, base, multitexture);
    else if (m_sceneLightKind == 1)
        Dot3Arrays(base);
    else
        CelArrays(m, base);
    // 13. The triangles.
    glDrawArrays(GL_TRIANGLES, 0, source.count);
    DisableArrays(multitexture);
    glColor3f(1, 1, 1);
    // 14. The outline.
    if (m_sceneLightOn && m_sceneLightKind == 2 && m_cullMode != 0)
        DrawOutline(m, slot, src, centre, source.buffer, source.count, multitexture);
    // Client-side arrays of the other drawing code must not read from a
    // buffer object left bound here.
    if (buffers) glBindBufferArb(GL_ARRAY_BUFFER_ARB, 0);
    // 15-16. Modulate on both units; the matrix of before.
    if (multitexture) ModulateBothUnits();
    glPopMatrix();
}

void Iridel3D::RenderObject(int slot, int frame) {
    if (!ValidSlot(slot)) return;
    if (frame < m_meshes[slot].m_frames.Count()) RenderMD2(slot, frame, 0, 0.0f, false);
}

void X_DRAWOBJ(double slot, double frame) {
    const int s = SlotArg(slot);
    if (s < 0) return;
    iridel3D.RenderObject(s, TruncInt(frame));
}

void X_DRAWANIM(double slot, double from, double to, double time, double phase) {
    const int s = SlotArg(slot);
    if (s < 0) return;
    iridel3D.RenderMD2(s, TruncInt(from), TruncInt(to), static_cast<float>(time), phase != 0);
}

}  // namespace __TARNEX__
