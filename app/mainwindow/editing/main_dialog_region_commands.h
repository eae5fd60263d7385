#pragma once

// The region and bookmark commands and the bookmark list window's rows as
// the region and bookmark events use them. The regions facet implements
// it; tests hand the events a stand-in that watches them.

#include "app/mainwindow/editing/region_list_refresh.h"

#include <cstdint>

struct BookmarkNode;
struct RegionNode;
using LSoundTime = int64_t;

class MainDialogRegionCommands : public MainDialogRegionList
{
public:
    virtual ~MainDialogRegionCommands() = default;

    virtual void AddRegion(bool quiet, bool pastedClip) = 0;
    // One id, or a list of count ids.
    virtual void DeleteRegions(uint32_t id, const uint32_t* ids, int32_t count) = 0;
    virtual bool SaveRegionAs(uint32_t id) = 0;
    virtual void CopyRegionToNewFile(uint32_t id) = 0;
    virtual void SelectRegion(const RegionNode& region) = 0;
    // The bookmark's position; 0 when no open file holds it or nothing was done.
    virtual LSoundTime GoToBookmark(const char* name, bool selectOnly, bool honourPlaySetting) = 0;
    // The bookmark list window's rows (list 101): refill one, select one, the
    // first selected (-1 none), refill all keeping row selected; nothing while
    // it is closed.
    virtual void FillBookmarkRow(int32_t row, const BookmarkNode& bookmark) = 0;
    virtual void SelectBookmarkRow(int32_t row) = 0;
    virtual int32_t FirstSelectedBookmarkRow() = 0;
    virtual void RefillBookmarkList(int32_t row) = 0;
};
