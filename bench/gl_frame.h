// What the benchmarks of whole frames on Mesa's software OpenGL share: the raw OpenGL context of
// the peer side, its program stages, textures and sphere, the bitmap programs' constant blocks and
// the program's entry.
#pragma once

#include "base/mat_coordinate_system.h"
#include "base/os_string_conversion.h"
#include "files/mos_file.h"
#include "files/mos_pack_file.h"
#include "picture/pig_bitmap.h"
#include "port/gpu/gpu_device.h"
#include "port/gpu/gpu_gl_functions.h"
#include "render/dx11_device.h"
#include "render/mesh/msh_mesh.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// An OpenGL 4.5 core context on a window (by default a hidden one of 1 x 1), current while it
// lives, with Direct3D's clip space and window origin.
class GlPeerContext
{
public:
    explicit GlPeerContext(int32_t width = 1, int32_t height = 1, bool shown = false)
    {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        m_Window =
            SDL_CreateWindow("", 0, 0, width, height, SDL_WINDOW_OPENGL | (shown ? 0 : SDL_WINDOW_HIDDEN));
        m_Context = m_Window ? SDL_GL_CreateContext(m_Window) : nullptr;
        m_Ready = m_Context && port::gpu::gl::Load();
        if (m_Ready) port::gpu::gl::ClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    }
    ~GlPeerContext()
    {
        if (m_Context) SDL_GL_DeleteContext(m_Context);
        if (m_Window) SDL_DestroyWindow(m_Window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    GlPeerContext(const GlPeerContext&) = delete;
    GlPeerContext& operator=(const GlPeerContext&) = delete;
    bool Ready() const { return m_Ready; }
    // Hands the window's picture over, as a present does.
    void Swap() const { SDL_GL_SwapWindow(m_Window); }

private:
    SDL_Window* m_Window = nullptr;
    SDL_GLContext m_Context = nullptr;
    bool m_Ready = false;
};

// Adds the build's data.big as a depot while it lives.
struct GlFramePack
{
    GlFramePack()
    {
        const std::string path = std::string(TARVO_GENERATED_CONTENT) + "/../data.big";
        auto* depot = new MOS_PackFile::Depot(
            MOS_MakeFileName(OS_ToTemp(std::u16string(path.begin(), path.end()))), 0x22);
        open = depot->Depot_IsOpen();
        MOS_PackFile::GetInstance().PackFile_AddDepot(depot);
    }
    ~GlFramePack() { MOS_PackFile::GetInstance().PackFile_DeleteAllDepots(); }
    GlFramePack(const GlFramePack&) = delete;
    GlFramePack& operator=(const GlFramePack&) = delete;
    bool open = false;
};

// The text of one stage of a program of data.big (a depot while it is read).
inline std::string GlFrameProgram(port::gpu::ShaderStage stage, const char* name)
{
    std::vector<uint8_t> bytes;
    MOS_File::File_ReadContent(MOS_FileName(port::gpu::ProgramFileName(stage, name).c_str()), bytes);
    return std::string(bytes.begin(), bytes.end());
}

// One program stage of the peer: the separable program, a CPU copy of its one constant block and
// the buffer that block reads.
struct GlFrameStage
{
    GLuint program = 0;
    GLuint buffer = 0;
    std::vector<float> constants;
};

// Offset (in floats) and size of the named member of the program's one uniform block.
inline bool GlFrameOffset(GLuint program, const char* name, GLint* offset, GLint* size)
{
    namespace gl = port::gpu::gl;
    GLint count = 0;
    gl::GetProgramInterfaceiv(program, GL_UNIFORM, GL_ACTIVE_RESOURCES, &count);
    for (GLint u = 0; u < count; ++u)
    {
        char text[128];
        GLsizei length = 0;
        gl::GetProgramResourceName(program, GL_UNIFORM, GLuint(u), sizeof(text), &length, text);
        std::string_view got(text, size_t(length));
        if (got.ends_with("[0]")) got.remove_suffix(3);
        if (got != name) continue;
        const GLenum props[] = {GL_OFFSET, GL_ARRAY_SIZE};
        GLint v[2] = {};
        gl::GetProgramResourceiv(program, GL_UNIFORM, GLuint(u), 2, props, 2, nullptr, v);
        *offset = v[0] / 4;
        *size = 4 * std::max(v[1], 1);
        return true;
    }
    return false;
}

// Builds the stage from its text, its constant buffer, and gives every sampler a unit of its own.
inline bool GlFrameStageMake(GLenum kind, const std::string& text, GlFrameStage& stage)
{
    namespace gl = port::gpu::gl;
    const char* source = text.c_str();
    stage.program = gl::CreateShaderProgramv(kind, 1, &source);
    GLint linked = 0;
    gl::GetProgramiv(stage.program, GL_LINK_STATUS, &linked);
    if (!linked) return false;
    const GLenum prop = GL_BUFFER_DATA_SIZE;
    GLint bytes = 0;
    gl::GetProgramResourceiv(stage.program, GL_UNIFORM_BLOCK, 0, 1, &prop, 1, nullptr, &bytes);
    stage.constants.assign(size_t(bytes) / 4, 0.0f);
    gl::CreateBuffers(1, &stage.buffer);
    gl::NamedBufferStorage(stage.buffer, bytes, nullptr, GL_DYNAMIC_STORAGE_BIT);
    GLint count = 0, unit = 0;
    gl::GetProgramInterfaceiv(stage.program, GL_UNIFORM, GL_ACTIVE_RESOURCES, &count);
    for (GLint u = 0; u < count; ++u)
    {
        const GLenum props[] = {GL_TYPE, GL_LOCATION};
        GLint v[2] = {};
        gl::GetProgramResourceiv(stage.program, GL_UNIFORM, GLuint(u), 2, props, 2, nullptr, v);
        if (v[0] == GL_SAMPLER_2D || v[0] == GL_SAMPLER_CUBE || v[0] == GL_SAMPLER_2D_SHADOW)
            gl::ProgramUniform1i(stage.program, v[1], unit++);
    }
    return true;
}

// A vertex and a pixel stage of data.big's programs in one pipeline; the pixel stage's block reads
// binding point 1.
struct GlFramePipeline
{
    bool Make(const char* vertexName, const char* pixelName)
    {
        namespace gl = port::gpu::gl;
        using port::gpu::ShaderStage;
        if (!GlFrameStageMake(GL_VERTEX_SHADER, GlFrameProgram(ShaderStage::Vertex, vertexName), vertex) ||
            !GlFrameStageMake(GL_FRAGMENT_SHADER, GlFrameProgram(ShaderStage::Pixel, pixelName), pixel))
            return false;
        gl::GenProgramPipelines(1, &pipeline);
        gl::UseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vertex.program);
        gl::UseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, pixel.program);
        if (!pixel.constants.empty()) gl::UniformBlockBinding(pixel.program, 0, 1);
        return true;
    }
    // Writes the values at the named constant of each stage that has it.
    void Set(const char* name, const float* values, size_t count)
    {
        for (GlFrameStage* s : {&vertex, &pixel})
        {
            GLint offset = 0, size = 0;
            if (GlFrameOffset(s->program, name, &offset, &size))
                std::memcpy(s->constants.data() + offset, values, std::min<size_t>(size_t(size), count) * 4);
        }
    }
    // Binds the pipeline and uploads both blocks.
    void Use()
    {
        namespace gl = port::gpu::gl;
        gl::BindProgramPipeline(pipeline);
        for (GlFrameStage* s : {&vertex, &pixel})
            if (!s->constants.empty())
                gl::NamedBufferSubData(s->buffer, 0, GLsizeiptr(s->constants.size() * 4),
                                       s->constants.data());
        if (!vertex.constants.empty()) gl::BindBufferBase(GL_UNIFORM_BUFFER, 0, vertex.buffer);
        if (!pixel.constants.empty()) gl::BindBufferBase(GL_UNIFORM_BUFFER, 1, pixel.buffer);
    }
    GlFrameStage vertex, pixel;
    GLuint pipeline = 0;
};

// A vertex attribute: the input's name, its components, their offset and type (GL_FLOAT, or
// GL_UNSIGNED_INT read as integers).
struct GlFrameAttribute
{
    const char* name;
    GLint components;
    GLuint offset;
    GLenum type = GL_FLOAT;
};

// A vertex array over the buffers with the attribute locations the vertex stage chose.
inline GLuint GlFrameVertexArray(GLuint program, GLuint vertices, GLuint indices, GLsizei stride,
                                 std::initializer_list<GlFrameAttribute> attributes)
{
    namespace gl = port::gpu::gl;
    GLuint vao;
    gl::CreateVertexArrays(1, &vao);
    GLint inputs = 0;
    gl::GetProgramInterfaceiv(program, GL_PROGRAM_INPUT, GL_ACTIVE_RESOURCES, &inputs);
    for (GLint in = 0; in < inputs; ++in)
    {
        char text[64];
        GLsizei length = 0;
        gl::GetProgramResourceName(program, GL_PROGRAM_INPUT, GLuint(in), sizeof(text), &length, text);
        const GLenum prop = GL_LOCATION;
        GLint location = -1;
        gl::GetProgramResourceiv(program, GL_PROGRAM_INPUT, GLuint(in), 1, &prop, 1, nullptr, &location);
        for (const GlFrameAttribute& a : attributes)
            if (location >= 0 && std::string_view(text, size_t(length)) == a.name)
            {
                gl::EnableVertexArrayAttrib(vao, GLuint(location));
                if (a.type == GL_FLOAT)
                    gl::VertexArrayAttribFormat(vao, GLuint(location), a.components, GL_FLOAT, GL_FALSE,
                                                a.offset);
                else
                    gl::VertexArrayAttribIFormat(vao, GLuint(location), a.components, a.type, a.offset);
                gl::VertexArrayAttribBinding(vao, GLuint(location), 0);
            }
    }
    gl::VertexArrayVertexBuffer(vao, 0, vertices, 0, stride);
    gl::VertexArrayElementBuffer(vao, indices);
    return vao;
}

// A buffer holding the bytes.
inline GLuint GlFrameBuffer(const void* data, size_t bytes)
{
    namespace gl = port::gpu::gl;
    GLuint buffer;
    gl::CreateBuffers(1, &buffer);
    gl::NamedBufferStorage(buffer, GLsizeiptr(bytes), data, 0);
    return buffer;
}

inline GLuint GlFrameSampler(GLint minFilter, GLint wrap)
{
    namespace gl = port::gpu::gl;
    GLuint sampler;
    gl::CreateSamplers(1, &sampler);
    gl::SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
    gl::SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap);
    gl::SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap);
    gl::SamplerParameteri(sampler, GL_TEXTURE_WRAP_R, wrap);
    return sampler;
}

// A texture of the picture (its last row first, as pictures are stored); mip-mapped, every level
// of a square power-of-two picture is the 2 x 2 average of the one above.
inline GLuint GlFrameTexture(const PIG_Bitmap32& p, bool mipMapped = false)
{
    namespace gl = port::gpu::gl;
    const int32_t w = p.Bitmap_GetWidth(), h = p.Bitmap_GetHeight();
    GLsizei levels = 1;
    while (mipMapped && std::max(w, h) >> levels) ++levels;
    GLuint texture;
    gl::CreateTextures(GL_TEXTURE_2D, 1, &texture);
    gl::TextureStorage2D(texture, levels, GL_RGBA8, w, h);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int32_t y = 0; y < h; ++y)
        gl::TextureSubImage2D(texture, 0, 0, y, w, 1, GL_BGRA, GL_UNSIGNED_BYTE, p.Bitmap_GetRow(h - 1 - y));
    std::vector<uint8_t> level(size_t(w) * size_t(h) * 4);
    for (int32_t y = 0; y < h; ++y) std::memcpy(&level[size_t(y) * size_t(w) * 4], p.Bitmap_GetRow(h - 1 - y), size_t(w) * 4);
    for (GLsizei l = 1, lw = w, lh = h; l < levels; ++l)
    {
        const int32_t nw = std::max(lw / 2, 1), nh = std::max(lh / 2, 1);
        std::vector<uint8_t> next(size_t(nw) * size_t(nh) * 4);
        for (int32_t y = 0; y < nh; ++y)
            for (int32_t x = 0; x < nw; ++x)
                for (int32_t c = 0; c < 4; ++c)
                {
                    auto at = [&](int32_t sx, int32_t sy)
                    { return int(level[(size_t(std::min(sy, lh - 1)) * size_t(lw) + size_t(std::min(sx, lw - 1))) * 4 + size_t(c)]); };
                    next[(size_t(y) * size_t(nw) + size_t(x)) * 4 + size_t(c)] = uint8_t(
                        (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1) + 2) / 4);
                }
        gl::TextureSubImage2D(texture, l, 0, 0, nw, nh, GL_BGRA, GL_UNSIGNED_BYTE, next.data());
        level.swap(next);
        lw = nw;
        lh = nh;
    }
    return texture;
}

// The vertex of the rigid mesh programs.
struct GlFrameMeshVertex
{
    float position[3], normal[3], tangent[3], uv0[2], uv1[2];
};
static_assert(sizeof(GlFrameMeshVertex) == 52);

// A unit sphere of 8 rings of 16 quads, two triangles each: 256 triangles.
inline void GlFrameSphere(std::vector<GlFrameMeshVertex>& vertices, std::vector<uint32_t>& indices)
{
    constexpr int rings = 8, segments = 16;
    vertices.clear();
    indices.clear();
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s)
        {
            const float theta = 3.14159265f * float(r) / rings, phi = 6.2831853f * float(s) / segments;
            const float x = std::sin(theta) * std::cos(phi), y = std::sin(theta) * std::sin(phi),
                        z = std::cos(theta);
            vertices.push_back({{x, y, z},
                                {x, y, z},
                                {-std::sin(phi), std::cos(phi), 0},
                                {float(s) / segments, float(r) / rings},
                                {0, 0}});
        }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            const uint32_t a = uint32_t(r * (segments + 1) + s), b = a + segments + 1;
            indices.insert(indices.end(), {a, a + 1, b, b, a + 1, b + 1});
        }
}

// The sphere as a part of a mesh file with the named material, scaled by the radius.
inline std::unique_ptr<MSH_Fragment> GlFrameSpherePart(const std::u16string& material, float radius)
{
    std::vector<GlFrameMeshVertex> sphere;
    std::vector<uint32_t> indices;
    GlFrameSphere(sphere, indices);
    auto part = std::make_unique<MSH_Fragment>();
    part->m_Material.m_Properties.Base.m_Value.BaseMaterialName.m_Value = material.c_str();
    part->m_Material.m_Properties.m_Base.name = material;
    for (const GlFrameMeshVertex& s : sphere)
    {
        MSH_Vertex v;
        v.m_Position = {s.position[0] * radius, s.position[1] * radius, s.position[2] * radius};
        v.m_Normal = {s.normal[0], s.normal[1], s.normal[2]};
        v.m_Tangent = {s.tangent[0], s.tangent[1], s.tangent[2]};
        v.Vertex_SetTextureCoordinate(0, {s.uv0[0], s.uv0[1]});
        part->m_Geometry.m_Vertices.push_back(v);
    }
    for (size_t t = 0; t < indices.size(); t += 3)
    {
        MSH_Triangle triangle;
        for (int32_t c = 0; c < 3; ++c) triangle.m_Indices[c] = int32_t(indices[t + size_t(c)]);
        part->m_Geometry.m_Triangles.push_back(triangle);
    }
    return part;
}

// The picture in tiles of w x h, row by row from the top, each a texture as a bitmap keeps it.
inline std::vector<GLuint> GlFrameTiles(const PIG_Bitmap32& picture, int32_t w, int32_t h)
{
    const int32_t height = picture.Bitmap_GetHeight();
    std::vector<GLuint> tiles;
    for (int32_t r = 0; r < height / h; ++r)
        for (int32_t c = 0; c < picture.Bitmap_GetWidth() / w; ++c)
        {
            PIG_Bitmap32 tile;
            tile.Reconstruct(w, h);
            // Tile rows from the picture's last row up, as the bitmap takes them.
            for (int32_t y = 0; y < h; ++y)
                std::memcpy(tile.Bitmap_GetRow(h - 1 - y), picture.Bitmap_GetRow(height - 1 - r * h - y) + c * w,
                            size_t(w) * 4);
            tiles.push_back(GlFrameTexture(tile));
        }
    return tiles;
}

// The states of an opaque, single-sided material that reads and writes depth.
inline void GlFrameOpaqueStates()
{
    namespace gl = port::gpu::gl;
    gl::Enable(GL_CULL_FACE);
    gl::CullFace(GL_BACK);
    gl::FrontFace(GL_CW);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    gl::DepthMask(GL_TRUE);
    gl::Disable(GL_BLEND);
}

// The coordinate system as the programs' rows: the images of x, y, z and the origin per row.
inline void GlFrameRows(const MAT_CoordinateSystem& s, float rows[12])
{
    const MAT_Vector3* columns[4] = {&s.axes.row[0], &s.axes.row[1], &s.axes.row[2], &s.origin};
    for (int c = 0; c < 4; ++c)
    {
        rows[c] = columns[c]->x;
        rows[4 + c] = columns[c]->y;
        rows[8 + c] = columns[c]->z;
    }
}

// The matrix as the programs' rows: the images of x, y, z and the origin per clip component.
inline void GlFrameMatrixRows(const MAT_Matrix4& m, float rows[16])
{
    const MAT_Vector4* columns[4] = {&m.row[1], &m.row[2], &m.row[3], &m.row[0]};
    for (int c = 0; c < 4; ++c)
    {
        rows[c] = columns[c]->x;
        rows[4 + c] = columns[c]->y;
        rows[8 + c] = columns[c]->z;
        rows[12 + c] = columns[c]->w;
    }
}

// The two constant blocks of the bitmap programs (std140, as the programs declare them).
struct GlFrameBitmapVertexConstants
{
    float mc[4][4];
    float scale[4], offset[4], flip[4], textureScale[4];
};
struct GlFrameBitmapPixelConstants
{
    float materialColor[4], ambient[4], contrast[4], alpha[4];
};

// Rows of the bitmap program's model-to-clip matrix for a model origin at (x, y, 0), from the
// matrix of the origin at (0, 0, 0).
inline void GlFrameBitmapPlace(const MAT_Matrix4& base, float x, float y, GlFrameBitmapVertexConstants& vc)
{
    const MAT_Vector4 &o = base.row[0], &ax = base.row[1], &ay = base.row[2], &az = base.row[3];
    const float tr[4] = {o.x + ax.x * x + ay.x * y, o.y + ax.y * x + ay.y * y, o.z + ax.z * x + ay.z * y,
                         o.w + ax.w * x + ay.w * y};
    const float xs[4] = {ax.x, ax.y, ax.z, ax.w}, ys[4] = {ay.x, ay.y, ay.z, ay.w}, zs[4] = {az.x, az.y, az.z, az.w};
    for (int r = 0; r < 4; ++r)
    {
        vc.mc[r][0] = xs[r];
        vc.mc[r][1] = ys[r];
        vc.mc[r][2] = zs[r];
        vc.mc[r][3] = tr[r];
    }
}

// The bitmap programs' quad, bound: corner numbers 0 to 3, triangles (3, 0, 2) and (1, 2, 0).
inline GLuint GlFrameBitmapQuad()
{
    namespace gl = port::gpu::gl;
    static const uint8_t corners[16] = {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    static const uint32_t indices[6] = {3, 0, 2, 1, 2, 0};
    GLuint vb, ib, vao;
    gl::CreateBuffers(1, &vb);
    gl::NamedBufferStorage(vb, sizeof corners, corners, 0);
    gl::CreateBuffers(1, &ib);
    gl::NamedBufferStorage(ib, sizeof indices, indices, 0);
    gl::CreateVertexArrays(1, &vao);
    gl::EnableVertexArrayAttrib(vao, 0);
    gl::VertexArrayAttribIFormat(vao, 0, 4, GL_UNSIGNED_BYTE, 0);
    gl::VertexArrayAttribBinding(vao, 0, 0);
    gl::VertexArrayVertexBuffer(vao, 0, vb, 0, 4);
    gl::VertexArrayElementBuffer(vao, ib);
    gl::BindVertexArray(vao);
    return vao;
}

// Our side: a device on a hidden window of w x h, with data.big as a depot; ready when both opened.
struct GlFrameOurs
{
    GlFrameOurs(int32_t w, int32_t h)
    {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        window = SDL_CreateWindow("bench", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        pack = std::make_unique<GlFramePack>();
        device = std::make_unique<DX11_Device>(1024, 1024);
        port::gpu::WindowHandle handle = window;
        ready = pack->open && window && device->CreateDevice(1, handle, w, h, 0) &&
                device->ResizeDevice(1, handle, w, h, 0);
    }
    ~GlFrameOurs()
    {
        device.reset();
        pack.reset();
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    GlFrameOurs(const GlFrameOurs&) = delete;
    GlFrameOurs& operator=(const GlFrameOurs&) = delete;
    SDL_Window* window = nullptr;
    std::unique_ptr<GlFramePack> pack;
    std::unique_ptr<DX11_Device> device;
    bool ready = false;
};

// A colour and depth target of w x h (multisampled with samples above 1) for the peer side.
struct GlFrameTarget
{
    GlFrameTarget(int32_t w, int32_t h, int32_t samples = 1) : width(w), height(h)
    {
        namespace gl = port::gpu::gl;
        const GLenum kind = samples > 1 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
        gl::CreateTextures(kind, 1, &colour);
        gl::CreateTextures(kind, 1, &depth);
        if (samples > 1)
        {
            gl::TextureStorage2DMultisample(colour, samples, GL_RGBA8, w, h, GL_TRUE);
            gl::TextureStorage2DMultisample(depth, samples, GL_DEPTH24_STENCIL8, w, h, GL_TRUE);
        }
        else
        {
            gl::TextureStorage2D(colour, 1, GL_RGBA8, w, h);
            gl::TextureStorage2D(depth, 1, GL_DEPTH24_STENCIL8, w, h);
        }
        gl::CreateFramebuffers(1, &fbo);
        gl::NamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, colour, 0);
        gl::NamedFramebufferTexture(fbo, GL_DEPTH_STENCIL_ATTACHMENT, depth, 0);
    }
    // Binds the target with its viewport and clears colour, depth and stencil.
    void Begin(const float clear[4]) const
    {
        namespace gl = port::gpu::gl;
        gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        gl::ViewportIndexedf(0, 0, 0, float(width), float(height));
        gl::DepthRangeIndexed(0, 0, 1);
        gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl::DepthMask(GL_TRUE);
        gl::ClearNamedFramebufferfv(fbo, GL_COLOR, 0, clear);
        gl::ClearNamedFramebufferfi(fbo, GL_DEPTH_STENCIL, 0, 1.0f, 0);
    }
    int32_t width, height;
    GLuint colour = 0, depth = 0, fbo = 0;
};

// The CPU time of the frames timed while it lives, as counters per frame in milliseconds: the
// calling thread's ("main_cpu_ms") and the whole process's over all its threads, the rasteriser's
// included ("process_cpu_ms"); and how often the process's threads went to sleep waiting
// ("waits", voluntary context switches: the rasteriser's threads wait for and between its
// batches). Made right before the timed loop, gone right after it.
class GlFrameCpu
{
public:
    explicit GlFrameCpu(benchmark::State& state) : m_State(state)
    {
        m_Waits = Waits();
        Read(m_Thread, m_Process);
    }
    ~GlFrameCpu()
    {
        double thread = 0.0, process = 0.0;
        Read(thread, process);
        const double waits = Waits() - m_Waits;
        m_State.counters["main_cpu_ms"] =
            benchmark::Counter(1e3 * (thread - m_Thread), benchmark::Counter::kAvgIterations);
        m_State.counters["process_cpu_ms"] =
            benchmark::Counter(1e3 * (process - m_Process), benchmark::Counter::kAvgIterations);
        m_State.counters["waits"] = benchmark::Counter(waits, benchmark::Counter::kAvgIterations);
    }
    GlFrameCpu(const GlFrameCpu&) = delete;
    GlFrameCpu& operator=(const GlFrameCpu&) = delete;

private:
    static void Read(double& thread, double& process)
    {
        timespec t{}, p{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &p);
        thread = double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
        process = double(p.tv_sec) + 1e-9 * double(p.tv_nsec);
    }
    // The voluntary context switches of all the process's threads so far.
    static double Waits()
    {
        double total = 0.0;
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error))
        {
            std::ifstream status(task.path() / "status");
            std::string line;
            while (std::getline(status, line))
                if (line.starts_with("voluntary_ctxt_switches:"))
                    total += std::strtod(line.c_str() + 24, nullptr);
        }
        return total;
    }
    benchmark::State& m_State;
    double m_Thread = 0.0, m_Process = 0.0, m_Waits = 0.0;
};

// The entry of a frame benchmark program.
inline int GlFrameMain(int argc, char** argv)
{
    // The software driver allocates and frees large blocks every frame; keeping them in the heap
    // spares both sides the page faults that otherwise dominate and scatter the timings.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    // Headless machines draw on SDL's offscreen driver.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Whole frames vary with the software rasteriser's threads: average over a few seconds.
    std::vector<char*> args(argv, argv + argc);
    char minTime[] = "--benchmark_min_time=2";
    bool given = false;
    for (char* a : args) given = given || std::string_view(a).starts_with("--benchmark_min_time");
    if (!given) args.push_back(minTime);
    argc = int(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
