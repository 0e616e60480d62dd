// X_LOADOBJ finds meshes in the data archive as well as on disk.
#include <gtest/gtest.h>
#include <tarnex/files.h>
#include <tarnex/gfx3d.h>

#include "../../tools/shoeboxwriter.h"
#include "gfx3d/iridel3d.h"
#include "mesh_support.h"
#include "support/tempdir.h"

using namespace __TARNEX__;

namespace {

TEST(MeshArchive, LoadObjFromTheDataArchive) {
    std::string dir = tarnex_test::FreshDir();
    ASSERT_FALSE(dir.empty());
    std::vector<std::uint8_t> archive;
    ASSERT_TRUE(
        BuildShoeBox({{"obj/pokkel.ddd", meshtest::SmallAnimatedFile().Bytes()}}, false, &archive));
    std::string path = dir + "data.sbx";
    // The mesh is written only into the archive, not as a loose file, so frames found in slot 3
    // must come from there.
    meshtest::WriteFile(path, archive);

    SETSHOEBOX(CyStr(path.c_str()), CyStr(""));
    X_LOADOBJ(WyStr("obj/pokkel.ddd"), 3);
    EXPECT_EQ(iridel3D.m_meshes[3].m_frames.Count(), 2) << "unpacked from the archive";

    // A name the archive does not hold leaves its slot without frames.
    X_LOADOBJ(WyStr("obj/absent.ddd"), 4);
    EXPECT_EQ(iridel3D.m_meshes[4].m_frames.Count(), 0);

    SETSHOEBOX(CyStr(""), CyStr(""));
    // The slot is emptied first, so the two frames of the earlier load cannot be taken for the
    // result of this one.
    iridel3D.m_meshes[3].Clear(true);
    X_LOADOBJ(WyStr("obj/pokkel.ddd"), 3);
    EXPECT_EQ(iridel3D.m_meshes[3].m_frames.Count(), 0) << "with the archive off it is gone";
}

}  // namespace
