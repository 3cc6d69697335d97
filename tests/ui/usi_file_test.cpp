// Layout files: derived names, the list of masters and their clones, the compiled cache and its
// damage, and the texts of the current language.
#include "ui/usi_file.h"

#include "base/mos_locale.h"
#include "files/mos_file.h"
#include "pack_writer.h"
#include "picture/pig_picture_tga.h"
#include "ui/layout_test_support.h"
#include "ui/usi_node_bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

using namespace ui_test;

namespace
{

// A layout's tree and its texts as an editor would save them: the "UIFile" section, then the
// "TextResource" section.
std::string Describe(USI_Node* root)
{
    DesOut layout, texts;
    USI_File file;
    // Sends the texts that nodes save through the file object to the second writer, apart from the
    // layout. Both sections have to be open before Save, since it writes to the two side by side.
    file.m_TextWriter = &texts.Writer();
    texts.Writer().Writer_BeginSection(u"TextResource");
    layout.Writer().Writer_BeginSection(u"UIFile");
    root->Save(layout.Writer(), &file);
    layout.Writer().Writer_EndSection();
    texts.Writer().Writer_EndSection();
    // Joined into one string, so a single comparison of two descriptions covers the structure, the
    // properties and the texts.
    return layout.Text() + texts.Text();
}

std::string FileNarrow(const MOS_FileName& name)
{
    return ui_test::Narrow(name.FileName_GetFullName());
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Turns layout text into the binary form stored in files whose name ends in a tilde. A failed
// conversion is reported as a test failure with its message, and an empty string is returned.
std::string Binary(const std::string& desText)
{
    std::string error;
    const std::vector<uint8_t> binary = Pack_DesToBinary(Bytes(desText), error);
    EXPECT_FALSE(binary.empty()) << error;
    return std::string(binary.begin(), binary.end());
}

// Copies the four bytes as they lie in memory, so on a little-endian machine 6 becomes 06 00 00
// 00.
std::string Word(int32_t value)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// Builds a string as the cache stores it: the character count, then two bytes for each character,
// low byte first. Window takes 4 + 12 = 16 bytes. The high byte is written as zero, so this works
// for plain ASCII only.
std::string ArchiveString(const std::string& text)
{
    std::string bytes = Word(int32_t(text.size()));
    for (char c : text) bytes += std::string{c, '\0'};
    return bytes;
}

// Both casts are unchecked: the root must be a group and the child at this index a TestLabel.
TestLabel* Label(USI_Node* root, int index)
{
    return static_cast<TestLabel*>(static_cast<USI_Node_Group*>(root)->GetChild(index));
}

class FileTest : public LayoutTest
{
protected:
    // A tooltip layout with two labels and its English texts.
    void WriteTooltip()
    {
        // The numbers 7 and 8 are text IDs that tie each label to its line in the language file,
        // so the two files have to change together.
        Write("gui/tooltip.usi", LayoutText({{"first", 7}, {"second", 8}}, "NextTextID = 42\n"));
        Write("gui/en/tooltip.loc", TextsText({{7, "caf\xc3\xa9"}, {8, "two"}}));
    }
    // Writes the tooltip's cache with "-compileusi"; answers the layout's description.
    std::string CompileTooltip()
    {
        WriteTooltip();
        // With this switch a load also writes the cache. The switch is taken away again straight
        // after, so later loads in the test read the cache instead of rewriting it.
        AddSwitch(u"-compileusi");
        auto tree = Own(Load("gui/tooltip.usi"));
        RemoveSwitches();
        // A master left in memory would answer the next load without any file being opened, and
        // the test would then say nothing about the cache.
        ForgetMasters();
        EXPECT_TRUE(Exists("gui/tooltip.usi.bin"));
        return Describe(tree.get());
    }
    void ForgetMasters()
    {
        // Drops the masters, then empties the device's deletion queue, so the next load starts
        // from the files. Trees already handed out are clones and stay alive.
        USI_File::DeleteLoadedFiles();
        m_Device->GarbageCollect();
    }
    // The call must be the fatal stop with this method and a message that begins with the text.
    static void ExpectStopStarting(const std::function<void()>& call, const std::u16string& where,
                                   const std::string& message)
    {
        MOS_CheckFlag = 1;
        EXPECT_THROW(call(), MOS_TerminateException);
        EXPECT_EQ(std::u16string(MOS_TerminateWhereText), where);
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for the beginning of the message. The rest of the message may vary.
        EXPECT_EQ(ui_test::Narrow(MOS_TerminateMessageText).rfind(message, 0), 0u)
            << ui_test::Narrow(MOS_TerminateMessageText);
        MOS_CheckFlag = 1;
    }
};

TEST_F(FileTest, DerivedNamesFollowTheLayoutAndTheCurrentLanguage)
{
    EXPECT_EQ(FileNarrow(USI_File::GetCacheFileName(MOS_FileName("gui/tooltip.usi"))), "gui/tooltip.usi.bin");
    // The language folder goes between the layout's folder and its leaf name, and the extension
    // changes. A name without a folder simply starts with the language.
    EXPECT_EQ(FileNarrow(USI_File::GetTextResourceFileName(MOS_FileName("gui/tooltip.usi"))), "gui/en/tooltip.loc");
    EXPECT_EQ(FileNarrow(USI_File::GetTextResourceFileName(MOS_FileName("tooltip.usi"))), "en/tooltip.loc");
    // Static, so that the lambda can read it without a capture while the test changes it between
    // calls.
    static int32_t language = 2;
    USI_File::LanguageIndex = [] { return language; };
    EXPECT_EQ(FileNarrow(USI_File::GetTextResourceFileName(MOS_FileName("gui/tooltip.usi"))), "gui/fr/tooltip.loc");
    // A negative index falls back to English, whereas 6 lies past the known languages and stops in
    // the locale code.
    language = -1;
    EXPECT_EQ(FileNarrow(USI_File::GetTextResourceFileName(MOS_FileName("gui/tooltip.usi"))), "gui/en/tooltip.loc");
    language = 6;
    ExpectStop([] { USI_File::GetTextResourceFileName(MOS_FileName("gui/tooltip.usi")); },
               u"MOS_Locale::GetLanguageCode()", u"Illegal language type.");
}

TEST_F(FileTest, HasFilesNeedsALayoutFormAndItsTexts)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> files;
        const char* name;
        int32_t expected;
    };
    // A layout counts as present in any of its three forms, compiled, plain or packed, but only
    // together with a plain or packed text file for the language. An empty name answers 0 whatever
    // files exist.
    const Case cases[] = {
        {"empty name", {"gui/en/a.loc"}, "", 0},
        {"cache only", {"gui/a.usi.bin", "gui/en/a.loc"}, "gui/a.usi", 1},
        {"text only", {"gui/a.usi", "gui/en/a.loc"}, "gui/a.usi", 1},
        {"packed text only", {"gui/a.usi~", "gui/en/a.loc"}, "gui/a.usi", 1},
        {"packed texts", {"gui/a.usi", "gui/en/a.loc~"}, "gui/a.usi", 1},
        {"no texts", {"gui/a.usi", "gui/a.usi.bin"}, "gui/a.usi", 0},
        {"no layout", {"gui/en/a.loc"}, "gui/a.usi", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(m_Folder / "gui");
        // The content is no valid layout, so the answer can rest only on which files exist and not
        // on reading them.
        for (const std::string& file : c.files) Write(file, "x");
        EXPECT_EQ(USI_File::HasFiles(MOS_FileName(c.name)), c.expected);
    }
}

TEST_F(FileTest, ALayoutIsReadOnceAndEveryLoadGetsItsOwnClone)
{
    WriteTooltip();
    auto first = Own(Load("gui/tooltip.usi"));
    ASSERT_NE(first, nullptr);
    // With both files gone, the second load can succeed only from the master in memory. Its name
    // is written in other letter case, so the lookup of masters has to ignore case.
    Remove("gui/tooltip.usi");
    Remove("gui/en/tooltip.loc");
    auto second = Own(Load("GUI/ToolTip.USI"));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(Describe(first.get()), Describe(second.get()));
    USI_Node* master = USI_File::FindMaster(MOS_FileName("gui/tooltip.usi"));
    ASSERT_NE(master, nullptr);
    // The caller gets a clone even on the first load. Changing or deleting that tree therefore
    // leaves the master, and later clones, untouched.
    EXPECT_NE(master, first.get());
    EXPECT_EQ(first->m_Parent, nullptr);
    EXPECT_EQ(Std(Label(second.get(), 0)->m_Text), u"caf\u00e9");

    // Once the master is gone the file is read again and the entry replaced.
    delete master;
    m_Device->GarbageCollect();
    EXPECT_EQ(USI_File::FindMaster(MOS_FileName("gui/tooltip.usi")), nullptr);
    // A changed label name makes a fresh read of the file distinguishable from an old copy.
    Write("gui/tooltip.usi", LayoutText({{"changed", 7}}));
    Write("gui/en/tooltip.loc", TextsText({{7, "new"}}));
    auto third = Own(Load("gui/tooltip.usi"));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(ui_test::Narrow(Label(third.get(), 0)->m_Name), "changed");
    EXPECT_NE(USI_File::FindMaster(MOS_FileName("gui/tooltip.usi")), nullptr);
}

TEST_F(FileTest, TheMasterMakesResourcesOnlyWhenAskedAndTheCloneAlways)
{
    WriteTooltip();
    // The 0 concerns the master only: it makes no resources of its own, while the clone handed to
    // the caller still does.
    auto clone = Own(Load("gui/tooltip.usi", 0));
    TestLabel* master = Label(USI_File::FindMaster(MOS_FileName("gui/tooltip.usi")), 0);
    EXPECT_EQ(master->m_Resources, 0);
    EXPECT_EQ(Label(clone.get(), 0)->m_Resources, 1);
    // Needed before the second load, which would otherwise find the existing master and have no
    // reason to build one with resources.
    ForgetMasters();
    auto again = Own(Load("gui/tooltip.usi", 1));
    EXPECT_EQ(Label(USI_File::FindMaster(MOS_FileName("gui/tooltip.usi")), 0)->m_Resources, 1);
}

TEST_F(FileTest, TextOnlyReadsTheTextAlthoughACacheExists)
{
    CompileTooltip();
    // Written after the cache, with another label name that tells which file was read. The cache
    // still wins below although the text is newer, so an edited layout needs compiling again or a
    // text-only load.
    Write("gui/tooltip.usi", LayoutText({{"edited", 7}}));
    auto cached = Own(Load("gui/tooltip.usi"));
    EXPECT_EQ(ui_test::Narrow(Label(cached.get(), 0)->m_Name), "first");
    ForgetMasters();
    auto text = Own(Load("gui/tooltip.usi", 1, 1));
    EXPECT_EQ(ui_test::Narrow(Label(text.get(), 0)->m_Name), "edited");
}

TEST_F(FileTest, ThePackedLayoutWinsAndThePlainTextsWin)
{
    // Each of the four files carries its own word, so the result names its source. The order of
    // preference is opposite for the two kinds: packed before plain for layouts, plain before
    // packed for texts.
    Write("gui/s.usi", LayoutText({{"plain", 1}}));
    Write("gui/s.usi~", Binary(LayoutText({{"packed", 1}})));
    Write("gui/en/s.loc", TextsText({{1, "plain"}}));
    Write("gui/en/s.loc~", Binary(TextsText({{1, "packed"}})));
    auto tree = Own(Load("gui/s.usi"));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(ui_test::Narrow(Label(tree.get(), 0)->m_Name), "packed");
    EXPECT_EQ(Std(Label(tree.get(), 0)->m_Text), u"plain");
}

TEST_F(FileTest, TheCacheGivesTheTreeOfTheText)
{
    const std::string fromText = CompileTooltip();
    // Text ID 7 is written with three digits, as ID007. Finding it here makes sure that the
    // comparison below really includes the texts.
    EXPECT_NE(fromText.find("ID007_text = \"caf"), std::string::npos) << fromText;
    // Only the layout's text goes; the language file stays, and the labels get their texts from it
    // even when the tree comes from the cache.
    Remove("gui/tooltip.usi");
    USI_File file;
    auto fromCache = Own(file.Load(MOS_FileName("gui/tooltip.usi"), 1, 0));
    ASSERT_NE(fromCache, nullptr);
    EXPECT_EQ(Describe(fromCache.get()), fromText);
    EXPECT_EQ(Std(Label(fromCache.get(), 0)->m_Text), u"caf\u00e9");
    // The text layout's next text ID is not in the cache.
    EXPECT_EQ(file.m_NextTextID, 1);
    ForgetMasters();
    Write("gui/tooltip.usi", LayoutText({{"first", 7}}, "NextTextID = 42\n"));
    USI_File text;
    // The cache is still there, so the last argument is needed to make the load read the text and
    // with it the 42.
    auto fromText2 = Own(text.Load(MOS_FileName("gui/tooltip.usi"), 1, 1));
    EXPECT_EQ(text.m_NextTextID, 42);
}

TEST_F(FileTest, CompilingIgnoresAnExistingCacheAndRewritesIt)
{
    WriteTooltip();
    // A cache of version 5 would stop an ordinary load. With the compile switch it must not be
    // read at all, only replaced.
    Write("gui/tooltip.usi.bin", Word(5) + "stale");
    AddSwitch(u"-compileusi");
    auto tree = Own(Load("gui/tooltip.usi"));
    ASSERT_NE(tree, nullptr);
    const std::string cache = Read("gui/tooltip.usi.bin");
    ASSERT_GE(cache.size(), 4u);
    EXPECT_EQ(cache.substr(0, 4), Word(USI_File::kCacheVersion));
    // After the version word comes the type name of the root: a count of 6 and 12 bytes of
    // characters, 16 in all.
    EXPECT_EQ(cache.substr(4, 4 + 12), ArchiveString("Window"));
}

TEST_F(FileTest, TheCacheKeepsTheLayoutsOwnValuesUnderDebugSubstitutes)
{
    WriteTooltip();
    AddSwitch(u"-compileusi");
    // The flag swaps the picture name in the loaded tree, and the cache is written during that
    // same load. What is saved must still be the name from the layout, or a debug run would leave
    // the substitute in the cache for later normal runs.
    USI_Node::Debug_NoBitmap = 1;
    auto substituted = Own(Load("gui/tooltip.usi"));
    EXPECT_EQ(FileNarrow(Label(substituted.get(), 0)->m_FileName), FileNarrow(USI_Node::GetNoBitmapFileName()));
    USI_Node::Debug_NoBitmap = 0;
    RemoveSwitches();
    ForgetMasters();
    Remove("gui/tooltip.usi");
    auto cached = Own(Load("gui/tooltip.usi", 0));
    // Looks at the master, whose values came straight from the cache now that the text is gone.
    EXPECT_EQ(FileNarrow(Label(USI_File::FindMaster(MOS_FileName("gui/tooltip.usi")), 0)->m_FileName),
              "gui/picture/first.tga");
}

TEST_F(FileTest, TheCacheKeepsABitmapNodesOwnPictureUnderNoBitmap)
{
    // A window with a picture node of its own 6 x 4 picture; the substitute is 32 x 32.
    std::filesystem::create_directories(m_Folder / "gui" / "picture");
    // The two pictures differ in size, so the size of the stored picture later tells which file
    // was really loaded, not just which name is set.
    for (const auto& [leaf, w, h] : {std::tuple{"own", 6, 4}, std::tuple{"dbg_nobmp", 32, 32}})
    {
        const std::vector<PIG_Color::BGRA_U8> pixels(size_t(w * h), PIG_Color::BGRA_U8{0, 0, 255, 255});
        MOS_FileName picture((std::string("gui/picture/") + leaf + ".tga").c_str());
        ASSERT_EQ(PIG_PictureTGA::WriteData_BGRA8888(w, h, pixels.data(), picture, 1), 1);
    }
    // Backslashes are escaped twice, once for C++ and once for the layout text, so four here end
    // up as one in the file name.
    Write("gui/pic.usi",
          WindowText("[Child0]\n{\nType = \"Bitmap\"\n[Properties]\n{\nName_String = \"icon\"\n"
                     "FileName_String = \"gui\\\\picture\\\\own.tga\"\n"
                     "BitPerPixel_Enum = \"32\"\n}\n}\n"));
    // The layout has no texts, but the language file must still exist for the load to go through.
    Write("gui/en/pic.loc", TextsText({}));
    auto bitmap = [](USI_Node* root)
    { return USI_Node_Bitmap::DynamicCast(static_cast<USI_Node_Group*>(root)->GetChild(0)); };

    // The switches are read when the first node is made; the node log keeps the test's log
    // switches rather than reading the command line's.
    ASSERT_EQ(USI_Node::GetNodeCount(), 0);
    USI_Node::GetStaticClass()->Class_ReadLogSwitch();
    AddSwitch(u"-compileusi");
    AddSwitch(u"-usi_nobmp");
    auto substituted = Own(Load("gui/pic.usi"));
    EXPECT_EQ(USI_Node::Debug_NoBitmap, 1);
    ASSERT_NE(bitmap(substituted.get()), nullptr);
    EXPECT_EQ(FileNarrow(bitmap(substituted.get())->FileName), "gui\\picture\\dbg_nobmp.tga");
    EXPECT_EQ(bitmap(substituted.get())->Storage.GetPictureSize(), (PIG_Point{32, 32}));
    USI_Node::Debug_NoBitmap = 0;
    RemoveSwitches();
    // The tree is dropped along with the masters, so nothing built with the substitute is left
    // when the cache is read back.
    substituted.reset();
    ForgetMasters();

    // A normal run reads the cache (the text is gone) and shows the layout's own picture.
    Remove("gui/pic.usi");
    auto cached = Own(Load("gui/pic.usi"));
    ASSERT_NE(cached, nullptr);
    ASSERT_NE(bitmap(cached.get()), nullptr);
    EXPECT_EQ(FileNarrow(bitmap(cached.get())->FileName), "gui\\picture\\own.tga");
    EXPECT_EQ(bitmap(cached.get())->Storage.GetPictureSize(), (PIG_Point{6, 4}));
}

TEST_F(FileTest, AStaleCacheStopsNamingItsVersionAndSize)
{
    WriteTooltip();
    // Versions on both sides of the current 6 are refused: the number has to match exactly, and a
    // newer cache is no better than an older one.
    for (int32_t stale : {5, 7, 8})
    {
        SCOPED_TRACE(stale);
        // Two words make 8 bytes, the file size quoted in the message.
        Write("gui/tooltip.usi.bin", Word(stale) + Word(0));
        ExpectStop(
            [] { delete Load("gui/tooltip.usi"); }, u"USI_File::Load()",
            Wide("Binary file 'gui/tooltip.usi.bin' is out of date. Delete or recompile it. Version = " +
                 std::to_string(stale) + ", filesize = 8"));
    }
}

TEST_F(FileTest, TheCacheOpensWithTheVersionWordSix)
{
    CompileTooltip();
    const std::string cache = Read("gui/tooltip.usi.bin");
    ASSERT_GE(cache.size(), 4u);
    // A literal pins the number itself, where a comparison with kCacheVersion would follow a
    // changed constant. The length is given because the string holds zero bytes and would
    // otherwise end after the first character.
    EXPECT_EQ(cache.substr(0, 4), std::string("\x06\0\0\0", 4));
}

TEST_F(FileTest, DamagedCachesStopWithChecksAndFallBackToTheTextWithout)
{
    const std::string fromText = CompileTooltip();
    const std::string cache = Read("gui/tooltip.usi.bin");
    std::vector<std::pair<std::string, std::string>> damaged;
    // Cuts the cache at each length from 0 up to one byte short of the whole, so a read that runs
    // past the end has to be noticed at any field.
    for (size_t size = 0; size < cache.size(); ++size)
        damaged.push_back({"truncated to " + std::to_string(size), cache.substr(0, size)});
    const std::string version = Word(USI_File::kCacheVersion);
    // The count promises far more characters than the two that follow, so it has to be held
    // against the bytes left in the file.
    damaged.push_back({"string count beyond the file", version + Word(0x7FFFFFFF) + "Wi"});
    // The window's name, its fields and a child count far beyond the bytes left.
    damaged.push_back({"child count beyond the file", version + ArchiveString("Window") + ArchiveString("R") +
                                                          std::string(56, '\0') + Word(1000000) + Word(0)});
    for (const auto& [what, bytes] : damaged)
    {
        SCOPED_TRACE(what);
        Write("gui/tooltip.usi.bin", bytes);
        // Below four bytes no version can be read and the message says 0: a cut to 3 bytes reports
        // version 0 and size 3, a cut to 10 reports version 6 and size 10.
        const int32_t version = bytes.size() >= 4 ? USI_File::kCacheVersion : 0;
        ExpectStop(
            [] { delete Load("gui/tooltip.usi"); }, u"USI_File::Load()",
            Wide("Binary file 'gui/tooltip.usi.bin' is out of date. Delete or recompile it. Version = " +
                 std::to_string(version) + ", filesize = " + std::to_string(bytes.size())));
        m_Device->GarbageCollect();
        // With checks off the same damage is logged once, and the load goes on with the text,
        // giving the full tree and not the part read so far.
        MOS_CheckFlag = 0;
        {
            LogCapture log;
            auto tree = Own(Load("gui/tooltip.usi"));
            ASSERT_NE(tree, nullptr);
            EXPECT_EQ(Describe(tree.get()), fromText);
            int errors = 0;
            for (const std::string& line : log.m_Lines)
                if (line.find("is out of date") != std::string::npos) ++errors;
            EXPECT_EQ(errors, 1);
        }
        MOS_CheckFlag = 1;
        // The fallback load left a master behind. If it stayed, the next damaged cache would not
        // be opened at all.
        ForgetMasters();
    }
    // Without a text a damaged cache loads nothing.
    Remove("gui/tooltip.usi");
    MOS_CheckFlag = 0;
    // With neither a usable cache nor a text, the answer is null, which callers have to expect
    // when checks are off.
    EXPECT_EQ(Load("gui/tooltip.usi"), nullptr);
}

TEST_F(FileTest, UnknownRootTypesAndMissingSectionsStop)
{
    WriteTooltip();
    // The version is right, so reading gets past that check and fails only at the unknown type of
    // the root.
    Write("gui/tooltip.usi.bin", Word(USI_File::kCacheVersion) + ArchiveString("Blob"));
    // The device names the type it does not know.
    ExpectStop([] { delete Load("gui/tooltip.usi"); }, u"USI_Device::CreateObjectByName()",
               u"Invalid object type: Blob");
    // Without a device nothing can be made.
    delete m_Device;
    m_Device = nullptr;
    ExpectStop([] { delete Load("gui/tooltip.usi"); }, u"USI_File::Load()", u"Invalid class type");
    m_Device = new USI_Device();
    // The new device starts without the callback that makes the test's own node types, so it has
    // to be set again before further layouts are loaded.
    m_Device->m_CreateCallback = &CreateLayoutTestNode;
    // While a cache exists it is read first, and the broken texts below would not be reached.
    Remove("gui/tooltip.usi.bin");

    Write("gui/tooltip.usi", "[Other]\n{\n}\n");
    ExpectStopStarting([] { delete Load("gui/tooltip.usi"); }, u"DesFile Error",
                       "Section \"UIFile\" not found.");
    Write("gui/tooltip.usi", "[UIFile]\n{\n[Properties]\n{\n}\n}\n");
    ExpectStopStarting([] { delete Load("gui/tooltip.usi"); }, u"DesFile Error", "Data \"Type\" not found.");
    WriteTooltip();
    Write("gui/en/tooltip.loc", "[Other]\n{\n}\n");
    ExpectStopStarting([] { delete Load("gui/tooltip.usi"); }, u"DesFile Error",
                       "Section \"TextResource\" not found.");
    m_Device->GarbageCollect();
    // With checks off the loads answer null.
    MOS_CheckFlag = 0;
    // The layout itself is whole at this point and only the texts lack their section. That is
    // enough to fail the load as a whole: no tree with blank labels is handed out.
    EXPECT_EQ(Load("gui/tooltip.usi"), nullptr);
}

TEST_F(FileTest, TheTextsOfTheCurrentLanguageMustExist)
{
    WriteTooltip();
    USI_File::LanguageIndex = [] { return int32_t(1); };
    // The English file exists, but it does not stand in for the missing German one.
    ExpectStopStarting([] { delete Load("gui/tooltip.usi"); }, u"DES_File::Load()",
                       "Error loading file 'gui/de/tooltip.loc'");
    Write("gui/de/tooltip.loc", TextsText({{7, "Eins"}}));
    auto tree = Own(Load("gui/tooltip.usi"));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(Std(Label(tree.get(), 0)->m_Text), u"Eins");
    // The German file has no entry for ID 8. A single missing text does not stop the load; the
    // label shows a visible marker instead.
    EXPECT_EQ(Std(Label(tree.get(), 1)->m_Text), u"???MissingText???");
}

TEST_F(FileTest, ACacheIsWrittenIntoTheFileSystemForALayoutInAPack)
{
    std::vector<PackItem> items = {{"gui/kit/p.usi", Bytes(LayoutText({{"packed", 1}}))},
                                   {"gui/kit/en/p.loc", Bytes(TextsText({{1, "from the pack"}}))}};
    const std::vector<uint8_t> pack = Pack_Build(items, PackOptions());
    {
        std::ofstream out(m_Folder / "test.big", std::ios::binary);
        out.write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
    }
    auto* depot = new MOS_PackFile::Depot(MOS_FileName((m_Folder / "test.big").string().c_str()), 0x22);
    ASSERT_TRUE(depot->Depot_IsOpen());
    ASSERT_TRUE(MOS_PackFile::GetInstance().PackFile_AddDepot(depot));
    AddSwitch(u"-compileusi");
    auto tree = Own(Load("gui/kit/p.usi"));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(Std(Label(tree.get(), 0)->m_Text), u"from the pack");
    // The layout lies in the pack, but its cache is written as a loose file under the same
    // relative path, as a layout on disk would have it.
    EXPECT_TRUE(Exists("gui/kit/p.usi.bin"));
    RemoveSwitches();
    ForgetMasters();
    // The pack is still mounted and keeps supplying the texts, so the loose cache and the packed
    // language file have to work together to give the same tree.
    auto cached = Own(Load("gui/kit/p.usi"));
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(Describe(cached.get()), Describe(tree.get()));
}

} // namespace
