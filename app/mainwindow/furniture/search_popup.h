#pragma once

// The search box's drop-down: a borderless child window of the main window
// under the box, one list of the quick search's rows. Choosing a row sends
// the box's message to the main window with a copy of the row's result (or
// null for the rows that run the full search).

#include "toolkit/window/dialogs/modeless_dialog.h"

#include <string>
#include <vector>

class KRSearchBox;

inline constexpr int32_t kSearchPopupListId = 2101;
inline constexpr int32_t kSearchPopupSelectCommand = 2102;

class KRSearchPopup : public LModelessDialog
{
public:
    explicit KRSearchPopup(KRSearchBox* box) : box(box) {}

    // The list filling the window, one column "Search Results"; counts
    // "UsageStats"/"AppSearch".
    void Create() override;
    void OnCommand(int command, int extraDetail) override;
    void OnLayout(int x, int y, int width, int height) override;

    // Opens the window at the screen pixels, not taking the keyboard; one
    // made before is moved there and shown again.
    bool Open(LWindow* owner, int x, int y, int width, int height);
    // Replaces the rows.
    void Fill(const std::vector<std::string>& rows);
    // The rows shown, first to last.
    std::vector<std::string> Rows() const;
    // Sends the box's message for row (what the list's selection does).
    void Choose(int row);

    KRSearchBox* box;
    int32_t messageId = 0; // the box's id, copied in when opened
    int created = 0;       // windows made
};
