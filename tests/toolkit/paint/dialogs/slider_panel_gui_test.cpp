// Under X (xvfb-run): an effect dialog with a whole-number panel, a decimal
// panel and a dB edit shows as GTK widgets (photographed into the build
// folder), and a click on a panel's slider through real X input sets its
// number and tells the owner once.

#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/dialogs/slider_panel.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr int kWhole = 101, kDecimal = 102, kLevel = 103;

struct HostWindow : LLayoutWindow
{
    std::vector<std::string> log;
    void OnCommand(int command, int extra) override
    {
        log.push_back("command " + std::to_string(command));
        LWindow::OnCommand(command, extra);
    }
    ~HostWindow() override
    {
        if (IsAlive())
            LWindow::DestroyWindow();
    }
};

bool ScreenPixel(const std::string& png, int x, int y, uint8_t rgba[4])
{
    auto image = platform::Image::FromFile(png);
    if (!image || image->Representations().empty())
        return false;
    image->Representations()[0].raster->ReadPixel(x, y, rgba);
    return true;
}

class SliderPanelGui : public ToolkitUi
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        platform::headless::SetScreens({1024, 768}, 1.0);
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    }
    void TearDown() override
    {
        whole.reset();
        decimal.reset();
        if (host.IsAlive())
            host.DestroyWindow();
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        ToolkitUi::TearDown();
    }
    void Placeholder(int id, double y)
    {
        auto p = platform::MakeRef<platform::View>(platform::Rect{20, y, 420, 24});
        p->SetTag(id);
        host.view->AddSubview(p.get());
    }
    void Build(bool startDisabled = false, bool dark = false)
    {
        host.darkTheme = dark;
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&host, 460, 170, platform::kStyleTitled, false, nullptr));
        host.isOpen = true;
        host.nsWindow->SetTitle("Effect");
        Placeholder(kWhole, 20);
        Placeholder(kDecimal, 60);
        whole = std::make_unique<KRSliderEditDialog>(10, 2999, kWhole);
        whole->CreateAtPlaceholder(&host, kWhole);
        whole->SetValue(440);
        decimal = std::make_unique<KRSliderDecimalDialog>(-1.0, 1.0, kDecimal, 2, true);
        decimal->CreateAtPlaceholder(&host, kDecimal);
        decimal->SetValueDouble(0.25);
        if (startDisabled)
            whole->EnableControls(false);
        AddPaintControlHost(&host, kLevel);
        host.PlaceSubview(LControl::Find(host.view.get(), kLevel), 20, 110, 160, 20);
        LDBEdit::Create(&host, kLevel);
        LdB<signed char> level(-6);
        LDBEdit::SetValue(host.view.get(), kLevel, &level);
        host.nsWindow->MakeKeyAndOrderFront();
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(host.nsWindow.get());
        ASSERT_NE(mirror, nullptr);
        ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
        ASSERT_TRUE(xtest::AwaitRedrawn(mirror)) << "the window was never drawn";
        host.log.clear();
    }
    int OwnerCommands(int id)
    {
        int n = 0;
        for (auto& l : host.log)
            n += l == "command " + std::to_string(id);
        return n;
    }

    HostWindow host;
    std::unique_ptr<KRSliderEditDialog> whole;
    std::unique_ptr<KRSliderDecimalDialog> decimal;
    xtest::Input input;
};

TEST_F(SliderPanelGui, PanelsAndDbEditShowAndASliderClickSetsTheNumber)
{
    Build();
    ASSERT_FALSE(HasFatalFailure());
    platform::View* slider = LControl::Find(whole->view.get(), kSliderPanelSlider);
    platform::View* field = LControl::Find(whole->view.get(), kSliderPanelText);
    platform::View* level = LControl::Find(host.view.get(), kLevel);
    ASSERT_TRUE(slider && field && level);
    GtkWidget* scale = platform::gtk::ControlWidget(slider);
    ASSERT_NE(scale, nullptr);
    ASSERT_NE(platform::gtk::ControlWidget(field), nullptr);

    std::string shot = testfonts::SnapshotPath("slider_panels_gui.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
    // The dB edit's bar: -6 dB of -36..+12 over 150 pixels reaches past 70.
    int lx = 0, ly = 0;
    GtkWidget* levelWidget = platform::gtk::ControlWidget(level);
    if (levelWidget && xtest::WidgetOrigin(levelWidget, &lx, &ly)) {
        uint8_t rgba[4] = {};
        ASSERT_TRUE(ScreenPixel(shot, lx + 70, ly + 10, rgba));
        EXPECT_EQ(rgba[0], 153);
        EXPECT_EQ(rgba[1], 204);
        EXPECT_EQ(rgba[2], 102);
    }

    // One click on the track: one value, one owner command.
    int x = 0, y = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(scale, &x, &y));
    int w = gtk_widget_get_allocated_width(scale), h = gtk_widget_get_allocated_height(scale);
    int before = LTrackBar::GetValue(whole->view.get(), kSliderPanelSlider);
    input.Click(x + w * 3 / 4, y + h / 2);
    ASSERT_TRUE(xtest::Await([&] { return OwnerCommands(kWhole) > 0; }));
    xtest::RunFor(150); // fixed wait: no second owner command may follow
    int position = LTrackBar::GetValue(whole->view.get(), kSliderPanelSlider);
    EXPECT_NE(position, before);
    EXPECT_EQ(OwnerCommands(kWhole), 1);
    int expected = int(std::trunc(10 + 2989.0 * position / 100));
    EXPECT_EQ(whole->GetValue(), expected);
    EXPECT_EQ(static_cast<platform::TextField*>(field)->StringValue(), std::to_string(expected));
    platform::gtk::Sync();
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("slider_panels_gui_after.png").c_str()));
}

} // namespace

namespace {

// A panel made disabled before its window shows (as Pitch Change makes its
// percentage row in key mode), then enabled, takes real clicks again, the
// first one even when it comes at once: on the slider and on the stepper.
class SliderPanelGuiThemes : public SliderPanelGui, public testing::WithParamInterface<bool>
{
};

TEST_P(SliderPanelGuiThemes, APanelEnabledAfterStartingDisabledTakesClicks)
{
    Build(true, GetParam());
    ASSERT_FALSE(HasFatalFailure());
    platform::View* slider = LControl::Find(whole->view.get(), kSliderPanelSlider);
    ASSERT_NE(slider, nullptr);
    GtkWidget* scale = platform::gtk::ControlWidget(slider);
    ASSERT_NE(scale, nullptr);
    int x = 0, y = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(scale, &x, &y));
    int w = gtk_widget_get_allocated_width(scale), h = gtk_widget_get_allocated_height(scale);

    // Disabled: a click changes nothing.
    input.Click(x + w * 3 / 4, y + h / 2);
    xtest::RunFor(300); // fixed wait: the disabled slider must not take the click
    EXPECT_EQ(OwnerCommands(kWhole), 0);
    EXPECT_EQ(whole->GetValue(), 440);

    // Clicked at once: the press meets the widget as the model has it now,
    // not as it was before the update reached the screen.
    whole->EnableControls(true);
    input.Click(x + w * 3 / 4, y + h / 2);
    ASSERT_TRUE(xtest::Await([&] { return OwnerCommands(kWhole) > 0; })) << "the slider takes the click";
    EXPECT_TRUE(gtk_widget_is_sensitive(scale));
    xtest::RunFor(150); // fixed wait: no second owner command may follow
    EXPECT_EQ(OwnerCommands(kWhole), 1);
    EXPECT_NE(whole->GetValue(), 440);

    // The stepper's up arrow.
    auto* updown = dynamic_cast<LCocoaInputUpDownImpl*>(LControl::Find(whole->view.get(), kSliderPanelInput));
    ASSERT_NE(updown, nullptr);
    GtkWidget* arrows = platform::gtk::ControlWidget(updown->stepper.get());
    ASSERT_NE(arrows, nullptr);
    EXPECT_TRUE(gtk_widget_is_sensitive(arrows));
    host.log.clear();
    int before = whole->GetValue();
    ASSERT_TRUE(xtest::WidgetOrigin(arrows, &x, &y));
    input.Click(x + gtk_widget_get_allocated_width(arrows) / 2, y + 3);
    ASSERT_TRUE(xtest::Await([&] { return whole->GetValue() != before; })) << "the stepper takes the click";
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, SliderPanelGuiThemes, testing::Values(false, true));

} // namespace
