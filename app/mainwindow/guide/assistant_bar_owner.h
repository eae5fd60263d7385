#pragma once

// The assistant bar as the guides and the window's life reach it: made on
// first use, the one there is, and the window's layout around it.

class LAssistantBar;

class MainDialogAssistantBarOwner
{
public:
    virtual ~MainDialogAssistantBarOwner() = default;

    virtual LAssistantBar& GetAssistantBar() = 0;
    // Null until it was made.
    virtual LAssistantBar* AssistantBarIfMade() = 0;
    virtual void RelayoutForAssistant() = 0;
};
