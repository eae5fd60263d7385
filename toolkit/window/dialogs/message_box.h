#pragma once

// The record every question, warning and error report is shown through: an
// application-modal alert above the asking window, up to three buttons and an
// optional "do not show again" check box read back after it closed.

#include "core/text/string_long.h"

#include <cstdint>

namespace platform {
class View;
}

struct LMessageBox
{
    LMessageBox(platform::View* ownerView, const char* informativeText, const char* messageText);

    // 1 for the first button, 2 for the second (and any other end), 3 for the
    // third. The check box state lands in `suppressed`.
    int Show();

    platform::View* ownerView;
    uint64_t style = 1; // 0 warning, 1 informational, 2 critical
    bool showSuppression = false;
    char suppressionText[260] = {};
    bool suppressed = false;
    LStringLongTemplate<char> informativeText;
    bool hasInformativeText = false;
    char messageText[260] = {};
    char button1[260] = "OK";
    char button2[260] = {};
    char button3[260] = {};
};

void ShowErrorBox(platform::View* ownerView, const char* informativeText, const char* messageText);
// Modal boxes over the parent's window: the message as the headline (at most
// 259 bytes), the detail below it in full, one "OK" button.
void ShowCriticalMessage(platform::View* parentView, const char* detailText, const char* messageText);
void ShowWarningMessage(platform::View* parentView, const char* detailText, const char* messageText);
void ShowInfoMessage(platform::View* parentView, const char* detailText, const char* messageText);
void ShowProductErrorBox(const char* text);
void ShowProductNotice(const char* text);
bool ShowAbnormalTerminationBox(const char* text, const char* button1, const char* button2);
