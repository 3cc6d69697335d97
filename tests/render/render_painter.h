// Test helpers: a window with a render device on it, and a minimal program that draws quads and
// triangles in one colour or from a texture through the port.
#pragma once

#include "picture/pig_bitmap.h"
#include "port/gpu/gpu_device.h"
#include "render/dre_resource_manager.h"
#include "render/dx11_device.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace render_test
{

using namespace port::gpu;

inline std::span<const std::byte> Code(std::string_view text)
{
    return std::as_bytes(std::span(text.data(), text.size()));
}

struct Vertex
{
    float x, y, z, u, v;
};

using Pixel = std::array<int, 4>; // bitmap bytes: blue, green, red, alpha

// Draws with whatever blend, depth and rasterizer states the caller bound.
class Painter
{
public:
    explicit Painter(DX11_Device& device) : m_Device(device.GetDeviceD3D()), m_Context(device.GetContextD3D())
    {
        static const char* vs = R"(#version 450
in vec3 POSITION;
in vec2 TEXCOORD0;
layout(location = 0) out vec2 uv;
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = vec4(POSITION, 1.0); uv = TEXCOORD0; }
)";
        static const char* colour = R"(#version 450
layout(std140, binding = 0) uniform ConstantBuffer { vec4 Color; };
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 result;
void main() { result = Color; }
)";
        static const char* texture = R"(#version 450
layout(std140, binding = 0) uniform ConstantBuffer { vec4 Color; };
uniform sampler2D DiffuseTexture_SamplerDiffuse;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 result;
void main() { result = texture(DiffuseTexture_SamplerDiffuse, uv * Color.xy + Color.zw); }
)";
        static const InputElementDesc elements[] = {{"POSITION", 0, Format::R32G32B32_FLOAT, 0, 0},
                                                    {"TEXCOORD", 0, Format::R32G32_FLOAT, 0, 12}};
        EXPECT_EQ(m_Device->CreateVertexShader(Code(vs), m_Vs.put()), Result::Ok) << m_Device->ShaderLog();
        EXPECT_EQ(m_Device->CreatePixelShader(Code(colour), m_Colour.put()), Result::Ok) << m_Device->ShaderLog();
        EXPECT_EQ(m_Device->CreatePixelShader(Code(texture), m_Texture.put()), Result::Ok) << m_Device->ShaderLog();
        EXPECT_EQ(m_Device->CreateInputLayout(elements, Code(vs), m_Layout.put()), Result::Ok);
        BufferDesc cb{16, Usage::Default, Bind::ConstantBuffer};
        EXPECT_EQ(m_Device->CreateBuffer(cb, nullptr, m_Constants.put()), Result::Ok);
    }

    // Top-left, top-right, bottom-left, bottom-right in clip space: clockwise on screen.
    static std::vector<Vertex> Quad(float x0, float y0, float x1, float y1, float z)
    {
        return {{x0, y1, z, 0, 0}, {x1, y1, z, 1, 0}, {x0, y0, z, 0, 1}, {x1, y0, z, 1, 1}};
    }

    // Vertices in groups of three (triangles) or quads as Quad gives them.
    void Draw(std::span<const Vertex> vertices, bool quads, const float colour[4], ShaderResourceView* view = nullptr,
              SamplerState* sampler = nullptr)
    {
        Ref<Buffer> vb, ib;
        BufferDesc vd{uint32_t(vertices.size_bytes()), Usage::Default, Bind::VertexBuffer};
        ASSERT_EQ(m_Device->CreateBuffer(vd, nullptr, vb.put()), Result::Ok);
        m_Context->UpdateSubresource(vb.get(), 0, vertices.data(), 0, 0);
        std::vector<uint32_t> indices;
        if (quads)
            for (uint32_t q = 0; q < vertices.size() / 4; ++q)
                for (uint32_t i : {0u, 1u, 2u, 2u, 1u, 3u}) indices.push_back(q * 4 + i);
        else
            for (uint32_t i = 0; i < vertices.size(); ++i) indices.push_back(i);
        BufferDesc id{uint32_t(indices.size() * 4), Usage::Default, Bind::IndexBuffer};
        ASSERT_EQ(m_Device->CreateBuffer(id, nullptr, ib.put()), Result::Ok);
        m_Context->UpdateSubresource(ib.get(), 0, indices.data(), 0, 0);
        m_Context->UpdateSubresource(m_Constants.get(), 0, colour, 0, 0);
        uint32_t stride = sizeof(Vertex), offset = 0;
        Buffer* vbs[] = {vb.get()};
        m_Context->IASetInputLayout(m_Layout.get());
        m_Context->IASetVertexBuffers(0, 1, vbs, &stride, &offset);
        m_Context->IASetIndexBuffer(ib.get(), Format::R32_UINT, 0);
        m_Context->IASetPrimitiveTopology(PrimitiveTopology::TriangleList);
        m_Context->VSSetShader(m_Vs.get());
        m_Context->PSSetShader(view ? m_Texture.get() : m_Colour.get());
        Buffer* cbs[] = {m_Constants.get()};
        m_Context->PSSetConstantBuffers(0, 1, cbs);
        if (view)
        {
            m_Context->PSSetShaderResources(0, 1, &view);
            m_Context->PSSetSamplers(0, 1, &sampler);
        }
        m_Context->DrawIndexed(uint32_t(indices.size()), 0, 0);
    }

    Device* m_Device;
    DeviceContext* m_Context;
    Ref<VertexShader> m_Vs;
    Ref<PixelShader> m_Colour, m_Texture;
    Ref<InputLayout> m_Layout;
    Ref<Buffer> m_Constants;
};

// A window under the offscreen driver and a render device made on it.
class DeviceTest : public ::testing::Test
{
protected:
    static constexpr int32_t kW = 64, kH = 48;

    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        m_Window = SDL_CreateWindow("render", 0, 0, kW, kH, SDL_WINDOW_OPENGL);
        ASSERT_NE(m_Window, nullptr) << SDL_GetError();
        m_Handle = m_Window;
        m_Device = std::make_unique<DX11_Device>(1024, 1024);
    }
    void TearDown() override
    {
        m_Device.reset();
        if (m_Window) SDL_DestroyWindow(m_Window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    void Create(int32_t multisample = 0)
    {
        ASSERT_EQ(m_Device->CreateDevice(1, m_Handle, kW, kH, multisample), 1);
        ASSERT_EQ(m_Device->ResizeDevice(1, m_Handle, kW, kH, multisample), 1);
    }
    void Clear(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        const uint8_t colour[4] = {r, g, b, a};
        m_Device->ClearBuffers(colour, 1);
    }
    static Pixel At(const PIG_Bitmap32& bitmap, int32_t x, int32_t y)
    {
        const PIG_Color::BGRA_U8 p = bitmap.Bitmap_At(x, y);
        return {p.b, p.g, p.r, p.a};
    }

    SDL_Window* m_Window = nullptr;
    WindowHandle m_Handle = nullptr;
    std::unique_ptr<DX11_Device> m_Device;
};

} // namespace render_test
