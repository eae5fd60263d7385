// Under X (xvfb-run): both split dialogs as real GTK windows, answered with
// the X test extension and photographed into the build folder. What they
// leave in the request then splits a sox-made file into real files, measured
// with soxi.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "tests/field_text.h"

#include "editor/files/split_dialogs.h"

#include "editor/files/split_engine.h"
#include "audio/io/save/save_registry.h"
#include "audio/io/wave/wave_file.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_writer.h"
#include "core/settings/settings_store.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/editor/files/commands_test_helper.h"
#include "tests/effects/framework/dialogs/settings_dialog_gui_helper.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <X11/keysym.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using cmdtest::Shell;

// Tool output ends in a line break, which would spoil a comparison with plain text.
std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

// The dialog with a driver run once it is on screen.
struct DrivenSplitDialog : KRSplitFileDialog
{
    using KRSplitFileDialog::KRSplitFileDialog;
    // Runs inside the dialog's own OnReady, so it can click and type while RunSplitDialog has not
    // yet returned. It has to end by closing the dialog, with OK or Cancel.
    std::function<void(DrivenSplitDialog&)> drive;
    void OnReady() override
    {
        // The base goes first, so the driver meets the dialog after its own preparation.
        KRSplitFileDialog::OnReady();
        if (drive)
            drive(*this);
    }
};

class SplitDialogsGui : public dialoggui::SettingsDialogGui
{
protected:
    void SetUp() override
    {
        dialoggui::SettingsDialogGui::SetUp();
        // A skip or fatal failure in the base's SetUp only returns from that call, so it has to be
        // asked for here before folder_ is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The Music folder the dialogs offer is made under HOME.
        const char* home = getenv("HOME");
        // Copied into a string before setenv, which may invalidate the pointer that getenv
        // returned. It stays empty if SetUp stopped early, and TearDown then leaves HOME alone.
        oldHome_ = home ? home : "";
        setenv("HOME", folder_.c_str(), 1);
        // The rendered sound is cached under the test's own folder; TearDown clears this setting
        // after the document has been released.
        SetCacheFolder((folder_ + "/soundcache").c_str());
        SetSaveWriterFactories(LSaveWriterFactories());
        out_ = folder_ + "/parts";
        mkdir(out_.c_str(), 0755);
        // Each alert is kept as "title|text", which the tests split at the bar, and is answered at
        // once so that no second modal box holds up the driver.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
    }
    void TearDown() override
    {
        // gtest calls TearDown after a skipped SetUp too, so each step must also work when nothing
        // was set. The presenter goes first because it holds this; the document goes before its
        // cache folder setting.
        platform::SetAlertPresenter(nullptr);
        document.reset();
        SetCacheFolder("");
        if (!oldHome_.empty())
            setenv("HOME", oldHome_.c_str(), 1);
        dialoggui::SettingsDialogGui::TearDown();
    }
    // A mono 44100 Hz sine of seconds made by sox, opened as the document.
    void Load(int seconds)
    {
        const std::string wav = folder_ + "/t.wav";
        ASSERT_TRUE(cmdtest::Sox("-n -r 44100 -c 1 -b 16 '" + wav + "' synth " + std::to_string(seconds) +
                                 " sine 440"));
        // The wave file is rendered into the cache, and the document is built on that cached
        // sound. A result of 0 means success.
        LSoundSource source;
        OpenWaveFile(source, wav.c_str());
        LCutListAudio sound;
        ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), &sound), 0);
        document = std::make_unique<KREditDocument>(wav.c_str(), sound);
    }
    // Waits until the window is mapped, focuses it and photographs it.
    void ShowAndShoot(LWindow& w, const char* shot)
    {
        // The GTK widget may not exist yet on the first tries, so each turn syncs and looks it up
        // again before asking whether it is mapped.
        GtkWidget* mirror = nullptr;
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            mirror = platform::gtk::WindowWidget(w.nsWindow.get());
            return mirror && gtk_widget_get_mapped(mirror);
        }));
        // Keys sent through the X test extension go to the window with the focus, so typing must
        // not start before the focus has arrived.
        gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
        EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
        platform::gtk::Sync();
        const std::string path = testfonts::SnapshotPath(shot);
        ASSERT_TRUE(platform::gtk::SaveScreenshot(path.c_str()));
        // A picture file of 1000 bytes or less is taken as a failed photograph.
        EXPECT_GT(std::filesystem::file_size(path), 1000u);
    }
    // Clicks the control and waits for what the click does (`until`).
    bool Click(LWindow& w, int32_t id, const std::function<bool()>& until, const std::string& step,
               int maxOffset = 10)
    {
        // The control is looked up by its id at the time of the click. The condition, not the
        // click itself, decides success, since the event comes back through the X server later.
        return dialoggui::ClickControl(input, LControl::Find(w.view.get(), id), maxOffset, until, step);
    }
    static bool On(LWindow& w, int32_t id) { return LButton::GetState(w.view.get(), id) == 1; }
    // Replaces a numeric input's or text input's text by typed keys.
    void TypeInto(LWindow& w, int32_t id, const std::string& text)
    {
        // A numeric input is a composite control, so the click, the focus check and the reading of
        // the text all go to its inner text field. Other controls are used as they are found.
        platform::View* target = LControl::Find(w.view.get(), id);
        // A numeric input is typed into through its text field.
        if (auto* upDown = dynamic_cast<LCocoaInputUpDownImpl*>(target))
            target = upDown->textField.get();
        GtkWidget* widget = platform::gtk::ControlWidget(target);
        ASSERT_TRUE(dialoggui::ClickControl(
            input, target, 20, [&] { return xtest::FocusWithin(widget); },
            "clicking into the field for " + text));
        // The old content is selected before typing; otherwise "59" would be added to the number
        // already there.
        input.Tap(XK_a, true);
        input.Type(text);
        // Keys arrive asynchronously. Waiting for the exact text keeps the next step from reading
        // a half-typed number.
        EXPECT_TRUE(xtest::Await([&] { return xtest::FieldText(target) == text; }))
            << "typed " << text << ", the field holds " << xtest::FieldText(target);
    }
    static std::string TextOfName(LWindow& w)
    {
        std::string s;
        LTextField::GetTextLong(&w, kSplitNameId, &s);
        return s;
    }
    int64_t Samples(const std::string& file)
    {
        // stoll stops at the line break after the number. If soxi prints no number, as for a
        // missing file, it throws and the test fails.
        return std::stoll(Shell("soxi -s '" + out_ + "/" + file + "'"));
    }

    std::unique_ptr<KREditDocument> document;
    std::vector<std::string> alerts;
    std::string out_, oldHome_;
};

TEST_F(SplitDialogsGui, FileDialogCountsRefusesABadNameAndItsRequestSplitsTheFile)
{
    // 600 s x 44100 = 26460000 samples, the length that the counts below are worked from.
    Load(600);
    KRSplitRequest request;
    request.kind = kSplitFixedLength;
    request.document = document.get();
    const LSoundTime length = document->sound.GetLength();
    DrivenSplitDialog dialog(&request, length, 44100, "t.wav");
    // Values are copied out while the controls exist and compared after the dialog has closed. The
    // flags start at the opposite of what is expected, so a driver that stopped early can't pass.
    struct Seen
    {
        std::string title, count, countAfterTyping, nameAfterRefusal;
        int fields[4] = {}, parts = 0, silenceMs = 0;
        std::string format, folder;
        bool editorOn = false, folderEnabledBefore = true, folderEnabledAfter = false, durationOn = false;
        size_t alertsAtRefusal = 0;
    } seen;
    dialog.drive = [&](DrivenSplitDialog& d) {
        ShowAndShoot(d, "split_file_dialog_gui.png");
        platform::View* v = d.view.get();
        seen.title = d.nsWindow->Title();
        // The ids of hours, minutes, seconds and milliseconds lie two apart, so the loop reads
        // kSplitHoursId + 0, 2, 4 and 6.
        for (int i = 0; i < 4; ++i)
            seen.fields[i] = LInputUpDown::GetValue(v, kSplitHoursId + 2 * i);
        seen.parts = LInputUpDown::GetValue(v, kSplitPartsId);
        seen.silenceMs = LInputUpDown::GetValue(v, kSplitSilenceDurationId);
        char text[260] = {};
        seen.format = LPullDownList::GetItemText(
            v, kSplitFormatListId, LPullDownList::GetSelectedIndex(v, kSplitFormatListId), text);
        LTextField::GetTextLong(&d, kSplitFolderId, &seen.folder);
        seen.editorOn = LButton::GetState(v, kSplitOpenInEditorId) == 1;
        seen.folderEnabledBefore = LControl::Find(v, kSplitFolderId)->IsEnabled();
        // Taken before any typing, so it belongs to the default of one minute.
        seen.count = d.CountText();

        // 0:00:59.999 typed into the duration fields.
        TypeInto(d, kSplitHoursId + 2, "0");
        TypeInto(d, kSplitHoursId + 4, "59");
        TypeInto(d, kSplitHoursId + 6, "999");
        // The test never clicks this radio button, yet it must be on for the typed duration to
        // count.
        seen.durationOn = LButton::GetState(v, kSplitDurationRadioId) == 1;
        seen.countAfterTyping = d.CountText();

        // The folder field is disabled until this is ticked, so its state is read once before and
        // once after.
        ASSERT_TRUE(Click(
            d, kSplitSaveToFolderId, [&] { return On(d, kSplitSaveToFolderId); }, "ticking Save to folder"));
        seen.folderEnabledAfter = LControl::Find(v, kSplitFolderId)->IsEnabled();
        LTextField::SetText(&d, kSplitFolderId, out_.c_str());
        // The slash is refused in a name. The first OK has to bring an alert and leave "mypart" in
        // the field; the second OK then accepts that.
        TypeInto(d, kSplitNameId, "my/part");
        ShowAndShoot(d, "split_file_dialog_filled_gui.png");
        // Waits for the alert and not for closing, because this OK must leave the dialog open.
        ASSERT_TRUE(Click(
            d, kCmdOK, [&] { return !alerts.empty(); }, "OK with a slash in the name"));
        // Counted here as well as after the dialog: 1 both times shows that the second OK raised
        // no further message.
        seen.alertsAtRefusal = alerts.size();
        seen.nameAfterRefusal = TextOfName(d);
        ASSERT_TRUE(Click(
            d, kCmdOK, [&] { return d.closing; }, "OK with the name mended"));
    };
    // True stands for OK. The whole driver has run by the time this returns.
    ASSERT_TRUE(RunSplitDialog(dialog, nullptr));

    EXPECT_EQ(seen.title, "Split File Into Multiple Parts");
    // Without "Splitting": 0 h 1 min 0 s 0 ms, 2 parts, 1000 ms, ".wav", "Open in editor".
    EXPECT_EQ((std::vector<int>(seen.fields, seen.fields + 4)), (std::vector<int>{0, 1, 0, 0}));
    EXPECT_EQ(seen.parts, 2);
    EXPECT_EQ(seen.silenceMs, 1000);
    EXPECT_EQ(seen.format, ".wav");
    EXPECT_EQ(seen.folder, folder_ + "/Music");
    EXPECT_TRUE(seen.editorOn);
    EXPECT_FALSE(seen.folderEnabledBefore);
    EXPECT_TRUE(seen.folderEnabledAfter);
    // Ten minutes by one minute: 10 files; by 0:00:59.999: 11.
    EXPECT_EQ(seen.count, "10");
    EXPECT_TRUE(seen.durationOn);
    // 600000 / 59999 is just over 10, and the remainder takes a file of its own.
    EXPECT_EQ(seen.countAfterTyping, "11");
    ASSERT_EQ(seen.alertsAtRefusal, 1u);
    EXPECT_EQ(alerts[0].substr(0, alerts[0].find('|')), "Invalid Name");
    EXPECT_NE(alerts[0].find("invalid characters: \\ / < > | : \" * ? Please choose"), std::string::npos);
    EXPECT_EQ(seen.nameAfterRefusal, "mypart");
    EXPECT_EQ(alerts.size(), 1u);

    EXPECT_EQ(request.kind, kSplitFixedLength);
    EXPECT_EQ(request.saveToFiles, 1);
    EXPECT_EQ(request.intervalMs, 59999);
    EXPECT_EQ(request.baseName, "mypart");
    EXPECT_EQ(request.folder, out_);
    EXPECT_EQ(request.extension, ".wav");
    // OK writes the choices to the settings as well as to the request.
    EXPECT_EQ(cmdtest::Setting("Splitting", "SplitIntervalMS"), "59999");
    EXPECT_EQ(cmdtest::Setting("Splitting", "SaveSplitsToFile"), "1");
    EXPECT_EQ(cmdtest::Setting("Splitting", "OutputFormat"), ".wav");
    EXPECT_EQ(cmdtest::Setting("Splitting", "SaveFolder"), out_);

    // As the split command runs it: parts of frames(59999) = 59 x 44100 + 999 x 44100 / 1000.
    const LSoundTime part = 59 * 44100 + 999 * 44100 / 1000;
    // 999 x 44100 / 1000 is 44055.9, cut to 44055 by integer division, so a part is 2601900 +
    // 44055 = 2645955 samples.
    request.partLength = part;
    // Adding part - 1 rounds the division up: 26460000 samples by 2645955 give 11, where plain
    // division would give 10 and lose the end.
    request.fixedPartCount = uint32_t((length + part - 1) / part);
    // The dialog has closed by now, so the split runs without an owner window.
    request.owner = nullptr;
    ASSERT_EQ(SplitSoundToFiles(nullptr, &request), 0);
    // With eleven parts the numbers have two digits, 01 to 11; a split into three parts gives t_1
    // to t_3.
    EXPECT_EQ(Samples("mypart_01.wav"), part);
    EXPECT_EQ(Samples("mypart_10.wav"), part);
    // Ten parts take 26459550 samples, so the last file holds the remaining 450. Together the
    // files account for the whole sound.
    EXPECT_EQ(Samples("mypart_11.wav"), 600 * 44100 - 10 * part);
}

TEST_F(SplitDialogsGui, SilencesCountOnlyOnRefreshAndTheThresholdIsProposedOnce)
{
    // A quiet sine whose blocks all read -40 dB (amplitude 0.01): the proposal is -34 dB.
    const std::string wav = folder_ + "/t.wav";
    // Made here and not by Load, because the proposed threshold depends on the level: 20 x
    // log10(0.01) = -40 dB.
    ASSERT_TRUE(cmdtest::Sox("-n -r 44100 -c 1 -b 16 '" + wav + "' synth 3 sine 440 vol 0.01"));
    LSoundSource source;
    OpenWaveFile(source, wav.c_str());
    LCutListAudio sound;
    ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), &sound), 0);
    document = std::make_unique<KREditDocument>(wav.c_str(), sound);
    KRSplitRequest request;
    request.kind = kSplitFixedLength;
    request.document = document.get();
    DrivenSplitDialog dialog(&request, document->sound.GetLength(), 44100, "t.wav");
    struct Seen
    {
        std::string countAtKind, countAfterRefresh;
        int proposed = 0, keptAfterReturn = 0;
        bool settingsWithWav = false, settingsWithGsm = true, settingsWithMp3 = false;
    } seen;
    // The selection is set by code and the change command is sent after it, so the dialog already
    // finds the new kind when it handles the command.
    auto selectKind = [](DrivenSplitDialog& d, int kind) {
        LPullDownList::SetSelectedIndex(d.view.get(), kSplitKindListId, kind);
        SendCommandToWindow(kSplitKindChangedCommand, 0, &d);
    };
    auto selectFormat = [](DrivenSplitDialog& d, const char* ext) {
        LPullDownList::SelectItemWithText(d.view.get(), kSplitFormatListId, ext);
        SendCommandToWindow(kSplitFormatChangedCommand, 0, &d);
    };
    dialog.drive = [&](DrivenSplitDialog& d) {
        ShowAndShoot(d, "split_file_dialog_equal_parts_gui.png");
        // Ticked before the formats are tried, so the three states of the settings button are all
        // read with saving to files on.
        ASSERT_TRUE(Click(
            d, kSplitSaveToFolderId, [&] { return On(d, kSplitSaveToFolderId); }, "ticking Save to folder"));
        selectFormat(d, ".wav");
        seen.settingsWithWav = LControl::Find(d.view.get(), kSplitFormatSettingsId)->IsEnabled();
        // The format expected to have no settings stands between two that have them, so the button
        // must be seen to go off and come on again.
        selectFormat(d, ".gsm");
        seen.settingsWithGsm = LControl::Find(d.view.get(), kSplitFormatSettingsId)->IsEnabled();
        selectFormat(d, ".mp3");
        seen.settingsWithMp3 = LControl::Find(d.view.get(), kSplitFormatSettingsId)->IsEnabled();

        selectKind(d, kSplitAtSilences);
        // Picking silences must not scan the sound by itself; the count stays a text until Refresh
        // is clicked.
        seen.countAtKind = d.CountText();
        // Levels are whole decibels in a signed char; GetValue fills the object that is passed in.
        LdB<signed char> db;
        LDBEdit::GetValue(&db, d.view.get(), kSplitThresholdId);
        seen.proposed = db.value;
        ShowAndShoot(d, "split_file_dialog_silences_gui.png");
        // Refresh is done once the text is no longer the "not calculated" one, whatever number has
        // replaced it.
        ASSERT_TRUE(Click(
            d, kSplitRefreshId, [&] { return d.CountText() != kSplitNotCalculated; },
            "Refresh counting the parts", 30));
        seen.countAfterRefresh = d.CountText();
        // Another level, another kind and back: the proposal is not made again.
        const LdB<signed char> loud(-20);
        // -20 differs from the proposed -34, so a second proposal on the way back would show as an
        // overwritten value.
        LDBEdit::SetValue(d.view.get(), kSplitThresholdId, &loud);
        selectKind(d, kSplitAtBookmarks);
        selectKind(d, kSplitAtSilences);
        LDBEdit::GetValue(&db, d.view.get(), kSplitThresholdId);
        seen.keptAfterReturn = db.value;
        ASSERT_TRUE(Click(
            d, kCmdCancel, [&] { return d.closing; }, "Cancel"));
    };
    // Cancel makes the call return false.
    EXPECT_FALSE(RunSplitDialog(dialog, nullptr));
    EXPECT_TRUE(seen.settingsWithWav);
    EXPECT_FALSE(seen.settingsWithGsm);
    EXPECT_TRUE(seen.settingsWithMp3);
    EXPECT_EQ(seen.countAtKind, "Not calculated");
    EXPECT_EQ(seen.proposed, -34);
    // The sine lies at -40 dB throughout, under the threshold of -34, so no sounding stretch is
    // left to become a part.
    EXPECT_EQ(seen.countAfterRefresh, "0") << "every block is below the proposal";
    EXPECT_EQ(seen.keptAfterReturn, -20);
    // The request began as kSplitFixedLength, and Cancel doesn't put that back: the last kind
    // picked stays in it.
    EXPECT_EQ(request.kind, kSplitAtSilences) << "the kind is taken when picked";
    EXPECT_EQ(cmdtest::Setting("Splitting", "OutputFormat"), "") << "Cancel writes nothing";
}

TEST_F(SplitDialogsGui, OptionsDialogStoresItsRequestAndTheStoredRequestSplits)
{
    Load(60);
    std::string title, group;
    int parts = 0;
    bool quantityOn = false, noNameField = false;
    // Posted before the dialog is opened, because RunSplitOptionsDialog blocks until it closes and
    // the task has to run from inside its loop. The locals captured by reference outlive it.
    platform::RunLoop::Post([&] {
        LWindow* w = nullptr;
        // This dialog is created inside the call under test, so the driver finds it by its title
        // and waits until it has a content view bound to a window.
        ASSERT_TRUE(xtest::Await([&] {
            for (platform::Window* native : platform::Application::Shared().Windows())
                if (native->Title() == "Split into equal parts" && native->ContentView())
                    w = GetBoundWindow(native->ContentView());
            return w != nullptr;
        }));
        ShowAndShoot(*w, "split_options_dialog_gui.png");
        platform::View* v = w->view.get();
        title = w->nsWindow->Title();
        // If the control is missing or of another type, group stays empty and the comparison below
        // fails.
        if (auto* box = dynamic_cast<platform::GroupBox*>(LControl::Find(v, kSplitTypeGroupId)))
            group = box->title;
        parts = LInputUpDown::GetValue(v, kSplitPartsId);
        quantityOn = LButton::GetState(v, kSplitQuantityRadioId) == 1;
        // A stored command is meant for files not yet known, so neither a base name nor a choice
        // of kind may be offered.
        noNameField =
            LControl::Find(v, kSplitNameId) == nullptr && LControl::Find(v, kSplitKindListId) == nullptr;
        // Duration 0:00:20.000.
        ASSERT_TRUE(Click(
            *w, kSplitDurationRadioId, [&] { return On(*w, kSplitDurationRadioId); }, "choosing Duration"));
        // Hours and milliseconds keep their default of 0, so minutes 0 and seconds 20 give 20000
        // ms.
        TypeInto(*w, kSplitHoursId + 2, "0");
        TypeInto(*w, kSplitHoursId + 4, "20");
        LTextField::SetText(w, kSplitFolderId, out_.c_str());
        ASSERT_TRUE(Click(
            *w, kCmdOK, [&] { return w->closing; }, "OK"));
    });
    std::vector<uint8_t> blob;
    bool changed = false;
    ASSERT_TRUE(RunSplitOptionsDialog(nullptr, &blob, &changed, kSplitFixedLength));
    EXPECT_TRUE(changed);
    EXPECT_EQ(title, "Split into equal parts");
    EXPECT_EQ(group, "Split Options");
    EXPECT_EQ(parts, 2);
    EXPECT_TRUE(quantityOn);
    EXPECT_TRUE(noNameField);
    EXPECT_TRUE(alerts.empty());
    // The stored request has one fixed size, and SplitRequestFromBlob is given that size with the
    // bytes.
    ASSERT_EQ(blob.size(), 872u);

    KRSplitRequest stored;
    ASSERT_TRUE(SplitRequestFromBlob(blob.data(), blob.size(), &stored));
    EXPECT_EQ(stored.kind, kSplitFixedLength);
    // Choosing Duration turned the quantity mode off, although the dialog opened with Quantity
    // selected.
    EXPECT_EQ(stored.byQuantity, 0);
    EXPECT_EQ(stored.intervalMs, 20000);
    EXPECT_EQ(stored.saveToFiles, 1);
    // The dialog has no name field, so the name is empty here and has to be filled in before the
    // split.
    EXPECT_EQ(stored.baseName, "");
    EXPECT_EQ(stored.extension, ".wav");
    EXPECT_EQ(cmdtest::Setting("Splitting", "SplitIntervalMS"), "20000");

    // As a batch runs a stored request: the file's own name and document.
    stored.baseName = "t";
    stored.document = document.get();
    // 20 x 44100 = 882000 samples a part, and 60 s hold exactly three of them with no remainder.
    stored.partLength = 20 * 44100;
    stored.fixedPartCount = 3;
    ASSERT_EQ(SplitSoundToFiles(nullptr, &stored), 0);
    for (const char* name : {"t_1.wav", "t_2.wav", "t_3.wav"})
        EXPECT_EQ(Trim(Shell("soxi -D '" + out_ + "/" + name + "'")), "20.000000") << name;
}

// A batch split command keeps its folder in a fixed field of the command
// list: a longer folder is refused at OK with a message, the dialog stays, and
// a folder that fits is stored whole.
TEST_F(SplitDialogsGui, OptionsRefuseAFolderTheStoredCommandCannotKeep)
{
    Load(60);
    // out_, one slash and 298 - out_.size() letters add up to 299 bytes whatever the length of
    // out_, as long as that is not above 298.
    const std::string tooLong = out_ + "/" + std::string(298 - out_.size(), 'f');
    ASSERT_EQ(tooLong.size(), 299u);
    bool stayedOpen = false, shortTyped = false;
    size_t alertsAtRefusal = 0;
    LWindow* shown = nullptr;
    // No hang whatever happens: past the guard the dialog is cancelled.
    bool expired = false;
    // Ends the modal loop after 120 seconds. It acts on the dialog only if the driver has found it
    // and the loop is still running; expired is set either way.
    auto guard = platform::RunLoop::AddTimer(120000, [&] {
        expired = true;
        if (shown && shown->inModalLoop)
            platform::Application::Shared().StopModal(nullptr, int(kCmdCancel));
    });
    platform::RunLoop::Post([&] {
        LWindow* w = nullptr;
        // Here the window must also be visible, so one that is merely listed under the same title
        // is not taken.
        ASSERT_TRUE(xtest::Await([&] {
            for (platform::Window* native : platform::Application::Shared().Windows())
                if (native->Title() == "Split into equal parts" && native->ContentView() && native->IsVisible())
                    w = GetBoundWindow(native->ContentView());
            return w != nullptr;
        }));
        // From here on the guard knows which dialog to cancel.
        shown = w;
        ShowAndShoot(*w, "split_options_refused_folder_gui.png");
        LTextField::SetText(w, kSplitFolderId, tooLong.c_str());
        ASSERT_TRUE(Click(
            *w, kCmdOK, [&] { return !alerts.empty(); }, "OK with a folder too long to keep"));
        alertsAtRefusal = alerts.size();
        // Read straight after the refusal: the dialog must still be in its modal loop and not on
        // its way out.
        stayedOpen = w->inModalLoop && !w->closing;
        // The dialog has the keyboard again once the box is gone.
        GtkWidget* mirror = platform::gtk::WindowWidget(w->nsWindow.get());
        ASSERT_NE(mirror, nullptr);
        // The second OK must not be sent while the alert's box still has the keyboard, so up to 20
        // seconds are allowed for the focus to return.
        EXPECT_TRUE(xtest::Await([&] { return w->nsWindow->IsKeyWindow(); }, 20000))
            << "the dialog is not the key window after the box";
        LTextField::SetText(w, kSplitFolderId, out_.c_str());
        shortTyped = true;
        ASSERT_TRUE(Click(
            *w, kCmdOK, [&] { return w->closing; }, "OK with a folder that fits"));
    });
    std::vector<uint8_t> blob;
    bool changed = false;
    const bool ok = RunSplitOptionsDialog(nullptr, &blob, &changed, kSplitFixedLength);
    // Cancelled before the first ASSERT that could leave the test, because the timer's lambda
    // refers to locals of this function.
    platform::RunLoop::Cancel(guard);
    // Checked before ok, so that a run ended by the guard is reported as such and not as a plain
    // Cancel.
    ASSERT_FALSE(expired) << "the second OK never reached the dialog";
    ASSERT_TRUE(ok);
    EXPECT_TRUE(shortTyped);
    EXPECT_TRUE(stayedOpen);
    // An ASSERT, because alerts[0] is read next and must exist.
    ASSERT_EQ(alertsAtRefusal, 1u);
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].substr(0, alerts[0].find('|')), "Invalid folder");
    EXPECT_NE(alerts[0].find("The output folder is 299 bytes long; a batch split command can keep a folder of at "
                             "most 259 bytes."),
              std::string::npos)
        << alerts[0];
    KRSplitRequest stored;
    ASSERT_TRUE(SplitRequestFromBlob(blob.data(), blob.size(), &stored));
    // The folder that replaced the refused one comes back from the blob unshortened.
    EXPECT_EQ(stored.folder, out_);
}

TEST_F(SplitDialogsGui, OptionsForSilencesAndBookmarksStoreWhatTheyShow)
{
    struct Case
    {
        uint32_t kind;
        const char* title;
        bool silenceGroup;
    } cases[] = {{kSplitAtSilences, "Split at Silences", true},
                 {kSplitAtBookmarks, "Split at Bookmarks", false}};
    // Each round opens its own modal dialog and reads back its own blob, so nothing stored by the
    // first kind can stand in for the second.
    for (const Case& c : cases) {
        // The driver's checks are shared by both rounds; the trace names the dialog in which one
        // of them failed.
        SCOPED_TRACE(c.title);
        bool found = false, silenceShown = false, typeGroupShown = false;
        int db = 0;
        platform::RunLoop::Post([&] {
            LWindow* w = nullptr;
            ASSERT_TRUE(xtest::Await([&] {
                for (platform::Window* native : platform::Application::Shared().Windows())
                    if (native->Title() == c.title && native->ContentView() && native->IsVisible())
                        w = GetBoundWindow(native->ContentView());
                return w != nullptr;
            }));
            found = true;
            ShowAndShoot(*w, c.kind == kSplitAtSilences ? "split_options_silences_gui.png"
                                                        : "split_options_bookmarks_gui.png");
            platform::View* v = w->view.get();
            LdB<signed char> value;
            LDBEdit::GetValue(&value, v, kSplitThresholdId);
            db = value.value;
            // A control that is missing and one that is hidden both count as not shown, so the
            // check doesn't depend on how the dialog leaves it out.
            platform::View* duration = LControl::Find(v, kSplitSilenceDurationId);
            silenceShown = duration && !duration->IsHidden();
            platform::View* group = LControl::Find(v, kSplitTypeGroupId);
            typeGroupShown = group && !group->IsHidden();
            LTextField::SetText(w, kSplitFolderId, out_.c_str());
            ASSERT_TRUE(Click(
                *w, kCmdOK, [&] { return w->closing; }, std::string("OK in ") + c.title));
        });
        std::vector<uint8_t> blob;
        bool changed = false;
        ASSERT_TRUE(RunSplitOptionsDialog(nullptr, &blob, &changed, c.kind));
        EXPECT_TRUE(found);
        EXPECT_EQ(silenceShown, c.silenceGroup);
        EXPECT_EQ(typeGroupShown, c.silenceGroup) << "kind 1 shows only \"New Files\"";
        KRSplitRequest stored;
        ASSERT_TRUE(SplitRequestFromBlob(blob.data(), blob.size(), &stored));
        EXPECT_EQ(stored.kind, c.kind);
        EXPECT_EQ(stored.folder, out_);
        // The threshold is read from both dialogs but compared just for silences, where the shown
        // level, the stored request and the setting must agree.
        if (c.silenceGroup) {
            // No document: the proposal is -48 dB once the dialog is ready.
            EXPECT_EQ(db, -48);
            EXPECT_EQ(stored.silenceThresholdDb, -48);
            EXPECT_EQ(stored.silenceMs, 1000);
            EXPECT_EQ(cmdtest::Setting("Splitting", "SplitSilenceThreshold"), "-48");
        }
    }
    // Neither dialog may complain about its defaults together with an existing folder.
    EXPECT_TRUE(alerts.empty());
}

} // namespace
