/*
 * Runs one-line text prompts over a caller's buffer. The dialog record supplies the controls, then
 * Create fills in their texts, builds the layout table from the measured controls and enlarges the
 * window where the table needs it. On OK a variant first copies the input into the buffer, then
 * judges the buffer and returns true to accept or the false of Refuse to stay open. The Ask
 * functions wrap this in one call with a dialog on the stack.
 */
#include "toolkit/paint/dialogs/prompt_dialog.h"

#include "platform/ui/text_field.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/layout/layout_cells.h"
#include "toolkit/window/layout/layout_table.h"
#include "toolkit/window/layout/native_rows.h"

#include <langinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Rounds to the nearest pixel for the non-negative sizes used here: 0.59 lines of 17 pixels are
// 10.03, so 10.
int Units(double units, double metric)
{
    return int(units * metric + 0.5);
}

} // namespace

// The fixed places share one right edge: the input ends at 18 + 444 = 462, and so does OK at 362 +
// 100. Cancel ends at 348, which leaves 14 pixels between the two.
void CreatePromptControls(LWindow* window, int x, int y, bool create)
{
    if (!window)
        return;
    LTextStatic::CreateAt(window, kPromptLabelId, "Put your text here:", LTextStaticStyle{}, x + 18, y + 14, 444,
                          21);
    LTextInput::CreateAt(window, kPromptInputId, 0, x + 18, y + 40, 444);
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + 72, 444);
    if (!create)
        return;
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + 88, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "OK", x + 362, y + 88, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 248, y + 88, 100, 21);
    if (window->view) {
        LButton::SetDefaultKey(window->view.get(), kCmdOK);
        LButton::SetCancelKey(window->view.get());
    }
}

LDialogGenData PromptDialogRecord()
{
    LDialogGenData record;
    // The caption and size are only a start: Create sets the dialog's own title and may enlarge
    // the window.
    SetDialogGenData(&record, 480, 125, "Enter your text", false, CreatePromptControls);
    return record;
}

// With '.' as separator, "-1.5", ".5" and "5." pass, while "1.2.3", "+1", "1e5" and any text with
// a space fail.
bool IsDecimalText(const char* text, char separator)
{
    if (!text || !*text)
        return false;
    const char* p = text;
    if (*p == '-')
        ++p;
    bool digit = false, point = false;
    for (; *p; ++p) {
        if (*p >= '0' && *p <= '9') {
            digit = true;
        } else if (*p == separator && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // A sign or a separator alone is no number.
    return digit;
}

char LocaleDecimalSeparator()
{
    // Answers for the C locale the process has set, so this is '.' until setlocale chooses a
    // locale with another separator.
    const char* dp = nl_langinfo(RADIXCHAR);
    return dp && *dp ? dp[0] : '.';
}

// Keeps the pointers without copying the strings, so all of them must outlive the dialog.
PromptDialog::PromptDialog(char* text, const char* title, const char* label, const char* helpTopic,
                           const char* placeholder, const char* okCaption)
    : text(text), title(title), label(label), helpTopic(helpTopic), placeholder(placeholder), okCaption(okCaption)
{
}

// The texts go in before the table is built, because the rows take their sizes from the controls
// as they then stand.
void PromptDialog::Create()
{
    SetTitle(title ? title : "");
    // A longer label is cut to 259 characters and the terminator. Without a label, the title
    // "Name" gives "Name:".
    char labelText[260];
    if (label)
        std::snprintf(labelText, sizeof labelText, "%s", label);
    else
        std::snprintf(labelText, sizeof labelText, "%s:", title ? title : "");
    LTextStatic::SetText(this, kPromptLabelId, labelText);
    if (placeholder)
        LTextInput::SetPrompt(this, kPromptInputId, placeholder);
    LTextField::SetText(this, kPromptInputId, text ? text : "");
    // With the first text selected, typing replaces it at once.
    if (auto* field = dynamic_cast<platform::TextField*>(LControl::Find(view.get(), kPromptInputId)))
        field->SelectAll();
    LButton::SetText(view.get(), kCmdOK, okCaption ? okCaption : "OK");

    const double cw = charWidthPixels, lh = charHeightPixels;
    LGUILayoutTable* inner =
        rootTable.ResetWithMargins(Units(2, cw), Units(0.94, lh), Units(2, cw), Units(0.94, lh));
    // The label's row is as wide as its text on one line, so the window
    // widens for a long label instead of cutting it; each row as tall as
    // its native control. The rows are at least as wide as the button row
    // under them inside its margins (60 average characters less 2 x 2),
    // which would otherwise take the window's width for its own column.
    const int rowWidth = std::max(Units(5, cw), Units(60, cw) - 2 * Units(2, cw));
    auto row = [&](int32_t id, double lines) {
        inner->BeginRow();
        inner->AddCell(new LGUILayoutControlCell(id, std::max(rowWidth, WidestNativeControl(this, id)),
                                                 std::max(Units(lines, lh), TallestNativeControl(this, id)), 100,
                                                 0, 0, 1));
        inner->EndRow();
    };
    // An empty cell of width 0 adds height without influencing the width of the table.
    auto gap = [&](int height) {
        inner->BeginRow();
        inner->AddCell(new LGUILayoutCell(0, height, 100, 0));
        inner->EndRow();
    };
    const int spacing = Units(0.59, lh);
    row(kPromptLabelId, 1);
    gap(spacing);
    row(kPromptInputId, 1.23);
    // The separator line in the middle of the gap over the buttons, across
    // the window as wide as it is.
    gap(spacing / 2);
    inner->BeginRow();
    inner->AddCell(new LGUILayoutControlCell(kDialogSeparatorId, rowWidth, 1, 100, 0, 0, 0));
    inner->EndRow();
    // Takes the rest instead of a second half, so an odd spacing loses no pixel: 11 splits into 5
    // above the line and 6 below.
    gap(spacing - spacing / 2);
    rootTable.AddDialogButtonRow(true, true, true, 0, -1, -1, -1);

    int width, height;
    GetSize(&width, &height);
    // Measure has to come first, since the minimum width it finds decides what FitToWidth gets.
    rootTable.Measure(2.0);
    rootTable.FitToWidth(std::max(width, rootTable.minWidth));
    // The window only grows, each side on its own: 480 x 125 with a minimum of 520 x 110 becomes
    // 520 x 125. The size is then read back for the layout.
    if (rootTable.minWidth > width || rootTable.minHeight > height) {
        SetClientSize(this, std::max(width, rootTable.minWidth), std::max(height, rootTable.minHeight), false);
        GetSize(&width, &height);
    }
    // Centred only after the resize, so that the final size is what gets centred.
    CenterOnOwner();
    Relayout(width, height);
}

void PromptDialog::Relayout(int width, int height)
{
    platform::View* help = LControl::Find(view.get(), kCmdHelp);
    // Hidden before and after the layout pass, so the result does not depend on what Layout does
    // to the button's visibility.
    if (help && !helpTopic)
        help->SetHidden(true);
    rootTable.Layout(this, 0, 0, width, height);
    // The row keeps its place for OK and Cancel; Help stays away.
    if (help && !helpTopic)
        help->SetHidden(true);
}

void PromptDialog::ReadInput()
{
    if (text)
        LTextField::GetText(this, kPromptInputId, text, 260);
}

// Always returns false, so that an OnOK can show the tip and refuse in one statement.
bool PromptDialog::Refuse(const char* message)
{
    LWindow::ShowControlBubbleTip(this, &bubbleTip, kPromptInputId, message);
    return false;
}

bool PromptDialog::OnOK()
{
    ReadInput();
    return true;
}

void PromptDialog::ShowHelp()
{
    OpenHelpTopic(helpTopic ? helpTopic : "index");
}

// Only a text of no characters is refused; a single space passes. A null or empty message turns
// the check off.
bool NonEmptyPromptDialog::OnOK()
{
    ReadInput();
    if (text && !*text && emptyMessage && *emptyMessage)
        return Refuse(emptyMessage);
    return true;
}

// An empty input is accepted, so callers must expect an empty buffer after true. Where the
// separator is ',', "1,5" passes and "1.5" is refused.
bool DecimalPromptDialog::OnOK()
{
    ReadInput();
    if (!text || !*text || IsDecimalText(text, LocaleDecimalSeparator()))
        return true;
    return Refuse(kDecimalRefusal);
}

bool AskForText(char* text, const char* title, platform::View* ownerView, const char* label, const char* helpTopic,
                const char* okCaption)
{
    PromptDialog dialog(text, title, label, helpTopic, nullptr, okCaption);
    return dialog.RunDialog(ownerView, PromptDialogRecord());
}

bool AskForDecimal(char* text, const char* title, platform::View* ownerView)
{
    // The null label makes Create show the title with ":" as the label.
    DecimalPromptDialog dialog(text, title, nullptr, nullptr, nullptr, "OK");
    return dialog.RunDialog(ownerView, PromptDialogRecord());
}
