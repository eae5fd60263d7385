#include "core/threads/task_context.h"

int LTaskContext::WaitForCancel()
{
    return Sleep(kWaitForever);
}

int LTaskContext::WaitSignal(const LSignalObject& signal)
{
    return Wait(signal, kWaitForever);
}

int LTaskContext::WaitAnyForever(LPollSet* set)
{
    return WaitAny(set, kWaitForever);
}

void LTaskContext::ShowMessage(const char*) {}
void LTaskContext::SetStatusText(const char*, int) {}
void LTaskContext::SetProgress(double) {}
void LTaskContext::BeginIndeterminateProgress() {}
void LTaskContext::EndIndeterminateProgress() {}
