// What the GPU layer's own files share: format table, compiled programs and the slot layout
// of the OpenGL bindings. Only the GPU layer's files include this.
#pragma once

#include "port/gpu/gpu_gl_functions.h"
#include "port/gpu/gpu_device.h"

#include <map>
#include <utility>

namespace port::gpu
{

// S3TC enums are extension enums, not in the core header.
constexpr GLenum kCompressedRgbaS3tcDxt1 = 0x83F1;
constexpr GLenum kCompressedRgbaS3tcDxt3 = 0x83F2;
constexpr GLenum kCompressedRgbaS3tcDxt5 = 0x83F3;

// Constant-buffer slots per stage; the pixel stage's slots follow the vertex stage's.
constexpr uint32_t kConstantSlots = 14;
constexpr uint32_t kTextureSlots = 16;
constexpr uint32_t kSamplerSlots = 16;

struct FormatInfo
{
    GLenum internal = 0; // sized internal format of a texture
    GLenum external = 0; // pixel format of uploads and read-backs
    GLenum type = 0;     // pixel type of uploads and read-backs
    uint32_t bytes = 0;  // per pixel, or per 4x4 block when compressed
    bool compressed = false;
    bool depth = false;
    // as a vertex attribute
    GLint components = 0;
    GLenum attribType = 0;
    bool integer = false;
};

// Null when the format is not one this layer knows.
const FormatInfo* GetFormatInfo(Format format);

// Bytes of one row (of blocks, for compressed formats) and the number of rows of a level.
uint32_t RowBytes(const FormatInfo& info, uint32_t width);
uint32_t RowCount(const FormatInfo& info, uint32_t height);

GLenum ComparisonToGl(ComparisonFunc f);

struct ProgramInfo
{
    ShaderStage stage = ShaderStage::Vertex;
    std::string code;
    GLuint program = 0;
    struct Input
    {
        std::string name; // semantic with its index, e.g. "TEXCOORD1"
        GLint location = -1;
    };
    std::vector<Input> inputs;                        // vertex stage
    std::vector<std::pair<uint32_t, uint32_t>> units; // pixel stage: texture unit, sampler slot
    ShaderReflection reflection;
};

struct Internal
{
    static void Introspect(ProgramInfo& p);
};

} // namespace port::gpu
