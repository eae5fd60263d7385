#include "core/threads/helper_process_channel.h"

#include "core/files/file_io.h"
#include "core/threads/signal_object.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr uint64_t kMaxTextBytes = 65535;

struct RunModeList
{
    LHelperRunMode* head = nullptr;
    ~RunModeList()
    {
        while (head) {
            LHelperRunMode* mode = head;
            head = mode->next;
            delete mode;
        }
    }
};

RunModeList& Registry()
{
    static RunModeList list;
    return list;
}

bool ReadAll(int fd, void* data, uint64_t size)
{
    auto* p = static_cast<uint8_t*>(data);
    while (size > 0) {
        ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= uint64_t(n);
    }
    return true;
}

uint32_t MonotonicMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000);
}

} // namespace

uint32_t HelperProcessChannel::Now()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return uint32_t(uint64_t(tv.tv_sec) * 1000 + uint64_t(tv.tv_usec) / 1000);
}

void HelperProcessChannel::SleepSlice(uint32_t ms)
{
    timespec left{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void HelperProcessChannel::Send(const void* data, uint64_t size)
{
    // A parent that went away shows up as a closed input at the next test.
    WriteFully(output_, data, size);
}

void HelperProcessChannel::SendText(uint8_t op, const char* text)
{
    uint64_t n = text ? strlen(text) : 0;
    if (n > kMaxTextBytes)
        n = kMaxTextBytes;
    std::vector<uint8_t> message(3 + n);
    message[0] = op;
    message[1] = uint8_t(n);
    message[2] = uint8_t(n >> 8);
    if (n)
        memcpy(message.data() + 3, text, n);
    Send(message.data(), message.size());
}

bool HelperProcessChannel::IsCancelled()
{
    uint32_t now = Now();
    if (now - lastKeepAlive_ >= kHelperKeepAliveMs) {
        uint8_t op = kHelperKeepAlive;
        Send(&op, 1);
        lastKeepAlive_ = now;
    }
    pollfd p{input_, POLLIN, 0};
    int n;
    while ((n = poll(&p, 1, 0)) < 0 && errno == EINTR) {
    }
    return n > 0 && p.revents != 0;
}

int HelperProcessChannel::Sleep(uint32_t ms)
{
    bool forever = ms == kWaitForever;
    uint32_t remaining = ms;
    while (!IsCancelled()) {
        uint32_t slice = forever || remaining > kHelperSliceMs ? kHelperSliceMs : remaining;
        SleepSlice(slice);
        if (!forever) {
            if (remaining <= kHelperSliceMs)
                return kWaitReady;
            remaining -= kHelperSliceMs;
        }
    }
    return kWaitCancelled;
}

int HelperProcessChannel::PollLoop(pollfd* fds, uint64_t count, uint32_t ms)
{
    bool forever = ms == kWaitForever;
    uint32_t remaining = ms;
    for (;;) {
        if (IsCancelled())
            return kWaitCancelled;
        uint32_t slice = forever || remaining > kHelperSliceMs ? kHelperSliceMs : remaining;
        if (count > 0) {
            int n = poll(fds, nfds_t(count), int(slice));
            if (n > 0)
                return PollSetOutcome(fds, count);
            if (n < 0 && errno != EINTR)
                return kWaitTimedOut;
        } else if (forever) {
            // Nothing to watch: without a limit this is a wait for cancellation.
            SleepSlice(slice);
        }
        if (!forever) {
            if (remaining <= kHelperSliceMs)
                return kWaitTimedOut;
            remaining -= kHelperSliceMs;
        }
    }
}

int HelperProcessChannel::Wait(const LSignalObject& signal, uint32_t ms)
{
    pollfd p{signal.ReadFd(), POLLIN, 0};
    return PollLoop(&p, 1, ms);
}

int HelperProcessChannel::WaitAny(LPollSet* set, uint32_t ms)
{
    uint64_t count = set ? set->count : 0;
    if (count > LPollSet::kMaxEntries)
        count = LPollSet::kMaxEntries;
    return PollLoop(set ? set->entries : nullptr, count, ms);
}

void HelperProcessChannel::ShowMessage(const char* text)
{
    SendText(kHelperMessage, text);
}

void HelperProcessChannel::SetStatusText(const char* text, int line)
{
    if (line < 0 || line > 2)
        return;
    SendText(uint8_t(kHelperStatusText + line), text);
}

void HelperProcessChannel::SetProgress(double fraction)
{
    uint32_t now = Now();
    // Signed difference so a wrapped clock still compares correctly.
    if (fraction < 1.0 && progressSent_ && int32_t(now - nextProgress_) < 0)
        return;
    uint8_t message[9];
    message[0] = kHelperProgress;
    memcpy(message + 1, &fraction, 8); // little-endian host
    Send(message, sizeof message);
    nextProgress_ = now + kHelperProgressMs;
    progressSent_ = true;
}

void HelperProcessChannel::BeginIndeterminateProgress()
{
    uint8_t op = kHelperBeginIndeterminate;
    Send(&op, 1);
}

void HelperProcessChannel::EndIndeterminateProgress()
{
    uint8_t op = kHelperEndIndeterminate;
    Send(&op, 1);
}

bool HelperProcessChannel::ReadRequest(void* buffer, uint64_t size)
{
    return ReadAll(input_, buffer, size);
}

void HelperProcessChannel::WriteResult(int status, const void* data, uint64_t size)
{
    if (status == 1) {
        uint8_t op = kHelperResultCancelled;
        Send(&op, 1);
        return;
    }
    if (!data)
        size = 0;
    std::vector<uint8_t> message(1 + size);
    message[0] = status == 0 ? kHelperResultSucceeded : kHelperResultFailed;
    if (size)
        memcpy(message.data() + 1, data, message.size() - 1);
    Send(message.data(), message.size());
}

void RegisterHelperRunMode(LHelperRunMode* mode)
{
    mode->next = Registry().head;
    Registry().head = mode;
}

LHelperRunMode* FindHelperRunMode(const char* name)
{
    for (LHelperRunMode* m = Registry().head; m; m = m->next)
        if (name && strcmp(m->name, name) == 0)
            return m;
    return nullptr;
}

int RunHelperProcess(int argc, char** argv)
{
    if (argc < 3)
        return 1;
    LHelperRunMode* mode = FindHelperRunMode(argv[2]);
    if (!mode)
        return 1;
    HelperProcessChannel channel(STDOUT_FILENO, STDIN_FILENO);
    return mode->Run(&channel) == 0 ? 0 : 1;
}

namespace {

// Incremental reader of the child's byte stream.
class HelperStreamParser
{
public:
    HelperStreamParser(LTaskContext* context, void* result, uint64_t resultSize)
        : context_(context), result_(static_cast<uint8_t*>(result)), resultSize_(resultSize)
    {
    }

    // Returns true once a result message is complete.
    bool Feed(const uint8_t* data, size_t n)
    {
        buffer_.insert(buffer_.end(), data, data + n);
        size_t at = 0;
        bool done = false;
        while (!done && at < buffer_.size()) {
            size_t used = ParseOne(buffer_.data() + at, buffer_.size() - at, &done);
            if (used == 0)
                break;
            at += used;
        }
        buffer_.erase(buffer_.begin(), buffer_.begin() + long(at));
        return done;
    }

    int status = -1;

private:
    size_t ParseOne(const uint8_t* p, size_t n, bool* done)
    {
        uint8_t op = p[0];
        switch (op) {
        case kHelperResultFailed:
        case kHelperResultSucceeded:
            if (n < 1 + resultSize_)
                return 0;
            if (result_ && resultSize_)
                memcpy(result_, p + 1, resultSize_);
            status = op == kHelperResultSucceeded ? 0 : 2;
            *done = true;
            return 1 + resultSize_;
        case kHelperResultCancelled:
            status = 1;
            *done = true;
            return 1;
        case kHelperProgress: {
            if (n < 9)
                return 0;
            double f;
            memcpy(&f, p + 1, 8);
            context_->SetProgress(f);
            return 9;
        }
        case kHelperBeginIndeterminate:
            context_->BeginIndeterminateProgress();
            return 1;
        case kHelperEndIndeterminate:
            context_->EndIndeterminateProgress();
            return 1;
        case kHelperKeepAlive:
            return 1;
        case kHelperMessage:
        case kHelperStatusText:
        case kHelperStatusText + 1:
        case kHelperStatusText + 2: {
            if (n < 3)
                return 0;
            size_t length = size_t(p[1]) | size_t(p[2]) << 8;
            if (n < 3 + length)
                return 0;
            std::string text(reinterpret_cast<const char*>(p + 3), length);
            if (op == kHelperMessage)
                context_->ShowMessage(text.c_str());
            else
                context_->SetStatusText(text.c_str(), op - kHelperStatusText);
            return 3 + length;
        }
        default:
            // A stream we cannot follow any more: treat it as a failed child.
            status = 2;
            *done = true;
            return n;
        }
    }

    LTaskContext* context_;
    uint8_t* result_;
    uint64_t resultSize_;
    std::vector<uint8_t> buffer_;
};

// After its result the child should end by itself; one that hangs on is
// killed once the hang limit passes or the caller cancels. Not reaped here.
void AwaitExitOrKill(LTaskContext* context, pid_t pid, uint32_t hangMs)
{
    constexpr uint32_t kExitPollMs = 20;
    uint32_t start = MonotonicMs();
    for (;;) {
        siginfo_t info{};
        // WNOWAIT leaves the child to the caller's waitpid.
        int r = waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if ((r == 0 && info.si_pid == pid) || (r < 0 && errno != EINTR))
            return;
        if (hangMs && MonotonicMs() - start > hangMs)
            break;
        if (context->Sleep(kExitPollMs) == kWaitCancelled)
            break;
    }
    kill(pid, SIGKILL);
}

} // namespace

int RunHelperProcessAndWait(LTaskContext* context, const char* executable, const char* mode,
                            const void* request, uint64_t requestSize, void* result, uint64_t resultSize,
                            uint32_t hangMs)
{
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0)
        return 2;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return 2;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    const char* argv[] = {executable, "-exe", mode, nullptr};
    pid_t pid;
    int rc = posix_spawn(&pid, executable, &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    fcntl(fromChild[0], F_SETFL, fcntl(fromChild[0], F_GETFL) | O_NONBLOCK);
    if (rc != 0) {
        close(toChild[1]);
        close(fromChild[0]);
        return 2;
    }
    // A child that dies before reading makes this write fail (SIGPIPE is
    // ignored process-wide from the start).
    int input = toChild[1];
    if (!WriteFully(input, request, requestSize)) {
        close(input);
        input = -1;
    }

    HelperStreamParser parser(context, result, resultSize);
    uint32_t lastHeard = MonotonicMs();
    bool cancelled = false, hung = false, done = false;
    while (!done) {
        LPollSet set;
        set.entries[0] = pollfd{fromChild[0], POLLIN, 0};
        set.count = 1;
        int w = context->WaitAny(&set, 200);
        if (w == kWaitCancelled) {
            // Closing its input is how the child learns to stop.
            cancelled = true;
            if (input >= 0) {
                close(input);
                input = -1;
            }
            // Go on reading until it answers or ends; our own context now
            // answers "cancelled" at once, so wait on the pipe directly.
            pollfd p{fromChild[0], POLLIN, 0};
            poll(&p, 1, 200);
        }
        uint8_t chunk[4096];
        ssize_t n = read(fromChild[0], chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            n = -2;
        if (n == 0 || n == -1)
            break; // the child ended or crashed without a result
        if (n > 0) {
            lastHeard = MonotonicMs();
            done = parser.Feed(chunk, size_t(n));
        } else if (hangMs && MonotonicMs() - lastHeard > hangMs) {
            hung = true;
            break;
        }
    }
    // A closed input tells the child to finish; nothing more is read from it.
    if (input >= 0)
        close(input);
    close(fromChild[0]);
    if (hung || !done)
        kill(pid, SIGKILL);
    else
        AwaitExitOrKill(context, pid, hangMs);
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!done)
        return cancelled ? 1 : 2;
    return parser.status;
}
