// Channel and sample-rate conversion and Normalize through the main window's
// dispatcher over sox-made files in real caches: positions, bookmarks,
// regions, view and beat marks following a rate change, the confirmation
// texts, failure and cancel bookkeeping, the defaults without a file, Auto
// Normalize's target checked with `sox stat`, the Normalize dialog's
// settings, one undo step per file with every file selected, the lossless
// branch and the Auto Normalize menu.
//
// The Normalize dialog is answered by the window's stand-in for the effect
// commands' dialogs; the conversion task, run by the stand-in for the
// conversion facet's dialogs, can be made to fail or cancel.

#include "app/mainwindow/commands/shown_effect_dialogs.h"
#include "app/mainwindow/editing/shown_conversion_dialogs.h"
#include "app/mainwindow/main_dialog.h"

#include "audio/io/wave/wave_sink.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/lossless_mp3.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "editor/commands/effects/normalize_command.h"
#include "editor/filewindow/file_window.h"
#include "effects/framework/base/effect_dialog.h"
#include "effects/processors/normalize.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/inject.h"
#include "playback/devices/audio_devices.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class ConversionWindow : public MainDialog, public ShownEffectDialogs, public ShownConversionDialogs
{
public:
    // Bases are constructed in declaration order, MainDialog first, so the window, its documents
    // and the effect facet already exist when they are passed to the two dialog bases.
    ConversionWindow()
        : ShownEffectDialogs(*this, *this, effectCommandsFacet),
          ShownConversionDialogs(*this, Documents(), effectCommandsFacet)
    {
        effectCommandsFacet.SetDialogs(this);
        conversionFacet.SetDialogs(this);
    }
    // The two dialog bases are destroyed before MainDialog, which owns the facets. Clearing the
    // pointers here keeps the facets from referring to bases that are already gone.
    ~ConversionWindow() override
    {
        conversionFacet.SetDialogs(nullptr);
        effectCommandsFacet.SetDialogs(nullptr);
    }
    // With forcedStatus negative the real task runs; any other value replaces it and becomes its
    // result.
    int RunConversionTask(const char* title, LCutListAudio* sound, int32_t rate, uint8_t channels) override
    {
        // Noted before the branch, so forced runs are listed too and an empty vector proves that
        // no task was started.
        taskTitles.push_back(title);
        if (forcedStatus >= 0) {
            // A task that got as far as relabelling before it failed.
            sound->SetFormat(rate, channels);
            return forcedStatus;
        }
        return ShownConversionDialogs::RunConversionTask(title, sound, rate, channels);
    }
    // Stands for the user: answer false is a cancel and leaves the settings alone, while true lets
    // edit change them in place before they are accepted.
    bool RunNormalizeDialog(KRFileWindow*, const LCutListAudio& selection,
                            NormalizeSettings* settings) override
    {
        ++dialogs;
        // Kept so that a test can tell which range was offered to the dialog, for instance the
        // whole file when nothing is selected.
        dialogLength = selection.GetLength();
        if (!answer)
            return false;
        if (edit)
            edit(settings);
        return true;
    }

    // -1 lets the conversion run. The tests here use 1 for a cancelled task and 2 for a failed
    // one.
    int forcedStatus = -1;
    std::vector<std::string> taskTitles;
    int dialogs = 0;
    LSoundTime dialogLength = 0;
    bool answer = true;
    // Runs just when the dialog is accepted; while unset, the settings pass through unchanged.
    std::function<void(NormalizeSettings*)> edit;
};

// The marker is returned for a key that was never written, which lets a test tell "not written"
// from any stored value.
std::string Setting(const char* section, const char* key)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, key, "<absent>", text);
    return text;
}

class ConversionCommands : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            // An alert with two or more buttons gives title, text and the first two button titles.
            // With fewer buttons the string ends in the last "|".
            alerts_.push_back(alert.messageText + "|" + alert.informativeText + "|" +
                              (alert.buttons.size() > 1 ? alert.buttons[0] + "|" + alert.buttons[1] : ""));
            // The member is read when the alert appears, so a test can change the answer between
            // two commands.
            alert.Respond(alertAnswer_);
        });
        // The caches are placed in the sandbox folder. The directory is made first and named to
        // the cache code before a test opens its first file.
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
    }
    void TearDown() override
    {
        // The window goes first, and then the loop is stepped until it reports nothing more. Work
        // the window has posted thus runs while the cache folder and the alert presenter are still
        // in place.
        window_.DestroyWindow();
        while (platform::RunLoop::Step(false)) {
        }
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        ShellSandbox::TearDown();
    }
    // "-n" gives sox no input file, so the effects, usually "synth", produce the sound. The
    // expectation is on the exit status, because the command's own messages are discarded.
    std::string Sox(const char* name, const std::string& format, const std::string& effects)
    {
        const std::string path = folder_ + "/" + name;
        EXPECT_EQ(system(("sox -n " + format + " -b 16 '" + path + "' " + effects + " 2>/dev/null").c_str()),
                  0)
            << "sox is missing";
        return path;
    }
    KRFileWindow* Open(const std::string& path)
    {
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        // An opened file becomes the active one, so the active window is the one just made.
        KRFileWindow* w = window_.Documents().GetActiveFileWindow();
        EXPECT_TRUE(IsUsableFileWindow(w));
        return w;
    }
    // The document's sound written as a 16-bit WAV file.
    std::string Save(const KREditDocument* d, const char* name)
    {
        const std::string path = folder_ + "/" + name;
        LSoundSource source;
        CreateCutListSource(source, d->sound);
        LSoundSink sink;
        CreateWaveSink(&sink, path.c_str(), uint32_t(d->sound.GetRate()), d->sound.GetChannels(), 16, false);
        // A buffer of 4096 frames needs that many values per channel: 8192 floats for a stereo
        // sound.
        std::vector<float> buffer(4096 * size_t(d->sound.GetChannels()));
        // Counts frames, not samples. A sound of 44100 frames takes ten full blocks and a last one
        // of 3140.
        for (LSoundTime left = d->sound.GetLength(); left > 0;) {
            const LSoundTime n = std::min<LSoundTime>(left, 4096);
            source->Read(buffer.data(), n);
            sink->Write(buffer.data(), n);
            left -= n;
        }
        // The file has to be complete before its path is returned, since callers hand it straight
        // to sox.
        sink->Finish();
        return path;
    }
    // A field of `sox file -n stat`.
    static double Stat(const std::string& path, const char* field, const std::string& effects = "")
    {
        // sox prints its statistics to the error stream, so that stream is joined to the pipe.
        FILE* pipe = popen(("sox '" + path + "' -n " + effects + " stat 2>&1").c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        char line[256];
        // Stays -1 when the field is not found, a value no amplitude or frequency checked here
        // comes near. The field is compared as a prefix of the line, including the inner spaces of
        // "Rough   frequency".
        double value = -1;
        while (pipe && fgets(line, sizeof line, pipe))
            if (strncmp(line, field, strlen(field)) == 0)
                if (const char* colon = strchr(line, ':'))
                    value = atof(colon + 1);
        if (pipe)
            pclose(pipe);
        return value;
    }

    ConversionWindow window_;
    std::vector<std::string> alerts_;
    int alertAnswer_ = platform::kAlertFirstButton;
};

TEST_F(ConversionCommands, HalvingTheRateKeepsEveryPositionAtItsTime)
{
    KRFileWindow* w = Open(Sox("a.wav", "-r 44100 -c 2", "synth 2 sine 1000 vol 0.5"));
    KREditDocument* d = w->Document();
    // The arguments are start, end and cursor. At half the rate they must become 11025, 33075 and
    // 22050, so each stays at its time in seconds.
    window_.SetActiveSelection(w, 22050, 66150, 44100);
    d->AddBookmark("b", 44100);
    RegionNode region;
    region.fileName = "a.wav";
    region.rate = 44100;
    region.start = 22051; // the frames are remade from the stored times
    region.end = 44101;
    // The stored times decide: 500 ms at 22050 Hz is frame 11025 and 1000 ms is frame 22050. The
    // odd frame numbers above are deliberately one off, so halving them could not be told apart
    // from the rule without these exact values.
    region.startMilliseconds = 500;
    region.endMilliseconds = 1000;
    window_.filesFacet.project.regions.push_back(region);
    // The same region under another file name. It must keep its frame 22051, since the conversion
    // concerns a.wav.
    RegionNode other = region;
    other.fileName = "b.wav";
    window_.filesFacet.project.regions.push_back(other);
    // The view runs from 0.2 s to 2 s, the end of the sound; at the new rate that is 4410 to
    // 44100.
    w->SetVisibleRange(8820, 88200, kSourceOther, false);
    w->mainView.beatMarks = {44100, 66150};
    const uint32_t undo = d->UndoIndex();

    ASSERT_TRUE(window_.conversionFacet.ConvertSampleRate(22050, true));
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0],
              "Confirm Sample Rate Conversion|Would you like to reduce the sample rate of 'a.wav' to "
              "22050 samples per second? This could result in a loss of quality as samples will be "
              "discarded in the conversion.|Convert to 22050|Cancel");
    EXPECT_EQ(d->sound.GetRate(), 22050);
    EXPECT_EQ(d->sound.GetChannels(), 2);
    // Two seconds are 88200 frames before and 44100 after.
    EXPECT_EQ(d->sound.GetLength(), 44100);
    EXPECT_EQ(d->cursor, 22050);
    EXPECT_EQ(d->selectionStart, 11025);
    EXPECT_EQ(d->selectionEnd, 33075);
    EXPECT_EQ(d->bookmarks.front().position, 22050);
    EXPECT_EQ(window_.filesFacet.project.regions.front().start, 11025);
    EXPECT_EQ(window_.filesFacet.project.regions.front().end, 22050);
    EXPECT_EQ(window_.filesFacet.project.regions.front().rate, 22050u);
    EXPECT_EQ(window_.filesFacet.project.regions.back().start, 22051) << "another file's region stays";
    EXPECT_EQ(d->viewStart, 4410);
    EXPECT_EQ(d->viewEnd, 44100);
    EXPECT_EQ(w->mainView.beatMarks, (std::vector<LSoundTime>{22050, 33075}));
    // The sound, positions, regions and marks all change in one undo step.
    EXPECT_EQ(d->UndoIndex(), undo + 1);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Convert Sample Rate");
    EXPECT_EQ(Setting("UsageStats", "ConvSmpRat"), "1");
    // The audio was rendered anew at the new rate: the tone is still 1 kHz
    // (sox estimates the frequency of one channel).
    const std::string out = Save(d, "a22.wav");
    // Merely relabelling the old samples would play them at half speed and give about 500 Hz. The
    // tolerance is wide because sox gives a rough estimate.
    EXPECT_NEAR(Stat(out, "Rough   frequency", "remix 1"), 1000, 30);
    EXPECT_NEAR(Stat(out, "Maximum amplitude"), 0.5, 0.01);

    // Up again: the other question, and the same rate asks nothing.
    alerts_.clear();
    ASSERT_TRUE(window_.conversionFacet.ConvertSampleRate(44100, true));
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(
        alerts_[0],
        "Confirm Sample Rate Conversion|Would you like to increase the sample rate of 'a.wav' to 44100 "
        "samples per second? Note that the increased sample rate will not improve the quality of the "
        "existing audio, but audio added after the conversion will be able to take advantage of the higher "
        "sample rate.|Convert to 44100|Cancel");
    // The way up doubles the position again, from 22050 to 44100.
    EXPECT_EQ(d->cursor, 44100);
    const uint32_t after = d->UndoIndex();
    // Asking for the present rate succeeds without doing anything: no question and no new undo
    // step.
    ASSERT_TRUE(window_.conversionFacet.ConvertSampleRate(44100, true));
    EXPECT_EQ(d->UndoIndex(), after) << "no undo point for the same rate";
    EXPECT_EQ(alerts_.size(), 1u);
}

TEST_F(ConversionCommands, DeclinedFailedAndCancelledConversionsLeaveTheDocument)
{
    KRFileWindow* w = Open(Sox("f.wav", "-r 44100 -c 1", "synth 1 sine 440 vol 0.5"));
    KREditDocument* d = w->Document();
    window_.SetActiveSelection(w, 100, 200, 150);
    // A copy of the cut list, compared as a whole after each attempt, so a changed rate or channel
    // count would show as well as changed audio.
    const LCutListAudio before = d->sound;
    const uint32_t undo = d->UndoIndex();
    struct Case
    {
        const char* name;
        int answer;
        int status;
        const char* lastFailed;
    } cases[] = {
        {"declined", platform::kAlertFirstButton + 1, -1, "<absent>"},
        {"cancelled", platform::kAlertFirstButton, 1, "<absent>"},
        {"failed", platform::kAlertFirstButton, 2, "ConvSmpRat"},
    };
    // The order of the rows matters. The failed one comes last because it writes "LastFailed", and
    // the two before it expect that setting to be absent.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alertAnswer_ = c.answer;
        // The declined row leaves the real task enabled, so the document stays unchanged there
        // just because the question is answered before any work begins.
        window_.forcedStatus = c.status;
        EXPECT_FALSE(window_.conversionFacet.ConvertSampleRate(8000, true));
        EXPECT_TRUE(d->sound == before);
        EXPECT_EQ(d->cursor, 150);
        EXPECT_EQ(d->UndoIndex(), undo);
        EXPECT_EQ(Setting("UsageStats", "LastFailed"), c.lastFailed);
    }
    EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "ConversionFailed");
    // The usage counter stays unwritten, as none of the three attempts succeeded.
    EXPECT_EQ(Setting("UsageStats", "ConvSmpRat"), "<absent>");

    // A failed channel conversion puts the channel count back.
    window_.forcedStatus = 2;
    // The file is mono and the forced task labels it stereo before failing, so the equality below
    // again depends on the restore.
    EXPECT_FALSE(window_.conversionFacet.ConvertChannels(2));
    EXPECT_TRUE(d->sound == before);
    EXPECT_EQ(d->UndoIndex(), undo);
    EXPECT_EQ(Setting("UsageStats", "ConvChan2"), "<absent>");
}

TEST_F(ConversionCommands, ChannelCommandsAndTheToggle)
{
    KRFileWindow* w = Open(Sox("m.wav", "-r 22050 -c 1", "synth 1 sine 440 vol 0.5"));
    KREditDocument* d = w->Document();
    const uint32_t undo = d->UndoIndex();
    // Here 1017 makes the file stereo and 1016, further down, makes it mono.
    window_.OnCommand(1017, 0);
    EXPECT_EQ(d->sound.GetChannels(), 2);
    EXPECT_EQ(d->sound.GetRate(), 22050);
    // The length counts frames, so a second channel does not change it.
    EXPECT_EQ(d->sound.GetLength(), 22050);
    EXPECT_EQ(d->UndoIndex(), undo + 1);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Convert Channels");
    EXPECT_EQ(Setting("UsageStats", "ConvChan2"), "1");
    EXPECT_NEAR(Stat(Save(d, "m2.wav"), "Maximum amplitude"), 0.5, 0.01);
    window_.OnCommand(1017, 0);
    EXPECT_EQ(d->UndoIndex(), undo + 1) << "already stereo: no undo point";
    // -1 stands for "the other one": stereo becomes mono and, on the next call, mono becomes
    // stereo.
    ASSERT_TRUE(window_.conversionFacet.ConvertChannels(-1));
    EXPECT_EQ(d->sound.GetChannels(), 1);
    ASSERT_TRUE(window_.conversionFacet.ConvertChannels(-1));
    EXPECT_EQ(d->sound.GetChannels(), 2);
    window_.OnCommand(1016, 0);
    EXPECT_EQ(d->sound.GetChannels(), 1);
    // Four changes count: to stereo, two toggles and back to mono. The repeated 1017 does not.
    EXPECT_EQ(d->UndoIndex(), undo + 4);
    // Undo brings the stereo sound back.
    window_.OnCommand(9401, 0);
    EXPECT_EQ(d->sound.GetChannels(), 2);
}

TEST_F(ConversionCommands, WithoutAFileTheDefaultsChange)
{
    WriteSettingInt("Settings", "DefaultChannels", 2);
    ASSERT_TRUE(window_.conversionFacet.ConvertChannels(-1));
    EXPECT_EQ(ReadSettingInt("Settings", "DefaultChannels", 0), 1);
    ASSERT_TRUE(window_.conversionFacet.ConvertChannels(-1));
    EXPECT_EQ(ReadSettingInt("Settings", "DefaultChannels", 0), 2);
    // A count above two also toggles to mono: 6 becomes 1, just as 2 does.
    WriteSettingInt("Settings", "DefaultChannels", 6);
    ASSERT_TRUE(window_.conversionFacet.ConvertChannels(-1));
    EXPECT_EQ(ReadSettingInt("Settings", "DefaultChannels", 0), 1);
    // Two of the three toggles ended in mono, from 2 and from 6 channels. Changes to the defaults
    // are counted like those to a file.
    EXPECT_EQ(Setting("UsageStats", "ConvChan1"), "2");
    ASSERT_TRUE(window_.conversionFacet.ConvertSampleRate(32000, true));
    EXPECT_EQ(ReadSettingInt("Settings", "DefaultSampleRate", 0), 32000);
    EXPECT_TRUE(alerts_.empty());
    // No document is open, so there is no sound to render and no task is started.
    EXPECT_TRUE(window_.taskTitles.empty());
}

TEST_F(ConversionCommands, AnEmptyDocumentOnlyChangesItsFormat)
{
    // Trimming to zero length leaves a file with a format but no frames.
    KRFileWindow* w = Open(Sox("e.wav", "-r 44100 -c 1", "trim 0 0"));
    KREditDocument* d = w->Document();
    ASSERT_EQ(d->sound.GetLength(), 0);
    alerts_.clear(); // the open tells that the file has no audio
    ASSERT_TRUE(window_.conversionFacet.ConvertSampleRate(8000, true));
    EXPECT_TRUE(alerts_.empty()) << "nothing to lose: no question";
    // The rate changes as a label alone, and the length stays zero.
    EXPECT_EQ(d->sound.GetRate(), 8000);
    EXPECT_EQ(d->sound.GetLength(), 0);
}

TEST_F(ConversionCommands, SavingConformsTheFileToTheEncodersFormat)
{
    KRFileWindow* w = Open(Sox("s.wav", "-r 44100 -c 1", "synth 0.5 sine 440 vol 0.5"));
    KREditDocument* d = w->Document();
    WriteSettingInt("OggEncoder", "Channels", 2);
    // The result tells whether the sound was changed. The encoder is set to two channels and the
    // file is mono, so it becomes stereo.
    EXPECT_TRUE(window_.conversionFacet.ConformToSaveFormat("/x/out.ogg", &d->sound));
    EXPECT_EQ(d->sound.GetChannels(), 2);
    // The extension is what differs from the call above: for a WAV path the encoder setting is not
    // applied.
    EXPECT_FALSE(window_.conversionFacet.ConformToSaveFormat("/x/out.wav", &d->sound));
    EXPECT_EQ(d->sound.GetChannels(), 2);

    // The cache for a save: the sound itself is rendered in the save's format.
    LCutListAudio copy = d->sound;
    WriteSettingInt("OggEncoder", "Channels", 1);
    // The document is stereo by now and the encoder asks for one channel. The conversion lands in
    // the copy passed in, so the document keeps its two channels while its save is mono.
    EXPECT_EQ(window_.conversionFacet.BuildSoundCacheForSave("/x/out.ogg", w, &copy, nullptr), 0);
    EXPECT_EQ(copy.GetChannels(), 1);
    // The channel count alone changes, so the number of frames is the same.
    EXPECT_EQ(copy.GetLength(), d->sound.GetLength());
    EXPECT_EQ(d->sound.GetChannels(), 2);
}

TEST_F(ConversionCommands, AutoNormalizeBringsAMinus12DbSineToFullScaleWithoutADialog)
{
    KRFileWindow* w = Open(Sox("n.wav", "-r 44100 -c 1", "synth 2 sine 1000 gain -12"));
    KREditDocument* d = w->Document();
    const std::string in = Save(d, "n_in.wav");
    // A gain of -12 dB scales by 10 to the power of -12/20, about 0.251. Checking the input first
    // makes the result below mean something.
    ASSERT_NEAR(Stat(in, "Maximum amplitude"), 0.251, 0.002);
    const uint32_t undo = d->UndoIndex();
    // Stored before the command, which takes its method from here instead of asking.
    WriteSettingInt("AutoNormalize", "iMethod", 0);

    window_.OnCommand(4437, 0);
    EXPECT_EQ(window_.dialogs, 0);
    EXPECT_EQ(d->UndoIndex(), undo + 1);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Normalize");
    EXPECT_EQ(d->sound.GetLength(), 88200);
    EXPECT_EQ(Setting("UsageStats", "Normalize"), "1");
    // The command also enters itself at the front of the recent effects.
    EXPECT_EQ(ReadSettingInt("ContextMenu", "RecentEffect0", 0), 4437);
    EXPECT_EQ(Setting("Settings", "NormalizeTargetPeak"), "<absent>") << "Auto Normalize writes no settings";
    const std::string out = Save(d, "n_out.wav");
    EXPECT_NEAR(Stat(out, "Maximum amplitude"), 1.000, 0.001);

    // Undo must bring back the quiet sound itself and not just the label of the step, so the level
    // is measured again.
    window_.OnCommand(9401, 0);
    EXPECT_NEAR(Stat(Save(d, "n_back.wav"), "Maximum amplitude"), 0.251, 0.002);
}

TEST_F(ConversionCommands, TheNormalizeDialogsSettingsAreWrittenOnOkOnly)
{
    KRFileWindow* w = Open(Sox("d.wav", "-r 44100 -c 1", "synth 1 sine 500 vol 0.25"));
    KREditDocument* d = w->Document();
    // An empty selection at the start of the file.
    window_.SetActiveSelection(w, 0, 0, 0);
    const LCutListAudio before = d->sound;
    const uint32_t undo = d->UndoIndex();

    // The cancelled dialog comes first, while the settings are still unwritten, so their absence
    // can be checked.
    window_.answer = false;
    window_.OnCommand(4002, 0);
    EXPECT_EQ(window_.dialogs, 1);
    EXPECT_EQ(window_.dialogLength, 44100) << "no selection: the whole file";
    EXPECT_TRUE(d->sound == before);
    EXPECT_EQ(d->UndoIndex(), undo);
    EXPECT_EQ(Setting("Settings", "NormalizeTargetPeak"), "<absent>");

    window_.answer = true;
    window_.edit = [](NormalizeSettings* s) {
        s->target = 0.5f;
        s->method = 0;
        s->preset = 3;
        s->percentile = 90.0f;
    };
    window_.OnCommand(4800, 0);
    EXPECT_EQ(window_.dialogs, 2);
    EXPECT_EQ(Setting("Settings", "NormalizeTargetPeak"), "0.50000000");
    EXPECT_EQ(Setting("Settings", "NormalizePercentile"), "90.00000000");
    EXPECT_EQ(ReadSettingInt("Settings", "NormalizeMethod", -1), 0);
    EXPECT_EQ(ReadSettingInt("Settings", "NormalizePreset", -1), 3);
    EXPECT_EQ(d->UndoIndex(), undo + 1);
    // The dialog was opened through 4800, but the recent effects remember 4002.
    EXPECT_EQ(ReadSettingInt("ContextMenu", "RecentEffect0", 0), 4002);
    // The tone had a peak of 0.25, so the target of 0.5 took effect and not full scale.
    EXPECT_NEAR(Stat(Save(d, "d_out.wav"), "Maximum amplitude"), 0.5, 0.001);
}

TEST_F(ConversionCommands, WithEveryFileSelectedEachFileGetsItsOwnUndoStep)
{
    KRFileWindow* a = Open(Sox("1.wav", "-r 44100 -c 1", "synth 1 sine 300 vol 0.2"));
    KRFileWindow* b = Open(Sox("2.wav", "-r 44100 -c 1", "synth 1 sine 400 vol 0.4"));
    // Three different levels and one stereo file: a gain worked out for one file and used for all
    // would miss full scale in the others.
    KRFileWindow* c = Open(Sox("3.wav", "-r 44100 -c 2", "synth 1 sine 500 vol 0.1"));
    // The steps are compared relative to this index, which the next two lines show to be the same
    // for all three files after loading.
    const uint32_t loaded = a->Document()->UndoIndex();
    ASSERT_EQ(b->Document()->UndoIndex(), loaded);
    ASSERT_EQ(c->Document()->UndoIndex(), loaded);
    window_.frameFacet.allFilesSelected = true;
    window_.OnCommand(4437, 0);
    int i = 0;
    for (KRFileWindow* w : {a, b, c}) {
        SCOPED_TRACE(i);
        KREditDocument* d = w->Document();
        EXPECT_EQ(d->UndoIndex(), loaded + 1);
        EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Normalize");
        // The running number keeps the three saved files apart.
        EXPECT_NEAR(Stat(Save(d, (std::to_string(i++) + "_all.wav").c_str()), "Maximum amplitude"), 1.0,
                    0.001);
    }
    // One command, but counted once per file.
    EXPECT_EQ(Setting("UsageStats", "Normalize"), "3");

    // Off: only the active file.
    window_.frameFacet.allFilesSelected = false;
    window_.OnCommand(4437, 0);
    // The file opened last is the active one, so it gets a second step while the first file stays
    // at one.
    EXPECT_EQ(c->Document()->UndoIndex(), loaded + 2);
    EXPECT_EQ(a->Document()->UndoIndex(), loaded + 1);
}

TEST_F(ConversionCommands, LosslessSoundsChangeOnlyTheirGain)
{
    KRFileWindow* w = Open(Sox("l.wav", "-r 44100 -c 1", "synth 1 sine 600 gain -12"));
    KREditDocument* d = w->Document();
    const LCutListSegment first = d->sound.GetSegments().front();
    // Puts the file's own data beside the cache under the segment's id, so that the segment can
    // count as lossless.
    CopyLosslessSideFile(first.id, (folder_ + "/l.wav").c_str());
    LMP3LosslessContext context;
    context.SetLossless(true);
    d->sound.SetContext(&context);
    // Guards the setup: without lossless segments the command would take the ordinary rendering
    // path, and the checks below would test something else.
    ASSERT_TRUE(d->sound.HasLosslessSegments());
    const LSoundTime length = d->sound.GetLength();

    window_.OnCommand(4437, 0);
    EXPECT_EQ(d->sound.GetLength(), length);
    // The selection covers the whole sound after the command.
    EXPECT_EQ(d->selectionEnd, length);
    ASSERT_EQ(d->sound.SegmentCount(), 1u);
    EXPECT_EQ(d->sound.GetSegments().front().id, first.id) << "the frames stay those of the file";
    // The tone peaks at about 0.2512, so full scale needs a factor of about 3.98, stored on the
    // segment without rendering new frames.
    EXPECT_NEAR(d->sound.GetSegments().front().gain, 1.0 / 0.2512, 0.02);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Normalize");
    // The document lives until the window is destroyed in TearDown, but the context is a local of
    // this test, so the sound must let go of it here.
    d->sound.SetContext(nullptr);
}

TEST_F(ConversionCommands, TheAutoNormalizeMenuInBothForms)
{
    // Turns the menu into one string per entry: id and title, then "off" for a disabled entry and
    // "checked" for a ticked one. Id 0 is a separator and becomes "-".
    auto Entries = [&](bool fromSuggestion) {
        window_.conversionFacet.ShowAutoNormalizeMenu(fromSuggestion);
        std::vector<std::string> out;
        for (const auto& item : window_.conversionFacet.autoNormalizeMenu)
            out.push_back(item.id == 0 ? "-"
                                       : std::to_string(item.id) + " " + item.title +
                                             (item.enabled ? "" : " off") + (item.checked ? " checked" : ""));
        // Emptied so that the next call starts from a clean menu.
        window_.conversionFacet.autoNormalizeMenu.clear();
        return out;
    };
    Open(Sox("m.wav", "-r 44100 -c 1", "synth 0.2 sine 600"));
    EXPECT_EQ(Entries(false),
              (std::vector<std::string>{"4437 Auto Normalize", "4438 Auto Normalize Settings...",
                                        "4002 Normalize...", "-", "4440 Ignore (Hide) Automatic Normalize off",
                                        "4441 Enable Automatic Normalize Detection checked"}));
    WriteSettingString(kSettingsCurrentUser, "AutoNormalize", "bEnabled", "0");
    // Turning detection off removes the check mark and leaves the title as it is.
    EXPECT_EQ(Entries(false).back(), "4441 Enable Automatic Normalize Detection");
    // The other form changes titles and order, adds Amplify and has no check marks. It still reads
    // "Disable" although detection is off at this point.
    EXPECT_EQ(Entries(true),
              (std::vector<std::string>{"4437 Auto Normalize", "4800 Normalize...", "4801 Amplify...", "-",
                                        "4440 Ignore Normalize", "4441 Disable Auto Normalize Detection",
                                        "4438 Settings..."}));
}

TEST_F(ConversionCommands, EveryFormatChangeProbesTheRecordDeviceAgain)
{
    namespace pa = platform::audio;
    // Device state is shared by the whole process, so the test starts by dropping what others may
    // have left.
    pa::testing::ResetAll();
    pa::Device mic;
    mic.id = 60;
    mic.uid = "mic";
    mic.name = "Mic";
    // One input buffer with a single channel makes this a mono device.
    mic.inputBuffers.push_back({1, {}});
    std::vector<pa::Device> table = {mic};
    // Hands over the address of a local vector, so the pointer is withdrawn at the end of the
    // test, before the vector goes.
    pa::testing::SetDeviceTable(&table);
    WriteSettingString(kSettingsCurrentUser, "Settings", "RecordDevice", "mic");
    // Beyond the range of the int8_t that holds a device volume, to reach the clamp checked below.
    WriteSettingInt("Settings", "RecordVolume", 200);

    KRFileWindow* w = Open(Sox("r.wav", "-r 44100 -c 2", "synth 0.5 sine 440 vol 0.5"));
    ASSERT_TRUE(window_.conversionFacet.ConvertSampleRate(22050, false));
    EXPECT_EQ(w->recordProbeState, 0) << "a window never probed is left alone";

    // Marks the window as probed; from here on a format change has something to renew.
    w->recordProbeState = 2;
    ASSERT_TRUE(window_.conversionFacet.ConvertSampleRate(32000, false));
    EXPECT_EQ(w->recordProbeState, 3) << "the mono device cannot give two channels";
    EXPECT_EQ(w->recordProbeRate, 32000);
    // The file is stereo, but the probe reports the one channel the device has. That mismatch goes
    // with state 3.
    EXPECT_EQ(w->recordProbeChannels, 1);
    const LSoundRecordDevice device{0, 0, 0};
    int8_t volume = 0;
    GetRecordDeviceVolume(&volume, &device);
    EXPECT_EQ(volume, 127) << "200 is clamped";

    // Now the file is mono as well, so the probe fits and the state returns to 2.
    ASSERT_TRUE(window_.conversionFacet.ConvertChannels(1));
    EXPECT_EQ(w->recordProbeState, 2);
    EXPECT_EQ(w->recordProbeChannels, 1);
    // Lets posted work finish while the test device is still in the table.
    while (platform::RunLoop::Step(false)) {
    }
    // The device volumes are the process's: later recorder tests would hear +127 dB.
    const int8_t unity = 0;
    SetRecordDeviceVolume(&device, &unity);
    pa::testing::SetDeviceTable(nullptr);
    pa::testing::ResetAll();
}

// Cancels once the status names the file.
class CancelAtFile : public LNullTaskContext
{
public:
    explicit CancelAtFile(const char* text) : text_(text) {}
    bool IsCancelled() override { return cancelled_; }
    void SetStatusText(const char* text, int line) override
    {
        if (line == 0 && strncmp(text, "Applying to ", 12) == 0) {
            texts.push_back(text);
            // Or-ing keeps the cancel in force: a later text that does not match cannot take it
            // back.
            cancelled_ |= texts.back() == text_;
        }
    }
    std::vector<std::string> texts;

private:
    std::string text_;
    bool cancelled_ = false;
};

TEST_F(ConversionCommands, TheAllFilesRunStopsAtACancelKeepingTheFilesBefore)
{
    KRFileWindow* a = Open(Sox("1.wav", "-r 44100 -c 1", "synth 1 sine 300 vol 0.2"));
    KRFileWindow* b = Open(Sox("2.wav", "-r 44100 -c 1", "synth 1 sine 400 vol 0.4"));
    KRFileWindow* c = Open(Sox("3.wav", "-r 44100 -c 1", "synth 1 sine 500 vol 0.1"));
    const uint32_t loaded = a->Document()->UndoIndex();
    NormalizeAllFilesRequest request;
    request.frame = &window_;
    // Marks the third file as handled already, so the run should touch the first two at most.
    request.done = c;
    AutoNormalizeTarget(0, &request.settings);

    CancelAtFile off("none");
    // Refused before any file is named: the result is 2 and no status text appears.
    EXPECT_EQ(NormalizeAllFiles(&off, request), 2) << "the all-files mode is off";
    EXPECT_TRUE(off.texts.empty());

    window_.frameFacet.allFilesSelected = true;
    CancelAtFile task("Applying to 2.wav");
    // The result 1 stands for the cancel, which is raised when the second file is announced and
    // before its step is complete.
    EXPECT_EQ(NormalizeAllFiles(&task, request), 1);
    EXPECT_EQ(task.texts, (std::vector<std::string>{"Applying to 1.wav", "Applying to 2.wav"}));
    // The first file was finished before the cancel and keeps its undo step; nothing is rolled
    // back.
    EXPECT_EQ(a->Document()->UndoIndex(), loaded + 1);
    EXPECT_NEAR(Stat(Save(a->Document(), "1n.wav"), "Maximum amplitude"), 1.0, 0.001);
    EXPECT_EQ(b->Document()->UndoIndex(), loaded);
    // The second file is measured as well, since an unchanged undo index alone would not show that
    // its samples are untouched.
    EXPECT_NEAR(Stat(Save(b->Document(), "2n.wav"), "Maximum amplitude"), 0.4, 0.001);
    EXPECT_EQ(c->Document()->UndoIndex(), loaded) << "the window already done is passed over";
    EXPECT_EQ(window_.Documents().GetCloseState(), 0);
    EXPECT_EQ(window_.creationFacet.listUseCount, 0u) << "the list is released on the cancel";
}

TEST_F(ConversionCommands, ANewFileWindowIsShownAndNormalized)
{
    KRFileWindow* source = Open(Sox("src.wav", "-r 44100 -c 1", "synth 1 sine 300 vol 0.25"));
    // The new window is built from the source's sound, which makes the last check of this test
    // necessary: the source must not get louder with it.
    auto fresh = std::make_unique<KRFileWindow>(nullptr, "new.wav", &source->Document()->sound);
    // Taken before the move, since the unique_ptr is empty afterwards and the window still has to
    // be looked at.
    KRFileWindow* raw = fresh.get();
    ASSERT_TRUE(window_.frameFacet.ShowNewFileWindow(std::move(fresh)));
    EXPECT_EQ(window_.Documents().GetActiveFileWindow(), raw);
    // Showing the window normalizes it without asking for settings.
    EXPECT_EQ(window_.dialogs, 0);
    EXPECT_STREQ(raw->Document()->Slot(raw->Document()->UndoIndex()).actionName, "Normalize");
    EXPECT_NEAR(Stat(Save(raw->Document(), "new_out.wav"), "Maximum amplitude"), 1.0, 0.001);
    EXPECT_NEAR(Stat(Save(source->Document(), "src_out.wav"), "Maximum amplitude"), 0.25, 0.001);
}

TEST_F(ConversionCommands, StereoPanOffersTheConversionOfAMonoFile)
{
    KRFileWindow* w = Open(Sox("p.wav", "-r 44100 -c 1", "synth 0.5 sine 440 vol 0.5"));
    // The first button accepts the offered conversion to stereo.
    alertAnswer_ = platform::kAlertFirstButton;
    // After the conversion the Stereo Pan dialog itself opens: cancel it once it is up.
    auto cancelled = std::make_shared<int>(0);
    std::shared_ptr<std::function<void()>> watch = std::make_shared<std::function<void()>>();
    // The function captures itself weakly, because a strong pointer stored inside it would form a
    // cycle and never be freed. The posted tasks hold the strong copies that keep it alive.
    std::weak_ptr<std::function<void()>> weak = watch;
    *watch = [cancelled, weak] {
        // There may be no modal window yet, or one without content; either way the search simply
        // runs again.
        platform::Window* modal = platform::Application::Shared().ModalWindow();
        LWindow* bound = modal && modal->ContentView() ? GetBoundWindow(modal->ContentView()) : nullptr;
        // The cast picks out an effect dialog among other modal windows, and the created flag
        // makes sure it is fully set up before it receives a command.
        if (auto* dialog = dynamic_cast<KREffectDialog*>(bound); dialog && dialog->created) {
            ++*cancelled;
            dialog->OnCommand(kCmdCancel, 0);
            // Leaving without posting again ends the watch, so the dialog is cancelled once.
            return;
        }
        // Posts itself again, so it gets a turn each time the loop comes round until the dialog is
        // there.
        if (auto again = weak.lock())
            platform::RunLoop::Post([again] { (*again)(); });
    };
    // Must be posted before the command, because the command does not return until the dialog it
    // opens has been closed.
    platform::RunLoop::Post([watch] { (*watch)(); });
    window_.OnCommand(4023, 0);
    EXPECT_EQ(*cancelled, 1) << "the pan dialog opened over the converted file";
    EXPECT_EQ(w->Document()->sound.GetChannels(), 2);
    // The last step is the conversion: cancelling the pan dialog adds no step of its own and does
    // not take the stereo sound back.
    EXPECT_STREQ(w->Document()->Slot(w->Document()->UndoIndex()).actionName, "Convert Channels");
}

} // namespace
