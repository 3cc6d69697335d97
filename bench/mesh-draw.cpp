// One 1280 x 720 frame of 200 textured, lit mesh fragments of 256 triangles each, drawn with the mesh
// programs of data.big ("mesh_rigid" and "mesh"): through the mesh drawing ("ours") and through the
// same programs, states and constants in raw OpenGL calls ("peer").
#include "files/mos_file.h"
#include "files/mos_pack_file.h"
#include "gl_frame.h"
#include "picture/pig_picture_png.h"
#include "port/gpu/gpu_gl_functions.h"
#include "render/dre_render_pass.h"
#include "render/dre_resource_manager.h"
#include "render/dre_texture.h"
#include "render/dx11_device.h"
#include "render/dx11_mesh.h"
#include "render/material/dob_illumination.h"
#include "render/material/dob_light.h"
#include "render/material/dob_transformation.h"
#include "render/material/dre_material_properties.h"
#include "render/mesh/msh_mesh.h"
#include "render/scene/ren_draw_item.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>


#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace port::gpu;

namespace
{

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kColumns = 20, kRows = 10, kFragments = kColumns * kRows;
constexpr uint32_t kTextureSize = 64;

using MeshDrawVertex = GlFrameMeshVertex;

std::string MeshDrawProgram(const char* fileName)
{
    const std::string big = std::string(TARVO_GENERATED_CONTENT) + "/../data.big";
    MOS_PackFile::Depot depot(MOS_FileName(big.c_str()), 0x22);
    MOS_File file;
    if (!depot.Depot_IsOpen() || !depot.Depot_FileOpen(MOS_FileName(fileName), 1, 0, 0, &file)) return {};
    std::string text(file.File_GetSize(), '\0');
    uint32_t got = 0;
    file.File_Read(text.data(), uint32_t(text.size()), true, &got);
    text.resize(got);
    return text;
}

// A checkerboard in two colours.
std::vector<uint8_t> MeshDrawTexels()
{
    std::vector<uint8_t> texels;
    for (uint32_t y = 0; y < kTextureSize; ++y)
        for (uint32_t x = 0; x < kTextureSize; ++x)
        {
            const bool dark = ((x / 8) ^ (y / 8)) & 1;
            texels.insert(texels.end(), {uint8_t(dark ? 60 : 230), uint8_t(dark ? 90 : 200), 180, 255});
        }
    return texels;
}

// Where fragment i stands: its cell's centre in clip space; world x and z follow the same grid.
void MeshDrawPlace(int i, float& cx, float& cy)
{
    cx = -1.0f + (2.0f * float(i % kColumns) + 1.0f) / kColumns;
    cy = 1.0f - (2.0f * float(i / kColumns) + 1.0f) / kRows;
}

// The constants of one fragment, by name: an orthographic view along world +y.
struct MeshDrawConstant
{
    const char* name;
    std::vector<float> values;
};

std::vector<MeshDrawConstant> MeshDrawConstants(int i)
{
    float cx, cy;
    MeshDrawPlace(i, cx, cy);
    const float sx = 0.9f / kColumns, sz = 0.9f / kRows;
    const float wx = cx * 10.0f, wz = cy * 10.0f;
    const float tint = 0.6f + 0.4f * float(i % 5) / 4.0f;
    return {
        {"TransformationMC", {sx, 0, 0, cx, 0, 0, sz, cy, 0, 0.1f, 0, 0.5f, 0, 0, 0, 1}},
        {"TransformationMW", {1, 0, 0, wx, 0, 1, 0, 0, 0, 0, 1, wz}},
        {"TransformationML", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
        {"IlluminationVS",
         {0.3f, 0.3f, 0.3f, 0, 0.9f, 0.9f, 0.8f, 0, 0.1f, 0.1f, 0.1f, 0, 0.4f, -0.8f, 0.45f, 0}},
        {"TangentSpaceFlips", {1, 1, 1, 1}},
        {"IlluminationPS", std::vector<float>(44, 0.0f)},
        {"LightDirectionParallelW", {-0.4f, 0.8f, -0.45f, 0}},
        {"PositionCameraW", {wx, -20.0f, wz, 0}},
        {"UseShadowMap", {0, 0, 0, 0}},
        {"SamplerDiffuseMaterialColor", {tint, tint, 1.0f, 1.0f}},
        {"SamplerDiffuseTextureMode", {2, 0, 0, 0}},
        {"SamplerDiffuseAlphaThresholdAlphaOffset", {148 / 255.0f, 96 / 255.0f, 0, 0}},
        {"SamplerDiffuseTextureTranslation", {0, 0, 0, 0}},
        {"SamplerDiffuseTextureRotation", {1, 0, 0, 1}},
        {"SamplerLightOcclusionAmount", {0, 0, 0, 0}},
        {"SamplerOcclusionTextureRotation", {1, 0, 0, 1}},
        {"SamplerSelfIlluminationOnOff", {0, 0, 0, 0}},
        {"SamplerEmissiveTextureRotation", {1, 0, 0, 1}},
        {"SamplerNormalMapAmount", {0, 0, 0, 0}},
        {"SamplerNormalMapFlipSwap", {1, 1, 1, 0}},
        {"SamplerNormalMapRotation", {1, 0, 0, 1}},
        {"SamplerNormalTextureRotation", {1, 0, 0, 1}},
        {"SpecularColor", {1, 1, 1, 1}},
        {"SpecularLevelGlossinessTextureOnOff", {0.5f, 0.6f, 0, 0}},
        {"SamplerSpecularTextureRotation", {1, 0, 0, 1}},
        {"ReflectiveOnMaskGlass", {0, 0, 0, 0}},
        {"SamplerReflectionTextureRotation", {1, 0, 0, 1}},
    };
}

// ---- ours: the same frame through the mesh drawing ----

void MeshDrawEnable(DRE_MaterialProperty& block)
{
    block.PropertyFlags.m_Value |= 1u << DRE_MaterialProperty::PROPERTY_FLAG::IsEnabled;
}

void Ours(benchmark::State& state)
{
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_Window* window = SDL_CreateWindow("", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    {
        DX11_Device device(1024, 1024);
        port::gpu::WindowHandle handle = window;
        if (!window || device.CreateDevice(1, handle, kWidth, kHeight, 0) != 1 ||
            device.ResizeDevice(1, handle, kWidth, kHeight, 0) != 1)
        {
            state.SkipWithError("no device");
            return;
        }
        const std::string big = std::string(TARVO_GENERATED_CONTENT) + "/../data.big";
        MOS_PackFile::GetInstance().PackFile_AddDepot(
            new MOS_PackFile::Depot(MOS_FileName(big.c_str()), 0x22));
        DRE_ResourceManager* manager = device.Device_GetResourceManager();

        // The checkerboard through a picture file, as textures arrive.
        const std::string png = (std::filesystem::temp_directory_path() / "bench_mesh_draw.png").string();
        MOS_FileName pngName(png.c_str());
        const std::vector<uint8_t> rgba = MeshDrawTexels();
        std::vector<PIG_Color::BGRA_U8> bgra;
        for (size_t i = 0; i < rgba.size(); i += 4)
            bgra.push_back({rgba[i + 2], rgba[i + 1], rgba[i], rgba[i + 3]});
        const uint32_t textureFlags = 0;
        DRE_Texture* texture = manager->ResourceManager_GetTexture(u"checker", 1);
        if (!PIG_PicturePNG::WriteData_BGRA8888(kTextureSize, kTextureSize, bgra.data(), pngName, 1) ||
            texture->Texture_CreateFromFile(pngName, &textureFlags, -1) != 0)
        {
            state.SkipWithError("no texture");
            return;
        }

        // One mesh of 200 sphere fragments, each with its own geometry and material.
        MSH_Mesh file(u"spheres");
        file.m_Fragments = std::make_unique<std::vector<std::unique_ptr<MSH_Fragment>>>();
        for (int f = 0; f < kFragments; ++f)
        {
            const std::u16string name =
                u"m" + std::u16string(1, char16_t(u'A' + f / 26)) + char16_t(u'a' + f % 26);
            auto part = GlFrameSpherePart(name, 1.0f);
            file.m_Fragments->push_back(std::move(part));
        }
        DRE_Mesh* mesh = manager->ResourceManager_GetMesh(u"spheres", 1);
        if (!mesh || mesh->Mesh_Create(file, nullptr) != 1 || mesh->Mesh_GetFragmentCount() != kFragments)
        {
            state.SkipWithError("no mesh");
            return;
        }

        // The view of the peer: an orthographic projection along world +y, each sphere placed in its cell.
        const float sx = 0.9f / kColumns, sz = 0.9f / kRows;
        DOB_Transformation transformation;
        transformation.Transformation_Reset();
        // Depth 0.5 + 0.1 y as on the peer's side, seen from 20 units in front.
        const MAT_Matrix4 projection{{{0, 0, -1.5f, 1}, {sx, 0, 0, 0}, {0, 0, 0.1f, 0}, {0, sz, 0, 0}}};
        transformation.Transformation_SetProjection(projection, 0.0f, 1.0f);
        MAT_CoordinateSystem camera = MAT_CoordinateSystem::GetStaticIdentity();
        camera.origin = {0, -20, 0};
        transformation.Transformation_SetCameraCoordinateSystem(camera);
        DOB_Illumination lights(1, 1, 4);
        DOB_LightAmbient* ambient = lights.Illumination_CreateAmbientLight();
        ambient->m_Color = {0.3f, 0.3f, 0.3f};
        lights.Illumination_EnableLight(ambient);
        DOB_LightParallel* sun = lights.Illumination_CreateParallelLight();
        sun->m_Color[0] = {0.9f, 0.9f, 0.8f};
        sun->m_Color[1] = {0.1f, 0.1f, 0.1f};
        sun->m_WorldDirection = {-0.4f, 0.8f, -0.45f};
        lights.Illumination_EnableLight(sun);
        DOB_Illumination::Handle* selection = lights.Illumination_CreateHandle();
        DRE_RenderPass pass;
        pass.m_Transformation = &transformation;
        pass.m_Illumination = &lights;

        std::vector<DRE_MaterialProperties> materials(kFragments);
        std::vector<REN_Visual::RenderParameters> parameters(kFragments);
        std::vector<REN_DrawItem> items(kFragments);
        for (int f = 0; f < kFragments; ++f)
        {
            DRE_MaterialProperties& m = materials[size_t(f)];
            for (DRE_MaterialProperty* block : std::initializer_list<DRE_MaterialProperty*>{
                     &m.Base.m_Value, &m.Diffuse.m_Value, &m.Specular.m_Value,
                     &m.Diffuse.m_Value.DiffuseTexture.m_Value})
                MeshDrawEnable(*block);
            m.Diffuse.m_Value.DiffuseTexture.m_Value.MaterialTexture_SetTexture(texture);
            m.Specular.m_Value.SpecularLevel.m_Value = 0.5f;
            m.Specular.m_Value.SpecularGlossiness.m_Value = 0.6f;
            float cx, cy;
            MeshDrawPlace(f, cx, cy);
            parameters[size_t(f)].m_Placement.origin = {cx / sx, 0, cy / sz};
            const float tint = 0.6f + 0.4f * float(f % 5) / 4.0f;
            REN_DrawItem& item = items[size_t(f)];
            item.m_Material = &m;
            item.m_Color = {tint, tint, 1.0f, 1.0f};
            item.m_Parameters = &parameters[size_t(f)];
            item.m_Fragment = mesh->Mesh_GetFragment(f);
        }

        const uint8_t clear[4] = {26, 26, 51, 255};
        int32_t drawn = 0;
        auto frame = [&]
        {
            device.ClearBuffers(clear, 1);
            for (REN_DrawItem& item : items) drawn += mesh->Mesh_Draw(pass, selection, item);
            gl::Finish();
        };
        for (int i = 0; i < 3; ++i) frame(); // driver shader variants and heap growth, untimed
        if (drawn != 3 * kFragments) state.SkipWithError("the mesh drawing drew nothing");
        for (auto _ : state) frame();
        lights.Illumination_ReleaseHandle(selection);
        MOS_PackFile::GetInstance().PackFile_DeleteAllDepots();
        std::filesystem::remove(png);
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// ---- peer: the same work in raw OpenGL ----

using MeshDrawGlStage = GlFrameStage;

// Where a constant goes: its stage's copy, offset and size in floats.
struct MeshDrawGlSlot
{
    const std::vector<float>* values;
    MeshDrawGlStage* stage;
    GLint offset, size;
};

void Peer(benchmark::State& state)
{
    GlPeerContext context;
    if (!context.Ready())
    {
        state.SkipWithError("no OpenGL context");
        return;
    }
    MeshDrawGlStage vertex, pixel;
    if (!GlFrameStageMake(GL_VERTEX_SHADER, MeshDrawProgram("shader/dx11_mesh_rigid_vs.cso"), vertex) ||
        !GlFrameStageMake(GL_FRAGMENT_SHADER, MeshDrawProgram("shader/dx11_mesh_ps.cso"), pixel))
    {
        state.SkipWithError("the mesh programs of data.big do not build");
        return;
    }
    GLuint pipeline;
    gl::GenProgramPipelines(1, &pipeline);
    gl::UseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vertex.program);
    gl::UseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, pixel.program);
    gl::BindProgramPipeline(pipeline);

    const GlFrameTarget target(kWidth, kHeight);

    // One vertex array per fragment, with the attribute locations the vertex program chose.
    struct Attribute
    {
        const char* name;
        GLint components;
        GLuint offset;
    };
    const Attribute attributes[] = {{"POSITION", 3, 0},
                                    {"NORMAL", 3, 12},
                                    {"TANGENT", 3, 24},
                                    {"TEXCOORD0", 2, 36},
                                    {"TEXCOORD1", 2, 44}};
    std::vector<MeshDrawVertex> sphere;
    std::vector<uint32_t> indices;
    GlFrameSphere(sphere, indices);
    std::vector<GLuint> vaos(kFragments), buffers(2 * kFragments);
    gl::CreateBuffers(GLsizei(buffers.size()), buffers.data());
    gl::CreateVertexArrays(kFragments, vaos.data());
    for (int f = 0; f < kFragments; ++f)
    {
        gl::NamedBufferStorage(buffers[2 * f], GLsizeiptr(sphere.size() * sizeof(MeshDrawVertex)),
                               sphere.data(), 0);
        gl::NamedBufferStorage(buffers[2 * f + 1], GLsizeiptr(indices.size() * 4), indices.data(), 0);
        GLint inputs = 0;
        gl::GetProgramInterfaceiv(vertex.program, GL_PROGRAM_INPUT, GL_ACTIVE_RESOURCES, &inputs);
        for (GLint in = 0; in < inputs; ++in)
        {
            char text[64];
            GLsizei length = 0;
            gl::GetProgramResourceName(vertex.program, GL_PROGRAM_INPUT, GLuint(in), sizeof(text), &length,
                                       text);
            const GLenum prop = GL_LOCATION;
            GLint location = -1;
            gl::GetProgramResourceiv(vertex.program, GL_PROGRAM_INPUT, GLuint(in), 1, &prop, 1, nullptr,
                                     &location);
            for (const Attribute& a : attributes)
                if (location >= 0 && std::string_view(text, size_t(length)) == a.name)
                {
                    gl::EnableVertexArrayAttrib(vaos[f], GLuint(location));
                    gl::VertexArrayAttribFormat(vaos[f], GLuint(location), a.components, GL_FLOAT, GL_FALSE,
                                                a.offset);
                    gl::VertexArrayAttribBinding(vaos[f], GLuint(location), 0);
                }
        }
        gl::VertexArrayVertexBuffer(vaos[f], 0, buffers[2 * f], 0, sizeof(MeshDrawVertex));
        gl::VertexArrayElementBuffer(vaos[f], buffers[2 * f + 1]);
    }

    GLuint texture, sampler;
    gl::CreateTextures(GL_TEXTURE_2D, 1, &texture);
    gl::TextureStorage2D(texture, 1, GL_RGBA8, kTextureSize, kTextureSize);
    const std::vector<uint8_t> texels = MeshDrawTexels();
    gl::TextureSubImage2D(texture, 0, 0, 0, kTextureSize, kTextureSize, GL_RGBA, GL_UNSIGNED_BYTE,
                          texels.data());
    gl::CreateSamplers(1, &sampler);
    gl::SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    gl::SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl::SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // The diffuse texture is the pixel program's first sampler.
    gl::BindSampler(0, sampler);

    // Each fragment's constants with their places in the two stages, found once.
    std::vector<std::vector<MeshDrawConstant>> constants;
    for (int f = 0; f < kFragments; ++f) constants.push_back(MeshDrawConstants(f));
    std::vector<std::vector<MeshDrawGlSlot>> slots(kFragments);
    for (int f = 0; f < kFragments; ++f)
        for (const MeshDrawConstant& c : constants[size_t(f)])
            for (MeshDrawGlStage* stage : {&vertex, &pixel})
            {
                MeshDrawGlSlot slot{&c.values, stage, 0, 0};
                if (GlFrameOffset(stage->program, c.name, &slot.offset, &slot.size))
                    slots[size_t(f)].push_back(slot);
            }

    const float clear[4] = {0.1f, 0.1f, 0.2f, 1};
    auto frame = [&]
    {
        target.Begin(clear);
        for (int f = 0; f < kFragments; ++f)
        {
            GlFrameOpaqueStates();
            for (const MeshDrawGlSlot& slot : slots[size_t(f)])
                std::memcpy(slot.stage->constants.data() + slot.offset, slot.values->data(),
                            std::min<size_t>(size_t(slot.size), slot.values->size()) * sizeof(float));
            for (MeshDrawGlStage* s : {&vertex, &pixel})
                gl::NamedBufferSubData(s->buffer, 0, GLsizeiptr(s->constants.size() * 4),
                                       s->constants.data());
            gl::BindBufferBase(GL_UNIFORM_BUFFER, 0, vertex.buffer);
            gl::BindBufferBase(GL_UNIFORM_BUFFER, 1, pixel.buffer);
            gl::BindVertexArray(vaos[size_t(f)]);
            gl::BindTextureUnit(0, texture);
            gl::DrawElementsBaseVertex(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, nullptr, 0);
        }
        gl::Finish();
    };
    // The pixel program's block reads binding point 1.
    gl::UniformBlockBinding(pixel.program, 0, 1);
    for (int i = 0; i < 3; ++i) frame(); // driver shader variants and heap growth, untimed
    for (auto _ : state) frame();
}

} // namespace

// Wall time: the software rasteriser draws on its own threads; both sides finish every frame.
BENCHMARK(Ours)->Name("ours:frame_200_meshes")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer)->Name("peer:frame_200_meshes")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return GlFrameMain(argc, argv);
}
