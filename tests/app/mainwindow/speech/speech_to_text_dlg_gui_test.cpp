// Under X (xvfb-run): the Navigate Speech window as a real GTK frame over a
// host window that records its messages. A real double click inside a phrase
// selects the whole phrase and its audio; Return in the keyword field
// searches. The photograph goes to the build folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "app/mainwindow/speech/speech_to_text_dlg.h"
#include "core/settings/settings_store.h"
#include "neural/speech/system_speech_recognizer.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/neural/speech/scripted_recognizer.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/edit_view.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/frames/document_host.h"

#include <X11/keysym.h>
#include <dlfcn.h>

#include <array>
#include <vector>

namespace {

// Stands in for the main window: it hosts the dialog as a document and keeps the messages sent to
// it as {id, p1, p2}, in order of arrival, for the test to search.
struct SpeechHostWindow : LLayoutWindow, LDocumentHost, LWindowEventHandler
{
    SpeechHostWindow() : LDocumentHost(this) {}
    // A failed assertion leaves the test before its own DestroyWindow, so a window still alive is
    // destroyed here.
    ~SpeechHostWindow() override
    {
        if (IsAlive())
            LWindow::DestroyWindow();
    }
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override { messages.push_back({id, p1, p2}); }
    std::vector<std::array<int64_t, 3>> messages;
};

// Runs the dialog on a real X display with a scripted recognizer. gtest calls TearDown also after
// a skip or a failed assertion in SetUp, which is why it checks for a running GTK and a loaded
// library first.
class SpeechToTextGui : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        testfonts::PinDejaVu();
        platform::headless::SetScreens({1280, 1024}, 1.0);
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
        // The library is loaded here to reach its setter. The installer below gives the dialog the
        // same path, and loading one library twice in a process yields the same copy, so the
        // script set here is the one the dialog's recognizer meets.
        handle_ = dlopen(KLANGOR_SCRIPTED_RECOGNIZER, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        auto set = reinterpret_cast<SetScriptedRecognizerFn>(dlsym(handle_, "SetScriptedRecognizer"));
        ASSERT_NE(set, nullptr);
        ScriptedRecognizerScript script;
        script.createFails = true; // the phrases come from the test
        set(&script);
        SetSystemRecognizerInstaller([](LTaskContext*, std::string& path) {
            path = KLANGOR_SCRIPTED_RECOGNIZER;
            return true;
        });
        WriteSettingString(kSettingsCurrentUser, "SpeechCommand", "EngineML", "0");
    }
    void TearDown() override
    {
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        // The installer goes before the library whose path it hands out.
        SetSystemRecognizerInstaller(nullptr);
        if (handle_)
            dlclose(handle_);
        ToolkitUiWithSettings::TearDown();
    }
    // Root coordinates of the middle of the character at offset in the text view.
    bool CharacterPoint(KRSpeechToTextDlg& dlg, int offset, int* x, int* y)
    {
        LCocoaEditViewImpl* impl = LEditView::Find(dlg.view.get(), kSttText);
        GtkWidget* w = impl ? platform::gtk::ControlWidget(impl) : nullptr;
        // The control's widget may be a container around the text view; the view is then its
        // child.
        if (w && GTK_IS_BIN(w))
            w = gtk_bin_get_child(GTK_BIN(w));
        if (!w || !GTK_IS_TEXT_VIEW(w))
            return false;
        GtkTextView* tv = GTK_TEXT_VIEW(w);
        GtkTextIter iter;
        gtk_text_buffer_get_iter_at_offset(gtk_text_view_get_buffer(tv), &iter, offset);
        GdkRectangle r;
        gtk_text_view_get_iter_location(tv, &iter, &r);
        int wx = 0, wy = 0;
        gtk_text_view_buffer_to_window_coords(tv, GTK_TEXT_WINDOW_WIDGET, r.x, r.y, &wx, &wy);
        int ox = 0, oy = 0;
        if (!xtest::WidgetOrigin(w, &ox, &oy))
            return false;
        *x = ox + wx + std::max(1, r.width / 2);
        *y = oy + wy + r.height / 2;
        return true;
    }

    xtest::Input input;
    void* handle_ = nullptr;
};

TEST_F(SpeechToTextGui, ADoubleClickSelectsThePhraseAndItsAudioAndReturnSearches)
{
    LCutListAudio sound;
    sound.SetFormat(8000, 1);
    // Six seconds at 8000 Hz, 48000 frames, which makes 8 frames a millisecond in the checks
    // below.
    sound.InsertSilence(0, 6 * 8000);

    SpeechHostWindow host;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&host, 1100, 700, platform::kStyleTitled | platform::kStyleResizable, false,
                                              nullptr));
    host.isOpen = true;
    host.SetTitle("Klangor");
    host.documentArea = {0, 0, 1100, 700};
    host.nsWindow->MakeKeyAndOrderFront();
    RegisterWindowEventHandler(&host, &host);

    KRSpeechToTextDlg dlg(nullptr, &sound);
    dlg.neverDocks = true;
    dlg.speechAnalyzerFeature = [] { return true; };
    ASSERT_TRUE(dlg.CreateFrame(host.view.get(), 1000, 560, "speech.wav - Navigate Speech"));
    // The scripted engine refuses to start, so the run ends with no phrase of its own and the list
    // is left to the test.
    ASSERT_TRUE(xtest::Await([&] { return dlg.state == kSttEnded; }, 30000));
    // The worker thread ends in its own time; the loop hears nothing of it.
    ASSERT_TRUE(xtest::AwaitPolling([&] { return !dlg.WorkerRunning(); }, 10000)) << "the worker kept running";
    {
        // The list belongs to the worker, so it is changed under the worker's lock. The guard ends
        // with this block, before ShowNewPhrases is called.
        LLockGuard guard(dlg.worker.PhrasesLock());
        KRSpeechPhraseList* list = dlg.worker.Phrases();
        list->InsertByStart(NewSpeechPhrase("hello", 0, 1000));
        list->InsertByStart(NewSpeechPhrase("world", 1000, 1000));
    }
    // The phrases went into the list directly, without a notice to the dialog, so the whole text
    // is asked for anew.
    dlg.rebuild = true;
    dlg.ShowNewPhrases();
    int x = 0, y = 0;
    // In "hello world " offset 6 is w, 7 is o and 8 is r. The point exists once GTK has laid the
    // text out, hence the polling.
    ASSERT_TRUE(xtest::Await([&] {
        platform::gtk::Sync();
        return CharacterPoint(dlg, 8, &x, &y) && x > 0;
    }));
    // The result is left unchecked on purpose: the assertion after it prints the text that was
    // there.
    xtest::Await([&] { return dlg.Text() == "hello world "; });
    ASSERT_EQ(dlg.Text(), "hello world ");
    ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(host.nsWindow.get()))) << "the phrases were never drawn";
    {
        // The phrase text keeps six pixels clear on either side of the real widget.
        LCocoaEditViewImpl* impl = LEditView::Find(dlg.view.get(), kSttText);
        GtkWidget* w = impl ? platform::gtk::ControlWidget(impl) : nullptr;
        if (w && GTK_IS_BIN(w))
            w = gtk_bin_get_child(GTK_BIN(w));
        ASSERT_TRUE(w && GTK_IS_TEXT_VIEW(w));
        EXPECT_EQ(gtk_text_view_get_left_margin(GTK_TEXT_VIEW(w)), 6);
        EXPECT_EQ(gtk_text_view_get_right_margin(GTK_TEXT_VIEW(w)), 6);
    }

    // A real double click on the r of world.
    host.messages.clear();
    // Two clicks at one point with nothing between them, so that they count as a double click.
    input.Click(x, y);
    input.Click(x, y);
    ASSERT_TRUE(xtest::Await([&] {
        uint64_t a = 0, b = 0;
        dlg.GetSelection(&a, &b);
        return a == 6 && b == 11;
    }));
    // The selection is told to the host as a message.
    bool selected = false;
    // world lasts from 1000 to 2000 ms, which is frames 8000 to 16000. The message may come after
    // the selection has changed, so it is awaited separately.
    xtest::Await([&] {
        for (const auto& m : host.messages)
            if (m[0] == kSttSelectMessage && m[1] == 1000 * 8 && m[2] == 2000 * 8)
                selected = true;
        return selected;
    });
    // Lists what did arrive, for the failure text.
    std::string heard;
    for (const auto& m : host.messages)
        heard += " " + std::to_string(m[0]) + ":" + std::to_string(m[1]) + "-" + std::to_string(m[2]);
    EXPECT_TRUE(selected) << "55 with world's 1000-2000 ms in frames; heard" << heard;

    // Typed keyword, Return in the field: the search selects it.
    LControl::SetFocus(&dlg, kSttKeyword);
    // Focus set in the toolkit reaches the X widget later. Keys typed before that would go
    // elsewhere, so the test waits for the widget itself.
    GtkWidget* keyword = platform::gtk::ControlWidget(LControl::Find(dlg.view.get(), kSttKeyword));
    ASSERT_TRUE(xtest::Await([&] {
        platform::gtk::Sync();
        return xtest::FocusWithin(keyword);
    })) << "the keyword field never took the keys";
    input.Type("hello");
    input.Tap(XK_Return);
    ASSERT_TRUE(xtest::Await([&] { return std::string(dlg.StatusText(0)) == "'hello' Found"; }));
    uint64_t a = 0, b = 0;
    dlg.GetSelection(&a, &b);
    // The keyword is the first phrase, bytes 0 to 5, so the selection has moved from world at 6 to
    // 11.
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(uint64_t(0), uint64_t(5)));

    ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(host.nsWindow.get()))) << "the found keyword was never drawn";
    EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("speech_to_text_gui.png").c_str()));

    // The dialog's view lives in the host, so it is closed while the host still exists and is
    // registered.
    host.CloseMDIChild(dlg.view.get());
    UnregisterWindowEventHandler(&host);
    host.LWindow::DestroyWindow();
    // Runs what the closing left queued; 20 steps at most, so a loop that keeps posting cannot
    // hang the test.
    for (int i = 0; i < 20 && platform::RunLoop::PendingPosts() > 0; ++i)
        platform::RunLoop::Step(false);
}

} // namespace
