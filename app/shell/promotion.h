#pragma once

// The shell's side of the promotion features: the maker's notice on the
// main window's message bar (command 810 shows the notice the poller handed
// over, 811 and 812 run its buttons, 813 closes it; after each the notice is
// forgotten), the related-programs launcher, and the services the promotion
// layer and the frame's quit take from the shell.

class LMainWindow;
class LWindow;

void ShowDeliveredNotice(LMainWindow* window);
void RunDeliveredNoticeButton(int index);
void DismissDeliveredNotice();

// Runs the related-programs launcher modally over the owner (null: without
// one); until the launcher exists nothing is shown.
void SetRelatedProgramsLauncher(void (*launcher)(LWindow* owner));
void RunRelatedProgramsLauncher(LWindow* owner);

// The promotion layer's services (query builders, install facts, the
// launch-at-login entry and its question, this executable and its
// arguments) and the frame's quit steps, survey launch and weekly check.
void InstallPromotionServices();

// The "Run %s" task of a notice's program button: installs the program when
// it is missing, then starts it; 0 when it started.
int RunRelatedProgramTask(const char* programKey);
// The question before the entry that starts the program at login: 1 yes,
// 0 no, -1 no answer (also without a display).
int AskLaunchAtLogin();
// The crash markers "Klangor_IP_883857.dmp" and "Klangor_HM_883857.dmp" in
// the support folder.
void DeleteCrashMarkerFiles();
