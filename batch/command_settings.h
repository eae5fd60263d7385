#pragma once

// The settings step of the command list editor: the dialog the main window
// uses for a command, started from the command's block, the confirmed
// values stored back into the block.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class View;
}
template <class T> class LSoundPlayerTemplate;
class LSoundPlayerLLCA;
using LSoundPlayer = LSoundPlayerTemplate<LSoundPlayerLLCA>;
class PluginEffectWindow;
struct KRBatchStateData;

// The windows of the "VST" steps, newest last. Each stays open while the
// page lives: the plug-in it chose is what the command's block names (by a
// handle registered with the engine, never a pointer), so an earlier "VST"
// command keeps working after a later one chose another plug-in.
class CommandPluginWindows
{
public:
    CommandPluginWindows();
    ~CommandPluginWindows();
    CommandPluginWindows(const CommandPluginWindows&) = delete;
    CommandPluginWindows& operator=(const CommandPluginWindows&) = delete;

    // The last one opened; null when none.
    PluginEffectWindow* Newest() const;
    size_t Count() const { return entries.size(); }
    // Closes every window (as by Cancel), forgets its plug-in and deletes it.
    void CloseAll();

    // The ';'-separated folders a new window searches; empty: the user's
    // plug-in folders.
    std::string searchPaths;

    struct Entry
    {
        std::unique_ptr<PluginEffectWindow> window;
        uint64_t handle = 0; // 0: nothing registered
    };
    std::vector<Entry> entries;
};

// What the step works with; the command list editor owns all of it.
struct CommandSettingsContext
{
    platform::View* owner = nullptr; // the editor page
    KRBatchStateData* state = nullptr;
    LSoundPlayer* mainPlayer = nullptr; // for the effect dialogs' own previews
    // The "VST" steps' windows (the page's `pluginWindow`, kept as a list).
    CommandPluginWindows* pluginWindows = nullptr;
    bool* previewStale = nullptr;
    // The description of the command at a position is built again (the
    // "Select Specified Time" a selection command names).
    std::function<void(size_t position)> describeCommand;
    // After every step but a cancelled Insert File / Mix with File panel: the
    // description of the first selected row is built again.
    std::function<void()> describeSelected;
};

enum class CommandSettingsOutcome
{
    Confirmed,
    NotConfirmed,
    // An open panel was cancelled: nothing was touched, nothing marked.
    PanelCancelled,
};

// The step alone (no marking afterwards).
CommandSettingsOutcome RunCommandSettingsStep(CommandSettingsContext& context, size_t position);

// The editor's EditCommand: the step, then (unless a panel was cancelled)
// the first selected row's description, `modified` of the loaded script and
// the preview marked stale. True when confirmed.
bool EditCommand(CommandSettingsContext& context, size_t position);

// The Distortion block's level from the dialog's linear factor: 20 log10
// rounded, limited to -127..127, -127 for 0; and back (dB limited first).
int32_t DistortionLevelToDb(double linear);
double DistortionDbToLevel(int32_t db);
