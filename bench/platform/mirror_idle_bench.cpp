// The processor share of an idle window with 80 controls (buttons, fields,
// labels, progress bars): our mirrored model window beside a plain GTK
// window holding the same 80 widgets, in the same run. Needs an X display
// (xvfb-run -a build/bench/mirror_idle_bench). The "cpu_percent" counter is
// the figure: the share of one core while the run loop idles.

#include "platform/runloop/run_loop.h"
#include "platform/ui/controls.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"

#include <benchmark/benchmark.h>

#include <gtk/gtk.h>
#include <sys/resource.h>

#include <string>
#include <vector>

namespace {

// Compares what two windows with equal contents cost while nothing happens. Each benchmark starts
// the display, builds a grid of controls, lets the window settle and hands over to MeasureIdle,
// which sets processor time against wall time around Idle. Both stop the GTK backend at the end,
// so each one starts it afresh. The iteration time is set by hand and is roughly the idle period;
// the result to read is the counter.
constexpr int kControls = 80;
constexpr unsigned kIdleMs = 1000;

double CpuSeconds()
{
    // User and system time of the whole process, all threads included. The X server is a separate
    // process, so its drawing work is not counted.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void Idle(unsigned ms)
{
    bool done = false;
    // The callback holds a reference to the local flag. That is sound because the loop below does
    // not return before the callback has set it.
    platform::RunLoop::AddTimer(ms, [&] { done = true; });
    while (!done)
        platform::RunLoop::Step(true);
}

bool StartDisplay(benchmark::State& state)
{
    platform::RunLoop::MarkMainThread();
    platform::headless::SetScreens({1280, 1024}, 1.0);
    if (!platform::gtk::Start()) {
        state.SkipWithError("no X display");
        return false;
    }
    return true;
}

// Measures the idle loop over each iteration.
void MeasureIdle(benchmark::State& state)
{
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        double c0 = CpuSeconds(), w0 = g_get_monotonic_time() / 1e6;
        Idle(kIdleMs);
        cpu += CpuSeconds() - c0;
        wall += g_get_monotonic_time() / 1e6 - w0;
        // Needed because the benchmarks are registered with UseManualTime.
        state.SetIterationTime(g_get_monotonic_time() / 1e6 - w0);
    }
    // Summed over all iterations before dividing: 0.03 s of processor time in 3 s of wall time
    // gives 1 percent. The test avoids a division by zero if no iteration ran.
    state.counters["cpu_percent"] = wall > 0 ? 100 * cpu / wall : 0;
}

void BM_MirroredModelWindowIdle(benchmark::State& state)
{
    if (!StartDisplay(state))
        return;
    {
        // The inner block releases the window reference before the backend is stopped below.
        auto window = platform::MakeRef<platform::Window>(platform::Rect{100, 100, 900, 700}, platform::kStyleTitled);
        for (int i = 0; i < kControls; ++i) {
            // Four columns, 220 apart, and twenty rows, 32 apart: control 13 is in column 1, row
            // 3, at 230, 106. The column also picks the kind of control, so there are 20 of each.
            platform::Rect r{10.0 + (i % 4) * 220, 10.0 + (i / 4) * 32, 200, 24};
            platform::Ref<platform::View> v;
            switch (i % 4) {
            case 0: {
                auto b = platform::MakeRef<platform::Button>(r);
                b->title = "Button " + std::to_string(i);
                v = b;
                break;
            }
            case 1: {
                auto f = platform::MakeRef<platform::TextField>(r);
                f->SetStringValue("Field " + std::to_string(i));
                v = f;
                break;
            }
            case 2: {
                auto l = platform::MakeRef<platform::TextLabel>(r);
                l->SetText("Label " + std::to_string(i));
                v = l;
                break;
            }
            default: {
                auto p = platform::MakeRef<platform::ProgressIndicator>(r);
                p->SetValue(0.5);
                v = p;
            }
            }
            window->ContentView()->AddSubview(v.get());
        }
        window->MakeKeyAndOrderFront();
        platform::gtk::Sync();
        // Lets the work of showing the window run before measuring, so that it does not count as
        // idle cost.
        Idle(300);
        MeasureIdle(state);
        window->Close();
    }
    platform::gtk::Stop();
}
BENCHMARK(BM_MirroredModelWindowIdle)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PlainGtkWindowIdle(benchmark::State& state)
{
    if (!StartDisplay(state))
        return;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window), fixed);
    for (int i = 0; i < kControls; ++i) {
        std::string text = std::to_string(i);
        GtkWidget* w = nullptr;
        switch (i % 4) {
        case 0:
            w = gtk_button_new_with_label(("Button " + text).c_str());
            break;
        case 1:
            w = gtk_entry_new();
            gtk_entry_set_text(GTK_ENTRY(w), ("Field " + text).c_str());
            break;
        case 2:
            w = gtk_label_new(("Label " + text).c_str());
            break;
        default:
            w = gtk_progress_bar_new();
            // A fixed fraction instead of pulsing, so the bar has nothing to animate while idle.
            gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(w), 0.5);
        }
        // GTK treats this as a minimum, so a widget whose theme needs more room can come out
        // larger than 200 x 24.
        gtk_widget_set_size_request(w, 200, 24);
        gtk_fixed_put(GTK_FIXED(fixed), w, 10 + (i % 4) * 220, 10 + (i / 4) * 32);
    }
    gtk_widget_show_all(window);
    Idle(300);
    MeasureIdle(state);
    // Destroying the top-level window also destroys the container and the widgets in it, and it
    // has to happen before the backend stops.
    gtk_widget_destroy(window);
    platform::gtk::Stop();
}
BENCHMARK(BM_PlainGtkWindowIdle)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
