// A run mode for tests, and the "-exe" dispatch for the core test binary: when
// the binary is started as "<binary> -exe <mode>" it runs that mode instead of
// the tests, just as the application entry does.

#include "tests/core/threads/helper_process_test_helper.h"

#include "core/threads/helper_process_channel.h"
#include "platform/system/process_start.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class ChannelTestMode : public LHelperRunMode
{
public:
    ChannelTestMode() : LHelperRunMode(kChannelTestMode) {}

    int Run(HelperProcessChannel* channel) override
    {
        ChannelTestRecord record{};
        if (!channel->ReadRequest(&record, sizeof record))
            return 2;
        if (record.crash)
            abort();
        channel->SetStatusText("Checking", 0);
        channel->SetStatusText(record.label, 1);
        channel->BeginIndeterminateProgress();
        for (uint32_t i = 0; i < record.steps; ++i) {
            if (channel->IsCancelled()) {
                channel->WriteResult(1, &record, sizeof record);
                return 1;
            }
            record.sum += i;
            channel->SetProgress(double(i + 1) / record.steps);
            if (record.stepMs && channel->Sleep(record.stepMs) != 0) {
                channel->WriteResult(1, &record, sizeof record);
                return 1;
            }
        }
        channel->EndIndeterminateProgress();
        channel->ShowMessage("done");
        channel->WriteResult(record.fail ? 2 : 0, &record, sizeof record);
        return record.fail ? 2 : 0;
    }
};

LHelperRunModeRegistration<ChannelTestMode> registerChannelTest;

class ChannelLingerMode : public LHelperRunMode
{
public:
    ChannelLingerMode() : LHelperRunMode(kChannelLingerMode) {}

    int Run(HelperProcessChannel* channel) override
    {
        ChannelTestRecord record{};
        if (!channel->ReadRequest(&record, sizeof record))
            return 2;
        record.sum = uint64_t(getpid());
        channel->WriteResult(0, &record, sizeof record);
        timespec left{time_t(record.stepMs / 1000), long(record.stepMs % 1000) * 1000000L};
        while (nanosleep(&left, &left) != 0) {
        }
        return 0;
    }
};

LHelperRunModeRegistration<ChannelLingerMode> registerChannelLinger;

// Runs before main: dispatches "-exe" like the application entry.
struct ExeDispatch
{
    ExeDispatch()
    {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        size_t start = 0;
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i] == 0) {
                args.push_back(all.substr(start, i - start));
                start = i + 1;
            }
        }
        if (args.size() < 2 || args[1] != "-exe")
            return;
        platform::SetUpProcessSignals(); // as the program's start does
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int status = RunHelperProcess(int(args.size()), argv.data());
        fflush(stdout);
        _exit(status);
    }
} dispatch;

} // namespace

std::string CurrentTestBinary()
{
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}
