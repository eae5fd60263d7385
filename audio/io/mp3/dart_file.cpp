#include "audio/io/mp3/dart_file.h"

#include "core/files/file_io.h"
#include "core/files/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = uint8_t(v >> (8 * i));
}

constexpr int64_t kBlock = 32768;

} // namespace

int ConvertDartFile(LTaskContext* ctx, const char* path, const char* wavPath)
{
    LNullTaskContext none;
    if (!ctx)
        ctx = &none;
    ctx->SetStatusText("Loading Dart File", 0);
    ctx->SetStatusText(path, 1);
    ctx->SetProgress(0.0);

    const int in = open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return 2;
    struct stat st;
    if (LockFileWithRetry(in, LOCK_SH | LOCK_NB, kLockTimeoutSmallFile) != 0 || fstat(in, &st) != 0) {
        close(in);
        return 2;
    }
    ctx->SetProgress(0.03);

    // Sizes that match what is written: the recording after its header.
    const int64_t body = st.st_size > kDartHeaderSize ? st.st_size - kDartHeaderSize : 0;
    const uint32_t dataSize = body > 0xFFFFFFFFll - 70 ? 0xFFFFFFFFu - 70 : uint32_t(body);
    uint8_t header[kDartWaveHeaderSize] = {};
    memcpy(header, "RIFF", 4);
    Put32(header + 4, 70 + dataSize);
    memcpy(header + 8, "WAVEfmt ", 8);
    Put32(header + 16, 50);
    Put16(header + 20, 34); // DSP Group TrueSpeech
    Put16(header + 22, 1);
    Put32(header + 24, 8000);
    Put32(header + 28, 1067);
    Put16(header + 32, 32);
    Put16(header + 34, 1);
    Put16(header + 36, 32);
    Put16(header + 38, 1);   // revision
    Put16(header + 40, 240); // samples per block
    memcpy(header + 70, "data", 4);
    Put32(header + 74, dataSize);

    const int out = OpenLocked(wavPath, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666, LOCK_EX, 0);
    int result = 0;
    if (out >= 0 && !WriteFully(out, header, sizeof header))
        result = 2;

    if (result == 0 && lseek(in, kDartHeaderSize, SEEK_SET) == kDartHeaderSize) {
        std::vector<uint8_t> block(kBlock);
        double progress = 0.1;
        const double step = st.st_size > 0 ? double(kBlock) / double(st.st_size) : 1.0;
        for (;;) {
            if (ctx->IsCancelled()) {
                result = 1;
                break;
            }
            ctx->SetProgress(progress);
            progress += step;
            const int64_t got = int64_t(ReadFully(in, block.data(), kBlock));
            if (out >= 0 && got > 0 && !WriteFully(out, block.data(), uint64_t(got))) {
                result = 2;
                break;
            }
            if (got < kBlock)
                break;
        }
    }
    if (out >= 0) {
        // A cancelled or failed copy leaves no half-written WAV behind.
        if (result != 0)
            unlink(wavPath);
        close(out);
    }
    close(in);
    return result;
}
