#pragma once

// "Check for Updates": the version check inside the progress window
// "Checking for Updates", then the answer: no information, the program is
// current (the follow-us dialogs), or a newer version exists.

class LWindow;
class LUpdateCheckTask;

// Choice ids of the follow-us dialogs.
enum : int
{
    kFollowNewsletter = 5000,
    kFollowFacebook = 5001,
    kFollowTwitter = 5002,
};

// The runner of the update check: the task in LTaskWorker's progress
// window, over the main window when there is one. Answers the task's status.
int RunUpdateCheckWithProgress(LUpdateCheckTask* task, const char* caption);

// The whole command over the owner window (or none).
void CheckForUpdatesCommand(LWindow* owner);

// The maker's pages the dialogs offer.
void OpenMakerFacebookPage();
void OpenMakerTwitterPage();
