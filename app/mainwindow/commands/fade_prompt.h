#pragma once

// The fade-length prompt: asked when a fade finds no usable selection, it
// takes a length in milliseconds and tells its owner view which stretch to
// select (601 from the start, 602 up to the end, 603 around the cursor)
// before it closes, so the fade that follows works on that selection.

#include "editor/commands/dialogs/small_param_dialogs.h"

#include <cstdint>

namespace platform {
class View;
}

// Modes: the message sent is 601 + mode.
constexpr uint32_t kFadeLengthIn = 0;
constexpr uint32_t kFadeLengthOut = 1;
constexpr uint32_t kFadeLengthCross = 2;

constexpr int32_t kFadeLengthPromptWidth = 480;
constexpr int32_t kFadeLengthPromptHeight = 177;
constexpr int32_t kFadeLengthLabelId = 107;
constexpr int32_t kFadeLengthStepperId = 108;
constexpr int32_t kFadeLengthFieldId = 109; // the input's text field
constexpr int32_t kFadeLengthFirstEvent = 601;
inline constexpr const char* kFadeLengthPromptName = "Fade: No valid selection";
inline constexpr const char* kFadeLengthNotNumeric = "Please enter numeric value";

// The label of the length row for a mode; empty for an unknown mode.
const char* FadeLengthLabel(uint32_t mode);
// Only the digits 0 to 9, and at least one.
bool IsFadeLengthText(const char* text);

class FadeLengthPromptDialog : public KRSmallParamDialog
{
public:
    FadeLengthPromptDialog(uint32_t mode, const char* title, platform::View* owner)
        : mode(mode), title(title), owner(owner)
    {
        helpTopic = "fading";
    }
    void Create() override;
    bool OnOK() override;

    uint32_t mode;
    const char* title; // the caller's
    platform::View* owner; // gets the selection message
};

// Runs the prompt modally over owner; true when it closed with "Select".
bool RunFadeLengthPrompt(platform::View* owner, uint32_t mode, const char* title);
