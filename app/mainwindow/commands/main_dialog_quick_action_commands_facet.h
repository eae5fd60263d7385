#pragma once

// The main window's quick-action buttons' menu commands, the information
// bar's links, the volume slider, the spectrum panel's menu, the tool bar
// buttons that open a file before they run a tool, and the Settings command
// with what a confirmed dialog pushes into the running editor
// (commands/quick_action_commands.cpp, commands/settings_command.cpp). The
// commands act through the editor frame and the documents, reach the rest
// of the window through the host and hand their modal runs to the dialogs
// handed in (tests hand stand-ins).

#include "app/mainwindow/commands/quick_action_commands_dialogs.h"
#include "app/mainwindow/commands/quick_action_commands_facet_host.h"

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

class KREditorFrame;
class KRKeysOptionsPage;
class LDocumentHostMainWindow;
class MainDialogActiveFileRefresh;
class MainDialogConversionFacet;
class MainDialogCreationFacet;
class MainDialogEditCommandsFacet;
class MainDialogEffectMenuFacet;
class MainDialogKeysFacet;
class MainDialogLifeFacet;
class MainDialogNotificationsFacet;
class MainDialogRefreshFacet;
class MainDialogSaveFacet;
class MainDialogToolWindows;
class MainDialogViewCommandsFacet;

class MainDialogQuickActionCommandsFacet
{
public:
    // What the commands reach of other rooms: the volume slider (life), the
    // Record Settings window (edit commands), Auto Remove Noise (effect menu)
    // and the record settings applied again (conversion).
    struct Neighbours
    {
        MainDialogLifeFacet& life;
        MainDialogEditCommandsFacet& editCommands;
        MainDialogEffectMenuFacet& effectMenu;
        MainDialogConversionFacet& conversion;
    };
    // The creation facet is the documents, with the information bar's
    // suggestion; the refresh facet holds the player's volume and the tool bar;
    // the active-file refresh shows the format after the settings.
    MainDialogQuickActionCommandsFacet(LDocumentHostMainWindow& window, KREditorFrame& frame,
                                       MainDialogQuickActionCommandsHost& host, MainDialogCreationFacet& creation,
                                       MainDialogRefreshFacet& refresh, MainDialogViewCommandsFacet& viewCommands,
                                       MainDialogQuickActionDialogs& dialogs, MainDialogKeysFacet& keys,
                                       MainDialogToolWindows& toolWindows, Neighbours neighbours,
                                       MainDialogNotificationsFacet& notifications, MainDialogActiveFileRefresh& activeFile,
                                       MainDialogSaveFacet& save)
        : window_(window), frame_(frame), host_(host), creation_(creation), refresh_(refresh),
          viewCommands_(viewCommands), shownDialogs_(dialogs), dialogs_(&dialogs), keys_(keys),
          toolWindows_(toolWindows), facets_(neighbours), notifications_(notifications), activeFile_(activeFile),
          save_(save)
    {
    }
    MainDialogQuickActionCommandsFacet(const MainDialogQuickActionCommandsFacet&) = delete;
    MainDialogQuickActionCommandsFacet& operator=(const MainDialogQuickActionCommandsFacet&) = delete;

    // The modal runs from now on; null gives back the ones handed to the constructor.
    void SetDialogs(MainDialogQuickActionDialogs* dialogs) { dialogs_ = dialogs ? dialogs : &shownDialogs_; }
    MainDialogQuickActionDialogs& Dialogs() { return *dialogs_; }

    // The quick actions' and the information bar's commands; false for other ids.
    bool HandleQuickActionCommand(int command);
    // Section B of the quick actions: the open panel, then the tool's command.
    void OpenFileThenRun(int toolCommand);
    // The multiple-files highlight of the active window, or of every window.
    void ClearActiveWindowHighlight();
    void ClearAllWindowHighlights();
    // 11100: the slider's level as the player's volume.
    void ApplyVolumeSliderLevel(int level);
    // dB for a slider level 0-100; the minimum itself is silence (-127).
    static int VolumeDbForLevel(int level, int minimum, int maximum);
    // 11102's rows: {id, title, ticked}; id 0 a separator, -1 opens and -2
    // closes the "Set dB Range" submenu.
    static std::vector<std::tuple<int32_t, std::string, bool>> SpectrumPanelMenuRows(int32_t minDb);
    // 11008: the exported video in its default application; false when the path is no file URL.
    bool OpenExportedVideo();

    // "Klangor Settings" on the start page (0-7); true when confirmed. False
    // without anything shown when the transport refuses to stop.
    bool SettingsCommand(int startPage);
    // The Keys page over a copy of the macros, the 112 built-in shortcuts
    // and "keys.dat".
    std::unique_ptr<KRKeysOptionsPage> MakeKeysPage();
    // What a confirmed dialog pushes into the running editor; arrangeBefore
    // is the first character "AutoArrangeWindows" had before the dialog.
    void ApplyConfirmedSettings(char arrangeBefore);
    // The player moved to the stored "Player"/"Device" and its volume set again.
    void ApplyPlaybackDeviceSetting();

    // Set by a confirmed Settings dialog for the next command-state refresh.
    bool settingsConfirmed = false;
    std::string exportedVideoPath;
    std::vector<std::string> batchConverterSuggestionFiles;
    std::vector<std::tuple<int32_t, std::string, bool>> lastSpectrumMenu;

private:
    LDocumentHostMainWindow& window_;
    KREditorFrame& frame_;
    MainDialogQuickActionCommandsHost& host_;
    MainDialogCreationFacet& creation_;
    MainDialogRefreshFacet& refresh_;
    MainDialogViewCommandsFacet& viewCommands_;
    MainDialogQuickActionDialogs& shownDialogs_;
    MainDialogQuickActionDialogs* dialogs_;
    // The macros the keys page edits (the keys facet's) and the effect chain
    // window a confirmed dialog refreshes.
    MainDialogKeysFacet& keys_;
    MainDialogToolWindows& toolWindows_;
    Neighbours facets_;
    // The record device the record page sets (the notifications facet's).
    MainDialogNotificationsFacet& notifications_;
    MainDialogActiveFileRefresh& activeFile_;
    // The Open File dialog before a tool's command.
    MainDialogSaveFacet& save_;
};
