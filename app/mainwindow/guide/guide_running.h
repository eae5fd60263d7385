#pragma once

// Whether a guided tutorial runs, as the command bar and Save As ask it: the
// guide facet answers from its step and the assistant bar's guide.

class MainDialogGuideRunning
{
public:
    virtual ~MainDialogGuideRunning() = default;

    virtual bool IsGuideRunning() = 0;
};
