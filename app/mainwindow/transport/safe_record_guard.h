#pragma once

// Whether a take in safe record mode keeps a destructive edit from running,
// as the edit, effect, fade and split commands ask it before they start.
// The record facet answers it (and shows the callout that says so).

class MainDialogSafeRecordGuard
{
public:
    virtual ~MainDialogSafeRecordGuard() = default;
    // A safe take runs or is paused: the command refuses.
    virtual bool IsBlockedBySafeRecordMode() = 0;
};
