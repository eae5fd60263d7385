#pragma once

#include <string>

// The application frame: LLayoutKeyWindow -> LMainWindow -> LBrandedMainWindow
// -> LDocumentHostMainWindow. LMainWindow adds the main-menu operations, the
// tabbed tool bar, status bar and message bar with their layout, placement,
// the single-instance listener, the about box and the weekly-thanks timer;
// the concrete main window of the application derives from the last class.

#include "core/threads/observable_value.h"
#include "core/threads/single_instance.h"
#include "platform/runloop/run_loop.h"
#include "toolkit/window/base/window_manager.h"
#include "toolkit/window/frames/about_box.h"
#include "toolkit/window/frames/document_host.h"
#include "toolkit/window/frames/layout_key_window.h"
#include "toolkit/window/menus/info_bar.h"
#include "toolkit/window/menus/status_bar.h"
#include "toolkit/window/menus/tabbed_tool_bar.h"

#include <cstdint>
#include <memory>
#include <mutex>

class LExplorerBar;
class LMainWindow;
class LThread;
namespace platform {
class Menu;
}

// Commands the frame handles itself (four-character codes, first character
// in the high byte, as command_routing.h writes them).
inline constexpr int32_t kCmdQuit = 0x71756974;           // 'quit'
inline constexpr int32_t kCmdPreferences = 0x70726566;    // 'pref'
inline constexpr int32_t kCmdAbout = 0x61626F75;          // 'abou'
inline constexpr int32_t kCmdHideApp = 0x68696465;        // 'hide'
inline constexpr int32_t kCmdHideOthers = 0x6869646F;     // 'hido'
inline constexpr int32_t kCmdShowAll = 0x7368616C;        // 'shal'
inline constexpr int32_t kCmdMiniaturize = 0x6D696E69;    // 'mini'
inline constexpr int32_t kCmdMiniaturizeAll = 0x6D696E61; // 'mina'
inline constexpr int32_t kCmdMaximize = 0x6D617869;       // 'maxi'
inline constexpr int32_t kCmdCloseWindow = 0x636C6F73;    // 'clos'
inline constexpr int32_t kCmdFitToScreen = 9406;
// Resumes the quit once a dialog over the main window has gone.
inline constexpr int32_t kCmdQuitNoClose = 0x51744E63; // 'QtNc'

// What the application shell and the other layers supply to the frame.
struct LMainFrameServices
{
    // Application commands the frame does not know ('hide', 'hido', 'shal',
    // recent files, the update check, start-up command 3332); true when taken.
    bool (*applicationCommand)(LMainWindow* window, int command, int extraDetail) = nullptr;
    void (*showAboutBox)(LMainWindow* window) = nullptr;
    // The one-time thanks-for-the-week check the weekly timer runs.
    void (*thanksForTheWeekCheck)() = nullptr;
    // A scheduled survey launch that found this instance running (a second
    // instance started with "-surveysched" alone); dialogOpen: a dialog is
    // open over the main window.
    void (*scheduledSurvey)(bool dialogOpen) = nullptr;
    // The quit's counting and prompts, run by Close once the window is hidden
    // (main thread).
    void (*quitSteps)(LMainWindow* window, bool systemQuit, int64_t startTime) = nullptr;
    // The end of Close, after the threads stopped: the crash markers and
    // whatever the shell still owes the process.
    void (*closeEnded)(LMainWindow* window) = nullptr;
};
void SetMainFrameServices(const LMainFrameServices& services);
const LMainFrameServices& GetMainFrameServices();

// The notification poller: the cloud layer makes the thread, the frame
// owns it and stops it when it goes.
class LPushNotificationClient
{
public:
    LPushNotificationClient() = default;
    ~LPushNotificationClient();
    LPushNotificationClient(const LPushNotificationClient&) = delete;
    LPushNotificationClient& operator=(const LPushNotificationClient&) = delete;
    // Starts the poller at background priority; a running one is stopped first.
    void Start(std::unique_ptr<LThread> poller);
    // Asks the poller to stop without waiting for it.
    void RequestStop();
    void Stop();
    bool IsRunning() const { return poller_ != nullptr; }

private:
    std::unique_ptr<LThread> poller_;
};

// The one-shot 1800 s timer an activation of the main window arms; its
// firing runs the thanks-for-the-week check and lets the next activation
// arm it again.
class LThanksForTheWeekTimerHelper
{
public:
    static constexpr unsigned kDelayMs = 1800 * 1000;

    explicit LThanksForTheWeekTimerHelper(LMainWindow* owner) : mainWindow(owner) {}
    ~LThanksForTheWeekTimerHelper();
    LThanksForTheWeekTimerHelper(const LThanksForTheWeekTimerHelper&) = delete;
    LThanksForTheWeekTimerHelper& operator=(const LThanksForTheWeekTimerHelper&) = delete;

    // Installs the timer, or moves a pending one's firing to 1800 s from now.
    void SetOrMove();
    void Cancel();
    // The run loop's timer while one is pending, else 0.
    platform::RunLoop::Id TimerId() const;

    LMainWindow* mainWindow;

private:
    void Fired();

    mutable std::mutex lock_; // guards the timer handle against the callback
    platform::RunLoop::Id timer_ = 0;
};

class LMainWindow : public LLayoutKeyWindow,
                    public LTabbedToolBar,
                    public LResizable,
                    public LSingleInstanceReceiver
{
public:
    LMainWindow();
    ~LMainWindow() override;

    // LWindow operations.
    void OnReady() override {}
    // The quit: a dialog over the window is cancelled first and the close
    // resumes through 'QtNc' (a bounded number of times); then pending input
    // for other windows is dropped, the about box and the poller end, the
    // window is hidden and its placement saved, the shell's quit steps run,
    // the window is destroyed and the listener threads stop. Runs once.
    void Close() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    void OnMinimize() override;
    void OnActivate() override;
    void SavePlacement(const char* section) override;
    void EnableMenuItem(int command, bool enable) override;
    void EnableMenuItems(const int* commands, bool enable) override;
    void EnableMenuItemRange(int first, int last, bool enable) override;
    void CheckMenuItem(int command, bool check) override;
    void CheckMenuRadioItem(int first, int last, int checked) override;
    void SetMenuItemText(int command, const char* text) override;
    void SetMenuItemTitle(int command, const char* text) override;
    void SetMenuItemTextAndShortcut(int command, const char* text, const void* shortcuts, int count) override;
    void RemoveMenuItem(int command) override;
    void InsertMenuItem(int beforeCommand, int command, const char* text) override;
    void InsertMenuSeparator(int beforeCommand) override;
    void InsertMenuSeparatorWithId(int beforeCommand, int separatorCommand) override;

    // Added operations.
    virtual void ShowPreferences() = 0;
    virtual void ProcessCommandLine(const char* const* args, int count) = 0;
    virtual void OpenDocument(const char* path) = 0;
    virtual void ReservedE() {}
    virtual bool IsMenuItemEnabled(int command);
    virtual void CheckMenuRadioItems(int first, int last, int checked);
    virtual void SetMenuItemToolTip(int command, const char* text);
    virtual void InsertMenuItemAfter(int afterCommand, int command, const char* text);
    // Tool bar at the top, status bar at the bottom, the message bar above
    // it, the root table in what is left (client pixels).
    virtual void LayoutFrame(int clientWidth, int clientHeight);
    virtual bool ReservedF() { return false; }
    virtual void ReservedG() {}

    // The resize handler's size operation.
    void OnSize(int32_t clientWidth, int32_t clientHeight) override
    {
        LayoutFrame(clientWidth, clientHeight);
    }

    // Makes this the window manager's resize handler.
    void AttachResizeHandler();
    // Starts listening for the command lines of later instances.
    bool StartSocketListener();
    // Command lines handed over by another instance (main thread).
    void OnSingleInstanceMessage(const SingleInstanceMessage& message) override;
    // Shows the message bar with the text, or hides it for null.
    void ShowMessageBar(const char* text);
    void PositionMessageBar(int left, int* bottom, int width);

    // The process-wide mark the caption tool bar's drawing reads and clears.
    static bool TakeMinimizedMark();

    LStatusBar statusBar; // control 800
    LExplorerBar* explorerBar = nullptr;
    LInfoBar<LMainWindow> messageBar;
    LPushNotificationClient notificationClient;
    LPipeListenerWithThreads<LMainWindowPipeListenerThread> socketListener;
    LAboutBox aboutBox;
    LThanksForTheWeekTimerHelper thanksTimer{this};
    bool armed = false;
    // When the window was made, and whether the quit comes from a log-out,
    // restart or shut-down (then only the run's minutes are counted).
    int64_t startTime = 0;
    bool systemQuit = false;
    bool countersDone[2] = {false, false};
    // Re-posts of 'QtNc' before the quit gives up on a dialog that stays.
    static constexpr int kMaxQuitReposts = 8;

private:
    friend class LThanksForTheWeekTimerHelper;
    bool listening_ = false;
    bool closeRan_ = false;
    int quitReposts_ = 0;
};

// Takes every pending event without waiting: user input aimed at a window
// other than the modal one is dropped, everything else is dispatched. The
// application's accept-events mark is 0 meanwhile.
void DrainPendingEvents();
// The application's accept-events mark (1 outside DrainPendingEvents).
bool AcceptsEvents();

// The frame that hosts the document panes (docked in its document area or
// floating in frames of their own).
class LBrandedMainWindow : public LMainWindow, public LDocumentHost
{
public:
    LBrandedMainWindow() : LDocumentHost(this) {}

    // 9406 fits the window to its screen; the rest goes to the frame.
    void OnCommand(int command, int extraDetail) override;
};

// The one main window, for code without a window at hand: published by its
// creation, null before it and after the window went.
LMainWindow* GetMainWindow();
void SetMainWindow(LMainWindow* window);

class LDocumentHostMainWindow : public LBrandedMainWindow, public ObservableValue
{
public:
    // The concrete main window returns the member its file windows keep.
    virtual void* GetDocumentContext() { return nullptr; }
};
