/*
 * Builds small packs in memory with Pack_Build, damages some of them on purpose, and checks how
 * depots open, find items and rank against loose files. The registry behind GetInstance is shared
 * by the whole process, so the fixture empties it and restores the scan order after each test. A
 * depot can be asked directly or, once it is registered, through File_ReadContent and the
 * MOS_FileName functions. Flags 0x22 load the pack into memory and 0x6 read it from disk, and the
 * two differ in the damage they notice. Further tests cover collecting folders into pack items.
 */
#include "files/mos_pack_file.h"

#include "files/mos_file_crc.h"
#include "files_test_util.h"
#include "pack_writer.h"

#include <gtest/gtest.h>

namespace
{
class PackFileTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        MOS_PackFile::GetInstance().PackFile_DeleteAllDepots();
        MOS_PackFile::GetInstance().PackFile_SetFlags(MOS_PackFile::PFF_SCAN_FILESYSTEM_AFTER_DEPOTS);
    }
    // Writes a depot and returns its name.
    MOS_FileName Write(const std::string& file, const std::vector<PackItem>& items, PackOptions options = {})
    {
        WriteBytes(dir.Path(file), Pack_Build(items, options));
        return dir.Name(file);
    }
    // The registry owns the depot once it is added and deletes it in TearDown. A test that takes
    // it out again with PackFile_RemoveDepot has to delete it itself.
    MOS_PackFile::Depot* Register(const MOS_FileName& name, uint32_t flags = 0x22)
    {
        auto* depot = new MOS_PackFile::Depot(name, flags);
        EXPECT_TRUE(depot->Depot_IsOpen());
        EXPECT_TRUE(MOS_PackFile::GetInstance().PackFile_AddDepot(depot));
        return depot;
    }
    std::string Read(const char* name)
    {
        std::vector<uint8_t> bytes;
        if (!MOS_File::File_ReadContent(Plain(name), bytes)) return "<none>";
        return std::string(bytes.begin(), bytes.end());
    }
    FilesTempDir dir;
};

uint32_t Get32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
// Recomputes the header CRC (and the data CRC of sub-version 1) after a header was changed.
void Reseal(std::vector<uint8_t>& b)
{
    // The header CRC is computed with all ones at 68 and 72, so both must be set before
    // FileCRC_Compute runs. Old values left there would change the sum.
    Set32(b, 68, 0xFFFFFFFFu);
    Set32(b, 72, 0xFFFFFFFFu);
    const uint32_t start = Get32(b, 84);
    // Some cases put the data start past the end on purpose. Such a header cannot be summed, and
    // the field at 72 keeps its ones.
    if (start > b.size()) return;
    const uint32_t crc = MOS_FileCRC::FileCRC_Compute(b.data(), start);
    Set32(b, 72, crc);
    const uint32_t end = Get32(b, 88);
    // The data CRC goes on from the header CRC and sits in the last four bytes, so it has to be
    // redone whenever the header changes. It is skipped when the damaged range does not fit the
    // file.
    if (start <= end && end <= b.size() - 4)
        Set32(b, b.size() - 4, MOS_FileCRC::FileCRC_Update(b.data() + start, end - start, crc));
}
} // namespace

TEST_F(PackFileTest, NamesAreStoredReversedWithFolders)
{
    MOS_FileName big =
        Write("a.big", {{"a.png", Bytes("A")}, {"Sub\\a.png", Bytes("SA")}, {"Sub\\a.png", Bytes("dup")}});
    std::vector<uint8_t> raw = ReadBytes(dir.Path("a.big"));
    const std::string text(raw.begin(), raw.end());
    // The explicit length of 6 takes the NUL into the search text, which a plain literal would
    // lose. Names keep their case in the pack and are lowered when the depot gives them out, as
    // the checks below show.
    EXPECT_NE(std::string::npos, text.find(std::string("gnp.a\0", 6)));
    EXPECT_NE(std::string::npos, text.find(std::string("buS\0", 4)));

    MOS_PackFile::Depot depot(big, 0x22);
    ASSERT_TRUE(depot.Depot_IsOpen());
    EXPECT_EQ(u"sub\\a.png", depot.Depot_GetItemName(1));
    EXPECT_EQ(1, depot.Depot_FindItem(Plain("Sub/A.PNG")));
    EXPECT_EQ(1, depot.Depot_FindItem(Plain("sub\\a.png")));
    // Slashes and case are evened out, but a leading ./ is not removed, so this spelling finds
    // nothing.
    EXPECT_EQ(-1, depot.Depot_FindItem(Plain("./sub/a.png")));
    EXPECT_EQ(u"", depot.Depot_GetItemName(7));
    MOS_File file;
    ASSERT_TRUE(depot.Depot_FileOpen(Plain("sub/a.png"), 1, 0, 0, &file));
    char buffer[4] = {};
    uint32_t got = 0;
    file.File_Read(buffer, 4, true, &got);
    EXPECT_EQ("SA", std::string(buffer, got)); // the first of two records with one key
}

TEST_F(PackFileTest, LookupOrderBetweenPacksAndFolders)
{
    CurrentFolder here(dir.Folder());
    WriteBytes(dir.Path("both.txt"), Bytes("loose"));
    WriteBytes(dir.Path("loose.txt"), Bytes("only loose"));
    Register(Write("data.big", {{"both.txt", Bytes("data")}, {"dab-config.des~", Bytes("cfg")}}));
    EXPECT_EQ("data", Read("both.txt"));
    EXPECT_EQ("only loose", Read("loose.txt"));
    EXPECT_EQ(5u, MOS_FileName_GetFileSize(dir.Name("both.txt"), 0)); // absolute: the disk
    EXPECT_EQ(4u, MOS_FileName_GetFileSize(Plain("both.txt"), 0));

    // A depot item copied by its relative name becomes a loose file in the current folder.
    EXPECT_TRUE(MOS_File::File_Copy(Plain("dab-config.des~"), Plain("copy.des~"), false));
    EXPECT_EQ(Bytes("cfg"), ReadBytes(dir.Path("copy.des~")));

    MOS_PackFile& pack = MOS_PackFile::GetInstance();
    pack.PackFile_SetFlags(MOS_PackFile::PFF_SCAN_FILESYSTEM_BEFORE_DEPOTS);
    EXPECT_EQ("loose", Read("both.txt"));
    // Without a scan flag only the depots are asked, so the loose file seems to be missing.
    pack.PackFile_SetFlags(0);
    EXPECT_EQ("<none>", Read("loose.txt"));
    EXPECT_FALSE(MOS_FileName_Exists(Plain("loose.txt"), 0));
    pack.PackFile_SetFlags(MOS_PackFile::PFF_SCAN_FILESYSTEM_AFTER_DEPOTS);

    // A later depot hides items of earlier ones, also when read from disk...
    Register(Write("shared.big", {{"both.txt", Bytes("shared")}}), 0x6);
    EXPECT_EQ("shared", Read("both.txt"));
    // ...but a downloaded asset depot never hides the program's own files.
    MOS_AssetDepot asset;
    ASSERT_TRUE(asset.AssetDepot_Create(Write(
        "asset.big",
        {{"dab-config.des~", Bytes("evil")}, {"both.txt", Bytes("asset")}, {"new.txt", Bytes("new")}})));
    ASSERT_TRUE(asset.AssetDepot_Open());
    // Asset items rank behind both program depots although the asset depot was opened last. Only
    // new.txt, which neither of them has, comes from it.
    EXPECT_EQ("cfg", Read("dab-config.des~"));
    EXPECT_EQ("shared", Read("both.txt"));
    EXPECT_EQ("new", Read("new.txt"));
    EXPECT_EQ(3, pack.PackFile_GetDepotCount());

    // A second object of a registered file name is refused.
    MOS_PackFile::Depot again(dir.Name("DATA.BIG"), 0x22);
    // Names are compared without case. The refusal matters for ownership too, as the registry
    // deletes the depots it holds and this one lives on the stack.
    EXPECT_FALSE(pack.PackFile_AddDepot(&again));
    EXPECT_TRUE(pack.PackFile_FindDepotByName(dir.Name("data.big")) != &again);
}

TEST_F(PackFileTest, EnvelopesAndDataCrc)
{
    LogCapture log;
    for (int envelope : {1, 2})
    {
        SCOPED_TRACE(envelope);
        PackOptions options;
        options.envelope = envelope;
        MOS_PackFile::Depot depot(Write("e.big", {{"x", Bytes("xyz")}}, options), 0x6);
        EXPECT_TRUE(depot.Depot_IsOpen());
        EXPECT_EQ(envelope, depot.Depot_GetEnvelopeTag());
    }
    std::vector<uint8_t> raw = Pack_Build({{"x", Bytes("xyz")}}, {});
    raw[raw.size() - 5] ^= 1; // last data byte
    WriteBytes(dir.Path("d.big"), raw);
    // Loading into memory also checks the CRC of the data, and reports it with the same message as
    // a bad header.
    MOS_PackFile::Depot inMemory(dir.Name("d.big"), 0x22);
    EXPECT_FALSE(inMemory.Depot_IsOpen());
    EXPECT_TRUE(Logged(log, "header CRC error"));
    // The data is not checked when the pack is read from disk, so the same damage lets the depot
    // open.
    MOS_PackFile::Depot fromDisk(dir.Name("d.big"), 0x6);
    EXPECT_TRUE(fromDisk.Depot_IsOpen());
}

TEST_F(PackFileTest, HostileHeadersAreRejected)
{
    LogCapture log;
    const std::vector<uint8_t> good = Pack_Build({{"dir\\one", Bytes("1")}, {"two", Bytes("22")}}, {});
    // The records follow the 92-byte header. The cases below change fields of the first one: the
    // size at 0, the place of the data at 4, the name at 8 and the folder at 12.
    const uint32_t records = 92;
    const struct
    {
        const char* what;
        size_t at;
        uint32_t value;
        // Tells whether the CRCs are recomputed after the change, so that a case fails for its own
        // reason and not with a CRC error.
        bool reseal;
        const char* message;
    } cases[] = {
        {"sub-version 2", 2, 0x00020005, false, "version of depot is wrong: "},
        {"no items", 76, 0, true, "no items in depot"},
        {"negative count", 76, 0x80000000u, true, "no items in depot"},
        {"huge count", 76, 0x7FFFFFFF, true, "error reading items"},
        {"data start before the records", 84, records + 8, true, "error reading strings"},
        {"data start past the end", 84, 0x7FFFFFF0, true, "error reading strings"},
        {"data end past the end", 88, 0x7FFFFFF0, true, "error reading strings"},
        {"header CRC", 72, 1, false, "header CRC error"},
        {"name outside the table", records + 8, 0x00FFFFF0, true, "no item tree created."},
        {"folder outside the table", records + 12, 0x00FFFFF0, true, "no item tree created."},
        {"item outside the data", records + 4, 0xFFFFFFF0u, true, "no item tree created."},
        {"item size outside the data", records, 0x10000, true, "no item tree created."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        log.m_Lines.clear();
        std::vector<uint8_t> bad = good;
        if (c.at == 2)
            bad[2] = 2;
        else
            Set32(bad, c.at, c.value);
        if (c.reseal) Reseal(bad);
        for (uint32_t flags : {0x22u, 0x6u})
        {
            WriteBytes(dir.Path("h.big"), bad);
            MOS_PackFile::Depot depot(dir.Name("h.big"), flags);
            EXPECT_FALSE(depot.Depot_IsOpen());
            EXPECT_EQ(-1, depot.Depot_FindItem(Plain("two")));
            EXPECT_TRUE(Logged(log, c.message));
        }
    }
    // A name without its NUL inside the table.
    std::vector<uint8_t> bad = good;
    const uint32_t dataStart = Get32(bad, 84);
    // The name table ends where the data starts, so this byte is the NUL of its last string.
    // Without it that name would run on into the item data.
    bad[dataStart - 1] = 'x';
    Reseal(bad);
    WriteBytes(dir.Path("n.big"), bad);
    MOS_PackFile::Depot depot(dir.Name("n.big"), 0x6);
    EXPECT_FALSE(depot.Depot_IsOpen());
    // Short files of every length.
    for (size_t n : {size_t(0), size_t(10), size_t(91), size_t(92), size_t(100)})
    {
        SCOPED_TRACE(n);
        WriteBytes(dir.Path("s.big"), std::vector<uint8_t>(good.begin(), good.begin() + ptrdiff_t(n)));
        MOS_PackFile::Depot cut(dir.Name("s.big"), 0x22);
        EXPECT_FALSE(cut.Depot_IsOpen());
    }
}

TEST_F(PackFileTest, AssetDepotListsItsFolder)
{
    MOS_AssetDepot inside, outside;
    inside.AssetDepot_Create(Write("in.big", {{"Pack1\\a.png", Bytes("a")}, {"pack1\\b.png", Bytes("b")}}));
    outside.AssetDepot_Create(Write("out.big", {{"pack1\\a.png", Bytes("a")}, {"other\\b.png", Bytes("b")}}));
    ASSERT_TRUE(inside.AssetDepot_Open());
    ASSERT_TRUE(outside.AssetDepot_Open());
    std::vector<MOS_FileName> names;
    EXPECT_EQ(2, inside.AssetDepot_ListItems(u"PACK1\\", names));
    EXPECT_EQ(2u, names.size());
    // One item outside the folder makes the whole listing fail, and the two names left from the
    // call before are cleared.
    EXPECT_EQ(-1, outside.AssetDepot_ListItems(u"pack1\\", names));
    EXPECT_TRUE(names.empty());
}

TEST_F(PackFileTest, DesDatabasesFromText)
{
    std::string error;
    std::vector<uint8_t> binary =
        Pack_DesToBinary(Bytes("[n0]\n{\nt = \"dab_node\"\nn = \"config\"\n}\n"), error);
    ASSERT_FALSE(binary.empty()) << error;
    EXPECT_EQ(2u, Get32(binary, 0));
    EXPECT_TRUE(Pack_DesToBinary(Bytes("[n0]\n{\nt = \n"), error).empty());
    EXPECT_FALSE(error.empty());
}

TEST_F(PackFileTest, FoldersMergeInNameOrder)
{
    std::filesystem::create_directories(dir.Folder() / "a/sub");
    std::filesystem::create_directories(dir.Folder() / "b/sub");
    WriteBytes(dir.Path("a/x.txt"), Bytes("x"));
    WriteBytes(dir.Path("a/sub/z.txt"), Bytes("z"));
    WriteBytes(dir.Path("b/Y.txt"), Bytes("y"));
    WriteBytes(dir.Path("b/sub/w.txt"), Bytes("w"));
    std::vector<PackItem> items;
    std::string error;
    ASSERT_TRUE(Pack_CollectFolders({dir.Path("a"), dir.Path("b")}, false, items, error)) << error;
    std::vector<std::string> names;
    for (const PackItem& item : items) names.push_back(item.path);
    // The order ignores case: by character codes Y.txt would come first. The folders are merged,
    // so sub\w.txt of b stands before sub\z.txt of a.
    EXPECT_EQ(names, (std::vector<std::string>{"sub\\w.txt", "sub\\z.txt", "x.txt", "Y.txt"}));
    EXPECT_EQ(items[3].bytes, Bytes("y"));

    // The depot would hold both under one key: the first would hide the second.
    std::filesystem::create_directories(dir.Folder() / "b/SUB");
    WriteBytes(dir.Path("b/SUB/Z.txt"), Bytes("Z"));
    items.clear();
    // The clash is found without regard to case, and a failing call leaves no items behind.
    EXPECT_FALSE(Pack_CollectFolders({dir.Path("a"), dir.Path("b")}, false, items, error));
    EXPECT_NE(error.find("SUB\\Z.txt is in both"), std::string::npos) << error;
    EXPECT_TRUE(items.empty());
}

// A named sub-folder of a packed folder is left out; a deeper folder of that name is not.
TEST_F(PackFileTest, ExcludedSubFoldersAreLeftOut)
{
    std::filesystem::create_directories(dir.Folder() / "c/world/assets");
    std::filesystem::create_directories(dir.Folder() / "c/gui/world");
    WriteBytes(dir.Path("c/world/world.json"), Bytes("{}"));
    WriteBytes(dir.Path("c/world/assets/a.txt"), Bytes("a"));
    WriteBytes(dir.Path("c/gui/world/kept.txt"), Bytes("k"));
    WriteBytes(dir.Path("c/top.txt"), Bytes("t"));
    std::vector<PackItem> items;
    std::string error;
    ASSERT_TRUE(Pack_CollectFolders({dir.Path("c")}, false, items, error, {"world"})) << error;
    std::vector<std::string> names;
    for (const PackItem& item : items) names.push_back(item.path);
    // Leaving out world takes its assets folder along, so two of the four files remain.
    EXPECT_EQ(names, (std::vector<std::string>{"gui\\world\\kept.txt", "top.txt"}));
}

TEST_F(PackFileTest, MountingAndScanOrderMakeLookupScopesAskAgain)
{
    MOS_PackFile& pack = MOS_PackFile::GetInstance();
    const MOS_FileName big = Write("m.big", {{"packed.txt", Bytes("p")}});
    MOS_FileLookupScope lookups;
    // This miss is remembered by the scope, so the next look-up can only succeed if adding the
    // depot drops it.
    EXPECT_FALSE(MOS_FileName_Exists(Plain("packed.txt"), 0));
    MOS_PackFile::Depot* depot = Register(big);
    EXPECT_TRUE(MOS_FileName_Exists(Plain("packed.txt"), 0));
    ASSERT_TRUE(pack.PackFile_RemoveDepot(depot));
    delete depot;
    EXPECT_FALSE(MOS_FileName_Exists(Plain("packed.txt"), 0));

    // A loose file of the current folder is found, then hidden when the file system is not scanned.
    CurrentFolder here(dir.Folder());
    WriteBytes(dir.Path("loose.txt"), Bytes("l"));
    Register(big);
    EXPECT_TRUE(MOS_FileName_Exists(Plain("loose.txt"), 0));
    pack.PackFile_SetFlags(0);
    EXPECT_FALSE(MOS_FileName_Exists(Plain("loose.txt"), 0));
    // With no depot left the loose file is found again, although the scan flags were set to 0
    // above.
    pack.PackFile_DeleteAllDepots();
    EXPECT_TRUE(MOS_FileName_Exists(Plain("loose.txt"), 0));
}
