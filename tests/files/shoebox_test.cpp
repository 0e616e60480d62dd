// Archive lookup: the name rules, the temporary files, and bad archives.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tarnex/files.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../tools/shoeboxwriter.h"
#include "files/hkfilesystem.h"
#include "files_fixture.h"
#include "support/platform_compat.h"

using namespace __TARNEX__;
using filetest::Exists;
using filetest::ListNames;
using filetest::ReadFile;
using filetest::WriteFile;

namespace {

// Builds small archives, installs one as the data archive and checks what FindFile makes of a
// request. A file on disk is given by its own path; otherwise the matching entry is unpacked into
// the temporary directory and the path of that copy is given. The next lookup, a call of
// SETSHOEBOX or the program's end deletes the copy, so a test must read it before it calls Find
// again. Damaged archives have to give an empty path and leave no file in tmp.
std::vector<std::uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// With fromEnd the trailer holds a negative directory offset, counted back from the end of the
// archive. The check is an EXPECT because a gtest ASSERT returns without a value and does not
// compile in a function that returns one.
std::vector<std::uint8_t> Archive(const std::vector<ShoeBoxInput>& entries, bool fromEnd = false) {
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(BuildShoeBox(entries, fromEnd, &out));
    return out;
}

class ShoeBoxTest : public filetest::FilesTest {
protected:
    // Writes the archive as "data.pak" and makes it the data archive.
    void Use(const std::vector<std::uint8_t>& archive) {
        // The name is fixed, so a second Use in the same test replaces the archive, and SETSHOEBOX
        // then also drops the copy left by the last lookup.
        WriteFile(work + "data.pak", archive);
        SETSHOEBOX("data.pak", "");
    }
    // The resolved path, or "" when not found.
    std::string Find(const char* name) {
        // Starting from "junk" proves that a failed lookup empties the buffer itself; the check
        // below ties the returned flag to a path that is not empty.
        char out[kMaxPath] = "junk";
        bool found = __g_ShoeBox_Data.FindFile(name, out);
        EXPECT_EQ(found, out[0] != '\0') << name;
        return out;
    }
};

TEST_F(ShoeBoxTest, EntryNamesMatchTheEndOfTheRequestIgnoringCase) {
    // An entry matches when the request ends in its whole name, with no regard for folder borders:
    // "mytex.bmp" ends in "tex.bmp" and is found, but "hero.ddd" is shorter than "obj/Hero.ddd"
    // and is not.
    Use(Archive({{"tex.bmp", Bytes("TEXTURE")}, {"obj/Hero.ddd", Bytes("HERO")}}));
    struct Case {
        const char* request;
        const char* content;  // null: not found
    } cases[] = {
        {"tex.bmp", "TEXTURE"},   {"art/TEX.BMP", "TEXTURE"},
        {"mytex.bmp", "TEXTURE"}, {"ex.bmp", nullptr},  // the entry is longer than the request
        {"tex.bm", nullptr},      {"game/obj/hero.DDD", "HERO"},
        {"hero.ddd", nullptr},    {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const std::string path = Find(c.request);
        if (!c.content) {
            EXPECT_EQ(path, "");
            continue;
        }
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // path begins with tmp.
        ASSERT_EQ(path.rfind(tmp, 0), 0u) << path;
        EXPECT_EQ(ReadFile(path), c.content);
    }
    char out[kMaxPath] = "junk";
    EXPECT_FALSE(__g_ShoeBox_Data.FindFile(nullptr, out));
    EXPECT_EQ(out[0], '\0');
}

TEST_F(ShoeBoxTest, TemporaryFileIsNamedAfterOffsetSizeAndName) {
    std::vector<std::uint8_t> noise(3000);
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    Use(Archive({{"a.txt", noise}, {"tex.bmp", Bytes("second")}}));
    HkCompression c;
    // Payloads lie one after the other from the start of the archive, so the packed size of the
    // first entry is the offset of the second. Packing the same bytes again gives both numbers; an
    // offset of 3100 and a size of 14, say, would make "~sbxC1Cetex.bmp".
    const std::int32_t offset = c.Pack(noise.data(), static_cast<std::int32_t>(noise.size()));
    const std::int32_t size = c.Pack("second", 6);
    char expect[64];
    std::snprintf(expect, sizeof expect, "~sbx%X%x%s", offset, size, "tex.bmp");
    EXPECT_EQ(Find("tex.bmp"), tmp + expect);
}

TEST_F(ShoeBoxTest, DiskFileWinsOverTheArchive) {
    Use(Archive({{"tex.bmp", Bytes("packed")}}));
    WriteFile(work + "tex.bmp", "on disk");
    EXPECT_EQ(Find("tex.bmp"), "tex.bmp");
    EXPECT_TRUE(ListNames(tmp).empty());
}

TEST_F(ShoeBoxTest, NegativeDirectoryOffsetCountsFromTheEnd) {
    std::vector<std::uint8_t> archive =
        Archive({{"one", Bytes("1111")}, {"two", Bytes("22")}}, true);
    const std::uint8_t* t = &archive[archive.size() - 4];
    // Puts the little-endian trailer together and makes sure it is negative; with a positive
    // offset the lookups below would pass without testing the count from the end.
    ASSERT_LT(static_cast<std::int32_t>(t[0] | t[1] << 8 | t[2] << 16 | std::uint32_t(t[3]) << 24),
              0);
    Use(archive);
    EXPECT_EQ(ReadFile(Find("two")), "22");
    EXPECT_EQ(ReadFile(Find("one")), "1111");
}

TEST_F(ShoeBoxTest, EachLookupDeletesThePreviousTemporaryFile) {
    Use(Archive({{"a.bmp", Bytes("A")}, {"b.bmp", Bytes("B")}}));
    const std::string first = Find("a.bmp");
    ASSERT_TRUE(Exists(first));
    const std::string again = Find("a.bmp");
    // Offset, size and name are unchanged, so the path is too, and the directory still holds one
    // file.
    EXPECT_EQ(again, first);  // extracted anew under the same name
    EXPECT_EQ(ListNames(tmp).size(), 1u);
    const std::string second = Find("b.bmp");
    EXPECT_FALSE(Exists(first));
    EXPECT_TRUE(Exists(second));
    // A lookup that finds nothing still deletes the copy of the one before.
    Find("missing");
    EXPECT_FALSE(Exists(second));
    Find("b.bmp");
    SETSHOEBOX("data.pak", "");  // switching archives clears too
    EXPECT_TRUE(ListNames(tmp).empty());
}

TEST_F(ShoeBoxTest, ArchiveOffAndArchivePathsThatNameNoFile) {
    WriteFile(work + "data.pak", Archive({{"a.bmp", Bytes("A")}}));
    // A path longer than the archive's path field, whose first 259 characters
    // name a real archive: cut, it would name that other file.
    const std::string dir(200, 'd'), cut = dir + "/" + std::string(58, 'p');
    // 200 + 1 + 58 = 259 characters, which with the closing NUL fill kMaxPath. Adding ".pak" makes
    // 263, four too many for the field.
    ASSERT_EQ(cut.size(), static_cast<std::size_t>(kMaxPath - 1));
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    WriteFile(work + cut, Archive({{"a.bmp", Bytes("A")}}));
    const std::string longer = cut + ".pak";
    for (const char* path : {"", ".", "nothing.pak", longer.c_str()}) {
        SCOPED_TRACE(path);
        SETSHOEBOX(path, "");
        EXPECT_EQ(Find("a.bmp"), "");
    }
    SETSHOEBOX("", "data.pak");  // the media archive is its own
    char out[kMaxPath];
    EXPECT_TRUE(__g_ShoeBox_Media.FindFile("a.bmp", out));
    // This second lookup deletes the first copy and unpacks it again under the same name, so the
    // two paths agree.
    EXPECT_EQ(ResolveMediaFile("a.bmp").c_str(), std::string(out));
    EXPECT_STREQ(ResolveDataFile("a.bmp").c_str(), "");
}

TEST_F(ShoeBoxTest, FirstOfDuplicateNamesAndEmptyEntriesWork) {
    Use(Archive({{"x.txt", Bytes("first")}, {"X.TXT", Bytes("second")}, {"empty.txt", {}}}));
    // Both "x.txt" and "X.TXT" match when case is ignored, and the entry that comes first in the
    // archive wins.
    EXPECT_EQ(ReadFile(Find("x.txt")), "first");
    // An entry without data is found and gives an empty file; it must not be taken for a failed
    // lookup.
    const std::string empty = Find("empty.txt");
    ASSERT_NE(empty, "");
    EXPECT_EQ(ReadFile(empty), "");
}

// Names that try to leave the temporary directory or carry odd bytes: the
// temporary file keeps only the cleaned last component.
TEST_F(ShoeBoxTest, EntryNamesNeverPlaceFilesOutsideTheTemporaryDirectory) {
    // Folders are cut at either kind of slash, control characters become "_", and an empty last
    // part, as in "dir/", becomes "_" as a whole. ".." may stay because "~sbx" and the numbers
    // stand before it, which makes it part of a longer name. The 254-character name no longer fits
    // once that prefix is added, so it is shortened but keeps its ".bmp".
    struct Case {
        std::string entry, request, tempTail;
    } cases[] = {
        {"../../escape.bmp", "x/../../escape.bmp", "escape.bmp"},
        {"..\\..\\win.bmp", "q\\..\\..\\win.bmp", "win.bmp"},
        {"dir/", "a/dir/", "_"},
        {"..", "a/..", ".."},
        {"bell\a\tname.bmp", "bell\a\tname.bmp", "bell__name.bmp"},
        {std::string(250, 'n') + ".bmp", std::string(250, 'n') + ".bmp", ".bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        Use(Archive({{c.entry, Bytes("payload")}}));
        const std::string path = Find(c.request.c_str());
        ASSERT_EQ(path.rfind(tmp, 0), 0u);
        const std::string leaf = path.substr(tmp.size());
        EXPECT_EQ(leaf.find('/'), std::string::npos);
        EXPECT_EQ(leaf.rfind("~sbx", 0), 0u);
        EXPECT_LE(leaf.size(), 255u);
        EXPECT_EQ(leaf.substr(leaf.size() - c.tempTail.size()), c.tempTail);
        EXPECT_EQ(ReadFile(path), "payload");
    }
    // An entry holding NUL can never equal a C-text request.
    std::vector<std::uint8_t> withNul = Archive({{std::string("a\0b", 3), Bytes("x")}});
    Use(withNul);
    EXPECT_EQ(Find("b"), "");
    EXPECT_EQ(ListNames(work), (std::vector<std::string>{"data.pak"}));
}

TEST_F(ShoeBoxTest, LinkPlantedAtTheTemporaryNameIsNotWrittenThrough) {
    TARNEX_SKIP_ON_WINDOWS(
        "a symbolic link needs a privilege users lack; the new file is "
        "made with CREATE_NEW, which no name of any kind passes");
    Use(Archive({{"tex.bmp", Bytes("payload")}}));
    const std::string path = Find("tex.bmp");
    ASSERT_NE(path, "");
    // The first lookup was needed to learn the name. Setting the archive again deletes that copy,
    // which frees the name for the link.
    SETSHOEBOX("data.pak", "");
    WriteFile(work + "victim", "keep me");
    ASSERT_EQ(symlink((work + "victim").c_str(), path.c_str()), 0);
    ASSERT_EQ(Find("tex.bmp"), path);
    EXPECT_EQ(ReadFile(work + "victim"), "keep me");
    struct stat st;
    // lstat looks at the name itself and not at a link's target, so a regular file here means that
    // the link was replaced and not followed.
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
}

// One valid archive of one entry, and a table of one-field edits that each
// must make the lookup fail cleanly.
TEST_F(ShoeBoxTest, DamagedArchivesAreNotFound) {
    const std::string name = "tex.bmp";
    const std::vector<std::uint8_t> good =
        Archive({{name, Bytes(std::string(3000, 'q') + "tail")}});
    // Counts back from the end: 4 bytes of trailer, 1 byte before it, and the entry of 1 length
    // byte, 7 name bytes and two 4-byte numbers. The payload is therefore 21 bytes shorter than
    // the archive, and the entry begins where the payload ends.
    const std::size_t packed = good.size() - 4 - 1 - (1 + name.size() + 8);
    const std::size_t dir = packed, offField = dir + 1 + name.size(), sizeField = offField + 4;
    const std::size_t trailer = good.size() - 4;
    // Takes the archive by value, so good stays whole for the next case, and writes v in
    // little-endian order; -5 becomes FB FF FF FF.
    auto put = [](std::vector<std::uint8_t> a, std::size_t at, std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            a[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
        return a;
    };
    auto set = [](std::vector<std::uint8_t> a, std::size_t at, std::uint8_t v) {
        a[at] = v;
        return a;
    };
    const std::int32_t len = static_cast<std::int32_t>(good.size());
    // A negative offset counts from the end, so -len - 1 points one byte before the start, and len
    // - 2 falls within the 4 trailer bytes. The payload opens with its unpacked size, here 3000 +
    // 4 = 3004, so 3005 asks for one byte more than the stream gives.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> archive;
    } cases[] = {
        {"directory offset before the start", put(good, trailer, -len - 1)},
        {"directory offset past the end", put(good, trailer, len + 10)},
        {"directory offset inside the trailer", put(good, trailer, len - 2)},
        {"directory offset INT32_MIN", put(good, trailer, INT32_MIN)},
        {"data offset negative", put(good, offField, -5)},
        {"data offset past the end", put(good, offField, len)},
        {"data offset INT32_MAX", put(good, offField, INT32_MAX)},
        {"packed size negative", put(good, sizeField, -1)},
        {"packed size past the end", put(good, sizeField, len)},
        {"packed size INT32_MAX", put(good, sizeField, INT32_MAX)},
        {"packed size below the header", put(good, sizeField, 3)},
        {"packed size one short", put(good, sizeField, static_cast<std::int32_t>(packed) - 1)},
        {"name length past the end", set(good, dir, 255)},
        {"stored size larger than the data", put(good, 0, 3005)},
        {"stored size smaller than the data", put(good, 0, 2000)},
        {"stored size beyond any stream", put(good, 0, 0x7FFFFFF0)},
        {"corrupt stream", set(set(good, 10, 0xFF), 11, 0xFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use(c.archive);
        EXPECT_EQ(Find(name.c_str()), "");
        EXPECT_TRUE(ListNames(tmp).empty());
    }
    // The unedited archive still works, so the failures above come from the edits and not from the
    // way it was built.
    Use(good);
    EXPECT_NE(Find(name.c_str()), "");
    SETSHOEBOX("", "");
    // Every prefix of the archive is refused (or, cut inside the payloads,
    // simply does not hold the entry any more).
    for (std::size_t n = 0; n < good.size(); ++n) {
        // A shortened archive ends in other bytes than its trailer, so the directory offset is
        // read from whatever stands there and can have any value.
        Use({good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)});
        ASSERT_EQ(Find(name.c_str()), "") << "prefix " << n;
    }
    EXPECT_TRUE(ListNames(tmp).empty());
}

TEST_F(ShoeBoxTest, ArchivesAFifoOrADirectoryAreRefusedWithoutBlocking) {
    TARNEX_SKIP_ON_WINDOWS("no FIFOs");
    // Opening a FIFO for reading waits for a writer, so a lookup without a check of the file type
    // would hang here.
    ASSERT_EQ(mkfifo((work + "fifo.pak").c_str(), 0600), 0);
    SETSHOEBOX("fifo.pak", "");
    EXPECT_EQ(Find("a.bmp"), "");
    ASSERT_EQ(mkfifo((work + "a.bmp").c_str(), 0600), 0);  // not a file on disk either
    Use(Archive({{"a.bmp", Bytes("A")}}));
    EXPECT_EQ(ReadFile(Find("a.bmp")), "A");
}

// Static destruction deletes the temporary files the archives still hold.
TEST_F(ShoeBoxTest, ProgramEndDeletesTemporaryFiles) {
    Use(Archive({{"a.bmp", Bytes("A")}}));
    const std::string tmpDir = tmp;
    // The child does the lookup and leaves through std::exit, which runs static destruction. Code
    // 2 means that the lookup itself failed, and std::_Exit skips the cleanup, so that case cannot
    // pass for a successful one.
    EXPECT_EXIT(
        {
            char out[kMaxPath];
            if (!__g_ShoeBox_Data.FindFile("a.bmp", out) || !Exists(out)) std::_Exit(2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(ListNames(tmpDir).empty());
}

}  // namespace
