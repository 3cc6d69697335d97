// Test helpers of the drawing classes: the programs of data.big read through the file layer with
// the pack as a depot, and a render device on a window of a chosen size.
#pragma once

#include "base/os_string_conversion.h"
#include "files/mos_file.h"
#include "files/mos_pack_file.h"
#include "port/gpu/gpu_device.h"
#include "render/dre_resource_manager.h"
#include "render/dre_texture.h"
#include "render/dx11_device.h"
#include "render/material/dob_transformation.h"
#include "support/data_big_depot.h"
#include "support/test_paths.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

namespace render_test
{

// Adds the build's data.big as a depot for the scope's lifetime.
class DataBigScope
{
public:
    DataBigScope()
    {
        m_Open = test_data_big::Mount();
        EXPECT_TRUE(m_Open) << TARVO_GENERATED_CONTENT << "/../data.big";
    }
    ~DataBigScope() { test_data_big::DeleteDepots(); }
    bool IsOpen() const { return m_Open; }

private:
    bool m_Open = false;
};

// Reads a program file whole through the file layer.
inline port::gpu::LoadStatus ReadPackedProgram(std::string_view fileName, std::vector<std::byte>& out)
{
    std::vector<uint8_t> bytes;
    if (!MOS_File::File_ReadContent(MOS_FileName(std::string(fileName).c_str()), bytes))
        return port::gpu::LoadStatus::Missing;
    out.resize(bytes.size());
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return port::gpu::LoadStatus::Loaded;
}

// A camera at the origin looking along +y with +z up, a quarter turn each way: 10 ahead, one unit
// is a tenth of half the screen.
inline void LookAlongY(DOB_Transformation& t)
{
    DOB_Frustum frustum;
    frustum.Frustum_SetPerspective({0, 0}, 1.5707964f, 1.5707964f, 1, 1, 0.1f, 100.0f, 1);
    t.Transformation_Reset();
    t.Transformation_SetProjection(frustum.m_Projection, 0.1f, 100.0f);
    t.Transformation_SetCameraCoordinateSystem(MAT_CoordinateSystem::GetStaticIdentity());
}

// A render device on a window of w x h pixels with data.big as a depot.
class DrawingDevice
{
public:
    void Open(int32_t w, int32_t h)
    {
        m_W = w, m_H = h;
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        m_Video = true;
        m_Window = SDL_CreateWindow("drawing", 0, 0, w, h, SDL_WINDOW_OPENGL);
        ASSERT_NE(m_Window, nullptr) << SDL_GetError();
        port::gpu::WindowHandle handle = m_Window;
        m_Device = std::make_unique<DX11_Device>(1024, 1024);
        ASSERT_EQ(m_Device->CreateDevice(1, handle, w, h, 0), 1);
        ASSERT_EQ(m_Device->ResizeDevice(1, handle, w, h, 0), 1);
        m_Pack = std::make_unique<DataBigScope>();
        ASSERT_TRUE(m_Pack->IsOpen());
    }
    void Close()
    {
        m_Pack.reset();
        m_Device.reset();
        if (m_Window) SDL_DestroyWindow(m_Window);
        m_Window = nullptr;
        if (m_Video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        m_Video = false;
    }

    int32_t m_W = 0, m_H = 0;
    bool m_Video = false;
    SDL_Window* m_Window = nullptr;
    std::unique_ptr<DX11_Device> m_Device;
    std::unique_ptr<DataBigScope> m_Pack;
};

// The drawing device as a test; read-backs by pixel with the top row first.
class DrawingTest : public ::testing::Test, public DrawingDevice
{
protected:
    void TearDown() override { Close(); }
    DRE_ResourceManager* Manager() const { return m_Device->Device_GetResourceManager(); }
    // A loaded texture of the manager's own, w x h opaque white.
    DRE_Texture* WhiteTexture(int32_t w, int32_t h)
    {
        PIG_Bitmap32 white;
        white.Reconstruct(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) white.Bitmap_At(x, y) = {255, 255, 255, 255};
        DRE_Texture* texture = Manager()->ResourceManager_GetTexture(MOS_StringT<24, 1>(), 0);
        texture->m_Flags = uint32_t(DRE_Texture::SOURCE_BITMAP) << 8;
        texture->Texture_AllocateMipMapChains(1);
        EXPECT_EQ(texture->Texture_GetChain(0)->MipMapChain_CreateFromBitmap(white), 1);
        texture->m_Flags |= DRE_Texture::FLAG_LOADED;
        texture->Texture_UpdateMemoryUsage(0);
        return texture;
    }
    void Clear(uint8_t r, uint8_t g, uint8_t b)
    {
        const uint8_t colour[4] = {r, g, b, 255};
        m_Device->ClearBuffers(colour, 1);
    }
    // The back buffer, read once per call.
    void ReadBack()
    {
        ASSERT_EQ(m_Device->Device_ReadRectangle({0, 0}, {0, 0}, &m_Screen), 1);
        ASSERT_EQ(m_Screen.Bitmap_GetSize(), (PIG_Point{m_W, m_H}));
    }
    // Red, green, blue of the last read-back at (x, y), y from the top.
    std::array<int, 3> ScreenRgb(int32_t x, int32_t y) const
    {
        const PIG_Color::BGRA_U8 p = m_Screen.Bitmap_At(x, m_H - 1 - y);
        return {p.r, p.g, p.b};
    }

    PIG_Bitmap32 m_Screen;
};

} // namespace render_test
