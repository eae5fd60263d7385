#pragma once
// Helpers shared by the fuzz targets: a per-process scratch file under $TMPDIR
// that holds the current input, removed at exit.

#include <fcntl.h>
#include <sys/socket.h>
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

// The reading end of a socket pair that holds the bytes (as much as its
// enlarged buffer takes, counted in *sent) and whose far end has closed,
// non-blocking; -1 when no pair could be made. The caller closes it.
inline int SocketWithBytes(const void* data, size_t size, size_t* sent_out = nullptr)
{
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0)
        return -1;
    int buffer = 1 << 18;
    setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = send(fds[1], static_cast<const char*>(data) + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    close(fds[1]);
    if (sent_out)
        *sent_out = sent;
    return fds[0];
}

} // namespace fuzz
