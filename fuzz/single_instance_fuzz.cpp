// libFuzzer target for the single-instance message record: the input is what
// a second instance sends, received over a socket pair by the running
// instance's connection reader and delivered on this (main) thread. The first
// input byte chooses whether the rest goes as it is or padded with zeros to a
// whole record, so short records and whole ones are both reached. Built like
// wave_file_fuzz (see fuzz/CMakeLists.txt).

#include "core/threads/single_instance.h"
#include "fuzz/fuzz_support.h"
#include "platform/runloop/run_loop.h"

#include <sys/socket.h>

#include <vector>

namespace {

class Reader : public LMainWindowPipeListenerThread
{
public:
    using LMainWindowPipeListenerThread::LMainWindowPipeListenerThread;
    void RunHere() { Run(); }
};

class Checker : public LSingleInstanceReceiver
{
public:
    void OnSingleInstanceMessage(const SingleInstanceMessage& m) override
    {
        FUZZ_CHECK(m.count >= 0 && m.count <= kSingleInstanceMaxArgs);
        for (int i = 0; i < m.count; i++)
            FUZZ_CHECK(memchr(m.args[i], 0, kSingleInstanceArgBytes));
        delivered++;
    }
    int delivered = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Checker checker;
    static bool once = [] {
        platform::RunLoop::MarkMainThread();
        SetSingleInstanceReceiver(&checker);
        return true;
    }();
    (void)once;
    if (size == 0)
        return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    bool whole = !(data[0] & 1);
    if (whole && bytes.size() < sizeof(SingleInstanceMessage))
        bytes.resize(sizeof(SingleInstanceMessage));
    if (bytes.size() > 2 * sizeof(SingleInstanceMessage))
        bytes.resize(2 * sizeof(SingleInstanceMessage));

    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0)
        return 0;
    int buffer = 1 << 18;
    setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = send(fds[1], bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    close(fds[1]);

    int before = checker.delivered;
    {
        Reader reader(fds[0]); // closes its end
        reader.RunHere();
    }
    while (platform::RunLoop::PendingPosts() > 0)
        platform::RunLoop::Step(false);
    FUZZ_CHECK(checker.delivered - before == (sent >= sizeof(SingleInstanceMessage) ? 1 : 0));
    return 0;
}
