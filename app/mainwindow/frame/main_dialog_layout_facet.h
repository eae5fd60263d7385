#pragma once

// The main window's view toggles and its layout (frame/main_dialog_view_toggles.cpp,
// frame/main_dialog_layout.cpp): the View menu's checks for the command bar,
// channel mode and spectrogram, the settings applied to every file window,
// channel mutes, the modified tab mark; the layout's figures for the client
// area, the side bar and the arrangement after the document area was placed.

#include "app/mainwindow/frame/layout_facet_host.h"
#include "app/mainwindow/frame/main_window_layout.h"
#include "app/mainwindow/frame/window_layout.h"

#include <cstdint>
#include <vector>

class KRFileWindow;
class LDocumentHostMainWindow;
class MainDialogDocuments;
class MainDialogFurnitureFacet;
class MainDialogPlayFacet;
class MainDialogRecordFacet;
class MainDialogRefreshFacet;
class MainDialogStartScreenFacet;
class MainDialogWindowTabsFacet;

class MainDialogLayoutFacet : public MainDialogWindowLayout
{
public:
    // The furniture, play and record facets may be built after this one: they
    // are only referred to (the scrub's source, the beat marks after a take).
    MainDialogLayoutFacet(LDocumentHostMainWindow& window, MainDialogLayoutHost& host,
                          MainDialogDocuments& documents, MainDialogWindowTabsFacet& windowTabs,
                          MainDialogFurnitureFacet& furniture, MainDialogStartScreenFacet& startScreen,
                          MainDialogPlayFacet& play, MainDialogRecordFacet& record, MainDialogRefreshFacet& refresh)
        : window_(window), host_(host), documents_(documents), windowTabs_(windowTabs), furniture_(furniture),
          startScreen_(startScreen), play_(play), record_(record), refresh_(refresh)
    {
    }
    MainDialogLayoutFacet(const MainDialogLayoutFacet&) = delete;
    MainDialogLayoutFacet& operator=(const MainDialogLayoutFacet&) = delete;

    // The View menu's checks for the command bar, channel mode and spectrogram.
    void LayoutCommandBar() override;
    void ToggleCommandBar();
    void ApplyDbLinesSetting();
    void ToggleBeatMarks();
    bool ClearAllChannelMutes();
    void RedrawActiveWaveform() override;
    bool ToggleChannelMute(uint8_t channel);
    // Event 145: unmutes one channel (both of a stereo file).
    bool UnmuteChannel(uint8_t channel);
    void ToggleMulticolorMode();
    void ToggleClipTypeColouring();
    void ApplyEditMarkersSetting();
    void SetFileTabModified(KRFileWindow* window, bool modified);
    // Every file window of every container that is not recording.
    std::vector<KRFileWindow*> ViewableFileWindows();
    // The active file window unless it records.
    KRFileWindow* ActiveAudioFileWindow() override;
    // While playing: stop the player and play again from the cursor, so a
    // changed mute or solo is heard.
    void RestartPlayback();
    void RelayoutForCommandBar() override;
    void SetBeatMarks(bool on) override;
    // Only the start screen shows: no file, tool window or assistant bar.
    bool IsStartScreenOnly();
    // The key window is zoomed: the arrangement leaves its size alone.
    bool IsKeyWindowZoomed();
    void RequestArrange() override { arrangePending = true; }
    // The layout's figures for the client width and the height left between
    // top and the status bar; then the side bar and the arrangement after
    // the document area was placed.
    void ComputeLayout(int top, int width, int height, MainLayoutResult* out);
    void FinishLayout(const MainLayoutResult& layout, int width, int height);

    // The last layout's figures and the arrangement state.
    MainLayoutResult lastLayout;
    int32_t arrangedContainers = -1;
    bool commandBarDocked = false;
    bool arrangePending = false;
    int32_t commandBarWidth = 0;
    int32_t sideStripWidth = 0;
    int32_t sideStripLeft = 0;
    int32_t bandX = 0, bandTop = 0;
    int32_t fileAreaLeft = 0, fileAreaWidth = 0, fileAreaHeight = 0;
    int32_t fileWindowsBottom = 0;
    bool documentTabStrip = false;
    double fileAreaPoints[4] = {};

private:
    LDocumentHostMainWindow& window_;
    MainDialogLayoutHost& host_;
    MainDialogDocuments& documents_;
    MainDialogWindowTabsFacet& windowTabs_;
    MainDialogFurnitureFacet& furniture_;
    MainDialogStartScreenFacet& startScreen_;
    MainDialogPlayFacet& play_;
    MainDialogRecordFacet& record_;
    MainDialogRefreshFacet& refresh_; // the player band's buttons, the start screen's answer, a toggle's tip
};
