#pragma once

// Opening a file through the platform decoder on a thread of its own, for
// callers whose files may sit on a drive that takes long to spin up: the
// owner keeps its task context alive and gives up after a time limit.

#include "audio/stream/sound_source.h"
#include "core/threads/thread.h"

#include <string>

class LOpenSoundFileThread : public LThread
{
public:
    using Opener = void (*)(LSoundSource& out, const char* path);

    // opener is the platform decoder unless a caller names another.
    explicit LOpenSoundFileThread(const char* path, Opener opener = nullptr);
    ~LOpenSoundFileThread() override;

    LSoundSource result;
    const std::string path;
    LSignalObject done;

protected:
    void Run() override;

private:
    Opener opener_;
};

constexpr uint32_t kOpenThreadPollMs = 100;
constexpr uint32_t kOpenThreadLimitMs = 30000;

// Opens path on an LOpenSoundFileThread at priority 20, testing ctx every
// 100 ms for at most limitMs. 0 opened (out holds the stream, whatever its
// status), 1 cancelled, 2 timed out; out always holds a stream (status 1 when
// nothing was opened). The thread is stopped and waited for on every return.
int OpenSoundFileOnThread(LSoundSource& out, LTaskContext* ctx, const char* path,
                          uint32_t limitMs = kOpenThreadLimitMs,
                          LOpenSoundFileThread::Opener opener = nullptr);
