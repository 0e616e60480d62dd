// The 2D loaders find their pictures in the data archive as well as on disk.
#include <gtest/gtest.h>
#include <tarnex/files.h>
#include <tarnex/gfx2d.h>

#include "../../tools/shoeboxwriter.h"
#include "gl_fixture.h"

using namespace __TARNEX__;

namespace gfx2dtest {
namespace {

// Packs a BMP built in memory into an archive, loads it through LOADSPRITE by its entry name, then
// repeats the load with the archive switched off. Each load has its own slot, so the second result
// cannot be left over from the first.
class ArchiveLoad : public GLTest {};

TEST_F(ArchiveLoad, LoadSpriteFromTheDataArchive) {
    BmpSpec layout;
    layout.width = 20;
    layout.height = 10;
    std::vector<std::uint8_t> archive;
    ASSERT_TRUE(BuildShoeBox({{"gfx/hero.bmp", BuildBmp(layout)}}, true, &archive));
    std::string path = WriteScratch("data.sbx", archive);

    SETSHOEBOX(CyStr(path.c_str()), CyStr(""));
    LOADSPRITE(CyStr("gfx/hero.bmp"), 12);
    int w = 0, h = 0;
    Iridel.GetSpriteSize(12, &w, &h);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 10);
    // The picture is 20 wide; its texture is the next power of two, 32.
    EXPECT_EQ(Iridel.m_texW[12], 32) << "the texture came from the unpacked entry";

    SETSHOEBOX(CyStr(""), CyStr(""));
    LOADSPRITE(CyStr("gfx/hero.bmp"), 13);
    EXPECT_EQ(Iridel.m_texW[13], -1) << "with the archive off there is nothing to load";
    Iridel.FreeSprite(12);
}

}  // namespace
}  // namespace gfx2dtest
