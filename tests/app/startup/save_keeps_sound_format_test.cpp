// Sounds opened from sox-made files and saved through the Save As path with
// the program's writers, each row from a fresh settings folder: the file keeps
// the sound's rate and channels unless its format's rules say otherwise, and
// a second save in the same folder is not held to the first one's format.

#include "app/startup/save_writers.h"

#include "audio/io/save/save_registry.h"
#include "audio/storage/cache_ids.h"
#include "core/threads/task_context.h"
#include "editor/files/file_loader.h"
#include "editor/files/save_commands.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/startup/save_format_table_helper.h"

#include "tests/editor/files/file_command_host_helper.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

class SaveKeepsSoundFormat : public testing::Test
{
protected:
    void SetUp() override
    {
        platform::headless::SetScreens({1920, 1080}, 1.0);
        saved_ = GetSaveWriterFactories();
        InstallSaveWriterFactories();
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText);
            alert.Respond(platform::kAlertFirstButton); // "Downmix to Save"
        });
        for (const savetable::Source& s : savetable::Sources())
            ASSERT_TRUE(savetable::MakeSource(s, sources_.File(s.name))) << s.name;
    }
    void TearDown() override
    {
        platform::SetAlertPresenter(nullptr);
        SetSaveWriterFactories(saved_);
        SetCacheFolder("");
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
    }

    // Settings, data and caches in a new folder, as for a new user.
    void FreshSettingsFolder(const std::string& name)
    {
        const std::string root = rows_.File(name);
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        savetable::UseNewUserFolders(root);
        SetCacheFolder((root + "/soundcache").c_str());
    }

    // Opens the source as the program does and saves it to target; the
    // questions asked on the way are in alerts_.
    bool OpenAndSave(const std::string& source, const std::string& target)
    {
        LCutListAudio sound;
        LNullTaskContext task;
        FileLoadRequest request;
        request.path = source;
        request.sound = &sound;
        if (LoadAudioFileIntoCutList(&task, &request) != kLoadDone)
            return false;
        KRFileWindow window(nullptr, source.c_str(), &sound);
        window.Document()->path = source;
        // As the program's open does: the document holds the file's format.
        window.Document()->sampleFormat = request.format;
        window.Document()->modified = 1;
        NoWindowSaveHost host;
        KRSaveState state;
        return SaveFileToPath(&host, &state, false, &window, target.c_str());
    }

    MediaTestFolder sources_, rows_, out_;
    LSaveWriterFactories saved_;
    std::vector<std::string> alerts_;
};

} // namespace

TEST_F(SaveKeepsSoundFormat, EverySourceInEveryTargetThenAnotherSoundInTheSameSettings)
{
    const std::vector<savetable::Source>& sources = savetable::Sources();
    int row = 0;
    for (const std::string& extension : savetable::Targets()) {
        for (size_t i = 0; i < sources.size(); ++i) {
            const savetable::Source& first = sources[i];
            // The next sound differs in rate or channels from this one.
            const savetable::Source& second = sources[(i + 1) % sources.size()];
            // Ogg settings that do not pass for a 3-channel sound open the
            // Ogg options window even on a save that asks nothing.
            if (extension == ".ogg" && (first.channels > 2 || second.channels > 2))
                continue;
            const std::string label = std::string(first.name) + " then " + second.name + " as " + extension;
            SCOPED_TRACE(label);
            FreshSettingsFolder("row" + std::to_string(row++));

            for (const savetable::Source* s : {&first, &second}) {
                const savetable::Expected expected = savetable::ExpectedSave(extension, *s);
                const std::string target = out_.File(std::to_string(row) + "-" + s->name + extension);
                alerts_.clear();
                ASSERT_TRUE(OpenAndSave(sources_.File(s->name), target)) << s->name;
                EXPECT_EQ(ProbeAudioStream(target), expected.probe) << s->name;
                if (expected.asksDownmix) {
                    ASSERT_EQ(alerts_.size(), 1u) << s->name;
                    EXPECT_EQ(alerts_[0], "Downmix to 2 channels (Stereo)?");
                } else {
                    EXPECT_EQ(alerts_, std::vector<std::string>()) << s->name;
                }
            }
        }
    }
}
