#pragma once

// Two dialogs over rows of the main window's command table: Select Effect
// starts one effect from a list of all of them; Customize Context Menu picks
// up to three commands for the selection menu with check boxes.

#include "toolkit/window/base/window.h"

#include <cstdint>
#include <string>
#include <vector>

// What the dialogs show of a table row.
struct CommandListRow
{
    int32_t id = 0;
    std::string name;
    std::string description;
};

enum : int32_t
{
    kSelectEffectListId = 8192,
    kCustomizeMenuListId = 8190,
    kCustomizeMenuChecked = 8191,
};
constexpr int kSelectionMenuLimit = 3;

// Where the list and the button row stand in a client area of width x
// height pixels, given the window's character cell (the layout units).
struct CommandListLayout
{
    int x = 0, y = 0, width = 0, height = 0;
    int buttonY = 0;
};
CommandListLayout LayoutCommandList(int width, int height, float unitWidth, float unitHeight);

class SelectEffectDlg : public LLayoutWindow
{
public:
    // recentId: the row with this command id starts selected and at the top.
    SelectEffectDlg(const std::vector<CommandListRow>* rows, int32_t recentId);

    void Create() override;
    void OnDestroy() override;
    bool OnOK() override;
    static void BuildLayout(LWindow* window, int x, int y, bool create);

    // The command posted by OK, 0 before.
    int32_t chosen = 0;
    // The window that hears it (the main window).
    platform::View* owner = nullptr;

private:
    const std::vector<CommandListRow>* rows_;
    int32_t recentId_;
};

class CustomizeContextMenuDlg : public LLayoutWindow
{
public:
    // checks: one byte per row, 1 checked; written only by OK.
    CustomizeContextMenuDlg(const std::vector<CommandListRow>* rows, std::vector<uint8_t>* checks);

    void Create() override;
    void OnDestroy() override;
    bool OnOK() override;
    void OnCommand(int command, int extra) override;
    static void BuildLayout(LWindow* window, int x, int y, bool create);

    const std::vector<uint8_t>& Working() const { return working_; }

private:
    void OnCheckChanged();

    const std::vector<CommandListRow>* rows_;
    std::vector<uint8_t>* checks_;
    std::vector<uint8_t> working_;
};

// Runs Select Effect over owner: OK posts the chosen command id to owner's
// window. The row of "ContextMenu"/"RecentEffect0" starts selected.
bool RunSelectEffectDialog(platform::View* owner, const std::vector<CommandListRow>& rows);
// Runs Customize Context Menu over owner; true after OK, with checks updated.
bool RunCustomizeContextMenuDialog(platform::View* owner, const std::vector<CommandListRow>& rows,
                                   std::vector<uint8_t>* checks);
