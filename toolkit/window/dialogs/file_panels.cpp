/*
 * Runs the modal open, folder and save panels and turns their result into plain strings. Each
 * dialog function fills a PanelRun, which owns the panel, its type lists and the pop-up control,
 * and hands it to RunPanel; the file dialogs first pass their filter through SetFileTypes. The
 * parsed filter is shared by position: a group's entry in the index list says where its extensions
 * start. Results are copied to the caller only after a confirmed run, and the save dialog may
 * question the extension and start over before that.
 */
#include "toolkit/window/dialogs/file_panels.h"

#include "core/files/app_folders.h"
#include "core/settings/unattended_run.h"
#include "core/text/paths.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"
#include "platform/ui/file_panel.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/modal_loop.h"

#include <strings.h>
#include <unistd.h>

#include <cstring>

namespace {

// Text is clipped rather than wrapped, so a long group name is measured at its full width.
float MeasureSystemText(const char* text)
{
    platform::TextLayout layout;
    platform::TextStyle style;
    style.font = platform::Font::System(platform::SystemFontSize());
    layout.SetStyle(style);
    layout.SetParagraphBreak(platform::LineBreak::Clip);
    layout.SetText(text);
    return float(layout.Measure().width);
}

} // namespace

// Walks the text pair by pair and appends to the lists. For "Audio\0*.wav;*.mp3\0All\0*.*\0" plus
// the closing empty string, the groups become Audio and All, the extensions wav and mp3, and the
// first indices 0 and -1. With ".MP3" as the default extension, defaultGroup is 1.
void ParseFileFilter(LStringListTemplate<char>* extensions, std::vector<int32_t>* firstIndices,
                     LStringListTemplate<char>* groupNames, const char* defaultExtension, int32_t* defaultGroup,
                     float* widestName, const char* filter)
{
    // Nothing is written on this path, so callers must initialise the outputs themselves, as
    // SetFileTypes does.
    if (!filter || !filter[0])
        return;
    *widestName = 0;
    *defaultGroup = 0;
    const char* wanted = defaultExtension ? defaultExtension : "";
    if (wanted[0] == '.')
        ++wanted;
    // Counts from 1 once the first pair is read, which leaves 0 free to mean that no group holds
    // the default extension.
    int32_t group = 0;
    const char* description = filter;
    while (description[0]) {
        const char* patterns = description + strlen(description) + 1;
        // A description with no patterns after it ends the walk before its group is counted or
        // added.
        if (!patterns[0])
            break;
        ++group;
        groupNames->Add(description);
        *widestName = std::max(*widestName, MeasureSystemText(description));
        bool first = true;
        for (const char* star = strstr(patterns, "*."); star;) {
            // Skips the "*." so that only the bare extension is stored; it runs to the next
            // semicolon or to the end of the patterns.
            const char* start = star + 2;
            const char* semicolon = strchr(start, ';');
            std::string extension(start, semicolon ? size_t(semicolon - start) : strlen(start));
            // A "*.*" adds no extension. It is recorded as -1 only when it is the group's first
            // pattern; after another pattern it leaves no trace.
            if (extension[0] == '*') {
                if (first && firstIndices)
                    firstIndices->push_back(-1);
            } else {
                // The zero test keeps the first match when several groups list the same extension.
                if (*defaultGroup == 0 && wanted[0] && strcasecmp(extension.c_str(), wanted) == 0)
                    *defaultGroup = group;
                extensions->Add(extension.c_str());
                if (first && firstIndices)
                    firstIndices->push_back(int32_t(extensions->Count() - 1));
            }
            first = false;
            star = semicolon ? strstr(semicolon + 1, "*.") : nullptr;
        }
        // Steps over the patterns and their terminator to the next description; the filter's
        // closing empty string then stops the outer loop.
        description = patterns + strlen(patterns) + 1;
    }
}

std::unique_ptr<LSavePanelFileTypesControl>
LSavePanelFileTypesControl::Create(platform::FilePanel* panel, const LStringListTemplate<char>* fileGroups,
                                   const LStringListTemplate<char>* fileTypes,
                                   const std::vector<int32_t>* fileTypeIndices, int32_t defaultGroupIndex,
                                   float maxGroupNameWidth, bool isSavePanel)
{
    if (!panel || !fileGroups || !fileTypes || !fileTypeIndices || !fileGroups->Count() || !fileTypes->Count() ||
        fileTypeIndices->empty())
        return nullptr;
    // The constructor is private and std::make_unique cannot reach it, hence the plain new.
    std::unique_ptr<LSavePanelFileTypesControl> control(new LSavePanelFileTypesControl);
    control->pSavePanel = panel;
    control->naFileGroups = *fileGroups;
    control->naFileTypes = *fileTypes;
    control->naFileTypeIndices = *fileTypeIndices;
    // Clamps the group into the 1-based range: with three groups, 0 becomes 1 and 7 becomes 3. A
    // default that was not found therefore starts on the first group.
    control->iDefaultGroupIndex = defaultGroupIndex < 1 ? 1 : defaultGroupIndex;
    if (control->iDefaultGroupIndex > int32_t(fileGroups->Count()))
        control->iDefaultGroupIndex = int32_t(fileGroups->Count());
    control->iSelectedGroupIndex = control->iDefaultGroupIndex;
    control->fMaxGroupNameWidth = maxGroupNameWidth;
    control->bSavePanel = isSavePanel;

    // The panel first gets the extensions of all groups; the HandleSelection call at the end
    // narrows them to the starting group.
    panel->allowedExtensions.clear();
    for (uint64_t i = 0; i < fileTypes->Count(); ++i)
        panel->allowedExtensions.emplace_back((*fileTypes)[i]);
    panel->groupLabel = isSavePanel ? "Format:" : "Enable:";
    panel->groupPopupWidth = maxGroupNameWidth + 60;
    panel->groups.clear();
    for (uint64_t i = 0; i < fileGroups->Count(); ++i)
        panel->groups.push_back({(*fileGroups)[i], control->GroupExtensions(int(i))});
    // The panel counts groups from 0, the control from 1.
    panel->selectedGroup = control->iDefaultGroupIndex - 1;
    // The callback holds a plain pointer to the control. Moving the unique_ptr does not move the
    // object, so the pointer stays good until the destructor clears the callback.
    LSavePanelFileTypesControl* self = control.get();
    panel->onGroupSelected = [self](int item) { self->HandleSelection(item); };
    control->HandleSelection(control->iDefaultGroupIndex - 1);
    return control;
}

// Unhooks the callback so the panel cannot call into a destroyed control. The panel must still
// exist at this point.
LSavePanelFileTypesControl::~LSavePanelFileTypesControl()
{
    if (pSavePanel)
        pSavePanel->onGroupSelected = nullptr;
}

// The range runs from this group's first index to the next group's. With extensions wav, mp3, ogg
// and indices 0, 2, -1, item 0 gives wav and mp3, item 1 gives ogg, and item 2 gives an empty
// list.
std::vector<std::string> LSavePanelFileTypesControl::GroupExtensions(int item) const
{
    std::vector<std::string> list;
    // A group without a "*." pattern has no index: it lists every file.
    if (item < 0 || size_t(item) >= naFileTypeIndices.size() || naFileTypeIndices[size_t(item)] < 0)
        return list;
    uint64_t from = uint64_t(naFileTypeIndices[size_t(item)]);
    uint64_t to = naFileTypes.Count();
    // A next index of -1 is no position in the list, so it cannot serve as an end; the list's own
    // end is used instead.
    if (size_t(item) + 1 < naFileTypeIndices.size() && naFileTypeIndices[size_t(item) + 1] != -1)
        to = std::min<uint64_t>(to, uint64_t(naFileTypeIndices[size_t(item) + 1]));
    for (uint64_t i = from; i < to; ++i)
        list.emplace_back(naFileTypes[i]);
    return list;
}

// Keeps the control and the panel in step: item 1 is stored as group 2 here and as 1 in the panel,
// whose allowed extensions are replaced, not added to.
void LSavePanelFileTypesControl::HandleSelection(int item)
{
    iSelectedGroupIndex = item + 1;
    if (pSavePanel) {
        pSavePanel->selectedGroup = item;
        pSavePanel->allowedExtensions = GroupExtensions(item);
    }
}

// An empty or missing third caption leaves a box with two buttons. The number returned is the one
// ShowSaveFileDialog branches on.
int AskRepeatSelection(platform::View* ownerView, const char* question, const char* title, const char* thirdButton)
{
    LMessageBox box(ownerView, question, title);
    strcpy(box.button1, "Repeat Selection");
    strcpy(box.button2, "Cancel");
    snprintf(box.button3, sizeof box.button3, "%s", thirdButton ? thirdButton : "");
    return box.Show();
}

namespace {

// One panel run of the common sequence; the lists stay for the save checks.
struct PanelRun
{
    platform::Ref<platform::FilePanel> panel;
    std::unique_ptr<LSavePanelFileTypesControl> control;
    LStringListTemplate<char> extensions;
    LStringListTemplate<char> groups;
    std::vector<int32_t> indices;

    explicit PanelRun(platform::FilePanelKind kind) : panel(platform::MakeRef<platform::FilePanel>(kind)) {}
    ~PanelRun()
    {
        // The control goes first, while the panel whose callback it clears is still alive. After
        // that a panel still attached to a parent is detached.
        control.reset();
        if (panel->GetWindow()->Parent())
            panel->GetWindow()->Parent()->RemoveChildWindow(panel->GetWindow());
    }
};

// Null and empty strings count as missing, so the dialogs can pass an optional start folder
// without checking it.
bool FolderExists(const std::string* folder)
{
    return folder && !folder->empty() && access(folder->c_str(), F_OK) == 0;
}

// givenGroup -1: the group of the default extension; else the caller's.
void SetFileTypes(PanelRun& run, const char* filter, const char* defaultExtension, bool savePanel,
                  int32_t givenGroup = -1)
{
    // Both start at 0 because an empty filter leaves them unwritten.
    int32_t defaultGroup = 0;
    float widest = 0;
    ParseFileFilter(&run.extensions, &run.indices, &run.groups, defaultExtension, &defaultGroup, &widest, filter);
    // A given 0 also replaces the group found by extension; Create then raises it to 1, the first
    // group.
    if (givenGroup >= 0)
        defaultGroup = givenGroup;
    // With no groups or no extensions, as for a filter of only "*.*", the panel keeps an empty
    // list and gets no pop-up.
    run.panel->allowedExtensions.clear();
    if (!run.groups.Count() || !run.extensions.Count())
        return;
    run.control = LSavePanelFileTypesControl::Create(run.panel.get(), &run.groups, &run.extensions, &run.indices,
                                                     defaultGroup, widest, savePanel);
}

// Attaches the panel to the owner's window (shown first when hidden), centres
// it and runs it with the menus suspended.
bool RunPanel(PanelRun& run, platform::View* ownerView)
{
    if (IsUnattendedRun()) {
        // A panel is the only way on: the file in hand fails.
        const std::string title = run.panel->title.empty() ? "file" : run.panel->title;
        ReportUnattendedNotice(CurrentUnattendedSubject(),
                               "the \"" + title + "\" panel needs a person; not shown, cancelled");
        // Reads as a cancel to the callers, so the save dialog never reaches its extension
        // questions in an unattended run.
        return false;
    }
    platform::Window* parent = ownerView ? ownerView->GetWindow() : nullptr;
    LWindow* owner = ownerView ? GetBoundWindow(ownerView) : nullptr;
    // A window embedded in another cannot be shown by itself, so its host is the one to bring up.
    if (owner && !owner->isTopLevel && owner->HostWindow())
        owner = owner->HostWindow();
    if (parent && owner) {
        // The owner is shown before the panel becomes a child of its native window.
        if (!owner->IsActive() || !owner->IsShown())
            LWindow::Show(owner, true);
        parent->AddChildWindow(run.panel->GetWindow());
    }
    run.panel->Center();
    // Suspension brackets the modal run and must be left again whatever the panel answers.
    EnterMenuSuspension();
    bool confirmed = run.panel->RunModal();
    LeaveMenuSuspension();
    // Detaches only while this parent still holds the panel, which also covers the case where it
    // was never attached.
    if (parent && run.panel->GetWindow()->Parent() == parent)
        parent->RemoveChildWindow(run.panel->GetWindow());
    // True promises at least one path; the callers read the first element without a check of their
    // own.
    return confirmed && !run.panel->Paths().empty();
}

} // namespace

bool ShowOpenFileDialog(platform::View* ownerView, std::string* path, const char* title, std::string* startFolder,
                        const char* filter, const char* defaultExtension)
{
    PanelRun run(platform::FilePanelKind::Open);
    run.panel->title = title ? title : "";
    if (FolderExists(startFolder))
        run.panel->directory = *startFolder;
    SetFileTypes(run, filter, defaultExtension, false);
    if (!RunPanel(run, ownerView))
        return false;
    const std::string chosen = run.panel->Paths()[0];
    if (path)
        *path = chosen;
    // When both arguments are the same string, writing the folder would overwrite the path just
    // stored.
    if (startFolder && startFolder != path)
        *startFolder = GetFolderOfPath(chosen.c_str());
    return true;
}

bool ShowOpenFilesDialog(platform::View* ownerView, LStringListTemplate<char>* paths, const char* title,
                         std::string* startFolder, const char* filter, const char* defaultExtension,
                         bool mayChooseFolders)
{
    PanelRun run(platform::FilePanelKind::Open);
    run.panel->title = title ? title : "";
    run.panel->allowsMultipleSelection = true;
    run.panel->canChooseDirectories = mayChooseFolders;
    if (FolderExists(startFolder))
        run.panel->directory = *startFolder;
    SetFileTypes(run, filter, defaultExtension, false);
    // Without an owner there is no screen to fit: no limit then.
    if (platform::Window* window = ownerView ? ownerView->GetWindow() : nullptr)
        if (const platform::Screen* screen = window->GetScreen())
            run.panel->maxSize = {screen->Frame().width, screen->Frame().height};
    if (!RunPanel(run, ownerView))
        return false;
    // Refers to the panel's own list, which lives until run is destroyed at the end of the
    // function.
    const std::vector<std::string>& chosen = run.panel->Paths();
    if (paths) {
        // Cleared only after a confirmed run, so a cancel keeps the caller's earlier list.
        paths->Clear();
        for (const std::string& p : chosen)
            paths->Add(p.c_str());
    }
    if (startFolder)
        *startFolder = GetFolderOfPath(chosen[0].c_str());
    return true;
}

bool ShowChooseFolderDialog(platform::View* ownerView, std::string* folder, const char* title)
{
    PanelRun run(platform::FilePanelKind::Open);
    run.panel->title = title ? title : "";
    run.panel->canChooseFiles = false;
    run.panel->canChooseDirectories = true;
    run.panel->canCreateDirectories = true;
    run.panel->prompt = "Choose";
    // The same string gives the starting place and receives the choice.
    if (FolderExists(folder)) {
        run.panel->directory = *folder;
    } else {
        GetUserFolder(run.panel->directory, LUserFolderKind::Documents, "Documents");
    }
    if (!RunPanel(run, ownerView))
        return false;
    if (folder)
        *folder = run.panel->Paths()[0];
    return true;
}

bool ShowSaveFileDialog(platform::View* ownerView, std::string* path, const char* title, std::string* startFolder,
                        const char* filter, const char* defaultExtension, int32_t* selectedGroup,
                        int32_t defaultGroup)
{
    const char* extension = defaultExtension ? defaultExtension : "";
    const char* given = path ? path->c_str() : "";
    std::string pathFolder = GetFolderOfPath(given);
    // Done before the panel runs: the folder of a given path takes precedence over the caller's
    // start folder and stays written even after a cancel.
    if (!pathFolder.empty() && startFolder)
        *startFolder = pathFolder;

    char titleText[260];
    GetFileTitle(titleText, given);
    std::string name = titleText[0] ? titleText : "Untitled";
    // The dot is added only when the default lacks one: a title of "take" with "wav" or ".wav" is
    // offered as "take.wav".
    if (extension[0])
        name += (extension[0] == '.' ? "" : ".") + std::string(extension);

    // These two values outlive the inner block. Its end destroys the panel and detaches it from
    // the owner before a question box can open.
    std::string chosen;
    uint64_t extensionCount = 0;
    {
        PanelRun run(platform::FilePanelKind::Save);
        run.panel->title = title ? title : "";
        run.panel->nameFieldValue = name;
        run.panel->canCreateDirectories = true;
        if (FolderExists(startFolder))
            run.panel->directory = *startFolder;
        SetFileTypes(run, filter, defaultExtension, true, defaultGroup);
        bool confirmed = RunPanel(run, ownerView);
        // Written before the confirmation test, so the caller learns the group on a cancel too.
        if (selectedGroup)
            *selectedGroup = run.control ? run.control->GetSelectedGroup() : 0;
        if (!confirmed)
            return false;
        chosen = run.panel->Paths()[0];
        extensionCount = run.extensions.Count();
    }

    // Without a default extension there is nothing to compare, and the chosen name is accepted as
    // it is.
    if (extension[0]) {
        char chosenExtension[260];
        GetFileExtension(chosenExtension, chosen.c_str());
        // 3 means go on, the outcome when no question is needed.
        int answer = 3;
        if (!chosenExtension[0]) {
            answer = AskRepeatSelection(ownerView,
                                        "You provided a file without an extension. Would you like to repeat the "
                                        "selection so you could add one?",
                                        "Selection Has No File Extension", "Proceed Without An Extension");
        } else if (extensionCount <= 1) {
            // The chosen extension carries its dot, so the dot is skipped when the default has
            // none: ".WAV" against "wav" compares "WAV" with "wav" and matches without case.
            const char* compared = extension[0] == '.' ? chosenExtension : chosenExtension + 1;
            if (strcasecmp(compared, extension) != 0) {
                std::string question = std::string("You provided a file with \"") + chosenExtension +
                                       "\" extension while the default is \"" + extension +
                                       "\". Would you like to repeat the selection?";
                std::string use = std::string("Use ") + chosenExtension;
                answer = AskRepeatSelection(ownerView, question.c_str(), "Selection Has Different File Extension",
                                            use.c_str());
            }
        }
        if (answer == 2)
            return false;
        // path has not been written yet, so the repeated panel offers the original name again, not
        // the one just questioned.
        if (answer == 1)
            return ShowSaveFileDialog(ownerView, path, title, startFolder, filter, defaultExtension,
                                      selectedGroup, defaultGroup);
    }
    if (path)
        *path = chosen;
    if (startFolder)
        *startFolder = GetFolderOfPath(chosen.c_str());
    return true;
}
