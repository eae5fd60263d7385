// The Trim Silences sheet run modally without a display and driven from
// inside its loop: the summary line's counting rules, the advanced values'
// limits, the pages' controls, Restore Defaults per page, reloads over a
// private copy, the preview player borrowed and given back, and the keys
// written only by the "Trim" button.

#include "effects/framework/dialogs/trim/trim_silences_dialog.h"

#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/cut_list.h"
#include "core/settings/settings_store.h"
#include "core/threads/main_thread_handoff.h"
#include "platform/audio/unit_start_status.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/effects/framework/dialogs/effect_dialog_fixture_helper.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_static.h"
#include "toolkit/paint/dialogs/slider_panel.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

// Every frame count in the tests comes from this rate: 44100 frames are 1 s, 8820 are 200 ms and
// 4410 are 100 ms. Sounds are rendered at it and summaries are formatted with it, so changing it
// breaks the literal spans, lengths and expected lines below.
constexpr int32_t kRate = 44100;

// ---- the summary line

AutoTrimSettings Spans(std::vector<SilenceRegion> spans, bool edgesOnly, int64_t shortestMs = 200,
                       int64_t startMarginMs = 0, int64_t endMarginMs = 0)
{
    // Spans are frame ranges whose second number is the end, so {44100, 132300, 0} covers 88200
    // frames or 2 s, while the minimum and both margins are in milliseconds. Fields not set here
    // keep the record's own defaults.
    AutoTrimSettings s;
    s.regions = std::move(spans);
    s.startAndEndOnly = edgesOnly ? 1 : 0;
    s.shortestSilence = shortestMs;
    s.startMargin = startMarginMs;
    s.endPad = endMarginMs;
    return s;
}

TEST(TrimSummary, CountsEachKindOfSpanByItsRules)
{
    // Each row pairs a record and a sound length in frames with the exact line expected. A span
    // that begins at frame 0 is the start, one that ends at the length is the end, and the rest
    // are middle. The limits are probed one frame apart: a leading span is measured with the end
    // margin added, so 4409 + 4410 = 8819 frames misses the 8820 minimum and 4410 + 4410 meets it.
    // A trailing span is measured with the start margin in the same way.
    struct Case
    {
        const char* name;
        AutoTrimSettings settings;
        LSoundTime length;
        const char* line;
    } cases[] = {
        {"one trailing span of two seconds, start and end only", Spans({{44100, 132300, 0}}, true), 132300,
         "Silences Found:   0.000s Start   0x Middle   2.000s End   (2.000s Total)"},
        // 1000 / 44100 s is 22.67 ms: truncated.
        {"a middle span of 1000 frames", Spans({{5000, 6000, 0}}, false, 0), 100000,
         "Silences Found:   0.000s Start   1x Middle   0.000s End   (0.022s Total)"},
        {"nothing recorded", Spans({}, false), 100000, "Silence Not Found"},
        // 200 ms is 8820 frames; the end margin of 100 ms is 4410.
        {"a leading span one frame short of the minimum with its margin", Spans({{0, 4409, 0}}, false, 200, 0, 100),
         100000, "Silence Not Found"},
        {"a leading span just long enough with its margin", Spans({{0, 4410, 0}}, false, 200, 0, 100), 100000,
         "Silences Found:   0.100s Start   0x Middle   0.000s End   (0.100s Total)"},
        {"a short leading span counts when only the edges are trimmed", Spans({{0, 4409, 0}}, true, 200), 100000,
         "Silences Found:   0.099s Start   0x Middle   0.000s End   (0.099s Total)"},
        {"middle spans never count when only the edges are trimmed",
         Spans({{0, 44100, 0}, {50000, 94100, 0}, {100000, 144100, 0}}, true), 144100,
         "Silences Found:   1.000s Start   0x Middle   1.000s End   (2.000s Total)"},
        {"middle spans add up; a short one is left out",
         Spans({{10000, 54100, 0}, {60000, 60100, 0}, {70000, 92050, 0}}, false), 200000,
         "Silences Found:   0.000s Start   2x Middle   0.000s End   (1.500s Total)"},
        {"a trailing span one frame short of the minimum with its margin",
         Spans({{90000, 94409, 0}}, false, 200, 100, 0), 94409, "Silence Not Found"},
        {"a trailing span just long enough with its margin", Spans({{90000, 94410, 0}}, false, 200, 100, 0), 94410,
         "Silences Found:   0.000s Start   0x Middle   0.100s End   (0.100s Total)"},
        {"a sound silent throughout counts as the start", Spans({{0, 88200, 0}}, false), 88200,
         "Silences Found:   2.000s Start   0x Middle   0.000s End   (2.000s Total)"},
    };
    // The margins help a span reach the minimum but are not part of the time shown: the 4410-frame
    // spans print 0.100s, not 0.200s. Times are cut rather than rounded, so 4409 frames, which are
    // 99.98 ms, print as 0.099s.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatTrimSummary(c.settings, kRate, c.length), c.line);
    }
}

TEST(TrimSummary, PlayingStartsOverWithASecondOrLessLeft)
{
    // The arguments are the length and the position, and what counts is their difference: 5000 -
    // 4000 leaves exactly 1000 and starts over, while 5001 - 4000 leaves 1001 and plays on.
    // Standing at the very end, with 0 left, also starts over.
    EXPECT_TRUE(TrimPreviewStartsOver(5000, 4000));
    EXPECT_FALSE(TrimPreviewStartsOver(5001, 4000));
    EXPECT_TRUE(TrimPreviewStartsOver(5000, 5000));
    EXPECT_FALSE(TrimPreviewStartsOver(5000, 0));
}

// ---- the advanced values

TEST(TrimLengths, ValuesAreClampedToTheirRowBeforeTheyAreStored)
{
    // Values go in as seconds and are stored as whole milliseconds in the field that belongs to
    // the row. Row 0 has a floor of 25 ms, so 0.001 s becomes 25, and row 1 stops at 10000 ms, so
    // 12 s becomes 10000. Fractions of a millisecond are dropped: 0.0159 s is stored as 15.
    struct Case
    {
        int row;
        double value;
        // A pointer to member lets one loop check a different field for each row.
        int64_t AutoTrimSettings::*field;
        int64_t stored;
    } cases[] = {
        {0, 0.001, &AutoTrimSettings::shortestSilence, 25},
        {0, 5000, &AutoTrimSettings::shortestSilence, 3600000},
        {0, 1.5, &AutoTrimSettings::shortestSilence, 1500},
        {1, 2.5, &AutoTrimSettings::newFixedLength, 2500},
        {1, 12, &AutoTrimSettings::newFixedLength, 10000},
        {1, -1, &AutoTrimSettings::newFixedLength, 0},
        {3, 0.0159, &AutoTrimSettings::startMargin, 15},
        {3, 4000, &AutoTrimSettings::startMargin, 3600000},
        {4, 0.25, &AutoTrimSettings::endPad, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " value " << c.value);
        AutoTrimSettings s;
        // No row expects -7, so a value stored in the wrong field, or not stored at all, shows up
        // as a failed comparison.
        s.shortestSilence = s.newFixedLength = s.startMargin = s.endPad = -7;
        StoreTrimRowValue(&s, c.row, c.value);
        EXPECT_EQ(s.*c.field, c.stored);
    }
    AutoTrimSettings s;
    // Row 2 is a multiple of the original silence, not a time. It is kept as a double without
    // conversion to milliseconds, so 0.2505 survives unchanged, and its upper limit is 10.
    StoreTrimRowValue(&s, 2, 0.2505);
    EXPECT_DOUBLE_EQ(s.newLengthFraction, 0.2505);
    StoreTrimRowValue(&s, 2, 11);
    EXPECT_DOUBLE_EQ(s.newLengthFraction, 10.0);
}

// ---- the sheet

struct PlainWindow : LLayoutWindow
{
    // Left empty so that the window holds just the controls placed by the builder under test.
    void Create() override {}
};

// Each test gets its own settings folder, sound cache and player. The usual path is Sound() to
// render the audio, Run() to open the sheet with a script that works the two pages and closes it,
// then checks on the record, the stored keys and the player once Run() has returned.
class TrimSheet : public fwtest::EffectDialogFixture
{
protected:
    void SetUp() override
    {
        // The base must be set up first, because the cache folder is made inside its settings
        // folder. The cache folder must in turn be in place before Sound() renders a file into it.
        EffectDialogFixture::SetUp();
        cache = config.Folder() + "/soundcache";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        player = std::make_unique<LSoundPlayer>();
    }
    void TearDown() override
    {
        // GoogleTest still calls TearDown when an assertion in SetUp fails, so the player may not
        // have been created. It is stopped and destroyed before the cache folder is changed and
        // the base fixture goes away, since it may have been playing cached audio.
        if (player)
            player->Stop();
        player.reset();
        SetCacheFolder("");
        EffectDialogFixture::TearDown();
    }

    // An edit list over a new cache file: tone, silence, tone, silence
    // (seconds), a 0.5 square wave so every frame is loud.
    LCutListAudio Sound(std::vector<std::pair<bool, double>> parts)
    {
        std::vector<float> x;
        // The frame count is truncated to a whole number, and the loud frames alternate between
        // 0.5 and -0.5 so that no loud frame is near zero. At 44100 frames a second, half a second
        // gives 22050 samples.
        for (auto [loud, seconds] : parts)
            for (int64_t i = 0; i < int64_t(seconds * kRate); ++i)
                x.push_back(loud ? (i % 2 == 0 ? 0.5f : -0.5f) : 0.0f);
        LCutListAudio list;
        TestBufferSource source(kRate, 1, std::move(x), 1.0f);
        // The source is a local object rather than a heap one, so an extra reference is held to
        // keep its count from reaching zero while the render uses it.
        source.RefCount().Add(1);
        // An EXPECT is used because GoogleTest's ASSERT macros return without a value and so
        // cannot appear in a function that returns the list.
        EXPECT_EQ(RenderStreamToAudio(nullptr, {&list, &source}), 0);
        return list;
    }
    static std::string Key(const char* section, const char* name)
    {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, section, name, "<none>", value);
        return value;
    }
    static std::vector<std::string> Keys()
    {
        // The order matters: the test of the "Trim" button compares this list position by
        // position. The two margins are in a section of their own, apart from the other six keys.
        return {Key("Settings", "AutoTrimThreshold"),      Key("Settings", "AutoTrimThresholdIsAbsolute"),
                Key("Settings", "AutoTrimShortestSilence"), Key("Settings", "AutoTrimNewFixedLength"),
                Key("Settings", "AutoTrimNewLengthFraction"), Key("Settings", "AutoTrimStartAndEndOnly"),
                Key("AutoTrim", "StartMargin"),             Key("AutoTrim", "PadEnd")};
    }
    static KRTrimBasicsPage* Basics(LPropertySheet& s)
    {
        // The cast yields null when page 0 is of another type, which is why the scripts assert the
        // result before using it. Advanced() does the same for page 1.
        return dynamic_cast<KRTrimBasicsPage*>(s.tabView->PageAt(0));
    }
    static KRTrimAdvancedPage* Advanced(LPropertySheet& s)
    {
        return dynamic_cast<KRTrimAdvancedPage*>(s.tabView->PageAt(1));
    }
    static std::string Summary(KRTrimPreviewPage* page)
    {
        // The label id comes from the page itself, so the same helper reads the summary on either
        // page.
        return LabelText(page, page->summaryLabelId);
    }
    // Types a value into a slider's number field and sends what typing sends.
    static void Type(KRTrimAdvancedPage* page, int row, double value)
    {
        auto* input = dynamic_cast<LCocoaInputUpDownImpl*>(page->Slider(row).binding.input);
        // A failed ASSERT here leaves this helper only; the script that called it carries on.
        ASSERT_NE(input, nullptr);
        // The value has to be in the field before the command is sent, because the command carries
        // no number and the slider must read it from there.
        input->setValue(value);
        page->Slider(row).OnCommand(kSliderPanelTextEdited, 0);
    }
    // Runs the sheet with the script inside its loop.
    bool Run(AutoTrimSettings* settings, const LCutListAudio* sound, std::function<void(LPropertySheet&)> script)
    {
        // The script has to be registered before the sheet opens, since the next call is modal and
        // comes back only once the sheet is closed. For that reason each script ends by sending OK
        // or Cancel. Scripts may capture the test's locals by reference because those outlive the
        // call.
        rawdialogs::Respond<LPropertySheet>([script](LPropertySheet& s) { script(s); });
        // The sheet works on the caller's record directly and borrows the player, which the
        // fixture continues to own. The result is true when the sheet was closed with "Trim".
        return RunTrimSilencesDialog(nullptr, settings, sound, player.get());
    }

    std::string cache;
    std::unique_ptr<LSoundPlayer> player;
};

TEST_F(TrimSheet, BuildersPlaceEveryControlAsTabled)
{
    // A rectangle is x, y, width and height, with the builder's origin at 0, 0. A null text means
    // that the caption is not checked for that control.
    struct Place
    {
        int32_t id;
        const char* text;
        std::array<int, 4> rect;
    };
    const Place basics[] = {
        {kTrimThresholdLabelId, "Silence Threshold (dB):", {18, 16, 284, 21}},
        {kTrimThresholdId, nullptr, {302, 14, 284, 25}},
        {kTrimRelativeLabelId, "Set Threshold Relative to:", {18, 48, 283, 21}},
        {kTrimRemoveAllId, "Remove All Silences in the File", {18, 76, 568, 21}},
        {kTrimEdgesOnlyId, "Trim Leading and Trailing Silences Only", {18, 102, 568, 21}},
        {kTrimBasicsGroupId, nullptr, {18, 192, 568, 120}},
        {kTrimBasicsSummaryId, "", {30, 282, 542, 21}},
        {kTrimBasicsDefaultsId, "Restore Defaults", {18, 322, 160, 21}},
    };
    // The rows are 32 apart and their ids go up in twos: row n has its slider at 23600 + 2n and
    // its label at 23601 + 2n. Row 3 is therefore slider 23606 at y = 14 + 96 = 110 and label
    // 23607 at y = 112.
    const Place advanced[] = {
        {23601, "Minimum Silence Length (sec):", {18, 16, 283, 21}},
        {23603, "New Silence Length (sec):", {18, 48, 283, 21}},
        {23605, "Add Multiple of Original Silence:", {18, 80, 283, 21}},
        {23607, "Add Margin at Start of Region (sec):", {18, 112, 283, 21}},
        {23609, "Add Margin at End of Region (sec):", {18, 144, 283, 21}},
        {23600, nullptr, {302, 14, 284, 25}},
        {23602, nullptr, {302, 46, 284, 25}},
        {23604, nullptr, {302, 78, 284, 25}},
        {23606, nullptr, {302, 110, 284, 25}},
        {23608, nullptr, {302, 142, 284, 25}},
        {kTrimAdvancedGroupId, nullptr, {18, 190, 568, 120}},
        {kTrimAdvancedSummaryId, "", {30, 280, 542, 21}},
        {kTrimAdvancedDefaultsId, "Restore Defaults", {18, 320, 160, 21}},
    };
    struct Builder
    {
        void (*build)(LWindow*, int, int, bool);
        const Place* places;
        size_t count;
    } builders[] = {{BuildTrimBasicsControls, basics, std::size(basics)},
                    {BuildTrimAdvancedControls, advanced, std::size(advanced)}};
    for (const Builder& b : builders) {
        // Each builder gets a fresh window, so controls of one page cannot be found while the
        // other is being checked.
        PlainWindow w;
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&w, 700, 400, platform::kStyleTitled, false, nullptr));
        b.build(&w, 0, 0, false);
        for (size_t i = 0; i < b.count; ++i) {
            const Place& p = b.places[i];
            SCOPED_TRACE(p.id);
            // Zeroed before the lookup, so that a rectangle left unfilled does not match the table
            // by leftover values.
            std::array<int, 4> r{};
            GetControlRect(&w, p.id, &r[0], &r[1], &r[2], &r[3]);
            EXPECT_EQ(r, p.rect);
            if (p.text) {
                // Buttons carry their caption as a title and other controls as label text, so the
                // cast decides which of the two is compared.
                if (auto* button = dynamic_cast<platform::Button*>(LControl::Find(w.view.get(), p.id)))
                    EXPECT_EQ(button->title, p.text);
                else
                    EXPECT_EQ(LabelText(&w, p.id), p.text);
            }
        }
        w.DestroyWindow();
    }
    // The pull-down takes its own height.
    PlainWindow w;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&w, 700, 400, platform::kStyleTitled, false, nullptr));
    BuildTrimBasicsControls(&w, 0, 0, false);
    int x = 0, y = 0, width = 0, height = 0;
    GetControlRect(&w, kTrimRelativeListId, &x, &y, &width, &height);
    // The height is left out of the comparison, so only position and width are pinned.
    EXPECT_EQ((std::array<int, 3>{x, y, width}), (std::array<int, 3>{302, 46, 284}));
    w.DestroyWindow();
}

TEST_F(TrimSheet, PagesShowTheSettingsAndCancelWritesNothingAfterEditsAndReloads)
{
    LCutListAudio sound = Sound({{true, 1}, {false, 2}, {true, 1}});
    const LSoundTime length = sound.GetLength();
    AutoTrimSettings settings;
    // With no keys stored yet this yields the defaults. Fields that are not overridden below keep
    // them, which is where the 0.4 s expected in the second slider comes from.
    ReadAutoTrimSettings(&settings);
    settings.threshold = -30;
    settings.thresholdIsAbsolute = 1;
    settings.startAndEndOnly = 1;
    settings.shortestSilence = 1500;
    settings.newLengthFraction = 0.5;

    // What the script sees is copied into locals and checked after the sheet has closed. The
    // starting values differ from the expected ones, so a script that did not run to its end
    // cannot pass unnoticed.
    std::string title, ok, firstTab, secondTab;
    signed char shownDb = 0;
    int listIndex = -1, edgesState = -1, removeAllState = -1;
    std::vector<double> shown;
    std::string before, afterReload, afterReloadOther;
    bool reloadEnabledBefore = false, reloadEnabledAfter = true;
    const bool accepted = Run(&settings, &sound, [&](LPropertySheet& s) {
        KRTrimBasicsPage* b = Basics(s);
        KRTrimAdvancedPage* a = Advanced(s);
        ASSERT_TRUE(b && a);
        title = s.sheetTitle;
        if (auto* button = dynamic_cast<platform::Button*>(LControl::Find(s.view.get(), kCmdOK)))
            ok = button->title;
        firstTab = s.tabView->tabViewItemAtIndex(0)->Label();
        secondTab = s.tabView->tabViewItemAtIndex(1)->Label();
        LdB<signed char> db;
        LDBEdit::GetValue(&db, b->view.get(), kTrimThresholdId);
        shownDb = db.value;
        listIndex = LPullDownList::GetSelectedIndex(b->view.get(), kTrimRelativeListId);
        edgesState = LButton::GetState(b->view.get(), kTrimEdgesOnlyId);
        removeAllState = LButton::GetState(b->view.get(), kTrimRemoveAllId);
        for (int i = 0; i < 5; ++i)
            shown.push_back(a->Slider(i).GetValueDouble());
        before = b->Preview().CaptionText();
        reloadEnabledBefore = Enabled(b, kTrimReloadButtonId);
        // Edit on both pages, reload, and cancel.
        LButton::SetState(b->view.get(), kTrimEdgesOnlyId, 0);
        LButton::SetState(b->view.get(), kTrimRemoveAllId, 1);
        b->OnCommand(kTrimRemoveAllId, 0);
        Type(a, 0, 0.5);
        b->OnCommand(kTrimReloadButtonId, 0);
        // The summary is read right after the command, with no waiting, so the trim has to be
        // finished when the reload command returns. The waveform may still be drawing at that
        // point.
        afterReload = Summary(b);
        // The reload was pressed on the basics page, but the advanced page has to show the same
        // summary and a disabled reload button too: the two pages share one result.
        afterReloadOther = Summary(a);
        reloadEnabledAfter = Enabled(a, kTrimReloadButtonId);
        SendCommandToWindow(kCmdCancel, 0, &s);
    });
    // Cancel protects the stored keys, not the record passed in. The edits made in the sheet
    // remain in it, as the checks on startAndEndOnly and shortestSilence below show, so a caller
    // must look at the return value.
    EXPECT_FALSE(accepted);
    EXPECT_EQ(title, "Trim Silences");
    EXPECT_EQ(ok, "Trim");
    EXPECT_EQ(firstTab, "Trim Basics");
    EXPECT_EQ(secondTab, "Advanced");
    EXPECT_EQ(shownDb, -30);
    EXPECT_EQ(listIndex, 1);
    EXPECT_EQ(edgesState, 1);
    EXPECT_EQ(removeAllState, 0);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_DOUBLE_EQ(shown[0], 1.5);
    EXPECT_DOUBLE_EQ(shown[1], 0.4);
    EXPECT_DOUBLE_EQ(shown[2], 0.5);
    EXPECT_EQ(before, kTrimPressReloadText);
    EXPECT_TRUE(reloadEnabledBefore);
    // Absolute threshold, all silences, a 0.5 s minimum: the 2 s middle silence
    // (88,200 frames, moved by the zero-crossing search within its quarter).
    EXPECT_NE(afterReload.find("Silences Found:   0.000s Start   1x Middle   "), std::string::npos) << afterReload;
    EXPECT_EQ(afterReloadOther, afterReload);
    EXPECT_FALSE(reloadEnabledAfter);
    // The record changed in place, nothing was stored, the sound is whole.
    EXPECT_EQ(settings.startAndEndOnly, 0);
    EXPECT_EQ(settings.shortestSilence, 500);
    EXPECT_EQ(Keys(), std::vector<std::string>(8, "<none>"));
    // The reload trims a copy, so the caller's sound keeps its length even though silence was
    // found and removed for the preview.
    EXPECT_EQ(sound.GetLength(), length);
    EXPECT_EQ(player->listener, player.get()) << "the player's listener is given back";
}

TEST_F(TrimSheet, TrimWritesTheEightKeys)
{
    LCutListAudio sound = Sound({{true, 0.5}, {false, 0.5}, {true, 0.5}});
    AutoTrimSettings settings;
    ReadAutoTrimSettings(&settings);
    const bool accepted = Run(&settings, &sound, [&](LPropertySheet& s) {
        KRTrimBasicsPage* b = Basics(s);
        KRTrimAdvancedPage* a = Advanced(s);
        ASSERT_TRUE(b && a);
        const LdB<signed char> db(-36);
        LDBEdit::SetValue(b->view.get(), kTrimThresholdId, &db);
        // The control is changed first and the command sent second, because the page picks up the
        // new threshold on the command. The pull-down list below needs the same order.
        b->OnCommand(kTrimThresholdCommand, 0);
        LPullDownList::SetSelectedIndex(b->view.get(), kTrimRelativeListId, 1);
        b->OnCommand(kTrimRelativeCommand, 0);
        // The five values cover both limits and plain conversion: 0.001 s is raised to 25 ms, 5000
        // s is lowered to 3600000 ms, and 2.5 s and 0.125 s become 2500 and 125.
        Type(a, 0, 0.001);
        Type(a, 1, 2.5);
        Type(a, 2, 0.25);
        Type(a, 3, 5000);
        Type(a, 4, 0.125);
        SendCommandToWindow(kCmdOK, 0, &s);
    });
    EXPECT_TRUE(accepted);
    // The fraction is stored in thousandths, so 0.25 is written as 250. The edges-only key is
    // written as 0 although the script did not touch it, and no reload is needed before the values
    // are saved.
    EXPECT_EQ(Keys(), (std::vector<std::string>{"-36", "1", "25", "2500", "250", "0", "3600000", "125"}));
}

TEST_F(TrimSheet, RestoreDefaultsOfOnePageLeavesTheOther)
{
    LCutListAudio sound = Sound({{true, 0.5}, {false, 0.5}, {true, 0.5}});
    struct Case
    {
        bool basics;
    } cases[] = {{true}, {false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.basics ? "Trim Basics" : "Advanced");
        AutoTrimSettings settings;
        // All eight values differ from their defaults, so after the button is pressed a restored
        // field and an untouched one cannot be confused.
        settings.threshold = -40;
        settings.thresholdIsAbsolute = 1;
        settings.startAndEndOnly = 1;
        settings.shortestSilence = 3000;
        settings.newFixedLength = 1000;
        settings.newLengthFraction = 2;
        settings.startMargin = 50;
        settings.endPad = 60;
        std::vector<double> shown;
        signed char shownDb = 0;
        Run(&settings, &sound, [&](LPropertySheet& s) {
            KRTrimBasicsPage* b = Basics(s);
            KRTrimAdvancedPage* a = Advanced(s);
            ASSERT_TRUE(b && a);
            // The command goes straight to the page that owns the button. The basics page resets
            // three fields and the advanced page the other five.
            if (c.basics)
                b->OnCommand(kTrimBasicsDefaultsId, 0);
            else
                a->OnCommand(kTrimAdvancedDefaultsId, 0);
            for (int i = 0; i < 5; ++i)
                shown.push_back(a->Slider(i).GetValueDouble());
            LdB<signed char> db;
            LDBEdit::GetValue(&db, b->view.get(), kTrimThresholdId);
            shownDb = db.value;
            SendCommandToWindow(kCmdCancel, 0, &s);
        });
        if (c.basics) {
            EXPECT_EQ(settings.threshold, -20);
            EXPECT_EQ(settings.thresholdIsAbsolute, 0);
            EXPECT_EQ(settings.startAndEndOnly, 0);
            // The control is checked as well as the record, since restoring has to refresh what
            // the page shows.
            EXPECT_EQ(shownDb, -20);
            EXPECT_EQ(settings.shortestSilence, 3000);
            EXPECT_EQ(settings.newFixedLength, 1000);
            EXPECT_DOUBLE_EQ(settings.newLengthFraction, 2);
            EXPECT_EQ(settings.startMargin, 50);
            EXPECT_EQ(settings.endPad, 60);
        } else {
            EXPECT_EQ(settings.threshold, -40);
            EXPECT_EQ(settings.thresholdIsAbsolute, 1);
            EXPECT_EQ(settings.startAndEndOnly, 1);
            // The defaults are 200 ms for the shortest silence and 400 ms for the new length,
            // which the first two sliders show as 0.2 and 0.4 seconds.
            EXPECT_EQ(settings.shortestSilence, 200);
            EXPECT_EQ(settings.newFixedLength, 400);
            EXPECT_DOUBLE_EQ(settings.newLengthFraction, 0);
            EXPECT_EQ(settings.startMargin, 0);
            EXPECT_EQ(settings.endPad, 0);
            ASSERT_EQ(shown.size(), 5u);
            EXPECT_DOUBLE_EQ(shown[0], 0.2);
            EXPECT_DOUBLE_EQ(shown[1], 0.4);
        }
        // Restoring changes the record in memory only; the stored keys are still absent after
        // Cancel.
        EXPECT_EQ(Keys(), std::vector<std::string>(8, "<none>"));
    }
}

TEST_F(TrimSheet, AnUnchangedReloadDoesNotTrimAgain)
{
    LCutListAudio sound = Sound({{true, 0.5}, {false, 1}, {true, 0.5}});
    AutoTrimSettings settings;
    ReadAutoTrimSettings(&settings);
    // An absolute threshold makes the outcome independent of the sound's own level: the zero
    // samples are silent and the 0.5 square wave is not.
    settings.thresholdIsAbsolute = 1;
    size_t spansAfterSecond = 0;
    LSoundTime resultLength = -1;
    Run(&settings, &sound, [&](LPropertySheet& s) {
        KRTrimBasicsPage* b = Basics(s);
        ASSERT_TRUE(b);
        b->OnCommand(kTrimReloadButtonId, 0);
        resultLength = b->context->playSource->GetLength();
        // The play command acts as a toggle, so it is sent only if the reload left the player
        // running; otherwise it would start playback instead of ending it.
        if (player->IsPlaying())
            b->OnCommand(kTrimPlayButtonId, 0);
        // A trim would empty the list first: the marker span would go.
        settings.regions.push_back({1, 2, 0});
        b->OnCommand(kTrimReloadButtonId, 0);
        spansAfterSecond = settings.regions.size();
        player->Stop();
        SendCommandToWindow(kCmdCancel, 0, &s);
    });
    // 1 s of silence kept to 400 ms: 0.6 s shorter.
    EXPECT_NEAR(double(resultLength), double(sound.GetLength() - 26460), 8);
    // One span was found by the first reload and one is the marker added by hand. A second trim
    // would have rebuilt the list with the found span alone, giving 1.
    EXPECT_EQ(spansAfterSecond, 2u);
}

TEST_F(TrimSheet, AnEmptyResultSaysSoAndCannotPlay)
{
    LCutListAudio sound = Sound({{false, 1}});
    AutoTrimSettings settings;
    ReadAutoTrimSettings(&settings);
    settings.thresholdIsAbsolute = 1;
    // Nothing of the silence is to be kept, and the sound is silent throughout, so the trimmed
    // result has no frames at all.
    settings.newFixedLength = 0;
    std::string caption, summary;
    bool playEnabled = true, playing = true;
    int image = 0;
    Run(&settings, &sound, [&](LPropertySheet& s) {
        KRTrimBasicsPage* b = Basics(s);
        ASSERT_TRUE(b);
        b->OnCommand(kTrimReloadButtonId, 0);
        // Drawing has to be over before the button is judged, because play is also disabled while
        // a waveform is being drawn.
        xtest::Await([&] { return !b->IsDrawing(); });
        // Sending the command directly goes past the disabled button, so the page itself must
        // refuse to start an empty result.
        b->OnCommand(kTrimPlayButtonId, 0);
        caption = b->Preview().CaptionText();
        summary = Summary(b);
        playEnabled = Enabled(b, kTrimPlayButtonId);
        playing = player->IsPlaying();
        image = b->ButtonImage(kTrimPlayButtonId);
        SendCommandToWindow(kCmdCancel, 0, &s);
    });
    EXPECT_EQ(caption, kTrimNoAudioText);
    EXPECT_EQ(summary, "Silences Found:   1.000s Start   0x Middle   0.000s End   (1.000s Total)");
    EXPECT_FALSE(playEnabled);
    EXPECT_FALSE(playing);
    // The image depends on whether the system appearance is light or dark, so either variant is
    // accepted.
    EXPECT_TRUE(image == kTrimPlayDisabledImage || image == kTrimPlayDisabledImage + kTrimDarkImageOffset);
}

TEST_F(TrimSheet, TabsAndPlayBorrowThePlayerAndPlayStartsOverNearTheEnd)
{
    LCutListAudio sound = Sound({{true, 3}});
    AutoTrimSettings settings;
    ReadAutoTrimSettings(&settings);
    settings.thresholdIsAbsolute = 1;
    LSoundPlayerNotify* onAdvanced = nullptr;
    LSoundPlayerNotify* onBasics = nullptr;
    LSoundPlayerNotify* advancedPage = nullptr;
    LSoundPlayerNotify* basicsPage = nullptr;
    LSoundPlayerNotify* afterPlayFromAdvanced = nullptr;
    struct Left
    {
        LSoundTime frames;
        bool startsOver;
    };
    // 1000 ms left starts over, 1001 ms continues.
    const Left lefts[] = {{44100, true}, {44145, false}};
    std::vector<LSoundTime> playLines;
    Run(&settings, &sound, [&](LPropertySheet& s) {
        KRTrimBasicsPage* b = Basics(s);
        KRTrimAdvancedPage* a = Advanced(s);
        ASSERT_TRUE(b && a);
        // Storing the pages as listener pointers converts them to the same base type as the
        // player's field, so the later comparisons are between like addresses.
        basicsPage = b;
        advancedPage = a;
        s.tabView->selectTab(1);
        onAdvanced = player->listener;
        s.tabView->selectTab(0);
        onBasics = player->listener;
        b->OnCommand(kTrimReloadButtonId, 0);
        // The reload may have started playback, and a click moves the line and the stream together
        // only while the player is stopped. The same holds between the rounds of the loop, which
        // stops the player at the end of each one.
        player->Stop();
        xtest::Await([&] { return !b->IsDrawing(); });
        // The sound has no silence, so nothing is trimmed and the result stays about 3 s long.
        // That leaves plenty of room before the last second for the clicked positions.
        const LSoundTime length = b->context->playSource->GetLength();
        for (const Left& l : lefts) {
            // A click on the waveform while stopped moves the line and the stream.
            b->OnMessage(int32_t(kPreviewPlayPositionMessage), 0, length - l.frames);
            b->OnCommand(kTrimPlayButtonId, 0);
            // Read straight after play was pressed: 0 means that it went back to the beginning,
            // anything above 0 that it went on from the clicked place.
            playLines.push_back(b->Preview().PlayPosition());
            player->Stop();
        }
        // Playing from a page makes it the listener.
        a->OnCommand(kTrimPlayButtonId, 0);
        afterPlayFromAdvanced = player->listener;
        player->Stop();
        SendCommandToWindow(kCmdCancel, 0, &s);
    });
    EXPECT_EQ(onAdvanced, advancedPage);
    EXPECT_EQ(onBasics, basicsPage);
    EXPECT_EQ(afterPlayFromAdvanced, advancedPage);
    // Once the sheet is closed the player listens to itself again. A page left as listener would
    // be a pointer to a destroyed window.
    EXPECT_EQ(player->listener, static_cast<LSoundPlayerNotify*>(player.get()));
    ASSERT_EQ(playLines.size(), 2u);
    EXPECT_EQ(playLines[0], 0);
    EXPECT_GT(playLines[1], 0);
}

} // namespace

namespace {

// Reloads with changed settings, tab switches and waveform clicks while the
// result plays on the null device, with the loop running between them so
// the drawings, their posted commands and the player's notifications
// interleave (the thread sanitizer build runs this repeatedly).
TEST_F(TrimSheet, ReloadsTabSwitchesAndClicksDuringPlaybackRunClean)
{
    // Playback runs against an accelerated clock, so more of the result is played in the short
    // waits between the steps.
    platform::audio::testing::SetClock(platform::audio::testing::Clock::kAccelerated, 4.0);
    LCutListAudio sound = Sound({{true, 1}, {false, 1}, {true, 1}, {false, 0.5}, {true, 1}});
    AutoTrimSettings settings;
    ReadAutoTrimSettings(&settings);
    settings.thresholdIsAbsolute = 1;
    std::vector<LSoundTime> lengths;
    bool drawingsEnded = false;
    Run(&settings, &sound, [&](LPropertySheet& s) {
        KRTrimBasicsPage* b = Basics(s);
        KRTrimAdvancedPage* a = Advanced(s);
        ASSERT_TRUE(b && a);
        for (int round = 0; round < 4; ++round) {
            // Even rounds use the basics page and odd rounds the advanced one, matching the tab
            // selected on the next line.
            KRTrimPreviewPage* page = round % 2 ? static_cast<KRTrimPreviewPage*>(a) : b;
            s.tabView->selectTab(round % 2);
            // The new length goes from 0.1 s to 0.4 s and differs in each round. This matters
            // because a reload with unchanged settings would not trim again and would leave the
            // length as it was.
            Type(a, 1, 0.1 * (round + 1));
            page->OnCommand(kTrimReloadButtonId, 0);
            // The pages share one context, so the result can be read through the basics page even
            // when the advanced page did the reload. The lengths come to about 3.2, 3.4, 3.6 and
            // 3.8 s.
            lengths.push_back(b->context->playSource->GetLength());
            xtest::RunFor(30);
            // A click on the other page's waveform while playing.
            KRTrimPreviewPage* other = page->OtherPage();
            // A third of the current length lies inside the result, so the position is valid
            // whichever round produced it.
            other->OnMessage(int32_t(kPreviewPlayPositionMessage), 0, lengths.back() / 3);
            xtest::RunFor(30);
        }
        // Each page draws its own waveform, so both have to be finished. The result is kept so
        // that a wait that runs out is reported after the sheet has closed.
        drawingsEnded = xtest::Await([&] { return !b->IsDrawing() && !a->IsDrawing(); });
        player->Stop();
        SendCommandToWindow(kCmdCancel, 0, &s);
    });
    EXPECT_TRUE(drawingsEnded);
    // Each round keeps 0.1 s more of each of the two middle silences.
    ASSERT_EQ(lengths.size(), 4u);
    // Comparing neighbours cancels out the loud parts: two silences that each keep 4410 frames
    // more make the result 8820 frames longer, with 8 frames of tolerance.
    for (size_t i = 1; i < lengths.size(); ++i)
        EXPECT_NEAR(double(lengths[i] - lengths[i - 1]), 2 * 4410.0, 8) << i;
    EXPECT_EQ(player->listener, static_cast<LSoundPlayerNotify*>(player.get()));
    EXPECT_EQ(Keys(), std::vector<std::string>(8, "<none>"));
}

} // namespace

namespace {

// A device that refuses to start says why in a message box, and the strip
// is back to play.
TEST_F(TrimSheet, ADeviceRefusalIsExplainedAndPlaybackStops)
{
    // Each start status is paired with the message box it must produce, so a busy device and an
    // unsupported rate have to be told apart.
    struct Case
    {
        int status;
        const char* title;
        const char* text;
    } cases[] = {{platform::audio::kUnitDeviceBusy, kTrimExclusiveTitle, kTrimExclusiveText},
                 {platform::audio::kUnitRateUnsupported, kTrimRateTitle, kTrimRateText}};
    // One sound serves both cases, since the sheet leaves it unchanged.
    LCutListAudio sound = Sound({{true, 2}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        alerts.clear();
        AutoTrimSettings settings;
        ReadAutoTrimSettings(&settings);
        bool playing = true;
        int image = 0;
        Run(&settings, &sound, [&](LPropertySheet& s) {
            KRTrimBasicsPage* b = Basics(s);
            ASSERT_TRUE(b);
            b->OnCommand(kTrimReloadButtonId, 0);
            // Play stays disabled while the reloaded waveform is drawn; a
            // loaded machine may still be drawing.
            RunLoopWaitUntil([b] { return !b->Preview().IsGenerating() && b->Preview().ColumnsDone() > 0; },
                             10000);
            // The order counts: playback from the reload is ended and earlier alerts are dropped
            // before the failure is armed. It applies to the next start only, which must be the
            // one caused by the play button.
            player->Stop();
            alerts.clear();
            platform::audio::testing::FailNextStart(c.status);
            b->OnCommand(kTrimPlayButtonId, 0);
            playing = player->IsPlaying();
            image = b->ButtonImage(kTrimPlayButtonId);
            SendCommandToWindow(kCmdCancel, 0, &s);
        });
        // Exactly one box is expected, so the refusal must not be reported twice.
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].message, c.title);
        EXPECT_EQ(alerts[0].detail, c.text);
        EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
        EXPECT_FALSE(playing);
        EXPECT_TRUE(image == kTrimPlayImage || image == kTrimPlayImage + kTrimDarkImageOffset) << image;
    }
}

} // namespace
