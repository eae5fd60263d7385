#pragma once

// The bookmark list: one table of the bookmarks of every open audio file, a
// tool window the main window owns; it goes to, selects up to, renames and
// deletes bookmarks, and posts what the main window carries out. Also the
// two small dialogs around bookmarks, "Select to Bookmark" and "Bookmark New
// File".

#include "editor/filewindow/edit_document.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/frames/mdi_window.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class KRFileWindow;

// The list and the window's commands.
enum : int32_t
{
    kBookmarkListId = 101,
    kBookmarkGoTo = 2101,
    kBookmarkSelectTo = 2102,
    kBookmarkSelectFromCursor = 2103,
    kBookmarkRename = 2104,
    kBookmarkDelete = 2105,
    kBookmarkDeleteAll = 2106,
    kBookmarkHelp = 2107,
    kBookmarkRightClick = 2108,
    kBookmarkDoubleClick = 2109,
    kBookmarkClick = 2110,
    kBookmarkSelectionChanged = 2111,
};

// Events the window sends its host.
enum : int32_t
{
    kEventGoToBookmark = 60,
    kEventSelectBetweenBookmarks = 62,
    kEventSelectCursorToBookmark = 63,
    kEventBookmarkListClosed = 67,
    kEventBookmarkListActivated = 75,
    kEventBookmarkListDeactivated = 76,
    kEventBookmarksModified = 132,
    kEventBookmarkSelectionChanged = 168,
    kEventDeleteAllBookmarks = 169,
    kEventBookmarksDeleted = 170,
    kEventBookmarkListLayout = 226,
};

inline constexpr const char* kBookmarkListPlacementKey = "KRBOOKMARKDIG";
inline constexpr const char* kBookmarkListColumnsKey = "Bookmark List";
inline constexpr const char* kBookmarkHelpTopic = "bookmarks";

// The open file windows, one list per container in order, closing ones left out.
using KRFileWindowGroups = std::vector<std::vector<KRFileWindow*>>;
using KRFileWindowSource = std::function<KRFileWindowGroups()>;

// "h:mm:ss.hh" of a position in milliseconds, 5 ms added before cutting.
std::string BookmarkTimeText(int64_t ms);
// "yyyy-mm-dd hh:mm:ss" of a time in seconds, local time.
std::string BookmarkVisitText(int64_t seconds);

// The bookmarks named name (letter case ignored): the first, or null.
BookmarkNode* FindBookmark(KREditDocument& document, const char* name);
// Unlinks every bookmark named name; sets the first changed byte when any went.
bool DeleteBookmarksNamed(KREditDocument& document, const char* name);

// What a rename to text comes to.
enum class BookmarkRenameCheck
{
    kRestore,    // empty after trimming: the list is filled again
    kInvalid,    // nothing file-name-safe left ("The name must contain text.")
    kUnchanged,  // the old name up to letter case
    kNameExists, // another open document has a bookmark of that name
    kRename,
};
// newName receives the trimmed, file-name-safe name.
BookmarkRenameCheck CheckBookmarkRename(const char* text, const char* oldName,
                                        const KRFileWindowGroups& windows, std::string* newName);

class BookmarkDlg : public LMDIWindow, public LListViewLabelEditHandler
{
public:
    // windows lists the open file windows whenever the list is filled.
    explicit BookmarkDlg(KRFileWindowSource windows);
    ~BookmarkDlg() override;

    void Create() override;
    void OnDestroy() override;
    void OnSize(int width, int height) override;
    void OnCommand(int command, int extra) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void RequestClose() override;

    void OnBeginLabelEdit(int32_t listId) override;
    void OnEndLabelEdit(int32_t listId, const char* text) override;

    // Refills the list over the open windows and selects row.
    void RefreshList(int32_t row);
    // Every column but "Name" of one row.
    void FillRow(int32_t row, const BookmarkNode& bookmark);
    // The pop-up's entries with their enabled states (2108), as shown.
    struct MenuEntry
    {
        int32_t command; // 0 for a separator
        std::string title;
        bool enabled;
    };
    std::vector<MenuEntry> BuildMenu();

    // The window's host: the view its events go to.
    platform::View* hostView = nullptr;
    KRFileWindowSource windows;
    bool renaming = false;
    // Runs the "Select to Bookmark" dialog; the default shows it modally.
    std::function<bool(const BookmarkList&, const char*, int32_t*)> selectToBookmark;
    // The pop-up menu runner (the default tracks it at the mouse); the entries
    // as built; answers the chosen command or 0.
    std::function<int32_t(const std::vector<MenuEntry>&)> runMenu;

private:
    void Post(int32_t code, int64_t p1, int64_t p2);
    std::string SelectedName();
    KRFileWindow* FirstWindowWithBookmark(const char* name);
    void GoTo(bool fromClick);
    void SelectTo(bool fromCursor);
    void StartRename();
    void DeleteSelected();
    void RefillKeepingSelection();
};

// "Select to Bookmark": the bookmarks of one document but the selected one;
// index receives the chosen item's index in the document's list (the left
// out bookmark counted). False when cancelled.
bool RunSelectToBookmarkDialog(platform::View* ownerView, const BookmarkList& bookmarks, const char* selected,
                               bool includeSelected, int32_t* index);
// The items the dialog lists: {name, index in the document's list}.
std::vector<std::pair<std::string, int32_t>>
SelectToBookmarkItems(const BookmarkList& bookmarks, const char* selected, bool includeSelected);

// "Bookmark New File": start and end hold the suggested names and receive the
// names chosen (empty for a box not ticked). False when cancelled.
bool RunBookmarkNewFileDialog(platform::View* ownerView, const KRFileWindowGroups& windows, std::string* start,
                              std::string* end);
// The check OK makes for one ticked box: empty when the name may be used,
// else the bubble tip's text.
std::string CheckNewFileBookmarkName(const char* name, const KRFileWindowGroups& windows);
