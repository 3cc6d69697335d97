#include "data/des_data.h"

#include "data/des_file.h"
#include "des_test_util.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace
{
// Builds the words of a binary DES file.
class BinaryBuilder
{
public:
    BinaryBuilder& U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    BinaryBuilder& F32(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return U32(bits);
    }
    // A string with its terminating unit and the padding unit for even lengths.
    BinaryBuilder& Str(std::u16string_view s)
    {
        uint32_t n = uint32_t(s.size()) + 1 + (s.size() % 2 == 0 ? 1 : 0);
        U32(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            char16_t c = i < s.size() ? s[i] : 0;
            bytes.push_back(uint8_t(c));
            bytes.push_back(uint8_t(c >> 8));
        }
        return *this;
    }
    std::vector<uint8_t> bytes;
};

// The worked example: ROOT with a section A holding the integer x = 1.
std::vector<uint8_t> Example(uint32_t sections = 2, uint32_t items = 1, uint32_t units = 10)
{
    BinaryBuilder b;
    b.U32(2).U32(sections).U32(items).U32(units);
    b.U32(1).Str(u"ROOT").U32(0);
    b.U32(1).Str(u"A").U32(1).Str(u"x").U32(1).U32(0).U32(0);
    b.U32(0);
    return b.bytes;
}

std::string Read(const std::vector<uint8_t>& bytes, const char16_t* name = u"t.des~")
{
    DES_Data data;
    if (!data.Data_ReadBinary(bytes.data(), bytes.size(), name))
    {
        std::string out;
        for (char16_t c : DES_View(data.Data_GetErrorText())) out += char(c);
        EXPECT_EQ(data.Data_GetRoot(), nullptr);
        return out;
    }
    return DesDump(&data);
}
} // namespace

TEST(DesBinary, WorkedExampleReadsLikeItsText)
{
    std::vector<uint8_t> bytes = Example();
    EXPECT_EQ(bytes.size(), 80u);
    EXPECT_EQ(Read(bytes), "ROOT{A{x:S32=1}}");

    DES_File file;
    DES_Section root;
    std::string text = "[A]\n{\nx = 1\n}\n";
    ASSERT_EQ(file.Load(reinterpret_cast<const uint8_t*>(text.data()), text.size(), u"t.des", &root, 0), 1);
    EXPECT_EQ(DesDump(file.File_GetData()), Read(bytes));
}

TEST(DesBinary, AllValueTypes)
{
    BinaryBuilder b;
    b.U32(2).U32(1).U32(6).U32(0);
    size_t unitsAt = b.bytes.size() - 4;
    b.U32(1).Str(u"");
    b.U32(1).Str(u"i").U32(uint32_t(-5));
    b.U32(2).Str(u"f").F32(1.5f);
    b.U32(3).Str(u"s").Str(u"text");
    b.U32(4).Str(u"v2").F32(1).F32(2);
    b.U32(5).Str(u"v3").F32(1).F32(2).F32(3);
    b.U32(6).Str(u"v4").F32(1).F32(2).F32(3).F32(4);
    b.U32(0).U32(0);
    uint32_t units = 2 + 2 + 2 + 2 + 6 + 4 + 4 + 4;
    std::memcpy(&b.bytes[unitsAt], &units, 4);
    EXPECT_EQ(Read(b.bytes), "{i:S32=-5;f:F32=1.5;s:STR=text;v2:V2=1,2;v3:V3=1,2,3;v4:V4=1,2,3,4}");
}

TEST(DesBinary, HeadersThatDoNotMatchTheRecords)
{
    struct Case
    {
        uint32_t sections, items, units;
        const char* expected;
    } cases[] = {
        {3, 1, 10, "File corrupt (sections invalid)"}, // over-announced
        {1, 1, 10, "File corrupt (sections invalid)"}, // under-announced
        {2, 2, 10, "File corrupt (nodes invalid)"},
        {2, 0, 10, "File corrupt (nodes invalid)"},
        {2, 1, 12, "File corrupt (strings invalid)"},
        {2, 1, 8, "File corrupt (strings invalid)"},
        {0, 1, 10, "File corrupt (sections invalid)"},
        {0x10000000, 1, 10, "File corrupt (sections invalid)"}, // more than the file can hold
        {2, 0xFFFFFFFF, 10, "File corrupt (nodes invalid)"},
        {2, 1, 0x7FFFFFFF, "File corrupt (strings invalid)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Read(Example(c.sections, c.items, c.units)), c.expected);
    }
}

TEST(DesBinary, EveryTruncationIsCorrupt)
{
    std::vector<uint8_t> bytes = Example();
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        SCOPED_TRACE(size);
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(size));
        std::string got = Read(cut);
        EXPECT_NE(got, "ROOT{A{x:S32=1}}");
        EXPECT_TRUE(got.rfind("File corrupt", 0) == 0 || got.rfind("Could not read file", 0) == 0) << got;
    }
}

TEST(DesBinary, MalformedRecords)
{
    // Version 1: the deprecated-file message names the version and the size.
    std::vector<uint8_t> v1 = Example();
    v1[0] = 1;
    DES_Data data;
    EXPECT_EQ(data.Data_ReadBinary(v1.data(), v1.size(), u"old.des~"), 0);
    EXPECT_EQ(data.Data_GetErrorWhere(), u"DES_Data::LoadBinary: Deprecated binary DES file: old.des~");
    EXPECT_EQ(data.Data_GetErrorText(), u"Deprecated binary DES file. Version = 1, filesize = 80");

    BinaryBuilder noRoot;
    noRoot.U32(2).U32(1).U32(0).U32(2).U32(0).U32(0).U32(0).U32(0);
    EXPECT_EQ(Read(noRoot.bytes), "File corrupt (no root section)");

    BinaryBuilder open;
    open.U32(2).U32(1).U32(0).U32(2).U32(1).U32(2).U32(0x00420041).U32(0).U32(0);
    EXPECT_EQ(Read(open.bytes), "File corrupt (string not terminated)");

    BinaryBuilder emptyCount;
    emptyCount.U32(2).U32(1).U32(0).U32(2).U32(1).U32(0).U32(0).U32(0).U32(0);
    EXPECT_EQ(Read(emptyCount.bytes), "File corrupt (string not terminated)");

    BinaryBuilder empty;
    empty.U32(2).U32(1).U32(0).U32(2).U32(1).Str(u"").U32(0).U32(0);
    EXPECT_EQ(Read(empty.bytes), "{}");

    // Nesting beyond the limit is refused, not followed down the stack.
    BinaryBuilder deep;
    const uint32_t levels = DES_Data::MAX_SECTION_DEPTH + 2;
    deep.U32(2).U32(levels).U32(0).U32(2 * levels);
    for (uint32_t i = 0; i < levels; ++i) deep.U32(1).Str(u"a").U32(0);
    for (uint32_t i = 0; i < levels; ++i) deep.U32(0);
    EXPECT_EQ(Read(deep.bytes), "File corrupt (sections nested too deeply)");
}

TEST(DesBinary, LoadFromFile)
{
    DesTempDir dir;
    std::vector<uint8_t> bytes = Example();
    std::ofstream(dir.Path("a.des~"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    DES_Data data;
    ASSERT_EQ(data.LoadBinary(dir.File("a.des~")), 1);
    EXPECT_EQ(DesDump(&data), "ROOT{A{x:S32=1}}");
    DES_Data missing;
    EXPECT_EQ(missing.LoadBinary(dir.File("none.des~")), 0);
    EXPECT_EQ(missing.Data_GetErrorWhere(), u"DES_Data::LoadBinary()");
    EXPECT_EQ(missing.Data_GetErrorText(), u"Could not read file: " + dir.File("none.des~"));
}

TEST(DesModel, BuildOperations)
{
    DES_Data data;
    EXPECT_EQ(data.Data_GetRoot(), nullptr);
    data.Data_AddS32(u"lost", 1); // no section yet: nothing is added
    data.Data_CloseSection();
    EXPECT_EQ(data.Data_GetRoot(), nullptr);

    data.Data_OpenSection(u"a");
    data.Data_AddS32(u"x", 1);
    data.Data_CloseSection();
    data.Data_CloseSection(); // at the root: stays there
    EXPECT_EQ(data.Data_GetCurrentSection(), data.Data_GetRoot());
    data.Data_OpenSection(u"a");
    float v[4] = {1, 2, 3, 4};
    data.Data_AddVector4(u"v", v);
    data.Data_AddString(u"s", u"t");
    data.Data_CloseSection();
    // Long texts and many records spread over several chunks.
    std::u16string big(100000, u'z');
    data.Data_AddString(u"big", DES_Temp(big));
    for (int i = 0; i < 5000; ++i) data.Data_AddF32(u"f", float(i));
    std::string dump = DesDump(&data);
    EXPECT_EQ(dump.substr(0, 48), "ROOT{big:STR=zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz");
    EXPECT_NE(dump.find(";f:F32=4999;a{x:S32=1};a{v:V4=1,2,3,4;s:STR=t}}"), std::string::npos);
}

namespace
{
// The binary form of a document, as the format lays it out.
struct BinaryWriter
{
    BinaryBuilder body;
    uint32_t sections = 0, items = 0, units = 0;

    void Str(const char16_t* s)
    {
        std::u16string_view v(s);
        body.Str(v);
        units += uint32_t(v.size()) + 1 + (v.size() % 2 == 0 ? 1 : 0);
    }
    void Section(const DES_Data::SectionNode* s)
    {
        ++sections;
        body.U32(1);
        Str(s->name);
        for (const DES_Data::DataNode* d = s->firstData; d; d = d->next)
        {
            ++items;
            body.U32(uint32_t(d->type) + 1);
            Str(d->name);
            switch (d->type)
            {
            case DES_Data::DT_S32:
                body.U32(uint32_t(d->value.s32));
                break;
            case DES_Data::DT_F32:
                body.F32(d->value.f32);
                break;
            case DES_Data::DT_STRING:
                Str(d->value.string);
                break;
            default:
                for (int i = 0; i < d->type - DES_Data::DT_VECTOR2 + 2; ++i) body.F32(d->value.v[i]);
            }
        }
        body.U32(0);
        for (const DES_Data::SectionNode* c = s->firstChild; c; c = c->nextSibling) Section(c);
        body.U32(0);
    }
    std::vector<uint8_t> Bytes(const DES_Data& data)
    {
        Section(data.Data_GetRoot());
        BinaryBuilder head;
        head.U32(2).U32(sections).U32(items).U32(units);
        head.bytes.insert(head.bytes.end(), body.bytes.begin(), body.bytes.end());
        return head.bytes;
    }
};
} // namespace

TEST(DesBinary, RoundTripOfGeneratedDocuments)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 30; ++round)
    {
        SCOPED_TRACE(round);
        DES_Data data;
        int depth = 0;
        for (int step = 0; step < 200; ++step)
        {
            std::u16string name(1 + rng() % 7, u'a');
            for (char16_t& c : name) c = char16_t(u'a' + rng() % 26 + (rng() % 5 == 0 ? 0x3B0 : 0));
            int what = int(rng() % 9);
            float v[4] = {float(rng() % 1000) / 8.0f, -1.5f, 1e30f, -0.0f};
            if (depth == 0 || what == 0)
            {
                data.Data_OpenSection(DES_Temp(name));
                ++depth;
            }
            else if (what == 1)
            {
                data.Data_CloseSection();
                --depth;
            }
            else if (what == 2)
                data.Data_AddS32(DES_Temp(name), int32_t(rng()));
            else if (what == 3)
                data.Data_AddF32(DES_Temp(name), v[0]);
            else if (what == 4)
                data.Data_AddVector2(DES_Temp(name), v);
            else if (what == 5)
                data.Data_AddVector3(DES_Temp(name), v);
            else if (what == 6)
                data.Data_AddVector4(DES_Temp(name), v);
            else
                data.Data_AddString(DES_Temp(name), DES_Temp(name + name.substr(0, rng() % 3)));
        }
        std::vector<uint8_t> bytes = BinaryWriter().Bytes(data);
        DES_Data back;
        ASSERT_EQ(back.Data_ReadBinary(bytes.data(), bytes.size(), u"gen.des~"), 1)
            << DesNarrow(back.Data_GetErrorText().StringMemory_GetText());
        EXPECT_EQ(DesDump(&back), DesDump(&data));
        // Any cut of the file is refused.
        size_t cut = rng() % bytes.size();
        EXPECT_EQ(back.Data_ReadBinary(bytes.data(), cut, u"gen.des~"), 0);
        EXPECT_EQ(back.Data_GetRoot(), nullptr);
    }
}
