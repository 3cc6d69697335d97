/* Preloaded into the measured program: counts the frames it presents (its calls of
   SDL_GL_SwapWindow) into the file named by TARVO_SWAP_COUNT, rewritten after each. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

void SDL_GL_SwapWindow(void* window)
{
    static void (*next)(void*);
    static int file = -2;
    static unsigned long long frames;
    if (!next) next = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (file == -2)
    {
        const char* path = getenv("TARVO_SWAP_COUNT");
        file = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
    }
    if (next) next(window);
    if (file >= 0)
    {
        char text[32];
        const int n = snprintf(text, sizeof text, "%llu\n", ++frames);
        if (pwrite(file, text, (size_t)n, 0) < 0) file = -1;
    }
}
