/*
 * Decides which suggestion buttons a waveform view offers, places them, and turns hovering and
 * clicks into tips and host messages; it also recolours regions from a fixed palette.
 * AttachQuickActions has to come first: it gives each button its owner, sizes and table row, and
 * leaves it hidden. The analysis updates then switch buttons on or off through
 * SetQuickActionVisible, which redraws only on a change. Hovering and clicking consider only
 * buttons for which IsShown holds, so the setting, the visibility and an earlier click all count.
 * The variant answers are shared by the whole process behind one mutex.
 */
#include "editor/filewindow/quick_actions.h"

#include "core/formats/rounding.h"

#include "audio/analysis/analysis_readers.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/feature_flags.h"
#include "core/settings/install_theme.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/waveform_view.h"
#include "toolkit/window/base/command_routing.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// Each variant is asked once per process; tests may forget the answers.
struct Variant
{
    int state = -1; // -1 not asked yet
};
std::mutex g_variantMutex;
Variant g_noise, g_vpog, g_tmck, g_qrje;

// Returns the stored answer, or asks once and stores it. The lock is not held during ask(), so two
// threads may both ask; the second look at state lets the first stored answer win, and both
// callers return that one.
template <class Ask> bool Decide(Variant& v, Ask ask)
{
    {
        std::lock_guard<std::mutex> lock(g_variantMutex);
        if (v.state >= 0)
            return v.state != 0;
    }
    const bool on = ask();
    std::lock_guard<std::mutex> lock(g_variantMutex);
    if (v.state < 0)
        v.state = on ? 1 : 0;
    return v.state != 0;
}

} // namespace

const QuickActionSpec kQuickActionSpecs[kQuickActionCount] = {
    {"AutoDereverb", "Dereverb", "Click to automatically reduce reverb", {2, 10, 1, 8}, 829, 830},
    {"AutoDenoise", "Denoise", "Click to automatically reduce noise", {3, 10, 1, 8}, 833, 832},
    {"ClippingRepair",
     "Fix Clipping",
     "Restore flat peaks caused by audio clipping.",
     {1, 10, 1, 8},
     912,
     912},
    {"TranscriptBtn", "Transcript", "Click to edit by transcript", {6, 10, 1, 8}, 835, 834},
    {"MultipleFilesBtn", "Join/Mix", "Click to edit multiple files", {7, 10, 1, 8}, 907, 906},
    {"AutoEnhancer", "Enhancer", "Click to enhance audio", {4, 10, 1, 8}, 911, 910},
    {"ExportBtn", "Export", "Save this file as...", {9, 10, 3, 4}, 848, 849},
};

// The box height follows dux, not duy, so the box keeps its 10:8 shape whatever the font height.
// With dux 8 and duy 16 the box is 80 by 64, the icon 44, the close size 12, the mark 10 and the
// title font 11 (11.2 rounded).
QuickActionMetrics MakeQuickActionMetrics(float dux, float duy)
{
    QuickActionMetrics m;
    m.dux = dux;
    m.duy = duy;
    m.boxWidth = RoundAddHalfTruncate(10.0 * dux);
    m.boxHeight = RoundAddHalfTruncate(8.0 * dux);
    m.rowHeight = RoundAddHalfTruncate(duy);
    m.icon = RoundAddHalfTruncate(5.5 * dux);
    m.closeSize = RoundAddHalfTruncate(1.5 * dux);
    m.markSize = RoundAddHalfTruncate(1.25 * dux);
    m.titleFont = RoundAddHalfTruncate(0.7 * duy);
    return m;
}

// Buttons ----------------------------------------------------------------------------

void QuickActionButton::Init(const AutoActionSetting& record, const LGuiImage* image, const char* text,
                             const char* toolTip, const QuickActionLayoutRecord& place, int32_t closeId,
                             int32_t clickId)
{
    setting = record;
    // Replaces the field with the combined answer of IsEnabled(), so it holds exactly 0 or 1 from
    // here on.
    setting.enabled = setting.IsEnabled() ? 1 : 0;
    icon = image;
    label = text ? text : "";
    tip = toolTip ? toolTip : "";
    layout = place;
    closeCommand = closeId;
    clickCommand = clickId;
    boxColour = LGuiColor{LRGBColor::FromBytes(161, 203, 255)};
}

bool QuickActionButton::IsShown() const
{
    if (!owner || owner->overview)
        return false;
    if (owner->cutList.SegmentCount() > 1 && !allowsSeveralSegments)
        return false;
    // ClickQuickAction sets pressed, so a clicked button stops being drawn as shown, hovered or
    // clicked until AttachQuickActions builds it anew.
    if (!visible || pressed || dismissed)
        return false;
    return setting.IsEnabled();
}

void QuickActionButton::Layout()
{
    if (!owner)
        return;
    int32_t x = 0;
    const int64_t L = owner->visibleLength;
    if (anchored) {
        x = owner->SampleToColumn(anchor);
    } else if (L > 0 && layout.d != 0) {
        // The fraction is first turned into samples, then into columns. For n/d = 2/10, 1000
        // columns and 48000 visible samples, that is sample 9600 and column 200. The guard keeps
        // both divisors from being zero.
        x = int32_t(RoundDiv(int64_t(owner->columnCount) * (int64_t(layout.n) * L / layout.d), L));
    }
    const int32_t denominator = layout.rowDenominator != 0 ? layout.rowDenominator : 1;
    // The paint's offset: how far the content is scrolled above the view's top.
    const int32_t paintOffset = (owner->contentHeight - owner->height) / 2 - owner->verticalOffset;
    // A row fraction of 1/8 with a lane pitch of 400 gives 50, from which the scroll offset is
    // taken. The product is formed in 64 bits so that it cannot overflow before the division.
    const int32_t y = int32_t(int64_t(layout.rowNumerator) * owner->lanePitch / denominator) - paintOffset;
    const int32_t w = metrics.boxWidth;
    const int32_t h = metrics.boxHeight + metrics.rowHeight;
    const int32_t k = metrics.closeSize;
    const int32_t m = metrics.markSize;
    const int32_t u = RoundAddHalfTruncate(0.8 * metrics.dux);
    const int32_t v = RoundAddHalfTruncate(0.3 * metrics.duy);
    // A third of the box lies left of x. With x 200, w 80, dux 8 and a close size of 12, the box
    // spans 174 to 254, the area 174 to 236 and the close rectangle 236 to 248. The last 6 pixels
    // belong to the box alone.
    const int32_t l = x - w / 3;
    box = {l, y, l + w, y + h};
    area = {l, y, l + w - u - k, y + h};
    close = {l + w - u - k, y + w / 3, l + w - u, y + w / 3 + h};
    const int32_t markLeft = x + w / 2 - m / 2;
    mark = {markLeft, y + v, markLeft + m, y + v + m};
}

void QuickActionButton::Redraw()
{
    Layout();
    if (owner)
        owner->InvalidateQuickActionRect(box);
}

// Tests against the rectangles of the last Layout and does not refresh them. The stored flags make
// each branch act only when an edge is crossed, so moving about inside the area does not show the
// tip again.
bool QuickActionButton::TrackMouse(int32_t x, int32_t y)
{
    if (!owner)
        return false;
    bool changed = false;
    const uint8_t nowArea = RectangleHolds(area, x, y) ? 1 : 0;
    if (nowArea != insideArea) {
        insideArea = nowArea;
        owner->SetQuickActionTip(nowArea ? tip.c_str() : nullptr, x, y);
        changed = true;
    }
    // Crossing the edge of the close rectangle updates the flag only: it neither redraws nor
    // counts as a change.
    insideClose = RectangleHolds(close, x, y) ? 1 : 0;
    const uint8_t nowMark = RectangleHolds(mark, x, y) ? 1 : 0;
    if (nowMark != insideMark) {
        insideMark = nowMark;
        owner->InvalidateQuickActionRect(box);
        changed = true;
    }
    const uint8_t nowBox = RectangleHolds(box, x, y) ? 1 : 0;
    if (nowBox != insideBox) {
        insideBox = nowBox;
        owner->InvalidateQuickActionRect(box);
        changed = true;
    }
    return changed;
}

// Region colours -----------------------------------------------------------------------

void AddTangoRegionColours(std::vector<RegionColourEntry>* list)
{
    static const struct
    {
        int32_t id;
        const char* name;
        uint8_t c[3][3]; // dark, middle, light
    } kPalette[] = {
        {135, "Butter", {{196, 160, 0}, {237, 212, 0}, {252, 233, 79}}},
        {136, "Orange", {{206, 92, 0}, {245, 121, 0}, {252, 175, 62}}},
        {137, "Chocolate", {{143, 89, 2}, {193, 125, 17}, {233, 185, 110}}},
        {138, "Chameleon", {{78, 154, 6}, {115, 210, 22}, {138, 226, 52}}},
        {139, "Sky Blue", {{32, 74, 135}, {52, 101, 164}, {114, 159, 207}}},
        {140, "Plum", {{92, 53, 102}, {117, 80, 123}, {173, 127, 168}}},
        {141, "Scarlet Red", {{164, 0, 0}, {204, 0, 0}, {239, 41, 41}}},
    };
    for (const auto& p : kPalette) {
        RegionColourEntry entry;
        entry.id = p.id;
        entry.name = p.name;
        auto colour = [](const uint8_t* c) { return LGuiColor{LRGBColor::FromBytes(c[0], c[1], c[2])}; };
        entry.colours[0] = colour(p.c[0]);
        entry.colours[1] = colour(p.c[1]);
        entry.colours[2] = colour(p.c[1]);
        entry.colours[3] = colour(p.c[2]);
        // Replacing in place keeps the list's order, and keeps it from growing when a view
        // attaches its buttons again.
        auto same = std::find_if(list->begin(), list->end(),
                                 [&](const RegionColourEntry& e) { return e.id == p.id; });
        if (same != list->end())
            *same = entry;
        else
            list->push_back(entry);
    }
}

// The result points into the list, so it must not be kept across a change to the list.
const RegionColourEntry* FindRegionColour(const std::vector<RegionColourEntry>& list, int32_t id)
{
    const RegionColourEntry* fallback = nullptr;
    for (const RegionColourEntry& e : list) {
        if (e.id == id)
            return &e;
        // Noted on the way, so a single pass finds both the entry and its substitute. An exact
        // match further down still wins.
        if (e.id == kRegionColourFallback)
            fallback = &e;
    }
    return fallback;
}

// Variants --------------------------------------------------------------------------------

bool IsNoiseVariantOn()
{
    return Decide(g_noise, [] { return ChooseFeatureVariant("KLANGORNoisecaon", "KLANGORNoisecaoff"); });
}

bool IsEnhancerThemeVariantOn()
{
    // Does not go through Decide, so ResetQuickActionVariantsForTesting has no effect on it.
    return IsThemeVariantOn(15, "WG7f");
}

bool IsVariantVPOgOn()
{
    return Decide(g_vpog, [] { return IsFeatureVariantOn("VPOg"); });
}

bool IsDenoiseThemeVariantOn()
{
    return Decide(g_tmck, [] { return IsFeatureVariantOn("TMCk"); });
}

bool IsClippingVariantOn()
{
    return Decide(g_qrje, [] { return IsFeatureVariantOn("QRje"); });
}

void ResetQuickActionVariantsForTesting()
{
    std::lock_guard<std::mutex> lock(g_variantMutex);
    for (Variant* v : {&g_noise, &g_vpog, &g_tmck, &g_qrje})
        v->state = -1;
}

bool DereverbButtonShown(bool readGood, uint32_t clipType, float reverb)
{
    // The limit itself counts: 0.9 shows the button and 0.89 does not. Any clip type other than 1
    // hides it, whatever the reverb.
    return readGood && clipType == 1 && reverb >= 0.9f;
}

bool DenoiseButtonShown(bool readGood, int32_t noise)
{
    // A failed read ends here, before the variant is asked for.
    if (!readGood || !IsNoiseVariantOn())
        return false;
    // Normally 35 shows the button and 36 hides it. With the theme and its variant, 41 still shows
    // it and 42 does not. The range test below means the variant is asked only for values whose
    // answer it can change.
    int32_t threshold = 36;
    // The denoise theme widens the band for files just above the usual limit.
    if (ClassifyInstallTheme() == 3 && noise >= 36 && noise <= 41 && IsDenoiseThemeVariantOn())
        threshold = 42;
    return noise < threshold;
}

// The view's side -------------------------------------------------------------------------

void KRWaveformView::AttachQuickActions()
{
    // A view without a window takes the dialog units stored in the view itself.
    const float dux = window ? float(window->charWidthPixels) : hostDux;
    const float duy = window ? float(window->charHeightPixels) : hostDuy;
    const QuickActionMetrics metrics = MakeQuickActionMetrics(dux, duy);
    for (int i = 0; i < kQuickActionCount; ++i) {
        const QuickActionSpec& spec = kQuickActionSpecs[i];
        const bool exportButton = i == kQuickExport;
        // Export is offered only under its variant, which is also its default.
        const bool available = exportButton ? IsVariantVPOgOn() : true;
        const bool defaultOn = exportButton ? IsVariantVPOgOn() : true;
        QuickActionButton& b = quickActions[i];
        // Starting from a fresh button clears visible, pressed and dismissed, so after attaching
        // nothing shows until the analysis updates run.
        b = QuickActionButton();
        b.owner = this;
        b.metrics = metrics;
        // The button keeps the address of the theme's icon, not a copy, so the theme must stay
        // alive as long as the button uses it.
        b.Init(AutoActionSetting(spec.setting, available, defaultOn), &theme->suggestionIcon, spec.label,
               spec.tip, spec.layout, spec.closeCommand, spec.clickCommand);
    }
    quickActionsAttached = true;
    AddTangoRegionColours(&regionColours);
}

void KRWaveformView::SetQuickActionVisible(int index, bool shown)
{
    // The index is not checked; it has to be one of the QuickActionIndex values below
    // kQuickActionCount.
    QuickActionButton& b = quickActions[index];
    const uint8_t v = shown ? 1 : 0;
    if (b.visible == v)
        return;
    b.visible = v;
    b.Redraw();
    RedrawQuickActionStrip();
}

void KRWaveformView::UpdateQuickActionsFromAnalysis()
{
    const auto& segments = cutList.GetSegments();
    if (segments.empty())
        return;
    // The first segment stands for the whole sound. An empty cut list has returned above, leaving
    // the buttons and analysisKnown as they were.
    const uint16_t id = segments.front().id;
    const uint32_t clipType = GetSegmentClipType(id);
    SetQuickActionVisible(kQuickTranscript, clipType == 1);
    // These defaults stay when the id is not below kSilenceCacheId, and readGood being false then
    // hides both the dereverb and the denoise button.
    bool readGood = false;
    float reverb = 0;
    int32_t noise = 0;
    // One open answers both whether chunk 160 is there and what it holds, so
    // a side file locked elsewhere costs one wait, not two.
    if (id < kSilenceCacheId)
        readGood = ReadReverbAnalysis(id, &reverb, &noise);
    SetQuickActionVisible(kQuickDereverb, DereverbButtonShown(readGood, clipType, reverb));
    SetQuickActionVisible(kQuickDenoise, DenoiseButtonShown(readGood, noise));
    SetQuickActionVisible(kQuickEnhancer, id < kSilenceCacheId && IsEnhancerThemeVariantOn());
    // Asked for unconditionally, but IsShown still consults the setting, whose availability
    // AttachQuickActions took from the variant.
    SetQuickActionVisible(kQuickExport, true);
    analysisKnown = true;
}

void KRWaveformView::UpdateClippingAction()
{
    bool clipped = false;
    for (const LCutListSegment& segment : cutList.GetSegments()) {
        if (segment.id == kSilenceCacheId)
            continue;
        uint8_t flag = 0;
        // The first segment whose flag can be read settles the matter, whether the flag is set or
        // not. If none can be read, the button is hidden.
        if (ReadClippingFlag(segment.id, &flag)) {
            clipped = flag != 0;
            break;
        }
    }
    SetQuickActionVisible(kQuickClipping, clipped && IsClippingVariantOn());
}

void KRWaveformView::InvalidateQuickActionRect(const LRectangle& r)
{
    if (r.right > r.left && r.bottom > r.top)
        Invalidate(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void KRWaveformView::RedrawQuickActionStrip()
{
    // While the window plays, the strip is not invalidated from here; the button's own box still
    // is, through Redraw.
    if (owner && owner->playing)
        return;
    const float dux = window ? float(window->charWidthPixels) : hostDux;
    // With dux 8 this is trunc(21.6 + 0.5), a strip 22 pixels high.
    const int32_t strip = int32_t(std::trunc(2.7 * dux + 0.5));
    if (strip > 0 && width > 0)
        Invalidate(0, 0, width, strip);
}

void KRWaveformView::SetQuickActionTip(const char* text, int32_t x, int32_t y)
{
    // The text and position are stored even without a window, so the view's state is right when no
    // bubble can be shown. Null text means hide, and does so only if a tip is up.
    quickActionTip = text ? text : "";
    quickActionTipX = x;
    quickActionTipY = y;
    if (!window || !view)
        return;
    if (text) {
        int sx = 0, sy = 0;
        window->GetViewScreenPosition(view.get(), &sx, &sy);
        LWindow::ShowToolTipAt(window, &quickActionTipHolder, text, sx + x, sy + y);
    } else if (quickActionTipHolder.tip) {
        LWindow::HideBubbleTip(window, &quickActionTipHolder);
    }
}

bool KRWaveformView::TrackQuickActions(int32_t x, int32_t y)
{
    bool changed = false;
    // The |= calls TrackMouse on every shown button even after one has reported a change. Stopping
    // early would leave the flags of later buttons stale, for instance when the mouse moves from
    // one button to the next.
    for (QuickActionButton& b : quickActions)
        if (b.IsShown())
            changed |= b.TrackMouse(x, y);
    return changed;
}

// Where boxes overlap, the first shown button in table order takes the click. The button is
// returned even when there is no host to tell.
QuickActionButton* KRWaveformView::ClickQuickAction(int32_t x, int32_t y)
{
    for (QuickActionButton& b : quickActions) {
        if (!b.IsShown())
            continue;
        // Scrolling or zooming may have moved the button since it was last laid out, so its
        // rectangles are worked out again before the test.
        b.Layout();
        if (!RectangleHolds(b.box, x, y))
            continue;
        platform::View* host = owner ? owner->host : nullptr;
        // Closing only sends the command; neither dismissed nor visible is changed here. The
        // message carries the button's address, so the button must still exist when the message is
        // handled.
        if (RectangleHolds(b.close, x, y)) {
            if (host)
                SendInterWinMessage(host, b.closeCommand, int64_t(intptr_t(&b)), 0);
        } else {
            // Set before the message goes out, so a handler that looks at the button already finds
            // it not shown.
            b.pressed = 1;
            b.Redraw();
            if (host)
                SendInterWinMessage(host, b.clickCommand, int64_t(intptr_t(&b)), 0);
        }
        return &b;
    }
    return nullptr;
}

bool KRWaveformView::SetRegionColour(int32_t id, bool overviewFlag)
{
    if (!hoveredRegion || !owner)
        return false;
    // Compares addresses without reading through hoveredRegion, so a pointer that no longer
    // belongs to the list is turned down rather than followed.
    auto found = std::find_if(regions.begin(), regions.end(),
                              [this](const WaveformRegion& r) { return &r == hoveredRegion; });
    if (found == regions.end())
        return false;
    const RegionColourEntry* entry = FindRegionColour(regionColours, id);
    found->colourId = id;
    // An unknown id is stored as given but takes the fallback's colours. With no fallback in the
    // list either, the region keeps the colours it had.
    if (entry)
        std::copy(std::begin(entry->colours), std::end(entry->colours), std::begin(found->colours));
    found->inOverview = overviewFlag;
    RedrawQuickActionStrip();
    if (owner->host)
        SendInterWinMessage(owner->host, kEventRegionChanged, int64_t(intptr_t(&*found)), 0);
    return true;
}
