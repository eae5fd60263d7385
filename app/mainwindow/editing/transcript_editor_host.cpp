// The transcript editor as a window: which transcript it shows (one job per
// file window, the one in view produced first), the floating host window,
// and command 7025 that opens it.

#include "app/mainwindow/editing/transcript_editor_host.h"

#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/speech/main_dialog_speech_facet.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/cut_list.h"
#include "audio/stream/sound_source.h"
#include "core/text/paths.h"
#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/file_window.h"
#include "neural/transcript/transcript_job.h"
#include "platform/ui/window.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/views/view_window.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window_manager.h"

#include <cstdio>

using namespace viewmsg;

namespace {

// Passed to Start and SetPriority: the transcript in view works at 20, and one still running when
// another file takes its place drops to 4.
constexpr int kPriorityInView = 20;
constexpr int kPriorityBehind = 4;

// A missing dialog and a dialog without a hosted view both come back as null, so callers need a
// single test.
LViewWindow* ViewOf(KRTranscriptDlg* dialog)
{
    return dialog ? dialog->HostedView() : nullptr;
}

} // namespace

// The transcripts ---------------------------------------------------------------

KRTranscriptDlg::KRTranscriptDlg() = default;

// The host goes first because its OnDestroy calls back into this dialog and detaches the view,
// which must both still be there; the transcripts follow.
KRTranscriptDlg::~KRTranscriptDlg()
{
    CloseHost();
    DeleteAll();
}

// Found through the cache entry that holds the current data. With nothing current no entry
// matches, as SelectTranscriptData caches non-null data only, and the result is null.
KRFileWindow* KRTranscriptDlg::CurrentWindow() const
{
    for (const CacheEntry& e : cache_)
        if (e.data == current_)
            return e.window;
    return nullptr;
}

void KRTranscriptDlg::StopAll()
{
    for (CacheEntry& e : cache_)
        if (e.data->IsRunning())
            e.data->StopAndWait();
}

// The order matters: the jobs stop, then the document built on the current data goes, then the
// data itself. The cache holds plain owning pointers, so clearing it alone would free nothing.
void KRTranscriptDlg::DeleteAll()
{
    StopAll();
    document.reset();
    current_ = nullptr;
    for (CacheEntry& e : cache_)
        delete e.data;
    cache_.clear();
}

// The record is left, top, right, bottom: a client area of 800 by 600 becomes {0, 0, 800, 600}.
void KRTranscriptDlg::OnHostSize(int width, int height)
{
    if (LViewWindow* view = HostedView()) {
        float box[4] = {0, 0, float(width), float(height)};
        LTypedValue m = LTypedValue::Record(kSetBounds, box, sizeof box);
        view->HandleEvent(m);
    }
}

// A host that is closing no longer counts as shown, even while its window is still alive.
bool KRTranscriptDlg::IsShown() const
{
    return host && host->IsAlive() && !host->closing;
}

// Does nothing without a host, so it can be called before each opening and again from the
// destructor. Resetting the pointer runs the host's destructor, which destroys a window that is
// still alive.
void KRTranscriptDlg::CloseHost()
{
    if (!host)
        return;
    endCode = uint32_t(kCmdCancel);
    if (host->IsAlive())
        host->EndDialog(kCmdCancel);
    host.reset();
}

std::unique_ptr<transcript::LSndTranscriptDlgData> KRTranscriptDlg::MakeTranscriptData(const LCutListAudio& cut)
{
    LSoundSource source;
    CreateCutListSource(source, cut);
    return std::make_unique<transcript::LSndTranscriptDlgData>(source);
}

// The document refers to the data by pointer, so the two change together. ForgetWindow and
// DeleteAll likewise drop the document before they delete its data.
void KRTranscriptDlg::MakeCurrent(transcript::LSndTranscriptDlgData* data)
{
    current_ = data;
    document = std::make_unique<KRTranscriptDocument>(data);
}

// Ends in one of three ways: the cut list is already in view, a cached transcript is made current,
// or a new one is made and cached. While the editor is closed the transcript becomes current but
// no job starts; KRTranscriptHostWindow::Create starts it later.
void KRTranscriptDlg::SelectTranscriptData(KRFileWindow* window)
{
    if (!window || !window->Document())
        return;
    const LCutListAudio* cut = GetDocumentCutList(window->Document());
    if (!cut)
        return;
    const bool modified = window->Document()->modified != 0;
    if (current_) {
        for (const CacheEntry& e : cache_)
            if (e.data == current_ && e.cut == cut)
                return; // already in view
        // The job left behind is slowed, not stopped. Selecting its file again finds it in the
        // cache and raises it to the priority in view.
        if (current_->IsRunning())
            current_->SetPriority(kPriorityBehind);
    }
    const LCutListSegment* first = cut->GetSegments().empty() ? nullptr : &cut->GetSegments().front();
    // Both the cut list and the window must match, so a window that now has another cut list gets
    // an entry of its own.
    for (const CacheEntry& e : cache_) {
        if (e.cut != cut || e.window != window)
            continue;
        MakeCurrent(e.data);
        if (!IsShown())
            return;
        // A running job is only raised, and a finished one with text is shown as it is. Only an
        // empty transcript is loaded from the side file or, failing that, started.
        if (e.data->IsRunning()) {
            e.data->SetPriority(kPriorityInView);
        } else if (e.data->Versions().Text().Length() == 0) {
            // The stored words describe the file as saved, not an edited one.
            if (modified || !e.data->LoadFromSideFile(cut->GetRate(), first))
                e.data->Start(kPriorityInView);
        }
        RefreshView();
        return;
    }
    std::unique_ptr<transcript::LSndTranscriptDlgData> made = MakeTranscriptData(*cut);
    if (!made)
        return;
    // From here the cache owns the data; ForgetWindow or DeleteAll deletes it.
    transcript::LSndTranscriptDlgData* data = made.release();
    data->listener = JobListener();
    cache_.insert(cache_.begin(), CacheEntry{data, cut, window});
    MakeCurrent(data);
    // The side file is read even while the editor is closed, so Create finds the text there and
    // starts no job for it.
    const bool loaded = !modified && data->LoadFromSideFile(cut->GetRate(), first);
    if (!IsShown())
        return;
    if (!loaded)
        data->Start(kPriorityInView);
    RefreshView();
}

// Cache entries keep a plain pointer to their window, so this must run before the window is gone.
// The erase returns the next entry, which is why the iterator moves on by itself only for entries
// that stay.
void KRTranscriptDlg::ForgetWindow(KRFileWindow* window)
{
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->window != window) {
            ++it;
            continue;
        }
        if (it->data == current_) {
            document.reset();
            current_ = nullptr;
        }
        delete it->data; // stops and waits for its thread
        it = cache_.erase(it);
    }
}

// The host window ---------------------------------------------------------------

KRTranscriptHostWindow::KRTranscriptHostWindow(KRTranscriptDlg* dialog) : dialog(dialog)
{
    keys.host = this;
}

KRTranscriptHostWindow::~KRTranscriptHostWindow()
{
    // The reference keeps the key view alive beyond the window, so the handler, a member of this
    // object, has to be taken off it. A handler set by someone else is left alone.
    if (auto* base = dynamic_cast<LCocoaViewBase*>(keyView_.get()); base && base->KeyHandler() == &keys)
        base->SetKeyHandler(nullptr);
    if (IsAlive())
        DestroyWindow();
    LViewWindow* view = ViewOf(dialog);
    if (view && view->host == this)
        view->DetachFromHost();
}

// The base class builds the window first, the paint control host is added next, and the editor's
// view is then attached under the same control id. Colour and size are sent last, once the view
// has a host.
void KRTranscriptHostWindow::Create()
{
    LResizableKeyWindow::Create();
    if (!keepRestoredPosition)
        CenterOnOwner();
    LViewWindow* content = ViewOf(dialog);
    if (!content || !view)
        return;
    AddPaintControlHost(this, kTranscriptHostControlId);
    content->AttachToHost(this, kTranscriptHostControlId);
    dialog->hosted = true;
    keyView_ = view;
    if (auto* base = dynamic_cast<LCocoaViewBase*>(view.get()))
        base->SetKeyHandler(&keys);
    if (nsWindow && content->adapter.view)
        nsWindow->MakeFirstResponder(content->adapter.view.get());
    dialog->OnHostAttached();
    // The editor may have ended itself while it was attached (its components
    // could not be installed): nothing more to show.
    if (!IsAlive() || closing)
        return;
    // A transcript made while the editor was closed waited for it.
    if (transcript::LSndTranscriptDlgData* data = dialog->CurrentData())
        if (!data->IsRunning() && data->Result() < 0 && data->Versions().Text().Length() == 0)
            data->Start(kPriorityInView);
    uint16_t rgb[3] = {kTranscriptHostBackground[0], kTranscriptHostBackground[1], kTranscriptHostBackground[2]};
    LTypedValue colour = LTypedValue::Record(kSetBackground, rgb, sizeof rgb);
    content->HandleEvent(colour);
    int w = 0, h = 0;
    GetSize(&w, &h);
    OnSize(w, h);
}

// The dialog hears of the detaching while its view is still in place. The view is detached only if
// this window is still its host.
void KRTranscriptHostWindow::OnDestroy()
{
    if (dialog) {
        dialog->OnHostDetached();
        LViewWindow* content = ViewOf(dialog);
        if (content && content->host == this)
            content->DetachFromHost();
        dialog->hosted = false;
    }
    if (auto* base = dynamic_cast<LCocoaViewBase*>(keyView_.get()); base && base->KeyHandler() == &keys)
        base->SetKeyHandler(nullptr);
    if (LMacWindowManager* manager = GetWindowManager(this))
        manager->SetResizableHandler(nullptr);
    SavePlacement(section);
}

// While the dialog is busy, or when there is none, the base class answers the command instead.
void KRTranscriptHostWindow::OnCommand(int command, int extraDetail)
{
    if (dialog && !dialog->IsBusy()) {
        dialog->OnHostCommand(command, extraDetail);
        return;
    }
    LResizableKeyWindow::OnCommand(command, extraDetail);
}

void KRTranscriptHostWindow::ShowHelp()
{
    if (LViewWindow* content = ViewOf(dialog))
        content->ShowHelp();
}

// Both steps are needed: the first sizes the native view, the second tells the editor's view its
// new bounds.
void KRTranscriptHostWindow::OnSize(int32_t clientWidth, int32_t clientHeight)
{
    LViewWindow* content = ViewOf(dialog);
    if (content && content->adapter.view)
        PlaceSubview(content->adapter.view.get(), 0, 0, clientWidth, clientHeight);
    if (dialog)
        dialog->OnHostSize(clientWidth, clientHeight);
}

bool KRTranscriptHostWindow::Keys::OnKeyDown(LKey key)
{
    if (host && host->dialog)
        if (LViewWindow* content = host->dialog->HostedView()) {
            LTypedValue m(kChar, key.code, key.capsLock ? 1 : 0);
            content->OnInput(m);
        }
    // Also true without a hosted view, so a key is reported as handled even when nothing received
    // it.
    return true;
}

void ShowTranscriptEditor(KRTranscriptDlg* dialog, platform::View* ownerView)
{
    if (!dialog || !dialog->HostedView())
        return;
    dialog->CloseHost();
    auto host = std::make_unique<KRTranscriptHostWindow>(dialog);
    KRTranscriptHostWindow* raw = host.get();
    // The dialog owns the host before it is shown, so IsShown and the callbacks made during
    // showing already find it.
    dialog->host = std::move(host);
    dialog->endCode = 0;
    if (ownerView)
        if (LWindow* owner = GetBoundWindow(ownerView)) {
            // The layout is measured in characters, so the owner's character size has to be set
            // before the window is shown.
            raw->charWidthPixels = owner->charWidthPixels;
            raw->charHeightPixels = owner->charHeightPixels;
        }
    LLayoutKeyWindow::ShowResizable(raw, ownerView, "TranscriptDialog", 100, 40, 80, 20);
    // A window that ended itself while being shown is dropped, so a null host tells the caller
    // that nothing opened.
    if (!raw->IsAlive())
        dialog->host.reset();
}

// The command ---------------------------------------------------------------------

namespace {

KRFileWindow* TranscriptTarget(KREditorDocuments& documents)
{
    KRFileWindow* window = documents.GetActiveFileWindow();
    return window && !window->closing && window->Document() ? window : nullptr;
}

} // namespace

void MainDialogSpeechFacet::OpenTranscriptEditor()
{
    if (!creation_.RequireOpenFile(true, 7025))
        return;
    if (!toolEvents_.transcriptDialog || !toolEvents_.transcriptDialog->HostedView()) {
        // The editor's view is not part of this build yet.
        frameFacet_.ShowMessageBarNotice("The transcript editor is not available.", nullptr, 0, 2);
        return;
    }
    // Components that cannot be had leave the system engine to the job.
    if (Dialogs().DownloadSpeechComponentsWithProgress() == 1)
        return;
    KRFileWindow* target = TranscriptTarget(frame_.EditorDocuments());
    if (!target)
        return;
    // Selecting comes before showing, because Create starts or displays whatever is current by
    // then.
    toolEvents_.transcriptDialog->SelectTranscriptData(target);
    if (toolEvents_.transcriptDialog->IsShown())
        toolEvents_.transcriptDialog->CloseHost();
    ShowTranscriptEditor(toolEvents_.transcriptDialog.get(), window_.view.get());
    if (toolEvents_.transcriptDialog->host) {
        char caption[600];
        std::snprintf(caption, sizeof caption, "Transcript of %s", GetFileNamePart(target->Document()->Path()));
        toolEvents_.transcriptDialog->host->SetTitle(caption);
    }
}

// Files that are not in view need no refresh; SelectTranscriptData refreshes the view when it
// switches to them.
void MainDialogToolEventsFacet::NotifyTranscriptEditor(KRFileWindow* window)
{
    if (transcriptDialog && window && transcriptDialog->CurrentWindow() == window)
        transcriptDialog->RefreshView();
}

void MainDialogSpeechFacet::ForwardCommandToActiveFile(int commandId)
{
    KRFileWindow* window = TranscriptTarget(frame_.EditorDocuments());
    if (window && window->view)
        SendCommandToView(window->view.get(), commandId);
}
