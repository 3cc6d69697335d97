// Loads the OpenGL entry points through SDL.
#include "port/gpu/gpu_gl_functions.h"

#include <SDL2/SDL.h>

namespace port::gpu::gl
{

#define PORT_GPU_GL_DEFINE(name) decltype(&::gl##name) name = nullptr;
// Each pointer starts null, so calling one before Load has run is a call through null.
PORT_GPU_GL_FUNCTIONS(PORT_GPU_GL_DEFINE)
PORT_GPU_GL_OPTIONAL_FUNCTIONS(PORT_GPU_GL_DEFINE)
#undef PORT_GPU_GL_DEFINE

bool Load()
{
    bool ok = true;
// The lookup comes before the test, so one missing name clears ok for good but the remaining
// pointers are still filled. For Enable, "gl" #name joins into "glEnable".
#define PORT_GPU_GL_LOAD(name)                                                                               \
    name = reinterpret_cast<decltype(name)>(SDL_GL_GetProcAddress("gl" #name));                              \
    ok = ok && name != nullptr;
    PORT_GPU_GL_FUNCTIONS(PORT_GPU_GL_LOAD)
#undef PORT_GPU_GL_LOAD
#define PORT_GPU_GL_LOAD_OPTIONAL(name) name = reinterpret_cast<decltype(name)>(SDL_GL_GetProcAddress("gl" #name));
    PORT_GPU_GL_OPTIONAL_FUNCTIONS(PORT_GPU_GL_LOAD_OPTIONAL)
#undef PORT_GPU_GL_LOAD_OPTIONAL
    return ok;
}

} // namespace port::gpu::gl
