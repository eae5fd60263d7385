// Under X (xvfb-run): the Band Pass Options dialog run modally by its
// launcher over an owner window. 5000, 5100 and 5200 typed quickly with real
// keys into the start input give one write of 5200 and one 69 after it; a
// real click on Cancel puts the opening value back, posting 1536 before 69.
// The chain panels' Notch settings window is photographed too.

#include "effects/framework/equaliser/eq_presets.h"
#include "effects/framework/equaliser/filter_settings_windows.h"

#include "core/settings/settings_store.h"
#include "effects/processors/eq_curve.h"
#include "tests/effects/framework/framework_gui_helper.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/window/base/controls.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

std::string Stored(const char* section, const char* key)
{
    char text[260];
    ReadSettingString(kSettingsCurrentUser, section, key, "<none>", text);
    return text;
}

class EQOptionDialogsGui : public FrameworkGui
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config_.Enter("eqoptgui"));
        FrameworkGui::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, 500, 300, platform::kStyleTitled, false, nullptr));
        owner.isOpen = true;
        owner.nsWindow->SetTitle("Equalizer");
        RegisterWindowEventHandler(&owner, &owner);
        owner.nsWindow->MakeKeyAndOrderFront();
    }
    void TearDown() override
    {
        FrameworkGui::TearDown();
        config_.Leave();
    }
    bool Mapped(LWindow& w)
    {
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(w.nsWindow.get());
        return mirror && xtest::Await([&] { return gtk_widget_get_mapped(mirror); });
    }
    GtkWidget* Widget(LWindow& w, int32_t id) { return platform::gtk::ControlWidget(LControl::Find(w.view.get(), id)); }
    // Clicks the control dx pixels in from its left once the X server has it
    // under the point, then waits for `until`.
    bool Click(LWindow& w, int32_t id, int dx, const std::function<bool()>& until, const std::string& step)
    {
        GtkWidget* widget = Widget(w, id);
        const int width = widget ? gtk_widget_get_allocated_width(widget) : 0;
        return widget && xtest::ClickWidget(input, widget, width > 0 ? std::min(0.5, double(dx) / width) : 0.5,
                                            until, step);
    }
    bool Redrawn(LWindow& w) { return xtest::AwaitRedrawn(platform::gtk::WindowWidget(w.nsWindow.get())); }
    // The dialog's change timer has fired or been killed and what it posted has arrived.
    static bool Settled(EQPresetOptionsDialog& d)
    {
        return !d.HasTimer(EQPresetOptionsDialog::kApplyTimer) && platform::RunLoop::PendingPosts() == 0;
    }
    std::vector<int64_t> Since(size_t from) const
    {
        std::vector<int64_t> ids;
        for (size_t i = from; i < owner.messages.size(); ++i)
            ids.push_back(owner.messages[i][0]);
        return ids;
    }

    fwtest::ConfigSandbox config_;
};

TEST_F(EQOptionDialogsGui, QuickTypingWritesOnceAndCancelRestores)
{
    EQPresetOptionDialogs dialogs;
    LEQCurve curve, backup;
    std::set<std::string> seen;
    // As the launcher prepares it; shown without a modal loop so the test
    // keeps the loop.
    EQPresetOptionsDialog* p = PreparePresetOptions(dialogs, 1, 44100, curve, backup, owner.view.get());
    ASSERT_EQ(p, &dialogs.band);
    ASSERT_TRUE(p->CreateFromGenData(p->Record()));
    p->PrepareAndShow(kPositionOnScreen, true);
    EQBandOptionsDialog& d = dialogs.band;
    ASSERT_TRUE(Mapped(d));
    // The opening values are written once, when the inputs' change timer fires.
    ASSERT_TRUE(xtest::Await([&] { return Stored("Band Pass", "StartFreq") != "<none>" && Settled(d); }))
        << "the opening values were never written";
    EXPECT_EQ(Stored("Band Pass", "StartFreq"), "8000");
    ASSERT_TRUE(Redrawn(d)) << "the dialog was never drawn";
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("eq_band_options_gui.png").c_str()));
    const size_t beforeTyping = owner.messages.size();

    // The input's text field has the input's id plus one.
    GtkWidget* field = Widget(d, 102);
    ASSERT_TRUE(Click(d, 102, 30, [&] { return xtest::FocusWithin(field); }, "clicking into the start input"));
    for (const char* text : {"5000", "5100", "5200"}) {
        input.Tap(XK_a, true);
        input.Type(text);
        // Each text is read back in the field and the stored value looked at then.
        EXPECT_TRUE(xtest::Await([&] { return xtest::EntryText(field) == text; }))
            << "the field shows \"" << xtest::EntryText(field) << "\", not " << text;
        seen.insert(Stored("Band Pass", "StartFreq"));
    }
    ASSERT_TRUE(xtest::Await([&] { return Stored("Band Pass", "StartFreq") != "8000"; }, 2000));
    EXPECT_EQ(Stored("Band Pass", "StartFreq"), "5200");
    // Once the timer is spent nothing else writes: what came is all there is.
    ASSERT_TRUE(xtest::Await([&] { return Settled(d) && !Since(beforeTyping).empty(); }));
    EXPECT_EQ(Since(beforeTyping), std::vector<int64_t>{69}) << "one write, one 69";
    for (const std::string& s : seen)
        EXPECT_TRUE(s == "8000") << "a passing value was written: " << s;
    ASSERT_TRUE(Redrawn(d)) << "the typed dialog was never drawn";
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("eq_band_options_gui_typed.png").c_str()));

    const size_t beforeCancel = owner.messages.size();
    ASSERT_TRUE(Click(
        d, kCmdCancel, 30, [&] { return Since(beforeCancel).size() >= 2; }, "clicking Cancel"));
    ASSERT_TRUE(xtest::Await([&] { return Settled(d); }));
    EXPECT_EQ(Stored("Band Pass", "StartFreq"), "8000") << "the opening value back";
    EXPECT_EQ(Since(beforeCancel), (std::vector<int64_t>{1536, 69}));
    if (d.IsAlive())
        d.DestroyWindow();
}

TEST_F(EQOptionDialogsGui, NotchSettingsWindowWritesEachStepAtOnce)
{
    LEQNotchDlg notch;
    notch.owner = &owner;
    std::snprintf(notch.title, sizeof notch.title, "%s Options", "Notch");
    ASSERT_TRUE(notch.CreateFromGenData(notch.Record()));
    notch.PrepareAndShow(kPositionOnScreen, true);
    ASSERT_TRUE(Mapped(notch));
    ASSERT_TRUE(Redrawn(notch)) << "the window was never drawn";
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("eq_notch_settings_gui.png").c_str()));
    const size_t before = owner.messages.size();
    // The start input's text field, then the up arrow: one step of 50.
    GtkWidget* start = Widget(notch, 102);
    ASSERT_TRUE(Click(notch, 102, 30, [&] { return xtest::FocusWithin(start); }, "clicking into the start input"));
    input.Tap(XK_Up);
    ASSERT_TRUE(xtest::Await([&] { return Stored("LEQNotchDlg", "FrequencyStart") == "9800"; }, 2000));
    // The window writes each step at once; its 69s arrive as posts.
    ASSERT_TRUE(xtest::Await([&] { return !Since(before).empty() && platform::RunLoop::PendingPosts() == 0; }));
    EXPECT_GE(Since(before).size(), 1u);
    for (int64_t id : Since(before))
        EXPECT_EQ(id, 69);
    EXPECT_EQ(notch.StartFrequency(), 9800);
    EXPECT_EQ(Stored("LEQNotchDlg", "FrequencyEnd"), "10250");
    notch.DestroyWindow();
}

} // namespace
