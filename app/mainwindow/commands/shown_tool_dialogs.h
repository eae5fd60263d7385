#pragma once

// The tool commands' modal runs as a person sees them, over the main window.

#include "app/mainwindow/commands/tool_commands_dialogs.h"

class LMainWindow;
class MainDialogDocuments;
class MainDialogToolCommandsFacet;
class MainDialogToolCommandsHost;

class ShownToolDialogs : public MainDialogToolDialogs
{
public:
    // The documents give the active file a bookmark name's question opens over.
    ShownToolDialogs(LMainWindow& window, MainDialogToolCommandsHost& host, MainDialogDocuments& documents,
                     MainDialogToolCommandsFacet& commands)
        : window_(window), host_(host), documents_(documents), commands_(commands)
    {
    }

    bool RunVocalToolDialog(VocalToolDialogRequest* request) override;
    int RunStockSoundDialog(int command, std::string* clip) override;
    bool RunClickPopDialog(std::vector<std::string>* values) override;
    bool RunToneGeneratorDialog(KRFileWindow* window, ToneGeneratorRequest* request) override;
    bool RunPlaylistDialog(const std::vector<std::string>& paths) override;
    bool RunRingtoneWizard(KRFileWindow* window, const LCutListAudio& sound, std::string* sentTo) override;
    bool RunSpeechRecognitionSettings() override;
    bool AskBookmarkName(std::string* name) override;

private:
    LMainWindow& window_;
    MainDialogToolCommandsHost& host_;
    MainDialogDocuments& documents_;
    MainDialogToolCommandsFacet& commands_;
};
