/*
 * Decides whether a command that needs an audio file must stop, and finds the words that tell the
 * user why. A table pairs command numbers with sentence endings; on first use it becomes a map of
 * full sentences that lasts as long as the program. ShowOpenFileFirstPrompt checks for an active
 * file, then for a running take, and only then looks at the tool bar. The callout appears only if
 * the Open button can be seen, but the command is stopped either way.
 */
#include "app/mainwindow/documents/open_file_prompt.h"

#include "app/mainwindow/main_dialog.h"
#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"

#include <string>
#include <unordered_map>

namespace {

constexpr int32_t kOpenButton = 1002;
constexpr int kFirstTab = 1;
// Used for commands that have no entry in the table.
constexpr const char* kPleaseOpen = "Please open an audio file";

// One command and the end of its sentence. The text must start with a verb in lower case and carry
// no full stop, since it is joined to the fixed opening as it stands.
struct PromptEntry
{
    int32_t command;
    const char* doing; // follows "Open an audio file to "
};

// Order and grouping do not affect the lookup, and commands may share a text, as 4002 and 4619 do.
// Cut is listed by its character code, 0x63757420, among otherwise plain numbers.
constexpr PromptEntry kPrompts[] = {
    // Transport
    {43, "fast-forward"},
    {45, "rewind"},
    {112, "scrub"},
    {114, "go to start"},
    {117, "go to end"},
    {119, "enable/disable loop"},
    {3002, "play"},
    {3006, "stop"},
    {3026, "start overdub or mix recording"},
    // File
    {1004, "use Save"},
    {1005, "save"},
    {1008, "burn CD"},
    {1010, "send to email"},
    {1018, "edit audio file's metadata"},
    {1025, "upload to Cloud"},
    {1030, "export to video"},
    {1058, "upload to Sound Cloud"},
    {1059, "upload to Dropbox"},
    {1060, "upload to Google Drive"},
    {1061, "upload to OneDrive"},
    // Edit
    {2004, "use Copy"},
    {kCutCommandCode, "use Cut"},
    {2007, "copy into a new file"},
    {2008, "duplicate file"},
    {2010, "use Delete"},
    {2016, "repeat the current selection"},
    {2024, "edit individual samples of the current file"},
    {2039, "use Paste Mix"},
    {2040, "use Mix with File"},
    {2046, "use Redact or Beep"},
    {2047, "use Separate Channel Editing"},
    {2072, "see the History"},
    {2106, "silence a region or insert silence"},
    {2107, "trim silence"},
    {2108, "use Split"},
    {2109, "use Region"},
    {2110, "use Bookmark"},
    {2113, "change speed or pitch"},
    {2114, "use tools for cleaning audio"},
    {2115, "modify voice, reduce voice or use voice effects"},
    {2130, "use Insert File"},
    {2131, "use Volume"},
    {2141, "adjust the pitch"},
    {2151, "use Split"},
    {8001, "set bookmark"},
    {9401, "use Undo"},
    {9402, "use Redo"},
    // Effects
    {4001, "adjust the volume of the current selection or whole file"},
    {4002, "use the Normalize effect"},
    {4619, "use the Normalize effect"},
    {4003, "adjust volume of specific ranges of sound frequency"},
    {4004, "use the Echo effect"},
    {4005, "use the Reverb effect"},
    {4006, "use the Fade In effect"},
    {4007, "use the Fade Out effect"},
    {4008, "use the Envelope effect"},
    {4009, "make audio level consistent"},
    {4012, "adjust output volume based on input volume"},
    {4014, "change Pitch Speed Profile"},
    {4015, "change speed and/or pitch"},
    {4019, "reverse the current selection or the whole file"},
    {4020, "apply an effect from a VST plugin"},
    {4021, "apply an effect from a VST plugin"},
    {4023, "control the pan over time"},
    {4024, "automatically select and remove noise"},
    {4028, "use the Chain effect"},
    {4029, "reduce voice"},
    {4037, "add Chorus effect"},
    {4042, "use Voice Change effect"},
    {4043, "silence gaps with Noise Gates"},
    {4046, "remove noises from file"},
    {4052, "use Fade and Crossfade"},
    {4053, "use Basic effects"},
    {4054, "use Popular effects"},
    {4055, "use Professional effects"},
    {4061, "remove reverb"},
    {4442, "adjust the volume so that the loudest audio part matches a selected peak level"},
    {4802, "use these effects"},
    {4803, "use these effects"},
    // Tools
    {7001, "open the FFT dialog"},
    {7005, "open the TFFT dialog"},
    {7007, "create a surround sound mix"},
    {7011, "navigate speech"},
    {7012, "create ringtone"},
    {7013, "perform basic mp3 editing"},
    {7020, "extract vocals from audio clip"},
    {7025, "edit transcript"},
    {7029, "amplify vocals in clip"},
    {7030, "remove noise from vocals"},
    {7034, "separate voice and audio into separate files"},
    {7038, "separate drums and audio into separate files"},
    {10006, "find the loudest point of selected region"},
    {10007, "identify the best sample position of the repetitive beat pattern"},
    {10011, "detect the key"},
};

// Built once, on the first call, and never changed afterwards, so pointers into its strings stay
// valid.
const std::unordered_map<int32_t, std::string>& PromptTexts()
{
    static const std::unordered_map<int32_t, std::string> texts = [] {
        std::unordered_map<int32_t, std::string> m;
        // emplace keeps the first entry for a command; a second one with the same number would be
        // ignored without notice.
        for (const PromptEntry& e : kPrompts)
            m.emplace(e.command, std::string("Open an audio file to ") + e.doing);
        return m;
    }();
    return texts;
}

// The Open button stands on the first shown tab (index 1; the "File" tab
// before it is hidden), neither hidden nor pushed into the overflow menu: a
// callout pointing elsewhere would mislead.
bool OpenButtonShows(const LTabbedToolBarModel* bar)
{
    // The tab count is checked before tabs is indexed, and a missing model simply counts as not
    // showing.
    if (!bar || bar->TabCount() <= kFirstTab || bar->tabs[kFirstTab].IsHidden())
        return false;
    int tab = kFirstTab, index = 0;
    // FindButton writes the place it found into tab and index. A button found on another tab is
    // refused, because index would then refer to that tab's list and not to the one read below.
    if (!bar->FindButton(kOpenButton, &tab, &index) || tab != kFirstTab)
        return false;
    const LTabbedToolBarButton& button = bar->tabs[kFirstTab].buttons[size_t(index)];
    return !button.hidden && !button.overflow;
}

} // namespace

// The caller does not own the text and may keep the pointer. Command 112 gives "Open an audio file
// to scrub"; 9999 is not in the table and gives the general sentence.
const char* OpenFileFirstPromptText(int32_t command)
{
    const auto& texts = PromptTexts();
    const auto it = texts.find(command);
    return it == texts.end() ? kPleaseOpen : it->second.c_str();
}

bool ShowOpenFileFirstPrompt(MainDialog& dialog, int32_t command)
{
    // An active file settles the matter first, so neither the recorder nor the tool bar is
    // consulted then.
    if (dialog.creationFacet.HasActiveAudioFile())
        return false;
    // A take may run without an audio window; the command just stops.
    const int32_t recorder = dialog.RecorderState();
    // States 1 and 2 stop the command silently; any other state goes on to the callout.
    if (recorder == 1 || recorder == 2)
        return true;
    // Skipping the callout does not change the result: without an active file the caller is still
    // told to stop.
    if (OpenButtonShows(dialog.refreshFacet.toolBarModel.get()))
        dialog.ShowToolbarButtonCallout(kOpenButton, kFirstTab, OpenFileFirstPromptText(command));
    return true;
}
