#pragma once

// Readers of the stream decoder programs: a program decodes the compressed
// packets of one audio stream (AC-3, AAC, AMR-NB) that it reads on its
// standard input and answers 16-bit PCM on its standard output. AC-3 and AAC
// go both ways as blocks behind a 4-byte big-endian length; AMR-NB goes in
// the AMR storage format and comes back as 320 bytes a frame.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class LExternalDecoderReader
{
public:
    LExternalDecoderReader(uint32_t rate, uint8_t channels);
    // Closes the pipe to the program, then the one from it; the program is
    // reaped in the background.
    virtual ~LExternalDecoderReader();
    LExternalDecoderReader(const LExternalDecoderReader&) = delete;
    LExternalDecoderReader& operator=(const LExternalDecoderReader&) = delete;

    // Starts argv (the program first, never through a shell) with its
    // standard input and output on pipes; false when it did not start.
    bool Start(const std::vector<std::string>& argv);

    // Sends one compressed packet: its length, then its bytes (nothing for
    // an empty one). Writes to a closed pipe, or to a program that has gone,
    // are skipped.
    virtual void WritePacket(const uint8_t* data, uint64_t size);
    // Receives the PCM of the packet just sent into out, which holds
    // capacity bytes; answers its length, 0 for nothing or a failure. A
    // failed or ended read, a cut block, or a block larger than capacity
    // closes both pipes. A length still arriving (1 to 3 of its bytes) answers
    // 0 and keeps the pipes; the rest is read by the next call.
    virtual uint64_t ReadDecoded(uint8_t* out, uint64_t capacity);
    // The rate of the PCM ReadDecoded delivers.
    virtual uint32_t SampleRate() const { return rate_; }
    uint8_t Channels() const { return channels_; }

    int FromProgram() const { return from_; }
    int ToProgram() const { return to_; }
    pid_t Pid() const { return pid_; }

protected:
    // Both pipes closed and marked -1 with the process id.
    void CloseAll();
    void WriteToProgram(const void* data, uint64_t size);
    // False (with both pipes closed) when the program's output ends or fails first.
    bool ReadExactly(uint8_t* out, uint64_t size);

private:
    int from_ = -1;
    int to_ = -1;
    pid_t pid_ = -1;
    uint32_t rate_;
    uint8_t channels_;
    uint8_t prefix_[4] = {};
    int prefixHave_ = 0;
};

// AC-3: length-prefixed, at the stream's rate, stereo.
class LAc3DecoderReader : public LExternalDecoderReader
{
public:
    explicit LAc3DecoderReader(uint32_t rate) : LExternalDecoderReader(rate, 2) {}
};

// AAC: length-prefixed, stereo; rates up to 24 kHz come back doubled, as a
// decoder that assumes implicit SBR gives them.
class LAacDecoderReader : public LExternalDecoderReader
{
public:
    LAacDecoderReader(uint32_t rate, int objectType) : LExternalDecoderReader(rate, 2), objectType_(objectType) {}
    uint32_t SampleRate() const override;
    int ObjectType() const { return objectType_; }

private:
    int objectType_;
};

// AMR-NB: the storage format's "#!AMR\n" once, then the packets as they are;
// 320 bytes (160 samples at 8000 Hz, mono) come back for every frame.
class LAmrDecoderReader : public LExternalDecoderReader
{
public:
    LAmrDecoderReader() : LExternalDecoderReader(8000, 1) {}
    void WritePacket(const uint8_t* data, uint64_t size) override;
    uint64_t ReadDecoded(uint8_t* out, uint64_t capacity) override;
    int FrameCount() const { return frames_; }

private:
    bool headerSent_ = false;
    int frames_ = 0;
};

// Bytes of PCM an AMR-NB frame decodes to.
constexpr uint64_t kAmrFramePcmBytes = 320;

// The frames of an AMR-NB packet in the storage format: each starts with a
// header byte whose bits 3 to 6 give the type, and types 0 to 8 carry 12, 13,
// 15, 17, 19, 20, 26, 31 and 5 bytes after it (RFC 4867), others none.
int CountAmrFrames(const uint8_t* data, uint64_t size);

// The first two bytes of an AAC stream's AudioSpecificConfig: the object
// type, and the rate its frequency index names (0 for an index past the
// table). Less than two bytes: object type -1, rate 0.
struct LAacStreamConfig
{
    int objectType = -1;
    int rate = 0;
};
LAacStreamConfig ReadAudioSpecificConfig(const uint8_t* extra, uint64_t size);

// The argument vectors the stream decoder program takes.
std::vector<std::string> Ac3DecoderArguments(const std::string& program);
std::vector<std::string> AacDecoderArguments(const std::string& program, int rate, int objectType);
std::vector<std::string> AmrDecoderArguments(const std::string& program);
