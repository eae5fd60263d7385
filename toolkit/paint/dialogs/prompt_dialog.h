#pragma once

// Small modal dialogs asking for one line of text: a label, a text input and
// OK, Cancel and Help. The variants differ in what OK accepts: any text, a
// non-empty text, or a decimal number in the user's locale.

#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/dialog.h"

inline constexpr int32_t kPromptLabelId = 101;
inline constexpr int32_t kPromptInputId = 102;

// Builds the label, input and separator at their places from (x, y), and
// with create also Help, OK (Return) and Cancel (Escape).
void CreatePromptControls(LWindow* window, int x, int y, bool create);
// 480 x 125, "Enter your text", no close box, CreatePromptControls.
LDialogGenData PromptDialogRecord();

// Whether the text is digits with an optional leading '-' and at most one
// separator after it, holding at least one digit.
bool IsDecimalText(const char* text, char separator);
// The first character of the locale's decimal separator; '.' when none.
char LocaleDecimalSeparator();

class PromptDialog : public LLayoutWindow
{
public:
    // The text buffer (260 bytes) holds the first text and, on OK, the entered one.
    PromptDialog(char* text, const char* title, const char* label, const char* helpTopic, const char* placeholder,
                 const char* okCaption);

    void Create() override;
    bool OnOK() override;
    void ShowHelp() override;
    virtual void Relayout(int width, int height);

    char* text;
    const char* title;
    const char* label;       // null: the title and ":"
    const char* helpTopic;   // null: no Help button
    const char* placeholder; // null: none
    const char* okCaption;

protected:
    // Copies the input into the text buffer.
    void ReadInput();
    // Refuses OK with the message as a bubble tip at the input.
    bool Refuse(const char* message);
};

class NonEmptyPromptDialog : public PromptDialog
{
public:
    NonEmptyPromptDialog(char* text, const char* title, const char* label, const char* helpTopic,
                         const char* placeholder, const char* okCaption, const char* emptyMessage)
        : PromptDialog(text, title, label, helpTopic, placeholder, okCaption), emptyMessage(emptyMessage)
    {
    }
    bool OnOK() override;
    const char* emptyMessage;
};

class DecimalPromptDialog : public PromptDialog
{
public:
    using PromptDialog::PromptDialog;
    bool OnOK() override;
};

// Runs a prompt over the owner view's window; true on OK (the buffer then
// holds the text, else it is unchanged).
bool AskForText(char* text, const char* title, platform::View* ownerView, const char* label, const char* helpTopic,
                const char* okCaption);
bool AskForDecimal(char* text, const char* title, platform::View* ownerView);

// The texts of the effect preset name prompt.
inline constexpr const char* kPresetNameTitle = "Enter User Preset Name";
inline constexpr const char* kPresetNameLabel = "User Preset:";
inline constexpr const char* kPresetNamePlaceholder = "Input preset name here";
inline constexpr const char* kPresetNameOk = "Save";
inline constexpr const char* kPresetNameEmpty = "Please provide a preset name.";
inline constexpr const char* kDecimalRefusal = "Please enter a decimal number";
