#pragma once

// The writer that hands the encoding to an encoder program: the program is
// started from an argument vector (never through a shell, so no file name
// can change what runs) and reads interleaved 16-bit little-endian PCM on
// its standard input. Closing the pipe ends its input; the save succeeds
// only when the program then exits with status 0. The program's standard
// error goes to a pipe read here, never to ours: its last line joins the
// failure line of an unattended run when the program fails, and is dropped
// otherwise.

#include "audio/stream/sound_sink.h"

#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

class LThread;

class LPipeEncoderSink : public LSoundSinkBase
{
public:
    // preamble goes into the pipe before any sample (a streaming WAV header).
    LPipeEncoderSink(const std::vector<std::string>& argv, uint32_t rate, uint8_t channels,
                     const std::string& preamble = std::string());
    ~LPipeEncoderSink() override;

    void Write(const float* frames, LSoundTime count) override;
    // Closes the pipe and waits for the program.
    void Finish() override;

private:
    bool WriteAll(const void* data, size_t size);
    void EndErrorReader();

    int fd_ = -1;
    std::string program_;
    std::unique_ptr<LThread> errorReader_; // drains the program's standard error
    std::mutex errorMutex_;
    std::string errorTail_; // the last bytes the program wrote on its standard error
    pid_t pid_ = -1;
    std::vector<uint8_t> buffer_;
};

// The save registry's pipeEncoder slot.
void CreatePipeEncoderSink(LSoundSink* out, const std::vector<std::string>& argv, uint32_t rate,
                           uint8_t channels, const std::string& preamble);
