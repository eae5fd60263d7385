/*
 * Checks how filter texts are split into groups and extensions, how the pop-up narrows a panel's
 * types, and what the open, save and folder dialogs hand back to their caller. The parser and
 * pop-up tests work on the objects directly. In the dialog tests a Script takes the user's place:
 * its presenters record each panel or message box and then answer it from a queue. Answers have to
 * be queued before the dialog is called, since the call returns only once the panel is answered.
 * With an empty queue a panel is cancelled and a message box gets its second button.
 */
#include "toolkit/window/dialogs/file_panels.h"

#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/file_panel.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/modal_loop.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

// The filters as the callers write them: NUL-separated pairs, an empty string
// at the end (the literal's own NUL is kept).
template <size_t N> std::string Filter(const char (&text)[N])
{
    // The explicit length carries the inner NULs along; the pointer alone would give just the
    // first group's name.
    return std::string(text, N);
}
// The second group has no extension of its own, which the parser marks with index -1.
const std::string kWaveOrAll = Filter("Wave (*.wav)\0*.wav\0All Files\0*.*\0");
const std::string kAudioSave = Filter("Wave (*.wav)\0*.wav\0MPEG Layer-3 (*.mp3)\0*.mp3\0Advanced Audio Codec "
                                      "(*.aac)\0*.aac\0MPEG-4 Audio (*.m4a)\0*.m4a\0");
// One group with one extension. With such a filter the save dialog asks about a name with another
// extension, while with kAudioSave, which lists four, it doesn't.
const std::string kBatchScript = Filter("Batch Script File\0*.krb\0");
// Gathers the odd forms: a list of patterns, "*.*" after a real extension, a pattern without "*."
// and an extension in capitals.
const std::string kPlaylists = Filter("Playlist Files (*.pls, *.m3u, *.xml *.wpl)\0*.pls;*.m3u;*.xml;*.wpl\0"
                                      "Everything\0*.wav;*.*\0Notes\0readme\0Text\0*.TXT\0");

// Copies the list into a vector, so that one EXPECT_EQ compares the count, order and text and
// prints both sides when they differ.
std::vector<std::string> Items(const LStringListTemplate<char>& list)
{
    std::vector<std::string> out;
    for (uint64_t i = 0; i < list.Count(); ++i)
        out.emplace_back(list[i]);
    return out;
}

// Outside measure: pango itself, 72 dpi, no hinting, the system family at 13 points.
float PangoWidth(const char* text)
{
    // A font map of its own, so the resolution set here doesn't reach pango's shared default map.
    PangoFontMap* map = pango_cairo_font_map_new();
    // At 72 dpi a point is one unit, so the 13 points of the font below are 13 units in the
    // result.
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 72);
    PangoContext* context = pango_font_map_create_context(map);
    cairo_font_options_t* options = cairo_font_options_create();
    // Hinted metrics would round the advances to whole pixels, and over a long name the sum would
    // drift away from the fractional width.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    pango_context_set_round_glyph_positions(context, FALSE);
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* font = pango_font_description_from_string("Sans 13");
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text, -1);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    // The layout made its own copy of the description, and layout and context hold references of
    // their own, so each thing created here is released exactly once.
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_font_options_destroy(options);
    g_object_unref(context);
    g_object_unref(map);
    // Pango counts in units of 1/1024, so a logical width of 102400 becomes 100.
    return float(logical.width) / PANGO_SCALE;
}

// One row of the parser table: the filter text and default extension that go in, then the values
// that must come out.
struct FilterCase
{
    const char* name;
    std::string filter;
    const char* defaultExtension;
    std::vector<std::string> groups;
    std::vector<std::string> extensions;
    // Where each group's first extension stands in the extension list, or -1 for a group of all
    // files. A group whose pattern has no "*." gets no entry, so this can be shorter than groups.
    std::vector<int32_t> indices;
    // Counts from 1; 0 means that no group lists the default extension.
    int32_t defaultGroup;
};

TEST(ParseFileFilter, GroupsExtensionsIndicesAndDefaultGroup)
{
    // In the playlist rows the first group takes positions 0 to 3, "Everything" adds wav at 4,
    // "Notes" adds nothing and "Text" adds TXT at 5, hence {0, 4, 5}. The default "txt" matches
    // TXT without regard to case and gives group 4, which counts "Notes" as well.
    const FilterCase cases[] = {
        {"wave or all", kWaveOrAll, "wav", {"Wave (*.wav)", "All Files"}, {"wav"}, {0, -1}, 1},
        {"capitals with a dot", kAudioSave, ".MP3",
         {"Wave (*.wav)", "MPEG Layer-3 (*.mp3)", "Advanced Audio Codec (*.aac)", "MPEG-4 Audio (*.m4a)"},
         {"wav", "mp3", "aac", "m4a"}, {0, 1, 2, 3}, 2},
        {"no default", kAudioSave, "",
         {"Wave (*.wav)", "MPEG Layer-3 (*.mp3)", "Advanced Audio Codec (*.aac)", "MPEG-4 Audio (*.m4a)"},
         {"wav", "mp3", "aac", "m4a"}, {0, 1, 2, 3}, 0},
        {"absent default", kBatchScript, "wav", {"Batch Script File"}, {"krb"}, {0}, 0},
        // Several patterns in one text; "*.*" after the first adds nothing; a group
        // without "*." has a name and no index; the first group with it wins.
        {"pattern lists", kPlaylists, "txt",
         {"Playlist Files (*.pls, *.m3u, *.xml *.wpl)", "Everything", "Notes", "Text"},
         {"pls", "m3u", "xml", "wpl", "wav", "TXT"}, {0, 4, 5}, 4},
        {"first group wins", kPlaylists, "WAV",
         {"Playlist Files (*.pls, *.m3u, *.xml *.wpl)", "Everything", "Notes", "Text"},
         {"pls", "m3u", "xml", "wpl", "wav", "TXT"}, {0, 4, 5}, 2},
    };
    for (const FilterCase& c : cases) {
        // Names the row in each failure message, as all rows share the same checks.
        SCOPED_TRACE(c.name);
        LStringListTemplate<char> extensions, groups;
        std::vector<int32_t> indices;
        // The start values -7 can't be taken for a result, so an output that the parser leaves
        // alone shows up.
        int32_t defaultGroup = -7;
        float widest = -7;
        ParseFileFilter(&extensions, &indices, &groups, c.defaultExtension, &defaultGroup, &widest,
                        c.filter.c_str());
        EXPECT_EQ(Items(groups), c.groups);
        EXPECT_EQ(Items(extensions), c.extensions);
        EXPECT_EQ(indices, c.indices);
        EXPECT_EQ(defaultGroup, c.defaultGroup);
        // The width reported is that of the widest group name, not of the last one or of the sum.
        float expected = 0;
        for (const std::string& g : c.groups)
            expected = std::max(expected, PangoWidth(g.c_str()));
        EXPECT_NEAR(widest, expected, 0.25);
    }
}

TEST(ParseFileFilter, WritesNothingForAMissingOrEmptyFilter)
{
    // Both elements of the braced list need the same type, so the null pointer is cast to match
    // the empty string.
    for (const char* filter : {static_cast<const char*>(nullptr), ""}) {
        LStringListTemplate<char> extensions, groups;
        std::vector<int32_t> indices;
        int32_t defaultGroup = -7;
        float widest = -7;
        ParseFileFilter(&extensions, &indices, &groups, "wav", &defaultGroup, &widest, filter);
        EXPECT_EQ(extensions.Count(), 0u);
        EXPECT_EQ(groups.Count(), 0u);
        EXPECT_TRUE(indices.empty());
        // Still the start values: with no filter the outputs aren't even reset to 0, so a caller
        // has to initialise them.
        EXPECT_EQ(defaultGroup, -7);
        EXPECT_EQ(widest, -7);
    }
    // The indices may be left out.
    LStringListTemplate<char> extensions, groups;
    int32_t defaultGroup = 0;
    float widest = 0;
    // Passing null for the indices must not disturb the other outputs.
    ParseFileFilter(&extensions, nullptr, &groups, "wav", &defaultGroup, &widest, kWaveOrAll.c_str());
    EXPECT_EQ(Items(extensions), std::vector<std::string>{"wav"});
    EXPECT_EQ(defaultGroup, 1);
}

// Keeps the parsed lists together for the control, which is given pointers to them. The tests
// declare it before the control, so the lists are destroyed after it.
struct ParsedFilter
{
    LStringListTemplate<char> extensions, groups;
    std::vector<int32_t> indices;
    int32_t defaultGroup = 0;
    float widest = 0;
    // The empty default extension yields group 0, that is, no group chosen.
    explicit ParsedFilter(const std::string& filter, const char* defaultExtension = "")
    {
        ParseFileFilter(&extensions, &indices, &groups, defaultExtension, &defaultGroup, &widest, filter.c_str());
    }
};

TEST(SavePanelFileTypesControl, ChoosingAGroupNarrowsTheListedTypes)
{
    struct Case
    {
        const char* name;
        std::string filter;
        // The row in the pop-up, counted from 0.
        int item;
        // An empty list stands for no restriction at all.
        std::vector<std::string> allowed;
    };
    // A group's types run from its own index up to the next group's index. In kAudioSave item 2
    // starts at 2 and the next group at 3, which leaves just aac. Item 3 has no successor and runs
    // to the end of the list. In kPlaylists item 0 covers positions 0 to 3.
    const Case cases[] = {
        {"wave", kWaveOrAll, 0, {"wav"}},
        {"all files clears", kWaveOrAll, 1, {}},
        {"one audio group", kAudioSave, 2, {"aac"}},
        {"last group to the end", kAudioSave, 3, {"m4a"}},
        {"pattern list", kPlaylists, 0, {"pls", "m3u", "xml", "wpl"}},
        {"a list ending in all files", kPlaylists, 1, {"wav"}},
        // The next group's index is -1: the range runs to the end of the list.
        {"before an all-files group", Filter("Wave\0*.wav\0All\0*.*\0MP3\0*.mp3\0"), 0, {"wav", "mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedFilter parsed(c.filter);
        auto panel = platform::MakeRef<platform::FilePanel>(platform::FilePanelKind::Save);
        auto control = LSavePanelFileTypesControl::Create(panel.get(), &parsed.groups, &parsed.extensions,
                                                          &parsed.indices, 0, parsed.widest, true);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetSelectedGroup(), 1) << "a default below 1 shows the first group";
        // The panel counts groups from 0 and the control from 1, so picking item 2 here reads back
        // as 3 below.
        panel->SelectGroup(c.item);
        EXPECT_EQ(control->GetSelectedGroup(), c.item + 1);
        EXPECT_EQ(panel->allowedExtensions, c.allowed);
    }
}

TEST(SavePanelFileTypesControl, PopUpShowsTheDefaultGroupUnderItsLabel)
{
    // m4a stands in the fourth group, so the parser gives 4 and the panel's own selection is 3.
    ParsedFilter parsed(kAudioSave, "m4a");
    auto save = platform::MakeRef<platform::FilePanel>(platform::FilePanelKind::Save);
    auto control = LSavePanelFileTypesControl::Create(save.get(), &parsed.groups, &parsed.extensions,
                                                      &parsed.indices, parsed.defaultGroup, parsed.widest, true);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(save->groupLabel, "Format:");
    ASSERT_EQ(save->groups.size(), 4u);
    EXPECT_EQ(save->groups[1].name, "MPEG Layer-3 (*.mp3)");
    EXPECT_EQ(save->groups[1].extensions, std::vector<std::string>{"mp3"});
    EXPECT_EQ(save->selectedGroup, 3);
    EXPECT_EQ(control->GetSelectedGroup(), 4);
    EXPECT_EQ(save->allowedExtensions, std::vector<std::string>{"m4a"}) << "the default group applies at once";
    // The pop-up is 60 wider than the widest name, so the parser's measure directly decides its
    // size.
    EXPECT_NEAR(save->groupPopupWidth, parsed.widest + 60, 1e-3);

    auto open = platform::MakeRef<platform::FilePanel>(platform::FilePanelKind::Open);
    // The last argument chooses the label: true gives "Format:" as above, false gives "Enable:".
    auto openControl = LSavePanelFileTypesControl::Create(open.get(), &parsed.groups, &parsed.extensions,
                                                          &parsed.indices, 1, parsed.widest, false);
    ASSERT_NE(openControl, nullptr);
    EXPECT_EQ(open->groupLabel, "Enable:");

    // Create needs groups, extensions and indices. Each of the three is left empty in turn, and
    // each time the result must be null.
    LStringListTemplate<char> none;
    std::vector<int32_t> noIndices;
    EXPECT_EQ(LSavePanelFileTypesControl::Create(save.get(), &none, &parsed.extensions, &parsed.indices, 1, 0, true),
              nullptr);
    EXPECT_EQ(LSavePanelFileTypesControl::Create(save.get(), &parsed.groups, &none, &parsed.indices, 1, 0, true),
              nullptr);
    EXPECT_EQ(LSavePanelFileTypesControl::Create(save.get(), &parsed.groups, &parsed.extensions, &noIndices, 1, 0,
                                                 true),
              nullptr);
}

// What a scripted panel saw when it came up.
struct SeenPanel
{
    // The values are copies because the tests look at them after the dialog has returned, when the
    // panel itself may be gone.
    platform::FilePanelKind kind;
    std::string title, directory, name, prompt, label;
    std::vector<std::string> allowed;
    std::vector<std::string> groups;
    int selectedGroup = -1; // 0-based, as the panel came up
    bool multiple = false, files = true, folders = false;
    // Kept to compare addresses, never to be followed.
    platform::Window* parent = nullptr;
    platform::Rect frame;
    platform::Size maxSize;
    int menuSuspensions = 0;
    bool ownerVisible = false;
};

// Answers file panels and message boxes from scripts.
struct Script
{
    // A panel step may pick a group first; an empty answer cancels.
    struct Panel
    {
        std::vector<std::string> paths;
        // -1 leaves the group as the panel came up with it. Otherwise it counts from 0, as
        // SelectGroup does.
        int pickGroup = -1;
    };
    // Steps are taken from the front, one for each panel shown, so a repeated selection uses up
    // several.
    std::deque<Panel> panels;
    std::deque<int> alerts; // 1-based buttons
    std::vector<SeenPanel> seen;
    struct AlertSeen
    {
        std::string messageText, informativeText;
        std::vector<std::string> buttons;
    };
    std::vector<AlertSeen> seenAlerts;
    std::vector<int> alertMenuSuspensions;
    // Runs after the panel has been recorded and before it is answered.
    std::function<void()> duringPanel;
    platform::Window* owner = nullptr;

    // Both presenters capture this, so the object must stay where it is until the destructor takes
    // them out again.
    Script()
    {
        platform::SetFilePanelPresenter([this](platform::FilePanel& panel) {
            SeenPanel s;
            s.kind = panel.Kind();
            s.title = panel.title;
            s.directory = panel.directory;
            s.name = panel.nameFieldValue;
            s.prompt = panel.prompt;
            s.label = panel.groupLabel;
            s.allowed = panel.allowedExtensions;
            for (auto& g : panel.groups)
                s.groups.push_back(g.name);
            s.selectedGroup = panel.selectedGroup;
            s.multiple = panel.allowsMultipleSelection;
            s.files = panel.canChooseFiles;
            s.folders = panel.canChooseDirectories;
            s.parent = panel.GetWindow()->Parent();
            s.frame = panel.GetWindow()->Frame();
            s.maxSize = panel.maxSize;
            s.menuSuspensions = MenuSuspensionCount();
            // False as well when no owner was set.
            s.ownerVisible = owner && owner->IsVisible();
            // Recorded before a step picks a group, so seen holds the panel as the dialog prepared
            // it and not as the script changed it.
            seen.push_back(s);
            if (duringPanel)
                duringPanel();
            // Lets a test that only wants to look at a panel call the dialog without queuing
            // anything.
            if (panels.empty()) {
                panel.Cancel();
                return;
            }
            // Copied, because pop_front destroys the element. It leaves the queue before the panel
            // is answered, so a further panel takes the next step.
            Panel step = panels.front();
            panels.pop_front();
            if (step.pickGroup >= 0)
                panel.SelectGroup(step.pickGroup);
            if (step.paths.empty())
                panel.Cancel();
            else
                panel.Confirm(step.paths);
        });
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            seenAlerts.push_back({alert.messageText, alert.informativeText, alert.buttons});
            alertMenuSuspensions.push_back(MenuSuspensionCount());
            // The second button is "Cancel" in the save questions. An unplanned question therefore
            // ends the dialog instead of repeating the selection again and again.
            int answer = alerts.empty() ? 2 : alerts.front();
            if (!alerts.empty())
                alerts.pop_front();
            // Scripts count buttons from 1, so answer 1 adds nothing to kAlertFirstButton and
            // answer 3 adds two.
            alert.Respond(platform::kAlertFirstButton + answer - 1);
        });
    }
    ~Script()
    {
        // The installed lambdas point at this object and would dangle if they stayed in place
        // after it.
        platform::SetFilePanelPresenter(nullptr);
        platform::SetAlertPresenter(nullptr);
    }
};

// Sets up the owner window, a temporary home and the Script for each dialog test. script_ is the
// last member and so is destroyed first, which removes the presenters while the window object
// still exists.
class FilePanels : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        char tmpl[] = "/tmp/klangor-panels-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        // The folder dialog looks for Documents through these variables, so StartFolders can name
        // the expected path exactly.
        setenv("HOME", root_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        mkdir((root_ + "/music").c_str(), 0700);
        window_.Open({200, 200, 500, 300});
        // The native window exists only after Open, so the script can't get it any earlier.
        script_.owner = window_.nsWindow.get();
    }
    void TearDown() override
    {
        window_.DestroyWindow();
        // Every panel must give back its menu suspension and its modal state. Checking here pins a
        // leftover on the test that caused it.
        EXPECT_EQ(MenuSuspensionCount(), 0);
        EXPECT_EQ(platform::Application::Shared().ModalWindow(), nullptr);
        ToolkitUi::TearDown();
        ASSERT_EQ(system(("rm -rf '" + root_ + "'").c_str()), 0);
    }
    platform::View* Owner() { return window_.view.get(); }

    std::string root_;
    RecordingWindow window_;
    Script script_;
};

TEST_F(FilePanels, WithoutAScriptAPanelIsCancelledAndLeavesTheBuffers)
{
    // Takes out the presenter that the fixture installed. With nobody to answer, each dialog must
    // still return by itself, with false.
    platform::SetFilePanelPresenter(nullptr);
    std::string path = "/keep/me.wav", folder = root_ + "/music";
    EXPECT_FALSE(ShowOpenFileDialog(Owner(), &path, "Open", &folder, kWaveOrAll.c_str(), "wav"));
    EXPECT_EQ(path, "/keep/me.wav");
    EXPECT_EQ(folder, root_ + "/music");
    LStringListTemplate<char> list;
    // An entry from before the call shows that a cancel doesn't clear the list.
    list.Add("old");
    EXPECT_FALSE(ShowOpenFilesDialog(Owner(), &list, "Open", &folder, nullptr, nullptr, false));
    EXPECT_EQ(Items(list), std::vector<std::string>{"old"});
    EXPECT_FALSE(ShowChooseFolderDialog(Owner(), &folder, "Folder"));
    EXPECT_EQ(folder, root_ + "/music");
}

TEST_F(FilePanels, ChosenPathsAndTheFoldersWrittenBack)
{
    // Each part stays below the usual limit of 255 bytes for one name, while the two together pass
    // 260. Nothing is created on disk, as the script merely hands the text back.
    std::string longFolder = root_ + "/" + std::string(200, 'l') + "/" + std::string(150, 'm');
    struct Case
    {
        const char* name;
        std::string chosen;
        std::string folder;
    };
    // The folder is the text before the last separator. For "/file" that would be nothing, so the
    // root itself is returned. A name without a separator gives an empty folder, which still
    // replaces the "unchanged" set below.
    const Case cases[] = {
        {"a file in a folder", root_ + "/music/take.wav", root_ + "/music"},
        {"a file in the root folder", "/file", "/"},
        {"no separator", "file", ""},
        {"a backslash separates too", "C:\\audio\\take.wav", "C:\\audio"},
        {"a path longer than 260 bytes is kept whole", longFolder + "/take.wav", longFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script_.panels.push_back({{c.chosen}});
        std::string path, folder = "unchanged";
        EXPECT_TRUE(ShowOpenFileDialog(Owner(), &path, "Open", &folder, nullptr, nullptr));
        EXPECT_EQ(path, c.chosen);
        EXPECT_EQ(folder, c.folder);
    }
    // One string for both: it takes the path.
    script_.panels.push_back({{root_ + "/music/take.wav"}});
    // The same string is passed as path and as folder. The path has to win, or the caller would
    // lose the file that was chosen.
    std::string both = root_ + "/music";
    EXPECT_TRUE(ShowOpenFileDialog(Owner(), &both, "Open", &both, nullptr, nullptr));
    EXPECT_EQ(both, root_ + "/music/take.wav");

    // Several: the list in the panel's order, the folder of the first.
    script_.panels.push_back({{"/a/one.wav", "/b/two.mp3", longFolder + "/three.wav"}});
    LStringListTemplate<char> list;
    // A confirmed panel replaces the list's contents, unlike the cancel in the test before.
    list.Add("stale");
    std::string folder;
    EXPECT_TRUE(ShowOpenFilesDialog(Owner(), &list, "Add Files", &folder, kAudioSave.c_str(), "wav", true));
    EXPECT_EQ(Items(list), (std::vector<std::string>{"/a/one.wav", "/b/two.mp3", longFolder + "/three.wav"}));
    EXPECT_EQ(folder, "/a");
    // Five cases, the shared string and this list make seven panels, so the last one recorded is
    // the one looked at below.
    ASSERT_EQ(script_.seen.size(), 7u);
    const SeenPanel& many = script_.seen.back();
    EXPECT_TRUE(many.multiple);
    // Folders may be chosen because the call's last argument is true; the other calls in these
    // tests pass false.
    EXPECT_TRUE(many.folders);
    EXPECT_EQ(many.label, "Enable:");
    EXPECT_EQ(many.maxSize.width, 1920);
    EXPECT_EQ(many.maxSize.height, 1080) << "as large as the owner's screen";

    // A chosen folder replaces the text.
    script_.panels.push_back({{longFolder}});
    std::string chosenFolder = "/nowhere";
    EXPECT_TRUE(ShowChooseFolderDialog(Owner(), &chosenFolder, "Choose Output Folder"));
    EXPECT_EQ(chosenFolder, longFolder);
    EXPECT_EQ(script_.seen.back().prompt, "Choose");
    // The folder dialog switches files off, so that only a folder can be the answer.
    EXPECT_FALSE(script_.seen.back().files);
    EXPECT_TRUE(script_.seen.back().folders);
}

TEST_F(FilePanels, StartFolders)
{
    const std::string music = root_ + "/music";
    // No steps are queued in this test, so every panel is cancelled. The strings keep their values
    // and can be used again from call to call.
    std::string path, existing = music, missing = root_ + "/gone", empty;
    ShowOpenFileDialog(Owner(), &path, "Open", &existing, nullptr, nullptr);
    ShowOpenFileDialog(Owner(), &path, "Open", &missing, nullptr, nullptr);
    // The list may be null here, since a cancelled panel has nothing to store.
    ShowOpenFilesDialog(Owner(), nullptr, "Open", &empty, nullptr, nullptr, false);
    ShowChooseFolderDialog(Owner(), &existing, "Folder");
    ShowChooseFolderDialog(Owner(), &missing, "Folder");
    ShowChooseFolderDialog(Owner(), &empty, "Folder");
    ASSERT_EQ(script_.seen.size(), 6u);
    EXPECT_EQ(script_.seen[0].directory, music);
    EXPECT_EQ(script_.seen[1].directory, "") << "the open panels keep the platform's choice";
    EXPECT_EQ(script_.seen[2].directory, "");
    EXPECT_EQ(script_.seen[3].directory, music);
    // The folder dialog replaces a missing or empty start folder by Documents, where the open
    // panels above leave the choice to the platform. The folder need not exist: the fixture never
    // creates it.
    EXPECT_EQ(script_.seen[4].directory, root_ + "/Documents");
    EXPECT_EQ(script_.seen[5].directory, root_ + "/Documents");

    // Documents as the user named it.
    mkdir((root_ + "/config").c_str(), 0700);
    // The desktop's own list of user folders. $HOME in it stands for root_, so Documents becomes
    // root_/Papers. The calls above already got the default, so the file must be read again for
    // the next one.
    FILE* f = fopen((root_ + "/config/user-dirs.dirs").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", f);
    fclose(f);
    ShowChooseFolderDialog(Owner(), &empty, "Folder");
    EXPECT_EQ(script_.seen.back().directory, root_ + "/Papers");
}

TEST_F(FilePanels, SuggestedNamesOfTheSavePanel)
{
    struct Case
    {
        std::string path;
        const char* defaultExtension;
        const char* name;
    };
    // The name is the path's last part with its extension exchanged for the default one, whose dot
    // is optional. "/music/take 1.mp3" loses the folder and ".mp3" and gains ".wav". When the last
    // part is empty, as in "/music/", "Untitled" takes its place.
    const Case cases[] = {
        {"", "krb", "Untitled.krb"},
        {"", ".krb", "Untitled.krb"},
        {"", "", "Untitled"},
        {"", nullptr, "Untitled"},
        {"/music/take 1.mp3", "wav", "take 1.wav"},
        {"take", ".wav", "take.wav"},
        {"/music/", "wav", "Untitled.wav"},
    };
    for (const Case& c : cases) {
        std::string path = c.path, folder;
        // Not a value the dialog returns, so the 0 checked below must have been written by the
        // call.
        int32_t group = -5;
        EXPECT_FALSE(ShowSaveFileDialog(Owner(), &path, "Save As", &folder, nullptr, c.defaultExtension, &group));
        EXPECT_EQ(script_.seen.back().name, c.name) << c.path << " " << (c.defaultExtension ? c.defaultExtension : "-");
        EXPECT_EQ(path, c.path) << "a cancel leaves the path";
        EXPECT_EQ(group, 0) << "no pop-up: group 0, also on a cancel";
    }
}

TEST_F(FilePanels, SaveStartsInThePathsFolderWhichAlsoStaysOnACancel)
{
    const std::string music = root_ + "/music";
    std::string path = music + "/take.wav", folder = "/elsewhere";
    int32_t group = -5;
    // The 1 counts from 0 and means the MP3 group; the dialog reports it as 2.
    script_.panels.push_back({{}, 1}); // picks the second group, then cancels
    EXPECT_FALSE(ShowSaveFileDialog(Owner(), &path, "Save As", &folder, kAudioSave.c_str(), "wav", &group));
    EXPECT_EQ(script_.seen.back().directory, music);
    EXPECT_EQ(script_.seen.back().label, "Format:");
    EXPECT_EQ(script_.seen.back().allowed, std::vector<std::string>{"wav"});
    // The folder is written before the panel is answered for good, so a caller can find it changed
    // even after false.
    EXPECT_EQ(folder, music) << "the path's folder replaced the start folder";
    EXPECT_EQ(path, music + "/take.wav");
    EXPECT_EQ(group, 2) << "the group picked before the cancel";

    script_.panels.push_back({{root_ + "/out/take.mp3"}, 1});
    // path still holds the earlier take.wav, and folder the music folder. Both are replaced by
    // what the step confirms.
    EXPECT_TRUE(ShowSaveFileDialog(Owner(), &path, "Save As", &folder, kAudioSave.c_str(), "wav", &group));
    EXPECT_EQ(path, root_ + "/out/take.mp3") << "several extensions in the filter: no question";
    EXPECT_EQ(folder, root_ + "/out");
    EXPECT_EQ(group, 2);
    EXPECT_TRUE(script_.seenAlerts.empty());
}

// The pop-up starts on the type the caller hands over; without one, on the
// group of the default extension (any case), else on the first.
TEST_F(FilePanels, SaveStartsOnTheGivenTypeElseOnTheExtensionsGroup)
{
    // A given type counts from 1 and beats the extension: "wav" with 3 shows index 2, the aac
    // group. Only -1 stands for no type here. 0 counts as given and shows the first group, even
    // though "mp3" alone would have shown the second.
    const struct
    {
        const char* extension;
        int32_t given;
        int shown;           // 0-based group as the panel came up
        const char* allowed; // the extension the panel then allows
    } cases[] = {
        {"wav", -1, 0, "wav"}, {"mp3", -1, 1, "mp3"}, {"M4A", -1, 3, "m4a"}, {"xyz", -1, 0, "wav"},
        {"wav", 3, 2, "aac"},  {"mp3", 0, 0, "wav"},  {"mp3", 2, 1, "mp3"},  {"xyz", 4, 3, "m4a"},
    };
    for (const auto& c : cases) {
        std::string path = root_ + "/take.wav", folder;
        int32_t group = -5;
        EXPECT_FALSE(ShowSaveFileDialog(Owner(), &path, "Save As", &folder, kAudioSave.c_str(), c.extension,
                                        &group, c.given));
        const std::string what = std::string(c.extension) + " given " + std::to_string(c.given);
        EXPECT_EQ(script_.seen.back().selectedGroup, c.shown) << what;
        EXPECT_EQ(script_.seen.back().allowed, std::vector<std::string>{c.allowed}) << what;
        // Reported from 1 again, so index 2 comes back as 3, although no panel in this loop is
        // confirmed.
        EXPECT_EQ(group, c.shown + 1) << what << ": the group as the cancel found it";
    }
}

TEST_F(FilePanels, SaveQuestionsTheirAnswersAndTheRepeat)
{
    const std::string noExtensionQuestion =
        "You provided a file without an extension. Would you like to repeat the selection so you could add one?";
    // A path without an extension, to which the cases add one when they need it.
    const std::string typed = root_ + "/music/take";
    struct Case
    {
        const char* name;
        std::string filter;
        const char* defaultExtension;
        // Has to hold as many entries as the dialog will show panels; the checks below compare the
        // two counts.
        std::vector<std::string> chosen; // one per panel run
        // 1 repeats the selection, 2 cancels and 3 keeps the name as typed.
        std::deque<int> answers;
        bool result;
        std::string path;
        std::vector<std::string> titles, questions, thirdButtons;
    };
    const std::string diff = "You provided a file with \".txt\" extension while the default is \"krb\". Would you "
                             "like to repeat the selection?";
    // Two rules meet here. A name without an extension raises a question whenever there is a
    // default extension, even with the four types of kAudioSave. A different extension raises one
    // when the filter has a single type or is empty. In the third row the first panel gives
    // "take", answer 1 opens a second one, and "take.wav" passes without a question: two panels,
    // one message box.
    const Case cases[] = {
        {"proceed without an extension", kAudioSave, "wav", {typed}, {3}, true, typed,
         {"Selection Has No File Extension"}, {noExtensionQuestion}, {"Proceed Without An Extension"}},
        {"cancel", kAudioSave, "wav", {typed}, {2}, false, "", {"Selection Has No File Extension"},
         {noExtensionQuestion}, {"Proceed Without An Extension"}},
        {"repeat, then a name with the extension", kAudioSave, "wav", {typed, typed + ".wav"}, {1}, true,
         typed + ".wav", {"Selection Has No File Extension"}, {noExtensionQuestion},
         {"Proceed Without An Extension"}},
        {"different extension, use it", kBatchScript, "krb", {typed + ".txt"}, {3}, true, typed + ".txt",
         {"Selection Has Different File Extension"}, {diff}, {"Use .txt"}},
        {"different extension, repeat twice then cancel", kBatchScript, "krb",
         {typed + ".txt", typed + ".txt", typed + ".txt"}, {1, 1, 2}, false, "",
         std::vector<std::string>(3, "Selection Has Different File Extension"), std::vector<std::string>(3, diff),
         std::vector<std::string>(3, "Use .txt")},
        {"same extension in capitals", kBatchScript, "krb", {typed + ".KRB"}, {}, true, typed + ".KRB", {}, {}, {}},
        {"a dotted default compares the dot", kBatchScript, ".krb", {typed + ".Krb"}, {}, true, typed + ".Krb", {},
         {}, {}},
        {"no filter, one question", "", "wav", {typed + ".aif"}, {3}, true, typed + ".aif",
         {"Selection Has Different File Extension"},
         {"You provided a file with \".aif\" extension while the default is \"wav\". Would you like to repeat the "
          "selection?"},
         {"Use .aif"}},
        {"no default extension, no question", kBatchScript, "", {typed}, {}, true, typed, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The script serves all rows, so the records of the previous row have to go before
        // anything is counted.
        script_.seen.clear();
        script_.seenAlerts.clear();
        for (const std::string& p : c.chosen)
            script_.panels.push_back({{p}});
        script_.alerts = c.answers;
        // Empty at the start of each row, which is also what a cancelled row expects to find
        // afterwards.
        std::string path, folder;
        int32_t group = -5;
        EXPECT_EQ(ShowSaveFileDialog(Owner(), &path, "Save Batch Script", &folder, c.filter.c_str(),
                                     c.defaultExtension, &group),
                  c.result);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(script_.seen.size(), c.chosen.size()) << "one panel per repetition";
        // A step left over would be taken by the next row's first panel.
        EXPECT_TRUE(script_.panels.empty());
        // Fatal on purpose, because the loop below uses the expected count to index the recorded
        // message boxes.
        ASSERT_EQ(script_.seenAlerts.size(), c.titles.size());
        for (size_t i = 0; i < c.titles.size(); ++i) {
            EXPECT_EQ(script_.seenAlerts[i].messageText, c.titles[i]);
            EXPECT_EQ(script_.seenAlerts[i].informativeText, c.questions[i]);
            // The order of the buttons is what gives the scripted answers 1, 2 and 3 their
            // meaning.
            EXPECT_EQ(script_.seenAlerts[i].buttons,
                      (std::vector<std::string>{"Repeat Selection", "Cancel", c.thirdButtons[i]}));
        }
        for (const SeenPanel& s : script_.seen)
            EXPECT_EQ(s.title, "Save Batch Script") << "a repetition has the same arguments";
    }
}

TEST_F(FilePanels, PanelIsAChildOfTheShownOwnerCentredWithTheMenusSuspended)
{
    std::vector<bool> menuStates;
    static std::vector<bool>* states = &menuStates;
    // Notes every switch of the main menu in order: false when it is disabled, true when it comes
    // back.
    SetMainMenuEnabler([](bool enabled) { states->push_back(enabled); });
    // The owner starts hidden, so a visible owner at the time of the panel can only be the
    // dialog's doing.
    window_.nsWindow->OrderOut();
    ASSERT_FALSE(window_.nsWindow->IsVisible());
    std::string path;
    script_.panels.push_back({{"/a.wav"}});
    EXPECT_TRUE(ShowOpenFileDialog(Owner(), &path, "Open", nullptr, nullptr, nullptr));
    ASSERT_EQ(script_.seen.size(), 1u);
    const SeenPanel& s = script_.seen[0];
    EXPECT_TRUE(s.ownerVisible) << "the hidden owner was shown first";
    EXPECT_EQ(s.parent, window_.nsWindow.get());
    EXPECT_EQ(s.menuSuspensions, 1);
    // The panel is centred on the usable part of the main screen and not over its owner. One unit
    // of tolerance allows for rounding.
    const platform::Rect area = platform::Screen::Main()->VisibleFrame();
    EXPECT_NEAR(s.frame.x + s.frame.width / 2, area.x + area.width / 2, 1);
    EXPECT_NEAR(s.frame.y + s.frame.height / 2, area.y + area.height / 2, 1);
    EXPECT_TRUE(window_.nsWindow->Children().empty()) << "the panel left the owner's children";
    // Exactly one switch off and one switch on for a single panel.
    EXPECT_EQ(menuStates, (std::vector<bool>{false, true}));

    // A panel inside a message box: the menus come back when the box ends.
    menuStates.clear();
    script_.duringPanel = nullptr;
    // Replaces the script's answer to message boxes for the rest of this test. It opens a save
    // panel from inside the box, while the box is still waiting for its button.
    platform::SetAlertPresenter([this](platform::Alert& alert) {
        std::string inner;
        script_.panels.push_back({{"/b.wav"}});
        EXPECT_TRUE(ShowSaveFileDialog(Owner(), &inner, "Save", nullptr, nullptr, nullptr, nullptr));
        EXPECT_EQ(inner, "/b.wav");
        // The inner panel has returned its own suspension, and the box's is still held.
        EXPECT_EQ(MenuSuspensionCount(), 1);
        alert.Respond(platform::kAlertFirstButton);
    });
    LMessageBox box(Owner(), "Save the file first?", "Unsaved Changes");
    EXPECT_EQ(box.Show(), 1);
    ASSERT_EQ(script_.seen.size(), 2u);
    // Suspensions are counted: the box holds one and the panel adds the second. The enabler is
    // called only when the count leaves 0 and when it returns there, so the nested pair still
    // gives a single false and a single true.
    EXPECT_EQ(script_.seen[1].menuSuspensions, 2);
    EXPECT_EQ(MenuSuspensionCount(), 0);
    EXPECT_EQ(menuStates, (std::vector<bool>{false, true}));
    // The enabler writes into a local vector, so it must be removed before the test returns.
    SetMainMenuEnabler(nullptr);
}

// A null owner is allowed. With no window to take a screen from, the largest size stays 0, which
// here means unlimited.
TEST_F(FilePanels, WithoutAnOwnerThePanelHasNoParentAndNoSizeLimit)
{
    script_.panels.push_back({{"/x.wav"}});
    LStringListTemplate<char> list;
    EXPECT_TRUE(ShowOpenFilesDialog(nullptr, &list, "Open", nullptr, nullptr, nullptr, false));
    EXPECT_EQ(script_.seen[0].parent, nullptr);
    EXPECT_EQ(script_.seen[0].maxSize.width, 0);
    EXPECT_FALSE(script_.seen[0].folders);
    EXPECT_TRUE(script_.seen[0].allowed.empty()) << "no filter: every file";
}

} // namespace
