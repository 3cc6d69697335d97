// The drawing programs of data.big: each compiles on the device and reflects the constants,
// textures and samplers the drawing code binds by name.
#include "render_drawing.h"
#include "render_painter.h"

using namespace render_test;

namespace
{

// One shader stage of one program, with the names that reflection must find in it. An empty member
// list is itself an expectation: that stage must not have a constant buffer at all.
struct ProgramCase
{
    const char* name;
    ShaderStage stage;
    // The list must be complete, because its length is compared with the number of variables in
    // the buffer. Sizes are whole registers of 16 bytes, so 64 is four registers and 48 is three.
    std::vector<std::pair<const char*, uint32_t>> members; // name, bytes
    // These lists need not be complete. Each name is looked up on its own, so bitmap_batch checks
    // slots 0, 7 and 15 only.
    std::vector<const char*> textures, samplers;
};

} // namespace

class DrawingPrograms : public DeviceTest
{
};

TEST_F(DrawingPrograms, CompileAndReflectTheNamesTheDrawingCodeBinds)
{
    Create();
    DataBigScope pack;
    ASSERT_TRUE(pack.IsOpen());
    const ProgramCase cases[] = {
        {"bitmap",
         ShaderStage::Vertex,
         {{"TransformationMC", 64},
          {"PositionScale", 16},
          {"PositionOffset", 16},
          {"TextureFlip", 16},
          {"SamplerDiffuseTextureScale", 16}},
         {},
         {}},
        {"bitmap",
         ShaderStage::Pixel,
         {{"SamplerDiffuseMaterialColor", 16},
          {"AmbientColor", 16},
          {"ContrastReferenceAndFactor", 16},
          {"SamplerDiffuseAlphaThresholdAlphaOffset", 16}},
         {"DiffuseTexture"},
         {"SamplerDiffuse"}},
        {"bitmap_batch", ShaderStage::Vertex, {{"ParticleArray", 9 * 32 * 16}}, {}, {}},
        {"bitmap_batch",
         ShaderStage::Pixel,
         {},
         {"BatchTexture0", "BatchTexture7", "BatchTexture15"},
         {"BatchSampler0", "BatchSampler7", "BatchSampler15"}},
        {"bitmap_vignette",
         ShaderStage::Vertex,
         {{"TransformationMC", 64}, {"PositionScale", 16}, {"PositionOffset", 16}},
         {},
         {}},
        {"bitmap_vignette", ShaderStage::Pixel, {{"VingetteScaleFallOffContrast", 16}}, {}, {}},
        {"skybox",
         ShaderStage::Vertex,
         {{"TransformationMC", 64}, {"TransformationMW", 48}, {"PositionCameraW", 16}},
         {},
         {}},
        {"skybox", ShaderStage::Pixel, {}, {"SkyBoxTexture"}, {"SamplerSkyBox"}},
        {"debug", ShaderStage::Vertex, {{"TransformationMC", 64}}, {}, {}},
        {"debug", ShaderStage::Pixel, {}, {}, {}},
        {"particle",
         ShaderStage::Vertex,
         {{"TransformationWC", 64}, {"TransformationVW", 48}, {"ParticleArray", 64000}},
         {},
         {}},
        {"particle",
         ShaderStage::Pixel,
         {{"SamplerDiffuseAlphaThresholdAlphaOffset", 16}},
         {"DiffuseTexture"},
         {"SamplerDiffuse"}},
    };
    for (const ProgramCase& c : cases)
    {
        SCOPED_TRACE(ProgramFileName(c.stage, c.name));
        std::vector<std::byte> code;
        // A failed load ends the whole test, since the reflection below needs the bytes in code.
        ASSERT_EQ(LoadProgram(ReadPackedProgram, c.stage, c.name, code), LoadStatus::Loaded);
        std::unique_ptr<ShaderReflection> reflection;
        ASSERT_EQ(m_Device->GetDeviceD3D()->Reflect(c.stage, code, &reflection), Result::Ok)
            << m_Device->GetDeviceD3D()->ShaderLog();
        // The lookup result is used without a null test. For a stage without constants the absence
        // shows only when GetDesc on that result fails.
        const ShaderReflectionConstantBuffer* buffer = reflection->GetConstantBufferByName("ConstantBuffer");
        ShaderBufferDesc bufferDesc;
        if (c.members.empty())
        {
            EXPECT_TRUE(Failed(buffer->GetDesc(&bufferDesc)));
        }
        else
        {
            ASSERT_EQ(buffer->GetDesc(&bufferDesc), Result::Ok);
            EXPECT_EQ(bufferDesc.variables, c.members.size());
            // Tracks the furthest byte that a listed member reaches, in whatever order the members
            // lie. For the bitmap vertex stage, 64 bytes and four times 16 without gaps end at
            // 128, and the buffer must be exactly that large.
            uint32_t end = 0;
            for (const auto& [member, bytes] : c.members)
            {
                SCOPED_TRACE(member);
                ShaderVariableDesc v;
                ASSERT_EQ(buffer->GetVariableByName(member)->GetDesc(&v), Result::Ok);
                // A member has to start on a register boundary, because constants are set by whole
                // registers of four floats. A start at byte 4 would fail here.
                EXPECT_EQ(v.startOffset % 16, 0u);
                EXPECT_EQ(v.size, bytes);
                end = std::max(end, v.startOffset + v.size);
            }
            EXPECT_EQ(bufferDesc.size, end);
        }
        // The description is reused for each lookup below. The assertion on the result comes
        // first, so the type is not read from an earlier name's answer.
        ShaderInputBindDesc bind;
        for (const char* t : c.textures)
        {
            ASSERT_EQ(reflection->GetResourceBindingDescByName(t, &bind), Result::Ok) << t;
            EXPECT_EQ(bind.type, ShaderInputType::Texture);
        }
        for (const char* s : c.samplers)
        {
            ASSERT_EQ(reflection->GetResourceBindingDescByName(s, &bind), Result::Ok) << s;
            EXPECT_EQ(bind.type, ShaderInputType::Sampler);
        }
    }
}
