// New File through a stand-in main window: the default format, untitled
// names, the format dialog and its refusals, the audio clipboard ring and
// the converting paste. Settings and caches live in a temporary folder;
// message boxes and the dialog are answered by a script.

#include "editor/files/file_command_host.h"
#include "editor/files/new_file.h"
#include "audio/storage/storage_fixture.h"
#include "core/settings/settings_store.h"
#include "core/text/string_long.h"
#include "core/threads/task_context.h"
#include "editor/commands/clipboard/audio_clipboard.h"
#include "editor/filewindow/file_window.h"
#include "platform/ui/alert.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/headless/inject.h"
#include "tests/editor/files/commands_test_helper.h"
#include "tests/editor/files/file_command_host_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

using cmdtest::Setting;

// The main window as New File sees it: containers of windows, a project.
class NewFileHost : public StandInFileHost
{
public:
    bool ShowLoadedDocument(const KREditDocumentPtr&, bool, bool) override { return false; }
    KRFileWindow* FindWindowByFileName(const char* name) override
    {
        for (auto& c : containers)
            for (auto& w : c)
                if (strcasecmp(w->Document()->path.c_str(), name) == 0)
                    return w.get();
        return nullptr;
    }
    bool IsDocumentAreaHidden() override { return hidden; }
    void ShowDocumentArea() override { hidden = false; }
    bool AddNewFileWindow(std::unique_ptr<KRFileWindow> window, bool newContainer) override
    {
        projectDocuments.push_back(window->Document()->path);
        return StandInFileHost::AddNewFileWindow(std::move(window), newContainer);
    }
    void UpdateFileDependentViews(bool) override { ++viewUpdates; }

    std::vector<std::string> projectDocuments;
    bool hidden = false;
    int viewUpdates = 0;
};

class NewFile : public StorageFixture
{
protected:
    void SetUp() override
    {
        StorageFixture::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        SetUntitledCounter(0);
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            const int answer = answers_.empty() ? 1 : answers_.front();
            if (!answers_.empty())
                answers_.pop_front();
            alert.Respond(platform::kAlertFirstButton + answer - 1);
        });
    }
    void TearDown() override
    {
        platform::SetAlertPresenter(nullptr);
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        EXPECT_TRUE(platform::Application::Shared().Windows().empty()) << "a dialog was left open";
        StorageFixture::TearDown();
    }

    static void Set(const char* section, const char* name, const char* value)
    {
        WriteSettingString(kSettingsCurrentUser, section, name, value);
    }

    NewFileHost host_;
    std::vector<std::string> alerts_;
    std::deque<int> answers_;
};

TEST_F(NewFile, DefaultFormatFromTheSettings)
{
    struct Case
    {
        const char* rate; // null: unset
        const char* channels;
        int32_t expectedRate;
        int expectedChannels;
    } cases[] = {
        {nullptr, nullptr, 44100, 2},
        {"22050", "1", 22050, 1},
        {"7000", "2", 7000, 2},
        {"192000", "8", 192000, 8},
        // Values no document can have fall back to the defaults.
        {"5000", "0", 44100, 2},
        {"192001", "9", 44100, 2},
        {"fast", "-1", 44100, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate ? c.rate : "unset");
        WriteSettingString(kSettingsCurrentUser, "Settings", "DefaultSampleRate", c.rate ? c.rate : "");
        WriteSettingString(kSettingsCurrentUser, "Settings", "DefaultChannels", c.channels ? c.channels : "");
        const NewFileFormat format = ReadNewFileFormat();
        EXPECT_EQ(format.rate, c.expectedRate);
        EXPECT_EQ(format.channels, c.expectedChannels);
    }
}

TEST_F(NewFile, WithoutThePromptTheDefaultsMakeAModifiedUntitledWindow)
{
    Set("Settings", "DefaultSampleRate", "22050");
    Set("Settings", "DefaultChannels", "1");
    ASSERT_TRUE(NewFileCommand(&host_, false));
    ASSERT_TRUE(NewFileCommand(&host_, true));
    ASSERT_EQ(host_.CountOpenFiles(), 2);
    ASSERT_EQ(host_.containers.size(), 1u) << "the second joins the active container";
    KREditDocument* first = host_.containers[0][0]->Document();
    KREditDocument* second = host_.containers[0][1]->Document();
    EXPECT_EQ(first->path, "Untitled_0");
    EXPECT_EQ(second->path, "Untitled_1");
    for (KREditDocument* d : {first, second}) {
        EXPECT_EQ(d->sound.GetRate(), 22050);
        EXPECT_EQ(d->sound.GetChannels(), 1);
        EXPECT_EQ(d->sound.GetLength(), 0);
        EXPECT_EQ(d->modified, 1);
        EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Create Empty File");
    }
    EXPECT_EQ(host_.projectDocuments, (std::vector<std::string>{"Untitled_0", "Untitled_1"}));
    EXPECT_EQ(host_.viewUpdates, 1) << "a quiet New File leaves the views";
    EXPECT_EQ(Setting("UsageStats", "CmNew"), "2");
    EXPECT_TRUE(alerts_.empty());
}

TEST_F(NewFile, UntitledNamesFollowThePatternAndStayUnique)
{
    char year[8], month[4];
    const time_t now = time(nullptr);
    struct tm local
    {
    };
    localtime_r(&now, &local);
    strftime(year, sizeof year, "%Y", &local);
    strftime(month, sizeof month, "%m", &local);
    struct Case
    {
        const char* pattern;
        uint32_t number;
        std::string expected;
    } cases[] = {
        {"Untitled_%autonumber%", 7, "Untitled_7"},
        {"Take %autonumber% of %autonumber%", 3, "Take 3 of 3"},
        {"Rec %YYYY%-%MM%", 0, std::string("Rec ") + year + "-" + month},
        {"50% louder", 1, "50% louder"},
        {"a/b %autonumber%", 2, "a_b 2"},
        {"", 4, "Untitled_4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandFileNameFormat(false, c.pattern, c.number), c.expected) << c.pattern;
    EXPECT_EQ(GetUntitledCounter(), 0u) << "only an increasing expansion counts";

    // A window already holds the name the counter gives: the new one moves on.
    Set("Settings", "FileNameFormat", "Clip_%autonumber%");
    SetUntitledCounter(5);
    LCutListAudio empty;
    host_.AddNewFileWindow(std::make_unique<KRFileWindow>(nullptr, "Clip_5", &empty), true);
    host_.AddNewFileWindow(std::make_unique<KRFileWindow>(nullptr, "clip_0", &empty), false);
    ASSERT_TRUE(NewFileCommand(&host_, true));
    EXPECT_EQ(host_.active->Document()->path, "Clip_1") << "the first free number of the pattern";
    EXPECT_EQ(GetUntitledCounter(), 6u);
}

TEST_F(NewFile, RefusalsLeaveTheirRecordAndNoWindow)
{
    // The file limit.
    host_.limit = 0;
    EXPECT_FALSE(NewFileCommand(&host_, false));
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "CmNew");
    EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "Max Files Reached");
    // Playback that will not stop.
    host_.limit = 45;
    Set("UsageStats", "LastFailedReason", "");
    host_.transportStops = false;
    EXPECT_FALSE(NewFileCommand(&host_, false));
    EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "");
    // The format dialog cancelled.
    host_.transportStops = true;
    Set("Settings", "PromptSampleAndChannels", "1");
    rawdialogs::Respond<NewFileDialog>([](NewFileDialog& d) { rawdialogs::Press(d, kCmdCancel); });
    EXPECT_FALSE(NewFileCommand(&host_, false));
    EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "User Cancelled Settings Dialogue");
    EXPECT_EQ(host_.CountOpenFiles(), 0);
    EXPECT_EQ(Setting("UsageStats", "CmNew"), "");
    EXPECT_EQ(GetUntitledCounter(), 0u);
}

TEST_F(NewFile, TheDialogRefusesOddRatesAndItsChoiceBecomesTheDefault)
{
    Set("Settings", "PromptSampleAndChannels", "1");
    Set("Settings", "DefaultSampleRate", "48000");
    Set("Settings", "DefaultChannels", "2");
    std::string shownRate, title, okText;
    std::vector<std::string> items;
    bool stereoShown = false, openAfterRefusal = false, openAfterNo = false;
    // 5000 is refused, 7000 is questioned ("No" keeps the dialog), then taken.
    answers_ = {1, 2, 1};
    rawdialogs::Respond<NewFileDialog>([&](NewFileDialog& d) {
        platform::View* v = d.view.get();
        char text[260];
        shownRate = LComboBox::GetText(v, kNewFileRateComboId, text);
        title = d.nsWindow->Title();
        auto* ok = dynamic_cast<platform::Button*>(LControl::Find(v, kCmdOK));
        okText = ok ? ok->title : "";
        auto* combo = dynamic_cast<LCocoaComboBoxImpl*>(LControl::Find(v, kNewFileRateComboId));
        for (int i = 0; combo && i < combo->manager()->getItemCount(); ++i)
            items.push_back(combo->manager()->getItemText(text, i, true));
        stereoShown = LButton::GetState(v, kNewFileStereoId) == 1;
        LComboBox::SetText(&d, kNewFileRateComboId, "5000");
        rawdialogs::Press(d, kCmdOK);
        openAfterRefusal = d.IsShown();
        LComboBox::SetText(&d, kNewFileRateComboId, "7000");
        LButton::SetState(v, kNewFileMonoId, 1);
        LButton::SetState(v, kNewFileStereoId, 0);
        rawdialogs::Press(d, kCmdOK);
        openAfterNo = d.IsShown();
        rawdialogs::Press(d, kCmdOK);
    });
    ASSERT_TRUE(NewFileCommand(&host_, false));
    EXPECT_EQ(shownRate, "48000");
    EXPECT_TRUE(stereoShown);
    EXPECT_EQ(title, "New File");
    EXPECT_EQ(okText, "OK");
    EXPECT_EQ(items,
              (std::vector<std::string>{"6000", "8000", "11025", "12000", "16000", "22050", "24000", "32000",
                                        "44100", "48000", "64000", "88200", "96000", "176400", "192000"}));
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_TRUE(openAfterNo);
    ASSERT_EQ(alerts_.size(), 3u);
    EXPECT_EQ(alerts_[0], "Klangor|Sample rates must be between 6000 and 192000 samples per second.");
    EXPECT_EQ(alerts_[1], "Uncommon Sample Rate|7000 is not a common sample rate. Do you wish to proceed?");
    EXPECT_EQ(alerts_[2], alerts_[1]);
    EXPECT_EQ(Setting("Settings", "DefaultSampleRate"), "7000");
    EXPECT_EQ(Setting("Settings", "DefaultChannels"), "1");
    ASSERT_NE(host_.active, nullptr);
    EXPECT_EQ(host_.active->Document()->sound.GetRate(), 7000);
    EXPECT_EQ(host_.active->Document()->sound.GetChannels(), 1);
}

TEST_F(NewFile, RatesTheDialogTakesAsksAboutOrRefuses)
{
    struct Case
    {
        const char* text;
        int verdict; // 0 common, 1 refused, 2 asked
        int32_t rate;
    } cases[] = {
        {"6000", 0, 6000}, {"44100", 0, 44100}, {"192000", 0, 192000}, {" 12000", 0, 12000},
        {"5999", 1, 0},    {"5000", 1, 0},      {"192001", 1, 0},      {"", 1, 0},
        {"fast", 1, 0},    {"7000", 2, 7000},   {"44101", 2, 44101},   {"100000", 2, 100000},
    };
    for (const Case& c : cases) {
        int32_t rate = -1;
        EXPECT_EQ(ClassifyNewFileRate(c.text, &rate), c.verdict) << c.text;
        EXPECT_EQ(rate, c.rate) << c.text;
    }
}

TEST_F(NewFile, AHiddenAreaWithAnUntouchedWindowIsShownInstead)
{
    LCutListAudio empty;
    auto window = std::make_unique<KRFileWindow>(nullptr, "Untitled_0", &empty);
    window->Document()->modified = 0;
    host_.AddNewFileWindow(std::move(window), true);
    host_.hidden = true;
    EXPECT_TRUE(NewFileCommand(&host_, false));
    EXPECT_FALSE(host_.hidden);
    EXPECT_EQ(host_.CountOpenFiles(), 1);
    // A modified one does not count: a new window comes.
    host_.active->Document()->modified = 1;
    host_.hidden = true;
    EXPECT_TRUE(NewFileCommand(&host_, false));
    EXPECT_EQ(host_.CountOpenFiles(), 2);
}

LCutListAudio Silence(int32_t rate, uint8_t channels, LSoundTime frames)
{
    LCutListAudio sound;
    sound.SetFormat(rate, channels);
    sound.InsertSilence(0, frames);
    return sound;
}

TEST_F(NewFile, TheRingKeepsTheLastTenCopiesAndAnnouncesBothFlavours)
{
    LAudioClipboardRing& ring = GetAudioClipboardRing();
    ring = LAudioClipboardRing();
    EXPECT_EQ(ring.Last(), nullptr);
    EXPECT_EQ(ring.slots[3].GetRate(), 44100);
    EXPECT_EQ(ring.slots[3].GetChannels(), 1);
    // Copy n has n frames, so each slot tells which copy it holds.
    for (int n = 1; n <= 11; ++n) {
        bool cleared = false;
        CopyAudioToClipboard(&cleared, Silence(8000, 1, n));
        EXPECT_TRUE(cleared);
        EXPECT_EQ(ring.Last()->GetLength(), n);
        EXPECT_EQ(ring.count, std::min(n, 10));
    }
    EXPECT_EQ(ring.count, 10);
    EXPECT_EQ(ring.lastWritten, 0);
    EXPECT_EQ(ring.writeIndex, 1);
    EXPECT_EQ(ring.slots[0].GetLength(), 11) << "the eleventh copy took the oldest slot";
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(ring.slots[i].GetLength(), i + 1) << i;
    platform::Pasteboard& pasteboard = platform::Pasteboard::General();
    ASSERT_EQ(pasteboard.ItemCount(), 1u);
    EXPECT_EQ(pasteboard.ItemFlavors(1), (std::vector<std::string>{"public.aiff-audio", "Klangor Internal"}));
}

TEST_F(NewFile, PasteReplacesTheRangeAndConvertsOnce)
{
    LAudioClipboardRing& ring = GetAudioClipboardRing();
    ring = LAudioClipboardRing();
    LCutListAudio empty;
    KREditDocumentPtr document =
        KREditDocumentPtr::Adopt(new KREditDocument("target", Silence(44100, 2, 1000)));
    LNullTaskContext task;

    // Same format at the selection: the range 100..300 becomes the clip.
    document->selectionStart = 300;
    document->selectionEnd = 100;
    LCutListAudio clip = Silence(44100, 2, 50);
    PasteAudioRequest same{document.Get(), &document->sound, &clip, -1};
    ASSERT_EQ(PasteAudio(&task, same), 0);
    EXPECT_EQ(document->sound.GetLength(), 1000 - 200 + 50);
    EXPECT_EQ(ring.Last(), nullptr) << "no conversion, nothing copied";

    // Mono 22050 Hz into stereo 44100 Hz at frame 10: converted, then put back.
    LCutListAudio mono = Silence(22050, 1, 2205);
    PasteAudioRequest other{document.Get(), &document->sound, &mono, 10};
    ASSERT_EQ(PasteAudio(&task, other), 0);
    const LSoundTime converted = 4410; // 0.1 s at 44100 Hz
    EXPECT_NEAR(double(document->sound.GetLength()), 850.0 + converted, 2.0);
    ASSERT_NE(ring.Last(), nullptr);
    EXPECT_EQ(ring.Last()->GetRate(), 44100);
    EXPECT_EQ(ring.Last()->GetChannels(), 2);
    EXPECT_NEAR(double(ring.Last()->GetLength()), double(converted), 2.0);
    EXPECT_EQ(mono.GetRate(), 22050) << "the caller's clip is not changed";

    // A cancelled conversion leaves the document as it was.
    class Cancelled : public LNullTaskContext
    {
    public:
        bool IsCancelled() override { return true; }
    } cancelled;
    const LSoundTime before = document->sound.GetLength();
    LCutListAudio longer = Silence(22050, 1, 22050 * 4);
    PasteAudioRequest cancelledPaste{document.Get(), &document->sound, &longer, 0};
    EXPECT_NE(PasteAudio(&cancelled, cancelledPaste), 0);
    EXPECT_EQ(document->sound.GetLength(), before);
    EXPECT_EQ(ring.count, 1);
}

} // namespace
