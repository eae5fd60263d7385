// Under X (xvfb-run): the save panel shows as a GTK file chooser above its
// owner, a person picks a format from its pop-up and types a name with real
// X input, and the chosen path and group come back.

#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/window/dialogs/file_panels.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace {

// N counts the literal's own closing NUL, so the result keeps the NULs inside the text and ends in
// two of them. "A\0*.a\0" gives seven bytes. A string built from the bare pointer would stop after
// "A".
template <size_t N> std::string Filter(const char (&text)[N])
{
    return std::string(text, N);
}

// Depth first, the widget itself before its children, so the outermost mapped match wins. An
// unmapped match is passed over, but its children are still searched. Null means that nothing on
// screen has the type.
GtkWidget* FindWidget(GtkWidget* widget, GType type)
{
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type) && gtk_widget_get_mapped(widget))
        return widget;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        // The list is newly allocated while its widgets stay with the container, so only the list
        // is freed. The loop stops on the first hit instead of returning, so that the free below
        // is reached.
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* c = children; c && !found; c = c->next)
            found = FindWidget(GTK_WIDGET(c->data), type);
        g_list_free(children);
    }
    return found;
}

// Turns a widget into the point to click, in the coordinates that WidgetOrigin gives. An origin of
// 100, 40 with an allocation of 80 by 30 gives 140, 55. Null is accepted, so a failed FindWidget
// can be passed straight in.
bool Middle(GtkWidget* w, int* x, int* y)
{
    if (!w || !xtest::WidgetOrigin(w, x, y))
        return false;
    *x += gtk_widget_get_allocated_width(w) / 2;
    *y += gtk_widget_get_allocated_height(w) / 2;
    return true;
}

// Gives each test a GTK session, a throwaway home folder and an open owner window. GoogleTest
// calls TearDown even when SetUp skipped or failed half way, which is why every step there first
// asks whether its counterpart happened.
class FilePanelGui : public ToolkitUi
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
        platform::gtk::UseDisplayScreens(); // the panel centres on the real screen
        // mkdtemp writes the final name into this buffer, so it has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/klangor-panel-gui-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        // The home and configuration folders point into the temporary root, so the user's own
        // settings and files don't decide what the test sees.
        setenv("HOME", root_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        mkdir((root_ + "/Recordings").c_str(), 0700);
        win.Open({80, 120, 700, 500});
        win.nsWindow->SetTitle("Interview");
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(win.nsWindow.get());
        ASSERT_NE(mirror, nullptr);
        // X maps windows asynchronously. The owner has to be on screen before a test opens a panel
        // above it.
        ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
    }
    void TearDown() override
    {
        if (win.IsAlive())
            win.DestroyWindow();
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        ToolkitUi::TearDown();
        if (!root_.empty()) {
            EXPECT_EQ(system(("rm -rf '" + root_ + "'").c_str()), 0);
        }
    }
    xtest::Input input;
    RecordingWindow win;
    std::string root_;
};

TEST_F(FilePanelGui, SavePanelTakesAFormatAndATypedNameThroughGtk)
{
    const std::string audio = Filter("Wave (*.wav)\0*.wav\0MPEG Layer-3 (*.mp3)\0*.mp3\0Advanced Audio Codec "
                                     "(*.aac)\0*.aac\0MPEG-4 Audio (*.m4a)\0*.m4a\0");
    const std::string folder = root_ + "/Recordings";
    const std::string shot = testfonts::SnapshotPath("file_panel_save_gui.png");
    // An ASSERT inside the lambda below leaves only the lambda. drove is set on its last line, so
    // the check after the dialog tells whether every step was reached.
    bool transient = false, drove = false;
    std::string filterName;

    // Runs inside the panel's modal loop once the chooser is on screen.
    platform::RunLoop::Post([&] {
        // The steps are posted before ShowSaveFileDialog because that call returns only when the
        // panel closes. The locals captured by reference live until then.
        GtkWidget* dialog = nullptr;
        ASSERT_TRUE(xtest::Await([&] {
            dialog = platform::gtk::FilePanelDialog();
            return dialog && gtk_widget_get_mapped(dialog);
        }));
        transient = GTK_WIDGET(gtk_window_get_transient_for(GTK_WINDOW(dialog))) ==
                    platform::gtk::WindowWidget(win.nsWindow.get());
        // X sends key presses to the focused window, so the chooser needs the focus before
        // anything is typed.
        gdk_window_focus(gtk_widget_get_window(dialog), GDK_CURRENT_TIME);
        EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(dialog))) << "the window never had the focus";

        // The format pop-up: open it with a click, one row down, Return.
        GtkWidget* combo = FindWidget(dialog, GTK_TYPE_COMBO_BOX_TEXT);
        ASSERT_NE(combo, nullptr);
        int x = 0, y = 0;
        ASSERT_TRUE(Middle(combo, &x, &y));
        input.Click(x, y);
        // The keys go to the pop-up's menu once it holds the grab, and Return
        // once Down has moved its selection.
        ASSERT_TRUE(xtest::AwaitPolling([&] {
            gboolean shown = FALSE;
            g_object_get(combo, "popup-shown", &shown, nullptr);
            return shown && xtest::PoppedMenu() != nullptr;
        })) << "the format pop-up never opened";
        GtkMenuShell* menu = GTK_MENU_SHELL(xtest::PoppedMenu());
        // May be null when the pop-up opens without a selection. The wait below therefore asks for
        // an item that is both present and different from this one.
        GtkWidget* first = gtk_menu_shell_get_selected_item(menu);
        input.Tap(0xff54 /* Down */);
        ASSERT_TRUE(xtest::Await([&] {
            GtkWidget* now = gtk_menu_shell_get_selected_item(menu);
            return now && now != first;
        })) << "Down did not move the pop-up's selection";
        input.Tap(0xff0d /* Return */);
        // Index 1 counts from 0 and is the MP3 group. The dialog reports the same group as 2 at
        // the end.
        ASSERT_TRUE(xtest::Await([&] { return gtk_combo_box_get_active(GTK_COMBO_BOX(combo)) == 1; }));
        // Without a filter filterName stays empty, and the comparison after the dialog fails.
        if (GtkFileFilter* f = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(dialog))) {
            filterName = gtk_file_filter_get_name(f);
            // The group's filter lists its extension in any case, and nothing else.
            for (auto [name, listed] : {std::pair{"take.mp3", true},
                                        {"TAKE.MP3", true},
                                        {"take.wav", false},
                                        {"mp3", false},
                                        {"take.mp3.txt", false}}) {
                // Only the display name is filled in, and contains tells GTK so. The other fields
                // stay zero.
                GtkFileFilterInfo info{};
                info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
                info.display_name = name;
                EXPECT_EQ(bool(gtk_file_filter_filter(f, &info)), listed) << name;
            }
        }

        // The name field: select all of it and type the new name.
        GtkWidget* entry = FindWidget(dialog, GTK_TYPE_ENTRY);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(Middle(entry, &x, &y));
        input.Click(x, y);
        ASSERT_TRUE(xtest::Await([&] { return gtk_widget_has_focus(entry); }))
            << "the name field never had the focus";
        // Selecting everything first makes the typed name replace the suggested one instead of
        // being added to it.
        input.Tap('a', true);
        input.Type("interview.mp3");
        // Key presses arrive later than they are sent. Return must wait for the whole name, or the
        // panel could be confirmed with a partial one.
        ASSERT_TRUE(xtest::Await(
            [&] { return std::string(gtk_entry_get_text(GTK_ENTRY(entry))) == "interview.mp3"; }));
        EXPECT_TRUE(xtest::AwaitRedrawn(dialog)) << "the panel was never drawn with the name";
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        input.Tap(0xff0d /* Return */);
        drove = true;
    });

    // path carries the starting folder and the suggested name into the dialog. start goes in empty
    // and comes back as the folder of the chosen file.
    std::string path = folder + "/Untitled.wav", start;
    int32_t group = -1;
    bool saved = ShowSaveFileDialog(win.view.get(), &path, "Save As", &start, audio.c_str(), "wav", &group);
    EXPECT_TRUE(drove);
    EXPECT_TRUE(transient) << "the chooser is transient for the owner's window";
    EXPECT_EQ(filterName, "MPEG Layer-3 (*.mp3)");
    EXPECT_TRUE(saved);
    EXPECT_EQ(path, folder + "/interview.mp3");
    EXPECT_EQ(start, folder);
    EXPECT_EQ(group, 2);
    EXPECT_EQ(platform::gtk::FilePanelDialog(), nullptr);
    // file_size throws when the file is missing, so this line also needs the screenshot to have
    // been written.
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
}

TEST_F(FilePanelGui, OpenPanelTakesATypedNameFromItsStartFolder)
{
    const std::string folder = root_ + "/recs";
    mkdir(folder.c_str(), 0700);
    // The file only has to exist for the panel to open it, so it is left empty.
    FILE* f = fopen((folder + "/take.wav").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    const std::string audio = Filter("Audio Files\0*.wav;*.mp3\0All Files\0*.*\0");
    // Stays empty if the pop-up or its label isn't found, which the last check then reports.
    std::string label;
    platform::RunLoop::Post([&] {
        GtkWidget* dialog = nullptr;
        ASSERT_TRUE(xtest::Await([&] {
            dialog = platform::gtk::FilePanelDialog();
            return dialog && gtk_widget_get_mapped(dialog);
        }));
        gdk_window_focus(gtk_widget_get_window(dialog), GDK_CURRENT_TIME);
        EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(dialog))) << "the window never had the focus";
        // The pop-up's label beside it.
        if (GtkWidget* combo = FindWidget(dialog, GTK_TYPE_COMBO_BOX_TEXT))
            if (GtkWidget* l = FindWidget(gtk_widget_get_parent(combo), GTK_TYPE_LABEL))
                label = gtk_label_get_text(GTK_LABEL(l));
        // The location field (Ctrl+L), a name in the start folder, Return.
        input.Tap('l', true);
        // Ctrl+L moves the focus to the location field, so the field is found through the window's
        // focus and not by a search for an entry.
        GtkWidget* location = nullptr;
        ASSERT_TRUE(xtest::Await([&] {
            location = gtk_window_get_focus(GTK_WINDOW(dialog));
            return location && GTK_IS_ENTRY(location) && gtk_widget_get_mapped(location);
        })) << "Ctrl+L brought no location field";
        input.Type("take.wav");
        ASSERT_TRUE(xtest::Await([&] {
            // rfind from position 0 is a test for a prefix. Text that completion adds after the
            // typed name doesn't matter.
            return std::string(gtk_entry_get_text(GTK_ENTRY(location))).rfind("take.wav", 0) == 0;
        })) << gtk_entry_get_text(GTK_ENTRY(location));
        input.Tap(0xff0d /* Return */);
    });
    std::string path, start = folder;
    EXPECT_TRUE(ShowOpenFileDialog(win.view.get(), &path, "Open", &start, audio.c_str(), "wav"));
    EXPECT_EQ(path, folder + "/take.wav");
    EXPECT_EQ(start, folder);
    EXPECT_EQ(label, "Enable:");
}

TEST_F(FilePanelGui, EscapeCancelsTheChooser)
{
    // Escape is the only input here, so the dialog must return false and leave both strings as
    // they were.
    platform::RunLoop::Post([&] {
        GtkWidget* dialog = nullptr;
        ASSERT_TRUE(xtest::Await([&] {
            dialog = platform::gtk::FilePanelDialog();
            return dialog && gtk_widget_get_mapped(dialog);
        }));
        gdk_window_focus(gtk_widget_get_window(dialog), GDK_CURRENT_TIME);
        EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(dialog))) << "the window never had the focus";
        input.Tap(0xff1b /* Escape */);
    });
    std::string path = "/keep.wav", folder = root_;
    EXPECT_FALSE(ShowOpenFileDialog(win.view.get(), &path, "Open", &folder, nullptr, nullptr));
    EXPECT_EQ(path, "/keep.wav");
    EXPECT_EQ(folder, root_);
}

} // namespace
