#pragma once

// The plug-in window: the user picks one VST plug-in from the list the
// search keeps, works in the plug-in's own editor (embedded in the window's
// host panel where the backend has native windows; headless none opens and
// the window works on without one), chooses factory and user presets, loads
// program and bank files, bypasses the plug-in, plays it live through the
// owner and applies it. Beside the main window it is modeless (with the live
// toggle and the bypass box); other callers run it as a modal dialog.
//
// Every process the window makes stays in its cache, keyed by the plug-in's
// name, until the window object is deleted: choosing a plug-in again brings
// back its editor and its state.

#include "effects/plugins/plugin_window.h"

#include "effects/plugins/plugin_info.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/event_timer_owner.h"
#include "toolkit/window/frames/embedded_window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LSoundPlugin;
class LSoundPluginPreset;
class PluginEffectWindow;

// Control ids and the commands the window posts to its owner.
enum : int32_t
{
    kPluginWindowCancelId = 102,
    kPluginWindowHelpId = 103,
    kPluginWindowSavePresetId = 104,
    kPluginWindowLoadPresetId = 105,
    kPluginWindowLiveId = 106,
    kPluginWindowBypassId = 107,
    kPluginWindowPresetListId = 108,
    kPluginWindowPresetLabelId = 109,
    kPluginWindowPluginListId = 110,
    kPluginWindowEffectLabelId = 111,
    kPluginWindowSeparatorId = 112,
    kPluginWindowRefreshId = 113,
    kPluginWindowPlaceholderId = 4000,
    kPluginWindowPresetChosen = 1001,
    kPluginWindowPluginChosen = 1002,

    kPluginWindowClosing = 200,
    kPluginWindowParamsChanged = 201,
    kPluginWindowApply = 202,
    kPluginWindowBypassChanged = 203,
    kPluginWindowStateChanged = 218,
};

inline constexpr int32_t kPluginWindowLiveOnImage = 698;
inline constexpr int32_t kPluginWindowLiveOffImage = 699;
inline constexpr int kPluginWindowUserPresetRoom = 256;
inline constexpr const char* kPluginWindowPlacement = "VSTWindow";
inline constexpr const char* kSelectPluginText = "--- Select a Plugin ---";
inline constexpr const char* kRefreshPluginsText = "--- Refresh VST ---";

// The panel the plug-in's editor is made in: the placeholder text while no
// plug-in is chosen, and the editor's native window over it otherwise. The
// plug-in's "parameters changed" message (1) arrives here and goes on to
// the window.
class PluginHostPanel : public LEmbeddedWindow, public LWindowEventHandler
{
public:
    explicit PluginHostPanel(PluginEffectWindow* owner) : owner_(owner) {}
    ~PluginHostPanel() override;
    using LEmbeddedWindow::Create;
    void Create() override;
    void OnDestroy() override;
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;
    void OnLayout(int x, int y, int width, int height) override;
    void ShowPlaceholder(bool show, const char* text = nullptr);

private:
    PluginEffectWindow* owner_;
    bool registered_ = false;
};

class PluginEffectWindow : public KRVSTWindow, public LWindowEventHandler, public LEventTimerOwner
{
public:
    // mainWindowMode: modeless beside the main window, with the live toggle.
    explicit PluginEffectWindow(bool mainWindowMode);
    ~PluginEffectWindow() override;

    // Stores the owner (the view whose window gets the posted commands) and
    // the live flag, then shows the window: modeless in main-window mode,
    // else as a modal dialog (answers whether it ended with Apply).
    bool Open(platform::View* owner, bool liveNow);

    void Create() override;
    void OnDestroy() override;
    bool OnOK() override;
    void UpdateControls() override;
    void EndDialog(int code) override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    void OnLayout(int x, int y, int width, int height) override;
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;

    virtual void SavePreset();
    virtual void LoadPreset();
    virtual void SetLive(bool on);
    virtual void BypassChanged();
    virtual void PresetChosen();
    virtual void Refresh();
    virtual void LoadPluginList();
    virtual const char* ListTitle() const { return "VST Plugins"; }
    // The plug-ins list 110 offers: the VST list of the program.
    virtual std::vector<LSoundPluginInfo>& PluginList();
    // Whether "--- Refresh VST ---" follows "--- Select a Plugin ---".
    virtual bool OffersRefreshEntry() const { return true; }
    // The index in list 110 of the plug-in list's first entry.
    int FirstPluginIndex() const { return OffersRefreshEntry() ? 2 : 1; }

    // The plug-in chosen in list 110 (command 1002).
    void PluginChosen();
    // The list entry's process from the cache, made (and cached) when missing.
    LSoundPlugin* GetOrCreateProcess(const LSoundPluginInfo& entry);
    void SetEffect(LSoundPlugin* process);
    void FillPluginList();
    void FillPresetList();
    void UpdateTitle();
    // The window sized to the editor (or to 120 x 30 characters without one).
    void FitToEditor();
    // The height of the rows below the host panel in pixels.
    int BarHeight() const;

    LSoundPlugin* Current() const { return current_; }
    PluginHostPanel& HostPanel() { return hostPanel_; }
    const std::vector<std::string>& Unsupported() const { return unsupported_; }
    int32_t UserPresetCount() const { return userPresetCount_; }
    const std::string& UserPresetName() const { return userPresetName_; }
    bool LoadedFromFile() const { return loadedFromFile_; }
    size_t CachedProcessCount() const { return cache_.size(); }

    // The ';'-separated folders a search goes through (GetVSTSearchPaths).
    std::string searchPaths;
    platform::View* ownerView = nullptr;
    const bool mainWindowMode;

protected:
    void OnTimer(uint32_t id) override;

private:
    struct CacheEntry
    {
        std::unique_ptr<LSoundPlugin> process;
        std::string name;
    };
    // The owner's view of the current process.
    class CurrentEffect : public KRPluginEffect
    {
    public:
        int32_t RequestedChannelCount() const override;
        std::string PluginName() const override;
        LSoundProcess* Processor() override;
        LSoundPlugin* process = nullptr;
    };

    void PostToOwner(int32_t code, int64_t p1, int64_t p2);
    void ScanVSTPlugins();
    void CloseEditor();
    // Keeps the program the plug-in has before a preset replaces it.
    void StoreProgramImage();
    bool ImageBelongsToCurrent() const;
    void SelectPresetNamed(const char* name);
    int32_t FactoryCount() const;
    std::string CurrentName() const;

    std::vector<CacheEntry> cache_;
    CurrentEffect effect_;
    PluginHostPanel hostPanel_{this};
    LSoundPlugin* current_ = nullptr;
    std::vector<std::string> unsupported_;
    std::vector<uint8_t> storedImage_;
    bool loadedFromFile_ = false;
    std::string userPresetName_;
    // At most kPluginWindowUserPresetRoom.
    std::vector<LSoundPluginPreset> userPresets_;
    int32_t userPresetCount_ = 0;
    bool created_ = false;
};
