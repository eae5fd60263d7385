// The transcript editor's window side over a stand-in view: which transcript
// becomes current for a file window (stored words when the file is
// unchanged, a recognition at 20 for the one in view and 4 for the one it
// replaced, recognition only while the editor is shown), the floating host
// window, command 7025 and the view's placement helpers.

#include "app/mainwindow/editing/transcript_editor_host.h"
#include "app/mainwindow/editing/transcript_layout.h"
#include "app/mainwindow/main_dialog.h"

#include "audio/analysis/transcript.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/file_window.h"
#include "neural/transcript/transcript_job.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "run_loop_wait.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/paint/dialogs/popup_menu.h"
#include "toolkit/paint/views/view_window.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using transcript::LSndTranscriptDlgData;

// Says one word, then listens until it is stopped: a job that stays running.
class EndlessSpeechModel : public LNeuralSpeechModel
{
public:
    using LNeuralSpeechModel::LNeuralSpeechModel;
    // Runs on the job's side: text and one segment are put in place before the listener is told,
    // so a listener that reads them at once finds both. The 0 and 6 span the six letters of
    // "spoken".
    int Recognize(LTaskContext* task) override
    {
        text.Append("spoken");
        AppendSegment(0, 6, 100, 400);
        if (listener)
            listener->OnTextDecoded();
        // Blocking here keeps IsRunning() true until the job is cancelled, so the tests can read
        // priorities and running states without racing against a recognition that ends by itself.
        task->WaitForCancel();
        return 1;
    }
};

// Replaces just the recognizer, so starting, stopping and priorities are still those of the real
// transcript job.
class EndlessJob : public LSndTranscriptDlgData
{
public:
    using LSndTranscriptDlgData::LSndTranscriptDlgData;

protected:
    std::unique_ptr<LSpeechRecognizer> CreateRecognizer(const LSoundSource& audio) override
    {
        return std::make_unique<EndlessSpeechModel>(audio);
    }
};

// The view the host shows: records the input and help it is given.
class RecordingView : public LViewWindow
{
public:
    uint32_t OnInput(LTypedValue& m) override
    {
        // The value is kept whole, modifier bits included, because the host test compares a key
        // that carries kLKeyCommand.
        if (m.code == viewmsg::kChar)
            chars.push_back(uint32_t(m.value));
        return LViewWindow::OnInput(m);
    }
    void ShowHelp() override { ++helps; }
    std::vector<uint32_t> chars;
    int helps = 0;
};

// Counts what the host window and the transcript selection ask of an editor. It has no file window
// of its own; the tests pass one to SelectTranscriptData instead.
class StandInEditor : public KRTranscriptDlg
{
public:
    // The host has to be closed here, in the body: `view` is still alive at this point and
    // OnHostDetached still reaches this class. In the base destructor both would be gone.
    ~StandInEditor() override { CloseHost(); }
    bool SelectionTimes(int64_t*, int64_t*) override { return false; }
    int64_t CursorTime() override { return 0; }
    int64_t DropTime() override { return 0; }
    void RefreshView() override { ++refreshes; }
    KRFileWindow* FileWindow() override { return nullptr; }
    LViewWindow* HostedView() override { return &view; }
    void OnHostAttached() override { ++attached; }
    void OnHostDetached() override { ++detached; }
    bool IsBusy() override { return busy; }
    void OnHostCommand(int32_t id, int64_t) override { commands.push_back(id); }

    RecordingView view;
    int refreshes = 0, attached = 0, detached = 0, made = 0;
    bool busy = false;
    std::vector<int32_t> commands;

protected:
    // Called when a file window has no transcript yet, so `made` tells a new transcript from one
    // that was found again. The sound comes from the document's cut list.
    std::unique_ptr<LSndTranscriptDlgData> MakeTranscriptData(const LCutListAudio& cut) override
    {
        ++made;
        LSoundSource source;
        CreateCutListSource(source, cut);
        return std::make_unique<EndlessJob>(source);
    }
};

class TranscriptWindow : public MainDialog
{
public:
    // The body runs after dialogs_ has been constructed, so the facet is given a finished object.
    TranscriptWindow() { speechFacet.SetDialogs(&dialogs_); }
    int downloads = 0;
    // What the next download reports. The 7025 test uses 1 for a cancelled download and 2 for
    // components that cannot be installed.
    int downloadResult = 0;

private:
    // The components' download answers at once with the result set here.
    class SpeechDialogs : public ShownSpeechDialogs
    {
    public:
        explicit SpeechDialogs(TranscriptWindow& owner) : ShownSpeechDialogs(owner), owner_(owner) {}
        int DownloadSpeechComponentsWithProgress() override
        {
            ++owner_.downloads;
            return owner_.downloadResult;
        }

    private:
        TranscriptWindow& owner_;
    };
    SpeechDialogs dialogs_{*this};
};

class TranscriptEditorHost : public ShellSandbox
{
protected:
    // Screens, alert answers and the cache folder are set before the window is created and a file
    // is opened. The presenter presses the first button of an alert at once, so no test waits for
    // a user.
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
    }
    void TearDown() override
    {
        // The editor goes first, which closes its host window while the main window still exists.
        // The loop then runs whatever was posted until nothing is left, with window_ and the alert
        // presenter still in place for late work.
        window_.toolEventsFacet.transcriptDialog.reset();
        window_.DestroyWindow();
        while (platform::RunLoop::Step(false)) {
        }
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        ShellSandbox::TearDown();
    }
    // 3 s of a 44,100 Hz mono tone.
    KRFileWindow* Open(const std::string& name)
    {
        const std::string path = folder_ + "/" + name;
        // Three seconds at 44,100 Hz give 132,300 frames, the length behind the 3,000 ms end in
        // the stored-words test. A failure is reported here but does not stop the helper; callers
        // check the returned window.
        EXPECT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + path + "' synth 3 sine 440 2>/dev/null").c_str()), 0)
            << "sox is missing";
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        return window_.Documents().GetActiveFileWindow();
    }
    // The analyzer's finished words for the window's sound.
    static void StoreWords(KRFileWindow* window, const std::vector<std::tuple<const char*, int64_t, int64_t>>& words)
    {
        // Words are filed under the sound id of the first cut-list segment, which suits a freshly
        // opened file. Start and length are in frames of the sound, not in milliseconds. A failed
        // ASSERT leaves this helper only; the calling test goes on.
        const LCutListAudio* cut = GetDocumentCutList(window->Document());
        ASSERT_TRUE(cut && !cut->GetSegments().empty());
        const uint16_t id = cut->GetSegments().front().id;
        TranscriptWordList list;
        for (const auto& [text, start, length] : words) {
            auto* w = new TranscriptWord;
            w->text.Assign(text);
            w->start = start;
            w->length = length;
            InsertTranscriptWord(&list, w);
        }
        // The words are appended before the transcript is marked finished, both under the same id.
        ASSERT_TRUE(AppendTranscriptBatch(id, list));
        ASSERT_TRUE(WriteTranscriptFinished(id));
    }
    // The main window owns the editor; the raw pointer is good until transcriptDialog is reset or
    // replaced. An editor attached earlier is destroyed by the assignment.
    StandInEditor* Attach()
    {
        auto editor = std::make_unique<StandInEditor>();
        StandInEditor* raw = editor.get();
        window_.toolEventsFacet.transcriptDialog = std::move(editor);
        return raw;
    }
    // Copies the words of the current version into plain tuples of text, start and end in
    // milliseconds, so a whole transcript can be compared in one expectation.
    static std::vector<std::tuple<std::string, int64_t, int64_t>> Words(LSndTranscriptDlgData* data)
    {
        std::vector<std::tuple<std::string, int64_t, int64_t>> out;
        for (const auto& w : data->Versions().CurrentWords())
            out.emplace_back(w.text, w.start, w.end);
        return out;
    }

    TranscriptWindow window_;
};

TEST_F(TranscriptEditorHost, AnUnchangedFileLoadsTheAnalyzersWordsWithoutRecognising)
{
    KRFileWindow* window = Open("stored.wav");
    ASSERT_TRUE(window);
    StoreWords(window, {{"hello", 66150, 22050}});
    StandInEditor* editor = Attach();

    // Selected while the editor is still closed: loading stored words does not depend on the
    // window being shown.
    editor->SelectTranscriptData(window);
    LSndTranscriptDlgData* data = editor->CurrentData();
    ASSERT_TRUE(data);
    // 66,150 frames at 44,100 Hz is 1,500 ms, 22,050 more 2,000; the lead-in
    // and the tail to 3 s are pauses of 500 ms or more.
    EXPECT_EQ(Words(data), (std::vector<std::tuple<std::string, int64_t, int64_t>>{
                               {"(Silence)", 0, 1500}, {"hello", 1500, 2000}, {"(Silence)", 2000, 3000}}));
    EXPECT_FALSE(data->IsRunning());
    ASSERT_TRUE(editor->document);
    EXPECT_EQ(editor->document->Job(), data);

    // Shown now: a loaded transcript is not recognised again.
    ShowTranscriptEditor(editor, window_.view.get());
    ASSERT_TRUE(editor->IsShown());
    editor->SelectTranscriptData(window);
    // Selecting the same file window a second time finds its transcript, so neither the count nor
    // `made` goes past 1.
    EXPECT_EQ(editor->CountTranscripts(), 1);
    EXPECT_EQ(editor->made, 1);
    EXPECT_FALSE(data->IsRunning());
}

TEST_F(TranscriptEditorHost, TheTranscriptInViewRunsFirstAndOnlyWhileShown)
{
    KRFileWindow* a = Open("a.wav");
    KRFileWindow* b = Open("b.wav");
    ASSERT_TRUE(a && b);
    StoreWords(a, {{"stale", 0, 4410}});
    a->Document()->modified = 1; // the stored words describe the file as it was
    StandInEditor* editor = Attach();

    editor->SelectTranscriptData(a);
    LSndTranscriptDlgData* first = editor->CurrentData();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Versions().CountCurrentWords(), 0u) << "a changed file's stored words are not used";
    EXPECT_FALSE(first->IsRunning()) << "nothing is recognised while the editor is closed";

    ShowTranscriptEditor(editor, window_.view.get());
    ASSERT_TRUE(editor->IsShown());
    EXPECT_TRUE(first->IsRunning()) << "the waiting transcript starts with the window";
    EXPECT_EQ(first->Priority(), 20);

    editor->SelectTranscriptData(b);
    LSndTranscriptDlgData* second = editor->CurrentData();
    ASSERT_NE(second, first);
    EXPECT_TRUE(second->IsRunning());
    EXPECT_EQ(second->Priority(), 20);
    EXPECT_EQ(first->Priority(), 4);
    // The scheduler's own value is compared only when the test runs at nice 0. Started at another
    // level, the thread's value might not be 4, so only the job's stored priority is checked then.
    if (getpriority(PRIO_PROCESS, 0) == 0) {
        EXPECT_EQ(GetThreadPriority(first->ThreadId()), 4) << "the scheduler lowered it too";
    }
    // Taken as a baseline, so the checks below count only the refreshes of the selections that
    // follow.
    const int refreshes = editor->refreshes;

    // Back to the first: found again, raised, the other lowered.
    editor->SelectTranscriptData(a);
    // The same pointer, with `made` still 2 after three selections, shows that the running job was
    // reused and not started over.
    EXPECT_EQ(editor->CurrentData(), first);
    EXPECT_EQ(editor->CountTranscripts(), 2);
    EXPECT_EQ(editor->made, 2);
    EXPECT_EQ(first->Priority(), 20);
    EXPECT_EQ(second->Priority(), 4);
    EXPECT_EQ(editor->refreshes, refreshes + 1);
    // The current one again changes nothing.
    editor->SelectTranscriptData(a);
    EXPECT_EQ(second->Priority(), 4);
    EXPECT_EQ(editor->refreshes, refreshes + 1);

    // A closed file window's transcript goes with it.
    editor->ForgetWindow(a);
    EXPECT_EQ(editor->CountTranscripts(), 1);
    EXPECT_EQ(editor->CurrentData(), nullptr);
    EXPECT_FALSE(editor->document);
}

TEST_F(TranscriptEditorHost, TheHostWindowCarriesTheViewAndForwardsItsLife)
{
    StandInEditor* editor = Attach();
    // A placement stored earlier could replace the default size checked below, so the section is
    // removed before the window is made.
    DeleteSettingsSection(kSettingsCurrentUser, "TranscriptDialog");
    ShowTranscriptEditor(editor, window_.view.get());
    ASSERT_TRUE(editor->IsShown());
    auto* host = dynamic_cast<KRTranscriptHostWindow*>(editor->host.get());
    ASSERT_TRUE(host);
    EXPECT_STREQ(host->section, "TranscriptDialog");
    int width = 0, height = 0;
    host->GetFrameSize(&width, &height);
    // Default and minimum sizes are counted in characters, 100 x 40 and 80 x 20, then rounded to
    // the nearest pixel. A character width of 7.336 would give 733.6 and so 734.
    EXPECT_EQ(width, int(host->charWidthPixels * 100 + 0.5f));
    EXPECT_EQ(height, int(host->charHeightPixels * 40 + 0.5f));
    EXPECT_EQ(host->minClientWidth, int(host->charWidthPixels * 80 + 0.5f));
    EXPECT_EQ(host->minClientHeight, int(host->charHeightPixels * 20 + 0.5f));
    EXPECT_EQ(editor->attached, 1);
    EXPECT_TRUE(editor->hosted);
    EXPECT_EQ(editor->view.host, host);
    // Colour parts are 16 bits wide with the 8-bit value in the high byte: 0x3700 is 0x37, or 55.
    EXPECT_EQ(editor->view.background.rgb.red, 0x3700);
    EXPECT_EQ(editor->view.background.rgb.green, 0x3800);
    EXPECT_EQ(editor->view.background.rgb.blue, 0x4000);

    // The view fills the client area, also after a resize.
    for (int w : {700, 820}) {
        // Two widths are tried, so a view that was sized just once, when it was attached, would
        // fail.
        host->OnSize(w, 500);
        EXPECT_EQ(int(editor->view.bounds.Width()), w);
        EXPECT_EQ(int(editor->view.bounds.Height()), 500);
    }
    // Keys go to the view as characters and are always taken.
    EXPECT_TRUE(host->keys.OnKeyDown(LKey::Raw(kLKeyCommand | 'c')));
    EXPECT_TRUE(host->keys.OnKeyDown(LKey::Raw('x')));
    EXPECT_EQ(editor->view.chars, (std::vector<uint32_t>{kLKeyCommand | 'c', 'x'}));
    // Commands reach the editor only while it is not busy.
    host->OnCommand(4242, 0);
    editor->busy = true;
    host->OnCommand(4243, 0);
    EXPECT_EQ(editor->commands, std::vector<int32_t>{4242});
    host->ShowHelp();
    EXPECT_EQ(editor->view.helps, 1);

    // The view is a member of the editor and outlives the host window, so closing must clear its
    // host pointer. The end code is kept in the editor and can be read after the window has
    // closed.
    editor->CloseHost();
    EXPECT_FALSE(editor->IsShown());
    EXPECT_EQ(editor->detached, 1);
    EXPECT_FALSE(editor->hosted);
    EXPECT_EQ(editor->view.host, nullptr);
    EXPECT_EQ(editor->endCode, uint32_t(kCmdCancel));
    char stored[kSettingTextSize];
    // The section was deleted at the start of the test, so a width found here was written by this
    // window.
    ReadSettingString(kSettingsCurrentUser, "TranscriptDialog", "Width", "", stored);
    EXPECT_STRNE(stored, "") << "the placement is saved when the window goes";
}

TEST_F(TranscriptEditorHost, Command7025ShowsTheActiveFilesTranscript)
{
    // Without the editor's view the command says so and opens nothing.
    ASSERT_TRUE(Open("speech.wav"));
    // The entry point is called directly here. The download count of 0 shows that the missing
    // editor is noticed before any download is offered.
    window_.toolEventsFacet.transcriptDialog.reset();
    window_.speechFacet.OpenTranscriptEditor();
    EXPECT_EQ(window_.downloads, 0);
    EXPECT_FALSE(window_.toolEventsFacet.transcriptDialog);

    StandInEditor* editor = Attach();
    // The download is asked for before a transcript is selected, so cancelling leaves no current
    // data behind.
    window_.downloadResult = 1;
    window_.OnCommand(7025, 0);
    EXPECT_EQ(window_.downloads, 1);
    EXPECT_FALSE(editor->IsShown()) << "a cancelled download ends the command quietly";
    EXPECT_EQ(editor->CurrentData(), nullptr);

    // Components that cannot be installed leave the transcript to the system engine.
    window_.downloadResult = 2;
    window_.OnCommand(7025, 0);
    ASSERT_TRUE(editor->IsShown());
    EXPECT_EQ(editor->host->title, "Transcript of speech.wav");
    ASSERT_TRUE(editor->CurrentData());
    EXPECT_TRUE(editor->CurrentData()->IsRunning());

    // Again: the open window is closed and shown anew for the same transcript.
    window_.OnEvent(834, 0, 0);
    EXPECT_TRUE(editor->IsShown());
    EXPECT_EQ(editor->detached, 1);
    EXPECT_EQ(editor->attached, 2);
    EXPECT_EQ(editor->made, 1);
}

TEST(TranscriptLayout, MenuRowsTakeTheFirstShortcutOfTheirCommand)
{
    // Command 69 has two keys and the first in the table wins: Ctrl+C, not Ctrl+K. Command 151 has
    // none and still gets its row.
    const LKeyToCommandMap keys[] = {
        {LKey::Raw(kLKeyCommand | 'C'), 69}, {LKey::Raw(kLKeyCommand | 'K'), 69}, {LKey::Raw(kLKeyCommand | 'X'), 134}};
    LMenuRecord menu;
    const struct
    {
        int32_t command;
        const char* text;
        const char* shortcut;
    } rows[] = {{69, "Copy", "Ctrl+C"}, {134, "Cut", "Ctrl+X"}, {151, "Delete", ""}};
    for (const auto& r : rows)
        ASSERT_TRUE(AddMenuItemWithShortcut(&menu, keys, 3, r.command, r.text));
    // The rows form a linked list in the order they were added; the null after the last one shows
    // that nothing extra was appended.
    const LMenuItemRecord* item = menu.first;
    for (const auto& r : rows) {
        ASSERT_TRUE(item);
        EXPECT_EQ(item->command, r.command);
        EXPECT_EQ(item->kind, kMenuItemCommand);
        EXPECT_STREQ(item->text, r.text);
        EXPECT_STREQ(item->rightText, r.shortcut);
        EXPECT_TRUE(item->enabled);
        item = item->next;
    }
    EXPECT_EQ(item, nullptr);
}

TEST(TranscriptLayout, ButtonsAreSizedAndPlacedInWholePixelsOfTheView)
{
    const struct
    {
        float charWidth, charHeight;
        // `step` is the distance between neighbouring buttons and `up` the height of their top
        // edge above the bottom. At 7 pixels a character, 109 - 95 leaves a gap of 14, two
        // characters.
        int32_t buttonWidth, buttonHeight, step, up;
    } cases[] = {
        // 13.5 x 7 = 94.5 -> 95; 1.8 x 15 = 27; 15.5 x 7 = 108.5 -> 109; 2.2 x 15 = 33
        {7.0f, 15.0f, 95, 27, 109, 33},
        // 13.5 x 8 = 108; 1.8 x 17 = 30.6 -> 31; 15.5 x 8 = 124; 2.2 x 17 = 37.4 -> 37
        {8.0f, 17.0f, 108, 31, 124, 37},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charWidth);
        // This window is not created on screen; it only supplies the character sizes that the
        // helpers read through view.host.
        LWindow owner;
        owner.charWidthPixels = c.charWidth;
        owner.charHeightPixels = c.charHeight;
        LViewWindow view;
        view.host = &owner;
        float box[4] = {0, 0, 700, 400};
        LTypedValue bounds = LTypedValue::Record(viewmsg::kSetBounds, box, sizeof box);
        // The qualified name calls that class's HandleEvent without virtual dispatch, so an
        // override further down does not see the message. It gives the view its 700 x 400 area.
        view.LViewContainerScrollable::HandleEvent(bounds);
        // Starts at 1 x 1, so the size checked below can only come from PlaceChildAtPoint.
        LView* button = view.AddLabelView(7, {0, 0, 1, 1});
        ASSERT_TRUE(button);

        ASSERT_TRUE(PlaceChildAtPoint(&view, 7, 10, 20));
        EXPECT_EQ(button->bounds.x1, 10);
        EXPECT_EQ(button->bounds.y1, 20);
        EXPECT_EQ(button->bounds.Width(), c.buttonWidth);
        EXPECT_EQ(button->bounds.Height(), c.buttonHeight);
        // No child has id 8, and the helper reports that by returning false.
        EXPECT_FALSE(PlaceChildAtPoint(&view, 8, 10, 20));

        // Buttons are numbered from the right edge, starting at 1. In the first case n = 2 gives x
        // = 700 - 218 = 482 and y = 400 - 33 = 367.
        for (int n = 1; n <= 3; ++n) {
            int32_t x = 0, y = 0;
            GetBottomRightButtonPosition(&x, &y, &view, n);
            EXPECT_EQ(x, 700 - n * c.step) << n;
            EXPECT_EQ(y, 400 - c.up) << n;
        }
        // The host was set by hand, so it is cleared by hand before the view's destructor runs.
        view.host = nullptr;
    }
}

} // namespace
