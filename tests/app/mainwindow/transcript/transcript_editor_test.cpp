// The transcript editor over the real main window: its views and their
// properties, the components download, the caption and enabled states
// following the job, the page's notifications turned into messages to the
// main window (and held back while the transcript is still being made), and
// the whole way from a stored transcript of a sox-made file to a deleted
// pair of words and back with Undo.

#include "app/mainwindow/transcript/transcript_editor.h"

#include "app/mainwindow/editing/transcript_editor_host.h"
#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/transcript/transcript_buttons.h"
#include "app/mainwindow/transcript/transcript_page.h"
#include "audio/analysis/speech_engines.h"
#include "audio/analysis/transcript.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/file_window.h"
#include "neural/transcript/transcript_job.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/paint/widgets/control_views.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/menus/menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace viewmsg;
using transcript::LSndTranscriptDlgData;

// Kept outside the fixture because the download callback is a plain function without access to it.
// SetUp resets all three, as they outlast a single test.
std::vector<std::string> gAlerts;
int gDownloadResult = 0;
int gDownloads = 0;

int ScriptedDownload(LTaskContext*)
{
    ++gDownloads;
    return gDownloadResult;
}

// Says one word, then listens until stopped: a job that stays running.
class EndlessSpeechModel : public LNeuralSpeechModel
{
public:
    using LNeuralSpeechModel::LNeuralSpeechModel;
    // Runs as the job's recogniser: it adds one segment over the six letters of the text, tells
    // the listener if there is one, and then blocks until the task is cancelled. A job using it
    // therefore stays running until somebody stops it, and a test must make sure that happens.
    int Recognize(LTaskContext* task) override
    {
        text.Append("spoken");
        AppendSegment(0, 6, 100, 400);
        if (listener)
            listener->OnTextDecoded();
        task->WaitForCancel();
        return 1;
    }
};

class EndlessJob : public LSndTranscriptDlgData
{
public:
    using LSndTranscriptDlgData::LSndTranscriptDlgData;

protected:
    // Replaces just the recogniser, so the rest of the job, with its progress, notices and
    // stopping, is the real code.
    std::unique_ptr<LSpeechRecognizer> CreateRecognizer(const LSoundSource& audio) override
    {
        return std::make_unique<EndlessSpeechModel>(audio);
    }
};

// The real editor whose new transcripts come from the scripted recogniser.
class ScriptedEditor : public KRTranscriptEditor
{
protected:
    // The audio source is built from the document's cut list, so the scripted job gets the same
    // audio that the editor was asked to transcribe.
    std::unique_ptr<LSndTranscriptDlgData> MakeTranscriptData(const LCutListAudio& cut) override
    {
        LSoundSource source;
        CreateCutListSource(source, cut);
        return std::make_unique<EndlessJob>(source);
    }
};

// The main window, recording the messages it receives.
class RecordingMainWindow : public MainDialog
{
public:
    // A code is noted before it is passed on, so the list keeps the order of arrival even if
    // handling one message causes another. Passing it on keeps the main window's real reaction,
    // which the delete and undo tests depend on.
    void OnEvent(int32_t code, int64_t p1, int64_t p2) override
    {
        if (code >= 350 && code <= 358)
            events.push_back(code);
        MainDialog::OnEvent(code, p1, p2);
    }
    std::vector<int32_t> events;
};

class TranscriptEditor : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // These live outside the fixture and would carry the results of the previous test into
        // this one.
        gAlerts.clear();
        gDownloadResult = 0;
        gDownloads = 0;
        // Answers every alert at once with its first button, so that no box waits for a user, and
        // keeps both texts joined by a bar for comparison.
        platform::SetAlertPresenter([](platform::Alert& alert) {
            gAlerts.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        // The scripted download must be in place before a test opens the editor, which runs it.
        LSpeechEngines engines;
        engines.downloadComponents = &ScriptedDownload;
        SetSpeechEngines(engines);
        const std::string cache = folder_ + "/cache/sounds";
        // The folder is made before it is named as the cache. It lies in the sandbox, so stored
        // transcripts do not reach other tests.
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
        // As the main window's own creation does: its messages reach it.
        RegisterWindowEventHandler(&window_, &window_);
    }
    void TearDown() override
    {
        // The editor goes first, while the main window it sends messages to still exists and is
        // registered. The window is then unregistered before it is destroyed.
        window_.toolEventsFacet.transcriptDialog.reset();
        UnregisterWindowEventHandler(&window_);
        window_.DestroyWindow();
        // Runs what is still queued now, so that late notices are not delivered during the next
        // test.
        while (platform::RunLoop::Step(false)) {
        }
        SetSpeechEngines(LSpeechEngines{});
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        ShellSandbox::TearDown();
    }
    KRFileWindow* Open(const std::string& name, double seconds)
    {
        // The checks here are expectations because gtest's assertions need a function returning
        // void. A failure therefore still reaches the return, and callers assert the window they
        // get.
        const std::string path = folder_ + "/" + name;
        EXPECT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + path + "' synth " + std::to_string(seconds) +
                          " sine 440 2>/dev/null")
                             .c_str()),
                  0)
            << "sox is missing";
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        return window_.Documents().GetActiveFileWindow();
    }
    // The speech analyzer's finished words: text, start and length in frames.
    static void StoreWords(KRFileWindow* window, const std::vector<std::tuple<const char*, int64_t, int64_t>>& words)
    {
        // A failed assertion ends this helper but not the test that called it, whose own checks on
        // the page then fail.
        const LCutListAudio* cut = GetDocumentCutList(window->Document());
        ASSERT_TRUE(cut && !cut->GetSegments().empty());
        // The id of the first segment is the key under which both the words and the finished mark
        // are stored.
        const uint16_t id = cut->GetSegments().front().id;
        TranscriptWordList list;
        for (const auto& [text, start, length] : words) {
            auto* w = new TranscriptWord;
            w->text.Assign(text);
            w->start = start;
            w->length = length;
            InsertTranscriptWord(&list, w);
        }
        ASSERT_TRUE(AppendTranscriptBatch(id, list));
        ASSERT_TRUE(WriteTranscriptFinished(id));
    }
    KRTranscriptEditor* Editor()
    {
        // Gives null when there is no dialog or when it is of another class, so a test can tell
        // the real editor from a replacement.
        return dynamic_cast<KRTranscriptEditor*>(window_.toolEventsFacet.transcriptDialog.get());
    }
    LView* Child(int32_t id)
    {
        // Searches the direct children by id and gives null when none matches. Enabled and Caption
        // use the result unchecked, so they may be asked only for views that exist.
        for (LView* v : Editor()->HostedView()->Children())
            if (v->id == id)
                return v;
        return nullptr;
    }
    bool Enabled(int32_t id)
    {
        uint8_t on = 0;
        // The view answers by writing through the address carried in the message, which is why it
        // is passed as an integer together with its size.
        LTypedValue m(kGetEnabled, uint64_t(reinterpret_cast<uintptr_t>(&on)), 1);
        Child(id)->HandleEvent(m);
        return on != 0;
    }
    std::string Caption(int32_t id)
    {
        // Starts zeroed, so a view that writes nothing gives an empty caption.
        char text[260] = {};
        LTypedValue m(kGetCaption, uint64_t(reinterpret_cast<uintptr_t>(text)), sizeof text);
        Child(id)->HandleEvent(m);
        return text;
    }
    std::vector<std::string> Words()
    {
        // Reads the words from the current version of the transcript and not from the page, so a
        // test can check the data and the blocks separately. An entry reads like "two@2000-4000",
        // in milliseconds.
        std::vector<std::string> out;
        for (const auto& w : Editor()->CurrentData()->Versions().CurrentWords())
            out.push_back(w.text + "@" + std::to_string(w.start) + "-" + std::to_string(w.end));
        return out;
    }
    void PageInput(uint32_t code, float x, float y)
    {
        // Goes straight to the page in its own coordinates, so block bounds can be used without
        // adding the container's position. Fractions of a pixel are cut off.
        LTypedValue m = LTypedValue::Point(code, int32_t(x), int32_t(y));
        Editor()->Page()->OnInput(m);
    }
    void ClickBlock(int i)
    {
        LSndTranscriptDlgBlock* b = Editor()->Page()->BlockAt(i);
        ASSERT_TRUE(b);
        const LViewBox r = b->GetBounds();
        const float x = (r.x1 + r.x2) / 2, y = (r.y1 + r.y2) / 2;
        // The pointer is moved onto the block before the press, as a real mouse would do.
        PageInput(kMouseMove, x, y);
        PageInput(kLButtonDown, x, y);
        PageInput(kLButtonUp, x, y);
    }

    RecordingMainWindow window_;
};

// Five stored words, 2 s each, over a 10 s file at 44,100 Hz.
const std::vector<std::tuple<const char*, int64_t, int64_t>> kFiveWords = {
    {"one", 0, 88200},          {"two", 88200, 88200},     {"three", 176400, 88200},
    {"four", 264600, 88200},    {"five", 352800, 88200}};

TEST_F(TranscriptEditor, TheMainWindowOwnsTheEditorWithItsMessageTable)
{
    KRTranscriptEditor* editor = Editor();
    ASSERT_TRUE(editor) << "the real editor, not a stand-in";
    // The editor sends these codes in place of acting itself. Later tests see 354 for Undo, 353
    // for Redo, 350 for a delete and 351 for a selection. An entry of -1 stands for no message,
    // and the last three belong to the tools.
    const int32_t ids[10] = {354, 353, 355, -1, 350, 351, 352, 356, 357, 358};
    EXPECT_EQ(std::vector<int32_t>(editor->messages, editor->messages + 10), std::vector<int32_t>(ids, ids + 10));
    EXPECT_EQ(editor->pendingOperation, 0);
    EXPECT_FALSE(editor->HasPage());
    EXPECT_EQ(editor->CurrentData(), nullptr);
}

TEST_F(TranscriptEditor, OpeningBuildsTheViewsAndShowsAStoredTranscript)
{
    KRFileWindow* window = Open("ten.wav", 10);
    ASSERT_TRUE(window);
    // The words must be stored before the command opens the editor, which otherwise would have no
    // finished transcript to show.
    StoreWords(window, kFiveWords);
    window_.OnCommand(7025, 0);
    KRTranscriptEditor* editor = Editor();
    ASSERT_TRUE(editor->IsShown());
    EXPECT_EQ(gDownloads, 2) << "the command's download and the editor's own";
    ASSERT_TRUE(editor->HasPage());
    // The casts give the whole braced list one type, without which the loop could not deduce it.
    for (int32_t id : {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1009, int32_t(kCmdCancel), int32_t(kCmdHelp)})
        EXPECT_TRUE(Child(id)) << id;
    EXPECT_EQ(Caption(kCmdCancel), "Close");
    EXPECT_EQ(Caption(kCmdHelp), "Help");
    EXPECT_EQ(Caption(1009), "More Tools \u25BC");
    EXPECT_STREQ(editor->CaptionText(), "Cut and edit your track from the transcript below");
    EXPECT_EQ(Caption(1006), editor->CaptionText());

    // Tool tips with the shortcut texts, the icon colour.
    char undoKey[kMenuTitleSize] = {}, redoKey[kMenuTitleSize] = {};
    // The key texts come from the toolkit's own formatter, so the expected tips follow its
    // spelling on the platform in use.
    FormatShortcutText(LKey::Raw(0x0001005A), undoKey);
    FormatShortcutText(LKey::Raw(0x0003005A), redoKey);
    auto* undo = dynamic_cast<LSndTranscriptDlgIconButton*>(Child(1003));
    auto* redo = dynamic_cast<LSndTranscriptDlgIconButton*>(Child(1004));
    ASSERT_TRUE(undo && redo);
    char tip[260] = {};
    // One message serves both buttons: the second answer overwrites the first in the same buffer.
    LTypedValue getTip(kGetToolTipText, uint64_t(reinterpret_cast<uintptr_t>(tip)), sizeof tip);
    undo->HandleEvent(getTip);
    EXPECT_EQ(std::string(tip), std::string("Undo the last action (") + undoKey + ")");
    redo->HandleEvent(getTip);
    EXPECT_EQ(std::string(tip), std::string("Redo the last action (") + redoKey + ")");
    // Colour channels have 16 bits with the 8-bit value in the upper byte, so 0x37 appears as
    // 0x3700.
    EXPECT_EQ(undo->background.rgb.red, 0x3700);
    EXPECT_EQ(undo->background.rgb.green, 0x3800);
    EXPECT_EQ(undo->background.rgb.blue, 0x4000);
    // Passes with the expected icon as well as when no usable icon could be loaded.
    EXPECT_EQ(undo->normal.resourceId == 313 || !undo->normal.Usable(), true);

    // The caption's font: 1.1 times the label's, bold.
    auto* caption = dynamic_cast<LViewLabel*>(Child(1006));
    ASSERT_TRUE(caption);
    // A temporary label supplies the default font to compare with. It is removed again before the
    // layout is checked, and its pointer is not used after that.
    auto* plain = editor->HostedView()->AddLabelView(4242, {});
    EXPECT_FLOAT_EQ(caption->font.size, plain->font.size * 1.1f);
    EXPECT_EQ(plain->font.style & 1, 0);
    editor->HostedView()->RemoveChild(plain->handle);
    EXPECT_EQ(caption->font.style & 1, 1);

    // The words, one block each; the window's background.
    LSndTranscriptDlgPage* page = editor->Page();
    ASSERT_EQ(page->CountBlocks(), 5);
    // The second word starts at frame 88200, which is 2000 ms at 44,100 Hz, and the block carries
    // the converted time.
    EXPECT_EQ(page->BlockAt(1)->start, 2000);
    EXPECT_EQ(page->BlockAt(1)->end, 4000);
    EXPECT_EQ(editor->HostedView()->background.rgb.red, 0x2700);
    EXPECT_EQ(editor->HostedView()->background.rgb.blue, 0x2E00);
    EXPECT_FALSE(editor->CurrentData()->IsRunning()) << "a stored transcript is not recognised again";
    // A freshly opened transcript has a single version, so there is nothing to step back or
    // forward to.
    EXPECT_FALSE(Enabled(1003));
    EXPECT_FALSE(Enabled(1004));
    EXPECT_TRUE(Enabled(1009));

    // The layout: Help rightmost in the bottom row, Close left of it, the header's buttons from the right.
    LViewWindow* v = editor->HostedView();
    const float W = v->bounds.Width(), H = v->bounds.Height();
    // The two lengths are converted as one sum, since converting them separately could round
    // differently. Help begins one such step from the right edge and Close two.
    const float step = float(v->UnitsToPixelsX(13.5f + 2.0f));
    EXPECT_FLOAT_EQ(Child(kCmdHelp)->bounds.x1, W - step);
    EXPECT_FLOAT_EQ(Child(kCmdCancel)->bounds.x1, W - 2 * step);
    EXPECT_FLOAT_EQ(Child(kCmdHelp)->bounds.y1, H - float(v->UnitsToPixelsY(2.2f)));
    EXPECT_FLOAT_EQ(Child(1005)->bounds.x2, W - float(v->UnitsToPixelsX(2.0f)));
    EXPECT_LT(Child(1004)->bounds.x2, Child(1005)->bounds.x1);
    EXPECT_LT(Child(1009)->bounds.x2, Child(1003)->bounds.x1);
    // The caption fills what the buttons leave free and stops half a unit before More Tools.
    EXPECT_FLOAT_EQ(Child(1006)->bounds.x2, Child(1009)->bounds.x1 - float(v->UnitsToPixelsX(0.5f)));
    EXPECT_FLOAT_EQ(Child(1000)->bounds.y1, float(v->UnitsToPixelsY(2.0f)));
    // The view with id 1000 ends exactly where 1002 begins, so no strip of the window shows
    // between them.
    EXPECT_FLOAT_EQ(Child(1000)->bounds.y2, Child(1002)->bounds.y1);
}

TEST_F(TranscriptEditor, WithoutToolsThereIsNoMoreToolsButtonAndTheCaptionReachesUndo)
{
    KRFileWindow* window = Open("ten.wav", 10);
    ASSERT_TRUE(window);
    StoreWords(window, kFiveWords);
    KRTranscriptEditor* editor = Editor();
    // The last three entries are the tools' messages. They are cleared before the command, because
    // the views are built when the editor opens.
    editor->messages[7] = editor->messages[8] = editor->messages[9] = -1;
    window_.OnCommand(7025, 0);
    ASSERT_TRUE(editor->HasPage());
    EXPECT_FALSE(Child(1009));
    const float g = float(editor->HostedView()->UnitsToPixelsX(0.5f));
    // The same half unit is now kept to the Undo button, so the room of the missing button goes to
    // the caption.
    EXPECT_FLOAT_EQ(Child(1006)->bounds.x2, Child(1003)->bounds.x1 - g);
}

// Components that cannot be installed leave the transcript to the job's
// system engine, without a box; only a cancel ends the editor.
TEST_F(TranscriptEditor, AFailedDownloadGoesOnAndACancelEndsTheEditor)
{
    // A result of 2 is a failed download and 1 a cancelled one. The success result 0 is what the
    // other tests use.
    const struct
    {
        int download;
        bool shown;
    } cases[] = {{2, true}, {1, false}};
    for (const auto& c : cases) {
        KRFileWindow* window = Open("ten.wav", 10);
        ASSERT_TRUE(window);
        // Replaces the main window's own editor, so that transcribing starts the endless scripted
        // job and no real engine.
        window_.toolEventsFacet.transcriptDialog = std::make_unique<ScriptedEditor>();
        KRTranscriptEditor* editor = Editor();
        // Here the editor is shown directly and not by the command, so the test itself has to
        // choose the file's transcript first.
        editor->SelectTranscriptData(window);
        ASSERT_TRUE(editor->CurrentData());
        gAlerts.clear();
        gDownloadResult = c.download;
        ShowTranscriptEditor(editor, window_.view.get());
        EXPECT_EQ(gAlerts, std::vector<std::string>{}) << c.download;
        EXPECT_EQ(editor->IsShown(), c.shown) << c.download;
        EXPECT_EQ(editor->HasPage(), c.shown) << c.download;
        // The job starts only after the download has let the editor go on: a cancel leaves the
        // data selected but not running.
        EXPECT_EQ(editor->CurrentData()->IsRunning(), c.shown) << c.download;
        if (c.shown)
            EXPECT_EQ(editor->endCode, 0u) << c.download;
        else
            EXPECT_EQ(editor->endCode, uint32_t(kCmdCancel)) << c.download;
        // The host is closed before the editor is deleted, and the next case starts with a new
        // editor and a newly opened file.
        editor->CloseHost();
        window_.toolEventsFacet.transcriptDialog.reset();
    }
}

TEST_F(TranscriptEditor, WhileTranscribingEditsWaitButSelectionPasses)
{
    KRFileWindow* window = Open("three.wav", 3);
    ASSERT_TRUE(window);
    // Nothing is stored for this file, so showing the editor starts the scripted job, which stays
    // running for the whole test.
    window_.toolEventsFacet.transcriptDialog = std::make_unique<ScriptedEditor>();
    KRTranscriptEditor* editor = Editor();
    editor->SelectTranscriptData(window);
    ShowTranscriptEditor(editor, window_.view.get());
    ASSERT_TRUE(editor->HasPage());
    LSndTranscriptDlgData* job = editor->CurrentData();
    ASSERT_TRUE(job && job->IsRunning());
    EXPECT_EQ(job->Priority(), 20);

    // Progress as the caption shows it: clamped to 1..99.
    const struct
    {
        double fraction;
        const char* caption;
    } progress[] = {{0.0, "Generating Transcript... (1%)"},
                    {0.425, "Generating Transcript... (42%)"},
                    {1.0, "Generating Transcript... (99%)"}};
    for (const auto& p : progress) {
        // 0 is raised to 1 and 1.0 lowered to 99, while 0.425 shows as 42 without its half.
        job->SetProgress(p.fraction);
        // Called directly, so the caption is brought up to date without waiting for the run loop.
        editor->Update();
        EXPECT_STREQ(editor->CaptionText(), p.caption);
    }
    EXPECT_FALSE(Enabled(1009)) << "no tools while the job runs";

    // The word arrives through the job's notice.
    for (int i = 0; i < 200 && editor->Page()->CountBlocks() == 0; ++i)
        platform::RunLoop::Step(true);
    ASSERT_EQ(editor->Page()->CountBlocks(), 1);

    // The alert gives the plain percentage, without the caption's clamp: 1.234 becomes 123%.
    job->SetProgress(1.234);
    ClickBlock(0);
    LTypedValue del(kKeyDown, 0x75000000, 0);
    editor->Page()->OnInput(del);
    // The click has selected the block and sent 351, and the delete's 350 is missing because the
    // job still runs.
    EXPECT_EQ(window_.events, std::vector<int32_t>{351}) << "the selection passes, the delete waits";
    EXPECT_EQ(gAlerts, std::vector<std::string>{"Transcript Edit|Editing is not allowed while transcription is "
                                                "still on-going (123% done). Please be patient."});
    // The refused delete leaves no operation behind that could be carried out once the job is
    // done.
    EXPECT_EQ(editor->pendingOperation, 0);
}

TEST_F(TranscriptEditor, DeletingTwoWordsCutsTheirAudioAndUndoBringsThemBack)
{
    KRFileWindow* window = Open("ten.wav", 10);
    ASSERT_TRUE(window);
    StoreWords(window, kFiveWords);
    window_.OnCommand(7025, 0);
    KRTranscriptEditor* editor = Editor();
    ASSERT_TRUE(editor->HasPage());
    const LSoundTime before = window->Document()->sound.GetLength();
    // 10 s at 44,100 frames each, the base for the lengths checked below.
    ASSERT_EQ(before, 441000);
    ASSERT_EQ(editor->Page()->CountBlocks(), 5);

    // Shift held from the second word over to the third.
    {
        LSndTranscriptDlgPage* page = editor->Page();
        // The bounds are taken before any input, so the points of the drag do not depend on what
        // selecting changes on the page.
        const LViewBox a = page->BlockAt(1)->GetBounds(), b = page->BlockAt(2)->GetBounds();
        // Shift is set before the press and cleared after the release, so that the whole drag sees
        // it and the following Delete does not.
        platform::headless::FlagsChanged(platform::kFlagShift);
        PageInput(kMouseMove, (a.x1 + a.x2) / 2, (a.y1 + a.y2) / 2);
        PageInput(kLButtonDown, (a.x1 + a.x2) / 2, (a.y1 + a.y2) / 2);
        PageInput(kMouseMove, (b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
        PageInput(kLButtonUp, (b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
        platform::headless::FlagsChanged(0);
    }
    int64_t s = 0, e = 0;
    ASSERT_TRUE(editor->SelectionTimes(&s, &e));
    // From the start of the second word to the end of the third, in milliseconds.
    EXPECT_EQ(s, 2000);
    EXPECT_EQ(e, 6000);
    // Drops the selection messages, so that the delete has to account for all that follows.
    window_.events.clear();
    LTypedValue del(kKeyDown, 0x75000000, 0);
    editor->Page()->OnInput(del);

    // The delete is finished when OnInput returns, so the checks follow without stepping the run
    // loop.
    EXPECT_EQ(window_.events, std::vector<int32_t>{350});
    EXPECT_EQ(window->Document()->sound.GetLength(), before - 176400) << "4 s of audio fewer";
    // The words behind the cut move forward by the 4000 ms removed: "four" goes from 6000-8000 to
    // 2000-4000. The times therefore keep matching the shortened audio.
    EXPECT_EQ(Words(), (std::vector<std::string>{"one@0-2000", "four@2000-4000", "five@4000-6000"}));
    EXPECT_EQ(editor->Page()->CountBlocks(), 3);
    EXPECT_EQ(editor->pendingOperation, 0);
    // The delete added a version, so there is one to go back to and none ahead.
    EXPECT_TRUE(Enabled(1003));
    EXPECT_FALSE(Enabled(1004));

    // Undo from the editor's button: the audio and both words come back.
    window_.events.clear();
    // 1003 is the id of the Undo button, so this takes the way of a click on it.
    editor->OnCommand(1003, 0);
    EXPECT_EQ(window_.events, std::vector<int32_t>{354});
    EXPECT_EQ(window->Document()->sound.GetLength(), before);
    // The later words are moved back to their old times, as well as the two deleted ones
    // returning.
    EXPECT_EQ(Words(), (std::vector<std::string>{"one@0-2000", "two@2000-4000", "three@4000-6000",
                                                 "four@6000-8000", "five@8000-10000"}));
    EXPECT_EQ(editor->Page()->CountBlocks(), 5);
    EXPECT_FALSE(Enabled(1003)) << "at the oldest version";
    EXPECT_TRUE(Enabled(1004));
    // Undo at the oldest does nothing.
    window_.events.clear();
    editor->Undo();
    // No message goes out at the oldest version, so the main window does not undo a step of the
    // document that the transcript has no part in.
    EXPECT_TRUE(window_.events.empty());

    // The main window's Redo goes through the editor while it shows this file.
    window_.OnCommand(9402, 0);
    // The command reaches the window as the editor's own redo message, so the words and the audio
    // step forward together.
    EXPECT_EQ(window_.events, std::vector<int32_t>{353});
    EXPECT_EQ(window->Document()->sound.GetLength(), before - 176400);
    EXPECT_EQ(Words().size(), 3u);
    // Command+Z in the page undoes again.
    window_.events.clear();
    // The same 354 as from the button: the page hands the shortcut on to the editor.
    LTypedValue undoKey(kKeyDown, kLKeyCommand | 'Z', 0);
    editor->Page()->OnInput(undoKey);
    EXPECT_EQ(window_.events, std::vector<int32_t>{354});
    EXPECT_EQ(window->Document()->sound.GetLength(), before);
}

TEST_F(TranscriptEditor, TheEditorsEndStopsEveryJob)
{
    KRFileWindow* window = Open("three.wav", 3);
    ASSERT_TRUE(window);
    window_.toolEventsFacet.transcriptDialog = std::make_unique<ScriptedEditor>();
    KRTranscriptEditor* editor = Editor();
    editor->SelectTranscriptData(window);
    ShowTranscriptEditor(editor, window_.view.get());
    // The pointer stays valid over StopAll, which keeps the data, but must not be used after
    // DeleteAll.
    LSndTranscriptDlgData* job = editor->CurrentData();
    ASSERT_TRUE(job && job->IsRunning());
    editor->StopAll();
    // The job has ended by the time StopAll returns. The scripted recogniser leaves its wait only
    // on a cancel, so this also shows that the cancel reached it.
    EXPECT_FALSE(job->IsRunning());
    EXPECT_EQ(editor->CountTranscripts(), 1) << "stopped, still kept";
    editor->DeleteAll();
    EXPECT_EQ(editor->CountTranscripts(), 0);
    // Deleting also clears the current transcript, so the editor does not point to data that is
    // gone.
    EXPECT_EQ(editor->CurrentData(), nullptr);
}

} // namespace
