#pragma once

// The right column of the effect chain window: the shown effect's name
// (4000, "No Effect Selected" without one), the page its editor kind asks
// for and, for most kinds, the preset bar. A change on any page reaches the
// chain window as command 2000. The pane is made anew for every effect the
// chain window shows.

#include "effects/plugins/chain/effect_settings_header.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/event_timer_owner.h"
#include "toolkit/window/frames/embedded_window.h"

#include <cstdint>
#include <memory>

class CompressorCurvePanel;
class EQDialogBase;
class GenericParamEditor;
class LSoundProcess;
class PluginPresetPanel;

inline constexpr int32_t kSettingsHeaderId = 4000;
inline constexpr int32_t kNoParametersTextId = 6000;
inline constexpr int32_t kSettingsChanged = 2000;
inline constexpr const char* kNoParametersText = "This effect does not have editable parameters.";
inline constexpr const char* kNoEffectSelected = "No Effect Selected";

// The page a plug-in draws its own editor into. Headless there is no native
// editor, so nothing opens.
class PluginEditorHost : public LEmbeddedWindow, public LEventTimerOwner
{
public:
    explicit PluginEditorHost(LSoundProcess* plugin) : plugin_(plugin) {}
    ~PluginEditorHost() override;
    using LEmbeddedWindow::Create;
    void Create() override;
    void OnDestroy() override;
    void OnCommand(int command, int extraDetail) override;
    // The editor's size in pixels; 0 keeps the offered side.
    void EditorSize(int* width, int* height) const;
    // Closes the open editor and forgets the plug-in.
    void CloseEditor();
    // Opens the editor once the host has its place in a window: the
    // plug-in's window is made over the host where it is at that moment.
    void OpenWhenPlaced();
    bool EditorOpen() const { return editorOpen_; }
    LSoundProcess* Plugin() const { return plugin_; }

protected:
    void OnTimer(uint32_t id) override;

private:
    LSoundProcess* plugin_;
    bool wanted_ = false;
    bool editorOpen_ = false;
};

class EffectSettingsPane : public LEmbeddedWindow, public LWindowEventHandler
{
public:
    // effect: not owned, null for none.
    explicit EffectSettingsPane(LSoundProcess* effect);
    ~EffectSettingsPane() override;

    using LEmbeddedWindow::Create;
    void Create() override;
    void OnDestroy() override;
    void OnCommand(int command, int extraDetail) override;
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;
    void OnLayout(int x, int y, int width, int height) override;

    // The page takes the effect's current values again.
    void RefreshValues();
    // Closes an open plug-in editor first, then the pane's view.
    void CloseRequest();
    // The size the pane asks for in pixels; an equaliser's page, its
    // table's.
    void PreferredSize(int* width, int* height) const;
    // The header's rows above the page and the preset bar's below it.
    int HeaderBlockHeight() const;
    int PresetBarHeight() const;
    // The size the page is laid out at when the column is smaller: the
    // preferred size, no narrower than the generic page's and the preset
    // bar's rows.
    void PageSize(int* width, int* height);

    LSoundProcess* shownEffect;
    int32_t kind = 0;
    EffectSettingsHeader header;
    std::unique_ptr<GenericParamEditor> genericPage;
    std::unique_ptr<PluginPresetPanel> presetBar;
    std::unique_ptr<PluginEditorHost> editorHost;
    // The band and Visual EQ panels (kinds 3 and 4), made by their registered makers.
    std::unique_ptr<EQDialogBase> eqPage;
    std::unique_ptr<CompressorCurvePanel> compressorPage;

    // Which parts an editor kind shows.
    static bool ShowsPresetBar(int32_t kind);
    static bool ShowsNoParametersText(int32_t kind);

private:
    void ToChainWindow();
    void MakeEQPage();
    void DestroyPages();
};
