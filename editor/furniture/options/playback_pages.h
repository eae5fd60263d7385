#pragma once

// The "Playback" and "VSTs" tabs of "Klangor Settings": automatic playback
// in five situations, and the user's folders searched for VST plug-ins.
// Folders live in "VST Search Paths/<n>/" ("Path", "Enable"), numbered from
// 1 without gaps, with "Settings"/"NumVSTSearchPaths" one more than their
// number.

#include "editor/furniture/options/options_sheet.h"

#include <cstdint>
#include <string>

enum : int32_t
{
    kPlaybackFirstBoxId = 36600,
    kPlaybackLastBoxId = 36604,

    kVstTitleId = 33600,
    kVstListId = 33601,
    kVstAddId = 33604,
    kVstDeleteId = 33605,
    kVstRefreshId = 33606,
    kVstLinkId = 33607,
};

class KRPlaybackOptionsPage : public KROptionsPage
{
public:
    KRPlaybackOptionsPage();
    void BuildControls(int x, int y) override;
    void Create() override;
    bool OnOK() override;
};

class KRVstPathsPage : public KROptionsPage
{
public:
    KRVstPathsPage();
    void BuildControls(int x, int y) override;
    void Create() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;

    // A ticked row for the folder, unless a row has exactly that path (then
    // the bubble at the list); true when added.
    bool AddFolder(const std::string& folder);
    void DeleteSelectedRows();
    // Forces the plug-in host to rebuild its list.
    static void ForceRescan();

    bool listChanged = false;
};
