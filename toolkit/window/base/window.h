#pragma once

// The window object of every window, dialog, pane and progress window:
// LWindowBase -> LWindow -> LLayoutWindow. Native code that only has a view
// finds the object through the binding kept on the view.

#include "platform/ui/object.h"
#include "platform/ui/window.h"
#include "toolkit/window/layout/layout_table.h"

#include <cstddef>
#include <cstdint>
#include <string>

class LScrollView;
class LWindow;
struct LKey;
struct LKeyToCommandMap;

// A singly linked intrusive list; T has a `next` pointer.
template <class T> struct LList
{
    T* head = nullptr;
    void PushFront(T* item)
    {
        item->next = head;
        head = item;
    }
    bool Remove(T* item)
    {
        for (T** p = &head; *p; p = &(*p)->next)
            if (*p == item) {
                *p = item->next;
                item->next = nullptr;
                return true;
            }
        return false;
    }
};

class LWindowDeleteChildSafeListItemBase
{
public:
    virtual void Reset() {}
    virtual ~LWindowDeleteChildSafeListItemBase() = default;
    LWindowDeleteChildSafeListItemBase* next = nullptr;
};

// Head first; the head moves on before each item dies, so an item's
// destructor may add or remove others.
void DeleteAllItems(LList<LWindowDeleteChildSafeListItemBase>& list);

// The tip object of a bubble tip (the native-controls layer makes it).
class LTipObject : public platform::Object
{
public:
    virtual void Hide() = 0;
};

struct BubbleTip
{
    platform::Ref<LTipObject> tip;
    platform::Ref<platform::Object> control;
};

// What the window manager (its delegate) does for the window object.
class LWindowManagerBase : public platform::Object
{
public:
    virtual void CloseWindow(platform::Window* window)
    {
        if (window)
            window->OrderOut();
    }
    virtual void ForgetWindowObject() {}
    virtual bool IsTogglingFullScreen() const { return false; }
    virtual void RedrawAfterFullScreen() {}
};

// Associations on native objects, keyed by the address of a byte.
struct LAssociatedData
{
    static void SetData(platform::Object* object, uint64_t value, const void* key);
    static uint64_t GetData(const platform::Object* object, const void* key);
    static void SetDataDirect(platform::Object* value, platform::Object* object, const void* key);
    static platform::Object* GetDataDirect(const platform::Object* object, const void* key);
};

// Association keys of the window layer.
extern const char kWindowBindingKey;
extern const char kOwnerWindowKey;
extern const char kOwnerViewKey;
extern const char kRememberedParentKey;
extern const char kTabItemKey;

LWindow* GetBoundWindow(const platform::View* view);
void BindWindow(platform::View* view, LWindow* window); // null unbinds

// Seams of the application shell and the main window furniture.
using HelpTopicOpener = void (*)(const char* topic);
void SetHelpTopicOpener(HelpTopicOpener opener);
void OpenHelpTopic(const char* topic);
using CaptionToolbarLookup = platform::View* (*)(LWindow* window);
void SetCaptionToolbarLookup(CaptionToolbarLookup lookup);
platform::View* CaptionToolbarViewForWindow(LWindow* window);

// The notification posted with the view when a window is destroyed.
inline constexpr const char* kLMacWindowDestroyNotification = "LMacWindowDestroyNotification";

class LWindowBase
{
public:
    virtual void Create() {}
    virtual void OnReady() {}
    virtual void OnDestroy() {}
    virtual bool OnOK() { return true; }
    virtual bool CanClose() { return true; }
    virtual void UpdateControls() {}
    virtual void EndDialog(int) {}
    virtual void Close();
    virtual void ReservedA() {}
    virtual ~LWindowBase() = default;
};

class LWindow : public LWindowBase
{
public:
    LWindow();
    LWindow(const LWindow&) = delete;
    LWindow& operator=(const LWindow&) = delete;

    void EndDialog(int code) override;
    void Close() override;
    virtual void OnCommand(int command, int extraDetail);
    virtual void ShowHelp();
    virtual void OnRestore() {}
    virtual void OnMinimize() {}
    virtual void OnActivate() {}
    virtual void OnDeactivate() {}
    // "Maximized", "X", "Y", "Width", "Height" under the section
    // (placement.cpp).
    virtual void SavePlacement(const char* section);
    virtual void EnableMenuItem(int, bool) {}
    virtual void EnableMenuItems(const int*, bool) {}
    virtual void EnableMenuItemRange(int, int, bool) {}
    virtual void ReservedB() {}
    virtual void CheckMenuItem(int, bool) {}
    virtual void CheckMenuRadioItem(int, int, int) {}
    virtual void SetMenuItemText(int, const char*) {}
    virtual void SetMenuItemTitle(int, const char*) {}
    virtual void SetMenuItemTextAndShortcut(int, const char*, const void* /*shortcuts*/, int /*count*/) {}
    virtual void RemoveMenuItem(int) {}
    virtual void InsertMenuItem(int, int, const char*) {}
    virtual void InsertMenuSeparator(int) {}
    virtual void InsertMenuSeparatorWithId(int, int) {}
    virtual void ReservedC() {}
    virtual void ReservedD() {}
    virtual void OnHorizontalScroll(int) {}
    virtual void OnVerticalScroll(int) {}

    // A key press to a command for the window: the shortcut table's entry
    // for the key's code, else the standard keys (Command-comma, -H, -M, -Q,
    // -W, -?, Delete twins, Escape in a modal panel). True when a command
    // was sent or help shown (menu.cpp).
    static bool TranslateKey(LWindow* window, LKey key, const LKeyToCommandMap* table, size_t count);

    bool IsAlive() const;
    bool IsShown() const;
    bool IsActive() const;
    void DestroyWindow();
    void SetOwner(LWindow* owner);
    void Redraw();
    // Back to the light appearance, with the window holding this one's view
    // (embedded_window.cpp).
    void ClearDarkTheme();
    static void HideBubbleTip(LWindow* window, BubbleTip* tip);

    // Native-control operations (toolkit/controls). Bubble tips point at a
    // control or a screen pixel; rectangles are window pixels.
    static void ShowControlBubbleTip(LWindow* window, BubbleTip* tip, int32_t id, const char* text);
    static void SetBubbleTipText(LWindow* window, BubbleTip* tip, const char* text);
    static void ShowBubbleTipAt(LWindow* window, const char* text, int x, int y);
    static void ShowToolTipAt(LWindow* window, BubbleTip* holder, const char* text, int x, int y);
    static void MoveControl(LWindow* window, int32_t id, int x, int y, int width, int height);
    static void LayoutDialogButtons(LWindow* window, int clientWidth, int clientHeight);
    static void LayoutWizardButtons(LWindow* wizard, int clientWidth, int clientHeight);
    // The standard row in the area (pixels) with one extra button left of
    // Cancel (toolkit/controls/control_geometry.cpp).
    static void LayoutDialogButtonsWithExtra(LWindow* window, int32_t extraId, int x, int y, int width,
                                             int height);
    // Shows or hides every id from first to last; nothing when first > last.
    static void ShowControls(LWindow* window, int32_t first, int32_t last, bool show);
    // Puts the window's top-left corner at the point in screen pixels; a
    // pane moves inside its parent to that point, keeping its size.
    static void MoveToScreenPoint(LWindow* window, int x, int y);
    // Pixels; the font's point size and family come from the caller.
    static int MeasureWrappedTextHeight(LWindow* window, double pointSize, const char* text, int width);
    static int MeasureTextHeight(LWindow* window, int32_t id, const char* text, int width);
    // The window object bound to the content view of the pane's native window.
    LWindow* HostWindow() const;
    // Binds a created top-level native window to this object (the window
    // classes call it when they create one).
    void BindTopLevel(platform::Window* window, LWindowManagerBase* manager, bool panel);

    // Geometry in pixels: the client area of a top-level window includes its
    // tool bar.
    void GetSize(int* width, int* height) const;
    void PlaceSubview(platform::View* subview, int x, int y, int width, int height);
    // Screen pixels (y down from the top of the primary screen).
    void SetRect(int x, int y, int width, int height, bool keepOnScreen);
    // The outer frame in pixels (a pane: its view's size).
    void GetFrameSize(int* width, int* height) const;

    // Placement (placement.cpp). Sizes in pixels; the stored height leaves
    // out the tool bar and the status bar, which the restore adds back, so a
    // save and restore keeps the window's size.
    void RestorePlacement(const char* section, int defaultWidth, int defaultHeight, int minWidth,
                          int minHeight);
    void SetMinimumSize(int width, int height);
    // The window's (a pane: its view's) top-left corner in screen pixels.
    void GetScreenPosition(int* x, int* y) const;
    void GetViewScreenPosition(platform::View* subview, int* x, int* y) const;
    // A point in window pixels to screen pixels; (0, 0) when not alive.
    void ClientToScreen(int x, int y, int* screenX, int* screenY) const;
    // 30 points at the backing scale while control 800 exists, else 0.
    int GetStatusBarHeight() const;

    // Top-level windows (top_level_window.cpp). CreateTopLevelWindow makes
    // the native window (a panel when asked), its window manager and content
    // view, centred on the owner view's screen; sizes are in pixels.
    static bool CreateTopLevelWindow(LWindow* window, int width, int height, uint32_t style, bool panel,
                                     platform::View* ownerView);
    static void ApplyDarkTitleBar(LWindow* window);
    // The client size in pixels, keeping the top-left corner.
    static void SetClientSize(LWindow* window, int width, int height, bool animate);
    static uint32_t GetTitleBarHeight(platform::View* view);
    static void Show(LWindow* window, bool show);
    // Closing on the application's request; false when refused.
    static bool TryClose(LWindow* window);

    // Dialogs (dialog.cpp). The show sequence: Create, post 'wrdy', place
    // (1 on the owner, 2 on the screen) unless Create placed the window,
    // update, show.
    void PrepareAndShow(int position, bool activate);
    void CenterOnOwner();
    void CenterOnScreen();
    void SetSize(int width, int height);
    void SetTitle(const char* text);

    platform::Ref<platform::View> view;
    bool closing = false;
    LList<LWindowDeleteChildSafeListItemBase> deleteList;
    BubbleTip bubbleTip;
    void* deviceNotifyPort = nullptr; // device notices come with the udev monitor
    uint32_t deviceAddedIterator = 0, deviceRemovedIterator = 0;
    platform::Ref<platform::Window> nsWindow;
    platform::Ref<LWindowManagerBase> windowManager;
    bool isPanel = false;
    bool isTopLevel = false;
    bool scrollsHorizontally = false, scrollsVertically = false;
    LScrollView* scrollView = nullptr;
    bool isOpen = false;
    float charWidthPixels = 8, charHeightPixels = 17, charWidthPoints = 8, charHeightPoints = 17;
    int32_t placement = 0;
    bool darkTheme = true;
    platform::Ref<platform::View> darkTitleLabel;
    std::string title;
    bool fromDialogRecord = false;
    bool layoutIdle = true;
    bool inModalLoop = false;
};

// The native view class names the window pointer this way.
using LMacWindow = LWindow;

struct LDialogGenData;

// Position modes of DoModal and the show sequence.
enum : int
{
    kPositionOnOwner = 1,
    kPositionOnScreen = 2,
};

class LLayoutWindow : public LWindow
{
public:
    LLayoutWindow() = default;
    ~LLayoutWindow() override;

    // Shows the window over the owner and runs its modal loop until
    // EndDialog; the window is destroyed before it returns. True when it
    // ended with 'ok  '.
    virtual bool DoModal(LWindow* owner, int position);
    // Lays the root table out in the rectangle when it has rows.
    virtual void OnLayout(int x, int y, int width, int height);
    virtual int GetButtonAreaHeight();

    // The native window sized from the record and the layout, its controls
    // built, not yet run. False when no window could be made.
    bool CreateFromGenData(const LDialogGenData& record);
    // CreateFromGenData, then DoModal centred on the screen.
    bool RunDialog(platform::View* ownerView, const LDialogGenData& record);
    // For dialogs that build and size themselves in Create.
    bool RunModal(platform::View* ownerView);

    bool createAsPanel = false;
    // A window that ends by itself (a batch run started from the command
    // line) is shown in an unattended run too; every other modal window is
    // not shown there and counts as cancelled.
    bool runsByItself = false;
    LGUILayoutRootTable rootTable{this};

protected:
    // The modal run without the clean-up of the layout rows.
    bool RunModalLoop(LWindow* owner, int position);
};

// The owner view of a view: the one associated directly, else the nearest
// superview bound to a window object or routing commands; null when none.
platform::View* GetOwnerView(platform::View* view);
// Brings the view's native window to the front and makes it key.
void BringToFront(platform::View* view);
