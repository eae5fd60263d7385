// Under X (xvfb-run): the Orvo Sound Library window over a stock service on
// 127.0.0.1 (TLS, a generated tree with ".ns" files scrambled here). The
// first open fetches only the catalogues on the remembered path and selects
// the remembered folder and row; a row and the Download button clicked
// through the X test extension bring the server's WAV byte for byte and close
// the window; a missing sound shows the download error and leaves no file;
// Space previews an MP3 on a player over the null device; a right click
// offers the row's download; opening again reselects folder and row; a
// catalogue the server cannot give closes the window with the connection
// message. The controls sit on a panel page, the tree in its side panel; the
// screen shows the play and stop marks and the partner's banner (colours and
// shapes cut out of screenshots by ImageMagick, the name read by tesseract).
// Photographs go to the build folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "promo/stock/sound_library_window.h"

#include "audio/io/mp3/mp3_file_source.h"
#include "audio/io/mp3/mp3_layer3_decoder.h"
#include "core/settings/settings_store.h"
#include "platform/ui/alert.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "promo/stock/stock_server_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/playback/devices/null_speakers_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/tree_view.h"
#include "toolkit/paint/dialogs/panel_page.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A control anywhere below the view (the window's own view or a pane in it).
platform::View* FindBelow(platform::View* view, int32_t id)
{
    if (!view)
        return nullptr;
    for (const auto& sub : view->Subviews()) {
        if (sub->Tag() == id)
            return sub.get();
        if (platform::View* found = FindBelow(sub.get(), id))
            return found;
    }
    return nullptr;
}

std::string Capture(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// A region of a screenshot as RGB bytes, cut out by ImageMagick.
struct Region
{
    int width = 0, height = 0;
    std::string rgb;
    bool Near(int x, int y, int r, int g, int b, int tolerance) const
    {
        const size_t i = (size_t(y) * width + x) * 3;
        return std::abs(int(uint8_t(rgb[i])) - r) <= tolerance && std::abs(int(uint8_t(rgb[i + 1])) - g) <= tolerance &&
               std::abs(int(uint8_t(rgb[i + 2])) - b) <= tolerance;
    }
};

Region Cut(const std::string& shot, int x, int y, int width, int height)
{
    Region region;
    region.width = width;
    region.height = height;
    region.rgb = Capture("convert '" + shot + "' -crop " + std::to_string(width) + "x" + std::to_string(height) + "+" +
                         std::to_string(x) + "+" + std::to_string(y) + " +repage -depth 8 rgb:-");
    if (region.rgb.size() != size_t(width) * height * 3)
        region.width = region.height = 0;
    return region;
}

// Where a control lies on the display: x, y, width, height.
bool ScreenRect(platform::View* control, int rect[4])
{
    GtkWidget* widget = control ? platform::gtk::ControlWidget(control) : nullptr;
    if (!widget || !gtk_widget_get_mapped(widget) || !xtest::WidgetOrigin(widget, &rect[0], &rect[1]))
        return false;
    rect[2] = gtk_widget_get_allocated_width(widget);
    rect[3] = gtk_widget_get_allocated_height(widget);
    return rect[2] > 0 && rect[3] > 0;
}

using stocktest::FilesBelow;
using stocktest::ReadFile;
using stocktest::Scramble;

class SoundLibraryGui : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        testfonts::PinDejaVu();
        platform::headless::SetScreens({1280, 1024}, 1.0);
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
        // The program's start-up installs the layer III decoder the previews use.
        SetMpegFrameDecoderFactory(MakeMpegLayer3Decoder);
        const std::string wav = sandbox.folder() + "/kick.wav";
        const std::string mp3 = sandbox.folder() + "/snare.mp3";
        ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + wav + "' synth 0.3 sine 220 2>/dev/null").c_str()), 0);
        ASSERT_EQ(system(("sox -n -r 44100 -c 2 -b 16 -t wav - synth 3 sine 440 2>/dev/null | lame --quiet - '" +
                          mp3 + "'")
                             .c_str()),
                  0);
        kick = ReadFile(wav);
        ASSERT_GT(kick.size(), 1000u);
        server.Put("index.csv", "Music/index.csv\r\nEffects/index.csv\r\n");
        server.Put("Music/index.csv", "Drums/index.csv\nTheme,0:02,0.3,Ann,Orvo\n");
        server.Put("Music/Drums/index.csv", "Kick,0:00,0.0005\nSnare,0:03,0.03,Bo,Orvo\nMissing,0:01,0.1\n");
        server.Put("Effects/index.csv", "Rain,0:30,1.5\n");
        server.Put("Music/Drums/Kick.ns", Scramble(kick));
        server.Put("Music/Drums/preview_Snare.ns", Scramble(ReadFile(mp3)));
        WriteSettingString(kSettingsCurrentUser, "StockData", "BaseURL", server.BaseUrl().c_str());
        WriteSettingString(kSettingsCurrentUser, "StockDialog", "CurrentFolder", "Music/Drums");
        WriteSettingInt("StockDialog", "CurIndex", 1);
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
    }
    void TearDown() override
    {
        platform::SetAlertPresenter(nullptr);
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        ToolkitUi::TearDown();
    }

    // The view holding the window's controls, and the window bound to it.
    platform::View* Controls(KRSoundLibraryWindow& w)
    {
        platform::View* list = FindBelow(w.view.get(), kStockListId);
        return list ? list->Superview() : nullptr;
    }
    LWindow* ControlsWindow(KRSoundLibraryWindow& w) { return GetBoundWindow(Controls(w)); }
    // Waits for the window and its first load inside its modal loop.
    bool AwaitLoaded(KRSoundLibraryWindow& w)
    {
        return xtest::Await(
            [&] {
                platform::gtk::Sync();
                return w.IsAlive() && w.view && !w.busy && w.RootItem() && Controls(w) &&
                       LTreeView::GetSelectedItem(Controls(w), kStockTreeId) && List(w) &&
                       gtk_widget_get_mapped(GTK_WIDGET(List(w)));
            },
            15000);
    }
    GtkTreeView* List(KRSoundLibraryWindow& w)
    {
        LCocoaListViewImpl* impl = LListView::Find(Controls(w), kStockListId);
        GtkWidget* scrolled = impl ? platform::gtk::ControlWidget(impl) : nullptr;
        GtkWidget* child = scrolled && GTK_IS_BIN(scrolled) ? gtk_bin_get_child(GTK_BIN(scrolled)) : nullptr;
        return child && GTK_IS_TREE_VIEW(child) ? GTK_TREE_VIEW(child) : nullptr;
    }
    int RowOf(KRSoundLibraryWindow& w, const std::string& name)
    {
        const std::vector<std::string> names = w.RowNames();
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return int(i);
        return -1;
    }
    bool ClickRow(KRSoundLibraryWindow& w, const std::string& name, unsigned button = 1)
    {
        GtkTreeView* tree = List(w);
        const int row = RowOf(w, name);
        if (!tree || row < 0)
            return false;
        GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
        GdkRectangle cell;
        gtk_tree_view_get_cell_area(tree, path, gtk_tree_view_get_column(tree, 0), &cell);
        gtk_tree_path_free(path);
        int wx = 0, wy = 0;
        gtk_tree_view_convert_bin_window_to_widget_coords(tree, cell.x, cell.y, &wx, &wy);
        int ox = 0, oy = 0;
        if (!xtest::WidgetOrigin(GTK_WIDGET(tree), &ox, &oy))
            return false;
        input.Click(ox + wx + 20, oy + wy + cell.height / 2, button);
        return xtest::Await([&] { return LListView::GetFirstSelectedRow(Controls(w), kStockListId) == RowOf(w, name); });
    }
    // Clicks a button of the window and waits for what the click does.
    bool ClickControl(KRSoundLibraryWindow& w, int32_t id, const std::function<bool()>& until,
                      const std::string& step, unsigned guardMs = 10000)
    {
        platform::gtk::Sync();
        return xtest::ClickWidget(input, platform::gtk::ControlWidget(LControl::Find(Controls(w), id)), 0.5,
                                  until, step, guardMs);
    }
    std::string SelectedFolder(KRSoundLibraryWindow& w)
    {
        return w.FolderPathOf(LTreeView::GetSelectedItem(Controls(w), kStockTreeId));
    }
    std::string Cache() const { return sandbox.DefaultCache(); }

    stocktest::StockSandbox sandbox;
    stocktest::StockServer server;
    xtest::Input input;
    std::string kick;
    std::vector<std::string> alerts;
};

TEST_F(SoundLibraryGui, FirstOpenDownloadsARowThroughRealClicksAndCloses)
{
    NullSpeakers speakers;
    LSoundPlayer player;
    KRSoundLibraryWindow window(&player, ReadStockService());
    std::vector<std::string> consumed;
    window.consumer = [&](const char* path) { consumed.push_back(path); };
    std::vector<std::string> cacheAtOpen, rows;
    std::string folder, title, emptyDownload;
    int selectedRow = -2;
    bool downloadEnabled = false;
    platform::RunLoop::Post([&] {
        ASSERT_TRUE(AwaitLoaded(window));
        ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(window.nsWindow.get()))) << "the loaded window was never drawn";
        title = window.nsWindow->Title();
        cacheAtOpen = FilesBelow(Cache());
        rows = window.RowNames();
        folder = SelectedFolder(window);
        selectedRow = LListView::GetFirstSelectedRow(Controls(window), kStockListId);
        ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("sound_library_gui.png").c_str()));
        // A real click on "Kick", then on Download.
        ASSERT_TRUE(ClickRow(window, "Kick"));
        downloadEnabled = LControl::Find(Controls(window), kStockDownloadId) &&
                          LControl::Find(Controls(window), kStockDownloadId)->IsEnabled();
        ASSERT_TRUE(ClickControl(
            window, kStockDownloadId, [&] { return window.downloadCount == 1; }, "Download", 15000));
    });
    window.Run(nullptr);
    EXPECT_EQ(title, kStockWindowTitle);
    EXPECT_EQ(cacheAtOpen, (std::vector<std::string>{"Music/Drums/index.csv", "Music/index.csv", "index.csv"}));
    // The remembered folder and row, the rows of the catalogues on the path, sorted.
    EXPECT_EQ(folder, "Music/Drums");
    EXPECT_EQ(selectedRow, 1);
    EXPECT_EQ(rows, (std::vector<std::string>{"Kick", "Missing", "Snare", "Theme"}));
    EXPECT_TRUE(downloadEnabled);
    // The download closed the window and handed over the server's WAV.
    EXPECT_FALSE(window.IsAlive());
    EXPECT_FALSE(window.loadFailed);
    EXPECT_EQ(window.downloadCount, 1u);
    const std::string wav = Cache() + "/Music/Drums/Kick.wav";
    EXPECT_EQ(window.resultPath, wav);
    EXPECT_EQ(consumed, std::vector<std::string>{wav});
    EXPECT_EQ(ReadFile(wav), kick);
    EXPECT_TRUE(alerts.empty());
    // The player's listener is back to the player itself.
    EXPECT_EQ(player.listener, static_cast<LSoundPlayerNotify*>(&player));
}

TEST_F(SoundLibraryGui, ErrorsPreviewMenuAndTheSecondOpenReselects)
{
    NullSpeakers speakers;
    LSoundPlayer player;
    {
        KRSoundLibraryWindow window(&player, ReadStockService());
        std::vector<KRSoundLibraryWindow::MenuEntry> menu;
        window.runMenu = [&](const std::vector<KRSoundLibraryWindow::MenuEntry>& entries) {
            menu = entries;
            return 0;
        };
        std::vector<std::string> cacheAfterError;
        std::string position;
        bool played = false, stillOpen = false, toggled = false;
        platform::RunLoop::Post([&] {
            ASSERT_TRUE(AwaitLoaded(window));
            // A sound the server does not have: the message, no file.
            ASSERT_TRUE(ClickRow(window, "Missing"));
            ASSERT_TRUE(ClickControl(
                window, kStockDownloadId, [&] { return !alerts.empty() && !window.busy; },
                "Download failing with a message", 15000));
            xtest::RunFor(300); // fixed wait: no file may come of the failed download
            cacheAfterError = FilesBelow(Cache() + "/Music/Drums");
            stillOpen = window.IsAlive();
            // After the reload, Space previews "Snare" on the player.
            ASSERT_TRUE(AwaitLoaded(window));
            ASSERT_TRUE(ClickRow(window, "Snare"));
            // The keyboard to the window, as a window manager gives it.
            window.nsWindow->MakeKeyAndOrderFront();
            GtkWidget* top = platform::gtk::WindowWidget(window.nsWindow.get());
            ASSERT_NE(top, nullptr);
            gdk_window_focus(gtk_widget_get_window(top), GDK_CURRENT_TIME);
            EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(top))) << "the window never had the focus";
            input.Tap(XK_space);
            played = xtest::Await([&] { return player.IsPlaying(); }, 15000);
            xtest::Await([&] {
                char text[260] = {};
                position = LControl::GetText(ControlsWindow(window), kStockPositionId, text);
                return position != "0:00:00.0" && !position.empty();
            });
            toggled = LButton::GetState(Controls(window), kStockPlayId) != 0;
            ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(window.nsWindow.get()))) << "the playing window was never drawn";
            ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("sound_library_preview_gui.png").c_str()));
            EXPECT_TRUE(ClickControl(
                window, kStockStopId, [&] { return !player.IsPlaying(); }, "Stop"));
            // A real right click on the row: the menu names it.
            ASSERT_TRUE(ClickRow(window, "Snare", 3));
            xtest::Await([&] { return !menu.empty(); });
            SendCommandToWindow(kCmdCancel, 0, &window);
        });
        window.Run(nullptr);
        EXPECT_EQ(alerts, std::vector<std::string>{"Download Error|An error occurred while trying to download the file."});
        EXPECT_EQ(cacheAfterError, (std::vector<std::string>{"index.csv"}));
        EXPECT_TRUE(stillOpen);
        EXPECT_TRUE(played);
        EXPECT_NE(position, "0:00:00.0");
        EXPECT_TRUE(toggled);
        EXPECT_TRUE(stocktest::FilesBelow(Cache() + "/Music/Drums").size() >= 3u); // the preview's files
        ASSERT_EQ(menu.size(), 2u);
        EXPECT_EQ(menu[0].title, "Download File \"Snare\"");
        EXPECT_TRUE(menu[0].enabled);
        EXPECT_EQ(menu[1].title, "Refresh File List");
        EXPECT_EQ(window.downloadCount, 0u);
        EXPECT_EQ(player.listener, static_cast<LSoundPlayerNotify*>(&player));
    }
    // Opened again: the folder and the row closed with.
    char stored[260];
    ReadSettingString(kSettingsCurrentUser, "StockDialog", "CurrentFolder", "", stored);
    EXPECT_STREQ(stored, "Music/Drums");
    KRSoundLibraryWindow again(&player, ReadStockService());
    std::string folder, row;
    const size_t requestsBefore = server.Targets().size();
    platform::RunLoop::Post([&] {
        ASSERT_TRUE(AwaitLoaded(again));
        folder = SelectedFolder(again);
        const int r = LListView::GetFirstSelectedRow(Controls(again), kStockListId);
        row = r >= 0 ? again.RowNames()[size_t(r)] : "";
        SendCommandToWindow(kCmdCancel, 0, &again);
    });
    again.Run(nullptr);
    EXPECT_EQ(folder, "Music/Drums");
    EXPECT_EQ(row, "Snare");
    EXPECT_EQ(server.Targets().size(), requestsBefore) << "the cached catalogues open without the server";
}

TEST_F(SoundLibraryGui, MultipleFilesStayOpenEnableRulesAndThePartnerLayout)
{
    server.Put("soundwell/index.csv", "Loop,0:04,0.2,Cy,Soundwell\n");
    NullSpeakers speakers;
    LSoundPlayer player;
    KRSoundLibraryWindow window(&player, ReadStockService());
    window.multipleFiles = true;
    struct Enabled
    {
        bool play, stop, download;
    } none{}, one{};
    std::string buttonAfter, partnerRows;
    bool stillOpen = false, partnerButtonShown = false, ordinaryButtonHidden = false;
    auto enabled = [&](int32_t id) {
        platform::View* v = LControl::Find(Controls(window), id);
        return v && v->IsEnabled();
    };
    auto shown = [&](int32_t id) {
        platform::View* v = LControl::Find(Controls(window), id);
        return v && !v->IsHidden();
    };
    platform::RunLoop::Post([&] {
        ASSERT_TRUE(AwaitLoaded(window));
        LListView::DeselectAll(Controls(window), kStockListId);
        window.UpdateControls();
        none = {enabled(kStockPlayId), enabled(kStockStopId), enabled(kStockDownloadId)};
        ASSERT_TRUE(ClickRow(window, "Kick"));
        one = {enabled(kStockPlayId), enabled(kStockStopId), enabled(kStockDownloadId)};
        ASSERT_TRUE(ClickControl(
            window, kStockDownloadId, [&] { return window.downloadCount == 1; }, "Download", 15000));
        xtest::RunFor(200); // fixed wait: the window must not close after the download
        stillOpen = window.IsAlive();
        char text[260] = {};
        buttonAfter = LControl::GetText(ControlsWindow(window), kStockDownloadId, text);
        // The partner library: its own folder, its own download button.
        LCocoaTreeViewManager* tree = LTreeView::Manager(Controls(window), kStockTreeId);
        ASSERT_NE(tree, nullptr);
        ASSERT_NE(window.PartnerItem(), nullptr);
        tree->selectItem(window.PartnerItem());
        SendCommandToWindow(kStockFolderSelected, 0, &window);
        ASSERT_TRUE(xtest::Await([&] { return !window.busy && !window.RowNames().empty(); }, 15000));
        for (const std::string& n : window.RowNames())
            partnerRows += n + ";";
        partnerButtonShown = shown(kStockPartnerDownloadId) && shown(kStockPartnerLabelId);
        ordinaryButtonHidden = !shown(kStockDownloadId);
        ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(window.nsWindow.get()))) << "the partner's folder was never drawn";
        ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("sound_library_partner_gui.png").c_str()));
        SendCommandToWindow(kCmdCancel, 0, &window);
    });
    window.Run(nullptr);
    EXPECT_FALSE(none.play || none.stop || none.download);
    EXPECT_TRUE(one.play && one.stop && one.download);
    EXPECT_TRUE(stillOpen) << "multiple-file mode stays open";
    EXPECT_EQ(window.resultList, Cache() + "/Music/Drums/Kick.wav");
    EXPECT_TRUE(window.resultPath.empty());
    EXPECT_EQ(buttonAfter, "Add");
    EXPECT_EQ(partnerRows, "Loop;");
    EXPECT_TRUE(partnerButtonShown);
    EXPECT_TRUE(ordinaryButtonHidden);
    char stored[260];
    ReadSettingString(kSettingsCurrentUser, "StockDialog", "CurrentFolder", "", stored);
    EXPECT_STREQ(stored, "soundwell");
}

// The window's controls live on one panel page: the folder tree in its side
// panel, left of the sound list in its content. On the screen the preview's
// play and stop buttons show their marks (an orange right-pointing triangle,
// a red square), and the partner library's folder shows its banner: a violet
// plate on which tesseract reads the partner's name.
TEST_F(SoundLibraryGui, TheTreeIsThePagesSidePanelAndTheThreePicturesAreDrawn)
{
    server.Put("soundwell/index.csv", "Loop,0:04,0.2,Cy,Soundwell\n");
    NullSpeakers speakers;
    LSoundPlayer player;
    KRSoundLibraryWindow window(&player, ReadStockService());
    LPanelPage* page = nullptr;
    bool treeInSide = false, listInSide = true, listInContent = false, collapsed = true;
    int tree[4] = {}, list[4] = {}, play[4] = {}, stop[4] = {}, banner[4] = {};
    const std::string shot = testfonts::SnapshotPath("sound_library_pictures_gui.png");
    const std::string partnerShot = testfonts::SnapshotPath("sound_library_banner_gui.png");
    platform::RunLoop::Post([&] {
        ASSERT_TRUE(AwaitLoaded(window));
        // The view tree: the tree control's view belongs to a panel page.
        platform::View* treeView = FindBelow(window.view.get(), kStockTreeId);
        ASSERT_NE(treeView, nullptr);
        page = dynamic_cast<LPanelPage*>(GetBoundWindow(treeView->Superview()));
        if (page && page->split) {
            collapsed = page->IsCollapsed();
            treeInSide = page->split->first && page->split->first->FindCell(kStockTreeId);
            listInSide = page->split->first && page->split->first->FindCell(kStockListId);
            listInContent = page->split->second && page->split->second->FindCell(kStockListId);
        }
        platform::View* controls = Controls(window);
        ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(window.nsWindow.get())));
        EXPECT_TRUE(ScreenRect(treeView, tree));
        EXPECT_TRUE(ScreenRect(LControl::Find(controls, kStockListId), list));
        ASSERT_TRUE(ScreenRect(LControl::Find(controls, kStockPlayId), play));
        ASSERT_TRUE(ScreenRect(LControl::Find(controls, kStockStopId), stop));
        ASSERT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        // The partner library's folder: its banner beside its download button.
        LCocoaTreeViewManager* manager = LTreeView::Manager(controls, kStockTreeId);
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(window.PartnerItem(), nullptr);
        manager->selectItem(window.PartnerItem());
        SendCommandToWindow(kStockFolderSelected, 0, &window);
        ASSERT_TRUE(xtest::Await([&] { return !window.busy && !window.RowNames().empty(); }, 15000));
        ASSERT_TRUE(xtest::Await(
            [&] {
                platform::gtk::Sync();
                return ScreenRect(LControl::Find(controls, kStockPartnerLabelId), banner);
            },
            15000));
        ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(window.nsWindow.get())));
        ASSERT_TRUE(platform::gtk::SaveScreenshot(partnerShot.c_str()));
        SendCommandToWindow(kCmdCancel, 0, &window);
    });
    window.Run(nullptr);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_NE(page, nullptr) << "the tree is not on a panel page";
    EXPECT_FALSE(collapsed);
    EXPECT_TRUE(treeInSide) << "the tree is not in the page's side panel";
    EXPECT_FALSE(listInSide);
    EXPECT_TRUE(listInContent);
    EXPECT_LE(tree[0] + tree[2], list[0]) << "the side panel lies left of the list";

    // Play: orange pixels, a column of them tallest at the left.
    const Region p = Cut(shot, play[0], play[1], play[2], play[3]);
    ASSERT_GT(p.width, 0) << "no screenshot region for Play";
    int orange = 0, firstColumn = -1, lastColumn = -1, firstHeight = 0, lastHeight = 0;
    for (int x = 0; x < p.width; ++x) {
        int column = 0;
        for (int y = 0; y < p.height; ++y)
            column += p.Near(x, y, 255, 153, 46, 24);
        orange += column;
        if (column > 0) {
            if (firstColumn < 0) {
                firstColumn = x;
                firstHeight = column;
            }
            lastColumn = x;
            lastHeight = column;
        }
    }
    EXPECT_GE(orange, 20) << "Play shows no orange mark";
    EXPECT_GT(lastColumn - firstColumn, 3);
    EXPECT_GT(firstHeight, 2 * lastHeight) << "the mark does not point right";

    // Stop: red pixels filling a square box.
    const Region q = Cut(shot, stop[0], stop[1], stop[2], stop[3]);
    ASSERT_GT(q.width, 0) << "no screenshot region for Stop";
    int red = 0, left = q.width, right = -1, top = q.height, bottom = -1;
    for (int y = 0; y < q.height; ++y)
        for (int x = 0; x < q.width; ++x)
            if (q.Near(x, y, 230, 71, 77, 24)) {
                ++red;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    EXPECT_GE(red, 16) << "Stop shows no red mark";
    if (red > 0) {
        const int boxW = right - left + 1, boxH = bottom - top + 1;
        EXPECT_LE(std::abs(boxW - boxH), 1) << boxW << " x " << boxH;
        EXPECT_GE(red * 10, boxW * boxH * 9) << "the red mark is not a filled square";
    }

    // The banner: violet over most of the control, the partner's name on it.
    const Region b = Cut(partnerShot, banner[0], banner[1], banner[2], banner[3]);
    ASSERT_GT(b.width, 0) << "no screenshot region for the banner";
    int violet = 0;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            violet += b.Near(x, y, 107, 77, 209, 24);
    EXPECT_GE(violet * 2, b.width * b.height) << "the banner's plate is not drawn";
    const std::string crop = partnerShot + ".banner.png";
    ASSERT_EQ(system(("convert '" + partnerShot + "' -crop " + std::to_string(banner[2]) + "x" +
                      std::to_string(banner[3]) + "+" + std::to_string(banner[0]) + "+" + std::to_string(banner[1]) +
                      " +repage -negate -resize 300% '" + crop + "'")
                         .c_str()),
              0);
    const std::string read = Capture("tesseract '" + crop + "' - --psm 7 2>/dev/null");
    EXPECT_NE(read.find("Soundwell"), std::string::npos) << "tesseract read: " << read;
}

TEST_F(SoundLibraryGui, ARootCatalogueThatCannotBeHadClosesTheWindow)
{
    server.Remove("index.csv");
    NullSpeakers speakers;
    LSoundPlayer player;
    KRSoundLibraryWindow window(&player, ReadStockService());
    window.Run(nullptr);
    EXPECT_TRUE(window.loadFailed);
    EXPECT_FALSE(window.IsAlive());
    EXPECT_EQ(alerts, std::vector<std::string>{"Connection Failure|Could not connect to server. Please check your "
                                               "internet connection and try again."});
}

// The built-in service is the maker's: the window says so in words, asks no
// server and closes.
TEST_F(SoundLibraryGui, TheBuiltInServiceIsNamedAsTheMakersAndNotAsked)
{
    DeleteSetting("StockData", "BaseURL");
    NullSpeakers speakers;
    LSoundPlayer player;
    KRSoundLibraryWindow window(&player, ReadStockService());
    window.Run(nullptr);
    EXPECT_TRUE(window.loadFailed);
    EXPECT_FALSE(window.IsAlive());
    EXPECT_EQ(alerts, std::vector<std::string>{"Sound Library Not Available|The sound library's built-in service is "
                                               "the maker's and is not available to this build. "
                                               "\"StockData\"/\"BaseURL\" in the settings can name another "
                                               "service."});
    EXPECT_TRUE(server.Targets().empty());
}

} // namespace
