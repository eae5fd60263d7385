#include "app/shell/low_disk_space_prompt.h"

#include "toolkit/paint/dialogs/task_dialog.h"
#include "toolkit/window/dialogs/progress_window.h"

namespace {

constexpr int kChoiceCount = 6; // the five choices and the closing "Cancel"

} // namespace

LowDiskSpacePrompt::LowDiskSpacePrompt(LWindow* owner, const char* folder, const char* heading,
                                       const char* message)
    : owner_(owner), folder_(folder ? folder : ""), heading_(heading ? heading : ""),
      message_(message ? message : "")
{
}

LowDiskSpacePrompt::~LowDiskSpacePrompt()
{
    EndProgress();
}

int LowDiskSpacePrompt::Ask()
{
    // The dialog offers the entries before the first id that is not
    // positive: "Cancel" (-1) closes the list, the zero entry ends the table.
    TaskDialogButton choices[kChoiceCount + 1];
    for (int i = 0; i < kChoiceCount; ++i)
        choices[i] = {kLowDiskSpaceOptions[i].code, kLowDiskSpaceOptions[i].title,
                      kLowDiskSpaceOptions[i].description};
    choices[kChoiceCount] = {0, nullptr, nullptr};
    TaskDialog dialog(owner_, "Low Disk Space", heading_.c_str(), message_.c_str(), choices, 0);
    return dialog.Run();
}

LTaskContext* LowDiskSpacePrompt::BeginProgress(const char* title, bool indeterminate)
{
    EndProgress();
    progress_ = std::make_unique<LTaskWorker>(owner_, title, 0);
    if (!progress_->CreateProgressWindow(owner_ && owner_->view ? owner_->view.get() : nullptr)) {
        progress_.reset();
        return nullptr;
    }
    progress_->BeginProgress();
    if (indeterminate)
        progress_->BeginIndeterminateProgress();
    return progress_.get();
}

void LowDiskSpacePrompt::EndProgress()
{
    if (!progress_)
        return;
    progress_->EndProgress();
    progress_.reset();
}

std::function<std::unique_ptr<LLowDiskSpaceDialog>(const char* folder, const char* title, const char* text)>
MakeLowDiskSpacePromptMaker(LWindow* owner)
{
    return [owner](const char* folder, const char* title, const char* text) {
        return std::unique_ptr<LLowDiskSpaceDialog>(new LowDiskSpacePrompt(owner, folder, title, text));
    };
}
