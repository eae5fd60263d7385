// The Tone Generator dialog run for the tone command: the dialog edits a
// fresh settings record; on OK the tone is made at the request's rate.

#include "app/mainwindow/commands/shown_tool_dialogs.h"
#include "app/mainwindow/commands/tool_commands_facet_host.h"
#include "app/mainwindow/commands/tool_commands.h"
#include "tools/tone/tone_dialog.h"
#include "toolkit/window/frames/main_window.h"

bool ShownToolDialogs::RunToneGeneratorDialog(KRFileWindow*, ToneGeneratorRequest* request)
{
    if (!request)
        return false;
    KRToneSettings settings;
    InitToneSettings(settings);
    const int32_t rate = request->rate > 0 ? request->rate : ToneGeneratorRate();
    if (!::RunToneGeneratorDialog(window_.view.get(), &settings, rate, &host_.PreviewPlayer()))
        return false;
    CreateToneSourceAtRate(request->tone, settings, rate);
    return !request->tone.IsEmpty();
}
