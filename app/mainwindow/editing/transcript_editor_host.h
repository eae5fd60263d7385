#pragma once

// The floating window that shows the transcript editor's view: one paint
// control (id 1) filling the client area, the window's life, commands, help,
// size and keys forwarded to the editor.

#include "toolkit/window/dialogs/resizable_key_window.h"

class KRTranscriptDlg;

constexpr int32_t kTranscriptHostControlId = 1;
// The view's background in the host, 16-bit components.
constexpr uint16_t kTranscriptHostBackground[3] = {0x3700, 0x3800, 0x4000};

class KRTranscriptHostWindow : public LResizableKeyWindow
{
public:
    explicit KRTranscriptHostWindow(KRTranscriptDlg* dialog);
    ~KRTranscriptHostWindow() override;

    void Create() override;
    void OnDestroy() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    void OnSize(int32_t clientWidth, int32_t clientHeight) override;

    // Every key goes to the view as a character message and counts as handled.
    class Keys : public LKeyHandler
    {
    public:
        bool OnKeyDown(LKey key) override;
        KRTranscriptHostWindow* host = nullptr;
    };

    KRTranscriptDlg* dialog;
    Keys keys;

private:
    platform::Ref<platform::View> keyView_;
};
