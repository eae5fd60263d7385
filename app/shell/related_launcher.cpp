/*
 * Connects the suite launcher dialog to the shell through a set of callbacks: the dialog asks them
 * whether a program is installed, and has them start programs and open web pages.
 * InstallRelatedProgramsLauncher has to run first, as it registers the function that builds the
 * callbacks and runs the dialog.
 */
#include "app/shell/related_launcher.h"

#include "app/delegate/related_programs.h"
#include "app/shell/promotion.h"
#include "app/shell/web_links.h"
#include "promo/launcher/launcher_dialog.h"

void ShowRelatedProgramsLauncher(LWindow* owner)
{
    SuiteLauncherHooks hooks;
    hooks.installed = [](const char* key) { return FindApplicationByName(key); };
    hooks.launch = [](LWindow* launcher, const char* key, const char* category, const char* task) {
        RelatedLaunchRequest request;
        request.ownerView = launcher ? launcher->view.get() : nullptr;
        request.key = key;
        request.category = category;
        request.task = task;
        // Lets the launch check that the launcher window is still open and not closing before it
        // relies on it.
        request.ownerAlive = [launcher] { return launcher && launcher->IsAlive() && !launcher->closing; };
        LaunchRelatedProgram(request);
    };
    hooks.openHomePage = [] {
        char url[260];
        MakeMakerPageURL(url, "index");
        OpenWebLink(url);
    };
    hooks.openNewsletter = [] { OpenNewsletterPage(); };
    // Linux keeps no system-wide mail account: the search goes without one.
    hooks.mailAccount = [] { return std::string(); };
    RunSuiteLauncherDialog(owner ? owner->view.get() : nullptr, owner == nullptr, std::move(hooks));
}

void InstallRelatedProgramsLauncher()
{
    SetRelatedProgramsLauncher(ShowRelatedProgramsLauncher);
}
