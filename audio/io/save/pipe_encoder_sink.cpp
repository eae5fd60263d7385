#include "audio/io/save/pipe_encoder_sink.h"

#include "audio/io/save/sample_pack.h"
#include "core/settings/unattended_run.h"
#include "core/threads/thread.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr LSoundTime kBlockFrames = 8192;
// Enough for a last line; a chatty program's earlier output is dropped.
constexpr size_t kErrorTailBytes = 4096;

// Reads the program's standard error to its end, keeping the last bytes.
// Drained all along: a program blocked on a full error pipe would stop
// reading its input, and our writes with it.
class LPipeErrorReader : public LThread
{
public:
    LPipeErrorReader(int fd, std::mutex& lock, std::string& tail) : fd_(fd), lock_(lock), tail_(tail) {}
    ~LPipeErrorReader() override { StopAndWait(); }

protected:
    void Run() override
    {
        char chunk[1024];
        for (;;) {
            const ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            std::lock_guard<std::mutex> guard(lock_);
            tail_.append(chunk, size_t(n));
            if (tail_.size() > kErrorTailBytes)
                tail_.erase(0, tail_.size() - kErrorTailBytes);
        }
        close(fd_);
    }

private:
    int fd_;
    std::mutex& lock_;
    std::string& tail_;
};

} // namespace

LPipeEncoderSink::LPipeEncoderSink(const std::vector<std::string>& argv, uint32_t rate, uint8_t channels,
                                   const std::string& preamble)
    : LSoundSinkBase(int32_t(rate), channels)
{
    buffer_.resize(size_t(kBlockFrames) * channels * 2);
    // A program that exits early must show up as a failed write, not kill us.
    signal(SIGPIPE, SIG_IGN);
    int fds[2];
    if (argv.empty() || channels == 0 || pipe2(fds, O_CLOEXEC) != 0) {
        SetFailed();
        return;
    }
    int errorFds[2];
    if (pipe2(errorFds, O_CLOEXEC) != 0) {
        close(fds[0]);
        close(fds[1]);
        SetFailed();
        return;
    }
    program_ = argv[0];
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_adddup2(&actions, errorFds[1], 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    close(errorFds[1]);
    if (rc != 0) {
        close(fds[1]);
        close(errorFds[0]);
        SetFailed();
        return;
    }
    errorReader_ = std::make_unique<LPipeErrorReader>(errorFds[0], errorMutex_, errorTail_);
    errorReader_->Start(kThreadPriorityNormal);
    pid_ = pid;
    fd_ = fds[1];
    if (!preamble.empty() && !WriteAll(preamble.data(), preamble.size()))
        SetFailed();
}

LPipeEncoderSink::~LPipeEncoderSink()
{
    Finish();
    EndErrorReader();
}

bool LPipeEncoderSink::WriteAll(const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t n = write(fd_, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

void LPipeEncoderSink::Write(const float* frames, LSoundTime count)
{
    frames_written_ += count;
    if (fd_ < 0) {
        SetFailed();
        return;
    }
    while (count > 0) {
        LSoundTime n = count < kBlockFrames ? count : kBlockFrames;
        size_t samples = size_t(n) * channels_;
        for (size_t i = 0; i < samples; ++i)
            StoreLE16(&buffer_[i * 2], uint32_t(QuantiseInt16(frames[i])));
        if (!WriteAll(buffer_.data(), samples * 2)) {
            SetFailed();
            return;
        }
        frames += samples;
        count -= n;
    }
}

void LPipeEncoderSink::Finish()
{
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (pid_ < 0)
        return;
    int status = 0;
    pid_t r;
    do
        r = waitpid(pid_, &status, 0);
    while (r < 0 && errno == EINTR);
    pid_ = -1;
    EndErrorReader();
    // Only a program that ran to its end and said so has finished the file.
    if (r < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        SetFailed();
        if (IsUnattendedRun()) {
            std::string said;
            {
                std::lock_guard<std::mutex> lock(errorMutex_);
                said = LastOutsideProgramLine(errorTail_);
            }
            std::string what = "not written: the encoder \"" + program_ + "\" failed";
            if (!said.empty())
                what += ": " + said;
            ReportUnattendedFailure(CurrentUnattendedSubject(), what);
        }
    }
}

void LPipeEncoderSink::EndErrorReader()
{
    // Called once the program has ended, which closes the pipe's far end.
    errorReader_.reset();
}

void CreatePipeEncoderSink(LSoundSink* out, const std::vector<std::string>& argv, uint32_t rate,
                           uint8_t channels, const std::string& preamble)
{
    *out = LSoundSink(new LPipeEncoderSink(argv, rate, channels, preamble));
}
