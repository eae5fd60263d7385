// Under X (xvfb-run), in the program's dark look: every effect dialog that
// pairs a percent field with a dB edit keeps the two in step both ways, on
// screen. Typing 50 in the percent field draws the dB edit's knob at -6 dB
// (20 log10 0.5, whole dB); a real click on the dB edit, and a wheel notch
// on it, write 100 x 10^(dB / 20) into the percent field in its own format.

#include "effects/framework/dialogs/amplify_dialog.h"
#include "effects/framework/dialogs/normalize_dialog.h"
#include "effects/framework/dialogs/peak_limiter_dialog.h"

#include "tests/effects/framework/dialogs/effect_dialog_gui_helper.h"
#include "toolkit/paint/dialogs/slider_panel.h"
#include "toolkit/paint/meters/db_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

// A dialog of the table: where its percent text and dB edit live and how the
// percent field shows a number.
struct PairedDialog
{
    const char* name;
    std::function<std::unique_ptr<LLayoutWindow>()> make;
    float widthUnits, heightUnits; // as the program's command opens it
    std::function<LWindow*(LLayoutWindow*)> percentWindow;
    int32_t percentText;
    int32_t dbEdit;
    int dbMin, dbMax;
    int clickDb;
    // The percent a dB level shows: whole numbers are cut, decimals rounded.
    int places;
    bool truncated;
};

// The records the dialogs edit, fresh for each dialog.
std::unique_ptr<NormalizeSettings> normalizeSettings;
std::unique_ptr<AmplifySettings> amplifySettings;
float limiterPercent = 100.0f;

const PairedDialog kDialogs[] = {
    {"Normalize",
     [] {
         normalizeSettings = std::make_unique<NormalizeSettings>();
         normalizeSettings->target = 1.0f;
         return std::make_unique<NormalizeDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr,
                                                  normalizeSettings.get());
     },
     71, 19, [](LLayoutWindow* d) -> LWindow* { return &static_cast<NormalizeDialog*>(d)->level; },
     kSliderPanelText, kNormalizeDbEditId, -40, 0, -12, 4, false},
    {"Amplify",
     [] {
         amplifySettings = std::make_unique<AmplifySettings>();
         return std::make_unique<AmplifyDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr,
                                                amplifySettings.get());
     },
     62.5f, 15.5f, [](LLayoutWindow* d) -> LWindow* { return &static_cast<AmplifyDialog*>(d)->percentWindow; },
     kSliderPanelText, kAmplifyDbEditId, -40, 12, -12, 0, true},
    {"Peak Limiter",
     [] {
         limiterPercent = 100.0f;
         return std::make_unique<PeakLimiterDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr, &limiterPercent);
     },
     50, 22.5f, [](LLayoutWindow* d) -> LWindow* { return d; }, kPeakPercentEditId + 1, kPeakDbEditId, -6, 0, -3,
     1, false},
};

class PercentDbPairsGui : public fwtest::EffectDialogGui
{
protected:
    PercentDbPairsGui() : EffectDialogGui("pctdb-gui") {}

    GtkWidget* Widget(LWindow* w, int32_t id)
    {
        return platform::gtk::ControlWidget(LControl::Find(w->view.get(), id));
    }
    // The first column of the knob's blue in the dB edit's middle row on
    // screen, -1 when none is drawn.
    int KnobColumn(GtkWidget* edit)
    {
        int x = 0, y = 0;
        if (!xtest::WidgetOrigin(edit, &x, &y))
            return -1;
        const int w = gtk_widget_get_allocated_width(edit), h = gtk_widget_get_allocated_height(edit);
        GdkPixbuf* row = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y + h / 2, w, 1);
        if (!row)
            return -1;
        const int channels = gdk_pixbuf_get_n_channels(row);
        const guchar* p = gdk_pixbuf_get_pixels(row);
        int found = -1;
        for (int i = 0; i < w && found < 0; ++i) {
            const guchar* c = p + i * channels;
            if (c[0] < 130 && c[1] >= 140 && c[2] >= 240)
                found = i;
        }
        g_object_unref(row);
        return found;
    }
    // Where the dB edit draws the knob of a level: its scale runs over the
    // width less 10 pixels, from the minimum.
    static double KnobAt(const PairedDialog& c, int db, int width)
    {
        return 2.0 + double(db - c.dbMin) * (width - 10) / double(c.dbMax - c.dbMin);
    }
    static double PercentOf(const PairedDialog& c, int db)
    {
        const double percent = 100.0 * std::pow(10.0, db / 20.0);
        return c.truncated ? std::trunc(percent) : percent;
    }
    static double Shown(GtkWidget* field) { return std::strtod(gtk_entry_get_text(GTK_ENTRY(field)), nullptr); }
    static int Db(LWindow* d, const PairedDialog& c)
    {
        LdB<signed char> level;
        LDBEdit::GetValue(&level, d->view.get(), c.dbEdit);
        return level.value;
    }
};

TEST_F(PercentDbPairsGui, PercentAndDbFollowEachOtherOnScreen)
{
    for (const PairedDialog& c : kDialogs) {
        SCOPED_TRACE(c.name);
        std::string shot = std::string("percent_db_") + c.name + ".png";
        std::replace(shot.begin(), shot.end(), ' ', '_');
        Show(c.make(), c.widthUnits, c.heightUnits, shot.c_str(), true);
        ASSERT_FALSE(HasFatalFailure());
        LWindow* d = dialog.get();
        GtkWidget* field = Widget(c.percentWindow(dialog.get()), c.percentText);
        GtkWidget* edit = Widget(d, c.dbEdit);
        ASSERT_NE(field, nullptr);
        ASSERT_NE(edit, nullptr);
        const int width = gtk_widget_get_allocated_width(edit);
        const double tolerance = 0.5 * (width - 10) / double(c.dbMax - c.dbMin) + 2;

        // Percent to dB: 50 % is -6.02 dB, shown in whole dB.
        int x = 0, y = 0;
        ASSERT_TRUE(xtest::ClickWidget(
            input, field, std::min(0.5, 10.0 / std::max(1, gtk_widget_get_allocated_width(field))),
            [&] { return xtest::FocusWithin(field); }, "clicking into the percent field"));
        input.Tap(XK_a, true);
        input.Type("50");
        EXPECT_TRUE(xtest::Await([&] { return Db(d, c) == -6; })) << "dB edit holds " << Db(d, c);
        EXPECT_TRUE(xtest::Await([&] { return std::abs(KnobColumn(edit) - KnobAt(c, -6, width)) <= tolerance; }))
            << "the knob is drawn at column " << KnobColumn(edit) << ", -6 dB is at " << KnobAt(c, -6, width);
        platform::gtk::Sync();
        ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("typed50_" + shot).c_str()));

        // dB to percent: a click on the dB edit's column of a level.
        ASSERT_TRUE(xtest::WidgetOrigin(edit, &x, &y));
        const double column = 2.0 + double(c.clickDb - c.dbMin) * (width - 4) / double(c.dbMax - c.dbMin);
        input.Click(x + int(std::lround(column)), y + gtk_widget_get_allocated_height(edit) / 2);
        ASSERT_TRUE(xtest::Await([&] { return Db(d, c) == c.clickDb; })) << "clicked to " << Db(d, c);
        const double half = 0.5 * std::pow(10.0, -c.places);
        EXPECT_TRUE(xtest::Await([&] { return std::abs(Shown(field) - PercentOf(c, c.clickDb)) <= half; }))
            << "the percent field shows \"" << gtk_entry_get_text(GTK_ENTRY(field)) << "\" for " << c.clickDb
            << " dB";

        // A wheel notch up moves the dB edit and the percent follows.
        // The notch goes after the motion in the server's queue, to the window then under it.
        ASSERT_TRUE(xtest::AwaitUnderPoint(input, edit, 0.5, &x, &y)) << "the dB edit is covered";
        input.MoveTo(x, y);
        input.Button(4, true);
        input.Button(4, false);
        ASSERT_TRUE(xtest::Await([&] { return Db(d, c) > c.clickDb; })) << "the wheel moved nothing";
        const int turned = Db(d, c);
        EXPECT_TRUE(xtest::Await([&] { return std::abs(Shown(field) - PercentOf(c, turned)) <= half; }))
            << "the percent field shows \"" << gtk_entry_get_text(GTK_ENTRY(field)) << "\" for " << turned
            << " dB";
        platform::gtk::Sync();
        ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("wheeled_" + shot).c_str()));
        dialog.reset();
        platform::gtk::Sync();
    }
}

} // namespace
