// The main window's layout over the client area: the status bar's parts,
// the bottom band, the command bar or assistant strip at one side, the
// document tab strip, the file-window area, and when the file windows are
// re-arranged. The figures come from ComputeMainWindowLayout; this places
// the views and keeps the settings and the arrangement state.

#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/frame/main_dialog_layout_facet.h"

#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/main_dialog_window_tabs_facet.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/mainwindow/frame/status_variants.h"
#include "app/mainwindow/furniture/main_dialog_furniture_facet.h"
#include "app/mainwindow/guide/main_dialog_start_screen_facet.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/file_window.h"
#include "platform/ui/application.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "toolkit/paint/meters/spectrum_display.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/frames/main_window.h"

namespace {

bool OnUnlessZero(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value[0] != '0';
}

bool SetAndNotZero(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value[0] && value[0] != '0';
}

// Read once for the process.
bool VariantVZDj()
{
    static const bool on = IsFeatureVariantOn("VZDj");
    return on;
}

int QuadTextWidth()
{
    auto w = [](const char* text) { return LControl::MeasureLabelTextWidth(text); };
    return 2 * w("000:00:00.000") + std::max(w("Start:"), w("End:")) +
           std::max(w("Sel Length:"), w("File Length:"));
}

// The size the last layout saw (one for the process).
int gLastWidth = -1, gLastHeight = -1;

} // namespace

bool MainDialogLayoutFacet::IsStartScreenOnly()
{
    return refresh_.Answers().HasStartScreenWindow() && !startScreen_.HasOpenWindows() && !windowTabs_.historyWindow &&
           !host_.IsAssistantBarShown();
}

void MainDialogLayoutFacet::ComputeLayout(int top, int width, int height, MainLayoutResult* out)
{
    MainLayoutInput in;
    in.width = width;
    in.top = top;
    in.height = height;
    in.scale = window_.view ? GetBackingScaleFactor(window_.view.get()) : 1.0;
    in.charWidth = window_.charWidthPixels;
    in.startScreenOnly = IsStartScreenOnly();
    in.showCommandBar = OnUnlessZero("Settings", "ShowCommandBar");
    in.commandBarLeft = OnUnlessZero("Settings", "ShowCommandBarLeft");
    in.commandBarAlive = furniture_.IsCommandBarAlive();
    in.commandBarWideTopic =
        furniture_.IsCommandBarTopicExpanded(0) || furniture_.IsCommandBarTopicExpanded(IsExperiencedUser() ? 8 : 2);
    in.openFiles = documents_.GetOpenFileCount();
    in.variantVZDj = VariantVZDj();
    in.assistantBarShown = host_.IsAssistantBarShown();
    in.tabbedWindows = windowTabs_.CountTabbedWindows();
    in.containers = int(documents_.ContainerList().size());
    in.singleEmptyWindow = windowTabs_.IsSingleEmptyWindow();
    in.transportButtons = refresh_.TransportButtonCount();
    in.quadTextWidth = QuadTextWidth();
    in.showMagnifier = OnUnlessZero("Settings", "ShowMagnifyWin");
    in.showSpectrum = LSndSpectrumDisplay::ShowSetting();
    ComputeMainWindowLayout(in, out);
}

void MainDialogLayoutFacet::FinishLayout(const MainLayoutResult& r, int width, int height)
{
    lastLayout = r;
    commandBarDocked = r.commandBarDocked;
    commandBarWidth = r.commandBarWidth;
    sideStripWidth = r.sideWidth;
    sideStripLeft = r.sideX;
    bandX = r.bandX;
    bandTop = r.bandTop;
    documentTabStrip = r.tabStrip;
    fileAreaHeight = r.areaHeight;
    fileAreaLeft = r.fileLeft;
    fileAreaWidth = r.fileWidth;
    fileWindowsBottom = r.fileBottom;
    if (window_.statusBar.Exists())
        if (platform::View* bar = window_.statusBar.BarView())
            bar->SetHidden(!r.statusShown);

    // The command bar beside the file area, and its stored state; the
    // assistant bar takes the side strip instead.
    if (host_.IsAssistantBarShown())
        furniture_.PlaceSideBar(false, 0, 0, 0, 0);
    else if (furniture_.IsCommandBarAlive()) {
        // The whole height beside the file area, the document tab strip's too.
        furniture_.PlaceSideBar(r.commandBarDocked, r.sideX, r.areaY, r.commandBarWidth, r.bandTop - r.areaY);
        // While the start screen alone shows the bar is not wanted whatever
        // the setting says; storing "0" then would keep it hidden for good.
        if (!IsStartScreenOnly())
            WriteSettingString(kSettingsCurrentUser, "Settings", "ShowCommandBar",
                               r.commandBarDocked ? "1" : "0");
        LayoutCommandBar();
    }
    // The window tab bar follows the file area it sits on.
    windowTabs_.LayoutFileWindows();

    // Arrangement: a new size asks for it unless the key window is zoomed;
    // a different number of containers asks for it too.
    if (width == gLastWidth && height == gLastHeight) {
        // the pending flag decides
    } else {
        arrangePending = !IsKeyWindowZoomed();
        gLastWidth = width;
        gLastHeight = height;
    }
    const int count = int(documents_.ContainerList().size());
    if ((arrangePending || count != arrangedContainers) && SetAndNotZero("Settings", "AutoArrangeWindows")) {
        arrangedContainers = count;
        arrangePending = false;
        host_.TileHorizontally();
    }
}

bool MainDialogLayoutFacet::IsKeyWindowZoomed()
{
    const platform::Window* key = platform::Application::Shared().KeyWindow();
    return key && key->IsZoomed();
}
