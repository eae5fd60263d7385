#pragma once

// The main window's transport panel (control 11005): a row of image
// buttons (play, stop, scrub, record, go to start and end, loop, rewind and
// forward). Descriptors are recorded first; the button views are made from
// them afterwards, head of the list first.

#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/paint/paint_types.h"

#include <cstdint>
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

class KRPlayerPanel : public LPaintControl
{
public:
    // Adds the host view as the control and binds the panel to it.
    void Create(LWindow* owner, int32_t id);
    // A new id goes to the head of the list; a known one is overwritten in place.
    void SetButtonInfo(int32_t id, const char* toolTip, int32_t secondId);
    void SetHoldButtonInfo(int32_t id, int32_t pressCommand, int32_t releaseCommand, const char* toolTip);
    // The button views, from the head of the list on.
    void CreateButtons();
    void SetButtonColour(int32_t id, LRGBColor colour);
    const KRPlayerButtonInfo* FindInfo(int32_t id) const;
    // The record button's looks per record mode: the tool tip always, the
    // image only when it differs from the one shown (true when it was sent).
    void SetButtonToolTip(int32_t id, const char* toolTip);
    // The long text goes to the button's tip, the compact one to its label
    // (empty: the picture alone); a made button takes both at once.
    void SetButtonTexts(int32_t id, const char* text, const char* compactText);
    bool SetButtonImage(int32_t id, int32_t image);
    // Images sent to the buttons so far.
    uint32_t imagesSent = 0;

    void OnSize() override;
    void Paint(LPaintContext& context) override;

    std::list<KRPlayerButtonInfo> buttons;
    // Ids of the button views in the order they were made.
    std::list<int32_t> created;

private:
    KRPlayerButtonInfo& Record(int32_t id);
    void LayoutButtons();
};
