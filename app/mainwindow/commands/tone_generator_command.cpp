// The Tone Generator dialog run for the tone command: the dialog edits a
// fresh settings record; on OK the tone is made at the request's rate.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/commands/tool_commands.h"
#include "tools/tone/tone_dialog.h"

bool MainDialog::RunToneGeneratorDialog(KRFileWindow*, ToneGeneratorRequest* request)
{
    if (!request)
        return false;
    KRToneSettings settings;
    InitToneSettings(settings);
    const int32_t rate = request->rate > 0 ? request->rate : ToneGeneratorRate();
    if (!::RunToneGeneratorDialog(view.get(), &settings, rate, &PreviewPlayer()))
        return false;
    CreateToneSourceAtRate(request->tone, settings, rate);
    return !request->tone.IsEmpty();
}
