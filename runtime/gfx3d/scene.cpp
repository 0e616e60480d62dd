// The 3D scene state: projection and viewport, camera, model transform, cull
// mode, lights, the coordinate axes, projection of points; the X_ commands
// that set them.
#include <tarnex/frame.h>
#include <tarnex/gfx3d.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/framehooks.h"
#include "gfx2d/opengliridel.h"
#include "gfx3d/iridel3d.h"
#include "gfx3d/scenestate.h"
#include "gl/gl.h"
#include "gl/glext.h"
#include "gl/state.h"
#include "math3d/matrix.h"

namespace __TARNEX__ {

// ---------------------------------------------------------------- helpers

int TruncInt(double number) {
    // NaN is the one value that differs from itself. It is caught first because casting it to int
    // would be undefined.
    if (!(number == number)) return 0;
    // The limits are tested before the cast because converting an out-of-range double to int is
    // undefined: 1e12 gives 2147483647 here.
    if (number >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (number <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(number);
}

int SlotArg(double number) {
    // The lower bound is -1 exclusive because truncation takes -0.5 to slot 0. NaN fails both
    // comparisons, so the negated test turns it into -1 as well.
    if (!(number > -1.0 && number < kMeshSlots)) return -1;
    return static_cast<int>(number);
}

std::uint32_t ColourArg(double number) {
    if (!(number == number)) return 0;
    constexpr double kLimit = 9.2e18;  // inside the 64-bit range
    // Conversion to a 64-bit integer is defined only inside its range, so numbers at or beyond the
    // limit, infinities included, become 0.
    if (number >= kLimit || number <= -kLimit) return 0;
    // Going through the signed type lets negative numbers wrap: -1 becomes 0xFFFFFFFF.
    return static_cast<std::uint32_t>(
        static_cast<std::uint64_t>(static_cast<std::int64_t>(number)));
}

bool HaveContext() {
    return Iridel.m_context != nullptr;
}

void SetTextureState(int slot, int secondSlot, int variant) {
    Iridel.SetTexture3D(slot, secondSlot, variant);
}

void RestoreTextureState() {
    SetTextureState(Iridel.m_curTexture, Iridel.m_curTexture2, Iridel.m_curVariant);
}

void ForgetTextureState() {
    Iridel.ForgetTextureState();
}

int CurrentTextureSlot() {
    int s = Iridel.m_curTexture;
    // Keeps the result a valid first index into m_texNames for CurrentTextureName.
    return s >= 0 && s < kSpriteSlots ? s : -1;
}

unsigned CurrentTextureName() {
    int s = CurrentTextureSlot();
    // Any nonzero variant picks the slot's second name. 0 can stand for no texture because
    // glGenTextures never hands it out.
    return s < 0 ? 0u : Iridel.m_texNames[s][Iridel.m_curVariant ? 1 : 0];
}

void ColourChannels(std::uint32_t colour, float* rgb) {
    // Writes three floats only, so a caller that needs a fourth sets it itself. 0x0080FF gives red
    // 1.0, green about 0.5 and blue 0.
    rgb[0] = static_cast<float>(colour & 0xFF) / 255.0f;
    rgb[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    rgb[2] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
}

void Normalise(float* v) {
    float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len == 0.0f) return;
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
}

// ---------------------------------------------------------------- view

float FastTan(float x) {
    // An odd polynomial in x, evaluated from the innermost term outwards. It follows the tangent
    // closely up to about a quarter of pi, where it gives 1.0, but it has no pole: at half pi it
    // returns about 10.6.
    const float z = x * x;
    return x * (1 + z * (0.3333314f +
                         z * (0.1333924f +
                              z * (0.05337406f +
                                   z * (0.02456509f + z * (0.002900525f + z * 0.009516809f))))));
}

void LookAtMatrix(float ex, float ey, float ez, float tx, float ty, float tz, float* m) {
    // Points from the target back to the eye, because OpenGL's view looks down the negative z
    // axis.
    float f[3] = {ex - tx, ey - ty, ez - tz};
    Normalise(f);
    // side = up x f with up = (0, 1, 0). Looking straight up or down leaves
    // no side vector; the x axis stands in, so the view keeps its x to the right.
    float side[3] = {f[2], 0.0f, -f[0]};
    if (side[0] == 0.0f && side[2] == 0.0f) side[0] = 1.0f;
    // The cross product of f and side, the view's up direction. Looking straight down from (0, 10,
    // 0), f is (0, 1, 0) and side (1, 0, 0), so u is (0, 0, -1): negative z points up the screen.
    float u[3] = {f[1] * side[2] - f[2] * side[1], f[2] * side[0] - f[0] * side[2],
                  f[0] * side[1] - f[1] * side[0]};
    Normalise(u);
    Normalise(side);
    gMatrixIdentity(m);
    // The matrix is column-major, so this lays side, u and f out as its rows. That is the inverse
    // of the camera's own rotation and turns world directions into view directions.
    for (int k = 0; k < 3; ++k) {
        m[4 * k + 0] = side[k];
        m[4 * k + 1] = u[k];
        m[4 * k + 2] = f[k];
    }
    gMatrixTranslate(m, -ex, -ey, -ez);
}

void LookAt(float ex, float ey, float ez, float tx, float ty, float tz, float* out16) {
    float m[16];
    LookAtMatrix(ex, ey, ez, tx, ty, tz, m);
    if (HaveContext()) {
        // Multiplies onto whatever matrix is current, where SetCamera replaces the model-view, and
        // leaves m_camera alone. The pixel-grid flag must be dropped because the loaded matrices
        // no longer match it.
        glMultMatrixf(m);
        gl::LeavePixelGrid();
    }
    // The matrix is handed out even without a context; a null out16 means it is not wanted.
    if (out16) std::memcpy(out16, m, sizeof m);
}

void Iridel3D::Make3DViewport(float nearClip, float farClip, float fov) {
    m_near = nearClip;
    m_far = farClip;
    // Tangent of the full field of view widened by five degrees, with 57.29578 degrees to the
    // radian: a fov of 45 gives tan 50, about 1.19.
    m_cullTangent = FastTan((fov + 5.0f) / 57.29578f);
    gMatrixIdentity(m_camera);
    // Without a context or renderer the clip distances, tangent and identity camera are still
    // stored; only the OpenGL set-up is skipped.
    if (!HaveContext() || !m_renderer) return;
    const OpenGLIridel& r = *m_renderer;
    // Dividing by 360 rather than 180 gives half the angle in radians. With nearClip 1 and fov 90
    // this is tan 45, so top is 1, and an 800 by 600 window makes right about 1.33.
    const float top = nearClip * FastTan(fov * 3.1415927f / 360.0f);
    const float aspect =
        static_cast<float>(r.m_width) / static_cast<float>(r.m_height == 0 ? 1 : r.m_height);
    const float right = top * aspect;
    // m_vpY counts from the top while OpenGL counts from the bottom. With a window 600 high, a
    // viewport height of 200 and m_vpY 100, the lower edge is at 300.
    gl::LoadViewport(r.m_vpX, r.m_height - r.m_vpH - r.m_vpY, r.m_vpW, r.m_vpH,
                     {gl::Projection::kFrustum, -right, right, -top, top, nearClip, farClip});
    SetTextureState(-1, -1, 0);
    gl::SetBaseState({true, 0.5f, true, GL_NICEST});
}

void Iridel3D::SetCamera(float ex, float ey, float ez, float tx, float ty, float tz) {
    m_eye[0] = ex;
    m_eye[1] = ey;
    m_eye[2] = ez;
    m_target[0] = tx;
    m_target[1] = ty;
    m_target[2] = tz;
    // m_camera is kept up to date with or without a context, since DrawCoordAxis loads it again
    // later.
    LookAtMatrix(ex, ey, ez, tx, ty, tz, m_camera);
    if (HaveContext()) {
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(m_camera);
        gl::LeavePixelGrid();
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    }
    // A new camera also resets the model transform, so translation, rotations and scaling have to
    // be set after it.
    m_rotCount = 0;
    m_scale[0] = m_scale[1] = m_scale[2] = 1.0f;
    m_translation[0] = m_translation[1] = m_translation[2] = 0.0f;
    CullMode(0);
}

// ---------------------------------------------------------------- model transform

void Iridel3D::SetTranslation(float x, float y, float z) {
    m_translation[0] = x;
    m_translation[1] = y;
    m_translation[2] = z;
    // Setting a translation empties the rotation list, as SetScaling does too, so rotations must
    // follow both or they are lost.
    m_rotCount = 0;
}

void Iridel3D::SetRotation(float angle, float x, float y, float z) {
    // Once the list is full, further rotations are dropped without a sign to the caller.
    if (m_rotCount >= kMaxRotations) return;
    float* r = m_rotations[m_rotCount++];
    r[0] = angle;
    r[1] = x;
    r[2] = y;
    r[3] = z;
}

void Iridel3D::SetScaling(float x, float y, float z) {
    m_scale[0] = x;
    m_scale[1] = y;
    m_scale[2] = z;
    m_rotCount = 0;
}

// Builds in m, without OpenGL, the product that TransformMatrix sends to the driver. The two must
// keep the same order of steps or their results drift apart.
void Iridel3D::ApplyModelTransform(float* m) const {
    gMatrixTranslate(m, m_translation[0], m_translation[1], m_translation[2]);
    for (int i = m_rotCount; i-- > 0;)
        gMatrixRotate(m, m_rotations[i][0], m_rotations[i][1], m_rotations[i][2],
                      m_rotations[i][3]);
    gMatrixScale(m, m_scale[0], m_scale[1], m_scale[2]);
}

void Iridel3D::TransformMatrix() {
    if (!HaveContext()) return;
    // OpenGL applies the last multiplied matrix to a vertex first. A vertex is therefore scaled,
    // then turned by the rotations in the order they were set, then moved.
    glTranslatef(m_translation[0], m_translation[1], m_translation[2]);
    // Runs from the newest rotation to the oldest: a count of 2 visits 1, then 0, and a count of 0
    // visits nothing.
    for (int i = m_rotCount; i-- > 0;)
        glRotatef(m_rotations[i][0], m_rotations[i][1], m_rotations[i][2], m_rotations[i][3]);
    glScalef(m_scale[0], m_scale[1], m_scale[2]);
}

void Iridel3D::CullMode(int mode) {
    // The mode is recorded even without a context. Values other than 0, 1 and -1 leave OpenGL's
    // culling as it was.
    m_cullMode = static_cast<std::int8_t>(mode);
    if (!HaveContext()) return;
    if (mode == 0) {
        glDisable(GL_CULL_FACE);
    } else if (mode == 1) {
        // Only the winding of front faces changes here. With OpenGL's default of culling back
        // faces, mode 1 hides counter-clockwise faces and mode -1 clockwise ones.
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
    } else if (mode == -1) {
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
    }
}

void Iridel3D::UserObjectAutoNormalMode(long mode) {
    // The remainder keeps the sign of mode, so the result lies between -2 and 2: 4 gives 1 and -4
    // gives -1.
    m_autoNormalMode = static_cast<int>(mode % 3);
}

// ---------------------------------------------------------------- lights

void Iridel3D::AmbientLt(int light, std::uint32_t colour) {
    // A negative number names no OpenGL light; it changes nothing.
    if (light < 0 || !HaveContext()) return;
    float c[4] = {0, 0, 0, 0};
    ColourChannels(colour, c);
    // Light numbers wrap round the eight lights that OpenGL guarantees, so 9 means GL_LIGHT1.
    const GLenum id = GL_LIGHT0 + static_cast<GLenum>(light % 8);
    glLightfv(id, GL_AMBIENT, c);
    glEnable(id);
    glEnable(GL_LIGHTING);
}

void Iridel3D::SpotLt(int light, std::uint32_t colour, float x, float y, float z, float dx,
                      float dy, float dz, float cutoff, int debug) {
    if (light < 0) {
        // Negative numbers describe a scene light held in members, not an OpenGL light, so this
        // works without a context. Here cutoff acts only as a switch, and the colour and direction
        // are not kept.
        m_sceneLightOn = cutoff != 0.0f ? 1 : 0;
        m_sceneLightKind = light == -1 ? 1 : 2;
        m_sceneLight[0] = x;
        m_sceneLight[1] = y;
        m_sceneLight[2] = z;
        return;
    }
    if (!HaveContext()) return;
    const GLenum id = GL_LIGHT0 + static_cast<GLenum>(light & 7);
    // A cutoff of 0 switches off this one light; GL_LIGHTING and the other lights stay as they
    // are.
    if (cutoff == 0.0f) {
        glDisable(id);
        return;
    }
    // OpenGL transforms a light's position and direction by the model-view matrix in force when
    // they are set, so the camera must be in place before this call.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    float c[4] = {0, 0, 0, 0};
    ColourChannels(colour, c);
    glLightfv(id, GL_DIFFUSE, c);
    if (cutoff == 360.0f) {
        const float pos[4] = {x, y, z, 1};
        glLightfv(id, GL_POSITION, pos);
        // A light that was a spot before shines all round again.
        glLightf(id, GL_SPOT_CUTOFF, 180.0f);
    } else if (cutoff == 180.0f) {
        // A directional light shining from (x, y, z) toward the origin.
        const float pos[4] = {x, y, z, 0};
        glLightfv(id, GL_POSITION, pos);
        glLightf(id, GL_SPOT_CUTOFF, 180.0f);
    } else {
        // A true spot light. The cutoff is measured from the axis to the edge of the cone, so 30
        // gives a cone 60 degrees wide; OpenGL takes 0 to 90 here.
        const float pos[4] = {x, y, z, 1};
        const float dir[3] = {dx, dy, dz};
        glLightfv(id, GL_POSITION, pos);
        glLightfv(id, GL_SPOT_DIRECTION, dir);
        glLightf(id, GL_SPOT_CUTOFF, cutoff);
    }
    glEnable(id);
    glEnable(GL_LIGHTING);
    if (debug != 0) {
        // Saves the colour, point, line and lighting state that the marker changes. Lighting goes
        // off so that the marker shows in its plain colours.
        glPushAttrib(GL_CURRENT_BIT | GL_POINT_BIT | GL_LIGHTING_BIT | GL_LINE_BIT);
        glDisable(GL_LIGHTING);
        glEnable(GL_POINT_SMOOTH);
        glPointSize(40);
        glColor3f(1, 1, 0.3f);
        glBegin(GL_POINTS);
        glVertex3f(x, y, z);
        glEnd();
        glPointSize(1);
        if (cutoff != 360.0f) {
            float d[3] = {dx, dy, dz};
            Normalise(d);
            glLineWidth(3);
            glColor3f(1, 0.7f, 0.3f);
            glBegin(GL_LINES);
            // d has unit length, so the line runs 500 units from the light along its direction.
            glVertex3f(x + 500 * d[0], y + 500 * d[1], z + 500 * d[2]);
            glVertex3f(x, y, z);
            glEnd();
            glLineWidth(1);
        }
        glColor4f(1, 1, 1, 1);
        glPopAttrib();
    }
    glPopMatrix();
}

// ---------------------------------------------------------------- axes and projection

void Iridel3D::DrawCoordAxis(float x, float y, float z) {
    if (!HaveContext()) return;
    // Each axis is one line strip: from the origin to the tip, then round two triangles at right
    // angles to each other that form the arrowhead, ending at the tip.
    static const float kAxes[3][8][3] = {
        {{0, 0, 0},
         {1, 0, 0},
         {0.75f, 0.25f, 0},
         {0.75f, -0.25f, 0},
         {1, 0, 0},
         {0.75f, 0, 0.25f},
         {0.75f, 0, -0.25f},
         {1, 0, 0}},
        {{0, 0, 0},
         {0, 1, 0},
         {0, 0.75f, 0.25f},
         {0, 0.75f, -0.25f},
         {0, 1, 0},
         {0.25f, 0.75f, 0},
         {-0.25f, 0.75f, 0},
         {0, 1, 0}},
        {{0, 0, 0},
         {0, 0, 1},
         {0.25f, 0, 0.75f},
         {-0.25f, 0, 0.75f},
         {0, 0, 1},
         {0, 0.25f, 0.75f},
         {0, -0.25f, 0.75f},
         {0, 0, 1}},
    };
    static const float kColours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Starts from the camera alone, so x, y, z are world coordinates whatever model transform is
    // in force. The push and pop give the previous matrix back.
    glLoadMatrixf(m_camera);
    glTranslatef(x, y, z);
    // Makes each axis 100 units long, with an arrowhead 25 units deep.
    glScalef(100, 100, 100);
    for (int a = 0; a < 3; ++a) {
        glColor3fv(kColours[a]);
        glBegin(GL_LINE_STRIP);
        for (const auto& p : kAxes[a]) glVertex3fv(p);
        glEnd();
    }
    glPopMatrix();
}

// Uses the viewport and matrices in force at the moment of the call, so the result belongs to the
// current camera and any model transform. On false the outputs are not written.
bool Hkglu_Project(float x, float y, float z, float* wx, float* wy, float* wz) {
    if (!HaveContext()) return false;
    GLint vp[4];
    float p[16], mv[16];
    glGetIntegerv(GL_VIEWPORT, vp);
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    float e[4], c[4];
    // Column-major storage: the element in row r and column k is at 4 * k + r. The point's fourth
    // coordinate is taken as 1.
    for (int r = 0; r < 4; ++r) e[r] = mv[r] * x + mv[4 + r] * y + mv[8 + r] * z + mv[12 + r];
    for (int r = 0; r < 4; ++r)
        c[r] = p[r] * e[0] + p[4 + r] * e[1] + p[8 + r] * e[2] + p[12 + r] * e[3];
    if (c[3] == 0.0f) return false;
    // In an 800 by 600 viewport at (0, 0), nx and ny of 0.5 give wx 600 and wy 150, as y is
    // flipped to count downwards. An nz of 0 gives a depth of 0.5.
    const float nx = c[0] / c[3], ny = c[1] / c[3], nz = c[2] / c[3];
    *wx = static_cast<float>(vp[0]) + static_cast<float>(vp[2]) * (nx + 1) / 2;
    *wy = static_cast<float>(vp[3]) -
          (static_cast<float>(vp[1]) + static_cast<float>(vp[3]) * (ny + 1) / 2);
    *wz = (nz + 1) / 2;
    return true;
}

// ---------------------------------------------------------------- commands

void X_MAKE3D(double nearClip, double farClip, double fov) {
    iridel3D.Make3DViewport(static_cast<float>(nearClip), static_cast<float>(farClip),
                            static_cast<float>(fov));
    // SetBaseState has just switched culling on; this turns it off again and resets
    // __current_cullmode to match.
    X_CULLMODE(0);
}

void X_MAKE2D() {
    Iridel.Make2DViewport(0, 0, 0, 0);
}

void X_CAMERA(double ex, double ey, double ez, double tx, double ty, double tz) {
    iridel3D.SetCamera(static_cast<float>(ex), static_cast<float>(ey), static_cast<float>(ez),
                       static_cast<float>(tx), static_cast<float>(ty), static_cast<float>(tz));
}

void X_MOVEMENT(double x, double y, double z) {
    iridel3D.SetTranslation(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

void X_ROTATION(double angle, double x, double y, double z) {
    iridel3D.SetRotation(static_cast<float>(angle), static_cast<float>(x), static_cast<float>(y),
                         static_cast<float>(z));
}

void X_SCALING(double x, double y, double z) {
    iridel3D.SetScaling(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

void X_CULLMODE(double mode) {
    // Only the sign counts: 2.5 gives 1 and -0.1 gives -1, while NaN fails both tests and gives 0.
    // X_SPRITE goes back to this stored value.
    __current_cullmode = mode > 0 ? 1 : mode < 0 ? -1 : 0;
    iridel3D.CullMode(__current_cullmode);
}

void X_AMBIENT_LT(double light, double colour) {
    iridel3D.AmbientLt(TruncInt(light), ColourArg(colour));
}

void X_SPOT_LT(double light, double colour, double x, double y, double z, double dx, double dy,
               double dz, double cutoff) {
    iridel3D.SpotLt(TruncInt(light), ColourArg(colour), static_cast<float>(x),
                    static_cast<float>(y), static_cast<float>(z), static_cast<float>(dx),
                    static_cast<float>(dy), static_cast<float>(dz), static_cast<float>(cutoff),
                    __WY_DEBUG);
}

void X_SETTEXTURE(double texture, double second) {
    // The mipmapping state is read here, so X_MIPMAPPING affects only the textures set after it
    // and rebinds nothing itself.
    SetTextureState(TruncInt(texture), TruncInt(second), __mipmapping_state);
}

void X_MIPMAPPING(double mode) {
    __mipmapping_state = TruncInt(mode);
}

namespace {
// X_MIPMAPPING lasts one frame: SHOWSCREEN's last step ends it. Installed at
// start-up in every program that links the 3D commands.
void EndFrame3DStep() {
    __mipmapping_state = 0;
}
// The comma expression runs SetFrameHook during static initialisation and yields true; the
// constant exists only to make that call happen.
[[maybe_unused]] const bool kEndFrame3DInstalled =
    (SetFrameHook(FrameHook::EndFrame3D, &EndFrame3DStep), true);
}  // namespace

void X_AUTONORMALS(double mode) {
    iridel3D.UserObjectAutoNormalMode(TruncInt(mode));
}

void X_SPRITE(double sprite, double x, double y, double z, double scale) {
    // The billboard is drawn with counter-clockwise faces in front, whatever the program chose;
    // the program's own mode is put back afterwards.
    iridel3D.CullMode(-1);
    Iridel.DrawBillboard(TruncInt(sprite), static_cast<float>(x), static_cast<float>(y),
                         static_cast<float>(z), static_cast<float>(scale));
    iridel3D.CullMode(__current_cullmode);
}

void X_WORLD2SCREEN(double x, double y, double z, double& sx, double& sy, double& sz) {
    float wx, wy, wz;
    // When the point can't be projected, sx, sy and sz keep the values the caller had in them.
    if (!Hkglu_Project(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), &wx,
                       &wy, &wz))
        return;
    sx = wx;
    sy = wy;
    sz = wz;
}

void X_DRAWAXES(double x, double y, double z) {
    iridel3D.DrawCoordAxis(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

}  // namespace __TARNEX__
