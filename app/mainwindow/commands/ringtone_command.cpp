// The main window's side of "Create ringtone...": the wizards' state from
// the active file window, and the place the ringtone went for the message bar.

#include "app/mainwindow/commands/ringtone_wizard.h"
#include "app/mainwindow/main_dialog.h"
#include "core/text/paths.h"
#include "editor/filewindow/file_window.h"

bool MainDialog::RunRingtoneWizard(KRFileWindow* window, const LCutListAudio& sound, std::string* sentTo)
{
    if (!window || !window->Document())
        return false;
    RingtoneWizardState state;
    state.sound = &sound;
    state.title = RingtoneTitle(GetFileNamePart(window->Document()->path.c_str()));
    state.player = &PreviewPlayer();
    ringtoneWizardRunning = true;
    const bool made = RunRingtoneWizards(view.get(), &state);
    ringtoneWizardRunning = false;
    if (made && sentTo && state.action == kRingtoneEmail)
        *sentTo = state.deliveredTo;
    return made;
}
