#pragma once

// Who shows a guide step's hint when a guide event or an evaluation asks for
// one: the guide facet itself, or a stand-in that notes the request.

#include <cstdint>

class MainDialogGuideStepHints
{
public:
    virtual ~MainDialogGuideStepHints() = default;
    // The step's hint, only for the running guide; automatic hints respect
    // the suppression flags.
    virtual void ShowGuideStepHint(int32_t guide, int32_t step, bool automatic) = 0;
};
