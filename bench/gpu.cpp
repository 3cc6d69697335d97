// A frame of 10,000 small indexed draws with state changes: through the GPU layer ("ours") and
// through the same work in raw OpenGL calls ("peer").
#include "port/gpu/gpu_device.h"
#include "port/gpu/gpu_gl_functions.h"
#include "gl_frame.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>


#include <cmath>
#include <vector>

using namespace port::gpu;

namespace
{

// Renders the same kind of frame with Ours, through Device and DeviceContext, and with Peer, in
// direct OpenGL calls. Both take geometry from MakeMesh, placement from OffsetOf and the same two
// shader texts, and create their resources before timing starts. Within a frame the draw index
// alone picks mesh, texture, culling, blending and depth writes, so a change to that pattern on
// one side has to be made on the other. Each frame ends by waiting for OpenGL to finish.
constexpr int kDraws = 10000;
constexpr int kMeshes = 16;
constexpr int kTextures = 4;
constexpr uint32_t kSize = 128;

// Separable programs redeclare gl_PerVertex, and their stages meet by location, so uv has location
// 0 here and in the pixel program. The block holds a single vec4, which is why both sides allocate
// 16 bytes for it. Meshes of radius 1 shrink to 0.02 before the offset is added.
const char* kVertexProgram = R"(#version 450
layout(std140, binding = 0) uniform ConstantBuffer { vec4 Offset; };
in vec3 POSITION;
in vec2 TEXCOORD0;
layout(location = 0) out vec2 uv;
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = vec4(POSITION.xy * 0.02 + Offset.xy, POSITION.z, 1.0); uv = TEXCOORD0; }
)";

const char* kPixelProgram = R"(#version 450
uniform sampler2D DiffuseTexture_SamplerDiffuse;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 result;
void main() { result = texture(DiffuseTexture_SamplerDiffuse, uv); }
)";

// Views the text's bytes without copying them and without the terminating zero, so the text has to
// outlive the span.
std::span<const std::byte> Code(const char* text)
{
    return std::as_bytes(std::span(text, std::char_traits<char>::length(text)));
}

// Mesh m: a fan of m + 2 triangles around the origin.
void MakeMesh(int m, std::vector<float>& vertices, std::vector<uint32_t>& indices)
{
    // The fan has n triangles and n + 1 rim points: mesh 0 gets 3 triangles, 5 vertices and 9
    // indices, mesh 15 gets 18 triangles, 20 vertices and 54 indices.
    int n = m + 3;
    vertices = {0, 0, 0.5f, 0.5f, 0.5f};
    // Running up to i = n puts the last rim point where the first lies, so the final triangle can
    // use index n + 1 without wrapping round.
    for (int i = 0; i <= n; ++i)
    {
        float a = 6.2831853f * float(i) / float(n);
        // Five floats per vertex, position then texture coordinate, give the 20-byte stride and
        // the offset of 12 that both sides use.
        vertices.insert(vertices.end(), {std::cos(a), std::sin(a), 0.5f, 0.5f + 0.5f * std::cos(a), 0.5f});
    }
    indices.clear();
    for (int i = 1; i <= n; ++i) indices.insert(indices.end(), {0u, uint32_t(i + 1), uint32_t(i)});
}

// Lays the draws on a 97 x 97 grid, the column from i % 97 and the row from i / 97. Draw 100 is in
// column 3, row 1, at about (-0.891, -0.930). The grid holds 9,409 places, so draw 9,409 lands on
// draw 0's again. Offsets stay between -0.95 and about 0.93, which keeps the shrunken meshes
// inside the clip volume.
float OffsetOf(int i, int axis)
{
    return -0.95f + 1.9f * float((axis ? i / 97 : i) % 97) / 97.0f;
}

void Ours(benchmark::State& state)
{
    // Video has to be up before the device is made. The inner block ends the lifetime of the
    // device, context and resource references before SDL_QuitSubSystem is reached.
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    {
        Ref<Device> device;
        Ref<DeviceContext> context;
        if (Failed(CreateDevice({}, device.put(), nullptr, context.put())))
        {
            state.SkipWithError("no device");
            return;
        }
        Texture2DDesc td;
        td.width = td.height = kSize, td.format = Format::R8G8B8A8_UNORM;
        td.bindFlags = Bind::RenderTarget;
        Ref<Texture2D> target, depth;
        device->CreateTexture2D(td, target.put());
        td.format = Format::D24_UNORM_S8_UINT, td.bindFlags = Bind::DepthStencil;
        device->CreateTexture2D(td, depth.put());
        Ref<RenderTargetView> rtv;
        Ref<DepthStencilView> dsv;
        device->CreateRenderTargetView(target.get(), nullptr, rtv.put());
        device->CreateDepthStencilView(depth.get(), nullptr, dsv.put());

        Ref<VertexShader> vs;
        Ref<PixelShader> ps;
        Ref<InputLayout> layout;
        device->CreateVertexShader(Code(kVertexProgram), vs.put());
        device->CreatePixelShader(Code(kPixelProgram), ps.put());
        const InputElementDesc elements[] = {{"POSITION", 0, Format::R32G32B32_FLOAT, 0, 0},
                                             {"TEXCOORD", 0, Format::R32G32_FLOAT, 0, 12}};
        device->CreateInputLayout(elements, Code(kVertexProgram), layout.put());

        Ref<Buffer> vbs[kMeshes], ibs[kMeshes];
        uint32_t counts[kMeshes];
        for (int m = 0; m < kMeshes; ++m)
        {
            std::vector<float> v;
            std::vector<uint32_t> i;
            MakeMesh(m, v, i);
            device->CreateBuffer({uint32_t(v.size() * 4), Usage::Default, Bind::VertexBuffer}, v.data(),
                                 vbs[m].put());
            device->CreateBuffer({uint32_t(i.size() * 4), Usage::Default, Bind::IndexBuffer}, i.data(),
                                 ibs[m].put());
            counts[m] = uint32_t(i.size());
        }
        Ref<Buffer> constants;
        device->CreateBuffer({16, Usage::Default, Bind::ConstantBuffer}, nullptr, constants.put());
        Ref<Texture2D> textures[kTextures];
        Ref<ShaderResourceView> views[kTextures];
        for (int t = 0; t < kTextures; ++t)
        {
            Texture2DDesc d;
            d.width = d.height = 4, d.format = Format::R8G8B8A8_UNORM, d.bindFlags = Bind::ShaderResource;
            device->CreateTexture2D(d, textures[t].put());
            // The byte 0x3F moves up with t: red, green and blue for t = 0, 1 and 2. For t = 3 it
            // falls into the alpha byte, already 0xFF, so that texture is opaque black. With alpha
            // full in all four, blended draws still give the source colour.
            std::vector<uint32_t> texels(16, 0xFF000000u | (0x3Fu << (8 * t)));
            context->UpdateSubresource(textures[t].get(), 0, texels.data(), 16, 0);
            device->CreateShaderResourceView(textures[t].get(), nullptr, views[t].put());
        }
        Ref<SamplerState> sampler;
        device->CreateSamplerState(SamplerDesc{}, sampler.put());
        Ref<RasterizerState> rs[3];
        Ref<BlendState> bs[2];
        Ref<DepthStencilState> ds[2];
        for (int i = 0; i < 3; ++i)
        {
            RasterizerDesc r;
            // The cast yields the values 1, 2 and 3. The peer treats the same three slots as no
            // culling, front faces culled and back faces culled, so the order matters.
            r.cullMode = CullMode(1 + i);
            device->CreateRasterizerState(r, rs[i].put());
        }
        BlendDesc blend;
        device->CreateBlendState(blend, bs[0].put());
        blend.renderTarget[0] = {true,       Blend::SrcAlpha,    Blend::InvSrcAlpha, BlendOp::Add,
                                 Blend::One, Blend::InvSrcAlpha, BlendOp::Add,       ColorWrite::All};
        device->CreateBlendState(blend, bs[1].put());
        DepthStencilDesc depthDesc;
        depthDesc.depthFunc = ComparisonFunc::LessEqual;
        device->CreateDepthStencilState(depthDesc, ds[0].put());
        // The description is reused, so the second state keeps the LessEqual test and differs only
        // in not writing depth.
        depthDesc.depthWriteMask = DepthWriteMask::Zero;
        device->CreateDepthStencilState(depthDesc, ds[1].put());

        RenderTargetView* targets[] = {rtv.get()};
        Viewport vp{0, 0, float(kSize), float(kSize), 0, 1};
        const float clear[4] = {0, 0, 0, 1};
        auto frame = [&]
        {
            context->OMSetRenderTargets(1, targets, dsv.get());
            context->RSSetViewports(1, &vp);
            context->ClearRenderTargetView(rtv.get(), clear);
            context->ClearDepthStencilView(dsv.get(), ClearFlags::Depth, 1.0f, 0);
            for (int i = 0; i < kDraws; ++i)
            {
                // Draw 7, for example, takes mesh 7, rasterizer state 1, blend state 1, depth
                // state 1 (7 / 2 = 3, odd) and texture 3. Mesh, texture, blend and depth choices
                // repeat every 16 draws and culling every 3, so the whole combination repeats
                // every 48.
                int m = i % kMeshes;
                context->RSSetState(rs[i % 3].get());
                context->OMSetBlendState(bs[i % 2].get(), nullptr, 0xFFFFFFFF);
                context->OMSetDepthStencilState(ds[(i / 2) % 2].get(), 0);
                float offset[4] = {OffsetOf(i, 0), OffsetOf(i, 1), 0, 0};
                // One constant buffer serves the whole frame, so its contents are replaced ahead
                // of each draw, and that draw must see the value written just before it.
                context->UpdateSubresource(constants.get(), 0, offset, 0, 0);
                uint32_t stride = 20, zero = 0;
                Buffer* vb = vbs[m].get();
                Buffer* cb = constants.get();
                ShaderResourceView* view = views[i % kTextures].get();
                SamplerState* s = sampler.get();
                // Layout, topology, shaders, constant buffer and sampler are set again for each
                // draw though they don't change, so the layer's handling of repeated binds is part
                // of the measured time. The peer binds its pipeline, sampler and uniform buffer
                // once, before the frames.
                context->IASetInputLayout(layout.get());
                context->IASetVertexBuffers(0, 1, &vb, &stride, &zero);
                context->IASetIndexBuffer(ibs[m].get(), Format::R32_UINT, 0);
                context->IASetPrimitiveTopology(PrimitiveTopology::TriangleList);
                context->VSSetShader(vs.get());
                context->PSSetShader(ps.get());
                context->VSSetConstantBuffers(0, 1, &cb);
                context->PSSetShaderResources(0, 1, &view);
                context->PSSetSamplers(0, 1, &s);
                context->DrawIndexed(counts[m], 0, 0);
            }
            // Without this wait an iteration could end with drawing still queued, and the time
            // would cover submission more than rendering.
            gl::Finish();
        };
        for (int i = 0; i < 3; ++i) frame(); // driver shader variants and heap growth, untimed
        for (auto _ : state) frame();
        context->OMSetRenderTargets(0, nullptr, nullptr);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

GLuint Program(GLenum stage, const char* text)
{
    // This one call compiles and links a separable program for a single stage, the form
    // UseProgramStages needs.
    GLuint p = gl::CreateShaderProgramv(stage, 1, &text);
    return p;
}

void Peer(benchmark::State& state)
{
    // Declared first, because the OpenGL functions are loaded by its constructor and it must
    // outlive the calls below. Its tiny hidden window is enough, since drawing goes to the
    // framebuffer object.
    GlPeerContext glContext;
    if (!glContext.Ready())
    {
        state.SkipWithError("no OpenGL context");
        return;
    }
    GLuint target, depth, fbo;
    gl::CreateTextures(GL_TEXTURE_2D, 1, &target);
    gl::TextureStorage2D(target, 1, GL_RGBA8, kSize, kSize);
    gl::CreateTextures(GL_TEXTURE_2D, 1, &depth);
    gl::TextureStorage2D(depth, 1, GL_DEPTH24_STENCIL8, kSize, kSize);
    gl::CreateFramebuffers(1, &fbo);
    gl::NamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, target, 0);
    gl::NamedFramebufferTexture(fbo, GL_DEPTH_STENCIL_ATTACHMENT, depth, 0);

    GLuint pipeline;
    gl::GenProgramPipelines(1, &pipeline);
    GLuint vp = Program(GL_VERTEX_SHADER, kVertexProgram), fp = Program(GL_FRAGMENT_SHADER, kPixelProgram);
    gl::UseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vp);
    gl::UseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, fp);
    gl::BindProgramPipeline(pipeline);
    // Texture unit 0 is also where the sampler object and each draw's texture are bound.
    gl::ProgramUniform1i(fp, 0, 0);

    GLuint vaos[kMeshes], vbs[kMeshes], ibs[kMeshes];
    GLsizei counts[kMeshes];
    for (int m = 0; m < kMeshes; ++m)
    {
        std::vector<float> v;
        std::vector<uint32_t> i;
        MakeMesh(m, v, i);
        gl::CreateBuffers(1, &vbs[m]);
        gl::NamedBufferStorage(vbs[m], GLsizeiptr(v.size() * 4), v.data(), GL_DYNAMIC_STORAGE_BIT);
        gl::CreateBuffers(1, &ibs[m]);
        gl::NamedBufferStorage(ibs[m], GLsizeiptr(i.size() * 4), i.data(), GL_DYNAMIC_STORAGE_BIT);
        counts[m] = GLsizei(i.size());
        gl::CreateVertexArrays(1, &vaos[m]);
        for (GLuint a : {0u, 1u})
        {
            gl::EnableVertexArrayAttrib(vaos[m], a);
            gl::VertexArrayAttribFormat(vaos[m], a, a ? 2 : 3, GL_FLOAT, GL_FALSE, a ? 12 : 0);
            gl::VertexArrayAttribBinding(vaos[m], a, 0);
        }
        gl::VertexArrayVertexBuffer(vaos[m], 0, vbs[m], 0, 20);
        gl::VertexArrayElementBuffer(vaos[m], ibs[m]);
    }
    GLuint constants;
    gl::CreateBuffers(1, &constants);
    // The dynamic storage flag is what permits NamedBufferSubData to rewrite this immutable buffer
    // for each draw.
    gl::NamedBufferStorage(constants, 16, nullptr, GL_DYNAMIC_STORAGE_BIT);
    gl::BindBufferBase(GL_UNIFORM_BUFFER, 0, constants);
    GLuint textures[kTextures];
    for (int t = 0; t < kTextures; ++t)
    {
        gl::CreateTextures(GL_TEXTURE_2D, 1, &textures[t]);
        gl::TextureStorage2D(textures[t], 1, GL_RGBA8, 4, 4);
        std::vector<uint32_t> texels(16, 0xFF000000u | (0x3Fu << (8 * t)));
        gl::TextureSubImage2D(textures[t], 0, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    }
    GLuint sampler;
    gl::CreateSamplers(1, &sampler);
    // The filter names mipmaps, yet the textures have one level; immutable storage limits sampling
    // to the levels that exist, so they still count as complete.
    gl::SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    gl::SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::BindSampler(0, sampler);

    const float clear[4] = {0, 0, 0, 1};
    auto frame = [&]
    {
        gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        gl::ViewportIndexedf(0, 0, 0, float(kSize), float(kSize));
        gl::DepthRangeIndexed(0, 0, 1);
        gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Clears obey the depth mask, and the last draw of a frame leaves it off (9999 / 2 = 4999,
        // odd). Without this line the next frame would keep the old depth values.
        gl::DepthMask(GL_TRUE);
        gl::ClearNamedFramebufferfv(fbo, GL_COLOR, 0, clear);
        gl::ClearNamedFramebufferfi(fbo, GL_DEPTH_STENCIL, 0, 1.0f, 0);
        gl::Enable(GL_DEPTH_TEST);
        gl::DepthFunc(GL_LEQUAL);
        for (int i = 0; i < kDraws; ++i)
        {
            int m = i % kMeshes;
            int cull = i % 3;
            if (cull == 0)
                gl::Disable(GL_CULL_FACE);
            else
            {
                gl::Enable(GL_CULL_FACE);
                gl::CullFace(cull == 1 ? GL_FRONT : GL_BACK);
            }
            if (i % 2)
            {
                gl::Enable(GL_BLEND);
                // Same factors as the second blend state in Ours; the blend equation stays at
                // OpenGL's default, addition.
                gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            }
            else
                gl::Disable(GL_BLEND);
            gl::DepthMask((i / 2) % 2 ? GL_FALSE : GL_TRUE);
            float offset[4] = {OffsetOf(i, 0), OffsetOf(i, 1), 0, 0};
            gl::NamedBufferSubData(constants, 0, 16, offset);
            gl::BindVertexArray(vaos[m]);
            gl::BindTextureUnit(0, textures[i % kTextures]);
            // The null pointer is a byte offset of zero into the index buffer attached to the
            // bound vertex array.
            gl::DrawElementsBaseVertex(GL_TRIANGLES, counts[m], GL_UNSIGNED_INT, nullptr, 0);
        }
        gl::Finish();
    };
    for (int i = 0; i < 3; ++i) frame(); // driver shader variants and heap growth, untimed
    for (auto _ : state) frame();
}

} // namespace

// Wall time: the software rasteriser draws on its own threads; both sides finish every frame.
BENCHMARK(Ours)->Name("ours:frame_10k_draws")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer)->Name("peer:frame_10k_draws")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // The shared entry is used in place of BENCHMARK_MAIN because the malloc limits and, without a
    // display, SDL's video driver have to be set before a benchmark opens a window.
    return GlFrameMain(argc, argv);
}
