// Under X: the effect rows that the menus offer open their real dialogs and,
// on a real click of OK, apply their effect. Band-Pass is measured on the
// saved file as sox reads it against the Butterworth response; Multiband
// Compressor and Auto Spectral Subtraction change the audio and Undo gives
// it back sample for sample; Speech Settings maps its dialog.

#include <gtest/gtest.h>

#include "app/mainwindow/main_dialog.h"
#include "batch/speech_settings_dialog.h"
#include "editor/commands/dialogs/small_param_dialogs.h"
#include "editor/filewindow/file_window.h"
#include "effects/framework/dialogs/filter_dialogs.h"
#include "effects/framework/dialogs/multiband_compressor_dialog.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 44100;

// Mono samples of a file as sox decodes them (32-bit float).
std::vector<float> SoxSamples(const std::string& path)
{
    std::vector<float> out;
    FILE* pipe = popen(("sox '" + path + "' -t raw -e float -b 32 -c 1 -").c_str(), "r");
    if (!pipe)
        return out;
    float buffer[4096];
    size_t n;
    while ((n = fread(buffer, sizeof(float), 4096, pipe)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    pclose(pipe);
    return out;
}

// The tone's amplitude over [from, to) by the Goertzel recurrence.
double GoertzelAmplitude(const std::vector<float>& s, size_t from, size_t to, double hz)
{
    const double w = 2 * M_PI * hz / kRate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < to && i < s.size(); ++i) {
        const double s0 = s[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 2 * std::sqrt(std::max(power, 0.0)) / double(to - from);
}

// The bilinear Butterworth band of N sections a side, in dB.
double ButterworthBandDb(double f, double low, double high, int n)
{
    auto t = [](double hz) { return std::tan(M_PI * hz / kRate); };
    const double lp = 1 / std::sqrt(1 + std::pow(t(f) / t(high), 4 * n));
    const double hp = 1 / std::sqrt(1 + std::pow(t(low) / t(f), 4 * n));
    return 20 * std::log10(lp * hp);
}

class OfferedEffectRowsGui : public LaunchedMainWindowGui
{
public:
    OfferedEffectRowsGui() : LaunchedMainWindowGui("klangor-offered-effect-rows-gui") {}

    KRFileWindow* Open(const std::string& path)
    {
        if (!window_->OpenFile(path.c_str()))
            return nullptr;
        KRFileWindow* w = window_->GetActiveFileWindow();
        if (!w || !xtest::Await([&] { return w->Document() && w->Document()->sound.GetLength() > 0; }))
            return nullptr;
        window_->OnCommand(9403, 0); // Select All
        return w;
    }
    std::string UndoName(KRFileWindow* w)
    {
        return w->Document()->Slot(w->Document()->UndoIndex()).actionName;
    }
    // Runs the command; once the dialog T shows, prepare runs on it and OK is
    // clicked with the pointer. True when the undo step named `step` came.
    template <class T>
    bool RunWithDialog(int command, KRFileWindow* w, const char* step, const std::function<void(T&)>& prepare)
    {
        xtest::Input input;
        if (!input.Usable())
            return false;
        bool shown = false, clicked = false;
        auto poll = platform::RunLoop::AddRepeatingTimer(50, [&] {
            T* d = rawdialogs::FindOpenDialog<T>();
            if (!d || !d->IsShown())
                return true;
            shown = true;
            plat::gtk::Sync();
            GtkWidget* mirror = plat::gtk::WindowWidget(d->nsWindow.get());
            xtest::Await([&] { return mirror && gtk_widget_get_mapped(mirror); });
            if (prepare)
                prepare(*d);
            plat::gtk::Sync();
            clicked = xtest::ClickWidget(
                input, plat::gtk::ControlWidget(LControl::Find(d->view.get(), kCmdOK)), 0.5,
                [d] { return d->closing; }, "OK");
            return false;
        });
        window_->OnCommand(command, 0);
        const bool done = xtest::Await(
            [&] { return clicked && rawdialogs::FindOpenDialog<T>() == nullptr && UndoName(w) == step; }, 20000);
        if (!shown)
            platform::RunLoop::Cancel(poll);
        EXPECT_TRUE(shown) << command << ": no dialog";
        EXPECT_TRUE(clicked) << command << ": no OK button";
        return done;
    }
    std::string Saved(KRFileWindow* w, const char* name)
    {
        const std::string path = root_ + "/" + name;
        EXPECT_TRUE(window_->SaveFileWindowAs(w, path.c_str())) << path;
        return path;
    }
};

} // namespace

TEST_F(OfferedEffectRowsGui, BandPassFollowsTheButterworthBand)
{
    // 1 kHz and 5 kHz, each at -12 dBFS.
    const std::string a = root_ + "/a.wav", b = root_ + "/b.wav", tones = root_ + "/tones.wav";
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 24 '" + a + "' synth 2 sine 1000 vol 0.2512 && sox -n -r 44100 -c 1 -b 24 '" +
                      b + "' synth 2 sine 5000 vol 0.2512 && sox -m -v 1 '" + a + "' -v 1 '" + b + "' -b 24 '" +
                      tones + "'")
                         .c_str()),
              0)
        << "sox is missing";
    KRFileWindow* w = Open(tones);
    ASSERT_NE(w, nullptr);
    constexpr int kSections = 2;
    ASSERT_TRUE(RunWithDialog<BandPassDialog>(4601, w, "Band-Pass Filter", [](BandPassDialog& d) {
        d.bottomWindow.SetValue(900);
        d.OnCommand(kBandPassBottomId, 0);
        d.topWindow.SetValue(1100);
        d.OnCommand(kBandPassTopId, 0);
        d.sectionsWindow.SetValue(kSections);
        d.OnCommand(kBandPassSectionsId, 0);
    })) << "OK did not filter the file";
    const std::vector<float> before = SoxSamples(tones), after = SoxSamples(Saved(w, "filtered.wav"));
    ASSERT_EQ(after.size(), before.size());
    // The second half: the filter has settled.
    const size_t from = before.size() / 2, to = before.size();
    for (double hz : {1000.0, 5000.0}) {
        const double change =
            20 * std::log10(GoertzelAmplitude(after, from, to, hz) / GoertzelAmplitude(before, from, to, hz));
        EXPECT_NEAR(change, ButterworthBandDb(hz, 900, 1100, kSections), 0.5) << hz << " Hz";
    }
    // The formula's own figures for two sections.
    EXPECT_NEAR(ButterworthBandDb(1000, 900, 1100, 2), -3.2, 0.05);
    EXPECT_NEAR(ButterworthBandDb(5000, 900, 1100, 2), -54.0, 0.05);
}

TEST_F(OfferedEffectRowsGui, MultibandAndSpectralSubtractionChangeTheAudioAndUndoRestoresIt)
{
    const std::string noisy = root_ + "/noisy.wav";
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + noisy +
                      "' synth 3 sine 300 synth 3 whitenoise mix vol 0.5 tremolo 3 90")
                         .c_str()),
              0)
        << "sox is missing";
    const std::vector<float> original = SoxSamples(noisy);
    ASSERT_FALSE(original.empty());
    struct Case
    {
        int command;
        const char* step;
        std::function<bool(OfferedEffectRowsGui&, int, KRFileWindow*, const char*)> run;
    } cases[] = {
        {4082, "Multiband Compressor",
         [](OfferedEffectRowsGui& t, int c, KRFileWindow* w, const char* s) {
             return t.RunWithDialog<MultibandCompressorDialog>(c, w, s, nullptr);
         }},
        {4024, "Noise Reduction (Auto Spectral Subtraction)",
         [](OfferedEffectRowsGui& t, int c, KRFileWindow* w, const char* s) {
             return t.RunWithDialog<NoiseProportionDlg>(c, w, s, nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // A copy of its own for each effect: no window is closed over a changed file.
        const std::string copy = root_ + "/noisy" + std::to_string(c.command) + ".wav";
        ASSERT_EQ(system(("cp '" + noisy + "' '" + copy + "'").c_str()), 0);
        KRFileWindow* w = Open(copy);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(c.run(*this, c.command, w, c.step)) << "OK did not apply the effect";
        const std::vector<float> changed = SoxSamples(Saved(w, "changed.wav"));
        ASSERT_EQ(changed.size(), original.size());
        double difference = 0;
        for (size_t i = 0; i < changed.size(); ++i)
            difference += (changed[i] - original[i]) * (changed[i] - original[i]);
        EXPECT_GT(std::sqrt(difference / double(changed.size())), 0.001) << "the audio did not change";
        window_->OnCommand(9401, 0); // Undo
        ASSERT_TRUE(xtest::Await([&] { return UndoName(w) != c.step; }, 10000));
        EXPECT_EQ(SoxSamples(Saved(w, "undone.wav")), original) << "Undo did not restore the audio";
    }
}

TEST_F(OfferedEffectRowsGui, SpeechSettingsMapsItsDialog)
{
    std::string title;
    auto poll = platform::RunLoop::AddRepeatingTimer(50, [&] {
        auto* d = rawdialogs::FindOpenDialog<SpeechRecognitionSettingsDialog>();
        if (!d || !d->IsShown())
            return true;
        plat::gtk::Sync();
        GtkWidget* mirror = plat::gtk::WindowWidget(d->nsWindow.get());
        if (!mirror || !gtk_widget_get_mapped(mirror))
            return true;
        title = d->nsWindow->Title();
        d->EndDialog(kCmdCancel);
        return false;
    });
    window_->OnCommand(7023, 0);
    if (title.empty())
        platform::RunLoop::Cancel(poll);
    EXPECT_EQ(title, "Speech Recognition Settings");
}
