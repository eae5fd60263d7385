// Under X (xvfb-run): the crossfade editor as a real window over a 3 s and a
// 2 s sine in real caches. A real click on Preview processes the crossfade
// and plays it on the null device; a real click on OK right after keeps what
// the preview made: no second cache file is written. Photographs go to the
// build folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "editor/commands/fades/crossfade/crossfade_editor.h"

#include "core/settings/settings_store.h"
#include "platform/audio/device_table.h"
#include "platform/runloop/run_loop.h"
#include "tests/editor/commands/fades/crossfade_dialog_helper.h"
#include "tests/editor/commands/sox_sound_fixture.h"
#include "tests/effects/framework/dialogs/effect_dialog_gui_helper.h"
#include "toolkit/paint/widgets/button_views.h"
#include "toolkit/window/base/command_routing.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

namespace pa = platform::audio;

class CrossfadeEditorGui : public fwtest::EffectDialogGui
{
protected:
    CrossfadeEditorGui() : EffectDialogGui("crossfade-editor-gui") {}

    void SetUp() override
    {
        EffectDialogGui::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The editor is 140 characters wide: a screen it fits on.
        platform::headless::SetScreens({1920, 1080}, 1.0);
        pa::testing::ResetAll();
        pa::Device d;
        d.id = 30;
        d.uid = "speakers";
        d.name = "Speakers";
        d.outputChannels = 2;
        devices = {d};
        pa::testing::SetDeviceTable(&devices);
        player = std::make_unique<LSoundPlayer>();
        char tmpl[] = "/tmp/klangor-xfade-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        SetCacheFolder((root_ + "/soundcache").c_str());
    }
    void TearDown() override
    {
        player.reset();
        EffectDialogGui::TearDown();
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        if (root_.empty())
            return;
        SetCacheFolder("");
        (void)system(("rm -rf '" + root_ + "'").c_str());
    }
    int CacheFiles()
    {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(root_ + "/soundcache"))
            n += e.path().extension() == ".aud";
        return n;
    }
    // The screen pixel of the view tree's origin once it is mapped.
    static bool TreeOrigin(CrossfadeDialog& d, int* x, int* y)
    {
        GtkWidget* area = d.adapter.view ? platform::gtk::ControlWidget(d.adapter.view.get()) : nullptr;
        return area && gtk_widget_get_mapped(area) && xtest::WidgetOrigin(area, x, y);
    }
    void ClickView(int ox, int oy, LView* v)
    {
        ASSERT_NE(v, nullptr);
        input.Click(ox + int((v->bounds.x1 + v->bounds.x2) / 2), oy + int((v->bounds.y1 + v->bounds.y2) / 2));
    }

    std::vector<pa::Device> devices;
    std::unique_ptr<LSoundPlayer> player;
    std::string root_;
};

TEST_F(CrossfadeEditorGui, OkRightAfterAPreviewWritesNoSecondCacheFile)
{
    LCutListAudio a, b;
    soxsound::Make(root_, "-r 44100 -c 1", "synth 3 sine 440 vol 0.5", &a, "a");
    soxsound::Make(root_, "-r 44100 -c 1", "synth 2 sine 660 vol 0.5", &b, "b");
    ASSERT_FALSE(HasFatalFailure());
    for (auto [key, value] : {std::pair{"FadeOutStart", "0:00:01.000"},
                              {"FadeOutTimeMS", "500"},
                              {"GapTimeMS", "0"},
                              {"FadeInStart", "0:00:00.000"},
                              {"FadeInTimeMS", "500"}})
        WriteSettingString(kSettingsCurrentUser, "CrossFade", key, value);
    const int before = CacheFiles();
    int afterPreview = -1, processedBeforeOk = -1;
    bool played = false, acted = false;
    std::string caption;
    crossfadetest::Respond([&](CrossfadeDialog& base) {
        auto& d = static_cast<CrossfadeEditorDialog&>(base);
        int ox = 0, oy = 0;
        ASSERT_TRUE(xtest::Await([&] { return TreeOrigin(d, &ox, &oy); }, 5000));
        GtkWidget* top = gtk_widget_get_toplevel(platform::gtk::ControlWidget(d.adapter.view.get()));
        ASSERT_TRUE(xtest::AwaitRedrawn(top)) << "the editor was never drawn";
        acted = true;
        ClickView(ox, oy, d.layoutOwner.FindChild(kXfPreviewId));
        played = xtest::Await([&] { return player->IsPlaying(); }, 5000);
        ASSERT_TRUE(xtest::Await([&] { return pa::testing::GetTap(30).callbacks > 5; }));
        auto* preview = static_cast<LViewButton*>(d.layoutOwner.FindChild(kXfPreviewId));
        // The button turns to Stop as the playing is told to the dialog.
        EXPECT_TRUE(xtest::Await([&] { return preview->caption == std::string("Stop"); }))
            << "the button reads \"" << preview->caption << "\"";
        caption = preview->caption;
        afterPreview = CacheFiles();
        processedBeforeOk = d.processCount;
        EXPECT_TRUE(xtest::AwaitRedrawn(top)) << "the playing editor was never drawn";
        EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("crossfade_editor_gui.png").c_str()));
        ClickView(ox, oy, d.layoutOwner.FindChild(kCmdOK));
    });
    // A guard: nothing may keep the modal loop up for ever.
    auto running = std::make_shared<bool>(true);
    auto guard = std::make_shared<std::function<void()>>();
    *guard = [running, guard] {
        if (!*running)
            return;
        if (platform::Window* w = platform::Application::Shared().ModalWindow())
            if (LWindow* bound = GetBoundWindow(w->ContentView()))
                bound->EndDialog(kCmdCancel);
        platform::RunLoop::AddTimer(1000, [guard] { (*guard)(); });
    };
    const auto guardTimer = platform::RunLoop::AddTimer(40000, [guard] { (*guard)(); });
    LCutListAudio out;
    const bool ok =
        RunCrossfadeTask(nullptr, &out, &a, "a.wav", &b, "b.wav", 44100, 1, player.get(), "CrossFade");
    *running = false;
    platform::RunLoop::Cancel(guardTimer);
    *guard = nullptr;
    EXPECT_TRUE(acted) << "the editor came up";
    EXPECT_TRUE(played) << "the preview played";
    EXPECT_EQ(caption, "Stop");
    EXPECT_EQ(processedBeforeOk, 1);
    EXPECT_EQ(afterPreview, before + 1) << "the preview's overlap";
    EXPECT_TRUE(ok);
    EXPECT_EQ(CacheFiles(), before + 1) << "OK kept the preview's result";
    EXPECT_EQ(out.GetLength(), 132300);
    EXPECT_FALSE(player->IsPlaying());
}

} // namespace
