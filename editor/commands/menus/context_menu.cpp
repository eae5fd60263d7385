/*
 * Builds the edit window's context menu as a tree of KRMenuNode values from a snapshot of the
 * editor's state. BuildEditContextMenu appends the sections in display order, with the Add
 * functions filling the effect and mute submenus, and then runs ApplyEnableTable over the finished
 * tree. The rules for one item are in Enabled, which the table and EditContextItemEnabled share,
 * so both judge an item by the same state. The two Find functions search a finished tree.
 */
#include "editor/commands/menus/context_menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int32_t kCut = 0x63757420; // 'cut '

KRMenuNode Item(int32_t id, const char* title)
{
    KRMenuNode n;
    n.id = id;
    n.title = title;
    return n;
}

KRMenuNode Checked(int32_t id, const char* title, bool on)
{
    KRMenuNode n = Item(id, title);
    n.checked = on;
    return n;
}

// The tree walks below skip separators, so the table and SetEnabled leave their enabled flag
// alone.
KRMenuNode Separator()
{
    KRMenuNode n;
    n.separator = true;
    return n;
}

// The children are taken by value: a list built for the purpose is moved in, while the split and
// join menus are copied out of the constant state. The submenu's own enabled flag is set here and
// not changed by the tree walks, which go straight to its children.
KRMenuNode Submenu(const char* title, std::vector<KRMenuNode> children, bool enabled = true)
{
    KRMenuNode n;
    n.title = title;
    n.submenu = true;
    n.enabled = enabled;
    n.children = std::move(children);
    return n;
}

bool In(int32_t id, std::initializer_list<int32_t> ids)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Items that act on the file's audio; the rest (recording, history,
// pasting, regions list, closing) work on an empty file too.
bool NeedsAudio(int32_t id)
{
    // A list of exceptions: a new command needs audio unless it is added here. The range 8040 to
    // 8046 is the region colours, which BuildEditContextMenu numbers as 7905 plus 135 to 141. Id 0
    // never needs audio.
    return id != 0 &&
           !In(id, {3001, 3021, 3022, 3055, 3028, 3031, 3027, 2072, 2005, 2043, 2009, 2066, 1003, 8000, 8004,
                    4020}) &&
           !(id >= 8040 && id <= 8046);
}

// Commands on the selection; none of them in separate-channel editing.
bool SelectionCommand(int32_t id)
{
    // An id may be exempt in NeedsAudio and still stand here: 8004 is offered on an empty file but
    // not in separate-channel editing.
    return In(id, {kCut, 2004, 2010, 2017, 2018, 2019, 2020, 2055, 2056, 2076, 2057,
                   2058, 2025, 2027, 2028, 2029, 2044, 2068, 6014, 8004, 8011, 8012,
                   8013, 8014, 8022, 8023, 8015, 9403, 2011, 2012, 2013, 2014, 2026});
}

// Decides one item in three stages: the audio test, the separate-channel test, then the item's own
// rule. The first two can just turn an item off. An id without a rule of its own keeps the flag it
// came with, which is how conditions set while building the menu survive.
bool Enabled(int32_t id, bool enabled, const KREditContextState& s)
{
    if (id == 0)
        return enabled;
    if (NeedsAudio(id) && !s.hasAudio)
        return false;
    if (SelectionCommand(id) && s.separateChannelEdit)
        return false;
    // A rule here replaces the incoming flag and does not combine with it. Commands that
    // SelectionCommand leaves out, such as 2009 and 2021, test separateChannelEdit themselves.
    switch (id) {
    case 9401:
        return s.canUndo;
    case 9402:
        return s.canRedo;
    case 2005:
    case 2043:
        return s.pasteboardAudioOrText;
    case 2009:
    case 2066:
        return s.pasteboardAudioOrText && !s.separateChannelEdit;
    case 2018:
        return s.cursor > 0;
    case 2019:
        return s.cursor < s.length;
    case 2021:
        // The cursor must be strictly inside the sound: with a length of 1000, positions 1 to 999
        // pass, while 0 and 1000 do not.
        return s.cursor > 0 && s.cursor < s.length && !s.separateChannelEdit;
    case 4027:
        return s.noiseSample && s.hasAudio;
    case 2023:
        return s.hasBookmarks && !s.separateChannelEdit;
    case 2038:
        return s.channels != 1 && !s.separateChannelEdit;
    case 2017:
        return s.validSelection;
    case 9403:
        // Select All goes off once everything is selected, as it would change nothing.
        return !s.wholeSelected;
    case 2011:
        return s.validSelection;
    case 4020:
        return false; // no Audio Unit host on this system
    default:
        return enabled;
    }
}

// Sets the flag of every command in the tree and goes down into submenus at any depth. A submenu
// keeps its own flag even when all its items end up off.
void ApplyEnableTable(std::vector<KRMenuNode>* menu, const KREditContextState& s)
{
    for (KRMenuNode& n : *menu) {
        if (n.separator)
            continue;
        if (n.submenu)
            ApplyEnableTable(&n.children, s);
        else
            n.enabled = Enabled(n.id, n.enabled, s);
    }
}

// Makes one submenu from a group's pairs of command id and title. An empty group still gives its
// submenu, without items.
void AddPresetGroupMenu(std::vector<KRMenuNode>* menu, const char* title, const KRPresetGroup& list,
                        bool enabled)
{
    std::vector<KRMenuNode> items;
    for (const auto& entry : list) {
        KRMenuNode n = Item(entry.first, entry.second.c_str());
        n.enabled = enabled;
        items.push_back(n);
    }
    menu->push_back(Submenu(title, std::move(items)));
}

void AddVoicePresetMenu(std::vector<KRMenuNode>* menu)
{
    menu->push_back(Submenu("Professional Broadcast Profile", {Item(4435, "Male"), Item(4436, "Female")}));
}

// Overwrites the flag of every command below menu, whatever was set before. Conditions for single
// items have to be applied after it, not before.
void SetEnabled(std::vector<KRMenuNode>* menu, bool enabled)
{
    for (KRMenuNode& n : *menu) {
        if (n.submenu)
            SetEnabled(&n.children, enabled);
        else if (!n.separator)
            n.enabled = enabled;
    }
}

void AddNoiseReductionItems(std::vector<KRMenuNode>* menu, const KREditContextState& s)
{
    menu->push_back(Item(4046, "Noise Removal Wizard..."));
    menu->push_back(Separator());
    if (s.aiNoiseReduction)
        menu->push_back(Item(7030, "AI Noise Reduction..."));
    menu->push_back(Item(4024, "Automatic Spectral Subtraction..."));
    // Set here for callers of AddEffectsItems that run no enable table; in the edit context menu
    // the rule for 4027 in Enabled decides it again.
    KRMenuNode apply = Item(4027, "Apply Spectral Subtraction of Sample");
    apply.enabled = s.noiseSample;
    menu->push_back(
        Submenu("Manual Spectral Subtraction", {Item(4026, "Grab Noise Sample from Selected Area"), apply}));
    menu->push_back(Item(4010, "Multi-Band Noise Gate..."));
    menu->push_back(Item(4067, "Simple Single-Band Noise Gate..."));
}

} // namespace

// Unlike the table, this never turns an item on: with the cursor at 10, item 2018 passed in as
// disabled stays disabled, though its rule alone would allow it.
bool EditContextItemEnabled(int32_t id, bool enabled, const KREditContextState& state)
{
    return enabled && Enabled(id, enabled, state);
}

// groups, if given, must point to six groups, in the order of kVoicePresetGroupNames. Null gives
// six empty submenus, so the shape of the menu stays the same.
void AddVoiceEffectsItems(std::vector<KRMenuNode>* menu, bool enabled, bool withPresets, bool withAnonymous,
                          const KRPresetGroup* groups)
{
    for (int g = 0; g < 6; ++g)
        AddPresetGroupMenu(menu, kVoicePresetGroupNames[g], groups ? groups[g] : KRPresetGroup(), enabled);
    menu->push_back(Item(4433, "Autotune-like Robot Effect"));
    if (withPresets)
        AddVoicePresetMenu(menu);
    if (withAnonymous)
        menu->push_back(Item(4048, "Anonymous Effect..."));
    menu->push_back(Item(4057, "Channel Swap"));
    menu->push_back(Item(4058, "L/R Channel Phase Inversion"));
    menu->push_back(Item(4061, "Reduce Reverb"));
    // Comes last so that it reaches the presets and the profile submenu too. It covers everything
    // in menu, including items the caller put there earlier, so pass a list of its own if those
    // are to keep their flags.
    SetEnabled(menu, enabled);
}

// Command 4048 is in this list as "Vocal Anonymize..." and in AddVoiceEffectsItems as "Anonymous
// Effect...". A menu that uses both functions should pass withAnonymous as false there to have it
// once.
void AddSpeedPitchItems(std::vector<KRMenuNode>* menu, bool broadcastProfile)
{
    menu->push_back(Item(4009, "Automatic Gain Control (Quick)"));
    menu->push_back(Item(4060, "Automatic Gain Control (Advanced)..."));
    menu->push_back(Item(4014, "Pitch Speed Profile..."));
    if (broadcastProfile)
        AddVoicePresetMenu(menu);
    const std::pair<int32_t, const char*> rest[] = {
        {4016, "S&peed Change..."},
        {4015, "Spee&d and Pitch Change..."},
        {4017, "&Pitch Change..."},
        {4048, "Vocal Anonymize..."},
        {4029, "Reduce Vocals..."},
        {7020, "Isolate Vocals"},
        {7029, "Amplify Vocals"},
        {4019, "Re&verse"},
        {4012, "Dynamic Range Co&mpressor..."},
        {4082, "Multiband Compressor..."},
        {4005, "&Reverb..."},
        {4004, "Ech&o..."},
        {4003, "E&qualizer..."},
        {4031, "Phaser..."},
        {4032, "Flanger..."},
        {4034, "Tremolo..."},
        {4033, "Vibrato..."},
        {4035, "Doppler..."},
        {4036, "Wah-Wah..."},
        {4038, "Distortion..."},
        {4037, "Chorus..."},
    };
    for (const auto& r : rest)
        menu->push_back(Item(r.first, r.second));
}

// The items for AI noise reduction and clipping removal are left out, not greyed, when their state
// flag is off, so positions in this list are not fixed; look items up by id.
void AddEffectsItems(std::vector<KRMenuNode>* menu, const KREditContextState& s)
{
    std::vector<KRMenuNode> noise;
    AddNoiseReductionItems(&noise, s);
    menu->push_back(Submenu("Noise Reduction", std::move(noise)));
    menu->push_back(Item(4042, "Voice Change..."));
    menu->push_back(Item(7007, "Surround Sound..."));
    menu->push_back(Item(4021, "VST Plugins..."));
    KRMenuNode au = Item(4020, "Audio Unit Plugins...");
    au.enabled = false;
    menu->push_back(au);
    menu->push_back(Item(4011, "&High-Pass Filter..."));
    menu->push_back(Item(4045, "Low-Pass Filter..."));
    menu->push_back(Item(4601, "Band-Pass Filter..."));
    menu->push_back(Item(2083, "Peak Limiter"));
    menu->push_back(Item(4018, "DC Off&set Correction"));
    if (s.removeClipping)
        menu->push_back(Item(4450, "Remove Clipping"));
    menu->push_back(Item(4047, "De-esser..."));
}

// Lists one checkable item for each entry of mutes, behind an "Unmute All" that is enabled while
// at least one channel is muted. An empty mutes gives just that item, disabled, and the separator.
void AddMuteChannelItems(std::vector<KRMenuNode>* menu, const std::vector<bool>& mutes)
{
    const bool any = std::find(mutes.begin(), mutes.end(), true) != mutes.end();
    KRMenuNode all = Item(4401, "Unmute All");
    all.enabled = any;
    menu->push_back(all);
    menu->push_back(Separator());
    const int channels = int(mutes.size());
    // 4402 up to 4432.
    for (int c = 0; c < std::min(channels, 31); ++c) {
        char title[64];
        // Two channels are named left and right; any other number is counted from 1, so channel
        // index 0 of six is "Mute Channel 1".
        if (channels == 2)
            std::snprintf(title, sizeof title, "%s", c == 0 ? "Mute Left Channel" : "Mute Right Channel");
        else
            std::snprintf(title, sizeof title, "Mute Channel %d", c + 1);
        menu->push_back(Checked(4402 + c, title, mutes[size_t(c)]));
    }
}

// A flag set on an item while building lasts only if Enabled has no rule for its id. "Close File"
// is added after the table has run, so the state does not affect it.
std::vector<KRMenuNode> BuildEditContextMenu(const KREditContextState& s)
{
    std::vector<KRMenuNode> m;
    // 1. Recording.
    {
        // Both 3021 and 3055 are exempt from the audio test and have no rule of their own, so
        // recordIdle alone decides them, on an empty file too.
        KRMenuNode voice = Item(3021, "Record - Voice Activated");
        voice.enabled = s.recordIdle;
        KRMenuNode punch = Item(3055, "Punch");
        punch.enabled = s.recordIdle;
        m.push_back(Submenu("Record", {Item(3001, "Record"), Item(3026, "Record - Overdub / Mix"), voice,
                                       Checked(3022, "Show levels on standby", s.standby), punch,
                                       Checked(3028, "Turn Metronome On / Off", s.metronome),
                                       Checked(3031, "Turn Countdown Time On / Off", s.countdown),
                                       Item(3027, "Listen while Recording")}));
    }
    // 2. Playing.
    if (s.playItems) {
        m.push_back(Separator());
        m.push_back(Item(3002, "&Play"));
        m.push_back(Item(3020, "Play Again"));
        // The ids do not rise with the speed, so the order of this list sets the order in the
        // menu. The current speed is found by its command id; a command that is not listed leaves
        // all speeds unchecked.
        const std::pair<int32_t, const char*> speeds[] = {
            {3033, "0.1x (Slowest)"}, {3034, "0.2x"}, {3003, "0.5x"}, {3004, "1x (Normal)"},  {3035, "1.25x"},
            {3005, "1.5x"},           {3036, "2x"},   {3037, "3x"},   {3038, "5x (Fastest)"},
        };
        std::vector<KRMenuNode> items;
        for (const auto& sp : speeds)
            items.push_back(Checked(sp.first, sp.second, sp.first == s.playSpeedCommand));
        m.push_back(Submenu("Play Speed", std::move(items)));
    }
    // 3. Undo and the clipboard.
    m.push_back(Separator());
    m.push_back(Item(9401, "Undo"));
    m.push_back(Item(9402, "Redo"));
    m.push_back(Item(2072, "History Manager"));
    m.push_back(Separator());
    m.push_back(Item(kCut, "Cut"));
    m.push_back(Item(2004, "Copy"));
    m.push_back(
        Submenu("Paste Mix", {Item(2009, "Paste Mi&x Direct"), Item(2066, "Paste Background Music")}));
    m.push_back(Item(2005, "Paste"));
    m.push_back(Item(2043, "Paste Cycle"));
    m.push_back(Item(2016, "Repeat / Loop ..."));
    m.push_back(Item(2010, "Delete"));
    // 4. Trimming.
    m.push_back(
        Submenu("Tri&m", {Item(2017, "Trim (Delete All but the Current Selection)"),
                          Item(2018, "Trim Start (Delete Everything Before the Selection)"),
                          Item(2019, "Trim End (Delete Everything After the Selection)"), Separator(),
                          Item(2020, "Auto Trim Start and End"), Item(2055, "Auto Trim Start"),
                          Item(2056, "Auto Trim End"), Item(2076, "Auto Delete All Silent Regions..."),
                          Separator(), Item(2057, "Ignore (Hide) Automatic Trim Regions"),
                          Checked(2058, "Enable Automatic Trim Region Detection", s.silenceDetection)}));
    // 5. Split and join near the top in one variant.
    if (s.splitAtTop) {
        // The same two submenus are added either here or after the editing modes, depending on
        // splitAtTop, and never in both places.
        m.push_back(Submenu("Split", s.splitMenu));
        m.push_back(Submenu("Join", s.joinMenu));
    }
    // 6. Selection.
    m.push_back(Separator());
    m.push_back(Item(9403, "Select All"));
    m.push_back(Item(2011, "&Select None"));
    m.push_back(Item(2012, "Select To Start"));
    m.push_back(Item(2013, "Select To End"));
    m.push_back(Item(2014, "Select Specified Time..."));
    m.push_back(Item(2026, "Save Selection As"));
    m.push_back(Item(2048, "Jump to Location..."));
    m.push_back(Item(5021, "Zoom to dB Range"));
    m.push_back(Separator());
    // 7. Clip classification: type 1 voice, 2 music, 3-5 other, 6 percussion.
    {
        const uint32_t t = s.clipType;
        // Type 4 checks "Other" and the loop below then greys it. A type outside 1 to 6, such as
        // 0, checks none and leaves all four available.
        std::vector<KRMenuNode> classes = {Checked(2060, "Music", t == 2), Checked(2061, "Voice", t == 1),
                                           Checked(2069, "Percussion", t == 6),
                                           Checked(2062, "Other", t >= 3 && t <= 5)};
        // The class the clip has is greyed: choosing it again changes nothing.
        for (KRMenuNode& c : classes)
            c.enabled = !c.checked;
        // Added after the loop on purpose: the colour setting is a switch that must stay available
        // while it is checked, so that it can be turned off.
        classes.push_back(Separator());
        classes.push_back(Checked(2063, "Change Colors Based on Classification", s.colouringClipTypes));
        m.push_back(Submenu("Clip Classification", std::move(classes)));
    }
    // 8. Beat markers.
    {
        KRMenuNode refresh = Item(5024, "Refresh Beat Markers");
        // Refreshing depends on the markers being shown, while the item that shows them does not.
        refresh.enabled = s.beatMarksShown;
        m.push_back(Submenu("Beat Markers", {Checked(5016, "Show Beat Markers", s.beatMarksShown), refresh}));
    }
    // 9. Speech analysis.
    if (s.speechAvailable) {
        m.push_back(Checked(7016, "Show Speech Analysis", s.speechShown));
        m.push_back(Item(7017, s.speechVoiceTitle ? "Refresh Speech Phrases (Treat as Voice Type)"
                                                  : "Refresh Speech Phrases"));
    }
    // 10. Mixing and edit modes.
    m.push_back(Separator());
    m.push_back(Submenu("Mix with File",
                        {Item(2044, "&Mix with File..."), Item(2068, "Select File As Background Music")}));
    m.push_back(Item(6014, "Mix in Voltrack"));
    m.push_back(Separator());
    m.push_back(Checked(2024, "Sample Editing Mode", s.sampleEditing));
    // Present just while the mode is on, which is why its check mark is a constant.
    if (s.separateChannelEdit)
        m.push_back(Checked(2047, "Separate Channel Edit Mode", true));
    m.push_back(Separator());
    // The closing separator belongs to the pair: without the two submenus, the separator above
    // already divides the modes from the regions, and a second one would follow it directly.
    if (!s.splitAtTop) {
        m.push_back(Submenu("Split", s.splitMenu));
        m.push_back(Submenu("Join", s.joinMenu));
        m.push_back(Separator());
    }
    // 11. Regions.
    {
        std::vector<KRMenuNode> region;
        region.push_back(Item(8004, "&Add Region..."));
        KRMenuNode list = Item(8000, "Open regions list");
        // 8000 is exempt from the audio test and has no rule in Enabled, so this flag stands as
        // set.
        list.enabled = s.projectHasRegions;
        region.push_back(list);
        const std::pair<int32_t, const char*> current[] = {
            {8011, "&Play Region"},         {8012, "&Rename Region..."},
            {8013, "&Save Region..."},      {8014, "Copy Region to &New File"},
            {8022, "Set Region Range"},     {8023, "Show Entire Region"},
            {8015, "&Delete Region(s)..."},
        };
        // These seven act on the region at the cursor. The table can still turn them off
        // afterwards, for want of audio or in separate-channel editing.
        for (const auto& c : current) {
            KRMenuNode n = Item(c.first, c.second);
            n.enabled = s.regionUnderCursor;
            region.push_back(n);
        }
        std::vector<KRMenuNode> colours;
        // The colour's key gives the command id: 135 becomes 8040 and 141 becomes 8046. Keys
        // outside that range are left out, as their ids would fall outside the range that
        // NeedsAudio exempts.
        for (const auto& c : s.regionColours)
            if (c.first >= 135 && c.first <= 141) {
                KRMenuNode n = Item(7905 + c.first, c.second.c_str());
                n.enabled = s.regionUnderCursor;
                colours.push_back(n);
            }
        region.push_back(Submenu("Color", std::move(colours)));
        m.push_back(Submenu("Region", std::move(region)));
        m.push_back(Separator());
    }
    // 12. Silence and inserting.
    m.push_back(Item(2025, "Silence Selection"));
    m.push_back(
        Submenu("Insert Silen&ce...", {Item(2027, "Begin"), Item(2028, "Current"), Item(2029, "End")}));
    m.push_back(Submenu("&Insert File...", {Item(2030, "Begin"), Item(2031, "Current"), Item(2032, "End")}));
    m.push_back(Separator());
    // 13. Effects.
    {
        std::vector<KRMenuNode> fx = {Item(4001, "&Amplify..."),
                                      Item(4002, "&Normalize..."),
                                      Separator(),
                                      Item(4006, "&Fade In..."),
                                      Item(4007, "&Fade Out..."),
                                      Item(4051, "Fade In and &Trim.."),
                                      Item(4013, "Fade Out and &Trim..."),
                                      Item(4008, "En&velope..."),
                                      Separator()};
        std::vector<KRMenuNode> basic;
        // Passes false for the anonymous item because the popular effects below already contain
        // 4048.
        AddVoiceEffectsItems(&basic, s.hasAudio, s.voicePresetsOn, false, s.presetGroups);
        // Takes the phase inversion out of this menu while other users of AddVoiceEffectsItems
        // keep it. remove_if merely moves the remaining items forward; erase then cuts off the
        // leftover tail. It looks at the top level of basic, which is where the item is added.
        basic.erase(
            std::remove_if(basic.begin(), basic.end(), [](const KRMenuNode& n) { return n.id == 4058; }),
            basic.end());
        fx.push_back(Submenu("Basic Effects", std::move(basic)));
        std::vector<KRMenuNode> popular;
        AddSpeedPitchItems(&popular, s.broadcastProfile);
        fx.push_back(Submenu("Popular Effects", std::move(popular)));
        std::vector<KRMenuNode> pro;
        AddEffectsItems(&pro, s);
        fx.push_back(Submenu("Professional Effects", std::move(pro)));
        m.push_back(Submenu("&Effects", std::move(fx)));
    }
    // 14. Muting.
    if (s.channels >= 2) {
        std::vector<KRMenuNode> mute;
        AddMuteChannelItems(&mute, s.mutes);
        m.push_back(Submenu("Mute Channel", std::move(mute)));
    }
    // 15. Analysis and bookmarks.
    m.push_back(Separator());
    m.push_back(Submenu("Frequency Analysis", {Item(7001, "&Frequency Analysis (FFT)"),
                                               Item(7005, "T&emporal Frequency Analysis (TFFT)")}));
    m.push_back(Separator());
    m.push_back(Item(8001, "&Set Bookmark..."));
    // 16. The enable table, applied last.
    ApplyEnableTable(&m, s);
    // 17.
    m.push_back(Item(1003, "Close File"));
    return m;
}

// Searches depth first and returns the first match, so an id that occurs twice gives the earlier
// item: with both profile flags on, 4435 is found under "Basic Effects" and not "Popular Effects".
// The pointer leads into menu and is valid only until that tree is changed or destroyed.
const KRMenuNode* FindMenuNode(const std::vector<KRMenuNode>& menu, int32_t id)
{
    for (const KRMenuNode& n : menu) {
        if (!n.submenu && !n.separator && n.id == id)
            return &n;
        if (n.submenu)
            if (const KRMenuNode* found = FindMenuNode(n.children, id))
                return found;
    }
    // Null from a nested call means just that this submenu lacks the id, so the loop goes on to
    // the next node.
    return nullptr;
}

// Looks at one level and does not descend: "Color" is found by searching the children of "Region",
// not the whole menu. The title must be given as it was built, ampersand included, so "Tri&m" and
// not "Trim".
const KRMenuNode* FindSubmenu(const std::vector<KRMenuNode>& menu, const char* title)
{
    for (const KRMenuNode& n : menu)
        if (n.submenu && n.title == title)
            return &n;
    return nullptr;
}
