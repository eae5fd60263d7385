#pragma once

// The writer that hands the encoding to an encoder program: the program is
// started from an argument vector (never through a shell, so no file name
// can change what runs) and reads interleaved 16-bit little-endian PCM on
// its standard input. It writes its file to its standard output
// (kEncoderOutputName), never to a name of ours: a program that streams gets a pipe we drain into the file,
// so a write the volume refuses is our own error; one that seeks back into
// its file gets the file's descriptor itself, and a volume left full when it
// ends counts as a cut file. Closing the input pipe ends its input; the save
// succeeds only when the program then exits with status 0 and every byte
// reached the file. The program's standard error goes to a pipe read here,
// never to ours: its last line joins the failure line of an unattended run
// when the program fails, and is dropped otherwise.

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
    // output is the file the program's output goes to (a save's held
    // temporary is reached through its descriptor); seekable gives the
    // program the file itself instead of a pipe. preamble goes into the
    // input pipe before any sample (a streaming WAV header).
    LPipeEncoderSink(const std::vector<std::string>& argv, const char* output, bool seekable, uint32_t rate,
                     uint8_t channels, const std::string& preamble = std::string());
    ~LPipeEncoderSink() override;

    void Write(const float* frames, LSoundTime count) override;
    // Closes the pipe and waits for the program.
    void Finish() override;

private:
    bool WriteAll(const void* data, size_t size);
    void EndErrorReader();
    // Why the file is not whole although the program succeeded; "" when it is.
    std::string OutputFault();

    int fd_ = -1;
    int output_ = -1; // the file
    bool seekable_ = false;
    std::unique_ptr<LThread> drain_; // moves the program's output pipe into output_
    int drainError_ = 0;             // errno of the first write into output_ that failed
    std::string program_;
    std::unique_ptr<LThread> errorReader_; // drains the program's standard error
    std::mutex errorMutex_;
    std::string errorTail_; // the last bytes the program wrote on its standard error
    pid_t pid_ = -1;
    std::vector<uint8_t> buffer_;
};

// The save registry's pipeEncoder slot.
void CreatePipeEncoderSink(LSoundSink* out, const std::vector<std::string>& argv, const char* output,
                           bool seekable, uint32_t rate, uint8_t channels, const std::string& preamble);
