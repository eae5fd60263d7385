// The main window's menu bar: the menu description filled from the feature
// tests, the menus built from it, then the Window and Help menus and the
// recent files, and the bar installed for the window.

#include "app/mainwindow/dispatch/main_dialog_menubar_facet.h"

#include "app/mainwindow/dispatch/command_state.h"
#include "app/mainwindow/dispatch/command_table.h"
#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/dispatch/menu_variants.h"
#include "app/mainwindow/documents/main_dialog_creation_facet.h"
#include "app/shell/application_commands.h"
#include "app/shell/recent_files.h"
#include "audio/analysis/analyzer_registry.h"
#include "core/settings/feature_flags.h"
#include "core/settings/install_theme.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/frames/main_window.h"
#include "toolkit/window/menus/menu.h"

#include <memory>
#include <mutex>

namespace {

constexpr int kHighLowPassTheme = 13;

// A once-per-process answer; replaced whole when tests reset it.
struct CachedVariant
{
    std::once_flag once;
    bool value = false;
};

CachedVariant* gFadeMenu = new CachedVariant;
CachedVariant* gAiVocalCleanup = new CachedVariant;
CachedVariant* gAiVoiceCleanup = new CachedVariant;
CachedVariant* gPitchMenuV2 = new CachedVariant;

template <class Ask> bool Cached(CachedVariant* v, Ask ask)
{
    std::call_once(v->once, [&] { v->value = ask(); });
    return v->value;
}

} // namespace

bool IsFadeMenuVariantOn()
{
    return Cached(gFadeMenu, [] { return ChooseFeatureVariant("KLANGORFademenuon", "KLANGORFademenuoff"); });
}

bool IsAiVocalCleanupShown()
{
    return Cached(gAiVocalCleanup, [] { return IsFeatureVariantOn("Hkvg"); });
}

bool IsAiVoiceCleanupNamed()
{
    return Cached(gAiVoiceCleanup, [] { return IsFeatureVariantOn("CCFd"); });
}

bool IsPitchMenuV2On()
{
    return Cached(gPitchMenuV2,
                  [] { return ChooseFeatureVariant("KLANGORPitchmenuv2on", "KLANGORPitchmenuv2off"); });
}

bool IsHighLowPassMoved()
{
    // The install-theme tests keep their answers themselves (ResetInstallThemeCache).
    return IsThemeVariantOn(kHighLowPassTheme, "Wpce");
}

void ResetMenuVariantCaches()
{
    for (CachedVariant** v : {&gFadeMenu, &gAiVocalCleanup, &gAiVoiceCleanup, &gPitchMenuV2}) {
        delete *v;
        *v = new CachedVariant;
    }
}

MainDialogMenubarFacet::MainDialogMenubarFacet(LMainWindow& window, MainDialogMenubarHost& host,
                                               MainDialogRefreshFacet& refresh, MainDialogCreationFacet& creation)
    : window_(window), host_(host), refresh_(refresh), creation_(creation)
{
}

MainMenuFlags MainDialogMenubarFacet::AskMainMenuFlags()
{
    MainMenuFlags f;
    f.fadeSubmenu = IsFadeMenuVariantOn();
    // Asked again at every build, unlike the cached tests.
    f.oneClickMaster = ChooseFeatureVariant("KLANGOROneclickmasteron", "KLANGOROneclickmasteroff");
    f.aiVocalCleanup = IsAiVocalCleanupShown();
    f.aiVoiceCleanup = IsAiVoiceCleanupNamed();
    f.removeClipping = IsFeatureVariantOn("ED7d");
    f.updateBpm = IsVariantVTtiOn();
    f.onlineDrumIsolation = IsFeatureVariantOn("ZRod");
    f.onlineDrumRemoval = IsFeatureVariantOn("GYPk");
    f.speechSubmenu = IsSpeechAnalyzerFeatureOn();
    return f;
}

void MainDialogMenubarFacet::BuildWindowMenu()
{
    platform::Menu* main = GetMainMenu();
    if (!main)
        return;
    // The Help menu goes now and comes back last, after Window.
    if (platform::Menu* help = LCocoaMenuImpl::GetSubmenu(main, "Help"))
        LCocoaMenuImpl::RemoveSubmenu(main, help);
    SetApplicationHelpMenu(nullptr);

    platform::Ref<platform::Menu> windows = LCocoaMenuImpl::CreateMenu("Window");
    LMenu holder;
    holder.menu = windows.get();
    holder.window = &window_;
    LCocoaMenuImpl::AddSeparator(windows.get());
    LMenu::AddCommand(&holder, kCmdMaximize, "Maximize");
    LMenu::AddCommandWithShortcut(&holder, kCmdMiniaturize, "Minimize", LKey::Raw('M' | kLKeyCommand));
    LMenu::AddCommandWithShortcut(&holder, kCmdMiniaturizeAll, "Minimize All",
                                  LKey::Raw('M' | kLKeyCommand | kLKeyOption));
    LCocoaMenuImpl::AddSeparator(windows.get());
    SetApplicationWindowsMenu(windows.get());
    // The arrangement items built from the description follow.
    if (platform::Menu* old = LCocoaMenuImpl::GetSubmenu(main, "Window")) {
        platform::Ref<platform::Menu> copy = old->Copy();
        while (copy->ItemCount() > 0) {
            platform::Ref<platform::MenuItem> item(copy->ItemAt(0));
            copy->RemoveItem(item.get());
            windows->AddItem(item.get());
        }
        LCocoaMenuImpl::RemoveSubmenu(main, old);
    }
    LCocoaMenuImpl::AddSubmenu(main, "Window", windows.get());
    AssociateWindowWithMenuTree(windows.get(), &window_);
}

void MainDialogMenubarFacet::BuildMenuBar()
{
    if (!menuDescription)
        menuDescription = std::make_unique<LMenuDescription>();
    menuDescription->Clear();
    // The tree stays well inside the list; a refused record would only
    // shorten the last menus, never write past the list.
    FillMainMenuDescription(AskMainMenuFlags(), menuDescription.get());
    std::vector<LKeyToCommandMap>& shortcutKeys = refresh_.menuShortcutKeys;
    if (shortcutKeys.empty())
        shortcutKeys = MainWindowShortcutKeys();

    BuildMainMenuBar(&window_, menuDescription->begin(), size_t(menuDescription->count), shortcutKeys.data(),
                     shortcutKeys.size());
    if (GetMainMenu()) {
        BuildWindowMenu();
        BuildHelpMenu(&window_);
    }
    // The recent files hang under "More Recent Files" after every build.
    ShowRecentFilesMenu(&window_);
    if (platform::Menu* mainMenu = host_.WindowMainMenu()) {
        // Set again only when another bar took its place: setting it forgets
        // the installed delegate, which the menus kept would still point to.
        if (GetMainMenu() != mainMenu)
            SetMainMenu(mainMenu);
        SetMainMenuWindow(&window_);
        creation_.menuDelegate = InstallMainMenuDelegate(&window_, 1062);
    }
}
