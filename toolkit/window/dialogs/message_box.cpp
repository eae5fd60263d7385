/*
 * Shows modal alerts and reports the chosen button as a number from 1 to 3. A caller fills an
 * LMessageBox and calls Show, which builds the platform alert, attaches it to the owner's window
 * and runs it with the menus suspended. In an unattended run Show reports the text and answers
 * with the first button instead. The free functions are short forms that preset the style, the
 * title or the buttons.
 */
#include "toolkit/window/dialogs/message_box.h"

#include "core/settings/unattended_run.h"
#include "platform/ui/alert.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "toolkit/window/dialogs/modal_loop.h"
#include "toolkit/window/base/window.h"

#include <cstring>
#include <string>

namespace {
// Null becomes an empty string. At most 259 bytes are copied, so a text of 300 bytes loses its
// last 41 and the terminator still fits.
void CopyCut(char (&out)[260], const char* text)
{
    if (!text)
        text = "";
    size_t n = strnlen(text, 259);
    memcpy(out, text, n);
    out[n] = 0;
}
} // namespace

LMessageBox::LMessageBox(platform::View* owner, const char* informative, const char* message) : ownerView(owner)
{
    // The flag records that a text was given; without one, Show uses an empty string.
    if (informative) {
        informativeText.Assign(informative);
        hasInformativeText = true;
    }
    CopyCut(messageText, message);
}

int LMessageBox::Show()
{
    if (IsUnattendedRun()) {
        // The default (first) button, as Return would give; a box with
        // nothing to choose tells what happened to the file in hand.
        std::string what = messageText;
        if (hasInformativeText && informativeText.Text()[0])
            what += std::string(what.empty() ? "" : ": ") + informativeText.Text();
        // A second or third button means there was a choice, so the report names the answer given;
        // otherwise the text alone is reported.
        if (button2[0] || button3[0])
            ReportUnattendedAnswer(CurrentUnattendedSubject(), what + " (answered \"" + button1 + "\")");
        else
            ReportUnattendedNotice(CurrentUnattendedSubject(), what);
        // Nobody could tick the box, so an earlier state is not carried over.
        suppressed = false;
        return 1;
    }
    auto alert = platform::MakeRef<platform::Alert>();
    alert->messageText = messageText;
    alert->informativeText = hasInformativeText ? informativeText.Text() : "";
    // Results count the buttons shown: an empty second button moves the third up.
    alert->buttons.push_back(button1);
    if (button2[0])
        alert->buttons.push_back(button2);
    if (button3[0])
        alert->buttons.push_back(button3);
    if (showSuppression) {
        alert->showsSuppressionButton = true;
        alert->suppressionTitle = suppressionText;
        alert->suppressionState = suppressed;
    }
    alert->style = unsigned(style);

    platform::Window* parent = ownerView ? ownerView->GetWindow() : nullptr;
    // Without an owner window the alert runs unattached.
    if (parent) {
        LWindow* owner = GetBoundWindow(ownerView);
        if (owner && !owner->isTopLevel && owner->HostWindow())
            owner = owner->HostWindow();
        // An owner that is already active and shown is left as it is. A miniaturized one is
        // restored before it is ordered to the front.
        if (owner && (!owner->IsActive() || !owner->IsShown()) && owner->nsWindow) {
            if (owner->nsWindow->IsMiniaturized())
                owner->nsWindow->Deminiaturize();
            owner->nsWindow->MakeKeyAndOrderFront();
        }
        parent->AddChildWindow(alert->GetWindow());
    }
    EnterMenuSuspension();
    int result = alert->RunModal();
    LeaveMenuSuspension();
    if (parent)
        parent->RemoveChildWindow(alert->GetWindow());
    // False when the check box was not shown, whatever the field held before.
    suppressed = alert->showsSuppressionButton && alert->suppressionState;
    if (result == platform::kAlertFirstButton)
        return 1;
    // With button2 empty and button3 set, the button captioned button3 is second in the alert, so
    // choosing it returns 2, not 3. Results other than the first and third also end as 2.
    if (result == platform::kAlertFirstButton + 2)
        return 3;
    return 2;
}

void ShowErrorBox(platform::View* ownerView, const char* informativeText, const char* messageText)
{
    LMessageBox box(ownerView, informativeText, messageText);
    box.style = 2;
    box.Show();
}

namespace {

// The style number goes to the alert unchanged: its callers pass 2 for critical, 0 for warning and
// 1 for information.
void ShowStyledMessage(platform::View* parentView, const char* detailText, const char* messageText, uint64_t style)
{
    LMessageBox box(parentView, detailText, messageText);
    box.style = style;
    box.Show();
}

} // namespace

void ShowCriticalMessage(platform::View* parentView, const char* detailText, const char* messageText)
{
    ShowStyledMessage(parentView, detailText, messageText, 2);
}

void ShowWarningMessage(platform::View* parentView, const char* detailText, const char* messageText)
{
    ShowStyledMessage(parentView, detailText, messageText, 0);
}

void ShowInfoMessage(platform::View* parentView, const char* detailText, const char* messageText)
{
    ShowStyledMessage(parentView, detailText, messageText, 1);
}

// There is no owner view, so the box can be shown when no window exists.
void ShowProductErrorBox(const char* text)
{
    LMessageBox box(nullptr, text, "Klangor Audio Editor");
    box.style = 2;
    box.Show();
}

void ShowProductNotice(const char* text)
{
    LMessageBox box(nullptr, text, "Klangor");
    box.style = 2;
    box.Show();
}

// True means the first button. An unattended run answers true as well, since Show then returns 1.
// A null or empty button2 leaves a box with one button.
bool ShowAbnormalTerminationBox(const char* text, const char* button1, const char* button2)
{
    LMessageBox box(nullptr, text, "Abnormal Termination Detected");
    box.style = 1;
    CopyCut(box.button1, button1);
    CopyCut(box.button2, button2);
    return box.Show() == 1;
}
