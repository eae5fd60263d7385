/*
 * Keeps a caret, a selection and a style for text about to be typed on top of a text layout, and
 * drives them from the keys of a search bar. Most caret moves run BeginMove, change the caret,
 * then run EndMove; SelectAll and clicks finish on their own. Edits go through the layout's
 * ReplaceRange, then Relayout, then change and redraw messages to the owner. Positions are byte
 * offsets, and an anchor of kStyledTextNone means that nothing is selected.
 */
#include "toolkit/controls/styledtext/styled_text_editor.h"

#include "core/text/string_long.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/transfer/clipboard.h"
#include "toolkit/window/transfer/image_states.h"

#include <algorithm>
#include <cstring>

LStyledTextEditor::LStyledTextEditor(LStyledTextLayout* l) : layout(l) {}

LStyledTextEditor::~LStyledTextEditor()
{
    blink.Stop();
}

void LStyledTextEditor::GetSelection(uint64_t* lo, uint64_t* hi) const
{
    if (!HasSelection()) {
        *lo = *hi = caret;
        return;
    }
    *lo = std::min(anchor, caret);
    *hi = std::max(anchor, caret);
}

void LStyledTextEditor::Notify(int message)
{
    // Messages are dropped while there is no owner or view, so the text can be set up and edited
    // without a window.
    if (owner && owner->view)
        SendInterWinMessage(owner->view.get(), message, 0, 0);
}

void LStyledTextEditor::Relayout()
{
    layout->Layout(BoxWidth(), BoxHeight());
}

void LStyledTextEditor::BeginMove(bool extend)
{
    // This has to run before the caret changes, because an extending move without an anchor fixes
    // it at the old caret. An existing anchor is kept, so repeated extending moves grow or shrink
    // one selection.
    if (!extend)
        anchor = kStyledTextNone;
    else if (anchor == kStyledTextNone)
        anchor = caret;
    if (resetTypingOnMove)
        typingPending = false;
}

void LStyledTextEditor::EndMove(bool updateX, bool clearPhase)
{
    // desiredX is the column that vertical moves aim for. They pass updateX as false, so crossing
    // a short row does not lose it.
    if (updateX) {
        float x = 0, y = 0;
        layout->GetCaretPoint(caret, &x, &y);
        desiredX = x;
    }
    // The painter draws the caret only while caretPhase is false, so this shows it at once after a
    // move.
    if (clearPhase)
        caretPhase = false;
    Notify(redrawMessage);
}

void LStyledTextEditor::MoveLeft(bool extend)
{
    BeginMove(extend);
    const char* s = layout->text.Text();
    if (caret > layout->text.length)
        caret = layout->text.length;
    if (caret > 0) {
        --caret;
        // Continuation bytes are skipped to reach the lead byte: in 61 C3 A9 the caret goes from 3
        // to 1.
        while (caret > 0 && (uint8_t(s[caret]) & 0xC0) == 0x80)
            --caret;
    }
    EndMove(true, true);
}

void LStyledTextEditor::MoveRight(bool extend)
{
    BeginMove(extend);
    uint64_t length = layout->text.length;
    if (caret < length)
        caret = std::min(length, caret + StyledCharLength(uint8_t(layout->text.Text()[caret])));
    EndMove(true, true);
}

void LStyledTextEditor::MoveUp(bool extend)
{
    BeginMove(extend);
    uint64_t to = layout->VerticalMove(caret, true, desiredX);
    // kStyledTextNone must be tested before the clamp, which would turn it into the end of the
    // text.
    if (to != kStyledTextNone)
        caret = std::min(to, layout->text.length);
    EndMove(false, true);
}

void LStyledTextEditor::MoveDown(bool extend)
{
    BeginMove(extend);
    uint64_t to = layout->VerticalMove(caret, false, desiredX);
    if (to != kStyledTextNone)
        caret = std::min(to, layout->text.length);
    EndMove(false, true);
}

void LStyledTextEditor::MoveRowStart(bool extend)
{
    BeginMove(extend);
    const LStyledTextRun* run = layout->FindRun(caret);
    if (run && run->row < layout->rows.Count()) {
        const LStyledTextRow& row = layout->rows[run->row];
        caret = row.hasRuns ? layout->runs[row.firstRun].start : row.start;
    }
    EndMove(true, false);
}

void LStyledTextEditor::MoveRowEnd(bool extend)
{
    BeginMove(extend);
    const LStyledTextRun* run = layout->FindRun(caret);
    if (run && run->row < layout->rows.Count()) {
        const LStyledTextRow& row = layout->rows[run->row];
        caret = row.hasRuns ? layout->runs[row.lastRun].end : row.start;
    }
    EndMove(true, false);
}

void LStyledTextEditor::MoveTextStart(bool extend)
{
    BeginMove(extend);
    caret = 0;
    EndMove(true, false);
}

void LStyledTextEditor::MoveTextEnd(bool extend)
{
    BeginMove(extend);
    caret = layout->text.length;
    EndMove(true, false);
}

void LStyledTextEditor::MoveWordLeft(bool extend)
{
    // Goes back run by run until a space or newline precedes a run, or the text start is reached,
    // so a word split by a style change is crossed in one move. With runs [0, 6), [6, 8) and [8,
    // 11), a space at 5 and the caret at 10, no space precedes 8 but one precedes 6, where the
    // caret lands.
    BeginMove(extend);
    const char* s = layout->text.Text();
    auto back = [s](uint64_t p) {
        if (p == 0)
            return p;
        --p;
        while (p > 0 && (uint8_t(s[p]) & 0xC0) == 0x80)
            --p;
        return p;
    };
    if (caret > 0) {
        uint64_t pos = std::min(caret, layout->text.length);
        const LStyledTextRun* last = nullptr;
        while (const LStyledTextRun* run = layout->FindRun(pos)) {
            last = run;
            // From the start of a run the search steps back first; otherwise the move could end
            // where it began.
            if (pos == run->start && pos > 0) {
                pos = back(pos);
                continue;
            }
            if (run->start == 0) {
                pos = 0;
                break;
            }
            pos = back(run->start);
            if (pos == 0 || s[pos] == ' ' || s[pos] == '\n')
                break;
        }
        caret = last ? last->start : pos;
    }
    EndMove(true, true);
}

void LStyledTextEditor::MoveWordRight(bool extend)
{
    BeginMove(extend);
    uint64_t length = layout->text.length;
    if (caret < length) {
        const LStyledTextRun* run = layout->FindRun(caret);
        // At the end of a run, one character is stepped over to get into the next. With runs [0,
        // 6) and [6, 11), a caret at 2 goes to 6 and the next move takes it to 11.
        if (run && caret == run->end) {
            uint64_t next = std::min(length, caret + StyledCharLength(uint8_t(layout->text.Text()[caret])));
            run = layout->FindRun(next);
            caret = next;
        }
        if (run)
            caret = std::max<uint64_t>(caret, run->end);
    }
    EndMove(true, true);
}

void LStyledTextEditor::SelectAll()
{
    anchor = 0;
    caret = layout->text.length;
    Notify(redrawMessage);
}

void LStyledTextEditor::ClickAt(float px, float py, bool extend)
{
    uint64_t before = caret;
    bool pendingBefore = typingPending;
    BeginMove(extend);
    float x = px - box[0], y = py - box[1];
    // The clicked x is kept, not the caret's, so a following vertical move aims at the column of
    // the click.
    desiredX = x;
    if (layout->text.length == 0 || layout->rows.Count() == 0) {
        caret = 0;
    } else {
        // Takes off the offset that the painter adds, then finds the first row whose bottom is
        // below y. Points above or below the text land in the first or last row.
        y -= layout->verticalOffset;
        uint64_t r = 0;
        while (r + 1 < layout->rows.Count() && layout->rows[r].bottom <= y)
            ++r;
        const LStyledTextRow& row = layout->rows[r];
        uint64_t pos = row.start;
        if (row.hasRuns) {
            // Picks the last run that starts at or left of x. With starts at 0, 40 and 90 and x at
            // 60, the test fails for 40 and holds for 90, so the second run is taken.
            uint64_t pick = row.lastRun;
            for (uint64_t i = row.firstRun; i < row.lastRun; ++i)
                if (layout->runs[i + 1].x + row.xOffset > x) {
                    pick = i;
                    break;
                }
            pos = layout->CharIndexAtX(&layout->runs[pick], x);
        }
        caret = pos == kStyledTextNone ? 0 : std::min(pos, layout->text.length);
    }
    // A click that leaves the caret in place keeps the style pending for the next insertion, which
    // BeginMove may have dropped.
    if (caret == before && !HasSelection())
        typingPending = pendingBefore;
    Notify(redrawMessage);
}

void LStyledTextEditor::Delete(bool backward)
{
    // Without a selection, an extending move selects one character. At the edge of the text the
    // caret stays and the range is empty, yet the messages are still sent.
    if (!HasSelection()) {
        anchor = caret;
        if (backward)
            MoveLeft(true);
        else
            MoveRight(true);
    }
    uint64_t lo = 0, hi = 0;
    GetSelection(&lo, &hi);
    layout->ReplaceRange(lo, hi - lo, "", 0);
    caret = lo;
    anchor = kStyledTextNone;
    typingPending = false;
    Relayout();
    Notify(changeMessage);
    Notify(redrawMessage);
}

void LStyledTextEditor::InsertText(const char* inserted)
{
    if (!inserted)
        inserted = "";
    // Input is cut at its first invalid byte, so n may be 0; a selection is replaced even then.
    uint64_t n = ValidUTF8Prefix(inserted, strlen(inserted));
    LStyledText& text = layout->text;
    if (anchor == kStyledTextNone)
        anchor = caret;
    anchor = std::min(anchor, text.length);
    caret = std::min(caret, text.length);
    uint64_t lo = std::min(anchor, caret), hi = std::max(anchor, caret);
    layout->ReplaceRange(lo, hi - lo, inserted, n);
    // The second condition applies a typing colour even if a move or Delete cleared typingPending
    // before any typing style was applied.
    if (typingPending || (typingColourSet && !typingApplied)) {
        uint32_t font = uint32_t(text.FindOrAddFont(typing.fontName));
        uint32_t colour = uint32_t(text.FindOrAddColour(typing.colour));
        if (lo == 0 && lo + n >= text.length) {
            text.RemoveAllChanges();
        } else {
            // The style of the following text is put at lo so that RemoveChanges carries it over
            // to lo + n: inserting 2 bytes at 3 into 6 bytes makes the old style resume at 5. The
            // typing style is added only afterwards, or it would be carried along too.
            int after[6];
            layout->GetRunAt(int64_t(lo + n), after);
            for (uint32_t kind = kStyleFont; kind <= kStyleUnderline; ++kind)
                text.AddChange(lo, kind, uint32_t(after[kind]));
            text.RemoveChanges(lo, lo + n);
        }
        text.AddChange(lo, kStyleFont, font);
        text.AddChange(lo, kStyleSize, uint32_t(typing.size));
        text.AddChange(lo, kStyleColour, colour);
        text.AddChange(lo, kStyleBold, uint32_t(typing.bold));
        text.AddChange(lo, kStyleItalic, uint32_t(typing.italic));
        text.AddChange(lo, kStyleUnderline, uint32_t(typing.underline));
        layout->horizontal = typing.horizontal;
        layout->vertical = typing.vertical;
        // The change list was edited directly, so the layout is marked dirty by hand before
        // Relayout.
        layout->dirty = true;
        typingApplied = true;
        typingPending = false;
    }
    caret = lo + n;
    anchor = kStyledTextNone;
    Relayout();
    Notify(changeMessage);
    Notify(redrawMessage);
}

void LStyledTextEditor::SetTypingColour(LRGBColor colour)
{
    // The caret's attributes are taken only when no style is pending, so a pending one keeps its
    // font and size. The text itself changes at the next InsertText.
    if (!typingPending) {
        typingPending = true;
        typing = layout->GetAttributesAt(caret);
    }
    typingColourSet = true;
    typing.colour = colour;
}

void LStyledTextEditor::SetResetTypingOnMove(bool on)
{
    resetTypingOnMove = on;
    Notify(redrawMessage);
}

void LStyledTextEditor::CopyToClipboard()
{
    if (!HasSelection())
        return;
    uint64_t lo = 0, hi = 0;
    GetSelection(&lo, &hi);
    std::string rtf = ExportStyledTextRTF(layout->text, layout->GetAttributesAt(lo), lo, hi);
    std::string plain(layout->text.Text() + lo, hi - lo);
    bool cleared = false;
    ClipboardBeginWrite(&cleared);
    ClipboardPutData(kUTTypeRTF, rtf.c_str(), rtf.size() + 1);
    PutClipboardText(plain.c_str());
}

void LStyledTextEditor::StartBlinking()
{
    std::lock_guard<std::mutex> guard(blinkLock_);
    blink.Start(0.5);
}

void LStyledTextEditor::OnBlink(LStyledTextEditor* editor)
{
    LWindow* owner = editor->owner;
    platform::View* view = owner && owner->IsAlive() ? owner->view.get() : nullptr;
    // A view taken out of its window stops the blinking for good.
    if (!view || (!view->Superview() && !view->GetWindow()))
        return;
    editor->caretPhase = !editor->caretPhase;
    editor->Notify(editor->redrawMessage);
    // Taken after Notify, so a handler that calls StartBlinking on this thread does not meet a
    // mutex it already holds. Starting the timer again here keeps the blinking going.
    std::lock_guard<std::mutex> guard(editor->blinkLock_);
    editor->blink.Start(0.5);
}

// --- the search box ---

LAppSearchBar::LAppSearchBar()
{
    SetUpSearchBarText(this);
}

void SetUpSearchBarText(LAppSearchBar* bar)
{
    LStyledText& text = bar->layout.text;
    text.Clear();
    text.SetFont(0, "Arial");
    text.SetColour(0, LRGBColor{});
    text.AddChange(0, kStyleFont, 0);
    text.AddChange(0, kStyleSize, 24);
    text.AddChange(0, kStyleColour, 0);
    text.AddChange(0, kStyleBold, 0);
    text.AddChange(0, kStyleItalic, 0);
    text.AddChange(0, kStyleUnderline, 0);
    bar->layout.dirty = true;
    bar->editor.caret = 0;
    bar->editor.anchor = kStyledTextNone;
    // This reads the attributes at the caret, so it must follow the changes above. InsertText then
    // finds that its text is the whole document and replaces those changes with the typing style
    // at 0.
    bar->editor.SetTypingColour(LRGBColor{});
    bar->editor.SetResetTypingOnMove(false);
    bar->editor.InsertText("Search");
}

namespace {

constexpr uint32_t kKeyA = 0x10041;
constexpr uint32_t kKeyC = 0x10043;
constexpr uint32_t kKeyX = 0x10058;
constexpr uint32_t kKeyV = 0x10056;
constexpr uint32_t kKeyFeatureSearch = 0x30046;
constexpr uint32_t kKeyReturn = 0x24000000;
constexpr uint32_t kKeyTab = 0x30000000;
constexpr uint32_t kKeyEscape = 0x35000000;
constexpr uint32_t kKeyDelete = 0x33000000;
constexpr uint32_t kKeyForwardDelete = 0x75000000;
constexpr uint32_t kKeyHome = 0x73000000;
constexpr uint32_t kKeyEnd = 0x77000000;
constexpr uint32_t kKeyLeft = 0x7B000000;
constexpr uint32_t kKeyRight = 0x7C000000;
constexpr uint32_t kKeyDown = 0x7D000000;
constexpr uint32_t kKeyUp = 0x7E000000;

} // namespace

bool LAppSearchBar::HandleKey(const LKey& key)
{
    if (busy)
        return false;
    const uint32_t code = key.code;
    if (!editing) {
        if (code != kKeyFeatureSearch || !resultList)
            return false;
        searchString.clear();
        selectedResult = -1;
        RunFeatureSearch();
        return true;
    }
    LStyledTextEditor& e = editor;
    const bool shift = code & kLKeyShift;
    const uint32_t plain = code & ~kLKeyShift;
    // Codes are compared together with their modifiers, so Shift with Delete, for one, matches
    // nothing here. In the default branch Shift is stripped and makes a caret move extend the
    // selection.
    switch (code) {
    case kKeyA:
        e.SelectAll();
        break;
    case kKeyC:
        e.CopyToClipboard();
        break;
    case kKeyX:
        // Delete without a selection would remove the next character, so a cut needs this test.
        if (e.HasSelection()) {
            e.CopyToClipboard();
            e.Delete(false);
        }
        break;
    case kKeyV:
        if (hintShown) {
            // The hint has to go before the paste, and SetTypingColour must follow Delete, which
            // clears typingPending.
            e.SelectAll();
            e.Delete(false);
            e.SetTypingColour(LRGBColor{});
            hintShown = false;
        }
        if (ClipboardHasText()) {
            LStringLongTemplate<char> pasted;
            GetClipboardText(&pasted);
            e.InsertText(pasted.Text());
        }
        e.MoveRowEnd(false);
        break;
    case kKeyReturn:
        if (hintShown)
            RepeatLastSearch();
        else
            RunSearch();
        // Return, Tab and Escape leave here and skip the refresh after the switch.
        return true;
    case kKeyTab:
        if (hintShown)
            RepeatLastSearch();
        else
            for (int i = 0; i < 5; ++i)
                e.InsertText(" ");
        return true;
    case kKeyEscape:
        EndSearch();
        return true;
    case kKeyDelete:
        e.Delete(true);
        break;
    case kKeyDelete | uint32_t(kLKeyCommand):
        e.MoveWordLeft(true);
        e.Delete(true);
        break;
    case kKeyForwardDelete:
        e.Delete(false);
        break;
    default:
        switch (plain) {
        case kKeyHome:
            e.MoveRowStart(shift);
            break;
        case kKeyHome | uint32_t(kLKeyCommand):
            e.MoveTextStart(shift);
            break;
        case kKeyEnd:
            e.MoveRowEnd(shift);
            break;
        case kKeyEnd | uint32_t(kLKeyCommand):
            e.MoveTextEnd(shift);
            break;
        case kKeyLeft:
            e.MoveLeft(shift);
            break;
        case kKeyLeft | uint32_t(kLKeyCommand):
            e.MoveWordLeft(shift);
            break;
        case kKeyRight:
            e.MoveRight(shift);
            break;
        case kKeyRight | uint32_t(kLKeyCommand):
            e.MoveWordRight(shift);
            break;
        case kKeyUp:
            e.MoveUp(shift);
            break;
        case kKeyDown:
            e.MoveDown(shift);
            break;
        default:
            return false;
        }
    }
    // While the hint is shown the caret goes back to 0 and any selection is dropped, which also
    // undoes a SelectAll.
    if (hintShown)
        e.MoveTextStart(false);
    if (resultList && toolbarView)
        toolbarView->SetNeedsDisplay();
    RefreshResults();
    if (resultList && resultList->view)
        BringToFront(resultList->view.get());
    return true;
}
