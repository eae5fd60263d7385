// Voice effect presets: chain files assembled byte by byte from the file
// format (never by our writer), read under a shared lock, and applied through
// a real file window over a sox-made sound with its one undo step, its
// bookmark shift, its usage counts, the preview dialog, and the other open
// files.

#include "editor/commands/effects/effect_chain_presets.h"

#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "core/threads/main_thread_handoff.h"
#include "editor/commands/editor_frame.h"
#include "editor/filewindow/file_window.h"
#include "effects/processors/sound_process_multi.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "platform/ui/alert.h"
#include "playback/player/player.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/editor/commands/quiet_editor_frame.h"
#include "tests/editor/filewindow/document_fixture.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pa = platform::audio;

namespace {

// ---- chain files from bytes ----

std::string LE(uint64_t v, int bytes)
{
    // The lowest byte comes first, so LE(11, 4) gives 0B 00 00 00 on a machine of either byte
    // order.
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s.push_back(char(uint8_t(v >> (8 * i))));
    return s;
}

// A chunk is a 12-byte head (2 bytes id, 2 bytes type, 8 bytes data size) followed by the data.
// The size counts the data alone.
std::string Chunk(uint16_t id, uint16_t type, const std::string& data)
{
    return LE(id, 2) + LE(type, 2) + LE(data.size(), 8) + data;
}

// A container is a chunk of type 0 whose data is its child chunks one after another, so its size
// covers their heads too.
std::string Container(uint16_t id, const std::string& children)
{
    return Chunk(id, 0, children);
}

std::string FloatChunk(uint16_t id, float v)
{
    // The bit pattern is copied out and written as an integer: 0.5 is 0x3F000000 and goes out as
    // 00 00 00 3F.
    uint32_t bits;
    memcpy(&bits, &v, 4);
    return Chunk(id, 4, LE(bits, 4));
}

// One Amplify entry (type 1): type chunk, then its container with the base
// header (bypass byte, stored word) and the linear gain.
std::string AmplifyEntry(float gain)
{
    // The id 4096 occurs at two levels: this header is a container inside the entry's own
    // container of the same id. Ids have meaning only within their parent.
    const std::string header =
        Container(4096, Chunk(8192, 1, std::string(1, '\0')) + Chunk(12288, 2, LE(0, 4)));
    return Chunk(8192, 2, LE(1, 4)) + Container(4096, header + FloatChunk(8193, gain));
}

// The fixed part before the first container is 4 + 2 + 4 + 2 = 12 bytes, and the four letters at
// the start are repeated as the trailer. Version and type can be changed to build files the reader
// must refuse.
std::string ChainFile(const std::string& entries, uint16_t version = 1, uint32_t type = 11)
{
    return "lsdf" + LE(version, 2) + LE(type, 4) + LE(1, 2) + Container(0, entries) + "lsdf";
}

// The stream closes on return, so the file is complete before anything reads it.
void Put(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// The largest absolute sample of all channels between two frame positions, end not included.
float Peak(const LCutListAudio& sound, LSoundTime start, LSoundTime end)
{
    LSoundSource s;
    CreateCutListSource(s, sound);
    s->Seek(start);
    const int channels = sound.GetChannels();
    std::vector<float> buffer(size_t(end - start) * size_t(channels));
    s->Read(buffer.data(), end - start);
    float peak = 0;
    for (float v : buffer)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

// The interleaved samples of frames start to end, end not included, for comparing sample by sample
// where a peak would say too little.
std::vector<float> Samples(const LCutListAudio& sound, LSoundTime start, LSoundTime end)
{
    LSoundSource s;
    CreateCutListSource(s, sound);
    s->Seek(start);
    std::vector<float> buffer(size_t(end - start) * size_t(sound.GetChannels()));
    s->Read(buffer.data(), end - start);
    return buffer;
}

// ---- the frame ----

struct HostWindow : LLayoutWindow
{
    void Make(int w, int h)
    {
        ASSERT_TRUE(CreateTopLevelWindow(this, w, h, platform::kStyleTitled, false, nullptr));
        isOpen = true;
    }
    // TearDown normally destroys the window earlier, so this acts only if it is still alive. The
    // call names its class because a destructor cannot dispatch to a derived override.
    ~HostWindow() override
    {
        if (IsAlive())
            LWindow::DestroyWindow();
    }
};

using PresetFrame = QuietEditorFrame;

// Stands in for the editor around a preset: a host window, a frame that lists the open files, and
// recorders for alerts and preview titles. Open adds a file, and Request builds a call that a test
// can adjust before it runs.
class ChainPresets : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        host.Make(900, 700);
        // Joins title and text with a bar so that one string comparison covers both, then presses
        // the first button so that nothing waits for a user.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        // One second of sound, 44100 frames in one channel; the expected lengths and positions
        // below build on it.
        MakeTake(44100, &take);
    }
    void TearDown() override
    {
        // The file windows hang on the host, so they are destroyed first, and the queue is emptied
        // once no window is left to receive a post.
        for (auto& w : windows)
            w->DestroyWindow();
        windows.clear();
        if (host.IsAlive())
            host.DestroyWindow();
        platform::SetAlertPresenter(nullptr);
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        DocumentFixture::TearDown();
    }

    KRFileWindow* Open(const char* name, const LCutListAudio& sound)
    {
        auto w = std::make_unique<KRFileWindow>(host.view.get(), (root_ + "/" + name).c_str(), &sound);
        w->AttachToParent(&host);
        w->SetRect(0, 0, 800, 600);
        w->Create();
        w->isOpen = true;
        // Gives the history a first state to return to. Without it the undo after an effect would
        // have nothing to restore.
        w->Document()->PushUndoState("Load File", true, nullptr);
        w->Document()->modified = 0;
        // The file opened last becomes the active one; a test with several files has to choose
        // again.
        frame.active = w.get();
        if (frame.containers.empty())
            frame.containers.resize(1);
        frame.containers[0].push_back(w.get());
        // The vector owns the window, while the frame holds plain pointers. After the move w is
        // null, so the pointer is returned from the frame.
        windows.push_back(std::move(w));
        return frame.active;
    }

    ChainPresetRequest Request(const std::string& file, const char* name)
    {
        ChainPresetRequest r;
        r.frame = &frame;
        r.owner = host.view.get();
        // The menu command behind the preset; it is the number that must turn up in the list of
        // recent effects.
        r.command = 4433;
        r.name = name;
        r.path = root_ + "/" + file;
        r.title = VocalEffectPreviewTitle(name);
        // No file has this name, so a radio preset adds no ending unless a test supplies a real
        // path.
        r.endingPath = root_ + "/no-ending.wav";
        // Replaces the modal dialog: it notes the title and returns previewAnswer, where false
        // stands for Cancel.
        r.runPreview = [this](EffectChainPreviewDialog& d) {
            previewTitles.push_back(d.title ? d.title : "");
            return previewAnswer;
        };
        return r;
    }

    HostWindow host;
    PresetFrame frame;
    LCutListAudio take;
    std::vector<std::unique_ptr<KRFileWindow>> windows;
    std::vector<std::string> alerts;
    std::vector<std::string> previewTitles;
    bool previewAnswer = true;
};

TEST(ChainPresetTexts, UsageNamesTitlesAndTheRadioForm)
{
    // The usage name is EC plus the file name without folder, extension and spaces, so the two
    // spaces in "Old  Man" vanish as well. The radio form depends on the exact file name,
    // including its case.
    EXPECT_EQ(ChainPresetUsageName("/res/en/presets/CB Radio.ecf"), "ECCBRadio");
    EXPECT_EQ(ChainPresetUsageName("/p/Old  Man.ecf"), "ECOldMan");
    EXPECT_EQ(ChainPresetUsageName("Robot.ecf"), "ECRobot");
    EXPECT_EQ(VocalEffectPreviewTitle("Robot"), "Robot Vocal Effect Preview");
    EXPECT_TRUE(IsRadioChainPreset("/a/CB Radio.ecf"));
    EXPECT_FALSE(IsRadioChainPreset("/a/AM Radio.ecf"));
    EXPECT_FALSE(IsRadioChainPreset("/a/cb radio.ecf"));
}

TEST_F(ChainPresets, OnlyWholeVersionOneChainsAreRead)
{
    const std::string good = ChainFile(AmplifyEntry(0.5f));
    struct Case
    {
        const char* what;
        std::string bytes;
        ChainPresetFile expected;
        // Cutting 10 bytes removes the 4 of the trailer, the 4 of the gain and 2 of the gain's
        // size field. The file without entries is well formed, but an empty chain is refused too.
        size_t count;
    } cases[] = {
        {"one amplify entry", good, ChainPresetFile::kRead, 1},
        {"two entries", ChainFile(AmplifyEntry(0.5f) + AmplifyEntry(2.0f)), ChainPresetFile::kRead, 2},
        {"truncated in the entry", good.substr(0, good.size() - 10), ChainPresetFile::kNotAChain, 0},
        {"trailer missing", good.substr(0, good.size() - 4), ChainPresetFile::kNotAChain, 0},
        {"header only", good.substr(0, 12), ChainPresetFile::kNotAChain, 0},
        {"version 2", ChainFile(AmplifyEntry(0.5f), 2), ChainPresetFile::kNotAChain, 0},
        {"another file type", ChainFile(AmplifyEntry(0.5f), 1, 12), ChainPresetFile::kNotAChain, 0},
        {"no entry", ChainFile(""), ChainPresetFile::kNotAChain, 0},
        {"empty file", "", ChainPresetFile::kNotAChain, 0},
    };
    for (const Case& c : cases) {
        const std::string path = root_ + "/case.ecf";
        Put(path, c.bytes);
        // A new chain for each file, so the count comes from this read alone; a refused file must
        // leave it empty, with no half-read entries.
        KRSoundProcessMulti chain;
        EXPECT_EQ(ReadEffectChainPreset(path.c_str(), &chain), c.expected) << c.what;
        EXPECT_EQ(chain.Count(), c.count) << c.what;
    }
    KRSoundProcessMulti chain;
    EXPECT_EQ(ReadEffectChainPreset((root_ + "/missing.ecf").c_str(), &chain), ChainPresetFile::kCannotOpen);

    // A writer holding an exclusive lock: refused at once, never waited for;
    // readers share.
    const std::string path = root_ + "/locked.ecf";
    Put(path, good);
    // flock ties a lock to one open of the file. This descriptor is separate from the one the
    // reader opens, so the two conflict even inside one process.
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    EXPECT_EQ(ReadEffectChainPreset(path.c_str(), &chain), ChainPresetFile::kCannotOpen);
    ASSERT_EQ(flock(fd, LOCK_UN), 0);
    // With a shared lock held here the same read succeeds, which shows that the reader asks for a
    // shared lock and not an exclusive one.
    ASSERT_EQ(flock(fd, LOCK_SH), 0);
    EXPECT_EQ(ReadEffectChainPreset(path.c_str(), &chain), ChainPresetFile::kRead);
    close(fd);
}

// Without a selection the effect takes the whole file and leaves it selected, 0 to 44100.
TEST_F(ChainPresets, CBRadioWithNothingSelectedProcessesTheWholeFileAsOneUndoStep)
{
    Put(root_ + "/CB Radio.ecf", ChainFile(AmplifyEntry(0.5f)));
    KRFileWindow* w = Open("voice.wav", take);
    KREditDocument& d = *w->Document();
    const float before = Peak(d.sound, 0, 44100);
    // The sound has to be loud enough for the halving to stand out clearly against the static.
    ASSERT_GT(before, 0.5f);
    const uint32_t undo = d.UndoIndex();
    const std::vector<float> original = Samples(d.sound, 0, 44100);

    EXPECT_TRUE(ApplyEffectChainPreset(Request("CB Radio.ecf", "CB Radio")));
    EXPECT_EQ(previewTitles, std::vector<std::string>{"CB Radio Vocal Effect Preview"});
    // The chain's halving with the radio static over it: never more than
    // 4 x 10^-2.5 away, and that far in every block of 8192 frames.
    const std::vector<float> after = Samples(d.sound, 0, 44100);
    ASSERT_EQ(after.size(), original.size());
    double largest = 0;
    for (size_t i = 0; i < after.size(); ++i)
        largest = std::max(largest, std::fabs(double(after[i]) - double(original[i]) / 2));
    // 4 x 10^-2.5 is 0.0126491, rounded up here for the upper bound. The lower bound proves that
    // the static was mixed in at full strength and not merely allowed.
    EXPECT_LE(largest, 0.01264912);
    EXPECT_GT(largest, 0.0126);
    // The length stays because the request's ending path names no file.
    EXPECT_EQ(d.sound.GetLength(), 44100);
    EXPECT_EQ(d.selectionStart, 0);
    EXPECT_EQ(d.selectionEnd, 44100);
    EXPECT_EQ(d.UndoIndex(), undo + 1);
    EXPECT_STREQ(d.Slot(d.UndoIndex()).actionName, "CB Radio Effect");
    // Two counters go up: one for this preset and one shared by all presets.
    EXPECT_EQ(ReadSettingInt("UsageStats", "ECCBRadio", 0), 1);
    EXPECT_EQ(ReadSettingInt("UsageStats", "ECAplyPrst", 0), 1);
    EXPECT_EQ(ReadSettingInt("ContextMenu", "RecentEffect0", 0), 4433);
    EXPECT_TRUE(alerts.empty());

    // Undo brings the original back.
    ASSERT_TRUE(frame.RestoreUndoState(w, -1));
    EXPECT_NEAR(Peak(d.sound, 0, 44100), before, 1e-4);
}

TEST_F(ChainPresets, BadFilesAndACancelledPreviewChangeNothing)
{
    const std::string good = ChainFile(AmplifyEntry(0.5f));
    // Without the last 7 bytes the file lacks its trailer and 3 bytes of the gain.
    Put(root_ + "/Short.ecf", good.substr(0, good.size() - 7));
    Put(root_ + "/Robot.ecf", good);
    KRFileWindow* w = Open("voice.wav", take);
    KREditDocument& d = *w->Document();
    // A selection other than the whole file, so that an effect that selects what it processed
    // would be noticed.
    d.selectionStart = 100;
    d.selectionEnd = 200;
    // Kept to compare the complete sound, since an unchanged length or peak would not prove that
    // nothing was edited.
    const LCutListAudio original = d.sound;
    const uint32_t undo = d.UndoIndex();

    // Truncated: silently ignored.
    EXPECT_FALSE(ApplyEffectChainPreset(Request("Short.ecf", "Short")));
    EXPECT_TRUE(alerts.empty());
    // Missing: the read error.
    EXPECT_FALSE(ApplyEffectChainPreset(Request("Gone.ecf", "Gone")));
    EXPECT_EQ(alerts, std::vector<std::string>{"Read Error|Can not open file to load the effects."});
    EXPECT_TRUE(previewTitles.empty()) << "no preview for a file that was not read";
    // Cancelled in the preview.
    previewAnswer = false;
    EXPECT_FALSE(ApplyEffectChainPreset(Request("Robot.ecf", "Robot")));
    // The one title belongs to Robot; neither of the unreadable files got as far as the preview.
    EXPECT_EQ(previewTitles.size(), 1u);

    EXPECT_TRUE(d.sound == original);
    EXPECT_EQ(d.UndoIndex(), undo);
    EXPECT_EQ(d.selectionStart, 100);
    EXPECT_EQ(d.selectionEnd, 200);
    EXPECT_EQ(ReadSettingInt("UsageStats", "ECAplyPrst", 0), 0);
}

TEST_F(ChainPresets, TheRadioEndingLengthensTheSelectionAndMovesWhatFollows)
{
    // A 0.5 s ending in another rate and channel count: it comes in the
    // document's format.
    const std::string ending = root_ + "/cbradio_end.wav";
    // Half a second at 22050 Hz is 11025 stereo frames, which become 22050 mono frames in the
    // document.
    ASSERT_EQ(
        system(("sox -V1 -n -r 22050 -c 2 -b 16 '" + ending + "' synth 0.5 sine 1000 2>/dev/null").c_str()),
        0);
    // A gain of 1 leaves the level alone, so what changes the length here is the ending.
    Put(root_ + "/CB Radio.ecf", ChainFile(AmplifyEntry(1.0f)));
    Put(root_ + "/Robot.ecf", ChainFile(AmplifyEntry(1.0f)));
    KRFileWindow* w = Open("voice.wav", take);
    KREditDocument& d = *w->Document();
    // One bookmark lies before the selection and one behind it; the ending goes in at frame 22050,
    // so the second alone must move.
    d.AddBookmark("before", 1000);
    d.AddBookmark("after", 30000);
    d.selectionStart = 4410;
    d.selectionEnd = 22050;

    ChainPresetRequest r = Request("CB Radio.ecf", "CB Radio");
    r.endingPath = ending;
    ASSERT_TRUE(ApplyEffectChainPreset(r));
    const LSoundTime added = 22050; // 0.5 s at 44100 Hz
    EXPECT_EQ(d.sound.GetLength(), 44100 + added);
    EXPECT_EQ(d.sound.GetChannels(), 1);
    EXPECT_EQ(d.selectionStart, 4410);
    // The ending becomes part of the selection: 22050 + 22050 = 44100, with the start and the
    // cursor at 4410.
    EXPECT_EQ(d.selectionEnd, 22050 + added);
    EXPECT_EQ(d.cursor, 4410);
    std::vector<LSoundTime> positions;
    for (const BookmarkNode& b : d.bookmarks)
        positions.push_back(b.position);
    // The later bookmark moves from 30000 to 52050.
    EXPECT_EQ(positions, (std::vector<LSoundTime>{1000, 30000 + added}));
    // Regions are moved by the frame, which is told once: from the old selection end, by the added
    // length.
    EXPECT_EQ(frame.regionShifts, (std::vector<std::pair<LSoundTime, int64_t>>{{22050, added}}));

    // Any other preset is the plain chain: no ending.
    r = Request("Robot.ecf", "Robot");
    r.endingPath = ending;
    ASSERT_TRUE(ApplyEffectChainPreset(r));
    // Still 66150 frames, although this request names the same ending file.
    EXPECT_EQ(d.sound.GetLength(), 44100 + added);
    EXPECT_EQ(ReadSettingInt("UsageStats", "ECRobot", 0), 1);
}

TEST_F(ChainPresets, AllOpenFilesGetTheChainWithTheirOwnUndoStep)
{
    Put(root_ + "/Robot.ecf", ChainFile(AmplifyEntry(0.5f)));
    KRFileWindow* a = Open("a.wav", take);
    KRFileWindow* b = Open("b.wav", take);
    KRFileWindow* c = Open("c.wav", take);
    const float before = Peak(take, 0, 44100);
    // Opening left c active. The active file takes the preset's path with preview and named undo
    // step, so the choice decides which names are expected below.
    frame.active = a;
    frame.allFiles = true;
    ASSERT_TRUE(ApplyEffectChainPreset(Request("Robot.ecf", "Robot")));
    EXPECT_STREQ(a->Document()->Slot(a->Document()->UndoIndex()).actionName, "Robot Effect");
    for (KRFileWindow* w : {b, c}) {
        KREditDocument& d = *w->Document();
        // The other files get a general undo name, while the active one carries the preset's.
        EXPECT_STREQ(d.Slot(d.UndoIndex()).actionName, "Apply Effect Chain");
        EXPECT_NEAR(Peak(d.sound, 0, 44100), before / 2, 1e-4);
    }
    EXPECT_NEAR(Peak(a->Document()->sound, 0, 44100), before / 2, 1e-4);
    // The shared counter goes up for each of the three files, the preset's own counter once for
    // the command.
    EXPECT_EQ(ReadSettingInt("UsageStats", "ECAplyPrst", 0), 3);
    EXPECT_EQ(ReadSettingInt("UsageStats", "ECRobot", 0), 1);
}

TEST_F(ChainPresets, ThePreviewDialogWaitsForItsWaveformThenPlaysTheChainOnThePlayer)
{
    // A null output device moved by hand: what the player hands it is tapped.
    constexpr uint32_t kDevice = 30;
    pa::testing::ResetAll();
    pa::Device device;
    device.id = kDevice;
    device.uid = "speakers";
    device.name = "Speakers";
    device.outputChannels = 1;
    // The device layer is given a pointer to this vector, which therefore has to live until the
    // table is taken back at the end.
    std::vector<pa::Device> table = {device};
    pa::testing::SetDeviceTable(&table);
    // With the manual clock the device consumes audio when Pump is called, so the amount heard
    // does not depend on timing.
    pa::testing::SetClock(pa::testing::Clock::kManual);

    Put(root_ + "/Robot.ecf", ChainFile(AmplifyEntry(0.5f)));
    KRFileWindow* w = Open("voice.wav", take);
    const float before = Peak(take, 0, 44100);
    std::string title;
    // Each flag starts at the opposite of its expected value, so a dialog that never opened fails
    // the checks.
    bool playAtFirst = true, playWhenReady = false, reloadShown = true, ready = false, playing = false;
    double heardPeak = 0;
    {
        // The player lives in an inner block and is gone before the device table it plays on is
        // removed.
        LSoundPlayer player;
        ChainPresetRequest r = Request("Robot.ecf", "Robot");
        r.player = &player;
        r.runPreview = nullptr; // the real modal dialog
        // Runs the event loop by hand until the condition holds, because the dialog's work
        // finishes through it. After 20000 rounds with a 500 microsecond sleep, ten seconds or
        // more, it gives up and returns the condition as it stands.
        auto waitFor = [](const std::function<bool()>& done) {
            for (int i = 0; i < 20000 && !done(); ++i) {
                DispatchPendingEvents();
                platform::RunLoop::Step(false);
                if (!done())
                    usleep(500);
            }
            return done();
        };
        // Registered before the preset is applied, since that call stays inside the modal dialog
        // until this handler presses OK.
        rawdialogs::Respond<EffectChainPreviewDialog>([&](EffectChainPreviewDialog& d) {
            title = d.nsWindow ? d.nsWindow->Title() : "";
            // Sampled before the loop has run here, while the waveform is still being made:
            // neither the ready state nor the play button may be on yet.
            playAtFirst = d.PreviewReady() || LControl::Find(d.view.get(), kEffectPlayButtonId)->IsEnabled();
            platform::View* reload = LControl::Find(d.view.get(), kEffectReloadButtonId);
            reloadShown = reload && !reload->IsHidden();
            ready = waitFor([&] { return d.PreviewReady(); });
            playWhenReady = LControl::Find(d.view.get(), kEffectPlayButtonId)->IsEnabled();
            // The play button's command, as its click sends it.
            d.OnCommand(kEffectPlayButtonId, 0);
            playing = player.IsPlaying();
            // Takes 8192 frames in 16 steps of 512. Waiting for 16384 buffered frames before each
            // step keeps the device from running ahead of the player and hearing gaps; if the
            // buffer never fills, the loop ends and the peak check fails.
            for (int done = 0; playing && done < 8192; done += 512) {
                if (!waitFor([&] { return player.output.GetBufferedFrames() >= 16384; }))
                    break;
                pa::testing::Pump(512);
            }
            // The device receives 32-bit integers, so dividing by 2^31 - 1 brings them back to the
            // scale of the float samples. A tap without channels counts as silence.
            const pa::testing::Tap tap = pa::testing::GetTap(kDevice);
            for (int32_t v : tap.channels.empty() ? std::vector<int32_t>() : tap.channels[0])
                heardPeak = std::max(heardPeak, std::fabs(double(v)) / 2147483647.0);
            rawdialogs::Press(d, kCmdOK);
        });
        EXPECT_TRUE(ApplyEffectChainPreset(r));
        EXPECT_FALSE(player.IsPlaying()) << "OK stops the preview";
        // The dialog listens to the player while it is open; afterwards the player is its own
        // listener again.
        EXPECT_EQ(player.listener, static_cast<LSoundPlayerNotify*>(&player)) << "the listener is given back";
    }
    // Taken back while the vector still exists, then the whole audio state is reset for the tests
    // that follow.
    pa::testing::SetDeviceTable(nullptr);
    pa::testing::ResetAll();
    EXPECT_EQ(title, "Robot Vocal Effect Preview");
    EXPECT_FALSE(playAtFirst);
    EXPECT_FALSE(reloadShown);
    EXPECT_TRUE(ready);
    EXPECT_TRUE(playWhenReady);
    EXPECT_TRUE(playing);
    // Half the peak of the take means the device got the chain's output and not the unprocessed
    // sound.
    EXPECT_NEAR(heardPeak, before / 2, 0.01) << "the preview is the processed selection";
    EXPECT_STREQ(w->Document()->Slot(w->Document()->UndoIndex()).actionName, "Robot Effect");
}

} // namespace
