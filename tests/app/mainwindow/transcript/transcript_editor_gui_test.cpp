// Under X (xvfb-run): the transcript editor of the launched program over a
// sox-made 10 s file with five stored words. Real clicks select the second
// word and Shift-click extends to the third, the action bar comes up, the
// photograph goes to the snapshots; Delete then cuts their 4 s and Ctrl+Z
// brings them back.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/transcript/transcript_editor.h"
#include "app/mainwindow/transcript/transcript_page.h"
#include "toolkit/window/dialogs/resizable_key_window.h"
#include "audio/analysis/speech_engines.h"
#include "audio/analysis/transcript.h"
#include "audio/storage/cache_streams.h"
#include "editor/filewindow/file_window.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/input_handled.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"

#include <X11/keysym.h>

#include <string>

namespace {

// Takes the place of the components download and reports 0 at once, with which the editor goes on
// to its page.
int ComponentsPresent(LTaskContext*)
{
    return 0;
}

class TranscriptEditorGui : public LaunchedMainWindowGui
{
protected:
    TranscriptEditorGui() : LaunchedMainWindowGui("klangor-transcript-editor-gui") {}
    void TearDown() override
    {
        // The engines hold a pointer to the function above and are set for the whole process, so
        // they are put back to empty before the window is taken down.
        SetSpeechEngines(LSpeechEngines{});
        LaunchedMainWindowGui::TearDown();
    }
    // The screen point of a page point.
    bool PagePoint(KRTranscriptEditor* editor, float x, float y, int* sx, int* sy)
    {
        GtkWidget* area = platform::gtk::ControlWidget(editor->HostedView()->adapter.view.get());
        int ox = 0, oy = 0;
        if (!area || !xtest::WidgetOrigin(area, &ox, &oy))
            return false;
        // Three positions add up: the widget's origin on the screen, the container's corner in the
        // view and the point on the page, with the scroll offset added to y. With the origin at
        // (100, 50), the container at (0, 40) and no offset, page point (30, 10) becomes (130,
        // 100).
        const LViewBox c = editor->container->bounds;
        *sx = ox + int(c.x1 + x);
        *sy = oy + int(c.y1 + y + float(editor->container->contentOffsetY));
        return true;
    }
    bool WordPoint(KRTranscriptEditor* editor, int index, int* x, int* y)
    {
        const LSndTranscriptDlgBlock* b = editor->Page()->BlockAt(index);
        if (!b)
            return false;
        // The middle of the bounds lies on the word because each block here holds a single word
        // and so has one row with text.
        const LViewBox r = b->GetBounds();
        return PagePoint(editor, (r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2, x, y);
    }
    // With Shift held: pressed on one word, moved over to the other, released.
    bool ShiftDragWords(KRTranscriptEditor* editor, int from, int to)
    {
        // Both points are worked out before any input is sent, so a missing block leaves no key or
        // button held down.
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (!WordPoint(editor, from, &x1, &y1) || !WordPoint(editor, to, &x2, &y2))
            return false;
        const unsigned shiftKey = input_.Keycode(XK_Shift_L);
        // Each step reaches the editor before the next goes.
        auto step = [&] { return xtest::AwaitInputHandled(); };
        // Coming from 3 pixels to the left makes sure the pointer really moves onto the word, even
        // if it already rested there.
        input_.MoveTo(x1 - 3, y1);
        bool handled = step();
        input_.MoveTo(x1, y1);
        // After a failed step the waiting is skipped but the inputs still go out, so the button
        // and Shift are released in any case.
        handled = handled && step();
        // Shift goes down before the button and comes up after it, so it is held for the whole
        // drag.
        input_.KeycodeEvent(shiftKey, true);
        handled = handled && step();
        input_.Button(1, true);
        handled = handled && step();
        for (int i = 1; i <= 5; ++i) {
            // Multiplying before dividing makes the fifth step land exactly on the target: from
            // 100 to 157 the x values are 111, 122, 134, 145 and 157.
            input_.MoveTo(x1 + (x2 - x1) * i / 5, y1 + (y2 - y1) * i / 5);
            handled = handled && step();
        }
        input_.Button(1, false);
        handled = handled && step();
        input_.KeycodeEvent(shiftKey, false);
        // step() stands first so that the release of Shift is waited for even when an earlier step
        // failed.
        return step() && handled;
    }
    xtest::Input input_;
};

TEST_F(TranscriptEditorGui, ASelectionOfTwoWordsIsDeletedAndUndone)
{
    ASSERT_TRUE(input_.Usable()) << "libXtst is missing";
    testfonts::PinDejaVu();
    // Set before the command below opens the editor, because opening runs the download.
    LSpeechEngines engines;
    engines.downloadComponents = &ComponentsPresent;
    SetSpeechEngines(engines);

    const std::string path = root_ + "/ten.wav";
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + path + "' synth 10 sine 330 vol 0.5").c_str()), 0)
        << "sox is missing";
    ASSERT_TRUE(window_->filesFacet.OpenFile(path.c_str()));
    KRFileWindow* file = window_->Documents().GetActiveFileWindow();
    ASSERT_TRUE(file);
    // Transcripts are stored under the id of an audio segment, so the words go to the first
    // segment of the opened file's cut list.
    const LCutListAudio* cut = GetDocumentCutList(file->Document());
    ASSERT_TRUE(cut && !cut->GetSegments().empty());
    TranscriptWordList list;
    const char* texts[5] = {"Every", "word", "here", "stays", "editable"};
    for (int i = 0; i < 5; ++i) {
        auto* w = new TranscriptWord;
        w->text.Assign(texts[i]);
        // 88200 frames are 2 s at 44,100 Hz, so word i covers the seconds 2i to 2i + 2.
        w->start = int64_t(i) * 88200;
        w->length = 88200;
        InsertTranscriptWord(&list, w);
    }
    ASSERT_TRUE(AppendTranscriptBatch(cut->GetSegments().front().id, list));
    // The finished mark is written after the words it applies to, and both before the editor
    // opens.
    ASSERT_TRUE(WriteTranscriptFinished(cut->GetSegments().front().id));

    window_->OnCommand(7025, 0);
    auto* editor = dynamic_cast<KRTranscriptEditor*>(window_->toolEventsFacet.transcriptDialog.get());
    ASSERT_TRUE(editor && editor->IsShown());
    ASSERT_TRUE(editor->HasPage());
    // Key presses go to the active window, so the test waits for the editor to be active before it
    // sends any.
    editor->host->nsWindow->MakeKeyAndOrderFront();
    ASSERT_TRUE(xtest::Await([&] {
        platform::gtk::Sync();
        return editor->host->IsActive();
    }));
    // The result of the wait is ignored on purpose: the assertion after it reports the actual
    // count on failure.
    xtest::Await([&] { return editor->Page()->CountBlocks() == 5; });
    ASSERT_EQ(editor->Page()->CountBlocks(), 5);
    ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(editor->host->nsWindow.get())))
        << "the editor was never drawn";

    ASSERT_TRUE(ShiftDragWords(editor, 1, 2));
    // The drag ends on block 2, so that one is waited for and block 1 is checked afterwards.
    ASSERT_TRUE(xtest::Await([&] { return editor->Page()->BlockAt(2)->selected; }));
    EXPECT_TRUE(editor->Page()->BlockAt(1)->selected);
    EXPECT_TRUE(editor->Page()->barShown);
    int64_t s = 0, e = 0;
    ASSERT_TRUE(editor->SelectionTimes(&s, &e));
    // Times are in milliseconds: the second word starts at 2 s and the third ends at 6 s.
    EXPECT_EQ(s, 2000);
    EXPECT_EQ(e, 6000);
    ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(editor->host->nsWindow.get())))
        << "the selection was never drawn";
    EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("transcript_editor_gui.png").c_str()));

    const LSoundTime before = file->Document()->sound.GetLength();
    input_.Tap(XK_Delete);
    // 176400 is two words of 88200 frames. The key is handled by the running program some time
    // after the tap, so audio and page are each waited for.
    ASSERT_TRUE(xtest::Await([&] { return file->Document()->sound.GetLength() == before - 176400; }));
    ASSERT_TRUE(xtest::Await([&] { return editor->Page()->CountBlocks() == 3; }));
    input_.Tap(XK_z, true);
    ASSERT_TRUE(xtest::Await([&] { return file->Document()->sound.GetLength() == before; }));
    EXPECT_TRUE(xtest::Await([&] { return editor->Page()->CountBlocks() == 5; }));
}

} // namespace
