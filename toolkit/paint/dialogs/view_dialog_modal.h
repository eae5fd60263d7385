#pragma once

// Runs a view window as a modal dialog in a host window of its own: a
// layout key window whose one paint control shows the view tree.

#include "toolkit/paint/views/view_window.h"
#include "toolkit/window/frames/layout_key_window.h"

// The paint-control id of the host's one control.
inline constexpr int32_t kViewDialogControlId = 1;
// The face colour the host gives the dialog (16-bit red, green, blue).
inline constexpr uint16_t kViewDialogFace[3] = {0x3700, 0x3800, 0x4000};

// The modal host: OK, the Cancel permission and Help go to the dialog's
// ValidateOK, ValidateCancel and ShowHelp; keys that reach its key handler
// go to the dialog as character messages.
class LViewDialogHostWindow : public LLayoutKeyWindow
{
public:
    // Sizes in the host's character units; a height of 0 leaves it to the dialog.
    LViewDialogHostWindow(LViewWindow* dialog, float width, float height);
    ~LViewDialogHostWindow() override;

    // Makes the native window (false when none could be made).
    bool CreateNative(platform::View* ownerView);
    void Create() override;
    void OnDestroy() override;
    bool OnOK() override;
    bool CanClose() override;
    void ShowHelp() override;
    // Also the ends the host makes itself (Escape, its close box, its own OK
    // and Cancel): a view dialog records the code as if it had ended itself.
    void EndDialog(int code) override;

    class DialogKeys : public LKeyHandler
    {
    public:
        bool OnKeyDown(LKey key) override;
        LViewDialogHostWindow* host = nullptr;
    };

    LViewWindow* dialog;
    float widthUnits, heightUnits;
    uint32_t style; // of the native window: titled and closable unless set before CreateNative
    DialogKeys keys;
    platform::Ref<platform::View> keyView;
};

// Runs the dialog modally to the owner (or none), width x average character
// width by height x line height; true only when it ended with "ok  ". The
// dialog is detached from the host when it returns.
bool RunViewDialogModal(LViewWindow* dialog, LWindow* owner, float width, float height);
