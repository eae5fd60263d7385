#pragma once

// The edit commands' dialogs as a person sees them: each opens over the main
// window, the Trim Silences preview playing on its preview player.

#include "app/mainwindow/commands/edit_commands_dialogs.h"

class LMainWindow;
class MainDialogEditCommandsHost;

class ShownEditDialogs : public MainDialogEditDialogs
{
public:
    ShownEditDialogs(LMainWindow& window, MainDialogEditCommandsHost& host) : window_(window), host_(host) {}

    bool RunCrossfadeSelectionEditor(CrossfadeEditorDialog* editor) override;
    bool RunRepeatLoopPrompt(int32_t limit) override;
    bool RunInsertSilencePrompt(int32_t* ms) override;
    bool ChooseInsertFile(std::string* path, std::string* folder, const char* format) override;
    bool RunTrimSilencesDialog(AutoTrimSettings* settings, const LCutListAudio& preview) override;
    int AskBookmarkQuestion(const char* text, const char* title, const char* button1, const char* button2,
                            const char* button3) override;

private:
    LMainWindow& window_;
    MainDialogEditCommandsHost& host_;
};
