#pragma once

// The batch converter's wizard: four pages (files, commands, output,
// processing) with the control layout the page classes rely on, and what
// the Batch Convert command does around the wizard's run.

#include "audio/analysis/analyzer_thread.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/wizard.h"

#include <cstddef>
#include <cstdint>

enum class BatchControlKind
{
    ListView,
    Button,
    StaticText,
    PullDown,
    ImageButton,
    CustomDrawn,
    Group,
    RadioButton,
    TextInput,
};

// A control of a page: x, y from the page's origin, sizes in points (a
// pull-down and a text input take their own height: 0).
struct BatchPageControl
{
    int32_t id;
    BatchControlKind kind;
    const char* text;
    int x, y, width, height;
};

struct BatchPageSpec
{
    const char* name; // the title field of the page's dialog record
    int width, height;
    const char* title;
    const char* subtitle;
    LDialogBuildFunction layout;
    const BatchPageControl* controls;
    size_t controlCount;
};

constexpr size_t kBatchPageCount = 4;
extern const BatchPageSpec kBatchPages[kBatchPageCount];
// The processing page's status lines and bar.
constexpr int32_t kBatchStatusLine0 = 45602, kBatchStatusLine1 = 45603, kBatchProgressBar = 45605;

class BatchConverterDialog : public LWizard
{
public:
    // Every layout starts with the dark theme; a group box starts a new
    // radio group.
    static void LayoutFilesPage(LWindow* window, int x, int y, bool create);
    static void LayoutCommandsPage(LWindow* window, int x, int y, bool create);
    static void LayoutOutputPage(LWindow* window, int x, int y, bool create);
    static void LayoutProcessPage(LWindow* window, int x, int y, bool create);

    // Adds the pages in order, each from its table row; the caller owns the
    // page objects and keeps them alive while the wizard runs.
    void AddBatchPages(LWizardPage* const pages[kBatchPageCount]);
};

// Batch Convert, in the main window's order: the transport stopped (a
// refusal ends the command), the pending files handed to the converter when
// asked, then for the wizard's run an LBatchConvertRun: the wizard run
// modally, WizardClosed, a quit asked meanwhile, the wizard forgotten, and
// the run's end.
class LBatchConvertRun
{
public:
    // The analyzers go off for the run.
    LBatchConvertRun();
    // Those that were on come back on.
    ~LBatchConvertRun();
    LBatchConvertRun(const LBatchConvertRun&) = delete;
    LBatchConvertRun& operator=(const LBatchConvertRun&) = delete;

    // Counts the run ("BatchConvt").
    void WizardClosed();

private:
    AnalyzerSuspendState analyzers_;
};
