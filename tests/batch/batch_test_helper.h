/*
 * Gives the batch tests a private environment in which alerts answer themselves and the file
 * manager is a small logging script. BatchFixture builds on the storage fixture: its set-up
 * creates input and output folders under root_, points the settings at them and installs both
 * hooks, and its tear-down removes the hooks before the base cleans up. A test queues replies in
 * answers_, runs the code, then inspects alerts_, the output files or the counters of a
 * CountingTask. The free helpers run shell commands, store settings and build command records.
 */
#pragma once

// A batch sandbox: private settings, caches and folders, sox-made sources,
// recorded alerts and a task context that counts its cancellation tests.

#include "audio/storage/storage_fixture.h"
#include "core/files/show_in_folder.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "editor/commands/lists/batch_state.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace batchtest {

// Returns what the command prints to standard output, without trailing newlines, much as the
// shell's own command substitution does. The exit status is dropped, so callers judge by the text;
// a pipe that cannot be opened gives an empty string.
inline std::string Shell(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    char buf[512];
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    if (p)
        pclose(p);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

inline void Set(const char* section, const char* name, const std::string& value)
{
    WriteSettingString(kSettingsCurrentUser, section, name, value.c_str());
}

// Writes v at a byte offset, growing the block with zeros if it is too short and never shrinking
// it. A two-byte value at offset 4 of an empty block gives six bytes, the first four zero. The
// memcpy works for unaligned offsets too.
template <class T> void PutLE(std::vector<uint8_t>* block, size_t offset, T v)
{
    if (block->size() < offset + sizeof v)
        block->resize(offset + sizeof v, 0);
    memcpy(block->data() + offset, &v, sizeof v);
}

inline CommandDataItem Command(int32_t id, std::vector<uint8_t> block = {})
{
    CommandDataItem item;
    item.command = id;
    item.data = std::move(block);
    return item;
}

// Cancels at its n-th test (1-based); counts the tests and messages; can run
// a probe at every test.
class CountingTask : public LNullTaskContext
{
public:
    bool IsCancelled() override
    {
        // Counted before the decision, so cancelAt = 3 means two calls return false and the third
        // and later ones true. With cancelAt at 0 the task is never cancelled. The probe runs in
        // between and may still change cancelAt for the current test.
        ++checks;
        if (probe)
            probe();
        return cancelAt > 0 && checks >= cancelAt;
    }
    void ShowMessage(const char* text) override { messages.push_back(text); }
    void SetStatusText(const char* text, int line) override
    {
        if (line == 0)
            status0.push_back(text);
    }
    int checks = 0;
    int cancelAt = 0;
    std::function<void()> probe;
    std::vector<std::string> messages;
    std::vector<std::string> status0;
};

} // namespace batchtest

class BatchFixture : public StorageFixture
{
protected:
    void SetUp() override
    {
        // Must come first: the folders below are made under root_, which the base class provides.
        StorageFixture::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Answers each alert at once, so a run never waits for a user. The alert is recorded
        // before Respond, and the queued answer is removed first, so code that raises another
        // alert from the response finds the next one.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back({alert.messageText, alert.informativeText, alert.buttons,
                               alert.showsSuppressionButton ? alert.suppressionTitle : std::string()});
            const int answer = answers_.empty() ? 1 : answers_.front();
            if (!answers_.empty())
                answers_.pop_front();
            alert.suppressionState = tick_;
            // Answers count from 1: an answer of 2 gives kAlertFirstButton + 1, the second button.
            alert.Respond(platform::kAlertFirstButton + answer - 1);
        });
        in_ = root_ + "/in";
        out_ = root_ + "/out";
        mkdir(in_.c_str(), 0700);
        mkdir(out_.c_str(), 0700);
        // Outputs go to out_ unless a test says otherwise; the finder is not shown.
        batchtest::Set("BatchConverter", "OutputFolder", out_);
        batchtest::Set("Software", "SVar", "KLANGOROvrwrtbchoff");
        // The file manager is a script that notes what it was asked to show.
        shown_ = root_ + "/shown.log";
        const std::string caller = root_ + "/file-manager.sh";
        FILE* f = fopen(caller.c_str(), "w");
        ASSERT_NE(f, nullptr);
        // Appends one line per call, so shown_ lists the requests in order. The file must be
        // closed before it is run and needs the execute bit set below.
        fprintf(f, "#!/bin/sh\necho \"$@\" >> '%s'\n", shown_.c_str());
        fclose(f);
        chmod(caller.c_str(), 0700);
        SetFileManagerCaller(caller.c_str());
    }
    void TearDown() override
    {
        // The presenter holds a pointer to this fixture, so it goes before the fixture does.
        // Remaining posts are then run while the sandbox still exists, and none is carried into
        // the next test.
        platform::SetAlertPresenter(nullptr);
        SetFileManagerCaller(nullptr);
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        StorageFixture::TearDown();
    }

    // A sox tone of `seconds` at 44.1 kHz with `channels`, as a 16-bit WAV in in_.
    std::string Tone(const char* name, double seconds = 2.0, int channels = 2, const char* volume = "0.25")
    {
        const std::string path = in_ + "/" + name;
        const std::string command = "sox -V1 -n -r 44100 -c " + std::to_string(channels) + " -b 16 '" + path +
                                    "' synth " + std::to_string(seconds) + " sine 440 vol " + volume +
                                    " 2>/dev/null";
        // A failed sox call marks the test as failed and prints the command, but the path is still
        // returned.
        EXPECT_EQ(system(command.c_str()), 0) << command;
        return path;
    }

    // Output to a fixed format index, kept out of the source folder.
    void OutputFormat(int index)
    {
        batchtest::Set("BatchConverter", "SaveSameFileFormat", "0");
        batchtest::Set("BatchConverter", "SaveFileFormat", std::to_string(index));
        batchtest::Set("BatchConverter", "SameOutputFolder", "0");
    }

    int CacheFileCount()
    {
        int n = 0;
        DIR* dir = opendir(folder_.c_str());
        if (!dir)
            return 0;
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            // Adds 1 for each name ending in .aud with something before the suffix; the directory
            // entries "." and ".." are too short to count.
            n += name.size() > 4 && name.compare(name.size() - 4, 4, ".aud") == 0;
        }
        closedir(dir);
        return n;
    }

    std::string Soxi(const char* option, const std::string& path)
    {
        return batchtest::Shell("soxi " + std::string(option) + " '" + path + "' 2>/dev/null");
    }

    struct SeenAlert
    {
        std::string title, text;
        std::vector<std::string> buttons;
        std::string box;
    };
    // In the order shown, one entry per alert; box is empty when the alert has no suppression
    // button.
    std::vector<SeenAlert> alerts_;
    // Button numbers from 1, used up from the front. When the queue is empty the first button is
    // pressed.
    std::deque<int> answers_;
    bool tick_ = false;
    std::string in_, out_, shown_;
};
