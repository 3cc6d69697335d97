// One 1280 x 720 frame of user-interface bitmaps: a full-screen picture in 5 x 3 tiles and 500 small
// tinted bitmaps, drawn through DX11_Bitmap ("ours") and as the same quads with the same programs and
// states in raw OpenGL calls ("peer"). Both end every frame by waiting for the rasteriser.
#include "base/os_string_conversion.h"
#include "files/mos_file.h"
#include "files/mos_pack_file.h"
#include "gl_frame.h"
#include "port/gpu/gpu_device.h"
#include "port/gpu/gpu_gl_functions.h"
#include "render/dre_bitmap.h"
#include "render/dre_resource_manager.h"
#include "render/dx11_device.h"
#include "render/material/dob_transformation.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

using namespace port::gpu;

namespace
{

// The tiles cover the frame exactly, 5 x 256 = 1280 and 3 x 240 = 720; a change to one size needs
// the others changed with it.
constexpr int32_t kWidth = 1280, kHeight = 720;
constexpr int32_t kTileW = 256, kTileH = 240, kColumns = 5, kRows = 3;
constexpr int32_t kSmall = 500, kSmallW = 40, kSmallH = 24;

// Makes a repeatable test picture, so both sides can build the same pixels from the same seed. The
// channel values wrap at 256: x = 100 with seed 0 gives 300, stored as 44. Odd seeds get alpha 200
// and even ones 255, so the full-screen picture with seed 0 is opaque while half of the small ones
// are translucent.
PIG_Bitmap32 Picture(int32_t w, int32_t h, int32_t seed)
{
    PIG_Bitmap32 p;
    p.Reconstruct(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            p.Bitmap_At(x, y) = {uint8_t(x * 3 + seed), uint8_t(y * 5 + seed), uint8_t((x ^ y) + seed),
                                 uint8_t(seed % 2 ? 200 : 255)};
    return p;
}

// A sum over the frame's colour channels that does not depend on the row order: both sides must
// draw the same picture.
double BitmapFrameSum(const PIG_Color::BGRA_U8* pixels, size_t count)
{
    // The weights 1, 3 and 7 make swapped channels show up in the result. The sum is of whole
    // numbers, at most 255 x 11 x 921600, which a double holds exactly, so the order of adding
    // cannot change it. Alpha is left out.
    double sum = 0;
    for (size_t i = 0; i < count; ++i) sum += pixels[i].b + 3.0 * pixels[i].g + 7.0 * pixels[i].r;
    return sum / double(count);
}

// Centre and tint of small bitmap i.
MAT_Vector2 SmallCentre(int32_t i)
{
    // A grid of 25 columns with a pitch of 50 x 34, which leaves 10 pixels between bitmaps of 40 x
    // 24. Bitmap 27 is in column 2, row 1, at (130, 58); the last one, 499, is at (1230, 670) and
    // still lies wholly inside the frame.
    return {float(i % 25 * 50 + 30), float(i / 25 * 34 + 24)};
}
MAT_Vector4 SmallTint(int32_t i)
{
    // The colour is not multiplied by alpha here; Peer does that itself before uploading. Bitmap 7
    // gets (1, 0.7, 0.5, 0.75), and the pattern repeats after 15 bitmaps.
    return {1.0f, 0.5f + float(i % 5) * 0.1f, float(i % 3) * 0.5f, 0.75f};
}

void Ours(benchmark::State& state)
{
    // Declared outside the inner block, so the bitmap references taken inside are released while
    // the device still exists.
    GlFrameOurs ours(kWidth, kHeight);
    {
        if (!ours.ready)
        {
            state.SkipWithError("no device or no data.big");
            return;
        }
        DX11_Device& device = *ours.device;
        DRE_ResourceManager* manager = device.Device_GetResourceManager();
        const std::vector<PIG_Rectangle> all;
        RTTI_Reference<DRE_Bitmap> screen;
        screen = manager->ResourceManager_GetBitmap(MOS_StringT<24, 1>("screen"), 2);
        screen->Bitmap_SetFromBitmap(Picture(kWidth, kHeight, 0), nullptr, &all, {kTileW, kTileH});
        std::vector<RTTI_Reference<DRE_Bitmap>> small(kSmall);
        for (int32_t i = 0; i < kSmall; ++i)
        {
            small[size_t(i)] = manager->ResourceManager_GetBitmap(MOS_StringT<24, 1>(), 2);
            small[size_t(i)]->Bitmap_SetFromBitmap(Picture(kSmallW, kSmallH, i), nullptr, nullptr, {0, 0});
        }
        DOB_Transformation t;
        t.Transformation_Reset();
        // Peer passes the same numbers to its own transformation; they must stay equal or the two
        // pictures differ.
        t.Transformation_SetPixelPerspective(kWidth, kHeight, 1.0f, 1000.0f, 100.0f, {0.0f, 0.0f});
        const MAT_Vector3 grey{0.5f, 0.5f, 0.5f};
        // Peer clears to the same colour, written as floats: 64 here is 64 / 255 there.
        const uint8_t clear[4] = {0, 0, 64, 255};
        auto frame = [&]
        {
            device.ClearBuffers(clear, 0);
            MAT_CoordinateSystem model = MAT_CoordinateSystem::GetStaticIdentity();
            // The origin is the centre of the quad, so the full-screen picture goes to (640, 360)
            // and not to a corner.
            model.origin = {kWidth / 2.0f, kHeight / 2.0f, 0.0f};
            t.Transformation_SetModelCoordinateSystem(model);
            screen->Bitmap_Draw(&t, float(kWidth), float(kHeight), 0, {1, 1, 1, 1}, 0, 1.0f, grey);
            for (int32_t i = 0; i < kSmall; ++i)
            {
                const MAT_Vector2 c = SmallCentre(i);
                model.origin = {c.x, c.y, 0.0f};
                t.Transformation_SetModelCoordinateSystem(model);
                small[size_t(i)]->Bitmap_Draw(&t, float(kSmallW), float(kSmallH), 0, SmallTint(i), 0, 1.0f,
                                              grey);
            }
            // Without this wait the timing could end while the drawing commands are still queued.
            gl::Finish();
        };
        for (int i = 0; i < 3; ++i) frame(); // driver shader variants and heap growth, untimed
        PIG_Bitmap32 picture;
        device.Device_ReadRectangle({0, 0}, {0, 0}, &picture);
        // Taken after the warm-up and outside the timed loop, to be compared with the counter of
        // the same name from Peer. The sum walks the whole picture from the first row's pointer,
        // so it relies on rows stored one after another without gaps.
        state.counters["picture"] = BitmapFrameSum(picture.Bitmap_GetRow(0), size_t(kWidth) * kHeight);
        for (auto _ : state) frame();
    }
}

using PeerVertexConstants = GlFrameBitmapVertexConstants;
using PeerPixelConstants = GlFrameBitmapPixelConstants;

// Draws the frame of Ours without the engine's drawing classes: programs, buffers, sampler and
// textures are set up once, then the frame lambda repeats the draws in the same order. The
// pictures, centres and tints come from the same helpers, so the difference in time is the cost of
// the drawing path.
void Peer(benchmark::State& state)
{
    GlPeerContext glContext;
    GlFramePack pack;
    if (!glContext.Ready() || !pack.open)
    {
        state.SkipWithError("no OpenGL context or no data.big");
        return;
    }
    GLuint target, fbo;
    gl::CreateTextures(GL_TEXTURE_2D, 1, &target);
    gl::TextureStorage2D(target, 1, GL_RGBA8, kWidth, kHeight);
    gl::CreateFramebuffers(1, &fbo);
    gl::NamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, target, 0);

    const std::string vsText = GlFrameProgram(ShaderStage::Vertex, "bitmap");
    const std::string psText = GlFrameProgram(ShaderStage::Pixel, "bitmap");
    const char* vsSource = vsText.c_str();
    const char* psSource = psText.c_str();
    // CreateShaderProgramv links each stage as a separable program, which UseProgramStages
    // requires.
    GLuint vp = gl::CreateShaderProgramv(GL_VERTEX_SHADER, 1, &vsSource);
    GLuint fp = gl::CreateShaderProgramv(GL_FRAGMENT_SHADER, 1, &psSource);
    GLuint pipeline;
    gl::GenProgramPipelines(1, &pipeline);
    gl::UseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vp);
    gl::UseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, fp);
    gl::BindProgramPipeline(pipeline);
    gl::ProgramUniform1i(fp, 0, 0);

    // The draws below pass a null index pointer, which means offset 0 in the bound element buffer,
    // so the quad must be bound by then.
    GlFrameBitmapQuad();

    GLuint constants[2];
    gl::CreateBuffers(2, constants);
    // The storage is immutable, and without GL_DYNAMIC_STORAGE_BIT the NamedBufferSubData calls in
    // the frame would fail.
    gl::NamedBufferStorage(constants[0], sizeof(PeerVertexConstants), nullptr, GL_DYNAMIC_STORAGE_BIT);
    gl::NamedBufferStorage(constants[1], sizeof(PeerPixelConstants), nullptr, GL_DYNAMIC_STORAGE_BIT);
    gl::BindBufferBase(GL_UNIFORM_BUFFER, 0, constants[0]);
    gl::BindBufferBase(GL_UNIFORM_BUFFER, 1, constants[1]);
    // Moves the fragment program's block 0 to binding point 1, where its constants are bound;
    // point 0 holds the vertex constants.
    gl::UniformBlockBinding(fp, 0, 1);

    GLuint sampler;
    gl::CreateSamplers(1, &sampler);
    gl::SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    gl::SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::BindSampler(0, sampler);

    const PIG_Bitmap32 screen = Picture(kWidth, kHeight, 0);
    const std::vector<GLuint> tiles = GlFrameTiles(screen, kTileW, kTileH);
    std::vector<GLuint> small;
    for (int32_t i = 0; i < kSmall; ++i) small.push_back(GlFrameTexture(Picture(kSmallW, kSmallH, i)));

    DOB_Transformation t;
    t.Transformation_Reset();
    t.Transformation_SetPixelPerspective(kWidth, kHeight, 1.0f, 1000.0f, 100.0f, {0.0f, 0.0f});
    const MAT_Matrix4 base = t.Transformation_GetModelToClipMatrix();
    PeerVertexConstants vc{};
    PeerPixelConstants pc{};
    // Changes just the copy in vc; nothing reaches the GPU until vc is uploaded before a draw.
    auto place = [&](float x, float y) { GlFrameBitmapPlace(base, x, y, vc); };
    const float white[4] = {1, 1, 1, 1};
    std::memcpy(pc.materialColor, white, 16);
    const float contrast[4] = {0.5f, 0.5f, 0.5f, 1.0f}, alpha[4] = {1.0f / 255, 0, 0, 0};
    std::memcpy(pc.contrast, contrast, 16);
    std::memcpy(pc.alpha, alpha, 16);
    const float flip[4] = {0, 1, 0, 1}, unit[4] = {1, 1, 0, 0};
    std::memcpy(vc.flip, flip, 16);
    std::memcpy(vc.textureScale, unit, 16);

    const float clear[4] = {0, 0, 64.0f / 255, 1};
    auto frame = [&]
    {
        gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        gl::ViewportIndexedf(0, 0, 0, float(kWidth), float(kHeight));
        // The clear below obeys the colour mask, so the mask has to be opened first.
        gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl::ClearNamedFramebufferfv(fbo, GL_COLOR, 0, clear);
        gl::Disable(GL_CULL_FACE);
        gl::Disable(GL_DEPTH_TEST);
        gl::Enable(GL_BLEND);
        // The source factor is GL_ONE, so colours must arrive already multiplied by their alpha.
        gl::BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        place(kWidth / 2.0f, kHeight / 2.0f);
        // The last small bitmap of the previous frame left its tint in pc, so white is restored
        // here. One upload is enough for all the tiles, since just vc changes between them.
        std::memcpy(pc.ambient, white, 16);
        gl::NamedBufferSubData(constants[1], 0, sizeof pc, &pc);
        for (int32_t r = 0; r < kRows; ++r)
            for (int32_t c = 0; c < kColumns; ++c)
            {
                const float scale[4] = {kTileW / 2.0f, kTileH / 2.0f, 1, 1};
                // Offsets run from the picture's centre to each tile's centre: columns 0 to 4 give
                // -512 to 512 and rows 0 to 2 give -240 to 240. With half sizes of 128 and 120 as
                // the scale, neighbours meet edge to edge.
                const float offset[4] = {-kWidth / 2.0f + kTileW * (c + 0.5f),
                                         -kHeight / 2.0f + kTileH * (r + 0.5f), 0, 0};
                std::memcpy(vc.scale, scale, 16);
                std::memcpy(vc.offset, offset, 16);
                gl::NamedBufferSubData(constants[0], 0, sizeof vc, &vc);
                gl::BindTextureUnit(0, tiles[size_t(r * kColumns + c)]);
                gl::DrawElementsBaseVertex(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr, 0);
            }
        const float scale[4] = {kSmallW / 2.0f, kSmallH / 2.0f, 1, 1}, zero[4] = {0, 0, 0, 0};
        std::memcpy(vc.scale, scale, 16);
        // Clears the offset of the last tile, (512, 240), which would otherwise shift every small
        // bitmap.
        std::memcpy(vc.offset, zero, 16);
        for (int32_t i = 0; i < kSmall; ++i)
        {
            const MAT_Vector2 c = SmallCentre(i);
            const MAT_Vector4 tint = SmallTint(i);
            place(c.x, c.y);
            // Multiplies the tint by its alpha to suit the blend function: bitmap 7 becomes (0.75,
            // 0.525, 0.375, 0.75).
            const float ambient[4] = {tint.x * tint.w, tint.y * tint.w, tint.z * tint.w, tint.w};
            std::memcpy(pc.ambient, ambient, 16);
            gl::NamedBufferSubData(constants[0], 0, sizeof vc, &vc);
            gl::NamedBufferSubData(constants[1], 0, sizeof pc, &pc);
            gl::BindTextureUnit(0, small[size_t(i)]);
            gl::DrawElementsBaseVertex(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr, 0);
        }
        gl::Finish();
    };
    for (int i = 0; i < 3; ++i) frame(); // driver shader variants and heap growth, untimed
    std::vector<PIG_Color::BGRA_U8> picture(size_t(kWidth) * kHeight);
    // Read as BGRA to match the pixel struct. OpenGL returns the bottom row first, which the sum
    // does not mind. The size argument is in bytes, four for each pixel.
    gl::GetTextureImage(target, 0, GL_BGRA, GL_UNSIGNED_BYTE, GLsizei(picture.size() * 4), picture.data());
    state.counters["picture"] = BitmapFrameSum(picture.data(), picture.size());
    for (auto _ : state) frame();
}

} // namespace

// Wall time: the software rasteriser draws on its own threads; both sides finish every frame.
BENCHMARK(Peer)->Name("peer:frame_ui_bitmaps")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ours)->Name("ours:frame_ui_bitmaps")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return GlFrameMain(argc, argv);
}
