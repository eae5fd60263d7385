/*
 * Starts sox, ffmpeg or another program, collects what it prints and turns the raw bytes into
 * float samples that a test can compare. RunReferenceTool does the process work, and the four
 * decoders each ask it for headerless PCM on standard output. Float output is copied as it is,
 * while 16-bit output is rescaled by Int16AsOurs. ReadWholeStream stands apart and drains one of
 * the program's own streams.
 */
#include "audio/io/reference_tools_helper.h"

#include "core/files/process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

bool RunReferenceTool(const std::vector<std::string>& argv, std::string* out)
{
    // The pointers borrow from the strings in argv, which outlive the call, and the list must end
    // with a null.
    std::vector<const char*> args;
    for (const std::string& a : argv)
        args.push_back(a.c_str());
    args.push_back(nullptr);
    int pid = -1, readEnd = -1, writeEnd = 0;
    if (!OpenShellPipe(&pid, &readEnd, &writeEnd, args.data()))
        return false;
    std::string text;
    char buffer[65536];
    for (;;) {
        // The pipe is drained before waitpid, since a program that fills it would block and never
        // exit.
        ssize_t n = read(readEnd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
    }
    close(readEnd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The output is handed over even when the program failed, which DecodeErrorsOf relies on.
    if (out)
        *out = std::move(text);
    // Death by a signal counts as failure too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

std::vector<float> Floats(const std::string& bytes)
{
    // A trailing partial sample is dropped: 10 bytes give 2 floats.
    std::vector<float> v(bytes.size() / sizeof(float));
    memcpy(v.data(), bytes.data(), v.size() * sizeof(float));
    return v;
}

} // namespace

std::vector<float> DecodeWithSox(const std::string& path)
{
    std::string raw;
    if (!RunReferenceTool({"sox", "-V1", path, "-t", "f32", "-"}, &raw))
        return {};
    return Floats(raw);
}

std::vector<float> DecodeWithFfmpeg(const std::string& path)
{
    std::string raw;
    if (!RunReferenceTool(
            {"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a:0", "-f", "f32le", "-"}, &raw))
        return {};
    return Floats(raw);
}

namespace {

std::vector<float> Int16AsOurs(const std::string& bytes)
{
    std::vector<float> v(bytes.size() / 2);
    for (size_t i = 0; i < v.size(); i++) {
        int16_t x;
        memcpy(&x, bytes.data() + 2 * i, 2);
        // 32767 becomes exactly 1, and -32768 falls slightly below -1.
        v[i] = float(x) / 32767.0f;
    }
    return v;
}

} // namespace

std::vector<float> DecodeInt16WithSox(const std::string& path)
{
    std::string raw;
    if (!RunReferenceTool({"sox", "-V1", path, "-t", "s16", "-L", "-"}, &raw))
        return {};
    return Int16AsOurs(raw);
}

std::vector<float> DecodeInt16WithFfmpeg(const std::string& path)
{
    std::string raw;
    if (!RunReferenceTool(
            {"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a:0", "-f", "s16le", "-"}, &raw))
        return {};
    return Int16AsOurs(raw);
}

std::vector<float> ReadWholeStream(LSoundSource& s)
{
    std::vector<float> all;
    size_t channels = s->GetChannels();
    std::vector<float> block(size_t(kStreamBlockFrames) * channels);
    // The length is asked again after every read: a decoder's is final only
    // once it has been drained, and frames past the end are not counted.
    while (s->GetPosition() < s->GetLength()) {
        const LSoundTime at = s->GetPosition();
        LSoundTime n = std::min<LSoundTime>(kStreamBlockFrames, s->GetLength() - at);
        s->Read(block.data(), n);
        // What the end turned out to cut off the block is not the stream's.
        n = std::min(n, std::max<LSoundTime>(0, s->GetLength() - at));
        all.insert(all.end(), block.begin(), block.begin() + ptrdiff_t(size_t(n) * channels));
        // A read that doesn't advance the position would otherwise loop forever.
        if (s->GetPosition() == at)
            break;
    }
    return all;
}

std::string DecodeErrorsOf(const std::string& path)
{
    std::string out;
    // The path travels as $1, so the shell never parses it. Errors are redirected because only
    // standard output is collected.
    RunReferenceTool({"sh", "-c", "ffmpeg -nostdin -v error -i \"$1\" -f null - 2>&1", "sh", path}, &out);
    return out;
}
