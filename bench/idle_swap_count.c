/* Preloaded into the measured program: counts the frames it presents into the file named by
   TARVO_SWAP_COUNT, rewritten after each as two numbers, all frames and those that changed only a
   part of the window: its calls of SDL_GL_SwapWindow, and of glXCopySubBufferMESA (a part), which
   it looks up through SDL_GL_GetProcAddress. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void CountFrame(int part)
{
    static int file = -2;
    static unsigned long long frames, parts;
    if (file == -2)
    {
        const char* path = getenv("TARVO_SWAP_COUNT");
        file = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
    }
    if (file >= 0)
    {
        char text[48];
        parts += part ? 1 : 0;
        const int n = snprintf(text, sizeof text, "%llu %llu\n", ++frames, parts);
        if (pwrite(file, text, (size_t)n, 0) < 0) file = -1;
    }
}

void SDL_GL_SwapWindow(void* window)
{
    static void (*next)(void*);
    if (!next) next = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (next) next(window);
    CountFrame(0);
}

typedef void (*CopySubBuffer)(void*, unsigned long, int, int, int, int);
static CopySubBuffer g_CopySubBuffer;

static void CountedCopySubBuffer(void* display, unsigned long drawable, int x, int y, int width, int height)
{
    g_CopySubBuffer(display, drawable, x, y, width, height);
    CountFrame(1);
}

void* SDL_GL_GetProcAddress(const char* name)
{
    static void* (*next)(const char*);
    if (!next) next = (void* (*)(const char*))dlsym(RTLD_NEXT, "SDL_GL_GetProcAddress");
    void* found = next ? next(name) : NULL;
    if (found && name && strcmp(name, "glXCopySubBufferMESA") == 0)
    {
        g_CopySubBuffer = (CopySubBuffer)found;
        return (void*)CountedCopySubBuffer;
    }
    return found;
}
