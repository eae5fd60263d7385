#pragma once

// The assistant bar: the guide being shown (`LAssistantTask` inside
// `LAssistant`), one step panel per step drawn in the main window's colours
// (the current step highlighted, its buttons flat and custom-drawn), the
// heading (control 24) with its close button, Restart and Finish, and the
// shown flag. The bar scrolls; the first current step is scrolled to the top
// when it moves out of sight.

#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/frames/embedded_window.h"
#include "toolkit/window/paint/paint_types.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

// The six action flags of a guide: which kinds of action it waits for.
// The guide's progress keeps its once-flags in them: the first suppresses
// hints, the second and third say the stop-recording and check-levels
// hints were shown.
constexpr int kGuideHintsSuppressed = 0, kGuideStopHintShown = 1, kGuideLevelsHintShown = 2;
struct LAssistantTaskActions
{
    bool flags[6] = {};
};

struct LAssistantStep
{
    std::string instruction;
    std::string actionCaption; // the action button's caption, or empty
    std::string showMeCaption; // "Show Me" or empty
    std::string title;
    uint32_t id = 0;
    // The two stored bytes, the third drawn flag and the fourth, always 1.
    // The fourth is also the row's current flag: the guide's step is this one.
    uint8_t flags[4] = {};
    // Shown as part of the current stage.
    bool active = false;

    bool HasButton() const { return flags[0] != 0; }
    bool HasLink() const { return flags[1] != 0; }
    bool HasTip() const { return flags[2] != 0; }
    bool TipEnabled() const { return flags[3] != 0; }
    // A row of buttons under the description: an action, a link or a tip.
    bool HasButtonRow() const { return HasButton() || HasLink() || HasTip(); }
};

// An action the guide noted as done.
struct KRAssistantTaskActionFlag
{
    uint32_t action = 0;
    bool done = false;
};

struct LAssistantTask
{
    LAssistantTaskActions actions;
    int32_t reference = -1; // the guide's evaluation event
    bool evaluated = false; // its evaluation ran
    std::string caption;    // at most 259 bytes
    std::string shortTitle; // at most 259 bytes
    std::vector<LAssistantStep> steps;
    uint32_t guideId = 0;
    int32_t currentStep = 0; // 0: none
    std::vector<KRAssistantTaskActionFlag> actionFlags;

    // An action flag node with the value is held.
    bool HasActionFlag(uint32_t flag) const;
};

// The variant "QT0d" (a "Show Tip" button on steps without action or link),
// asked once per process.
bool IsAssistantTipFeatureOn();
void ResetAssistantTipFeatureForTesting();

// The bar's messages: an item to the bar, the bar to the main window.
inline constexpr int32_t kAssistantItemMessage = 200;
inline constexpr int32_t kAssistantStepActionMessage = 410; // (task id, step id)
inline constexpr int32_t kAssistantStepLinkMessage = 411;   // (task id, step id)
inline constexpr int32_t kAssistantCloseMessage = 412;      // Finish or the close button
inline constexpr int32_t kAssistantRestartMessage = 426;

// The guide the bar shows.
class LAssistant
{
public:
    virtual ~LAssistant() = default;
    virtual void SetTask(const LAssistantTask& task) { task_ = task; }
    const LAssistantTask& Task() const { return task_; }
    LAssistantTask& Task() { return task_; }
    bool HasTask() const { return task_.reference >= 0 || !task_.steps.empty(); }

protected:
    LAssistantTask task_;
};

class LAssistantBar;
class LPaintContext;
struct LAssistantItemPaint;
struct LAssistantBarPaint;

// A step panel's colours.
struct LAssistantItemColours
{
    LRGBColor normalBackground, normalBorder, activeBorder, buttonBorder, buttonFill, buttonFillHover,
        normalBand, activeBand, activeBackground, activeText, normalText;
};

// One step's panel: "Step n.   title", the description (control id = the
// step id) and, while the step is current, its action button (21) and its
// link or "Show Tip" button (22).
class LAssistantBarItem : public LEmbeddedWindow
{
public:
    static constexpr int32_t kTitleId = 20, kActionId = 21, kLinkId = 22;
    static constexpr int32_t kBackgroundId = 19;         // the painted background's host
    static constexpr int32_t kWidth = 240, kHeight = 72; // points, before the first layout

    LAssistantBarItem(LAssistantBar* bar, uint32_t stepId, int32_t remainingSteps);
    ~LAssistantBarItem() override;
    void Create() override;
    void OnDestroy() override;
    void OnLayout(int x, int y, int width, int height) override;
    void OnCommand(int command, int extra) override;
    // Pixels, from a scale and the window's character size: m = trunc(10 s),
    // the title band trunc(26 s), the button row round(1.23 x character
    // height) when the step has a button, a link or a tip (else 0).
    int Margin() const;
    int BandHeight() const;
    int RowHeight() const;
    // The description's wrapped height at the item width less two margins.
    int DescriptionHeight(int width) const;
    // The item's height at the width: description + trunc(40 s) + 4 m + row.
    int HeightForWidth(int width) const;
    // Places the title, the description and the button row for the width.
    void LayoutItem(int width);
    // The whole item in the active or normal background, the title band in
    // its colour, a one-pixel border.
    void PaintBackground(LPaintContext& context);
    // The action button (21) and the link (22): filled (brighter under the
    // pointer), outlined, the picture at the left, the caption after it.
    void PaintButton(LPaintContext& context, int id);
    // True while the pointer is over the enabled button.
    bool IsButtonHovered(int id);
    // The texts again from the bar's guide.
    void Refresh();
    const LAssistantStep* Step() const;
    // 1 for the first step.
    int32_t Number() const;
    // "Step %d.   %s" (three spaces).
    std::string TitleLine() const;
    // 22 shows for an active step with a link or an enabled tip, 21 for an
    // active step with an action.
    void UpdateControls();
    // When the step's active flag changed since last time: the texts and
    // buttons again.
    void UpdateActiveLook();
    // The title and description in the active or normal text colour, each
    // on its band or background.
    void ApplyTextColours();

    LAssistantBar* bar;
    uint32_t stepId;
    int32_t remainingSteps; // this step and those after it
    bool activeShown = false;
    LAssistantItemColours colours{};
    // The item's place in the bar's content (pixels) from the bar's last layout.
    int layoutTop = 0, layoutHeight = 0;
    std::unique_ptr<LAssistantItemPaint> paint;
};

class LAssistantBar : public LEmbeddedWindow, public LWindowEventHandler
{
public:
    static constexpr int32_t kCloseId = 23, kHeadingId = 24, kFinishId = 25, kRestartId = 26;
    static constexpr int32_t kBackgroundId = 27; // the painted background's host
    static constexpr int32_t kWidth = 260;       // points

    LAssistantBar();
    ~LAssistantBar() override;
    void Create() override;
    void OnDestroy() override;
    void OnLayout(int x, int y, int width, int height) override;
    // 23 and 25 close (412), 26 restarts (426), to the owner window.
    void OnCommand(int command, int extra) override;
    // An item's 200 (step id, 21 or 22) becomes 410 or 411 (task id, step id).
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;
    // Every item's active look.
    void RefreshItems();
    // When the current items are not all in sight, the first of them is
    // scrolled to the top; true when it scrolled.
    bool ScrollToActiveItems();
    // The scroll document's top in sight, in pixels (0 without a scroll view).
    int VisibleTop() const;
    // The bar's content height from the last layout (pixels).
    int ContentHeight() const { return contentHeight; }
    // The background, and Finish (25) and the close button (23) faces.
    void PaintBackground(LPaintContext& context);
    void PaintButton(LPaintContext& context, int id);
    bool IsButtonHovered(int id);
    // "Restart" is enabled unless the last step is active.
    void UpdateRestart();
    // Where the bar's messages go: the owner window's view (tests set it).
    platform::View* MessageTarget() const;

    // Destroys each step panel's window and queues the panel for deletion.
    void ClearPanels();
    // Copies the guide in and makes one panel per step (created inside the
    // bar when it has a view); the newest panel goes to the front.
    void LoadTask(const LAssistantTask& task);
    // Control 24 when the bar has a view; kept either way.
    void SetHeading(const std::string& text);
    // Deletes the queued panels (the main window does it after the event).
    void DeleteQueuedPanels();

    LAssistant assistant;
    std::list<std::unique_ptr<LAssistantBarItem>> panels; // newest first
    std::vector<std::unique_ptr<LAssistantBarItem>> deletionQueue;
    std::string heading;
    bool shown = false;

    // Guide progress: the running guide's state. The guide is the task's
    // guideId, its evaluation event the task's reference; the task's six
    // action flags are the guide's once-flags (the first: hints suppressed).
    int32_t CurrentStep() const { return assistant.Task().currentStep; }
    // The step becomes current: its row (every row with that id) gets both
    // flags and, when exclusive, every other row loses both; otherwise only
    // the first row with the id changes.
    void SetStep(uint32_t id, bool exclusive = true);
    // The first row with the id is shown active without being current.
    void MarkStep(uint32_t id);
    // No step is current and no row is flagged.
    void FinishSteps();
    bool OnceFlag(int index) const;
    void ClearOnceFlags();

    bool guideRunning = false;
    platform::View* messageTarget = nullptr; // null: the parent's view
    bool handlerRegistered = false;

    // The colours each new item takes, and the bar's own.
    LAssistantItemColours itemColours{};
    LRGBColor background = LRGBColor::FromBytes(30, 30, 36);
    LRGBColor textColour = LRGBColor::FromBytes(255, 255, 255);
    int contentHeight = 0;
    std::unique_ptr<LAssistantBarPaint> paint;
};

// The colours the main window gives the step panels: dark panels with grey
// text, the current step blue-grey with white text and borders.
LAssistantItemColours MainWindowAssistantColours();
