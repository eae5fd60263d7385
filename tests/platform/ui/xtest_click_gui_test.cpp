// Under X (xvfb-run): the click functions of tests/xtest_input.h click a
// widget only once the X server has its window under the point, then wait
// for the state the caller names; a state that never comes fails naming the
// step. A window stacked over the target takes the click a person's hand
// would give too early.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it
#include <gtest/gtest-spi.h>

#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/xtest_input.h"

namespace {

void CountClick(GtkButton*, gpointer clicks)
{
    ++*static_cast<int*>(clicks);
}

TEST(XTestClick, WaitsUntilNothingCoversTheTargetThenForTheNamedState)
{
    if (!platform::gtk::Start())
        GTEST_SKIP() << "no X display";
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_move(GTK_WINDOW(window), 200, 200);
    gtk_window_set_default_size(GTK_WINDOW(window), 300, 200);
    GtkWidget* button = gtk_button_new_with_label("Target");
    gtk_container_add(GTK_CONTAINER(window), button);
    int clicks = 0;
    g_signal_connect(button, "clicked", G_CALLBACK(CountClick), &clicks);
    gtk_widget_show_all(window);
    int x = 0, y = 0;
    ASSERT_TRUE(xtest::AwaitPolling([&] {
        return xtest::WidgetPoint(button, 0.5, &x, &y) &&
               input.WindowUnderPoint(x, y, GDK_WINDOW_XID(gtk_widget_get_window(window)));
    })) << "the window never came up";

    // A window over the whole of it that goes away a little later: until
    // then a click there lands on the cover.
    GtkWidget* cover = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_move(GTK_WINDOW(cover), 100, 100);
    gtk_window_resize(GTK_WINDOW(cover), 600, 500);
    gtk_widget_show_all(cover);
    ASSERT_TRUE(xtest::AwaitPolling(
        [&] { return input.WindowUnderPoint(x, y, GDK_WINDOW_XID(gtk_widget_get_window(cover))); }))
        << "the cover never came over the button";
    EXPECT_FALSE(input.WindowUnderPoint(x, y, GDK_WINDOW_XID(gtk_widget_get_window(window))));
    bool coverGone = false;
    platform::RunLoop::AddTimer(500, [&] {
        gtk_widget_destroy(cover);
        coverGone = true;
    });
    EXPECT_TRUE(xtest::ClickWidget(input, button, 0.5, [&] { return clicks == 1; }, "clicking the covered button"));
    EXPECT_TRUE(coverGone);
    EXPECT_EQ(clicks, 1);

    // A state the click does not bring fails the test, naming the step.
    EXPECT_NONFATAL_FAILURE(
        xtest::ClickWidget(input, button, 0.5, [&] { return clicks == 5; }, "waiting for five clicks", 500),
        "waiting for five clicks: the click");
    EXPECT_EQ(clicks, 2);
    gtk_widget_destroy(window);
    platform::gtk::Stop();
}

} // namespace
