// Separate-channel editing over real cache files made from sox-written
// stereo WAVs: one channel is taken out, edited with the edit list's own
// operations and merged back, with the length question answered by a
// scripted alert and the progress window run headless.

#include "editor/commands/edits/separate_channel.h"

#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "editor/filewindow/file_window.h"
#include "platform/ui/alert.h"
#include "platform/ui/controls.h"
#include "tests/editor/filewindow/document_fixture.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr LSoundTime kTwoSeconds = 2 * kRate;
// 11025 frames, a whole number, so the questions can name exactly 250 milliseconds.
constexpr LSoundTime kQuarterSecond = kRate / 4; // 250 ms

// The two questions differ in one verb, chosen by whether the edited channel became shorter or
// longer than the saved sound.
const char* const kShrinkQuestion =
    "This operation will shrink the audio in this channel by 250 milliseconds. This will impact the "
    "alignment with the other channel(s) in the file. Would you like to proceed?";
const char* const kExpandQuestion =
    "This operation will expand the audio in this channel by 250 milliseconds. This will impact the "
    "alignment with the other channel(s) in the file. Would you like to proceed?";

// Every sample of a sound, interleaved.
std::vector<float> ReadAll(const LCutListAudio& sound)
{
    LSoundSource source;
    CreateCutListSource(source, sound);
    const LSoundTime frames = sound.GetLength();
    std::vector<float> out(size_t(frames) * sound.GetChannels());
    for (LSoundTime done = 0; done < frames;) {
        // The last block is cut to what is left, so the read never asks for frames past the end or
        // writes past the buffer.
        const LSoundTime n = std::min(frames - done, kStreamBlockFrames);
        source->Read(out.data() + done * sound.GetChannels(), n);
        done += n;
    }
    return out;
}

// Picks one channel out of interleaved samples. The channel is zero-based and must lie in 0 to
// channels - 1, since it is also the start index.
std::vector<float> Channel(const std::vector<float>& interleaved, int channels, int channel)
{
    std::vector<float> out;
    for (size_t i = channel; i < interleaved.size(); i += channels)
        out.push_back(interleaved[i]);
    return out;
}

// A task that counts its cancel tests and cancels from the given one on.
struct CountingTask : LNullTaskContext
{
    int tests = 0;
    // With -1 the task never cancels. The count is raised before it is compared, so 1 cancels at
    // the first test and 3 at the third, and it stays cancelled from there on.
    int cancelFrom = -1;
    std::vector<std::pair<int, std::string>> lines;
    bool IsCancelled() override
    {
        ++tests;
        return cancelFrom >= 0 && tests >= cancelFrom;
    }
    // Keeps each text with its line number in the order written, so a test can see which line was
    // overwritten and when.
    void SetStatusText(const char* text, int line) override { lines.emplace_back(line, text); }
};

// What one alert showed, copied when it is presented because the alert is answered at once.
struct Asked
{
    std::string title, text;
    std::vector<std::string> buttons;
};

// Opens a file window on a two-channel sound with the right channel (index 1) being edited. The
// tests extract that channel into the document, edit it there and merge it back, with saved
// carrying the full sound from one call to the next.
class SeparateChannelTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        host.Open({100, 100, 900, 700});
        // Two different channels of 16-bit samples well below full scale.
        std::vector<int16_t> samples;
        for (LSoundTime i = 0; i < kTwoSeconds; ++i) {
            // The left channel is a 440 Hz sine and the right a ramp from -10000 to 9999 that
            // wraps about every 540 frames. They share no shape, so a swapped or mixed channel
            // fails the exact comparisons.
            samples.push_back(int16_t(std::lround(12000 * std::sin(2 * M_PI * 440 * double(i) / kRate))));
            samples.push_back(int16_t((i * 37) % 20000 - 10000));
        }
        MakeTakeFromSamples(samples, 2, &stereo, "stereo");
        // Read back before any edit; the expected channels are cut from this copy.
        original = ReadAll(stereo);
        // The samples written, as floats: what every expected channel is made of.
        ASSERT_EQ(original.size(), samples.size());
        for (size_t i = 0; i < samples.size(); ++i)
            ASSERT_FLOAT_EQ(original[i], float(samples[i]) / 32767.0f) << i;
        window = std::make_unique<KRFileWindow>(host.view.get(), (root_ + "/stereo.wav").c_str(), &stereo);
        window->AttachToParent(&host);
        window->SetRect(0, 0, 800, 600);
        window->Create();
        window->isOpen = true;
        window->separateChannelView = true;
        window->SetChannelEditMode(2);
        window->editedChannel = 1;
        // Answers each alert without a user: answer is added to the first button's code, so 1
        // presses the second button. The record is made before the response.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            asked.push_back({alert.messageText, alert.informativeText, alert.buttons});
            alert.Respond(platform::kAlertFirstButton + answer);
        });
    }
    void TearDown() override
    {
        // The presenter captures this fixture, so it is removed before anything it uses goes away.
        platform::SetAlertPresenter(nullptr);
        // The file window is attached to the host and has to be gone before the host is destroyed.
        window->DestroyWindow();
        window.reset();
        host.DestroyWindow();
        // Posts still queued may refer to these windows or sounds, so they are run before the base
        // fixture cleans up.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        DocumentFixture::TearDown();
    }

    KREditDocument& Doc() { return *window->Document(); }
    std::vector<float> Original(int channel) const { return Channel(original, 2, channel); }
    // The count of completed merges; a setting that was never written reads as 0.
    int Usage() const { return ReadSettingInt("UsageStats", "SepChannel", 0); }

    RecordingWindow host;
    LCutListAudio stereo;
    std::vector<float> original;
    std::unique_ptr<KRFileWindow> window;
    // Filled by ExtractChannelForEditing with the whole sound. MergeSeparateChannelEdit empties it
    // on success and leaves it alone on failure.
    LCutListAudio saved;
    std::vector<Asked> asked;
    int answer = 0; // 0 the first button ("Proceed"), 1 the second
};

TEST_F(SeparateChannelTest, ExtractionLeavesTheEditedChannelAloneAndKeepsTheWholeSound)
{
    for (int channel : {1, 0}) {
        // The pass before left a one-channel sound in the document, so the stereo one is put back.
        Doc().sound = stereo;
        window->editedChannel = channel;
        CountingTask task;
        ASSERT_TRUE(ExtractChannelForEditing(saved, window.get(), &task)) << channel;
        EXPECT_EQ(saved, stereo) << "the saved sound is the whole document";
        EXPECT_EQ(Doc().sound.GetChannels(), 1);
        EXPECT_EQ(Doc().sound.GetRate(), kRate);
        EXPECT_EQ(Doc().sound.GetLength(), kTwoSeconds);
        EXPECT_EQ(ReadAll(Doc().sound), Original(channel)) << channel;
        ASSERT_FALSE(task.lines.empty());
        // Users see channels counted from 1: index 1 is announced as "Isolating Channel 2".
        EXPECT_EQ(task.lines.front(),
                  (std::pair<int, std::string>{0, "Isolating Channel " + std::to_string(channel + 1)}));
        for (size_t i = 1; i < task.lines.size(); ++i)
            EXPECT_NE(task.lines[i].first, 0)
                << "the render writes below the channel line: " << task.lines[i].second;
    }
}

TEST_F(SeparateChannelTest, DeletingAQuarterSecondAsksToShrinkAndPadsTheChannelWithSilence)
{
    ASSERT_TRUE(ExtractChannelForEditing(saved, window.get(), nullptr));
    // The cut covers frames 22050 to 33075, well inside the sound, so both the audio before it and
    // the moved audio after it are compared.
    const LSoundTime at = kRate / 2;
    Doc().sound.DeleteRange(at, at + kQuarterSecond);
    // The cut may have marked the document already; with the flags cleared, the values checked
    // below come from the merge.
    Doc().modified = 0;
    Doc().projectModified = 0;

    ASSERT_TRUE(MergeSeparateChannelEdit(saved, window.get(), nullptr));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Channel Length Changes");
    EXPECT_EQ(asked[0].text, kShrinkQuestion);
    EXPECT_EQ(asked[0].buttons, (std::vector<std::string>{"Proceed", "Cancel"}));

    const LCutListAudio& merged = Doc().sound;
    ASSERT_EQ(merged.GetChannels(), 2);
    // The channel came back with 88200 - 11025 = 77175 frames and is filled up to the old length,
    // so the file does not get shorter.
    ASSERT_EQ(merged.GetLength(), kTwoSeconds);
    const std::vector<float> all = ReadAll(merged);
    EXPECT_EQ(Channel(all, 2, 0), Original(0)) << "the left channel is sample-identical";
    std::vector<float> right = Original(1);
    right.erase(right.begin() + at, right.begin() + at + kQuarterSecond);
    right.insert(right.end(), size_t(kQuarterSecond), 0.0f);
    EXPECT_EQ(Channel(all, 2, 1), right) << "the cut, then 250 ms of silence at the end";

    EXPECT_EQ(Doc().modified, 1);
    EXPECT_EQ(Doc().projectModified, 1);
    EXPECT_FALSE(HoldsSavedFullSound(saved)) << "the saved sound is emptied";
    EXPECT_EQ(Usage(), 1);
}

TEST_F(SeparateChannelTest, ALengthKeepingEditMergesWithoutAQuestion)
{
    ASSERT_TRUE(ExtractChannelForEditing(saved, window.get(), nullptr));
    // Halving these floats is exact, so the right channel can be compared for equality below
    // instead of within a tolerance.
    Doc().sound.ScaleGain(0.5f);
    CountingTask task;
    ASSERT_TRUE(MergeSeparateChannelEdit(saved, window.get(), &task));
    EXPECT_TRUE(asked.empty());
    // One cancel test before each block of 8192 frames.
    EXPECT_EQ(task.tests, int((kTwoSeconds + 8191) / 8192));
    const std::vector<float> all = ReadAll(Doc().sound);
    EXPECT_EQ(Channel(all, 2, 0), Original(0));
    std::vector<float> right = Original(1);
    for (float& v : right)
        v *= 0.5f;
    EXPECT_EQ(Channel(all, 2, 1), right);
    EXPECT_EQ(Usage(), 1);
}

TEST_F(SeparateChannelTest, ALongerChannelIsKeptWholeAndTheOthersEndInSilence)
{
    ASSERT_TRUE(ExtractChannelForEditing(saved, window.get(), nullptr));
    // The silence goes in at one second, so the second half of the right channel moves back by
    // 11025 frames while the left stays in place.
    const LSoundTime at = kRate;
    Doc().sound.InsertSilence(at, kQuarterSecond);
    ASSERT_TRUE(MergeSeparateChannelEdit(saved, window.get(), nullptr));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, kExpandQuestion);
    // The merged length follows the longer channel: 88200 + 11025 = 99225 frames.
    ASSERT_EQ(Doc().sound.GetLength(), kTwoSeconds + kQuarterSecond) << "the announced audio is not cut";
    const std::vector<float> all = ReadAll(Doc().sound);
    std::vector<float> left = Original(0), right = Original(1);
    left.insert(left.end(), size_t(kQuarterSecond), 0.0f);
    right.insert(right.begin() + at, size_t(kQuarterSecond), 0.0f);
    EXPECT_EQ(Channel(all, 2, 0), left);
    EXPECT_EQ(Channel(all, 2, 1), right);
}

TEST_F(SeparateChannelTest, DecliningOrCancellingFailsAndChangesNothing)
{
    // cancelFrom selects the way out: 0 passes no task and lets the alert refuse, a positive
    // number cancels a scripted task at that test, and -1 clicks Cancel in the real progress
    // window.
    struct Case
    {
        const char* name;
        int answer;
        int cancelFrom; // -1: the progress window's Cancel button
        bool changeLength;
    } cases[] = {
        {"Cancel in the question", 1, 0, true},
        {"cancel test of the third block", 0, 3, true},
        {"Cancel button of the progress window", 0, -1, false},
    };
    for (const Case& c : cases) {
        Doc().sound = stereo;
        ASSERT_TRUE(ExtractChannelForEditing(saved, window.get(), nullptr)) << c.name;
        if (c.changeLength)
            Doc().sound.DeleteRange(0, kQuarterSecond);
        // A failed merge has to leave the edited channel, not the stereo sound, in the document;
        // this copy is what it is compared with.
        const LCutListAudio edited = Doc().sound;
        answer = c.answer;
        asked.clear();
        bool ok = true;
        if (c.cancelFrom >= 0) {
            CountingTask task;
            task.cancelFrom = c.cancelFrom;
            ok = MergeSeparateChannelEdit(saved, window.get(), c.cancelFrom > 0 ? &task : nullptr);
            if (c.cancelFrom > 0) {
                // Exactly three tests show that the merge stops at the first one that reports a
                // cancel and does not ask again.
                EXPECT_EQ(task.tests, c.cancelFrom) << c.name;
            }
        } else {
            // Runs at the first cancel test, inside the progress window's session.
            std::string title;
            // The merge below does not return until its progress window is done, so the click has
            // to be queued beforehand. The lambda may write to title because the local outlives
            // that call.
            platform::RunLoop::Post([&title] {
                platform::Window* modal = platform::Application::Shared().ModalWindow();
                ASSERT_NE(modal, nullptr);
                title = modal->Title();
                LWindow* progress = GetBoundWindow(modal->ContentView());
                ASSERT_NE(progress, nullptr);
                dynamic_cast<platform::Button*>(LControl::Find(progress->view.get(), kCmdCancel))->PerformClick();
            });
            ok = MergeSeparateChannelEdit(saved, window.get(), nullptr);
            EXPECT_EQ(title, "Replacing the channel...");
        }
        EXPECT_FALSE(ok) << c.name;
        // The third case keeps the length, so it reaches the progress window without a question.
        EXPECT_EQ(asked.size(), c.changeLength ? 1u : 0u) << c.name;
        EXPECT_EQ(Doc().sound, edited) << c.name;
        EXPECT_EQ(saved, stereo) << c.name << ": the saved sound stays for the undo";
        EXPECT_EQ(Usage(), 0) << c.name;
        EXPECT_EQ(platform::Application::Shared().ModalWindow(), nullptr);
    }
}

// An emptied saved sound means no separate edit is under way, and the merge fails before it asks
// anything or touches the document.
TEST_F(SeparateChannelTest, NothingSavedMergesNothing)
{
    EmptySavedFullSound(&saved);
    EXPECT_FALSE(MergeSeparateChannelEdit(saved, window.get(), nullptr));
    EXPECT_EQ(Doc().sound, stereo);
    EXPECT_TRUE(asked.empty());
}

TEST_F(SeparateChannelTest, ChannelIndexesOutOfRangeFailWithStatusTwo)
{
    LCutListAudio mono = stereo;
    // The extraction works in place: mono starts as the stereo sound and ends as its channel 0
    // alone.
    ASSERT_EQ(ExtractChannelAudio(nullptr, &mono, 0), 0);
    struct Case
    {
        int32_t target, read;
        int status;
    } cases[] = {{2, 0, 2}, {-1, 0, 2}, {0, 1, 2}, {1, -1, 2}, {1, 0, 0}};
    // target is a channel of the full sound (0 or 1 here) and read a channel of the edited one (0
    // alone). The last row is valid and shows that the same sounds do merge with good indexes.
    for (const Case& c : cases) {
        LCutListAudio full = stereo;
        CountingTask task;
        EXPECT_EQ(MergeEditedChannel(&task, {&full, &mono, c.target, c.read}), c.status)
            << c.target << c.read;
        if (c.status == 2) {
            EXPECT_EQ(full, stereo) << "unchanged";
            EXPECT_EQ(task.tests, 0) << "refused before the first block";
        }
    }
    // Frames are matched one to one: a channel at another rate is refused.
    LCutListAudio other = mono;
    // Only the rate differs from the sound that merged above, so the refusal can come from nothing
    // else.
    other.SetFormat(22050, 1);
    LCutListAudio full = stereo;
    EXPECT_EQ(MergeEditedChannel(nullptr, {&full, &other, 1, 0}), 2);
    EXPECT_EQ(full, stereo);

    LCutListAudio sound = stereo;
    EXPECT_EQ(ExtractChannelAudio(nullptr, &sound, 2), 2);
    EXPECT_EQ(ExtractChannelAudio(nullptr, &sound, -1), 2);
    EXPECT_EQ(sound, stereo);
    // The frame's own extraction refuses a channel the file does not have.
    window->editedChannel = 5;
    EXPECT_FALSE(ExtractChannelForEditing(saved, window.get(), nullptr));
    EXPECT_EQ(Doc().sound, stereo);
}

TEST_F(SeparateChannelTest, AnEmptySoundExtractsAndMergesToAnEmptySound)
{
    LCutListAudio empty;
    // A format without audio: the length is 0, but rate and channel count must still come through
    // both steps.
    empty.SetFormat(kRate, 2);
    LCutListAudio channel = empty;
    ASSERT_EQ(ExtractChannelAudio(nullptr, &channel, 1), 0);
    EXPECT_EQ(channel.GetChannels(), 1);
    EXPECT_EQ(channel.GetRate(), kRate);
    LCutListAudio full = empty;
    ASSERT_EQ(MergeEditedChannel(nullptr, {&full, &channel, 1, 0}), 0);
    EXPECT_EQ(full.GetChannels(), 2);
    EXPECT_EQ(full.GetLength(), 0);
}

TEST_F(SeparateChannelTest, ACancelledMergeLeavesTheFullSoundAsItWas)
{
    LCutListAudio mono = stereo;
    ASSERT_EQ(ExtractChannelAudio(nullptr, &mono, 1), 0);
    LCutListAudio full = stereo;
    CountingTask task;
    // Cancels at the first test, before any block is merged. The status is 1 for a cancel, against
    // 2 for refused arguments and 0 for success.
    task.cancelFrom = 1;
    EXPECT_EQ(MergeEditedChannel(&task, {&full, &mono, 1, 0}), 1);
    EXPECT_EQ(full, stereo);
}

} // namespace
