#include "effects/framework/equaliser/eq_dialog_base.h"

#include "audio/stream/sound_process.h"

#include <map>

namespace {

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

void EQDialogBase::OnTimer(uint32_t id)
{
    if (id != kHostNotifyTimer)
        return;
    KillTimer(kHostNotifyTimer);
    notifyPending = false;
    if (view)
        PostCommandToOwner(view.get(), kHostNotifyCommand);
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
    return it == Makers().end() || !it->second ? nullptr : it->second(process);
}
