/*
 * Fills the main window's side bar with topics and command rows, then hides the rows that the
 * install theme and feature flags rule out. The item table is written once in the experienced
 * order and renumbered for new users. BuildSideBarContent makes the bar and, when the window has a
 * view, its scroll view, then calls BuildSideBar, which loads the tables before applying the
 * rules. PlaceSideBar docks or hides the result, and DestroySideBarView takes down the views but
 * keeps the bar object.
 */
#include "app/mainwindow/furniture/side_bar.h"

#include "app/mainwindow/dispatch/command_state.h"

#include "core/settings/feature_flags.h"
#include "core/settings/install_theme.h"
#include "toolkit/window/paint/picture_ids.h"

#include <mutex>

namespace {

// A topic's position here is the number the item table uses for it, so moving a row means changing
// the Topic values too. The null name ends the list.
const ExplorerBarTopicDef kExperiencedTopics[] = {
    {"Recent Files", 0},  {"Files", 1},           {"Edit", 1},
    {"Effects", 1},       {"Tools", 1},           {"Mastering", 1},
    {"Related Tasks", 1}, {"Video Tutorials", 1}, {"Quick Start Wizards", 1},
    {nullptr, 0},
};

// The same topics in another order. TopicIndex computes positions in this table by arithmetic, so
// the two must change together.
const ExplorerBarTopicDef kNewUserTopics[] = {
    {"Recent Files", 0},
    {"Video Tutorials", 1},
    {"Quick Start Wizards", 1},
    {"Files", 1},
    {"Edit", 1},
    {"Effects", 1},
    {"Tools", 1},
    {"Mastering", 1},
    {"Related Tasks", 1},
    {nullptr, 0},
};

// Topics by their experienced index; tutorials and wizards move to the top
// for new users, the others two places down.
enum Topic : int32_t
{
    // Positions in kExperiencedTopics. 0 and 6 are left out because no row of the item table
    // belongs to "Recent Files" or "Related Tasks".
    kFiles = 1,
    kEdit = 2,
    kEffects = 3,
    kTools = 4,
    kMastering = 5,
    kTutorials = 7,
    kWizards = 8,
};

// Icons: related rows share one.
constexpr int32_t kImgTutorial = 2201;
constexpr int32_t kImgWizard = 2202;
constexpr int32_t kImgFile = 2203;
constexpr int32_t kImgEdit = 2204;
constexpr int32_t kImgEffect = 2205;
constexpr int32_t kImgEqualizer = 2206;
constexpr int32_t kImgEnhancer = 2207;
constexpr int32_t kImgTool = 2208;
constexpr int32_t kImgMaster = 2209;
// A picture id missing from the picture list stops the build here instead of leaving a row without
// its icon at run time.
static_assert(IsListedPicture(kImgTutorial) && IsListedPicture(kImgWizard) && IsListedPicture(kImgFile) &&
              IsListedPicture(kImgEdit) && IsListedPicture(kImgEffect) && IsListedPicture(kImgEqualizer) &&
              IsListedPicture(kImgEnhancer) && IsListedPicture(kImgTool) && IsListedPicture(kImgMaster));

constexpr int32_t kCut = 0x63757420; // 'cut '

const char* const kRemoveReverbTip = "Reduce reverb caused by small reflections of sound which usually occur "
                                     "when speaking in a room, hall etc.";
const char* const kJoinTip =
    "An interactive guide to joining multiple audio files together to create one audio file.";
const char* const kSplitTip =
    "An interactive guide to splitting an audio file into one or more separate files.";
const char* const kRecordTip = "An interactive guide to recording audio from a microphone or other input.";
const char* const kReverseTip =
    "Reverse the current selection or the whole file, such that it plays backwards";
const char* const kEqualizerTip = "Adjust the volume of specific ranges of sound frequency";
const char* const kEnhancerTip = "Automatically enhance and clean up audio with AI";

// Rows within a topic are listed in order, and topics are given by their experienced index.
// Several features appear twice under different commands, such as 12113 and 12110 for joining
// files, so that the rules can hide one and leave the other at its own place in the list. A row
// added or removed here needs kSideBarItemRows changed to match: too many rows fail to compile,
// too few leave empty ones at the end.
const ExplorerBarItemDef kItems[kSideBarItemRows] = {
    {kTutorials, 13021, "Equalization Tutorial", "Learn how to do basic audio equalization", kImgTutorial},
    {kTutorials, 13000, "Introduction",
     "Watch a video tutorial which introduces you to Klangor's layout, and shows you how to record, open, "
     "navigate, and save files",
     kImgTutorial},
    {kTutorials, 13001, "Editing Tutorial",
     "Learn how to do basic audio editing, trim leading and trailing silence, add a voice over, mix two "
     "files, "
     "and split files",
     kImgTutorial},
    {kTutorials, 13002, "Effects Tutorial",
     "Learn how to apply effects such as Echo, Reverb, Reverse, Pitch Change, and Speed Change, and how to "
     "amplify, normalize, fade in or out, and clean up noisy audio.",
     kImgTutorial},
    {kTutorials, 13003, "Splitting Tutorial",
     "Learn how to split long audio files into shorter segments using silences, fixed intervals, equal "
     "pieces, "
     "bookmarks or your cursor location. It's easy and fast.",
     kImgTutorial},
    {kTutorials, 13004, "Ringtone Tutorial",
     "Learn how to make ringtones for Android in 3 easy steps from any audio file. We show you how to make a "
     "ringtone and how to load it to your mobile device.",
     kImgTutorial},
    {kTutorials, 13017, "Trim Files Tutorial",
     "Learn how to use Auto-Trim for easy audio file trimming, as well as, trimming silences and trimming "
     "based "
     "on cursor position.",
     kImgTutorial},

    {kWizards, 12270, "Remove Reverb", kRemoveReverbTip, kImgWizard},
    {kWizards, 12232, "Karaoke", "An interactive guide to make a Karaoke audio file", kImgWizard},
    {kWizards, 12113, "Join audio files", kJoinTip, kImgWizard},
    {kWizards, 12123, "Split file", kSplitTip, kImgWizard},
    {kWizards, 12190, "Speed", "Change the speed at which a file plays", kImgWizard},
    {kWizards, 12200, "Equalizer", "Equalize an audio file (eg. change the level of the bass and treble)",
     kImgWizard},
    {kWizards, 12240, "Remove noise",
     "Wizard guides you through setting noise reduction parameters based on noise type", kImgWizard},
    {kWizards, 12175, "Record from microphone", kRecordTip, kImgWizard},
    {kWizards, 12250, "Chain multiple effects", "Chain multiple effects together", kImgWizard},
    {kWizards, 12130, "Playback an audio file", "An interactive guide to playing an audio file.", kImgWizard},
    {kWizards, 12170, "Record from microphone", kRecordTip, kImgWizard},
    {kWizards, 12101, "Remove audio section",
     "An interactive guide to removing a section of audio from a file.", kImgWizard},
    {kWizards, 12260, "Auto Trim Start and End",
     "An interactive guide to trimming the start and end of audio.", kImgWizard},
    {kWizards, 12110, "Join audio files", kJoinTip, kImgWizard},
    {kWizards, 12120, "Split file", kSplitTip, kImgWizard},
    {kWizards, 12220, "Mix with another file",
     "An interactive guide to mixing another audio file with current audio file", kImgWizard},
    {kWizards, 12230, "Reduce vocals", "An interactive guide to reducing vocals of an audio file",
     kImgWizard},

    {kFiles, 1001, "Create a new file", "Create a new empty sound file", kImgFile},
    {kFiles, 1002, "Open an existing file", "Open an existing file", kImgFile},
    {kFiles, 3001, "Record audio", "Record to an existing/new file", kImgFile},
    {kFiles, 1007, "Load tracks from CD", "Load tracks from CD", kImgFile},
    {kFiles, 7006, "Load from sound library", "Load a sound clip from the ORVO sound library", kImgFile},
    {kFiles, 1004, "Save this file", "Save this file", kImgFile},

    {kEdit, 2107, "Trim", "Trim silence from the file", kImgEdit},
    {kEdit, 2059, "Split into two files", "Split into two files", kImgEdit},
    {kEdit, 2016, "Repeat Loop", "Repeat the current selection a number of times", kImgEdit},
    {kEdit, 9401, "Undo last action", "Undo last action", kImgEdit},
    {kEdit, 9402, "Redo last action", "Redo last action", kImgEdit},
    {kEdit, kCut, "Cut selection", "Cut selection", kImgEdit},
    {kEdit, 2004, "Copy selection", "Copy selection", kImgEdit},
    {kEdit, 2005, "Paste", "Paste", kImgEdit},
    {kEdit, 2010, "Delete selection", "Delete selection", kImgEdit},
    {kEdit, 2009, "Paste Mix", "Paste Mix", kImgEdit},
    {kEdit, 2044, "Mix with File", "Mix with File", kImgEdit},
    {kEdit, 2017, "Trim start and end", "Trim start and end", kImgEdit},
    {kEdit, 2021, "Split into two files", "Split into two files", kImgEdit},

    {kEffects, 4087, "Reverse", kReverseTip, kImgEffect},
    {kEffects, 4061, "Remove Reverb", kRemoveReverbTip, kImgEffect},
    {kEffects, 4011, "High-Pass Filter...", "Keeps only those frequencies in the audio above a certain value",
     kImgEffect},
    {kEffects, 4045, "Low-Pass Filter...", "Keeps only those frequencies in the audio below a certain value",
     kImgEffect},
    {kEffects, 4075, "Equalizer", kEqualizerTip, kImgEqualizer},
    {kEffects, 4001, "Amplify", "Amplify louder or softer", kImgEffect},
    {kEffects, 4002, "Normalize", "Normalize to optimal level", kImgEffect},
    {kEffects, 4006, "Fade In", "Fade In", kImgEffect},
    {kEffects, 4007, "Fade Out", "Fade Out", kImgEffect},
    {kEffects, 4019, "Reverse", kReverseTip, kImgEffect},
    {kEffects, 4015, "Speed and Pitch Change", "Change speed and/or pitch", kImgEffect},
    {kEffects, 4014, "Pitch Speed Profile", "Pitch Speed Profile", kImgEffect},
    {kEffects, 4046, "Remove noise", "Remove Noise", kImgEffect},
    {kEffects, 4042, "Voice Change", "Voice Change", kImgEffect},
    {kEffects, 4611, "Enhancer", kEnhancerTip, kImgEnhancer},

    {kTools, 4084, "Equalizer", kEqualizerTip, kImgEqualizer},
    {kTools, 7012, "Ringtone", "Send the current selection to your phone to use as a ringtone.", kImgTool},
    {kTools, 4083, "Karaoke", "Use Karaoke to reduce vocals in your audio.", kImgTool},
    {kTools, 7020, "Isolate Voice", "Extract vocals from audio clip", kImgTool},
    {kTools, 7003, "Batch edit many files",
     "The batch converter allows you to edit, convert, and save multiple files at once", kImgTool},
    {kTools, 7004, "Convert text to speech", "Type text and hear it converted to speech by a speech engine",
     kImgTool},
    {kTools, 2041, "Batch Join many files", "Merge audio files into one file", kImgTool},
    {kTools, 4029, "Reduce Vocals", "Use Vocal Reducer to reduce vocals in your audio.", kImgTool},
    {kTools, 4024, "Auto Spectral Subtraction",
     "Automatically selects and removes noise, ideal for voice files", kImgTool},
    {kTools, 4612, "Enhancer", kEnhancerTip, kImgEnhancer},

    {kMastering, 4619, "One Click Master",
     "Automatically balance tone, dynamics and loudness for a finished track.", kImgMaster},
    {kMastering, 4002, "Normalizer",
     "Adjust the volume such that the loudest part of your audio matches a selected peak level", kImgMaster},
    {kMastering, 4004, "Echo", "Add Echo Effect", kImgMaster},
    {kMastering, 4005, "Reverb", "Add Reverb Effect", kImgMaster},
    {kMastering, 4003, "Equalizer", kEqualizerTip, kImgEqualizer},
    {kMastering, 4012, "Compressor",
     "An advanced tool for selectively adjusting the output volume based on the input volume", kImgMaster},
    {kMastering, 4037, "Chorus", "Add Chorus Effect", kImgMaster},
    {kMastering, 4043, "Noise Gate", "Silence Gaps with Noise Gates...", kImgMaster},
    {kMastering, 4613, "Enhancer", kEnhancerTip, kImgEnhancer},
    {kMastering, 1030, "Video", "Export to video file", kImgMaster},
    {kMastering, 1058, "Sound Cloud", "Upload File to Sound Cloud", kImgMaster},

    {-1, 0, nullptr, nullptr, 0},
};

// For new users Files goes from 1 to 3 and Mastering from 5 to 7, while tutorials go from 7 to 1
// and wizards from 8 to 2. The shift by two does not hold for index 0, since "Recent Files" stays
// first in both orders, so that topic must not be passed in.
int32_t TopicIndex(int32_t experienced, bool manyRuns)
{
    if (manyRuns)
        return experienced;
    if (experienced == kTutorials)
        return 1;
    if (experienced == kWizards)
        return 2;
    return experienced + 2;
}

} // namespace

// The tables are static and end with a null name, so the caller neither frees the pointer nor
// needs a count.
const ExplorerBarTopicDef* SideBarTopics(bool experienced)
{
    return experienced ? kExperiencedTopics : kNewUserTopics;
}

// Writes all kSideBarItemRows entries, so out must have room for that many, the terminator
// included. The source table stays untouched.
void FillSideBarItems(bool experienced, bool merge, ExplorerBarItemDef out[kSideBarItemRows])
{
    for (int i = 0; i < kSideBarItemRows; ++i) {
        out[i] = kItems[i];
        // The terminator is copied as it is. Renumbering it would turn its topic of -1 into 1 for
        // new users.
        if (!out[i].name)
            continue;
        out[i].topic = TopicIndex(kItems[i].topic, experienced);
        // Only 12113 is renamed. SideBarItems asks for this under theme 17, where rule 17 of
        // ApplySideBarRules hides the twin 12110 and leaves this row showing.
        if (out[i].command == 12113 && merge)
            out[i].name = "Merge audio files";
    }
}

// The first call decides the order and the renaming for the rest of the process, and later calls
// return the same table. The once flag makes concurrent first calls wait until it is filled. The
// pointer stays valid until the program's static objects are destroyed.
const ExplorerBarItemDef* SideBarItems()
{
    static ExplorerBarItemDef table[kSideBarItemRows];
    static std::once_flag filled;
    std::call_once(filled,
                   [] { FillSideBarItems(HasManyRunsSinceInstall(), ClassifyInstallTheme() == 17, table); });
    return table;
}

// The theme is read at once, but the flags and the one-click choice are wrapped as functions, so
// they are asked only when a rule needs them. Tests or other callers can fill a SideBarConditions
// by hand instead.
SideBarConditions ProcessSideBarConditions(std::function<void()> toolBarTabOrder)
{
    SideBarConditions c;
    c.theme = ClassifyInstallTheme();
    c.flag = [](const char* code) { return IsFeatureVariantOn(code); };
    c.oneClickMaster = [] {
        return ChooseFeatureVariant("KLANGOROneclickmasteron", "KLANGOROneclickmasteroff");
    };
    c.toolBarTabOrder = std::move(toolBarTabOrder);
    return c;
}

// The rules only ever hide rows and never show one again, which is why BuildSideBar runs them
// straight after loading the items. Rows are addressed by command, not by position, so the order
// of the item table does not matter here. The trailing numbers count the rules.
void ApplySideBarRules(LExplorerBar& bar, const SideBarConditions& c)
{
    const int32_t theme = c.theme;
    // An unset flag function counts as every flag being off.
    auto flag = [&](const char* code) { return c.flag && c.flag(code); };
    // The flag is asked only under its theme.
    auto themeAnd = [&](int32_t t, const char* code) { return theme == t && flag(code); };
    auto hide = [&](int32_t command) { bar.SetItemHidden(command, true); };
    // Hides all the listed commands when the condition fails, and leaves them as they are when it
    // holds.
    auto hideUnless = [&](bool on, std::initializer_list<int32_t> commands) {
        if (!on)
            for (int32_t id : commands)
                hide(id);
    };

    // Must stay paired with ResumeLayout at the end. An early return between the two would leave
    // the bar's layout suspended.
    bar.SuspendLayout();
    hideUnless(flag("ZSxg"), {4042});                           // 1
    hideUnless(flag("EKCe"), {4015});                           // 2
    hideUnless(flag("NL9h"), {4024});                           // 3
    // Without the function the row is hidden, just as when the function answers no.
    hideUnless(c.oneClickMaster && c.oneClickMaster(), {4619}); // 4
    hideUnless(theme == 1, {13021, 4075, 4084});                // 5
    hideUnless(themeAnd(28, "Adfb"), {7012});                   // 6
    hideUnless(theme == 3, {12240});                            // 7
    hideUnless(themeAnd(15, "YYVi"), {4611});                   // 8
    hideUnless(themeAnd(12, "Jq9i"), {2107});                   // 9
    hideUnless(themeAnd(15, "MTch"), {4612});                   // 10
    // Theme 11 qualifies without any flag, theme 22 only with its own. The result drives two
    // opposite rules: when true, the "Reduce vocals" rows 12230 and 4029 go, and when false, the
    // Karaoke rows 12232 and 4083 go. One pair is therefore left in either case.
    const bool vocals = themeAnd(22, "Vmgc") || theme == 11;
    if (vocals) { // 11
        hide(12230);
        hide(4029);
    }
    hideUnless(vocals, {12232, 4083}); // 12
    // Theme 11 makes vocals true, so the Karaoke rows are the ones still showing. They take over
    // the names of the rows just hidden.
    if (theme == 11) {                 // 13
        bar.SetItemText(12232, "Reduce vocals");
        bar.SetItemText(4083, "Reduce Vocals");
    }
    hideUnless(themeAnd(27, "M14h"), {7020}); // 14
    // This step acts on the tool bar, not on this bar, and is skipped when no function was given.
    if (c.toolBarTabOrder)                    // 15
        c.toolBarTabOrder();
    hideUnless(themeAnd(13, "DZxi"), {4011, 4045});           // 16
    // One of the twins is hidden in every case. Under theme 17 that is 12110, so 12113 stays near
    // the top of the wizards. Under theme 3, for example, 12113 goes and the lower 12110 stays.
    hide(themeAnd(9, "K8vb") || theme == 17 ? 12110 : 12113); // 17
    hideUnless(theme == 14, {12250});                         // 18
    // Theme 2 keeps the effect 4061 whatever the flag says, and the flag decides only about the
    // wizard 12270. Under any other theme both go, and the flag is not asked.
    if (theme == 2) {                                         // 19
        if (!flag("Hkcj"))
            hide(12270);
    } else {
        hide(12270);
        hide(4061);
    }
    // The conditional picks the row to hide, not the one to keep. Theme 6, or theme 7 with its
    // flag, hides 12170 and so shows 12175, the one higher in the list.
    hide(theme == 6 || themeAnd(7, "Bntg") ? 12170 : 12175); // 20
    hide(theme == 26 ? 12120 : 12123);                       // 21
    hideUnless(themeAnd(24, "Nypk"), {12190});               // 22
    hideUnless(themeAnd(1, "KHGb"), {12200});                // 23
    hideUnless(themeAnd(25, "Lwmb"), {2016});                // 24
    // Here theme 26 needs a flag as well, while rule 21 takes the theme alone. With the flag off,
    // theme 26 thus gets the upper split wizard 12123 but the lower split command 2021.
    hide(themeAnd(26, "M14h") ? 2021 : 2059);                // 25
    hide(themeAnd(29, "Vu6a") ? 4087 : 4019);                // 26
    bar.ResumeLayout();
}

// The items must have been numbered for the same experienced value as is passed here, or rows end
// up under the wrong topics. Initialize comes first because the rules look up rows by command.
void BuildSideBar(LExplorerBar& bar, LWindow* owner, bool experienced, const ExplorerBarItemDef* items,
                  const SideBarConditions& conditions)
{
    bar.Initialize(owner, SideBarTopics(experienced), items);
    ApplySideBarRules(bar, conditions);
}

// The main window's side bar ----------------------------------------------------

#include "app/mainwindow/main_dialog.h"
#include "editor/furniture/toolbar/tool_bar_setup.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/top_level_window.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/frames/scroll_view.h"

#include <algorithm>

// Only stores its neighbours. The bar itself is made later, by BuildSideBarContent.
MainDialogFurnitureFacet::MainDialogFurnitureFacet(LMainWindow& window, MainDialogDocuments& documents,
                                                   Neighbours neighbours)
    : window_(window), documents_(documents), facets_(neighbours), assistant_(&neighbours.assistant)
{
}

// Every rebuild of the side bar reaches this through rule 15, so the member flag keeps the tab
// order from being applied again.
void MainDialogFurnitureFacet::ApplyToolBarTabOrderOnce()
{
    // Moving a tab to the third place twice would move another tab.
    bool& applied = toolBarTabOrderApplied;
    // Without a model the flag stays clear, so a later rebuild can still apply the order once the
    // tool bar exists.
    LTabbedToolBarModel* model = facets_.refresh.toolBarModel.get();
    if (applied || !model)
        return;
    applied = true;
    ApplyToolBarTabOrder(*model);
}

namespace {

// The close button shows the assistant bar's close picture.
constexpr int kSideBarClosePicture = 2026;
static_assert(IsListedPicture(kSideBarClosePicture));

// Each value must lie in 0 to 255. The cast to a byte would wrap anything larger, turning 256 into
// 0.
LGuiColor BarColour(int r, int g, int b)
{
    return LGuiColor{LRGBColor::FromBytes(uint8_t(r), uint8_t(g), uint8_t(b))};
}

} // namespace

// Needs the bar object and the window's view to exist already. The views are linked first, then
// the bar gets its measures, colours and pictures, and Create runs last, when all of that is in
// place.
void MainDialogFurnitureFacet::MakeSideBarView()
{
    LExplorerBar& bar = *sideBar;
    // A scroll view tagged with the bar's id holds the bar's own view: the
    // layout places the scroll view, the bar scrolls inside it when its
    // topics are taller than the window.
    auto scroller = platform::MakeRef<LCustomCocoaScrollView>(platform::Rect{}, kSideBarControlId);
    scroller->SetHasScrollers(false, true);
    scroller->EnableDarkTheme(true);
    // The scroll view starts with an empty frame, so this size is provisional. PlaceSideBar sets
    // the real one.
    platform::Size size = scroller->ContentSize();
    auto content = platform::MakeRef<LCocoaWindowContentView>(platform::Rect{0, 0, size.width, size.height}, &bar);
    content->SetIsParentEmbeddedWindow(true);
    content->SetHasDarkBackground(true);
    scroller->SetSubView(content.get());
    // Hidden until the layout docks it.
    scroller->SetHidden(true);
    window_.view->AddSubview(scroller.get());
    bar.view = content;
    bar.darkTheme = true;
    bar.isOpen = true;
    BindWindow(content.get(), &bar);
    bar.SetOwner(&window_);
    // The character measures are copied, not shared, so a later change to the window's values does
    // not reach the bar by itself.
    bar.charWidthPixels = window_.charWidthPixels;
    bar.charHeightPixels = window_.charHeightPixels;
    bar.charWidthPoints = window_.charWidthPoints;
    bar.charHeightPoints = window_.charHeightPoints;
    bar.scroll.owner = &window_;
    // The links run both ways: the bar's scroll state holds the two views, and the scroll view is
    // given the address of that state. DestroySideBarView has to undo this before the views go.
    bar.scroll.scrollView = scroller;
    bar.scroll.documentView = content;
    scroller->SetScrollState(&bar.scroll);
    bar.fixedWidth = bar.fixedHeight = true;
    bar.gradientLeft = BarColour(44, 45, 51);
    bar.gradientRight = BarColour(36, 37, 42);
    AttachBackgroundPainter(&bar.painter, &bar);
    bar.closeButton.background = LGuiSolidBrush(LGuiColorAlpha{LRGBColor::FromBytes(44, 45, 51), 255});
    // One and a half characters wide, rounded to the nearest pixel: a width of 7 gives 10.5 + 0.5
    // = 11, a width of 8 gives 12.
    const int side = int(1.5 * window_.charWidthPixels + 0.5);
    bar.closeButton.normalPicture.LoadResourceById(kSideBarClosePicture, side, side);
    bar.closeButton.hoverPicture.LoadResourceById(kSideBarClosePicture, side, side);
    bar.Create();
}

// Can be called again: the bar and its view are kept once made, and only the contents and rules
// are run anew.
void MainDialogFurnitureFacet::BuildSideBarContent()
{
    if (!sideBar)
        sideBar = std::make_unique<LExplorerBar>();
    sideBar->panelId = kSideBarControlId;
    // The window gets a plain pointer, while this facet keeps ownership of the bar.
    window_.explorerBar = sideBar.get();
    // With a window the topics and items get their painted views.
    if (window_.view && !sideBar->view)
        MakeSideBarView();
    // The function capturing this facet is used only while BuildSideBar runs, since the conditions
    // are a temporary that ends with the call.
    BuildSideBar(*sideBar, &window_, HasManyRunsSinceInstall(), SideBarItems(),
                 ProcessSideBarConditions([this] { ApplyToolBarTabOrderOnce(); }));
}

// True only when the bar has its views. A bar built for a window without a view holds topics and
// items but fails this check.
bool MainDialogFurnitureFacet::IsCommandBarAlive()
{
    return sideBar && sideBar->view && sideBar->scroll.scrollView;
}

// Undocking just hides the scroll view and leaves its frame alone. Docking must set the outer
// frame before ContentSize is read, because the inner view's size is derived from it.
void MainDialogFurnitureFacet::PlaceSideBar(bool docked, int x, int y, int width, int height)
{
    if (!IsCommandBarAlive())
        return;
    LExplorerBar& bar = *sideBar;
    platform::View* outer = bar.scroll.scrollView.get();
    outer->SetHidden(!docked);
    if (!docked)
        return;
    window_.PlaceSubview(outer, x, y, width, height);
    // The bar lays its topics out over the width the scroll view shows.
    const platform::Size clip = bar.scroll.scrollView->ContentSize();
    platform::Rect frame = bar.view->Frame();
    // The view is never shorter than the visible area. With 600 visible, a height of 400 grows to
    // 600, while 900 stays and scrolls. The width always follows the visible width.
    bar.view->SetFrame({frame.x, frame.y, clip.width, std::max(frame.height, clip.height)});
    bar.UpdateLayout();
}

// Does nothing when there is no view, so it can be called twice. The bar object survives, which
// keeps the window's explorerBar pointer valid, and BuildSideBarContent can work with the same bar
// again.
void MainDialogFurnitureFacet::DestroySideBarView()
{
    if (!sideBar || !sideBar->view)
        return;
    // This reference keeps the scroll view alive until it has left its parent, even if unbinding
    // releases the bar's own.
    platform::Ref<LCustomCocoaScrollView> outer = sideBar->scroll.scrollView;
    // The painter is detached while the view still exists, ahead of DestroyWindow.
    AttachBackgroundPainter(nullptr, sideBar.get());
    sideBar->DestroyWindow();
    sideBar->scroll.Unbind();
    if (outer)
        outer->RemoveFromSuperview();
}

// The bar belongs to the furniture facet. Before it has been built the request is dropped, not
// remembered.
void MainDialogRefreshFacet::SetSideBarTopicHidden(int topic, bool hidden)
{
    if (LExplorerBar* sideBar = facets_.furniture.sideBar.get())
        sideBar->SetTopicHidden(topic, hidden);
}

// The topic is a position in the bar's group list. Hidden groups are counted too, so hiding one
// does not shift the numbers after it. A negative position, one past the end, or a missing bar
// gives false, as does a group that is hidden or collapsed.
bool MainDialogFurnitureFacet::IsCommandBarTopicExpanded(int topic)
{
    if (!sideBar || topic < 0)
        return false;
    int i = 0;
    for (const LExplorerBarGroup* g = sideBar->groups.head; g; g = g->next, ++i)
        if (i == topic)
            return g->visible && !g->collapsed;
    return false;
}
