// Under X (xvfb-run): the crossfade settings dialog and "Zoom to dB Range"
// as real windows driven by X input. The crossfade dialog, with two user
// presets stored, gets a click on a length's up arrow, a preset saved
// through the list and a typed name, and a click on its OK button; the zoom
// dialog's range is chosen in its GTK list by keyboard and Return ends it.
// Photographs go to the build folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "core/settings/settings_store.h"
#include "editor/commands/fades/crossfade_dialog.h"
#include "editor/commands/dialogs/zoom_db_dialog.h"
#include "editor/filewindow/file_window.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/editor/commands/fades/crossfade_dialog_helper.h"
#include "tests/editor/filewindow/file_window_host.h"
#include "tests/effects/framework/dialogs/settings_dialog_gui_helper.h"
#include "tests/field_text.h"
#include "toolkit/paint/dialogs/prompt_dialog.h"
#include "toolkit/paint/widgets/drop_down_list.h"
#include "toolkit/paint/widgets/spin_edit.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <X11/keysym.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace {

class SmallDialogsGui : public dialoggui::SettingsDialogGui
{
protected:
    // The screen pixel of a point of the dialog's view tree, once it is mapped and painted.
    bool TreeOrigin(CrossfadeDialog& d, int* x, int* y)
    {
        GtkWidget* area = d.adapter.view ? platform::gtk::ControlWidget(d.adapter.view.get()) : nullptr;
        return area && gtk_widget_get_mapped(area) && xtest::WidgetOrigin(area, x, y);
    }
    // The dialog's view tree drawn as it now is (before a screenshot).
    static bool TreeRedrawn(CrossfadeDialog& d)
    {
        return xtest::AwaitRedrawn(gtk_widget_get_toplevel(platform::gtk::ControlWidget(d.adapter.view.get())));
    }
    static GtkWidget* PopupWidget(platform::Window* parent)
    {
        for (platform::Window* w : parent->Children())
            if (GtkWidget* widget = w->IsVisible() ? platform::gtk::WindowWidget(w) : nullptr;
                widget && gtk_widget_get_mapped(widget))
                return widget;
        return nullptr;
    }
    static bool PopupOrigin(platform::Window* parent, int* x, int* y)
    {
        for (platform::Window* w : parent->Children()) {
            GtkWidget* widget = w->IsVisible() ? platform::gtk::WindowWidget(w) : nullptr;
            GdkWindow* gdk = widget ? gtk_widget_get_window(widget) : nullptr;
            if (gdk && gtk_widget_get_mapped(widget)) {
                gdk_window_get_origin(gdk, x, y);
                return true;
            }
        }
        return false;
    }
    // Types the text into the next prompt once it is up (checked every 20 ms
    // for 10 s) and presses Return. The timer alone holds the check.
    void AnswerPrompt(const char* text)
    {
        platform::RunLoop::AddRepeatingTimer(20, [this, text, tries = 0]() mutable {
            PromptDialog* p = rawdialogs::FindOpenDialog<PromptDialog>();
            GtkWidget* mirror = p && p->IsShown() ? platform::gtk::WindowWidget(p->nsWindow.get()) : nullptr;
            if (!mirror || !gtk_widget_get_mapped(mirror))
                return ++tries < 500;
            gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
            EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
            input.Type(text);
            platform::View* field = LControl::Find(p->view.get(), kPromptInputId);
            EXPECT_TRUE(xtest::Await([&] { return xtest::FieldText(field) == text; }))
                << "the prompt holds \"" << xtest::FieldText(field) << "\"";
            input.Tap(XK_Return, false);
            return false;
        });
    }
    static std::string SettingsFileText(const std::string& folder)
    {
        std::string all;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
            if (!e.is_regular_file())
                continue;
            std::ifstream in(e.path());
            std::stringstream s;
            s << in.rdbuf();
            all += s.str();
        }
        return all;
    }
};

TEST_F(SmallDialogsGui, CrossfadePresetSavedThroughTheListAndOkByClicks)
{
    for (const char* name : {"Bright", "dark"}) {
        char section[260];
        MakeCrossfadePresetSection(section, name);
        WriteSettingString(kSettingsCurrentUser, section, "FadeOutStart", "0:00:00.000");
    }
    bool acted = false;
    int32_t lengthAfterClick = 0;
    std::string selectedAfterSave;
    crossfadetest::Respond([&](CrossfadeDialog& d) {
        int ox = 0, oy = 0;
        ASSERT_TRUE(xtest::Await([&] { return TreeOrigin(d, &ox, &oy); }, 5000));
        ASSERT_TRUE(TreeRedrawn(d)) << "the dialog was never drawn";
        acted = true;
        EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("crossfade_dialog_gui.png").c_str()));

        // The fade-out length's up arrow: one step of 250 ms.
        LView* spin = d.layoutOwner.FindChild(kXfFadeOutLengthId);
        ASSERT_NE(spin, nullptr);
        input.Click(ox + int(spin->bounds.x2) - 4, oy + int(spin->bounds.y1) + 4);
        ASSERT_TRUE(xtest::Await([&] { return d.GetNumber(kXfFadeOutLengthId) != 1000; }, 3000));
        lengthAfterClick = d.GetNumber(kXfFadeOutLengthId);
        xtest::RunFor(600); // fixed wait: the list's click next must not make a double click with this one

        // The list opens; "Save Preset" sits below the six actions, a
        // separator, the two presets and another separator.
        LView* box = d.layoutOwner.FindChild(kXfPresetListId);
        input.Click(ox + int(box->bounds.x1) + 30, oy + int((box->bounds.y1 + box->bounds.y2) / 2));
        int px = 0, py = 0;
        ASSERT_TRUE(xtest::Await([&] { return PopupOrigin(d.host->nsWindow.get(), &px, &py); }, 3000));
        auto* rows = static_cast<LViewDropDownItems*>(d.table->Lookup(d.presetList->itemsViewHandle));
        ASSERT_TRUE(xtest::Await([&] { return rows->itemHeight > 1; }, 3000));
        const int item = int(rows->itemHeight), separator = int(rows->separatorHeight);
        const int saveY = py + 8 * item + 2 * separator + item / 2;
        input.MoveTo(px + 40, saveY);
        EXPECT_TRUE(xtest::AwaitRedrawn(PopupWidget(d.host->nsWindow.get()))) << "the lit row was never drawn";
        EXPECT_TRUE(
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("crossfade_dialog_presets_gui.png").c_str()));
        // The name is typed into the prompt and Return takes it.
        AnswerPrompt("airy");
        input.Click(px + 40, saveY);
        ASSERT_TRUE(xtest::Await([&] { return CrossfadePresetExists("airy"); }, 8000)) << "saved";
        // The list is refilled with the new preset chosen.
        EXPECT_TRUE(xtest::Await([&] {
            selectedAfterSave = d.presetList->items.At(d.presetList->selected)->text;
            return selectedAfterSave == "airy";
        })) << "the list chose \"" << selectedAfterSave << "\"";
        EXPECT_TRUE(TreeRedrawn(d)) << "the saved preset was never drawn";
        EXPECT_TRUE(
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("crossfade_dialog_saved_gui.png").c_str()));

        // OK is the button titled "Crossfade".
        LView* ok = d.layoutOwner.FindChild(kCmdOK);
        input.Click(ox + int((ok->bounds.x1 + ok->bounds.x2) / 2),
                    oy + int((ok->bounds.y1 + ok->bounds.y2) / 2));
    });
    // A guard: nothing may keep the modal loops up for ever.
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
    const bool ok = RunCrossfadeDialog(nullptr, kCrossfadeSettingsSection);
    *running = false;
    platform::RunLoop::Cancel(guardTimer);
    *guard = nullptr;
    EXPECT_TRUE(acted) << "the dialog came up";
    EXPECT_TRUE(ok);
    EXPECT_EQ(lengthAfterClick, 1250);
    EXPECT_EQ(selectedAfterSave, "airy");
    EXPECT_EQ(ReadSettingInt("EffectPresets/Crossfade/airy", "FadeOutTimeMS", -1), 1250);
    EXPECT_EQ(ReadSettingInt(kCrossfadeSettingsSection, "FadeOutTimeMS", -1), 1250);
    EXPECT_NE(SettingsFileText(folder_).find("EffectPresets/Crossfade/airy/FadeOutTimeMS"), std::string::npos)
        << "the preset is in the settings file";
}

TEST_F(SmallDialogsGui, ZoomRangeChosenInTheListAndReturnTakesIt)
{
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "KLANGORZoomchnnlon");
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowDBLines", "0");
    filewindowtest::HostWindow host;
    host.Make(900, 600);
    LCutListAudio sound;
    sound.SetFormat(44100, 4);
    sound.InsertSilence(0, 44100);
    auto window = std::make_unique<KRFileWindow>(host.view.get(), "/tmp/zoom.wav", &sound);
    window->AttachToParent(&host);
    window->SetRect(0, 0, 880, 580);
    window->Create();
    window->isOpen = true;
    window->SetRect(0, 0, 880, 580);
    window->mainView.channelDisplayMode = 1;
    window->mainView.showDbLines = false;

    int32_t applied = -1;
    bool channelsEnabled = false;
    rawdialogs::Respond<ZoomDbRangeDlg>([&](ZoomDbRangeDlg& d) {
        GtkWidget* mirror = nullptr;
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            mirror = platform::gtk::WindowWidget(d.nsWindow.get());
            return mirror && gtk_widget_get_mapped(mirror);
        }));
        gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
        EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
        // The list opens on a click; three down from "0 dB" is "-90 dB".
        ASSERT_TRUE(dialoggui::ClickControl(
            input, LControl::Find(d.view.get(), kZoomRangeListId), 40,
            [] { return xtest::PoppedMenu() != nullptr; }, "opening the range list"));
        ASSERT_TRUE(xtest::PickInPoppedMenu(input, 3, "three rows down in the range list"));
        EXPECT_TRUE(xtest::Await([&] { return d.appliedRange >= 0; })) << "the picked range applied";
        applied = d.appliedRange;
        channelsEnabled = LControl::Find(d.view.get(), kZoomChannelListId)->IsEnabled();
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("zoom_db_range_gui.png").c_str()));
        input.Tap(XK_Return, false);
    });
    EXPECT_TRUE(RunZoomDbRangeDialog(host.view.get(), window.get()));
    EXPECT_EQ(applied, 90);
    EXPECT_TRUE(channelsEnabled);
    EXPECT_TRUE(window->mainView.showDbLines) << "OK keeps the dB lines";
    EXPECT_GT(window->mainView.zoom, 1.0f);
    window->DestroyWindow();
    window.reset();
    host.DestroyWindow();
}

} // namespace
