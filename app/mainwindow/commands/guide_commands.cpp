/*
 * Turns guide, tutorial and wizard command numbers into actions. HandleGuideCommand tries the
 * guide range first, then the tutorial table, then a few single commands, and returns false for a
 * number none of them takes. The wizard menu is built afresh each time it is asked for: conditions
 * read from the install theme choose at most one featured row, which goes ahead of the fixed list.
 * Its rows carry guide numbers that the same handler accepts, so a new row also needs a number
 * GuideForCommand recognises.
 */
#include "app/mainwindow/commands/guide_commands.h"

#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/commands/command_groups.h"
#include "app/mainwindow/guide/assistant_starter.h"
#include "app/shell/application_commands.h"
#include "core/settings/install_theme.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "platform/ui/application.h"
#include "toolkit/window/menus/menu.h"

namespace {

// The range is wider than the set of guides: 12100 and 12275 lie inside it but start nothing.
constexpr int32_t kFirstGuide = 12100;
constexpr int32_t kLastGuide = 12275;
constexpr int32_t kWizardMenu = 13019;
constexpr int32_t kSuggestionPage = 13018;

struct TutorialRow
{
    int32_t command;
    TutorialCommand tutorial;
};

// Several numbers share a tutorial, so a change to one usually has to be repeated in the rows with
// the same texts. 13018 and 13019 are left out on purpose of the lookup order: the table is
// searched before the switch, and a row here would hide the suggestion page or the wizard menu.
const TutorialRow kTutorials[] = {
    {13000, {"WatchedIntro", "overview", "VideoIntro"}},
    {13008, {"WatchedIntro", "overview", "VideoIntro"}},
    {13001, {"WatchedEditing", "edit", "VidEditing"}},
    {13009, {"WatchedEditing", "edit", "VidEditing"}},
    {13002, {"WatchedEffects", "audiofx", "VidEffs"}},
    {13010, {"WatchedEffects", "audiofx", "VidEffs"}},
    {13013, {"WatchedEffects", "audiofx", "VidEffs"}},
    {13015, {"WatchedEffects", "audiofx", "VidEffs"}},
    {13003, {"WatchedSplitting", "split", "VidSplit"}},
    {13011, {"WatchedSplitting", "split", "VidSplit"}},
    {13014, {"WatchedSplitting", "split", "VidSplit"}},
    {13016, {"WatchedSplitting", "split", "VidSplit"}},
    {13004, {"WatchedRingtone", "ringan", "VidRing"}},
    {13005, {"WatchedMore", "", "VidMore"}},
    {13006, {"WatchedFullGuide", "edit", "VidFulGuid"}},
    {13007, {"WatchedRecDeviceConnect", "connect", "VideoConec"}},
    {13012, {"WatchedMore", "noise", "VidMore"}},
    {13020, {"WatchedMore", "noise", "VidMore"}},
    {13017, {"WatchedTrimFiles", "trim", "VidTrim"}},
    {13021, {"WatchedMore", "equalize", "VidMore"}},
    {13022, {"WatchedMore", "equalize", "VidMore"}},
};

// The order here is the order in the menu, not that of the numbers. 12240 is not listed, so
// background noise shows up only when it is the featured row.
const GuideMenuRow kWizardList[] = {
    {12220, "Mix another file to current file"},
    {12130, "Playback an audio file"},
    {12170, "Record audio from a microphone"},
    {12250, "Chain multiple effects together"},
    {12101, "Remove a section of audio from a file"},
    {12260, "Auto Trim Start and End"},
    {12110, "Join one or more audio files together"},
    {12120, "Split a file into 2 or more other files"},
    {12140, "Edit an audio file by copying, cutting and pasting audio"},
    {12160, "Convert an existing audio file into a different format"},
    {12200, "Equalize an audio file (eg. change the level of the bass and treble)"},
    {12180, "Add a fade in or a fade out to an audio file"},
    {12150, "Make a ringtone"},
    {12190, "Change the speed at which a file plays"},
    {12210, "Add or edit tag information on an audio file"},
    {12230, "Reduce vocals"},
    {12270, "Remove reverb on the loaded audio file"},
};

// The first rule that holds; {0, null} when none does.
GuideMenuRow FeaturedRow(const GuideMenuConditions& c)
{
    // The order of the tests decides when several hold. Theme 11 beats every variant, and the
    // first four variants beat the remaining themes: theme 3 with speedVariant set features 12190
    // and not 12240.
    const int32_t t = c.theme;
    if (t == 11)
        return {12230, "Reduce vocals"};
    // Same guide as for theme 11 under another label, which is why the featured row carries its
    // own text.
    if (c.karaokeVariant)
        return {12230, "Karaoke"};
    if (c.speedVariant)
        return {12190, "Change the speed at which a file plays"};
    if (c.eqVariant)
        return {12200, "Equalize an audio file (eg. change the level of the bass and treble)"};
    if (c.joinVariant)
        return {12110, "Join one or more audio files together"};
    if (t == 3)
        return {12240, "Remove background noise"};
    if (t == 26)
        return {12120, "Split a file into 2 or more other files"};
    if (t == 12)
        return {12260, "Auto Trim Start and End"};
    // The podcast variant is tested this late, so themes 3, 26 and 12 win over it.
    if (t == 6 || c.podcastVariant)
        return {12170, "Record audio from a microphone"};
    if (t == 17)
        return {12110, "Merge audio files"};
    if (t == 28)
        return {12150, "Make a ringtone"};
    if (t == 14)
        return {12250, "Chain multiple effects together"};
    if (t == 2)
        return {12270, "Remove reverb on the loaded audio file"};
    return {0, nullptr};
}

} // namespace

// Gives the guide to start, or 0 for none. Four numbers are second entries to a guide, such as
// 12113 for 12110.
int32_t GuideForCommand(int32_t command)
{
    switch (command) {
    case 12113:
        return 12110;
    case 12123:
        return 12120;
    case 12175:
        return 12170;
    case 12232:
        return 12230;
    // Needs its own case, as it lies below the range tested further down and isn't a multiple of
    // ten.
    case 12101:
        return 12101;
    default:
        break;
    }
    // Guides sit on the tens: 12180 is returned as it is, while 12185 falls through to 0.
    if (command >= 12110 && command <= 12270 && command % 10 == 0)
        return command;
    return 0;
}

GuideMenuConditions ProcessGuideMenuConditions()
{
    GuideMenuConditions c;
    c.theme = ClassifyInstallTheme();
    c.karaokeVariant = IsThemeVariantOn(22, "Vmgc");
    c.speedVariant = IsThemeVariantOn(24, "Nypk");
    c.eqVariant = IsThemeVariantOn(1, "KHGb");
    c.joinVariant = IsThemeVariantOn(9, "K8vb");
    c.podcastVariant = IsThemeVariantOn(7, "Bntg");
    return c;
}

// The featured row takes the place of the list row with the same number, even when the labels
// differ: "Karaoke" at the top removes "Reduce vocals" further down. With no featured row its
// command is 0, which matches nothing, and the list is given whole.
std::vector<GuideMenuRow> QuickStartWizardRows(const GuideMenuConditions& conditions)
{
    std::vector<GuideMenuRow> rows;
    const GuideMenuRow featured = FeaturedRow(conditions);
    if (featured.command)
        rows.push_back(featured);
    for (const GuideMenuRow& row : kWizardList)
        if (row.command != featured.command)
            rows.push_back(row);
    return rows;
}

// The result points into the constant table, so it stays valid and must not be freed; null means
// that the number has no tutorial.
const TutorialCommand* FindTutorialCommand(int32_t command)
{
    for (const TutorialRow& row : kTutorials)
        if (row.command == command)
            return &row.tutorial;
    return nullptr;
}

bool MainDialogFurnitureFacet::HandleGuideCommand(int command)
{
    // A number inside this range is settled here, and an unknown one returns false without
    // reaching the table below. A tutorial given a number from 12100 to 12275 would never open.
    if (command >= kFirstGuide && command <= kLastGuide) {
        const int32_t guide = GuideForCommand(command);
        if (!guide)
            return false;
        assistant_->StartAssistant(uint32_t(guide));
        return true;
    }
    if (const TutorialCommand* tutorial = FindTutorialCommand(command)) {
        WriteSettingString(kSettingsCurrentUser, "VideoTutorials", tutorial->value, "1");
        OpenTutorialPage(tutorial->section);
        IncrementUsageCounter(tutorial->usageKey);
        return true;
    }
    switch (command) {
    case kSuggestionPage:
        OpenSuggestionPage("");
        return true;
    case kWizardMenu:
        ShowQuickStartWizardMenu();
        return true;
    case kCmdPreferences:
        window_.ShowPreferences();
        return true;
    default:
        return false;
    }
}

void MainDialogFurnitureFacet::ShowQuickStartWizardMenu()
{
    // The reference keeps the menu alive, since holder has only the plain pointer; it has to last
    // until the pop-up call at the end.
    platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
    LMenu holder;
    holder.flag = true;
    holder.menu = menu.get();
    holder.window = &window_;
    // Cleared before filling, so the list mirrors the latest menu only, in menu order.
    lastWizardMenuRows.clear();
    for (const GuideMenuRow& row : QuickStartWizardRows(ProcessGuideMenuConditions())) {
        LMenu::AddCommand(&holder, row.command, row.text);
        lastWizardMenuRows.push_back(row.command);
    }
    // Without a view there is nowhere to show the menu, but the rows have been recorded by then.
    if (!window_.view)
        return;
    facets_.toolCommands.PopUpUnderBarButton(&holder, {kWizardMenu});
}
