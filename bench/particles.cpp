// One 1280 x 720 frame of about 2,000 particles: simulated by an emitter and drawn through
// DX11_Particle ("ours"), against the same quads drawn with the same program and states in raw
// OpenGL calls ("peer"). Both end every frame by waiting for the rasteriser. The simulation alone
// is measured for 1,000 living particles per step.
#include "data/jsn_json.h"
#include "gl_frame.h"
#include "render/dre_particle.h"
#include "render/dre_resource_manager.h"
#include "render/dre_texture.h"
#include "render/dx11_device.h"
#include "render/material/dob_transformation.h"
#include "render/scene/ren_emitter.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace port::gpu;

namespace
{

constexpr int32_t kWidth = 1280, kHeight = 720;
// Time advances by a fixed 1/60 second per step whatever the real frame rate, so runs simulate the
// same motion.
constexpr float kStep = 1.0f / 60.0f;
// 90 steps of 1/60 second are 1.5 seconds, against a lifetime of 1 second.
constexpr int32_t kWarmSteps = 90; // past one lifetime: the pool is full

// 2,000 a second living one second: a pool of 2,000 going up in a cone of 60 degrees.
const char* const kFrameDefinition =
    R"({"slt":"s","pps":2000,"lt":[1,1],"vel":[2,4],"cone":60,"sBeg":[0.2,0.4],"sEnd":[0.5,0.8],)"
    R"("cBeg":{"r":1,"g":0.8,"b":0.3,"a":1},"cEnd":{"r":0.8,"g":0.2,"b":0.1,"a":0},"fade":[0.1,0.7]})";
// Half the rate of the frame definition with the same one-second lifetime, so about 1,000
// particles are alive once the pool is full. It also sets keys the frame definition leaves out,
// such as "grav", "frX", "frZ" and "vAng".
const char* const kSimulationDefinition =
    R"({"slt":"s","pps":1000,"lt":[1,1],"vel":[2,4],"cone":60,"grav":1,"frX":[0.1,0.2],"frZ":[0.1,0.2],)"
    R"("vAng":[0.5,1],"sBeg":[0.2,0.4],"sEnd":[0.5,0.8],"fade":[0.1,0.7]})";

// The emitter's frame: 12 ahead on the ground, its first axis up.
MAT_CoordinateSystem ParticlesFrame()
{
    // The rows are the world axes shifted by one place (z, x, y), so the frame stays orthonormal
    // and keeps its handedness.
    MAT_CoordinateSystem frame;
    frame.origin = {0.0f, 12.0f, 0.1f};
    frame.axes.row[0] = {0, 0, 1};
    frame.axes.row[1] = {1, 0, 0};
    frame.axes.row[2] = {0, 1, 0};
    return frame;
}

// The camera 2.5 above the ground looking along +y, a quarter turn wide.
void ParticlesCamera(DOB_Transformation& t)
{
    DOB_Frustum frustum;
    // Derived from the aspect ratio so that pixels stay square. The horizontal angle is a quarter
    // turn, whose half-angle has tangent 1, so the vertical half-angle has tangent 720 / 1280 =
    // 0.5625, about 58.7 degrees in full.
    const float vertical = 2.0f * std::atan(float(kHeight) / float(kWidth));
    frustum.Frustum_SetPerspective({0, 0}, 1.5707964f, vertical, 1, 1, 0.1f, 100.0f, 1);
    t.Transformation_Reset();
    // The near and far distances are the same 0.1 and 100 given to the frustum; change them in
    // both calls together.
    t.Transformation_SetProjection(frustum.m_Projection, 0.1f, 100.0f);
    MAT_CoordinateSystem camera = MAT_CoordinateSystem::GetStaticIdentity();
    camera.origin = {0.0f, 0.0f, 2.5f};
    t.Transformation_SetCameraCoordinateSystem(camera);
}

// A soft white dot.
PIG_Bitmap32 ParticlesSprite()
{
    PIG_Bitmap32 p;
    p.Reconstruct(32, 32);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
        {
            // The centre lies between pixels 15 and 16, hence 15.5. Alpha falls linearly with
            // distance: pixel (15, 15) is about 0.044 from the centre and gets 243. The corners
            // lie beyond distance 1, where max keeps the value from going negative before the cast
            // to a byte.
            const float dx = (float(x) - 15.5f) / 16.0f, dy = (float(y) - 15.5f) / 16.0f;
            const float a = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            p.Bitmap_At(x, y) = {255, 255, 255, uint8_t(a * 255.0f)};
        }
    return p;
}

// An emitter read from the definition, with a particle batch so that it steps.
std::unique_ptr<REN_Emitter> ParticlesEmitter(const char* definition, DRE_Particle* batch)
{
    // Ours and Peer pass the same definition and the same number to Emitter_Initialize, which
    // makes their particles comparable. The caller keeps its own reference to the batch for as
    // long as the emitter uses it.
    auto emitter = std::make_unique<REN_Emitter>();
    JSN_Json json;
    json.Json_ReadFromString(MOS_StringT<24, 1>(definition), 0);
    emitter->Emitter_Initialize(&json, 11);
    emitter->m_ParticleResource = batch;
    return emitter;
}

int32_t ParticlesAlive(REN_Emitter& e)
{
    // The list also holds particles that are not alive, so its length isn't the answer; the flags
    // are summed instead.
    int32_t n = 0;
    for (auto* node = e.Emitter_GetParticles().ListDLL_GetFirst(); node; node = node->Node_GetNext())
        n += node->Node_GetItem()->m_Alive;
    return n;
}

// Boils a picture down to one number, so that the two sides' frames can be compared in the
// counters. The unequal weights make swapped channels show: blue 64 adds 64, red 64 adds 448.
// Alpha is ignored, and as a mean it doesn't notice pixels that merely moved. count must not be
// zero.
double ParticlesFrameSum(const PIG_Color::BGRA_U8* pixels, size_t count)
{
    double sum = 0;
    for (size_t i = 0; i < count; ++i) sum += pixels[i].b + 3.0 * pixels[i].g + 7.0 * pixels[i].r;
    return sum / double(count);
}

void Ours(benchmark::State& state)
{
    // Lives outside the inner block, so the batch, the emitter and the picture are gone before the
    // device is torn down.
    GlFrameOurs ours(kWidth, kHeight);
    {
        if (!ours.ready)
        {
            state.SkipWithError("no device or no data.big");
            return;
        }
        DX11_Device& device = *ours.device;
        DRE_ResourceManager* manager = device.Device_GetResourceManager();
        RTTI_Reference<DRE_Particle> batch;
        batch = manager->ResourceManager_GetParticle(MOS_StringT<24, 1>("bench"), 2);
        if (!batch || !batch->Particle_CreateFromBitmap(ParticlesSprite()))
        {
            state.SkipWithError("no particle batch");
            return;
        }
        std::unique_ptr<REN_Emitter> emitter = ParticlesEmitter(kFrameDefinition, batch.Get());
        DOB_Transformation t;
        ParticlesCamera(t);
        const MAT_CoordinateSystem frame = ParticlesFrame();
        const uint8_t clear[4] = {0, 0, 64, 255};
        float time = 0.0f;
        // One whole frame. The time moves on before the step, so the first step is at 1/60 second,
        // and every timed frame simulates as well as draws.
        auto draw = [&]
        {
            device.ClearBuffers(clear, 1);
            time += kStep;
            emitter->Emitter_Simulate(time, frame);
            emitter->Emitter_Render(t);
            // Blocks until the drawing is complete. Without it an iteration would measure little
            // more than handing over the commands.
            gl::Finish();
        };
        for (int32_t i = 0; i < kWarmSteps; ++i) draw(); // a full pool, driver variants, heap growth
        PIG_Bitmap32 picture;
        // The picture is read after exactly 90 steps and before the timed loop, so the readback
        // costs no measured time and the counter doesn't depend on the number of iterations.
        device.Device_ReadRectangle({0, 0}, {0, 0}, &picture);
        // Reads 1280 x 720 = 921,600 pixels onward from row 0, which relies on the bitmap's rows
        // being contiguous.
        state.counters["picture"] = ParticlesFrameSum(picture.Bitmap_GetRow(0), size_t(kWidth) * kHeight);
        for (auto _ : state) draw();
        state.counters["particles"] = ParticlesAlive(*emitter);
        // The emitter points at the batch, so it is released while the batch reference is still
        // held.
        emitter.reset();
    }
}

// Prepares all data and GL objects once; the timed frame then sets states, uploads the constants
// and draws. The simulation runs during setup alone, so the measured frame has no stepping in it,
// unlike the one in Ours.
void Peer(benchmark::State& state)
{
    GlPeerContext glContext;
    GlFramePack pack;
    if (!glContext.Ready() || !pack.open)
    {
        state.SkipWithError("no OpenGL context or no data.big");
        return;
    }
    // The same particles, stepped on the CPU to the same point, recorded as the batch records them.
    DRE_ResourceManager plain;
    // This batch comes from a manager made without a device and is never drawn. It is there
    // because the emitter needs a batch in order to step.
    RTTI_Reference<DRE_Particle> stand;
    stand = plain.ResourceManager_GetParticle(MOS_StringT<24, 1>("peer"), 2);
    std::unique_ptr<REN_Emitter> emitter = ParticlesEmitter(kFrameDefinition, stand.Get());
    const MAT_CoordinateSystem frame = ParticlesFrame();
    // i starts at 1 so that the first step is at 1/60 second, as in Ours, and the last at 1.5
    // seconds.
    for (int32_t i = 1; i <= kWarmSteps; ++i) emitter->Emitter_Simulate(float(i) * kStep, frame);
    DOB_Transformation t;
    ParticlesCamera(t);
    constexpr int32_t kBatch = 2000;
    std::vector<DRE_Particle::Record> records;
    for (auto* node = emitter->Emitter_GetParticles().ListDLL_GetFirst(); node; node = node->Node_GetNext())
    {
        const REN_Emitter::Particle& p = *node->Node_GetItem();
        // Dead particles are passed over. The cap keeps the records within the constants array and
        // the index buffer, both sized for kBatch.
        if (!p.m_Alive || int32_t(records.size()) == kBatch) continue;
        records.emplace_back();
        DRE_Particle::Particle_MakeRecord(records.back(), p.m_Motion.placement.origin,
                                          {0.0f, p.m_Motion.headingAngle.angle}, p.m_Size, p.m_Color);
    }
    const int32_t count = int32_t(records.size());
    // std140 block: TransformationWC (4 registers), TransformationVW (3), ParticleArray.
    std::vector<float> constants(size_t(7 + 2 * kBatch) * 4, 0.0f);
    const MAT_Matrix4& wc = t.Transformation_GetWorldToClipMatrix();
    // Row 0 of the matrix is the translation and rows 1 to 3 are the images of the x, y and z
    // axes.
    const MAT_Vector4 &o = wc.row[0], &ax = wc.row[1], &ay = wc.row[2], &az = wc.row[3];
    // Transposed for the shader: each register yields one clip component by a dot product with (x,
    // y, z, 1). The first gives clip x = ax.x * x + ay.x * y + az.x * z + o.x.
    const float rows[4][4] = {{ax.x, ay.x, az.x, o.x}, {ax.y, ay.y, az.y, o.y}, {ax.z, ay.z, az.z, o.z},
                              {ax.w, ay.w, az.w, o.w}};
    std::memcpy(constants.data(), rows, sizeof rows);
    // The camera was given identity axes, so this part of the block is simply the identity.
    const float view[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}; // the camera's axes
    std::memcpy(constants.data() + 16, view, sizeof view);
    // The two matrices take 7 registers of 4 floats, so the particle array starts at float 28.
    std::memcpy(constants.data() + 28, records.data(), records.size() * sizeof(DRE_Particle::Record));
    // Each record fills 8 floats (two registers), so just the used part is uploaded. A full batch
    // of 2,000 gives (28 + 16,000) x 4 = 64,112 bytes.
    const size_t uploaded = size_t(28 + 8 * count) * sizeof(float);

    const GlFrameTarget target(kWidth, kHeight);

    const std::string vsText = GlFrameProgram(ShaderStage::Vertex, "particle");
    const std::string psText = GlFrameProgram(ShaderStage::Pixel, "particle");
    // These point into vsText and psText, which must stay alive and unchanged until the programs
    // are created.
    const char* vsSource = vsText.c_str();
    const char* psSource = psText.c_str();
    GLuint vp = gl::CreateShaderProgramv(GL_VERTEX_SHADER, 1, &vsSource);
    GLuint fp = gl::CreateShaderProgramv(GL_FRAGMENT_SHADER, 1, &psSource);
    // Each program holds a single stage; the pipeline object joins them for drawing.
    GLuint pipeline;
    gl::GenProgramPipelines(1, &pipeline);
    gl::UseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vp);
    gl::UseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, fp);
    gl::BindProgramPipeline(pipeline);
    gl::ProgramUniform1i(fp, 0, 0);

    // The quads: corner and particle index per vertex, triangles (b + 3, b, b + 2), (b + 1, b + 2, b).
    std::vector<int16_t> corners(size_t(kBatch) * 16);
    std::vector<uint32_t> indices(size_t(kBatch) * 6);
    for (int32_t i = 0; i < kBatch; ++i)
    {
        for (int32_t c = 0; c < 4; ++c)
        {
            // A vertex is four shorts: corner, particle index and two zeros. Corner 2 of particle
            // 3 starts at element 16 * 3 + 4 * 2 = 56 and holds {2, 3, 0, 0}.
            corners[size_t(16 * i + 4 * c)] = int16_t(c);
            corners[size_t(16 * i + 4 * c + 1)] = int16_t(i);
        }
        // Four vertices and six indices per particle. Particle 1 has b = 4 and the indices 7, 4, 6
        // and 5, 6, 4.
        const uint32_t b = uint32_t(4 * i), quad[6] = {b + 3, b, b + 2, b + 1, b + 2, b};
        std::memcpy(&indices[size_t(6 * i)], quad, sizeof quad);
    }
    GLuint vb, ib, vao;
    gl::CreateBuffers(1, &vb);
    // Flags of 0 make the storage unchangeable by later uploads. That suits the quads, which
    // depend on the particle number alone; positions reach the shader through the uniform block.
    gl::NamedBufferStorage(vb, GLsizeiptr(corners.size() * 2), corners.data(), 0);
    gl::CreateBuffers(1, &ib);
    gl::NamedBufferStorage(ib, GLsizeiptr(indices.size() * 4), indices.data(), 0);
    gl::CreateVertexArrays(1, &vao);
    gl::EnableVertexArrayAttrib(vao, 0);
    // The integer format hands the shorts to the shader as integers, without conversion to float,
    // so they can serve as indices. Four shorts match the 8-byte stride given to the buffer
    // binding.
    gl::VertexArrayAttribIFormat(vao, 0, 4, GL_SHORT, 0);
    gl::VertexArrayAttribBinding(vao, 0, 0);
    gl::VertexArrayVertexBuffer(vao, 0, vb, 0, 8);
    gl::VertexArrayElementBuffer(vao, ib);
    gl::BindVertexArray(vao);

    GLuint blocks[2];
    gl::CreateBuffers(2, blocks);
    // The dynamic storage bit is required because draw rewrites this buffer with
    // NamedBufferSubData, which fails on immutable storage without it.
    gl::NamedBufferStorage(blocks[0], GLsizeiptr(constants.size() * sizeof(float)), constants.data(), GL_DYNAMIC_STORAGE_BIT);
    // One value padded to four floats, a full std140 register.
    const float threshold[4] = {1.0f / 255.0f, 0, 0, 0};
    gl::NamedBufferStorage(blocks[1], sizeof threshold, threshold, GL_DYNAMIC_STORAGE_BIT);
    gl::BindBufferBase(GL_UNIFORM_BUFFER, 0, blocks[0]);
    gl::BindBufferBase(GL_UNIFORM_BUFFER, 1, blocks[1]);
    // Points the pixel program's block 0 at binding 1, where the threshold is bound, since binding
    // 0 carries the particle constants.
    gl::UniformBlockBinding(fp, 0, 1);

    GLuint sampler;
    gl::CreateSamplers(1, &sampler);
    // The texture has a single level, so the mipmap part of this filter has just level 0 to
    // choose.
    gl::SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    gl::SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::BindSampler(0, sampler);
    const PIG_Bitmap32 sprite = ParticlesSprite();
    GLuint texture;
    gl::CreateTextures(GL_TEXTURE_2D, 1, &texture);
    gl::TextureStorage2D(texture, 1, GL_RGBA8, 32, 32);
    // Rows go in bottom-up, because the first row of a GL texture is the bottom one: sprite row 31
    // lands in texture row 0. The dot is symmetric, so a wrong order wouldn't show in the picture.
    for (int32_t y = 0; y < 32; ++y)
        gl::TextureSubImage2D(texture, 0, 0, y, 32, 1, GL_BGRA, GL_UNSIGNED_BYTE, sprite.Bitmap_GetRow(31 - y));
    gl::BindTextureUnit(0, texture);

    const float clear[4] = {0, 0, 64.0f / 255, 1};
    auto draw = [&]
    {
        target.Begin(clear);
        gl::Disable(GL_CULL_FACE);
        gl::Enable(GL_DEPTH_TEST);
        gl::DepthFunc(GL_LESS);
        // Depth is tested but not written, so blended particles don't hide one another whatever
        // their drawing order.
        gl::DepthMask(GL_FALSE);
        gl::Enable(GL_BLEND);
        gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // The constants are the same in every frame; uploading them again makes that cost part of
        // the measured frame.
        gl::NamedBufferSubData(blocks[0], 0, GLsizeiptr(uploaded), constants.data());
        // Six indices per particle: 2,000 particles take 12,000 indices, or 4,000 triangles.
        gl::DrawElementsBaseVertex(GL_TRIANGLES, 6 * count, GL_UNSIGNED_INT, nullptr, 0);
        gl::Finish();
    };
    for (int i = 0; i < 3; ++i) draw(); // driver shader variants and heap growth, untimed
    std::vector<PIG_Color::BGRA_U8> picture(size_t(kWidth) * kHeight);
    // The size argument is in bytes: 921,600 pixels x 4 = 3,686,400. Like the readback in Ours,
    // this happens before the timed loop.
    gl::GetTextureImage(target.colour, 0, GL_BGRA, GL_UNSIGNED_BYTE, GLsizei(picture.size() * 4), picture.data());
    state.counters["picture"] = ParticlesFrameSum(picture.data(), picture.size());
    state.counters["particles"] = count;
    for (auto _ : state) draw();
}

// The simulation alone: 1,000 living particles stepped at 60 steps a second.
void OursSimulate(benchmark::State& state)
{
    DRE_ResourceManager plain;
    RTTI_Reference<DRE_Particle> stand;
    stand = plain.ResourceManager_GetParticle(MOS_StringT<24, 1>("simulate"), 2);
    std::unique_ptr<REN_Emitter> emitter = ParticlesEmitter(kSimulationDefinition, stand.Get());
    const MAT_CoordinateSystem frame = ParticlesFrame();
    float time = 0.0f;
    // The assignment yields the advanced time, so the first step is at 1/60 second. These steps
    // fill the pool before timing starts.
    for (int32_t i = 0; i < kWarmSteps; ++i) emitter->Emitter_Simulate(time += kStep, frame);
    for (auto _ : state)
    {
        emitter->Emitter_Simulate(time += kStep, frame);
        // Time runs on for ever: back to the start of the same cycle, unmeasured.
        if (time > 1000.0f)
        {
            // Reached after about 60,000 steps. The replacement emitter starts again from time 0
            // and needs its own warm-up, or the next timed steps would run on a nearly empty pool.
            state.PauseTiming();
            emitter = ParticlesEmitter(kSimulationDefinition, stand.Get());
            time = 0.0f;
            for (int32_t i = 0; i < kWarmSteps; ++i) emitter->Emitter_Simulate(time += kStep, frame);
            state.ResumeTiming();
        }
    }
    state.counters["particles"] = ParticlesAlive(*emitter);
}

} // namespace

// Wall time: the software rasteriser draws on its own threads; both sides finish every frame.
BENCHMARK(Peer)->Name("peer:frame_2000_particles")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ours)->Name("ours:frame_2000_particles")->Unit(benchmark::kMillisecond)->UseRealTime();
// CPU time: the simulation is the main thread's own work.
BENCHMARK(OursSimulate)->Name("ours:simulate_1000_particles")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return GlFrameMain(argc, argv);
}
