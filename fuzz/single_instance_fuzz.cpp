// libFuzzer target for the single-instance message record: the input is what
// a second instance sends, received over a socket pair by the running
// instance's connection reader and delivered on this (main) thread. The first
// input byte chooses whether the rest goes as it is or padded with zeros to a
// whole record, so short records and whole ones are both reached. Built like
// wave_file_fuzz (see fuzz/CMakeLists.txt).

#include "core/threads/single_instance.h"
#include "fuzz/fuzz_support.h"
#include "platform/runloop/run_loop.h"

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

    size_t sent = 0;
    const int fd = fuzz::SocketWithBytes(bytes.data(), bytes.size(), &sent);
    if (fd < 0)
        return 0;

    int before = checker.delivered;
    {
        Reader reader(fd); // closes its end
        reader.RunHere();
    }
    while (platform::RunLoop::PendingPosts() > 0)
        platform::RunLoop::Step(false);
    FUZZ_CHECK(checker.delivered - before == (sent >= sizeof(SingleInstanceMessage) ? 1 : 0));
    return 0;
}
