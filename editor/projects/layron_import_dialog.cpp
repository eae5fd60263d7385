/*
 * Lays out the import window, fills its controls from the stored settings and writes the choice
 * back on OK. RunLayronImportTypeDialog passes the layout callback and the window size to the
 * dialog base, Create sets the controls from the two Stored functions, and OnOK writes the same
 * two settings. A caller therefore gets the choice from the settings after the dialog object is
 * gone, not from the dialog.
 */
#include "editor/projects/layron_import_dialog.h"

#include "core/settings/settings_store.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 211;

// With buttons false the function stops after the four option controls, so the same options can be
// placed at any x, y without the separator, the OK and Cancel keys or the window sizing.
void LayoutLayronImport(LWindow* window, int x, int y, bool buttons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    LGroup::CreateAt(window, kLayronTypeGroupId, "Import Type", x + 18, y + 14, 444, 108);
    LButton::StartRadioGroup(window);
    LButton::CreateRadioButton(window, kLayronEachTrackId, "Each track in a separate file", x + 30, y + 40, 418, 21);
    LButton::CreateRadioButton(window, kLayronEachClipId, "Each clip in a separeate file", x + 30, y + 66, 418, 21);
    LButton::CreateRadioButton(window, kLayronWholeProjectId, "The whole project in a single file", x + 30, y + 92,
                               418, 21);
    LButton::CreateCheckBox(window, kLayronRenderMidiId, "Render MIDI clips", x + 18, y + 132, 444, 21);
    if (!buttons)
        return;
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + 158, 444);
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + 174, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 248, y + 174, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "OK", x + 362, y + 174, 100, 21);
    if (!window->view)
        return;
    LButton::SetCancelKey(window->view.get());
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
    // The design size is scaled and rounded to the nearest pixel: at a scale of 1.5 the height 211
    // gives 316.5, and adding 0.5 before the cut to int makes it 317.
    const double s = GetBackingScaleFactor(window->view.get());
    LWindow::LayoutDialogButtons(window, int(kWidth * s + 0.5), int(kHeight * s + 0.5));
}

} // namespace

uint32_t StoredLayronImportType()
{
    // Empty or non-numeric text parses as 0 and so means each track, while a number outside the
    // range, such as 7 or -1, falls to 2, the whole project.
    const long type = strtol(SettingText("Settings", "LayronImportType").c_str(), nullptr, 10);
    return type == 0 || type == 1 ? uint32_t(type) : 2;
}

bool StoredLayronRenderMidi()
{
    // Any text but an empty one or exactly "0" counts as on, so "1" and "yes" both do.
    const std::string midi = SettingText("Settings", "LayronImportMidi");
    return !midi.empty() && midi != "0";
}

void LayronImportTypeDialog::Create()
{
    platform::View* v = view.get();
    const uint32_t type = StoredLayronImportType();
    const int32_t selected = type == 1 ? kLayronEachClipId : type == 0 ? kLayronEachTrackId : kLayronWholeProjectId;
    for (int32_t id : {kLayronEachTrackId, kLayronEachClipId, kLayronWholeProjectId})
        LButton::SetState(v, id, id == selected ? 1 : 0);
    LButton::SetState(v, kLayronRenderMidiId, StoredLayronRenderMidi() ? 1 : 0);
}

bool LayronImportTypeDialog::OnOK()
{
    platform::View* v = view.get();
    // The third radio button is not asked: when neither of the first two is set the type is 2, the
    // same fallback that StoredLayronImportType uses.
    const int type = LButton::GetState(v, kLayronEachTrackId)  ? 0
                     : LButton::GetState(v, kLayronEachClipId) ? 1
                                                                : 2;
    char text[16];
    snprintf(text, sizeof text, "%d", type);
    WriteSettingString(kSettingsCurrentUser, "Settings", "LayronImportType", text);
    WriteSettingString(kSettingsCurrentUser, "Settings", "LayronImportMidi",
                       LButton::GetState(v, kLayronRenderMidiId) ? "1" : "0");
    return true;
}

bool RunLayronImportTypeDialog(platform::View* owner)
{
    LayronImportTypeDialog dialog;
    LDialogGenData record;
    SetDialogGenData(&record, kWidth, kHeight, "Layron Project Import", false, LayoutLayronImport);
    return dialog.RunDialog(owner, record);
}
