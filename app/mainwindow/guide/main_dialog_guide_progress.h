#pragma once

// Guide progress: each guide's evaluation event works out, from the actions
// the user has done so far, which step is current, which rows are shown as
// part of it and which hint shows.

#include "editor/commands/editor_frame.h"
#include "editor/furniture/assistant/assistant_bar.h"

#include <cstdint>

// What an evaluation reads and changes in the main window.
class GuideProgressHost
{
public:
    virtual ~GuideProgressHost() = default;
    virtual LAssistantBar& Bar() = 0;
    virtual LAssistantBarActions& Actions() = 0;
    // An active audio file; an active file window (audio or not); its
    // document's selection as the guides count one.
    virtual bool HasAudio() = 0;
    virtual bool HasFileWindow() = 0;
    virtual bool HasSelection() = 0;
    virtual void NoteAction(uint32_t action) = 0;
    // The step's hint, shown automatically.
    virtual void Hint(int32_t guide, int32_t step) = 0;
    virtual void RefreshTips() = 0;
    virtual void RelayoutBar() = 0;
    virtual void EndGuide() = 0;
};

constexpr int32_t kGuideStepActionEvent = 410, kGuideHintEvent = 411, kGuideEndEvent = 412,
                  kGuideRestartEvent = 426;
constexpr int32_t kFirstGuideEvent = 410, kLastGuideEvent = 431;

// Re-evaluates the guide of an evaluation event (413-425, 427-431); false
// for other codes. p1 set makes the play guide show a current step again.
bool EvaluateGuide(GuideProgressHost& host, int32_t code, int64_t p1);
