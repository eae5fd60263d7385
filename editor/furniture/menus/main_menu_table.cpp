/*
 * Builds the main menu as one flat list of entries in the order they are shown.
 * FillMainMenuDescription runs one function per menu or pair of menus, and these write through a
 * shared Writer into LMenuDescription::Append. Nesting is expressed by marker entries alone:
 * command -1 with a title opens a menu, -1 without a title closes the innermost one, and 0 without
 * a title is a separator. Each function must therefore close what it opens, or the menus after it
 * end up inside the wrong parent. The flags add, drop or retitle entries, so positions in the list
 * are not fixed.
 */
#include "editor/furniture/menus/main_menu_table.h"

namespace {

// Packs four characters into a command id, first character in the top byte: "cut " gives
// 0x63757420. The array parameter of five counts the terminator, so a literal of another length
// does not compile. The casts through uint8_t keep a signed char from smearing its sign over the
// higher bytes. ASCII text gives a positive id, which cannot collide with the markers 0 and -1.
constexpr int32_t FourCC(const char (&t)[5])
{
    return int32_t(uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 |
                   uint32_t(uint8_t(t[2])) << 8 | uint32_t(uint8_t(t[3])));
}

// Appends records and remembers whether any was refused.
class Writer
{
public:
    explicit Writer(LMenuDescription* list) : list_(list) {}
    // Append stands left of && so that it runs for each entry even after a refusal; ok_ once false
    // stays false. Callers can thus write a whole menu without checking and ask Ok() at the end.
    void Item(int32_t command, const char* title) { ok_ = list_->Append(command, title) && ok_; }
    void Open(const char* title) { Item(-1, title); }
    // Only the null title tells a close from an open, since both carry -1. An Open with a null
    // title would be read as a Close.
    void Close() { Item(-1, nullptr); }
    void Separator() { Item(0, nullptr); }
    bool Ok() const { return ok_; }

private:
    LMenuDescription* list_;
    bool ok_ = true;
};

void FileMenu(Writer& w)
{
    w.Open("File");
    w.Item(1001, "&New File...");
    w.Item(1054, "New File in New Window...");
    w.Item(1002, "&Open File...");
    w.Item(1023, "Open File in New Window...");
    w.Item(1004, "&Save File");
    w.Item(1005, "Save File &As...");
    w.Item(1006, "Save All Files");
    w.Item(1029, "Preview Waveform from Previous Save");
    w.Item(1003, "Close File");
    w.Item(1034, "Close All");
    w.Separator();
    w.Item(1011, "Open Project...");
    w.Item(1012, "Close Project");
    w.Item(1013, "Save Project");
    w.Item(1014, "Save Project As...");
    w.Separator();
    w.Item(7006, "Download From Sound Library...");
    w.Item(1026, "Download File from Cloud Service...");
    w.Item(1025, "Upload File to Cloud Service...");
    w.Item(1010, "Send File...");
    w.Separator();
    w.Item(1007, "&Load Audio CD Track(s)...");
    w.Open("Copy All Open File(s) to CD...");
    w.Item(1008, "Audio");
    w.Item(1009, "Data");
    w.Close();
    w.Separator();
    w.Open("Launch");
    // The launch entries come from kRelatedProgramItems, so a program added there appears here
    // without another edit. With seven programs the submenu takes nine entries, counting its open
    // and close markers.
    for (const RelatedProgramItem& p : kRelatedProgramItems)
        w.Item(p.command, p.title);
    w.Close();
    w.Separator();
    w.Item(9049, "More Recent Files");
    w.Separator();
    w.Close();
}

// Submenus here go down to three levels, and the indentation does not show it. When moving lines,
// count Open against Close: a flagged item may come and go freely because it is a single entry,
// but a marker must move together with its partner.
void EditMenu(Writer& w, const MainMenuFlags& f)
{
    w.Open("Edit");
    w.Item(9401, "Undo");
    w.Item(9402, "Redo");
    w.Item(2072, "History Manager");
    w.Separator();
    // The trailing space is part of the id: the code needs exactly four characters.
    w.Item(FourCC("cut "), "Cut");
    w.Open("Copy");
    w.Item(2004, "Copy");
    w.Item(2007, "Copy To &New");
    w.Close();
    w.Item(2008, "Duplicate");
    w.Open("Paste");
    w.Item(2005, "Paste");
    w.Item(2043, "Paste Cycle");
    // Opened while "Paste" is still open, so it nests as Edit, Paste, Paste Mix. The next Close
    // ends only Paste Mix, which leaves "Paste to New" in the Paste submenu.
    w.Open("Paste Mix");
    w.Item(2009, "Paste Mi&x Direct");
    w.Item(2066, "Paste Background Music");
    w.Close();
    w.Item(2053, "Paste to New");
    w.Close();
    w.Item(2010, "Delete");
    w.Separator();
    w.Open("Select");
    w.Item(9403, "Select All");
    w.Item(2011, "&Select None");
    w.Item(2012, "Select To Start");
    w.Item(2013, "Select To End");
    w.Item(2014, "Select Specified Time...");
    w.Close();
    w.Item(2048, "Jump to Location...");
    w.Separator();
    w.Open("Open in Tracklane");
    w.Item(6014, "Open Current File in Tracklane");
    w.Item(6015, "Open All Files in Tracklane");
    w.Close();
    w.Separator();
    w.Item(2016, "Repeat &Loop...");
    w.Open("Mix with File");
    w.Item(2044, "&Mix with File...");
    // The Effects menu lists 2068 again as "BG Sound". A command id may occur several times with
    // different titles, so it does not identify one entry; code that searches the list by id has
    // to allow for more than one match.
    w.Item(2068, "Select File As Background Music");
    w.Close();
    w.Open("&Insert File...");
    w.Item(2030, "Begin");
    w.Item(2031, "Current");
    w.Item(2032, "End");
    w.Close();
    w.Open("Silence");
    w.Item(2025, "Silence current selection");
    w.Item(2028, "Insert silence at cursor...");
    w.Item(2027, "Insert silence at beginning...");
    w.Item(2029, "Insert silence at end...");
    w.Item(2037, "Trim silences...");
    w.Item(4043, "Silence Gaps with Noise Gates...");
    w.Close();
    w.Open("Tri&m");
    w.Item(2017, "Trim (Delete All but the Current Selection)");
    w.Item(2018, "Trim Start (Delete Everything Before the Selection)");
    w.Item(2019, "Trim End (Delete Everything After the Selection)");
    w.Separator();
    w.Item(2020, "Auto Trim Start and End");
    w.Item(2055, "Auto Trim Start");
    w.Item(2056, "Auto Trim End");
    w.Item(2076, "Auto Delete All Silent Regions...");
    w.Separator();
    w.Item(2057, "Ignore (Hide) Automatic Trim Regions");
    w.Item(2058, "Enable Automatic Trim Region Detection");
    w.Close();
    w.Open("Cleanup");
    w.Open("Noise Reduction");
    w.Item(4046, "Noise Removal Wizard...");
    w.Item(4067, "Noise Gate...");
    w.Item(4024, "Auto Spectral Subtraction... (slower speed, best quality)");
    w.Item(4010, "Multi-band Noise Gating... (faster speed, average quality)");
    w.Item(4026, "Grab Noise Sample from Selected Area for Spectral Subtraction");
    w.Item(4027, "Spectral Subtraction based on Noise Sample");
    w.Item(7030, "Noise Cleanup");
    // The same flag also governs 7050 in the Tools menu and 7055 in the AI Tools menu, so the
    // three entries appear and vanish together.
    if (f.aiVocalCleanup)
        w.Item(7050, "AI Vocal Cleanup");
    w.Close();
    w.Open("Click/Pop Removal");
    w.Item(7009, "Auto");
    w.Item(7010, "Parametric...");
    w.Close();
    w.Item(4009, "Automatic Gain Control (Quick)");
    w.Item(4060, "Automatic Gain Control (Advanced)...");
    w.Item(4011, "High-Pass Filter...");
    w.Item(4045, "Low-Pass Filter...");
    w.Item(4018, "DC Offset Correction");
    if (f.removeClipping)
        w.Item(4450, "Remove Clipping");
    w.Item(4047, "De-esser...");
    w.Item(4061, "Reduce Reverb");
    w.Item(4057, "Channel Swap");
    w.Item(4058, "L/R Channel Phase Inversion");
    w.Close();
    w.Item(2046, "Redact/Beep");
    w.Separator();
    w.Open("Split File");
    w.Item(2021, "Split at Cursor");
    w.Item(2052, "Split Automatically");
    w.Item(2022, "Split at Silences");
    w.Item(2023, "Split at Bookmarks");
    w.Item(2038, "Split into Component Channels");
    w.Item(2050, "Split into Equal Parts");
    w.Close();
    w.Item(2045, "Join");
    w.Item(2026, "Save Selected &Region As...");
    w.Separator();
    w.Item(2064, "Clip Classification");
    w.Open("Convert");
    w.Item(1015, "Convert Sample Rate...");
    w.Open("Convert Channels...");
    w.Item(1016, "Mono");
    w.Item(1017, "Stereo");
    w.Item(1028, "Quad");
    w.Item(1022, "5.1");
    w.Item(1024, "7.1");
    w.Close();
    // The Close before this one ended "Convert Channels..."; this one ends "Convert", which puts
    // the audio tags item back at the level of the Edit menu.
    w.Close();
    w.Item(1018, "Edit Audio Tags...");
    w.Item(2024, "Sample Editing Mode");
    w.Separator();
    w.Open("Mark");
    w.Item(2033, "Mark First Position");
    w.Item(2034, "Mark Second Position");
    w.Item(2035, "Recall Mark Selection");
    w.Close();
    w.Close();
}

// Writes the fade entries either as a "Fade" submenu or straight into the menu that is open at the
// call. The flat form has 29 entries; the submenu adds an open marker, a separator and a close
// marker, which makes 32. Both markers hang on the same argument, so the nesting balances either
// way.
void FadeGroup(Writer& w, bool submenu)
{
    if (submenu)
        w.Open("Fade");
    w.Item(4006, "Fade In");
    w.Item(4007, "Fade Out");
    w.Item(4051, "Fade In and Trim");
    w.Item(4013, "Fade Out and Trim");
    // The doubled ampersand is the usual menu spelling of a literal one; a single ampersand, as in
    // "&Amplify...", marks the access key.
    w.Item(4068, "Fade In && Out Selection");
    w.Item(4069, "Fade In && Out and Trim Selection");
    w.Item(4070, "Fade In Clip Start");
    w.Item(4071, "Fade Out Clip End");
    w.Item(4072, "Fade In && Out Clip");
    w.Separator();
    w.Open("Fade In Type");
    w.Item(4602, "Linear");
    w.Item(4603, "Logarithmic");
    w.Item(4604, "Exponential");
    w.Item(4605, "Sinusoidal");
    w.Separator();
    w.Item(4073, "Prompt for Fade In Type");
    w.Close();
    w.Open("Fade Out Type");
    w.Item(4606, "Linear");
    w.Item(4607, "Logarithmic");
    w.Item(4608, "Exponential");
    w.Item(4609, "Sinusoidal");
    w.Separator();
    w.Item(4074, "Prompt for Fade Out Type");
    w.Close();
    // Tests the same argument as the Open above. In the flat form the crossfade items follow "Fade
    // Out Type" with no separator between them.
    if (submenu)
        w.Separator();
    w.Item(4022, "Crossfade Selection...");
    w.Item(4050, "Crossfade to Other Clip...");
    w.Item(4056, "Crossfade Loop...");
    if (submenu)
        w.Close();
}

void EffectsMenu(Writer& w, const MainMenuFlags& f)
{
    w.Open("&Effects");
    w.Item(4001, "&Amplify...");
    w.Item(4002, "&Normalize...");
    if (f.oneClickMaster)
        w.Item(4619, "One Click Master...");
    w.Item(4400, "Mute Channel");
    w.Separator();
    // Effects is open at this point, so the flat form lands among its own items, and the envelope
    // item follows directly in both forms.
    FadeGroup(w, f.fadeSubmenu);
    w.Item(4008, "En&velope...");
    w.Item(4023, "Stereo Pan...");
    w.Item(2068, "BG Sound");
    w.Separator();
    w.Item(4053, "Basic Effects");
    w.Item(4054, "Popular Effects");
    w.Item(4055, "Professional Effects");
    w.Item(4028, "Multiple Chained Effects");
    w.Close();
}

void ControlMenu(Writer& w)
{
    w.Open("Control");
    w.Open("Record");
    w.Item(3001, "Record");
    w.Item(3026, "Record - Overdub / Mix");
    w.Item(3021, "Record - Voice Activated");
    w.Item(3055, "Punch");
    w.Separator();
    w.Item(3027, "Listen while Recording");
    // A negative id other than -1 is an ordinary item, not a marker. Code that walks the list must
    // compare with -1 exactly; a test for less than zero would take this entry for the start of a
    // submenu.
    w.Item(-3022, "Show levels on standby");
    w.Item(3028, "Turn Metronome On / Off");
    w.Item(3031, "Turn Countdown Time On / Off");
    w.Item(3029, "Rec Option");
    w.Close();
    w.Separator();
    w.Item(3002, "&Play");
    w.Item(3020, "Play Again");
    // The speeds are listed from slow to fast, not by id: 3034 is followed by 3003 and 3004, then
    // 3035. The id therefore says nothing about the rate or the position.
    w.Open("Play Speed");
    w.Item(3033, "0.1x (Slowest)");
    w.Item(3034, "0.2x");
    w.Item(3003, "0.5x");
    w.Item(3004, "1x (Normal)");
    w.Item(3035, "1.25x");
    w.Item(3005, "1.5x");
    w.Item(3036, "2x");
    w.Item(3037, "3x");
    w.Item(3038, "5x (Fastest)");
    w.Close();
    w.Item(119, "L&oop Play");
    w.Separator();
    w.Item(112, "Scrub");
    w.Separator();
    w.Item(3006, "&Stop");
    w.Separator();
    w.Item(3007, "&Go To Start");
    w.Item(3012, "Go To &End");
    w.Item(3008, "Go to Selection Start");
    w.Item(3009, "Go to Selection End");
    w.Item(3010, "Page Forward");
    w.Item(3011, "Page Back");
    w.Item(3018, "Next Cutpoint");
    w.Item(3019, "Previous Cutpoint");
    w.Item(3014, "Inch Forward");
    w.Item(3015, "Inch Back");
    w.Item(3016, "Fine Forward");
    w.Item(3017, "Fine Back");
    w.Item(3024, "Go to next bookmark");
    w.Item(3025, "Go to previous bookmark");
    w.Separator();
    w.Item(3032, "Custom Keys");
    w.Close();
}

void ToolsMenu(Writer& w, const MainMenuFlags& f)
{
    w.Open("&Tools");
    w.Item(7021, "Live FFT Display");
    w.Item(7001, "&Frequency Analysis (FFT)");
    w.Item(7005, "T&emporal Frequency Analysis (TFFT)");
    // Both forms offer 7048, 7051 and 7052, so a change to one of these has to be made in both
    // branches. The submenu form takes eight entries with its markers, the flat one four. The
    // navigation item is -7011 in the submenu but 7011 in the flat form, so a search for one value
    // misses the other.
    if (f.speechSubmenu) {
        w.Open("Navigate Speech");
        w.Item(-7011, "Navigate speech on separate window");
        w.Item(7048, "Remove filler words");
        w.Item(7051, "Remove repeated phrases");
        w.Item(7052, "Remove long silences");
        w.Item(-7016, "Speech to Text in Wave Window");
        w.Item(7017, "Refresh Speech Phrases");
        w.Close();
    } else {
        w.Item(7011, "Navigate Speech");
        w.Item(7048, "Remove filler words");
        w.Item(7051, "Remove repeated phrases");
        w.Item(7052, "Remove long silences");
    }
    w.Item(7018, "Auto Click/Pop Removal");
    w.Item(7019, "Parametric Click/Pop Removal...");
    w.Item(10006, "Find Peak Sample");
    w.Item(10007, "Automatic Beat Detection");
    w.Item(10011, "Key Detector");
    w.Item(10012, "Key Changer");
    w.Item(-7013, "MP3 Lossless Editing Mode");
    w.Item(-4443, "Noise Removal");
    w.Item(4030, "Reduce Voice");
    w.Item(7027, "Isolate Vocals...");
    // Shares its id with "Noise Cleanup" in the Edit menu; only the title differs.
    w.Item(7030, "AI Noise Cleanup");
    if (f.aiVocalCleanup)
        w.Item(7050, "AI Vocal Cleanup");
    w.Item(4610, "Audio Enhancer");
    w.Item(7024, "Make Playlist");
    w.Item(7026, "Generate Tone");
    w.Item(7025, "Transcript Edit...");
    w.Separator();
    w.Item(7002, "Tone &Generator...");
    w.Item(7008, "Change vocals live with &Warblo...");
    w.Item(7004, "Text To &Speech...");
    w.Item(7012, "Create Ringtone...");
    w.Item(7028, "Surround Sound Editor...");
    w.Item(7003, "Batch Converter...");
    w.Item(7006, "Download From Sound Library...");
    w.Item(6001, "Multitrack Editor...");
    if (f.updateBpm)
        w.Item(1033, "Update Beats per Minute (BPM)");
    w.Item(FourCC("pref"), "Settings...");
    w.Close();
}

// Writes two sibling menus. Bookmark is closed before Region opens, otherwise Region would become
// a submenu of it.
void BookmarkAndRegionMenus(Writer& w)
{
    w.Open("&Bookmark");
    w.Item(8001, "&Set Bookmark...");
    w.Item(8006, "&Go To Bookmark");
    w.Item(8007, "&Rename Bookmark");
    w.Item(8008, "&Delete Bookmark");
    w.Item(8009, "Delete &All Bookmark(s)");
    w.Item(8003, "&Open Bookmark List");
    w.Close();

    w.Open("Region");
    w.Item(8004, "&Add Region...");
    w.Item(8000, "&Open Region List");
    w.Item(8011, "&Play Region");
    w.Item(8012, "&Rename Region...");
    w.Item(8013, "&Save Region...");
    w.Item(8014, "Copy Region to &New File");
    w.Item(8022, "Set Region Range");
    w.Item(8023, "Show Entire Region");
    w.Open("Color");
    w.Item(8040, "Butter");
    w.Item(8041, "Orange");
    w.Item(8042, "Chocolate");
    w.Item(8043, "Chameleon");
    w.Item(8044, "Sky Blue");
    w.Item(8045, "Plum");
    w.Item(8046, "Scarlet Red");
    w.Close();
    w.Item(8015, "&Delete Region(s)...");
    w.Item(8016, "Delete All Re&gions...");
    w.Item(8017, "&Export Region(s) to Folder...");
    w.Item(8018, "Export All Regions to Folder...");
    w.Item(8005, "Asse&mble Regions...");
    w.Close();
}

void ViewMenu(Writer& w)
{
    w.Open("View");
    w.Open("Command Bar");
    w.Item(10001, "Show Command Bar");
    w.Separator();
    w.Item(10002, "On the Left");
    w.Item(10003, "On the Right");
    w.Close();
    w.Open("Zoom");
    w.Item(5005, "&Zoom In");
    w.Item(5006, "Zoom &Out");
    w.Item(5007, "Zoom To &Selection");
    w.Item(5008, "Zoom &Full");
    w.Item(5009, "Vertical Zoom In");
    w.Item(5010, "Vertical Zoom Out");
    w.Item(5011, "Vertical Zoom Default");
    w.Item(5021, "Zoom to dB Range");
    w.Separator();
    w.Item(-5025, "Show Magnifier Tool");
    w.Close();
    w.Open("Wave");
    w.Item(5012, "Mono View");
    w.Item(5014, "Multi-Channel View");
    w.Item(5013, "Left up Right down");
    w.Item(10010, "Change Colors Based on Classification");
    w.Item(10008, "Show Edit Markers");
    w.Separator();
    w.Item(5018, "Frequency View");
    w.Item(5019, "Frequency View (Log Scale)");
    w.Separator();
    // Third level: View, Wave, Beat Markers. Its Close returns to Wave, which goes on with the
    // decibel markers.
    w.Open("Beat Markers");
    w.Item(5016, "Show Beat Markers");
    w.Item(5024, "Refresh Beat Markers");
    w.Close();
    w.Separator();
    w.Item(5015, "Decibel(db) Markers");
    w.Item(5020, "Unique Channel Colors");
    w.Item(2047, "Separate Channel Edit Mode");
    w.Separator();
    w.Item(5022, "Restore Default View");
    w.Close();
    w.Item(7021, "Live FFT Display");
    w.Item(-5027, "Show Spectrum Analyzer Display");
    w.Close();
}

void WindowAndAiMenus(Writer& w, const MainMenuFlags& f)
{
    w.Open("&Window");
    w.Item(5001, "&Cascade");
    w.Item(5002, "Tile &Horizontal");
    w.Item(5003, "Tile &Vertical");
    w.Item(5004, "&Auto Arrange");
    w.Separator();
    w.Item(5023, "Move Files to Tabs in Single Window");
    w.Item(9404, "Close Al&l");
    w.Close();

    w.Open("AI Tools");
    w.Item(7031, "Reduce Voice");
    w.Item(7032, "Isolate Voice");
    w.Item(7033, "Amplify Vocals");
    w.Item(7034, "Split Vocals");
    // The flag changes only the title; the id stays 7035. It is a different flag from
    // aiVocalCleanup, which decides about the next entry.
    w.Item(7035, f.aiVoiceCleanup ? "AI Voice Cleanup" : "Noise Cleanup");
    // Carries 7055, while the entry with this title in the Edit and Tools menus carries 7050, so
    // code that acts on the command has to know both ids.
    if (f.aiVocalCleanup)
        w.Item(7055, "AI Vocal Cleanup");
    w.Item(7036, "Text > Speech");
    w.Item(7037, "Transcript Edit");
    w.Item(7048, "Remove filler words");
    w.Item(7051, "Remove repeated phrases");
    w.Item(7052, "Remove long silences");
    w.Open("Separate Drums");
    w.Item(7038, "Split Drums");
    w.Item(7040, "Isolate Drums");
    // The two online entries have separate flags and sit between the others. With both flags off
    // the submenu holds 7038, 7040 and 7041.
    if (f.onlineDrumIsolation)
        w.Item(7042, "Isolate Drums (Online)");
    w.Item(7041, "Reduce Drums");
    if (f.onlineDrumRemoval)
        w.Item(7043, "Remove Drums (Online)");
    w.Close();
    w.Item(7044, "Audio Enhancer");
    w.Close();
}

} // namespace

// FileMenu loops over this array before its definition, which needs the bound in the earlier
// declaration as well; adding a program means changing the number in both places.
const RelatedProgramItem kRelatedProgramItems[7] = {
    {6001, "Multitrack Mixer"},      {6012, "Streaming Audio Recorder"},
    {6013, "Live Voice Changer"},    {6002, "DJ Mixer"},
    {6003, "Disc Burner"},           {6005, "Audio File Converter"},
    {6016, "Music Notation Editor"},
};

// The size of entries is the fixed capacity and count the part in use. A full list returns false
// and stays as it was, so entries already stored are never overwritten.
bool LMenuDescription::Append(int32_t command, const char* title)
{
    if (count >= entries.size())
        return false;
    entries[count++] = {command, title, -1};
    return true;
}

// Appends at the list's current count and does not reset it: a list that already holds entries
// keeps them in front, and a second call adds the menu a second time. A null list gives false.
// After any other false the list holds the entries that fitted, perhaps with menus left unclosed,
// so it should not be used as a complete menu.
bool FillMainMenuDescription(const MainMenuFlags& flags, LMenuDescription* list)
{
    if (!list)
        return false;
    Writer w(list);
    // The order of these calls is the order of the top-level menus, from File to AI Tools.
    FileMenu(w);
    EditMenu(w, flags);
    EffectsMenu(w, flags);
    ControlMenu(w);
    ToolsMenu(w, flags);
    BookmarkAndRegionMenus(w);
    ViewMenu(w);
    WindowAndAiMenus(w, flags);
    return w.Ok();
}
