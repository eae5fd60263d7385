/*
 * Runs a file panel as a modal loop on its own window and leaves the choosing to one presenter
 * shared by all panels. RunModal posts the presenter call and enters the loop; Confirm or Cancel
 * stops the loop with a result code, which RunModal turns into its return value.
 */
#include "platform/ui/file_panel.h"

#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

namespace platform {

namespace {

enum : int
{
    kPanelCancelled = 0,
    kPanelConfirmed = 1,
};

FilePanelPresenter& Presenter()
{
    static FilePanelPresenter presenter;
    return presenter;
}

} // namespace

void SetFilePanelPresenter(FilePanelPresenter presenter)
{
    Presenter() = std::move(presenter);
}

FilePanel::FilePanel(FilePanelKind kind)
    : kind_(kind), window_(MakeRef<Window>(Rect{0, 0, 760, 500}, kStyleTitled | kStyleResizable, true))
{
    window_->SetLevel(kLevelModalPanel);
}

FilePanel::~FilePanel()
{
    if (window_)
        window_->Close();
}

void FilePanel::Center()
{
    const Screen* screen = nullptr;
    if (Window* parent = window_->Parent())
        screen = parent->GetScreen();
    if (!screen)
        screen = Screen::Main();
    if (!screen)
        return;
    // In a 1920 by 1080 area at the origin, the 760 by 500 window goes to (580, 290).
    Rect area = screen->VisibleFrame();
    Rect f = window_->Frame();
    window_->SetFrameOrigin({area.x + (area.width - f.width) / 2, area.y + (area.height - f.height) / 2});
}

bool FilePanel::RunModal()
{
    // Keeps the panel alive through the loop, even if a callback drops the last outside reference.
    Ref<FilePanel> keep(this);
    paths_.clear();
    running_ = true;
    window_->SetTitle(title);
    // Posted before the loop starts, because the next call blocks until the panel ends.
    platform::RunLoop::Post([keep] {
        if (!keep->running_)
            return;
        if (Presenter())
            Presenter()(*keep);
        else
            keep->Cancel();
    });
    int result = Application::Shared().RunModalForWindow(window_.get());
    running_ = false;
    window_->OrderOut();
    if (result != kPanelConfirmed)
        paths_.clear();
    return result == kPanelConfirmed;
}

void FilePanel::SelectGroup(int index)
{
    if (index < 0 || index >= int(groups.size()))
        return;
    // Set first, so the callback already sees the new group.
    selectedGroup = index;
    if (onGroupSelected)
        onGroupSelected(index);
}

void FilePanel::Confirm(std::vector<std::string> paths)
{
    if (!running_)
        return;
    // Stored before the loop stops; an empty list still counts as confirmed.
    paths_ = std::move(paths);
    Application::Shared().StopModal(window_.get(), kPanelConfirmed);
}

void FilePanel::Cancel()
{
    if (running_)
        Application::Shared().StopModal(window_.get(), kPanelCancelled);
}

} // namespace platform
