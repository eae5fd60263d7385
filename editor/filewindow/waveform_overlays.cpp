/*
 * Builds and shows the menus over a waveform view, answers its mouse hooks and paints what lies on
 * top of the sound: suggestion labels, the drag preview, the countdown, the speech strip,
 * quick-action buttons and quick menus. AttachOverlays must run first; it creates the overlay
 * object, sets the menu fonts and sizes and, outside the overview, starts the speech overlay.
 * Mouse handlers only change state and invalidate, and the paint methods later turn that state
 * into pixels. Some state also flows back: painting places the speech strip that a right click is
 * tested against, and opens or closes a quick menu's submenu by hover.
 */
#include "editor/filewindow/waveform_overlays.h"

#include "core/formats/rounding.h"

#include "audio/analysis/analyzer_thread.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/waveform_gestures.h"
#include "editor/filewindow/waveform_view.h"
#include "platform/graphics/canvas.h"
#include "image/processing/image_buffer.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/paint/paint_surfaces.h"

#include <algorithm>
#include <cmath>

namespace {

// Half-open like the view's own hit test: the left and top edges belong to the rectangle, the
// right and bottom ones do not.
bool Holds(const LRectangle& r, int32_t x, int32_t y)
{
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

// Takes opacity from 0 to 1 and rounds it to a byte, so 0.5 becomes 128 and 0.75 becomes 191.
void Fill(LPaintContext& c, LRGBColor colour, float opacity, float x, float y, float w, float h)
{
    c.FillRectRGBA(colour.red, colour.green, colour.blue, int(std::lround(opacity * 255.0f)), x, y, w, h);
}

// The half-pixel offsets put a one-wide line in the middle of its pixels, so the outline stays
// sharp and inside the box. With l = 10 and r = 20 it runs from 10.5 to 19.5 and covers columns 10
// to 19.
void StrokeBox(LPaintContext& c, LRGBColor colour, int l, int t, int r, int b)
{
    if (!c.canvas || r <= l || b <= t)
        return;
    c.SetStrokeColour(colour);
    c.canvas->SetLineWidth(1);
    c.canvas->StrokeRect({l + 0.5, t + 0.5, double(r - l - 1), double(b - t - 1)});
}

// Gives 0 without a font, which callers then treat as text that takes no room.
int32_t MeasureWidth(const LGuiFont& font, const char* text)
{
    int32_t w = 0, h = 0;
    if (font.font)
        font.MeasureText(text, -1, &w, &h);
    return w;
}

// The size never drops below one pixel, however small the dialog unit is.
LGuiFont ViewFont(float pixels)
{
    LGuiFont f;
    f.SetSystemFont(std::max(1, RoundAddHalfTruncate(pixels)), 0);
    return f;
}

} // namespace

// Suggestion labels and quick-action buttons share this look: half transparent at rest, solid
// under the pointer.
OverlayBoxLook OverlayBox(bool hovered)
{
    OverlayBoxLook look;
    const uint8_t* c = hovered ? kOverlayBoxHoverColour : kOverlayBoxColour;
    look.colour = LRGBColor::FromBytes(c[0], c[1], c[2]);
    look.opacity = hovered ? 1.0f : 0.5f;
    return look;
}

// Menus --------------------------------------------------------------------------

void BuildTranscriptMenu(LMenu* menu, bool onWord)
{
    LMenu::AddCommand(menu, 810, "Hide Speech Analysis");
    LMenu::AddCommand(menu, 814, "Refresh Speech Phrases");
    LCocoaMenuImpl::AddSeparator(menu->menu);
    LMenu::AddCommand(menu, 811, "Highlight Speech Audio Clip");
    LMenu::AddCommand(menu, 812, "Select Start of Speech Audio Clip");
    LMenu::AddCommand(menu, 813, "Select End of Speech Audio Clip");
    LCocoaMenuImpl::AddSeparator(menu->menu);
    LMenu::AddCommand(menu, 815, "Navigate speech on separate window");
    // The three clip commands need a word under the pointer and are greyed without one. The loop
    // relies on their ids being consecutive, as does the range test in HandleSpeechCommand.
    for (int32_t id = 811; id <= 813; ++id)
        LCocoaMenuImpl::EnableItem(menu->menu, id, onWord);
}

void BuildRegionMenu(LMenu* menu, const KRWaveformView& view)
{
    LMenu::AddCommand(menu, 148, "&Play Region");
    LMenu::AddCommand(menu, 131, "Rename Region");
    LMenu::AddCommand(menu, 132, "Save Region");
    LMenu::AddCommand(menu, 142, "Copy");
    LMenu::AddCommand(menu, 143, "Copy to New Window");
    LMenu::AddCommand(menu, 145, "Set Region Range");
    LMenu::AddCommand(menu, 147, "Show Entire Region");
    LMenu::AddCommand(menu, 133, "Remove Region");
    LMenu::AddCommand(menu, 144, "Delete Audio");
    LMenu::AddCommandWithShortcut(menu, 146, "Open regions list", LKey::Raw(0x30052));
    platform::Ref<platform::Menu> colours = LCocoaMenuImpl::CreateMenu("Color");
    for (const RegionColourEntry& e : view.regionColours) {
        platform::MenuItem* item = LCocoaMenuImpl::AddItem(colours.get(), e.id, e.name.c_str());
        if (item && e.image)
            LCocoaMenuImpl::SetItemImage(item, *e.image);
    }
    LCocoaMenuImpl::AddSubmenu(menu->menu, "Color", colours.get());
}

void BuildBookmarkMenu(LMenu* menu)
{
    LMenu::AddCommand(menu, 162, "Delete");
    LMenu::AddCommandWithShortcut(menu, 163, "Open bookmarks list", LKey::Raw(0x30042));
}

void BuildSuggestionMenu(LMenu* menu)
{
    LMenu::AddCommand(menu, 192, "Auto Trim (Delete) Region");
    LMenu::AddCommand(menu, 193, "Ignore Region (Clear Selection)");
    LCocoaMenuImpl::AddSeparator(menu->menu);
    LMenu::AddCommand(menu, 196, "Auto Trim All Silences");
    LMenu::AddCommand(menu, 197, "Ignore All Silences");
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "SilenceDetectionEnable", "", value);
    // Only a stored 0 hides the command that disables detection, so with an empty value it is
    // offered.
    if (value[0] != '0') {
        LCocoaMenuImpl::AddSeparator(menu->menu);
        LMenu::AddCommand(menu, 194, "Disable Automatic Trim Region Detection");
    }
}

// The suggestion, transcript, region and bookmark menus are all shown through this one call.
void WaveformOverlays::Popup(KRWaveformView& view, WaveformMenuKind, LMenu& menu, int32_t x, int32_t y)
{
    LMenu::TrackPopup(&menu, view.owner, view.view.get(), false, x, y);
}

namespace {

// Owns a native menu for as long as it is on screen. The holder only borrows the pointer, so this
// object must outlive the Popup call; as the later member, the holder is destroyed before the menu
// it points to.
struct PopupMenu
{
    platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
    LMenu holder;
    explicit PopupMenu(KRWaveformView& view)
    {
        holder.menu = menu.get();
        holder.window = view.owner;
        holder.flag = true;
    }
};

} // namespace

void WaveformOverlays::ShowSuggestionMenu(KRWaveformView& view, int32_t x, int32_t y)
{
    if (!view.owner)
        return;
    PopupMenu m(view);
    BuildSuggestionMenu(&m.holder);
    Popup(view, WaveformMenuKind::Suggestion, m.holder, x, y);
}

// Picks the menu for a right click by what lies under it: the speech strip, a region, a
// suggestion, a bookmark, and otherwise the general menu. The strip and bookmarks are tested at
// (x, y), while region and suggestion come from the last pointer move. The kind is returned even
// where no menu could be shown for want of an owner, except for a region.
WaveformMenuKind WaveformOverlays::OnRButtonUp(KRWaveformView& view, int32_t x, int32_t y)
{
    SpeechOverlay* speech = view.speech.get();
    if (!view.overview && speech && speech->shownFlag && Holds(speech->strip, x, y)) {
        // Scales the column to a sample using the range of the last paint. With 44100 samples over
        // 1000 columns, x = 500 lies 22050 samples after the first one. Without columns the first
        // sample stands in, which avoids dividing by zero.
        const int64_t s = speech->columns > 0
                              ? speech->first + RoundDiv(int64_t(x) * speech->samples, speech->columns)
                              : speech->first;
        int64_t start = 0, end = 0;
        const bool onWord = speech->FindWord(s, &start, &end);
        // Kept for HandleSpeechCommand, which acts on this word once a command is chosen, so it
        // must be stored before the menu opens. Off a word the earlier value stays, but then the
        // commands that use it are greyed.
        if (onWord)
            speech->highlighted = {start, end};
        PopupMenu m(view);
        BuildTranscriptMenu(&m.holder, onWord);
        Popup(view, WaveformMenuKind::Transcript, m.holder, x, y);
        return WaveformMenuKind::Transcript;
    }
    if (view.hoveredRegion) {
        if (!view.owner)
            return WaveformMenuKind::None;
        // Announces the region before the menu is built, so whoever handles the chosen command
        // already knows which one is meant.
        view.SendHostEvent(49, int64_t(intptr_t(view.hoveredRegion)), 0);
        PopupMenu m(view);
        BuildRegionMenu(&m.holder, view);
        Popup(view, WaveformMenuKind::Region, m.holder, x, y);
        return WaveformMenuKind::Region;
    }
    if (view.currentSuggestion) {
        view.SendViewMessage(127, int64_t(intptr_t(view.currentSuggestion)), 0, false);
        ShowSuggestionMenu(view, x, y);
        return WaveformMenuKind::Suggestion;
    }
    if (!view.overview) {
        const int32_t index = view.HitBookmark(x, y);
        if (index >= 0) {
            // Recorded before the menu opens, so that its commands have a bookmark to refer to.
            view.menuBookmark = index;
            if (view.owner) {
                PopupMenu m(view);
                BuildBookmarkMenu(&m.holder);
                Popup(view, WaveformMenuKind::Bookmark, m.holder, x, y);
            }
            return WaveformMenuKind::Bookmark;
        }
    }
    // Nothing specific was hit, so the snapped sample position under the pointer goes out with the
    // message for the general menu.
    const bool lossless = view.IsLosslessOn() && !view.sampleEditCopy;
    view.SendViewMessage(101, 0, view.SnapPosition(view.ColumnToSample(x), lossless, false), false);
    return WaveformMenuKind::General;
}

// Hooks --------------------------------------------------------------------------

void WaveformOverlays::OnContextMenu(KRWaveformView& view, int32_t x, int32_t y, bool press)
{
    if (press) {
        // The left press on a suggestion's menu icon; a right press waits for its release.
        if (leftPress_)
            ShowSuggestionMenu(view, x, y);
        // One left press opens the menu once at most. Without this reset a later right press would
        // open the suggestion menu too.
        leftPress_ = false;
        return;
    }
    OnRButtonUp(view, x, y);
}

bool WaveformOverlays::OnMove(KRWaveformView& view, int32_t x, int32_t y)
{
    // An armed press does not survive a move, so it counts only for the event that is being
    // handled.
    leftPress_ = false;
    for (int i = 0; i < 2; ++i) {
        QuickMenu& m = view.quickMenus[i];
        if (!(i == 0 ? view.quickMenuFlag : view.recordMenuShown))
            continue;
        // Repaints if the pointer was in the menu or is in it now. Testing only the new place
        // would leave the old highlight behind when the pointer moves out.
        const bool before = Holds(m.box, m.mouseX, m.mouseY) || Holds(m.submenu, m.mouseX, m.mouseY);
        // The menus see the pointer 10 columns further right than it is, so x = 90 tests column
        // 100. OnPress and OpenQuickMenu add the same 10; all three must agree or the highlighted
        // row would not be the one clicked.
        m.mouseX = x + 10;
        m.mouseY = y;
        const bool now = Holds(m.box, m.mouseX, m.mouseY) || Holds(m.submenu, m.mouseX, m.mouseY);
        if (before || now)
            m.Invalidate(view);
    }
    // Moves are never taken, so the view still updates its own hover state beneath an open menu.
    return false;
}

bool WaveformOverlays::OnPress(KRWaveformView& view, int32_t x, int32_t y)
{
    leftPress_ = false;
    for (int i = 0; i < 2; ++i) {
        QuickMenu& m = view.quickMenus[i];
        bool& shown = i == 0 ? view.quickMenuFlag : view.recordMenuShown;
        if (!shown)
            continue;
        view.keepQuickMenu = false;
        // Both tests are made before the click runs, because the click may change the menu's state
        // or rectangles.
        const bool inBox = Holds(m.box, x + 10, y);
        const bool inSub = m.submenuOpen && Holds(m.submenu, x + 10, y);
        m.OnClick(view, x, y);
        if (m.submenuOpen)
            QuickMenu::ClickItems(view, m.subitems, x, y);
        // A press outside this menu goes on to the next one, and past both it falls through to the
        // view.
        if (!inBox && !inSub)
            continue;
        // Tells the view's OnLButtonUp to swallow the release that belongs to this press;
        // otherwise it could open the quick menu again.
        view.quickMenuClicked = true;
        // The click handlers can raise this flag to keep the menu open. It is cleared before each
        // click and again here, so it holds for one click only.
        if (view.keepQuickMenu) {
            view.keepQuickMenu = false;
            m.Invalidate(view);
        } else if (i == 0) {
            view.CloseQuickMenu();
        } else {
            shown = false;
            m.submenuOpen = 0;
            m.Invalidate(view);
        }
        return true;
    }
    // No menu took the press, so the view may still find it on a suggestion's menu icon and call
    // OnContextMenu during the same press.
    leftPress_ = true;
    return false;
}

bool WaveformOverlays::OnRelease(KRWaveformView&, int32_t, int32_t)
{
    leftPress_ = false;
    return false;
}

void WaveformOverlays::OnLeave(KRWaveformView&)
{
    leftPress_ = false;
}

bool WaveformOverlays::IsOverButton(const KRWaveformView& view, int32_t x, int32_t y)
{
    for (const QuickActionButton& b : view.quickActions)
        if (b.IsShown() && RectangleHolds(b.area, x, y))
            return true;
    return false;
}

// The view's side --------------------------------------------------------------------

void KRWaveformView::ShowSelectionToolbar(uint8_t remeasure)
{
    if (overview)
        return;
    // The variant is looked up once per process and then shared by all views.
    static const bool chain = IsFeatureVariantOn("An8l");
    BuildSelectionToolbar(&quickMenus[0], chain);
    quickMenus[0].remeasureItems = remeasure;
}

void KRWaveformView::ShowSelectionMenu(uint8_t remeasure)
{
    if (overview)
        return;
    // Remembers which form of the menu was built, so that OpenQuickMenu can tell when it no longer
    // fits.
    menuRegionHovered = hoveredRegion != nullptr;
    BuildSelectionMenu(&quickMenus[0], menuRegionHovered);
    quickMenus[0].remeasureSubitems = remeasure;
}

void KRWaveformView::OpenQuickMenu(int32_t x, int32_t y)
{
    static const bool chain = IsFeatureVariantOn("An8l");
    // Rebuilds both parts only if the pointer has moved onto or off a region since the last build,
    // and only in this variant.
    if (chain && (hoveredRegion != nullptr) != menuRegionHovered) {
        ShowSelectionToolbar(0);
        ShowSelectionMenu(0);
    }
    QuickMenu& m = quickMenus[0];
    // The pointer, cursor and selection are stored first and the submenu is closed, then the menu
    // is placed and its new area invalidated. The caller has already set quickMenuFlag; without it
    // nothing would be painted.
    m.mouseX = x + 10;
    m.mouseY = y;
    m.cursor = cursor;
    m.selectionEnd = selection.end;
    m.submenuOpen = 0;
    m.PlaceAt(*this, x, y);
    m.Invalidate(*this);
}

void KRWaveformView::CloseQuickMenu()
{
    if (!quickMenuFlag)
        return;
    // The flag goes down before the area is invalidated, so the repaint leaves the menu out. A
    // second call does nothing.
    quickMenuFlag = false;
    QuickMenu& m = quickMenus[0];
    m.submenuOpen = 0;
    m.Invalidate(*this);
}

void KRWaveformView::ShowSuggestionMenu()
{
    if (overlays)
        overlays->ShowSuggestionMenu(*this, mouseColumn, mouseRow);
}

void KRWaveformView::AttachOverlays()
{
    // A repeated call keeps the existing overlay object. The hook pointer set below is only
    // borrowed from it.
    if (!overlays)
        overlays = std::make_unique<WaveformOverlays>();
    overlayHooks = overlays.get();
    const float dux = DialogUnitX(), duy = DialogUnitY();
    for (QuickMenu& m : quickMenus) {
        // Without a host the menu keeps readable sizes; only its gaps are 0.
        m.font = ViewFont(duy > 0 ? 0.8 * duy : 12);
        // A vertical dialog unit of 16 gives rows of 20 pixels; with a unit of 0 the height is 18.
        m.itemHeight = uint32_t(duy > 0 ? RoundAddHalfTruncate(1.25 * duy) : 18);
        m.firstWidth = RoundAddHalfTruncate(8 * dux);
        m.secondWidth = RoundAddHalfTruncate(3 * dux);
        m.fallbackWidth = m.firstWidth + m.secondWidth;
    }
    // Both parts are built after the loop has set font and sizes, with the remeasure flag raised.
    // In the overview these two calls do nothing, and the return below spares it the recording
    // menu and the speech overlay.
    ShowSelectionToolbar(1);
    ShowSelectionMenu(1);
    if (overview)
        return;
    BuildRecordingMenu(&quickMenus[1]);
    // The old overlay's thread stops before the new one exists.
    speech.reset();
    // Takes the document's rate when there is a document with a rate above 0, and the view's own
    // rate otherwise.
    const int32_t sampleRate = owner && owner->Document() && owner->Document()->sound.GetRate() > 0
                                   ? owner->Document()->sound.GetRate()
                                   : SoundRate();
    speech = std::make_unique<SpeechOverlay>(owner, this, sampleRate);
    // The strip follows the user's choice from the start; the words load
    // as soon as the view has its window (StartAnalysis checks the feature).
    speechAnalysisShown = IsSpeechAnalysisShown() ? 1 : 0;
    speech->StartAnalysis();
}

// Paint ----------------------------------------------------------------------------

namespace {

void DrawMenuRows(LPaintContext& c, const QuickMenu& m, const QuickMenuList& list, const LRectangle& box,
                  int32_t c1, int32_t c2, double dux, bool onlyVisible, bool separator, uint8_t* submenuOpen)
{
    const int32_t ih = int32_t(m.itemHeight);
    // Text is laid out from the box and the row height, while highlights use the rectangle stored
    // in each item. The two must follow the same layout for the outline to sit around its text.
    const int32_t xt = box.left + RoundAddHalfTruncate(2 * dux);
    int32_t y = box.top + RoundAddHalfTruncate(dux);
    const QuickMenuItem* last = nullptr;
    for (const QuickMenuItem* i = list.first.get(); i; i = i->next.get()) {
        // A hidden row is skipped before y moves on, so it leaves no gap.
        if (onlyVisible && !i->visible)
            continue;
        if (i->text[0])
            c.DrawText(i->text, 0, 0, 0, 0, false, float(xt), float(y), float(c1 + c2), float(ih));
        if (i->rightText[0])
            c.DrawText(i->rightText, 2, 0, 0, 0, false, float(xt + c1 + RoundAddHalfTruncate(dux)), float(y),
                       float(c2), float(ih));
        if (Holds(i->rect, m.mouseX, m.mouseY)) {
            const int32_t in = RoundAddHalfTruncate(0.5 * dux);
            StrokeBox(c, LRGBColor::FromBytes(255, 255, 255), i->rect.left + in, i->rect.top + in,
                      i->rect.right - in, i->rect.bottom - in);
            // Hovering a row of kind 0 opens the submenu and another row closes it. With no row
            // under the pointer the flag keeps its value, so the submenu stays open while the
            // pointer travels into it.
            if (submenuOpen)
                *submenuOpen = i->kind == 0;
        }
        last = i;
        y += ih;
    }
    // The dividing line runs along the top of the last row, setting it apart from the rows above.
    if (separator && last && c.canvas) {
        const int32_t in = RoundAddHalfTruncate(0.5 * dux);
        c.SetStrokeColour(LRGBColor::FromBytes(255, 255, 255));
        c.DrawLine(last->rect.left + in, last->rect.top, last->rect.right - in, last->rect.top);
    }
}

} // namespace

void QuickMenu::DrawFrame(LPaintContext& c, KRWaveformView& view)
{
    // A menu larger than the view, or one without a width, is not drawn. Closing the submenu as
    // well makes DrawItems draw nothing after it.
    if (box.Height() > view.height || box.Width() > view.width || box.Width() <= 0) {
        submenuOpen = 0;
        return;
    }
    Fill(c, LRGBColor::FromBytes(123, 151, 185), 0.75f, float(box.left), float(box.top), float(box.Width()),
         float(box.Height()));
    // Font, text colour and line style set from here on also serve DrawItems, which sets none of
    // them itself and so has to be called after this method on the same context.
    c.savedFont = c.font;
    if (font.font)
        c.font = font;
    c.textColour = LGuiColorAlpha{LRGBColor::FromBytes(255, 255, 255), 255};
    // The menu's border pen is solid, whatever dashes the markers left set.
    if (c.canvas) {
        c.canvas->SetLineDash(0, nullptr, 0);
        c.canvas->SetLineWidth(1);
    }
    // The column widths are the larger of the fixed minimum and the width measured for the items,
    // so long texts widen the menu and short ones do not shrink it.
    DrawMenuRows(c, *this, items, box, std::max(firstWidth, itemFirst), std::max(secondWidth, itemSecond),
                 view.DialogUnitX(), false, true, &submenuOpen);
}

void QuickMenu::DrawItems(LPaintContext& c, KRWaveformView& view)
{
    // The hover test in DrawFrame may just have opened the submenu, so it can appear in the same
    // paint, provided it already has a width.
    if (!submenuOpen || submenu.Width() <= 0)
        return;
    Fill(c, LRGBColor::FromBytes(123, 151, 185), 0.75f, float(submenu.left), float(submenu.top),
         float(submenu.Width()), float(submenu.Height()));
    DrawMenuRows(c, *this, subitems, submenu, std::max(firstWidth, subFirst),
                 std::max(secondWidth, subSecond), view.DialogUnitX(), true, false, nullptr);
}

namespace {

// The comparison is strict: rectangles that merely touch do not overlap, and one without width or
// height overlaps nothing.
bool Overlap(const LRectangle& a, const LRectangle& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

} // namespace

void KRWaveformView::LayoutSuggestionLabels()
{
    const double dux = DialogUnitX(), duy = DialogUnitY();
    const int32_t H = height;
    // With a single lane the labels sit a quarter of the way down, otherwise at half height: 100
    // or 200 in a view 400 high.
    const int32_t row = LaneCount() == 1 ? H / 4 : H / 2;
    const int32_t bw = RoundAddHalfTruncate(10 * dux),
                  bh = RoundAddHalfTruncate(8 * dux) + RoundAddHalfTruncate(duy);
    const int32_t cw = RoundAddHalfTruncate(2 * dux), ch = RoundAddHalfTruncate(duy),
                  ms = RoundAddHalfTruncate(1.5 * dux);
    for (WaveformSuggestion& s : suggestions) {
        LayoutSuggestion(&s);
        const int32_t centre = (s.startColumn + s.endColumn) / 2;
        // Adds the full width to the left edge, so an odd size is not cut by halving. With units
        // of 8 and 16, columns 300 to 500 and a row of 100, the label spans 360 to 440 by 60 to
        // 140, its close part 424 to 440 by 60 to 76 and the corner 428 to 440 by 128 to 140.
        s.label = {centre - bw / 2, row - bh / 2, centre - bw / 2 + bw, row - bh / 2 + bh};
        s.closePart = {s.label.right - cw, s.label.top, s.label.right, s.label.top + ch};
        s.labelPart = {s.label.left, s.label.top, s.closePart.left, s.label.bottom};
        s.corner = {s.label.right - ms, s.label.bottom - ms, s.label.right, s.label.bottom};
    }
    // The labels of the two trims are found first because they are shown regardless, and the
    // others have to give way to them.
    LRectangle trimStart, trimEnd;
    for (const WaveformSuggestion& s : suggestions) {
        if (s.type == 1)
            trimStart = s.label;
        else if (s.type == 2)
            trimEnd = s.label;
    }
    const LRectangle* last = nullptr;
    int considered = 0;
    for (WaveformSuggestion& s : suggestions) {
        if (s.type == 1 || s.type == 2) {
            s.visible = true;
            continue;
        }
        // Only the first three deletions are considered, and one that fails the tests below still
        // uses up its turn.
        if (considered++ >= 3) {
            s.visible = false;
            continue;
        }
        // A deletion gets its label if it is at least one dialog unit wide, the label does not
        // start left of the view, and it meets neither a trim label nor the last one shown.
        // OnMouseMove does not test the labels hidden here.
        s.visible = s.endColumn - s.startColumn >= RoundAddHalfTruncate(dux) && s.label.left >= 0 &&
                    !Overlap(s.label, trimStart) && !Overlap(s.label, trimEnd) &&
                    !(last && Overlap(s.label, *last));
        if (s.visible)
            last = &s.label;
    }
}

void KRWaveformView::DrawDragEdges(LPaintContext& c, int32_t left, int32_t right, int32_t top, int32_t bottom,
                                   LPaintContext* image)
{
    const int32_t d = RoundAddHalfTruncate(0.7 * DialogUnitY());
    const int32_t t = std::max(top, 0);
    // Leaves before the division below, which would otherwise be by zero when the dialog unit is
    // 0.
    if (d <= 0)
        return;
    // Each dash is d long and follows a gap of the same length. With d = 7, t = 0 and bottom = 100
    // there are 100 / 14 = 7 dashes, the first from 7 to 14 and the second from 21 to 28.
    const int32_t n = (bottom - t) / (2 * d);
    const LRGBColor red = LRGBColor::FromBytes(255, 0, 0);
    c.SetStrokeColour(red);
    if (image)
        image->SetStrokeColour(red);
    const int32_t onView[2] = {left, right};
    // In the picture the selection starts at column 0, so its last column is the width minus one:
    // 199 for a selection 200 wide.
    const int32_t inImage[2] = {0, right - left - 1};
    for (int edge = 0; edge < 2; ++edge)
        for (int32_t k = 0; k < n; ++k) {
            const int32_t y0 = t + d + 2 * d * k, y1 = t + 2 * d + 2 * d * k;
            c.DrawLine(onView[edge], y0, onView[edge], y1);
            if (image)
                image->DrawLine(inImage[edge], y0, inImage[edge], y1);
        }
}

void KRWaveformView::DrawDragPreview(LPaintContext& c, int32_t lane, int32_t centre, int32_t laneTop,
                                     int32_t laneBottom)
{
    const int32_t kind = Gesture().kind;
    // Only the two insertion gestures, the kinds OnMouseMove starts for a shared drag, have a
    // preview.
    if (overview || (kind != 7 && kind != 14))
        return;
    WaveformPaintGeometry& g = geometry;
    const int32_t SL = g.SL, SR = g.SR;
    if (SL >= SR) {
        DrawDragEdges(c, SL, SR, laneTop, laneBottom, nullptr);
        return;
    }
    LImageBuffer picture;
    LImageFormat f;
    f.pixelFormat = kPixelFormatBGRA32;
    f.width = SR - SL;
    // The picture reaches from the top of the view to the bottom of the dirty area, so its rows
    // match the view's and it can be drawn at y = 0. The minimum of 1 keeps the format valid.
    f.height = std::max(1, int32_t(c.area.height + c.area.y));
    if (!picture.Create(f)) {
        DrawDragEdges(c, SL, SR, laneTop, laneBottom, nullptr);
        return;
    }
    {
        // The surface lives in its own block, so it is flushed and gone before the picture is
        // drawn onto the view.
        LImageBufferPaintContext surface(&picture);
        if (surface.paint.canvas) {
            surface.paint.FillGradient(LGuiColorAlpha{backgroundTop.rgb, 255},
                                       LGuiColorAlpha{backgroundBottom.rgb, 255}, true, 0, 0, SR - SL, g.H);
            // The columns are drawn where they are, shifted into the picture;
            // the whole selection, not only its dirty part.
            const int32_t dl = g.DL, dr = g.DR;
            // The drawing range in the shared geometry is widened for this one call and restored
            // below. Left widened, the rest of the paint would use the selection as its dirty
            // range.
            g.DL = SL;
            g.DR = SR;
            surface.paint.canvas->SaveState();
            // Moves view column SL to picture column 0, so the column code can go on using view
            // coordinates.
            surface.paint.canvas->Translate(-SL, 0);
            DrawColumnRange(surface.paint, lane, SL, SR, centre, laneTop, laneBottom, true);
            surface.paint.canvas->RestoreState();
            g.DL = dl;
            g.DR = dr;
        }
        DrawDragEdges(c, SL, SR, laneTop, laneBottom, &surface.paint);
        surface.Flush();
    }
    // Centres the picture on the pointer: 200 columns wide with the pointer at 500, it starts at
    // 400.
    const int32_t x = mouseColumn - (SR - SL) / 2;
    c.DrawImageBuffer(picture, float(x), 0, float(SR - SL), float(f.height), 1.0f);
}

void KRWaveformView::PaintSuggestionBands(LPaintContext& c)
{
    const WaveformPaintGeometry& g = geometry;
    if (overview || focusMode || suggestions.empty())
        return;
    // The labels and hover parts are laid out here, before the bands are filled.
    // PaintSuggestionItems reads the same rectangles and columns without computing them, so within
    // a paint it belongs after this method.
    LayoutSuggestionLabels();
    for (const WaveformSuggestion& s : suggestions)
        Fill(c, LRGBColor::FromBytes(36, 37, 44), 1.0f, float(s.startColumn), float(g.V - g.H / 2),
             float(s.endColumn - s.startColumn), float(2 * g.H));
}

void KRWaveformView::PaintSuggestionItems(LPaintContext& c)
{
    const WaveformPaintGeometry& g = geometry;
    const double dux = DialogUnitX(), duy = DialogUnitY();
    if (overview || focusMode || suggestions.empty())
        return;
    // At least one row thick, so the connecting lines do not vanish at small dialog units.
    const int32_t t = std::max(1, RoundAddHalfTruncate(dux));
    for (const WaveformSuggestion& s : suggestions) {
        if (s.startColumn < 0 || s.startColumn > g.W)
            continue;
        c.SetStrokeColour(LRGBColor::FromBytes(173, 127, 168));
        c.DrawLine(s.startColumn, 0, s.startColumn, height);
        // The end column is exclusive, so the line goes one column before it, on the last column
        // of the band.
        c.DrawLine(s.endColumn - 1, 0, s.endColumn - 1, height);
        // A suggestion without a label still shows its two edges, which stay draggable.
        if (!s.visible)
            continue;
        const int32_t y = (s.label.top + s.label.bottom) / 2;
        c.SetStrokeColour(LRGBColor::FromBytes(161, 203, 255));
        // Joins the label to both edges with t adjacent rows starting 3 above its middle; for t =
        // 2 these are y - 3 and y - 2.
        for (int32_t k = 0; k < t; ++k) {
            c.DrawLine(s.startColumn, y - 3 + k, s.label.left, y - 3 + k);
            c.DrawLine(s.label.right - 1, y - 3 + k, s.endColumn, y - 3 + k);
        }
        const OverlayBoxLook look = OverlayBox(s.labelHovered);
        Fill(c, look.colour, look.opacity, float(s.label.left), float(s.label.top),
             float(s.label.Width()), float(s.label.Height()));
        c.savedFont = c.font;
        c.font = ViewFont(duy > 0 ? 0.7 * duy : 10);
        c.textColour = LGuiColorAlpha{LRGBColor::FromBytes(255, 255, 255), 255};
        const char* text = s.type == 2 ? "Trim End" : s.type == 1 ? "Trim Start" : "Delete";
        c.DrawText(text, 1, 0, 1, 0, false, float(s.label.left),
                   float(s.label.bottom - RoundAddHalfTruncate(duy) - 2), float(s.label.Width()),
                   float(std::max(1, RoundAddHalfTruncate(duy))));
        c.font = c.savedFont;
    }
}

// The countdown before recording, kept inside the view.
void KRWaveformView::DrawCountdown(LPaintContext& c)
{
    const WaveformPaintGeometry& g = geometry;
    const double duy = DialogUnitY();
    if (overview || !countdownShown)
        return;
    const LGuiFont title = ViewFont(duy > 0 ? duy : 13);
    const LGuiFont number = ViewFont(duy > 0 ? 2.5 * duy : 32);
    int32_t w1 = 0, h1 = 0;
    title.MeasureText("Countdown", -1, &w1, &h1);
    // Leaves 7 pixels on each side of the title, which is why the text starts at l + shift + 8
    // when the box starts at l + shift + 1.
    const int32_t bw = w1 + 14;
    const int32_t l = (g.DL + g.DR) / 2 - bw / 2;
    if (l <= g.W) {
        // Moves the box left when it would run past the right side. With g.W = 500, l = 450 and bw
        // = 100 the shift is 50 - 100 = -50, so the box starts at column 401. With enough room it
        // is 0.
        const int32_t shift = std::min(0, (g.W - l) - bw);
        const int32_t top = height / 2 - 2 * h1;
        Fill(c, LRGBColor::FromBytes(255, 165, 37), 1.0f, float(l + shift + 1), float(top), float(bw),
             float(4 * h1));
        StrokeBox(c, LRGBColor::FromBytes(255, 138, 37), l + shift + 1, top, l + shift + 1 + bw,
                  top + 4 * h1);
        c.savedFont = c.font;
        c.font = title;
        c.textColour = LGuiColorAlpha{LRGBColor::FromBytes(48, 48, 48), 255};
        c.DrawText("Countdown", 0, 0, 0, 0, true, float(l + shift + 8), float(top + 7), 1e9f, 1e9f);
        c.font = number;
        int32_t w2 = 0, h2 = 0;
        number.MeasureText(countdownText.c_str(), -1, &w2, &h2);
        // The number is centred by its measured width, and its lower edge is kept 7 pixels above
        // the bottom of the box.
        c.DrawText(countdownText.c_str(), 0, 0, 0, 0, true, float(l + shift + (bw - w2) / 2),
                   float(top - 7 + 4 * h1 - h2), 1e9f, 1e9f);
        c.font = c.savedFont;
    }
}

void KRWaveformView::PaintOverlays(LPaintContext& c)
{
    const double dux = DialogUnitX(), duy = DialogUnitY();
    if (overview || !HasSound() || SoundLength() <= 0)
        return;
    // The speech strip along the bottom.
    if (SpeechOverlay* s = speech.get()) {
        // The overlay gets the view's current range with each paint. OnRButtonUp later converts a
        // click to a sample with these same values.
        s->cursor = cursor;
        s->first = visibleStart;
        s->samples = visibleLength;
        s->columns = columnCount;
        const KREditDocument* doc = owner ? owner->Document() : nullptr;
        const int32_t gap = RoundAddHalfTruncate(4 * dux);
        const int32_t dirtyTop = int32_t(c.area.y), bottom = int32_t(c.area.y + c.area.height);
        // The flag tested here was set at the end of the previous paint. A modified document hides
        // the strip, as does a dirty area no taller than the strip itself.
        if (s->shownFlag && (!doc || !doc->modified) && bottom - dirtyTop > gap) {
            LRectangle strip{int32_t(c.area.x), bottom - gap, int32_t(c.area.x + c.area.width), bottom};
            // Bookmarks lie along the same bottom edge, so the strip moves up to leave them their
            // row.
            if (doc && !doc->bookmarks.empty() && strip.Height() > 0) {
                const int32_t up = RoundAddHalfTruncate(0.82 * duy);
                strip.top -= up;
                strip.bottom -= up;
            }
            // Moves the strip up by the height of the label band, but only where the two actually
            // meet.
            if (labelBandBottom > labelBandTop && labelBandTop < strip.bottom &&
                strip.top < labelBandBottom) {
                const int32_t up = labelBandBottom - labelBandTop;
                strip.top -= up;
                strip.bottom -= up;
            }
            s->strip = strip;
            s->drawn.clear();
            c.savedFont = c.font;
            c.font = ViewFont(duy > 0 ? 0.8 * duy : 12);
            c.textColour = LGuiColorAlpha{s->textColour.rgb, 255};
            const int32_t w0 = MeasureWidth(c.font, "000...");
            const bool selected = doc && doc->IsSelectionEffective();
            const int64_t end = s->first + s->samples;
            int64_t p = s->first;
            // The segment list is walked only between BeginRead and EndRead, so a new exit from
            // these loops must still reach EndRead. The list state is tested again at each step,
            // which ends the walk if it drops below 2.
            s->BeginRead();
            for (const TranscriptSegment* seg = s->shown; seg && s->listState >= 2; seg = seg->next) {
                for (const TranscriptWord* w = seg->words.first; w && s->listState >= 2; w = w->next) {
                    const int64_t ws = w->start, we = w->start + w->length - 1;
                    // Everything up to p is already covered, either left of the view or by a word
                    // drawn wider than its own time span.
                    if (we <= p)
                        continue;
                    if (ws > p && ws >= end)
                        break;
                    p = std::max(p, ws);
                    const int32_t tw = MeasureWidth(c.font, w->text.Text());
                    int64_t e2 = we;
                    const bool lit = s->cursor >= ws && s->cursor <= we;
                    if (lit) {
                        const int64_t n =
                            s->columns > 0 ? RoundDiv(int64_t(tw + 8) * s->samples, s->columns) : 0;
                        // The word at the cursor gets room for its whole text plus 8 columns, even
                        // if it is spoken quickly. With 100000 samples on 1000 columns and a text
                        // 42 wide, that is 50 columns or 5000 samples.
                        e2 = std::max(we, p + n);
                        if (e2 > end) {
                            // A widened word that would pass the visible end is moved left by the
                            // excess instead, though not before the first visible sample.
                            p = std::max(s->first, p - (e2 - end));
                            e2 = end;
                        }
                    }
                    const int64_t wc = s->samples > 0 ? RoundDiv((e2 - p) * s->columns, s->samples) : 0;
                    if (s->samples > 0 && wc > 0) {
                        const int32_t x = SampleToColumn(p);
                        // Draws the text if it fits, or if there is at least room for a few
                        // characters and dots. In a narrower space it is left out, as it could not
                        // be read.
                        if (tw <= wc || wc >= w0) {
                            c.DrawText(w->text.Text(), 0, 0, 0, 3, true, float(x), float(strip.top + 5),
                                       float(wc), float(strip.Height()));
                            // Keeps the ranges sorted by start, with the longer one first where
                            // starts are equal.
                            auto at = s->drawn.begin();
                            while (at != s->drawn.end() &&
                                   (at->start < ws || (at->start == ws && at->end > we)))
                                ++at;
                            s->drawn.insert(at, SpeechOverlay::Range{ws, we});
                        }
                        // The box around the spoken word gives way to an effective selection,
                        // which gets its own box further down.
                        if (lit && !selected)
                            StrokeBox(c, s->textColour.rgb, x, strip.top, x + int32_t(wc) + 1, strip.bottom);
                        // Moves on past the widened end, so the words it covers are skipped
                        // instead of being drawn over it.
                        p = e2;
                    }
                    if (ws <= end && end <= we)
                        break;
                }
            }
            s->EndRead();
            if (s->messageFlag && IsSpeechAnalyzerEnabled() && s->loader.State() >= kTranscriptRunning &&
                s->loader.State() <= kTranscriptDone) {
                const char* text = "Analyzing audio, this may take a minute, please be patient...  ";
                const int32_t tw = MeasureWidth(c.font, text);
                // The notice sits at the right end of the strip and is shown only if it starts
                // beyond the point that the words have reached.
                if (SampleToColumn(p) + tw < strip.right)
                    c.DrawText(text, 0, 0, 0, 3, true, float(strip.right - tw), float(strip.top + 5),
                               float(tw), float(strip.Height()));
            }
            if (s->listState >= 2 && s->shown && selected)
                StrokeBox(c, s->textColour.rgb, SampleToColumn(s->highlighted.start), strip.top,
                          SampleToColumn(s->highlighted.end) + 1, strip.bottom);
            c.font = c.savedFont;
        }
        // Takes effect at the next paint, since the strip has already been handled above. In the
        // voice overlay variant the user's choice is not enough; speech must also have been found.
        s->shownFlag =
            IsSpeechVoiceOverlayOn() ? uint8_t(speechAnalysisShown && speechFound) : speechAnalysisShown;
    }
    if (renderingImage)
        return; // the buttons and menus are the pointer's, not the sound's
    // Quick-action buttons: the box colour by hover, the icons, then the title.
    for (QuickActionButton& b : quickActions) {
        if (!b.IsShown())
            continue;
        // Brings the button's rectangles up to date before its box, icons and title are drawn from
        // them.
        b.Layout();
        const OverlayBoxLook look = OverlayBox(b.insideBox || b.insideArea);
        Fill(c, look.colour, look.opacity, float(b.box.left), float(b.box.top), float(b.box.Width()),
             float(b.box.Height()));
        // The button's own point: the box starts a third of its width left of it.
        const int32_t bx = b.box.left + b.metrics.boxWidth / 3, by = b.box.top;
        const int32_t ms = b.metrics.markSize;
        if (b.icon && !b.icon->IsEmpty()) {
            c.DrawImageOpaque(*b.icon, float(bx - RoundAddHalfTruncate(2 * dux)),
                              float(by + RoundAddHalfTruncate(1.4 * dux)), float(b.metrics.icon),
                              float(b.metrics.icon));
            // Uses the width for both sides, so the icon stays square whatever the height of its
            // area.
            if (theme && !theme->closeIcon.IsEmpty())
                c.DrawImageOpaque(theme->closeIcon, float(b.close.left), float(b.close.top + ms / 2),
                                  float(b.close.Width()), float(b.close.Width()));
            if (b.insideMark && theme && !theme->hoverIcon.IsEmpty())
                c.DrawImageOpaque(theme->hoverIcon, float(b.mark.left), float(b.mark.top), float(ms),
                                  float(ms));
        }
        c.savedFont = c.font;
        c.font = ViewFont(duy > 0 ? 0.7 * duy : 10);
        c.textColour = LGuiColorAlpha{LRGBColor::FromBytes(255, 255, 255), 255};
        c.DrawText(b.label.c_str(), 1, 0, 1, 0, false, float(bx - RoundAddHalfTruncate(3.1 * dux)),
                   float(by + RoundAddHalfTruncate(3.25 * duy)), float(b.box.Width()),
                   float(std::max(1, RoundAddHalfTruncate(duy))));
        c.font = c.savedFont;
    }
    // The quick menus last, over everything.
    if (quickMenuFlag) {
        // The frame goes first: it sets the font and colours for the items and decides by hover
        // whether the submenu is open.
        quickMenus[0].DrawFrame(c, *this);
        quickMenus[0].DrawItems(c, *this);
    }
    if (recordMenuShown) {
        quickMenus[1].DrawFrame(c, *this);
        quickMenus[1].DrawItems(c, *this);
    }
}

// Speech strip commands ------------------------------------------------------------

bool KRFileWindow::HandleSpeechCommand(int command)
{
    if (command < 811 || command > 814)
        return false;
    // From here on the command counts as handled, even if there is no overlay or document to act
    // on.
    SpeechOverlay* s = mainView.speech.get();
    if (!s || !Document())
        return true;
    if (command == 814) {
        if (IsSpeechAnalysisShown())
            s->RequestAnalysis();
        return true;
    }
    // Copied before the cursor and selection change. It is the word stored when the transcript
    // menu was opened.
    const SpeechOverlay::Range item = s->highlighted;
    const KREditDocument& d = *Document();
    const SelectionRange current{d.selectionStart, d.selectionEnd, d.lowFrequency, d.highFrequency,
                                 uint8_t(d.spectralSelection)};
    if (command == 811) {
        SetCursorPosition(item.end, 4);
        SelectionRange r = current;
        // Only the two ends are replaced, so the frequency limits and the spectral flag of the
        // current selection carry over.
        r.start = item.start;
        r.end = item.end;
        SetSelection(r, 4);
        return true;
    }
    // Commands 812 and 813 collapse the selection to a single point. For a word from 1000 to 2999,
    // 812 puts cursor and both ends at 1000, and 813 puts them at 2999.
    const LSoundTime at = command == 812 ? item.start : item.end;
    SetCursorPosition(at, 4);
    SelectionRange r = current;
    r.start = r.end = at;
    SetSelection(r, 4);
    return true;
}
