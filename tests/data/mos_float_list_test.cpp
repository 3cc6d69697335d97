/*
 * Checks how colours, vectors and lists of floats are read from and written to JSON and DES
 * documents. The reads share one set of answers: 1 when nothing usable is found, 2 when the stored
 * numbers equal those already held, 3 when something changed. That is why several tests read the
 * same name twice and expect 3, then 2. The DES test writes a real file, closes it and loads it
 * again.
 */
#include "data/des_file.h"
#include "data/des_writer.h"
#include "data/jsn_json.h"
#include "data/mos_float_list.h"
#include "data/mos_member_visitors.h"
#include "des_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Loads DES text from memory; the file keeps the document.
DES_Section LoadDes(DES_File& file, const std::string& text)
{
    DES_Section root;
    // EXPECT and not ASSERT, since ASSERT needs a function that returns void; after a failed load
    // the section is still returned.
    EXPECT_EQ(file.Load(reinterpret_cast<const uint8_t*>(text.data()), text.size(), u"mem.des", &root, 0), 1);
    return root;
}
} // namespace

TEST(MosFloatList, JsonColorsAreClamped)
{
    JSN_Section root;
    const float stored[4] = {0.5f, 2e38f, -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
    root.Section_LookupArray(u"c", 1)->Array_SetFloats(stored, 4);
    float color[4] = {0, 0, 0, 0};
    // Only 0.5 lies within the bounds. 2e38 falls to the upper one, minus infinity rises to the
    // lower one, and NaN, which compares with nothing, ends at the lower one too.
    EXPECT_EQ(root.Node_ReadColor4(u"c", color), 3);
    EXPECT_EQ(color[0], 0.5f);
    EXPECT_EQ(color[1], MOS_COLOR_BOUND);
    EXPECT_EQ(color[2], -MOS_COLOR_BOUND);
    EXPECT_EQ(color[3], -MOS_COLOR_BOUND);
    uint32_t bits;
    // The bits pin the bound exactly: exponent field 249 with all fraction bits set is the largest
    // float below 2^123, about 1.06e37.
    std::memcpy(&bits, &color[1], 4);
    EXPECT_EQ(bits, 0x7CFFFFFFu);

    // Equal components: 2 and the colour is left alone.
    const float same[3] = {1.0f, 2.0f, 3.0f};
    root.Section_LookupArray(u"s", 1)->Array_SetFloats(same, 3);
    float color3[3] = {1.0f, 2.0f, 3.0f};
    EXPECT_EQ(root.Node_ReadColor3(u"s", color3), 2);
    EXPECT_EQ(root.Node_ReadColor3(u"missing", color3), 1);
}

TEST(MosFloatList, JsonListsReadAndWrite)
{
    JSN_Section root;
    const float two[2] = {7.0f, 8.0f};
    root.Section_LookupArray(u"short", 1)->Array_SetFloats(two, 2);
    root.Section_GetValue(u"value", 1);
    float v[4] = {7.0f, 1.0f, 2.0f, 3.0f};
    // Two stored numbers for four places: v[0] is 7 already, v[1] goes from 1 to 8, and the places
    // past the stored ones keep their values.
    EXPECT_EQ(root.Node_ReadFloatList(u"short", MOS_FloatList{v, v, 4}), 3);
    EXPECT_EQ(v[1], 8.0f);
    EXPECT_EQ(v[2], 2.0f);
    EXPECT_EQ(root.Node_ReadFloatList(u"value", MOS_FloatList{v, v, 4}), 1);

    // An empty list answers 0 but still leaves an empty array under its name. Lists that are only
    // written pass null as the second pointer; those that are read pass their array twice.
    EXPECT_EQ(root.Node_WriteFloatList(u"empty", MOS_FloatList{v, nullptr, 0}), 0);
    ASSERT_NE(root.Section_LookupArray(u"empty", 0), nullptr);
    EXPECT_EQ(root.Section_LookupArray(u"empty", 0)->Node_GetCount(), 0);

    // Arrays are addressed by element index.
    JSN_Array* outer = root.Section_LookupArray(u"outer", 1);
    MAT_Vector3 pos{1.0f, 2.0f, 3.0f};
    // Index 1 is written into an array that has no element 0 yet.
    EXPECT_EQ(MOS_MemberAdapter_WriteJsonVector3(outer, u"1", &pos), 2);
    MAT_Vector3 back{0, 0, 0};
    EXPECT_EQ(MOS_MemberAdapter_ReadJsonVector3(outer, u"1", &back), 3);
    EXPECT_EQ(back.z, 3.0f);
    EXPECT_EQ(MOS_MemberAdapter_ReadJsonVector3(outer, u"1", &back), 2);
}

TEST(MosFloatList, DesListsReadAndWrite)
{
    DesTempDir dir;
    DES_Writer writer;
    ASSERT_EQ(writer.Writer_Open(dir.File("f.des"), 0, 0), 1);
    ASSERT_EQ(writer.Writer_BeginSection(u"s"), 1);
    const MAT_Vector2 v2{0.5f, -1.0f};
    EXPECT_EQ(MOS_MemberAdapter_WriteDesVector2(writer, u"v2", &v2), 2);
    const float color[4] = {1, 0, 0, 1};
    EXPECT_EQ(writer.Writer_WriteColor4(u"c", color), 2);
    const float five[5] = {1, 2, 3, 4, 5};
    // The list becomes a section of its own with the items #0 to #4, which is how the single item
    // is fetched below.
    EXPECT_EQ(writer.Writer_WriteFloatList(u"list", MOS_FloatList{five, nullptr, 5}), 2);
    // The file has to be closed before it is loaded again.
    ASSERT_EQ(writer.Writer_Close(), 1);

    DES_File file;
    DES_Section top;
    ASSERT_EQ(file.Load(dir.File("f.des"), &top, 0, 1), 1);
    DES_Section root;
    ASSERT_EQ(top.Section_FindSection(u"s", root, 0), 1);
    DES_Section list;
    ASSERT_EQ(root.Section_FindSection(u"list", list, 0), 1);
    float item = 0;
    EXPECT_EQ(list.Section_GetF32(u"#4", item, 0), 1);
    EXPECT_EQ(item, 5.0f);
    float back[5] = {};
    EXPECT_EQ(root.Section_ReadFloatList(u"list", MOS_FloatList{back, back, 5}), 3);
    EXPECT_EQ(back[4], 5.0f);
    EXPECT_EQ(root.Section_ReadFloatList(u"list", MOS_FloatList{back, back, 5}), 2);
    MAT_Vector2 r2{0, 0};
    EXPECT_EQ(MOS_MemberAdapter_ReadDesVector2(root, u"v2", &r2), 3);
    EXPECT_EQ(r2.y, -1.0f);
    float c[4] = {1, 0, 0, 1};
    EXPECT_EQ(root.Section_ReadColor4(u"c", c), 2);
    EXPECT_EQ(root.Section_ReadFloatList(u"nothing", MOS_FloatList{back, back, 5}), 1);
    // A section bound to no document answers 2, unlike a missing name in a loaded one, which
    // answers 1.
    DES_Section unset;
    EXPECT_EQ(unset.Section_ReadColor3(u"c", c), 2);

    // A list section holding fewer items than the count.
    DES_File partial;
    DES_Section proot = LoadDes(partial, "[list]\n{\n#0 = 1.0\n#1 = 2.0\n}\n");
    float few[5] = {1, 2, 0, 0, 0};
    // Both stored items equal what few holds, yet the answer is 3: a list shorter than the count
    // is reported as a change.
    EXPECT_EQ(proot.Section_ReadFloatList(u"list", MOS_FloatList{few, few, 5}), 3);
}
