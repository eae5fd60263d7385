// The main window's side of "Create ringtone...": the wizards' state from
// the active file window, and the place the ringtone went for the message bar.

#include "app/mainwindow/commands/ringtone_wizard.h"
#include "app/mainwindow/commands/main_dialog_tool_commands_facet.h"
#include "app/mainwindow/commands/shown_tool_dialogs.h"
#include "core/text/paths.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/frames/main_window.h"

bool ShownToolDialogs::RunRingtoneWizard(KRFileWindow* window, const LCutListAudio& sound, std::string* sentTo)
{
    if (!window || !window->Document())
        return false;
    RingtoneWizardState state;
    state.sound = &sound;
    state.title = RingtoneTitle(GetFileNamePart(window->Document()->path.c_str()));
    state.player = &host_.PreviewPlayer();
    commands_.ringtoneWizardRunning = true;
    const bool made = RunRingtoneWizards(window_.view.get(), &state);
    commands_.ringtoneWizardRunning = false;
    if (made && sentTo && state.action == kRingtoneEmail)
        *sentTo = state.deliveredTo;
    return made;
}
