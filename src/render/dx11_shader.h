// The shader on the GPU port: reads the vertex and pixel programs, reflects where each uniform,
// texture and sampler of the uniform table lives, keeps a CPU shadow of each stage's constant
// buffer that the setters write into, and at draw time uploads the shadows, binds and draws.
// Main thread only (the one that renders).
#pragma once

#include "port/gpu/gpu_device.h"
#include "render/dre_shader.h"

#include <cstddef>
#include <string>
#include <vector>

class DRE_Geometry;
class DRE_TriangleBuffer;
class DRE_VertexBuffer;
class DX11_BlendState;
class DX11_DepthStencilState;
class DX11_RasterizerState;
class DX11_SamplerState;

class DX11_Shader : public DRE_Shader
{
    RTTI_DECLARE_CLASS(DX11_Shader)

public:
    static constexpr int32_t kInputLayouts = 9;

    explicit DX11_Shader(const MOS_StringT<24, 1>& name);
    ~DX11_Shader() override;

    // The loader every shader reads its programs with; by default the file layer (packs, then the
    // file system). Answers the previous one. Main thread.
    static port::gpu::ProgramLoader SetStaticProgramLoader(port::gpu::ProgramLoader loader);

    // Creates the shaders from the programs in memory, reading them first when there are none.
    // 1 when the shaders exist or their creation was tried; 0 without a usable device or when a
    // program could not be read.
    int32_t Resource_Prepare() override;
    int32_t Resource_ReleaseDeviceObjects() override;

    int32_t Shader_HasUniform(int32_t uniform) override;
    int32_t Shader_SetUniform(int32_t uniform, const Register* data, int32_t n) override;
    int32_t Shader_SetUniformInteger(int32_t uniform, int32_t value) override;
    void Shader_SetSamplerState(int32_t uniform, int32_t address, int32_t filter) override;
    void Shader_SetTexture(int32_t type, DRE_Texture* texture) override;
    void Shader_ClearTexture(int32_t type) override;

    // Reads both program files; a missing file leaves that stage empty. 0 on a read error (logged).
    virtual int32_t Shader_Load();
    // Lines put after the first line (the version line) of both programs, such as "#define N 500\n";
    // a change drops the programs, which the next preparation reads and builds again.
    void Shader_SetDefines(const std::string& lines);
    const std::string& Shader_GetDefines() const { return m_Defines; }

    // The features of the mesh colour program, each built into a pixel program only when a draw's
    // constants switch it on (the program's MESH_<feature> lines).
    enum MESH_FEATURE : uint32_t
    {
        MESH_DIFFUSE_TEXTURE = 1u << 0,
        MESH_ALPHA_TEST = 1u << 1,
        MESH_SHADOW = 1u << 2,
        MESH_NORMAL_MAP = 1u << 3,
        MESH_OCCLUSION = 1u << 4,
        MESH_SPECULAR = 1u << 5,
        MESH_SPHERICAL_LIGHTS = 1u << 6,
        MESH_EMISSIVE = 1u << 7,
        MESH_REFLECTION = 1u << 8,
        MESH_ALL_FEATURES = (1u << 9) - 1
    };
    // The lines that build the programs with only the features given.
    static std::string GetStaticMeshFeatureDefines(uint32_t features);
    // From here on every draw uses builds of both programs with the features the pixel constants
    // switch on (built at their first draw); the programs must be the mesh colour pair.
    void Shader_UseMeshFeatureBuilds() { m_MeshFeatureBuilds = true; }
    // The features the pixel constants switch on now; a constant the program lacks counts as on.
    uint32_t Shader_GetMeshFeatures() const;

    // Reflects one stage's program (stage 0 vertex, 1 pixel).
    void CreateParameterOffsetArray(int32_t stage, const std::vector<std::byte>& code);
    // Creates one stage's shader; 1 done or nothing to create, 0 failed (logged).
    int32_t CreateShaderFromTokens(int32_t stage, const std::vector<std::byte>& code);

    // Draws count triangles (all of the buffer's when negative); nothing when anything is missing.
    void Shader_Draw(DRE_VertexBuffer* vertices, DRE_TriangleBuffer* triangles, int32_t count);
    void Shader_DrawGeometry(DRE_Geometry* geometry);

    // The most copies one instanced draw takes, and the registers each copy reads: model to clip
    // (four), model to world (three), model to light box (three).
    static constexpr int32_t kInstancesPerDraw = 64;
    static constexpr int32_t kInstanceRegisters = 10;
    // Draws the geometry once per copy, each with its registers (copies x kInstanceRegisters) in
    // place of the constants' transformations, in draws of up to kInstancesPerDraw copies; every
    // other constant, texture and state is the one set. Only the mesh colour programs with feature
    // builds draw so. 1 drawn, or where nothing is missing; 0, drawing nothing, where the device
    // has no instanced draws or the instanced build fails (logged once): the caller draws the
    // copies one by one.
    int32_t Shader_DrawGeometryInstanced(DRE_Geometry* geometry, const Register* rows, int32_t copies);
    void Shader_SetStates(DX11_RasterizerState* rasterizer, DX11_DepthStencilState* depthStencil,
                          DX11_BlendState* blend);
    void Shader_BindSampler(int32_t uniform, port::gpu::SamplerState* sampler);
    // DiffuseTexture, its material colour and texture-coordinate scale, and its sampler.
    void Shader_SetBitmapTexture(DRE_Texture* texture, const MAT_Vector2& scale, DX11_SamplerState* sampler,
                                 const MAT_Vector4& colour);
    // The device's shadow buffer at DepthMapTexture (none: the slot is cleared), with the shared
    // comparison sampler at SamplerShadow.
    void Shader_SetShadowMap();

    // Where reflection found things: a stage's register of a uniform (the pixel stage: a sampler's
    // slot for a sampler name), a texture type's slot; -1 when absent.
    int32_t Shader_GetRegister(int32_t stage, int32_t uniform) const;
    int32_t Shader_GetTextureSlot(int32_t type) const;
    // The stage's constant shadow (registers).
    const std::vector<Register>& Shader_GetShadow(int32_t stage) const { return m_Shadow[stage & 1]; }
    bool Shader_HasShaders() const { return m_VertexShader && m_PixelShader; }

private:
    int32_t Shader_GetDevice(port::gpu::Device** device, port::gpu::DeviceContext** context);
    // Binds both programs built with the features (built on first use), or the full programs
    // where a build failed (logged once); an instanced build that fails binds nothing. Whether the
    // build asked for is bound.
    bool Shader_BindMeshFeatureBuild(port::gpu::DeviceContext& context, uint32_t features, bool instanced);
    // Binds the buffers, programs and constants of a draw of count triangles (negative: all);
    // the number of triangles to draw, -1 when something is missing, -2 when the instanced build
    // asked for is missing.
    int32_t Shader_PrepareDraw(port::gpu::DeviceContext& context, DRE_VertexBuffer* vertices,
                               DRE_TriangleBuffer* triangles, int32_t count, bool instanced);

    std::vector<std::byte> m_Code[2];
    std::string m_Defines;
    port::gpu::Ref<port::gpu::VertexShader> m_VertexShader;
    port::gpu::Ref<port::gpu::PixelShader> m_PixelShader;
    port::gpu::Ref<port::gpu::Buffer> m_ConstantBuffer[2];
    std::vector<Register> m_Shadow[2];
    // Whether the stage's constant buffer lacks the shadow's last changes.
    bool m_ShadowStale[2] = {true, true};
    int32_t m_Registers[2][UNIFORM_COUNT];
    int32_t m_TextureSlots[14];
    port::gpu::Ref<port::gpu::InputLayout> m_InputLayouts[kInputLayouts];
    bool m_MeshFeatureBuilds = false;
    // The pairs built so far, by their features (a failed build holds none).
    struct FeatureBuild
    {
        uint32_t features;
        bool instanced;
        port::gpu::Ref<port::gpu::VertexShader> vertex;
        port::gpu::Ref<port::gpu::PixelShader> pixel;
    };
    std::vector<FeatureBuild> m_FeatureBuilds;
    // The copies' registers of an instanced draw (binding 1 of the vertex stage).
    port::gpu::Ref<port::gpu::Buffer> m_InstanceBuffer;
};
