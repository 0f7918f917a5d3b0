/* Counts the frames a program shows, from outside it: preloaded, it wraps
 * SDL_GL_SwapWindow and writes "<frames> <seconds since the first frame>"
 * to the file named by SWAPCOUNT_FILE about every 100 ms, so a measuring
 * script can read the frame rate of a live program without changing it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef void (*SwapFn)(void*);

static double nowSeconds(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

static void report(unsigned long frames, double elapsed) {
    const char* path = getenv("SWAPCOUNT_FILE");
    if (path == NULL) return;
    char tmp[4096];
    snprintf(tmp, sizeof tmp, "%s.tmp", path);
    FILE* f = fopen(tmp, "w");
    if (f == NULL) return;
    fprintf(f, "%lu %.6f\n", frames, elapsed);
    fclose(f);
    /* Renamed into place so a reader never sees half a line. */
    rename(tmp, path);
}

void SDL_GL_SwapWindow(void* window) {
    static SwapFn real = NULL;
    static unsigned long frames = 0;
    static double first = 0, lastReport = 0;
    if (real == NULL) real = (SwapFn)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    real(window);
    double t = nowSeconds();
    if (frames == 0) first = lastReport = t;
    ++frames;
    if (t - lastReport >= 0.1) {
        lastReport = t;
        report(frames, t - first);
    }
}
