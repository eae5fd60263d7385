#pragma once

// The main window's notification poller: started after start-up, stopped
// by the teardown (the frame's notification client owns it). A due notice
// is taken only while the main window is the key window and its message bar
// is free; the window then gets command 810 and reads the notice here.

#include "net/notify/notification_poller.h"

#include <memory>

class LMainWindow;

constexpr int32_t kShowNoticeCommand = 810;

// alive expires with the window; a notice due later is then dropped.
void StartNotificationPoller(LMainWindow* window, std::weak_ptr<int> alive);
// The notice last handed to the main window (main thread); null when none.
const PushNotification* DeliveredNotification();
// Keeps the notice for the main window's command 810 (main thread).
void HandOverNotification(const PushNotification& notice);
// After a button or the close box: the notice is done with.
void ForgetDeliveredNotification();
