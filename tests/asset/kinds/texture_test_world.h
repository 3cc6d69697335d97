// The texture tests' world: the asset world with the real texture class as its texture template, the
// texture manager under the asset controller, and a drawing device on Mesa. Pictures are written by the
// real writers, optionally put into the real data envelope.
#pragma once

#include "asset/asset_test_world.h"
#include "asset/kinds/sga_texture.h"
#include "asset/kinds/sga_texture_manager.h"
#include "files/mos_file_crypt.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/picture_test_util.h"
#include "render/render_drawing.h"
#include "support/dds_header.h"

// The bytes of a w x h picture of the format (1 TGA, 2 PNG, 3 JPEG) whose pixel (x, y), top row first,
// is given by pixel.
template <class F> std::vector<uint8_t> TextureTestPicture(int32_t format, int32_t w, int32_t h, F pixel)
{
    PIG_Bitmap32 bitmap;
    bitmap.Reconstruct(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) bitmap.Bitmap_At(x, y) = pixel(x, y);
    TempFolder folder;
    const char* extension = format == 1 ? "p.tga" : format == 2 ? "p.png" : "p.jpg";
    EXPECT_EQ(PIG_SaveBitmapAs(format, folder.Name(extension), w, h, bitmap.Bitmap_GetPixels(), 1, 95), 1);
    return folder.Read(extension);
}

inline std::vector<uint8_t> TextureTestOpaquePicture(int32_t format, int32_t w, int32_t h)
{
    return TextureTestPicture(format, w, h, [](int32_t x, int32_t y)
                              { return PIG_Color::BGRA_U8{uint8_t(x * 3), uint8_t(y * 5), 200, 255}; });
}

// A 4 x 4 DXT1 file of one mip level.
inline std::vector<uint8_t> TextureTestDds()
{
    std::vector<uint8_t> file = dds_test::DdsHeader(4, 4, "DXT1", 0, false, 1);
    const uint8_t block[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0}; // red
    file.insert(file.end(), block, block + 8);
    return file;
}

inline std::vector<uint8_t> TextureTestEnvelope(std::vector<uint8_t> bytes)
{
    EXPECT_EQ(MOS_FileCrypt::FileCrypt_Encrypt(bytes, 1), 1);
    return bytes;
}

class TextureWorld : public AssetWorld, public render_test::DrawingDevice
{
protected:
    TextureWorld()
    {
        m_Factory.Factory_RegisterClass<SGA_Texture>();
        m_Factory.Factory_RegisterClass<SGA_TextureManager>();
        m_ExtraControllerRecords = AssetTestRecord(3, "SGA_TextureManager", "texturemanager");
    }
    void SetUp() override
    {
        AssetWorld::SetUp();
        if (HasFatalFailure()) return;
        m_Switches.m_Values["-SGA_Texture"] = "w,e";
        // The real texture class in place of the test kind.
        DAB_Node* templates = Root()->Node_GetChildByPath(MOS_StringTemp(u"asset.template"), 0);
        ASSERT_NE(templates, nullptr);
        DAB_Node* old = templates->Node_GetChild(MOS_StringTemp(u"texture"), 0);
        ASSERT_NE(old, nullptr);
        m_Factory.Factory_DeleteNode(&old, 0, 1);
        Add(templates, u"SGA_Texture", u"texture");
        Open(32, 32);
    }
    void TearDown() override
    {
        Close();
        AssetWorld::TearDown();
    }
    SGA_TextureManager* Manager() { return m_Controller->AssetController_GetTextureManager(); }
};
