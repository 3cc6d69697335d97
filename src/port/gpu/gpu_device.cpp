// The device, its objects, program compilation with introspection, and the swap chain.
#include "port/gpu/gpu_internal.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace port::gpu
{

// The rasteriser of the last device made (LastRendererName).
namespace
{
// Guards the string below: Device::Initialise writes it and LastRendererName copies it, each under
// this lock, so devices made on different threads cannot tear the name.
std::mutex g_rendererNameLock;
std::string g_rendererName;
} // namespace


namespace
{
// Injected faults (tests).
Result g_createDeviceFailure = Result::Ok;
// One bit per sample count: bit n set makes CheckMultisampleQualityLevels fail for n samples.
// Asking for 4 and then 8 leaves bits 4 and 8 set, 0x110.
uint64_t g_failingSampleCounts = 0;
} // namespace


// ---- formats ----

const FormatInfo* GetFormatInfo(Format format)
{
    // The values run: internal format, external format, external type, bytes per texel (per 4x4
    // block when compressed), compressed, depth, then the component count, attribute type and
    // integer flag that vertex layouts use. The tables are static, so the pointers handed out stay
    // valid for the whole run.
    static const FormatInfo rgba8{GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4,    false,
                                  false,    4,       GL_UNSIGNED_BYTE, false};
    // Stored as RGBA8 like the entry above; only the external order differs, so uploads and reads
    // swap red and blue while shaders see the same channels.
    static const FormatInfo bgra8{GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4};
    static const FormatInfo rgba8ui{
        GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, 4, false, false, 4, GL_UNSIGNED_BYTE, true};
    static const FormatInfo rgba16f{GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8};
    static const FormatInfo rgba16ui{
        GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, 8, false, false, 4, GL_UNSIGNED_SHORT, true};
    static const FormatInfo rgba16i{GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT, 8, false, false,
                                    4,          GL_SHORT,        true};
    static const FormatInfo rgba32f{GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, false, false, 4, GL_FLOAT, false};
    static const FormatInfo rgb32f{GL_RGB32F, GL_RGB, GL_FLOAT, 12, false, false, 3, GL_FLOAT, false};
    static const FormatInfo rg32f{GL_RG32F, GL_RG, GL_FLOAT, 8, false, false, 2, GL_FLOAT, false};
    static const FormatInfo r32ui{GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, 4};
    static const FormatInfo d24s8{
        GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, false, true};
    // Compressed formats have no external format or type, and their byte count is that of one 4x4
    // block: 8 for BC1, 16 for BC2 and BC3.
    static const FormatInfo bc1{kCompressedRgbaS3tcDxt1, 0, 0, 8, true};
    static const FormatInfo bc2{kCompressedRgbaS3tcDxt3, 0, 0, 16, true};
    static const FormatInfo bc3{kCompressedRgbaS3tcDxt5, 0, 0, 16, true};
    switch (format)
    {
    case Format::R8G8B8A8_UNORM:
        return &rgba8;
    case Format::B8G8R8A8_UNORM:
        return &bgra8;
    case Format::R8G8B8A8_UINT:
        return &rgba8ui;
    case Format::R16G16B16A16_FLOAT:
        return &rgba16f;
    case Format::R16G16B16A16_UINT:
        return &rgba16ui;
    case Format::R16G16B16A16_SINT:
        return &rgba16i;
    case Format::R32G32B32A32_FLOAT:
        return &rgba32f;
    case Format::R32G32B32_FLOAT:
        return &rgb32f;
    case Format::R32G32_FLOAT:
        return &rg32f;
    case Format::R32_UINT:
        return &r32ui;
    // The typeless and depth-read formats share the storage of the depth-stencil format, so one
    // texture can serve as depth target and as shader input.
    case Format::D24_UNORM_S8_UINT:
    case Format::R24G8_TYPELESS:
    case Format::R24_UNORM_X8_TYPELESS:
        return &d24s8;
    case Format::BC1_UNORM:
        return &bc1;
    case Format::BC2_UNORM:
        return &bc2;
    case Format::BC3_UNORM:
        return &bc3;
    default:
        // Null is the answer for an unsupported format. The Device methods test it before building
        // anything, because the Texture2D constructor and InputLayout::VertexArray dereference the
        // result unchecked.
        return nullptr;
    }
}

// Bytes in one tightly packed row; for compressed formats a row is a row of blocks. BC1 at width
// 10 gives (10 + 3) / 4 = 3 blocks, 24 bytes; RGBA8 at width 10 gives 40.
uint32_t RowBytes(const FormatInfo& info, uint32_t width)
{
    return info.compressed ? std::max(1u, (width + 3) / 4) * info.bytes : width * info.bytes;
}

// Rows to pair with RowBytes: texel rows, or rows of 4x4 blocks when compressed, so a height of 10
// counts as 3. The product of both is the size of one subresource.
uint32_t RowCount(const FormatInfo& info, uint32_t height)
{
    return info.compressed ? std::max(1u, (height + 3) / 4) : height;
}

// Each level halves the size, rounding down, and stops at 1: a size of 5 gives 5, 2, 1, 1. Without
// the floor the short side of an oblong texture would reach 0 before the long side ends.
static uint32_t MipSize(uint32_t size, uint32_t level)
{
    return std::max(1u, size >> level);
}

// ---- objects ----

Object::Object(Device* device) : device_(device)
{
    // Every object holds an internal reference on its device, so the device and its GL context
    // outlive the last object even if the caller lets go of the device first.
    ++device_->internalRefs_;
}

Object::~Object()
{
    // This may delete the device. It is the base destructor and runs after those of the derived
    // classes, so they can still use device_ in theirs.
    device_->ReleaseInternal();
}

uint32_t Object::Release()
{
    uint32_t left = --refs_;
    // The count is copied to a local first, since refs_ is gone once the object has been deleted.
    if (left == 0) delete this;
    return left;
}

// The serial names the buffer in the vertex array caches. GL hands out the names of deleted
// buffers again, so a GL name as key could match a vertex array made for an earlier buffer.
Buffer::Buffer(Device* device, const BufferDesc& desc)
    : Resource(device, Kind::Buffer), desc_(desc), serial_(device->nextSerial_++)
{
    gl::CreateBuffers(1, &name_);
    // Immutable storage: the size is fixed here, and the dynamic storage flag is what allows the
    // later NamedBufferSubData calls. A failed allocation shows up only as a GL error, which
    // Device::CreateBuffer checks after construction.
    gl::NamedBufferStorage(name_, desc.byteWidth, nullptr, GL_DYNAMIC_STORAGE_BIT);
}

Buffer::~Buffer()
{
    // Runs even when the device is lost, because the caches must drop their entries for this
    // serial in any case; only the GL calls depend on Live().
    device_->ForgetBuffer(serial_);
    if (device_->Live()) gl::DeleteBuffers(1, &name_);
}

// Expects a description already checked and completed by Device::MakeTexture2D: a known format, a
// level count above 0 and an array size of 1, or 6 for a cube. Allocation failures are left as GL
// errors for that method to find.
Texture2D::Texture2D(Device* device, const Texture2DDesc& desc, bool windowOrder)
    : Resource(device, Kind::Texture2D), desc_(desc)
{
    const FormatInfo& info = *GetFormatInfo(desc.format);
    uint32_t subresources = desc.mipLevels * desc.arraySize;
    // Staging textures have no GL object: each subresource is a plain byte array with its own
    // pitch, and name_ is left alone.
    if (desc.usage == Usage::Staging)
    {
        staging_.resize(subresources);
        stagingPitch_.resize(subresources);
        for (uint32_t s = 0; s < subresources; ++s)
        {
            // Subresources are numbered level by level within each array slice. With 3 levels,
            // number 4 is level 1 of slice 1, since 4 % 3 = 1.
            uint32_t level = s % desc.mipLevels;
            stagingPitch_[s] = RowBytes(info, MipSize(desc.width, level));
            staging_[s].resize(size_t(stagingPitch_[s]) * RowCount(info, MipSize(desc.height, level)));
        }
        return;
    }
    bool cube = (desc.miscFlags & ResourceMisc::TextureCube) != 0;
    if (desc.sampleDesc.count > 1)
    {
        target_ = GL_TEXTURE_2D_MULTISAMPLE;
        gl::CreateTextures(target_, 1, &name_);
        gl::TextureStorage2DMultisample(name_, desc.sampleDesc.count, info.internal, desc.width, desc.height,
                                        GL_TRUE);
        // Multisample textures take no filter or wrap parameters, and setting them would raise a
        // GL error, so the constructor stops here.
        return;
    }
    target_ = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    // The window's channel order is tried only for a plain RGBA8 texture with a single level. If
    // StoreInWindowOrder refuses, it has left name_ at 0 and no error of its own behind, and the
    // ordinary storage is made instead.
    if (!windowOrder || cube || desc.mipLevels != 1 || info.internal != GL_RGBA8 ||
        !StoreInWindowOrder(desc.width, desc.height))
    {
        gl::CreateTextures(target_, 1, &name_);
        // For a cube map target this one call allocates all six faces, so arraySize is not passed
        // on.
        gl::TextureStorage2D(name_, desc.mipLevels, info.internal, desc.width, desc.height);
    }
    // Levels count from 0, so a chain of 4 has a maximum level of 3. These parameters belong to
    // the texture itself and give way to those of a sampler object bound to the same unit.
    gl::TextureParameteri(name_, GL_TEXTURE_MAX_LEVEL, GLint(desc.mipLevels) - 1);
    gl::TextureParameteri(name_, GL_TEXTURE_MIN_FILTER,
                          desc.mipLevels > 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    gl::TextureParameteri(name_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TextureParameteri(name_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TextureParameteri(name_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Returns true with name_ holding a finished texture, or false with name_ back at 0. Expects the
// caller to have drained older GL errors, since the final error check would take them for its own.
bool Texture2D::StoreInWindowOrder(uint32_t width, uint32_t height)
{
    // An unsized format given blue-first bytes lets the driver pick its blue-first layout; the
    // texture is kept only when that layout holds 8 normalised bits in each channel, as RGBA8 does.
    GLint bound = 0;
    // TexImage2D works on the bound texture, unlike the direct state access calls used elsewhere
    // here, so the binding is saved and put back. The rest of the program then does not notice the
    // detour.
    gl::GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    gl::CreateTextures(GL_TEXTURE_2D, 1, &name_);
    gl::BindTexture(GL_TEXTURE_2D, name_);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(width), GLsizei(height), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                   nullptr);
    gl::BindTexture(GL_TEXTURE_2D, GLuint(bound));
    bool eightBits = true;
    for (GLenum size :
         {GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE, GL_TEXTURE_ALPHA_SIZE})
    {
        GLint bits = 0;
        gl::GetTextureLevelParameteriv(name_, 0, size, &bits);
        eightBits = eightBits && bits == 8;
    }
    GLint kind = 0;
    // Eight bits per channel alone would also fit an integer or an sRGB-free signed layout, so the
    // component type of red is asked for as well.
    gl::GetTextureLevelParameteriv(name_, 0, GL_TEXTURE_RED_TYPE, &kind);
    if (eightBits && kind == GL_UNSIGNED_NORMALIZED && gl::GetError() == GL_NO_ERROR)
    {
        windowOrder_ = true;
        return true;
    }
    gl::DeleteTextures(1, &name_);
    name_ = 0;
    // Errors of the attempt are not the caller's; a bounded drain, as a lost context may answer one forever.
    for (int i = 0; i < 16 && gl::GetError() != GL_NO_ERROR; ++i)
    {
    }
    return false;
}

Texture2D::~Texture2D()
{
    const bool live = device_->Live();
    // Framebuffers that refer to the texture go before it: first its own read framebuffer, then
    // through ForgetTexture those the device has cached.
    if (readFramebuffer_ && live) gl::DeleteFramebuffers(1, &readFramebuffer_);
    // Staging textures and failed window-order attempts have no GL name and thus no cache entry to
    // drop.
    if (name_)
    {
        device_->ForgetTexture(name_);
        if (live) gl::DeleteTextures(1, &name_);
    }
}

TextureView::TextureView(Device* device, Texture2D* texture) : Object(device), texture_(texture)
{
    // The view holds a reference on its texture, so the caller may release the texture while the
    // view is still in use.
    texture_->AddRef();
}

TextureView::~TextureView()
{
    texture_->Release();
}

void TextureView::GetResource(Resource** out) const
{
    // The caller receives a reference of its own and has to release it.
    texture_->AddRef();
    *out = texture_;
}

FramebufferView::FramebufferView(Device* device, Texture2D* texture, uint32_t attachment, uint32_t mipSlice)
    : TextureView(device, texture)
{
    gl::CreateFramebuffers(1, &framebuffer_);
    // One framebuffer per view, tied to a single level. TextureView is the base and releases the
    // texture only after this class's destructor has deleted the framebuffer.
    gl::NamedFramebufferTexture(framebuffer_, attachment, texture_->name_, GLint(mipSlice));
}

FramebufferView::~FramebufferView()
{
    if (device_->Live()) gl::DeleteFramebuffers(1, &framebuffer_);
}

RenderTargetView::RenderTargetView(Device* device, Texture2D* texture, const RenderTargetViewDesc& desc)
    : FramebufferView(device, texture, GL_COLOR_ATTACHMENT0, desc.mipSlice), desc_(desc)
{
}

DepthStencilView::DepthStencilView(Device* device, Texture2D* texture, const DepthStencilViewDesc& desc)
    : FramebufferView(device, texture, GL_DEPTH_STENCIL_ATTACHMENT, desc.mipSlice), desc_(desc)
{
    // This framebuffer has no colour attachment, while a new one draws to colour attachment 0 by
    // default; colour output is switched off to match.
    gl::NamedFramebufferDrawBuffer(framebuffer_, GL_NONE);
}

ShaderResourceView::ShaderResourceView(Device* device, Texture2D* texture, const ShaderResourceViewDesc& desc)
    : TextureView(device, texture), desc_(desc)
{
    // The usual case borrows the texture's own GL name and creates nothing. The destructor tells
    // the two cases apart by comparing names, so name_ must equal the texture's name exactly when
    // it is borrowed.
    name_ = texture_->name_;
    target_ = texture_->target_;
    // A level count beyond the end of the chain is cut to what remains: with 10 levels, starting
    // at 2 and asking for 0xFFFFFFFF, the view has 8. CreateShaderResourceView has checked that
    // the first level exists, so the subtraction cannot wrap.
    uint32_t levels = std::min(desc.mipLevels, texture_->desc_.mipLevels - desc.mostDetailedMip);
    if (desc.mostDetailedMip != 0 || levels != texture_->desc_.mipLevels)
    {
        // A view of part of the chain: an OpenGL texture view sharing the storage.
        gl::GenTextures(1, &name_);
        gl::TextureView(name_, target_, texture_->name_, GetFormatInfo(texture_->desc_.format)->internal,
                        desc.mostDetailedMip, levels, 0, texture_->desc_.arraySize);
    }
}

ShaderResourceView::~ShaderResourceView()
{
    if (name_ != texture_->name_)
    {
        // Only a name of the view's own is forgotten and deleted here; a borrowed one belongs to
        // the texture, which does both itself.
        device_->ForgetTexture(name_);
        if (device_->Live()) gl::DeleteTextures(1, &name_);
    }
}

// Modes other than wrap and border fall back to clamping at the edge.
static GLenum AddressToGl(AddressMode mode)
{
    switch (mode)
    {
    case AddressMode::Wrap:
        return GL_REPEAT;
    case AddressMode::Border:
        return GL_CLAMP_TO_BORDER;
    default:
        return GL_CLAMP_TO_EDGE;
    }
}

GLenum ComparisonToGl(ComparisonFunc f)
{
    switch (f)
    {
    case ComparisonFunc::Never:
        return GL_NEVER;
    case ComparisonFunc::Less:
        return GL_LESS;
    case ComparisonFunc::Equal:
        return GL_EQUAL;
    case ComparisonFunc::LessEqual:
        return GL_LEQUAL;
    case ComparisonFunc::Greater:
        return GL_GREATER;
    case ComparisonFunc::NotEqual:
        return GL_NOTEQUAL;
    case ComparisonFunc::GreaterEqual:
        return GL_GEQUAL;
    // Covers Always and also any value outside the enumeration, so the caller gets a valid GL
    // constant whatever it passes.
    default:
        return GL_ALWAYS;
    }
}

// Turns the one combined filter value into GL's two. GL keeps the choice between mip levels inside
// the minification filter, so the magnification filter is just nearest or linear.
SamplerState::SamplerState(Device* device, const SamplerDesc& desc) : Object(device), desc_(desc)
{
    gl::CreateSamplers(1, &name_);
    GLenum minFilter = GL_NEAREST_MIPMAP_NEAREST, magFilter = GL_NEAREST;
    switch (desc.filter)
    {
    case Filter::MinMagMipPoint:
        break;
    case Filter::MinMagLinearMipPoint:
    // The comparison filter samples like its plain counterpart; what sets it apart is the compare
    // mode switched on at the end of the constructor.
    case Filter::ComparisonMinMagLinearMipPoint:
        minFilter = GL_LINEAR_MIPMAP_NEAREST;
        magFilter = GL_LINEAR;
        break;
    case Filter::MinMagMipLinear:
    case Filter::Anisotropic:
        minFilter = GL_LINEAR_MIPMAP_LINEAR;
        magFilter = GL_LINEAR;
        break;
    }
    gl::SamplerParameteri(name_, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
    gl::SamplerParameteri(name_, GL_TEXTURE_MAG_FILTER, GLint(magFilter));
    gl::SamplerParameteri(name_, GL_TEXTURE_WRAP_S, GLint(AddressToGl(desc.addressU)));
    gl::SamplerParameteri(name_, GL_TEXTURE_WRAP_T, GLint(AddressToGl(desc.addressV)));
    gl::SamplerParameteri(name_, GL_TEXTURE_WRAP_R, GLint(AddressToGl(desc.addressW)));
    gl::SamplerParameterf(name_, GL_TEXTURE_LOD_BIAS, desc.mipLodBias);
    // Descriptions may carry limits as wide as a float allows. They are cut to -1000 and 1000,
    // GL's own defaults, which lie far beyond any real level.
    gl::SamplerParameterf(name_, GL_TEXTURE_MIN_LOD, std::max(desc.minLod, -1000.0f));
    gl::SamplerParameterf(name_, GL_TEXTURE_MAX_LOD, std::min(desc.maxLod, 1000.0f));
    gl::SamplerParameterfv(name_, GL_TEXTURE_BORDER_COLOR, desc.borderColor);
    if (desc.filter == Filter::Anisotropic)
        gl::SamplerParameterf(name_, GL_TEXTURE_MAX_ANISOTROPY, float(std::max(1u, desc.maxAnisotropy)));
    if (desc.filter == Filter::ComparisonMinMagLinearMipPoint)
    {
        gl::SamplerParameteri(name_, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        gl::SamplerParameteri(name_, GL_TEXTURE_COMPARE_FUNC, GLint(ComparisonToGl(desc.comparisonFunc)));
    }
}

SamplerState::~SamplerState()
{
    if (device_->Live()) gl::DeleteSamplers(1, &name_);
}

InputLayout::InputLayout(Device* device, std::vector<Attribute> attributes)
    : Object(device), attributes_(std::move(attributes))
{
    // The device keeps a plain pointer, not a reference, so that ForgetBuffer can reach each
    // layout. The destructor must take it out again or the device would call into a deleted
    // object.
    device_->layouts_.push_back(this);
}

InputLayout::~InputLayout()
{
    if (device_->Live())
        for (auto& [streams, vao] : vertexArrays_) gl::DeleteVertexArrays(1, &vao);
    std::erase(device_->layouts_, this);
}

// Returns the vertex array for this combination of buffers, offset and stride, building it on
// first use. The key holds buffer serials, while the two parameters are the GL names that go with
// them; the caller has to pass matching pairs.
uint32_t InputLayout::VertexArray(const Streams& streams, uint32_t vertexBuffer, uint32_t indexBuffer)
{
    auto it = vertexArrays_.find(streams);
    if (it != vertexArrays_.end()) return it->second;
    // An upper bound on the cache: offsets or strides that keep changing would otherwise add a
    // vertex array for each new value. At 1024 entries all are dropped and those still needed are
    // rebuilt on demand.
    if (vertexArrays_.size() >= 1024)
    {
        for (auto& [key, vao] : vertexArrays_) gl::DeleteVertexArrays(1, &vao);
        vertexArrays_.clear();
    }
    GLuint vao = 0;
    gl::CreateVertexArrays(1, &vao);
    for (const Attribute& a : attributes_)
    {
        const FormatInfo& info = *GetFormatInfo(a.format);
        gl::EnableVertexArrayAttrib(vao, a.location);
        if (info.integer)
            gl::VertexArrayAttribIFormat(vao, a.location, info.components, info.attribType, a.offset);
        else
            gl::VertexArrayAttribFormat(vao, a.location, info.components, info.attribType, GL_FALSE,
                                        a.offset);
        // All attributes read from binding 0, which suffices because CreateInputLayout refuses any
        // element outside input slot 0.
        gl::VertexArrayAttribBinding(vao, a.location, 0);
    }
    gl::VertexArrayVertexBuffer(vao, 0, vertexBuffer, streams.offset, GLsizei(streams.stride));
    // The index buffer is part of a vertex array's state in GL, which is why its serial belongs in
    // the key as well.
    gl::VertexArrayElementBuffer(vao, indexBuffer);
    vertexArrays_.emplace(streams, vao);
    return vao;
}

// Drops each vertex array that uses the buffer as vertex or index source. The iterator moves on
// from the result of erase, since the erased one is no longer valid.
void InputLayout::ForgetBuffer(uint64_t serial)
{
    for (auto it = vertexArrays_.begin(); it != vertexArrays_.end();)
    {
        if (it->first.vertexBuffer == serial || it->first.indexBuffer == serial)
        {
            if (device_->Live()) gl::DeleteVertexArrays(1, &it->second);
            it = vertexArrays_.erase(it);
        }
        else
            ++it;
    }
}

// ---- reflection ----

Result ShaderReflectionVariable::GetDesc(ShaderVariableDesc* desc) const
{
    // valid_ is set by Internal::Introspect. The placeholder returned for an unknown name lacks
    // it, so a failed lookup surfaces here as Fail.
    if (!valid_) return Result::Fail;
    *desc = desc_;
    return Result::Ok;
}

Result ShaderReflectionConstantBuffer::GetDesc(ShaderBufferDesc* desc) const
{
    if (!valid_) return Result::Fail;
    *desc = desc_;
    return Result::Ok;
}

// Does not return null: an unknown name yields a shared empty variable. Callers can thus chain the
// lookup of buffer, variable and description and test just the last result.
const ShaderReflectionVariable* ShaderReflectionConstantBuffer::GetVariableByName(std::string_view name) const
{
    static const ShaderReflectionVariable empty;
    for (const ShaderReflectionVariable& v : variables_)
        if (v.desc_.name == name) return &v;
    return &empty;
}

const ShaderReflectionConstantBuffer* ShaderReflection::GetConstantBufferByName(std::string_view name) const
{
    for (const ShaderReflectionConstantBuffer& b : buffers_)
        if (b.desc_.name == name) return &b;
    // Like the variable lookup, an unknown name gives a placeholder whose GetDesc fails, not a
    // null pointer.
    return &empty_;
}

// The first binding with the name wins. A texture used with two samplers appears twice in the
// list, and the one found is that of the first active uniform.
Result ShaderReflection::GetResourceBindingDescByName(std::string_view name, ShaderInputBindDesc* desc) const
{
    for (const ShaderInputBindDesc& b : bindings_)
        if (b.name == name)
        {
            *desc = b;
            return Result::Ok;
        }
    return Result::InvalidArg;
}

// A vertex program called sky becomes shader/dx11_sky_vs.cso; any other stage gets the _ps ending.
std::string ProgramFileName(ShaderStage stage, std::string_view name)
{
    std::string file = "shader/dx11_";
    file += name;
    file += stage == ShaderStage::Vertex ? "_vs.cso" : "_ps.cso";
    return file;
}

// Keeps out empty unless the status is Loaded, so that a loader which fails halfway leaves no
// partial program behind. An unset loader counts as Missing.
LoadStatus LoadProgram(const ProgramLoader& loader, ShaderStage stage, std::string_view name,
                       std::vector<std::byte>& out)
{
    out.clear();
    if (!loader) return LoadStatus::Missing;
    LoadStatus status = loader(ProgramFileName(stage, name), out);
    if (status != LoadStatus::Loaded) out.clear();
    return status;
}

// Bytes of a uniform of the given type, not counting arrays.
static uint32_t UniformTypeSize(GLenum type, GLint matrixStride)
{
    switch (type)
    {
    case GL_FLOAT:
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_BOOL:
        return 4;
    case GL_FLOAT_VEC2:
    case GL_INT_VEC2:
    case GL_UNSIGNED_INT_VEC2:
        return 8;
    case GL_FLOAT_VEC3:
    case GL_INT_VEC3:
    case GL_UNSIGNED_INT_VEC3:
        return 12;
    case GL_FLOAT_VEC4:
    case GL_INT_VEC4:
    case GL_UNSIGNED_INT_VEC4:
        return 16;
    case GL_FLOAT_MAT4:
        // The stride is counted between columns, but the last column ends without padding. A mat4
        // with stride 16 takes 16 * 3 + 16 = 64 bytes, a mat3 with stride 16 takes 16 * 2 + 12 =
        // 44.
        return uint32_t(matrixStride) * 3 + 16;
    case GL_FLOAT_MAT3:
        return uint32_t(matrixStride) * 2 + 12;
    case GL_FLOAT_MAT4x3:
        return uint32_t(matrixStride) * 3 + 12;
    case GL_FLOAT_MAT3x4:
        return uint32_t(matrixStride) * 2 + 16;
    default:
        return 16;
    }
}

static std::string ResourceName(GLuint program, GLenum iface, GLuint index)
{
    // GL cuts a longer name to 255 characters plus the terminator; the length it returns leaves
    // the terminator out.
    char name[256];
    GLsizei length = 0;
    gl::GetProgramResourceName(program, iface, index, sizeof(name), &length, name);
    std::string s(name, size_t(length));
    // GL reports arrays by their first element, so lights[0] becomes lights, the name under which
    // callers look it up.
    if (s.size() > 3 && s.compare(s.size() - 3, 3, "[0]") == 0) s.resize(s.size() - 3);
    return s;
}

// Fills the reflection, the vertex inputs and the sampler units of a freshly linked program, and
// also changes the program: it assigns uniform block bindings and sampler units. It must therefore
// run before the program is first used, and Device::Program calls it once per program.
void Internal::Introspect(ProgramInfo& p)
{
    GLuint prog = p.program;
    ShaderReflection& r = p.reflection;
    // GL has one set of uniform buffer bindings for all stages, whereas the callers count slots
    // per stage. Pixel blocks are moved up by kConstantSlots so that slot 0 of both stages can
    // hold different buffers.
    uint32_t slotBase = p.stage == ShaderStage::Pixel ? kConstantSlots : 0;

    GLint blocks = 0;
    gl::GetProgramInterfaceiv(prog, GL_UNIFORM_BLOCK, GL_ACTIVE_RESOURCES, &blocks);
    for (GLint b = 0; b < blocks; ++b)
    {
        const GLenum props[] = {GL_BUFFER_BINDING, GL_BUFFER_DATA_SIZE, GL_NUM_ACTIVE_VARIABLES};
        GLint values[3] = {};
        gl::GetProgramResourceiv(prog, GL_UNIFORM_BLOCK, GLuint(b), 3, props, 3, nullptr, values);
        ShaderReflectionConstantBuffer cb;
        cb.valid_ = true;
        cb.desc_.name = ResourceName(prog, GL_UNIFORM_BLOCK, GLuint(b));
        // Rounded up to a multiple of 16, the granularity Device::CreateBuffer demands of constant
        // buffers: 20 bytes become (20 + 15) & ~15 = 32.
        cb.desc_.size = (uint32_t(values[1]) + 15) & ~15u;
        // Bindings beyond the last slot are pulled back to it, so that a vertex block cannot spill
        // into the range of the pixel stage.
        uint32_t slot = std::min(uint32_t(values[0]), kConstantSlots - 1);
        gl::UniformBlockBinding(prog, GLuint(b), slotBase + slot);
        std::vector<GLint> indices(static_cast<size_t>(values[2]), 0);
        const GLenum activeProp = GL_ACTIVE_VARIABLES;
        // The block's members come back as indices into the list of all uniforms, and each one is
        // then queried there for its layout.
        if (!indices.empty())
            gl::GetProgramResourceiv(prog, GL_UNIFORM_BLOCK, GLuint(b), 1, &activeProp,
                                     GLsizei(indices.size()), nullptr, indices.data());
        for (GLint index : indices)
        {
            const GLenum vprops[] = {GL_TYPE, GL_OFFSET, GL_ARRAY_SIZE, GL_ARRAY_STRIDE, GL_MATRIX_STRIDE};
            GLint v[5] = {};
            gl::GetProgramResourceiv(prog, GL_UNIFORM, GLuint(index), 5, vprops, 5, nullptr, v);
            ShaderReflectionVariable var;
            var.valid_ = true;
            var.desc_.name = ResourceName(prog, GL_UNIFORM, GLuint(index));
            var.desc_.startOffset = uint32_t(v[1]);
            uint32_t one = UniformTypeSize(GLenum(v[0]), v[4]);
            // An array spans the stride for each element but the last, which counts with its bare
            // size. A float[4] with stride 16 has 16 * 3 + 4 = 52 bytes.
            var.desc_.size = v[2] > 1 ? uint32_t(v[3]) * uint32_t(v[2] - 1) + one : one;
            cb.variables_.push_back(std::move(var));
        }
        cb.desc_.variables = uint32_t(cb.variables_.size());
        // The slot is reported without slotBase, since callers bind by the number within their
        // stage. This line must precede the move of cb, which empties its name.
        r.bindings_.push_back({cb.desc_.name, ShaderInputType::ConstantBuffer, slot, 1});
        r.buffers_.push_back(std::move(cb));
    }

    if (p.stage == ShaderStage::Vertex)
    {
        GLint inputs = 0;
        gl::GetProgramInterfaceiv(prog, GL_PROGRAM_INPUT, GL_ACTIVE_RESOURCES, &inputs);
        for (GLint i = 0; i < inputs; ++i)
        {
            const GLenum prop = GL_LOCATION;
            GLint location = -1;
            gl::GetProgramResourceiv(prog, GL_PROGRAM_INPUT, GLuint(i), 1, &prop, 1, nullptr, &location);
            if (location < 0) continue; // built-ins such as gl_VertexID
            p.inputs.push_back({ResourceName(prog, GL_PROGRAM_INPUT, GLuint(i)), location});
        }
        // Textures are looked at for the pixel stage only, so a vertex program ends here with its
        // blocks and inputs.
        return;
    }

    // Pixel stage: combined samplers "<Texture>_<Sampler>" become texture and sampler bindings.
    struct Combined
    {
        std::string name;
        GLint location = -1, declared = 0;
    };
    std::vector<Combined> combined;
    GLint uniforms = 0;
    gl::GetProgramInterfaceiv(prog, GL_UNIFORM, GL_ACTIVE_RESOURCES, &uniforms);
    // At most kTextureSlots samplers are collected; further active ones keep the unit the program
    // gave them and are not reported.
    for (GLint u = 0; u < uniforms && combined.size() < kTextureSlots; ++u)
    {
        const GLenum props[] = {GL_TYPE, GL_BLOCK_INDEX, GL_LOCATION};
        GLint v[3] = {};
        gl::GetProgramResourceiv(prog, GL_UNIFORM, GLuint(u), 3, props, 3, nullptr, v);
        GLenum type = GLenum(v[0]);
        bool isSampler = type == GL_SAMPLER_2D || type == GL_SAMPLER_CUBE || type == GL_SAMPLER_2D_SHADOW ||
                         type == GL_SAMPLER_2D_MULTISAMPLE;
        if (!isSampler || v[1] != -1) continue;
        Combined c{ResourceName(prog, GL_UNIFORM, GLuint(u)), v[2], 0};
        // Right after linking, a sampler uniform holds the unit from its layout binding, or 0 if
        // it declared none. This has to be read before the loop below overwrites it.
        gl::GetUniformiv(prog, c.location, &c.declared);
        combined.push_back(std::move(c));
    }
    // Declared bindings that are distinct and in range are kept, with each sampler name's slot that
    // of its first texture, so that builds of one program that leave different samplers out bind
    // alike; otherwise the active samplers are numbered in order.
    bool declared = !combined.empty();
    std::vector<bool> taken(kTextureSlots, false);
    for (const Combined& c : combined)
    {
        // Samplers without a declared binding all read 0, so the second of them finds its unit
        // taken and the whole program falls back to numbering. A single sampler at 0 passes as
        // declared, with the same result either way.
        if (c.declared < 0 || uint32_t(c.declared) >= kTextureSlots || taken[size_t(c.declared)])
            declared = false;
        if (!declared) break;
        taken[size_t(c.declared)] = true;
    }
    // Remembers each sampler name with the slot it was given first, so that textures sharing a
    // sampler also share its slot.
    std::vector<std::pair<std::string, uint32_t>> samplerSlots;
    for (size_t i = 0; i < combined.size(); ++i)
    {
        const Combined& c = combined[i];
        const uint32_t unit = declared ? uint32_t(c.declared) : uint32_t(i);
        gl::ProgramUniform1i(prog, c.location, GLint(unit));
        uint32_t samplerSlot = unit;
        // Split at the first underscore: Diffuse_Linear_Clamp is the texture Diffuse with the
        // sampler Linear_Clamp. A name without one is reported as a texture alone and samples with
        // the slot equal to its unit.
        size_t bar = c.name.find('_');
        std::string textureName = c.name.substr(0, bar);
        if (bar != std::string::npos)
        {
            std::string samplerName = c.name.substr(bar + 1);
            auto it = std::find_if(samplerSlots.begin(), samplerSlots.end(),
                                   [&](const auto& s) { return s.first == samplerName; });
            if (it != samplerSlots.end())
                samplerSlot = it->second;
            else
            {
                // Undeclared A_S, B_T, C_S get units 0, 1, 2 and sampler slots S = 0, T = 1, so C
                // uses slot 0. Declared at 2 for A_S and 5 for B_S, S takes slot 2 and B uses it
                // too.
                samplerSlot = declared ? unit : uint32_t(samplerSlots.size());
                samplerSlots.emplace_back(samplerName, samplerSlot);
                r.bindings_.push_back({samplerName, ShaderInputType::Sampler, samplerSlot, 1});
            }
        }
        r.bindings_.push_back({textureName, ShaderInputType::Texture, unit, 1});
        // Pairs the texture unit with the sampler slot that feeds it, as GL ties a sampler object
        // to the unit of its texture.
        p.units.emplace_back(unit, std::min(samplerSlot, kSamplerSlots - 1));
    }
}

// ---- device ----

Device::Device() = default;

// Undoes Initialise in reverse: GL objects while the context exists, then the context, its window
// and the video subsystem. Each step is guarded, because a device whose Initialise failed halfway
// is destroyed through here as well.
Device::~Device()
{
    delete context_;
    if (Live())
    {
        for (auto& [key, fbo] : framebuffers_) gl::DeleteFramebuffers(1, &fbo);
        // Programs remembered as failed have the name 0, which GL ignores on deletion.
        for (auto& p : programs_) gl::DeleteProgram(p->program);
        if (pipeline_) gl::DeleteProgramPipelines(1, &pipeline_);
    }
    // Another device's context may be current by now: it stays so.
    if (glContext_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(glContext_));
    if (helperWindow_) SDL_DestroyWindow(static_cast<SDL_Window*>(helperWindow_));
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Two counts decide the device's life: refs_ for callers and internalRefs_ for its objects. When
// the last caller leaves, the context lets go of what is bound, but the device stays until the
// last remaining object is destroyed.
uint32_t Device::Release()
{
    uint32_t left = --refs_;
    if (left == 0)
    {
        ++internalRefs_; // the bindings let go of their objects without deleting the device
        if (context_) context_->DropState();
        ReleaseInternal();
    }
    return left;
}

void Device::ReleaseInternal()
{
    // Reached from Object's destructor and from Release. While callers still hold the device, an
    // object count of 0 means nothing.
    if (--internalRefs_ == 0 && refs_ == 0) delete this;
}

// May fail at any step and leaves the members set so far for the destructor to undo. The
// attributes have to be set before the window is created, since SDL chooses the window's pixel
// format and the context from them.
Result Device::Initialise()
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Result::Fail;
    videoStarted_ = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_ROBUST_ACCESS_FLAG);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, SDL_GL_CONTEXT_RESET_LOSE_CONTEXT);
    // A GL context needs a window to be current on, and the device exists before any swap chain.
    // This hidden one serves until then, and again after a swap chain is gone.
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    helperWindow_ = window;
    if (!window) return Result::Fail;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context)
    {
        // Without robustness, which some drivers refuse.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, SDL_GL_CONTEXT_RESET_NO_NOTIFICATION);
        context = SDL_GL_CreateContext(window);
    }
    glContext_ = context;
    if (!context) return Result::Fail;
    currentWindow_ = window;
    // Entry points can be looked up only once a context is current, which SDL_GL_CreateContext has
    // seen to. No gl:: call may come before this line.
    if (!gl::Load()) return Result::Fail;
    // Switches clip space to an upper-left origin and a depth range of 0 to 1, the Direct3D
    // conventions, so projection matrices and shaders written for those need no change.
    gl::ClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    GLint blockSize = 0;
    gl::GetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &blockSize);
    maxUniformBlockSize_ = blockSize > 0 ? uint32_t(blockSize) : 0;
    gl::GenProgramPipelines(1, &pipeline_);
    // Vertex and pixel programs are linked separately and combined in this one pipeline, so any
    // vertex program can be paired with any pixel program without linking again.
    gl::BindProgramPipeline(pipeline_);
    // Made last, once GL functions, limits and pipeline are in place.
    context_ = new DeviceContext(this);
    if (const char* renderer = reinterpret_cast<const char*>(gl::GetString(GL_RENDERER)))
    {
        std::lock_guard<std::mutex> hold(g_rendererNameLock);
        g_rendererName = renderer;
    }
    return Result::Ok;
}

std::string LastRendererName()
{
    std::lock_guard<std::mutex> hold(g_rendererNameLock);
    return g_rendererName;
}

// Tells Mesa's software renderers by name, ignoring case: a renderer string that starts with
// llvmpipe matches, whatever follows it.
bool IsSoftwareRasteriser(std::string_view rendererName)
{
    std::string lower(rendererName);
    // The cast matters: tolower is undefined for negative values, which a plain char above 127 can
    // be.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("llvmpipe") != std::string::npos || lower.find("softpipe") != std::string::npos;
}

void InjectCreateDeviceFailure(Result result)
{
    g_createDeviceFailure = result;
}

void InjectMultisampleFailure(uint32_t sampleCount)
{
    // Counts add up over several calls, and 0 clears them all. The mask keeps the shift below 64,
    // where it would otherwise be undefined.
    g_failingSampleCounts = sampleCount == 0 ? 0 : g_failingSampleCounts | (uint64_t(1) << (sampleCount & 63));
}

// Either output may be null. Both are cleared first, so after a failure the caller holds null and
// has nothing to release.
Result CreateDevice(std::span<const FeatureLevel> levels, Device** device, FeatureLevel* obtained,
                    DeviceContext** context)
{
    if (device) *device = nullptr;
    if (context) *context = nullptr;
    if (Failed(g_createDeviceFailure)) return g_createDeviceFailure;
    // The variable has to be set to something other than an empty text or 0 to force the failure.
    if (const char* value = std::getenv(kFailCreateDeviceVariable); value && *value && std::strcmp(value, "0") != 0)
        return Result::Fail;
    // The level is a matter of negotiation only: the first entry of the caller's list that is not
    // above 11_0 is reported back. An empty list means 11_0, and a list with nothing but higher
    // levels is refused.
    FeatureLevel level = FeatureLevel::Level_11_0;
    if (!levels.empty())
    {
        auto it =
            std::find_if(levels.begin(), levels.end(),
                         [](FeatureLevel l) { return uint32_t(l) <= uint32_t(FeatureLevel::Level_11_0); });
        if (it == levels.end()) return Result::InvalidArg;
        level = *it;
    }
    Device* d = new Device();
    if (Result r = d->Initialise(); Failed(r))
    {
        // Release and not delete: the count drops from 1 to 0 and the usual path tears down
        // whatever Initialise had built.
        d->Release();
        return r;
    }
    if (obtained) *obtained = level;
    // The context's reference must be taken before the device's own is given up below. A caller
    // who asks for the context alone thereby keeps the device alive through it.
    if (context) d->GetImmediateContext(context);
    if (device)
        *device = d;
    else
        d->Release();
    return Result::Ok;
}

void Device::GetImmediateContext(DeviceContext** out)
{
    // The reference is counted on the device, whose destructor owns and deletes the context.
    AddRef();
    *out = context_;
}

Result Device::CreateBuffer(const BufferDesc& desc, const void* initialData, Buffer** out)
{
    *out = nullptr;
    if (!Live()) return RemovedReason();
    if (desc.byteWidth == 0 || desc.usage == Usage::Staging) return Result::InvalidArg;
    // Constant buffers are measured in registers of 16 bytes, so a size of 20 is refused and 32 is
    // accepted.
    if ((desc.bindFlags & Bind::ConstantBuffer) && desc.byteWidth % 16 != 0) return Result::InvalidArg;
    // GL errors stay queued until read. Emptying the queue first makes the check after
    // construction speak of this buffer's allocation alone.
    while (gl::GetError() != GL_NO_ERROR)
    {
    }
    Buffer* b = new Buffer(this, desc);
    if (gl::GetError() != GL_NO_ERROR)
    {
        b->Release();
        return Result::OutOfMemory;
    }
    // Reads byteWidth bytes from the caller's memory. Without initial data the contents are
    // undefined until the first write.
    if (initialData) gl::NamedBufferSubData(b->name_, 0, desc.byteWidth, initialData);
    *out = b;
    return Result::Ok;
}

Result Device::CreateTexture2D(const Texture2DDesc& desc, Texture2D** out)
{
    // Textures requested by callers get the ordinary storage; the window's channel order is asked
    // for by the swap chain alone.
    return MakeTexture2D(desc, out, false);
}

// Checks everything the Texture2D constructor takes for granted and fills in the level count.
// windowOrder is a wish: it is dropped for multisampled and staging textures, and the constructor
// may still fall back.
Result Device::MakeTexture2D(const Texture2DDesc& desc, Texture2D** out, bool windowOrder)
{
    *out = nullptr;
    if (!Live()) return RemovedReason();
    const FormatInfo* info = GetFormatInfo(desc.format);
    GLint maxSize = 0;
    gl::GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (!info || desc.width == 0 || desc.height == 0 || desc.width > uint32_t(maxSize) ||
        desc.height > uint32_t(maxSize) || desc.arraySize == 0 || desc.sampleDesc.count == 0)
        return Result::InvalidArg;
    // Counts the levels down to 1x1 along the longer side: 256x64 gives 9, as 256 >> 8 is 1 and
    // 256 >> 9 is 0.
    uint32_t maxLevels = 1;
    while ((std::max(desc.width, desc.height) >> maxLevels) > 0) ++maxLevels;
    Texture2DDesc d = desc;
    // A level count of 0 requests the full chain. The copy d carries the real number from here on,
    // so the texture's stored description does not contain 0.
    if (d.mipLevels == 0) d.mipLevels = maxLevels;
    bool cube = (d.miscFlags & ResourceMisc::TextureCube) != 0;
    // Array textures exist only as cubes: six square faces, or else exactly one slice.
    if (d.mipLevels > maxLevels || (cube && (d.arraySize != 6 || d.width != d.height)) ||
        (!cube && d.arraySize != 1))
        return Result::InvalidArg;
    if (d.sampleDesc.count > 1)
    {
        uint32_t levels = 0;
        // A sample count the driver does not offer comes back as success with 0 levels, so both
        // the result and the number are tested.
        if (d.mipLevels != 1 || cube || info->compressed || d.usage == Usage::Staging ||
            Failed(CheckMultisampleQualityLevels(d.format, d.sampleDesc.count, &levels)) || levels == 0)
            return Result::InvalidArg;
    }
    if (d.usage == Usage::Staging && d.bindFlags != 0) return Result::InvalidArg;
    if ((d.bindFlags & Bind::RenderTarget) && (info->compressed || info->depth)) return Result::InvalidArg;
    if ((d.bindFlags & Bind::DepthStencil) && !info->depth) return Result::InvalidArg;
    while (gl::GetError() != GL_NO_ERROR)
    {
    }
    Texture2D* t =
        new Texture2D(this, d, windowOrder && d.sampleDesc.count == 1 && d.usage != Usage::Staging);
    if (gl::GetError() != GL_NO_ERROR)
    {
        // The half-made texture goes through its normal destructor, which also clears any cache
        // entry under its name.
        t->Release();
        return Result::OutOfMemory;
    }
    *out = t;
    return Result::Ok;
}

// Views exist for 2D textures only; null and buffers both yield null, which the callers answer
// with InvalidArg.
static Texture2D* AsTexture(Resource* resource)
{
    if (!resource || resource->GetKind() != Resource::Kind::Texture2D) return nullptr;
    return static_cast<Texture2D*>(resource);
}

Result Device::CreateRenderTargetView(Resource* resource, const RenderTargetViewDesc* desc,
                                      RenderTargetView** out)
{
    *out = nullptr;
    if (!Live()) return RemovedReason();
    Texture2D* texture = AsTexture(resource);
    if (!texture || !(texture->desc_.bindFlags & Bind::RenderTarget)) return Result::InvalidArg;
    // Without a description the view takes the texture's format and the dimension that suits its
    // sample count. A given description replaces all of it and is then checked against the
    // texture.
    RenderTargetViewDesc d;
    d.format = texture->desc_.format;
    d.viewDimension =
        texture->desc_.sampleDesc.count > 1 ? ViewDimension::Texture2DMS : ViewDimension::Texture2D;
    if (desc) d = *desc;
    bool ms = texture->desc_.sampleDesc.count > 1;
    // Views of level 0 only: that is what the targets are drawn through.
    if (d.mipSlice != 0 || ms != (d.viewDimension == ViewDimension::Texture2DMS)) return Result::InvalidArg;
    *out = new RenderTargetView(this, texture, d);
    return Result::Ok;
}

Result Device::CreateDepthStencilView(Resource* resource, const DepthStencilViewDesc* desc,
                                      DepthStencilView** out)
{
    *out = nullptr;
    if (!Live()) return RemovedReason();
    Texture2D* texture = AsTexture(resource);
    if (!texture || !(texture->desc_.bindFlags & Bind::DepthStencil)) return Result::InvalidArg;
    DepthStencilViewDesc d;
    d.format = Format::D24_UNORM_S8_UINT;
    d.viewDimension =
        texture->desc_.sampleDesc.count > 1 ? ViewDimension::Texture2DMS : ViewDimension::Texture2D;
    if (desc) d = *desc;
    bool ms = texture->desc_.sampleDesc.count > 1;
    // The view's format is the depth-stencil format itself, even for a texture created typeless.
    if (d.mipSlice != 0 || d.format != Format::D24_UNORM_S8_UINT ||
        (ms != (d.viewDimension == ViewDimension::Texture2DMS)))
        return Result::InvalidArg;
    *out = new DepthStencilView(this, texture, d);
    return Result::Ok;
}

Result Device::CreateShaderResourceView(Resource* resource, const ShaderResourceViewDesc* desc,
                                        ShaderResourceView** out)
{
    *out = nullptr;
    if (!Live()) return RemovedReason();
    Texture2D* texture = AsTexture(resource);
    if (!texture || !(texture->desc_.bindFlags & Bind::ShaderResource)) return Result::InvalidArg;
    ShaderResourceViewDesc d;
    d.format = texture->desc_.format;
    d.viewDimension = (texture->desc_.miscFlags & ResourceMisc::TextureCube) ? ViewDimension::TextureCube
                                                                             : ViewDimension::Texture2D;
    if (desc) d = *desc;
    // Keeps the first level inside the chain, on which the subtraction in the ShaderResourceView
    // constructor relies.
    if (d.mostDetailedMip >= texture->desc_.mipLevels) return Result::InvalidArg;
    *out = new ShaderResourceView(this, texture, d);
    return Result::Ok;
}

Result Device::CreateBlendState(const BlendDesc& desc, BlendState** out)
{
    *out = nullptr;
    if (!Live()) return RemovedReason();
    // Just these four factors combined by addition are supported. Every render target entry is
    // checked, whether or not its blending is enabled, so unused entries need valid values too.
    auto known = [](Blend b)
    { return b == Blend::Zero || b == Blend::One || b == Blend::SrcAlpha || b == Blend::InvSrcAlpha; };
    for (const RenderTargetBlendDesc& t : desc.renderTarget)
        if (!known(t.srcBlend) || !known(t.destBlend) || !known(t.srcBlendAlpha) || !known(t.destBlendAlpha) ||
            t.blendOp != BlendOp::Add || t.blendOpAlpha != BlendOp::Add)
            return Result::InvalidArg;
    *out = new BlendState(this, desc);
    return Result::Ok;
}

Result Device::CreateDepthStencilState(const DepthStencilDesc& desc, DepthStencilState** out)
{
    *out = nullptr;
    if (!Live()) return RemovedReason();
    // Relies on the comparison functions being numbered without gaps from Never to Always. Both
    // stencil faces are checked even if the stencil test is off.
    auto known = [](ComparisonFunc f) { return f >= ComparisonFunc::Never && f <= ComparisonFunc::Always; };
    if (!known(desc.depthFunc) || !known(desc.frontFace.stencilFunc) || !known(desc.backFace.stencilFunc) ||
        (desc.depthWriteMask != DepthWriteMask::Zero && desc.depthWriteMask != DepthWriteMask::All))
        return Result::InvalidArg;
    *out = new DepthStencilState(this, desc);
    return Result::Ok;
}

Result Device::CreateRasterizerState(const RasterizerDesc& desc, RasterizerState** out)
{
    *out = nullptr;
    if (!Live()) return RemovedReason();
    if (desc.fillMode != FillMode::Solid && desc.fillMode != FillMode::Wireframe) return Result::InvalidArg;
    *out = new RasterizerState(this, desc);
    return Result::Ok;
}

Result Device::CreateSamplerState(const SamplerDesc& desc, SamplerState** out)
{
    *out = nullptr;
    if (!Live()) return RemovedReason();
    if (desc.maxAnisotropy > 16) return Result::InvalidArg;
    *out = new SamplerState(this, desc);
    return Result::Ok;
}

// Compiles a program once per stage and source text; later requests with the same text get the
// same entry. The pointer stays valid until the device is destroyed, since entries are held by
// unique_ptr and growth of the list moves just those pointers. Null means the program does not
// compile.
const ProgramInfo* Device::Program(ShaderStage stage, std::span<const std::byte> code)
{
    // The copy serves as cache key and also supplies the terminating zero that GL expects, which
    // the caller's bytes need not have.
    std::string text(reinterpret_cast<const char*>(code.data()), code.size());
    for (auto& p : programs_)
        if (p->stage == stage && p->code == text) return p->program ? p.get() : nullptr;
    auto info = std::make_unique<ProgramInfo>();
    info->stage = stage;
    info->code = std::move(text);
    const char* source = info->code.c_str();
    // Compiles and links a separable program holding one stage, the kind a program pipeline
    // accepts. It returns 0 if the program could not be created at all, hence the tests of program
    // below.
    GLuint program = gl::CreateShaderProgramv(
        stage == ShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, 1, &source);
    GLint linked = 0;
    if (program) gl::GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        shaderLog_.assign(4096, '\0');
        GLsizei length = 0;
        if (program) gl::GetProgramInfoLog(program, GLsizei(shaderLog_.size()), &length, shaderLog_.data());
        // Cut to the length GL wrote; with no program object the length is still 0 and the log
        // ends up empty.
        shaderLog_.resize(size_t(length));
        if (program) gl::DeleteProgram(program);
        programs_.push_back(std::move(info)); // remembered as failed
        return nullptr;
    }
    info->program = program;
    Internal::Introspect(*info);
    programs_.push_back(std::move(info));
    return programs_.back().get();
}

Result Device::CreateVertexShader(std::span<const std::byte> code, VertexShader** out)
{
    *out = nullptr;
    if (!Live()) return RemovedReason();
    if (code.empty()) return Result::InvalidArg;
    const ProgramInfo* p = Program(ShaderStage::Vertex, code);
    if (!p) return Result::Fail;
    *out = new VertexShader(this, p);
    return Result::Ok;
}

Result Device::CreatePixelShader(std::span<const std::byte> code, PixelShader** out)
{
    *out = nullptr;
    if (!Live()) return RemovedReason();
    if (code.empty()) return Result::InvalidArg;
    const ProgramInfo* p = Program(ShaderStage::Pixel, code);
    if (!p) return Result::Fail;
    *out = new PixelShader(this, p);
    return Result::Ok;
}

Result Device::Reflect(ShaderStage stage, std::span<const std::byte> code,
                       std::unique_ptr<ShaderReflection>* out)
{
    out->reset();
    if (!Live()) return RemovedReason();
    if (code.empty()) return Result::InvalidArg;
    const ProgramInfo* p = Program(stage, code);
    if (!p) return Result::Fail;
    *out = std::make_unique<ShaderReflection>(p->reflection);
    return Result::Ok;
}

// Goes by the inputs the vertex program really uses: each must find an element, while elements
// without a matching input are ignored. The program comes from the same cache as
// CreateVertexShader, so the layout does not compile it twice.
Result Device::CreateInputLayout(std::span<const InputElementDesc> elements,
                                 std::span<const std::byte> vertexCode, InputLayout** out)
{
    *out = nullptr;
    if (!Live()) return RemovedReason();
    if (elements.empty() || vertexCode.empty()) return Result::InvalidArg;
    const ProgramInfo* p = Program(ShaderStage::Vertex, vertexCode);
    if (!p) return Result::InvalidArg;
    std::vector<InputLayout::Attribute> attributes;
    for (const ProgramInfo::Input& input : p->inputs)
    {
        const InputElementDesc* match = nullptr;
        for (const InputElementDesc& e : elements)
        {
            if (!e.semanticName) return Result::InvalidArg;
            std::string name = e.semanticName;
            std::string indexed = name + std::to_string(e.semanticIndex);
            // TEXCOORD with index 1 matches the input TEXCOORD1; with index 0 it matches both
            // TEXCOORD0 and TEXCOORD. The comparison respects case, and if several elements fit,
            // the last one is used.
            if (input.name == indexed || (e.semanticIndex == 0 && input.name == name)) match = &e;
        }
        if (!match || match->inputSlot != 0 || match->inputSlotClass != InputClassification::PerVertexData)
            return Result::InvalidArg;
        const FormatInfo* info = GetFormatInfo(match->format);
        // Formats without a component count have no meaning as vertex data.
        if (!info || info->components == 0) return Result::InvalidArg;
        attributes.push_back({uint32_t(input.location), match->format, match->alignedByteOffset});
    }
    *out = new InputLayout(this, std::move(attributes));
    return Result::Ok;
}

// An unsupported count is not an error: the result is Ok with 0 levels. Fail comes from injected
// faults alone, and InvalidArg from unknown formats or counts outside 1 to 32.
Result Device::CheckMultisampleQualityLevels(Format format, uint32_t sampleCount, uint32_t* qualityLevels)
{
    *qualityLevels = 0;
    if (!Live()) return RemovedReason();
    const FormatInfo* info = GetFormatInfo(format);
    if (!info || sampleCount == 0 || sampleCount > 32) return Result::InvalidArg;
    if (g_failingSampleCounts & (uint64_t(1) << sampleCount)) return Result::Fail;
    if (info->compressed) return Result::Ok;
    if (sampleCount == 1)
    {
        *qualityLevels = 1;
        return Result::Ok;
    }
    GLint count = 0;
    gl::GetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, info->internal, GL_NUM_SAMPLE_COUNTS, 1, &count);
    std::vector<GLint> samples(size_t(std::max(count, 0)));
    if (count > 0)
        gl::GetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, info->internal, GL_SAMPLES, count, samples.data());
    // The count must appear in the driver's list exactly. If it offers 8, 4 and 2, then 3 gives 0
    // levels; there is no rounding up.
    if (std::find(samples.begin(), samples.end(), GLint(sampleCount)) != samples.end()) *qualityLevels = 1;
    return Result::Ok;
}

Result Device::CheckFormatSupport(Format format, uint32_t* support)
{
    *support = 0;
    if (!Live()) return RemovedReason();
    const FormatInfo* info = GetFormatInfo(format);
    if (!info) return Result::InvalidArg;
    // The typeless format is known but offers no use of its own, so the answer is success with no
    // flags.
    if (format == Format::R24G8_TYPELESS) return Result::Ok;
    if (format != Format::D24_UNORM_S8_UINT) *support |= FormatSupport::Texture2D;
    if (info->depth)
        *support |= FormatSupport::DepthStencil;
    else if (!info->compressed && !info->integer && info->external != GL_RGB && info->external != GL_RG &&
             info->type != GL_UNSIGNED_INT)
        *support |= FormatSupport::RenderTarget | FormatSupport::MultisampleResolve;
    uint32_t levels = 0;
    // Two samples stand for multisampling in general. A failed query, an injected one included,
    // just leaves the flag unset.
    if ((*support & (FormatSupport::RenderTarget | FormatSupport::DepthStencil)) &&
        !Failed(CheckMultisampleQualityLevels(format, 2, &levels)) && levels > 0)
        *support |= FormatSupport::MultisampleRenderTarget;
    return Result::Ok;
}

Result Device::GetAdapterDesc(AdapterDesc* desc) const
{
    *desc = AdapterDesc{};
    if (!Live()) return RemovedReason();
    const char* renderer = reinterpret_cast<const char*>(gl::GetString(GL_RENDERER));
    if (!renderer) return Result::Fail;
    for (const char* c = renderer; *c; ++c)
        desc->description.push_back(char16_t(static_cast<unsigned char>(*c)));
    if (const char* vendor = reinterpret_cast<const char*>(gl::GetString(GL_VENDOR)))
        for (const char* c = vendor; *c; ++c) desc->vendor.push_back(char16_t(static_cast<unsigned char>(*c)));
    if (SDL_GL_ExtensionSupported("GL_NVX_gpu_memory_info"))
    {
        constexpr GLenum kDedicatedVideoMemoryKiB = 0x9047; // GL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX
        GLint kib = 0;
        gl::GetIntegerv(kDedicatedVideoMemoryKiB, &kib);
        // The driver answers in KiB: 8388608 becomes 8589934592 bytes. If the query fails, the
        // memory size keeps its initial value and the call still succeeds.
        if (gl::GetError() == GL_NO_ERROR && kib > 0) desc->dedicatedVideoMemory = uint64_t(kib) * 1024;
    }
    return Result::Ok;
}

bool Device::SupportsInstancing() const
{
    return !noInstancing_ && gl::DrawElementsInstancedBaseVertex != nullptr;
}

Result Device::RemovedReason() const
{
    return Result(removed_.load());
}

// Loss is final: once a reason is stored, each later call returns it without asking the driver.
// Present calls this first, so a loss is noticed there at the latest by the next frame.
Result Device::CheckLost()
{
    if (removed_.load() != 0) return Result(removed_.load());
    Result reason = injectedLoss_;
    // An injected loss is used up by one check.
    injectedLoss_ = Result::Ok;
    if (reason == Result::Ok)
    {
        GLenum status = gl::GetGraphicsResetStatus();
        if (status == GL_GUILTY_CONTEXT_RESET)
            reason = Result::DeviceRemoved;
        else if (status != GL_NO_ERROR)
            reason = Result::DeviceReset;
    }
    if (reason == Result::Ok) return reason;
    // Stored before the handler runs, so anything the handler asks of the device already sees the
    // reason. The early return above keeps the handler from being called a second time.
    removed_.store(int32_t(reason));
    if (lostHandler_) lostHandler_(reason);
    return reason;
}

// Returns a framebuffer for a colour and depth pair, made on first use and cached by GL names,
// with 0 for a missing side. It attaches level 0, which matches the views' restriction to that
// level.
uint32_t Device::Framebuffer(Texture2D* colour, Texture2D* depth)
{
    std::pair<uint32_t, uint32_t> key{colour ? colour->name_ : 0, depth ? depth->name_ : 0};
    auto it = framebuffers_.find(key);
    if (it != framebuffers_.end()) return it->second;
    GLuint fbo = 0;
    gl::CreateFramebuffers(1, &fbo);
    if (colour)
    {
        gl::NamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, colour->name_, 0);
        gl::NamedFramebufferDrawBuffer(fbo, GL_COLOR_ATTACHMENT0);
    }
    else
        gl::NamedFramebufferDrawBuffer(fbo, GL_NONE);
    if (depth) gl::NamedFramebufferTexture(fbo, GL_DEPTH_STENCIL_ATTACHMENT, depth->name_, 0);
    framebuffers_.emplace(key, fbo);
    return fbo;
}

// Called from ~Buffer before the GL name is deleted, so no cached vertex array or context state
// still refers to the buffer.
void Device::ForgetBuffer(uint64_t serial)
{
    for (InputLayout* layout : layouts_) layout->ForgetBuffer(serial);
    if (context_) context_->ForgetBuffers();
}

// Must run before the name is deleted: GL may give it to the next texture, and a cached
// framebuffer found under it would draw to the wrong storage.
void Device::ForgetTexture(uint32_t name)
{
    for (auto it = framebuffers_.begin(); it != framebuffers_.end();)
    {
        if (it->first.first == name || it->first.second == name)
        {
            if (Live()) gl::DeleteFramebuffers(1, &it->second);
            it = framebuffers_.erase(it);
        }
        else
            ++it;
    }
    if (context_) context_->ForgetTexture(name);
}

// ---- swap chain ----

Result Device::CreateSwapChain(const SwapChainDesc& desc, SwapChain** out)
{
    *out = nullptr;
    if (!Live()) return RemovedReason();
    SDL_Window* window = static_cast<SDL_Window*>(desc.outputWindow);
    if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) || desc.bufferCount == 0 ||
        desc.sampleDesc.count == 0)
        return Result::InvalidArg;
    // The device's one context moves to the caller's window, which must have been created for
    // OpenGL. The interval set next applies to the context that is current, so the order matters.
    if (SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(glContext_)) != 0) return Result::Fail;
    currentWindow_ = window;
    // Swapping does not wait for the display; Present ignores its interval argument accordingly.
    SDL_GL_SetSwapInterval(0);
    SwapChain* chain = new SwapChain(this, desc);
    if (Result r = chain->CreateBackBuffer(); Failed(r))
    {
        // The destructor also puts the context back on the helper window, so a failed attempt
        // leaves the device as it was.
        chain->Release();
        return r;
    }
    *out = chain;
    return Result::Ok;
}

SwapChain::SwapChain(Device* device, const SwapChainDesc& desc) : Object(device), desc_(desc)
{
    // SDL keeps the raw pointer and may call WatchWindow for any event until the destructor
    // removes the watch.
    SDL_AddEventWatch(&SwapChain::WatchWindow, this);
}

int SwapChain::WatchWindow(void* self, SDL_Event* event)
{
    // A window shown again or exposed may have lost its picture where it was covered: the next
    // present copies the whole back buffer.
    auto* chain = static_cast<SwapChain*>(self);
    if (event->type == SDL_WINDOWEVENT &&
        event->window.windowID == SDL_GetWindowID(static_cast<SDL_Window*>(chain->desc_.outputWindow)) &&
        (event->window.event == SDL_WINDOWEVENT_EXPOSED || event->window.event == SDL_WINDOWEVENT_SHOWN ||
         event->window.event == SDL_WINDOWEVENT_RESTORED || event->window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
        chain->shownWidth_ = chain->shownHeight_ = 0;
    // SDL ignores the result of an event watch; the event goes on to the queue in any case.
    return 1;
}

SwapChain::~SwapChain()
{
    // Comes first, so that no event reaches an object already being taken apart.
    SDL_DelEventWatch(&SwapChain::WatchWindow, this);
    if (backBuffer_) backBuffer_->Release();
    if (resolve_) resolve_->Release();
    if (device_->Live() && device_->currentWindow_ == desc_.outputWindow)
    {
        // The window belongs to the caller, who may destroy it after this. The context returns to
        // the device's hidden window so that later GL calls still have a current one.
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(device_->helperWindow_),
                           static_cast<SDL_GLContext>(device_->glContext_));
        device_->currentWindow_ = device_->helperWindow_;
    }
}

Result SwapChain::CreateBackBuffer()
{
    if (desc_.bufferDesc.width == 0 || desc_.bufferDesc.height == 0)
    {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(desc_.outputWindow), &w, &h);
        // The size asked for is that of the drawable in pixels, which on scaled displays exceeds
        // the window's nominal size. At least 1 is used, since MakeTexture2D refuses 0.
        if (desc_.bufferDesc.width == 0) desc_.bufferDesc.width = uint32_t(std::max(w, 1));
        if (desc_.bufferDesc.height == 0) desc_.bufferDesc.height = uint32_t(std::max(h, 1));
    }
    Texture2DDesc d;
    d.width = desc_.bufferDesc.width;
    d.height = desc_.bufferDesc.height;
    d.format = desc_.bufferDesc.format;
    d.sampleDesc = desc_.sampleDesc;
    d.bindFlags = Bind::RenderTarget | Bind::ShaderResource;
    if (Result r = device_->MakeTexture2D(d, &backBuffer_, true); Failed(r)) return r;
    // From here on the back buffer records the area drawn to, and Present reads that record to
    // decide how much to copy. The cleared size below makes the first present a whole one.
    backBuffer_->tracksChange_ = true;
    shownWidth_ = shownHeight_ = 0;
    if (d.sampleDesc.count > 1)
    {
        // A multisampled back buffer gets a single-sample twin of the same size and format, the
        // step between it and the window when it cannot be resolved directly.
        d.sampleDesc = SampleDesc{};
        if (Result r = device_->MakeTexture2D(d, &resolve_, true); Failed(r)) return r;
    }
    return Result::Ok;
}

// There is one buffer, number 0, whatever bufferCount says. The caller must release the reference
// it gets here before calling ResizeBuffers.
Result SwapChain::GetBuffer(uint32_t index, Texture2D** out)
{
    *out = nullptr;
    if (index != 0 || !backBuffer_) return Result::InvalidArg;
    backBuffer_->AddRef();
    *out = backBuffer_;
    return Result::Ok;
}

Result SwapChain::ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, Format format,
                                uint32_t flags)
{
    (void)flags;
    if (backBuffer_)
    {
        // Someone besides the swap chain still holds the back buffer.
        if (backBuffer_->AddRef() > 2)
        {
            backBuffer_->Release();
            return Result::InvalidCall;
        }
        backBuffer_->Release();
    }
    // Checked before anything is released, so a bad format leaves the swap chain as it was.
    if (format != Format::Unknown && !GetFormatInfo(format)) return Result::InvalidArg;
    if (backBuffer_) backBuffer_->Release();
    if (resolve_) resolve_->Release();
    backBuffer_ = resolve_ = nullptr;
    // A count of 0 and an unknown format keep the present values, while a width or height of 0
    // takes the window's size in CreateBackBuffer.
    if (count != 0) desc_.bufferCount = count;
    if (format != Format::Unknown) desc_.bufferDesc.format = format;
    desc_.bufferDesc.width = width;
    desc_.bufferDesc.height = height;
    // If this fails to make the back buffer, backBuffer_ stays null; GetBuffer then answers
    // InvalidArg and Present InvalidCall until a later resize succeeds.
    return CreateBackBuffer();
}

// Tries the cheapest way first: a copy of the changed area alone, then a direct multisample
// resolve into the window, then a resolve into the twin texture followed by a copy. The last two
// end in a buffer swap.
Result SwapChain::Present(uint32_t syncInterval, uint32_t flags)
{
    (void)syncInterval;
    if (Result lost = device_->CheckLost(); lost != Result::Ok) return lost;
    SDL_Window* window = static_cast<SDL_Window*>(desc_.outputWindow);
    bool occluded = (SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
    if (occluded)
    {
        // What the window shows afterwards is not known.
        shownWidth_ = shownHeight_ = 0;
        lastPresented_ = Rect{};
        return Result::StatusOccluded;
    }
    // A test call learns about loss and occlusion without drawing or swapping anything.
    if (flags & PresentFlags::Test) return Result::Ok;
    if (!backBuffer_) return Result::InvalidCall;
    if (device_->currentWindow_ != window)
    {
        SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(device_->glContext_));
        device_->currentWindow_ = window;
    }
    DeviceContext* context = device_->context_;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    if (PresentPart(window, w, h)) return Result::Ok;
    lastPresented_ = Rect{0, 0, w, h};
    // The whole picture is about to be shown, so the record of changes starts afresh.
    backBuffer_->changedWhole_ = false;
    backBuffer_->changed_ = Rect{};
    // Partial copies need window and back buffer to match pixel for pixel. An 800x600 window
    // showing a 1280x720 buffer is scaled, so the shown size is stored as 0 and each present
    // copies everything.
    const bool fits = uint32_t(w) == desc_.bufferDesc.width && uint32_t(h) == desc_.bufferDesc.height;
    shownWidth_ = fits ? w : 0;
    shownHeight_ = fits ? h : 0;
    Texture2D* source = backBuffer_;
    // GL resolves multisampled pixels only between rectangles of equal size, so a scaled present
    // must go through the twin texture.
    if (resolve_ && directResolve_ != DirectResolve::No && uint32_t(w) == desc_.bufferDesc.width &&
        uint32_t(h) == desc_.bufferDesc.height)
    {
        // One pass instead of a resolve into a texture and a copy of that into the window.
        const bool trying = directResolve_ == DirectResolve::Unknown;
        // Older errors are drained first (a bounded number: a lost context may answer one forever).
        for (int i = 0; trying && i < 16 && gl::GetError() != GL_NO_ERROR; ++i)
        {
        }
        context->PresentBlit(backBuffer_, w, h);
        // The first attempt settles the question for this swap chain. If it raised an error,
        // source is still set and the two-step path below draws this same frame, so nothing is
        // lost.
        if (trying) directResolve_ = gl::GetError() == GL_NO_ERROR ? DirectResolve::Yes : DirectResolve::No;
        if (directResolve_ == DirectResolve::Yes) source = nullptr;
    }
    if (source && resolve_)
    {
        context->ResolveSubresource(resolve_, 0, backBuffer_, 0, desc_.bufferDesc.format);
        source = resolve_;
    }
    if (source) context->PresentBlit(source, w, h);
    SDL_GL_SwapWindow(window);
    return Result::Ok;
}

// Returns true if the window is up to date afterwards, without a buffer swap. On false the change
// record is untouched and Present does the whole job.
bool SwapChain::PresentPart(void* window, int w, int h)
{
    Texture2D* buffer = backBuffer_;
    // Each condition voids the assumption that the window still shows the last picture at this
    // very size. The test for 0 is needed because a shown size of 0 would equal an empty window.
    if (buffer->changedWhole_ || w != shownWidth_ || h != shownHeight_ || w <= 0 || h <= 0) return false;
    const Device::PartialPresent& part = device_->PartialPresentFunctions();
    if (!part.copy || device_->currentWindow_ != window) return false;
    const Rect r = buffer->changed_;
    buffer->changed_ = Rect{};
    lastPresented_ = r;
    // Nothing changed: the window shows the back buffer already.
    if (r.right <= r.left || r.bottom <= r.top)
    {
        lastPresented_ = Rect{};
        return true;
    }
    DeviceContext* context = device_->context_;
    Texture2D* source = buffer;
    if (resolve_)
    {
        // Resolves just the changed rectangle; the rest of the twin texture is not read by the
        // copy that follows.
        context->ResolvePart(resolve_, buffer, r);
        source = resolve_;
    }
    context->PresentBlitPart(source, h, r);
    // The window system's rows run bottom to top too.
    part.copy(part.display(), part.drawable(), r.left, h - r.bottom, r.right - r.left, r.bottom - r.top);
    return true;
}

// Looks for the partial copy function once and remembers the answer, also a negative one. Callers
// test copy for null. The window's context has to be current at the first call, which Present
// takes care of.
const Device::PartialPresent& Device::PartialPresentFunctions()
{
    if (partialPresent_.looked) return partialPresent_;
    partialPresent_.looked = true;
    // Only an X window whose context is GLX's (SDL's context is then the GLX context itself), and a
    // GLX that names the extension: a GL library answers any name it is asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return partialPresent_;
    using CurrentContext = void* (*)();
    using QueryContext = int (*)(void*, void*, int, int*);
    using QueryExtensions = const char* (*)(void*, int);
    auto current = reinterpret_cast<CurrentContext>(SDL_GL_GetProcAddress("glXGetCurrentContext"));
    auto display = reinterpret_cast<void* (*)()>(SDL_GL_GetProcAddress("glXGetCurrentDisplay"));
    auto drawable = reinterpret_cast<unsigned long (*)()>(SDL_GL_GetProcAddress("glXGetCurrentDrawable"));
    auto query = reinterpret_cast<QueryContext>(SDL_GL_GetProcAddress("glXQueryContext"));
    auto extensions = reinterpret_cast<QueryExtensions>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
    if (!current || !display || !drawable || !query || !extensions || !glContext_ || current() != glContext_)
        return partialPresent_;
    constexpr int kGlxScreen = 0x800C;
    int screen = 0;
    // glXQueryContext returns 0 on success. The screen number is needed because GLX lists its
    // extensions per screen.
    if (query(display(), current(), kGlxScreen, &screen) != 0) return partialPresent_;
    const char* names = extensions(display(), screen);
    const std::string_view list = names ? names : "";
    bool named = false;
    for (size_t at = 0; !named && (at = list.find("GLX_MESA_copy_sub_buffer", at)) != std::string_view::npos; ++at)
    {
        const size_t end = at + std::strlen("GLX_MESA_copy_sub_buffer");
        // Accepts the name only as a whole word between spaces or at the ends of the list, so a
        // longer extension name that contains it does not count.
        named = (at == 0 || list[at - 1] == ' ') && (end == list.size() || list[end] == ' ');
    }
    if (!named) return partialPresent_;
    partialPresent_.copy = reinterpret_cast<decltype(partialPresent_.copy)>(
        SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
    if (partialPresent_.copy)
    {
        // Display and drawable are kept as functions, not values, so each copy goes to whatever
        // window is current at that moment.
        partialPresent_.display = display;
        partialPresent_.drawable = drawable;
    }
    return partialPresent_;
}

// Returns the window's pixels as RGBA, top row first. A window without area gives Ok with an empty
// result and a size of 0.
Result SwapChain::ReadWindow(std::vector<std::uint8_t>& rgba, uint32_t& width, uint32_t& height)
{
    rgba.clear();
    width = height = 0;
    if (!device_->Live()) return device_->RemovedReason();
    SDL_Window* window = static_cast<SDL_Window*>(desc_.outputWindow);
    if (device_->currentWindow_ != window)
    {
        SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(device_->glContext_));
        device_->currentWindow_ = window;
    }
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    if (w <= 0 || h <= 0) return Result::Ok;
    const size_t row = size_t(w) * 4;
    std::vector<std::uint8_t> bottomUp(row * size_t(h), 0);
    device_->context_->ReadWindow(w, h, bottomUp.data());
    rgba.resize(bottomUp.size());
    // GL delivers the bottom row first, so the rows are turned round: with h = 3, row 0 of the
    // result comes from row 2.
    for (int y = 0; y < h; ++y)
        std::memcpy(rgba.data() + size_t(y) * row, bottomUp.data() + size_t(h - 1 - y) * row, row);
    width = uint32_t(w);
    height = uint32_t(h);
    return Result::Ok;
}

} // namespace port::gpu
