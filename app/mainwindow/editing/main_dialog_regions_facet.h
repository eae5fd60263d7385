#pragma once

// The main window's bookmark list window and its region and bookmark
// commands: the commands live in the editor and reach the main window
// through the KRBookmarkRegionHost this facet makes; the region list's
// rename and refresh; the bookmark list's rows and keys.

#include "app/mainwindow/dispatch/region_key_targets.h"
#include "app/mainwindow/editing/main_dialog_region_commands.h"
#include "app/mainwindow/editing/regions_facet_host.h"
#include "editor/commands/regions/region_commands.h"
#include "toolkit/window/base/keys.h"

#include <cstdint>
#include <memory>

class BookmarkDlg;
class KREditorFrame;
class LCutListAudio;
class LDocumentHostMainWindow;
class LFileCommandHost;
class MainDialogActiveRefreshFacet;
class MainDialogDispatchFacet;
class MainDialogDocuments;
class MainDialogEditCommandsFacet;
class MainDialogEventsFacet;
class MainDialogFilesFacet;
class MainDialogPasteCommandsFacet;

class MainDialogRegionsFacet : public MainDialogRegionCommands, public MainDialogRegionKeyTargets
{
public:
    MainDialogRegionsFacet(LDocumentHostMainWindow& window, KREditorFrame& frame, LFileCommandHost& fileHost,
                           MainDialogRegionsHost& host, MainDialogDocuments& documents,
                           MainDialogFilesFacet& files, MainDialogEventsFacet& events,
                           MainDialogDispatchFacet& dispatch, MainDialogActiveRefreshFacet& activeRefresh,
                           MainDialogEditCommandsFacet& editCommands, MainDialogPasteCommandsFacet& pasteCommands)
        : window_(window), frame_(frame), fileHost_(fileHost), host_(host), documents_(documents),
          files_(files), events_(events), dispatch_(dispatch), activeRefresh_(activeRefresh),
          editCommands_(editCommands), pasteCommands_(pasteCommands)
    {
    }
    ~MainDialogRegionsFacet() override;
    MainDialogRegionsFacet(const MainDialogRegionsFacet&) = delete;
    MainDialogRegionsFacet& operator=(const MainDialogRegionsFacet&) = delete;

    // 8003: the bookmark list window over every open file's bookmarks.
    void ShowBookmarkList();
    // The list window, null while it is not open.
    BookmarkDlg* BookmarkListDialog();
    void RefreshBookmarkListDialog();
    // Command+Delete and Command+Forward Delete in the list delete the selected rows.
    bool BookmarkListKey(LKey key) override;
    void BeginBookmarkRename() override;
    void BeginRegionRename() override;

    // MainDialogRegionCommands.
    void AddRegion(bool quiet, bool pastedClip) override;
    void DeleteRegions(uint32_t id, const uint32_t* ids, int32_t count) override;
    bool SaveRegionAs(uint32_t id) override;
    void CopyRegionToNewFile(uint32_t id) override;
    void SelectRegion(const RegionNode& region) override;
    LSoundTime GoToBookmark(const char* name, bool selectOnly, bool honourPlaySetting) override;
    void RefreshRegionListDialog() override;
    void FillBookmarkRow(int32_t row, const BookmarkNode& bookmark) override;
    void SelectBookmarkRow(int32_t row) override;
    int32_t FirstSelectedBookmarkRow() override;
    void RefillBookmarkList(int32_t row) override;

    void DeleteAllBookmarks();
    bool GetRegionAudio(const RegionNode& region, LCutListAudio* out);
    void OpenSoundAsNewFile(const LCutListAudio& sound, const char* name);
    void RefreshRegionOverlays(uint32_t id);
    void StopCommand();
    // The main window as the region and bookmark commands see it.
    KRBookmarkRegionHost& RegionCommandHost();
    std::unique_ptr<KRBookmarkRegionHost> regionCommandHost;

private:
    LDocumentHostMainWindow& window_;
    KREditorFrame& frame_;
    LFileCommandHost& fileHost_;
    MainDialogRegionsHost& host_;
    MainDialogDocuments& documents_;
    MainDialogFilesFacet& files_;
    MainDialogEventsFacet& events_;
    MainDialogDispatchFacet& dispatch_;
    MainDialogActiveRefreshFacet& activeRefresh_;
    MainDialogEditCommandsFacet& editCommands_;
    MainDialogPasteCommandsFacet& pasteCommands_;
};
