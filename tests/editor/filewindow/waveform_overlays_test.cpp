// The quick menus of the main waveform view (rows, placement, overflow and
// clicks), its right-button menus in a real file window on the headless
// backend, the speech overlay's hand-over and the box colours.

#include "editor/filewindow/waveform_overlays.h"

#include "audio/analysis/analyzer_registry.h"
#include "audio/analysis/speech_engines.h"
#include "audio/analysis/transcript.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "core/threads/main_thread_handoff.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/quick_menu.h"
#include "editor/filewindow/speech_overlay.h"
#include "editor/filewindow/waveform_gestures.h"
#include "editor/filewindow/waveform_view.h"
#include "platform/ui/headless/inject.h"
#include "tests/editor/filewindow/document_fixture.h"
#include "tests/editor/filewindow/file_window_host.h"
#include "tests/lock_holder.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/paint/paint_surfaces.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using filewindowtest::HostEvents;
using filewindowtest::HostWindow;

// The kind of the "Cut" row, which sits between "Copy" and "Amplify..." in the selection box. The
// other rows are identified by decimal command numbers, and 0 is the "More" row.
constexpr uint32_t kCut = 0x63757420u;

struct SentEvent
{
    int32_t id;
    int64_t p1;
};

// A view without a window: its size is set directly, and the overridden SendHostEvent records what
// would go to the host, so a test can read back the id and first argument. The second argument is
// dropped.
struct TestView : KRWaveformView
{
    std::vector<SentEvent> events;
    TestView(int w = 800, int h = 400)
    {
        width = w;
        height = h;
    }
    void SendHostEvent(int32_t id, int64_t p1, int64_t) override { events.push_back({id, p1}); }
};

// Walks the linked list from its first row, so the result is in display order. With onlyVisible,
// rows that PlaceAt hid for lack of room are left out.
std::vector<uint32_t> Kinds(const QuickMenuList& list, bool onlyVisible = false)
{
    std::vector<uint32_t> out;
    for (const QuickMenuItem* i = list.first.get(); i; i = i->next.get())
        if (!onlyVisible || i->visible)
            out.push_back(i->kind);
    return out;
}

std::vector<std::string> Texts(const QuickMenuList& list)
{
    std::vector<std::string> out;
    for (const QuickMenuItem* i = list.first.get(); i; i = i->next.get())
        out.push_back(i->text);
    return out;
}

// Answers for whatever id it is asked about and puts the number into both texts. A row reading
// "Command 4001" with "K4001" therefore proves which id the menu builder looked up.
struct Source : QuickMenuCommandSource
{
    bool Describe(int32_t id, QuickMenuCommand* out) override
    {
        std::snprintf(out->name, sizeof out->name, "Command %d", id);
        std::snprintf(out->shortcut, sizeof out->shortcut, "K%d", id);
        return true;
    }
    // Fills all three slots, including ones whose id is zero or negative. The submenu test relies
    // on the builder leaving those slots out of the menu.
    void SelectionCommands(QuickMenuCommand out[3]) override
    {
        const int32_t ids[3] = {chosen[0], chosen[1], chosen[2]};
        for (int i = 0; i < 3; ++i) {
            out[i].id = ids[i];
            std::snprintf(out[i].name, sizeof out[i].name, "Chosen %d", ids[i]);
        }
    }
    int32_t chosen[3] = {0, 0, 0};
};

class QuickMenus : public DocumentFixture
{
protected:
    // The registered Source lives on a test body's stack and is already gone when this runs. The
    // pointer is therefore dropped first, before the base fixture's teardown can reach it.
    void TearDown() override
    {
        SetQuickMenuCommandSource(nullptr);
        DocumentFixture::TearDown();
    }
    static void Usage(const char* key, const char* value)
    {
        WriteSettingString(kSettingsCurrentUser, "UsageStats", key, value);
    }
    // The two recent effects feed different lists: the box tests write index 0 and the submenu
    // tests index 1. An index other than 0 writes "RecentEffect1".
    static void Recent(int index, int32_t id)
    {
        WriteSettingString(kSettingsCurrentUser, "ContextMenu",
                           index == 0 ? "RecentEffect0" : "RecentEffect1", std::to_string(id).c_str());
    }
};

// The expected rows show the rule: the effect with the highest positive count goes in front of
// 4001, then recent effect 0 follows unless it is already there, then 4028 when the chain is on,
// and "More" comes last. With counts Equalizer 1 and recent effect 4003, the row 4003 appears
// once, before 4001.
TEST_F(QuickMenus, TheBoxHoldsTheMostUsedEffectFirstInTableOrderOnTies)
{
    struct Case
    {
        std::vector<std::pair<const char*, const char*>> usage;
        int32_t recent0;
        bool chain;
        std::vector<uint32_t> kinds;
    } cases[] = {
        {{}, 0, false, {5007, 2004, kCut, 4001, 0}},
        {{}, 0, true, {5007, 2004, kCut, 4001, 4028, 0}},
        // Compressor comes before Echo in the table.
        {{{"CmEcho", "3"}, {"Compressor", "3"}}, 0, false, {5007, 2004, kCut, 4012, 4001, 0}},
        {{{"CmEcho", "5"}, {"Compressor", "3"}}, 0, false, {5007, 2004, kCut, 4004, 4001, 0}},
        {{{"CmEcho", "-2"}, {"PnRRecord", "0"}}, 0, false, {5007, 2004, kCut, 4001, 0}},
        // Recent effect 0 is not added a second time.
        {{}, 4001, false, {5007, 2004, kCut, 4001, 0}},
        {{{"Equalizer", "1"}}, 4003, false, {5007, 2004, kCut, 4003, 4001, 0}},
        {{}, 4003, true, {5007, 2004, kCut, 4001, 4003, 4028, 0}},
    };
    for (const Case& c : cases) {
        // The settings outlive a pass of the loop, so the counts of the previous case are zeroed
        // first. Table entries without a command have nothing to count and are skipped.
        for (const QuickMenuEffect& e : kQuickMenuEffects)
            if (e.command)
                Usage(e.key, "0");
        for (const auto& [key, value] : c.usage)
            Usage(key, value);
        Recent(0, c.recent0);
        QuickMenu menu;
        BuildSelectionToolbar(&menu, c.chain);
        EXPECT_EQ(Kinds(menu.items), c.kinds) << c.usage.size() << " " << c.recent0;
    }
    QuickMenu menu;
    // The last case left the usage counts at zero, so clearing the recent effect is enough to get
    // the plain five-row box.
    Recent(0, 0);
    BuildSelectionToolbar(&menu, false);
    EXPECT_EQ(Texts(menu.items),
              (std::vector<std::string>{"Zoom to Selection", "Copy", "Cut", "Amplify...", "More"}));
    EXPECT_STREQ(menu.items.At(4)->rightText, ">");
    EXPECT_STRNE(menu.items.At(0)->rightText, "") << "Command+Option+Z";
    EXPECT_STREQ(menu.items.At(3)->rightText, "");
}

// The eight fixed rows come first, then recent effect 1, then 5029, the chosen commands and 5028.
// Of the chosen ids 4019, 0 and 4040 the zero makes no row, which gives 13 rows with the recent
// effect at index 8 and the edit entry at index 12.
TEST_F(QuickMenus, TheSubmenuTakesRecentAndChosenCommands)
{
    Source source;
    source.chosen[0] = 4019;
    source.chosen[1] = 0;
    source.chosen[2] = 4040;
    SetQuickMenuCommandSource(&source);
    Recent(1, 4001);
    QuickMenu menu;
    BuildSelectionMenu(&menu, false);
    EXPECT_EQ(Kinds(menu.subitems), (std::vector<uint32_t>{4028, 2005, 2009, 2025, 4006, 4007, 4005, 8004,
                                                           4001, 5029, 4019, 4040, 5028}));
    EXPECT_STREQ(menu.subitems.At(8)->text, "Command 4001");
    EXPECT_STREQ(menu.subitems.At(8)->rightText, "K4001");
    EXPECT_STREQ(menu.subitems.At(12)->text, "Edit This Menu...");
    // A hovered region drops the effect chain; no recent effect, none chosen.
    Recent(1, 0);
    // The middle slot is still 0, so none of the three ids is positive and no chosen row appears.
    // The same menu object is built again, which also checks that the old submenu rows are
    // replaced rather than added to.
    source.chosen[0] = source.chosen[2] = -3;
    BuildSelectionMenu(&menu, true);
    EXPECT_EQ(Kinds(menu.subitems),
              (std::vector<uint32_t>{2005, 2009, 2025, 4006, 4007, 4005, 8004, 5029, 5028}));
}

TEST_F(QuickMenus, TheRecordingMenuNamesTheRecorderMode)
{
    struct Case
    {
        const char* mode;
        const char* name;
    } cases[] = {{nullptr, "Record"},
                 {"0", "Voice Activated"},
                 {"1", "Overdub"},
                 {"2", "Punch and Roll"},
                 {"7", "Record"}};
    // The case without a mode has to come first: it expects the setting to be absent, and each
    // later case writes one that stays for the rest of the loop. Mode 7 shows that an unknown
    // number falls back to "Record".
    for (const Case& c : cases) {
        if (c.mode)
            WriteSettingString(kSettingsCurrentUser, "Recorder", "Mode", c.mode);
        QuickMenu menu;
        BuildRecordingMenu(&menu);
        EXPECT_EQ(Kinds(menu.items), (std::vector<uint32_t>{3039, 3040, 9401, 3041, 3042, 3043, 0}));
        EXPECT_STREQ(menu.items.At(3)->text, c.name);
        EXPECT_STREQ(menu.items.At(3)->rightText, "");
        EXPECT_STREQ(menu.items.At(6)->text, "More");
        EXPECT_STREQ(menu.items.At(6)->rightText, ">");
        EXPECT_EQ(Kinds(menu.subitems),
                  (std::vector<uint32_t>{4002, 4001, 2055, 2056, 4006, 4007, 4005, 8004}));
        EXPECT_STRNE(menu.items.At(0)->rightText, "") << "Option+5";
        EXPECT_STRNE(menu.items.At(4)->rightText, "") << "a key code with Option";
    }
}

// A menu of n box rows and m submenu rows, 20 pixels high, 100 + 40 wide.
void Fill(QuickMenu* menu, int n, int m)
{
    menu->items.Clear();
    menu->subitems.Clear();
    for (int i = 0; i < n - 1; ++i)
        menu->AddItem(uint32_t(1000 + i), "item", nullptr);
    // "More" counts as one of the n rows, which is why the loop above stops at n - 1. Its kind 0
    // is what a click on it sends.
    menu->AddItem(0, "More", ">");
    for (int i = 0; i < m; ++i)
        menu->AddSubmenuItem(uint32_t(2000 + i), "sub", nullptr);
    menu->itemHeight = 20;
    menu->firstWidth = 100;
    menu->secondWidth = 40;
    menu->remeasureItems = menu->remeasureSubitems = 1;
}

// Six rows of 20 make a box 120 high, centred on the pointer: y = 200 gives 140 to 260. Near the
// top, 10 - 60 is negative and becomes 0; near the bottom, 390 + 60 passes 400 and the box moves
// up to 280. The submenu is 200 high and takes whichever side of the box its case expects.
TEST_F(QuickMenus, PlacementKeepsTheBoxAndSubmenuInsideTheView)
{
    struct Case
    {
        const char* what;
        int64_t cursor, selectionEnd;
        uint8_t rightSide;
        int x, y;
        LRectangle box, submenu;
    } cases[] = {
        // Drawn rightwards: the box right of the pointer, the submenu right of the box
        // from the "More" row (r = 260 - 20), pulled up to end at the view's bottom.
        {"rightwards", 500, 500, 0, 300, 200, {310, 140, 450, 260}, {450, 200, 590, 400}},
        {"right edge", 500, 100, 0, 750, 200, {660, 140, 800, 260}, {520, 200, 660, 400}},
        {"leftwards", 100, 500, 0, 300, 200, {170, 140, 310, 260}, {30, 200, 170, 400}},
        {"leftwards, no room", 100, 500, 0, 50, 200, {0, 140, 140, 260}, {140, 200, 280, 400}},
        {"right-side flag", 100, 500, 1, 300, 200, {310, 140, 450, 260}, {170, 200, 310, 400}},
        {"top", 500, 500, 0, 300, 10, {310, 0, 450, 120}, {450, 100, 590, 300}},
        {"bottom", 500, 500, 0, 300, 390, {310, 280, 450, 400}, {450, 200, 590, 400}},
    };
    // A cursor at or past selectionEnd means a rightward drag. A leftward drag puts the box's
    // right edge at x + 10, so x = 300 gives 170 to 310. At x = 50 that would start at -80, so the
    // box begins at 0 and the submenu switches to its right. The right-side flag moves the box but
    // leaves the submenu opening to the left.
    for (const Case& c : cases) {
        TestView view;
        QuickMenu menu;
        Fill(&menu, 6, 10);
        menu.cursor = c.cursor;
        menu.selectionEnd = c.selectionEnd;
        menu.rightSide = c.rightSide;
        menu.PlaceAt(view, c.x, c.y);
        EXPECT_EQ(std::vector<int>({menu.box.left, menu.box.top, menu.box.right, menu.box.bottom}),
                  std::vector<int>({c.box.left, c.box.top, c.box.right, c.box.bottom}))
            << c.what;
        EXPECT_EQ(
            std::vector<int>({menu.submenu.left, menu.submenu.top, menu.submenu.right, menu.submenu.bottom}),
            std::vector<int>({c.submenu.left, c.submenu.top, c.submenu.right, c.submenu.bottom}))
            << c.what;
        // The rows are stacked from the top of the box, so the third one starts two row heights
        // down.
        EXPECT_EQ(menu.items.At(2)->rect.top, menu.box.top + 40) << c.what;
    }
    // Dialog units widen the box by 2 x round(2 dux) + round(dux).
    TestView view;
    view.hostDux = 4;
    QuickMenu menu;
    Fill(&menu, 6, 10);
    menu.PlaceAt(view, 300, 200);
    // With 4 pixels a unit the padding is 2 x 8 + 4 = 20, so the box grows from 140 to 160.
    EXPECT_EQ(menu.box.Width(), 100 + 16 + 4 + 40);
}

// The 14 rows are eight fixed ones, recent effect 4002, 5029, three chosen commands and 5028. The
// view holds ten, so the first nine stay, the last entry moves up into the tenth place, and 5029
// with the chosen commands is hidden.
TEST_F(QuickMenus, AnOverflowingSubmenuKeepsItsFirstRowsAndItsLastEntry)
{
    Source source;
    source.chosen[0] = 4019;
    source.chosen[1] = 4020;
    source.chosen[2] = 4040;
    SetQuickMenuCommandSource(&source);
    Recent(1, 4002);
    TestView view(800, 200); // 10 rows of 20
    QuickMenu menu;
    BuildSelectionToolbar(&menu, false);
    BuildSelectionMenu(&menu, false);
    ASSERT_EQ(menu.subitems.Count(), 14);
    menu.itemHeight = 20;
    menu.firstWidth = 100;
    menu.secondWidth = 40;
    menu.PlaceAt(view, 100, 100);
    EXPECT_EQ(menu.submenu.Height(), 200);
    const std::vector<uint32_t> shown = Kinds(menu.subitems, true);
    EXPECT_EQ(shown, (std::vector<uint32_t>{4028, 2005, 2009, 2025, 4006, 4007, 4005, 8004, 4002, 5028}));
    EXPECT_EQ(menu.subitems.At(13)->rect.top, menu.submenu.top + 9 * 20) << "in the 10th row";
    // The hidden rows keep their place in the list but get an empty rectangle, so a pointer cannot
    // fall inside them.
    for (int i = 9; i < 13; ++i) {
        EXPECT_EQ(menu.subitems.At(i)->visible, 0) << i;
        EXPECT_EQ(menu.subitems.At(i)->rect.Width(), 0) << i;
    }
}

// A click is tested at x + 10, and rectangles exclude their right and bottom edges. Row 1 spans
// 310 to 450, so a click at x = 300 is tested at 310 and hits, 439 is tested at 449 and hits,
// while 440 gives 450 and 299 gives 309, which both miss.
TEST_F(QuickMenus, ClicksTestThePointerTenPixelsRightAndSendEvent847)
{
    TestView view;
    QuickMenu menu;
    Fill(&menu, 3, 2);
    menu.PlaceAt(view, 300, 200); // box {310, 170, 450, 230}
    const LRectangle r = menu.items.At(1)->rect;
    ASSERT_EQ(r.left, 310);
    struct Case
    {
        int x, y;
        int64_t sent; // -1: nothing
    } cases[] = {
        {r.left - 10, r.top, 1001},
        {r.right - 11, r.bottom - 1, 1001},
        {r.right - 10, r.top, -1},
        {r.left - 11, r.top, -1},
        {r.left, r.bottom, 0 /* the next row: "More" */},
        {r.left - 10, r.top - 1, 1000},
    };
    for (const Case& c : cases) {
        view.events.clear();
        // The click on "More" sets this flag, so it is cleared for each case; otherwise a later
        // case would see the leftover value.
        view.keepQuickMenu = false;
        menu.OnClick(view, c.x, c.y);
        if (c.sent < 0) {
            EXPECT_TRUE(view.events.empty()) << c.x << "," << c.y;
            continue;
        }
        ASSERT_EQ(view.events.size(), 1u) << c.x << "," << c.y;
        EXPECT_EQ(view.events[0].id, kQuickMenuEvent);
        EXPECT_EQ(view.events[0].p1, c.sent);
        EXPECT_EQ(view.keepQuickMenu, c.sent == 0) << "only \"More\" keeps the menu open";
    }
    // A box taller than the view takes no clicks.
    TestView low(800, 50);
    view.events.clear();
    // The box is three rows of 20, 60 pixels high, against a view of 50. The same point sent 1001
    // in the taller view, so only the view's height makes the difference here.
    menu.OnClick(low, r.left - 10, r.top);
    EXPECT_TRUE(low.events.empty());
}

TEST(OverlayBoxes, HoveredBoxesAreDarkerAndOpaque)
{
    const OverlayBoxLook normal = OverlayBox(false), hovered = OverlayBox(true);
    EXPECT_EQ(std::vector<int>({normal.colour.Red8(), normal.colour.Green8(), normal.colour.Blue8()}),
              std::vector<int>({161, 203, 255}));
    EXPECT_FLOAT_EQ(normal.opacity, 0.5f);
    EXPECT_EQ(std::vector<int>({hovered.colour.Red8(), hovered.colour.Green8(), hovered.colour.Blue8()}),
              std::vector<int>({123, 151, 185}));
    EXPECT_FLOAT_EQ(hovered.opacity, 1.0f);
}

// Right-button menus in a real file window --------------------------------------------

struct ShownMenu
{
    WaveformMenuKind kind;
    // The three lists run in parallel, one entry per menu item. A separator is recorded as command
    // 0 but still takes a place, so positions in the lists match positions in the menu.
    std::vector<int> commands;
    std::vector<bool> enabled;
    std::vector<std::string> titles;
};

// Replaces just the step that shows the menu. Choosing the menu for a click and filling it still
// run in the base class, and the items are copied out here so that they can be compared after the
// call has returned.
struct RecordingOverlays : WaveformOverlays
{
    std::vector<ShownMenu> shown;
    void Popup(KRWaveformView&, WaveformMenuKind kind, LMenu& menu, int32_t, int32_t) override
    {
        ShownMenu m{kind, {}, {}, {}};
        for (int i = 0; i < menu.menu->ItemCount(); ++i) {
            const platform::MenuItem* item = menu.menu->ItemAt(i);
            m.commands.push_back(item->IsSeparator() ? 0 : item->Tag());
            m.enabled.push_back(item->IsEnabled());
            m.titles.push_back(item->Title());
        }
        shown.push_back(m);
    }
};

class ContextMenus : public QuickMenus
{
protected:
    void SetUp() override
    {
        QuickMenus::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        host.Make(900, 700);
        RegisterWindowEventHandler(&host, &events);
    }
    // The file window goes before the host it is attached to, and the queued posts are run after
    // both are gone so that none reaches the next test. The speech switches are global, so they
    // are reset even for tests that never set them.
    void TearDown() override
    {
        if (window) {
            window->DestroyWindow();
            window.reset();
        }
        UnregisterWindowEventHandler(&host);
        if (host.IsAlive())
            host.DestroyWindow();
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        SetSpeechFeatureVariantTest(nullptr);
        ResetSpeechAnalyzerFeature();
        ResetSpeechVoiceOverlayForTesting();
        QuickMenus::TearDown();
    }
    // Pass false when the test has already made the take, for example to store words under its id
    // before the window is created. The main view is returned; the overview is reached through
    // window.
    KRWaveformView& Open(bool make = true)
    {
        if (make)
            MakeTake(44100, &take);
        window = std::make_unique<KRFileWindow>(host.view.get(), (root_ + "/take.wav").c_str(), &take);
        window->AttachToParent(&host);
        window->SetRect(0, 0, 800, 600);
        window->Create();
        window->isOpen = true;
        window->SetRect(0, 0, 800, 600);
        // Events sent while the window was being created are dropped, so events[0] is the first
        // one the test itself causes.
        events.events.clear();
        // Both views get a recorder. The view owns it through overlays and calls it through the
        // raw pointer overlayHooks, so the two must be set together: replacing the owner alone
        // would leave the hook pointing at the old object. Here recorders holds plain pointers, 0
        // for the main view and 1 for the overview.
        for (KRWaveformView* v : {&window->mainView, &window->overviewView}) {
            auto recording = std::make_unique<RecordingOverlays>();
            recorders.push_back(recording.get());
            v->overlays = std::move(recording);
            v->overlayHooks = v->overlays.get();
        }
        return window->mainView;
    }
    RecordingOverlays& Menus(int view = 0) { return *recorders[size_t(view)]; }

    // The window is given this take's address. It is declared before window so that it is also
    // destroyed after it.
    LCutListAudio take;
    HostWindow host;
    HostEvents events;
    std::unique_ptr<KRFileWindow> window;
    std::vector<RecordingOverlays*> recorders;
};

TEST_F(ContextMenus, TheTranscriptStripEnablesTheClipItemsOnlyOnAWord)
{
    KRWaveformView& v = Open();
    ASSERT_TRUE(v.speech);
    SpeechOverlay& s = *v.speech;
    auto* seg = new TranscriptSegment;
    seg->start = 0;
    seg->length = 44100;
    seg->text.Assign("hello world");
    // The text has 11 characters, and 44100 / 11 gives 4009 whole samples for each. Five letters
    // take 5 x 4009 = 20045 samples, so the second word ends at 40090 and the last 4010 samples
    // belong to no word.
    SplitTranscriptSegment(seg); // hello [0, 20045), world [20045, 40090)
    s.shown = seg;
    s.shownFlag = 1;
    // The strip's place and scale are filled in by hand because nothing is drawn in this test.
    // With 44100 samples over 441 columns, column 100 is sample 10000, inside "hello", and column
    // 420 is sample 42000, past both words.
    s.strip = {0, v.height - 20, v.width, v.height};
    s.first = 0;
    s.samples = 44100;
    s.columns = 441; // 100 samples a column
    const int y = v.height - 10;
    v.OnRButtonUp(100, y); // sample 10000: "hello"
    ASSERT_EQ(Menus().shown.size(), 1u);
    const ShownMenu& on = Menus().shown[0];
    EXPECT_EQ(on.kind, WaveformMenuKind::Transcript);
    EXPECT_EQ(on.commands, (std::vector<int>{810, 814, 0, 811, 812, 813, 0, 815}));
    EXPECT_EQ(on.enabled, (std::vector<bool>{true, true, true, true, true, true, true, true}));
    EXPECT_EQ(s.highlighted.start, 0);
    // The highlighted range includes its last sample, hence 20045 - 1.
    EXPECT_EQ(s.highlighted.end, 20044);
    // The file window's commands act on that word.
    window->OnCommand(811, 0);
    EXPECT_EQ(window->Document()->selectionStart, 0);
    EXPECT_EQ(window->Document()->selectionEnd, 20044);
    EXPECT_EQ(window->Document()->cursor, 20044);
    window->OnCommand(813, 0);
    // Command 811 had already put the cursor at the word's end. Command 813 leaves it there and
    // removes the selection.
    EXPECT_EQ(window->Document()->cursor, 20044);
    EXPECT_FALSE(window->Document()->IsSelectionEffective());
    v.OnRButtonUp(420, y); // sample 42000: after the last word
    ASSERT_EQ(Menus().shown.size(), 2u);
    EXPECT_EQ(Menus().shown[1].kind, WaveformMenuKind::Transcript);
    // Past the words the strip still opens its own menu, and just 811, 812 and 813, which need a
    // word, are disabled.
    EXPECT_EQ(Menus().shown[1].enabled,
              (std::vector<bool>{true, true, true, false, false, false, true, true}));
    // Above the strip the click goes on to the other tests: the general menu.
    v.OnRButtonUp(100, 10);
    EXPECT_EQ(Menus().shown.size(), 2u);
}

// Both a region and a suggestion are set at the start, so the first click shows which one wins.
// Clearing one candidate after the other then uncovers the next menu in the order.
TEST_F(ContextMenus, RegionsSuggestionsAndBookmarksInTheirOrder)
{
    KRWaveformView& v = Open();
    v.regions.resize(1);
    // Points into the vector, so the regions must not be resized while it is set.
    v.hoveredRegion = &v.regions.front();
    WaveformSuggestion suggestion;
    v.currentSuggestion = &suggestion;
    // Region first, with its colour submenu; event 49 carries the region.
    v.OnRButtonUp(50, 50);
    ASSERT_EQ(Menus().shown.size(), 1u);
    const ShownMenu& region = Menus().shown[0];
    EXPECT_EQ(region.kind, WaveformMenuKind::Region);
    // The last entry is the colour submenu. It is left out of the command comparison and checked
    // by its title instead.
    EXPECT_EQ(std::vector<int>(region.commands.begin(), region.commands.end() - 1),
              (std::vector<int>{148, 131, 132, 142, 143, 145, 147, 133, 144, 146}));
    EXPECT_EQ(region.titles.back(), "Color");
    ASSERT_FALSE(events.events.empty());
    EXPECT_EQ(events.events[0][0], 49);
    EXPECT_EQ(events.events[0][1], int64_t(intptr_t(&v.regions.front())));
    // The overview shows the region menu too.
    window->overviewView.regions.resize(1);
    window->overviewView.hoveredRegion = &window->overviewView.regions.front();
    window->overviewView.OnRButtonUp(10, 5);
    ASSERT_EQ(Menus(1).shown.size(), 1u);
    EXPECT_EQ(Menus(1).shown[0].kind, WaveformMenuKind::Region);
    // Then the suggestion's menu; its last entry follows "SilenceDetectionEnable".
    v.hoveredRegion = nullptr;
    // Only the value starting with "0" turns the entry off; empty, "1" and "yes" keep it. Dropping
    // two items from the full list removes 194 together with the separator in front of it.
    for (const char* value : {"", "1", "yes", "0"}) {
        WriteSettingString(kSettingsCurrentUser, "Settings", "SilenceDetectionEnable", value);
        Menus().shown.clear();
        v.OnRButtonUp(50, 50);
        ASSERT_EQ(Menus().shown.size(), 1u);
        EXPECT_EQ(Menus().shown[0].kind, WaveformMenuKind::Suggestion);
        const std::vector<int> full{192, 193, 0, 196, 197, 0, 194};
        EXPECT_EQ(Menus().shown[0].commands,
                  value[0] == '0' ? std::vector<int>(full.begin(), full.end() - 2) : full)
            << value;
    }
    // The suggestion is a local of this test, so the view must let go of it before the test ends.
    // It also leaves nothing hovered for the last click.
    v.currentSuggestion = nullptr;
    // No bookmark under the pointer: the general menu (no menu of the view's own).
    Menus().shown.clear();
    v.OnRButtonUp(50, 50);
    EXPECT_TRUE(Menus().shown.empty());
}

TEST_F(ContextMenus, APressOnASuggestionsMenuIconOpensItsMenuAndARightPressNothing)
{
    KRWaveformView& v = Open();
    WaveformSuggestion s;
    s.visible = true;
    // Marks the icon as hovered directly, without moving a pointer. The left press then opens the
    // menu at once, unlike the right button, which waits for its release.
    s.closeHovered = 1;
    v.suggestions.push_back(s);
    v.OnRButtonDown(40, 40);
    EXPECT_TRUE(Menus().shown.empty()) << "menus open at the release";
    v.OnLButtonDown(40, 40);
    ASSERT_EQ(Menus().shown.size(), 1u);
    EXPECT_EQ(Menus().shown[0].kind, WaveformMenuKind::Suggestion);
    EXPECT_EQ(Menus().shown[0].commands.front(), 192);
}

// The speech feature on: the attach step loads the stored words into the
// overlay through the loader's thread and the GLib loop; attaching again
// stops a run that waits for a locked side file before the new overlay exists.
TEST_F(ContextMenus, TheAttachStepLoadsTheWordsAndASecondAttachStopsTheFirstRun)
{
    WriteSettingString(kSettingsCurrentUser, "Analyzers", "VoiceTypeFound", "1");
    SetSpeechFeatureVariantTest([](const char* code) { return std::string(code) == "UBFj"; });
    // The resets come after the setting and the variant test are in place, so that the feature and
    // the overlay are decided again from them when the window is opened.
    ResetSpeechAnalyzerFeature();
    ResetSpeechVoiceOverlayForTesting();
    ASSERT_TRUE(IsSpeechAnalyzerFeatureOn());
    // The take is made here rather than in Open: its cache id is needed to store the words, and
    // they must be stored before the window attaches its overlays.
    MakeTake(44100, &take);
    const uint16_t id = take.GetSegments().front().id;
    TranscriptWordList words;
    auto* w = new TranscriptWord;
    w->start = 4410;
    w->length = 8820;
    w->text.Assign("two words");
    InsertTranscriptWord(&words, w);
    ASSERT_TRUE(AppendTranscriptBatch(id, words));
    KRWaveformView& v = Open(false);
    ASSERT_TRUE(v.speech);
    EXPECT_EQ(v.speechAnalysisShown, 1) << "\"SpeechAnalysis\" absent counts as on";
    // The words arrive through the run loop, so it has to be turned while waiting; a plain sleep
    // would never see them.
    RunLoopWaitUntil([&] { return v.speech->shown != nullptr; }, 10000);
    ASSERT_NE(v.speech->shown, nullptr);
    // One stored entry, "two words", is shown as two words, and the first keeps the start of the
    // stored entry.
    EXPECT_EQ(v.speech->shown->words.Count(), 2);
    EXPECT_EQ(v.speech->shown->words.first->start, 4410);

    const std::string path = GetCacheFilePath(id, ".audinfo");
    {
        // Keeps the side file locked so that the loader started below is held up. The lock ends
        // with this block, before the last wait, so the new overlay is able to read the file.
        ForeignLockHolder holder(path, LOCK_EX);
        ASSERT_TRUE(holder.held());
        v.speech->loader.SetSound(take);
        v.speech->loader.Begin(kThreadPriorityBackground);
        // Gives the loader's thread time to reach the lock, so that the second attach meets a run
        // already waiting there and not one about to start.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(v.speech->IsRunning());
        const auto t0 = std::chrono::steady_clock::now();
        v.AttachOverlays();
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
                .count();
        EXPECT_LT(waited, 3500) << "one lock wait at most";
        ASSERT_TRUE(v.speech);
    }
    // The new overlay loads again by itself.
    RunLoopWaitUntil([&] { return v.speech->shown != nullptr; }, 10000);
    EXPECT_NE(v.speech->shown, nullptr);
}

TEST_F(ContextMenus, ABookmarkFlagOpensItsMenuInTheMainViewOnly)
{
    KRWaveformView& v = Open();
    BookmarkList marks(1);
    marks.front().position = v.ColumnToSample(300);
    v.bookmarkList = &marks;
    window->overviewView.bookmarkList = &marks;
    // The flag is looked up from the mark's own column, converted back from its sample, because
    // the conversion may round. One pixel right of it in row 1 lies on the flag, as the hit test
    // below confirms.
    const int32_t x = v.SampleToColumn(marks.front().position) + 1;
    ASSERT_EQ(v.HitBookmark(x, 1), 0);
    v.OnRButtonUp(x, 1);
    ASSERT_EQ(Menus().shown.size(), 1u);
    EXPECT_EQ(Menus().shown[0].kind, WaveformMenuKind::Bookmark);
    EXPECT_EQ(Menus().shown[0].commands, (std::vector<int>{162, 163}));
    EXPECT_EQ(v.menuBookmark, 0);
    // Below the flag: the general menu.
    v.OnRButtonUp(x, v.height / 2);
    EXPECT_EQ(Menus().shown.size(), 1u);
    // The overview never shows the bookmark menu.
    KRWaveformView& o = window->overviewView;
    const int32_t ox = o.SampleToColumn(marks.front().position) + 1;
    // The overview's hit test does find the flag. The missing menu is therefore a choice for that
    // view and not a missed click.
    ASSERT_EQ(o.HitBookmark(ox, 1), 0);
    o.OnRButtonUp(ox, 1);
    EXPECT_TRUE(Menus(1).shown.empty());
    // The marks are local to the test, so both views must drop the pointer before they go out of
    // scope.
    v.bookmarkList = o.bookmarkList = nullptr;
}

TEST_F(ContextMenus, ARegionWithoutAFileWindowOpensNothing)
{
    TestView view;
    RecordingOverlays overlays;
    view.regions.resize(1);
    view.hoveredRegion = &view.regions.front();
    // The overlays are called directly on a view that belongs to no file window. A hovered region
    // alone is not enough: nothing is shown, and no event is sent either.
    EXPECT_EQ(overlays.OnRButtonUp(view, 10, 10), WaveformMenuKind::None);
    EXPECT_TRUE(overlays.shown.empty());
    EXPECT_TRUE(view.events.empty());
}

TEST_F(ContextMenus, AttachingTheMainViewAgainReplacesItsSpeechOverlay)
{
    KRWaveformView& v = Open();
    ASSERT_TRUE(v.speech);
    EXPECT_FALSE(window->overviewView.speech) << "the overview has none";
    // Valid only until AttachOverlays is called again below, which replaces the object.
    SpeechOverlay* first = v.speech.get();
    auto* seg = new TranscriptSegment;
    seg->text.Assign("x");
    first->shown = seg;
    EXPECT_EQ(first->listState, kSpeechListIdle);
    EXPECT_EQ(first->rate, 44100);
    v.AttachOverlays();
    ASSERT_TRUE(v.speech);
    // Comparing addresses would prove nothing, since the new overlay may be given the old one's
    // memory. The segment placed in the old one makes the difference visible.
    EXPECT_EQ(v.speech->shown, nullptr) << "a new overlay starts empty";
    EXPECT_EQ(v.speech->listState, kSpeechListIdle);
    // Recording menu and selection menu are in place.
    EXPECT_EQ(v.quickMenus[1].items.Count(), 7);
    // The recording box has a fixed seven rows. The selection box has at least five and grows with
    // a used or recent effect or the chain.
    EXPECT_GE(v.quickMenus[0].items.Count(), 5);
}

// Two readers are walking the list when it is cleared, so the request is only noted. The first
// EndRead leaves one reader and the list in place; the second performs the clearing and returns
// the state to idle.
TEST(SpeechOverlayLists, AReplacementWaitsForTheLastReader)
{
    SpeechOverlay s(nullptr, nullptr, 44100);
    s.shown = new TranscriptSegment;
    s.BeginRead();
    s.BeginRead();
    s.ClearResults();
    EXPECT_EQ(s.listState, kSpeechListWaiting);
    EXPECT_NE(s.shown, nullptr) << "still walked";
    s.EndRead();
    EXPECT_NE(s.shown, nullptr);
    s.EndRead();
    EXPECT_EQ(s.shown, nullptr);
    EXPECT_EQ(s.listState, kSpeechListIdle);
}

} // namespace

namespace {

TEST(SuggestionLabels, AtMostThreeDeleteLabelsAndTrimLabelsAlways)
{
    struct Item
    {
        // Type 0 is a delete suggestion; 1 and 2 are the trims.
        int32_t type;
        LSoundTime start, end;
    };
    struct Case
    {
        const char* what;
        std::vector<Item> items;
        std::vector<bool> visible;
    } cases[] = {
        // 800 columns over 80000 samples: 100 samples a column; labels 40 wide.
        {"four deletes",
         {{0, 0, 5000}, {0, 10000, 15000}, {0, 20000, 25000}, {0, 30000, 35000}},
         {true, true, true, false}},
        // The second's label overlaps the first one's: hidden; the fourth is still not considered.
        {"overlap",
         {{0, 0, 5000}, {0, 2000, 6000}, {0, 20000, 25000}, {0, 30000, 35000}},
         {true, false, true, false}},
        // Trim labels show even when they overlap each other; a delete under a trim label does not.
        {"trims",
         {{1, 0, 5000}, {2, 1000, 6000}, {0, 1500, 5500}, {0, 50000, 55000}},
         {true, true, false, true}},
        // Narrower than one dialog unit (4 columns): hidden.
        {"narrow", {{0, 10000, 10200}, {0, 20000, 25000}}, {false, true}},
        // Its label would start left of the view.
        {"left edge", {{0, -3000, 1000}}, {false}},
    };
    // The limit of three counts delete suggestions and not visible labels: in "overlap" the hidden
    // second one still uses up a place, so the fourth stays hidden. Trims are not counted, which
    // is why the fourth item of "trims" shows. In "narrow", 200 samples make 2 columns, less than
    // the 4 needed.
    for (const Case& c : cases) {
        TestView view(800, 400);
        view.hostDux = 4;
        view.hostDuy = 8;
        view.visibleStart = 0;
        view.visibleLength = 80000;
        view.columnCount = 800;
        for (const Item& i : c.items) {
            WaveformSuggestion s;
            s.type = i.type;
            s.start = i.start;
            s.end = i.end;
            view.suggestions.push_back(s);
        }
        view.LayoutSuggestionLabels();
        std::vector<bool> got;
        for (const WaveformSuggestion& s : view.suggestions)
            got.push_back(s.visible);
        EXPECT_EQ(got, c.visible) << c.what;
        // Holds for the cases whose first label is hidden too: the rectangle is worked out even
        // when the label is not shown.
        EXPECT_EQ(view.suggestions[0].label.Width(), 40) << c.what;
    }
}

} // namespace

namespace {

// The countdown box is moved left so that it ends inside the view, even when
// the area painted reaches past the view's right edge.
TEST(Countdown, TheBoxEndsInsideTheView)
{
    // The picture is 100 columns wider than the view, so a box that ran past the view's edge would
    // leave pixels there to find.
    const int W = 200, H = 120, pictureWidth = 300;
    LImageFormat f;
    f.pixelFormat = kPixelFormatBGRA32;
    f.width = pictureWidth;
    f.height = H;
    LImageBuffer buffer;
    ASSERT_TRUE(buffer.Create(f));
    uint8_t* px = buffer.PrepareAndGetPixels();
    std::fill(px, px + size_t(pictureWidth) * H * 4, uint8_t(0));
    TestView view(W, H);
    view.hostDux = 8;
    view.hostDuy = 17;
    view.countdownShown = true;
    view.countdownText = "3";
    {
        LImageBufferPaintContext surface(&buffer);
        ASSERT_NE(surface.paint.canvas, nullptr);
        // The painted area runs from column 160 to 300 while the view ends at 200. A box placed
        // against the area instead of the view would land too far right.
        view.PaintToContext(surface.paint, 160, 0, 140, H);
        surface.Flush();
    }
    auto orange = [&](int x) {
        for (int y = 0; y < H; ++y) {
            const uint8_t* p = buffer.PrepareAndGetPixels() + y * buffer.format.rowStride + x * 4;
            // The bytes are in blue, green, red order, so this matches red 255, green 165, blue
            // 37.
            if (p[2] == 255 && p[1] == 165 && p[0] == 37)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(orange(W - 5));
    for (int x = W + 2; x < pictureWidth; x += 4)
        EXPECT_FALSE(orange(x)) << x;
}

} // namespace

namespace {

class DragPreview : public DocumentFixture
{
};

// Lets a test give a view a gesture of a chosen kind without sending it mouse input.
struct GestureKind : WaveformGesture
{
    GestureKind(KRWaveformView* v, int32_t k) : WaveformGesture(v, k) {}
};

// A selection dragged elsewhere: a 300-column picture of its columns centred
// on the pointer, and dashed red edges where it is.
TEST_F(DragPreview, TheSelectedColumnsFollowThePointer)
{
    // 600 columns of 100 frames: loud (+-0.9 alternating) up to column 250, silent after.
    std::vector<int16_t> samples(60000, 0);
    for (size_t i = 0; i < 25000; ++i)
        samples[i] = int16_t(i % 2 ? -29490 : 29490);
    LCutListAudio take;
    MakeTakeFromSamples(samples, 1, &take);
    // Builds a new view for each picture with the same sound, selection and pointer, so the two
    // pictures differ only through the gesture's kind.
    auto paint = [&](int32_t kind, std::vector<uint8_t>* out) {
        TestView v(600, 120);
        v.hostDux = 8;
        v.hostDuy = 17;
        v.SetSound(take, 0);
        v.SetViewRange(0, 0, 60000, false);
        // Samples 10000 to 40000 are columns 100 to 400, whose middle is 250. With the pointer at
        // 450 the picture is shifted by 200 and covers columns 300 to 600.
        v.SetSelection(SelectionRange{10000, 40000, 0, 0, 0});
        v.mouseColumn = 450;
        v.gesture = std::make_unique<GestureKind>(&v, kind);
        LImageFormat f;
        f.pixelFormat = kPixelFormatBGRA32;
        f.width = 600;
        f.height = 120;
        LImageBuffer buffer;
        ASSERT_TRUE(buffer.Create(f));
        {
            LImageBufferPaintContext surface(&buffer);
            ASSERT_NE(surface.paint.canvas, nullptr);
            v.PaintToContext(surface.paint, 0, 0, 600, 120);
            surface.Flush();
        }
        // Whole rows are copied with their padding, so the row length can be recovered later by
        // dividing the size by the 120 rows.
        out->assign(buffer.PrepareAndGetPixels(),
                    buffer.PrepareAndGetPixels() + 120 * buffer.format.rowStride);
        // The gesture holds a pointer to the view, so it is released while the view still exists.
        v.gesture.reset();
    };
    std::vector<uint8_t> still, dragged;
    paint(0, &still);
    paint(7, &dragged);
    const size_t stride = still.size() / 120;
    auto at = [&](const std::vector<uint8_t>& p, int x, int y) {
        const uint8_t* q = p.data() + size_t(y) * stride + size_t(x) * 4;
        return std::vector<int>{q[2], q[1], q[0]};
    };
    // Column 320 now shows column 120 (loud and selected); before, it was silent.
    EXPECT_NE(at(still, 320, 15), at(still, 120, 15));
    EXPECT_EQ(at(dragged, 320, 15), at(still, 120, 15));
    // These columns show 360 and 390, which are both selected and past the loud part that ends at
    // 250.
    EXPECT_EQ(at(dragged, 560, 15), at(dragged, 590, 15)) << "silent selected columns";
    // Left of the picture nothing moved.
    EXPECT_EQ(at(dragged, 200, 15), at(still, 200, 15));
    // Dashed red edges at the selection's columns.
    int red = 0;
    // Column 100 is the selection's left edge in its old place. Counting red pixels down its 120
    // rows tells dashes from a missing or a solid line.
    for (int y = 0; y < 120; ++y)
        red += at(dragged, 100, y) == std::vector<int>{255, 0, 0};
    EXPECT_GT(red, 10);
    EXPECT_LT(red, 100) << "dashes, not a line";
}

} // namespace
