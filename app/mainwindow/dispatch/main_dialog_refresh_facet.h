#pragma once

// The answers the main window's command-state refresh asks (what is open,
// what the active file holds, the tool bar's tab), the Undo and Redo labels,
// the mute submenu, and the furniture the refresh acts on: the tabbed tool
// bar's contents, the status bar, spectrum display, level meter, player
// panel, the document-tab and tool-window buttons, and the stored volume
// (dispatch/main_dialog_refresh.cpp, furniture/main_dialog_furniture.cpp and
// the rooms of the neighbours the answers stand for).

#include "app/mainwindow/dispatch/refresh_answers.h"
#include "app/mainwindow/dispatch/refresh_furniture.h"
#include "app/mainwindow/events/tool_windows.h"
#include "editor/commands/editor_undo_labels.h"
#include "editor/furniture/player/player_panel.h"
#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"
#include "toolkit/paint/meters/level_meter.h"
#include "toolkit/paint/meters/spectrum_display.h"
#include "toolkit/window/base/keys.h"

#include <cstdint>
#include <memory>
#include <vector>

class KREditorProject;
class KRFileWindow;
class LMainWindow;
class LMenu;
class MainDialogCreationFacet;
class MainDialogDocuments;
class MainDialogEventsFacet;
class MainDialogFurnitureFacet;
class MainDialogSpeechFacet;
class MainDialogStartScreenFacet;
class MainDialogViewCommandsFacet;
class MainDialogWindowTabsFacet;
struct MainLayoutResult;

class MainDialogRefreshFacet : public KREditorUndoLabels,
                               public MainDialogRefreshAnswers,
                               public MainDialogRefreshFurniture
{
public:
    // The facets the answers and the creation steps reach (built in the
    // window's member order: only kept here, never used while it is built).
    struct Neighbours
    {
        MainDialogCreationFacet& creation;
        MainDialogEventsFacet& events;
        MainDialogFurnitureFacet& furniture;
        MainDialogStartScreenFacet& startScreen;
        MainDialogViewCommandsFacet& viewCommands;
        MainDialogWindowTabsFacet& windowTabs;
        KREditorProject& project; // whether it has regions
        MainDialogSpeechFacet& speech; // whether its navigator is open
    };
    MainDialogRefreshFacet(LMainWindow& window, MainDialogDocuments& documents, MainDialogToolWindows& toolWindows,
                           Neighbours neighbours);

    // Who answers what reads a neighbour's state: the facet itself, or the
    // stand-in a test hands it (null: the facet again).
    MainDialogRefreshAnswers& Answers() { return *answers_; }
    void SetAnswers(MainDialogRefreshAnswers* answers) { answers_ = answers ? answers : this; }
    // The furniture the refresh asks and shows tips on from now on; null
    // gives back the facet's own answers.
    void SetFurniture(MainDialogRefreshFurniture* furniture) { furniture_ = furniture ? furniture : this; }
    MainDialogRefreshFurniture& Furniture() { return *furniture_; }

    // What the command-state refresh asks of its neighbours.
    bool HasStartScreenWindow() override;
    bool HideStartScreenOnce() override;
    // A document container, a tool window or a side panel is open.
    bool HasOpenContent();
    // The Undo and Redo rows and tool-bar tips name the step they take.
    void UpdateUndoRedoLabels() override;
    // The side bar's topic (creation order); nothing before the bar is built.
    void SetSideBarTopicHidden(int topic, bool hidden);
    bool IsBookmarkListOpen();
    // Some open document holds a bookmark.
    bool ProjectHasBookmarks();
    bool ProjectHasRegions();
    bool HasCurrentRegion(KRFileWindow* window);
    bool HasCapturedNoiseSample();
    int VisibleToolBarTab() override;
    bool IsTranscriptThemeVariant() override;
    bool IsSpeechNavigationOpen() override;
    // The analysis class of the segment under the cursor (4 when none).
    uint32_t ClipTypeAtCursor(KRFileWindow* window);
    // Classifies the clip under the active window's cursor (its side file and its colours).
    void SetClipTypeAtCursor(uint32_t type);
    // "Unmute All" (4401), then one item per channel (4402 + n), ticked when muted.
    void BuildMuteChannelMenu(LMenu* menu, KRFileWindow* window);
    bool IsSpeechAnalysisShown() override;
    bool SpeechPhrasesSuggestVoice(KRFileWindow* window) override;
    void ShowFileWindowTip(KRFileWindow* window, int32_t control, const char* text) override;
    bool AnyFileHasAudio();
    std::vector<LKeyToCommandMap> menuShortcutKeys; // what fresh submenus show

    // Furniture: tool bar contents, status bar, window controls, player panel.
    void BuildTabbedToolBar();      // creation step 16
    void BuildStatusBarAndPanel();  // 17
    void BuildPlayerPanelButtons(); // 19
    void BuildTabButtons();         // 23
    void ApplyStoredVolume();       // 24
    void FinishToolBarTabs();       // 42: tab order, starting tab, Join image
    // The sound settings button (11101); false for other commands.
    bool HandleFurnitureCommand(int command);
    // Places the bottom band's controls and sets the status bar's part edges.
    void PlaceBottomBand(const MainLayoutResult& layout);
    // The slider level 0..100 of a volume: (dB - minimum) x 100 / span.
    static int VolumeSliderLevel(int db, int minimum, int maximum);
    // Keeps the player's volume and hands it to the audio engine.
    void SetPlayerVolumeDb(int8_t db);
    // The player band's buttons that were made.
    int TransportButtonCount() const;
    // The player's volume in dB; the audio engine installs it.
    static void (*playerVolumeSeam)(LMainWindow* window, int8_t db);
    std::unique_ptr<LTabbedToolBarModel> toolBarModel;
    std::unique_ptr<LSndSpectrumDisplay> spectrumDisplay;
    std::unique_ptr<LDBDisplayHorizontal> levelMeter;
    std::unique_ptr<KRPlayerPanel> playerPanel;
    int8_t volumeMinimumDb = -48, volumeMaximumDb = 0;
    int8_t playerVolumeDb = 0;

private:
    LMainWindow& window_;
    MainDialogDocuments& documents_;
    MainDialogToolWindows& toolWindows_;
    Neighbours facets_;
    MainDialogRefreshAnswers* answers_ = this;
    MainDialogRefreshFurniture* furniture_ = this;
};
