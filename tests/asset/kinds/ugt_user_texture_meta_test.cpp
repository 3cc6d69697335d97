/*
 * Checks how the JSON description of a user texture is read, layered over several texts and
 * written back, and how one texture entry builds its render texture. The JSON tests put texts into
 * numbered slots with Meta_SetText and then look at the fields the update leaves, so reading and
 * merging are tested through the same call. Two tests parse the written JSON again and look at
 * single members of it. The last test works on a single Texture without a meta and needs a render
 * device, which it creates first.
 */
#include "asset/kinds/ugt_user_texture_meta.h"

#include "data/jsn_json.h"
#include "render/dre_resource_manager.h"
#include "render/dre_texture.h"
#include "render/render_painter.h"
#include "support/narrow.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using Text = MOS_StringT<24, 1>;
using Meta = UGT_UserTextureMeta;

Text UgtTestText(const std::string& text)
{
    Text out;
    // The cast through uint8_t keeps a byte such as 0xE9 at 0x00E9, where a signed char would
    // widen to 0xFFE9. Nothing is decoded, so a multi-byte UTF-8 character would arrive as several
    // units.
    for (char c : text) out.StringT_AppendChar(char16_t(uint8_t(c)));
    return out;
}

// A meta whose text 0 is the JSON, updated.
void UgtTestLoad(Meta& meta, const std::string& json)
{
    // The Writing test loads the same meta twice and expects plain defaults the second time, so
    // nothing of an earlier load may remain.
    meta.UserTextureMeta_Reset();
    meta.Meta_SetText(0, UgtTestText(json), false);
}

// The write must report 1 even when there is nothing to write: a meta without a document passes
// here and gives an empty string.
std::string UgtTestWrite(const Meta& meta)
{
    Text out;
    EXPECT_EQ(meta.UserTextureMeta_WriteJson(out), 1);
    return Narrow(out);
}
} // namespace

TEST(UserTextureMeta, ReadsTheSection)
{
    struct Case
    {
        const char* json;
        int prev1, prev2, mipMin, mipMax;
        int r, g, b, a;
        bool approved;
        int maxUploads;
    };
    // The mip range depends on the preview: the maximum is 9 without one and 8 with one, and the
    // minimum lies one below, at 8 or 7. With "mipmapmax" 0 the minimum is still 1, so it can lie
    // above the maximum. Tint values keep their low byte, 300 - 256 = 44, and once "col" is given,
    // its missing or text entries become 0 instead of the default 255.
    const Case cases[] = {
        {R"({"ugt":{"prev":"12,3"}})", 12, 3, 7, 8, 255, 255, 255, 0, true, 1},
        {R"({"ugt":{}})", -1, -1, 8, 9, 255, 255, 255, 0, true, 1},
        {R"({"ugt":{"prev":5}})", -1, -1, 8, 9, 255, 255, 255, 0, true, 1},
        {R"({"ugt":{"prev":" -x-4,7"}})", -4, 7, 8, 9, 255, 255, 255, 0, true, 1},
        {R"({"ugt":{"col":[300,10]}})", -1, -1, 8, 9, 44, 10, 0, 0, true, 1},
        {R"({"ugt":{"col":[1,true,"x",2]}})", -1, -1, 8, 9, 1, 1, 0, 2, true, 1},
        {R"({"ugt":{"approved":0,"maxups":4}})", -1, -1, 8, 9, 255, 255, 255, 0, false, 4},
        {R"({"ugt":{"approved":false,"maxups":true}})", -1, -1, 8, 9, 255, 255, 255, 0, false, 1},
        {R"({"ugt":{"approved":"no","maxups":"7"}})", -1, -1, 8, 9, 255, 255, 255, 0, true, 1},
        {R"({"ugt":{"mipmapmax":0}})", -1, -1, 1, 0, 255, 255, 255, 0, true, 1},
        {R"({"ugt":{"mipmapmax":6,"mipmapmin":true}})", -1, -1, 1, 6, 255, 255, 255, 0, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        Meta meta;
        UgtTestLoad(meta, c.json);
        EXPECT_EQ(meta.UserTextureMeta_IsLoaded(), 1);
        EXPECT_EQ(meta.m_PreviewFirst, c.prev1);
        EXPECT_EQ(meta.m_PreviewSecond, c.prev2);
        EXPECT_EQ(meta.m_MipMapMin, c.mipMin);
        EXPECT_EQ(meta.m_MipMapMax, c.mipMax);
        // The tint is stored blue first while "col" lists red first, hence the crossed indices.
        EXPECT_EQ(meta.m_Tint[2], c.r);
        EXPECT_EQ(meta.m_Tint[1], c.g);
        EXPECT_EQ(meta.m_Tint[0], c.b);
        EXPECT_EQ(meta.m_Tint[3], c.a);
        EXPECT_EQ(meta.UserTextureMeta_IsApproved(), c.approved);
        EXPECT_EQ(meta.m_MaxUploads, c.maxUploads);
    }
}

TEST(UserTextureMeta, TexturesAndTheTvFlag)
{
    Meta meta;
    UgtTestLoad(meta, R"({"ugt":{"tex":["5,7,0,pngc,9","","1,2",4],"tv":17}})");
    // The last entry is a number, not a text, yet it still takes a place in the list.
    ASSERT_EQ(meta.m_Textures.size(), 4u);
    const auto& t = meta.m_Textures;
    EXPECT_EQ(t[0].m_First, 5);
    EXPECT_EQ(t[0].m_Second, 7);
    EXPECT_EQ(t[0].m_UploadCount, 0);
    EXPECT_EQ(Narrow(t[0].m_Extension), "pngc");
    EXPECT_EQ(t[0].m_Fifth, 9);
    EXPECT_EQ(Narrow(t[1].m_Extension), "pngc"); // empty text: as reset
    EXPECT_EQ(t[1].m_First, -1);
    EXPECT_EQ(t[2].m_Second, 2);
    // Fields that the short text does not reach stay at -1, but its extension is cleared, unlike
    // after the empty text.
    EXPECT_EQ(t[2].m_UploadCount, -1);
    EXPECT_EQ(Narrow(t[2].m_Extension), ""); // no extension field
    EXPECT_EQ(meta.UserTextureMeta_GetTvFlag(), 1);

    Text out;
    t[0].Texture_ToText(out);
    // The fifth field is read but not written, so the 9 is lost on the way back.
    EXPECT_EQ(Narrow(out), "5,7,0,pngc");
    // The output still holds the previous text here; a texture without an extension has to empty
    // it, not leave it alone.
    t[2].Texture_ToText(out);
    EXPECT_EQ(Narrow(out), "");
    // The name joins the first three fields and the number passed in; an extension given by the
    // caller replaces the texture's own.
    t[0].Texture_GetFileName(out, 2, Text());
    EXPECT_EQ(Narrow(out), "5-7-0-2.pngc");
    t[0].Texture_GetFileName(out, 3, Text(u"png"));
    EXPECT_EQ(Narrow(out), "5-7-0-3.png");
    t[2].Texture_GetFileName(out, 1, Text());
    EXPECT_EQ(Narrow(out), "");
    EXPECT_EQ(Narrow(Meta::UserTextureMeta_MakePreviewFileName(12, 3)), "12-3.png");
    EXPECT_EQ(Narrow(Meta::UserTextureMeta_MakePreviewFileName(-1, 3)), "");

    Meta small;
    // Must differ from the 17 above: the neighbouring value 16 leaves the flag at 0.
    UgtTestLoad(small, R"({"ugt":{"tv":16}})");
    EXPECT_EQ(small.UserTextureMeta_GetTvFlag(), 0);
}

TEST(UserTextureMeta, TwoChangesGiveOneTextureList)
{
    Meta meta;
    meta.Meta_SetText(0, UgtTestText(R"({"ugt":{"tex":["1,2,0,pngc","3,4,0,pngc"]}})"), false);
    meta.Meta_SetText(1, UgtTestText(R"({"other":1})"), false);
    // The second change evaluates text 0 again, so the list has to be replaced; appending would
    // give 4 entries.
    EXPECT_EQ(meta.m_Textures.size(), 2u);
    // No change: no work, the same list.
    EXPECT_EQ(meta.Meta_SetText(1, UgtTestText(R"({"other":1})"), false), 0);
    EXPECT_EQ(meta.m_Textures.size(), 2u);
    Text out;
    meta.UserTextureMeta_WriteJson(out);
    JSN_Json written;
    ASSERT_TRUE(written.Json_ReadFromString(JSN_ToView(out), 0));
    EXPECT_EQ(written.Section_GetSection(u"ugt", 0)->Section_LookupArray(u"tex", 0)->Node_GetCount(), 2);
}

TEST(UserTextureMeta, LayersAndTheTextThreeRule)
{
    // A valid preview in text 3 sets the maximum to 8, even over the 4 from text 0, unless text 3
    // names its own maximum. A preview with a negative number, as in "-1,2", does not count, and
    // the 4 stays.
    const struct
    {
        const char* text0;
        const char* text3;
        int mipMax;
    } cases[] = {
        {R"({"ugt":{"mipmapmax":4}})", R"({"ugt":{"prev":"1,2"}})", 8},
        {R"({"ugt":{"mipmapmax":4}})", R"({"ugt":{"prev":"1,2","mipmapmax":4}})", 4},
        {R"({"ugt":{"mipmapmax":4}})", R"({"ugt":{"prev":"-1,2"}})", 4},
        {R"({"ugt":{}})", R"({"ugt":{"prev":"1,2"}})", 8}, // the default with a preview
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text3);
        Meta meta;
        meta.Meta_SetText(0, UgtTestText(c.text0), false);
        meta.Meta_SetText(3, UgtTestText(c.text3), false);
        EXPECT_EQ(meta.m_MipMapMax, c.mipMax);
    }

    // Later texts win member by member; broken texts add nothing.
    Meta meta;
    meta.Meta_SetText(0, UgtTestText(R"({"ugt":{"maxups":2,"tv":3}})"), false);
    meta.Meta_SetText(1, UgtTestText("{broken"), false);
    meta.Meta_SetText(4, UgtTestText(R"({"ugt":{"maxups":5}})"), false);
    EXPECT_EQ(meta.m_MaxUploads, 5);
    // The exclusive set empties the other texts.
    meta.Meta_SetText(2, UgtTestText(R"({"ugt":{"maxups":3}})"), true);
    for (int i : {0, 1, 3, 4}) EXPECT_TRUE(meta.Meta_GetText(i).StringMemory_IsEmpty()) << i;
    // Text 4 asked for 5 and would win over text 2, so a 3 shows that its value went together with
    // its text.
    EXPECT_EQ(meta.m_MaxUploads, 3);
    EXPECT_TRUE(meta.Meta_GetText(7).StringMemory_IsEmpty());

    // No document at all: not loaded, nothing written.
    Meta none;
    EXPECT_EQ(none.Meta_SetText(0, UgtTestText("not json"), false), 0);
    EXPECT_EQ(none.UserTextureMeta_IsLoaded(), 0);
    EXPECT_EQ(UgtTestWrite(none), "");
    // A document without "ugt": not loaded, written unchanged.
    Meta plain;
    // The return value 0 also stands for an unchanged text, so it does not tell whether the
    // document was kept; the write below shows that it was.
    EXPECT_EQ(plain.Meta_SetText(0, UgtTestText(R"({"a":1})"), false), 0);
    EXPECT_EQ(UgtTestWrite(plain), R"({"a":1})");
}

TEST(UserTextureMeta, Writing)
{
    Meta meta;
    UgtTestLoad(meta, R"({"x":true,"ugt":{"prev":"12,3","col":[300,10,2,7],"approved":false,"tex":["5,7,0,pngc,9"],"tv":40}})");
    JSN_Json written;
    ASSERT_TRUE(written.Json_ReadFromString(JSN_ToView(UgtTestText(UgtTestWrite(meta))), 0));
    const JSN_Section* ugt = written.Section_GetSection(u"ugt", 0);
    ASSERT_NE(ugt, nullptr);
    std::vector<std::string> order;
    // Walking the members in sequence checks their order as well as their presence. It also shows
    // that "tv" is read but not written.
    for (auto* m = ugt->Section_GetFirst(); m; m = m->Connector_GetNext()) order.push_back(Narrow(m->ConnectorBase_GetName()));
    EXPECT_EQ(order, (std::vector<std::string>{"prev", "col", "maxups", "mipmapmin", "mipmapmax", "approved", "tex"}));
    EXPECT_EQ(Narrow(ugt->Section_GetStringOrDefault(u"prev", Text())), "12,3");
    float col[4] = {};
    EXPECT_EQ(const_cast<JSN_Section*>(ugt)->Section_LookupArray(u"col", 0)->Node_GetCount(), 4);
    (void)col;
    EXPECT_EQ(ugt->Section_GetInt(u"approved", 5, 1), 0);
    // The input names no mip limits; the values derived from the preview are written out as if
    // they had been given.
    EXPECT_EQ(ugt->Section_GetInt(u"mipmapmax", 0, 0), 8);
    EXPECT_EQ(ugt->Section_GetInt(u"mipmapmin", 0, 0), 7);
    JSN_Array* tex = const_cast<JSN_Section*>(ugt)->Section_LookupArray(u"tex", 0);
    ASSERT_EQ(tex->Node_GetCount(), 1);
    EXPECT_EQ(Narrow(JSN_Node::Node_AsValue(tex->Array_GetNode(0))->Value_GetString(Text())), "5,7,0,pngc");
    EXPECT_NE(written.Section_FindMember(u"x"), nullptr); // the rest of the document stays

    // Approved, no preview and no textures: no "approved", "-1,-1" and one reset texture.
    UgtTestLoad(meta, R"({"ugt":{}})");
    const std::string text = UgtTestWrite(meta);
    // Leaving the member out loses nothing, because a missing "approved" reads as approved.
    EXPECT_EQ(text.find("approved"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("prev":"-1,-1")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("col":[255,255,255,0])"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("tex":["-1,-1,-1,pngc"])"), std::string::npos) << text;
}

TEST(UserTextureMeta, UploadsLeft)
{
    const struct
    {
        const char* json;
        // A yes or no, not a number: with a count of 0 and a limit of 3 the answer is 1. A count
        // of 2 gives 0, since 2 + 1 reaches the limit. In the second case the first texture is at
        // that point, but the other, with count 1, still leaves room.
        int left;
    } cases[] = {{R"({"ugt":{"maxups":3,"tex":["1,1,0,pngc"]}})", 1},
                 {R"({"ugt":{"maxups":3,"tex":["1,1,2,pngc","1,1,1,pngc"]}})", 1},
                 {R"({"ugt":{"maxups":3,"tex":["1,1,2,pngc"]}})", 0},
                 {R"({"ugt":{"maxups":3,"approved":false,"tex":["1,1,0,pngc"]}})", 0},
                 {R"({"ugt":{"maxups":3,"tex":[]}})", 0},
                 {R"({"other":{}})", 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        Meta meta;
        UgtTestLoad(meta, c.json);
        EXPECT_EQ(meta.UserTextureMeta_HasUploadsLeft(), c.left);
    }
}

// A fixture of its own, so the JSON tests above run without a render device.
class UserTextureMetaGpu : public render_test::DeviceTest
{
};

TEST_F(UserTextureMetaGpu, SetBitmapBuildsTheTexture)
{
    Create();
    PIG_Bitmap32 picture;
    picture.Bitmap_ReconstructToSize(PIG_Point{8, 8});
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) picture.Bitmap_At(x, y) = PIG_Color::BGRA_U8{uint8_t(x * 30), uint8_t(y * 30), 9, 255};
    Meta::Texture texture;
    ASSERT_TRUE(texture.Texture_SetBitmap(&picture));
    DRE_Texture* first = texture.m_RenderTexture.Get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_Flags & 0x8000u, 0x8000u);
    // Comparing with the whole mask demands every bit of it; a test for non-zero would pass with a
    // single one.
    EXPECT_EQ(first->m_Flags & 0x71Fu, 0x71Fu);
    EXPECT_EQ(first->Texture_GetChainCount(), 1);
    EXPECT_EQ(texture.m_Picture.Bitmap_GetWidth(), 8);

    // The same size keeps the texture; another size makes a new one.
    ASSERT_TRUE(texture.Texture_SetBitmap(&picture));
    EXPECT_EQ(texture.m_RenderTexture.Get(), first);
    RTTI_Reference<DRE_Texture> former(first); // kept alive, so a new texture has another address
    PIG_Bitmap32 wide;
    // 16 x 4 has as many pixels as 8 x 8, so keeping the texture must depend on width and height,
    // not on the pixel count.
    wide.Bitmap_ReconstructToSize(PIG_Point{16, 4});
    ASSERT_TRUE(texture.Texture_SetBitmap(&wide));
    ASSERT_NE(texture.m_RenderTexture.Get(), nullptr);
    EXPECT_NE(texture.m_RenderTexture.Get(), first);
    EXPECT_EQ(texture.m_RenderTexture->m_Flags & 0x8000u, 0x8000u);
    EXPECT_EQ(texture.m_Picture.Bitmap_GetWidth(), 16);

    // Null resets.
    EXPECT_TRUE(texture.Texture_SetBitmap(nullptr));
    EXPECT_EQ(texture.m_RenderTexture.Get(), nullptr);
    EXPECT_EQ(texture.m_Picture.Bitmap_GetWidth(), 0);
}
