// The MP3 encoder options page and frames without a display, with settings
// and caches in temporary folders: the builders' controls and the bottom
// row (at scale 1 and 2), when a preview is offered, the private folder, the
// borrowed player's listener, the page's checks and store, its defaults, and
// the edit-mode frame's lossless choice.

#include "effects/framework/dialogs/mp3_encoder_options.h"

#include "audio/io/mp3/mp3_file_source.h"
#include "audio/io/mp3/mp3_layer3_decoder.h"
#include "core/files/app_folders.h"
#include "core/settings/settings_store.h"
#include "platform/audio/audio_unit.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

using Rect = std::array<int, 4>;

// Returns x, y, width and height in pixels, in the order GetControlRect fills them, so that whole
// rectangles can be compared at once.
Rect RectOf(LWindow* w, int32_t id)
{
    Rect r{};
    GetControlRect(w, id, &r[0], &r[1], &r[2], &r[3]);
    return r;
}

// Adds a private caches folder to the base fixture's temporary settings, and a window that can
// host a page without a dialog around it.
class MP3Options : public ToolkitUiWithSettings
{
protected:
    // The base goes first. If no folder can be made, the ASSERT ends the set-up before the
    // environment is touched.
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        char pattern[] = "/tmp/klangor-mp3cache-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        cache_ = pattern;
        const char* old = getenv("XDG_CACHE_HOME");
        // An unset variable and an empty one are both kept as "", and TearDown unsets the variable
        // in either case.
        oldCache_ = old ? old : "";
        setenv("XDG_CACHE_HOME", cache_.c_str(), 1);
    }
    void TearDown() override
    {
        // Posted callbacks are run before the folder and the base's set-up are taken away, so none
        // is left over for the next test.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        if (oldCache_.empty())
            unsetenv("XDG_CACHE_HOME");
        else
            setenv("XDG_CACHE_HOME", oldCache_.c_str(), 1);
        std::filesystem::remove_all(cache_);
        ToolkitUiWithSettings::TearDown();
    }
    std::string Caches()
    {
        std::string out;
        GetCachesFolder(out);
        return out;
    }
    // A page's window inside a plain test window.
    MP3EncoderOptionsPage* Host(MP3EncoderSettings* s, MP3OptionsContext* c = nullptr)
    {
        // Callers reset the page and destroy the window before they host another page, since both
        // members are used again here.
        win.Open({100, 100, 600, 600});
        page = std::make_unique<MP3EncoderOptionsPage>(s, c);
        LDialogGenData record;
        SetDialogGenData(&record, 560, 550, "", false, BuildMP3EncoderOptionsPageControls);
        static_cast<LEmbeddedWindow*>(page.get())->Create(&win, record);
        // The fixture keeps ownership. The pointer is good until `page` is reset or replaced.
        return page.get();
    }
    // Changes the list's choice. A test that wants the page to react sends the list's command
    // itself or calls UpdateControls.
    void Select(int32_t id, const char* text)
    {
        LPullDownList::SelectItemWithText(page->view.get(), id, text);
    }
    // Writes both states, so exactly one of the two radios is on afterwards, whatever was on
    // before.
    void Radio(bool cbr)
    {
        LButton::SetState(page->view.get(), kMP3CbrRadioId, cbr ? 1 : 0);
        LButton::SetState(page->view.get(), kMP3VbrRadioId, cbr ? 0 : 1);
    }
    // Returns "<absent>" for a name that was never written, which lets tests check that nothing
    // was stored.
    std::string Stored(const char* name)
    {
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "MP3Encoder", name, "<absent>", text);
        return text;
    }

    // Declared before the page, so that if both are still there at the end the page is destroyed
    // first.
    RecordingWindow win;
    std::unique_ptr<MP3EncoderOptionsPage> page;
    std::string cache_, oldCache_;
};

TEST_F(MP3Options, BuildersPlaceTheirControlsAndTheRow)
{
    // One row for each dialog builder with and without its standard buttons. `row` is the expected
    // top of the bottom row at scale 1, and `absent` catches controls that slip into the wrong
    // variant.
    struct Case
    {
        const char* what;
        LDialogBuildFunction build;
        bool standard;
        int32_t restore;
        int row;
        std::vector<int32_t> present, absent;
    } cases[] = {
        {"plain", BuildMP3OptionsDialogControls, true, 102, 566, {kCmdHelp, kCmdOK, kCmdCancel, 102}, {104}},
        {"plain, no buttons",
         BuildMP3OptionsDialogControls,
         false,
         102,
         566,
         {102},
         {kCmdHelp, kCmdOK, kCmdCancel}},
        {"lossless",
         BuildMP3LosslessDialogControls,
         true,
         105,
         662,
         {kCmdHelp, kCmdOK, kCmdCancel, 102, 104, 105},
         {}},
        {"lossless, no buttons",
         BuildMP3LosslessDialogControls,
         false,
         105,
         662,
         {102, 104, 105},
         {kCmdHelp, kCmdOK, kCmdCancel}},
    };
    // Each case builds into a new window, since controls left from the case before would spoil the
    // absence checks.
    for (const Case& c : cases) {
        RecordingWindow w;
        w.Open({50, 50, 700, 720});
        c.build(&w, 0, 0, c.standard);
        for (int32_t id : c.present)
            EXPECT_NE(LControl::Find(w.view.get(), id), nullptr) << c.what << " " << id;
        for (int32_t id : c.absent)
            EXPECT_EQ(LControl::Find(w.view.get(), id), nullptr) << c.what << " " << id;
        // The row is arranged whether or not the standard buttons are there.
        EXPECT_EQ(RectOf(&w, c.restore)[1], c.row) << c.what;
        if (c.standard) {
            EXPECT_EQ(RectOf(&w, kCmdOK)[1], c.row) << c.what;
            // The help button stands two average character widths from the left, rounded to the
            // nearest pixel: a width of 7.3 gives 14.6, and adding 0.5 and cutting off gives 15.
            EXPECT_EQ(RectOf(&w, kCmdHelp), (Rect{int(2 * w.charWidthPixels + 0.5), c.row, 21, 21}))
                << c.what;
            // Restore Defaults, Cancel, OK from the left.
            EXPECT_LT(RectOf(&w, c.restore)[0], RectOf(&w, kCmdCancel)[0]) << c.what;
            EXPECT_LT(RectOf(&w, kCmdCancel)[0], RectOf(&w, kCmdOK)[0]) << c.what;
        }
        if (c.restore == 105) {
            // Both controls leave 18 pixels on either side of the 616 wide dialog: 18 + 580 + 18 =
            // 616.
            EXPECT_EQ(RectOf(&w, 102), (Rect{18, 14, 580, 34}));
            EXPECT_EQ(RectOf(&w, 104), (Rect{18, 609, 580, 34}));
        }
        w.DestroyWindow();
    }
    const LDialogGenData plain = MP3OptionsDialogRecord(), lossless = MP3LosslessDialogRecord();
    // In both records the dialog ends 37 below the top of its button row: 603 - 566 and 699 - 662.
    // A change to one row's position therefore needs the matching height changed too.
    EXPECT_EQ((Rect{plain.width, plain.height, lossless.width, lossless.height}), (Rect{560, 603, 616, 699}));
    EXPECT_STREQ(plain.title, "MP3 Encoder Options");
    EXPECT_STREQ(lossless.title, "MP3 Encoder Options");
    EXPECT_FALSE(plain.closable);
    EXPECT_FALSE(lossless.closable);
}

TEST_F(MP3Options, AtScaleTwoTheRowIs1120WideAnd1132Down)
{
    // Has to come before the window is opened. The ASSERT after it makes sure the window really
    // has the scale on which the numbers below rest.
    platform::headless::SetScreens({1920, 1080}, 2.0);
    RecordingWindow w;
    w.Open({50, 50, 700, 720});
    ASSERT_EQ(GetBackingScaleFactor(w.view.get()), 2.0);
    int x = 0, y = 0, width = 0, height = 0;
    MP3ButtonRowRect(&w, 0, 0, 560, 566, &x, &y, &width, &height);
    // The two text-dependent parts of the height are rounded separately. With a line height of 28
    // they are 34.44 and 26.32, which give 34 + 26 = 60; rounding their sum of 60.76 would give
    // 61.
    const float L = w.charHeightPixels;
    EXPECT_EQ(
        (Rect{x, y, width, height}),
        (Rect{0, 0, 1120, 1132 + int(std::floor(1.23f * L + 0.5f)) + int(std::floor(0.94f * L + 0.5f))}));
    BuildMP3OptionsDialogControls(&w, 0, 0, true);
    EXPECT_EQ(RectOf(&w, kCmdOK)[1], 1132);
    EXPECT_EQ(RectOf(&w, 102)[1], 1132);
    w.DestroyWindow();
}

TEST_F(MP3Options, PreviewOnlyWithAReadySourceAWishAndAPlayer)
{
    LSoundPlayer player;
    // Made once and shared by the cases. Silent samples will do, because the page is constructed
    // but never opened.
    LSoundSource ready(new TestBufferSource(44100, 1, std::vector<float>(1000, 0.0f), 1.0f));
    struct Case
    {
        const char* what;
        bool context, wanted, readySource, withPlayer;
        bool available;
    } cases[] = {
        {"no context", false, false, false, false, false},
        {"the null stream", true, true, false, true, false},
        {"not wanted", true, false, true, true, false},
        {"no player", true, true, true, false, false},
        {"everything", true, true, true, true, true},
    };
    // Each case but the last takes away at least one condition, so a check dropped from the page
    // shows up as an offered preview.
    for (const Case& c : cases) {
        MP3OptionsContext context;
        context.previewWanted = c.wanted;
        // A context left without a source holds the null stream, which must not count as something
        // to preview.
        if (c.readySource)
            context.previewSource = ready;
        context.player = c.withPlayer ? &player : nullptr;
        MP3EncoderSettings s;
        MP3EncoderOptionsPage p(&s, c.context ? &context : nullptr);
        EXPECT_EQ(p.previewAvailable, c.available) << c.what;
        // The player is kept whenever the context brings one, even if no preview is offered,
        // because its listener must be given back in that case too.
        EXPECT_EQ(p.player, c.context && c.withPlayer ? &player : nullptr) << c.what;
        // A new page counts as changed, so its first preview can be made, and it holds the null
        // source instead of an empty stream until then.
        EXPECT_TRUE(p.settingsChanged);
        EXPECT_FALSE(p.ready);
        EXPECT_EQ(p.previewStream.Get(), GetNullSoundSource());
    }
}

TEST_F(MP3Options, ThePlayersListenerIsGivenBack)
{
    LSoundPlayer player;
    LSoundPlayerNotify original;
    player.listener = &original;
    MP3OptionsContext context; // preview not wanted: the player is still kept
    context.player = &player;
    MP3EncoderSettings s;
    {
        MP3EncoderOptionsPage p(&s, &context);
        EXPECT_EQ(p.savedListener, &original);
        // Set by hand, since a page without a wanted preview leaves the listener alone. The
        // destructor has to restore it all the same.
        player.listener = &p; // as the preview takes it over
    }
    EXPECT_EQ(player.listener, &original);
}

TEST_F(MP3Options, APrivateFolderLivesAsLongAsThePage)
{
    const std::string caches = Caches();
    // rfind with position 0 can match at the very start only, so this is a starts-with test. It
    // also makes sure that the folders checked below are the test's own.
    ASSERT_EQ(caches.rfind(cache_, 0), 0u) << "the caches folder is under XDG_CACHE_HOME";
    std::string folder;
    {
        MP3EncoderSettings s;
        MP3EncoderOptionsPage p(&s, nullptr);
        folder = p.tempFolder;
        ASSERT_FALSE(folder.empty());
        const std::filesystem::path path(folder);
        // The folder lies directly in the caches folder, which is what lets a plain directory
        // listing find leftovers.
        EXPECT_EQ(path.parent_path().string(), caches);
        const std::string name = path.filename().string();
        EXPECT_EQ(name.size(), 7u);
        EXPECT_EQ(name[0], '0');
        struct stat st;
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // Access for the owner alone. The mask is needed because st_mode also carries the file
        // type.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // A preview file inside goes with it.
        p.previewFile = folder + "/preview.mp3";
        // A real file is put in the folder because removing an empty directory is the easier case:
        // the page has to delete the contents first.
        FILE* f = fopen(p.previewFile.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fclose(f);
        // Two pages open at once must not share a folder, or closing one would delete the other's
        // preview.
        MP3EncoderOptionsPage second(&s, nullptr);
        EXPECT_NE(second.tempFolder, folder);
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    // Covers the second page's folder as well, whose name was not kept.
    for (const auto& entry : std::filesystem::directory_iterator(caches))
        EXPECT_NE(entry.path().filename().string().size(), 7u) << entry.path();
}

TEST_F(MP3Options, PageShowsTheRecordAndHidesThePreviewGroupWithoutOne)
{
    // The values differ from the defaults that are checked after RestoreMP3Defaults, so a control
    // that ignored the record could not pass by chance.
    MP3EncoderSettings s;
    s.constantBitRate = 0;
    s.cbrBitRate = 128;
    s.vbrMinBitRate = 64;
    s.vbrMaxBitRate = 256;
    s.vbrQuality = 5;
    s.errorProtection = 1;
    s.highQuality = 0;
    s.channelMode = 1;
    MP3EncoderOptionsPage* p = Host(&s);
    platform::View* v = p->view.get();
    char text[260];
    EXPECT_EQ(LButton::GetState(v, kMP3VbrRadioId), 1);
    // GetSelectedText fills the buffer and returns it, so the same buffer serves each check in
    // turn. Rates are compared as text, while quality and channel mode are compared by their place
    // in the list.
    EXPECT_STREQ(LPullDownList::GetSelectedText(p, kMP3CbrRateId, text), "128");
    EXPECT_STREQ(LPullDownList::GetSelectedText(p, kMP3VbrMinId, text), "64");
    EXPECT_STREQ(LPullDownList::GetSelectedText(p, kMP3VbrMaxId, text), "256");
    EXPECT_EQ(LPullDownList::GetSelectedIndex(v, kMP3VbrQualityId), 5);
    EXPECT_EQ(LPullDownList::GetSelectedIndex(v, kMP3ChannelModeId), 1);
    EXPECT_EQ(LButton::GetState(v, kMP3CrcId), 1);
    EXPECT_EQ(LButton::GetState(v, kMP3HighQualityId), 0);
    EXPECT_TRUE(LControl::Find(v, kMP3PreviewGroupId)->IsHidden());
    // VBR mode: the CBR list is off, the VBR lists on.
    EXPECT_FALSE(LControl::Find(v, kMP3CbrRateId)->IsEnabled());
    EXPECT_TRUE(LControl::Find(v, kMP3VbrMaxId)->IsEnabled());

    // No refresh is called before the checks: restoring must also switch the lists on and off to
    // suit the mode it brings back.
    p->RestoreMP3Defaults();
    EXPECT_EQ(LButton::GetState(v, kMP3CbrRadioId), 1);
    EXPECT_EQ(LButton::GetState(v, kMP3VbrRadioId), 0);
    EXPECT_STREQ(LPullDownList::GetSelectedText(p, kMP3CbrRateId, text), "224");
    EXPECT_STREQ(LPullDownList::GetSelectedText(p, kMP3VbrMinId, text), "32");
    EXPECT_STREQ(LPullDownList::GetSelectedText(p, kMP3VbrMaxId, text), "320");
    EXPECT_EQ(LPullDownList::GetSelectedIndex(v, kMP3VbrQualityId), 3);
    EXPECT_EQ(LPullDownList::GetSelectedIndex(v, kMP3ChannelModeId), 4);
    EXPECT_EQ(LButton::GetState(v, kMP3CrcId), 0);
    EXPECT_EQ(LButton::GetState(v, kMP3HighQualityId), 1);
    EXPECT_TRUE(LControl::Find(v, kMP3CbrRateId)->IsEnabled());
    EXPECT_FALSE(LControl::Find(v, kMP3VbrMaxId)->IsEnabled());
    page.reset();
    win.DestroyWindow();
}

// Under each bitrate radio: an indent of three average characters, then one
// label and list row per option, 0.59 lines apart; the VBR range rows come
// before the quality row.
TEST_F(MP3Options, OptionColumnsStackTheRowsUnderTheirRadios)
{
    MP3EncoderSettings s;
    MP3EncoderOptionsPage* p = Host(&s);
    // Both distances depend on the font and are rounded to whole pixels. A character width of 6.5
    // gives an indent of 19.5, rounded to 20; a line height of 16 gives a gap of 9.44, rounded to
    // 9.
    const int indent = int(std::floor(3 * p->charWidthPixels + 0.5));
    const int gap = int(std::floor(0.59 * p->charHeightPixels + 0.5));
    struct Case
    {
        int32_t radio;
        std::vector<std::array<int32_t, 2>> rows;
        int firstTop; // where the column's first created row was, in points
    } cases[] = {
        {kMP3CbrRadioId, {{kMP3CbrRateLabelId, kMP3CbrRateId}}, 66},
        {kMP3VbrRadioId,
         {{kMP3VbrMinLabelId, kMP3VbrMinId}, {kMP3VbrMaxLabelId, kMP3VbrMaxId}, {kMP3VbrQualityLabelId, kMP3VbrQualityId}},
         122},
    };
    for (const Case& c : cases) {
        const Rect radio = RectOf(p, c.radio);
        // Moves down row by row, so an error in one row's height shows up again in the rows under
        // it.
        int rowTop = c.firstTop;
        for (const auto& row : c.rows) {
            SCOPED_TRACE(row[1]);
            const Rect label = RectOf(p, row[0]), list = RectOf(p, row[1]);
            EXPECT_EQ(label[0], radio[0] + indent);
            EXPECT_EQ(list[0] + list[2], radio[0] + radio[2]); // lists keep the right edge
            EXPECT_EQ(list[2], 136);
            // The label and the list may differ in height, so the higher of the two tops is where
            // the row begins.
            EXPECT_EQ(std::min(label[1], list[1]), rowTop);
            // The taller of the two sets the row's height. With a label of 16, a list of 22 and a
            // gap of 9, a row at 66 is followed by one at 66 + 22 + 9 = 97.
            rowTop += std::max(label[3], list[3]) + gap;
        }
    }
    EXPECT_LT(RectOf(p, kMP3VbrMinId)[1], RectOf(p, kMP3VbrMaxId)[1]);
    EXPECT_LT(RectOf(p, kMP3VbrMaxId)[1], RectOf(p, kMP3VbrQualityId)[1]);
    page.reset();
    win.DestroyWindow();
}

TEST_F(MP3Options, LowRatesForceMono)
{
    MP3EncoderSettings s;
    MP3EncoderOptionsPage* p = Host(&s);
    platform::View* v = p->view.get();
    // A new page starts out as changed, so the flag is cleared to show that the command sets it.
    p->settingsChanged = false;
    Select(kMP3CbrRateId, "16");
    SendCommandToWindow(1000, 0, p); // the list's selection command
    EXPECT_TRUE(p->settingsChanged);
    // Index 3 is Mono. At 16 kbps the page both selects it and locks the list, so no other mode
    // can be picked.
    EXPECT_EQ(LPullDownList::GetSelectedIndex(v, kMP3ChannelModeId), 3);
    EXPECT_FALSE(LControl::Find(v, kMP3ChannelModeId)->IsEnabled());
    Select(kMP3CbrRateId, "24");
    p->UpdateControls();
    EXPECT_EQ(LPullDownList::GetSelectedIndex(v, kMP3ChannelModeId), 3) << "Mono stays chosen";
    // At 24 kbps the list is free again, but the page does not put back the mode that was chosen
    // before the low rate.
    EXPECT_TRUE(LControl::Find(v, kMP3ChannelModeId)->IsEnabled());
    page.reset();
    win.DestroyWindow();
}

TEST_F(MP3Options, OkChecksTheVbrRangeAndStores)
{
    // The spread limit is neither a fixed ratio nor a fixed difference: 24-192 is refused at 8
    // times and 168 apart, while 32-320 passes at 10 times and 288 apart, and 8-160 at 20 times.
    struct Case
    {
        const char* min;
        const char* max;
        const char* refusal; // null: accepted
    } cases[] = {
        {"24", "192", kMP3TooFarApartMessage},
        {"32", "320", nullptr},
        {"8", "160", nullptr},
        {"128", "96", kMP3MaxBelowMinMessage},
    };
    for (const Case& c : cases) {
        // An accepted case leaves its value in the store, so it is removed first; otherwise the
        // check for "<absent>" after a refusal would see the earlier one.
        RemoveSettingValue(kSettingsCurrentUser, "MP3Encoder", "VBRMinBitRate");
        MP3EncoderSettings s;
        Host(&s);
        Radio(false);
        Select(kMP3VbrMinId, c.min);
        Select(kMP3VbrMaxId, c.max);
        const bool ok = page->OnOK();
        EXPECT_EQ(ok, c.refusal == nullptr) << c.min << "-" << c.max;
        EXPECT_EQ(s.vbrMinBitRate, std::atoi(c.min)) << "the record takes the values either way";
        EXPECT_EQ(s.constantBitRate, 0);
        if (c.refusal) {
            EXPECT_EQ(page->LastRefusal(), c.refusal);
            EXPECT_EQ(Stored("VBRMinBitRate"), "<absent>") << "nothing stored";
        } else {
            MP3EncoderSettings back;
            // Reads the store back into a new record, which shows that saving and loading agree on
            // names and format.
            LoadMP3EncoderSettings(&back, "");
            EXPECT_EQ(back.constantBitRate, 0);
            EXPECT_EQ(back.vbrMinBitRate, std::atoi(c.min));
            EXPECT_EQ(back.vbrMaxBitRate, std::atoi(c.max));
            EXPECT_EQ(Stored("ConstantBitRate"), "0");
        }
        // The page sits inside the window, so it goes first. The next round of the loop opens both
        // afresh.
        page.reset();
        win.DestroyWindow();
    }

    // CBR needs no range check, nor does control method 2.
    MP3EncoderSettings s;
    Host(&s);
    // The same reversed range that was refused above. The record starts in constant bit rate, so
    // the range is not looked at.
    Select(kMP3VbrMinId, "128");
    Select(kMP3VbrMaxId, "96");
    Select(kMP3CbrRateId, "320");
    EXPECT_TRUE(page->OnOK());
    EXPECT_EQ(Stored("CBRBitRate"), "320");
    Radio(false);
    // Changed in the record behind the open page: OK reads this field when it runs, and the
    // reversed range then passes even with VBR chosen.
    s.bitRateControlMethod = 2;
    EXPECT_TRUE(page->OnOK());
    page.reset();
    win.DestroyWindow();
}

// Runs a test's script inside the modal loop and then presses OK, so RunDialog returns without a
// display or a user.
struct ScriptedEditMode : MP3EditModeDialog
{
    using MP3EditModeDialog::MP3EditModeDialog;
    std::function<void(ScriptedEditMode&)> act;
    // Tells a dialog that ran its script from one that ended before it got that far.
    bool ran = false;
    // The dialog's own set-up runs first; the script then acts as a user would.
    void OnReady() override
    {
        MP3EditModeDialog::OnReady();
        ran = true;
        // Calling an empty std::function throws, so a frame without a script goes straight to OK.
        if (act)
            act(*this);
        OnCommand(kCmdOK, 0);
    }
};

TEST_F(MP3Options, EditModeFrameLosslessOkSkipsThePage)
{
    MP3EncoderSettings s;
    MP3OptionsContext context;
    context.losslessMode = 1;
    std::snprintf(context.okText, sizeof context.okText, "Save");
    MP3EncoderOptionsPage p(&s, &context);
    ScriptedEditMode frame(&p, &context.losslessMode);
    // The label is passed through "%s", so a percent sign in it stays text, and the size of the
    // target array bounds the copy.
    std::snprintf(frame.okLabel, sizeof frame.okLabel, "%s", context.okText);
    // The captures are references to locals of the test. That is sound because the script runs
    // within RunDialog, while all of them are alive.
    frame.act = [&](ScriptedEditMode& f) {
        platform::View* v = f.view.get();
        EXPECT_EQ(LButton::GetState(v, kMP3LosslessRadioId), 1);
        EXPECT_EQ(LButton::GetState(v, kMP3ReencodeRadioId), 0);
        char text[260];
        EXPECT_STREQ(LControl::GetText(&f, kCmdOK, text), "Save");
        EXPECT_FALSE(p.OuterView()->IsEnabled()) << "the page is off while lossless is chosen";
        // An invalid range the page would refuse.
        LButton::SetState(p.view.get(), kMP3CbrRadioId, 0);
        LButton::SetState(p.view.get(), kMP3VbrRadioId, 1);
        // With VBR on and 128 to 96 chosen, the page's own OK would be refused, so RunDialog
        // returning true shows that it was not asked.
        LPullDownList::SelectItemWithText(p.view.get(), kMP3VbrMinId, "128");
        LPullDownList::SelectItemWithText(p.view.get(), kMP3VbrMaxId, "96");
    };
    EXPECT_TRUE(frame.RunDialog(nullptr, MP3LosslessDialogRecord()));
    EXPECT_TRUE(frame.ran);
    EXPECT_EQ(context.losslessMode, 1);
    // The second sign that the page was skipped: an accepted page would have written this setting.
    EXPECT_EQ(Stored("ConstantBitRate"), "<absent>") << "the page's OK did not run";

    // Re-encoding chosen: the page's refusal keeps the frame open (Cancel ends it).
    MP3OptionsContext again;
    again.losslessMode = 1;
    MP3EncoderOptionsPage p2(&s, &again);
    ScriptedEditMode frame2(&p2, &again.losslessMode);
    bool refused = false;
    frame2.act = [&](ScriptedEditMode& f) {
        // The handler is what clears the lossless radio. The radio that was picked is set by hand,
        // as no click has done it.
        f.OnCommand(kMP3ReencodeRadioId, 0);
        LButton::SetState(f.view.get(), kMP3ReencodeRadioId, 1);
        EXPECT_EQ(LButton::GetState(f.view.get(), kMP3LosslessRadioId), 0);
        LButton::SetState(p2.view.get(), kMP3CbrRadioId, 0);
        LButton::SetState(p2.view.get(), kMP3VbrRadioId, 1);
        LPullDownList::SelectItemWithText(p2.view.get(), kMP3VbrMinId, "128");
        LPullDownList::SelectItemWithText(p2.view.get(), kMP3VbrMaxId, "96");
        // OnOK is called directly for its return value. Going through the OK command would show
        // just that the dialog stays open.
        refused = !f.OnOK();
        f.OnCommand(kCmdCancel, 0);
    };
    // OnReady's own OK after the cancel reaches a closed window.
    EXPECT_FALSE(frame2.RunDialog(nullptr, MP3LosslessDialogRecord()));
    EXPECT_TRUE(refused);
    // The new mode is in the caller's flag even though the page refused and the dialog was
    // cancelled, so a caller has to look at RunDialog's result before it uses the flag.
    EXPECT_EQ(again.losslessMode, 0);
    EXPECT_EQ(Stored("ConstantBitRate"), "<absent>");
}

TEST_F(MP3Options, LowQualityNoteAndTheCallersMinimum)
{
    MP3EncoderSettings s;
    MP3OptionsContext context;
    context.warnLowQuality = 1;
    // Separate from the note's threshold of 192: a rate can deserve the note and still meet the
    // caller's minimum, as 160 does in the table.
    context.minimumKbps = 128;
    MP3EncoderOptionsPage* p = Host(&s, &context);
    char text[400], shown[260];
    std::snprintf(text, sizeof text, kMP3LowQualityNote, 192u);
    auto note = [&] { return std::string(LControl::GetText(p, kMP3NoteId, shown)); };
    EXPECT_EQ(note(), "") << "224 kbps needs no note";
    EXPECT_EQ(context.meetsMinimum, 1);
    // A range is noted if either end is below 192: 192-112 because of its maximum, 128-320 because
    // of its minimum. The first also misses the 128 minimum, since 112 is below it, while the
    // second just meets it.
    struct Case
    {
        bool cbr;
        const char* rate; // CBR rate, or the VBR minimum
        const char* max;
        int32_t command;
        bool noted;
        uint8_t meets;
    } cases[] = {
        {true, "96", nullptr, 1000, true, 0},  {true, "192", nullptr, 1000, false, 1},
        {true, "160", nullptr, 1000, true, 1}, {false, "192", "320", 1001, false, 1},
        {false, "192", "112", 1002, true, 0},  {false, "128", "320", 1002, true, 1},
    };
    for (const Case& c : cases) {
        Radio(c.cbr);
        Select(c.cbr ? kMP3CbrRateId : kMP3VbrMinId, c.rate);
        if (c.max)
            Select(kMP3VbrMaxId, c.max);
        // Selecting in code is followed by the list's command, and it is the command that makes
        // the page judge the rate again.
        SendCommandToWindow(c.command, 0, p);
        // The text is read back through a buffer of 260 characters, so at most 259 arrive before
        // the terminator and the expected note is cut to the same length.
        EXPECT_EQ(note(), c.noted ? std::string(text).substr(0, 259) : "") << c.rate;
        EXPECT_EQ(context.meetsMinimum, c.meets) << c.rate;
    }
    page.reset();
    win.DestroyWindow();

    // Without the wish nothing is shown or judged.
    MP3OptionsContext quiet;
    // A minimum that 32 kbps clearly misses. The result stays 1 because the caller did not ask for
    // the warning.
    quiet.minimumKbps = 320;
    s.cbrBitRate = 32;
    p = Host(&s, &quiet);
    SendCommandToWindow(1000, 0, p);
    EXPECT_EQ(note(), "");
    EXPECT_EQ(quiet.meetsMinimum, 1);
    page.reset();
    win.DestroyWindow();
}

TEST_F(MP3Options, EditModeRestoreDefaultsRechecksFromTheFlag)
{
    MP3EncoderSettings s;
    // Differs from the default of 224, so the restore can be seen in the page as well as in the
    // frame's radios.
    s.cbrBitRate = 96;
    MP3OptionsContext context;
    context.losslessMode = 1;
    MP3EncoderOptionsPage p(&s, &context);
    ScriptedEditMode frame(&p, &context.losslessMode);
    frame.act = [&](ScriptedEditMode& f) {
        platform::View* v = f.view.get();
        LButton::SetState(v, kMP3ReencodeRadioId, 1);
        f.OnCommand(kMP3ReencodeRadioId, 0);
        EXPECT_EQ(LButton::GetState(v, kMP3LosslessRadioId), 0);
        // The command changes the radios. The refresh is run here so that the page's enabled state
        // can be checked at once, as no event loop turn comes between.
        f.UpdateControls();
        EXPECT_TRUE(p.OuterView()->IsEnabled()) << "re-encoding enables the page";
        char text[260];
        EXPECT_STREQ(LPullDownList::GetSelectedText(&p, kMP3CbrRateId, text), "96");
        f.OnCommand(kMP3EditRestoreDefaultsId, 0);
        // One command resets both levels: the frame returns to lossless, the mode it was opened
        // with, and the page returns to its default rate.
        EXPECT_EQ(LButton::GetState(v, kMP3LosslessRadioId), 1);
        EXPECT_EQ(LButton::GetState(v, kMP3ReencodeRadioId), 0);
        EXPECT_STREQ(LPullDownList::GetSelectedText(&p, kMP3CbrRateId, text), "224");
    };
    EXPECT_TRUE(frame.RunDialog(nullptr, MP3LosslessDialogRecord()));
    EXPECT_EQ(context.losslessMode, 1);
}

} // namespace

namespace {

// What ffprobe says of the first audio stream.
std::string ProbeStream(const std::string& path, const char* field)
{
    // Asks for one field of the first audio stream and prints the bare value, without section or
    // key. Error output is joined to the answer, so a failed comparison shows what went wrong.
    std::string command = "ffprobe -v error -select_streams a:0 -show_entries stream=" + std::string(field) +
                          " -of default=nw=1:nk=1 '" + path + "' 2>&1";
    std::string out;
    if (FILE* f = popen(command.c_str(), "r")) {
        char buffer[256];
        // Reads in pieces until the end, so a long error message is not cut at the buffer's size.
        while (fgets(buffer, sizeof buffer, f))
            out += buffer;
        pclose(f);
    }
    // The tool ends its answer with a newline; "2\n" has to become "2" to compare equal.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

} // namespace

// Opening makes one preview file in the private folder on the page's thread
// and plays nothing; Reload with "Mono" makes a one-channel preview in its
// place; closing takes the folder away and gives the player its listener.
TEST_F(MP3Options, OpeningMakesOnePreviewAndClosingRemovesIt)
{
    // The program's own decoder reopens the preview.
    SetMpegFrameDecoderFactory(MakeMpegLayer3Decoder);
    LSoundPlayer player;
    LSoundPlayerNotify original;
    player.listener = &original;
    // Two seconds of stereo: 2 x 44100 frames of two samples, 176400 in all.
    std::vector<float> tone(size_t(2 * 44100 * 2));
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.3f * std::sin(float(i / 2) * 0.0627f);
    MP3OptionsContext context;
    context.previewWanted = 1;
    context.previewSource = LSoundSource(new TestBufferSource(44100, 2, tone, 1.0f));
    context.player = &player;
    MP3EncoderSettings s;
    s.cbrBitRate = 128;
    MP3EncoderOptionsPage* p = Host(&s, &context);
    ASSERT_TRUE(p->previewAvailable);
    // With a preview on offer the page takes the listener over as soon as it exists, unlike the
    // page without one in the listener test above.
    EXPECT_EQ(player.listener, p);
    const std::string folder = p->tempFolder;
    // The encoder thread reports back through posts, so the loop must be stepped and not just
    // slept through. Waiting for the thread alone could miss its last post. The sleeps are bounded
    // at 20000 x 200 microseconds, about four seconds.
    auto settle = [&] {
        for (int i = 0; i < 20000 && (p->IsRunning() || platform::RunLoop::PendingPosts() > 0); ++i) {
            platform::RunLoop::Step(false);
            usleep(200);
        }
    };
    auto files = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        return names;
    };

    // Called by hand, because the page is hosted in a plain window with no frame to announce that
    // it is ready.
    p->OnFrameReady();
    settle();
    std::vector<std::string> made = files();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].size(), 11u); // "0XXXXXX.mp3"
    EXPECT_EQ(made[0][0], '0');
    EXPECT_EQ(made[0].substr(7), ".mp3");
    EXPECT_EQ(p->previewFile, folder + "/" + made[0]);
    // The preview is complete by now, so silence here means that making it did not start playback.
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_FALSE(p->skipNextPlay); // the first preview's play request was swallowed
    EXPECT_EQ(ProbeStream(p->previewFile, "channels"), "2");
    // The decoded preview is the source's length within the codec's frames.
    EXPECT_NEAR(double(p->previewStream->GetLength()), 2.0 * 44100, 3 * 1152);
    // Making a preview stores the settings, although OK was never pressed.
    EXPECT_STREQ(Stored("CBRBitRate").c_str(), "128"); // applied on opening

    Select(kMP3ChannelModeId, "Mono");
    SendCommandToWindow(kMP3PreviewReloadId, 0, p);
    settle();
    made = files();
    // Still one file after the second encoding, so previews do not pile up while the dialog stays
    // open.
    ASSERT_EQ(made.size(), 1u) << "the old preview is deleted";
    // The changed choice was read from the page's controls when Reload ran, since nothing else
    // carried it over.
    EXPECT_EQ(ProbeStream(p->previewFile, "channels"), "1");

    page.reset();
    win.DestroyWindow();
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(player.listener, &original);
    // The factory is a global hook, so it is taken out again before the next test.
    SetMpegFrameDecoderFactory(nullptr);
}

namespace {

// A page whose preview is handed in directly, and whose player can report a
// device error while it starts, as a driver would.
struct PreviewProbe : MP3EncoderOptionsPage
{
    using MP3EncoderOptionsPage::MP3EncoderOptionsPage;
    // Zero means that no error is reported. The value stays set, so every start reports it until
    // the test changes it.
    int32_t errorOnStart = 0;
    // The code is planted while the player is starting, so it is already there when the page looks
    // for an error right after the start.
    void OnPlayStarted(int64_t) override
    {
        if (errorOnStart && player)
            player->output.error = errorOnStart;
    }
    // Opens TakePreview to the tests, so a sound made in memory can stand in for an encoded file
    // without running the encoder.
    void Take(const LSoundSource& sound) { TakePreview(sound, ""); }
};

LSoundSource Tone(int32_t rate, double seconds)
{
    // The frame count is cut to a whole number before it is doubled, so the buffer holds complete
    // stereo frames: 22050 x 0.1 gives 2205 frames and 4410 samples.
    std::vector<float> samples(size_t(rate * seconds) * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.4f * std::sin(float(i / 2) * 0.05f);
    return LSoundSource(new TestBufferSource(rate, 2, samples, 1.0f));
}

// Where the player's reads of a preview jumped to, from the feeder thread: a
// read that does not go on from the one before starts a new playback. A
// feeder still filling its ring after the reset only goes on.
struct FirstRead
{
    // Start of the first jump seen since the test last put -1 here. Atomic because the feeder
    // thread writes it while the test waits.
    std::atomic<int64_t> at{-1};
    // Where the latest read stopped. No read starts at -1, so the very first one counts as a jump.
    std::atomic<int64_t> end{-1};
    void Watch(const LSoundSource& sound)
    {
        // The cast holds for sounds made by Tone, which wraps a TestBufferSource; no other source
        // may be passed in.
        static_cast<TestBufferSource*>(sound.Get())->on_read = [this](TestBufferSource& s) {
            // The position has already moved past the read, so the length is taken off again:
            // position 4096 after a read of 4096 means it began at 0.
            const int64_t start = s.position - s.last_request;
            // exchange stores the new end and hands back the old one in a single step. After a
            // read of 0 to 4096, one starting at 4096 goes on and is ignored, while one starting
            // at 88200 is a jump.
            if (start != end.exchange(s.position)) {
                int64_t none = -1;
                // Keeps the first jump and ignores later ones. `none` is made anew for each read
                // because a failed exchange overwrites it.
                at.compare_exchange_strong(none, start);
            }
        };
    }
    int64_t Wait()
    {
        // Gives the feeder up to 5000 waits of a millisecond, then returns -1, which matches no
        // expected position.
        for (int i = 0; i < 5000 && at.load() < 0; ++i)
            usleep(1000);
        return at.load();
    }
};

class MP3Preview : public MP3Options
{
protected:
    void SetUp() override
    {
        MP3Options::SetUp();
        platform::audio::testing::ResetAll();
        // The device side moves only when asked: positions stay where set.
        platform::audio::testing::SetClock(platform::audio::testing::Clock::kManual);
        // These three settings together are what makes a preview available, so pages from Open
        // show the strip.
        context.previewWanted = 1;
        context.previewSource = Tone(44100, 1.0);
        context.player = &player;
    }
    void TearDown() override
    {
        // The page goes first, while the window around it and the player whose listener it
        // restores still exist. The presenter is cleared because a test's lambda may refer to
        // locals that are gone by now.
        page.reset();
        win.DestroyWindow();
        player.Stop();
        platform::SetAlertPresenter(nullptr);
        platform::audio::testing::ResetAll();
        MP3Options::TearDown();
    }
    PreviewProbe* Open()
    {
        win.Open({100, 100, 600, 600});
        auto* probe = new PreviewProbe(&settings, &context);
        // The fixture's pointer owns the probe from here on. The plain pointer is returned as
        // well, since tests need the probe's own members.
        page.reset(probe);
        LDialogGenData record;
        SetDialogGenData(&record, 560, 550, "", false, BuildMP3EncoderOptionsPageControls);
        static_cast<LEmbeddedWindow*>(probe)->Create(&win, record);
        return probe;
    }
    // The preview and its waveform, as a finished preview leaves them.
    void Ready(PreviewProbe* p, const LSoundSource& sound)
    {
        // The probe takes the stream first, and the waveform is then built from the same sound
        // with the probe as the view's owner.
        p->Take(sound);
        p->previewView.GeneratePreview(sound, p);
        // Building the waveform reads through the sound, so it is rewound; otherwise playback
        // would begin where the reading stopped.
        sound->Seek(0);
        ASSERT_GT(p->previewView.ColumnsDone(), 0);
    }
    bool Enabled(int32_t id) { return LControl::Find(page->view.get(), id)->IsEnabled(); }

    // These members are destroyed before the base fixture's page, which points to all three.
    // TearDown therefore has to reset the page and cannot leave it to the destructors.
    LSoundPlayer player;
    MP3EncoderSettings settings;
    MP3OptionsContext context;
};

} // namespace

TEST_F(MP3Preview, StripHasItsTipsAndButtonsFollowTheirState)
{
    PreviewProbe* p = Open();
    ASSERT_TRUE(p->previewAvailable);
    const struct
    {
        int32_t id;
        const char* tip;
    } tips[] = {{kMP3PreviewPlayId, "Play/Stop preview"},
                {kMP3PreviewStripId, "Press Reload to Preview Settings"},
                {kMP3PreviewReloadId, "Reload the preview waveform"}};
    for (const auto& t : tips)
        EXPECT_EQ(LControl::Find(p->view.get(), t.id)->ToolTip(), t.tip) << t.id;

    // The order of the cases matters: the waveform and playback are switched on when first needed
    // and never off again within the loop, so cases without them have to come first.
    struct Case
    {
        const char* what;
        bool changed, waveform, playing;
        bool reloadOn;
        int reloadImage;
        bool playOn;
        int playImage;
    } cases[] = {
        {"new page, no waveform", true, false, false, true, 409, false, 406},
        {"unchanged, no waveform", false, false, false, false, 410, false, 406},
        {"waveform, stopped", false, true, false, false, 410, true, 405},
        {"waveform, changed again", true, true, false, true, 409, true, 405},
        {"waveform, playing", false, true, true, false, 410, true, 407},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Done once, for the first case that needs it. Three seconds leave room to play without
        // falling under the near-the-end rule.
        if (c.waveform && p->previewView.ColumnsDone() == 0)
            Ready(p, Tone(44100, 3.0));
        if (c.playing && !player.IsPlaying()) {
            // A new page swallows one play request, meant for the preview made on opening. Without
            // clearing the flag this toggle would start nothing.
            p->skipNextPlay = false;
            p->TogglePlay();
            ASSERT_TRUE(player.IsPlaying());
        }
        p->settingsChanged = c.changed;
        // Sets the pictures anew from the three states. A running player shows 407 here, while a
        // toggle by itself leaves 633 on the button.
        p->UpdateControls(); // the page's refresh reaches the strip
        EXPECT_EQ(Enabled(kMP3PreviewReloadId), c.reloadOn);
        EXPECT_EQ(p->ButtonImage(kMP3PreviewReloadId), c.reloadImage);
        EXPECT_EQ(Enabled(kMP3PreviewPlayId), c.playOn);
        EXPECT_EQ(p->ButtonImage(kMP3PreviewPlayId), c.playImage);
    }
    // Stopping through the button shows the play picture again.
    p->TogglePlay();
    EXPECT_FALSE(player.IsPlaying());
    // Read without a refresh in between, so this is the picture the toggle sets, not the 405 that
    // UpdateControls shows for a stopped preview.
    EXPECT_EQ(p->ButtonImage(kMP3PreviewPlayId), 631);
}

// The play line follows the player's milliseconds at the preview's rate
// (44100 without one): frames = floor(ms x rate / 1000), worked out by hand.
TEST_F(MP3Preview, PlayLineFollowsThePlayersTime)
{
    PreviewProbe* p = Open();
    // The last case needs 64 bits twice: 3600000123 ms is already above the 32-bit signed limit,
    // and multiplied by 8000 it is far larger before the division by 1000.
    struct Case
    {
        int32_t rate; // 0: no preview yet
        int64_t ms, frames;
    } cases[] = {
        {0, 1500, 66150},          // 1.5 s at 44.1 kHz
        {22050, 999, 22027},       // 999 x 22.05 = 22027.95
        {48000, 2001, 96048},      // 2.001 s x 48000
        {8000, 3600000123, 28800000984}, // an hour and change: no overflow, no drift
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        // The first case skips this, so the page still holds the null stream and has to fall back
        // on 44100.
        if (c.rate)
            p->Take(Tone(c.rate, 0.1));
        const int64_t ms = c.ms;
        p->OnPlayTime(&ms, 0);
        EXPECT_EQ(p->previewView.PlayPosition(), c.frames);
    }
}

// Playing with less than 1001 ms left starts from the beginning; with more
// it plays on from where the preview stands.
TEST_F(MP3Preview, PlayNearTheEndRestartsFromTheStart)
{
    PreviewProbe* p = Open();
    LSoundSource sound = Tone(44100, 3.0); // 132300 frames, 3000 ms
    Ready(p, sound);
    FirstRead first;
    first.Watch(sound);
    p->skipNextPlay = false;
    // The limit is tried from both sides: 44100 frames left are exactly 1000 ms and restart, while
    // 44200 are about 1002 ms and play on.
    struct Case
    {
        int64_t at, expected;
    } cases[] = {
        {132300 - 44100, 0},         // 1000 ms left
        {132300 - 44200, 132300 - 44200}, // 1002 ms left
        {132300, 0},                 // at the end
        {1000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        sound->Seek(c.at);
        // The stream and the play line are moved together, as they are after a click, so the case
        // does not depend on which one the page measures from.
        p->previewView.SetPlayPosition(c.at);
        // Arms the watcher for this case. The end of the last read is kept, so that the seek is
        // recognised as a jump.
        first.at = -1;
        p->TogglePlay();
        ASSERT_TRUE(player.IsPlaying());
        EXPECT_EQ(p->ButtonImage(kMP3PreviewPlayId), 633);
        // Checks where the feeder really began to read, which the play line alone would not prove.
        EXPECT_EQ(first.Wait(), c.expected);
        if (c.expected == 0) {
            EXPECT_EQ(p->previewView.PlayPosition(), 0);
        }
        // The second toggle stops playback, so the next case starts from a stopped player.
        p->TogglePlay();
        EXPECT_FALSE(player.IsPlaying());
    }
}

// A click on the waveform reaches the page through its message handler:
// stopped, only the play line and the preview move; playing, it plays on
// from the clicked frame.
TEST_F(MP3Preview, ClickOnTheWaveformSeeks)
{
    PreviewProbe* p = Open();
    LSoundSource sound = Tone(44100, 3.0);
    Ready(p, sound);
    // The expected frame of a click is worked out from this scale. It must be above 1, or
    // neighbouring pixels could not be told apart by their frames.
    const double fpp = p->previewView.FramesPerPixel();
    ASSERT_GT(fpp, 1.0);
    auto click = [&](int x) {
        p->previewView.OnLButtonDown(x, 5);
        // The click arrives as a posted message, so the loop has to turn before anything can be
        // checked. The limit of 100 steps keeps it from running on if playback goes on posting.
        for (int i = 0; i < 100 && platform::RunLoop::PendingPosts() > 0; ++i)
            platform::RunLoop::Step(false);
        // Cut to a whole frame, as the page does: pixel 40 at 300.5 frames per pixel is frame
        // 12020.
        return int64_t(double(x) * fpp);
    };
    const int64_t stoppedAt = click(40);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(p->previewView.PlayPosition(), stoppedAt);
    // The stream has moved too, so a later Play would start from the clicked place.
    EXPECT_EQ(sound->GetPosition(), stoppedAt);

    p->skipNextPlay = false;
    sound->Seek(0);
    FirstRead first;
    first.Watch(sound);
    p->TogglePlay();
    ASSERT_TRUE(player.IsPlaying());
    // The first start must have been seen before the watcher is armed again; otherwise its read at
    // 0 could be taken for the click's.
    ASSERT_EQ(first.Wait(), 0);
    first.at = -1;
    const int64_t playingAt = click(60);
    EXPECT_TRUE(player.IsPlaying()) << "playback goes on from the click";
    EXPECT_EQ(first.Wait(), playingAt);
    EXPECT_EQ(p->previewView.PlayPosition(), playingAt);
    EXPECT_EQ(p->ButtonImage(kMP3PreviewPlayId), 633);
}

// A device error reported while playback starts: codes 1 and 11 stop it and
// say why in a critical box with one OK; other codes are let pass. Each is
// taken, so the next start begins clean.
TEST_F(MP3Preview, DeviceErrorsOnPlayShowTheirBox)
{
    // Holds copies of the alert's fields, which are compared after the presenter has returned.
    struct Shown
    {
        std::string headline, text;
        std::vector<std::string> buttons;
        unsigned style;
    };
    std::vector<Shown> shown;
    // Answers in place of a user: it records the box and presses the first button, so TogglePlay
    // comes back by itself.
    platform::SetAlertPresenter([&](platform::Alert& a) {
        shown.push_back({a.messageText, a.informativeText, a.buttons, unsigned(a.style)});
        a.Respond(platform::kAlertFirstButton);
    });
    // A null headline marks a code for which no box may appear and playback has to go on.
    struct Case
    {
        int32_t code;
        const char* headline;
        const char* text;
    } cases[] = {
        {1, "Unsupported sample rate",
         "The ASIO device you have selected as your audio output can't play this file as the sample rate is not "
         "supported by the driver. Please choose another audio output option."},
        {11, "Sound Device in Exclusive Mode",
         "The device being used for audio output is in exclusive mode which means that only one application can "
         "play audio to it at a time. To allow Klangor access to the device, please stop playback from any other "
         "applications, or take the device out of exclusive mode."},
        {13, nullptr, nullptr},
    };
    PreviewProbe* p = Open();
    Ready(p, Tone(44100, 3.0));
    p->skipNextPlay = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Boxes from the case before are dropped, so the count of one belongs to this code alone.
        shown.clear();
        p->errorOnStart = c.code;
        p->TogglePlay();
        // Checked for all three codes, including the one that is let pass: a code left behind
        // would be blamed on the next start.
        EXPECT_EQ(player.output.error.load(), 0) << "the code was taken";
        if (c.headline) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].headline, c.headline);
            EXPECT_EQ(shown[0].text, c.text);
            EXPECT_EQ(shown[0].buttons, std::vector<std::string>{"OK"});
            EXPECT_EQ(shown[0].style, 2u);
            EXPECT_FALSE(player.IsPlaying());
            EXPECT_EQ(p->ButtonImage(kMP3PreviewPlayId), 631);
        } else {
            EXPECT_TRUE(shown.empty());
            EXPECT_TRUE(player.IsPlaying());
            EXPECT_EQ(p->ButtonImage(kMP3PreviewPlayId), 633);
            // Code 13 leaves the player running. It is stopped directly, so the next toggle would
            // start it and not stop it.
            player.Stop();
        }
    }
}

// While lossless editing is chosen the strip is dimmed and its buttons are
// off with their dimmed pictures; choosing re-encoding brings them back.
TEST_F(MP3Preview, EditModeDimsTheStripWhileLossless)
{
    // Must be set before the page and the frame are built, so the strip is dimmed from the start.
    context.losslessMode = 1;
    MP3EncoderOptionsPage p(&settings, &context);
    ScriptedEditMode frame(&p, &context.losslessMode);
    frame.act = [&](ScriptedEditMode& f) {
        platform::View* v = p.view.get();
        f.UpdateControls();
        EXPECT_TRUE(p.previewView.IsDimmed());
        EXPECT_FALSE(LControl::Find(v, kMP3PreviewPlayId)->IsEnabled());
        EXPECT_FALSE(LControl::Find(v, kMP3PreviewReloadId)->IsEnabled());
        EXPECT_EQ(p.ButtonImage(kMP3PreviewPlayId), 632);
        EXPECT_EQ(p.ButtonImage(kMP3PreviewReloadId), 635);
        // The radio is set first and its command sent after, the order a real click produces.
        LButton::SetState(f.view.get(), kMP3ReencodeRadioId, 1);
        f.OnCommand(kMP3ReencodeRadioId, 0);
        // The strip follows the mode when the frame is refreshed, so the refresh comes before the
        // checks.
        f.UpdateControls();
        EXPECT_FALSE(p.previewView.IsDimmed());
        EXPECT_TRUE(LControl::Find(v, kMP3PreviewReloadId)->IsEnabled()) << "the settings are new";
        EXPECT_EQ(p.ButtonImage(kMP3PreviewReloadId), 409);
        // Back to lossless for the OK that ends the script.
        LButton::SetState(f.view.get(), kMP3LosslessRadioId, 1);
        f.OnCommand(kMP3LosslessRadioId, 0);
    };
    EXPECT_TRUE(frame.RunDialog(nullptr, MP3LosslessDialogRecord()));
    EXPECT_EQ(context.losslessMode, 1);
}

// A new preview of another length keeps the waveform and the play line's
// column; the scale becomes the new length over the strip's width.
TEST_F(MP3Preview, APreviewOfAnotherLengthKeepsThePlayLinesPlace)
{
    // This test runs the real encoder and decoder, because the lengths and the waveform have to
    // come from finished previews.
    SetMpegFrameDecoderFactory(MakeMpegLayer3Decoder);
    settings.cbrBitRate = 128;
    PreviewProbe* p = Open();
    auto settle = [&] {
        for (int i = 0; i < 20000 && (p->IsRunning() || platform::RunLoop::PendingPosts() > 0); ++i) {
            platform::RunLoop::Step(false);
            usleep(200);
        }
    };
    p->OnFrameReady();
    settle();
    const std::vector<uint16_t> peaks = p->previewView.Peaks();
    ASSERT_FALSE(peaks.empty());
    // The view keeps one peak for each column, so their number is the strip's width in pixels.
    const int width = int(peaks.size());
    const int64_t firstLength = p->previewStream->GetLength();
    EXPECT_NEAR(p->previewView.FramesPerPixel(), double(firstLength) / width, 1e-6);
    const int column = width / 3;
    // The extra frame keeps the cut-off product inside the column. At 150.4 frames per pixel
    // column 33 starts at 4963.2; frame 4963 would still be in column 32, while 4964 is in 33.
    p->previewView.SetPlayPosition(int64_t(column * p->previewView.FramesPerPixel()) + 1);

    // Replaced in the context the page was opened with, so the next reload encodes the longer
    // sound without a new page.
    context.previewSource = Tone(44100, 2.5);
    p->settingsChanged = true;
    SendCommandToWindow(kMP3PreviewReloadId, 0, p);
    settle();
    // This time the play request is not swallowed, so the player is stopped before the play line
    // is measured.
    player.Stop();
    const int64_t secondLength = p->previewStream->GetLength();
    // The sources differ by 1.5 s, or 66150 frames. Asking for just 44100 leaves room for the
    // padding the codec adds.
    ASSERT_GT(secondLength, firstLength + 44100);
    EXPECT_EQ(p->previewView.Peaks(), peaks) << "the waveform is not rebuilt";
    const double fpp = p->previewView.FramesPerPixel();
    EXPECT_NEAR(fpp, double(secondLength) / width, 1e-6);
    // The same column at the new scale, not the same frame: the line stays where it was on the
    // screen while the time it stands for changes.
    EXPECT_NEAR(double(p->previewView.PlayPosition()), column * fpp, 1.0);
    SetMpegFrameDecoderFactory(nullptr);
}
