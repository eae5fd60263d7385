#pragma once

// The dialogs, prompts and panels the main window's crossfade, insert, trim
// and bookmark commands open: each answers as a person did (false: not
// confirmed). ShownEditDialogs shows them; tests hand the facet a stand-in.

#include <cstdint>
#include <string>

class CrossfadeEditorDialog;
class LCutListAudio;
struct AutoTrimSettings;

class MainDialogEditDialogs
{
public:
    virtual ~MainDialogEditDialogs() = default;

    // The editor with the caller's starts, modal in its 140 x 39.64 host;
    // true when it ended with OK.
    virtual bool RunCrossfadeSelectionEditor(CrossfadeEditorDialog* editor) = 0;
    virtual bool RunRepeatLoopPrompt(int32_t limit) = 0;
    virtual bool RunInsertSilencePrompt(int32_t* ms) = 0;
    virtual bool ChooseInsertFile(std::string* path, std::string* folder, const char* format) = 0;
    // The Trim Silences sheet over the preview sound on the preview player;
    // true when accepted (the sheet has stored the settings then).
    virtual bool RunTrimSilencesDialog(AutoTrimSettings* settings, const LCutListAudio& preview) = 0;
    // The bookmark questions: 1, 2 or 3 for the button.
    virtual int AskBookmarkQuestion(const char* text, const char* title, const char* button1,
                                    const char* button2, const char* button3) = 0;
};
