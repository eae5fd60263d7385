#pragma once

// A small modal dialog that waits for a key or a key combination and returns
// it, for assigning keyboard shortcuts. Modifiers alone and Return are never
// captured; Escape and Cancel leave the key empty.

#include "toolkit/window/base/keys.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/frames/layout_key_window.h"

inline constexpr int32_t kKeyCapturePromptId = 101;
inline constexpr const char* kKeyCaptureTitle = "Press Key";
inline constexpr const char* kKeyCapturePrompt = "Press a key or a key combination.";
// The knowledge-base article on shortcuts, opened through the help seam.
inline constexpr const char* kKeyCaptureHelpTopic = "kb/10224";

// Packed key values the capture looks at (key code in the top byte).
inline constexpr uint32_t kPackedEscape = 0x35000000;
inline constexpr uint32_t kPackedReturn = 0x24000000;

// Prompt 101, separator 9501 and, with the standard buttons, Help and the
// button "Cancel" (command 'ok  ', Return).
void CreateKeyCaptureControls(LWindow* window, int x, int y, bool create);
// 480 x 93, "Press Key", not closable, CreateKeyCaptureControls.
LDialogGenData KeyCaptureDialogRecord();

class KeyCaptureDialog : public LLayoutKeyWindow
{
public:
    explicit KeyCaptureDialog(LKey* result);
    ~KeyCaptureDialog() override;

    void Create() override;
    void ShowHelp() override;

    // One key down: true when it was taken (captured or ignored on purpose).
    bool HandleKey(LKey key);

    LKey* result;

private:
    class Handler : public LKeyHandler
    {
    public:
        explicit Handler(KeyCaptureDialog* owner) : owner(owner) {}
        bool OnKeyDown(LKey key) override { return owner->HandleKey(key); }
        KeyCaptureDialog* owner;
    };
    Handler handler_{this};
    platform::Ref<platform::View> handlerView_;
};

// Runs the dialog over the owner view's window; true when a key was captured
// (then in out), else out is the empty key.
bool CaptureKeyCombination(platform::View* ownerView, LKey* out);
