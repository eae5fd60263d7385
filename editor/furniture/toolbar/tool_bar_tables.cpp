/*
 * Holds the constant data that the main window's tabbed tool bar is built from. Filling the bar
 * means walking the tab table until its zero row, following each tab's pointer to its button rows
 * for the stored count, and passing each row's kind to ToolBarKindToFlags to get the button flags.
 * The row arrays are private here and are reached through the tab table; the share menu and share
 * icons are separate tables. Nothing changes at run time, so no order of calls is needed. A
 * command may stand in several tabs with its texts and image written out again, so an edit to one
 * row often belongs in others too.
 */
#include "editor/furniture/toolbar/tool_bar_tables.h"

#include <iterator>

namespace {

// A row reads kind, command, image, long label, short label, tool tip, priority. The kind alone
// says what a row is: 1092 is a plain button (kind 0) although its three texts are null, so a null
// text does not mean a separator. Separators with command 0 cannot be told apart by command, but
// 1050, 1051 and 1056 can. Split appears as both 2151 and 2108, and Transcript Edit as 7025 and
// 7037, with equal texts and images, so look such rows up by command, not by label. Settings has
// priority 127, the largest int8_t value; the other rows have 0.
const ToolBarItemDescriptor kHomeRows[] = {
    {16, 13019, 2051, "Quick Start Wizard", "Quick Start Wizard", "Quick Start Wizards", 0},
    {3, 1001, 679, "+ New", "+ New", "Create a new file", 0},
    {3, 1002, 680, "Open", "Open", "Open an existing file", 0},
    {3, 1004, 681, "Save", "Save", "Save selected file", 0},
    {0, 1092, 2049, nullptr, nullptr, nullptr, 0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
    {3, 9401, 683, "Undo", "Undo", "Undo the previous change to this file", 0},
    {0, 9402, 684, "Redo", "Redo", "Redo the last undone change to this file", 0},
    {0, 2072, 779, "History", "History", "History Manager", 0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
    {0, 4610, 788, "Enhancer", "Enhancer", "Automatically enhance and clean up audio with AI", 0},
    {0, 7047, 692, "SFX Library", "SFX Library", "Download clips from the Orvo stock sound library", 0},
    {0, 7046, 693, "Music Library", "Music Library", "Download clips from the Orvo stock sound library", 0},
    {0, 4081, 740, "Remove Noise", "Remove Noise",
     "Open the noise removal wizard to remove the noises from your file in only a few clicks", 0},
    {0, 4061, 2060, "Dereverb", "Dereverb", "Remove reverb on the loaded audio file", 0},
    {0, 4075, 718, "Equalizer", "Equalizer", "Adjust the volume of specific ranges of sound frequency", 0},
    {0, 4021, 777, "VST", "VST", "Apply an effect from a VST plugin", 0},
    {0, 4005, 732, "Reverb", "Reverb", "Add Reverb Effect", 0},
    {16, 4802, 2139, "Mastering", "Mastering", "Enhance and clean up audio", 0},
    {0, 4017, 790, "Pitch Change", "Pitch Change", "Adjust the pitch of the file", 0},
    {0, 4029, 2100, "Reduce Voice", "Reduce Voice", "Use Vocal Reducer to reduce vocals in your audio.", 0},
    {0, 7025, 315, "Transcript Edit", "Transcript Edit",
     "Allows you to edit the clip based on the automatically generated transcript of the clip.", 0},
    {16, 4803, 2143, "Pass Filter", "Pass Filter", "High and Low Pass filters", 0},
    {3, 7001, 735, "FFT", "FFT",
     "Open the FFT dialog to analyze sound frequencies at the current point in the file", 0},
    {16, 2113, 725, "Speed", "Speed", "Change speed and/or pitch", 0},
    {0, 2016, 705, "Repeat Loop", "Repeat Loop", "Repeat the current selection a number of times", 0},
    {16, 2151, 710, "Split", "Split", "Split the file into two or more pieces", 0},
    {0, 7020, 2101, "Isolate Voice", "Isolate Voice", "Extract vocals from audio clip", 0},
    {0, 7012, 742, "Ringtone", "Ringtone", "Send the current selection to your phone to use as a ringtone.",
     0},
    {0, 4019, 722, "Reverse", "Reverse",
     "Reverse the current selection or the whole file, such that it plays backwards", 0},
    {16, 2107, 708, "Trim", "Trim", "Trim silence from the file", 0},
    {16, 2152, 728, "Effects", "Effects", "Effects", 0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
    {16, 2120, 709, "Join", "Join", "Join mono channels into stereo, or multiple files end-to-end.", 0},
    {0, kToolBarCmdCut, 685, "Cut", "Cut", "Remove selection and store it in the clipboard", 0},
    {0, 2004, 686, "Copy", "Copy", "Copy selection to the clipboard", 0},
    {3, 2005, 687, "Paste", "Paste", "Insert the contents into the current cursor position", 0},
    {16, 2108, 710, "Split", "Split", "Split the file into two or more pieces", 0},
    {0, 7037, 315, "Transcript Edit", "Transcript Edit",
     "Allows you to edit the clip based on the automatically generated transcript of the clip.", 0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
    {0, 1007, 688, "Load CD", "Load CD", "Load audio tracks from CD", 0},
    {0, 1008, 689, "Burn CD", "Burn CD", "Burn files to CD", 0},
    {6, 1050, 0, nullptr, nullptr, nullptr, 0},
    {0, 8001, 691, "Bookmark", "Bookmark", "Create a bookmark at the current cursor position", 0},
    {0, 7003, 690, "Batch", "Batch",
     "Open the batch converter, which allows you to automate transformations of many files at a time", 0},
    {6, 1051, 0, nullptr, nullptr, nullptr, 0},
    {16, 2116, 704, "Mix", "Mix", "Audio Mixing", 0},
    {16, 2106, 707, "Silence", "Silence", "Silence a region or insert silence", 0},
    {16, 2131, 781, "Volume", "Volume", "Volume", 0},
    {6, 1056, 0, nullptr, nullptr, nullptr, 0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
    {19, kToolBarCmdPref, 747, "Settings", "Settings", "Open Settings", 127},
};

// Split, Join, Trim, Silence, History, Repeat Loop and Reverse repeat command numbers from Home,
// so code that changes a button by its command has to visit both tabs. Lossless, Sample and
// Channels are kind 10, which becomes the check flag, because they stand for a mode that is on or
// off. Mix with File (2040) has image 704, the same as Home's Mix (2116), so an image number does
// not identify a button either.
const ToolBarItemDescriptor kEditRows[] = {
    {0, 2010, 700, "Delete", "Delete", "Delete the current selection", 0},
    {16, 2108, 710, "Split", "Split", "Split the file into two or more pieces", 0},
    {16, 2120, 709, "Join", "Join", "Join mono channels into stereo, or multiple files end-to-end.", 0},
    {16, 2107, 708, "Trim", "Trim", "Trim silence from the file", 0},
    {16, 2106, 707, "Silence", "Silence", "Silence a region or insert silence", 0},
    {16, 2114, 726, "Cleanup", "Cleanup",
     "Assorted tools for cleaning audio: Removal of noise, clicks, and pops, and volume adjustment", 0},
    {0, 2072, 779, "History", "History", "History Manager", 0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
    {0, 2008, 702, "Duplicate", "Duplicate", "Create a new file identical to this file", 0},
    {0, 2007, 703, "Copy/New", "Copy/New", "Copy the current selection into a new file", 0},
    {3, 2039, 701, "Paste Mix", "Paste Mix",
     "Paste the contents of the clipboard at the current location, mixing it with the existing audio", 0},
    {3, 2040, 704, "Mix with File", "Mix with File", "Mix another file into the current one", 0},
    {0, 2046, 744, "Redact", "Redact", "Replace profanity or classified information", 0},
    {16, 2130, 711, "Insert File", "Insert File", "Insert file at a specific position", 0},
    {0, 2016, 705, "Repeat Loop", "Repeat Loop", "Repeat the current selection a number of times", 0},
    {0, 4019, 722, "Reverse", "Reverse",
     "Reverse the current selection or the whole file, such that it plays backwards", 0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
    {10, 7013, 782, "Lossless", "Lossless", "Perform basic mp3 editing without re-encoding", 0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
    {0, 1018, 714, "Audio Tags", "Audio Tags", "Edit the audio file's metadata", 0},
    {10, 2024, 713, "Sample", "Sample", "Edit individual samples of the current file", 0},
    {10, 2047, 745, "Channels", "Channels", "Separate channel editing", 0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
    {16, 2109, 712, "Regions", "Regions", "Save and manipulate selections of audio as 'regions'", 0},
    {16, 2110, 691, "Bookmarks", "Bookmarks", "Save and manipulate points in the file as 'bookmarks'", 0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
};

// Equalizer is command 4003 here, while Home's button with the same label and image 718 is 4075.
// They are two commands, so the rows cannot be merged without changing what one of the tabs sends.
// Silence is the third copy of 2106, after Home and Edit.
const ToolBarItemDescriptor kLevelsRows[] = {
    {0, 4001, 715, "Amplify", "Amplify", "Adjust the volume of the current selection or the whole file", 0},
    {16, 4442, 716, "Normalize", "Normalize",
     "Adjust the volume such that the loudest part of your audio matches a selected peak level", 0},
    {0, 4012, 717, "Compress", "Compress",
     "An advanced tool for selectively adjusting the output volume based on the input volume", 0},
    {3, 4009, 783, "Auto Gain", "Auto Gain",
     "Make the audio level consistent throughout, similar to compression", 0},
    {0, 4003, 718, "Equalizer", "Equalizer", "Adjust the volume of specific ranges of sound frequency", 0},
    {3, 4052, 723, "Fade", "Fade", "Fade in, out, and crossfade", 0},
    {0, 4023, 720, "Stereo Pan", "Stereo Pan", "Control the pan from left to right over time", 0},
    {16, 2106, 707, "Silence", "Silence", "Silence a region or insert silence", 0},
};

// A command's label can depend on its tab. 4053 is "Basic" here and "Effects" in the Voice tab,
// and 4077 is "AI Effects" here and "AI Tools" in the Tools tab, so a new text set by command
// alone would overwrite both wordings. Enhancer, VST, Reverb, Speed and Reverse are also in Home,
// and Fade and Compress are also in Levels, with the same commands.
const ToolBarItemDescriptor kEffectsRows[] = {
    {16, 4053, 728, "Basic", "Basic", "Basic Effects", 0},
    {16, 4054, 729, "Popular", "Popular", "Popular Effects", 0},
    {16, 4055, 730, "Pro", "Pro", "Professional Effects", 0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
    {0, 4004, 731, "Echo", "Echo", "Add Echo Effect", 0},
    {0, 4005, 732, "Reverb", "Reverb", "Add Reverb Effect", 0},
    {0, 4008, 719, "Envelope", "Envelope", "Adjust the change in volume over time", 0},
    {0, 4028, 734, "Effect Chain", "Effect Chain", "Chain multiple effects together", 0},
    {0, 2068, 704, "BG Sound", "BG Sound",
     "Select a background sound to automatically mix with the current audio.", 0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
    {16, 2113, 725, "Speed", "Speed", "Change speed and/or pitch", 0},
    {16, 2115, 727, "Voice", "Voice", "Voice modification, reduction, and effects", 0},
    {16, 2114, 726, "Cleanup", "Cleanup",
     "Assorted tools for cleaning audio: Removal of noise, clicks, and pops, and volume adjustment", 0},
    {0, 4610, 788, "Enhancer", "Enhancer", "Automatically enhance and clean up audio with AI", 0},
    {0, 4021, 777, "VST", "VST", "Apply an effect from a VST plugin", 0},
    {0, 4020, 778, "Audio Units", "Audio Units", "Apply an effect from a AU plugin", 0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
    {3, 4052, 723, "Fade", "Fade", "Fade in, out, and crossfade", 0},
    {0, 4019, 722, "Reverse", "Reverse",
     "Reverse the current selection or the whole file, such that it plays backwards", 0},
    {0, 4012, 717, "Compress", "Compress",
     "An advanced tool for selectively adjusting the output volume based on the input volume", 0},
    {0, 7007, 741, "Surround", "Surround", "Use this tool to create a surround sound mix", 0},
    {16, 4077, 840, "AI Effects", "AI Effects", "Assorted AI Tools", 0},
};

// Levels and Countdown are kind 10 and get the check flag. Metronome is kind 3, a split button,
// and its flags hold no check bit. A change of kind here changes the button's flags, not just its
// look.
const ToolBarItemDescriptor kRecordRows[] = {
    {0, 3001, 752, "Record", "Record", "Start recording", 0},
    {0, 3026, 758, "Overdub", "Overdub", "Start overdub / mix recording", 0},
    {0, 3021, 760, "Activate", "Activate", "Activate recording by Voice", 0},
    {3, 3055, 762, "Punch", "Punch", "Seamlessly re-record a section of your audio", 0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
    {0, 3027, 757, "Listen", "Listen", "Listen while recording", 0},
    {10, 3022, 759, "Levels", "Levels", "Show levels on standby", 0},
    {10, 3031, 761, "Countdown", "Countdown", "Toggle Countdown timer on or off", 0},
    {3, 3028, 755, "Metronome", "Metronome", "Toggle metronome on or off", 0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
    {0, 3029, 754, "Rec Option", "Rec Option", "Change settings in recording option", 0},
};

// Two rows are labelled Navigate with the same image and tool tip: 7022, a split button, and 7011,
// a plain one. They are alternatives, and the tool bar setup chooses which stays, so both must
// remain in the table. Fix Noise (4046) has the image and tool tip of Home's Remove Noise (4081)
// but another command. In the same way SFX Library is 7006 here and 7047 in Home, and Music
// Library is 7045 here and 7046 in Home.
const ToolBarItemDescriptor kToolsRows[] = {
    {0, 7025, 315, "Transcript Edit", "Transcript Edit",
     "Allows you to edit the clip based on the automatically generated transcript of the clip.", 0},
    {0, 7003, 690, "Batch", "Batch",
     "Open the batch converter, which allows you to automate transformations of many files at a time", 0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
    {16, 2109, 712, "Regions", "Regions", "Save and manipulate selections of audio as 'regions'", 0},
    {16, 2110, 691, "Bookmarks", "Bookmarks", "Save and manipulate points in the file as 'bookmarks'", 0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
    {0, 7012, 742, "Ringtone", "Ringtone", "Send the current selection to your phone to use as a ringtone.",
     0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
    {0, 4046, 740, "Fix Noise", "Fix Noise",
     "Open the noise removal wizard to remove the noises from your file in only a few clicks", 0},
    {0, 4029, 2100, "Reduce Voice", "Reduce Voice", "Use Vocal Reducer to reduce vocals in your audio.", 0},
    {0, 7020, 2101, "Isolate Voice", "Isolate Voice", "Extract vocals from audio clip", 0},
    {0, 7029, 2102, "Amplify Vocals", "Amplify Vocals", "Amplify vocals from audio clip", 0},
    {0, 7030, 2138, "Noise Cleanup", "Noise Cleanup", "Removes noise from audio clip using AI", 0},
    {16, 4077, 840, "AI Tools", "AI Tools", "Assorted AI Tools", 0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
    {0, 10006, 743, "Peak Finder", "Peak Finder", "Peak Finder", 0},
    {0, 10011, 780, "Detect Key", "Detect Key", "Detect and change the key of the audio.", 0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
    {3, 7001, 735, "FFT", "FFT",
     "Open the FFT dialog to analyze sound frequencies at the current point in the file", 0},
    {3, 7005, 736, "TFFT", "TFFT", "Open the TFFT dialog to analyze sound frequencies over a period of time",
     0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
    {0, 7006, 692, "SFX Library", "SFX Library", "Download clips from the Orvo stock sound library", 0},
    {0, 7045, 693, "Music Library", "Music Library", "Download clips from the Orvo stock sound library", 0},
    {0, 7004, 738, "Text > Speech", "Text > Speech", "Create a new audio file using text to speech", 0},
    {3, 7022, 739, "Navigate", "Navigate", "Navigate speech from the recognised text", 0},
    {0, 7011, 739, "Navigate", "Navigate", "Navigate speech from the recognised text", 0},
    {0, 7007, 741, "Surround", "Surround", "Use this tool to create a surround sound mix", 0},
    {0, 7024, 2135, "Playlist", "Playlist",
     "Use this tool to create a playlist file with currently opened files", 0},
    {0, 7026, 2136, "Make Tone", "Make Tone", "Use this tool to generate tone based audio", 0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
    {19, kToolBarCmdPref, 747, "Settings", "Settings", "View settings", 127},
};

// The Navigate pair 7022 and 7011 stands here too, as in Tools and Analysis, so a rule that drops
// one of them has to reach all three tabs. The four vocal rows from Reduce Voice to Noise Cleanup
// repeat the Tools rows number for number.
const ToolBarItemDescriptor kVoiceRows[] = {
    {0, 7004, 738, "Text > Speech", "Text > Speech", "Create a new audio file using text to speech", 0},
    {3, 7022, 739, "Navigate", "Navigate", "Navigate speech from the recognised text", 0},
    {0, 7011, 739, "Navigate", "Navigate", "Navigate speech from the recognised text", 0},
    {0, 7025, 315, "Transcript Edit", "Transcript Edit",
     "Allows you to edit the clip based on the automatically generated transcript of the clip.", 0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
    {16, 2141, 768, "Pitch", "Pitch", "Adjust the pitch of the file", 0},
    {0, 4029, 2100, "Reduce Voice", "Reduce Voice", "Use Vocal Reducer to reduce vocals in your audio.", 0},
    {0, 7020, 2101, "Isolate Voice", "Isolate Voice", "Extract vocals from audio clip", 0},
    {0, 7029, 2102, "Amplify Vocals", "Amplify Vocals", "Amplify vocals from audio clip", 0},
    {0, 7030, 2138, "Noise Cleanup", "Noise Cleanup", "Removes noise from audio clip using AI", 0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
    {16, 4053, 728, "Effects", "Effects", "Basic Effects", 0},
    {16, 2113, 725, "Speed", "Speed", "Change speed and/or pitch", 0},
};

// Peak Finder, Detect Key, FFT and TFFT are the same commands as in Tools; Detect Beat (10007) and
// Spectrum (5027) are found in this tab alone. The Navigate pair has a separator on both sides, so
// the group still holds one button after either of the two is removed.
const ToolBarItemDescriptor kAnalysisRows[] = {
    {0, 10006, 743, "Peak Finder", "Peak Finder", "Peak Finder", 0},
    {0, 10007, 787, "Detect Beat", "Detect Beat", "Automatic Beat Detection", 0},
    {0, 10011, 780, "Detect Key", "Detect Key", "Detect and change the key of the audio.", 0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
    {3, 7001, 735, "FFT", "FFT",
     "Open the FFT dialog to analyze sound frequencies at the current point in the file", 0},
    {3, 7005, 736, "TFFT", "TFFT", "Open the TFFT dialog to analyze sound frequencies over a period of time",
     0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
    {3, 7022, 739, "Navigate", "Navigate", "Navigate speech from the recognised text", 0},
    {0, 7011, 739, "Navigate", "Navigate", "Navigate speech from the recognised text", 0},
    {6, 0, 0, nullptr, nullptr, nullptr, 0},
    {10, 5027, 786, "Spectrum", "Spectrum", "Show Spectrum Analyzer Display", 0},
};

// Tutorials (13005) shares image 2049 with Home's row 1092 but is a separate command. Wizard
// repeats Home's 13019 under a shorter label. The Help row uses a four-character code as its
// command, a value far above the plain numbers in these tables, whose largest is 13019, so the two
// sorts cannot collide.
const ToolBarItemDescriptor kHelpRows[] = {
    {0, kToolBarCmdHelp, 769, "Help", "Help", "Open Help Manual", 0},
    {0, 9014, 770, "Forum", "Forum", "Klangor Community Forum", 0},
    {0, 13005, 2049, "Tutorials", "Tutorials", "Watch Video Tutorials", 0},
    {0, 9006, 771, "Support", "Support", "Technical Support Page", 0},
    {0, 9016, 773, "FAQ", "FAQ", "Frequently Asked Questions", 0},
    {16, 13019, 2051, "Wizard", "Wizard", "Walk through a process with a Quick Start Wizard", 0},
    {0, 2160, 776, "Report Bug", "Report Bug", "Submit a Bug Report", 0},
};

} // namespace

// The extern declaration in the header gives this const array external linkage; without that
// include it would be local to this file. std::size takes each count from the array itself, so
// adding a button needs no second edit, but the arrays must be defined above this point. A tenth
// tab needs kToolBarTableTabCount raised to 10, or the initializer has one row too many and does
// not compile. The zero row must stay last for readers that stop at a null name instead of
// counting.
const ToolBarTabDescriptor kToolBarTabTable[kToolBarTableTabCount + 1] = {
    {2101, "Home", kHomeRows, uint32_t(std::size(kHomeRows))},
    {2102, "Edit", kEditRows, uint32_t(std::size(kEditRows))},
    {2126, "Levels", kLevelsRows, uint32_t(std::size(kLevelsRows))},
    {2103, "Effects", kEffectsRows, uint32_t(std::size(kEffectsRows))},
    {2136, "Record", kRecordRows, uint32_t(std::size(kRecordRows))},
    {2104, "Tools", kToolsRows, uint32_t(std::size(kToolsRows))},
    {2138, "Voice", kVoiceRows, uint32_t(std::size(kVoiceRows))},
    {2148, "Analysis", kAnalysisRows, uint32_t(std::size(kAnalysisRows))},
    {2149, "Help", kHelpRows, uint32_t(std::size(kHelpRows))},
    {0, nullptr, nullptr, 0},
};
// Turns a row's kind into the bits of ToolBarButtonFlags. The result is a full replacement, not an
// addition to kToolBarCommand: a split button gets 8, not 9, so a test for the command bit finds
// plain buttons only. The rows above use kinds 0, 3, 6, 10, 16 and 19.
uint32_t ToolBarKindToFlags(uint8_t kind)
{
    switch (kind) {
    case 3:
    case 11:
        return kToolBarSplit;
    // A spacer and a separator have different bits, 64 and 32, so code that skips non-buttons has
    // to test for both.
    case 5:
        return kToolBarSpacer;
    case 6:
        return kToolBarSeparator;
    case 7:
    case 14:
        // A radio button carries the check bit as well, giving 2 + 4 = 6. Code that asks "can this
        // be checked" therefore needs to test the check bit alone, and code that wants a plain
        // check button must also see that the radio bit is clear.
        return kToolBarCheck | kToolBarRadio;
    case 8:
        // 2 + 4 + 8 = 14: a radio button with a split menu part.
        return kToolBarCheck | kToolBarRadio | kToolBarSplit;
    case 9:
        // 2 + 4 + 16 = 22. It differs from kind 8 by having the drop-down bit in place of the
        // split bit.
        return kToolBarCheck | kToolBarRadio | kToolBarDropDown;
    case 10:
    case 15:
        return kToolBarCheck;
    case 16:
        return kToolBarDropDown;
    case 17:
        // 2 + 8 = 10: checkable and split, without the radio bit of kind 8.
        return kToolBarCheck | kToolBarSplit;
    case 18:
        return kToolBarCheck | kToolBarDropDown;
    default:
        // Kinds without a case of their own end here, among them 0, used by most plain buttons,
        // and 19, used by Settings. An unknown kind therefore becomes a clickable command button
        // instead of failing, so a new kind with other behaviour needs its own case.
        return kToolBarCommand;
    }
}

// The command alone does not tell how to treat a row: the title and the end row both have -1, and
// a loop that stops at the first -1 would stop at the title. The end is -1 together with a null
// text. The header declares the array without a size, so other files cannot count its rows and
// depend on that end row. An image of 0 stands in rows without a picture, such as 9301 and 9302.
const ToolBarShareMenuRow kToolBarShareMenu[] = {
    {-1, "Share Options", 0},
    {9320, "Like Orvo Software on Facebook", 370},
    {0, nullptr, 0},
    {9310, "Share Klangor on Facebook", 369},
    {9311, "Share Klangor on Twitter", 371},
    {9316, "Share Klangor on LinkedIn", 372},
    {0, nullptr, 0},
    {9301, "Hide share icons", 0},
    {9302, "Show share icons", 0},
    {-1, nullptr, 0},
};

// These are the four share commands of the menu in reverse order, from 9316 back to 9320, with the
// same images and texts. A changed command, image or wording has to be made in both tables. Unlike
// the menu, this table has a fixed size of 4 and no end row.
const ToolBarShareItem kToolBarShareItems[4] = {
    {9316, 372, "Share Klangor on LinkedIn"},
    {9311, 371, "Share Klangor on Twitter"},
    {9310, 369, "Share Klangor on Facebook"},
    {9320, 370, "Like Orvo Software on Facebook"},
};
