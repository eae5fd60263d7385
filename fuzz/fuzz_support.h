#pragma once
// Helpers shared by the fuzz targets: a per-process scratch file under $TMPDIR
// that holds the current input, removed at exit.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fuzz {

// "<tmp>/<tag>_<pid><ext>", made once per tag; removed at exit.
inline const char* ScratchPath(const char* tag, const char* ext = "")
{
    struct Slot
    {
        char tag[64];
        char path[512];
    };
    static Slot slots[8];
    static int used = 0;
    for (int i = 0; i < used; i++)
        if (strcmp(slots[i].tag, tag) == 0)
            return slots[i].path;
    if (used == 8)
        abort();
    Slot& s = slots[used++];
    snprintf(s.tag, sizeof s.tag, "%s", tag);
    const char* tmp = getenv("TMPDIR");
    snprintf(s.path, sizeof s.path, "%s/%s_%d%s", tmp && *tmp ? tmp : "/tmp", tag, int(getpid()), ext);
    if (used == 1)
        atexit([] {
            for (int i = 0; i < used; i++)
                unlink(slots[i].path);
        });
    return s.path;
}

inline bool WriteScratch(const char* path, const uint8_t* data, size_t size)
{
    FILE* f = fopen(path, "wb");
    if (!f)
        return false;
    bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

// The input as NUL-terminated text (the text readers take C strings).
inline std::string Text(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A check that must hold: prints and aborts so that both the engine and the
// corpus driver report the input.
#define FUZZ_CHECK(cond)                                                                          \
    do {                                                                                          \
        if (!(cond)) {                                                                            \
            fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);       \
            abort();                                                                              \
        }                                                                                         \
    } while (0)

} // namespace fuzz
