#include "toolkit/paint/dialogs/view_dialog_modal.h"

#include "platform/ui/window.h"
#include "toolkit/paint/dialogs/view_dialog.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/view_base.h"

#include <algorithm>

using namespace viewmsg;

namespace {

constexpr uint32_t kHostStyle = platform::kStyleTitled | platform::kStyleClosable;

} // namespace

LViewDialogHostWindow::LViewDialogHostWindow(LViewWindow* dialog, float width, float height)
    : dialog(dialog), widthUnits(width), heightUnits(height), style(kHostStyle)
{
    keys.host = this;
}

LViewDialogHostWindow::~LViewDialogHostWindow()
{
    if (auto* base = dynamic_cast<LCocoaViewBase*>(keyView.get()); base && base->KeyHandler() == &keys)
        base->SetKeyHandler(nullptr);
    if (dialog && dialog->host == this)
        dialog->DetachFromHost();
}

bool LViewDialogHostWindow::CreateNative(platform::View* ownerView)
{
    int w = std::max(1, int(widthUnits * charWidthPixels + 0.5f));
    int h = std::max(1, int(heightUnits * charHeightPixels + 0.5f));
    return CreateTopLevelWindow(this, w, h, style, createAsPanel, ownerView);
}

void LViewDialogHostWindow::Create()
{
    if (!dialog || !view)
        return;
    CenterOnOwner();
    AddPaintControlHost(this, kViewDialogControlId);
    dialog->AttachToHost(this, kViewDialogControlId);
    int w = 0, h = 0;
    GetSize(&w, &h);
    if (dialog->adapter.view)
        PlaceSubview(dialog->adapter.view.get(), 0, 0, w, h);
    // The tree's own size, in case the control reported none.
    float b[4] = {0, 0, float(w), float(h)};
    LTypedValue bounds = LTypedValue::Record(kSetBounds, b, 16);
    dialog->LViewContainerScrollable::HandleEvent(bounds);
    keyView = view;
    if (auto* base = dynamic_cast<LCocoaViewBase*>(view.get()))
        base->SetKeyHandler(&keys);
    // A dialog shown again after an earlier host let its handle go.
    if (dialog->table->Lookup(dialog->handle) != dialog)
        dialog->handle = dialog->table->Register(dialog);
    // The host's face, given before the dialog builds itself so that a
    // dialog drawn for a face of its own can still choose it there.
    uint16_t face[3] = {kViewDialogFace[0], kViewDialogFace[1], kViewDialogFace[2]};
    LTypedValue colour = LTypedValue::Record(kSetBackground, face, sizeof face);
    dialog->HandleEvent(colour);
    dialog->OnCreate();
    GetSize(&w, &h);
    MoveControl(this, kViewDialogControlId, 0, 0, w, h);
    dialog->Invalidate();
}

void LViewDialogHostWindow::OnDestroy()
{
    if (!dialog)
        return;
    // Handles kept elsewhere (timers, posted work) resolve to the null view
    // from now on instead of reaching a dialog that is no longer shown.
    if (dialog->table->Lookup(dialog->handle) == dialog)
        dialog->table->Free(dialog->handle);
    if (dialog->host == this)
        dialog->DetachFromHost();
}

bool LViewDialogHostWindow::OnOK()
{
    return !dialog || dialog->ValidateOK();
}

bool LViewDialogHostWindow::CanClose()
{
    return !dialog || dialog->ValidateCancel();
}

void LViewDialogHostWindow::ShowHelp()
{
    if (dialog)
        dialog->ShowHelp();
}

void LViewDialogHostWindow::EndDialog(int code)
{
    if (auto* d = dynamic_cast<LViewDialog*>(dialog))
        d->endCode = uint32_t(code);
    LLayoutKeyWindow::EndDialog(code);
}

bool LViewDialogHostWindow::DialogKeys::OnKeyDown(LKey key)
{
    if (!host || !host->dialog)
        return false;
    LTypedValue m(kChar, key.code, key.capsLock ? 1 : 0);
    if (host->dialog->OnInput(m) != kHandled)
        LWindow::TranslateKey(host, key, nullptr, 0);
    // Every key belongs to the dialog, handled or not.
    return true;
}

bool RunViewDialogModal(LViewWindow* dialog, LWindow* owner, float width, float height)
{
    if (!dialog)
        return false;
    LViewDialogHostWindow host(dialog, width, height);
    if (owner) {
        host.charWidthPixels = owner->charWidthPixels;
        host.charHeightPixels = owner->charHeightPixels;
    }
    if (!host.CreateNative(owner ? owner->view.get() : nullptr))
        return false;
    bool ok = host.DoModal(owner, owner ? kPositionOnOwner : kPositionOnScreen);
    if (dialog->host == &host)
        dialog->DetachFromHost();
    return ok;
}
