#include "audio/io/save/pipe_encoder_sink.h"

#include "audio/io/save/sample_pack.h"
#include "core/files/file_io.h"
#include "core/files/replace_file.h"
#include "core/settings/unattended_run.h"
#include "core/threads/thread.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr LSoundTime kBlockFrames = 8192;
// Enough for a last line; a chatty program's earlier output is dropped.
constexpr size_t kErrorTailBytes = 4096;
// The program's standard output, which kEncoderOutputName (the save
// registry's) names in it.
constexpr int kOutputDescriptor = 1;
// Less free room than a program's write buffer once it has ended: one of its
// writes may have been refused, and nothing tells us which.
constexpr unsigned long long kFullVolumeBytes = 256 * 1024;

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

// Moves what the program writes to its output pipe into the file. A write
// the file refuses is kept as the outcome; the pipe is still read to its end
// so the program is never left blocked on it.
class LPipeOutputDrain : public LThread
{
public:
    LPipeOutputDrain(int from, int to, int& error) : from_(from), to_(to), error_(error) {}
    ~LPipeOutputDrain() override { StopAndWait(); }

protected:
    void Run() override
    {
        char chunk[65536];
        for (;;) {
            const ssize_t n = read(from_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && error_ == 0)
                error_ = errno;
            if (n <= 0)
                break;
            if (error_ == 0 && !WriteFully(to_, chunk, uint64_t(n)))
                error_ = errno != 0 ? errno : EIO;
        }
        close(from_);
    }

private:
    int from_;
    int to_;
    int& error_;
};

} // namespace

LPipeEncoderSink::LPipeEncoderSink(const std::vector<std::string>& argv, const char* output, bool seekable,
                                   uint32_t rate, uint8_t channels, const std::string& preamble)
    : LSoundSinkBase(int32_t(rate), channels), seekable_(seekable)
{
    buffer_.resize(size_t(kBlockFrames) * channels * 2);
    // A program that exits early must show up as a failed write, not kill us.
    signal(SIGPIPE, SIG_IGN);
    if (argv.empty() || channels == 0 || !output) {
        SetFailed();
        return;
    }
    output_ = OpenWriterOutput(output, O_RDWR | O_CREAT | O_TRUNC, 0666);
    if (output_ < 0) {
        SetFailed();
        return;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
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
    int outputFds[2] = {-1, -1};
    if (!seekable_ && pipe2(outputFds, O_CLOEXEC) != 0) {
        close(fds[0]);
        close(fds[1]);
        close(errorFds[0]);
        close(errorFds[1]);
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
    posix_spawn_file_actions_adddup2(&actions, seekable_ ? output_ : outputFds[1], kOutputDescriptor);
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
    if (outputFds[1] >= 0)
        close(outputFds[1]);
    if (rc != 0) {
        close(fds[1]);
        close(errorFds[0]);
        if (outputFds[0] >= 0)
            close(outputFds[0]);
        SetFailed();
        return;
    }
    errorReader_ = std::make_unique<LPipeErrorReader>(errorFds[0], errorMutex_, errorTail_);
    errorReader_->Start(kThreadPriorityNormal);
    if (outputFds[0] >= 0) {
        drain_ = std::make_unique<LPipeOutputDrain>(outputFds[0], output_, drainError_);
        drain_->Start(kThreadPriorityNormal);
    }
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
    if (pid_ < 0) {
        if (output_ >= 0) {
            close(output_);
            output_ = -1;
        }
        return;
    }
    int status = 0;
    pid_t r;
    do
        r = waitpid(pid_, &status, 0);
    while (r < 0 && errno == EINTR);
    pid_ = -1;
    EndErrorReader();
    // The program has ended: its output pipe reaches its end.
    drain_.reset();
    std::string what;
    // Only a program that ran to its end and said so has finished the file.
    if (r < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string said;
        {
            std::lock_guard<std::mutex> lock(errorMutex_);
            said = LastOutsideProgramLine(errorTail_);
        }
        what = "not written: the encoder \"" + program_ + "\" failed";
        if (!said.empty())
            what += ": " + said;
    } else {
        // Its bytes count only once they are in the file.
        const std::string fault = OutputFault();
        if (!fault.empty())
            what = "not written: " + fault;
    }
    close(output_);
    output_ = -1;
    if (what.empty())
        return;
    SetFailed();
    if (IsUnattendedRun())
        ReportUnattendedFailure(CurrentUnattendedSubject(), what);
}

std::string LPipeEncoderSink::OutputFault()
{
    if (drainError_ != 0)
        return std::strerror(drainError_);
    if (!seekable_)
        return {};
    // The program wrote the file itself and may have ignored a refused
    // write: a volume it left (nearly) full may hold a cut file.
    struct statvfs v = {};
    if (fstatvfs(output_, &v) != 0)
        return std::strerror(errno);
    const unsigned long long blocks = geteuid() == 0 ? v.f_bfree : v.f_bavail;
    if (blocks * (unsigned long long)(v.f_frsize) < kFullVolumeBytes)
        return std::strerror(ENOSPC);
    return {};
}

void LPipeEncoderSink::EndErrorReader()
{
    // Called once the program has ended, which closes the pipe's far end.
    errorReader_.reset();
}

void CreatePipeEncoderSink(LSoundSink* out, const std::vector<std::string>& argv, const char* output,
                           bool seekable, uint32_t rate, uint8_t channels, const std::string& preamble)
{
    *out = LSoundSink(new LPipeEncoderSink(argv, output, seekable, rate, channels, preamble));
}
