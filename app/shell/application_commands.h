#pragma once

// The commands of the application rather than of a document, which the main
// window frame hands to the shell: hiding, quitting without a question, the
// Help menu's pages and help, the update check, the recent files, the share
// links of the tool bar, the promotion in the message bar and the
// related-programs launcher. Installed at start-up with the about box, the
// help opener and the update check's progress window.

#include "toolkit/window/base/command_routing.h"

class LMainWindow;
class LWindow;

enum : int
{
    kCmdToolBarCustomize = 95,
    kCmdRelatedLauncher = 98,
    kCmdShowPromotion = 810,
    kCmdPromotionLink1 = 811,
    kCmdPromotionLink2 = 812,
    kCmdDismissPromotion = 813,
    kCmdOptionalExtras = 9002,
    kCmdHomePage = 9005,
    kCmdSupportPage = 9006,
    kCmdSuggestionPage = 9007,
    kCmdProblemReport = 9008,
    kCmdMakerHomePage = 9009,
    kCmdNewsletter = 9010,
    kCmdAudioSoftwarePage = 9012,
    kCmdForum = 9014,
    kCmdQuestionsPage = 9016,
    kCmdHelpContents = 9020,
    kCmdLikeOnFacebook = 9030,
    kCmdFollowOnTwitter = 9031,
    kCmdAndroidEdition = 9033,
    kCmdKindleEdition = 9034,
    kCmdIosEdition = 9035,
    kCmdHideShareIcons = 9301,
    kCmdShowShareIcons = 9302,
    kCmdShareOnFacebook = 9310,
    kCmdShareOnTwitter = 9311,
    kCmdShareOnLinkedIn = 9316,
    kCmdLikeMakerOnFacebook = 9320,
    kCmdUserGroup = 9321,
    kCmdCheckForUpdates = 9405,
};

// True when the command was the shell's (also when it did nothing, as for
// 'hido' and 'shal', which have no form here).
bool HandleApplicationCommand(LMainWindow* window, int command, int extraDetail);

// The Help menu's support pages (9002, 9005-9009, 9014), for the main window
// and the tool windows alike; false for other commands.
bool HandleSupportPageCommand(int command);
// Counts "SuiteUsage"/"oi" with an owner, "oe" without one, then runs the
// related-programs launcher over the owner.
void RunRelatedLauncherCounted(LWindow* owner);

// The addresses the commands open.
void MakeHomePageURL(char out[260]);
void MakeProblemReportURL(char out[8193]);
// The suggestions page: "/suggestions/index.html?software=Klangor&version=
// 24.62", then "&suggestion=" and the encoded text when there is one.
void MakeSuggestionPageURL(char out[2048], const char* suggestion);
// Every byte but A-Z, a-z, 0-9 and "!-._~" as %XX; at most 259 bytes, an
// escape that does not fit cut where the buffer ends.
void EncodeSuggestion(const char* text, char out[260]);
void OpenSuggestionPage(const char* suggestion);
// 9310, 9311, 9316: the share page for the product's encoded home page.
void MakeShareURL(int command, char out[2048]);

// The Help menu: help, the maker's pages, the follow links, the mobile
// editions, the optional extras (no offers here: disabled) and the update
// check. Replaces a Help menu already in the main menu.
void BuildHelpMenu(LWindow* window);

// At start-up: the frame's application commands and about box, the help
// opener and the update check's progress window.
void InstallApplicationShellServices();
