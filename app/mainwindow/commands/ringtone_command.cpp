// The main window's side of "Create ringtone...": the wizards' state from
// the active file window, and the place the ringtone went for the message bar.

#include "app/mainwindow/commands/ringtone_command.h"

#include "app/mainwindow/commands/ringtone_wizard.h"
#include "core/text/paths.h"
#include "editor/filewindow/file_window.h"

bool RunFileRingtoneWizard(platform::View* ownerView, LSoundPlayer* player, bool& running, KRFileWindow* window,
                           const LCutListAudio& sound, std::string* sentTo)
{
    if (!window || !window->Document())
        return false;
    RingtoneWizardState state;
    state.sound = &sound;
    state.title = RingtoneTitle(GetFileNamePart(window->Document()->path.c_str()));
    state.player = player;
    running = true;
    const bool made = RunRingtoneWizards(ownerView, &state);
    running = false;
    if (made && sentTo && state.action == kRingtoneEmail)
        *sentTo = state.deliveredTo;
    return made;
}
