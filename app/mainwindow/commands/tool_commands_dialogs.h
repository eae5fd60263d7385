#pragma once

// The modal runs the tool commands hand over to a person: the vocal tools'
// preview dialogs, the sound library, Click/Pop Removal, the Tone
// Generator, the playlist creator, the ringtone wizards, the speech
// recognition settings and the bookmark name prompt. ShownToolDialogs shows
// them; tests hand the facet a stand-in.

#include <string>
#include <vector>

class KRFileWindow;
class LCutListAudio;
struct ToneGeneratorRequest;
struct VocalToolDialogRequest;

class MainDialogToolDialogs
{
public:
    virtual ~MainDialogToolDialogs() = default;

    // The Isolate Vocals or Amplify Vocals dialog over the preview range;
    // each stores its own keys on OK.
    virtual bool RunVocalToolDialog(VocalToolDialogRequest* request) = 0;
    // The sound library window over the main player: 0 nothing chosen, 1 a
    // clip downloaded (its path), 2 the catalogue could not be had.
    virtual int RunStockSoundDialog(int command, std::string* clip) = 0;
    // The Parametric Click/Pop Removal dialog over the stored values; the
    // values it stored come back in the vector.
    virtual bool RunClickPopDialog(std::vector<std::string>* values) = 0;
    // The Tone Generator dialog over the new file; on OK the request holds
    // the tone at the request's rate.
    virtual bool RunToneGeneratorDialog(KRFileWindow* window, ToneGeneratorRequest* request) = 0;
    virtual bool RunPlaylistDialog(const std::vector<std::string>& paths) = 0;
    // The ringtone wizards over the selection; true when a ringtone was made
    // and delivered, the place a file was sent to, if any.
    virtual bool RunRingtoneWizard(KRFileWindow* window, const LCutListAudio& sound, std::string* sentTo) = 0;
    // The "Speech Recognition Settings" dialog over the main window; true on OK.
    virtual bool RunSpeechRecognitionSettings() = 0;
    // The bookmark name prompt ("Enter Bookmark Name"); false when cancelled.
    virtual bool AskBookmarkName(std::string* name) = 0;
};
