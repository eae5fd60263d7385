#pragma once

// The pieces of the whole-file commands that need no main window: Save All's
// generated names, the surround editor's stored layout (remembered before a
// conversion, put back when it is cancelled), and the list file and argument
// vector a disc burner is started with.

#include "audio/storage/cut_list.h"

#include <cstddef>
#include <string>
#include <vector>

// One track the CD track dialog read: its sound and the name its window takes.
struct KRCdTrack
{
    LCutListAudio sound;
    std::string name;
};

// "%s%d%s" of prefix, counter and extension ("take", 0, ".wav": "take0.wav").
std::string SaveAllFileName(const char* prefix, int counter, const char* extension);

// "SurroundSoundEdit\Source\%zu", the section of one source's keys.
std::string SurroundSourceSection(size_t index);

// The "SurroundSoundEdit" keys a conversion changes before it runs the
// surround editor, and their restoration when the editor is cancelled.
class SurroundSettingsGuard
{
public:
    // Reads "SpeakerNum", "SourceNum" (negative as 0), "Type" and each
    // remembered source's "Selected".
    void Remember();
    // speakers: the target channel count; sources: the file's channels.
    // Writes what differs and selects sources 0 .. sources-1.
    void Prepare(int speakers, int sources);
    // Puts back every key Prepare changed and clears "InitSpeakerPositions".
    void Restore();

private:
    std::string speakerText_, sourceText_; // as stored; "<none>" when absent
    int speakerNum_ = 0;
    int sourceNum_ = 0;
    std::string type_;
    bool typeExisted_ = false;
    std::vector<std::string> selected_; // "<none>" for a value that was absent
    bool speakersChanged_ = false;
    bool sourcesChanged_ = false;
    int writtenSources_ = 0;
};

// Writes "burn.txt" in folder (through a temporary file and a rename): each
// path followed by "\r\n". The list file's path in *listPath; false when it
// could not be written.
bool WriteBurnList(const std::string& folder, const std::vector<std::string>& paths, std::string* listPath);

// The burner's arguments after its own name: -clear -type data|audio -list <listPath>.
std::vector<std::string> BurnerArguments(bool dataDisc, const std::string& listPath);
