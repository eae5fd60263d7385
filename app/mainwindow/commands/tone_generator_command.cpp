// The Tone Generator dialog run for the tone command: the dialog edits a
// fresh settings record; on OK the tone is made at the request's rate.

#include "app/mainwindow/commands/tone_generator_command.h"

#include "app/mainwindow/commands/tool_commands.h"
#include "tools/tone/tone_dialog.h"

bool RunToneGeneratorRequest(platform::View* ownerView, LSoundPlayer* player, ToneGeneratorRequest* request)
{
    if (!request)
        return false;
    KRToneSettings settings;
    InitToneSettings(settings);
    const int32_t rate = request->rate > 0 ? request->rate : ToneGeneratorRate();
    if (!RunToneGeneratorDialog(ownerView, &settings, rate, player))
        return false;
    CreateToneSourceAtRate(request->tone, settings, rate);
    return !request->tone.IsEmpty();
}
