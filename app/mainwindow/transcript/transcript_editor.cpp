// The transcript editor window: building its views, following the current
// job (caption, enabled states, the page's blocks), its commands and page
// notifications turned into messages to the main window, and its layout.

#include "app/mainwindow/transcript/transcript_editor.h"

#include "app/mainwindow/editing/transcript_layout.h"
#include "app/mainwindow/transcript/transcript_buttons.h"
#include "app/mainwindow/transcript/transcript_page.h"
#include "audio/analysis/speech_engines.h"
#include "platform/ui/application.h"
#include "toolkit/paint/dialogs/popup_menu.h"
#include "toolkit/paint/dialogs/transcript_view_keys.h"
#include "toolkit/paint/views/scroll_bar.h"
#include "toolkit/paint/widgets/button_views.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/dialogs/resizable_key_window.h"
#include "toolkit/window/menus/menu.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/paint/picture_ids.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace viewmsg;
using namespace transcriptmsg;

namespace {

constexpr int kJobPriority = 20;
constexpr int32_t kUndoImage = 313;
constexpr int32_t kRedoImage = 314;
constexpr int32_t kHelpImage = 367;
static_assert(IsListedPicture(kUndoImage) && IsListedPicture(kRedoImage) && IsListedPicture(kHelpImage));
constexpr LRGBColor kIconColour{0x3700, 0x3800, 0x4000};
constexpr LRGBColor kWindowColour{0x2700, 0x2700, 0x2E00};
constexpr const char* kCaptionReady = "Cut and edit your track from the transcript below";
constexpr const char* kCaptionReadySystem =
    "Cut and edit your track from the transcript below (transcribed by the system engine)";
constexpr const char* kCaptionGenerating = "Generating Transcript...";
constexpr const char* kTitle = "Transcript Editor";

// Runs the component download on a worker behind a progress window. OnCreate reads result once
// RunWithProgress is back and takes 1 as the user's cancel. The starting value is a different one,
// so a Run that did not reach its assignment still lets the editor open.
class ComponentsDownload : public LTaskWorker
{
public:
    using LTaskWorker::LTaskWorker;
    void Run() override
    {
        SetStatusText("Downloading Components", 0);
        result = DownloadSpeechComponents(this);
    }
    // A component that cannot be had is no question for the user: the job
    // runs the system engine and the editor's banner names it. No box waits
    // over the progress window for a Continue.
    void ShowMessage(const char*) override {}
    int result = 2;
};

// Accepts a null view and answers kNotHandled, so a lookup result can be passed straight in.
// SendColour and SendText have no such test and need a real view.
uint32_t Send(LView* view, uint32_t code, uint64_t value = 0, uint64_t size = 0)
{
    if (!view)
        return kNotHandled;
    LTypedValue m(code, value, size);
    return view->HandleEvent(m);
}

uint32_t SendColour(LView* view, uint32_t code, LRGBColor colour)
{
    uint16_t rgb[3] = {colour.red, colour.green, colour.blue};
    LTypedValue m = LTypedValue::Record(code, rgb, sizeof rgb);
    return view->HandleEvent(m);
}

// The message carries the text's address, not its characters, and a size that counts the closing
// zero: "Help" goes out with size 5. The text must not be null and must live until HandleEvent
// returns.
void SendText(LView* view, uint32_t code, const char* text)
{
    LTypedValue m(code, uint64_t(reinterpret_cast<uintptr_t>(text)), std::strlen(text) + 1);
    view->HandleEvent(m);
}

void PlaceChild(LViewContainer* view, int32_t id, float x1, float y1, float x2, float y2)
{
    for (LView* child : view->Children())
        if (child->id == id) {
            float box[4] = {x1, y1, x2, y2};
            LTypedValue m = LTypedValue::Record(kSetBounds, box, sizeof box);
            child->HandleEvent(m);
            return;
        }
}

LView* FindChild(LViewContainer* view, int32_t id)
{
    for (LView* child : view->Children())
        if (child->id == id)
            return child;
    return nullptr;
}

} // namespace

// The view the host shows --------------------------------------------------------

class LSndTranscriptDlgView final : public LTranscriptKeyView
{
public:
    explicit LSndTranscriptDlgView(KRTranscriptEditor* editor) : editor(editor) {}
    ~LSndTranscriptDlgView() override { detachedThreads.StopAll(); }

    // The editor builds the children when a host attaches.
    void OnCreate() override {}
    void OnResized() override { editor->OnLayout(int(bounds.Width()), int(bounds.Height())); }
    void OnChildCommand(int32_t childId, uint64_t extra) override { editor->OnCommand(childId, int64_t(extra)); }
    void OnStandardCommand(int32_t command, uint64_t extra) override { editor->OnCommand(command, int64_t(extra)); }
    void ShowHelp() override { editor->ShowHelp(); }

    KRTranscriptEditor* editor;
};

// The editor -------------------------------------------------------------------------

KRTranscriptEditor::KRTranscriptEditor() = default;

// The host goes first because it shows the view that view_ owns. container points at a child of
// that view, so it is cleared before the view is destroyed. The destructor stands below
// LSndTranscriptDlgView because unique_ptr needs the complete type to delete it.
KRTranscriptEditor::~KRTranscriptEditor()
{
    CloseHost();
    DeleteAll();
    container = nullptr;
    view_.reset();
}

// Makes the view on first use and hands out the same one after that. It outlives a host:
// OnHostDetached takes its children but not the view, and OnCreate fills it again.
LViewWindow* KRTranscriptEditor::HostedView()
{
    if (!view_)
        view_ = std::make_unique<LSndTranscriptDlgView>(this);
    return view_.get();
}

LSndTranscriptDlgPage* KRTranscriptEditor::Page() const
{
    return container ? container->page : nullptr;
}

// The records wrap the caller's own variables, so the page writes straight into them. Without a
// container nothing is written and the answer is false. A container answers handled even when it
// has no page, so callers should set both values first. Equal times count as no selection.
bool KRTranscriptEditor::SelectionTimes(int64_t* start, int64_t* end)
{
    if (!container)
        return false;
    LTypedValue s = LTypedValue::Record(kSelectionStart, start, sizeof *start);
    LTypedValue e = LTypedValue::Record(kSelectionEnd, end, sizeof *end);
    container->HandleEvent(s);
    container->HandleEvent(e);
    return *end > *start;
}

int64_t KRTranscriptEditor::CursorTime()
{
    int64_t t = 0;
    if (container) {
        LTypedValue m = LTypedValue::Record(kClickedTime, &t, sizeof t);
        container->HandleEvent(m);
    }
    return t;
}

int64_t KRTranscriptEditor::DropTime()
{
    int64_t t = -1;
    if (container) {
        LTypedValue m = LTypedValue::Record(kDropTime, &t, sizeof t);
        container->HandleEvent(m);
    }
    return t;
}

void KRTranscriptEditor::OnHostDetached()
{
    // The page goes with its window; the next host builds a new one.
    if (view_)
        view_->RemoveAllChildren();
    // container pointed at a removed child. With null here HasPage turns false and Update returns
    // at its first test, so a job notice that comes after the window closed does no work.
    container = nullptr;
}

void KRTranscriptEditor::OnHostSize(int width, int height)
{
    KRTranscriptDlg::OnHostSize(width, height);
}

// Decides whether the More Tools button is built, gets room in OnLayout and can be enabled. These
// have to agree, so the three entries of messages should be set before a host attaches and kept
// after that.
bool KRTranscriptEditor::ToolsOffered() const
{
    return messages[kTranscriptMsgFillers] >= 0 || messages[kTranscriptMsgRepeats] >= 0 ||
           messages[kTranscriptMsgSilences] >= 0;
}

bool KRTranscriptEditor::Running() const
{
    transcript::LSndTranscriptDlgData* job = CurrentData();
    return job && job->IsRunning();
}

void KRTranscriptEditor::SetCaption(const char* text)
{
    // Copied before the view is looked for, so CaptionText is right even with no window. Anything
    // past 259 characters is cut, and text must not point into caption itself.
    std::snprintf(caption, sizeof caption, "%s", text);
    if (!view_)
        return;
    LView* label = FindChild(view_.get(), kTranscriptCaption);
    if (!label)
        return;
    SendText(label, kSetCaption, caption);
    // A text that needs another line than the last one moves everything below the banner.
    if (BannerHeight(captionWidth_) != bannerHeight_)
        OnLayout(int(view_->bounds.Width()), int(view_->bounds.Height()));
}

// Measures the caption in the label's own font, wrapped at the given width. With 20 pixels to a
// vertical unit the least height is 40: a text 18.4 high gives 19 + 10 = 29 and the result stays
// 40, while one of 36.2 gives 37 + 10 = 47. No label, no text or a width of 0 also yield the least
// height; no view yields 0.
float KRTranscriptEditor::BannerHeight(float width)
{
    LViewWindow* v = view_.get();
    if (!v)
        return 0;
    const float least = float(v->UnitsToPixelsY(2.0f));
    LView* label = FindChild(v, kTranscriptCaption);
    if (!label || !caption[0] || !(width > 0))
        return least;
    LFontSpec font;
    LTypedValue get = LTypedValue::Record(kGetFont, &font, sizeof font);
    if (label->HandleEvent(get) != kHandled)
        return least;
    LPaintContext measure;
    measure.SelectFont(font);
    float w = 0, h = 0;
    const float box[4] = {0, 0, width, 1e7f};
    measure.MeasureText(&w, &h, caption, box, LDrawTextFormat{0, 0, 1, 2, 0, true, 0.0f});
    return std::max(least, std::ceil(h) + float(v->UnitsToPixelsY(0.5f)));
}

void KRTranscriptEditor::SetEnabled(int32_t viewId, bool on)
{
    if (view_)
        if (LView* v = FindChild(view_.get(), viewId))
            Send(v, kSetEnabled, on ? 1 : 0);
}

// Building -----------------------------------------------------------------------

void KRTranscriptEditor::OnCreate()
{
    LViewWindow* v = HostedView();
    creating = true;
    if (host && host->IsAlive())
        host->SetTitle(kTitle);

    // The download comes before the children are made, so a cancel closes the window with nothing
    // built and no job started.
    ComponentsDownload download(host.get(), kTitle, 0);
    download.RunWithProgress(host ? host->view.get() : nullptr);
    // Without the neural components the job runs the system engine; only a
    // cancel ends the editor.
    if (download.result == 1) {
        creating = false;
        EndDialog(uint32_t(kCmdCancel));
        return;
    }

    // The view may have served an earlier host. Old children would leave two views with one id,
    // and FindChild and PlaceChild stop at the first.
    v->RemoveAllChildren();
    container = v->AddChild<LSndTranscriptDlgContainerScrollable>(kTranscriptContainerId);
    auto* header = v->AddChild<LViewFilledRect>(kTranscriptHeaderPanel);
    auto* bottom = v->AddChild<LViewFilledRect>(kTranscriptBottomPanel);
    SendColour(header, kSetBackground, kIconColour);
    SendColour(bottom, kSetBackground, kIconColour);

    // A tip with a key is used as the format string and must hold one %s for the shortcut's text.
    // With a key of 0 the tip is copied as it stands.
    struct Icon
    {
        int32_t id, image;
        const char* tip;
        uint32_t key;
    } icons[3] = {{kTranscriptUndoButton, kUndoImage, "Undo the last action (%s)", 0x0001005A},
                  {kTranscriptRedoButton, kRedoImage, "Redo the last action (%s)", 0x0003005A},
                  {kTranscriptHelpButton, kHelpImage, "Display the manual (F1)", 0}};
    for (const Icon& icon : icons) {
        auto* button = v->AddChild<LSndTranscriptDlgIconButton>(icon.id);
        Send(button, kSetImageResource, uint64_t(icon.image));
        SendColour(button, kSetButtonColour, kIconColour);
        char tip[300];
        if (icon.key) {
            char keyText[kMenuTitleSize] = {};
            FormatShortcutText(LKey::Raw(icon.key), keyText);
            std::snprintf(tip, sizeof tip, icon.tip, keyText);
        } else {
            std::snprintf(tip, sizeof tip, "%s", icon.tip);
        }
        SendText(button, kSetToolTip, tip);
    }

    LView* label = v->AddLabelView(kTranscriptCaption, {});
    // The banner wraps at words and its band grows to hold it: cut at the
    // tail it lost the engine's name at the default width.
    Send(label, kSetWrapMode, 1);
    Send(label, kSetLineBreakMode, 2);
    Send(label, kSetHorizontalAlign, 0);
    Send(label, kSetVerticalAlign, 1);
    // Reads the font, changes it and writes it back, so its other properties stay: size 10 becomes
    // 11 and style bits already set are kept. BannerHeight asks the label for this same font, so
    // the change has to come before the first caption.
    LFontSpec font;
    LTypedValue get = LTypedValue::Record(kGetFont, &font, sizeof font);
    if (label->HandleEvent(get) == kHandled) {
        font.size *= 1.1f;
        font.style |= 1;
        LTypedValue set = LTypedValue::Record(kSetFont, &font, sizeof font);
        label->HandleEvent(set);
    }

    if (ToolsOffered()) {
        LView* more = v->AddButtonView(kTranscriptMoreTools, {});
        SendText(more, kSetCaption, "More Tools \u25BC");
    }

    caption[0] = 0;
    if (transcript::LSndTranscriptDlgData* job = CurrentData()) {
        transcript::KRTranscriptVersions& versions = job->Versions();
        LLockGuard guard(versions.Lock());
        transcript::KRTranscriptVersion* version = versions.EnsureCurrentVersion();
        SetCaption(version->words ? kCaptionReady : kCaptionGenerating);
    }

    SendText(v->AddButtonView(kCmdCancel, {}), kSetCaption, "Close");
    SendText(v->AddButtonView(kCmdHelp, {}), kSetCaption, "Help");

    if (transcript::LSndTranscriptDlgData* job = CurrentData()) {
        transcript::KRTranscriptVersions& versions = job->Versions();
        bool transcribed;
        {
            // The braces drop the lock before Start is called. The listener is set first, so the
            // job's first notice already reaches Update. Words with an empty text buffer count as
            // not transcribed.
            LLockGuard guard(versions.Lock());
            transcribed = versions.Current() && versions.Current()->words && versions.Text().Length() > 0;
        }
        if (!transcribed) {
            job->listener = this;
            job->Start(kJobPriority);
        }
    }

    // The layout gives the container its width before Update fills the page, since the words wrap
    // at that width. The focus goes to the page last, so its Key method gets the shortcuts without
    // a click.
    OnLayout(int(v->bounds.Width()), int(v->bounds.Height()));
    UpdateControls();
    Update();
    if (container && container->page)
        container->page->SetFocus(container->page->handle, true);
    creating = false;
}

// Following the job ---------------------------------------------------------------

void KRTranscriptEditor::Update()
{
    // Sends the current version's words afresh to the page. Without a job the page keeps what it
    // shows, because the return comes before kClear.
    if (!container)
        return;
    // Takes the versions' lock itself, so it is called before this method takes that lock, not
    // inside it.
    UpdateControls();
    transcript::LSndTranscriptDlgData* job = CurrentData();
    if (!job)
        return;
    Send(container, kClear);
    transcript::KRTranscriptVersions& versions = job->Versions();
    LLockGuard guard(versions.Lock());
    transcript::KRTranscriptVersion* version = versions.EnsureCurrentVersion();
    const bool running = job->IsRunning();
    // The system engine is named when it stood in for the neural one.
    const bool system = job->RanSystemEngine();
    if (!running && version->words) {
        SetCaption(system ? kCaptionReadySystem : kCaptionReady);
    } else if (running) {
        // Kept within 1 to 99, so a progress of 0 shows as 1% and 100 as 99% while the job still
        // runs. A job that has stopped without words takes neither branch and leaves the caption
        // as it was.
        const int percent = std::clamp(int(job->GetProgress()), 1, 99);
        char text[260];
        std::snprintf(text, sizeof text, "Generating Transcript%s... (%d%%)", system ? " by the system engine" : "",
                      percent);
        SetCaption(text);
    }
    const LStringLongTemplate<char>& buffer = versions.Text();
    for (const transcript::KRTranscriptWord* w = version->words; w; w = w->next) {
        if (w->start == w->end)
            continue;
        const std::string text = transcript::TranscriptWordText(*w, buffer);
        // Text, start and end have to arrive before kAppend, which makes a block from the three
        // values the page holds at that moment.
        SendText(container, kText, text.c_str());
        Send(container, kStart, uint64_t(w->start));
        Send(container, kEnd, uint64_t(w->end));
        Send(container, kAppend);
    }
    Send(container, kCommit);
    Send(container, kFit);
}

void KRTranscriptEditor::UpdateControls()
{
    bool undo = false, redo = false, tools = false;
    if (transcript::LSndTranscriptDlgData* job = CurrentData()) {
        transcript::KRTranscriptVersions& versions = job->Versions();
        LLockGuard guard(versions.Lock());
        transcript::KRTranscriptVersion* current = versions.Current();
        // Versions are linked from the newest to the older ones through next. With C, B, A and B
        // as the current one, next is A and the newest is C, so both buttons are on; at C there is
        // nothing to redo and at A nothing to undo.
        if (current) {
            undo = current->next != nullptr;
            redo = current != versions.Newest();
        }
        tools = !job->IsRunning() && current && current->words && ToolsOffered();
    }
    SetEnabled(kTranscriptUndoButton, undo);
    SetEnabled(kTranscriptRedoButton, redo);
    SetEnabled(kTranscriptMoreTools, tools);
}

// Commands ----------------------------------------------------------------------------

void KRTranscriptEditor::SendToMainWindow(int32_t id)
{
    if (!host || !host->view)
        return;
    if (platform::View* owner = GetOwnerView(host->view.get()))
        SendInterWinMessage(owner, id, 0, 0);
}

void KRTranscriptEditor::SendEntry(int entry)
{
    if (messages[entry] >= 0)
        SendToMainWindow(messages[entry]);
}

void KRTranscriptEditor::EndDialog(uint32_t code)
{
    endCode = code;
    if (host && host->IsAlive())
        host->EndDialog(int(code));
}

void KRTranscriptEditor::ShowHelp()
{
    if (host && host->IsAlive())
        OpenHelpTopic("content_transcript");
}

void KRTranscriptEditor::BaseCommand(int32_t id, int64_t extra)
{
    if (id == kCmdHelp) {
        ShowHelp();
    } else if (id == kCmdOK || id == kCmdCancel) {
        EndDialog(uint32_t(id));
    } else if (host) {
        // OnHostCommand leads back into this path. IsBusy reports the flag, which marks a command
        // as already passed on by the editor while the host handles it.
        forwarding = true;
        host->OnCommand(id, int(extra));
        forwarding = false;
    }
}

void KRTranscriptEditor::OnCommand(int32_t id, int64_t extra)
{
    if (!host || !host->IsAlive())
        return;
    switch (id) {
    case kTranscriptUndoButton:
        Undo();
        break;
    case kTranscriptRedoButton:
        Redo();
        break;
    case kTranscriptHelpButton:
        ShowHelp();
        break;
    case kTranscriptMoreTools:
        RunToolsMenu();
        break;
    case kTranscriptRemoveFillers:
    case kTranscriptRemoveRepeats:
    case kTranscriptRemoveSilences:
        // The command ids and the message entries run in the same order, so the distance carries
        // over: the silences tool is 1012, 1012 - 1010 = 2, entry 7 + 2 = 9, and messages[9] is
        // 358 by default. A new tool has to keep both runs in step.
        SendEntry(kTranscriptMsgFillers + (id - kTranscriptRemoveFillers));
        break;
    case kTranscriptPageCommand:
        OnPageNotification(int32_t(extra));
        break;
    default:
        BaseCommand(id, extra);
        break;
    }
}

void KRTranscriptEditor::ShowBlocked()
{
    transcript::LSndTranscriptDlgData* job = CurrentData();
    char text[300];
    std::snprintf(text, sizeof text,
                  "Editing is not allowed while transcription is still on-going (%d%% done). Please be patient.",
                  job ? int(job->GetProgress()) : 0);
    LMessageBox box(host ? host->view.get() : nullptr, text, "Transcript Edit");
    box.style = 1;
    box.Show();
}

void KRTranscriptEditor::OnPageNotification(int32_t code)
{
    const bool running = Running();
    switch (code) {
    case kTranscriptGapClicked:
    case kTranscriptDeleteWords:
    case kTranscriptDropped:
    case kTranscriptGapClickedB:
        // Changes to the words wait for the job to end. The notice is still passed to the host
        // after the box, but no entry of messages is sent and pendingOperation stays as it was.
        if (running) {
            ShowBlocked();
            BaseCommand(kTranscriptPageCommand, code);
            return;
        }
        if (code == kTranscriptGapClicked) {
            SendEntry(kTranscriptMsgGapClick);
        } else if (code == kTranscriptDeleteWords) {
            // Set before the message goes out, so it is in place whenever the main window handles
            // it.
            pendingOperation = kTranscriptPendingDelete;
            SendEntry(kTranscriptMsgDelete);
        } else if (code == kTranscriptDropped) {
            pendingOperation = kTranscriptPendingMove;
            SendEntry(kTranscriptMsgMove);
        } else {
            SendEntry(kTranscriptMsgGapClickB);
        }
        return;
    case kTranscriptSelectionChanged:
        SendEntry(kTranscriptMsgSelection);
        return;
    case kTranscriptPointerEntered:
        Update();
        return;
    case kTranscriptUndoKey:
        Undo();
        return;
    case kTranscriptRedoKey:
        Redo();
        return;
    default:
        BaseCommand(kTranscriptPageCommand, code);
        return;
    }
}

void KRTranscriptEditor::Undo()
{
    // Asks the main window for the undo; no version is switched here. The tests are made again
    // although the button follows them, since the key and outside callers come here whatever the
    // button shows.
    if (messages[kTranscriptMsgUndo] < 0 || !host || !host->IsAlive())
        return;
    transcript::LSndTranscriptDlgData* job = CurrentData();
    if (!job)
        return;
    {
        // The lock ends with this block. Sending while it is held could stall a main window that
        // needs the versions to answer.
        transcript::KRTranscriptVersions& versions = job->Versions();
        LLockGuard guard(versions.Lock());
        if (!versions.Current() || !versions.Current()->next)
            return;
    }
    pendingOperation = kTranscriptPendingUndo;
    SendEntry(kTranscriptMsgUndo);
}

void KRTranscriptEditor::Redo()
{
    if (messages[kTranscriptMsgRedo] < 0 || !host || !host->IsAlive())
        return;
    transcript::LSndTranscriptDlgData* job = CurrentData();
    if (!job)
        return;
    {
        transcript::KRTranscriptVersions& versions = job->Versions();
        LLockGuard guard(versions.Lock());
        if (!versions.Current() || versions.Current() == versions.Newest())
            return;
    }
    pendingOperation = kTranscriptPendingRedo;
    SendEntry(kTranscriptMsgRedo);
}

void KRTranscriptEditor::RunToolsMenu()
{
    if (!host || !host->IsAlive())
        return;
    LMenuRecord menu;
    const char* names[3] = {"Remove filler words", "Remove repeated phrases", "Remove long silences"};
    // Tools not offered are left out, but the rest keep their ids, which come from i and not from
    // the place in the menu: the last one is 1012 even when it stands alone.
    for (int i = 0; i < 3; ++i)
        if (messages[kTranscriptMsgFillers + i] >= 0)
            AddMenuItem(&menu, kTranscriptRemoveFillers + i, names[i]);
    LPoint p;
    GetMouseScreenPosition(&p); // screen pixels, as the pop-up takes them
    RunPopupMenu(host.get(), &menu, int(p.x), int(p.y));
}

// Layout -------------------------------------------------------------------------------

void KRTranscriptEditor::OnLayout(int width, int height)
{
    LViewWindow* v = view_.get();
    if (!v || !container)
        return;
    auto h = [v](float u) { return float(v->UnitsToPixelsX(u)); };
    auto vu = [v](float u) { return float(v->UnitsToPixelsY(u)); };
    const float band = vu(2.0f), B = vu(1.5f), g = h(0.5f);
    const float W = float(width), Ht = float(height);
    // The buttons keep the first line's band; the caption's cell runs from
    // the left margin to them and the banner is as tall as its text there.
    float x = W - h(2.0f);
    // This sum has to match the placing further down. With 10 pixels to a horizontal and 20 to a
    // vertical unit, B is 30 and g is 5. For W = 600, x goes from 580 to 475 after the three
    // buttons and to 310 after More Tools, so the caption is 310 - 20 = 290 wide. The banner's
    // height depends on that width, so both are known before anything is placed.
    x -= 3 * (B + g);
    if (ToolsOffered())
        x -= h(16.0f) + g;
    captionWidth_ = x - h(2.0f);
    bannerHeight_ = BannerHeight(captionWidth_);
    const float H = bannerHeight_;
    SendColour(v, kSetBackground, kWindowColour);

    // place moves on only for buttons that exist, so a missing one leaves no hole: without an OK
    // button, Help takes 1 and Close takes 2.
    int place = 1;
    for (int32_t id : {kCmdHelp, kCmdCancel, kCmdOK})
        if (FindChild(v, id)) {
            int32_t bx = 0, by = 0;
            GetBottomRightButtonPosition(&bx, &by, v, place++);
            PlaceChildAtPoint(v, id, bx, by);
        }
    float barTop = Ht;
    // The bar repeats above Close the space below it. In a view 400 high with Close from 360 to
    // 390, below is 10 and barTop is 400 - (30 + 20) = 350. The bounds are read back, so Close
    // must already be placed. Without it the bar has no height and the page reaches the bottom.
    if (LView* close = FindChild(v, kCmdCancel)) {
        LViewBox frame;
        LTypedValue m = LTypedValue::Record(kGetBounds, &frame, sizeof frame);
        close->HandleEvent(m);
        const float below = Ht - frame.y2;
        barTop = Ht - (frame.Height() + 2 * below);
    }
    PlaceChild(v, kTranscriptBottomPanel, 0, barTop, W, Ht);
    PlaceChild(v, kTranscriptContainerId, 0, H, W, barTop);
    PlaceChild(v, kTranscriptHeaderPanel, 0, 0, W, H);

    x = W - h(2.0f);
    const float top = (band - B) / 2;
    for (int32_t id : {kTranscriptHelpButton, kTranscriptRedoButton, kTranscriptUndoButton}) {
        PlaceChild(v, id, x - B, top, x, top + B);
        x -= B + g;
    }
    if (ToolsOffered()) {
        PlaceChild(v, kTranscriptMoreTools, x - h(16.0f), top, x, top + B);
        x -= h(16.0f) + g;
    }
    PlaceChild(v, kTranscriptCaption, h(2.0f), 0, x, H);
    v->InvalidateChildRect({0, 0, W + 1, H + 1});
    // Comes last, when the container has its new bounds, because the page's width and rows are
    // worked out from them.
    Send(container, kFit);
}
