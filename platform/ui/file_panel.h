#pragma once

// Modal file panels: open (one or several files, folders) and save. The panel
// is a model object with a window of its own; RunModal runs a real modal loop
// on that window until the presenter confirms or cancels it. Paths are whole
// UTF-8 texts.

#include "platform/ui/object.h"
#include "platform/ui/screen.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

class Window;

enum class FilePanelKind
{
    Open,
    Save,
};

// One entry of the panel's file-type pop-up; no extensions: every file.
struct FileTypeGroup
{
    std::string name;
    std::vector<std::string> extensions; // without the dot
};

class FilePanel : public Object
{
public:
    explicit FilePanel(FilePanelKind kind);
    ~FilePanel() override;

    FilePanelKind Kind() const { return kind_; }

    std::string title;
    std::string prompt;         // the confirming button; empty: the panel's own
    std::string directory;      // where the panel starts; empty: the platform's choice
    std::string nameFieldValue; // save panels: the suggested name
    bool allowsMultipleSelection = false;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool canCreateDirectories = false;
    // Extensions (without the dot, compared without case) the panel lists;
    // empty: every file.
    std::vector<std::string> allowedExtensions;
    Size maxSize; // zero: no limit

    // The accessory pop-up: a label and the groups; none when groups is empty.
    std::string groupLabel;
    double groupPopupWidth = 0; // points; 0: as wide as the names need
    std::vector<FileTypeGroup> groups;
    int selectedGroup = -1; // 0-based
    // Runs when the user picks a group (after selectedGroup changed).
    std::function<void(int index)> onGroupSelected;

    Window* GetWindow() const { return window_.get(); }
    // Centres the panel's window on its parent's screen (else the main screen).
    void Center();

    // Runs the modal loop; true when the user confirmed. Paths() then holds
    // the chosen paths in the panel's order.
    bool RunModal();
    const std::vector<std::string>& Paths() const { return paths_; }
    bool IsRunning() const { return running_; }

    // The presenter's side. A pick in the pop-up:
    void SelectGroup(int index);
    // Ends a running panel.
    void Confirm(std::vector<std::string> paths);
    void Cancel();

private:
    FilePanelKind kind_;
    Ref<Window> window_;
    std::vector<std::string> paths_;
    bool running_ = false;
};

// What shows file panels: the GTK backend's file chooser, or for headless
// runs a script. It is called inside the panel's modal loop and ends it with
// Confirm or Cancel (at once or later); without a presenter a panel is
// cancelled.
using FilePanelPresenter = std::function<void(FilePanel& panel)>;
void SetFilePanelPresenter(FilePanelPresenter presenter);

} // namespace platform
