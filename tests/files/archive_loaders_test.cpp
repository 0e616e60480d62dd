// Every loader finds its file in the data archive as well as on disk: one
// table over the loaders, each packed, looked up, missed and switched off.
#include <gtest/gtest.h>
#include <tarnex/files.h>
#include <tarnex/gfx2d.h>
#include <tarnex/gfx3d.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "../../tools/shoeboxwriter.h"
#include "gfx2d/opengliridel.h"
#include "gfx3d/iridel3d.h"
#include "support/fixtures.h"
#include "support/window.h"

using namespace __TARNEX__;

namespace {

struct Loader {
    const char* command;
    const char* entry;                // the name packed and looked up
    std::vector<std::uint8_t> bytes;  // a small valid file
    bool fromEnd;                     // the archive's offsets count from its end
    std::function<void(const char*)> load;
    std::function<bool()> loaded;  // the slot holds what was packed
    std::function<void()> clear;
};

std::vector<Loader> Loaders() {
    tarnex_test::BmpSpec picture;
    picture.width = 20;
    picture.height = 10;
    return {
        {"LOADSPRITE", "gfx/hero.bmp", tarnex_test::BuildBmp(picture), true,
         [](const char* name) { LOADSPRITE(CyStr(name), 12); },
         [] {
             int w = 0, h = 0;
             Iridel.GetSpriteSize(12, &w, &h);
             return w == 20 && h == 10 && Iridel.m_texW[12] == 32;
         },
         [] { Iridel.FreeSprite(12); }},
        {"X_LOADOBJ", "obj/pokkel.ddd", tarnex_test::SmallAnimatedFile().Bytes(), false,
         [](const char* name) { X_LOADOBJ(WyStr(name), 3); },
         [] { return iridel3D.m_meshes[3].m_frames.Count() == 2; },
         [] { iridel3D.m_meshes[3].Clear(true); }},
    };
}

class ArchiveLoaders : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tarnex_test::OpenRendererWindow(64, 64, 1000))
            GTEST_SKIP() << "no display for the sprite loader";
    }
    void TearDown() override { SETSHOEBOX(CyStr(""), CyStr("")); }
};

TEST_F(ArchiveLoaders, FindTheirFileInTheDataArchiveOnly) {
    for (const Loader& l : Loaders()) {
        SCOPED_TRACE(l.command);
        std::vector<std::uint8_t> archive;
        ASSERT_TRUE(BuildShoeBox({{l.entry, l.bytes}}, l.fromEnd, &archive));
        const std::string path =
            tarnex_test::WriteScratch(std::string(l.command) + ".sbx", archive);

        SETSHOEBOX(CyStr(path.c_str()), CyStr(""));
        l.clear();
        l.load(l.entry);
        EXPECT_TRUE(l.loaded()) << "unpacked from the archive";

        l.clear();
        l.load("gfx/absent.bin");
        EXPECT_FALSE(l.loaded()) << "a name no entry ends loads nothing";

        SETSHOEBOX(CyStr(""), CyStr(""));
        l.load(l.entry);
        EXPECT_FALSE(l.loaded()) << "with the archive off there is nothing to load";
        l.clear();
    }
}

}  // namespace
