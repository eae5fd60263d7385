/*
 * Fills, places and clicks the quick menu, which has a main list of rows and a submenu beside it.
 * A builder replaces the rows, PlaceAt gives them their rectangles, and Invalidate and OnClick
 * rely on those rectangles, so the calls belong in that order. Each row carries its command in
 * kind; kind 0 marks the More row, beside which the submenu is lined up. Usage counts and recent
 * effects come from the settings, and their names from an optional command source or the effect
 * table.
 */
#include "editor/filewindow/quick_menu.h"

#include "core/formats/rounding.h"

#include "core/settings/settings_store.h"
#include "editor/filewindow/waveform_view.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/menus/menu.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Not owned: whoever sets a source must keep it alive, or set null before destroying it.
QuickMenuCommandSource* gSource = nullptr;

// LKey modifier bits.
constexpr uint32_t kCommand = 1, kShift = 2, kOption = 8;

// Null becomes an empty text. Longer texts are cut to kQuickMenuTextSize - 1 bytes, which leaves
// room for the terminator.
void CopyText(char out[kQuickMenuTextSize], const char* text)
{
    if (!text)
        text = "";
    const size_t n = std::min(std::strlen(text), kQuickMenuTextSize - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
}

// Packs the character into the low 16 bits, the modifiers from bit 16 and the key code from bit
// 24: 'Z' with command and option gives 0x5A | 9 << 16 = 0x9005A. Callers use it as a temporary,
// which is enough because Append copies the text within the same statement.
struct Shortcut
{
    char text[kMenuTitleSize];
    Shortcut(uint32_t character, uint32_t modifiers, uint32_t keyCode = 0)
    {
        FormatShortcutText(LKey::Raw(character | (modifiers << 16) | (keyCode << 24)), text);
    }
};

} // namespace

// Resetting next also frees every row after this one, so Init is meant for a row at the end of a
// list.
void QuickMenuItem::Init(uint32_t k, const char* t, const char* r)
{
    next.reset();
    rect = LRectangle();
    kind = k;
    CopyText(text, t);
    CopyText(rightText, r);
    visible = 0;
}

void QuickMenuList::Clear()
{
    // Iteratively, so a long list cannot exhaust the stack.
    std::unique_ptr<QuickMenuItem> at = std::move(first);
    // The move assignment releases next before it deletes the old row, so each row dies with an
    // empty link and no destructor recurses.
    while (at)
        at = std::move(at->next);
}

int32_t QuickMenuList::Count() const
{
    int32_t n = 0;
    for (const QuickMenuItem* i = first.get(); i; i = i->next.get())
        ++n;
    return n;
}

void QuickMenuList::Append(uint32_t kind, const char* text, const char* rightText)
{
    // Walks the links rather than the rows, so an empty list needs no special case: tail is then
    // first itself.
    std::unique_ptr<QuickMenuItem>* tail = &first;
    while (*tail)
        tail = &(*tail)->next;
    tail->reset(new QuickMenuItem);
    (*tail)->Init(kind, text, rightText);
}

QuickMenuItem* QuickMenuList::At(int32_t index) const
{
    QuickMenuItem* i = first.get();
    // An index past the end gives null. Zero or a negative index gives the first row.
    while (i && index-- > 0)
        i = i->next.get();
    return i;
}

// Effect table ------------------------------------------------------------------

const QuickMenuEffect kQuickMenuEffects[41] = {
    {4003, "Equalizer", "Equalizer..."},
    {2046, "Redact", "Redact..."},
    {4021, "VSTPlugin", "VST Effects..."},
    {4008, "CmEnvelope", "Envelope..."},
    {4023, "StereoPan", "Stereo Pan..."},
    {4057, "ChnlSwp", "Channel Swap"},
    {4058, "ChnlInvrt", "L/R Channel Phase Inversion"},
    {4002, "Normalize", "Normalize..."},
    {4011, "CmHighPass", "High Pass..."},
    {4045, "CmLowPass", "Low Pass"},
    {4018, "DCOffCorr", "DC Offset Correction"},
    {7009, "AClkPopRem", "Auto Click/Pop Removal"},
    {7010, "AuClkRmPrm", "Parametric Click/Pop Removal"},
    {4009, "AuGainCtrl", "Auto Gain"},
    {4012, "Compressor", "Compressor..."},
    {4004, "CmEcho", "Echo"},
    {4031, "CmPhaser", "Phaser"},
    {4032, "CmFlanger", "Flanger"},
    {4034, "CmTremolo", "Tremolo"},
    {4033, "CmVibrato", "Vibrato"},
    {4035, "CmDoppler", "Doppler"},
    {4036, "CmWahWah", "WahWah"},
    {4037, "CmChorus", "Chorus"},
    {4038, "CmDistort", "Distort"},
    {4039, "AMRdoEff", "AM Radio"},
    {4040, "TlphoneEff", "Telephone"},
    {4019, "CmReverse", "Reverse"},
    {4051, "FadInTrim", "Fade In and Trim"},
    {4013, "FadOutTrim", "Fade Out and Trim"},
    {4042, "VoiceChang", "Voice Change"},
    {4048, "VocalAnymz", "Vocal Anonymize"},
    {4029, "RdcVocals", "Reduce Vocals..."},
    {7020, "IsoVocals", "Isolate Vocals..."},
    {7029, "AmpVocals", "Amplify Vocals..."},
    {4047, "Deesser", "Deesser"},
    {4014, "PtchSpdPrf", "Pitch and Speed Profile..."},
    {4015, "AdjSpdPtch", "Adjust Speed and Pitch"},
    {4016, "AdjustSpd", "Adjust Speed..."},
    {4017, "AdjustPtch", "Adjust Pitch..."},
    {3055, "PnRRecord", "Punch"},
    {0, "", ""},
};

// Only a higher count replaces the best, so on a tie the earlier table row wins: counts 3, 5, 5
// pick the second. With no count above zero the result is null and the toolbar gets no such row.
const QuickMenuEffect* MostUsedEffect()
{
    const QuickMenuEffect* best = nullptr;
    int32_t most = 0;
    for (const QuickMenuEffect& e : kQuickMenuEffects) {
        if (e.command == 0)
            break;
        const int32_t n = ReadSettingInt("UsageStats", e.key, 0);
        if (n > most) {
            most = n;
            best = &e;
        }
    }
    return best;
}

void SetQuickMenuCommandSource(QuickMenuCommandSource* source)
{
    gSource = source;
}

// Any index other than 0 reads the second slot. An unset or negative setting returns the default
// command, whose id callers test against 0.
QuickMenuCommand RecentEffect(int index)
{
    QuickMenuCommand c;
    const int32_t id = ReadSettingInt("ContextMenu", index == 0 ? "RecentEffect0" : "RecentEffect1", 0);
    if (id <= 0)
        return c;
    // Once a source is set, its answer is final. A command it cannot describe is not looked up in
    // the table.
    if (gSource) {
        if (gSource->Describe(id, &c))
            c.id = id;
        return c;
    }
    for (const QuickMenuEffect& e : kQuickMenuEffects)
        if (e.command != 0 && int32_t(e.command) == id) {
            c.id = id;
            CopyText(c.name, e.text);
        }
    return c;
}

// Builders ----------------------------------------------------------------------

void BuildSelectionToolbar(QuickMenu* menu, bool effectChainVariant)
{
    QuickMenuList& l = menu->items;
    l.Clear();
    l.Append(5007, "Zoom to Selection", Shortcut('Z', kCommand | kOption).text);
    l.Append(2004, "Copy", Shortcut('C', kCommand).text);
    l.Append(0x63757420u /* 'cut ' */, "Cut", Shortcut('X', kCommand).text);
    if (const QuickMenuEffect* e = MostUsedEffect())
        l.Append(e->command, e->text, nullptr);
    l.Append(4001, "Amplify...", nullptr);
    const QuickMenuCommand recent = RecentEffect(0);
    // The recent effect may already be in the list, as the most used one or as Amplify. If the
    // setting holds 4001, for example, the row above matches and nothing is added.
    if (recent.id != 0) {
        bool present = false;
        for (const QuickMenuItem* i = l.first.get(); i; i = i->next.get())
            present = present || int32_t(i->kind) == recent.id;
        if (!present)
            l.Append(uint32_t(recent.id), recent.name, recent.shortcut);
    }
    if (effectChainVariant)
        l.Append(4028, "Effect Chain...", nullptr);
    // Kind 0 is what PlaceAt searches for to line up the submenu, and what makes ClickItems keep
    // the menu open.
    l.Append(0, "More", ">");
}

void BuildSelectionMenu(QuickMenu* menu, bool regionHovered)
{
    QuickMenuList& l = menu->subitems;
    l.Clear();
    if (!regionHovered)
        l.Append(4028, "Effect Chain...", nullptr);
    l.Append(2005, "Paste", Shortcut('V', kCommand).text);
    l.Append(2009, "Paste Mix...", Shortcut('V', kCommand | kOption).text);
    l.Append(2025, "Silence Selection", Shortcut('0', kCommand).text);
    l.Append(4006, "Fade In...", Shortcut('I', kOption).text);
    l.Append(4007, "Fade Out...", Shortcut('O', kOption).text);
    l.Append(4005, "Reverb...", nullptr);
    l.Append(8004, "Add region", Shortcut('R', kCommand).text);
    const QuickMenuCommand recent = RecentEffect(1);
    if (recent.id != 0)
        l.Append(uint32_t(recent.id), recent.name, recent.shortcut);
    l.Append(5029, "Show All Effects...", "");
    // Without a source the three entries keep their defaults, and the id test below skips them, as
    // it does slots the source leaves unfilled.
    QuickMenuCommand chosen[3];
    if (gSource)
        gSource->SelectionCommands(chosen);
    for (const QuickMenuCommand& c : chosen)
        if (c.id > 0)
            l.Append(uint32_t(c.id), c.name, c.shortcut);
    l.Append(5028, "Edit This Menu...", "");
}

const char* RecorderModeName(int32_t mode)
{
    switch (mode) {
    case 0:
        return "Voice Activated";
    case 1:
        return "Overdub";
    case 2:
        return "Punch and Roll";
    // Takes in 3, the default that BuildRecordingMenu reads, along with any other value.
    default:
        return "Record";
    }
}

void BuildRecordingMenu(QuickMenu* menu)
{
    menu->items.Clear();
    menu->subitems.Clear();
    menu->AddItem(3039, "Record Over", Shortcut('5', kOption).text);
    menu->AddItem(3040, "Record Continue", Shortcut('5', kShift).text);
    menu->AddItem(9401, "Undo", Shortcut('Z', kCommand).text);
    menu->AddItem(3041, RecorderModeName(ReadSettingInt("Recorder", "Mode", 3)), nullptr);
    // This row and the next pass a key code and no character.
    menu->AddItem(3042, "Play Review", Shortcut(0, kOption, 0x6d).text);
    menu->AddItem(3043, "Play Review (Fast)", Shortcut(0, kOption, 0x6f).text);
    menu->AddItem(0, "More", ">");
    menu->AddSubmenuItem(4002, "Normalize...", Shortcut('N', kShift).text);
    menu->AddSubmenuItem(4001, "Amplify...", Shortcut('A', kShift).text);
    menu->AddSubmenuItem(2055, "Trim Recording Start", nullptr);
    menu->AddSubmenuItem(2056, "Trim Recording End", nullptr);
    menu->AddSubmenuItem(4006, "Fade In...", Shortcut('I', kOption).text);
    menu->AddSubmenuItem(4007, "Fade Out...", Shortcut('O', kOption).text);
    menu->AddSubmenuItem(4005, "Reverb...", nullptr);
    menu->AddSubmenuItem(8004, "Add region", Shortcut('R', kCommand).text);
    // The new texts may be wider or narrower than the old ones, so the next PlaceAt has to measure
    // both lists again.
    menu->remeasureItems = menu->remeasureSubitems = 1;
}

// Layout ------------------------------------------------------------------------

void QuickMenu::Measure(const QuickMenuList& list, int32_t* first, int32_t* second) const
{
    // Each result is the widest text of its column, or 0 if that does not exceed the column's
    // standard width. With firstWidth 100, a widest text of 90 gives 0 and PlaceAt uses 100; a
    // text of 130 gives 130. Without a font both are 0. Rows of kind 5026 do not widen the menu.
    int32_t w1 = 0, w2 = 0;
    for (const QuickMenuItem* i = list.first.get(); i; i = i->next.get()) {
        if (i->kind == 5026)
            continue;
        int32_t w = 0, h = 0;
        if (font.font) {
            font.MeasureText(i->text, -1, &w, &h);
            w1 = std::max(w1, w);
            font.MeasureText(i->rightText, -1, &w, &h);
            w2 = std::max(w2, w);
        }
    }
    *first = w1 > firstWidth ? w1 : 0;
    *second = w2 > secondWidth ? w2 : 0;
}

void QuickMenu::PlaceAt(KRWaveformView& view, int32_t x, int32_t y)
{
    const int32_t W = view.geometry.W > 0 ? view.geometry.W : view.width;
    const int32_t Hp = view.geometry.H > 0 ? view.geometry.H : view.height;
    const double dux = view.DialogUnitX();
    // The space between the two text columns. With dux 8 it is 2 * 16 + 8 = 40 pixels.
    const int32_t gap = 2 * RoundHalfAwayFromZero(2 * dux) + RoundHalfAwayFromZero(dux);
    if (remeasureItems) {
        Measure(items, &itemFirst, &itemSecond);
        remeasureItems = 0;
    }
    const int32_t bw = std::max(firstWidth, itemFirst) + gap + std::max(secondWidth, itemSecond);
    const int32_t n = items.Count();
    const int32_t ih = int32_t(itemHeight);
    const int32_t bh = n * ih;
    // Centres the box on y: six rows of 20 at y 100 start at 40. The top edge is held at 0.
    int32_t top = std::max(y - bh / 2, 0);
    int32_t left;
    // The box opens to the right of x, or against the right edge if it does not fit: with W 800, x
    // 700 and bw 150, left goes from 710 to 650. When the selection extends beyond the cursor and
    // rightSide is off, it opens to the left instead, ending at x + 10.
    if (rightSide || !(selectionEnd > cursor)) {
        left = x + 10;
        if (x + 10 + bw > W)
            left = W - bw;
    } else {
        left = std::max(x + 10 - bw, 0);
    }
    // Comes after the clamp to 0, so the bottom edge has the last word.
    if (top + bh > Hp)
        top = Hp - bh;
    box = {left, top, left + bw, top + bh};
    int32_t row = 0;
    for (QuickMenuItem* i = items.first.get(); i; i = i->next.get(), ++row)
        i->rect = {left, top + row * ih, left + bw, top + (row + 1) * ih};

    if (remeasureSubitems) {
        Measure(subitems, &subFirst, &subSecond);
        remeasureSubitems = 0;
    }
    const int32_t sw = std::max(firstWidth, subFirst) + gap + std::max(secondWidth, subSecond);
    const int32_t m = subitems.Count();
    // If the submenu is taller than the view, only k whole rows fit. With a height of 200, rows of
    // 30 and 10 items, k is 6: the first five rows show, then the last one, and those between are
    // hidden. This keeps the closing row of the list within reach.
    const bool overflow = ih > 0 && int64_t(m) * ih > view.height;
    const int32_t k = ih > 0 ? view.height / ih : 0;
    const int32_t sh = overflow ? k * ih : m * ih;
    int32_t j = 0;
    // Counts the rows before the More row, so that r below is that row's top edge: with 7 rows and
    // More last, j is 6 and r is one row above the bottom. Without a More row, r is the bottom of
    // the box.
    for (const QuickMenuItem* i = items.first.get(); i && i->kind != 0; i = i->next.get())
        ++j;
    const int32_t r = box.bottom - (n - j) * ih;
    int32_t sx;
    // The submenu opens on the side the selection leaves to it, and moves to the other side of the
    // box if it would cross the view's edge.
    if (selectionEnd > cursor) {
        sx = box.left - sw;
        if (sx < 0)
            sx = box.right;
    } else {
        sx = box.right;
        if (sx + sw > W)
            sx = box.left - sw;
    }
    // Level with the More row, moved up if the submenu would run past the bottom.
    int32_t sy = r;
    if (r + sh > Hp)
        sy = Hp - sh;
    submenu = {sx, sy, sx + sw, sy + sh};
    int32_t at = sy, index = 0;
    for (QuickMenuItem* i = subitems.first.get(); i; i = i->next.get(), ++index) {
        // The test on next spares the last row, which takes the position directly after the
        // visible ones because at does not advance for hidden rows.
        if (overflow && index > k - 2 && i->next) {
            i->rect = LRectangle();
            i->visible = 0;
            continue;
        }
        i->visible = 1;
        i->rect = {sx, at, sx + sw, at + ih};
        at += ih;
    }
}

void QuickMenu::Invalidate(KRWaveformView& view) const
{
    // One rectangle covers both the box and the submenu, including any space between them.
    const int32_t l = std::min({box.left, box.right, submenu.left, submenu.right});
    const int32_t r = std::max({box.left, box.right, submenu.left, submenu.right});
    const int32_t t = std::min({box.top, box.bottom, submenu.top, submenu.bottom});
    const int32_t b = std::max({box.top, box.bottom, submenu.top, submenu.bottom});
    view.InvalidatePixels(l, t, r - l, b - t);
}

void QuickMenu::OnClick(KRWaveformView& view, int32_t x, int32_t y) const
{
    const int64_t n = items.Count();
    // A box that has not been placed has no usable width, so fallbackWidth stands in for the size
    // test.
    int32_t bw = box.right - box.left;
    if (box.right <= box.left || box.bottom <= box.top)
        bw = fallbackWidth;
    // Clicks are passed on only if the whole main list fits into the view. Submenu rows are not
    // tested here.
    if (n * int64_t(itemHeight) <= view.height && bw <= view.width)
        ClickItems(view, items, x, y);
}

int32_t QuickMenu::ClickItems(KRWaveformView& view, const QuickMenuList& list, int32_t x, int32_t y)
{
    // The point is moved right by 10 pixels, the distance PlaceAt uses between x and the box, so a
    // click at 195 hits a row that starts at 200.
    const int32_t px = x + 10;
    int32_t hits = 0;
    for (const QuickMenuItem* i = list.first.get(); i; i = i->next.get()) {
        if (!(i->rect.left <= px && px < i->rect.right && i->rect.top <= y && y < i->rect.bottom))
            continue;
        // Set before the event is sent, so the handler of the More row already sees that the menu
        // is to stay.
        if (i->kind == 0)
            view.keepQuickMenu = true;
        view.SendHostEvent(kQuickMenuEvent, int64_t(i->kind), 0);
        ++hits;
    }
    return hits;
}
