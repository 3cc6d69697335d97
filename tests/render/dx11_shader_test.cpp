/*
 * Checks how DX11_Shader loads a vertex and a pixel program, finds constants, textures and
 * samplers by name, and carries constants to the device. The fixture registers source texts in
 * m_Programs under program names, and Get turns one name or a pair of names into a shader.
 * Resource_Prepare has to come before registers or shadows are read, because both follow from the
 * loaded programs. The setters write into a shadow kept in memory for each stage, 0 for vertex and
 * 1 for pixel, and a draw brings it to the device. Some tests therefore compare shadow registers,
 * while others read back the drawn picture.
 */
#include "render/dx11_shader.h"

#include "base/mos_terminate.h"
#include "render/dre_debug.h"
#include "render/dre_vertex_buffer.h"
#include "render/dx11_state_objects.h"
#include "render/dx11_texture.h"
#include "render/material/dob_transformation.h"
#include "render/mesh/kin_tree.h"
#include "render_shader_fixture.h"
#include "support/log_capture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

using namespace render_test;

namespace
{
using S = DRE_Shader;

// Each combined name holds a texture name and a sampler name, joined by an underscore, and two
// textures share SamplerDiffuse. The declaration order, normal map, occlusion, diffuse, is what
// the slot test expects as 0, 1, 2. While SpecularColor.x is zero only the diffuse texture shows,
// yet the other two stay in use. The colour input doubles as the texture coordinate.
const char* const kTexturePs = R"(#version 450
layout(std140, binding = 0) uniform ConstantBuffer { vec4 SpecularColor; };
uniform sampler2D NormalMapTexture_SamplerDiffuse;
uniform sampler2D LightOcclusionTexture_SamplerLightOcclusion;
uniform sampler2D DiffuseTexture_SamplerDiffuse;
layout(location = 0) in vec4 colour;
layout(location = 0) out vec4 result;
void main()
{
    result = texture(DiffuseTexture_SamplerDiffuse, colour.xy)
           + SpecularColor.x * (texture(NormalMapTexture_SamplerDiffuse, colour.xy)
                                + texture(LightOcclusionTexture_SamplerLightOcclusion, colour.xy));
}
)";

// The vertex stage holds exactly its uniforms, so an upload past them is refused.
const char* const kUploadVs = R"(#version 450
layout(std140, binding = 0) uniform ConstantBuffer
{
    vec4 TransformationMC[4];
    vec4 IlluminationVS[4];
    vec4 TransformationSK[192];
};
in vec3 POSITION;
out gl_PerVertex { vec4 gl_Position; };
void main()
{
    gl_Position = TransformationMC[0] * POSITION.x + IlluminationVS[1] + TransformationSK[int(POSITION.y)];
}
)";

// Register 0 holds the alpha threshold, register 1 the light count, and the light block starts at
// register 2. Its 128 registers are 32 lights of four registers each, which is the limit the
// illumination test runs into.
const char* const kLoopPs = R"(#version 450
layout(std140, binding = 0) uniform ConstantBuffer
{
    vec4 SamplerDiffuseAlphaThresholdAlphaOffset;
    ivec4 NumOfPSLights;
    vec4 IlluminationPS[128];
};
layout(location = 0) out vec4 result;
void main()
{
    vec4 sum = SamplerDiffuseAlphaThresholdAlphaOffset;
    for (int i = 0; i < NumOfPSLights.x * 4; ++i) sum += IlluminationPS[i];
    result = sum;
}
)";

// The 11 registers are the light layout of a program without NumOfPSLights. Indexing by pixel
// position keeps the whole array in use.
const char* const kNormalPs = R"(#version 450
layout(std140, binding = 0) uniform ConstantBuffer { vec4 IlluminationPS[11]; };
layout(location = 0) out vec4 result;
void main() { result = IlluminationPS[int(gl_FragCoord.x) % 11]; }
)";

// Compares with the small rounding tolerance of EXPECT_FLOAT_EQ, since some expected values come
// from divisions or products. It is not fit for registers that hold integer bits; those are copied
// out and compared as integers.
void ExpectRegister(const S::Register& r, float x, float y, float z, float w)
{
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.z, z);
    EXPECT_FLOAT_EQ(r.w, w);
}

// While this object lives, a fatal stop arrives as a MOS_TerminateException that the test can
// catch. The destructor clears the recovery point and the texts, so the texts must be read before
// the object goes out of scope.
struct ShaderFatalStop
{
    ShaderFatalStop() { MOS_RecoveryPoint_Set(); }
    ~ShaderFatalStop()
    {
        MOS_RecoveryPoint_Clear();
        MOS_Terminate_ClearTexts();
        // The flag is global, so it is set to 1 here for the tests that follow, even when an
        // assertion leaves the test early.
        MOS_CheckFlag = 1;
    }
};

// Gives each test a set of programs under short names. Tests that need a special constant layout
// add their own before calling Get.
class Shaders : public ShaderDeviceTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, and the programs are added to what it prepared. An empty
        // vertex text belongs to a program used as the pixel half of a pair, as in quad|texture;
        // uploads has both stages and is requested by its single name.
        ShaderDeviceTest::SetUp();
        m_Programs.Add("texture", "", kTexturePs);
        m_Programs.Add("uploads", kUploadVs, kLoopPs);
        m_Programs.Add("normal", "", kNormalPs);
    }
};

} // namespace

// The position in the list is the numeric value of the uniform, so a name inserted in the middle
// would shift all later ones and bind the wrong constants.
TEST(ShaderUniforms, TheTableHoldsTheNamesInValueOrder)
{
    static const char* const kNames[73] = {"TransformationMC",
                                           "TransformationMW",
                                           "TransformationVW",
                                           "TransformationSK",
                                           "TransformationCV",
                                           "TransformationMV",
                                           "TransformationCW",
                                           "TransformationWC",
                                           "TransformationML",
                                           "PositionCameraW",
                                           "IlluminationVS",
                                           "IlluminationPS",
                                           "LightDirectionParallelW",
                                           "AmbientColor",
                                           "SpecularColor",
                                           "SpecularLevelGlossinessTextureOnOff",
                                           "ReflectiveOnMaskGlass",
                                           "ReflectiveMulAddLerp",
                                           "ReflectiveColor",
                                           "SamplerDiffuse",
                                           "SamplerLightOcclusion",
                                           "SamplerLightOcclusionAmount",
                                           "SamplerSelfIllumination",
                                           "SamplerSelfIlluminationOnOff",
                                           "SamplerEnvironmentMask",
                                           "SamplerEnvironmentMap",
                                           "SamplerNormalMap",
                                           "SamplerNormalMapAmount",
                                           "SamplerNormalMapRotation",
                                           "SamplerNormalMapFlipSwap",
                                           "SamplerSpecularMap",
                                           "SamplerRoughnessMap",
                                           "SamplerRoughnessAmount",
                                           "SamplerMetalnessMap",
                                           "SamplerMetalnessAmount",
                                           "SamplerIrradianceIBLMap",
                                           "SamplerSpecularIBLMap",
                                           "SamplerIBLOnOffGammaExposure",
                                           "PBRFactors",
                                           "SamplerDebugGeneric",
                                           "SamplerBrdfLUT",
                                           "SamplerShadow",
                                           "SamplerDiffuseTextureScale",
                                           "SamplerDiffuseAlphaThresholdAlphaOffset",
                                           "SamplerDiffuseMaterialColor",
                                           "SamplerDiffuseTextureMode",
                                           "SamplerSkyBox",
                                           "PositionOffset",
                                           "PositionScale",
                                           "TextureFlip",
                                           "ETC1AlphaAtlas",
                                           "ContrastReferenceAndFactor",
                                           "VingetteScaleFallOffContrast",
                                           "NumOfPSLights",
                                           "TangentSpaceFlips",
                                           "UseShadowMap",
                                           "ParticleArray",
                                           "SamplerDiffuseTextureTranslation",
                                           "SamplerDiffuseTextureRotation",
                                           "SamplerOcclusionTextureTranslation",
                                           "SamplerOcclusionTextureRotation",
                                           "SamplerEmissiveTextureTranslation",
                                           "SamplerEmissiveTextureRotation",
                                           "SamplerReflectionTextureTranslation",
                                           "SamplerReflectionTextureRotation",
                                           "SamplerNormalTextureTranslation",
                                           "SamplerNormalTextureRotation",
                                           "SamplerSpecularTextureTranslation",
                                           "SamplerSpecularTextureRotation",
                                           "SamplerRoughnessTextureTranslation",
                                           "SamplerRoughnessTextureRotation",
                                           "SamplerMetalnessTextureTranslation",
                                           "SamplerMetalnessTextureRotation"};
    DRE_Shader first{MOS_StringT<24, 1>("first")};
    S::UniformTable* table = S::GetUniformNames();
    EXPECT_EQ(table->EnumByString_GetCount(), 73);
    for (int32_t i = 0; i < 73; ++i)
        EXPECT_EQ(ShaderNarrowText(table->EnumByString_GetString(uint32_t(i))), kNames[i]) << i;
    // Two neighbouring enumerators tie the enum to the table: counted from zero, the names at 52
    // and 53 are VingetteScaleFallOffContrast and NumOfPSLights.
    EXPECT_EQ(S::UNIFORM_VINGETTE_SCALE_FALL_OFF_CONTRAST, 52);
    EXPECT_EQ(S::UNIFORM_NUM_OF_PS_LIGHTS, 53);
    // Index 73 is one past the last name, and the lookup must answer with an empty text. The
    // capture is in place for that call, but nothing is asked of its lines.
    LogCapture quiet;
    EXPECT_EQ(ShaderNarrowText(table->EnumByString_GetString(73)), "");
}

// The part before the bar names the vertex program and the part after it the pixel program. A name
// without a bar serves both stages. The vertex file is requested first.
TEST_F(Shaders, ProgramFilesComeFromTheTwoNamesOfAPair)
{
    DX11_Shader* pair = Get("mesh_rigid|mesh");
    pair->Resource_Prepare();
    EXPECT_EQ(m_Programs.m_Requests,
              (std::vector<std::string>{"shader/dx11_mesh_rigid_vs.cso", "shader/dx11_mesh_ps.cso"}));
    // The request list grows with each load, so it is emptied to let the second comparison see
    // only the files of bitmap.
    m_Programs.m_Requests.clear();
    Get("bitmap")->Resource_Prepare();
    EXPECT_EQ(m_Programs.m_Requests,
              (std::vector<std::string>{"shader/dx11_bitmap_vs.cso", "shader/dx11_bitmap_ps.cso"}));
}

// A missing file is not an error: nothing is logged and the draw is skipped. The shader does not
// remember the failure either, so a program that turns up later can still be loaded.
TEST_F(Shaders, MissingProgramsDrawNothingAndAreLookedForAgain)
{
    LogCapture log;
    DX11_Shader* shader = Get("absent");
    // Clear takes red, green, blue, alpha, while a Pixel is stored as blue, green, red, alpha.
    // This blue therefore reads back as 255, 0, 0, 255.
    Clear(0, 0, 255, 255);
    const uint32_t calls = m_Device->m_DrawCalls;
    for (int pass = 1; pass <= 2; ++pass)
    {
        Draw(shader, Quad(kGreen));
        // Each draw asks for both stages again, which gives two requests after the first pass and
        // four after the second.
        EXPECT_EQ(m_Programs.m_Requests.size(), size_t(2 * pass));
    }
    EXPECT_FALSE(shader->Shader_HasShaders());
    EXPECT_EQ(m_Device->m_DrawCalls, calls);
    EXPECT_EQ(At(Picture(), 32, 24), (Pixel{255, 0, 0, 255}));
    // The first line is read only when the check fails, and then the list is not empty.
    EXPECT_TRUE(log.m_Lines.empty()) << log.m_Lines[0];
}

TEST_F(Shaders, UnreadableAndBrokenProgramsAreLogged)
{
    // The two programs fail at different points: the first gives a read error for its vertex file,
    // the second is read in full but its pixel text does not compile.
    m_Programs.Add("unreadable", "unreadable", kColourPs);
    m_Programs.Add("broken", kQuadVs, "not a program");
    LogCapture log;
    DX11_Shader* unreadable = Get("unreadable");
    // A read error makes the preparation return 0, unlike the failed compilation below.
    EXPECT_EQ(unreadable->Resource_Prepare(), 0);
    EXPECT_TRUE(ShaderHasLine(log, "[ERROR] DX11_Shader::Shader_Load() - vertex shader object read error: "
                                   "shader/dx11_unreadable_vs.cso"));
    DX11_Shader* broken = Get("broken");
    EXPECT_EQ(broken->Resource_Prepare(), 1); // tried
    // A return value of 1 does not mean that the shader can draw. Whoever needs to know has to ask
    // Shader_HasShaders.
    EXPECT_FALSE(broken->Shader_HasShaders());
    EXPECT_TRUE(
        ShaderHasLine(log, "[ERROR] DX11_Shader::CreateShaderFromTokens() - pixel shader creation failed!"));
}

TEST_F(Shaders, DrawsWithTheExportStrideAndCountsTheDraw)
{
    DX11_Shader* shader = Get("quad|colour");
    Clear(0, 0, 255, 255);
    // The counters belong to the device and keep running, so only the difference from here on can
    // be checked.
    const uint32_t calls = m_Device->m_DrawCalls, triangles = m_Device->m_Triangles;
    Draw(shader, Quad(kGreen));
    ASSERT_TRUE(shader->Shader_HasShaders());
    // The vertex object is larger than its exported data: a stride of the object size would
    // scatter the corners.
    ASSERT_NE(DebugVertex::GetStaticPrototype()->Vertex_GetObjectSize(),
              DebugVertex::GetStaticPrototype()->Vertex_GetDataSize());
    // The four corner pixels and one in the middle must be green. A wrong stride would move
    // vertices and leave some of them in the blue of the clear.
    const PIG_Bitmap32 picture = Picture();
    for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 47}, {63, 47}, {32, 24}})
        EXPECT_EQ(At(picture, x, y), (Pixel{0, 255, 0, 255})) << x << "," << y;
    EXPECT_EQ(m_Device->m_DrawCalls, calls + 1);
    // The quad counts as two triangles but as a single draw call.
    EXPECT_EQ(m_Device->m_Triangles, triangles + 2);

    // Device loss: the shader and the buffers are made again from what is in memory.
    const size_t requests = m_Programs.m_Requests.size();
    // The shader and both buffers of the quad hold device objects, so all three are told about the
    // loss before the next draw.
    shader->Resource_OnDeviceLost();
    m_Quad->Geometry_GetVertexBuffer()->Resource_OnDeviceLost();
    m_Quad->Geometry_GetTriangleBuffer()->Resource_OnDeviceLost();
    EXPECT_FALSE(shader->Shader_HasShaders());
    Clear(0, 0, 255, 255);
    // Draws m_Quad directly, so the buffers that were just lost are the ones that have to be
    // rebuilt.
    shader->Shader_DrawGeometry(m_Quad.Get());
    EXPECT_TRUE(shader->Shader_HasShaders());
    // An unchanged request count shows that the program bytes were kept in memory and not read
    // from the files a second time.
    EXPECT_EQ(m_Programs.m_Requests.size(), requests);
    EXPECT_EQ(At(Picture(), 32, 24), (Pixel{0, 255, 0, 255}));
}

TEST_F(Shaders, TexturesAndSamplersAreFoundByName)
{
    DX11_Shader* shader = Get("quad|texture");
    ASSERT_EQ(shader->Resource_Prepare(), 1);
    // Slots follow the program's declarations and not the order of the enum, so the drawing code
    // must ask for them. A texture that the program lacks gives -1.
    EXPECT_EQ(shader->Shader_GetTextureSlot(S::TEXTURE_RESOURCE_TYPE::NORMAL_MAP), 0);
    EXPECT_EQ(shader->Shader_GetTextureSlot(S::TEXTURE_RESOURCE_TYPE::LIGHT_OCCLUSION), 1);
    EXPECT_EQ(shader->Shader_GetTextureSlot(S::TEXTURE_RESOURCE_TYPE::DIFFUSE), 2);
    EXPECT_EQ(shader->Shader_GetTextureSlot(S::TEXTURE_RESOURCE_TYPE::SKY_BOX), -1);
    // Samplers are numbered apart from constants: SamplerDiffuse and SpecularColor both have
    // register 0 without a clash. The sampler shared by two textures gets one register, so the
    // occlusion sampler follows at 1.
    EXPECT_EQ(shader->Shader_GetRegister(1, S::UNIFORM_SAMPLER_DIFFUSE), 0);
    EXPECT_EQ(shader->Shader_GetRegister(1, S::UNIFORM_SAMPLER_LIGHT_OCCLUSION), 1);
    EXPECT_EQ(shader->Shader_GetRegister(1, S::UNIFORM_SPECULAR_COLOR), 0);
    EXPECT_EQ(shader->Shader_HasUniform(S::UNIFORM_SAMPLER_DIFFUSE), 1);
    EXPECT_EQ(shader->Shader_HasUniform(S::UNIFORM_SAMPLER_SHADOW), 0);

    // Two texels, red and blue; u = 1.25 reads red when wrapping and blue when clamped.
    PIG_Bitmap32 pixels;
    pixels.Reconstruct(2, 1);
    // Texels are given as blue, green, red, alpha, so the first one is red and the second blue.
    pixels.Bitmap_GetRow(0)[0] = {0, 0, 255, 255};
    pixels.Bitmap_GetRow(0)[1] = {255, 0, 0, 255};
    DX11_Texture* texture = Texture(pixels);
    ASSERT_NE(texture->Texture_GetView(), nullptr);
    // All four corners have the same coordinate, so every pixel samples the same point. With two
    // texels the centres lie at 0.25 and 0.75. Wrapping takes 1.25 to 0.25, exactly the red
    // centre, and clamping stops at the blue edge, so neither result is a blend.
    const MAT_Vector4 uv[4] = {
        {1.25f, 0.5f, 0, 1}, {1.25f, 0.5f, 0, 1}, {1.25f, 0.5f, 0, 1}, {1.25f, 0.5f, 0, 1}};
    struct Case
    {
        // The address mode handed to Shader_SetSamplerState: 0 wraps and 1 clamps.
        int32_t address;
        Pixel expected;
    };
    for (const Case& c : {Case{0, {0, 0, 255, 255}}, Case{1, {255, 0, 0, 255}}})
    {
        SCOPED_TRACE(c.address);
        Clear(0, 0, 0, 255);
        // Texture and sampler are set separately, the texture by its resource type and the sampler
        // by its uniform number. Both are set before the draw that uses them.
        shader->Shader_SetTexture(S::TEXTURE_RESOURCE_TYPE::DIFFUSE, texture);
        shader->Shader_SetSamplerState(S::UNIFORM_SAMPLER_DIFFUSE, c.address, 0);
        shader->Shader_SetSamplerState(S::UNIFORM_SAMPLER_LIGHT_OCCLUSION, 1, 0);
        Draw(shader, Quad(uv));
        EXPECT_EQ(At(Picture(), 32, 24), c.expected);
    }
    // A cleared slot samples nothing.
    shader->Shader_ClearTexture(S::TEXTURE_RESOURCE_TYPE::DIFFUSE);
    Clear(0, 0, 0, 255);
    Draw(shader, Quad(uv));
    const Pixel empty = At(Picture(), 32, 24);
    // Only blue, green and red are compared. The alpha is replaced by zero on both sides, so the
    // test does not depend on what an empty slot gives there.
    EXPECT_EQ((Pixel{empty[0], empty[1], empty[2], 0}), (Pixel{0, 0, 0, 0}));
}

TEST_F(Shaders, UploadsLandInTheirRegistersAndNeverPastTheShadow)
{
    DX11_Shader* shader = Get("uploads");
    ASSERT_EQ(shader->Resource_Prepare(), 1);
    // The shadow is as large as the program's constant buffer: 4 registers for the matrix, 4 for
    // the lights and 192 for the bones make 200.
    ASSERT_EQ(shader->Shader_GetShadow(0).size(), 200u);
    const int32_t sk = shader->Shader_GetRegister(0, S::UNIFORM_TRANSFORMATION_SK);
    // The bone block starts behind the two blocks of four registers.
    EXPECT_EQ(sk, 8);
    const S::Register four[4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    // From register 8, 192 registers fill the 200 exactly; one more does not fit.
    const std::vector<S::Register> many(193, S::Register{1, 1, 1, 1});
    // A setter returns 1 when the values were taken and 0 when they were refused. An upload that
    // ends exactly at the end of the shadow, 8 + 192 = 200, is still taken.
    EXPECT_EQ(shader->Shader_SetUniform(S::UNIFORM_TRANSFORMATION_SK, many.data(), 192), 1);
    EXPECT_EQ(shader->Shader_SetUniform(S::UNIFORM_TRANSFORMATION_SK, many.data(), 193), 0);
    // Neither stage of this program declares AmbientColor, so there is no register to write to.
    EXPECT_EQ(shader->Shader_SetUniform(S::UNIFORM_AMBIENT_COLOR, four, 1), 0);

    // Four registers at register 30 of a 32-register shadow.
    m_Programs.Add("small", R"(#version 450
layout(std140, binding = 0) uniform ConstantBuffer { vec4 TransformationSK[30]; vec4 TransformationMC[2]; };
in vec3 POSITION;
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = TransformationMC[int(POSITION.x)] + TransformationSK[int(POSITION.y)]; }
)",
                   kColourPs);
    DX11_Shader* small = Get("small");
    ASSERT_EQ(small->Resource_Prepare(), 1);
    ASSERT_EQ(small->Shader_GetShadow(0).size(), 32u);
    EXPECT_EQ(small->Shader_GetRegister(0, S::UNIFORM_TRANSFORMATION_MC), 30);
    // Registers 30 to 33 would be needed but the shadow ends at 31, so the upload is refused. With
    // two registers it ends at 32 and fits.
    EXPECT_EQ(small->Shader_SetUniform(S::UNIFORM_TRANSFORMATION_MC, four, 4), 0);
    EXPECT_EQ(small->Shader_SetUniform(S::UNIFORM_TRANSFORMATION_MC, four, 2), 1);
    // The second of the two registers lands in the last place of the shadow.
    ExpectRegister(small->Shader_GetShadow(0)[31], 5, 6, 7, 8);

    // The matrix packing: row r holds (X.r, Y.r, Z.r, T.r).
    MAT_Matrix4 m = {{{100, 101, 102, 103}, {1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}};
    // The first row of the initialiser, 100 to 103, is the translation, and the axes X, Y and Z
    // follow. Packing turns them into columns, so the first register is 1, 5, 9, 100.
    EXPECT_EQ(shader->Shader_SetUniformMatrix(S::UNIFORM_TRANSFORMATION_MC, m), 1);
    ExpectRegister(shader->Shader_GetShadow(0)[0], 1, 5, 9, 100);
    ExpectRegister(shader->Shader_GetShadow(0)[3], 4, 8, 12, 103);

    struct Threshold
    {
        // The first component is threshold minus offset, but not less than 1, divided by 255: 200
        // and 10 give 190/255, while 10 and 10 would give 0 and are raised to 1/255. The offset is
        // divided by 255 too, and the flag goes unscaled into the third component.
        int32_t threshold, offset, flag;
        S::Register expected;
    };
    // The register is asked from stage 1, since only the pixel program declares this constant.
    const int32_t at = shader->Shader_GetRegister(1, S::UNIFORM_SAMPLER_DIFFUSE_ALPHA_THRESHOLD_ALPHA_OFFSET);
    ASSERT_EQ(at, 0);
    for (const Threshold& t : {Threshold{10, 10, 0, {1 / 255.0f, 10 / 255.0f, 0, 0}},
                               Threshold{200, 10, 1, {190 / 255.0f, 10 / 255.0f, 1, 0}},
                               Threshold{1, 0, 0, {1 / 255.0f, 0, 0, 0}}})
    {
        SCOPED_TRACE(t.threshold);
        shader->Shader_SetAlphaThreshold(t.threshold, t.offset, t.flag);
        const S::Register& r = shader->Shader_GetShadow(1)[size_t(at)];
        ExpectRegister(r, t.expected.x, t.expected.y, t.expected.z, t.expected.w);
    }

    // An integer keeps its bits in the first component.
    EXPECT_EQ(shader->Shader_SetUniformInteger(S::UNIFORM_NUM_OF_PS_LIGHTS, 7), 1);
    // Read as a float, the bit pattern of 7 is a tiny number and not 7.0, so the four bytes are
    // copied into an integer. NumOfPSLights is register 1 of the loop program.
    int32_t bits = 0;
    std::memcpy(&bits, &shader->Shader_GetShadow(1)[1].x, 4);
    EXPECT_EQ(bits, 7);
    EXPECT_EQ(shader->Shader_SetUniformInteger(S::UNIFORM_AMBIENT_COLOR, 7), 0);
}

// Two single floats are packed into one register, so AmbientColor starts at byte 4. Offsets are
// kept as whole registers and cannot express that, which is why preparing the shader must stop
// instead of binding a wrong place.
TEST_F(Shaders, DefectiveOffsetsStopWithTheConsistencyCheck)
{
    m_Programs.Add("unaligned", kQuadVs, R"(#version 450
layout(std140, binding = 0) uniform ConstantBuffer { float SpecularColor; float AmbientColor; };
layout(location = 0) out vec4 result;
void main() { result = vec4(SpecularColor, AmbientColor, 0.0, 1.0); }
)");
    DX11_Shader* shader = Get("quad|unaligned");
    // Has to exist before the call that stops, and must live until both texts are copied below.
    ShaderFatalStop stop;
    EXPECT_THROW(shader->Resource_Prepare(), MOS_TerminateException);
    const std::u16string where(MOS_TerminateWhereText), message(MOS_TerminateMessageText);
    // Both texts have 16-bit characters. They are plain ASCII, so narrowing them one by one loses
    // nothing.
    EXPECT_EQ(std::string(where.begin(), where.end()), "DX11_Shader::CreateParameterOffsetArray()");
    EXPECT_EQ(std::string(message.begin(), message.end()), "shader offsets are not 16-byte aligned");
}

// Two programs with the same vertex stage but different pixel stages receive the same lights. The
// presence of NumOfPSLights decides between the loop layout, with four registers for each light,
// and the normal layout, with 11 registers for up to four lights.
TEST_F(Shaders, IlluminationFillsTheVertexBlockAndTheChosenPixelLayout)
{
    m_Programs.Add("lights_normal", kUploadVs, kNormalPs);
    DX11_Shader* loop = Get("uploads");
    DX11_Shader* normal = Get("lights_normal");
    ASSERT_EQ(loop->Resource_Prepare(), 1);
    ASSERT_EQ(normal->Resource_Prepare(), 1);

    DOB_Illumination set(1, 1, 64);
    auto* ambient = set.Illumination_CreateAmbientLight();
    ambient->m_Color = {0.2f, 0.3f, 0.4f};
    auto* parallel = set.Illumination_CreateParallelLight();
    // A parallel light has two colours, and they go to two separate registers of the vertex block.
    parallel->m_Color[0] = {0.5f, 0.6f, 0.7f};
    parallel->m_Color[1] = {0.1f, 0.1f, 0.2f};
    parallel->m_WorldDirection = {1, 0, 0};
    std::vector<DOB_LightSpherical*> spheres;
    // Forty lights are more than either layout holds. The red component and the x position grow
    // with the index, so a slot shows which light it received.
    for (int32_t i = 0; i < 40; ++i)
    {
        auto* s = set.Illumination_CreateSphericalLight();
        s->m_Color = {0.1f * float(i), 0.5f, 1.0f};
        s->m_Bl = 2.0f;
        s->m_System = MAT_CoordinateSystem::GetStaticIdentity();
        s->m_System.origin = {float(i), 2, 3};
        // Both angles are zero, so both cosines in the expected registers are 1.
        s->m_InnerAngle.Angle_Set(0.0f);
        s->m_OuterAngle.Angle_Set(0.0f);
        s->m_Offset = 3.0f;
        s->m_Slope = -0.5f;
        spheres.push_back(s);
    }
    for (DOB_Light* light : std::initializer_list<DOB_Light*>{ambient, parallel})
        ASSERT_EQ(set.Illumination_EnableLight(light), 1);
    for (DOB_Light* light : spheres) ASSERT_EQ(set.Illumination_EnableLight(light), 1);
    DOB_Illumination::Handle* handle = set.Illumination_CreateHandle();
    // Replaces the selection with the first n spherical lights in creation order, which is also
    // the order of the slots.
    auto select = [&](int32_t n)
    {
        handle->m_Selection.Resize(0, 0);
        for (int32_t i = 0; i < n; ++i) handle->m_Selection.Array_Append(spheres[size_t(i)]);
    };
    // The model turned a quarter to the left: world x is model -y.
    DOB_Transformation transformation;
    transformation.Transformation_Reset();
    MAT_CoordinateSystem model = MAT_CoordinateSystem::GetStaticIdentity();
    // The rows are the model's axes in world space. The world direction (1, 0, 0) has the product
    // 0 with the first and -1 with the second, so it becomes (0, -1, 0) in model space.
    model.axes.row[0] = {0, 1, 0};
    model.axes.row[1] = {-1, 0, 0};
    transformation.Transformation_SetModelCoordinateSystem(model);

    const int32_t vs = loop->Shader_GetRegister(0, S::UNIFORM_ILLUMINATION_VS);
    const int32_t ps = loop->Shader_GetRegister(1, S::UNIFORM_ILLUMINATION_PS);
    // These are references to the live shadows, so every later upload shows through them without
    // another call.
    const std::vector<S::Register>& loopVs = loop->Shader_GetShadow(0);
    const std::vector<S::Register>& loopPs = loop->Shader_GetShadow(1);
    select(3);
    // The third argument is 0 for lit drawing and 1 for unlit. The last one is a factor on each
    // spherical light's m_Bl.
    loop->UploadIllumination(transformation, handle, 0, 0.5f);
    ExpectRegister(loopVs[size_t(vs)], 0.2f, 0.3f, 0.4f, 0);
    ExpectRegister(loopVs[size_t(vs) + 1], 0.5f, 0.6f, 0.7f, 0);
    ExpectRegister(loopVs[size_t(vs) + 2], 0.1f, 0.1f, 0.2f, 0);
    // The parallel light's direction is turned into the model's space.
    ExpectRegister(loopVs[size_t(vs) + 3], 0, -1, 0, 0);
    int32_t count = 0;
    std::memcpy(&count, &loopPs[1].x, 4);
    EXPECT_EQ(count, 3);
    // Slot 2: colour and bl, position, (offset, slope, factor * bl, cos a0), (direction, cos a1).
    ExpectRegister(loopPs[size_t(ps) + 8], 0.2f, 0.5f, 1.0f, 2.0f);
    // Spherical lights stay in world space: the position 2, 2, 3 is not turned with the model. The
    // slot starts at ps + 8, because each light takes four registers.
    ExpectRegister(loopPs[size_t(ps) + 9], 2, 2, 3, 1);
    // The third component is the factor times m_Bl, 0.5 * 2 = 1, whereas the first register of the
    // slot keeps the unscaled 2.
    ExpectRegister(loopPs[size_t(ps) + 10], 3.0f, -0.5f, 1.0f, 1.0f);
    // The direction is the first axis of the light's own coordinate system, here the world x axis.
    ExpectRegister(loopPs[size_t(ps) + 11], 1, 0, 0, 1.0f);
    ExpectRegister(loopPs[size_t(ps) + 12], 0, 0, 0, 0); // beyond the three lights: untouched

    // Without NumOfPSLights: the normal layout's 11 registers, the fourth slot zero.
    const std::vector<S::Register>& normalPs = normal->Shader_GetShadow(1);
    ASSERT_EQ(normalPs.size(), 11u);
    normal->UploadIllumination(transformation, handle, 0, 1.0f);
    // Here the values are grouped by kind: registers 0 to 3 hold the colours and m_Bl, 4 to 7 the
    // positions, then come one register of offsets, one of slopes and one of intensities. In these
    // last three each component belongs to one light.
    ExpectRegister(normalPs[2], 0.2f, 0.5f, 1.0f, 2.0f);
    ExpectRegister(normalPs[3], 0, 0, 0, 0);
    ExpectRegister(normalPs[6], 2, 2, 3, 1);
    ExpectRegister(normalPs[7], 0, 0, 0, 0);
    // Three lights fill x, y and z. The fourth component is zero, and it is the zero intensity in
    // register 10 that keeps the fourth light dark.
    ExpectRegister(normalPs[8], 3, 3, 3, 0);
    ExpectRegister(normalPs[9], -0.5f, -0.5f, -0.5f, 0);
    ExpectRegister(normalPs[10], 2, 2, 2, 0);

    // Longer selections are cut to the layout's slots.
    struct Cut
    {
        // A program, the number of lights selected and the number that must arrive.
        DX11_Shader* shader;
        int32_t selected, kept;
    };
    for (const Cut& c : {Cut{normal, 5, 4}, Cut{loop, 40, 32}})
    {
        SCOPED_TRACE(c.selected);
        select(c.selected);
        c.shader->UploadIllumination(transformation, handle, 0, 1.0f);
        const std::vector<S::Register>& shadow = c.shader->Shader_GetShadow(1);
        if (c.shader == normal)
        {
            // The fourth slot, empty until now, holds light 3 with red 0.1 * 3. The fifth selected
            // light is dropped.
            ExpectRegister(shadow[3], 0.3f, 0.5f, 1.0f, 2.0f);
            ExpectRegister(shadow[7], 3, 2, 3, 1);
        }
        else
        {
            std::memcpy(&count, &shadow[1].x, 4);
            // The count is cut as well, because the program's loop would otherwise run past its
            // 128 registers.
            EXPECT_EQ(count, 32);
            // The second register of the last slot is the position. Its x of 31 shows that the
            // first 32 lights were kept in order.
            EXPECT_FLOAT_EQ(shadow[size_t(ps) + 4 * 31 + 1].x, 31.0f);
        }
    }

    // A zero light direction stays zero; unlit drawing gets white and no lights.
    parallel->m_WorldDirection = {0, 0, 0};
    loop->UploadIllumination(transformation, handle, 0, 1.0f);
    ExpectRegister(loopVs[size_t(vs) + 3], 0, 0, 0, 0);
    loop->UploadIllumination(transformation, handle, 1, 1.0f);
    // White takes the place of the ambient colour, here with 1 in the fourth component, which is 0
    // in lit drawing.
    ExpectRegister(loopVs[size_t(vs)], 1, 1, 1, 1);
    for (int i = 1; i < 4; ++i) ExpectRegister(loopVs[size_t(vs + i)], 0, 0, 0, 0);
    std::memcpy(&count, &loopPs[1].x, 4);
    // With a count of zero the loop reads no light, so whatever the slots still hold from the last
    // upload has no effect.
    EXPECT_EQ(count, 0);
    // The handle came from this set and is given back while the set still exists.
    set.Illumination_ReleaseHandle(handle);
}

// A bone takes three registers, one for each row of its skinning transform with the translation in
// the fourth component. Sixty-four bones therefore fill the 192 registers of TransformationSK.
TEST_F(Shaders, BonesUploadTheirSkinningRowsUpTo64)
{
    DX11_Shader* shader = Get("uploads");
    ASSERT_EQ(shader->Resource_Prepare(), 1);
    KIN_Tree skeleton;
    // The skeleton has more nodes than can be uploaded at once, and each one's x translation
    // equals its index, so a register shows which node it came from.
    skeleton.m_Nodes.resize(80);
    for (int32_t i = 0; i < 80; ++i)
    {
        skeleton.m_Nodes[size_t(i)].m_Skinning = MAT_CoordinateSystem::GetStaticIdentity();
        skeleton.m_Nodes[size_t(i)].m_Skinning.origin = {float(i), 0, 0};
    }
    std::vector<int32_t> bones(70);
    // The list runs backwards, so that slot and node number differ: slot 0 takes node 79 and slot
    // 63 takes node 16. An upload that ignored the list would show 0 and 63.
    for (int32_t i = 0; i < 70; ++i) bones[size_t(i)] = 79 - i;
    const std::vector<S::Register>& shadow = shader->Shader_GetShadow(0);
    {
        LogCapture log;
        // Seventy bones are over the limit. The error is logged once and the first 64 are still
        // uploaded.
        shader->UploadTransformation(&skeleton, nullptr, 70, bones.data());
        ASSERT_EQ(log.m_Lines.size(), 1u);
        EXPECT_EQ(log.m_Lines[0],
                  "[ERROR] DRE_Shader::UploadTransformation() - number of bones too high (only 64 is "
                  "allowed):70");
    }
    // 192 registers: the 64th bone's rows end the shadow.
    ExpectRegister(shadow[8], 1, 0, 0, 79);
    // The last bone starts at 8 + 189 = 197, so its third row is register 199, the final one of
    // the 200.
    ExpectRegister(shadow[8 + 3 * 63], 1, 0, 0, 16);
    ExpectRegister(shadow[8 + 3 * 63 + 2], 0, 0, 1, 0);

    // Indices outside the skeleton (from a downloaded file) upload the identity, with one error.
    const int32_t wrong[3] = {5, 80, -1};
    LogCapture log;
    shader->UploadTransformation(&skeleton, nullptr, 3, wrong);
    ASSERT_EQ(log.m_Lines.size(), 1u);
    EXPECT_EQ(log.m_Lines[0], "[ERROR] DRE_Shader::UploadTransformation() - bone index out of range: 80");
    ExpectRegister(shadow[8], 1, 0, 0, 5);
    // Registers 11 and 14 begin the second and third bone. A translation of 0 replaces what the
    // earlier upload left there, so no stale bone remains.
    ExpectRegister(shadow[11], 1, 0, 0, 0);
    ExpectRegister(shadow[14], 1, 0, 0, 0);
}

// Constants reach the program only when they changed since the last draw; every change, a float
// or an integer, still lands, and a device copy made again gets the constants kept in memory.
TEST_F(Shaders, EveryChangedConstantReachesTheNextDraw)
{
    m_Programs.Add("constant", "", R"(#version 450
layout(std140, binding = 0) uniform ConstantBuffer { vec4 SpecularColor; ivec4 NumOfPSLights; };
layout(location = 0) out vec4 result;
void main() { result = NumOfPSLights.x == 1 ? vec4(0.0, 0.0, 1.0, 1.0) : SpecularColor; }
)");
    // The integer chooses between fixed blue and the colour constant, so one pixel shows whether
    // either of them has reached the program.
    DX11_Shader* shader = Get("quad|constant");
    ASSERT_EQ(shader->Resource_Prepare(), 1);
    const S::Register red{1, 0, 0, 1}, green{0, 1, 0, 1};
    struct Step
    {
        const char* what;
        // A pointer, so that null can stand for no call at all, which differs from setting the
        // same colour again.
        const S::Register* colour; // null: left as it is
        int32_t lights;            // -1: left as it is
        Pixel expected;            // blue, green, red, alpha
    };
    // The steps build on each other and must stay in order: a value that is not set comes from the
    // step before. The last step shows green because the colour set two steps earlier is still
    // there once the integer is back at 0.
    const Step steps[] = {
        {"first colour", &red, 0, {0, 0, 255, 255}},    {"the same colour again", &red, 0, {0, 0, 255, 255}},
        {"nothing set", nullptr, -1, {0, 0, 255, 255}}, {"a new colour", &green, -1, {0, 255, 0, 255}},
        {"an integer", nullptr, 1, {255, 0, 0, 255}},   {"the integer back", nullptr, 0, {0, 255, 0, 255}},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        if (s.colour)
        {
            EXPECT_EQ(shader->Shader_SetUniform(S::UNIFORM_SPECULAR_COLOR, s.colour, 1), 1);
        }
        if (s.lights >= 0)
        {
            EXPECT_EQ(shader->Shader_SetUniformInteger(S::UNIFORM_NUM_OF_PS_LIGHTS, s.lights), 1);
        }
        // Cleared to black each time, a colour that no step expects, so a draw that did not happen
        // cannot pass with the previous picture.
        Clear(0, 0, 0, 255);
        Draw(shader, Quad(kGreen));
        EXPECT_EQ(At(Picture(), 32, 24), s.expected);
    }

    // Device loss: the new buffer gets the green kept in the shadow without a new set.
    shader->Resource_OnDeviceLost();
    Clear(0, 0, 0, 255);
    Draw(shader, Quad(kGreen));
    // The draw itself makes the shaders again; no separate call to Resource_Prepare is needed
    // after a loss.
    EXPECT_TRUE(shader->Shader_HasShaders());
    EXPECT_EQ(At(Picture(), 32, 24), (Pixel{0, 255, 0, 255}));
}

// Shader_GetMeshFeatures works out from the pixel shadow which parts of the mesh program have an
// effect. A missing bit would drop a visible part of the drawing, so each switch is tried on its
// own.
TEST_F(Shaders, MeshFeaturesFollowThePixelConstants)
{
    // The mesh colour program's switches, each read by the program.
    m_Programs.Add("switches", "", R"(#version 450
layout(std140, binding = 0) uniform ConstantBuffer
{
    vec4 IlluminationPS[11];
    vec4 UseShadowMap;
    vec4 SamplerDiffuseTextureMode;
    vec4 SamplerDiffuseAlphaThresholdAlphaOffset;
    vec4 SamplerLightOcclusionAmount;
    vec4 SamplerSelfIlluminationOnOff;
    vec4 SamplerNormalMapAmount;
    vec4 SpecularLevelGlossinessTextureOnOff;
    vec4 ReflectiveOnMaskGlass;
};
layout(location = 0) out vec4 result;
void main()
{
    result = IlluminationPS[int(gl_FragCoord.x) % 11] + UseShadowMap + SamplerDiffuseTextureMode +
             SamplerDiffuseAlphaThresholdAlphaOffset + SamplerLightOcclusionAmount +
             SamplerSelfIlluminationOnOff + SamplerNormalMapAmount + SpecularLevelGlossinessTextureOnOff +
             ReflectiveOnMaskGlass;
}
)");
    DX11_Shader* shader = Get("quad|switches");
    ASSERT_EQ(shader->Resource_Prepare(), 1);
    using F = DX11_Shader::MESH_FEATURE;
    struct Case
    {
        const char* what;
        int32_t uniform;
        // Counts registers inside IlluminationPS. The other constants are one register long and
        // keep 0 here.
        int32_t registerOffset;
        S::Register value;
        uint32_t features; // beside the textured diffuse colour that every case keeps on
    };
    // The values show which component decides. The alpha test follows the third one, whatever the
    // threshold is, and shadow is on when either the first or the second is not zero. Light
    // intensities alone turn nothing on.
    const Case cases[] = {
        {"everything off", S::UNIFORM_SAMPLER_DIFFUSE_TEXTURE_MODE, 0, {0, 0, 0, 0}, 0},
        {"alpha only from the texture", S::UNIFORM_SAMPLER_DIFFUSE_TEXTURE_MODE, 0, {1, 0, 0, 0}, 0},
        {"alpha test on",
         S::UNIFORM_SAMPLER_DIFFUSE_ALPHA_THRESHOLD_ALPHA_OFFSET,
         0,
         {0.5f, 0.1f, 1, 0},
         F::MESH_ALPHA_TEST},
        {"alpha test off keeps its threshold",
         S::UNIFORM_SAMPLER_DIFFUSE_ALPHA_THRESHOLD_ALPHA_OFFSET,
         0,
         {0.5f, 0.1f, 0, 0},
         0},
        {"shadow of some strength", S::UNIFORM_USE_SHADOW_MAP, 0, {0.4f, 0, 0.01f, 0}, F::MESH_SHADOW},
        {"sole shadow receiver without strength",
         S::UNIFORM_USE_SHADOW_MAP,
         0,
         {0, 1, 0.01f, 0},
         F::MESH_SHADOW},
        {"normal map", S::UNIFORM_SAMPLER_NORMAL_MAP_AMOUNT, 0, {0.5f, 0, 0, 0}, F::MESH_NORMAL_MAP},
        {"occlusion", S::UNIFORM_SAMPLER_LIGHT_OCCLUSION_AMOUNT, 0, {2, 0, 0, 0}, F::MESH_OCCLUSION},
        {"specular",
         S::UNIFORM_SPECULAR_LEVEL_GLOSSINESS_TEXTURE_ON_OFF,
         0,
         {0.3f, 0.5f, 0, 0},
         F::MESH_SPECULAR},
        {"glow from the texture",
         S::UNIFORM_SAMPLER_SELF_ILLUMINATION_ON_OFF,
         0,
         {1, 1, 1, -0.5f},
         F::MESH_EMISSIVE},
        {"reflection", S::UNIFORM_REFLECTIVE_ON_MASK_GLASS, 0, {1, 0, 0, 0}, F::MESH_REFLECTION},
        {"third spherical light, colour and intensity",
         S::UNIFORM_ILLUMINATION_PS,
         2,
         {0, 0, 0.5f, 1},
         F::MESH_SPHERICAL_LIGHTS},
        {"intensities without colours", S::UNIFORM_ILLUMINATION_PS, 10, {1, 1, 1, 1}, 0},
    };
    const S::Register off{0, 0, 0, 0}, textured{2, 0, 0, 0};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The shadow keeps its values between cases, so all switches are turned off first.
        // Otherwise a feature from an earlier case would show up in later ones.
        for (int32_t u :
             {S::UNIFORM_USE_SHADOW_MAP, S::UNIFORM_SAMPLER_DIFFUSE_ALPHA_THRESHOLD_ALPHA_OFFSET,
              S::UNIFORM_SAMPLER_LIGHT_OCCLUSION_AMOUNT, S::UNIFORM_SAMPLER_SELF_ILLUMINATION_ON_OFF,
              S::UNIFORM_SAMPLER_NORMAL_MAP_AMOUNT, S::UNIFORM_SPECULAR_LEVEL_GLOSSINESS_TEXTURE_ON_OFF,
              S::UNIFORM_REFLECTIVE_ON_MASK_GLASS})
            shader->Shader_SetUniform(u, &off, 1);
        shader->Shader_SetUniform(S::UNIFORM_SAMPLER_DIFFUSE_TEXTURE_MODE, &textured, 1);
        // Lights: every colour zero, the intensities one (register 10).
        std::vector<S::Register> lights(11, off);
        lights[10] = {1, 1, 1, 1};
        if (c.uniform == S::UNIFORM_ILLUMINATION_PS)
        {
            // The third light's colour goes into register 2, and its intensity is the third
            // component of register 10, the only one left at 1.
            lights[size_t(c.registerOffset)] = c.value;
            if (c.registerOffset != 10) lights[10] = {0, 0, 1, 0}; // only the third one is on
        }
        shader->Shader_SetUniform(S::UNIFORM_ILLUMINATION_PS, lights.data(), 11);
        // Written after the defaults so that the value of the case wins. Light cases have already
        // been sent with the whole block.
        if (c.uniform != S::UNIFORM_ILLUMINATION_PS) shader->Shader_SetUniform(c.uniform, &c.value, 1);
        // Only mode 0 takes the diffuse texture away. Mode 1 is not below 1, so that case still
        // expects the texture bit.
        const bool untextured = c.uniform == S::UNIFORM_SAMPLER_DIFFUSE_TEXTURE_MODE && c.value.x < 1;
        EXPECT_EQ(shader->Shader_GetMeshFeatures(),
                  c.features | (untextured ? 0u : uint32_t(F::MESH_DIFFUSE_TEXTURE)));
    }
    // A light whose colour is on but whose intensity is zero adds nothing.
    std::vector<S::Register> lights(11, off);
    // Light 1 has a colour but the second component of register 10 is zero. The other lights have
    // an intensity but no colour. The two must belong to the same light to count.
    lights[1] = {1, 1, 1, 1};
    lights[10] = {1, 0, 1, 1};
    shader->Shader_SetUniform(S::UNIFORM_ILLUMINATION_PS, lights.data(), 11);
    EXPECT_EQ(shader->Shader_GetMeshFeatures() & F::MESH_SPHERICAL_LIGHTS, 0u);
    // A quarter of the intensity is enough, since the test is for not zero and not for a
    // threshold.
    lights[10] = {1, 0.25f, 1, 1};
    shader->Shader_SetUniform(S::UNIFORM_ILLUMINATION_PS, lights.data(), 11);
    EXPECT_NE(shader->Shader_GetMeshFeatures() & F::MESH_SPHERICAL_LIGHTS, 0u);

    // A program that lacks the switches runs every feature.
    DX11_Shader* texture = Get("quad|texture");
    ASSERT_EQ(texture->Resource_Prepare(), 1);
    EXPECT_EQ(texture->Shader_GetMeshFeatures(), uint32_t(F::MESH_ALL_FEATURES));
}
