#pragma once

// The batch converter's wizard: four pages (files, commands, output,
// processing) with the control layout the page classes rely on, and the
// Batch Convert command around the wizard's run.

#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/wizard.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// What the Batch Convert command asks of the main window.
class LBatchConvertHost
{
public:
    virtual ~LBatchConvertHost() = default;
    // Stops playback and recording (asking where it asks); false when refused.
    virtual bool StopTransport() = 0;
    // The paths other commands left for the batch; emptied here.
    virtual std::vector<std::string>& PendingBatchFiles() = 0;
    virtual void AddBatchFile(const std::string& path) = 0;
    // Builds the wizard, keeps it as the running one and runs it modally
    // titled "Batch Converter" under the main window.
    virtual void RunBatchWizard() = 0;
    // The main window was asked to quit while the wizard ran.
    virtual bool QuitRequestedMeanwhile() = 0;
    virtual void TryClose() = 0;
    // Forgets the running wizard and destroys it.
    virtual void DestroyBatchWizard() = 0;
};

// The command: transport, pending files, analyzers off for the run (those
// that were on come back on), the wizard, "BatchConvt", a quit asked meanwhile.
void RunBatchConvertCommand(LBatchConvertHost& host, bool takePendingFiles);
