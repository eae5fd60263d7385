#include "app/shell/update_check_dialogs.h"

#include "app/shell/update_check.h"
#include "app/shell/web_links.h"
#include "core/settings/feature_flags.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/settings_store.h"
#include "core/text/number_text.h"
#include "toolkit/paint/dialogs/task_dialog.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/frames/main_window.h"

#include <cstring>

namespace {

// The progress window whose work is the update check.
class UpdateCheckWorker : public LTaskWorker
{
public:
    UpdateCheckWorker(LUpdateCheckTask* task, const char* caption)
        : LTaskWorker(nullptr, caption, 0), task_(task)
    {
    }
    void Run() override { task_->Run(this); }

private:
    LUpdateCheckTask* task_;
};

platform::View* ViewOf(LWindow* window)
{
    return window && window->view ? window->view.get() : nullptr;
}

void FollowChoice(int choice)
{
    switch (choice) {
    case kFollowNewsletter:
        OpenNewsletterPage();
        break;
    case kFollowFacebook:
        OpenMakerFacebookPage();
        break;
    case kFollowTwitter:
        OpenMakerTwitterPage();
        break;
    default:
        break; // cancelled
    }
}

void ShowVersionCurrent(LWindow* owner)
{
    if (IsFeatureVariantOn("YZwa")) {
        const TaskDialogButton choices[] = {
            {kFollowNewsletter, "Sign up to our ORVO version update newsletter",
             "Select to be notified of future releases"},
            {kFollowFacebook, "Follow version updates on Facebook", "Select if you have a Facebook account"},
            {kFollowTwitter, "Follow version updates on X", "Select if you have a X account"},
            {0, nullptr, nullptr},
        };
        TaskDialog dialog(
            owner, "Version Current", "Excellent, you are using the most up-to-date version.",
            "For automatic and instant notifications of new version, sign up or follow us using the "
            "options below.",
            choices, 0);
        FollowChoice(dialog.Run());
        return;
    }
    LMessageBox box(ViewOf(owner),
                    "You are using the current version.\r\n\r\nSign up to the ORVO Version Update Newsletter "
                    "today to be notified of future releases.",
                    "Version Current");
    std::strcpy(box.button1, "Sign Up");
    std::strcpy(box.button2, "Maybe Later");
    if (box.Show() == 1)
        OpenNewsletterPage();
    const TaskDialogButton choices[] = {
        {kFollowFacebook, "Follow version updates on Facebook", "Select if you have a Facebook account"},
        {kFollowTwitter, "Follow version updates on Twitter", "Select if you have a Twitter account"},
        {0, nullptr, nullptr},
    };
    TaskDialog dialog(
        owner, "Follow Orvo Software Releases",
        "Sign up to follow Orvo Software for automatic, instant program release notifications of new "
        "versions.",
        "", choices, 0);
    FollowChoice(dialog.Run());
}

} // namespace

int RunUpdateCheckWithProgress(LUpdateCheckTask* task, const char* caption)
{
    UpdateCheckWorker worker(task, caption);
    LMainWindow* main = GetMainWindow();
    worker.RunWithProgress(main && main->IsAlive() ? main->view.get() : nullptr);
    return task->status();
}

void OpenMakerFacebookPage()
{
    OpenWebLink("https://www.facebook.com/OrvoSoftware");
}

void OpenMakerTwitterPage()
{
    OpenWebLink("https://twitter.com/OrvoSoftware");
}

void CheckForUpdatesCommand(LWindow* owner)
{
    UpdateCheckResult result;
    int status = RunUpdateCheck(&result);
    if (status == kUpdateCheckCancelled)
        return; // the user closed the progress window
    if (status != kUpdateCheckDone) {
        LMessageBox box(ViewOf(owner), "Online version information for Klangor is not currently available.",
                        "No Version Information");
        box.Show();
        return;
    }
    double own = 0;
    StringToDouble(kProgramVersion, &own);
    if (own >= result.version) {
        ShowVersionCurrent(owner);
        return;
    }
    char disabled[260];
    ReadSettingString(kSettingsCurrentUser, "Settings", "PromptUpdateDisabled", "", disabled);
    if (disabled[0] && std::strcmp(disabled, "0") != 0)
        return;
    LMessageBox box(
        ViewOf(owner),
        "An updated version of Klangor is now available for download online. Do you want to see more "
        "information about the new version?",
        "Updated Version Available");
    std::strcpy(box.button1, "View");
    std::strcpy(box.button2, "Cancel");
    if (box.Show() == 1)
        OpenUpdateInfoPage(result);
}
