#pragma once

// The effect rows whose dialog has a launcher: the row's stored values (as
// text, in row order) go into the launcher's record and, on OK, back into the
// request's values; the caller writes them and applies the effect.

#include "app/mainwindow/commands/effect_commands.h"
#include "playback/player/player.h"

namespace platform {
class View;
}

// Whether the request's dialog kind opens through a launcher here.
bool HasEffectLauncher(EffectDialog dialog);

// Runs the launcher of request->dialog over two streams of request->preview;
// true on OK, with request->values updated (and request->launched for the
// rows whose effect needs more than their stored values: Envelope, Stereo
// Pan, Low Pass). False on Cancel, and for kinds without a launcher.
bool LaunchEffectRowDialog(platform::View* owner, LSoundPlayer* player, EffectDialogRequest* request,
                           bool preview);
