#pragma once

// "Klangor Settings": the options sheet and the base of its eight pages.
// Every page reads its settings when it is created (all pages are created
// when they are added, before the sheet shows) and writes them only when
// the user confirms; OK asks every page in tab order, and the first that
// refuses is brought to the front with the dialog kept open.

#include "toolkit/window/dialogs/property_sheet.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// Tab order; the index is the Settings command's start page.
enum OptionsPageIndex : int
{
    kOptionsGeneralPage = 0,
    kOptionsAudioPage = 1,
    kOptionsRecordPage = 2,
    kOptionsPlaybackPage = 3,
    kOptionsAppearancePage = 4,
    kOptionsMousePage = 5,
    kOptionsVstPage = 6,
    kOptionsKeysPage = 7,
    kOptionsPageCount = 8,
};

inline constexpr const char* kOptionsSheetTitle = "Klangor Settings";

struct OptionsPageInfo
{
    const char* title;
    int32_t width, height; // points
    const char* helpTopic;
};

// The tab title, page size and help topic of a page index (0-7).
const OptionsPageInfo& GetOptionsPageInfo(int index);

// The start page of the sheet being run (process-wide, as the pages read it).
int GetOptionsStartPage();
void SetOptionsStartPage(int index);

class KROptionsPage : public LPropertyPage
{
public:
    explicit KROptionsPage(int pageIndex);

    // The page's controls at the record's origin (x, y), page coordinates
    // in points; called by the sheet's dialog record before Create.
    virtual void BuildControls(int x, int y) = 0;
    // Opens the page's help topic.
    void ShowHelp() override;
    // A bubble tip at the control; the page keeps one at a time.
    void ShowBubbleAt(int32_t id, const char* text);
    // The text of the bubble on screen, empty when none (tests read it).
    const std::string& BubbleText() const { return bubbleText; }

    const int pageIndex;

protected:
    std::string bubbleText;
};

class KROptionsSheet : public LPropertySheet
{
public:
    // Adds the page on its tab (pages go in tab order; a page not added has
    // no tab).
    void AddOptionsPage(KROptionsPage* page);
    // Runs "Klangor Settings" over the owner view's window on the tab of the
    // start page (the first tab when that page has none). True on OK.
    bool RunOptions(platform::View* ownerView, int startPage);

    // Every page in tab order, not only the ones shown.
    bool OnOK() override;
    // The start page centres the dialog on its owner (the Mouse page does not).
    void Create() override;
    void OnReady() override;

    // The page on the selected tab; null when none.
    KROptionsPage* SelectedPage() const;

    // Runs once the sheet is up, inside its modal loop (scripted runs).
    std::function<void(KROptionsSheet&)> onReady;
    std::array<KROptionsPage*, kOptionsPageCount> pages{};
    int startPage = 0;
};
