// What the benchmarks of whole frames on Mesa's software OpenGL share: the raw OpenGL context of
// the peer side and the program's entry.
#pragma once

#include "base/os_string_conversion.h"
#include "files/mos_file.h"
#include "files/mos_pack_file.h"
#include "port/gpu/gpu_device.h"
#include "port/gpu/gpu_gl_functions.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// An OpenGL 4.5 core context on a hidden window, current while it lives, with Direct3D's clip
// space and window origin.
class GlPeerContext
{
public:
    GlPeerContext()
    {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        m_Window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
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

private:
    SDL_Window* m_Window = nullptr;
    SDL_GLContext m_Context = nullptr;
    bool m_Ready = false;
};

// The build's data.big as a depot while it lives, and the text of its drawing programs.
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
    static std::string ReadProgram(port::gpu::ShaderStage stage, const char* name)
    {
        std::vector<uint8_t> bytes;
        MOS_File::File_ReadContent(MOS_FileName(port::gpu::ProgramFileName(stage, name).c_str()), bytes);
        return std::string(bytes.begin(), bytes.end());
    }
    bool open = false;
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
