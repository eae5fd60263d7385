#pragma once

// Risky work (loading and validating plug-ins) runs in a second process of the
// same executable, started as "<binary> -exe <mode>", so a crash cannot take
// the editor down. Inside the child the work sees an ordinary task context
// whose reports and cancellation travel over standard output and input.
//
// Child to parent, one operation byte then its payload (little-endian):
//   0 failure + result, 1 success + result, 2 cancelled, 16 progress (double),
//   17/18 begin/end indeterminate progress, 19 keep-alive,
//   128 message, 129-131 status line 0-2 (u16 length + bytes).
// Parent to child: the request record; after that anything readable, or the
// stream closing, means cancel.

#include "core/threads/task_context.h"

#include <cstdint>

enum : uint8_t
{
    kHelperResultFailed = 0,
    kHelperResultSucceeded = 1,
    kHelperResultCancelled = 2,
    kHelperProgress = 16,
    kHelperBeginIndeterminate = 17,
    kHelperEndIndeterminate = 18,
    kHelperKeepAlive = 19,
    kHelperMessage = 128,
    kHelperStatusText = 129,
};

constexpr uint32_t kHelperKeepAliveMs = 1000;
constexpr uint32_t kHelperProgressMs = 250;
constexpr uint32_t kHelperSliceMs = 300;

class HelperProcessChannel : public LTaskContext
{
public:
    HelperProcessChannel(int outputFd, int inputFd) : output_(outputFd), input_(inputFd) {}

    bool IsCancelled() override;
    int Sleep(uint32_t ms) override;
    int Wait(const LSignalObject& signal, uint32_t ms) override;
    int WaitAny(LPollSet* set, uint32_t ms) override;
    void ShowMessage(const char* text) override;
    void SetStatusText(const char* text, int line) override;
    void SetProgress(double fraction) override;
    void BeginIndeterminateProgress() override;
    void EndIndeterminateProgress() override;

    // Reads exactly size bytes of the request; false on a short read.
    virtual bool ReadRequest(void* buffer, uint64_t size);
    // status 0 success, 1 cancelled (no data sent), anything else failure.
    virtual void WriteResult(int status, const void* data, uint64_t size);

protected:
    // Milliseconds of the time of day in 32 bits; wraps.
    virtual uint32_t Now();
    virtual void SleepSlice(uint32_t ms);

private:
    int PollLoop(pollfd* fds, uint64_t count, uint32_t ms);
    void Send(const void* data, uint64_t size);
    void SendText(uint8_t op, const char* text);

    int output_;
    int input_;
    uint32_t lastKeepAlive_ = 0;
    uint32_t nextProgress_ = 0;
    bool progressSent_ = false; // the clock wraps, so the first report always goes out
};

// A run mode of "-exe"; registered at static initialisation, owned by the
// registry and deleted at exit.
class LHelperRunMode
{
public:
    explicit LHelperRunMode(const char* modeName) : name(modeName) {}
    virtual ~LHelperRunMode() = default;
    virtual int Run(HelperProcessChannel* channel) = 0;

    LHelperRunMode* next = nullptr;
    const char* name;
};

void RegisterHelperRunMode(LHelperRunMode* mode);
LHelperRunMode* FindHelperRunMode(const char* name);

// Registers a run mode from a namespace-scope object.
template <class Mode> struct LHelperRunModeRegistration
{
    LHelperRunModeRegistration() { RegisterHelperRunMode(new Mode); }
};

// The application entry calls this when argv[1] is "-exe": runs the mode named
// by argv[2] over standard output and input. Returns the process exit status:
// 0 when Run returned 0, else 1 (also for an unknown mode).
int RunHelperProcess(int argc, char** argv);

// Parent side: starts "<executable> -exe <mode>", sends the request and relays
// the child's reports to context until the result arrives. Cancelling context
// closes the child's input. A child silent for longer than hangMs (0: no
// limit) is killed as hung; so is one that has not ended within hangMs of its
// result, or when context cancels meanwhile (the result stands). The child is
// always reaped before this returns. Returns 0 success, 1 cancelled, 2 failure (the
// child failed, crashed, hung or could not start); result is filled on 0 and
// on a reported failure.
int RunHelperProcessAndWait(LTaskContext* context, const char* executable, const char* mode,
                            const void* request, uint64_t requestSize, void* result, uint64_t resultSize,
                            uint32_t hangMs);
