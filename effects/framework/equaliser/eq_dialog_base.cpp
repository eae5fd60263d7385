/*
 * Runs the life cycle shared by the equaliser panels: Create registers the message handler, edits
 * arm a delayed notice to the host, and OnDestroy cancels both. The handlerRegistered flag keeps
 * registration and removal paired when either is called twice. A separate registry maps editor
 * kinds to maker functions, from which CreateEQPanel builds the panel for an effect.
 */
#include "effects/framework/equaliser/eq_dialog_base.h"

#include "audio/stream/sound_process.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/window.h"

#include <map>

namespace {

// Built on first use, so makers can register during static initialisation in any order.
std::map<int32_t, EQPanelMaker>& Makers()
{
    static std::map<int32_t, EQPanelMaker> makers;
    return makers;
}

} // namespace

EQDialogBase::EQDialogBase(LSoundProcess* process) : process(process) {}

EQDialogBase::~EQDialogBase()
{
    KillAllTimers();
    if (IsAlive())
        DestroyWindow();
}

void EQDialogBase::Create()
{
    if (!handlerRegistered) {
        RegisterWindowEventHandler(this, this);
        handlerRegistered = true;
    }
}

void EQDialogBase::OnDestroy()
{
    KillAllTimers();
    notifyPending = false;
    if (handlerRegistered) {
        UnregisterWindowEventHandler(this);
        handlerRegistered = false;
    }
}

void EQDialogBase::ScheduleHostNotify()
{
    notifyPending = true;
    SetTimer(kHostNotifyTimer, kHostNotifyDelayMs);
}

int32_t EQDialogBase::SelectedPreset()
{
    return view ? LPullDownList::GetSelectedIndex(view.get(), kPresetListId) : -1;
}

void EQDialogBase::SelectPreset(int index)
{
    if (view)
        LPullDownList::SetSelectedIndex(view.get(), kPresetListId, index);
}

void EQDialogBase::OnTimer(uint32_t id)
{
    if (id != kHostNotifyTimer)
        return;
    // Stopping the timer makes the notice fire once per burst; the next edit arms it again.
    KillTimer(kHostNotifyTimer);
    notifyPending = false;
    platform::View* ownerView = view ? GetOwnerView(view.get()) : nullptr;
    LWindow* owner = ownerView ? GetBoundWindow(ownerView) : nullptr;
    // With no owner to tell, the notice is dropped rather than kept pending.
    if (!owner || owner == this)
        return;
    // Hosts that hear window messages (the chain window, the main window)
    // get it queued to their handler; a plain host gets the command.
    if (owner->view && FindWindowEventHandler(owner))
        PostCommandToViewWindow(owner->view.get(), kHostNotifyCommand, 0, 0);
    else
        PostCommand(kHostNotifyCommand, owner);
}

void RegisterEQPanelMaker(int32_t editorKind, EQPanelMaker maker)
{
    Makers()[editorKind] = maker;
}

std::unique_ptr<EQDialogBase> CreateEQPanel(LSoundProcess* process)
{
    if (!process)
        return nullptr;
    auto it = Makers().find(process->GetEditorKind());
    // A null maker counts as none.
    return it == Makers().end() || !it->second ? nullptr : it->second(process);
}
