#include "app/shell/application_commands.h"

#include "app/crash/crash_reports.h"
#include "app/delegate/related_programs.h"
#include "app/shell/about_texts.h"
#include "app/shell/promotion.h"
#include "app/shell/recent_files.h"
#include "app/shell/related_launcher.h"
#include "app/shell/update_check.h"
#include "app/shell/update_check_dialogs.h"
#include "app/shell/web_links.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/settings_store.h"
#include "core/text/formatter.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "toolkit/window/frames/main_window.h"
#include "toolkit/window/menus/menu.h"
#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/paint/picture_ids.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr const char* kShareText = "I just downloaded Klangor Audio Editor. Try it here: ";

void OpenMakerPage(MakerHost site, const char* scheme, const char* path)
{
    char host[260], url[520];
    GetMakerHost(site, host);
    FormatToBuffer(url, sizeof url, "%s://%s%s", scheme, host, path);
    OpenWebLink(url);
}

// Every window of the program goes to the dock of the desktop.
void IconifyProgramWindows()
{
    for (platform::Window* w : std::vector<platform::Window*>(platform::Application::Shared().Windows()))
        if (w->IsVisible() && !w->IsMiniaturized())
            w->Miniaturize();
}

void SetShareIcons(LMainWindow* window, bool shown)
{
    if (window && window->toolBar)
        window->toolBar->SetShareIconsShown(shown);
}

} // namespace

void MakeHomePageURL(char out[260])
{
    char host[260];
    GetMakerHost(MakerHost::kWebSite, host);
    FormatToBuffer(out, 260, "https://%s/klangor/index.html", host);
}

void EncodeSuggestion(const char* text, char out[260])
{
    static const char kHex[] = "0123456789ABCDEF";
    size_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
        const unsigned char c = *p;
        char piece[3] = {char(c), 0, 0};
        size_t len = 1;
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              std::strchr("!-._~", c))) {
            piece[0] = '%';
            piece[1] = kHex[c >> 4];
            piece[2] = kHex[c & 15];
            len = 3;
        }
        // An escape that does not fit is cut where the buffer ends.
        for (size_t i = 0; i < len && n < 259; ++i)
            out[n++] = piece[i];
        if (n >= 259)
            break;
    }
    out[n] = 0;
}

void MakeSuggestionPageURL(char out[2048], const char* suggestion)
{
    char host[260], encoded[260];
    GetMakerHost(MakerHost::kWebSite, host);
    EncodeSuggestion(suggestion, encoded);
    FormatToBuffer(out, 2048, "https://%s/suggestions/index.html?software=Klangor&version=24.62%s%s", host,
                   encoded[0] ? "&suggestion=" : "", encoded);
}

void OpenSuggestionPage(const char* suggestion)
{
    char url[2048];
    MakeSuggestionPageURL(url, suggestion);
    OpenWebLink(url);
}

void MakeProblemReportURL(char out[8193])
{
    char host[260], iid[260], rdf[260];
    std::vector<char> data(8193, 0);
    GetMakerHost(MakerHost::kWebSite, host);
    GetInstallId(iid);
    BuildSystemInfoParameter(data.data());
    BuildDebugRecordParameter(rdf);
    // Every query value goes in encoded (data and rdf come so): a stored id
    // holding '&', '#' or '=' adds no parameter of its own.
    int n = int(FormatToBuffer(out, 8193, "https://%s", host));
    FormatToBuffer(out + n, 8193 - n,
                   "/software/bug.html?software=Klangor&version=24.62&iid=%U&data=%s&rdf=%s&appbits=64",
                   iid, data.data(), rdf);
}

void MakeShareURL(int command, char out[2048])
{
    char home[260], encoded[1024];
    MakeHomePageURL(home);
    FormatToBuffer(encoded, sizeof encoded, "%U", home);
    out[0] = 0;
    switch (command) {
    case kCmdShareOnFacebook: {
        char path[260];
        FormatToBuffer(path, sizeof path, "/sharer/sharer.php?u=%s", encoded);
        FormatToBuffer(out, 2048, "https://www.facebook.com%s", path);
        break;
    }
    case kCmdShareOnTwitter: {
        char path[2047];
        FormatToBuffer(path, sizeof path, "/?status=%U%s", kShareText, encoded);
        FormatToBuffer(out, 2048, "https://twitter.com%s", path);
        break;
    }
    case kCmdShareOnLinkedIn: {
        char path[260];
        FormatToBuffer(path, sizeof path, "/shareArticle?url=%s&title=ORVO+Software&mini=true", encoded);
        FormatToBuffer(out, 2048, "https://www.linkedin.com%s", path);
        break;
    }
    default:
        break;
    }
}

void RunRelatedLauncherCounted(LWindow* owner)
{
    const char* name = owner ? "oi" : "oe";
    WriteSettingInt("SuiteUsage", name, ReadSettingInt("SuiteUsage", name, 0) + 1);
    RunRelatedProgramsLauncher(owner);
}

bool HandleSupportPageCommand(int command)
{
    switch (command) {
    case kCmdOptionalExtras:
        // The extras wizard shows only when an offer is available.
        return true;
    case kCmdHomePage:
        OpenMakerPage(MakerHost::kWebSite, "https", "/klangor/index.html");
        return true;
    case kCmdSupportPage:
        OpenMakerPage(MakerHost::kWebSite, "https", "/klangor/support.html");
        return true;
    case kCmdForum:
        OpenMakerPage(MakerHost::kForumSite, "https", "/index.php?/forum/6-klangor/");
        return true;
    case kCmdMakerHomePage: {
        char url[260];
        MakeMakerPageURL(url, "index");
        OpenWebLink(url);
        return true;
    }
    case kCmdSuggestionPage:
        OpenSuggestionPage("");
        return true;
    case kCmdProblemReport: {
        std::vector<char> url(8193, 0);
        MakeProblemReportURL(url.data());
        OpenWebLink(url.data());
        return true;
    }
    default:
        return false;
    }
}

bool HandleApplicationCommand(LMainWindow* window, int command, int /*extraDetail*/)
{
    if (command == kCmdRelatedLauncher) {
        RunRelatedLauncherCounted(window && window->view ? window : nullptr);
        return true;
    }
    if (HandleSupportPageCommand(command))
        return true;
    switch (command) {
    case kCmdHideApp:
        IconifyProgramWindows();
        return true;
    case kCmdHideOthers:
    case kCmdShowAll:
        return true; // other programs' windows are the desktop's business
    case kCmdHelpContents:
        if (window)
            window->ShowHelp();
        return true;
    case kCmdCheckForUpdates:
        CheckForUpdatesCommand(window);
        return true;
    case kCmdQuestionsPage:
        OpenMakerPage(MakerHost::kWebSite, "http", "/klangor/faq.html");
        return true;
    case kCmdAudioSoftwarePage:
        OpenMakerPage(MakerHost::kWebSite, "https", "/software/audio.html");
        return true;
    case kCmdNewsletter:
        OpenNewsletterPage();
        return true;
    case kCmdLikeOnFacebook:
    case kCmdLikeMakerOnFacebook:
        OpenMakerFacebookPage();
        return true;
    case kCmdFollowOnTwitter:
        OpenMakerTwitterPage();
        return true;
    case kCmdUserGroup:
        OpenWebLink("https://www.facebook.com/groups/klangor");
        return true;
    case kCmdAndroidEdition:
        OpenMakerPage(MakerHost::kWebSite, "https", "/klangor/android.html");
        return true;
    case kCmdKindleEdition:
        OpenMakerPage(MakerHost::kWebSite, "https", "/klangor/kindle.html");
        return true;
    case kCmdIosEdition:
        OpenMakerPage(MakerHost::kWebSite, "https", "/klangor/ios.html");
        return true;
    case kCmdShareOnFacebook:
    case kCmdShareOnTwitter:
    case kCmdShareOnLinkedIn: {
        char url[2048];
        MakeShareURL(command, url);
        OpenWebLink(url);
        return true;
    }
    case kCmdHideShareIcons:
    case kCmdShowShareIcons:
        SetShareIcons(window, command == kCmdShowShareIcons);
        return true;
    case kCmdToolBarCustomize:
        if (window && window->toolBar)
            window->toolBar->OnCommand(command, 0);
        return true;
    case kCmdShowPromotion:
        ShowDeliveredNotice(window);
        return true;
    case kCmdPromotionLink1:
    case kCmdPromotionLink2:
        RunDeliveredNoticeButton(command - kCmdPromotionLink1);
        return true;
    case kCmdDismissPromotion:
        DismissDeliveredNotice();
        return true;
    default:
        break;
    }
    if (command >= kCmdFirstRecentFile && command <= kCmdLastRecentFile) {
        OpenRecentFileCommand(window, command - kCmdFirstRecentFile);
        return true;
    }
    return false;
}

void BuildHelpMenu(LWindow* window)
{
    platform::Menu* main = GetMainMenu();
    if (!main || !window)
        return;
    if (platform::Menu* old = LCocoaMenuImpl::GetSubmenu(main, "Help"))
        LCocoaMenuImpl::RemoveSubmenu(main, old);
    platform::Ref<platform::Menu> help = LCocoaMenuImpl::CreateMenu("Help");
    LMenu holder;
    holder.menu = help.get();
    holder.window = window;
    LMenu::AddCommandWithShortcut(&holder, kCmdHelpContents, "Klangor Audio Editor Help",
                                  LKey::Raw('/' | kLKeyCommand | kLKeyShift));
    LCocoaMenuImpl::AddSeparator(help.get());
    LMenu::AddCommand(&holder, kCmdHomePage, "Klangor Home Page");
    LMenu::AddCommand(&holder, kCmdSupportPage, "Technical Support Page");
    LMenu::AddCommand(&holder, kCmdSuggestionPage, "Send Improvement Suggestion or Feedback");
    LMenu::AddCommand(&holder, kCmdProblemReport, "Send Bug Report");
    LMenu::AddCommand(&holder, kCmdNewsletter, "Sign up to Newsletter");
    LCocoaMenuImpl::AddSeparator(help.get());
    LMenu::AddCommand(&holder, kCmdLikeOnFacebook, "Like Orvo Software on Facebook");
    LMenu::AddCommand(&holder, kCmdFollowOnTwitter, "Follow Orvo Software on Twitter");
    // The social pictures, where the resources are installed.
    for (auto [command, picture] : {std::pair{kCmdLikeOnFacebook, pictures::kLikePage},
                                    std::pair{kCmdFollowOnTwitter, pictures::kFollowPage}}) {
        LGuiImage image;
        if (image.LoadResource(std::to_string(picture).c_str()))
            LCocoaMenuImpl::SetItemImage(help.get(), command, image);
    }
    platform::Ref<platform::Menu> mobile = LCocoaMenuImpl::CreateMenu("Get Klangor on Phone/Tablet");
    LMenu inner;
    inner.menu = mobile.get();
    inner.window = window;
    LMenu::AddCommand(&inner, kCmdAndroidEdition, "Get on Android device");
    LMenu::AddCommand(&inner, kCmdKindleEdition, "Get on Kindle device");
    LMenu::AddCommand(&inner, kCmdIosEdition, "Get on iOS device");
    LCocoaMenuImpl::AddSubmenu(help.get(), "Get Klangor on Phone/Tablet", mobile.get());
    LCocoaMenuImpl::AddSeparator(help.get());
    LMenu::AddCommand(&holder, kCmdOptionalExtras, "Install Related Tools...");
    if (CountAvailableExtras() == 0)
        LCocoaMenuImpl::EnableItem(help.get(), kCmdOptionalExtras, false);
    LCocoaMenuImpl::AddSeparator(help.get());
    LMenu::AddCommand(&holder, kCmdMakerHomePage, "Orvo Software Home Page");
    LCocoaMenuImpl::AddSeparator(help.get());
    LMenu::AddCommand(&holder, kCmdCheckForUpdates, "Check for New Version");
    LCocoaMenuImpl::AddSubmenu(main, "Help", help.get());
    AssociateWindowWithMenuTree(help.get(), window);
    SetApplicationHelpMenu(LCocoaMenuImpl::GetSubmenu(main, "Help"));
}

void InstallApplicationShellServices()
{
    InstallPromotionServices();
    LMainFrameServices services = GetMainFrameServices();
    services.applicationCommand = HandleApplicationCommand;
    services.showAboutBox = ShowAboutBox;
    SetMainFrameServices(services);
    InstallHelpTopicOpener();
    InstallRelatedProgramsLauncher();
    SetUpdateCheckRunner(RunUpdateCheckWithProgress);
}
