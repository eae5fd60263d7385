// Playing the selection through the main window's effect chain. Effects
// whose streams are slow to build (the equalisers, Telephone) are built under
// a progress window; effects that cannot run live (Doppler, Pitch Shifter)
// are rendered into a cache first and that is played.

#include "app/mainwindow/main_dialog.h"

#include "audio/storage/cache_streams.h"
#include "audio/storage/cut_list.h"
#include "audio/stream/sound_process.h"
#include "editor/filewindow/file_window.h"
#include "effects/processors/sound_process_multi.h"

#include <cstdio>
#include <cstring>

// Restarts playback of the current selection through the effect chain. PlayWithEffects stops the
// player, builds the selection stream and passes it to PlayThroughEffectChain, which wraps it in
// the chain and starts the result. The name search here picks the route: it walks the chain in
// order and returns the first usable, non-bypassed effect whose name matches exactly, case
// included, or null. A chain can take both slow routes, built under one progress window and then
// rendered under a second.
LSoundProcess* FindActiveEffectByName(const KRSoundProcessMulti& chain,
                                      std::initializer_list<const char*> names)
{
    char name[256];
    for (LSoundProcess* p = chain.First(); p; p = p->next) {
        if (!p->IsUsable() || p->bypass)
            continue;
        // Emptied on each pass, so a GetName that writes nothing cannot match on the previous
        // effect's name.
        name[0] = 0;
        p->GetName(name, sizeof name);
        for (const char* wanted : names)
            if (std::strcmp(name, wanted) == 0)
                return p;
    }
    return nullptr;
}

bool MainDialogPlayFacet::PlayThroughEffectChain(const KRSoundProcessMulti& chain,
                                                 const LSoundSource& selection)
{
    effectRendered.Clear();
    char name[256];
    LSoundSource live;
    if (FindActiveEffectByName(chain, {"Telephone", "Parametric EQ", "Graphic EQ", "Visual EQ"})) {
        const int result = host_.RunEffectTask("Play with Effects", [&](LTaskContext*) {
            chain.CreateStream(live, selection);
            return 0;
        });
        if (result != 0 || live.IsEmpty() || live->GetStatus() != kStreamOk)
            return false;
    } else {
        chain.CreateStream(live, selection);
    }
    LSoundSource played = live;
    // The effect found only supplies the window title, such as "Doppler Effect"; what gets
    // rendered is the stream of the whole chain.
    if (LSoundProcess* offline = FindActiveEffectByName(chain, {"Doppler", "Pitch Shifter"})) {
        offline->GetName(name, sizeof name);
        char title[300];
        std::snprintf(title, sizeof title, "%s Effect", name);
        LRenderToAudioRequest request;
        request.target = &effectRendered;
        request.source = live.Get();
        const int result = host_.RunEffectTask(
            title, [&](LTaskContext* task) { return RenderStreamToAudio(task, request); });
        if (result != 0)
            return false;
        CreateCutListSource(played, effectRendered);
    }
    if (played.IsEmpty() || played->GetStatus() != kStreamOk)
        return false;
    // Recorded before Play is called, so it is set even when Play returns false.
    playedSource = played;
    return notifications_.Player().Play(played, LSoundPlayer::kPlayNow);
}

void MainDialogPlayFacet::PlayWithEffects()
{
    KRFileWindow* window = TransportWindow();
    if (documents_.HasActiveAudioFile() && window) {
        if (effectPlayMode == 2 && host_.IsPlayerPlaying() && effectChain) {
            notifications_.player.get()->Stop();
            LSoundSource selection;
            CreatePlaybackSource(selection, window);
            // The player has already been stopped, so a cancelled build leaves silence. Mode 0
            // then makes later calls skip this block until the mode is 2 again.
            if (!PlayThroughEffectChain(*effectChain, selection))
                effectPlayMode = 0;
        }
    }
    host_.UpdatePauseScrubButton();
}
