/*
 * Loads a vertex and a pixel program by name, creates them on the current device and draws indexed
 * triangles with them. Resource_Prepare reads the code, lets CreateParameterOffsetArray find the
 * place of each uniform and texture by reflection, and then creates the shaders. The uniform
 * setters write to CPU copies of the constants, while textures, samplers and states go to the
 * context at once. Shader_PrepareDraw uploads the copies that changed and binds the rest. Before
 * the first Resource_Prepare no uniform has a place, so the setters have no effect.
 */
#include "render/dx11_shader.h"

#include "base/mos_terminate.h"
#include "files/mos_file.h"
#include "render/dx11_device.h"
#include "render/dx11_shadow_buffer.h"
#include "render/dx11_state_objects.h"
#include "render/dx11_texture.h"
#include "render/dx11_vertex_buffer.h"
#include "render/dx11_vertex_declaration.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string>

RTTI_DEFINE_CLASS(DX11_Shader, "DX11_Shader", DRE_Shader)

using namespace port::gpu;

namespace
{
// Programs through the file layer: the packs first, then the file system.
LoadStatus ShaderReadProgramFile(std::string_view fileName, std::vector<std::byte>& out)
{
    // The file layer is given names with backslashes, while program names may arrive with forward
    // slashes.
    std::string name(fileName);
    for (char& c : name)
        if (c == '/') c = '\\';
    const MOS_FileName file(name.c_str());
    // Kept apart from a read error because Shader_Load gives up only on the latter; a missing
    // program just leaves its code empty.
    if (!MOS_FileName_Exists(file, 0)) return LoadStatus::Missing;
    std::vector<uint8_t> bytes;
    if (!MOS_File::File_ReadContent(file, bytes)) return LoadStatus::ReadError;
    out.resize(bytes.size());
    // The data pointer of an empty vector may be null, which memcpy must not be given even for
    // zero bytes.
    if (!bytes.empty()) std::memcpy(out.data(), bytes.data(), bytes.size());
    return LoadStatus::Loaded;
}

// A static inside the function is built at its first use, so the loader is ready whatever the
// order in which static objects of other files start up. The reference lets SetStaticProgramLoader
// replace it.
ProgramLoader& ShaderStaticLoader()
{
    static ProgramLoader loader = &ShaderReadProgramFile;
    return loader;
}

void ShaderLog(int32_t level, const char* method, const std::string& text)
{
    DX11_Shader::GetStaticClass()->Class_LogIfEnabled(level, method, text.c_str());
}

// Puts the lines after the program's first line (its version line).
void ShaderInsertLines(std::vector<std::byte>& code, const std::string& lines)
{
    const auto* text = reinterpret_cast<const char*>(code.data());
    const auto end = std::find(text, text + code.size(), '\n');
    // An offset, because the insert below may move the storage the pointers refer to. With the
    // first newline at index 15 the lines go in at 16; code without a newline gets them at its
    // end.
    const size_t at = end == text + code.size() ? code.size() : size_t(end - text) + 1;
    const auto* bytes = reinterpret_cast<const std::byte*>(lines.data());
    code.insert(code.begin() + std::ptrdiff_t(at), bytes, bytes + lines.size());
}

// One char for each UTF-16 unit: ASCII passes through and anything else becomes '?', so the length
// stays the same and such a name simply matches nothing in a program that uses ASCII names.
std::string ShaderNarrow(const MOS_StringT<24, 1>& text)
{
    std::string out;
    const int32_t n = text.StringMemory_GetLength();
    for (int32_t i = 0; i < n; ++i)
    {
        const char16_t c = text.StringMemory_GetText()[i];
        out += c < 0x80 ? char(c) : '?';
    }
    return out;
}
} // namespace

// -1 marks a uniform or texture that the program does not have; the setters test for it before
// they write or bind.
DX11_Shader::DX11_Shader(const MOS_StringT<24, 1>& name) : DRE_Shader(name)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    for (auto& stage : m_Registers)
        for (int32_t& r : stage) r = -1;
    for (int32_t& slot : m_TextureSlots) slot = -1;
}

DX11_Shader::~DX11_Shader()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// An empty loader brings back the file layer's. Only later loads go through the new one: code
// already held in a shader stays until it is cleared.
ProgramLoader DX11_Shader::SetStaticProgramLoader(ProgramLoader loader)
{
    ProgramLoader previous = std::move(ShaderStaticLoader());
    ShaderStaticLoader() = loader ? std::move(loader) : ProgramLoader(&ShaderReadProgramFile);
    return previous;
}

// Both outputs are written even on failure, so they can be tested one by one. The answer is 1 only
// when both exist.
int32_t DX11_Shader::Shader_GetDevice(Device** device, DeviceContext** context)
{
    DX11_Device* owner = DX11_Device::GetStaticDevice();
    *device = owner ? owner->GetDeviceD3D() : nullptr;
    *context = owner ? owner->GetContextD3D() : nullptr;
    return *device && *context ? 1 : 0;
}

// Fills both code arrays from the loader and adds the defines. If only the pixel program fails,
// the vertex code stays, but Resource_Prepare loads again as long as either array is empty.
int32_t DX11_Shader::Shader_Load()
{
    m_Code[0].clear();
    m_Code[1].clear();
    // "vertex|pixel", or one name for both.
    const std::string name = ShaderNarrow(Resource_GetName());
    std::string vertexName = name, pixelName = name;
    const size_t bar = name.find('|');
    if (bar != std::string::npos)
    {
        vertexName = name.substr(0, bar);
        const size_t end = name.find('|', bar + 1);
        // In "mesh|glass|x" the bars stand at 4 and 10, so the pixel name is the 10 - 4 - 1 = 5
        // characters "glass"; anything from a second bar on is ignored.
        pixelName = name.substr(bar + 1, end == std::string::npos ? std::string::npos : end - bar - 1);
    }
    const ProgramLoader& loader = ShaderStaticLoader();
    const struct
    {
        ShaderStage stage;
        const std::string& name;
        const char* error;
    } stages[2] = {{ShaderStage::Vertex, vertexName, "vertex shader object read error: "},
                   {ShaderStage::Pixel, pixelName, "pixel shader object read error: "}};
    // Only a read error stops the load. A missing program passes with empty code, and the draw is
    // refused later for want of a shader.
    for (int32_t i = 0; i < 2; ++i)
        if (LoadProgram(loader, stages[i].stage, stages[i].name, m_Code[i]) == LoadStatus::ReadError)
        {
            ShaderLog(RTTI_Class::LOG_ERROR, "DX11_Shader::Shader_Load",
                      stages[i].error + ProgramFileName(stages[i].stage, stages[i].name));
            return 0;
        }
    // The lines go into freshly read text, once per load. That is why Shader_SetDefines clears the
    // code instead of editing it: the old lines could not be told from the program's own.
    if (!m_Defines.empty())
        for (std::vector<std::byte>& code : m_Code)
            if (!code.empty()) ShaderInsertLines(code, m_Defines);
    return 1;
}

// Changes take effect at the next Resource_Prepare. Clearing the code forces a new read, and
// releasing the device objects gets past the early return for shaders that already exist.
void DX11_Shader::Shader_SetDefines(const std::string& lines)
{
    // The stored lines end in a newline, so a caller that repeats itself should pass one too, or
    // this test will not match and the program is built again.
    if (lines == m_Defines) return;
    m_Defines = lines;
    // Keeps the last define from running into the program's next line, since the text is inserted
    // as it is.
    if (!m_Defines.empty() && m_Defines.back() != '\n') m_Defines += '\n';
    m_Code[0].clear();
    m_Code[1].clear();
    Resource_ReleaseDeviceObjects();
}

// Makes the shaders unless both exist. The answer 1 does not promise shaders: creation failures
// are logged but not passed on, so Shader_PrepareDraw tests both pointers itself.
int32_t DX11_Shader::Resource_Prepare()
{
    if (m_VertexShader && m_PixelShader) return 1;
    if (!DRE_Shader::Resource_Prepare()) return 0;
    if ((m_Code[0].empty() || m_Code[1].empty()) && !Shader_Load()) return 0;
    // Reflection writes only the uniforms it finds. Without the reset, a uniform that the new code
    // has dropped would keep its old register, and its setter would overwrite another's constants.
    for (int32_t& r : m_Registers[0]) r = -1;
    CreateParameterOffsetArray(0, m_Code[0]);
    CreateShaderFromTokens(0, m_Code[0]);
    for (int32_t& r : m_Registers[1]) r = -1;
    // Texture slots are reflected from the pixel program alone, so they are reset together with
    // its registers.
    for (int32_t& slot : m_TextureSlots) slot = -1;
    CreateParameterOffsetArray(1, m_Code[1]);
    CreateShaderFromTokens(1, m_Code[1]);
    return 1;
}

// One define for each set bit after the general MESH_VARIANT line: features 5, bits 0 and 2, adds
// MESH_DIFFUSE_TEXTURE and MESH_SHADOW.
std::string DX11_Shader::GetStaticMeshFeatureDefines(uint32_t features)
{
    // A name's index is the bit of its feature, so the order must follow the MESH_ flags. The
    // assertion below checks the count, not the order.
    static const char* const kNames[] = {"DIFFUSE_TEXTURE",  "ALPHA_TEST", "SHADOW",
                                         "NORMAL_MAP",       "OCCLUSION",  "SPECULAR",
                                         "SPHERICAL_LIGHTS", "EMISSIVE",   "REFLECTION"};
    static_assert(std::size(kNames) == 9 && MESH_ALL_FEATURES == (1u << std::size(kNames)) - 1);
    std::string lines = "#define MESH_VARIANT 1\n";
    for (size_t i = 0; i < std::size(kNames); ++i)
        if (features & (1u << i)) lines += std::string("#define MESH_") + kNames[i] + " 1\n";
    return lines;
}

// Derives the features from the CPU copy of the pixel constants, so it answers for the values set
// so far and must run after the setters of the draw.
uint32_t DX11_Shader::Shader_GetMeshFeatures() const
{
    const std::vector<Register>& shadow = m_Shadow[1];
    // Null when the program lacks the uniform or the register lies past the end of its constants.
    const auto at = [&](int32_t uniform, int32_t offset = 0) -> const Register*
    {
        const int32_t r = m_Registers[1][uniform];
        return r < 0 || size_t(r + offset) >= shadow.size() ? nullptr : &shadow[size_t(r + offset)];
    };
    // Each test is the program's own test for running the feature's code, so that a build without
    // it shades alike.
    const auto on = [&](int32_t uniform, bool (*test)(const Register&))
    { return !at(uniform) || test(*at(uniform)); };
    // A feature whose uniform cannot be read stays on: with no value to test, leaving its code out
    // could change the picture.
    uint32_t features = 0;
    if (on(UNIFORM_SAMPLER_DIFFUSE_TEXTURE_MODE, [](const Register& r) { return r.x > 0.5f; }))
        features |= MESH_DIFFUSE_TEXTURE;
    if (on(UNIFORM_SAMPLER_DIFFUSE_ALPHA_THRESHOLD_ALPHA_OFFSET,
           [](const Register& r) { return r.z > 0.5f; }))
        features |= MESH_ALPHA_TEST;
    if (on(UNIFORM_USE_SHADOW_MAP, [](const Register& r) { return r.x > 0.0f || r.y > 0.5f; }))
        features |= MESH_SHADOW;
    if (on(UNIFORM_SAMPLER_NORMAL_MAP_AMOUNT, [](const Register& r) { return r.x > 0.0f; }))
        features |= MESH_NORMAL_MAP;
    if (on(UNIFORM_SAMPLER_LIGHT_OCCLUSION_AMOUNT, [](const Register& r) { return r.x > 0.0f; }))
        features |= MESH_OCCLUSION;
    if (on(UNIFORM_SPECULAR_LEVEL_GLOSSINESS_TEXTURE_ON_OFF, [](const Register& r) { return r.x > 0.0f; }))
        features |= MESH_SPECULAR;
    if (on(UNIFORM_SAMPLER_SELF_ILLUMINATION_ON_OFF, [](const Register& r) { return r.w != 0.0f; }))
        features |= MESH_EMISSIVE;
    if (on(UNIFORM_REFLECTIVE_ON_MASK_GLASS, [](const Register& r) { return r.x > 0.5f; }))
        features |= MESH_REFLECTION;
    // The four spherical lights: colours in registers 0 to 3, intensities in register 10. A light
    // adds nothing only when its colour or its intensity is zero.
    const Register* intensities = at(UNIFORM_ILLUMINATION_PS, 10);
    // One flag covers the four lights, so the loop ends at the first that contributes. With
    // intensities 0, 0, 2, 0 and a red third light, the flag is set at i = 2.
    for (int32_t i = 0; i < 4 && !(features & MESH_SPHERICAL_LIGHTS); ++i)
    {
        const Register* colour = at(UNIFORM_ILLUMINATION_PS, i);
        // Without the intensity register a light counts as full on, and its colour alone decides.
        const float intensity = intensities ? std::array{intensities->x, intensities->y, intensities->z,
                                                         intensities->w}[size_t(i)]
                                            : 1.0f;
        if (!colour || (intensity != 0.0f && (colour->x != 0.0f || colour->y != 0.0f || colour->z != 0.0f)))
            features |= MESH_SPHERICAL_LIGHTS;
    }
    return features;
}

// Binds the programs built for just these features, building them on first use. False comes back
// only for an instanced build that could not be made; otherwise the full programs step in.
bool DX11_Shader::Shader_BindMeshFeatureBuild(DeviceContext& context, uint32_t features, bool instanced)
{
    auto it = std::find_if(m_FeatureBuilds.begin(), m_FeatureBuilds.end(), [&](const FeatureBuild& b)
                           { return b.features == features && b.instanced == instanced; });
    // An entry is added even when nothing could be built, with empty shaders, so that a failing
    // build is not tried and logged again on each draw. Resource_ReleaseDeviceObjects clears the
    // list and allows a new try.
    if (it == m_FeatureBuilds.end())
    {
        FeatureBuild build{features, instanced, {}, {}};
        Device* device = nullptr;
        DeviceContext* unused = nullptr;
        // The full feature set drawn singly needs no build of its own: its entry stays empty and
        // the full programs are bound.
        if ((features != MESH_ALL_FEATURES || instanced) && Shader_GetDevice(&device, &unused) &&
            !m_Code[0].empty() && !m_Code[1].empty())
        {
            std::string lines = GetStaticMeshFeatureDefines(features);
            if (instanced)
                lines += "#define MESH_INSTANCED 1\n#define MESH_INSTANCES " + std::to_string(kInstancesPerDraw) +
                         "\n";
            std::vector<std::byte> code[2];
            for (int32_t stage = 0; stage < 2; ++stage)
            {
                // Works on copies, because m_Code is the base for the other builds and must stay
                // free of variant lines. They land after the first line, above any lines that
                // Shader_Load has put there.
                code[stage] = m_Code[stage];
                ShaderInsertLines(code[stage], lines);
            }
            if (Failed(device->CreateVertexShader(code[0], build.vertex.put())) ||
                Failed(device->CreatePixelShader(code[1], build.pixel.put())))
            {
                // The vertex shader may have succeeded before the pixel shader failed. Both are
                // dropped so that the builds are only used as a matching pair.
                build.vertex.reset();
                build.pixel.reset();
                ShaderLog(RTTI_Class::LOG_ERROR, "DX11_Shader::Shader_BindMeshFeatureBuild",
                          "shader creation failed for features " + std::to_string(features) +
                              (instanced ? " drawn instanced; the items draw one by one"
                                         : "; the full programs draw"));
            }
        }
        // The iterator is taken anew, since the insertion can move the whole list.
        it = m_FeatureBuilds.insert(m_FeatureBuilds.end(), std::move(build));
    }
    const bool built = it->vertex && it->pixel;
    // The full programs were made without MESH_INSTANCED and cannot stand in here.
    // Shader_PrepareDraw turns this into -2, and the caller then draws its items one by one.
    if (instanced && !built) return false;
    context.VSSetShader(built ? it->vertex.get() : m_VertexShader.get());
    context.PSSetShader(built ? it->pixel.get() : m_PixelShader.get());
    return true;
}

// Code and constant copies stay, so the next Resource_Prepare can build again without reading
// files, and constants set earlier reach the new buffers. Feature builds and input layouts go too,
// since they were made from the same device and code.
int32_t DX11_Shader::Resource_ReleaseDeviceObjects()
{
    m_FeatureBuilds.clear();
    m_InstanceBuffer.reset();
    m_VertexShader.reset();
    m_PixelShader.reset();
    m_ConstantBuffer[0].reset();
    m_ConstantBuffer[1].reset();
    for (auto& layout : m_InputLayouts) layout.reset();
    return DRE_Shader::Resource_ReleaseDeviceObjects();
}

// Asks the program's reflection where its uniforms, samplers and textures live, then makes the
// constant buffer and its CPU copy. Without a device, code or reflection it returns and leaves the
// -1 entries in place.
void DX11_Shader::CreateParameterOffsetArray(int32_t stage, const std::vector<std::byte>& code)
{
    Device* device = nullptr;
    DeviceContext* context = nullptr;
    if (!Shader_GetDevice(&device, &context) || code.empty()) return;
    std::unique_ptr<ShaderReflection> reflection;
    if (Failed(device->Reflect(stage == 0 ? ShaderStage::Vertex : ShaderStage::Pixel, code, &reflection)) ||
        !reflection)
        return;
    const ShaderReflectionConstantBuffer* buffer = reflection->GetConstantBufferByName("ConstantBuffer");
    UniformTable* names = GetUniformNames();
    std::string uniformNames[UNIFORM_COUNT];
    for (int32_t i = 0; i < UNIFORM_COUNT; ++i)
    {
        uniformNames[i] = ShaderNarrow(names->EnumByString_GetString(uint32_t(i)));
        ShaderVariableDesc variable;
        // A uniform that this program does not use keeps its -1 and is skipped by the setters.
        if (Failed(buffer->GetVariableByName(uniformNames[i])->GetDesc(&variable))) continue;
        // The setters write whole 16-byte registers, so a variable that starts inside one could
        // not be addressed. The flag is cleared before the report, which keeps the check from
        // firing again while it stays 0.
        if (variable.startOffset % 16 != 0 && MOS_CheckFlag)
        {
            MOS_CheckFlag = 0;
            MOS_Terminate("DX11_Shader::CreateParameterOffsetArray()",
                          "shader offsets are not 16-byte aligned");
        }
        // Byte offset 48 becomes register 3.
        m_Registers[stage][i] = int32_t(variable.startOffset / 16);
    }
    if (stage == 1)
    {
        ShaderInputBindDesc bind;
        // Samplers share the uniform list, so an entry of m_Registers[1] is a constant register
        // for a plain uniform but a bind slot for a sampler. Shader_BindSampler relies on that.
        for (int32_t i = 0; i < UNIFORM_COUNT; ++i)
            if (!Failed(reflection->GetResourceBindingDescByName(uniformNames[i], &bind)) &&
                bind.type == ShaderInputType::Sampler)
                m_Registers[1][i] = int32_t(bind.bindPoint);
        TEXTURE_RESOURCE_TYPE::Table* textures = TEXTURE_RESOURCE_TYPE::GetStaticEnumByString();
        // The 14 types must agree with the range test in Shader_GetTextureSlot.
        for (int32_t t = 0; t < 14; ++t)
            if (!Failed(reflection->GetResourceBindingDescByName(
                    ShaderNarrow(textures->EnumByString_GetString(uint32_t(t))), &bind)) &&
                bind.type == ShaderInputType::Texture)
                m_TextureSlots[t] = int32_t(bind.bindPoint);
    }
    ShaderBufferDesc desc;
    // A program without constants gets no buffer, and Shader_PrepareDraw skips a stage that has
    // none.
    if (Failed(buffer->GetDesc(&desc)) || desc.size == 0) return;
    BufferDesc constants;
    constants.byteWidth = desc.size;
    constants.usage = Usage::Default;
    constants.bindFlags = Bind::ConstantBuffer;
    m_ConstantBuffer[stage].reset();
    if (Failed(device->CreateBuffer(constants, nullptr, m_ConstantBuffer[stage].put())))
    {
        ShaderLog(RTTI_Class::LOG_ERROR, "DX11_Shader::CreateParameterOffsetArray",
                  "could not create constant buffer!");
        return;
    }
    // One entry per 16 bytes, so 80 bytes give 5 registers. Only added registers start at zero;
    // values already set survive a rebuild of the same size.
    m_Shadow[stage].resize(desc.size / 16, Register{0.0f, 0.0f, 0.0f, 0.0f});
    // The new buffer has no contents yet, so the next draw must upload even if no setter is
    // called.
    m_ShadowStale[stage] = true;
}

// Empty code is not an error here: it answers 1 and leaves the shader null.
int32_t DX11_Shader::CreateShaderFromTokens(int32_t stage, const std::vector<std::byte>& code)
{
    // Dropped before the attempt, so that a failure leaves no older program behind for the draw to
    // use.
    if (stage == 0)
        m_VertexShader.reset();
    else
        m_PixelShader.reset();
    if (code.empty()) return 1;
    Device* device = nullptr;
    DeviceContext* context = nullptr;
    if (!Shader_GetDevice(&device, &context)) return 0;
    const Result r = stage == 0 ? device->CreateVertexShader(code, m_VertexShader.put())
                                : device->CreatePixelShader(code, m_PixelShader.put());
    if (Failed(r))
    {
        ShaderLog(RTTI_Class::LOG_ERROR, "DX11_Shader::CreateShaderFromTokens",
                  stage == 0 ? "vertex shader creation failed!" : "pixel shader creation failed!");
        return 0;
    }
    return 1;
}

int32_t DX11_Shader::Shader_GetRegister(int32_t stage, int32_t uniform) const
{
    if (stage < 0 || stage > 1 || uniform < 0 || uniform >= UNIFORM_COUNT) return -1;
    return m_Registers[stage][uniform];
}

int32_t DX11_Shader::Shader_GetTextureSlot(int32_t type) const
{
    return type >= 0 && type < 14 ? m_TextureSlots[type] : -1;
}

int32_t DX11_Shader::Shader_HasUniform(int32_t uniform)
{
    return Shader_GetRegister(0, uniform) != -1 || Shader_GetRegister(1, uniform) != -1 ? 1 : 0;
}

// Stores n registers in the copy of each stage that has the uniform; 1 when at least one stage
// took them. Nothing reaches the device until the next draw.
int32_t DX11_Shader::Shader_SetUniform(int32_t uniform, const Register* data, int32_t n)
{
    if (!data || n < 0) return 0;
    int32_t taken = 0;
    for (int32_t stage = 0; stage < 2; ++stage)
    {
        const int32_t r = Shader_GetRegister(stage, uniform);
        std::vector<Register>& shadow = m_Shadow[stage];
        // The sum is made in 64 bits so that a large n cannot overflow. A block that does not fit
        // is left out whole: 4 registers from register 3 on need a copy of at least 7.
        if (r < 0 || int64_t(shadow.size()) < int64_t(r) + n) continue;
        const size_t bytes = size_t(n) * sizeof(Register);
        // Equal bytes leave the copy unmarked and save an upload. The comparison is by bits, so
        // 0.0 and -0.0 count as different, which costs an upload and nothing more.
        if (n > 0 && std::memcmp(shadow.data() + r, data, bytes) != 0)
        {
            std::memcpy(shadow.data() + r, data, bytes);
            m_ShadowStale[stage] = true;
        }
        taken = 1;
    }
    return taken;
}

// Copies the integer's bits unchanged into x, so the program must declare the uniform as an
// integer; a conversion to float would hand it a different bit pattern. The components y, z and w
// keep their values.
int32_t DX11_Shader::Shader_SetUniformInteger(int32_t uniform, int32_t value)
{
    int32_t taken = 0;
    for (int32_t stage = 0; stage < 2; ++stage)
    {
        const int32_t r = Shader_GetRegister(stage, uniform);
        std::vector<Register>& shadow = m_Shadow[stage];
        if (r < 0 || r >= int32_t(shadow.size())) continue;
        if (std::memcmp(&shadow[size_t(r)].x, &value, sizeof value) != 0)
        {
            std::memcpy(&shadow[size_t(r)].x, &value, sizeof value);
            m_ShadowStale[stage] = true;
        }
        taken = 1;
    }
    return taken;
}

// Only the pixel stage has samplers. A null sampler is passed on and replaces what was bound to
// the slot.
void DX11_Shader::Shader_BindSampler(int32_t uniform, SamplerState* sampler)
{
    const int32_t slot = Shader_GetRegister(1, uniform);
    DX11_Device* device = DX11_Device::GetStaticDevice();
    DeviceContext* context = device ? device->GetContextD3D() : nullptr;
    if (slot == -1 || !context) return;
    context->PSSetSamplers(uint32_t(slot), 1, &sampler);
}

void DX11_Shader::Shader_SetSamplerState(int32_t uniform, int32_t address, int32_t filter)
{
    if (Shader_GetRegister(1, uniform) == -1) return;
    if (address < 0 || address > 2 || filter < 0 || filter > 4) return;
    DX11_SamplerState* shared = DX11_Device::GetStaticSamplerStates();
    // The shared states lie in rows of five filters per address mode: address 1 with filter 2 is
    // entry 7. The range test above keeps the index within 0 to 14.
    Shader_BindSampler(uniform, shared ? shared[5 * address + filter].SamplerState_GetStateD3D() : nullptr);
}

void DX11_Shader::Shader_SetTexture(int32_t type, DRE_Texture* texture)
{
    const int32_t slot = Shader_GetTextureSlot(type);
    DX11_Device* device = DX11_Device::GetStaticDevice();
    DeviceContext* context = device ? device->GetContextD3D() : nullptr;
    if (slot == -1 || !context) return;
    // Stays null for no texture or one of another class. Binding null empties the slot, so the
    // texture of an earlier draw does not show through; Shader_ClearTexture rests on this.
    ShaderResourceView* view = nullptr;
    if (texture && RTTI_IsKindOf(texture, DX11_Texture::GetStaticClass()))
        view = static_cast<DX11_Texture*>(texture)->Texture_GetView();
    context->PSSetShaderResources(uint32_t(slot), 1, &view);
}

void DX11_Shader::Shader_ClearTexture(int32_t type)
{
    Shader_SetTexture(type, nullptr);
}

void DX11_Shader::Shader_SetBitmapTexture(DRE_Texture* texture, const MAT_Vector2& scale,
                                          DX11_SamplerState* sampler, const MAT_Vector4& colour)
{
    Shader_SetTexture(TEXTURE_RESOURCE_TYPE::DIFFUSE, texture);
    Shader_SetUniform(UNIFORM_SAMPLER_DIFFUSE_MATERIAL_COLOR, &colour, 1);
    // The scale takes x and y; the other two fill the register, since uniforms are written in
    // whole registers.
    const Register textureScale = {scale.x, scale.y, 0.0f, 0.0f};
    Shader_SetUniform(UNIFORM_SAMPLER_DIFFUSE_TEXTURE_SCALE, &textureScale, 1);
    Shader_BindSampler(UNIFORM_SAMPLER_DIFFUSE, sampler ? sampler->SamplerState_GetStateD3D() : nullptr);
}

// Binds the device's shadow buffer for reading, together with its sampler.
void DX11_Shader::Shader_SetShadowMap()
{
    DX11_Device* device = DX11_Device::GetStaticDevice();
    DeviceContext* context = device ? device->GetContextD3D() : nullptr;
    if (!context) return;
    const int32_t slot = Shader_GetTextureSlot(TEXTURE_RESOURCE_TYPE::DEPTH_MAP);
    if (slot != -1)
    {
        ShaderResourceView* view = nullptr;
        DRE_FrameBuffer* buffer = device->Device_GetShadowBuffer();
        if (buffer && RTTI_IsKindOf(buffer, DX11_ShadowBuffer::GetStaticClass()))
        {
            auto* shadow = static_cast<DX11_ShadowBuffer*>(buffer);
            // A shadow buffer without a view is prepared on the spot. The view is read again
            // afterwards and may still be null, in which case the slot is emptied.
            if (!shadow->ShadowBuffer_GetShaderView()) shadow->Resource_Prepare();
            view = shadow->ShadowBuffer_GetShaderView();
        }
        context->PSSetShaderResources(uint32_t(slot), 1, &view);
    }
    DX11_SamplerState* shared = DX11_Device::GetStaticSamplerStates();
    // Entry 14 is 5 * 2 + 4, the last of the table that Shader_SetSamplerState indexes: address 2
    // with filter 4.
    Shader_BindSampler(UNIFORM_SAMPLER_SHADOW, shared ? shared[14].SamplerState_GetStateD3D() : nullptr);
}

// A null state goes to the context as null, which in Direct3D 11 selects the default state. The
// blend call's mask has all bits set, so no sample is left out.
void DX11_Shader::Shader_SetStates(DX11_RasterizerState* rasterizer, DX11_DepthStencilState* depthStencil,
                                   DX11_BlendState* blend)
{
    DX11_Device* device = DX11_Device::GetStaticDevice();
    DeviceContext* context = device ? device->GetContextD3D() : nullptr;
    if (!context) return;
    context->RSSetState(rasterizer ? rasterizer->RasterizerState_GetStateD3D() : nullptr);
    context->OMSetDepthStencilState(depthStencil ? depthStencil->DepthStencilState_GetStateD3D() : nullptr,
                                    0);
    context->OMSetBlendState(blend ? blend->BlendState_GetStateD3D() : nullptr, nullptr, 0xFFFFFFFFu);
}

// The count -1 asks for all triangles of the index buffer.
void DX11_Shader::Shader_DrawGeometry(DRE_Geometry* geometry)
{
    if (geometry)
        Shader_Draw(geometry->Geometry_GetVertexBuffer(), geometry->Geometry_GetTriangleBuffer(), -1);
}

void DX11_Shader::Shader_Draw(DRE_VertexBuffer* vertexBuffer, DRE_TriangleBuffer* triangleBuffer,
                              int32_t count)
{
    DX11_Device* device = DX11_Device::GetStaticDevice();
    DeviceContext* context = device ? device->GetContextD3D() : nullptr;
    if (!context) return;
    const int32_t drawn = Shader_PrepareDraw(*context, vertexBuffer, triangleBuffer, count, false);
    // Counted below are only draws that were really issued; a refused one leaves the statistics
    // alone.
    if (drawn < 0) return;
    context->DrawIndexed(uint32_t(3 * drawn), 0, 0);
    device->m_Triangles += uint32_t(drawn);
    device->m_DrawCalls += 1;
}

// Draws copies of one geometry, each with kInstanceRegisters registers from rows. 0 asks the
// caller to draw the items one by one. 1 means there is nothing left to do, which includes cases
// where single draws would fail as well, such as a missing context.
int32_t DX11_Shader::Shader_DrawGeometryInstanced(DRE_Geometry* geometry, const Register* rows, int32_t copies)
{
    if (!geometry || !rows || copies <= 0) return 1;
    DX11_Device* device = DX11_Device::GetStaticDevice();
    DeviceContext* context = device ? device->GetContextD3D() : nullptr;
    Device* gpu = device ? device->GetDeviceD3D() : nullptr;
    if (!context || !gpu) return 1;
    constexpr uint32_t kBytes = uint32_t(kInstancesPerDraw * kInstanceRegisters * sizeof(Register));
    // The per-copy registers travel in one uniform block, so the device must offer a block of that
    // size as well as instanced draws. Shaders without feature builds have no instanced program
    // and take the same way out.
    if (!m_MeshFeatureBuilds || !gpu->SupportsInstancing() || gpu->MaxUniformBlockSize() < kBytes)
    {
        static bool s_Logged = false;
        // Logged once for the whole run and for all shaders together, and only when the device is
        // the reason.
        if (!s_Logged && (!gpu->SupportsInstancing() || gpu->MaxUniformBlockSize() < kBytes))
        {
            s_Logged = true;
            ShaderLog(RTTI_Class::LOG_WARN, "DX11_Shader::Shader_DrawGeometryInstanced",
                      "the device has no instanced draws; the items draw one by one");
        }
        return 0;
    }
    // Made once and kept for later draws until the device objects are released.
    if (!m_InstanceBuffer)
    {
        BufferDesc desc;
        desc.byteWidth = kBytes;
        desc.usage = Usage::Default;
        desc.bindFlags = Bind::ConstantBuffer;
        if (Failed(gpu->CreateBuffer(desc, nullptr, m_InstanceBuffer.put()))) return 0;
    }
    const int32_t drawn = Shader_PrepareDraw(*context, geometry->Geometry_GetVertexBuffer(),
                                             geometry->Geometry_GetTriangleBuffer(), -1, true);
    // Only the missing instanced build sends the caller to single draws; for the other failures
    // they would not help.
    if (drawn == -2) return 0;
    if (drawn < 0) return 1;
    Buffer* instances = m_InstanceBuffer.get();
    // The buffer is filled whole: a full block is read in place, a last shorter one through a copy.
    std::array<Register, size_t(kInstancesPerDraw * kInstanceRegisters)> tail;
    // Were kInstancesPerDraw 64, then 150 copies would go out as draws of 64, 64 and 22.
    for (int32_t first = 0; first < copies; first += kInstancesPerDraw)
    {
        const int32_t n = std::min(kInstancesPerDraw, copies - first);
        const Register* block = rows + size_t(first) * kInstanceRegisters;
        // The update reads as many bytes as the buffer holds, so reading a short last block in
        // place would run past the end of rows. What follows the n copies in tail is leftover, and
        // the instance count keeps the draw from using it.
        if (n < kInstancesPerDraw)
        {
            std::copy(block, block + size_t(n) * kInstanceRegisters, tail.begin());
            block = tail.data();
        }
        // Update and draw must alternate, since all blocks pass through the same buffer and each
        // draw needs its own.
        context->UpdateSubresource(instances, 0, block, 0, 0);
        // Slot 1, because slot 0 holds the shader's own constants, bound by Shader_PrepareDraw.
        context->VSSetConstantBuffers(1, 1, &instances);
        context->DrawIndexedInstanced(uint32_t(3 * drawn), uint32_t(n), 0, 0);
        device->m_Triangles += uint32_t(drawn * n);
        device->m_DrawCalls += 1;
    }
    return 1;
}

// Brings shader, buffers and layout up to date and binds all that a draw needs. Answers the number
// of triangles to draw, -1 when something is missing, or -2 when only the instanced build is.
int32_t DX11_Shader::Shader_PrepareDraw(DeviceContext& context, DRE_VertexBuffer* vertexBuffer,
                                        DRE_TriangleBuffer* triangleBuffer, int32_t count, bool instanced)
{
    if (!vertexBuffer || !triangleBuffer ||
        !RTTI_IsKindOf(vertexBuffer, DX11_VertexBuffer::GetStaticClass()) ||
        !RTTI_IsKindOf(triangleBuffer, DX11_TriangleBuffer::GetStaticClass()))
        return -1;
    if (!Resource_Prepare() || !m_VertexShader || !m_PixelShader) return -1;
    auto* vertices = static_cast<DX11_VertexBuffer*>(vertexBuffer);
    auto* triangles = static_cast<DX11_TriangleBuffer*>(triangleBuffer);

    // A buffer whose device copy went with a lost device is made again like a changed one.
    if (triangles->TriangleBuffer_IsChanged() || !triangles->TriangleBuffer_GetBufferD3D())
        triangles->Resource_Prepare();
    if (!triangles->TriangleBuffer_GetBufferD3D()) return -1;
    // Set before the change test, so that a change of vertex it causes is dealt with in this same
    // draw.
    if (m_RequiredVertex) vertices->VertexBuffer_SetVertex(1, m_RequiredVertex);
    if (vertices->VertexBuffer_IsChanged() || !vertices->VertexBuffer_GetBufferD3D())
        vertices->Resource_Prepare();
    if (!vertices->VertexBuffer_GetBufferD3D()) return -1;
    DX11_VertexDeclaration* declaration = vertices->VertexBuffer_GetVertexDeclaration();
    if (!declaration) return -1;
    const int32_t number = declaration->VertexDeclaration_GetNumber();
    if (number < 0 || number >= kInputLayouts) return -1;
    // One layout per vertex declaration, made on first use from the vertex code, whose inputs it
    // has to match. The range test above keeps the number inside the array. A failed creation
    // leaves the entry empty and is tried again at the next draw.
    Ref<InputLayout>& layout = m_InputLayouts[number];
    if (!layout)
    {
        if (m_Code[0].empty()) return -1;
        *layout.put() = declaration->VertexDeclaration_CreateInputLayout(m_Code[0]);
        if (!layout) return -1;
    }

    if (m_MeshFeatureBuilds)
    {
        // The features come from the constants as they stand now. On -2 neither programs nor
        // buffers have been bound yet, so the caller can start over with single draws.
        if (!Shader_BindMeshFeatureBuild(context, Shader_GetMeshFeatures(), instanced)) return -2;
    }
    else
    {
        context.VSSetShader(m_VertexShader.get());
        context.PSSetShader(m_PixelShader.get());
    }
    context.IASetInputLayout(layout.get());
    Buffer* streams[] = {vertices->VertexBuffer_GetBufferD3D()};
    // The stride is the size of the vertex in its exported form, which is how it lies in the
    // device buffer.
    const uint32_t stride = uint32_t(vertices->VertexBuffer_GetExportPrototype()->Vertex_GetDataSize());
    const uint32_t offset = 0;
    context.IASetVertexBuffers(0, 1, streams, &stride, &offset);
    context.IASetIndexBuffer(triangles->TriangleBuffer_GetBufferD3D(), Format::R32_UINT, 0);
    context.IASetPrimitiveTopology(PrimitiveTopology::TriangleList);
    for (int32_t stage = 0; stage < 2; ++stage)
    {
        Buffer* buffer = m_ConstantBuffer[stage].get();
        if (!buffer) continue;
        // The buffer is this shader's own: unchanged constants need no upload.
        if (m_ShadowStale[stage])
        {
            context.UpdateSubresource(buffer, 0, m_Shadow[stage].empty() ? nullptr : m_Shadow[stage].data(), 0,
                                      0);
            // Cleared only after the upload; from here on a setter must change a value to cause
            // another.
            m_ShadowStale[stage] = false;
        }
        // Bound on each draw even when nothing was uploaded, because other shaders bind their own
        // buffers to the same slot 0.
        if (stage == 0)
            context.VSSetConstantBuffers(0, 1, &buffer);
        else
            context.PSSetConstantBuffers(0, 1, &buffer);
    }
    // Never more indices than the index buffer holds.
    const int32_t uploaded = triangles->TriangleBuffer_GetUploadedCount();
    // With 100 triangles uploaded, a count of -1 or 250 gives 100 and a count of 40 gives 40.
    return count < 0 || count > uploaded ? uploaded : count;
}
