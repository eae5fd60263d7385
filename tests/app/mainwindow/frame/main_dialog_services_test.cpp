// The main window's small services over sox-made files opened into real
// caches in a sandboxed settings and cache folder: the title from the
// project's file, the status line, the lookup of a window by its cache file,
// the open-content test and the promotion predicates.

#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/guide/promotion_checks.h"

#include "app/entry/process_entry.h"
#include "audio/analysis/analyzer_registry.h"
#include "audio/analysis/speech_engines.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/event_keys.h"
#include "platform/ui/window.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class MainDialogServices : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        ResetBatchPromotionVariantForTesting();
    }
    void TearDown() override
    {
        window_.DestroyWindow();
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        ResetBatchPromotionVariantForTesting();
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    KRFileWindow* OpenSine(const char* name)
    {
        const std::string path = folder_ + "/" + name;
        const std::string command =
            "sox -V1 -D -n -b 16 -r 44100 -c 1 '" + path + "' synth 1 sine 440 vol 0.5 2>/dev/null";
        EXPECT_EQ(system(command.c_str()), 0) << "sox is missing";
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        return window_.Documents().GetActiveFileWindow();
    }
    static void Set(const char* section, const char* key, const char* value)
    {
        ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, section, key, value));
    }

    MainDialog window_;
};

TEST_F(MainDialogServices, FindsOnlyAWindowThatIsItsWholeCacheFile)
{
    KRFileWindow* whole = OpenSine("whole.wav");
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(whole->Document()->sound.SegmentCount(), 1u);
    const uint16_t id = whole->Document()->sound.GetSegments().front().id;
    KRFileWindow* other = OpenSine("other.wav");
    ASSERT_NE(other, nullptr);
    const uint16_t otherId = other->Document()->sound.GetSegments().front().id;
    ASSERT_NE(id, otherId);
    const LCutListAudio original = whole->Document()->sound;

    struct Case
    {
        const char* name;
        void (*edit)(LCutListAudio* sound);
        bool found;
    } cases[] = {
        {"one segment at offset 0", [](LCutListAudio*) {}, true},
        // Still from frame 0 of the cache, but in two pieces.
        {"two segments from offset 0", [](LCutListAudio* s) { s->DeleteRange(1000, 2000); }, false},
        {"one segment past the start", [](LCutListAudio* s) { s->DeleteRange(0, 100); }, false},
        {"one segment cut at the end", [](LCutListAudio* s) { s->DeleteRange(40000, 44100); }, true},
    };
    for (const Case& c : cases) {
        whole->Document()->sound = original;
        c.edit(&whole->Document()->sound);
        EXPECT_EQ(window_.servicesFacet.FindFileWindowByCacheId(id), c.found ? whole : nullptr) << c.name;
        EXPECT_EQ(window_.servicesFacet.FindFileWindowByCacheId(otherId), other) << c.name;
    }
    whole->Document()->sound = original;
    EXPECT_EQ(window_.servicesFacet.FindFileWindowByCacheId(uint16_t(id ^ otherId ^ 0x7F00)), nullptr)
        << "an id no window has";
    // A window on its way out is not found.
    whole->closing = true;
    EXPECT_EQ(window_.servicesFacet.FindFileWindowByCacheId(id), nullptr);
    whole->closing = false;
}

TEST_F(MainDialogServices, SpeechOverlaysRefreshForTheWindowsWhoseSoundStartsInTheCache)
{
    SetSpeechFeatureVariantTest(IsFeatureVariantOn);
    Set("Software", "SVar", "UBFj");
    Set("Analyzers", "VoiceTypeFound", "1");
    ResetSpeechAnalyzerFeature();
    KRFileWindow* a = OpenSine("a.wav");
    KRFileWindow* b = OpenSine("b.wav");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a->mainView.speech, nullptr);
    const uint16_t idA = a->Document()->sound.GetSegments().front().id;
    const uint16_t idB = b->Document()->sound.GetSegments().front().id;
    // The same cache cut later on still starts in it.
    KRFileWindow* c = OpenSine("c.wav");
    ASSERT_NE(c, nullptr);
    c->Document()->sound = a->Document()->sound;
    c->Document()->sound.DeleteRange(1000, 2000);

    struct Case
    {
        const char* name;
        const char* shown; // "Settings"/"SpeechAnalysis"
        bool recordingIntoA;
        uint16_t id;
        int refreshed;
    } cases[] = {
        {"first cache", "1", false, idA, 2},
        {"second cache", "1", false, idB, 1},
        {"absent setting is shown", nullptr, false, idA, 2},
        {"a cache no window starts in", "1", false, uint16_t(idA ^ idB ^ 0x7F00), 0},
        {"a take growing in the window", "1", true, idA, 1},
        {"speech analysis hidden", "0", false, idA, 0},
    };
    for (const Case& k : cases) {
        if (k.shown)
            Set("Settings", "SpeechAnalysis", k.shown);
        else
            DeleteSetting("Settings", "SpeechAnalysis");
        a->recording = k.recordingIntoA;
        EXPECT_EQ(window_.servicesFacet.RefreshSpeechOverlays(k.id), k.refreshed) << k.name;
    }
    a->recording = false;
    SetSpeechFeatureVariantTest(nullptr);
    ResetSpeechAnalyzerFeature();
}

TEST_F(MainDialogServices, TitleIsTheProjectFilesTitleAndTheStatusLineNamesTheVersion)
{
    struct Case
    {
        const char* path;
        const char* title;
    } cases[] = {
        {"", ""},
        {"/home/a/Songs/Live Set.krp", "Live Set"},
        {"/home/a/Songs/archive.2024.krp", "archive.2024"},
        {"/home/a/no extension", "no extension"},
        {"relative.krp", "relative"},
    };
    for (const Case& c : cases) {
        KRProject project;
        project.path = c.path;
        EXPECT_EQ(MainDialogServicesFacet::WindowTitleOf(project), c.title) << c.path;
    }

    window_.refreshFacet.BuildStatusBarAndPanel();
    ASSERT_TRUE(window_.statusBar.Exists());
    window_.filesFacet.project.path = folder_ + "/Morning Show.krp";
    window_.servicesFacet.SetWindowTitle();
    EXPECT_EQ(window_.nsWindow->Title(), "Morning Show");
    const std::string line = window_.statusBar.GetText(0);
    EXPECT_EQ(line.rfind(std::string("Klangor v ") + kProgramVersionText + " ", 0), 0u) << line;
    EXPECT_GT(line.size(), std::string("Klangor v ").size() + strlen(kProgramVersionText) + 1)
        << "an owner notice follows";

    // Closing the project takes its name off the window.
    window_.OnCommand(1012, 0);
    EXPECT_TRUE(window_.filesFacet.project.path.empty());
    EXPECT_EQ(window_.nsWindow->Title(), window_.frameFacet.IdleCaption());
}

TEST_F(MainDialogServices, OpenContentIsAContainerOrALiveToolWindow)
{
    EXPECT_FALSE(window_.refreshFacet.HasOpenContent());
    // A tool window object without its view is not open.
    window_.eventsFacet.speechWindow = std::make_unique<LWindow>();
    EXPECT_FALSE(window_.refreshFacet.HasOpenContent());
    window_.eventsFacet.speechWindow.reset();
    LWindow* tool = new LWindow();
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(tool, 200, 100, platform::kStyleTitled, false, nullptr));
    window_.windowTabsFacet.historyWindow.reset(tool);
    EXPECT_TRUE(window_.refreshFacet.HasOpenContent());
    tool->DestroyWindow();
    window_.windowTabsFacet.historyWindow.reset();
    EXPECT_FALSE(window_.refreshFacet.HasOpenContent());

    ASSERT_NE(OpenSine("a.wav"), nullptr);
    EXPECT_TRUE(window_.refreshFacet.HasOpenContent());
}

TEST_F(MainDialogServices, SiblingSuggestionOnEverySeventhRunUpToSeventy)
{
    struct Case
    {
        int32_t runs;
        bool due;
    } cases[] = {{0, true},   {7, true},    {14, true},  {63, true},  {70, true},
                 {71, false}, {77, false},  {1, false},  {6, false},  {8, false},
                 {-7, false}, {140, false}, {-1, false}, {69, false}, {700, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsSiblingSuggestionRun(c.runs), c.due) << c.runs;

    // Read from "Settings"/"Runs"; absent counts as 0.
    struct Stored
    {
        const char* runs;
        bool due;
    } stored[] = {{nullptr, true}, {"21", true}, {"22", false}, {"", true}, {"84", false}};
    for (const Stored& s : stored) {
        if (s.runs)
            Set("Settings", "Runs", s.runs);
        EXPECT_EQ(window_.servicesFacet.ShowSiblingProductSuggestion(), s.due) << (s.runs ? s.runs : "absent");
    }
}

TEST_F(MainDialogServices, BatchPromotionIsDueWhileTheVariantIsOnAndNotYetPromoted)
{
    struct Case
    {
        const char* variants;
        const char* promoted; // null: absent
        bool due;
    } cases[] = {
        {"KLANGORPrombtchv2on", nullptr, true}, {"KLANGORPrombtchv2on", "", true},
        {"KLANGORPrombtchv2on", "0", true},     {"KLANGORPrombtchv2on", "1", false},
        {"KLANGORPrombtchv2on", "00", false},   {"KLANGORPrombtchv2off", nullptr, false},
        {"KLANGORPrombtchv2off", "0", false},
    };
    for (const Case& c : cases) {
        ResetBatchPromotionVariantForTesting();
        Set("Software", "SVar", c.variants);
        if (c.promoted)
            Set("Settings", "BatchPromotion", c.promoted);
        else
            DeleteSetting("Settings", "BatchPromotion");
        EXPECT_EQ(IsBatchPromotionDue(), c.due) << c.variants << " " << (c.promoted ? c.promoted : "absent");
    }

    // Drawn once a process: a later change of the variant list does not count.
    ResetBatchPromotionVariantForTesting();
    DeleteSetting("Settings", "BatchPromotion");
    Set("Software", "SVar", "KLANGORPrombtchv2on");
    EXPECT_TRUE(IsBatchPromotionDue());
    Set("Software", "SVar", "KLANGORPrombtchv2off");
    EXPECT_TRUE(IsBatchPromotionDue());
    // Without a recorded choice one is drawn and recorded.
    ResetBatchPromotionVariantForTesting();
    Set("Software", "SVar", "");
    const bool drawn = IsBatchPromotionDue();
    char recorded[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Software", "SVar", "", recorded);
    EXPECT_NE(strstr(recorded, drawn ? "KLANGORPrombtchv2on" : "KLANGORPrombtchv2off"), nullptr) << recorded;
}

} // namespace

namespace {

// Shift held counts only with the main window key, as the keys arrive; the
// key window's zoom is the window's own state (its Maximize).
TEST_F(MainDialogServices, ShiftAndZoomAreTheWindowsState)
{
    LWindow::Show(&window_, true);
    platform::Window* native = window_.view->GetWindow();
    ASSERT_NE(native, nullptr);
    platform::Application::Shared().MakeKeyWindow(native);
    EXPECT_FALSE(window_.playFacet.ShiftHeldInMainWindow());
    platform::headless::FlagsChanged(platform::kFlagShift, platform::kKeyShift);
    EXPECT_TRUE(window_.playFacet.ShiftHeldInMainWindow());
    LWindow other;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&other, 300, 200, platform::kStyleTitled, false, nullptr));
    LWindow::Show(&other, true);
    platform::Application::Shared().MakeKeyWindow(other.view->GetWindow());
    EXPECT_FALSE(window_.playFacet.ShiftHeldInMainWindow()) << "another window has the keys";
    platform::Application::Shared().MakeKeyWindow(native);
    platform::headless::FlagsChanged(0, platform::kKeyShift);
    EXPECT_FALSE(window_.playFacet.ShiftHeldInMainWindow()) << "Shift was let go";

    EXPECT_FALSE(window_.layoutFacet.IsKeyWindowZoomed());
    native->PerformZoom();
    EXPECT_TRUE(window_.layoutFacet.IsKeyWindowZoomed());
    platform::Application::Shared().MakeKeyWindow(other.view->GetWindow());
    EXPECT_FALSE(window_.layoutFacet.IsKeyWindowZoomed()) << "the key window is the other one";
    other.DestroyWindow();
}

} // namespace
