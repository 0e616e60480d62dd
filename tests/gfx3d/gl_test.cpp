// What a mesh slot does with OpenGL objects, on a real context (under Xvfb).
#include "gl/gl.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "gfx3d/iridel3d.h"
#include "gl/glext.h"
#include "mesh_support.h"
#include "platform/platform.h"
#include "support/platform_compat.h"
#include "support/tempdir.h"

using namespace __TARNEX__;

namespace {

// Gives each test its own window and OpenGL context, or skips it when there is no display. The
// entry points are loaded after the window is made. TearDown runs even after a skip.
class MeshContext : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TARNEX_UNATTENDED", "1", 1);
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
        ASSERT_TRUE(plat::CreateWindow("t", 0, 0, 64, 64));
        LoadArbEntryPoints();
    }
    void TearDown() override { plat::DestroyWindow(); }
};

TEST_F(MeshContext, CelShadeTextureHasARowPerColour) {
    MeshObjectX m;
    for (std::uint32_t c : {0x000000FFu, kMarkerStrip, 0x00FF0000u}) m.m_colours.Add(c);
    m.MakeCelShadeTexutre();
    ASSERT_NE(m.m_celTexture, 0u);
    // Three colours are rounded up to four rows, so one row is 1/4 of the texture's height.
    EXPECT_EQ(m.m_celRowScale, 0.25f);
    GLint w = 0, h = 0;
    glBindTexture(GL_TEXTURE_2D, m.m_celTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 4);
    std::vector<std::uint8_t> got(16 * 4 * 4), want(got.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, got.data());
    // The expected texels are computed by CelShadeTexels with the same row count and compared with
    // those read back from OpenGL.
    CelShadeTexels(m.m_colours, 4, want.data());
    EXPECT_EQ(got, want);
    GLint wrapS = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    EXPECT_EQ(wrapS, GL_CLAMP);

    GLuint first = m.m_celTexture;
    m.MakeCelShadeTexutre();  // made once
    EXPECT_EQ(m.m_celTexture, first);
    // Clear must delete the texture in OpenGL as well as reset the field, so the old name is kept
    // and tested.
    m.Clear(true);
    EXPECT_EQ(m.m_celTexture, 0u);
    EXPECT_FALSE(glIsTexture(first));
}

TEST_F(MeshContext, LoadingASlotReleasesItsBuffersAndTexture) {
    if (!glGenBuffersArb) GTEST_SKIP() << "no buffer objects";
    std::string dir = tarnex_test::FreshDir();
    std::string path = dir + "m.ddd";
    MeshObjectX source;
    std::vector<std::uint8_t> bytes = meshtest::SmallAnimatedFile().Bytes();
    ASSERT_TRUE(source.LoadFromMemory(bytes.data(), bytes.size(), false));
    ASSERT_TRUE(source.Save(path.c_str()));

    // A reference to the slot itself, so the checks after the second load see what that load did
    // to it.
    MeshObjectX& slot = iridel3D.m_meshes[3];
    ASSERT_TRUE(iridel3D.LoadObject(path.c_str(), 3));
    GLuint buffers[2];
    glGenBuffersArb(2, buffers);
    // glGenBuffers only reserves names; a name becomes a buffer object when first bound. Without
    // this loop isBuffer would be false from the start and the later checks would prove nothing.
    for (GLuint b : buffers) {
        glBindBufferArb(GL_ARRAY_BUFFER_ARB, b);
        glBufferDataArb(GL_ARRAY_BUFFER_ARB, 64, nullptr, GL_STATIC_DRAW_ARB);
    }
    glBindBufferArb(GL_ARRAY_BUFFER_ARB, 0);
    // From here the slot owns both buffers, and the next load has to delete them.
    slot.m_staticBuffer = buffers[0];
    slot.m_dynamicBuffer = buffers[1];
    slot.MakeCelShadeTexutre();
    GLuint tex = slot.m_celTexture;
    auto isBuffer = reinterpret_cast<PFNGLISBUFFERARBPROC>(plat::GLGetProcAddress("glIsBufferARB"));
    ASSERT_NE(isBuffer, nullptr);
    ASSERT_TRUE(isBuffer(buffers[0]));

    ASSERT_TRUE(iridel3D.LoadObject(path.c_str(), 3));
    EXPECT_EQ(slot.m_staticBuffer, 0u);
    EXPECT_EQ(slot.m_dynamicBuffer, 0u);
    EXPECT_EQ(slot.m_celTexture, 0u);
    EXPECT_FALSE(isBuffer(buffers[0]));
    EXPECT_FALSE(isBuffer(buffers[1]));
    EXPECT_FALSE(glIsTexture(tex));
    // The slot belongs to the global iridel3D and outlives the test, so it is emptied while the
    // context still exists.
    slot.Clear(true);
}

}  // namespace
