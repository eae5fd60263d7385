#pragma once

// The main window's posted events, the suggestion menus and search results,
// the tool windows it owns, the time displays and the magnifier. Events are
// routed to the neighbouring facets, the editor frame, the documents and
// the host; the displays and the magnifier draw on the toolkit window.

#include "app/mainwindow/events/selection_status.h"
#include "app/mainwindow/events/events_facet_host.h"
#include "app/mainwindow/events/tool_windows.h"
#include "toolkit/paint/meters/magnifier_tool.h"
#include "toolkit/paint/meters/time_display.h"

#include <cstdint>
#include <memory>

class KREditorFrame;
class LDocumentHostMainWindow;
class LImageBuffer;
struct LMenu;
class LWindow;
class MainDialogClipboardFacet;
class MainDialogCmdlineFacet;
class MainDialogCommandGroupsFacet;
class MainDialogConversionFacet;
class MainDialogCreationFacet;
class MainDialogDispatchFacet;
class MainDialogDocuments;
class MainDialogEffectCommandsFacet;
class MainDialogEffectMenuFacet;
class MainDialogFilesFacet;
class MainDialogFrameFacet;
class MainDialogFurnitureFacet;
class MainDialogGuideFacet;
class MainDialogKeysFacet;
class MainDialogLayoutFacet;
class MainDialogLifeFacet;
class MainDialogMessageBarKind;
class MainDialogNoticesFacet;
class MainDialogNotificationsFacet;
class MainDialogPasteCommandsFacet;
class MainDialogPlayFacet;
class MainDialogQuickActionCommandsFacet;
class MainDialogRegionEventsFacet;
class MainDialogRegionsFacet;
class MainDialogRefreshFacet;
class MainDialogSaveFacet;
class MainDialogSpeechFacet;
class MainDialogSplitFacet;
class MainDialogToolEventsFacet;
class MainDialogWindowTabsFacet;
class QuickMenuCommandSource;
struct AppSearchItem;
namespace platform {
class Window;
}

class MainDialogEventsFacet : public MainDialogToolWindows, public MainDialogSelectionStatus
{
public:
    // The facets events are handed to (built in the window's member order:
    // only kept here, never used while the window is being built).
    struct Neighbours
    {
        MainDialogClipboardFacet& clipboard;
        MainDialogCmdlineFacet& cmdline;
        MainDialogCommandGroupsFacet& commandGroups;
        MainDialogConversionFacet& conversion;
        MainDialogCreationFacet& creation;
        MainDialogDispatchFacet& dispatch;
        MainDialogEffectCommandsFacet& effectCommands;
        MainDialogEffectMenuFacet& effectMenu;
        MainDialogFilesFacet& files;
        MainDialogFrameFacet& frame;
        MainDialogFurnitureFacet& furniture;
        MainDialogGuideFacet& guide;
        MainDialogKeysFacet& keys;
        MainDialogLayoutFacet& layout;
        MainDialogLifeFacet& life;
        MainDialogMessageBarKind& messageBar;
        MainDialogNoticesFacet& notices;
        MainDialogNotificationsFacet& notifications;
        MainDialogPasteCommandsFacet& pasteCommands;
        MainDialogPlayFacet& play;
        MainDialogQuickActionCommandsFacet& quickActionCommands;
        MainDialogRegionEventsFacet& regionEvents;
        MainDialogRegionsFacet& regions;
        MainDialogSaveFacet& save;
        MainDialogSpeechFacet& speech;
        MainDialogSplitFacet& split;
        MainDialogToolEventsFacet& toolEvents;
        MainDialogWindowTabsFacet& windowTabs;
        MainDialogRefreshFacet& refresh; // the tool bar, the spectrum display
    };
    // What an event's handler reaches: this facet and what it was handed.
    struct Routes
    {
        MainDialogEventsFacet& events;
        LDocumentHostMainWindow& window;
        KREditorFrame& frame;
        MainDialogDocuments& documents;
        MainDialogEventsHost& host;
        Neighbours facets;
    };

    MainDialogEventsFacet(LDocumentHostMainWindow& window, KREditorFrame& frame,
                          MainDialogDocuments& documents, MainDialogEventsHost& host, Neighbours neighbours);
    ~MainDialogEventsFacet() override;
    MainDialogEventsFacet(const MainDialogEventsFacet&) = delete;
    MainDialogEventsFacet& operator=(const MainDialogEventsFacet&) = delete;

    // Posted events, time displays and magnifier (main_dialog_events.cpp) ----
    // Every event posted to the main window, on the main thread; codes
    // without a handler are ignored. Pointer parameters are not kept.
    void OnEvent(int32_t code, int64_t p1, int64_t p2);
    static bool HandlesEvent(int32_t code);
    // Quick-action suggestions, tool-window notices and search results, codes
    // 800-849 and 902-911 (events/main_dialog_suggestions.cpp); false for a
    // code that is not theirs.
    bool OnSuggestionEvent(int32_t code, int64_t p1, int64_t p2);
    static bool HandlesSuggestionEvent(int32_t code);
    // The suggestion menus of codes 829, 833, 835, 836, 907 and 911; true
    // when code has one.
    bool BuildSuggestionMenu(int32_t code, LMenu* menu);
    // Shows a built menu at the mouse; the chosen item's command is dispatched.
    void TrackMenuAtMouse(LMenu* menu);
    // 902 with a result: its tab or menu path found, pointed at and run.
    void CarryOutSearchResult(const AppSearchItem& item);
    // 903: ends the search when the screen changed since the snapshot.
    void CheckSearchScreen();
    // The snapshot 903 compares with; false without a readable screen.
    bool TakeSearchSnapshot();
    // 822: activates the windows showing the file name, container by container.
    void ActivateFileByName(const char* name);
    // 844 (over the waveform) and 845 (left it).
    void UpdateMagnifierAudio(bool left);
    bool searchResultBusy = false;
    std::unique_ptr<LImageBuffer> searchSnapshot;
    // Names of the quick menu's recent effects and chosen commands.
    std::unique_ptr<QuickMenuCommandSource> quickMenuSource;
    void InstallQuickMenuCommandSource();
    // Detaches the tool window's view and hands the object to the deferred
    // deletion; the layout follows. An empty slot only marks the layout.
    void CloseToolWindow(std::unique_ptr<LWindow>& slot) override;
    // The last file went: the windows about the files close with it.
    void CloseFileToolWindows();
    // Plug-in windows whose view is gone go to the deferred deletion.
    void ReleaseClosedPluginWindows();
    void UpdateFileWindowLayout();
    // The tool window just made key becomes the last used one (cleared
    // when no tool window is open).
    void NoteActiveToolWindow(platform::Window* native) override;
    platform::Window* lastToolWindow = nullptr;
    // Texts, colours and the time pop-up of the displays (the window's constructor).
    void InitTimeDisplays();
    // Binds the displays and the magnifier to their host views.
    void AttachTimeDisplays();
    // Both time displays from the active file window.
    void UpdateSelectionStatus(bool refreshCommandBar) override;
    void UpdateFileLengthStatus();
    // Event 403: the times typed into the displays go to the active window.
    void ApplyEditedTimes(int64_t fieldChanged);
    KREditableSndTime timeDisplay;
    KREditableSndTimeQuad timeQuad;
    KRMagnifierTool magnifier;
    // The tool windows the main window owns (their classes come with them).
    std::unique_ptr<LWindow> bookmarkListWindow, regionListWindow, fftWindow, liveFftWindow,
        temporalFftWindow, effectChainWindow, speechWindow;
    LWindow* BookmarkListWindow() override { return bookmarkListWindow.get(); }
    LWindow* RegionListWindow() override { return regionListWindow.get(); }
    LWindow* FftWindow() override { return fftWindow.get(); }
    LWindow* LiveFftWindow() override { return liveFftWindow.get(); }
    LWindow* TemporalFftWindow() override { return temporalFftWindow.get(); }
    LWindow* EffectChainWindow() override { return effectChainWindow.get(); }
    LWindow* SpeechWindow() override { return speechWindow.get(); }
    std::unique_ptr<LWindow>& BookmarkListWindowHolder() override { return bookmarkListWindow; }
    std::unique_ptr<LWindow>& RegionListWindowHolder() override { return regionListWindow; }
    std::unique_ptr<LWindow>& FftWindowHolder() override { return fftWindow; }
    std::unique_ptr<LWindow>& LiveFftWindowHolder() override { return liveFftWindow; }
    std::unique_ptr<LWindow>& TemporalFftWindowHolder() override { return temporalFftWindow; }
    std::unique_ptr<LWindow>& EffectChainWindowHolder() override { return effectChainWindow; }
    std::unique_ptr<LWindow>& SpeechWindowHolder() override { return speechWindow; }
    std::unique_ptr<LWindow> pluginWindows[2];
    bool layoutRefreshPending = false;

private:
    Routes routes_;
};
