#include "data/des_file.h"

#include "base/mos_terminate.h"
#include "des_test_util.h"

#include <fstream>
#include <gtest/gtest.h>

namespace
{
class DesSectionTest : public ::testing::Test
{
protected:
    void Load(const std::string& text)
    {
        ASSERT_EQ(file.Load(reinterpret_cast<const uint8_t*>(text.data()), text.size(), u"mem.des", &root, 1),
                  1);
    }

    DES_File file;
    DES_Section root;
};

// The fatal stop's texts, or empty when it was not reached.
template <class F> std::string StopText(F&& f)
{
    std::string out;
    MOS_RecoveryPoint_Set();
    try
    {
        f();
    }
    catch (const MOS_TerminateException&)
    {
        out = DesNarrow(MOS_TerminateWhereText) + ": " + DesNarrow(MOS_TerminateMessageText);
    }
    MOS_RecoveryPoint_Clear();
    MOS_Terminate_ClearTexts();
    MOS_CheckFlag = 1;
    return out;
}
} // namespace

TEST_F(DesSectionTest, RingSearchAndFolding)
{
    Load("[S]\n{\na = 1\nSpeed = 2\nb = 3\na = 4\n\xDC"
         "bung = 5\n}\n");
    DES_Section s;
    ASSERT_EQ(root.Section_FindSection(u"s", s, 0), 1);
    EXPECT_EQ(DesNarrow(s.Section_GetName()), "S");

    int32_t v = 0;
    EXPECT_EQ(s.Section_GetS32(u"speed", v, 0), 1);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(s.dataIndex, 1);
    EXPECT_EQ(s.Section_GetS32(u"\x00FC"
                               u"bung",
                               v, 0),
              0);              // only A-Z fold
    EXPECT_EQ(s.dataIndex, 1); // a miss leaves the cursor

    // From Speed the ring finds the a after b: the second one.
    EXPECT_EQ(s.Section_GetS32(u"A", v, 0), 1);
    EXPECT_EQ(v, 4);
    EXPECT_EQ(s.dataIndex, 3);
    EXPECT_EQ(s.Section_GetS32(u"a", v, 0), 1); // found again at the cursor
    EXPECT_EQ(v, 4);
    EXPECT_EQ(s.Section_GetS32(u"b", v, 0), 1); // wraps to the head
    EXPECT_EQ(v, 3);
    EXPECT_EQ(s.dataIndex, 2);
    DES_Section fresh(s.section, &file);
    EXPECT_EQ(fresh.Section_GetS32(u"a", v, 0), 1);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(root.Section_FindSection(u"T", s, 0), 0);
}

TEST_F(DesSectionTest, TypedGetters)
{
    Load("[S]\n{\nf = 2.9\ng = -2.9\ni = 3\nbig = 5000000000.0\nneg = -1\nstr = \"txt\"\nv = 1,2,3\n"
         "[p]\n{\nx = 1\nz = 3\n}\n}\n");
    DES_Section s = root.Section_GetSubSection(u"S", 1, 0);
    int32_t i = 0;
    EXPECT_EQ(s.Section_GetS32(u"f", i, 0), 1);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(s.Section_GetS32(u"g", i, 0), 1);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(s.Section_GetS32(u"big", i, 0), 1);
    EXPECT_EQ(i, INT32_MIN);
    uint32_t u = 0;
    EXPECT_EQ(s.Section_GetU32(u"big", u, 0), 1);
    EXPECT_EQ(u, uint32_t(5000000000ull & 0xFFFFFFFFu));
    EXPECT_EQ(s.Section_GetU32(u"neg", u, 0), 1);
    EXPECT_EQ(u, 0xFFFFFFFFu);
    uint16_t u16 = 0;
    uint8_t u8 = 0;
    EXPECT_EQ(s.Section_GetU16(u"neg", u16, 0), 1);
    EXPECT_EQ(u16, 0xFFFF);
    EXPECT_EQ(s.Section_GetU8(u"i", u8, 0), 1);
    EXPECT_EQ(u8, 3);
    float f = 0;
    EXPECT_EQ(s.Section_GetF32(u"i", f, 0), 1);
    EXPECT_EQ(f, 3.0f);
    EXPECT_EQ(s.Section_GetF32(u"str", f, 0), 0);
    int32_t b = 7;
    EXPECT_EQ(s.Section_GetBool(u"f", b, 0), 0);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(s.Section_GetBool(u"i", b, 0), 1);
    EXPECT_EQ(b, 1);
    DES_String text;
    EXPECT_EQ(s.Section_GetString(u"str", text, 0), 1);
    EXPECT_EQ(text, u"txt");
    EXPECT_EQ(s.Section_GetString(u"i", text, 0), 0);

    float v[4] = {9, 9, 9, 9};
    EXPECT_EQ(s.Section_GetVector3(u"v", v, 0), 1);
    EXPECT_EQ(v[2], 3.0f);
    float p[3] = {9, 9, 9};
    EXPECT_EQ(s.Section_GetVector3(u"p", p, 0), 1);
    EXPECT_EQ(p[0], 1.0f);
    EXPECT_EQ(p[1], 9.0f);
    EXPECT_EQ(p[2], 3.0f);
    EXPECT_EQ(s.Section_GetVector2(u"v", v, 0), 0);
    EXPECT_EQ(s.Section_HasData(u"STR"), 1);
    EXPECT_EQ(s.Section_HasData(u"p"), 0);
}

TEST_F(DesSectionTest, MustExistStops)
{
    Load("[S]\n{\nf = 2.9\nv = 1,2,3\n}\n");
    DES_Section s = root.Section_GetSubSection(u"S", 1, 0);
    int32_t b = 0;
    float v[2];
    std::string where = "(Section: \"S\", File: \"mem.des\")";
    EXPECT_EQ(StopText([&] { s.Section_GetBool(u"f", b, 1); }),
              "DesFile Error: Data \"f\" has wrong type. " + where);
    EXPECT_EQ(StopText([&] { s.Section_GetBool(u"q", b, 1); }),
              "DesFile Error: Data \"q\" not found. " + where);
    EXPECT_EQ(StopText([&] { s.Section_GetVector2(u"v", v, 1); }),
              "DesFile Error: Section \"v\" not found. (Parent section: \"S\", File: \"mem.des\")");
    DES_Section out;
    EXPECT_EQ(StopText([&] { root.Section_FindSection(u"T", out, 1); }),
              "DesFile Error: Section \"T\" not found. (Parent section: \"ROOT\", File: \"mem.des\")");
}

TEST_F(DesSectionTest, IndexedNames)
{
    Load("[S]\n{\nd0 = 1\nd1 = 2\nd3 = 4\ns-1 = \"m\"\n[s0]\n{\n}\n[s1]\n{\n}\n[s2]\n{\n}\n}\n");
    DES_Section s = root.Section_GetSubSection(u"S", 1, 0);
    EXPECT_EQ(DES_Section::Section_MakeIndexedName(u"d", 12), u"d12");
    EXPECT_EQ(s.Section_GetNumOfIndexedData(u"d"), 2);
    EXPECT_EQ(s.Section_GetNumOfIndexedSections(u"s"), 3);
    int32_t v = 0;
    EXPECT_EQ(s.Section_GetIndexedS32(u"d", 3, v, 0), 1);
    EXPECT_EQ(v, 4);
    EXPECT_EQ(s.Section_HasIndexedData(u"d", 2), 0);
    DES_String text;
    EXPECT_EQ(s.Section_GetIndexedString(u"s", -1, text, 0), 1);
    EXPECT_EQ(text, u"m");
    DES_Section sub;
    EXPECT_EQ(s.Section_GetIndexedSection(u"s", 2, sub, 0), 1);
    EXPECT_EQ(DesNarrow(sub.Section_GetName()), "s2");
    // Fall back: the section itself when the sub-section is missing.
    EXPECT_EQ(s.Section_GetSubSection(u"none", 1, 0).section, s.section);
    EXPECT_FALSE(s.Section_GetSubSection(u"none", 0, 0).Section_IsValid());
}

TEST(DesFile, TextAndBinarySiblings)
{
    DesTempDir dir;
    std::ofstream(dir.Path("a.des"), std::ios::binary) << "[T]\n{\n}\n";
    DES_File file;
    DES_Section root;
    ASSERT_EQ(file.Load(dir.File("a.des"), &root, 0, 0), 1);
    EXPECT_EQ(DesDump(file.File_GetData()), "ROOT{T{}}");

    // The binary sibling: ROOT with a section B.
    const uint8_t bin[] = {2, 0, 0,   0, 2,   0, 0,   0, 0,   0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 6, 0,
                           0, 0, 'R', 0, 'O', 0, 'O', 0, 'T', 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                           2, 0, 0,   0, 'B', 0, 0,   0, 0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::ofstream(dir.Path("a.des~"), std::ios::binary).write(reinterpret_cast<const char*>(bin), sizeof bin);
    EXPECT_EQ(DES_File::File_ExistsAsDes(dir.File("a.des")), 1);
    ASSERT_EQ(file.Load(dir.File("a.des"), &root, 0, 0), 1);
    EXPECT_EQ(DesDump(file.File_GetData()), "ROOT{B{}}");
    EXPECT_EQ(file.File_GetFullName(), dir.File("a.des~"));
    ASSERT_EQ(file.Load(dir.File("a.des"), &root, 0, 1), 1);
    EXPECT_EQ(DesDump(file.File_GetData()), "ROOT{T{}}");
    ASSERT_EQ(file.Load(dir.File("a.des~"), &root, 0, 1), 1);
    EXPECT_EQ(DesDump(file.File_GetData()), "ROOT{B{}}");

    // Only the sibling: read also with prefer text.
    std::ofstream(dir.Path("b.des~"), std::ios::binary).write(reinterpret_cast<const char*>(bin), sizeof bin);
    ASSERT_EQ(file.Load(dir.File("b.des"), &root, 0, 1), 1);
    EXPECT_EQ(DesDump(file.File_GetData()), "ROOT{B{}}");

    // A damaged sibling fails the load without stopping when the caller can go on.
    std::ofstream(dir.Path("c.des~"), std::ios::binary).write(reinterpret_cast<const char*>(bin), 30);
    EXPECT_EQ(file.Load(dir.File("c.des"), &root, 0, 0), 0);
    EXPECT_EQ(file.File_GetData(), nullptr);
    EXPECT_EQ(file.File_GetRoot(root), 0);
    EXPECT_EQ(StopText([&] { file.Load(dir.File("c.des"), &root, 1, 0); }),
              "DES_Data::LoadBinary: File corrupt (sections invalid)");

    // Missing files.
    EXPECT_EQ(file.Load(dir.File("none.des")), 0);
    EXPECT_EQ(StopText([&] { file.Load(dir.File("none.des"), &root, 1, 1); }),
              "DES_File::Load(): Error loading file '" +
                  DesNarrow(dir.File("none.des").StringMemory_GetText()) + "': File not found.");
}

TEST(DesFile, MemoryLoadsAndDelimiters)
{
    DES_File file;
    DES_Section root;
    std::string bad = "[A]\n{\nx = \n}\n";
    EXPECT_EQ(file.Load(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), u"m.des", &root, 0), 0);
    EXPECT_EQ(
        StopText(
            [&] { file.Load(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), u"m.des", &root, 1); }),
        "DES_File::Load(): Error loading file 'm.des': Parse error: 'END_OF_LINE' detected in line 4.");
    EXPECT_EQ(file.Load(nullptr, 0, u"m.des", &root, 0), 0);
    EXPECT_EQ(StopText([&] { file.Load(nullptr, 0, u"m.des", &root, 1); }),
              "DES_File::Load(): Data pointer must not be NULL");

    file.File_SetStringDelimiters(1, u"<{", u"}>");
    file.File_SetStringDelimiters(1, u"<<", u">>");
    ASSERT_EQ(file.File_GetStringDelimiters().size(), 2u);
    std::string text = "[A]\n{\ns = <<a\"b>>\n}\n";
    ASSERT_EQ(file.Load(reinterpret_cast<const uint8_t*>(text.data()), text.size(), u"m.des", &root, 0), 1);
    EXPECT_EQ(DesDump(file.File_GetData()), "ROOT{A{s:STR=a\"b}}");
}
