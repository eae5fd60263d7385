/*
 * Builds the settings column for one effect: a title, a page chosen by the effect's editor kind
 * and, for some kinds, a preset bar. Create makes the parts, OnLayout stacks them from top to
 * bottom, and OnDestroy takes them down before the pane's own window goes. Changes arrive as
 * kSettingsChanged commands from below or as messages, act on the effect where needed and go on to
 * the parent window. The effect is held by plain pointer, so it must outlive the open pane.
 */
#include "effects/plugins/chain/effect_settings_pane.h"

#include "audio/stream/sound_process.h"
#include "core/formats/rounding.h"
#include "effects/framework/dialogs/compressor_curve_panel.h"
#include "effects/framework/equaliser/eq_dialog_base.h"
#include "effects/plugins/chain/generic_param_editor.h"
#include "effects/plugins/chain/plugin_preset_list.h"
#include "effects/plugins/chain/plugin_preset_panel.h"
#include "effects/plugins/host/plugin_preset.h"
#include "effects/plugins/host/sound_plugin.h"
#include "effects/processors/graphic_compressor.h"
#include "platform/graphics/font.h"
#include "platform/ui/controls.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kEditorIdleTimer = 1000;
// The plug-in window's idle period: often enough for meters, without
// spinning the run loop.
constexpr uint32_t kEditorIdleMs = 20;
constexpr int32_t kFirstPluginTypeId = 16384;
constexpr int32_t kVSTTypeId = 32767;

} // namespace

// ---- the plug-in editor host ----

PluginEditorHost::~PluginEditorHost()
{
    KillAllTimers();
    if (IsAlive())
        DestroyWindow();
}

void PluginEditorHost::Create()
{
    // Only notes that an editor is wanted. Opening waits for OpenWhenPlaced, since the view need
    // not be in a native window yet.
    wanted_ = plugin_ && plugin_->HasPluginEditor() && plugin_->GetEditorKind() == kEditorPlugin;
}

void PluginEditorHost::OpenWhenPlaced()
{
    // Every layout calls this, so it must be harmless to repeat: wanted_ is dropped at the first
    // opening, and until the view has a window the wish is kept for a later layout.
    if (!wanted_ || editorOpen_ || !plugin_ || !view || !view->GetWindow())
        return;
    wanted_ = false;
    plugin_->OpenPluginEditor(view.get());
    editorOpen_ = true;
    SetTimer(kEditorIdleTimer, kEditorIdleMs);
}

void PluginEditorHost::OnTimer(uint32_t id)
{
    if (id != kEditorIdleTimer || !editorOpen_)
        return;
    if (auto* plugin = dynamic_cast<LSoundPlugin*>(plugin_))
        plugin->UpdateEditor();
    // Set again only after the update has returned, so the next period counts from the end of a
    // slow update.
    SetTimer(kEditorIdleTimer, kEditorIdleMs);
}

void PluginEditorHost::EditorSize(int* width, int* height) const
{
    // Both outputs keep the caller's values when the plug-in is unusable, and a dimension reported
    // as 0 keeps its own. Callers must therefore fill in a default first.
    if (!plugin_ || !plugin_->IsUsable())
        return;
    uint32_t w = 0, h = 0;
    plugin_->GetEditorSize(&w, &h);
    if (w)
        *width = int(w);
    if (h)
        *height = int(h);
}

void PluginEditorHost::CloseEditor()
{
    // The timer stops before the editor closes, so no tick reaches a closing editor. Clearing
    // plugin_ and wanted_ makes a second call do nothing and keeps a late layout from opening the
    // editor again.
    KillAllTimers();
    if (plugin_ && editorOpen_)
        plugin_->ClosePluginEditor();
    editorOpen_ = wanted_ = false;
    plugin_ = nullptr;
}

void PluginEditorHost::OnDestroy()
{
    // The editor was opened inside this window's view, so it has to close while that view still
    // exists.
    CloseEditor();
    LEmbeddedWindow::OnDestroy();
}

void PluginEditorHost::OnCommand(int command, int)
{
    if (parent && parent->view)
        PostCommandToView(parent->view.get(), command);
}

// ---- the pane ----

EffectSettingsPane::EffectSettingsPane(LSoundProcess* effect) : shownEffect(effect)
{
    if (effect)
        kind = effect->GetEditorKind();
    // A page larger than the column scrolls inside it.
    horizontalScrolling = verticalScrolling = true;
}

EffectSettingsPane::~EffectSettingsPane()
{
    if (IsAlive())
        DestroyWindow();
}

bool EffectSettingsPane::ShowsPresetBar(int32_t k)
{
    // Kinds from 7 upwards get the bar even when Create has no page of its own for them.
    return k == kEditorParameterList || k == kEditorEqualizer || k == kEditorPlugin ||
           (k >= 7 && k != kEditorPlugin);
}

bool EffectSettingsPane::ShowsNoParametersText(int32_t k)
{
    return k == kEditorBands;
}

void EffectSettingsPane::Create()
{
    // The pane registers itself as its own handler, which OnDestroy must undo.
    RegisterWindowEventHandler(this, this);
    header.Create(this, shownEffect);
    LTextStatic::CreateStyled(this, kNoParametersTextId, kNoParametersText, LTextStaticStyle{});
    if (platform::View* text = LControl::Find(view.get(), kNoParametersTextId))
        LControl::ShowView(text, shownEffect && ShowsNoParametersText(kind));
    // Without an effect the pane still has its title and the hidden text; the page, the editor
    // host and the bar stay null, which the other methods test for.
    if (!shownEffect)
        return;
    if (kind == kEditorParameterList) {
        genericPage = std::make_unique<GenericParamEditor>(shownEffect);
        genericPage->AttachToParent(this);
        static_cast<LEmbeddedWindow*>(genericPage.get())->Create();
        genericPage->isOpen = true;
    } else if (kind == kEditorBandEqualizer || kind == kEditorVisualEqualizer) {
        MakeEQPage();
    } else if (kind == kEditorGraphicCompressor) {
        compressorPage = std::make_unique<CompressorCurvePanel>();
        compressorPage->SetEffect(dynamic_cast<GraphicCompressorProcess*>(shownEffect));
        compressorPage->AttachToParent(this);
        static_cast<LEmbeddedWindow*>(compressorPage.get())->Create();
        compressorPage->isOpen = true;
    } else if (kind == kEditorPlugin) {
        editorHost = std::make_unique<PluginEditorHost>(shownEffect);
        editorHost->AttachToParent(this);
        static_cast<LEmbeddedWindow*>(editorHost.get())->Create();
        editorHost->isOpen = true;
    }
    if (ShowsPresetBar(kind)) {
        presetBar = std::make_unique<PluginPresetPanel>(shownEffect);
        presetBar->AttachToParent(this);
        static_cast<LEmbeddedWindow*>(presetBar.get())->Create();
        presetBar->isOpen = true;
    }
}

void EffectSettingsPane::MakeEQPage()
{
    // The factory may return nothing; eqPage then stays null and the pane shows no page.
    // RefreshValues also comes through here to replace an existing page.
    eqPage = CreateEQPanel(shownEffect);
    if (!eqPage)
        return;
    eqPage->AttachToParent(this);
    static_cast<LEmbeddedWindow*>(eqPage.get())->Create();
    eqPage->isOpen = true;
}

void EffectSettingsPane::PreferredSize(int* width, int* height) const
{
    // Sizes are counted in average characters and line heights. With 7 by 16 pixels the default is
    // 224 by 160, and a visual equaliser starts from 840 by 320 before its table is measured.
    const double C = charWidthPixels, L = charHeightPixels;
    *width = RoundHalfAwayFromZero(32 * C);
    *height = RoundHalfAwayFromZero(10 * L);
    if (kind == kEditorEqualizer) {
        *width = RoundHalfAwayFromZero(83 * C);
        *height = RoundHalfAwayFromZero(20 * L);
    } else if (kind == kEditorVisualEqualizer) {
        *width = RoundHalfAwayFromZero(120 * C);
        *height = RoundHalfAwayFromZero(20 * L);
    } else if (kind == kEditorPlugin && editorHost) {
        // The default set above survives for any dimension the editor does not report.
        editorHost->EditorSize(width, height);
    }
    // An equaliser's page is as large as its table: the header above it and
    // the preset bar below come on top, so its last row clears the scroll bar.
    if (eqPage && eqPage->rootTable.FirstRow()) {
        eqPage->rootTable.Measure(2.0);
        *width = eqPage->rootTable.minWidth;
        *height = HeaderBlockHeight() + eqPage->rootTable.minHeight + PresetBarHeight();
    }
}

int EffectSettingsPane::HeaderBlockHeight() const
{
    return EffectSettingsHeader::BlockHeight(charHeightPixels);
}

int EffectSettingsPane::PresetBarHeight() const
{
    const double L = charHeightPixels;
    // Zero without a bar lets callers add or subtract it unconditionally. A line height of 20
    // gives 36.6, so 37 pixels.
    return presetBar ? RoundHalfAwayFromZero(1.23 * L + 0.6 * L) : 0;
}

void EffectSettingsPane::PageSize(int* width, int* height)
{
    PreferredSize(width, height);
    // These two parts can only widen the page; their measured heights are not used.
    for (LEmbeddedWindow* part :
         {static_cast<LEmbeddedWindow*>(genericPage.get()), static_cast<LEmbeddedWindow*>(presetBar.get())})
        if (part && part->rootTable.FirstRow()) {
            part->rootTable.Measure(2.0);
            *width = std::max(*width, part->rootTable.minWidth);
        }
}

void EffectSettingsPane::OnLayout(int, int, int width, int height)
{
    // The page is laid out at its own size, or the column's when that is
    // larger; the scroll document is as large.
    int wantedW = 0, wantedH = 0;
    PageSize(&wantedW, &wantedH);
    // Each direction is settled separately: a column of 300 by 400 with a wanted page of 560 by
    // 320 is laid out at 560 by 400 and scrolls sideways only.
    width = std::max(width, wantedW);
    height = std::max(height, wantedH);
    if (Scrolls())
        scrollState.SetContentSize(width, height);
    const double C = charWidthPixels, L = charHeightPixels;
    header.Layout(this, width, C, L);
    const int side = RoundHalfAwayFromZero(1.25 * C); // the text 6000 keeps the header's sides
    int y = HeaderBlockHeight();
    const int presetH = PresetBarHeight();
    // The page gets what the title and the bar leave. At height 400 and line height 20 that is 400
    // - 60 - 37 = 303 pixels.
    const int pageH = std::max(0, height - y - presetH);
    if (ShowsNoParametersText(kind)) {
        const int h =
            std::max(RoundHalfAwayFromZero(L), MeasureTextHeight(this, kNoParametersTextId, kNoParametersText,
                                                                 std::max(1, width - 2 * side)));
        MoveControl(this, kNoParametersTextId, side, y, std::max(0, width - 2 * side), h);
    }
    if (genericPage)
        genericPage->SetRect(0, y, width, pageH);
    if (eqPage)
        eqPage->SetRect(0, y, width, pageH);
    if (compressorPage)
        compressorPage->SetRect(0, y, width, pageH);
    if (editorHost) {
        // A plug-in editor gets the size it reports instead of being stretched; the page area only
        // fills in for what it does not report.
        int w = width, h = pageH;
        editorHost->EditorSize(&w, &h);
        editorHost->SetRect(0, y, w, h);
        // Has to follow SetRect, so that the editor opens in a host already at its place and size.
        editorHost->OpenWhenPlaced();
    }
    if (presetBar)
        presetBar->SetRect(0, height - presetH, width, presetH);
}

void EffectSettingsPane::CloseRequest()
{
    // The editor closes before the window teardown starts; OnDestroy's own call to CloseEditor
    // then finds nothing left to do.
    if (editorHost)
        editorHost->CloseEditor();
    if (IsAlive())
        DestroyWindow();
}

void EffectSettingsPane::DestroyPages()
{
    if (eqPage && eqPage->IsAlive())
        eqPage->DestroyWindow();
    eqPage.reset();
    if (compressorPage && compressorPage->IsAlive())
        compressorPage->DestroyWindow();
}

void EffectSettingsPane::OnDestroy()
{
    // Child windows go first, while this pane's view still holds them; the base OnDestroy comes
    // last.
    DestroyPages();
    if (editorHost) {
        editorHost->CloseEditor();
        if (editorHost->IsAlive())
            editorHost->DestroyWindow();
    }
    if (genericPage && genericPage->IsAlive())
        genericPage->DestroyWindow();
    if (presetBar && presetBar->IsAlive())
        presetBar->DestroyWindow();
    UnregisterWindowEventHandler(this);
    LEmbeddedWindow::OnDestroy();
}

void EffectSettingsPane::ToChainWindow()
{
    // Sent directly, while a change arriving through OnCommand is posted to the parent's view
    // instead.
    if (parent)
        SendCommandToWindow(kSettingsChanged, 0, parent);
}

void EffectSettingsPane::RefreshValues()
{
    if (genericPage && kind == kEditorParameterList) {
        genericPage->UpdateValues();
    } else if (eqPage) {
        // The panels read the effect when they are made.
        eqPage->DestroyWindow();
        // The new page has no rectangle yet, so the layout must run again after it is made.
        MakeEQPage();
        RelayoutToViewSize();
    } else if (compressorPage) {
        compressorPage->Refresh();
    } else if (kind == kEditorPlugin && editorHost && editorHost->EditorOpen())
        if (auto* plugin = dynamic_cast<LSoundPlugin*>(shownEffect))
            plugin->UpdateEditor();
}

void EffectSettingsPane::OnCommand(int command, int extraDetail)
{
    if (command == kSettingsChanged) {
        // The pull-down follows a change that lands on a factory preset.
        if (shownEffect && presetBar && shownEffect->GetPresetCount() > 0)
            presetBar->FillList();
        if (parent && parent->view)
            PostCommandToView(parent->view.get(), kSettingsChanged);
        return;
    }
    LEmbeddedWindow::OnCommand(command, extraDetail);
}

void EffectSettingsPane::OnMessage(int32_t id, int64_t p1, int64_t)
{
    if (!shownEffect)
        return;
    const int32_t type = shownEffect->GetTypeId();
    switch (id) {
    case 1:
        if (presetBar)
            presetBar->FillList();
        return;
    // Messages 10 and 11 count as a change only for the listed effect types: message 10 is passed
    // on for type 11, but dropped for type 23.
    case 10:
        if (type == 10 || type == 11 || type == 12)
            ToChainWindow();
        return;
    case 11:
        if (type == 23)
            ToChainWindow();
        return;
    case kPresetMessageFactory: {
        if (p1 < 0)
            return;
        // p1 is the preset's index. With 8 presets, index 3 is applied twice to a VST effect,
        // while index 8 is past the end and gets no second call.
        shownEffect->ApplyPreset(int32_t(p1));
        // Some plug-ins take a program only on the second selection.
        if (type == kVSTTypeId && shownEffect->GetPresetCount() > p1)
            shownEffect->ApplyPreset(int32_t(p1));
        if (type < kFirstPluginTypeId && kind == kEditorParameterList && genericPage)
            genericPage->UpdateValues();
        ToChainWindow();
        return;
    }
    case kPresetMessageUser: {
        // p1 carries a pointer, so the sender must keep the preset alive until this has run. A
        // null preset or an effect that is no plug-in leaves everything unchanged.
        const auto* preset = reinterpret_cast<const LSoundPluginPreset*>(p1);
        auto* plugin = dynamic_cast<LSoundPlugin*>(shownEffect);
        if (!preset || !plugin)
            return;
        // Preset 0 goes first and the user's preset over it; the other order would let preset 0
        // replace the user's values.
        shownEffect->ApplyPreset(0);
        plugin->ApplyPreset(*preset);
        ToChainWindow();
        return;
    }
    case kPresetMessageReset:
        // The effect itself is not changed here: the parent is told, then the page reads the
        // values again.
        ToChainWindow();
        RefreshValues();
        return;
    default:
        return;
    }
}
