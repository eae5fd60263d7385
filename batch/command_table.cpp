#include "batch/command_table.h"

#include "core/settings/feature_flags.h"
#include "editor/furniture/menus/keys_page.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/dialog.h"

#include <cstdio>
#include <cstring>

// Row order matters: an id lookup takes the first row with the id.
const CommandTableRow CommandTable[kCommandTableCount] = {
    {1001, "Create new file (new tab)", 0},
    {1054, "Create new file (new window", 0},
    {1002, "Open file", 0},
    {1004, "Save selected file", 0},
    {1005, "Save file as", 0},
    {1006, "Save All Files", 0},
    {1003, "Close file", 0},
    {6022, "Close tabbed file window", 0},
    {1886545254 /* 'pref' */, "View settings", 0},
    {1015, "Convert Sample Rate", 0},
    {1016, "Convert to Mono", 0},
    {1017, "Convert to Stereo", 0},
    {1022, "Convert to 5.1", 0},
    {3001, "Record", 1},
    {3021, "Record with Voice Activation", 1},
    {3022, "Record with Standby / Levels", 1},
    {3026, "Overdub / Mix Recording", 1},
    {3055, "Punch", 1},
    {3002, "Play", 1},
    {3002, "Play/Pause", 1},
    {3003, "Play Slow Speed", 1},
    {3004, "Play Normal Speed", 1},
    {3005, "Play Fast Speed", 1},
    {119, "Play Repeat", 1},
    {3020, "Play Again", 1},
    {112, "Scrub OR Pause/Resume Recording", 1},
    {3042, "Play Recording", 1},
    {3043, "Play Recording (Fast)", 1},
    {3039, "Record Over", 1},
    {3040, "Record Continue", 1},
    {3006, "Stop", 1},
    {3007, "Home", 2},
    {3012, "End", 2},
    {3010, "Page Forward", 2},
    {3011, "Page Up", 2},
    {3018, "Next Cutpoint", 2},
    {3019, "Previous Cutpoint", 2},
    {3014, "Inch Forward", 2},
    {3015, "Inch Back", 2},
    {3016, "Fine Forward", 2},
    {3017, "Fine Back", 2},
    {9403, "Select All", 2},
    {2011, "Clear Selection", 2},
    {2014, "Select Specified Time", 2},
    {2048, "Jump to Location", 2},
    {10006, "Find and Select Peak Sample", 2},
    {2012, "Select to Start", 2},
    {2013, "Select to End", 2},
    {2033, "Mark First Position", 2},
    {2034, "Mark Second Position", 2},
    {2035, "Recall Mark Selection", 2},
    {3008, "Go to Start of Selection", 2},
    {3009, "Go to End of Selection", 2},
    {9401, "Undo", 3},
    {9402, "Redo", 3},
    {1668641824 /* 'cut ' */, "Cut", 3},
    {2004, "Copy", 3},
    {2005, "Paste", 3},
    {2043, "Paste Cycle", 3},
    {2009, "Paste Mix", 3},
    {2010, "Delete", 3},
    {2021, "Split at Cursor", 3},
    {2041, "Batch Join", 3},
    {2008, "Duplicate", 3},
    {2007, "Copy to New", 3},
    {2046, "Redact/Beep", 3},
    {2016, "Repeat Loop", 3},
    {2025, "Silence Selected Region", 3},
    {2024, "Sample Editing Mode", 3},
    {2037, "Trim Silences", 3},
    {2018, "Trim Start (delete everything before the selection)", 3},
    {2019, "Trim End (delete everything after the selection)", 3},
    {2022, "Split at Silences", 3},
    {2052, "Split automatically based on the audio signal", 3},
    {2023, "Split at Bookmarks", 3},
    {2038, "Split into component channels", 3},
    {2050, "Split into Equal Parts", 3},
    {2051, "Split at fixed intervals", 3},
    {2020, "Auto Trim Start and End", 3},
    {2055, "Auto Trim Start", 3},
    {2056, "Auto Trim End", 3},
    {2017, "Trim (delete all but the current selection)", 3},
    {2027, "Insert Silence at the Start", 3},
    {2028, "Insert Silence at Current Position", 3},
    {2029, "Insert Silence at the End", 3},
    {2030, "Insert File at Beginning", 3},
    {2031, "Insert File at Current Position", 3},
    {2032, "Insert File at the End", 3},
    {2014, "Select Specified Time", 3},
    {2010, "Delete", 3},
    {2026, "Save Selected Region As...", 3},
    {7011, "Speech to text", 3},
    {5005, "Zoom In", 4},
    {5006, "Zoom Out", 4},
    {5008, "Zoom Full", 4},
    {5007, "Zoom To Selection", 4},
    {5009, "Vertical Zoom In ", 4},
    {5010, "Vertical Zoom Out", 4},
    {5011, "Vertical Zoom Default", 4},
    {8001, "Set new bookmark...", 5},
    {8003, "Open Bookmark List", 5},
    {8004, "Add new region...", 5},
    {8000, "Open regions list", 5},
    {3024, "Go to Next Bookmark", 5},
    {3025, "Go to Previous Bookmark", 5},
    {8016, "Delete all regions", 5},
    {8018, "Export all regions to folder...", 5},
    {8005, "Assemble all regions...", 5},
    {8003, "Open bookmarks list", 5},
    {8009, "Delete all bookmarks", 5},
    {8047, "Quick Bookmark", 5},
    {4052, "Fade Auto", 6},
    {4006, "Fade In", 6},
    {4007, "Fade Out", 6},
    {4051, "Fade In and Trim", 6},
    {4013, "Fade Out and Trim", 6},
    {4022, "Crossfade Selection", 6},
    {4050, "Crossfade to Other Clip", 6},
    {4056, "Crossfade Loop", 6},
    {4001, "Amplify", 7},
    {4002, "Normalize", 7},
    {4619, "One Click Master", 7},
    {4011, "High-Pass Filter", 7},
    {4045, "Low-Pass Filter", 7},
    {4003, "Equalizer", 7},
    {4004, "Echo", 7},
    {4005, "Reverb", 7},
    {4031, "Phaser", 7},
    {4032, "Flanger", 7},
    {4034, "Tremolo", 7},
    {4033, "Vibrato", 7},
    {4035, "Doppler", 7},
    {4036, "Wah-Wah", 7},
    {4037, "Chorus", 7},
    {4038, "Distortion", 7},
    {4039, "AM Radio Effect", 7},
    {4040, "Telephone effect", 7},
    {4008, "Envelope", 7},
    {4009, "Automatic Gain Control", 7},
    {4019, "Reverse", 7},
    {4022, "Crossfade Selection", 7},
    {4010, "Multi-band noise reduction", 7},
    {4024, "Noise Reduction (Auto Spectral Subtraction)", 7},
    {4043, "Noise gate...", 7},
    {4026, "Grab noise sample from selected area for spectral subtraction", 7},
    {4027, "Manual Spectral Subtraction", 7},
    {7009, "Auto Click/Pop Removal", 8},
    {7010, "Parametric Click/Pop Removal...", 8},
    {4015, "Speed and Pitch Change", 7},
    {4016, "Speed Change", 7},
    {4017, "Pitch Change", 7},
    {4012, "Dynamic Range Compressor", 7},
    {4018, "DC Offset Correction", 7},
    {4450, "Remove Clipping", 7},
    {4023, "Stereo Pan", 7},
    {4057, "Channel Swap", 7},
    {4058, "L/R Channel Phase Inversion", 7},
    {4029, "Reduce Vocals", 7},
    {7020, "Isolate Vocals", 7},
    {7029, "Amplify Vocals", 7},
    {4042, "Voice Change", 7},
    {4028, "Effect Chain", 7},
    {4021, "VST", 7},
    {2044, "Mix with File", 3},
    {2033, "Mark First Position", 3},
    {2034, "Mark Second Position", 3},
    {2035, "Recall Mark Selection", 3},
    {7001, "FFT", 8},
    {7005, "TFFT", 8},
    {10006, "Peak Finder", 8},
    {7003, "Batch edit many files", 8},
    {7007, "Surround Sound", 8},
    {7004, "Text to Speech", 8},
    {5004, "Auto Arrange Windows (Toggle)", 3},
    {5015, "Display Decibel Markers (Toggle)", 3},
    {5016, "Beat Markers", 3},
    {7014, "Convert Files", 3},
    {1634233456 /* 'ahlp' */, "Help Contents", 9},
};

const BatchCommandRow BatchCommandTable[kBatchCommandTableCount] = {
    {2011, "Clear Selection", false},
    {2020, "Auto Trim Start and End", false},
    {2055, "Auto Trim Start", false},
    {2056, "Auto Trim End", false},
    {2017, "Trim (delete all but the current selection)", false},
    {2018, "Trim Start (delete everything before the selection)", false},
    {2019, "Trim End (delete everything after the selection)", false},
    {2037, "Trim Silences", false},
    {2027, "Insert Silence at the Start", false},
    {2029, "Insert Silence at the End", false},
    {2028, "Insert Silence at Current Position", false},
    {2025, "Silence Selected Region", false},
    {2014, "Select Specified Time", true},
    {9403, "Select All", false},
    {2011, "Clear Selection", false},
    {2016, "Repeat Loop", false},
    {2010, "Delete", false},
    {4001, "Amplify", true},
    {4002, "Normalize", false},
    {4011, "High-Pass Filter", false},
    {4045, "Low-Pass Filter", false},
    {4003, "Equalizer", false},
    {4004, "Echo", false},
    {4005, "Reverb", false},
    {4031, "Phaser", false},
    {4032, "Flanger", false},
    {4039, "AM Radio Effect", false},
    {4040, "Telephone Effect", false},
    {4037, "Chorus", false},
    {4038, "Distortion", false},
    {4033, "Vibrato", false},
    {4034, "Tremolo", false},
    {4035, "Doppler", false},
    {4036, "Wah-Wah", false},
    {4019, "Reverse", false},
    {4009, "Automatic Gain Control", false},
    {7009, "Auto Click/Pop Removal", false},
    {4010, "Multi-band noise reduction", false},
    {4024, "Noise Reduction (Auto Spectral Subtraction)", false},
    {4043, "Noise Gate", false},
    {4027, "Manual Spectral Subtraction", false},
    {4015, "Speed and Pitch Change", false},
    {4016, "Speed Change", false},
    {4017, "Pitch Change", false},
    {4012, "Dynamic Range Compressor", false},
    {4018, "DC Offset Correction", false},
    {4021, "VST", true},
    {4023, "Stereo Pan", true},
    {4057, "Channel Swap", false},
    {4058, "L/R Channel Phase Inversion", false},
    {4008, "Envelope", true},
    {4006, "Fade In", true},
    {4007, "Fade Out", true},
    {4051, "Fade In and Trim", true},
    {4013, "Fade Out and Trim", true},
    {4022, "Crossfade Selection", true},
    {4042, "Voice Change", false},
    {4029, "Reduce Vocals", false},
    {1015, "Convert Sample Rate", false},
    {1016, "Convert to Mono", false},
    {1017, "Convert to Stereo", false},
    {2044, "Mix with File", true},
    {2030, "Insert File at Beginning", true},
    {2032, "Insert File at the End", true},
    {2031, "Insert File at Current Position", true},
    {7014, "Convert Files", false},
    {2052, "Split automatically based on the audio signal", true},
    {2022, "Split at Silences", true},
    {2023, "Split at Bookmarks", true},
    {2050, "Split into Equal Parts", true},
};

const uint32_t BatchPickerCommands[kBatchPickerCommandCount] = {
    7014, 1015, 1016, 1017, 7015, 2014, 9403, 2011, 7015, 2044, 2030, 2032, 2031, 7015, 2020, 2055,
    2056, 2037, 2017, 2018, 2019, 7015, 2027, 2029, 2028, 2025, 7015, 4001, 4002, 4011, 4045, 4003,
    4012, 4009, 7015, 4004, 4005, 4031, 4032, 4039, 4037, 4038, 4033, 4034, 4035, 4036, 4029, 4040,
    4019, 7015, 7009, 4010, 4024, 4043, 4027, 7015, 4015, 4016, 4017, 4042, 7015, 4023, 4057, 4058,
    4008, 4006, 4007, 4051, 4013, 4022, 7015, 2016, 2010, 4018, 4021, 7015, 2052, 2022, 2023, 2050,
};

const char kCommandSeparatorText[] =
    "------------------------------------------------------------------------";
static_assert(sizeof kCommandSeparatorText == 73);

namespace {

constexpr uint32_t kRemoveClippingId = 4450;
constexpr uint32_t kOneClickMasterId = 4619;
constexpr uint32_t kSplitAutomaticallyId = 2052;
constexpr int32_t kPickerDoubleClick = 102;

// -1 not drawn yet, else 0 or 1.
int gSplitBatchVariant = -1;

bool AsciiEqualNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}

const CommandTableRow* FindCommandRow(uint32_t command)
{
    for (const CommandTableRow& row : CommandTable)
        if (row.command == command)
            return &row;
    return nullptr;
}

bool IsSplitGroupCommand(uint32_t command)
{
    return command == 2022 || command == 2023 || command == 2050;
}

const LVColDynamicGlobal kPickerColumns[] = {
    {"", 20, 0, true},
    {nullptr, 0, 0, false},
};

} // namespace

char* GetCommandName(uint32_t command, char name[260])
{
    const CommandTableRow* row = FindCommandRow(command);
    snprintf(name, 260, "%s", row ? row->name : "");
    return name;
}

std::string GetCommandName(uint32_t command)
{
    const CommandTableRow* row = FindCommandRow(command);
    return row ? row->name : "";
}

uint32_t CommandIdFromName(const char* text)
{
    if (!text)
        return 0;
    for (const CommandTableRow& row : CommandTable)
        if (AsciiEqualNoCase(row.name, text))
            return uint32_t(row.command);
    return 0;
}

int32_t GetCommandCategory(uint32_t command)
{
    const CommandTableRow* row = FindCommandRow(command);
    return row ? row->category : -1;
}

const char* GetCommandCategoryName(int32_t category)
{
    // The Keys page heads its rows with the same names.
    return ShortcutCategoryName(category);
}

const BatchCommandRow* FindBatchCommand(uint32_t command)
{
    for (const BatchCommandRow& row : BatchCommandTable)
        if (row.command == command)
            return &row;
    return nullptr;
}

bool IsSelectionCommand(uint32_t command)
{
    return command == 2010 || command == 2017 || command == 2018 || command == 2019 || command == 2025;
}

bool IsCursorCommand(uint32_t command)
{
    return command == 2028 || command == 2031;
}

bool IsSplitBatchVariantOn()
{
    if (gSplitBatchVariant < 0)
        gSplitBatchVariant = ChooseFeatureVariant("KLANGORSplitbatchon", "KLANGORSplitbatchoff") ? 1 : 0;
    return gSplitBatchVariant == 1;
}

void ResetSplitBatchVariantForTesting()
{
    gSplitBatchVariant = -1;
}

std::vector<std::string> CommandPickerRows(const uint32_t* ids, size_t count)
{
    std::vector<std::string> rows;
    if (!ids)
        return rows;
    const bool split = IsSplitBatchVariantOn();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t id = ids[i];
        if (id == kRemoveClippingId && !IsFeatureVariantOn("ED7d"))
            continue;
        if (id == kOneClickMasterId &&
            !ChooseFeatureVariant("KLANGOROneclickmasteron", "KLANGOROneclickmasteroff"))
            continue;
        if (!split) {
            if (IsSplitGroupCommand(id))
                continue;
            if (id == kSplitAutomaticallyId) {
                // The separator that opens the split group goes with it.
                if (!rows.empty())
                    rows.pop_back();
                continue;
            }
        }
        if (id == kCommandSeparatorId) {
            rows.push_back(kCommandSeparatorText);
            continue;
        }
        std::string name = GetCommandName(id);
        if (!name.empty())
            rows.push_back(std::move(name));
    }
    return rows;
}

// ---- the picker

CommandPickerDialog::CommandPickerDialog(std::vector<uint32_t>* out, const uint32_t* ids, size_t count)
    : out(out), ids(ids), count(count)
{
}

LDialogGenData CommandPickerDialog::Record()
{
    LDialogGenData record;
    SetDialogGenData(&record, 480, 307, "Add Commands", true, BuildControls);
    return record;
}

void CommandPickerDialog::BuildControls(LWindow* w, int x, int y, bool buttons)
{
    if (!w)
        return;
    ApplyDarkTheme(w);
    LTextStatic::CreateAt(w, kPickerTextId, "Select one or more commands to add:", LTextStaticStyle{}, x + 18,
                          y + 14, 444, 21);
    LListFlags flags;
    LListView::CreateAt(w, kPickerListId, flags, kPickerColumns, nullptr, x + 18, y + 40, 444, 204);
    LSeparator::CreateAt(w, kPickerSeparatorId, x + 18, y + 254, 444);
    if (!buttons)
        return;
    LButton::CreatePushButtonAt(w, kCmdOK, "OK", x + 362, y + 270, 100, 21);
    LButton::CreatePushButtonAt(w, kCmdCancel, "Cancel", x + 248, y + 270, 100, 21);
    if (w->view) {
        LButton::SetCancelKey(w->view.get());
        LButton::SetDefaultKey(w->view.get(), kCmdOK);
    }
}

void CommandPickerDialog::Create()
{
    if (!view)
        return;
    for (const std::string& text : CommandPickerRows(ids, count))
        LListView::AddRow(this, kPickerListId, text.c_str(), nullptr);
    LListView::AdjustColumns(view.get(), kPickerListId, kPickerColumns);
    LListView::EndUpdates(this, kPickerListId);
    LListView::SetDoubleClickCommand(this, kPickerListId, kPickerDoubleClick);
}

void CommandPickerDialog::OnDestroy()
{
    if (view)
        LListView::DetachManager(view.get(), kPickerListId);
    LLayoutWindow::OnDestroy();
}

bool CommandPickerDialog::OnOK()
{
    if (!view || !out)
        return false;
    size_t appended = 0;
    LListViewSelectionIterator it(view.get(), kPickerListId);
    for (size_t i = 0; it.selected && i < it.selected->size(); ++i) {
        it.position = int32_t(i);
        const int32_t row = it.Row();
        if (row < 0)
            continue;
        char text[260] = "";
        LListView::GetItemText(view.get(), kPickerListId, row, text);
        out->push_back(CommandIdFromName(text));
        ++appended;
    }
    it.position = -1;
    return appended > 0;
}

void CommandPickerDialog::OnCommand(int command, int extraDetail)
{
    if (command == kPickerDoubleClick) {
        PostCommand(kCmdOK, this);
        return;
    }
    LLayoutWindow::OnCommand(command, extraDetail);
}

void CommandPickerDialog::ShowHelp()
{
    OpenHelpTopic("macroskeys");
}

bool RunCommandPicker(platform::View* owner, const uint32_t* ids, size_t count, std::vector<uint32_t>* out)
{
    CommandPickerDialog dialog(out, ids, count);
    return dialog.RunDialog(owner, CommandPickerDialog::Record());
}
