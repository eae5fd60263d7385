#pragma once

// The main window's notification poller: started after start-up, stopped
// by the teardown (the frame's notification client owns it). A due notice
// is taken only while the main window is the key window and its message bar
// is free; the window then gets command 810 and reads the notice here.

#include "net/notify/notification_poller.h"

class MainDialog;

constexpr int32_t kShowNoticeCommand = 810;

void StartNotificationPoller(MainDialog* dialog);
// The notice last handed to the main window (main thread); null when none.
const PushNotification* DeliveredNotification();
// Whether a notice button's web address may be opened: http and https only.
bool IsOpenableNoticeAddress(const std::string& address);
