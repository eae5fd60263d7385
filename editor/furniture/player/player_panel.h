#pragma once

// The main window's transport panel (control 11005): a retained-view window
// whose child views are the transport buttons (play, stop, scrub, record, go
// to start and end, loop, rewind and forward), drawn as one segmented bar.
// Descriptors are recorded first, each new one at the head of the list; the
// views are made from them afterwards and placed from the right edge
// leftwards in list order, so the screen shows the adding order.

#include "toolkit/paint/views/view_window.h"
#include "toolkit/window/paint/paint_types.h"

#include <cstdint>
#include <functional>
#include <list>
#include <string>

inline constexpr int32_t kPlayerPanelControlId = 11005;

// The image of a transport button (111-130) in a state (0 normal).
int32_t GetPlayerButtonImageId(int32_t buttonId, int state);

struct KRPlayerButtonInfo
{
    int32_t id = 0;
    std::string toolTip;
    int32_t image = 0;
    int32_t secondId = 0;
    // Hold buttons post one command when pressed and another when released.
    bool hold = false;
    int32_t pressCommand = 0;
    int32_t releaseCommand = 0;
    bool hasColour = false;
    LRGBColor colour{};
    // The long text (shown as the tip) and the compact label under the picture.
    std::string compactText;
};

class KRPlayerPanel : public LViewWindow
{
public:
    KRPlayerPanel();
    ~KRPlayerPanel() override;

    // Adds the host paint control to the owner and binds the panel to it.
    void Create(LWindow* owner, int32_t id);
    // The host's native view (null before Create).
    platform::View* HostView() const { return adapter.view.get(); }
    // Takes the host view's size and lays the buttons out again.
    void UpdateFromHost();

    // A new id goes to the head of the list; a known one is overwritten in place.
    void SetButtonInfo(int32_t id, const char* toolTip, int32_t secondId);
    void SetHoldButtonInfo(int32_t id, int32_t pressCommand, int32_t releaseCommand, const char* toolTip);
    // The button views of the records (hold views for hold records), their
    // segments set by place, then the layout.
    void CreateButtons();
    // The fill of a button while active.
    void SetButtonColour(int32_t id, LRGBColor colour);
    const KRPlayerButtonInfo* FindInfo(int32_t id) const;
    // The record button's looks per record mode: the tool tip always, the
    // image only when it differs from the one shown (true when it was sent).
    void SetButtonToolTip(int32_t id, const char* toolTip);
    // The long text goes to the button's tip, the compact one to its label
    // (empty: the picture alone); a made button takes both at once.
    void SetButtonTexts(int32_t id, const char* text, const char* compactText);
    bool SetButtonImage(int32_t id, int32_t image);
    // The button view of the id, null when none was made.
    LView* ButtonView(int32_t id) const;
    // The pressed (active) look of a button, as the transport state says.
    void SetButtonPressed(int32_t id, bool pressed);
    void SetButtonEnabled(int32_t id, bool enabled);
    // Images sent to the buttons so far.
    uint32_t imagesSent = 0;

    // Right to left from the head of the list; the record button wider when
    // it has a second command.
    void Layout();
    void OnResized() override { Layout(); }
    void Paint(LPaintContext& context) override;
    void OnChildCommand(int32_t childId, uint64_t extra) override;
    // A child's notification: 0x4405 from a button, else a click to route.
    void OnChildNotification(int32_t childId, uint32_t message);

    std::list<KRPlayerButtonInfo> buttons;
    // Ids of the button views in the order they were made.
    std::list<int32_t> created;
    LRGBColor backgroundColour{0x4100, 0x4300, 0x4C00};
    uint8_t flag = 1;
    // Where the commands go; by default the host window.
    std::function<void(int32_t)> sendCommand;

private:
    KRPlayerButtonInfo& Record(int32_t id);
    void Send(int32_t command);
};
