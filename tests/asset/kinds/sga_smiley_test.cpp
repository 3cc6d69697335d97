/*
 * Loads smiley packs and checks how a "pack.des" becomes numbered pictures with triggers and
 * texts. The SmileyPacks fixture writes pictures and description to a local folder, runs the load
 * step directly and then hands the data to an SGA_Smiley, which answers the lookups. The last test
 * takes a pack through the asset controller instead, from a served archive to a loaded asset.
 * Files stay in the folder between loads of one test, and some tests build on that.
 */
#include "asset/kinds/sga_smiley.h"

#include "asset/kinds/sga_sound_world.h"
#include "data/des_file.h"
#include "support/asset_host_stand_in.h"

#include <gtest/gtest.h>

namespace
{
using Text = MOS_StringT<24, 1>;
namespace fs = std::filesystem;

// Goes through UTF-16, so a two-byte letter such as "\xC3\xA4" becomes one unit, the same one that
// the byte 0xE4 in a DES file gives.
Text SmileyTestText(const std::string& utf8)
{
    return Text(OS_ToTemp(port::kernel::Utf8ToUtf16(utf8)));
}
} // namespace

// Packs read from local folders; the pictures are PNG files written by the test.
class SmileyPacks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Switches.m_Values["-SGA_Smiley"] = "w,e";
        m_Folder = fs::temp_directory_path() / ("tarvo_smiley_" + std::to_string(::getpid()));
        // Two levels deep, so that "../../x.png" leads from the pack to m_Folder / "x.png", where
        // the test of outside names puts a real picture.
        m_Pack = m_Folder / "a" / "b";
        fs::create_directories(m_Pack);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_Folder, ignored);
    }
    // Loads the pack of the folder with "pack.des" of the text (none for an empty text).
    int32_t Load(const std::string& pack, const std::vector<std::string>& pictures, const char* language = "en")
    {
        // Pictures are 4 by 3 and stay until TearDown. A later load in the same test can name one
        // again with an empty list.
        for (const std::string& name : pictures) SoundWorldWrite(m_Pack / name, SoundWorldPng(4, 3));
        // An empty text writes nothing but does not remove an earlier "pack.des", so the case
        // without one has to be the first load of a test.
        if (!pack.empty()) SoundWorldWrite(m_Pack / "pack.des", pack);
        SGA_AssetFiles files;
        // Stands for an unpacked archive: the step finds its files through the base folder, and no
        // main file is set.
        files.m_Mode = SGA_AssetFiles::MODE_RAR;
        files.m_BaseFolder.FileName_SetDirectory(OS_ToTemp(m_Pack.u16string() + u"/"));
        // The data of an earlier load goes first, so a lookup can't mix two packs.
        m_Smiley.Asset_SetLoadData(nullptr);
        auto* data = new SGA_Smiley::Data(Text(language));
        // The step is called directly, without a data loader: 0 means loaded and 2 failed.
        const int32_t result = data->LoadData_Load(0, files);
        // Handed over even after a failure, so the lookups can be tested on data that holds
        // nothing.
        m_Smiley.Asset_SetLoadData(data);
        return result;
    }
    std::string Triggers(int32_t number) const
    {
        const SGA_Smiley::Data::SmileyEntry* entry = m_Smiley.Smiley_GetEntry(number);
        return entry ? SoundWorldUtf8(entry->m_Triggers) : "<none>";
    }
    std::string FileOf(int32_t number) const
    {
        const SGA_Smiley::Data::SmileyEntry* entry = m_Smiley.Smiley_GetEntry(number);
        // Just the last part is compared, so the expected names do not depend on the temporary
        // folder.
        return entry ? fs::path(SoundWorldUtf8(entry->m_FileName)).filename().string() : "<none>";
    }
    int32_t Find(const std::string& word) const
    {
        return m_Smiley.Smiley_FindByTrigger(MOS_StringTemp(SmileyTestText(word)));
    }
    LogCapture m_Log;
    SwitchTable m_Switches;
    fs::path m_Folder, m_Pack;
    SGA_Smiley m_Smiley;
};

TEST_F(SmileyPacks, PicturesAreNumberedWithoutGaps)
{
    // b3 lies beyond the gap; b0's picture is missing, so b1 becomes number 0 and takes its texts.
    ASSERT_EQ(Load("[bitmap]\n{\nb0 = \"zero.png\"\nb1 = \"one.png\"\nb2 = \"two.png\"\nb4 = \"four.png\"\n}\n"
                   "[trigger]\n{\ntrig0 = \"first\"\ntrig1 = \"second\"\n}\n"
                   "[loca-en]\n{\ntext0 = \"One\"\ntext1 = \"Two\"\n}\n",
                   {"one.png", "two.png", "four.png"}),
              0);
    // Three pictures exist, but b3 is not described, so reading stops there and "four.png" is
    // never reached.
    ASSERT_EQ(m_Smiley.Smiley_GetCount(), 2);
    EXPECT_EQ(FileOf(0), "one.png");
    EXPECT_EQ(FileOf(1), "two.png");
    // trig0 belongs to the new number 0, "one.png", and not to the key b0 whose picture is
    // missing.
    EXPECT_EQ(Triggers(0), "first");
    EXPECT_EQ(SoundWorldUtf8(m_Smiley.Smiley_GetText(0)), "One");
    EXPECT_EQ(SoundWorldUtf8(m_Smiley.Smiley_GetText(1)), "Two");
    ASSERT_NE(m_Smiley.Smiley_GetPicture(1), nullptr);
    // The width of the picture written by Load shows that the file was decoded and not just named.
    EXPECT_EQ(m_Smiley.Smiley_GetPicture(1)->Bitmap_GetWidth(), 4);
    // Outside the pack.
    EXPECT_EQ(m_Smiley.Smiley_GetEntry(2), nullptr);
    EXPECT_EQ(m_Smiley.Smiley_GetPicture(-1), nullptr);
    EXPECT_TRUE(m_Smiley.Smiley_GetText(2).StringMemory_IsEmpty());
}

TEST_F(SmileyPacks, TriggersOfTheLanguageAreAppended)
{
    // DES text is read a byte a unit: 0xE4 is the letter a with diaeresis.
    ASSERT_EQ(Load("[bitmap]\n{\nb0 = \"a.png\"\nb1 = \"b.png\"\nb2 = \"c.png\"\n}\n"
                   "[trigger]\n{\ntrig0 = \"smile\"\ntrig2 = \"  \xE4rger  \"\n}\n"
                   "[loca-en]\n{\ntrig0 = \"grin\"\ntrig1 = \"wink\"\ntext1 = \"Wink\"\n}\n"
                   "[loca-de]\n{\ntrig0 = \"laecheln\"\ntext0 = \"Laecheln\"\n}\n",
                   {"a.png", "b.png", "c.png"}),
              0);
    // The general triggers come first, then a space, then those of the language.
    EXPECT_EQ(Triggers(0), "smile grin");
    // The space is added even where the general section has no trigger for the picture, so the
    // text begins with it.
    EXPECT_EQ(Triggers(1), " wink");
    // A trigger matches as a whole word: "smi" and "smiles" both miss "smile". Case is ignored for
    // ASCII letters but not for the letter with diaeresis, whose capital form finds nothing. The
    // German trigger is unknown while the language is "en", and an empty word finds no entry.
    const struct
    {
        const char* word;
        int32_t number;
    } cases[] = {
        {"smile", 0}, {"grin", 0},  {"SMILE", 0}, {"GrIn", 0},          {"wink", 1},
        {"smi", -1},  {"smiles", -1}, {"laecheln", -1}, {"\xC3\xA4rger", 2}, {"\xC3\x84rger", -1},
        {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(Find(c.word), c.number) << c.word;

    // Under German the other section counts.
    ASSERT_EQ(Load("[bitmap]\n{\nb0 = \"a.png\"\n}\n[loca-de]\n{\ntrig0 = \"laecheln\"\ntext0 = \"Laecheln\"\n}\n", {},
                   "de"),
              0);
    // The empty picture list works because "a.png" is still there from the first load.
    EXPECT_EQ(Find("laecheln"), 0);
    EXPECT_EQ(SoundWorldUtf8(m_Smiley.Smiley_GetText(0)), "Laecheln");
}

TEST_F(SmileyPacks, FailuresAndEmptyPacks)
{
    EXPECT_EQ(m_Smiley.Smiley_FindByTrigger(MOS_StringTemp(u"x")), -1); // no data yet
    EXPECT_EQ(m_Smiley.Smiley_GetEntry(0), nullptr);
    EXPECT_EQ(Load("", {"a.png"}), 2);                                      // no pack.des
    EXPECT_EQ(Load("[pictures]\n{\nb0 = \"a.png\"\n}\n", {}), 2);             // no section "bitmap"
    // b0 names a missing file and b1 is a number instead of a text. Both are passed over, and the
    // pack loads with no entries.
    EXPECT_EQ(Load("[bitmap]\n{\nb0 = \"gone.png\"\nb1 = 5\n}\n", {}), 0);   // nothing readable still loads
    EXPECT_EQ(m_Smiley.Smiley_GetCount(), 0);
}

// Names that leave the pack's folder are never opened: the picture they point at stays unread.
TEST_F(SmileyPacks, NamesOutsideThePackAreMissing)
{
    // The picture really exists, so the names that lead to it would load if the folder were not
    // checked.
    SoundWorldWrite(m_Folder / "x.png", SoundWorldPng(2, 2));
    const std::string outside = (m_Folder / "x.png").string();
    // DES text doubles its backslashes and C++ doubles them again: four here are two in the file
    // and one in the name. The names cover climbing with either slash, an absolute path, a drive
    // and a network path; "in.png" at the end shows that reading goes on.
    ASSERT_EQ(Load("[bitmap]\n{\nb0 = \"..\\\\..\\\\x.png\"\nb1 = \"../../x.png\"\nb2 = \"" + outside +
                       "\"\nb3 = \"C:\\\\x.png\"\nb4 = \"\\\\\\\\host\\\\x.png\"\nb5 = \"in.png\"\n}\n",
                   {"in.png"}),
              0);
    ASSERT_EQ(m_Smiley.Smiley_GetCount(), 1);
    EXPECT_EQ(FileOf(0), "in.png");
    // The c_str() gives all five names the same type, without which the braced list would not
    // compile.
    for (const std::string name :
         {"..\\..\\x.png", "../../x.png", outside.c_str(), "C:\\x.png", "\\\\host\\x.png"})
        EXPECT_TRUE(m_Log.Has("file name outside the asset's folder: " + name)) << name;
    EXPECT_TRUE(fs::exists(m_Folder / "x.png"));
}

// A pack from the loopback host through the whole pipeline, in the user's language.
class SmileyRequests : public SoundAssetWorld
{
};

TEST_F(SmileyRequests, PackFromTheHostAnswersItsTriggers)
{
    TST_AssetHost host;
    // Index 1 selects German here, so the pack's "loca-de" section supplies the text "Froh" and
    // the trigger "traurig".
    host.languageIndex = [] { return 1; };
    ServeRar("/smiley/pack1.rar",
             {{"pack.des", "[bitmap]\n{\nb0 = \"happy.png\"\nb1 = \"sad.png\"\n}\n[trigger]\n{\ntrig0 = \":)\"\n}\n"
                           "[loca-de]\n{\ntext0 = \"Froh\"\ntrig1 = \"traurig\"\n}\n"},
              {"happy.png", SoundWorldPng(8, 8)},
              {"sad.png", SoundWorldPng(8, 8, 40)}});
    SGA_Smiley* pack = m_Controller->AssetController_RequestSmiley(MOS_StringTemp(u"pack1.rar"), 0, 1);
    ASSERT_NE(pack, nullptr);
    // The asset is returned before its data has arrived, and a search has to answer -1 in the
    // meantime.
    EXPECT_EQ(pack->Smiley_FindByTrigger(MOS_StringTemp(u":)")), -1);
    ASSERT_EQ(Settle(pack), SGA_Asset::ASSET_STATE::loaded);
    EXPECT_EQ(pack->Smiley_GetCount(), 2);
    EXPECT_EQ(pack->Smiley_FindByTrigger(MOS_StringTemp(u":)")), 0);
    // trig1 exists just in the German section, and the word is found in capitals.
    EXPECT_EQ(pack->Smiley_FindByTrigger(MOS_StringTemp(u"TRAURIG")), 1);
    EXPECT_EQ(SoundWorldUtf8(pack->Smiley_GetText(0)), "Froh");
    EXPECT_EQ(pack->Smiley_GetPicture(1)->Bitmap_GetWidth(), 8);
}
