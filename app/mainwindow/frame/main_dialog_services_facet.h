#pragma once

// The main window's title, its status line, lookups over the open file
// windows and the sibling program's suggestion (frame/main_dialog_services.cpp).

#include <cstdint>
#include <string>

class KREditorProject;
class KRFileWindow;
class LDocumentHostMainWindow;
class MainDialogDocuments;
class MainDialogSpeechCommands;
class MainDialogStartScreenFacet;
class KRProject;
class MainDialogRefreshFacet;

class MainDialogServicesFacet
{
public:
    // The refresh facet answers whether the start screen shows; the start
    // screen facet holds its view.
    MainDialogServicesFacet(LDocumentHostMainWindow& window, KREditorProject& project,
                            MainDialogDocuments& documents, MainDialogSpeechCommands& speech,
                            MainDialogRefreshFacet& refresh, MainDialogStartScreenFacet& startScreen)
        : window_(window), project_(project), documents_(documents), speech_(speech), refresh_(refresh),
          startScreen_(startScreen)
    {
    }
    MainDialogServicesFacet(const MainDialogServicesFacet&) = delete;
    MainDialogServicesFacet& operator=(const MainDialogServicesFacet&) = delete;

    // The project file's title (no folder, no extension); empty without one.
    static std::string WindowTitleOf(const KRProject& project);
    // Status-bar part 0: the product, " v ", the version and the owner notice.
    static std::string ProductStatusLine();
    // The window's title from the project (the program's name without one),
    // the status line, and the start screen fitted when it shows.
    void SetWindowTitle();
    // The speech overlays of the open windows whose sound starts in the cache
    // file; the number refreshed.
    int RefreshSpeechOverlays(uint16_t cacheId);
    // The first open window whose sound is the whole cache file: one segment
    // at offset 0; null when none is.
    KRFileWindow* FindFileWindowByCacheId(uint16_t cacheId);
    // Whether this run is one the multitrack program is suggested on
    // ("Settings"/"Runs", absent 0); nothing is shown (no Linux form).
    bool ShowSiblingProductSuggestion();

private:
    LDocumentHostMainWindow& window_;
    KREditorProject& project_;
    MainDialogDocuments& documents_;
    MainDialogSpeechCommands& speech_;
    MainDialogRefreshFacet& refresh_;
    // The start screen the title fits the window to while it shows.
    MainDialogStartScreenFacet& startScreen_;
};
