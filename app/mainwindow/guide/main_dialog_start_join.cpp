// The start screen opened inside the main window when nothing else is open,
// and the join entries of the file and context menus.

#include "app/mainwindow/guide/main_dialog_start_screen_facet.h"

#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/mainwindow/documents/untouched_file.h"
#include "app/mainwindow/events/main_dialog_events_facet.h"
#include "app/mainwindow/guide/start_screen_window.h"

#include "core/settings/install_theme.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/paths.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/frames/main_window.h"
#include "toolkit/window/menus/menu.h"

#include <cstring>

// Documents are asked first, then the tool windows, then the host, and the first hit answers. With
// no container at all the helper is skipped, so ActiveContainer is read only when the list has
// something in it.
bool MainDialogStartScreenFacet::HasOpenWindows()
{
    if (!documents_.ContainerList().empty() &&
        !HoldsOnlyUntouchedEmptyFile(documents_.IsDocumentAreaHidden(), documents_.ActiveContainer()))
        return true;
    // A tool window counts as open as soon as its owning pointer is set; whether it is visible is
    // not asked.
    for (const std::unique_ptr<LWindow>* w :
         {&events_.bookmarkListWindow, &events_.regionListWindow, &events_.fftWindow, &events_.liveFftWindow,
          &events_.temporalFftWindow, &events_.effectChainWindow, &events_.speechWindow})
        if (*w)
            return true;
    // A running tutorial or a recording keeps the screen closed too.
    return host_.GuideStep() != 0 || host_.RecorderActive();
}

void MainDialogStartScreenFacet::ShowStartScreen()
{
    char value[kSettingTextSize];
    // A missing setting comes back as the empty default and keeps the screen off just as "0" does;
    // the "1" that the screen's teardown writes for an unticked box passes this test.
    ReadSettingString(kSettingsCurrentUser, "Settings", "ShowStartScreen", "", value);
    // Any value starting with '0' keeps it off, whatever follows.
    if (!value[0] || value[0] == '0')
        return;
    if (startScreenView || HasOpenWindows())
        return;
    auto screen = std::make_unique<KRStartScreenWindow>(&window_);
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
        // Skipped before it is counted, so the item takes up none of the three places: if 4066
        // leads a list of four, the other three are still copied.
        if (noVocalRemoval && item.command == 4066)
            continue;
        // push_front stores the items in reverse: A, B, C become C, B, A, and
        // KRStartScreenWindow::Create reads from the back to get A, B, C again. Both ends have to
        // change together.
        screen->featured.push_front(item);
        ++copied;
    }
    // Stored before the frame is built, because LayoutStartScreen, which the builder calls, works
    // on startScreenView and returns at once while that is null.
    startScreenView = std::move(screen);
    frames_->CreateStartScreenFrame(startScreenView.get());
    IncrementUsageCounter("SSRun");
    LResizable::FitToScreen(&window_, &window_);
}

void MainDialogStartScreenFacet::CreateStartScreenFrame(KRViewMDIStartScreen* screen)
{
    auto* window = dynamic_cast<KRStartScreenWindow*>(screen);
    if (!window || !window_.view)
        return;
    // Attaching comes before any layout: Place ignores a pane that has no view, so an earlier call
    // would be lost.
    window->AttachToParent(&window_);
    if (!window->view)
        return;
    // Sized before it builds: the page chooses its columns from that width.
    LayoutStartScreen();
    window->Create();
    window->isOpen = true;
    LayoutStartScreen();
}

void MainDialogStartScreenFacet::LayoutStartScreen()
{
    if (!startScreenView || !window_.view)
        return;
    const double s = GetBackingScaleFactor(window_.view.get());
    const int toolbar = window_.isTopLevel ? GetToolbarHeight(window_.view.get()) : 0;
    const platform::Rect& area = window_.documentArea;
    // The area is scaled and cut to whole pixels, then the toolbar height is added unscaled. At
    // scale 2, an area at 0, 30 of 800 x 600 under a toolbar of 50 is placed at 0, 110 with 1600 x
    // 1200.
    startScreenView->Place(int(area.x * s), int(area.y * s) + toolbar, int(area.width * s), int(area.height * s));
}

bool MainDialogRefreshFacet::HasStartScreenWindow()
{
    KRViewMDIStartScreen* screen = facets_.startScreen.startScreenView.get();
    return screen && screen->IsViewShown();
}

// True once per screen: CloseStartScreen latches its request, so a second call answers false, as
// does having no screen or one that is not a KRStartScreenWindow.
bool MainDialogRefreshFacet::HideStartScreenOnce()
{
    auto* window = dynamic_cast<KRStartScreenWindow*>(facets_.startScreen.startScreenView.get());
    return window && window->CloseStartScreen();
}

void MainDialogStartScreenFacet::AddJoinMenuItems(LMenu* menu)
{
    if (!menu || !menu->menu)
        return;
    LMenu::AddCommand(menu, 2041, "Batch Join");
    KRFileWindow* active = documents_.GetActiveFileWindow();
    if (active && active->Document() && active->Document()->sound.GetChannels() == 1) {
        platform::Ref<platform::Menu> submenu = LCocoaMenuImpl::CreateMenu("Join as left channel to");
        LMenu holder;
        holder.menu = submenu.get();
        holder.window = menu->window;
        // Numbered as NthOpenWindow counts (open mono windows, recording ones
        // too), so each row's id picks the window it names; a recording one
        // is counted but not offered.
        int32_t command = 701;
        for (KRTabbedFileWindow* container : documents_.ContainerList())
            for (const auto& w : container->windows) {
                if (w->closing || !w->Document() || w->Document()->sound.GetChannels() != 1)
                    continue;
                // Three mono windows, the second one recording, take 701, 702 and 703, but only
                // 701 and 703 get a row. Taking the id after the recording test would shift the
                // third window to 702.
                const int32_t id = command++;
                if (!w->recording)
                    LMenu::AddCommand(&holder, id, GetFileNamePart(w->Document()->Path()));
            }
        LCocoaMenuImpl::AddSubmenu(menu->menu, "Join as left channel to", submenu.get());
        return;
    }
    // Reached with no active file, with one that has no document, or with one that is not mono;
    // the entry is then listed but disabled.
    LMenu::AddCommand(menu, 2042, "Join mono files to make stereo");
    LCocoaMenuImpl::EnableItem(menu->menu, 2042, false);
}
