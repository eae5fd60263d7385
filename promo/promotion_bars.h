#pragma once

// The main window's message bar as promotions and the maker's notices use
// it: the hourly limit of promotional messages, and what a notice's buttons
// and its close box leave in the notice's stored state ("Viewed" or
// "RemindLater" under "PushNotifications/<id>/").

#include <cstdint>

class LMainWindow;
struct PushNotification;
struct PushNotificationButton;

inline constexpr int32_t kCmdCloseMessageBar = 11001;

// Shows the message unless one was shown less than an hour ago ("Marketing"/
// "LastDisplayed"); force shows it regardless. Link 2 and the close box
// close the bar. True when shown.
bool ShowMarketingMessage(LMainWindow* window, const char* text, const char* link1, int32_t command1,
                          const char* link2, bool force);

// "Viewed" = now, "RemindLater" removed.
void MarkNotificationViewed(const PushNotification& notice);
// Type 3: "RemindLater" = now, "Viewed" removed. Type 1: opens the address
// when it is an http or https one, then marks the notice viewed. Type 2:
// installs (when missing) and starts the program of the button's key;
// viewed only when that succeeded. Other types: nothing.
void RunNotificationButton(const PushNotification& notice, const PushNotificationButton& button);
