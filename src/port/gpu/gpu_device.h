// The GPU layer: a small Direct3D-11-shaped device, immediate context, swap chain, resources,
// views, state objects, input layouts, shaders and reflection, backed by OpenGL 4.5 core
// through SDL2 (Mesa's software driver where there is no GPU; headless under SDL's
// offscreen video driver).
//
// Conventions for every operation below:
// - Ownership: objects are reference counted. A Create*/Get* operation that hands out an
//   object through an out pointer gives the caller one reference, released with Release().
//   Every object holds a reference on its device, so the device lives until the last object
//   is released. Views hold a reference on their texture.
// - Failure: operations answer a Result; Failed(r) is true for errors. Out pointers are set to
//   null on failure.
// - Threads: none of it is thread-safe. Everything runs on the thread that created the device
//   (the OpenGL context is current there), except Device::RemovedReason, which any thread may read.
// - Images are stored top row first, as the Direct3D interface shapes them: row 0 of every
//   texture, render target and read-back is the top of the picture, texture coordinate v = 0
//   is row 0, clip-space y = +1 is the top, depth runs from 0 to 1.
//
// Device loss: once Present finds the device lost (a reset of the OpenGL context, or a loss injected
// by a test), the device stays lost, as a removed Direct3D device does. From then on its Create*
// operations and the format and multisample queries answer the loss reason and make nothing, its
// immediate context draws, clears, copies and uploads nothing, and releasing its objects touches
// no OpenGL name (the names go with the device's context when the device goes). To come back, the
// caller lets go of the lost device's objects and makes a new device with CreateDevice; objects of
// the lost device may still be released after that, in any order.
//
// Shader programs are GLSL 4.50 text (the "code" passed to the Create*Shader operations and to
// reflection). The programs follow these rules, which reflection and binding rely on:
// - A stage's constants live in std140 uniform blocks; a block's slot is its layout binding
//   (0 when not given). Vertex and pixel stages have separate slots.
// - Vertex inputs are named after the input-layout semantics: "POSITION", "NORMAL", "TEXCOORD0",
//   "TEXCOORD1"... (index 0 may also be written without the digit).
// - Pixel textures are combined samplers named "<Texture>_<Sampler>", for example
//   "DiffuseTexture_SamplerDiffuse": reflection reports a texture binding "<Texture>" and a
//   sampler binding "<Sampler>". Texture slots are given in declaration order of the program's
//   active samplers, sampler slots in order of first appearance of each sampler name; a program
//   whose active samplers declare distinct bindings (layout(binding = N), below 16) keeps them as
//   texture slots, and each sampler name takes the slot of its first texture. A combined sampler
//   without "_" is a texture whose sampler slot equals its texture slot.
//
// The render engine's programs (content/shader/) add to these rules, and each program repeats
// them in a short comment at its top:
// - Each stage keeps its constants in one block, "ConstantBuffer" at binding 0. Every member is a
//   vec4 or an array of vec4 named as in the render engine's uniform table (TransformationMC,
//   PositionScale, IlluminationPS...), so each starts on a 16-byte register. A matrix is its rows:
//   a 4x4 matrix as four registers, a coordinate system as three, register r holding
//   (X.r, Y.r, Z.r, origin.r). NumOfPSLights is the first component of an ivec4.
// - Each texture is the combined sampler of its texture name and the sampler the table pairs
//   with it: "DiffuseTexture_SamplerDiffuse" ... "DepthMapTexture_SamplerShadow",
//   "SkyBoxTexture_SamplerSkyBox". SkyBoxTexture and the environment maps are samplerCube,
//   DepthMapTexture is sampler2DShadow.
// - A world direction w (z up, heading 0 along +y) samples a cube at (w.x, w.z, w.y); the faces
//   are in Direct3D's order and orientation, so ahead shows "_fr", above "_up", right "_rt".
// - Clip space and the window origin are Direct3D's: clip y = +1 is the top row, depth 0 to 1.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

union SDL_Event;

namespace port::gpu
{

// ---- results ----

enum class Result : int32_t
{
    Ok = 0,
    False = 1,
    StatusOccluded = 0x087A0001,
    InvalidCall = int32_t(0x887A0001),
    DeviceRemoved = int32_t(0x887A0005),
    DeviceHung = int32_t(0x887A0006),
    DeviceReset = int32_t(0x887A0007),
    Fail = int32_t(0x80004005),
    InvalidArg = int32_t(0x80070057),
    OutOfMemory = int32_t(0x8007000E),
};
inline bool Failed(Result r)
{
    return int32_t(r) < 0;
}
inline int32_t ResultCode(Result r)
{
    return int32_t(r);
}

// ---- formats and enumerations (numbering as the render engine stores them) ----

enum class Format : uint32_t
{
    Unknown = 0,
    R32G32B32A32_FLOAT = 2,
    R32G32B32_FLOAT = 6,
    R16G16B16A16_FLOAT = 10,
    R16G16B16A16_UINT = 12,
    R16G16B16A16_SINT = 14,
    R32G32_FLOAT = 16,
    R8G8B8A8_UNORM = 28,
    R8G8B8A8_UINT = 30,
    R32_UINT = 42,
    R24G8_TYPELESS = 44,
    D24_UNORM_S8_UINT = 45,
    R24_UNORM_X8_TYPELESS = 46,
    BC1_UNORM = 71,
    BC2_UNORM = 74,
    BC3_UNORM = 77,
    B8G8R8A8_UNORM = 87,
};

enum class FeatureLevel : uint32_t
{
    Level_9_1 = 0x9100,
    Level_9_2 = 0x9200,
    Level_9_3 = 0x9300,
    Level_10_0 = 0xA000,
    Level_10_1 = 0xA100,
    Level_11_0 = 0xB000,
    Level_11_1 = 0xB100,
};

enum class Usage : uint32_t
{
    Default = 0,
    Immutable = 1,
    Dynamic = 2,
    Staging = 3,
};

namespace Bind
{
constexpr uint32_t VertexBuffer = 0x1;
constexpr uint32_t IndexBuffer = 0x2;
constexpr uint32_t ConstantBuffer = 0x4;
constexpr uint32_t ShaderResource = 0x8;
constexpr uint32_t RenderTarget = 0x20;
constexpr uint32_t DepthStencil = 0x40;
} // namespace Bind

namespace CpuAccess
{
constexpr uint32_t Write = 0x10000;
constexpr uint32_t Read = 0x20000;
} // namespace CpuAccess

namespace ResourceMisc
{
constexpr uint32_t TextureCube = 0x4;
} // namespace ResourceMisc

namespace FormatSupport
{
constexpr uint32_t Texture2D = 0x20;
constexpr uint32_t RenderTarget = 0x4000;
constexpr uint32_t DepthStencil = 0x10000;
constexpr uint32_t MultisampleResolve = 0x40000;
constexpr uint32_t MultisampleRenderTarget = 0x200000;
} // namespace FormatSupport

namespace PresentFlags
{
constexpr uint32_t Test = 0x1;
} // namespace PresentFlags

namespace ClearFlags
{
constexpr uint32_t Depth = 0x1;
constexpr uint32_t Stencil = 0x2;
} // namespace ClearFlags

enum class SwapEffect : uint32_t
{
    Discard = 0,
};

namespace UsageFlags
{
constexpr uint32_t RenderTargetOutput = 0x20;
} // namespace UsageFlags

enum class ViewDimension : uint32_t
{
    Unknown = 0,
    Texture2D = 1,
    Texture2DMS = 2, // multisampled render target or depth stencil
    TextureCube = 3, // shader resource
};

enum class PrimitiveTopology : uint32_t
{
    Undefined = 0,
    TriangleList = 4,
};

enum class InputClassification : uint32_t
{
    PerVertexData = 0,
};

enum class Blend : uint32_t
{
    Zero = 1,
    One = 2,
    SrcAlpha = 5,
    InvSrcAlpha = 6,
};

enum class BlendOp : uint32_t
{
    Add = 1,
};

namespace ColorWrite
{
constexpr uint8_t Red = 1, Green = 2, Blue = 4, Alpha = 8, All = 15;
} // namespace ColorWrite

enum class ComparisonFunc : uint32_t
{
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8,
};

enum class DepthWriteMask : uint32_t
{
    Zero = 0,
    All = 1,
};

enum class StencilOp : uint32_t
{
    Keep = 1,
    Zero = 2,
    Replace = 3,
    IncrSat = 4,
    DecrSat = 5,
    Invert = 6,
    Incr = 7,
    Decr = 8,
};

enum class FillMode : uint32_t
{
    Wireframe = 2,
    Solid = 3,
};

enum class CullMode : uint32_t
{
    None = 1,
    Front = 2,
    Back = 3,
};

enum class Filter : uint32_t
{
    MinMagMipPoint = 0,
    MinMagLinearMipPoint = 0x14,
    MinMagMipLinear = 0x15,
    Anisotropic = 0x55,
    ComparisonMinMagLinearMipPoint = 0x94,
};

enum class AddressMode : uint32_t
{
    Wrap = 1,
    Clamp = 3,
    Border = 4,
};

enum class MapKind : uint32_t
{
    Read = 1,
};

enum class ShaderStage : uint32_t
{
    Vertex = 0,
    Pixel = 1,
};

enum class ShaderInputType : uint32_t
{
    ConstantBuffer = 0,
    Texture = 2,
    Sampler = 3,
};

// ---- descriptions ----

struct SampleDesc
{
    uint32_t count = 1;
    uint32_t quality = 0;
};

struct Texture2DDesc
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t mipLevels = 1;
    uint32_t arraySize = 1;
    Format format = Format::Unknown;
    SampleDesc sampleDesc;
    Usage usage = Usage::Default;
    uint32_t bindFlags = 0;
    uint32_t cpuAccessFlags = 0;
    uint32_t miscFlags = 0;
};

struct BufferDesc
{
    uint32_t byteWidth = 0;
    Usage usage = Usage::Default;
    uint32_t bindFlags = 0;
    uint32_t cpuAccessFlags = 0;
    uint32_t miscFlags = 0;
    uint32_t structureByteStride = 0;
};

struct RenderTargetViewDesc
{
    Format format = Format::Unknown;
    ViewDimension viewDimension = ViewDimension::Texture2D;
    uint32_t mipSlice = 0;
};

struct DepthStencilViewDesc
{
    Format format = Format::Unknown;
    ViewDimension viewDimension = ViewDimension::Texture2D;
    uint32_t flags = 0;
    uint32_t mipSlice = 0;
};

struct ShaderResourceViewDesc
{
    Format format = Format::Unknown;
    ViewDimension viewDimension = ViewDimension::Texture2D;
    uint32_t mostDetailedMip = 0;
    uint32_t mipLevels = uint32_t(-1);
};

struct RenderTargetBlendDesc
{
    bool blendEnable = false;
    Blend srcBlend = Blend::One;
    Blend destBlend = Blend::Zero;
    BlendOp blendOp = BlendOp::Add;
    Blend srcBlendAlpha = Blend::One;
    Blend destBlendAlpha = Blend::Zero;
    BlendOp blendOpAlpha = BlendOp::Add;
    uint8_t renderTargetWriteMask = ColorWrite::All;
};

struct BlendDesc
{
    bool alphaToCoverageEnable = false;
    bool independentBlendEnable = false;
    RenderTargetBlendDesc renderTarget[8];
};

struct DepthStencilOpDesc
{
    StencilOp stencilFailOp = StencilOp::Keep;
    StencilOp stencilDepthFailOp = StencilOp::Keep;
    StencilOp stencilPassOp = StencilOp::Keep;
    ComparisonFunc stencilFunc = ComparisonFunc::Always;
};

struct DepthStencilDesc
{
    bool depthEnable = true;
    DepthWriteMask depthWriteMask = DepthWriteMask::All;
    ComparisonFunc depthFunc = ComparisonFunc::Less;
    bool stencilEnable = false;
    uint8_t stencilReadMask = 0xFF;
    uint8_t stencilWriteMask = 0xFF;
    DepthStencilOpDesc frontFace;
    DepthStencilOpDesc backFace;
};

struct RasterizerDesc
{
    FillMode fillMode = FillMode::Solid;
    CullMode cullMode = CullMode::Back;
    bool frontCounterClockwise = false;
    int32_t depthBias = 0;
    float depthBiasClamp = 0.0f;
    float slopeScaledDepthBias = 0.0f;
    bool depthClipEnable = true;
    bool scissorEnable = false;
    bool multisampleEnable = false;
    bool antialiasedLineEnable = false;
};

struct SamplerDesc
{
    Filter filter = Filter::MinMagLinearMipPoint;
    AddressMode addressU = AddressMode::Clamp;
    AddressMode addressV = AddressMode::Clamp;
    AddressMode addressW = AddressMode::Clamp;
    float mipLodBias = 0.0f;
    uint32_t maxAnisotropy = 1;
    ComparisonFunc comparisonFunc = ComparisonFunc::Never;
    float borderColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float minLod = -3.402823466e+38f;
    float maxLod = 3.402823466e+38f;
};

struct InputElementDesc
{
    const char* semanticName = nullptr;
    uint32_t semanticIndex = 0;
    Format format = Format::Unknown;
    uint32_t inputSlot = 0;
    uint32_t alignedByteOffset = 0;
    InputClassification inputSlotClass = InputClassification::PerVertexData;
    uint32_t instanceDataStepRate = 0;
};

// A rectangle of pixels: left and top inclusive, right and bottom exclusive, rows top first.
struct Rect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const Rect&) const = default;
};

struct Viewport
{
    float topLeftX = 0.0f;
    float topLeftY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float minDepth = 0.0f;
    float maxDepth = 1.0f;
};

struct MappedSubresource
{
    void* data = nullptr;
    uint32_t rowPitch = 0;
    uint32_t depthPitch = 0;
};

struct Rational
{
    uint32_t numerator = 0;
    uint32_t denominator = 0;
};

struct ModeDesc
{
    uint32_t width = 0;
    uint32_t height = 0;
    Rational refreshRate;
    Format format = Format::Unknown;
    uint32_t scanlineOrdering = 0;
    uint32_t scaling = 0;
};

// The window is the SDL_Window* of the desktop layer, created with OpenGL support.
using WindowHandle = void*;

struct SwapChainDesc
{
    ModeDesc bufferDesc;
    SampleDesc sampleDesc;
    uint32_t bufferUsage = 0;
    uint32_t bufferCount = 0;
    WindowHandle outputWindow = nullptr;
    bool windowed = true;
    SwapEffect swapEffect = SwapEffect::Discard;
    uint32_t flags = 0;
};

struct AdapterDesc
{
    std::u16string description; // the renderer
    std::u16string vendor;
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    uint32_t subSysId = 0;
    uint32_t revision = 0;
    uint64_t dedicatedVideoMemory = 0;
    uint64_t dedicatedSystemMemory = 0;
    uint64_t sharedSystemMemory = 0;
};

// ---- objects ----

class Device;
class DeviceContext;

class Object
{
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    // Adds a reference; answers the new count.
    uint32_t AddRef() { return ++refs_; }
    // Drops a reference and deletes the object at zero; answers the new count.
    uint32_t Release();

protected:
    explicit Object(Device* device);
    virtual ~Object();
    Device* device_;

private:
    uint32_t refs_ = 1;
};

class Resource : public Object
{
public:
    enum class Kind
    {
        Buffer,
        Texture2D
    };
    Kind GetKind() const { return kind_; }

protected:
    Resource(Device* device, Kind kind) : Object(device), kind_(kind) {}
    Kind kind_;
};

class Buffer final : public Resource
{
public:
    void GetDesc(BufferDesc* desc) const { *desc = desc_; }

private:
    friend class Device;
    friend class DeviceContext;
    Buffer(Device* device, const BufferDesc& desc);
    ~Buffer() override;
    BufferDesc desc_;
    uint32_t name_ = 0;
    uint64_t serial_ = 0; // never reused, unlike OpenGL names
};

class Texture2D final : public Resource
{
public:
    void GetDesc(Texture2DDesc* desc) const { *desc = desc_; }

private:
    friend class Device;
    friend class DeviceContext;
    friend class SwapChain;
    friend class TextureView;
    friend class FramebufferView;
    friend class RenderTargetView;
    friend class DepthStencilView;
    friend class ShaderResourceView;
    // windowOrder: a back buffer, see Device::MakeTexture2D.
    Texture2D(Device* device, const Texture2DDesc& desc, bool windowOrder = false);
    ~Texture2D() override;
    bool StoreInWindowOrder(uint32_t width, uint32_t height);
    Texture2DDesc desc_;
    uint32_t name_ = 0;            // OpenGL texture (none for staging textures)
    uint32_t target_ = 0;          // OpenGL texture target
    uint32_t readFramebuffer_ = 0; // colour-only framebuffer for resolves and copies, made on demand
    bool windowOrder_ = false;     // stored blue first (a back buffer): copies to others are blits
    // Depth-stencil textures: the value all of the stencil holds, or -1 once a draw or a copy may have
    // written it. A depth clear then clears the stencil to the same value too, so that the whole
    // word is written instead of its depth bits alone (a read-modify-write on a software rasteriser).
    // New textures hold no defined stencil, which 0 stands for.
    int32_t stencil_ = 0;
    // A swap chain's back buffer: what draws, clears and copies changed in it since the last present
    // (changedWhole_: maybe all of it), so that the present can copy just that part to the window.
    bool tracksChange_ = false;
    bool changedWhole_ = true;
    Rect changed_;
    std::vector<std::vector<std::byte>> staging_; // staging textures: one block per subresource
    std::vector<uint32_t> stagingPitch_;
};

// A view of a 2D texture; it holds a reference to the texture.
class TextureView : public Object
{
public:
    // The texture, with a reference added for the caller.
    void GetResource(Resource** out) const;

protected:
    TextureView(Device* device, Texture2D* texture);
    ~TextureView() override;
    Texture2D* texture_;
};

// A view drawn into: a framebuffer with the texture's mip level at the attachment.
class FramebufferView : public TextureView
{
protected:
    FramebufferView(Device* device, Texture2D* texture, uint32_t attachment, uint32_t mipSlice);
    ~FramebufferView() override;
    uint32_t framebuffer_ = 0; // for clears
};

class RenderTargetView final : public FramebufferView
{
private:
    friend class Device;
    friend class DeviceContext;
    RenderTargetView(Device* device, Texture2D* texture, const RenderTargetViewDesc& desc);
    RenderTargetViewDesc desc_;
};

class DepthStencilView final : public FramebufferView
{
private:
    friend class Device;
    friend class DeviceContext;
    DepthStencilView(Device* device, Texture2D* texture, const DepthStencilViewDesc& desc);
    DepthStencilViewDesc desc_;
};

class ShaderResourceView final : public TextureView
{
private:
    friend class Device;
    friend class DeviceContext;
    ShaderResourceView(Device* device, Texture2D* texture, const ShaderResourceViewDesc& desc);
    ~ShaderResourceView() override;
    ShaderResourceViewDesc desc_;
    uint32_t name_ = 0;   // OpenGL texture or texture view
    uint32_t target_ = 0; // OpenGL texture target
};

class BlendState final : public Object
{
public:
    void GetDesc(BlendDesc* desc) const { *desc = desc_; }

private:
    friend class Device;
    friend class DeviceContext;
    BlendState(Device* device, const BlendDesc& desc) : Object(device), desc_(desc) {}
    BlendDesc desc_;
};

class DepthStencilState final : public Object
{
public:
    void GetDesc(DepthStencilDesc* desc) const { *desc = desc_; }

private:
    friend class Device;
    friend class DeviceContext;
    DepthStencilState(Device* device, const DepthStencilDesc& desc) : Object(device), desc_(desc) {}
    DepthStencilDesc desc_;
};

class RasterizerState final : public Object
{
public:
    void GetDesc(RasterizerDesc* desc) const { *desc = desc_; }

private:
    friend class Device;
    friend class DeviceContext;
    RasterizerState(Device* device, const RasterizerDesc& desc) : Object(device), desc_(desc) {}
    RasterizerDesc desc_;
};

class SamplerState final : public Object
{
public:
    void GetDesc(SamplerDesc* desc) const { *desc = desc_; }

private:
    friend class Device;
    friend class DeviceContext;
    SamplerState(Device* device, const SamplerDesc& desc);
    ~SamplerState() override;
    SamplerDesc desc_;
    uint32_t name_ = 0;
};

struct ProgramInfo; // compiled program and what introspection found (internal)
struct Internal;

class InputLayout final : public Object
{
private:
    friend class Device;
    friend class DeviceContext;
    struct Attribute
    {
        uint32_t location;
        Format format;
        uint32_t offset;
    };
    // One OpenGL vertex array per combination of buffers drawn with this layout.
    struct Streams
    {
        uint64_t vertexBuffer, indexBuffer;
        uint32_t stride, offset;
        bool operator<(const Streams& o) const
        {
            return std::tie(vertexBuffer, indexBuffer, stride, offset) <
                   std::tie(o.vertexBuffer, o.indexBuffer, o.stride, o.offset);
        }
    };
    InputLayout(Device* device, std::vector<Attribute> attributes);
    ~InputLayout() override;
    uint32_t VertexArray(const Streams& streams, uint32_t vertexBuffer, uint32_t indexBuffer);
    void ForgetBuffer(uint64_t serial);
    std::vector<Attribute> attributes_;
    std::map<Streams, uint32_t> vertexArrays_;
};

class VertexShader final : public Object
{
private:
    friend class Device;
    friend class DeviceContext;
    VertexShader(Device* device, const ProgramInfo* program) : Object(device), program_(program) {}
    const ProgramInfo* program_;
};

class PixelShader final : public Object
{
private:
    friend class Device;
    friend class DeviceContext;
    PixelShader(Device* device, const ProgramInfo* program) : Object(device), program_(program) {}
    const ProgramInfo* program_;
};

// ---- reflection (plain values; owned by the ShaderReflection that answers them) ----

struct ShaderVariableDesc
{
    std::string name;
    uint32_t startOffset = 0; // bytes from the start of the buffer
    uint32_t size = 0;        // bytes
};

struct ShaderBufferDesc
{
    std::string name;
    uint32_t variables = 0;
    uint32_t size = 0; // bytes, a multiple of 16
};

struct ShaderInputBindDesc
{
    std::string name;
    ShaderInputType type = ShaderInputType::ConstantBuffer;
    uint32_t bindPoint = 0;
    uint32_t bindCount = 1;
};

class ShaderReflectionVariable
{
public:
    // Fails (Result::Fail) for the empty variable answered for an unknown name.
    Result GetDesc(ShaderVariableDesc* desc) const;

private:
    friend struct Internal;
    friend class ShaderReflectionConstantBuffer;
    friend class Device;
    bool valid_ = false;
    ShaderVariableDesc desc_;
};

class ShaderReflectionConstantBuffer
{
public:
    // Fails (Result::Fail) for the empty buffer answered for an unknown name.
    Result GetDesc(ShaderBufferDesc* desc) const;
    // Never null: an unknown name answers an empty variable whose GetDesc fails.
    const ShaderReflectionVariable* GetVariableByName(std::string_view name) const;

private:
    friend struct Internal;
    friend class ShaderReflection;
    friend class Device;
    bool valid_ = false;
    ShaderBufferDesc desc_;
    std::vector<ShaderReflectionVariable> variables_;
};

class ShaderReflection
{
public:
    // Never null: an unknown name answers an empty buffer whose GetDesc fails.
    const ShaderReflectionConstantBuffer* GetConstantBufferByName(std::string_view name) const;
    // Result::InvalidArg when no binding has that name.
    Result GetResourceBindingDescByName(std::string_view name, ShaderInputBindDesc* desc) const;

private:
    friend struct Internal;
    friend class Device;
    std::vector<ShaderReflectionConstantBuffer> buffers_;
    std::vector<ShaderInputBindDesc> bindings_;
    ShaderReflectionConstantBuffer empty_;
};

// ---- swap chain ----

class SwapChain final : public Object
{
public:
    // Shows the back buffer in the window. Flag PresentFlags::Test shows nothing and only
    // tells whether a present would be visible. Answers Ok, StatusOccluded (hidden or
    // minimised window; nothing shown), or DeviceReset / DeviceRemoved once the device is
    // lost (the device's lost handler then runs, see Device::SetLostHandler).
    Result Present(uint32_t syncInterval, uint32_t flags);
    // Gives buffer 0 (the back buffer) with one reference for the caller.
    Result GetBuffer(uint32_t index, Texture2D** out);
    // Resizes the back buffer; width or height 0 take the window's size, count 0 and
    // Format::Unknown keep the old ones. InvalidCall while anyone but the swap chain still
    // holds the back buffer (release its views first).
    Result ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, Format format, uint32_t flags);
    void GetDesc(SwapChainDesc* desc) const { *desc = desc_; }
    // What the window shows now: its drawable area as the last present left it, rows top first,
    // four bytes (red, green, blue, alpha) a pixel; a part of the window that its surface does not
    // cover reads as 0. The device's lost reason on a lost device (nothing read).
    Result ReadWindow(std::vector<std::uint8_t>& rgba, uint32_t& width, uint32_t& height);
    // The part of the window that the last present changed, rows top first: the whole window, or
    // where the window shows the last present whole and its window system takes a part (an X window
    // through GLX_MESA_copy_sub_buffer), only the pixels that draws, clears and copies changed in
    // the back buffer since then; empty when nothing had changed or nothing was shown.
    Rect LastPresented() const { return lastPresented_; }

private:
    friend class Device;
    SwapChain(Device* device, const SwapChainDesc& desc);
    ~SwapChain() override;
    Result CreateBackBuffer();
    // Shows the changed part of the back buffer in a window of width x height that shows the rest
    // already; false when the window cannot take a part (nothing done then).
    bool PresentPart(void* window, int width, int height);
    // An SDL event watch: a window event that may have cost the window its picture.
    static int WatchWindow(void* self, ::SDL_Event* event);
    Rect lastPresented_;
    // The window's size when the last present left the whole back buffer in it (0: it may not).
    int shownWidth_ = 0, shownHeight_ = 0;
    SwapChainDesc desc_;
    Texture2D* backBuffer_ = nullptr;
    Texture2D* resolve_ = nullptr; // single-sample copy for presenting a multisampled buffer
    // Whether the driver resolves a multisampled back buffer straight into the flipped window in
    // one blit (not every driver accepts the flip): unknown until the first present tries it.
    enum class DirectResolve : std::uint8_t { Unknown, Yes, No } directResolve_ = DirectResolve::Unknown;
};

// ---- immediate context ----

class DeviceContext
{
public:
    uint32_t AddRef();
    uint32_t Release();

    // Every setter keeps a reference on what it binds until it is replaced or the device goes;
    // null unbinds. Setters and draws report nothing: a draw with an incomplete pipeline (no
    // layout, index buffer or vertex shader, a topology other than a triangle list) draws nothing.
    void IASetInputLayout(InputLayout* layout);
    // One stream: slot 0 only.
    void IASetVertexBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers,
                            const uint32_t* strides, const uint32_t* offsets);
    // Format R32_UINT (16-bit indices otherwise).
    void IASetIndexBuffer(Buffer* buffer, Format format, uint32_t offset);
    void IASetPrimitiveTopology(PrimitiveTopology topology);
    void VSSetShader(VertexShader* shader);
    void PSSetShader(PixelShader* shader);
    void VSSetConstantBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers);
    void PSSetConstantBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers);
    // Slots as reflection reports them (texture and sampler bind points).
    void PSSetShaderResources(uint32_t startSlot, uint32_t count, ShaderResourceView* const* views);
    void PSSetSamplers(uint32_t startSlot, uint32_t count, SamplerState* const* samplers);
    // A null state binds the default state of its kind.
    void RSSetState(RasterizerState* state);
    // One viewport (the first); none set draws nothing.
    void RSSetViewports(uint32_t count, const Viewport* viewports);
    // Copies up to *count bound viewports; sets *count to the number copied.
    void RSGetViewports(uint32_t* count, Viewport* viewports) const;
    // One colour target (the first) and a depth target, either may be null. Resource views of the
    // same textures are unbound.
    void OMSetRenderTargets(uint32_t count, RenderTargetView* const* views, DepthStencilView* depth);
    // Hands out the bound views, each with one reference for the caller (null where none).
    void OMGetRenderTargets(uint32_t count, RenderTargetView** views, DepthStencilView** depth) const;
    void OMSetDepthStencilState(DepthStencilState* state, uint32_t stencilRef);
    // blendFactor null: (1, 1, 1, 1).
    void OMSetBlendState(BlendState* state, const float blendFactor[4], uint32_t sampleMask);
    // Keeps the draws and clears into a texture inside a rectangle, so that a frame redraws only
    // what changed in it: while set, a draw whose colour target is the texture, a clear of a view of
    // it, and a clear of the depth view bound beside it change only the rectangle's pixels. Copies,
    // resolves and presents are never cut, nor is any other target. Up to kDrawRects textures at
    // once (false for one more, or a texture without storage); a second call for a texture
    // replaces its rectangle. A null texture lifts them all; a texture's release lifts its own (it
    // is not referenced). A multisampled texture's pixels beside the rectangle are exact once it
    // is lifted (see KeepBorder).
    static constexpr int kDrawRects = 2;
    bool SetDrawRect(Texture2D* texture, const Rect& rect);
    // Clears ignore the bound states (masks, viewport) but for the draw rectangle.
    void ClearRenderTargetView(RenderTargetView* view, const float color[4]);
    void ClearDepthStencilView(DepthStencilView* view, uint32_t clearFlags, float depth, uint8_t stencil);
    // Replaces the whole subresource (buffers: the whole buffer). rowPitch is the source's
    // bytes per row (textures; for block formats per row of 4x4 blocks).
    void UpdateSubresource(Resource* resource, uint32_t subresource, const void* data, uint32_t rowPitch,
                           uint32_t depthPitch);
    void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex);
    // The same indices drawn instanceCount times, in order; the vertex program tells the copies
    // apart by gl_InstanceID (0 to instanceCount - 1). Draws nothing where the device has no
    // instanced draws (Device::SupportsInstancing).
    void DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t startIndex,
                              int32_t baseVertex);
    // Copies every subresource; the two resources must have equal size and format. Into a staging
    // texture, block-compressed levels arrive as their stored blocks (rows of whole 4x4 blocks).
    void CopyResource(Resource* destination, Resource* source);
    // Multisampled colour texture into a single-sample one of the same size (subresource 0).
    void ResolveSubresource(Resource* destination, uint32_t dstSubresource, Resource* source,
                            uint32_t srcSubresource, Format format);
    // Staging textures with CPU read access only. The pointer stays valid until Unmap.
    Result Map(Resource* resource, uint32_t subresource, MapKind kind, uint32_t flags,
               MappedSubresource* out);
    void Unmap(Resource* resource, uint32_t subresource);

private:
    friend class Device;
    explicit DeviceContext(Device* device);
    ~DeviceContext();
    friend class SwapChain;
    struct State;
    void Apply();
    // A draw of the bound pipeline: once (instances 0) or instanced.
    void Draw(uint32_t indexCount, uint32_t instances, uint32_t startIndex, int32_t baseVertex);
    // Binds the targets set, when they changed.
    void BindFramebuffer();
    // The framebuffer a clear of a view goes through: while the view is bound, the bound one (so
    // that the clear changes no binding, which would end the rasteriser's batch), else its own.
    uint32_t ClearFramebuffer(bool bound, uint32_t own);
    // Turns OpenGL's scissor test on for the draw rectangle where the texture is the one it cuts,
    // off elsewhere.
    // The rectangle applied, null where none.
    const Rect* CutTo(const Texture2D* texture);
    // Copies the pixels around a multisampled texture's draw rectangle aside (restore false) or
    // back (restore true): Mesa's software rasteriser lets a cut draw reach samples of the row
    // beside the rectangle, which are put back when the rectangle is lifted.
    void KeepBorder(int cut, bool restore);
    void ForgetTexture(uint32_t name);
    void DropState(); // lets go of every bound object
    void ForgetBuffers();
    void PresentBlit(Texture2D* source, int width, int height);
    // The rectangle of a single-sample source into the same pixels of the window (height rows),
    // and of a multisampled texture into a single-sample one of its size.
    void PresentBlitPart(Texture2D* source, int height, const Rect& rect);
    void ResolvePart(Texture2D* destination, Texture2D* source, const Rect& rect);
    // Notes a write into a texture: of the rectangle, or of all of it where null.
    static void Changed(Texture2D* texture, const Rect* rect);
    // The window's pixels as they are, bottom row first (see SwapChain::ReadWindow).
    void ReadWindow(int width, int height, std::uint8_t* out);
    Device* device_;
    std::unique_ptr<State> state_;
    // Triangles drawn into the bound targets since the driver was last handed the work. A long
    // pass goes to the driver in parts of about this many, so that a software rasteriser draws
    // the first part on its threads while the later draws are still bound and sent.
    static constexpr uint64_t kTrianglesPerSubmit = 48 * 1024;
    uint64_t unsubmittedTriangles_ = 0;
};

// ---- device ----

class Device
{
public:
    // Lost-device notification: runs once, on the rendering thread, when the device is found
    // lost (by Present); the argument is DeviceReset or DeviceRemoved.
    using LostHandler = std::function<void(Result)>;

    uint32_t AddRef() { return ++refs_; }
    uint32_t Release();

    // InvalidArg for a zero size, staging usage, or a constant buffer whose size is not a
    // multiple of 16; OutOfMemory when OpenGL cannot hold it. initialData may be null.
    Result CreateBuffer(const BufferDesc& desc, const void* initialData, Buffer** out);
    // No initial data: textures are created empty and filled with UpdateSubresource. MipLevels 0
    // means the full chain. InvalidArg for an unknown format, a size of 0 or above OpenGL's
    // limit, an unsupported sample count, or flags the format cannot serve; OutOfMemory when
    // OpenGL cannot hold it.
    Result CreateTexture2D(const Texture2DDesc& desc, Texture2D** out);
    // desc null: a view of the whole texture in its own format. InvalidArg when the resource is
    // not a texture bound for that use.
    Result CreateRenderTargetView(Resource* resource, const RenderTargetViewDesc* desc,
                                  RenderTargetView** out);
    Result CreateDepthStencilView(Resource* resource, const DepthStencilViewDesc* desc,
                                  DepthStencilView** out);
    Result CreateShaderResourceView(Resource* resource, const ShaderResourceViewDesc* desc,
                                    ShaderResourceView** out);
    // InvalidArg for an enumerator the layer does not know (blend factors and operations,
    // comparison functions, depth write masks, fill modes) or an anisotropy above 16.
    Result CreateBlendState(const BlendDesc& desc, BlendState** out);
    Result CreateDepthStencilState(const DepthStencilDesc& desc, DepthStencilState** out);
    Result CreateRasterizerState(const RasterizerDesc& desc, RasterizerState** out);
    Result CreateSamplerState(const SamplerDesc& desc, SamplerState** out);
    // Compiles GLSL vertex or pixel code. Fail when it does not compile (see ShaderLog).
    Result CreateVertexShader(std::span<const std::byte> code, VertexShader** out);
    Result CreatePixelShader(std::span<const std::byte> code, PixelShader** out);
    // Matches the elements with the vertex program's inputs by semantic. InvalidArg when an
    // input of the program has no element or an element's format cannot feed vertices.
    Result CreateInputLayout(std::span<const InputElementDesc> elements,
                             std::span<const std::byte> vertexCode, InputLayout** out);
    // Reflects one stage's code; the caller owns *out (null on failure).
    Result Reflect(ShaderStage stage, std::span<const std::byte> code,
                   std::unique_ptr<ShaderReflection>* out);
    // The compiler's log of the last program that failed to compile.
    const std::string& ShaderLog() const { return shaderLog_; }
    // The largest uniform block (constant buffer) a program may declare, in bytes.
    uint32_t MaxUniformBlockSize() const { return maxUniformBlockSize_; }
    // Whether DeviceContext::DrawIndexedInstanced draws: the driver has the entry point and no
    // test switched it off.
    bool SupportsInstancing() const;
    // Fault injection for tests: from here on the device answers as a driver without instanced
    // draws.
    void InjectNoInstancing() { noInstancing_ = true; }

    // *qualityLevels is 1 when the count can be rendered, else 0. InvalidArg for an unknown
    // format or a count outside 1..32.
    Result CheckMultisampleQualityLevels(Format format, uint32_t sampleCount, uint32_t* qualityLevels);
    // FormatSupport bits; InvalidArg for an unknown format.
    Result CheckFormatSupport(Format format, uint32_t* support);
    // Draws into an off-screen back buffer that Present copies into the window. The window must
    // outlive the swap chain. InvalidArg without an OpenGL window or with a zero buffer or
    // sample count; a width or height of 0 takes the window's size.
    Result CreateSwapChain(const SwapChainDesc& desc, SwapChain** out);
    // The renderer and vendor names, and the dedicated video memory where the driver tells it
    // (GL_NVX_gpu_memory_info); ids and the other memory figures stay 0.
    Result GetAdapterDesc(AdapterDesc* desc) const;
    // Gives the immediate context with one reference (on the device) for the caller.
    void GetImmediateContext(DeviceContext** out);

    // Ok while usable; DeviceReset or DeviceRemoved once lost (for good). Any thread.
    Result RemovedReason() const;
    void SetLostHandler(LostHandler handler) { lostHandler_ = std::move(handler); }
    // Fault injection for tests: the next Present finds the device lost with this reason. A new
    // device comes back unless InjectCreateDeviceFailure holds creation off.
    void InjectLoss(Result reason) { injectedLoss_ = reason; }

private:
    bool noInstancing_ = false;
    friend class Object;
    friend class DeviceContext;
    friend class SwapChain;
    friend class Texture2D;
    friend class FramebufferView;
    friend class RenderTargetView;
    friend class DepthStencilView;
    friend class ShaderResourceView;
    friend class InputLayout;
    friend class SamplerState;
    friend class Buffer;
    friend Result CreateDevice(std::span<const FeatureLevel>, Device**, FeatureLevel*, DeviceContext**);
    Device();
    ~Device();
    Result Initialise();
    // CreateTexture2D's work. windowOrder (the swap chain's own single-sample colour buffers): the
    // pixels stored blue first where the driver allows, the window's order, so that the present
    // copies them into the window without converting each pixel; what the texture reads, writes
    // and draws stays the same.
    Result MakeTexture2D(const Texture2DDesc& desc, Texture2D** out, bool windowOrder);
    const ProgramInfo* Program(ShaderStage stage, std::span<const std::byte> code);
    Result CheckLost();
    // False once lost: the device's OpenGL names are no longer its to use or delete.
    bool Live() const { return removed_.load() == 0; }
    void ReleaseInternal();
    // Framebuffer drawing into the two textures (either may be null); made once and cached.
    uint32_t Framebuffer(Texture2D* colour, Texture2D* depth);
    void ForgetTexture(uint32_t name);
    void ForgetBuffer(uint64_t serial);
    uint32_t refs_ = 1;
    uint32_t internalRefs_ = 0;
    uint64_t nextSerial_ = 1;
    std::vector<InputLayout*> layouts_;
    uint32_t pipeline_ = 0;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> framebuffers_;
    bool videoStarted_ = false;
    void* helperWindow_ = nullptr; // SDL window the context was made on
    void* glContext_ = nullptr;
    void* currentWindow_ = nullptr;
    // Copying a part of a window's back buffer into the window (GLX_MESA_copy_sub_buffer, on an X
    // window with a GLX context); looked up once, null where the window system has none.
    struct PartialPresent
    {
        bool looked = false;
        void* (*display)() = nullptr;
        unsigned long (*drawable)() = nullptr;
        void (*copy)(void* display, unsigned long drawable, int x, int y, int width, int height) = nullptr;
    } partialPresent_;
    const PartialPresent& PartialPresentFunctions();
    DeviceContext* context_ = nullptr;
    std::vector<std::unique_ptr<ProgramInfo>> programs_;
    std::string shaderLog_;
    uint32_t maxUniformBlockSize_ = 0;
    LostHandler lostHandler_;
    Result injectedLoss_ = Result::Ok;
    std::atomic<int32_t> removed_{0};
    friend struct ProgramInfo;
};

// Creates the device and its immediate context on the default adapter, with the first of the
// given feature levels that OpenGL 4.5 can serve (any of 9.1 to 11.0; empty: 11.0). Initialises
// SDL's video subsystem as needed. Both out objects are the caller's (one reference each).
// Fail when no OpenGL 4.5 core context can be made; Fail/InvalidArg leaves both null.
Result CreateDevice(std::span<const FeatureLevel> levels, Device** device, FeatureLevel* obtained,
                    DeviceContext** context);

// The rasteriser's name (GL_RENDERER) of the last device made in the process; empty before one.
// Any thread.
std::string LastRendererName();
// True when the rasteriser of that name draws in software (Mesa's llvmpipe or softpipe).
bool IsSoftwareRasteriser(std::string_view rendererName);

// Fault injection for tests: while set to a failure, CreateDevice answers it and makes nothing.
// CreateDevice also fails (Result::Fail) while the environment variable named by
// kFailCreateDeviceVariable holds a value other than "" or "0", so that a child process can be
// made to fail. Main thread only.
constexpr const char* kFailCreateDeviceVariable = "TARVO_GPU_FAIL_CREATE_DEVICE";
void InjectCreateDeviceFailure(Result result);
// Fault injection for tests: Device::CheckMultisampleQualityLevels of every device fails
// (Result::Fail) for this sample count (1..32) from now on; 0 clears every injected count.
void InjectMultisampleFailure(uint32_t sampleCount);

// A reference-holding pointer for the objects above.
template <class T> class Ref
{
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    ~Ref() { reset(); }
    Ref(const Ref& o) : p_(o.p_)
    {
        if (p_) p_->AddRef();
    }
    Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    Ref& operator=(Ref o) noexcept
    {
        std::swap(p_, o.p_);
        return *this;
    }
    void reset()
    {
        if (p_) p_->Release();
        p_ = nullptr;
    }
    T** put()
    {
        reset();
        return &p_;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// ---- program files ----

enum class LoadStatus
{
    Loaded,
    Missing,
    ReadError,
};

// Reads a whole file into out (the render engine feeds it from its packs and the file system).
using ProgramLoader = std::function<LoadStatus(std::string_view fileName, std::vector<std::byte>& out)>;

// "shader/dx11_<name>_vs.cso" or "shader/dx11_<name>_ps.cso".
std::string ProgramFileName(ShaderStage stage, std::string_view name);

// Reads the program of one stage through the loader; out is emptied first.
LoadStatus LoadProgram(const ProgramLoader& loader, ShaderStage stage, std::string_view name,
                       std::vector<std::byte>& out);

} // namespace port::gpu
