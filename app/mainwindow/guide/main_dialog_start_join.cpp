// The start screen opened inside the main window when nothing else is open,
// and the join entries of the file and context menus.

#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/guide/start_screen_window.h"
#include "app/mainwindow/documents/untouched_file.h"

#include "core/settings/install_theme.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/paths.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/menus/menu.h"

#include <cstring>

bool MainDialog::HasOpenWindows()
{
    if (!creationFacet.containerList.empty() && !HoldsOnlyUntouchedEmptyFile(Documents()))
        return true;
    for (const std::unique_ptr<LWindow>* w :
         {&eventsFacet.bookmarkListWindow, &eventsFacet.regionListWindow, &eventsFacet.fftWindow, &eventsFacet.liveFftWindow, &eventsFacet.temporalFftWindow,
          &eventsFacet.effectChainWindow, &eventsFacet.speechWindow})
        if (*w)
            return true;
    // A running tutorial or a recording keeps the screen closed too.
    return GuideStep() != 0 || RecorderActive();
}

void MainDialog::ShowStartScreen()
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "ShowStartScreen", "", value);
    // Any value starting with '0' keeps it off, whatever follows.
    if (!value[0] || value[0] == '0')
        return;
    if (startScreenView || HasOpenWindows())
        return;
    auto screen = std::make_unique<KRStartScreenWindow>(this);
    screen->theme = ClassifyInstallTheme();
    screen->flags.aiEnhancer = IsThemeVariantOn(15, "XZjb");
    screen->flags.repeatLoop = IsThemeVariantOn(25, "Azdk");
    screen->flags.merge = IsThemeVariantOn(17, "IYGe");
    screen->flags.trim = IsThemeVariantOn(12, "Sp0c");
    char keyword[260];
    ReadRefDataValue("kw", keyword);
    const bool noVocalRemoval = std::strstr(keyword, "removevocals") != nullptr;
    int copied = 0;
    for (const KRFeaturedItem& item : featuredItems) {
        if (copied == 3)
            break;
        if (noVocalRemoval && item.command == 4066)
            continue;
        screen->featured.push_front(item);
        ++copied;
    }
    startScreenView = std::move(screen);
    CreateStartScreenFrame(startScreenView.get());
    IncrementUsageCounter("SSRun");
    LResizable::FitToScreen(this, this);
}

void MainDialog::CreateStartScreenFrame(KRViewMDIStartScreen* screen)
{
    auto* window = dynamic_cast<KRStartScreenWindow*>(screen);
    if (!window || !view)
        return;
    window->AttachToParent(this);
    if (!window->view)
        return;
    // Sized before it builds: the page chooses its columns from that width.
    LayoutStartScreen();
    window->Create();
    window->isOpen = true;
    LayoutStartScreen();
}

void MainDialog::LayoutStartScreen()
{
    if (!startScreenView || !view)
        return;
    const double s = GetBackingScaleFactor(view.get());
    const int toolbar = isTopLevel ? GetToolbarHeight(view.get()) : 0;
    startScreenView->Place(int(documentArea.x * s), int(documentArea.y * s) + toolbar, int(documentArea.width * s),
                           int(documentArea.height * s));
}

bool MainDialogRefreshFacet::HasStartScreenWindow()
{
    KRViewMDIStartScreen* screen = host_.StartScreen();
    return screen && screen->IsViewShown();
}

bool MainDialogRefreshFacet::HideStartScreenOnce()
{
    auto* window = dynamic_cast<KRStartScreenWindow*>(host_.StartScreen());
    return window && window->CloseStartScreen();
}

void MainDialog::AddJoinMenuItems(LMenu* menu)
{
    if (!menu || !menu->menu)
        return;
    LMenu::AddCommand(menu, 2041, "Batch Join");
    KRFileWindow* active = GetActiveFileWindow();
    if (active && active->Document() && active->Document()->sound.GetChannels() == 1) {
        platform::Ref<platform::Menu> submenu = LCocoaMenuImpl::CreateMenu("Join as left channel to");
        LMenu holder;
        holder.menu = submenu.get();
        holder.window = menu->window;
        // Numbered as NthOpenWindow counts (open mono windows, recording ones
        // too), so each row's id picks the window it names; a recording one
        // is counted but not offered.
        int32_t command = 701;
        for (KRTabbedFileWindow* container : creationFacet.containerList)
            for (const auto& w : container->windows) {
                if (w->closing || !w->Document() || w->Document()->sound.GetChannels() != 1)
                    continue;
                const int32_t id = command++;
                if (!w->recording)
                    LMenu::AddCommand(&holder, id, GetFileNamePart(w->Document()->Path()));
            }
        LCocoaMenuImpl::AddSubmenu(menu->menu, "Join as left channel to", submenu.get());
        return;
    }
    LMenu::AddCommand(menu, 2042, "Join mono files to make stereo");
    LCocoaMenuImpl::EnableItem(menu->menu, 2042, false);
}
