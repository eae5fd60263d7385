#pragma once

// "Assemble Region(s)": every region of the project on the left, the order
// to join them in on the right, a preview of one region, and the options
// dialog of the gap between neighbours. OK joins them and hands the result
// to the main window, which opens it as a new file.

#include "editor/filewindow/edit_document.h"
#include "playback/player/player.h"
#include "toolkit/window/base/window.h"

#include <cstdint>
#include <vector>

class KRBookmarkRegionHost;
class LCutListAudio;

enum : int32_t
{
    kAssemblyRegionGroupId = 102,
    kAssemblyRegionListId = 103,
    kAssemblyPlayId = 105,
    kAssemblyOptionsId = 106,
    kAssemblyAddId = 107,
    kAssemblyRemoveId = 108,
    kAssemblyOrderGroupId = 109,
    kAssemblyOrderListId = 110,
    kAssemblyPlayRegionCommand = 1001,
    kAssemblyRegionSelectionCommand = 1203,
    kAssemblyOrderSelectionCommand = 1204,
};

// The window message that hands the assembled sound (an LCutListAudio*) to
// the main window.
constexpr int32_t kAssembledSoundMessage = 88;

class RegionAssemblyDialog : public LLayoutWindow, public LSoundPlayerNotify
{
public:
    // host reads the open files and hears the result; player and work (the
    // previewed region) belong to the caller and outlive the dialog.
    RegionAssemblyDialog(RegionList* regions, KRBookmarkRegionHost* host, LSoundPlayer* player,
                         LCutListAudio* work);

    void Create() override;
    void OnDestroy() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;
    void OnPlayStarted(int64_t context) override;
    void OnPlayStopped(int64_t context) override;

    void PlaySelected();
    void RefreshAssemblyList();
    // The first region with the id, or null.
    const RegionNode* FindRegion(uint32_t id) const;
    const std::vector<uint32_t>& Order() const { return order_; }

    static void BuildLayout(LWindow* window, int x, int y, bool create);

private:
    const RegionNode* RegionAtRow(int32_t row) const;
    void FillRegionList();
    std::vector<int32_t> SelectedRows(int32_t list);

    RegionList* regions_;
    KRBookmarkRegionHost* host_;
    LSoundPlayer* player_;
    LCutListAudio* work_;
    std::vector<uint32_t> order_;
    // The id behind every row of the order list (rows skip ids without a region).
    std::vector<size_t> orderRows_;
    bool playing_ = false;
};

// "Assemble Options": the gap's on switch and its length.
class RegionAssemblyOptionsDialog : public LLayoutWindow
{
public:
    void Create() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;
    static void BuildLayout(LWindow* window, int x, int y, bool create);
};

// The device "Player"/"Device" names: "[Default Sound Output]" is the
// default device, an empty setting device 0, else the device of that name.
int32_t RegionPreviewDeviceIndex();

// Runs the dialog modally over owner with a preview player and an empty
// 44,100 Hz mono edit list; true when it ended with OK.
bool RunAssembleRegionsDialog(platform::View* owner, RegionList* regions, KRBookmarkRegionHost* host);
