// A probe preloaded into the game (LD_PRELOAD) by bench/side_by_side: it counts presented
// frames at SDL_GL_SwapWindow and writes what it saw, so that any build of the game, today's
// or an old one, is measured the same way without a line of its code changed.
//
// Environment:
//   PROBE_OUT      file to append the one result line to (required)
//   PROBE_T0_NS    CLOCK_MONOTONIC nanoseconds at the moment the caller started the process
//   PROBE_SKIP_S   seconds after the first presented frame before measuring (default 10)
//   PROBE_SPAN_S   seconds measured (default 10)
//   PROBE_SKIP_FRAMES  frames after the first before measuring (when set, instead of SKIP_S)
//
// Result line (key=value, blank separated):
//   window_s first_s second_s  seconds from PROBE_T0_NS to the window's creation and to the
//                     first and second presented frames
//   frames span_s fps frames presented within the measured span
//   cpu_pct           process CPU time (every thread: the software rasterizer's too) over the
//                     span's wall time, in percent of one core
//   cpu_ms_per_frame  process CPU time per presented frame
//   rss_mb            resident memory at the end of the span
// After writing it the probe ends the process at once (_exit): nothing of the game's
// shutdown is measured.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef struct SDL_Window SDL_Window;

static double now_s(clockid_t c) {
    struct timespec t;
    clock_gettime(c, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static double env_num(const char* name, double fallback) {
    const char* v = getenv(name);
    return v && *v ? atof(v) : fallback;
}

static double t0 = -1.0, window_at = -1.0, first_at = -1.0, second_at = -1.0, start_wall = -1.0, start_cpu = 0.0;
static long frames = 0, start_frame = -1;

static double launched(void) {
    if (t0 < 0.0) {
        const char* v = getenv("PROBE_T0_NS");
        t0 = v && *v ? (double)strtoll(v, NULL, 10) * 1e-9 : now_s(CLOCK_MONOTONIC);
    }
    return t0;
}

static long rss_kb(void) {
    FILE* f = fopen("/proc/self/status", "r");
    long kb = -1;
    char line[256];
    if (!f) return -1;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, "VmRSS:", 6) == 0) kb = strtol(line + 6, NULL, 10);
    fclose(f);
    return kb;
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, uint32_t flags) {
    static SDL_Window* (*real)(const char*, int, int, int, int, uint32_t);
    if (!real) real = (SDL_Window * (*)(const char*, int, int, int, int, uint32_t)) dlsym(RTLD_NEXT, "SDL_CreateWindow");
    launched();
    SDL_Window* win = real(title, x, y, w, h, flags);
    if (window_at < 0.0) window_at = now_s(CLOCK_MONOTONIC) - t0;
    return win;
}

void SDL_GL_SwapWindow(SDL_Window* window) {
    static void (*real)(SDL_Window*);
    if (!real) real = (void (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    real(window);
    double now = now_s(CLOCK_MONOTONIC);
    ++frames;
    if (first_at < 0.0) first_at = now - launched();
    else if (second_at < 0.0) second_at = now - launched();
    const char* skipFrames = getenv("PROBE_SKIP_FRAMES");
    if (start_frame < 0) {
        int due = skipFrames && *skipFrames ? frames > atol(skipFrames)
                                            : now - launched() - first_at >= env_num("PROBE_SKIP_S", 10.0);
        if (due) {
            start_frame = frames;
            start_wall = now;
            start_cpu = now_s(CLOCK_PROCESS_CPUTIME_ID);
        }
        return;
    }
    double span = now - start_wall;
    if (span < env_num("PROBE_SPAN_S", 10.0)) return;
    double cpu = now_s(CLOCK_PROCESS_CPUTIME_ID) - start_cpu;
    long n = frames - start_frame;
    const char* out = getenv("PROBE_OUT");
    FILE* f = out ? fopen(out, "a") : stderr;
    if (f) {
        fprintf(f,
                "window_s=%.3f first_s=%.3f second_s=%.3f frames=%ld span_s=%.2f fps=%.1f cpu_pct=%.0f cpu_ms_per_frame=%.1f "
                "rss_mb=%.0f\n",
                window_at, first_at, second_at, n, span, (double)n / span, 100.0 * cpu / span, 1000.0 * cpu / (double)n,
                (double)rss_kb() / 1024.0);
        if (f != stderr) fclose(f);
    }
    _exit(0);
}
