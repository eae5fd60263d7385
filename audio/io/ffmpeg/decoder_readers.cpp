/*
 * Feeds compressed audio packets to an outside decoder program through one pipe and reads its PCM
 * back through another. LExternalDecoderReader owns the process id and both pipe ends, and frames
 * data in each direction with a four-byte length. LAmrDecoderReader replaces that framing with a
 * plain AMR stream and works out the reply's size from the frames it sent, so a packet's output
 * has to be read before the next packet is written. The free functions read an AAC configuration
 * and build command lines.
 */
#include "audio/io/ffmpeg/decoder_readers.h"

#include "core/files/file_io.h"
#include "core/files/process.h"

#include <cerrno>
#include <unistd.h>

namespace {

constexpr uint8_t kAmrHeader[] = {'#', '!', 'A', 'M', 'R', '\n'};
// Payload bytes by the four-bit frame type, without the type byte itself.
constexpr int kAmrFrameBytes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, 0, 0, 0, 0, 0, 0, 0};
constexpr int kAacRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                               22050, 16000, 12000, 11025, 8000,  7350};

} // namespace

LExternalDecoderReader::LExternalDecoderReader(uint32_t rate, uint8_t channels) : rate_(rate), channels_(channels) {}

LExternalDecoderReader::~LExternalDecoderReader()
{
    CloseAll();
}

bool LExternalDecoderReader::Start(const std::vector<std::string>& argv)
{
    CloseAll();
    if (argv.empty())
        return false;
    std::vector<const char*> args;
    for (const std::string& a : argv)
        args.push_back(a.c_str());
    // The array borrows argv's strings and needs the null end mark, as an exec-style argument list
    // does.
    args.push_back(nullptr);
    int pid = -1, readEnd = -1, writeEnd = -1;
    if (!OpenShellPipe(&pid, &readEnd, &writeEnd, args.data()))
        return false;
    pid_ = pid;
    from_ = readEnd;
    to_ = writeEnd;
    return true;
}

void LExternalDecoderReader::CloseAll()
{
    if (to_ >= 0)
        close(to_);
    if (from_ >= 0)
        close(from_);
    if (pid_ > 0)
        ReapInBackground(pid_);
    // Resetting the handles makes a repeated call harmless, and clearing the prefix count keeps a
    // partial length from running into the next program's output.
    to_ = from_ = -1;
    pid_ = -1;
    prefixHave_ = 0;
}

void LExternalDecoderReader::WriteToProgram(const void* data, uint64_t size)
{
    // A program that has gone is an EPIPE here (SIGPIPE is ignored
    // process-wide); its output tells the reader the rest.
    if (to_ >= 0 && size > 0 && !WriteFully(to_, data, size)) {
        // Only the write end is closed, so output the program has already produced can still be
        // read.
        close(to_);
        to_ = -1;
    }
}

bool LExternalDecoderReader::ReadExactly(uint8_t* out, uint64_t size)
{
    // A short read ends the session, since the position in the program's output is then lost.
    if (from_ >= 0 && ReadFully(from_, out, size) == size)
        return true;
    CloseAll();
    return false;
}

void LExternalDecoderReader::WritePacket(const uint8_t* data, uint64_t size)
{
    if (size == 0 || !data || size > UINT32_MAX)
        return;
    // The length goes out most significant byte first: 300 becomes 0, 0, 1, 44. Larger sizes than
    // 32 bits hold were refused above.
    const uint8_t prefix[4] = {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
    WriteToProgram(prefix, 4);
    WriteToProgram(data, size);
}

uint64_t LExternalDecoderReader::ReadDecoded(uint8_t* out, uint64_t capacity)
{
    if (from_ < 0)
        return 0;
    ssize_t n;
    // One read may bring just part of the prefix; prefixHave_ remembers it and a later call
    // continues there. A result of 0 can therefore mean "not yet" as well as an empty block or a
    // closed program.
    do
        n = read(from_, prefix_ + prefixHave_, size_t(4 - prefixHave_));
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
        CloseAll();
        return 0;
    }
    prefixHave_ += int(n);
    if (prefixHave_ < 4)
        return 0;
    prefixHave_ = 0;
    const uint64_t size = uint64_t(prefix_[0]) << 24 | uint64_t(prefix_[1]) << 16 | uint64_t(prefix_[2]) << 8 |
                          uint64_t(prefix_[3]);
    if (size == 0)
        return 0;
    // A block larger than the buffer cannot be taken, nor skipped without
    // trusting the program further.
    if (!out || size > capacity) {
        CloseAll();
        return 0;
    }
    return ReadExactly(out, size) ? size : 0;
}

uint32_t LAacDecoderReader::SampleRate() const
{
    const uint32_t rate = LExternalDecoderReader::SampleRate();
    // Rates up to 24000 are reported doubled, so 22050 becomes 44100 while 32000 stays.
    return rate <= 24000 ? rate * 2 : rate;
}

int CountAmrFrames(const uint8_t* data, uint64_t size)
{
    int frames = 0;
    // Bits 3 to 6 of the type byte pick the size: 0x3C is type 7, so 1 + 31 = 32 bytes. The 1
    // keeps the loop moving for zero-size types, and a cut-off last frame still counts.
    for (uint64_t at = 0; data && at < size; frames++)
        at += 1 + uint64_t(kAmrFrameBytes[(data[at] >> 3) & 15]);
    return frames;
}

void LAmrDecoderReader::WritePacket(const uint8_t* data, uint64_t size)
{
    if (!headerSent_) {
        WriteToProgram(kAmrHeader, sizeof kAmrHeader);
        headerSent_ = true;
    }
    frames_ = CountAmrFrames(data, size);
    if (size != 0 && data)
        WriteToProgram(data, size);
}

uint64_t LAmrDecoderReader::ReadDecoded(uint8_t* out, uint64_t capacity)
{
    if (FromProgram() < 0 || frames_ <= 0)
        return 0;
    const uint64_t total = uint64_t(frames_) * kAmrFramePcmBytes;
    // Cleared before reading so that a second call returns 0 instead of waiting for output that no
    // packet asked for.
    frames_ = 0;
    if (!out || total > capacity) {
        CloseAll();
        return 0;
    }
    return ReadExactly(out, total) ? total : 0;
}

LAacStreamConfig ReadAudioSpecificConfig(const uint8_t* extra, uint64_t size)
{
    LAacStreamConfig config;
    if (!extra || size < 2)
        return config;
    config.objectType = extra[0] >> 3;
    // The four-bit index straddles two bytes: 0x12 0x10 gives type 2 and index 4, or 44100 Hz.
    // Indexes 13 to 15 give rate 0.
    const int index = (extra[0] & 7) * 2 + (extra[1] >> 7);
    config.rate = index < 13 ? kAacRates[index] : 0;
    return config;
}

std::vector<std::string> Ac3DecoderArguments(const std::string& program)
{
    return {program, "-o", "raw"};
}

std::vector<std::string> AacDecoderArguments(const std::string& program, int rate, int objectType)
{
    return {program, "-s", std::to_string(rate), "-l", std::to_string(objectType), "-d", "-w", "-"};
}

std::vector<std::string> AmrDecoderArguments(const std::string& program)
{
    return {program, "-x", "-", "-"};
}
