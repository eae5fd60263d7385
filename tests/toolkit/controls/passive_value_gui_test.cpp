// Under X (xvfb-run): a dialog with tabs, a link, an image, a slider, a
// scroll bar, a group box, a progress bar and a multi-line editor shows as
// GTK widgets and takes a person's real clicks, drags and keys (XTest); the
// slider's value bubble is photographed while the knob is dragged; text typed
// and undone in the editor is the model's. The progress window shows its icon.

#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "platform/ui/controls.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/date_time.h"
#include "toolkit/controls/edit_view.h"
#include "toolkit/controls/hyper_link.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/dialogs/tab_view.h"
#include "toolkit/window/paint/gui_image.h"

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Drives toolkit controls from outside, as GTK widgets under real X input, and compares what the
// widgets, the screen and the toolkit model hold. The fixture starts GTK and writes a coloured
// icon to a temporary resource folder; three of the tests then call Build() for one shared dialog,
// while the last opens a progress window instead. Input goes through XTest, so its effects arrive
// later: the tests wait for a state before they check it. Commands sent by controls land in the
// log of the recording window, and Commands() reads and empties it between steps. Colours are
// checked in saved screenshots at positions taken from the widgets.
enum : int32_t
{
    kTabs = 10,
    kTabSelecting = 11,
    kTabSelected = 12,
    kLink = 20,
    kPicture = 30,
    kSlider = 40,
    kSliderBegin = 41,
    kSliderChange = 42,
    kSliderEnd = 43,
    kScroll = 50,
    kGroup = 60,
    kBar = 70,
    kEditor = 80,
};

// Doubles as the file name: SetUp saves the picture as png/4711.png under the resource folder, and
// the image control and the progress window ask for it by this number.
constexpr int kIconId = 4711;
// Red differs from blue, so a swap of these two channels anywhere between file and screen reads 40
// where 200 is expected.
constexpr uint8_t kIconRed = 200, kIconGreen = 40, kIconBlue = 40;

class PassiveValueGui : public ToolkitUi
{
protected:
    // A skip or failed assertion here returns early, and TearDown still runs, so it has to cope
    // with a GTK that never started.
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        // One screen at scale 1.0, set before GTK starts. The tests use widget coordinates
        // directly as screenshot pixels, which holds at this scale.
        platform::headless::SetScreens({1280, 1024}, 1.0);
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
        // A plain red picture among the resources.
        dir = fs::temp_directory_path() / ("klangor_pv_gui_" + std::to_string(getpid()));
        fs::create_directories(dir / "png");
        std::vector<uint8_t> px(32 * 32 * 4);
        // Four bytes a pixel in the order blue, green, red, alpha, matching the layout given to
        // the raster below. With alpha at 255 the premultiplied values equal the plain ones.
        for (size_t i = 0; i < px.size(); i += 4) {
            px[i] = kIconBlue;
            px[i + 1] = kIconGreen;
            px[i + 2] = kIconRed;
            px[i + 3] = 255;
        }
        auto raster =
            platform::Raster::Copy(32, 32, platform::PixelLayout::PremultipliedBGRA(), 32 * 4, px.data());
        ASSERT_TRUE(platform::SaveRaster(*raster, (dir / "png" / (std::to_string(kIconId) + ".png")).string(),
                                         "png"));
        // The folder above "png" is passed, not the one holding the file.
        LGuiImage::SetResourceFolder(dir.string());
    }
    void TearDown() override
    {
        // The window goes while GTK still runs, then Sync and Stop follow. The progress test never
        // opens this window, hence the check.
        if (win.IsAlive())
            win.DestroyWindow();
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        // The resource folder is a static setting that outlives the fixture, so it is changed
        // before the directory is removed.
        LGuiImage::SetResourceFolder("");
        fs::remove_all(dir);
        ToolkitUi::TearDown();
    }
    // Called by a test, not by SetUp, since the progress test needs no dialog. An ASSERT in here
    // leaves just this method, so callers check HasFatalFailure() before they touch editor or
    // picker.
    void Build()
    {
        win.darkTheme = false;
        win.charWidthPixels = 8;
        win.charHeightPixels = 17;
        win.Open({120, 200, 560, 500});
        win.nsWindow->SetTitle("Controls II");
        LTabView::Create(&win, kTabs);
        const char* labels[] = {"General", "Levels", "About", nullptr};
        LTabView::AddTabs(win.view.get(), kTabs, labels);
        LTabView::SetSelectingCommand(win.view.get(), kTabs, kTabSelecting);
        LTabView::SetSelectedCommand(win.view.get(), kTabs, kTabSelected);
        LWindow::MoveControl(&win, kTabs, 10, 10, 540, 60);
        LHyperLink::CreateAt(&win, kLink, "Read the manual", "", 0, 20, 90, 160, 20);
        AddImageControl(&win, kPicture, kIconId, 20, 120, 48, 48);
        LGroup::CreateAt(&win, kGroup, "Volume", 190, 84, 350, 110);
        LTrackBar::CreateAt(&win, kSlider, {1}, 210, 110, 215);
        platform::View* slider = LControl::Find(win.view.get(), kSlider);
        // A drag reports through three separate commands. Begin and end are stored on the view
        // under their own keys, while the change command is set through LTrackBar.
        SetCommandId(slider, kSliderBegin, &kCommandKeyTrackBegin);
        LTrackBar::SetCommand(win.view.get(), kSlider, kSliderChange);
        SetCommandId(slider, kSliderEnd, &kCommandKeyTrackEnd);
        LScrollBar::CreateHorizontal(&win, kScroll);
        LScrollBar::SetRange(win.view.get(), kScroll, 100);
        LScrollBar::SetPageSize(win.view.get(), kScroll, 20);
        LScrollBar::SetPos(win.view.get(), kScroll, 40);
        LWindow::MoveControl(&win, kScroll, 210, 160, 300, 15);
        LProgressBar::Create(&win, kBar);
        LWindow::MoveControl(&win, kBar, 20, 220, 520, 12);
        LProgressBar::SetValue(&win, kBar, 0.4);
        LEditFlags flags;
        flags.richText = 1;
        flags.verticalScroller = 1;
        flags.border = 1;
        editor = LEditView::Create(&win, kEditor, flags, 20, 245, 520, 140);
        ASSERT_TRUE(editor);
        editor->setText("Notes on the take:\nthe second chorus is louder.");
        // The range is a start and a length: the first 5 characters, "Notes".
        editor->setBold(true, {0, 5});
        platform::TextRgb red{0.8, 0, 0};
        // "Notes on the take:" has 18 characters and the line break is the 19th, so start 19 with
        // length 10 covers "the second" on the next line.
        editor->setFontColor(&red, {19, 10});
        picker = LDateTimePicker::CreateAt(&win, LDateTimePicker::kTagEditorDateId, 20, 395, 360, 90);
        ASSERT_TRUE(picker);
        picker->setDateTime(platform::FromLocal({2024, 5, 17, 14, 30, 0}));
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(win.nsWindow.get());
        ASSERT_NE(mirror, nullptr);
        // Being mapped does not mean being painted, so both are awaited, in this order, before
        // clicks or screenshots.
        ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
        ASSERT_TRUE(xtest::AwaitRedrawn(mirror)) << "the window was never drawn";
        // Drops whatever the setup itself logged, so a test sees just what its own input causes.
        win.log.clear();
    }
    GtkWidget* Widget(int id) { return platform::gtk::ControlWidget(LControl::Find(win.view.get(), id)); }
    // Returns the command entries since the last clearing, oldest first. The whole log is emptied,
    // other kinds of entries included, so a second call in a row returns nothing; code that polls
    // must look at win.log instead.
    std::vector<std::string> Commands()
    {
        std::vector<std::string> out;
        for (auto& l : win.log)
            if (l.rfind("command ", 0) == 0)
                out.push_back(l);
        win.log.clear();
        return out;
    }

    RecordingWindow win;
    xtest::Input input;
    fs::path dir;
    // Both pointers are null until Build() sets them.
    LCocoaEditViewImpl* editor = nullptr;
    LCocoaDateTimeImpl* picker = nullptr;
};

// Takes the scrolling container around the text view, not the text view itself. A null or
// unexpected widget yields a marker text that no test expects, so a comparison fails with a
// readable message.
std::string BufferText(GtkWidget* scrolled)
{
    GtkWidget* tv = scrolled ? gtk_bin_get_child(GTK_BIN(scrolled)) : nullptr;
    if (!tv || !GTK_IS_TEXT_VIEW(tv))
        return "<no text view>";
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(tv));
    GtkTextIter a, b;
    gtk_text_buffer_get_bounds(buffer, &a, &b);
    gchar* text = gtk_text_buffer_get_text(buffer, &a, &b, FALSE);
    std::string out = text ? text : "";
    // GTK hands back a newly allocated string, which the caller must free.
    g_free(text);
    return out;
}

// The colour of one pixel of a screenshot file.
bool ScreenPixel(const std::string& png, int x, int y, uint8_t rgba[4])
{
    auto image = platform::Image::FromFile(png);
    if (!image || image->Representations().empty())
        return false;
    image->Representations()[0].raster->ReadPixel(x, y, rgba);
    return true;
}

TEST_F(PassiveValueGui, DialogShowsEveryControlAndTakesClicksAndDrags)
{
    Build();
    ASSERT_FALSE(HasFatalFailure());
    for (int id : {kTabs, kLink, kPicture, kSlider, kScroll, kGroup, kBar})
        ASSERT_NE(Widget(id), nullptr) << id;
    ASSERT_NE(platform::gtk::ControlWidget(editor), nullptr);
    EXPECT_EQ(BufferText(platform::gtk::ControlWidget(editor)), editor->StringValue());

    // The link without address sends its id.
    int x = 0, y = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(Widget(kLink), &x, &y));
    input.Click(x + 10, y + 8);
    // The log is polled directly because Commands() would empty it. The extra wait after this lets
    // a wrongly repeated command show up in the comparison.
    ASSERT_TRUE(xtest::Await([&] { return !win.log.empty(); }));
    xtest::RunFor(100); // fixed wait: no other command may follow
    EXPECT_EQ(Commands(), std::vector<std::string>{"command " + std::to_string(kLink)});

    // The image shows its picture.
    int ix = 0, iy = 0;
    // The position is noted now and used further down, once the screenshot taken during the drag
    // can be read.
    ASSERT_TRUE(xtest::WidgetOrigin(Widget(kPicture), &ix, &iy));

    // Dragging the knob: begin, changes, and the value in a bubble.
    auto* slider = dynamic_cast<LCocoaTrackBarImpl*>(LControl::Find(win.view.get(), kSlider));
    ASSERT_TRUE(slider);
    GtkWidget* scale = Widget(kSlider);
    ASSERT_TRUE(xtest::WidgetOrigin(scale, &x, &y));
    int h = gtk_widget_get_allocated_height(scale);
    // Pressed 8 pixels in from the left edge at half height. The button stays down until after the
    // screenshot, since the bubble belongs to the drag.
    input.MoveTo(x + 8, y + h / 2);
    input.Button(1, true);
    // Each step of the hand is taken before the next: the knob has moved on.
    for (int dx = 20; dx <= 120; dx += 20) {
        // Taken before the move, so the wait below proves that this step raised the value, not an
        // earlier one.
        const double before = slider->value;
        input.MoveTo(x + 8 + dx, y + h / 2);
        EXPECT_TRUE(xtest::Await([&] { return slider->value > before; }))
            << "the knob did not follow to " << dx;
    }
    ASSERT_TRUE(xtest::Await([&] { return slider->ValueTip() && slider->ValueTip()->isShown(); }));
    platform::gtk::Sync();
    // Waits for a finished repaint, otherwise the picture could show an older state.
    ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(win.nsWindow.get())));
    std::string shot = testfonts::SnapshotPath("passive_value_controls_gui.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
    // The cast to long cuts off the fraction: a value of 57.9 must show as "57".
    EXPECT_EQ(slider->ValueTip()->text(), std::to_string(long(slider->value)));
    EXPECT_GT(slider->value, 20);
    input.Button(1, false);
    ASSERT_TRUE(xtest::Await([&] { return !slider->IsTracking(); }));
    const std::string end = "command " + std::to_string(kSliderEnd);
    // The result is ignored on purpose: the checks that follow tell which of the two conditions
    // was missed. The end command may arrive after tracking has stopped, so both are awaited
    // before the log is read.
    xtest::Await([&] {
        return !slider->ValueTip()->isShown() &&
               std::find(win.log.begin(), win.log.end(), end) != win.log.end();
    });
    EXPECT_FALSE(slider->ValueTip()->isShown());
    std::vector<std::string> got = Commands();
    // The smallest valid drag is begin, one change, end. Writing the loop bound as i + 1 < size
    // leaves out the last entry without subtracting from an unsigned size.
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got.front(), "command " + std::to_string(kSliderBegin));
    EXPECT_EQ(got.back(), "command " + std::to_string(kSliderEnd));
    for (size_t i = 1; i + 1 < got.size(); ++i)
        EXPECT_EQ(got[i], "command " + std::to_string(kSliderChange));

    uint8_t rgba[4] = {};
    // 24 is half of the 48-pixel control, so this is the centre of the picture.
    ASSERT_TRUE(ScreenPixel(shot, ix + 24, iy + 24, rgba));
    EXPECT_EQ(rgba[0], kIconRed);
    EXPECT_EQ(rgba[1], kIconGreen);
    EXPECT_EQ(rgba[2], kIconBlue);

    // A tab clicked through GTK: selecting, then selected.
    ASSERT_TRUE(platform::gtk::SwitchTab(LControl::Find(win.view.get(), kTabs), 2));
    platform::gtk::Sync();
    // An exact comparison works because the slider's commands were already taken out of the log
    // above.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"command " + std::to_string(kTabSelecting),
                                                    "command " + std::to_string(kTabSelected)}));
    // Tabs count from 0, so 2 is the third label, "About".
    EXPECT_EQ(LTabView::GetCurrentTab(win.view.get(), kTabs), 2);
}

TEST_F(PassiveValueGui, TextTypedAndUndoneInTheEditorIsTheModels)
{
    Build();
    ASSERT_FALSE(HasFatalFailure());
    editor->setText("");
    platform::gtk::Sync();
    GtkWidget* w = platform::gtk::ControlWidget(editor);
    ASSERT_NE(w, nullptr);
    int x = 0, y = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(w, &x, &y));
    input.Click(x + 40, y + 20);
    // Two focus states have to agree: the toolkit's first responder and GTK's keyboard focus. Keys
    // sent before that could go elsewhere.
    ASSERT_TRUE(xtest::Await([&] { return win.nsWindow->FirstResponder() == editor; }));
    ASSERT_TRUE(xtest::Await([&] { return gtk_widget_has_focus(gtk_bin_get_child(GTK_BIN(w))); }))
        << "the text view never had the focus";

    // Succeeds when the model and the GTK buffer both hold the text, so a change that reached one
    // side alone times out.
    auto shows = [&](const std::string& text) {
        return xtest::Await([&] {
            platform::gtk::Sync();
            return editor->StringValue() == text && BufferText(w) == text;
        });
    };
    input.Type("hello");
    ASSERT_TRUE(shows("hello")) << editor->StringValue() << " / " << BufferText(w);
    input.Tap(0xff08 /* BackSpace */);
    ASSERT_TRUE(shows("hell"));
    input.Tap(0xff0d /* Return */);
    input.Type("p");
    ASSERT_TRUE(shows("hell\np"));
    // Typing, the deletion, typing again: three steps of the editor's own.
    EXPECT_EQ(editor->undoManager()->UndoCount(), 3u);

    // Ctrl+Z three times walks back through those steps: "hell" loses the line break and "p",
    // "hello" regains its "o", and the last undo removes the whole word at once.
    input.Tap('z', true);
    ASSERT_TRUE(shows("hell")) << editor->StringValue();
    input.Tap('z', true);
    ASSERT_TRUE(shows("hello"));
    input.Tap('z', true);
    ASSERT_TRUE(shows(""));
    EXPECT_EQ(editor->undoManager()->UndoCount(), 0u);
    EXPECT_EQ(editor->undoManager()->RedoCount(), 3u);
    // Shift added to Ctrl+Z redoes, here one step of the three.
    input.Tap('z', true, true);
    ASSERT_TRUE(shows("hello"));
}

TEST_F(PassiveValueGui, TheComposedDatePickerShowsAndTakesTheDayStepped)
{
    Build();
    ASSERT_FALSE(HasFatalFailure());
    GtkWidget* box = platform::gtk::ControlWidget(picker);
    ASSERT_NE(box, nullptr);
    std::vector<GtkWidget*> spins;
    GList* children = gtk_container_get_children(GTK_CONTAINER(box));
    for (GList* c = children; c; c = c->next)
        if (GTK_IS_SPIN_BUTTON(c->data))
            spins.push_back(GTK_WIDGET(c->data));
    // Frees the list cells alone; the widgets still belong to the container, so the collected
    // pointers stay usable.
    g_list_free(children);
    // Fatal, because the code below indexes up to spins[5].
    ASSERT_EQ(spins.size(), 6u);
    // The spins are expected in the order year, month, day, hour, minute, second, which is why
    // spins[2] is the day.
    int shown[] = {2024, 5, 17, 14, 30, 0};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(spins[i])), shown[i]) << i;

    // The day's spin stepped up by a real click on its upper part.
    win.log.clear();
    int x = 0, y = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(spins[2], &x, &y));
    input.Click(x + gtk_widget_get_allocated_width(spins[2]) / 2, y + 6);
    ASSERT_TRUE(xtest::Await([&] { return platform::ToLocal(picker->Value()).day == 18; }))
        << platform::ToLocal(picker->Value()).day;
    platform::LocalDateTime now = platform::ToLocal(picker->Value());
    // The step from 17 to 18 must leave the other fields alone.
    EXPECT_EQ(now.month, 5);
    EXPECT_EQ(now.hour, 14);
    EXPECT_EQ(now.minute, 30);
    // No command is stored for the date: the window only updated.
    EXPECT_TRUE(Commands().empty());

    // Set from code: the spins follow, no report.
    win.log.clear();
    LDateTimePicker::SetTime(win.view.get(), platform::FromLocal({2001, 2, 3, 4, 5, 6}));
    platform::gtk::Sync();
    EXPECT_EQ(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(spins[0])), 2001);
    EXPECT_EQ(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(spins[5])), 6);
    // Stricter than the check after the click: here the log may hold no entry of any kind, not
    // just no command.
    EXPECT_TRUE(win.log.empty());
}

// Run() records its findings in fields, and the test judges them once RunWithProgress() has
// returned.
struct IconTask : LTaskWorker
{
    std::string shot;
    bool iconShown = false;
    uint8_t rgba[4] = {};
    IconTask() : LTaskWorker(nullptr, "Saving Recording", kIconId) {}
    void Run() override
    {
        SetProgress(0.5);
        platform::gtk::Sync();
        platform::View* icon = LControl::Find(view.get(), kProgressIcon);
        GtkWidget* w = icon ? platform::gtk::ControlWidget(icon) : nullptr;
        int x = 0, y = 0;
        // The order matters: a null widget stops the chain first, then come mapping, painting and
        // position. Giving up leaves iconShown false, which fails the test.
        if (!w || !xtest::Await([&] { return gtk_widget_get_mapped(w); }) ||
            !xtest::AwaitRedrawn(gtk_widget_get_toplevel(w)) || !xtest::WidgetOrigin(w, &x, &y))
            return;
        shot = testfonts::SnapshotPath("progress_window_icon_gui.png");
        // The pixel is read only if the screenshot was saved, at the middle of the icon's actual
        // size.
        iconShown = platform::gtk::SaveScreenshot(shot.c_str()) &&
                    ScreenPixel(shot, x + gtk_widget_get_allocated_width(w) / 2,
                                y + gtk_widget_get_allocated_height(w) / 2, rgba);
    }
};

TEST_F(PassiveValueGui, ProgressWindowShowsItsIcon)
{
    IconTask task;
    task.RunWithProgress(nullptr);
    // Fatal, since without a picture rgba would still hold its initial zeros and the colour checks
    // would say nothing useful.
    ASSERT_TRUE(task.iconShown);
    EXPECT_EQ(task.rgba[0], kIconRed);
    EXPECT_EQ(task.rgba[1], kIconGreen);
    EXPECT_EQ(task.rgba[2], kIconBlue);
}

} // namespace
