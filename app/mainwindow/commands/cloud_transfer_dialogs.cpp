/*
 * Lays out and runs the modal dialogs that pick a cloud service and, for an upload, a file type. A
 * run copies the caller's values into a dialog object and passes a layout function along in the
 * dialog record. The object then fills the controls by id, corrects them while the user chooses,
 * and reads them back on OK. The caller's values change only after a successful run.
 */
#include "app/mainwindow/commands/cloud_transfer_dialogs.h"

#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/dialog.h"

// Position matters beyond display: the dialog tests index 1 for SoundCloud and bounds the index by
// a literal 4, so reordering or extending the list means changing those tests too.
const char* const kCloudServiceListNames[4] = {"Dropbox", "SoundCloud", "Google Drive", "OneDrive"};

namespace {

void BuildButtons(LWindow* window, int x, int y)
{
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 248, y, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "OK", x + 362, y, 100, 21);
    // The cancel and default keys are set on the view, so a window without one keeps its buttons
    // but gets no key bindings.
    if (!window->view)
        return;
    LButton::SetCancelKey(window->view.get());
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
}

// The choice itself; the service list and the file type are all it keeps.
class CloudTransferChoiceDialog : public LLayoutWindow
{
public:
    CloudTransferChoiceDialog(bool upload, int32_t service, uint32_t what)
        : upload(upload), service(service), what(what)
    {
    }

    void Create() override
    {
        platform::View* v = view.get();
        if (!v)
            return;
        const int32_t list = upload ? kCloudUploadListId : kCloudDownloadListId;
        for (const char* name : kCloudServiceListNames)
            LPullDownList::AddItem(v, list, name);
        // An index outside 0 to 3, such as -1 or 4, falls back to entry 0, Dropbox.
        LPullDownList::SetSelectedIndex(v, list, service >= 0 && service < 4 ? service : 0);
        // Both directions report a selection change as kCloudUploadListId, even though the
        // download list's own id is kCloudDownloadListId. OnCommand relies on this shared command.
        LPullDownList::SetSelectionChangeCommand(v, list, kCloudUploadListId);
        if (upload) {
            LButton::SetText(v, kCmdOK, "Upload");
            LButton::SetState(v, what == 1 ? kCloudUploadProjectRadioId : kCloudUploadAudioRadioId, 1);
            // The caller may preselect SoundCloud together with the project, so the starting state
            // gets the same correction as a later change.
            MoveOffProjectForSoundCloud();
            UpdateControls();
        }
    }

    // SoundCloud takes audio only: the project choice is off while it is chosen.
    void UpdateControls() override
    {
        if (upload && view)
            LControl::Enable(this, kCloudUploadProjectRadioId,
                             LPullDownList::GetSelectedIndex(view.get(), kCloudUploadListId) != 1);
    }

    void OnCommand(int command, int extraDetail) override
    {
        // The selection moves to audio before the project radio is disabled, so a disabled radio
        // is never left as the chosen one.
        if (command == kCloudUploadListId && upload) {
            MoveOffProjectForSoundCloud();
            UpdateControls();
            return;
        }
        // In the download dialog a new service affects no other control, so the command ends here
        // and does not reach the base class.
        if (command == kCloudUploadListId)
            return;
        LLayoutWindow::OnCommand(command, extraDetail);
    }

    // Works one way: choosing another service afterwards enables the project radio again but
    // leaves audio selected.
    void MoveOffProjectForSoundCloud()
    {
        platform::View* v = view.get();
        if (!v || LPullDownList::GetSelectedIndex(v, kCloudUploadListId) != 1 ||
            LButton::GetState(v, kCloudUploadProjectRadioId) != 1)
            return;
        LButton::SetState(v, kCloudUploadProjectRadioId, 0);
        LButton::SetState(v, kCloudUploadAudioRadioId, 1);
    }

    bool OnOK() override
    {
        platform::View* v = view.get();
        if (!v)
            return false;
        // The members are written before the range check below, which is harmless to the caller
        // because they are copied out only when the run succeeds. A download leaves what as it was
        // passed in.
        service = LPullDownList::GetSelectedIndex(v, upload ? kCloudUploadListId : kCloudDownloadListId);
        // The project only when the audio file is not chosen; SoundCloud never takes it.
        if (upload)
            what = LButton::GetState(v, kCloudUploadAudioRadioId) == 1 || service == 1 ? 0 : 1;
        return service >= 0 && service < 4;
    }

    bool upload;
    int32_t service;
    uint32_t what;
};

} // namespace

void CloudDownloadDialog::BuildControls(LWindow* window, int x, int y, bool withButtons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    LGroup::CreateAt(window, kCloudDownloadGroupId, "Cloud Service", x + 18, y + 14, 444, 60);
    LPullDownList::CreateAt(window, kCloudDownloadListId, x + 30, y + 40, 418);
    // At y = 0 the button row covers 84 to 105 of the 121 point height; the upload row covers 186
    // to 207 of 223. Both leave 16 points below.
    if (withButtons)
        BuildButtons(window, x, y + 84);
}

void CloudUploadDialog::BuildControls(LWindow* window, int x, int y, bool withButtons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    // The group begins a new radio group: 103 is its first button.
    LGroup::CreateAt(window, kCloudUploadTypeGroupId, "File Type", x + 18, y + 14, 444, 92);
    LButton::CreateRadioButton(window, kCloudUploadAudioRadioId, "Audio File", x + 30, y + 40, 418, 21);
    LButton::CreateRadioButton(window, kCloudUploadProjectRadioId, "Klangor Project", x + 30, y + 66, 418,
                               21);
    LGroup::CreateAt(window, kCloudUploadServiceGroupId, "Cloud Service", x + 18, y + 116, 444, 60);
    LPullDownList::CreateAt(window, kCloudUploadListId, x + 30, y + 142, 418);
    if (withButtons)
        BuildButtons(window, x, y + 186);
}

// Both pointers are read before the dialog runs and must not be null, even for a download, where
// what comes back unchanged.
bool RunCloudTransferChoice(platform::View* owner, bool upload, int32_t* service, uint32_t* what)
{
    CloudTransferChoiceDialog dialog(upload, *service, *what);
    LDialogGenData record;
    if (upload)
        SetDialogGenData(&record, kCloudUploadDialogWidth, kCloudUploadDialogHeight, "Cloud Upload", true,
                         CloudUploadDialog::BuildControls);
    else
        SetDialogGenData(&record, kCloudDownloadDialogWidth, kCloudDownloadDialogHeight, "Cloud Download",
                         true, CloudDownloadDialog::BuildControls);
    if (!dialog.RunDialog(owner, record))
        return false;
    *service = dialog.service;
    *what = dialog.what;
    return true;
}
