// The waveform's context menu as built from a file's state: the order of
// its top level, the enable table over file states, the mute items and the
// region colours.

#include "editor/commands/menus/context_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Checks the context menu purely as data: a state struct goes in, BuildEditContextMenu returns a
// tree of nodes, and the tests compare titles, ids, enabled and checked flags without opening a
// window. Each test starts from a fresh Base() and changes the fields it is about, so no state
// carries over between tests. TopLevel flattens the tree for order checks, EnabledIn looks up one
// command for the enable table, and the last test asks EditContextItemEnabled directly, without
// building a menu. Command ids are written as literals, so renumbering a command means changing
// them here too.
constexpr int32_t kCut = 0x63757420;

// A stereo file with audio, a selection in the middle and the cursor inside.
KREditContextState Base()
{
    // Fields not set below keep the struct's defaults, and the tables lean on them: 9402, 4027,
    // 8012, 8000 and 5024 are expected disabled in the plain base state, until a row sets canRedo,
    // noiseSample, regionUnderCursor, projectHasRegions or beatMarksShown.
    KREditContextState s;
    s.hasAudio = true;
    s.length = 441000;
    // Has to lie strictly between 0 and length. Trim start and split at cursor are expected
    // enabled here at 100000, and the rows that disable them or trim end move the cursor to
    // exactly 0 or exactly 441000.
    s.cursor = 100000;
    s.validSelection = true;
    s.channels = 2;
    // One entry per channel. Where a test builds the menu for another channel count, it changes
    // channels and mutes together.
    s.mutes = {false, false};
    s.canUndo = true;
    s.pasteboardAudioOrText = true;
    return s;
}

// Turns the first level of the tree into strings that a vector comparison can print: a separator
// becomes "-", a sub-menu its title in braces, a plain item its bare title. Children and the
// enabled and checked flags are left out, so a change inside a sub-menu does not show up here.
std::vector<std::string> TopLevel(const std::vector<KRMenuNode>& menu)
{
    std::vector<std::string> out;
    for (const KRMenuNode& n : menu)
        out.push_back(n.separator ? "-" : n.submenu ? "{" + n.title + "}" : n.title);
    return out;
}

// Builds the whole menu for the state and reads the flag of one command. A missing id records a
// failure as well as returning false, so a row that expects a disabled item cannot pass just
// because the item has vanished from the menu.
bool EnabledIn(const KREditContextState& s, int32_t id)
{
    // Kept in a local because FindMenuNode returns a pointer into this tree; a pointer into a
    // temporary menu would dangle after the statement that made it.
    const std::vector<KRMenuNode> menu = BuildEditContextMenu(s);
    const KRMenuNode* n = FindMenuNode(menu, id);
    EXPECT_NE(n, nullptr) << id;
    return n && n->enabled;
}

TEST(EditContextMenu, TopLevelOrderWithSplitBelowTheEditModes)
{
    // Titles are compared character by character, so ampersands and trailing dots count: "{Tri&m}"
    // would not match a menu that says "Trim". splitAtTop is left at its default here, which puts
    // Split and Join in a group of their own after Sample Editing Mode.
    const std::vector<std::string> expected = {"{Record}",
                                               "-",
                                               "Undo",
                                               "Redo",
                                               "History Manager",
                                               "-",
                                               "Cut",
                                               "Copy",
                                               "{Paste Mix}",
                                               "Paste",
                                               "Paste Cycle",
                                               "Repeat / Loop ...",
                                               "Delete",
                                               "{Tri&m}",
                                               "-",
                                               "Select All",
                                               "&Select None",
                                               "Select To Start",
                                               "Select To End",
                                               "Select Specified Time...",
                                               "Save Selection As",
                                               "Jump to Location...",
                                               "Zoom to dB Range",
                                               "-",
                                               "{Clip Classification}",
                                               "{Beat Markers}",
                                               "-",
                                               "{Mix with File}",
                                               "Mix in Voltrack",
                                               "-",
                                               "Sample Editing Mode",
                                               "-",
                                               "{Split}",
                                               "{Join}",
                                               "-",
                                               "{Region}",
                                               "-",
                                               "Silence Selection",
                                               "{Insert Silen&ce...}",
                                               "{&Insert File...}",
                                               "-",
                                               "{&Effects}",
                                               "{Mute Channel}",
                                               "-",
                                               "{Frequency Analysis}",
                                               "-",
                                               "&Set Bookmark...",
                                               "Close File"};
    EXPECT_EQ(TopLevel(BuildEditContextMenu(Base())), expected);

    // The variants: play items after Record, split and join after Trim,
    // speech items after the beat markers, separate-channel mode checked.
    KREditContextState s = Base();
    s.playItems = true;
    s.splitAtTop = true;
    s.speechAvailable = true;
    s.separateChannelEdit = true;
    const std::vector<std::string> top = TopLevel(BuildEditContextMenu(s));
    // Ends the test on a short menu, since begin() + 5 below would run past the end of the vector.
    ASSERT_GE(top.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(top.begin(), top.begin() + 5),
              (std::vector<std::string>{"{Record}", "-", "&Play", "Play Again", "{Play Speed}"}));
    // Gives the position of a title, or top.size() when it is absent. If both titles of a
    // comparison were missing, the check would still fail, because size() never equals size() + 1.
    auto at = [&](const char* title) { return std::find(top.begin(), top.end(), title) - top.begin(); };
    EXPECT_EQ(at("{Split}"), at("{Tri&m}") + 1);
    EXPECT_EQ(at("{Join}"), at("{Tri&m}") + 2);
    EXPECT_EQ(at("Show Speech Analysis"), at("{Beat Markers}") + 1);
    EXPECT_EQ(at("Separate Channel Edit Mode"), at("Sample Editing Mode") + 1);
    // The temporary menu lives until the end of this full expression, so the node can be read here
    // but its address must not be kept.
    EXPECT_TRUE(FindMenuNode(BuildEditContextMenu(s), 2047)->checked);
    // Mono: no mute sub-menu.
    s = Base();
    s.channels = 1;
    s.mutes.clear();
    EXPECT_EQ(FindSubmenu(BuildEditContextMenu(s), "Mute Channel"), nullptr);
}

TEST(EditContextMenu, EnableTableOverFileStates)
{
    using Change = std::function<void(KREditContextState&)>;
    // Many rows come in pairs that show one field deciding the result: 8012 is disabled in the
    // base state and enabled once regionUnderCursor is set. A row with an empty lambda tests the
    // base state itself.
    const struct
    {
        // Printed when the row fails. "Channel mode 2" in these labels means separateChannelEdit
        // set to true.
        const char* what;
        // A std::function because each lambda has a type of its own and the rows must share one.
        Change change;
        int32_t id;
        // Exceptions matter as much as the rules: without audio, 3001 and 1003 stay enabled while
        // copy and the effects do not, and in separate-channel mode 2005 stays enabled while cut,
        // 2009, 2010, 2025, 2066 and 9403 are disabled.
        bool enabled;
    } cases[] = {
        {"audio: an effect", [](KREditContextState&) {}, 4001, true},
        {"no audio: an effect", [](KREditContextState& s) { s.hasAudio = false; }, 4001, false},
        {"no audio: copy", [](KREditContextState& s) { s.hasAudio = false; }, 2004, false},
        {"no audio: record stays", [](KREditContextState& s) { s.hasAudio = false; }, 3001, true},
        {"no audio: auto trim", [](KREditContextState& s) { s.hasAudio = false; }, 2020, false},
        {"undo follows the ring", [](KREditContextState& s) { s.canUndo = false; }, 9401, false},
        {"redo follows the ring", [](KREditContextState& s) { s.canRedo = true; }, 9402, true},
        {"redo with nothing to redo", [](KREditContextState&) {}, 9402, false},
        {"paste with audio or text", [](KREditContextState&) {}, 2005, true},
        {"paste with an empty pasteboard", [](KREditContextState& s) { s.pasteboardAudioOrText = false; },
         2005, false},
        {"paste cycle with an empty pasteboard",
         [](KREditContextState& s) { s.pasteboardAudioOrText = false; }, 2043, false},
        {"paste mix in channel mode 2", [](KREditContextState& s) { s.separateChannelEdit = true; }, 2009,
         false},
        {"background music in channel mode 2", [](KREditContextState& s) { s.separateChannelEdit = true; },
         2066, false},
        {"paste in channel mode 2", [](KREditContextState& s) { s.separateChannelEdit = true; }, 2005, true},
        {"cut in channel mode 2", [](KREditContextState& s) { s.separateChannelEdit = true; }, kCut, false},
        {"delete in channel mode 2", [](KREditContextState& s) { s.separateChannelEdit = true; }, 2010,
         false},
        {"silence in channel mode 2", [](KREditContextState& s) { s.separateChannelEdit = true; }, 2025,
         false},
        {"select all in channel mode 2", [](KREditContextState& s) { s.separateChannelEdit = true; }, 9403,
         false},
        {"trim start with the cursor at 0", [](KREditContextState& s) { s.cursor = 0; }, 2018, false},
        {"trim start with the cursor inside", [](KREditContextState&) {}, 2018, true},
        {"trim end with the cursor at the end", [](KREditContextState& s) { s.cursor = s.length; }, 2019,
         false},
        {"trim without a selection", [](KREditContextState& s) { s.validSelection = false; }, 2017, false},
        {"trim with a selection", [](KREditContextState&) {}, 2017, true},
        {"select all with everything selected", [](KREditContextState& s) { s.wholeSelected = true; }, 9403,
         false},
        {"select none without a selection", [](KREditContextState& s) { s.validSelection = false; }, 2011,
         false},
        {"spectral subtraction without a sample", [](KREditContextState&) {}, 4027, false},
        {"spectral subtraction with a sample", [](KREditContextState& s) { s.noiseSample = true; }, 4027,
         true},
        {"region items without a region", [](KREditContextState&) {}, 8012, false},
        {"region items over a region", [](KREditContextState& s) { s.regionUnderCursor = true; }, 8012, true},
        {"regions list without regions", [](KREditContextState&) {}, 8000, false},
        {"regions list with regions", [](KREditContextState& s) { s.projectHasRegions = true; }, 8000, true},
        {"voice activated while playing", [](KREditContextState& s) { s.recordIdle = false; }, 3021, false},
        {"punch while idle", [](KREditContextState&) {}, 3055, true},
        {"refresh beat markers hidden", [](KREditContextState&) {}, 5024, false},
        {"refresh beat markers shown", [](KREditContextState& s) { s.beatMarksShown = true; }, 5024, true},
        {"basic effects without audio", [](KREditContextState& s) { s.hasAudio = false; }, 4433, false},
        {"audio unit plug-ins", [](KREditContextState&) {}, 4020, false},
        {"close file without audio", [](KREditContextState& s) { s.hasAudio = false; }, 1003, true},
    };
    for (const auto& c : cases) {
        // A new state for each row keeps one change from leaking into the next, so rows can be
        // added or reordered freely.
        KREditContextState s = Base();
        c.change(s);
        EXPECT_EQ(EnabledIn(s, c.id), c.enabled) << c.what;
    }
}

TEST(EditContextMenu, ChecksFollowSettingsAndTheSegmentUnderTheCursor)
{
    KREditContextState s = Base();
    s.metronome = true;
    // Adds the play items, which Base() does not ask for; the play speed lookups below dereference
    // their result, so those nodes have to be in the menu.
    s.playItems = true;
    // The tick has to follow the command stored here: 3005 is expected checked and 3004 not.
    s.playSpeedCommand = 3005;
    // Pairs a clip type with the one class item that should be ticked. The mapping is not one to
    // one: types 3 and 5 both tick 2062.
    const struct
    {
        uint32_t clipType;
        int32_t checked;
    } classes[] = {{1, 2061}, {2, 2060}, {3, 2062}, {5, 2062}, {6, 2069}};
    for (const auto& c : classes) {
        s.clipType = c.clipType;
        const std::vector<KRMenuNode> menu = BuildEditContextMenu(s);
        // Walks all four class items, so a second tick would be caught too. With clipType 5, 2062
        // must be checked and disabled, and 2060, 2061 and 2069 unchecked and enabled.
        for (int32_t id : {2060, 2061, 2062, 2069}) {
            EXPECT_EQ(FindMenuNode(menu, id)->checked, id == c.checked) << c.clipType << " " << id;
            EXPECT_EQ(FindMenuNode(menu, id)->enabled, id != c.checked) << "the class the clip has is greyed";
        }
    }
    // Built from the state as the loop left it, with clipType 6; the checks below do not look at
    // the clip class.
    const std::vector<KRMenuNode> menu = BuildEditContextMenu(s);
    EXPECT_TRUE(FindMenuNode(menu, 3028)->checked);
    EXPECT_FALSE(FindMenuNode(menu, 3031)->checked);
    EXPECT_TRUE(FindMenuNode(menu, 3005)->checked);
    EXPECT_FALSE(FindMenuNode(menu, 3004)->checked);
    // The basic effects leave phase inversion out.
    const KRMenuNode* effects = FindSubmenu(menu, "&Effects");
    ASSERT_NE(effects, nullptr);
    EXPECT_EQ(FindMenuNode(effects->children, 4058), nullptr);
    // Finding 4057 shows that the sub-menu is filled, so the missing 4058 above is not just the
    // result of an empty list.
    EXPECT_NE(FindMenuNode(effects->children, 4057), nullptr);
}

TEST(EditContextMenu, MuteItemsNameStereoSidesAndTickTheMutedOne)
{
    KREditContextState s = Base();
    // Index 1 is the second channel, so the tick belongs on "Mute Right Channel".
    s.mutes = {false, true};
    std::vector<KRMenuNode> menu = BuildEditContextMenu(s);
    const KRMenuNode* mute = FindSubmenu(menu, "Mute Channel");
    ASSERT_NE(mute, nullptr);
    // Two rows, 4401 and a separator, come before one row per channel. Zero-based channel n
    // therefore sits at index n + 2 with id 4402 + n: channel 1 is children[3] with id 4403. The
    // assertion also guards the indexing below.
    ASSERT_EQ(mute->children.size(), 4u);
    EXPECT_EQ(mute->children[0].id, 4401);
    // Enabled because one channel is muted; the four-channel state further down has none muted and
    // expects it disabled.
    EXPECT_TRUE(mute->children[0].enabled);
    EXPECT_TRUE(mute->children[1].separator);
    EXPECT_EQ(mute->children[2].title, "Mute Left Channel");
    EXPECT_FALSE(mute->children[2].checked);
    EXPECT_EQ(mute->children[3].id, 4403);
    EXPECT_EQ(mute->children[3].title, "Mute Right Channel");
    EXPECT_TRUE(mute->children[3].checked);

    s.channels = 4;
    s.mutes = {false, false, false, false};
    menu = BuildEditContextMenu(s);
    // Looked up again because assigning to menu replaced the old nodes, which leaves the earlier
    // pointer invalid.
    mute = FindSubmenu(menu, "Mute Channel");
    ASSERT_EQ(mute->children.size(), 6u);
    EXPECT_FALSE(mute->children[0].enabled) << "nothing to unmute";
    EXPECT_EQ(mute->children[5].id, 4405);
    // Beyond stereo the title carries a number counted from 1, so zero-based channel 3 reads "Mute
    // Channel 4" and has id 4402 + 3 = 4405.
    EXPECT_EQ(mute->children[5].title, "Mute Channel 4");
}

TEST(EditContextMenu, RegionColoursAreCommands8040To8046)
{
    KREditContextState s = Base();
    s.regionUnderCursor = true;
    for (int32_t i = 135; i <= 141; ++i)
        s.regionColours.emplace_back(i, "Colour " + std::to_string(i));
    // Colour 12 lies outside 135 to 141 and has to be dropped: eight entries go in, and the size
    // check below expects seven items.
    s.regionColours.emplace_back(12, "Not a region colour");
    std::vector<KRMenuNode> menu = BuildEditContextMenu(s);
    const KRMenuNode* region = FindSubmenu(menu, "Region");
    ASSERT_NE(region, nullptr);
    // Refers into menu, so it must not be used after menu is assigned again below. The colour list
    // is expected as the last entry of the Region sub-menu.
    const KRMenuNode& colours = region->children.back();
    ASSERT_EQ(colours.title, "Color");
    ASSERT_EQ(colours.children.size(), 7u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(colours.children[size_t(i)].id, 8040 + i);
    // Without a region under the cursor the colours stay listed but are disabled; the first one
    // stands for the rest.
    s.regionUnderCursor = false;
    menu = BuildEditContextMenu(s);
    region = FindSubmenu(menu, "Region");
    EXPECT_FALSE(region->children.back().children.front().enabled);
}

TEST(EditContextMenu, SplitItemsFilledElsewhereFollowTheTable)
{
    using Change = std::function<void(KREditContextState&)>;
    // Same row layout as the enable table above, but the ids go straight to
    // EditContextItemEnabled, so a row needs no matching node in a built menu.
    const struct
    {
        const char* what;
        Change change;
        int32_t id;
        bool enabled;
    } cases[] = {
        {"split at cursor inside", [](KREditContextState&) {}, 2021, true},
        {"split at cursor at 0", [](KREditContextState& s) { s.cursor = 0; }, 2021, false},
        {"split at cursor at the end", [](KREditContextState& s) { s.cursor = s.length; }, 2021, false},
        {"split at cursor in channel mode 2", [](KREditContextState& s) { s.separateChannelEdit = true; },
         2021, false},
        {"split at bookmarks without any", [](KREditContextState&) {}, 2023, false},
        {"split at bookmarks", [](KREditContextState& s) { s.hasBookmarks = true; }, 2023, true},
        {"split at bookmarks in channel mode 2",
         [](KREditContextState& s) {
             // Bookmarks are needed as well: without them 2023 is already disabled, and the row
             // would pass without testing the channel mode.
             s.hasBookmarks = true;
             s.separateChannelEdit = true;
         },
         2023, false},
        {"split into channels of a stereo file", [](KREditContextState&) {}, 2038, true},
        {"split into channels of a mono file", [](KREditContextState& s) { s.channels = 1; }, 2038, false},
        {"split into channels in channel mode 2", [](KREditContextState& s) { s.separateChannelEdit = true; },
         2038, false},
        {"split without audio", [](KREditContextState& s) { s.hasAudio = false; }, 2050, false},
        {"split with audio", [](KREditContextState&) {}, 2050, true},
    };
    for (const auto& c : cases) {
        KREditContextState s = Base();
        c.change(s);
        // The second argument is the state the filling menu gave the item. True leaves the
        // decision to the table, while the call below passes false and expects false even in rows
        // whose own result is true, such as 2021 with the cursor inside.
        EXPECT_EQ(EditContextItemEnabled(c.id, true, s), c.enabled) << c.what;
        // What the filling menu disabled stays disabled.
        EXPECT_FALSE(EditContextItemEnabled(c.id, false, s)) << c.what;
    }
}

} // namespace
