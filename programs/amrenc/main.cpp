// The AMR-NB encoder program the save side starts: "amrenc MODE - OUT".
// Reads 8000 Hz mono 16-bit little-endian PCM from standard input and writes
// an AMR file ("#!AMR\n" and one frame per 160 samples) to OUT. Exits 0 only
// when every frame was written.

#include <opencore-amrnb/interf_enc.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// Fills up to size bytes; answers how many came before the end of input.
ssize_t ReadFull(int fd, uint8_t* p, size_t size)
{
    size_t got = 0;
    while (got < size) {
        ssize_t n = read(fd, p + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += size_t(n);
    }
    return ssize_t(got);
}

} // namespace

int main(int argc, char** argv)
{
    static const char* const kModes[] = {"MR475", "MR515", "MR59", "MR67", "MR74", "MR795", "MR102", "MR122"};
    int mode = -1;
    if (argc == 4)
        for (int i = 0; i < 8; ++i)
            if (strcmp(argv[1], kModes[i]) == 0)
                mode = i;
    if (mode < 0 || strcmp(argv[2], "-") != 0) {
        fprintf(stderr, "usage: %s MR475|MR515|MR59|MR67|MR74|MR795|MR102|MR122 - output.amr\n", argv[0]);
        return 2;
    }
    int out = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        fprintf(stderr, "%s: cannot create %s: %s\n", argv[0], argv[3], strerror(errno));
        return 1;
    }
    void* encoder = Encoder_Interface_init(0);
    bool ok = encoder && WriteAll(out, "#!AMR\n", 6);
    uint8_t pcm[320];
    while (ok) {
        ssize_t n = ReadFull(0, pcm, sizeof pcm);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // The last frame is filled up with silence.
        memset(pcm + n, 0, sizeof pcm - size_t(n));
        short speech[160];
        for (int i = 0; i < 160; ++i)
            speech[i] = short(uint16_t(pcm[2 * i] | pcm[2 * i + 1] << 8));
        unsigned char frame[64];
        int bytes = Encoder_Interface_Encode(encoder, Mode(mode), speech, frame, 0);
        ok = bytes > 0 && WriteAll(out, frame, size_t(bytes));
        if (n < ssize_t(sizeof pcm))
            break;
    }
    if (encoder)
        Encoder_Interface_exit(encoder);
    if (close(out) != 0)
        ok = false;
    return ok ? 0 : 1;
}
