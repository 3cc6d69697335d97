/*
 * Tests unpacking an update bundle, swapping the staged files into the program folder and asking
 * whether a folder is writable, all on real files under a temporary folder. Extract stores a
 * bundle beside the program folder and unpacks it into program/.update-1, from where ReplaceFiles
 * moves named files up. The tests of refusal and undo compare a Snapshot from before with one from
 * after, so a file left behind, lost or altered shows up.
 */
#include "port/kernel/kernel_bundle.h"

#include "port/kernel/kernel_files.h"
#include "support/update_test_key.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace port::kernel;
using update_test::BundleEntry;

namespace
{
// A program folder and a staging folder inside it under a fresh temporary folder.
class KernelBundleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/kernel_bundle_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directories(root + "/program/.update-1");
    }
    void TearDown() override
    {
        // Changes the mode of root alone, not of the folders in it; a test that locks a folder
        // further down must unlock it itself.
        fs::permissions(root, fs::perms::owner_all);
        fs::remove_all(root);
    }
    // The path is relative to root, not to the program folder, so callers write "program/..."
    // themselves.
    std::u16string Program(const std::string& rel) const { return ProgramPath(root + "/" + rel); }
    // Makes missing parent folders and replaces an existing file. The temporary stream closes at
    // the end of its statement, so the content is on disk when this returns.
    void Write(const std::string& rel, const std::string& content) const
    {
        fs::create_directories(fs::path(root + "/" + rel).parent_path());
        std::ofstream(root + "/" + rel, std::ios::binary) << content;
    }
    // A missing file reads as an empty string, so a test that cares about the difference has to
    // check existence as well.
    std::string Read(const std::string& rel) const
    {
        std::ifstream in(root + "/" + rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Every file and folder below the folder with its content and mode.
    std::map<std::string, std::string> Snapshot(const std::string& rel) const
    {
        // The folder itself isn't an entry, only what lies below it. A changed mode counts as a
        // difference just like changed content.
        std::map<std::string, std::string> out;
        for (const auto& item : fs::recursive_directory_iterator(root + "/" + rel))
        {
            // lstat describes a symbolic link itself instead of its target, so a link put in place
            // of a file changes the recorded mode.
            struct stat st;
            ::lstat(item.path().c_str(), &st);
            // The name keeps its leading slash, as in "/program/a". Read then builds a path with a
            // double slash, which POSIX treats as one.
            const std::string name = item.path().string().substr(root.size());
            out[name] = std::to_string(st.st_mode) + ":" + (item.is_regular_file() ? Read(name) : "");
        }
        return out;
    }
    int Extract(const std::string& bundle, std::vector<std::u16string>* names = nullptr,
                BundleLimits limits = {})
    {
        // The bundle lies outside the program folder, so writing it doesn't disturb a Snapshot of
        // "program".
        Write("bundle.tar.gz", bundle);
        return ExtractBundle(Program("bundle.tar.gz"), Program("program/.update-1"), limits, names);
    }
    std::string root;
};
} // namespace

TEST_F(KernelBundleTest, AGoodBundleKeepsTheExecutableBitAndDropsOthers)
{
    std::vector<std::u16string> names;
    // The modes are reduced to two: 0775 becomes 0755, while 0664 and 0600 both become 0644. The
    // names come back in archive order with backslashes, and the folder entry "gui" isn't among
    // them.
    ASSERT_EQ(Extract(update_test::WriteBundle({{"tarvo", "#!/bin/sh\n", 0775},
                                                {"gui", "", 0755, AE_IFDIR},
                                                {"gui/a.usi", "layout", 0664},
                                                {"data.big", "data", 0600}}),
                      &names),
              kArchiveSuccess);
    EXPECT_EQ(Read("program/.update-1/tarvo"), "#!/bin/sh\n");
    EXPECT_EQ(Read("program/.update-1/gui/a.usi"), "layout");
    EXPECT_EQ(fs::status(root + "/program/.update-1/tarvo").permissions(), fs::perms(0755));
    EXPECT_EQ(fs::status(root + "/program/.update-1/data.big").permissions(), fs::perms(0644));
    EXPECT_EQ(fs::status(root + "/program/.update-1/gui/a.usi").permissions(), fs::perms(0644));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"tarvo", u"gui\\a.usi", u"data.big"}));
}

TEST_F(KernelBundleTest, HostileBundlesAreRefusedWholeAndLeaveNothing)
{
    // A valid entry placed before the bad one, so that the refusal has to undo or hold back a file
    // that was fine by itself.
    const BundleEntry first{"first", "written before the refusal"};
    std::vector<BundleEntry> many(100001, BundleEntry{"", ""});
    for (std::size_t i = 0; i < many.size(); ++i) many[i].name = "e" + std::to_string(i);
    const std::string good = update_test::WriteBundle({first, {"tarvo", "x"}});
    struct Row
    {
        const char* what;
        std::string bundle;
        int result;
    };
    // The 5 GiB row is a header with no content behind it, so the declared size alone must cause
    // the refusal. The cast comes before the shift because 5 << 30 is 5368709120, too large for a
    // 32-bit int.
    const Row rows[] = {
        {"leaves by ..", update_test::WriteBundle({first, {"../x", "x"}}), kArchiveBadData},
        {"absolute", update_test::WriteBundle({first, {"/etc/x", "x"}}), kArchiveBadData},
        {"leaves inside", update_test::WriteBundle({first, {"a/../../x", "x"}}), kArchiveBadData},
        {"symbolic link", update_test::WriteBundle({first, {"tarvo", "", 0777, AE_IFLNK, "/bin/sh"}}),
         kArchiveBadData},
        {"hard link", update_test::WriteBundle({first, {"tarvo", "", 0644, AE_IFREG, "first", true}}),
         kArchiveBadData},
        {"pipe", update_test::WriteBundle({first, {"fifo", "", 0644, AE_IFIFO}}), kArchiveBadData},
        {"set-user mode", update_test::WriteBundle({first, {"tarvo", "x", 04755}}), kArchiveBadData},
        {"too many entries", update_test::WriteBundle(many), kArchiveBadData},
        {"declares 5 GiB", update_test::GzipBytes(update_test::TarHeader("big", uint64_t(5) << 30)),
         kArchiveBadData},
        {"truncated gzip", good.substr(0, good.size() / 2), kArchiveBadData},
        {"not an archive", "plain text", kArchiveBadData},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Taken anew for each row, so a difference is reported under the row that caused it.
        const auto before = Snapshot("program");
        EXPECT_EQ(Extract(row.bundle), row.result);
        EXPECT_EQ(Snapshot("program"), before);
        // This place is outside the snapshot of "program", so it needs its own check. From the
        // staging folder, "../x" would land in program/x and a path one level higher here.
        EXPECT_FALSE(fs::exists(root + "/x"));
        EXPECT_FALSE(fs::exists(root + "/program/x"));
    }
    EXPECT_EQ(ExtractBundle(Program("missing.tar.gz"), Program("program/.update-1"), {}, nullptr),
              kArchiveOpenError);
    // A smaller limit of bytes refuses a bundle whose content is larger.
    EXPECT_EQ(Extract(update_test::WriteBundle({{"a", "0123456789"}}), nullptr, {10, 9}), kArchiveBadData);
    // The limit is inclusive: ten bytes pass with a limit of 10 and are refused with 9.
    EXPECT_EQ(Extract(update_test::WriteBundle({{"a", "0123456789"}}), nullptr, {10, 10}), kArchiveSuccess);
}

TEST_F(KernelBundleTest, ReplaceFilesSwapsInNameOrderAndUndoesOnAFailedRename)
{
    Write("program/a", "old a");
    Write("program/b", "old b");
    Write("program/keep", "kept");
    Write("program/.update-1/a", "new a");
    Write("program/.update-1/b", "new b");
    Write("program/.update-1/sub/c", "new c");
    // Covers the staging folder too, so the undo must also put the staged "a" back where it was.
    // The second ReplaceFiles relies on that.
    const auto before = Snapshot("program");
    // Renames: a -> a.previous, staged a -> a, b -> b.previous (three pass), staged b -> b fails.
    SetFileFault(FileFault::Rename, 1, EACCES, 3);
    // Cleared first, so the EACCES below must come from this call and must have survived the
    // renames of the undo.
    errno = 0;
    EXPECT_FALSE(ReplaceFiles(Program("program"), Program("program/.update-1"), {u"b", u"a"}));
    EXPECT_EQ(errno, EACCES);
    // Switches the fault off, as the second replacement needs its renames to pass.
    SetFileFault(FileFault::Rename, 0, 0);
    EXPECT_EQ(Snapshot("program"), before);

    // "sub" doesn't exist in the program folder yet, so the replacement has to make it. Names use
    // backslashes, the form ExtractBundle returns. Files not named, such as "keep", stay as they
    // are.
    EXPECT_TRUE(ReplaceFiles(Program("program"), Program("program/.update-1"), {u"sub\\c", u"b", u"a"}));
    EXPECT_EQ(Read("program/a"), "new a");
    EXPECT_EQ(Read("program/b"), "new b");
    EXPECT_EQ(Read("program/sub/c"), "new c");
    EXPECT_EQ(Read("program/keep"), "kept");
    EXPECT_FALSE(fs::exists(root + "/program/a.previous"));
    EXPECT_FALSE(fs::exists(root + "/program/b.previous"));
    EXPECT_TRUE(RemoveTree(Program("program/.update-1")));
    EXPECT_FALSE(fs::exists(root + "/program/.update-1"));
}

TEST_F(KernelBundleTest, AFolderWithoutWriteBitsIsNotWritable)
{
    EXPECT_TRUE(IsWritableFolder(Program("program")));
    Write("program/file", "x");
    // An existing, writable file is still refused, because the question is about folders.
    EXPECT_FALSE(IsWritableFolder(Program("program/file")));
    EXPECT_FALSE(IsWritableFolder(Program("missing")));
    fs::permissions(root + "/program", fs::perms(0555));
    EXPECT_FALSE(IsWritableFolder(Program("program")));
    // Without the write bits, an ordinary user can't remove the entries of this folder, and the
    // clean-up in TearDown would fail.
    fs::permissions(root + "/program", fs::perms(0755));
}
