/*
 * Builds the start page from item lists and pixel sizes prepared beforehand, arranges it with
 * three layout grids, and turns clicks into commands, messages, usage counts and one stored
 * setting. FillStartScreenItems and ComputeStartScreenSizes supply the input, Build creates the
 * views and grid items from it, and Resize then only shows, hides and places what Build made. The
 * grids refer to views by id, and that id is also what a click reports, so tiles and links carry
 * their command id as their view id. Clicks reach the derived page first and fall back to the base
 * for the recent files, the open link and the help link. Both classes share the item lists, the
 * sizes and the grid pointers, which have to stay unchanged between Build and a later Resize.
 */
#include "editor/furniture/startscreen/start_screen_view.h"

#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "editor/commands/menus/assistant_guides.h"
#include "editor/furniture/startscreen/start_screen_widgets.h"
#include "toolkit/paint/widgets/button_views.h"
#include "toolkit/paint/widgets/control_views.h"
#include "toolkit/window/paint/picture_ids.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace viewmsg;

namespace {

// Some of these ids appear again as plain numbers in the switch of
// KRStartScreenView::OnViewCommand (2011, 2014, 2019 to 2021, 13005), so a change here has to be
// made there too. The recent links take ten ids in a row, 3000 to 3009.
constexpr int32_t kPanel = 2016, kTitle = 2001, kRecentHeading = 2002, kRecentSeparator = 2003, kOpenLink = 2004,
                  kCheckBox = 2011, kPicture1 = 2019, kPicture2 = 2021, kHelpHeading = 2012, kHelpLink = 2013,
                  kGuidesHeading = 2006, kLogo = 2014, kVideoSeparator = 2022, kVideoPicture = 2020,
                  kVideoHeading = 2007, kMoreVideos = 13005, kFirstRecentLink = 3000;

// Accepts a null view, so callers can pass the result of Child directly. The message is a copy, so
// anything a handler writes into it is lost to the caller; the check box query in OnViewCommand
// calls HandleEvent itself.
void Send(LView* v, LTypedValue m)
{
    if (v)
        v->HandleEvent(m);
}

void SetText(LView* v, uint32_t code, const std::string& text)
{
    // The message carries a raw pointer and a length. Callers often pass a temporary string, which
    // lives only until this call returns.
    Send(v, LTypedValue(code, uint64_t(reinterpret_cast<uintptr_t>(text.c_str())), text.size()));
}

void SetColour(LView* v, uint32_t code, LRGBColor c)
{
    // The record is three 16-bit values in the order red, green, blue, and it lies on the stack
    // for the length of the call.
    uint16_t rgb[3] = {c.red, c.green, c.blue};
    Send(v, LTypedValue::Record(code, rgb, sizeof rgb));
}

void SetFont(LView* v, const char* face, int32_t pixels, int32_t style = 0)
{
    LFontSpec spec;
    // snprintf cuts a face name that is too long for the field and still ends it with a zero.
    std::snprintf(spec.face, sizeof spec.face, "%s", face);
    spec.size = float(pixels);
    spec.sizeUnit = kFontSizePixels;
    spec.style = style;
    Send(v, LTypedValue::Record(kSetFont, &spec, sizeof spec));
}

// The last part of a path (after the last '/' or '\'), cut to 259 bytes.
std::string LastComponent(const std::string& path)
{
    // Both separators count: "C:\a/b.wav" gives "b.wav". A path without a separator is used whole,
    // and one that ends in a separator gives an empty name.
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() > 259)
        name.resize(259);
    return name;
}

KRStartScreenItem Item(const char* title, const char* description, int32_t command, int32_t image,
                       int32_t hover)
{
    return KRStartScreenItem{title, description, command, image, hover};
}

} // namespace

double ClampStartScreenFactor(double v)
{
    // The test has to stay in this form: a comparison with NaN is false, which leads to the 0.75
    // branch.
    return v > 0.75 ? std::min(v, 1.25) : 0.75;
}

KRStartScreenSizes ComputeStartScreenSizes(const std::function<int32_t(float)>& X,
                                           const std::function<int32_t(float)>& Y, int32_t width, int32_t height)
{
    // A window of 230.33 by 44.23 units has factor 1 in both directions. With xu = 1000, a width
    // of 1100 gives 1.1 and a width of 2000 gives 2, held at 1.25. A unit that converts to zero
    // pixels skips the division and ends at the lower limit.
    const int32_t xu = X(230.33f), yu = Y(44.23f);
    const double sX = ClampStartScreenFactor(xu > 0 ? double(width) / xu : 0);
    const double sY = ClampStartScreenFactor(yu > 0 ? double(height) / yu : 0);
    KRStartScreenSizes s;
    s.tileHeight = Y(5.05f);
    s.pictureHeight = Y(float(6 * sY));
    s.topMargin = Y(float(2.25 * sX));
    s.tileWidth = X(float(50 * sX));
    s.thumbnailWidth = X(float(32.55 * sX));
    s.videoStripHeight = Y(float(8.25 * sY));
    // From here on the sizes follow the unit alone and don't change with the window's size.
    s.titleFontSize = Y(2.2f);
    s.titleRowHeight = Y(3.5f);
    s.headingFontSize = Y(1.4f);
    s.recentFontSize = Y(1.0f);
    s.recentRowHeight = Y(2.0f);
    s.openLinkFontSize = Y(1.2f);
    s.openLinkGap = Y(2.5f);
    s.checkRowHeight = Y(1.75f);
    s.checkFontSize = Y(0.9f);
    s.tileFontSize = Y(1.0f);
    s.linkRowHeight = Y(1.9f);
    s.helpFontSize = Y(1.4f);
    s.headingRowHeight = Y(2.5f);
    s.videoHeadingHeight = Y(3.0f);
    return s;
}

const std::vector<int32_t>& StartScreenGuideIds()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::vector<int32_t> ids = {12260, 12140, 12120, 12110, 12101, 12170, 12130, 12220};
    return ids;
}

// Rebuilds every list except featured, which it only reads, so it can be called again with another
// theme. As action tiles are pushed to the front, the last one pushed ends on top: theme 3 with
// featured items A and B gives Open File, Start Recording, Remove Noise, A, B.
void FillStartScreenItems(KRStartScreenView& view, int32_t theme, const KRStartScreenFlags& flags)
{
    view.installTheme = theme;
    view.actionItems.clear();
    // Featured items in the main window's order: pushed from the last one.
    for (auto it = view.featured.rbegin(); it != view.featured.rend(); ++it)
        view.actionItems.push_front(
            Item(it->title.c_str(), it->description.c_str(), it->command, it->image, it->hoverImage));
    // At most one row applies, since every row asks for a different theme. Themes 2 and 3 need no
    // flag; the others give no tile while their flag is off, so theme 15 without aiEnhancer leaves
    // just the featured and fixed tiles.
    struct ThemeRow
    {
        bool applies;
        KRStartScreenItem item;
    } rows[] = {
        {theme == 3, Item("Remove Noise",
                          "Open the noise removal wizard to remove the noises from your file in only a few clicks",
                          4079, 2063, 2062)},
        {theme == 2, Item("Dereverb", "Remove reverb on the loaded audio file", 4078, 2061, 2060)},
        {theme == 15 && flags.aiEnhancer,
         Item("AI Audio Enhancer", "Automatically enhance and clean up audio with AI", 4080, 789, 788)},
        {theme == 25 && flags.repeatLoop,
         Item("Repeat Loop", "Repeat the current selection a number of times", 4085, 706, 705)},
        {theme == 17 && flags.merge,
         Item("Merge Audio", "Join mono channels into stereo, or multiple files end-to-end.", 4086, 709, 709)},
        {theme == 12 && flags.trim, Item("Trim", "Trim silence from the file", 4088, 708, 708)},
    };
    for (const ThemeRow& row : rows)
        if (row.applies) {
            view.actionItems.push_front(row.item);
            break;
        }
    view.actionItems.push_front(Item("Start Recording", "Start a New Recording", 118, 2046, 2047));
    view.actionItems.push_front(Item("Open File", "Open an Audio File", 1002, 2044, 2045));

    view.guideItems.clear();
    // An id that FindGuide doesn't know is left out instead of giving an empty link. Pushing to
    // the front turns the order round: 12220 comes first and 12260 last when both are found.
    for (int32_t id : StartScreenGuideIds())
        if (const LGuideEntry* entry = FindGuide(uint32_t(id)))
            view.guideItems.push_front(Item(entry->caption, "", id, 359, 359));

    view.tutorialItems.clear();
    // Both lists have four entries, a number that the thumbnail ids and the hidden columns in
    // Resize rely on. The second place is the one that depends on the theme; Build swaps its
    // picture and link by that position.
    if (theme == 3)
        view.tutorialItems = {Item("Introduction", "", 13000, 359, 359), Item("Removing Noise", "", 13020, 359, 359),
                              Item("Editing Tutorial", "", 13001, 359, 359),
                              Item("Effects Tutorial", "", 13002, 359, 359)};
    else
        view.tutorialItems = {Item("Introduction", "", 13000, 359, 359), Item("Editing Tutorial", "", 13001, 359, 359),
                              Item("Effects Tutorial", "", 13002, 359, 359),
                              Item("Splitting Tutorial", "", 13003, 359, 359)};
    // These links have ids of their own because the wide and the compact section exist side by
    // side as children of one view. OnViewCommand counts 13013 together with 13002, and 13014
    // together with 13003.
    view.extraTutorialItems = {Item("Effects Tutorial", "", 13013, 359, 359),
                               Item("Splitting Tutorial", "", 13014, 359, 359)};
    view.moreVideosItem = Item("More Video Tutorials...", "", kMoreVideos, 359, 359);
    view.showMoreVideos = true;
}

// ---- the base ----

KRStartScreenViewBase::KRStartScreenViewBase() : LViewWindow(0)
{
    // The page moves under its bars and the wheel; without this the offset
    // messages are dropped and the page never scrolls.
    SetScrollable(true);
    // Build resets the three grids again before it fills them; these calls cover the time before
    // that.
    pageGrid.Reset(this);
    videoGrid.Reset(this);
    compactGrid.Reset(this);
}

KRStartScreenViewBase::~KRStartScreenViewBase() = default;

// Searches the direct children in order and returns the first match, or null if there is none.
LView* KRStartScreenViewBase::Child(int32_t id) const
{
    for (LView* v : children)
        if (v->id == id)
            return v;
    return nullptr;
}

std::string KRStartScreenViewBase::RecentEntry(int32_t place) const
{
    // Nothing is cached: each call asks the callback or the settings again, so a click sees the
    // list as it is then and not as it was in Build. Places count from 0, and place 0 is read from
    // the name "File0".
    if (readRecentEntry)
        return readRecentEntry(place);
    char name[16], value[kSettingTextSize];
    std::snprintf(name, sizeof name, "File%d", place);
    ReadSettingString(kSettingsCurrentUser, "RecentFileList", name, "", value);
    return value;
}

void KRStartScreenViewBase::Breakpoints(int32_t* t1, int32_t* t2, int32_t* t3)
{
    *t1 = UnitsToPixelsX(65) + UnitsToPixelsX(50);
    *t2 = *t1 + UnitsToPixelsX(50.25f) + UnitsToPixelsX(10);
    *t3 = *t2 + UnitsToPixelsX(25);
}

// Needs the item lists and sizes to be filled. Views are created with an empty box and get their
// place from the layouts at the end. Each view also needs a grid item with the same id, in the row
// and column where it should appear.
void KRStartScreenViewBase::Build(int32_t buildWidth)
{
    auto X = [this](float v) { return UnitsToPixelsX(v); };
    auto Y = [this](float v) { return UnitsToPixelsY(v); };
    const KRStartScreenSizes& s = sizes;
    const int32_t n = int32_t(actionItems.size()), m = int32_t(tutorialItems.size());
    // This equals videoTop + videoHeight further down, which puts the end of the video section at
    // the end of the content. With 6 tiles of 20, a margin of 9, pictures of 24, a strip of 33 and
    // Y(5.3) = 21, it is 33 + 21 + 24 + 129 = 207.
    contentHeight = s.videoStripHeight + Y(5.3f) + s.pictureHeight + (n * s.tileHeight + s.topMargin);
    const LViewBox none{0, 0, 0, 0};

    // 1.
    SetColour(AddPanelView(this, kPanel, none), kSetBackground, headerColour);

    // 2. The page: one row whose items are its columns.
    pageGrid.Reset(this);
    // The order of these calls numbers the columns that Resize shows and hides, counted from 0: 1
    // is the left column, 4 the tiles, 6 the pictures, 8 the help and 11 the logo, with gaps
    // between them. A column added or removed here shifts the numbers there.
    pageGrid.AddGap(X(4.25f), 0, 0, 100);
    leftColumn = pageGrid.AddNestedTable();
    pageGrid.AddGap(X(4.25f), 0);
    pageGrid.AddGap(X(4.25f), 0);
    actionColumn = pageGrid.AddNestedTable();
    pageGrid.AddGap(X(4.25f), 0);
    pictureColumn = pageGrid.AddNestedTable();
    pageGrid.AddGap(X(4.25f), 0);
    helpColumn = pageGrid.AddNestedTable();
    helpColumn->width = helpColumn->height = 100;
    helpColumn->hweight = helpColumn->vweight = 100;
    pageGrid.AddGap(X(1.25f), 0);
    logoColumn = nullptr;
    // Decided once, from the width given to Build; Resize can hide these columns but doesn't
    // create them. At 4 pixels a unit the page has to be wider than 661 + 50 = 711 pixels.
    if (buildWidth > X(165.25f) + X(25) / 2) {
        pageGrid.AddGap(X(4.25f), 0);
        logoColumn = pageGrid.AddNestedTable();
        logoColumn->width = logoColumn->height = 50;
        logoColumn->hweight = logoColumn->vweight = 100;
        pageGrid.AddGap(X(1.25f), 0);
    }
    pageGrid.EndPendingRow();

    // 3. The left column, white on the header colour.
    const LRGBColor white = LRGBColor::FromBytes(255, 255, 255);
    const int32_t leftWidth = X(50.25f);
    // Sums the heights of the rows placed so far, so that the gap above the check box can take
    // what is left of contentHeight.
    int32_t above = 0;
    // The height to count is passed apart from the row's own height because the check box row
    // counts as 0: the gap before it has already set its space aside.
    auto leftRow = [&](int32_t id, int32_t rowHeight, int32_t counted) {
        leftColumn->BeginRow();
        leftColumn->AddViewItem(id, leftWidth, rowHeight, 0, 0, 1, 1);
        above += counted;
    };
    leftColumn->BeginRow();
    leftColumn->AddGap(0, Y(1.25f), 100);
    above += Y(1.25f);
    auto* title = AddChild<KRStartScreenTitleLabel>(kTitle, none);
    SetText(title, kSetCaption, productName);
    SetFont(title, "Segoe UI", s.titleFontSize);
    title->textColour = LGuiColor{white};
    leftRow(kTitle, s.titleRowHeight, s.titleRowHeight);
    // Place 0 decides whether there is a recent section at all. The loop below stops at the first
    // empty place, so with File3 empty the entries from File4 on aren't shown even if they are
    // set.
    if (!RecentEntry(0).empty()) {
        LViewLabel* heading = AddLabelView(kRecentHeading, none);
        SetText(heading, kSetCaption, "Recent");
        SetFont(heading, "Segoe UI Light", s.headingFontSize);
        heading->textColour = LGuiColor{white};
        leftRow(kRecentHeading, s.headingRowHeight, s.headingRowHeight);
        leftColumn->BeginRow();
        recentLinks = leftColumn->AddNestedTable();
        for (int32_t i = 0; i < 10; ++i) {
            const std::string path = RecentEntry(i);
            if (path.empty())
                break;
            LViewLink* link = AddLinkView(kFirstRecentLink + i, none);
            // The link shows the file name alone, and its tool tip tells apart files of the same
            // name in different folders.
            SetText(link, kSetLinkText, LastComponent(path));
            SetText(link, kSetToolTip, path.substr(0, 259));
            SetFont(link, "Segoe UI", s.recentFontSize);
            SetColour(link, kSetNormalColour, white);
            Send(link, LTypedValue(kSetSingleLine, 1, 0));
            recentLinks->BeginRow();
            recentLinks->AddViewItem(kFirstRecentLink + i, leftWidth, s.recentRowHeight, 0, 0, 1, 1);
            above += s.recentRowHeight;
        }
    }
    LViewSeparator* separator = AddSeparatorView(kRecentSeparator, none);
    SetColour(separator, kSetLineColour, white);
    SetColour(separator, kSetBackground, headerColour);
    leftRow(kRecentSeparator, Y(3.75f), Y(3.75f));
    auto* open = AddChild<KRStartScreenImageLink>(kOpenLink, none);
    SetText(open, kSetLinkText, RecentEntry(0).empty() ? "Open a file..." : "Open other files...");
    SetFont(open, "Segoe UI Semibold", s.openLinkFontSize);
    SetColour(open, kSetNormalColour, white);
    Send(open, LTypedValue(kSetSingleLine, 1, 0));
    Send(open, LTypedValue(kSetImageResource, 357, 0));
    leftRow(kOpenLink, Y(2.5f), s.openLinkGap);
    leftColumn->BeginRow();
    // Pushes the check box to the bottom of the column. With contentHeight 600, 380 used above, a
    // check row of 7 and a bottom gap of 7, it is 206 high; a long recent list that leaves no room
    // gives 0 instead of a negative height.
    leftColumn->AddGap(0, std::max(0, contentHeight - above - s.checkRowHeight - Y(1.75f)), 100, 100);
    LViewCheckBox* box = AddCheckBoxView(this, kCheckBox, none);
    SetText(box, kSetCaption, "Don't show this screen in future");
    SetFont(box, "Segoe UI Semibold", s.checkFontSize);
    SetColour(box, kSetTextColour, white);
    SetColour(box, kSetCheckColour, white);
    SetColour(box, kSetBackground, LRGBColor::FromBytes(85, 115, 175));
    SetColour(box, kSetHoverBackground, LRGBColor::FromBytes(110, 140, 200));
    // The box starts unticked each time the page is built; a click on it writes the setting at
    // once.
    Send(box, LTypedValue(kSetChecked, 0, 0));
    SetText(box, kSetToolTip,
            "Selecting this option will stop " + productName + " from showing this start screen in future.");
    leftRow(kCheckBox, s.checkRowHeight, 0);
    leftColumn->BeginRow();
    leftColumn->AddGap(0, Y(1.75f), 100);
    leftColumn->EndPendingRow();

    // 4. The action tiles, from the top edge.
    for (const KRStartScreenItem& item : actionItems) {
        // The tile's id is its command, so a click arrives in OnViewCommand as the number to post.
        // A command without a case there is not posted.
        auto* tile = AddChild<KRStartScreenActionTile>(item.commandId, none);
        SetText(tile, kSetCaption, item.title);
        SetFont(tile, "Segoe UI", s.tileFontSize);
        SetColour(tile, kSetTextColour, textColour);
        SetColour(tile, kSetBackground, tileBackground);
        SetColour(tile, kSetHoverBackground, tileHover);
        SetColour(tile, kSetPressedBackground, tilePressed);
        Send(tile, LTypedValue(kSetImageResource, uint64_t(int64_t(item.imageId)), 0));
        Send(tile, LTypedValue(kSetHoverImageResource, uint64_t(int64_t(item.hoverImageId)), 0));
        if (!item.description.empty())
            SetText(tile, kSetToolTip, item.description);
        Send(tile, LTypedValue(kSetSingleLine, 1, 0));
        SetColour(tile, kSetBorderColour, tileBorder);
        Send(tile, LTypedValue(kSetThirdImageResource, 0, 0));
        actionColumn->BeginRow();
        actionColumn->AddViewItem(item.commandId, s.tileWidth, s.tileHeight, 0, 0, 1, 1);
    }
    actionColumn->BeginRow();
    actionColumn->AddGap(0, 0, 100, 100);
    actionColumn->BeginRow();
    actionColumn->AddGap(0, Y(1.25f));
    actionColumn->EndPendingRow();

    // 5. The pictures.
    auto picture = [&](LViewLayoutTable* grid, int32_t id, int32_t image) {
        KRStartScreenImage* v = AddImageView(this, id, none);
        Send(v, LTypedValue(kSetImageResource, uint64_t(image), 0));
        grid->BeginRow();
        grid->AddViewItem(id, X(10), s.pictureHeight, 0, 0, 1, 1);
    };
    pictureColumn->BeginRow();
    pictureColumn->AddGap(0, std::max(0, s.topMargin - Y(0.5f)), 100);
    picture(pictureColumn, kPicture1, pictures::kStartUpperPicture);
    pictureColumn->BeginRow();
    // With the factor at 0.75 a picture is 4.5 units high and this gap is about 1.15 units. With
    // the factor at 1 it is 6 units high, the difference is negative and the gap is 0.
    pictureColumn->AddGap(0, std::max(0, Y(5.65f) - s.pictureHeight), 100);
    pictureColumn->BeginRow();
    pictureColumn->AddGap(0, std::max(0, Y(3.75f) - s.pictureHeight), 100);
    picture(pictureColumn, kPicture2, pictures::kStartLowerPicture);
    pictureColumn->BeginRow();
    pictureColumn->AddGap(0, 0, 100, 100);
    pictureColumn->EndPendingRow();

    // 6. Help and the guides.
    const LRGBColor black = textColour;
    // Creates the view only; the caller has to add the grid item for the same id.
    auto textView = [&](int32_t id, const std::string& text, const char* face, int32_t size) {
        LViewLabel* label = AddLabelView(id, none);
        SetText(label, kSetCaption, text);
        SetFont(label, face, size);
        label->textColour = LGuiColor{black};
        return label;
    };
    auto link = [&](int32_t id, const std::string& text, bool singleLine, int32_t size, LRGBColor colour,
                    int32_t style = 0) {
        LViewLink* l = AddLinkView(id, none);
        SetText(l, kSetLinkText, text);
        SetFont(l, "Segoe UI", size, style);
        SetColour(l, kSetNormalColour, colour);
        if (singleLine)
            Send(l, LTypedValue(kSetSingleLine, 1, 0));
        return l;
    };
    helpColumn->BeginRow();
    helpColumn->AddGap(X(50), 0, 100);
    textView(kHelpHeading, "Help", "Segoe UI Light", s.helpFontSize);
    helpColumn->BeginRow();
    helpColumn->AddViewItem(kHelpHeading, 0, s.headingRowHeight, 100);
    link(kHelpLink, "Online Help Manual", false, s.checkFontSize, black);
    helpColumn->BeginRow();
    helpColumn->AddViewItem(kHelpLink, 0, s.linkRowHeight, 100);
    helpColumn->BeginRow();
    helpColumn->AddGap(0, Y(1.25f));
    textView(kGuidesHeading, "Quick Start Wizards", "Segoe UI Light", s.helpFontSize);
    helpColumn->BeginRow();
    helpColumn->AddViewItem(kGuidesHeading, 0, s.headingRowHeight, 100);
    for (const KRStartScreenItem& item : guideItems) {
        // The link carries the guide's command id, which OnViewCommand looks up in guideItems when
        // it is clicked.
        link(item.commandId, item.title, true, s.checkFontSize, black);
        helpColumn->BeginRow();
        helpColumn->AddViewItem(item.commandId, 0, s.linkRowHeight, 100);
    }
    helpColumn->EndPendingRow();

    // 7. The logo.
    if (logoColumn) {
        logoColumn->BeginRow();
        logoColumn->AddGap(0, s.topMargin, 100);
        logoColumn->BeginRow();
        logoColumn->AddGap(X(25), 0);
        KRStartScreenImage* logo = AddImageView(this, kLogo, none);
        Send(logo, LTypedValue(kSetImageResource, uint64_t(s.logoImageId), 0));
        logoColumn->BeginRow();
        LViewLayoutViewItem* logoItem = logoColumn->AddViewItem(kLogo, X(29.25f), Y(8), 0, 0, 1, 1);
        logoColumn->BeginRow();
        logoColumn->AddGap(0, 0, 100, 100);
        logoColumn->EndPendingRow();
        // The variant is drawn only when the logo column exists, so a page built too narrow for it
        // doesn't take part in the draw.
        const bool on = logoVariant ? logoVariant() : ChooseFeatureVariant("VELMSslogo1v2on", "VELMSslogo1v2off");
        Send(logo, LTypedValue(kSetVisible, on ? 1 : 0, 0));
        // Out of the grid too, or showing its column would show it again.
        logoItem->visible = on;
    }

    // 8. The video section.
    const int32_t videoWidth = int32_t(std::lround((m ? 7.5 * m + 5.75 : 5.75) * UnitsToPixelsX(1.0f)));
    videoGrid.Reset(this);
    videoGrid.AddGap(X(4.75f), 0);
    LViewSeparator* line = AddSeparatorView(kVideoSeparator, none);
    SetColour(line, kSetLineColour, headerColour);
    SetColour(line, kSetBackground, LRGBColor::FromBytes(255, 255, 255));
    // The line spans the heading's picture, gap and block below it.
    videoGrid.AddViewItem(kVideoSeparator, videoWidth, Y(3.75f))->colspan = 3;
    videoGrid.BeginRow();
    videoSection = &videoGrid;
    // This grid has four columns: gap, picture, gap and heading block. The spans of 3 above and 4
    // below depend on that number.
    videoGrid.AddGap(X(4.75f), 0);
    KRStartScreenImage* videoPicture = AddImageView(this, kVideoPicture, none);
    Send(videoPicture, LTypedValue(kSetImageResource, 361, 0));
    videoGrid.AddViewItem(kVideoPicture, X(10), s.pictureHeight, 0, 0, 1, 1);
    videoGrid.AddGap(X(4.25f), 0);
    LViewLayoutTable* headingBlock = videoGrid.AddNestedTable();
    textView(kVideoHeading, "Video Tutorials", "Segoe UI Light", s.helpFontSize);
    headingBlock->AddViewItem(kVideoHeading, X(50), s.videoHeadingHeight, 100, 0, 1, 1);
    if (showMoreVideos) {
        link(kMoreVideos, moreVideosItem.title, true, Y(0.9f), darkText, kFontStyleBold);
        headingBlock->BeginRow();
        headingBlock->AddViewItem(kMoreVideos, X(50), s.linkRowHeight, 100, 0, 1, 1);
    }
    headingBlock->EndPendingRow();
    videoGrid.BeginRow();
    videoGrid.AddGap(0, Y(0.75f), 100)->colspan = 4;
    // The strips span the heading's columns from the left edge.
    videoGrid.BeginRow();
    thumbnailRow = videoGrid.AddNestedTable();
    thumbnailRow->colspan = 4;
    thumbnailRow->AddGap(X(5.75f), 0);
    // The items serve only as a count here; id and picture come from the position. Four items use
    // 13008 to 13011, and a fifth would run into 13012, which stands for another video.
    int32_t k = 0;
    for (const KRStartScreenItem& item : tutorialItems) {
        (void)item;
        int32_t id = 13008 + k, image = pictures::kFirstStartVideo + k;
        // The second thumbnail follows the install theme, and the link loop below makes the same
        // choice for its text. The two have to stay in step, or picture and caption would name
        // different videos.
        if (k == 1 && installTheme == 3) {
            id = 13012;
            image = pictures::kRemovingNoiseVideo;
        } else if (k == 1 && installTheme == 1) {
            id = 13022;
            image = pictures::kEqualizeVideo;
        }
        KRStartScreenVideoThumbnail* thumb = AddVideoThumbnailView(this, id, none);
        Send(thumb, LTypedValue(kSetImageResource, uint64_t(image), 0));
        // Each thumbnail takes three columns: gap, picture, gap. After the leading gap, thumbnail
        // k therefore stands in column 3k + 2, that is 2, 5, 8 and 11.
        thumbnailRow->AddGap(X(3.75f), 0);
        thumbnailRow->AddViewItem(id, s.thumbnailWidth, s.videoStripHeight, 0, 0, 1, 1);
        thumbnailRow->AddGap(X(3.75f), 0);
        ++k;
    }
    thumbnailRow->AddGap(0, 0, 100);
    thumbnailRow->EndPendingRow();
    videoGrid.BeginRow();
    videoLinkRow = videoGrid.AddNestedTable();
    videoLinkRow->colspan = 4;
    videoLinkRow->AddGap(X(5.75f), 0);
    k = 0;
    for (const KRStartScreenItem& item : tutorialItems) {
        // A copy, so that the swap for the theme changes what is shown and leaves tutorialItems as
        // it was.
        KRStartScreenItem shown = item;
        if (k == 1 && installTheme == 3)
            shown = Item("Removing Noise", "", 13020, 359, 359);
        else if (k == 1 && installTheme == 1)
            shown = Item("Equalize", "", 13021, 359, 359);
        link(shown.commandId, shown.title, true, s.checkFontSize, black);
        // A link is as wide as a thumbnail with its two gaps of 3.75 units, which keeps each
        // caption under its picture.
        videoLinkRow->AddViewItem(shown.commandId, X(7.5f) + s.thumbnailWidth, s.linkRowHeight, 0, 0, 1, 1);
        ++k;
    }
    videoLinkRow->EndPendingRow();
    videoGrid.EndPendingRow();

    // 9. The compact section shown while the page is narrow.
    compactGrid.Reset(this);
    LViewLayoutTable* compactThumbs = compactGrid.AddNestedTable();
    compactThumbs->AddGap(X(5.75f), 0);
    // Repeats the pictures of the third and fourth thumbnails, which are hidden while the page is
    // narrow. Four tutorials give two of them, 13015 and 13016, to go with the two links of
    // extraTutorialItems.
    for (int32_t i = 0; i < m / 2; ++i) {
        KRStartScreenVideoThumbnail* thumb = AddVideoThumbnailView(this, 13015 + i, none);
        Send(thumb, LTypedValue(kSetImageResource, uint64_t(pictures::kFirstStartVideo + 2 + i), 0));
        compactThumbs->AddGap(X(3.75f), 0);
        compactThumbs->AddViewItem(13015 + i, s.thumbnailWidth, s.videoStripHeight, 0, 0, 1, 1);
        compactThumbs->AddGap(X(3.75f), 0);
    }
    compactThumbs->EndPendingRow();
    compactGrid.BeginRow();
    LViewLayoutTable* compactLinks = compactGrid.AddNestedTable();
    compactLinks->AddGap(X(5.75f), 0);
    for (const KRStartScreenItem& item : extraTutorialItems) {
        link(item.commandId, item.title, true, s.checkFontSize, black);
        compactLinks->AddViewItem(item.commandId, X(7.5f) + s.thumbnailWidth, s.linkRowHeight, 0, 0, 1, 1);
    }
    compactLinks->EndPendingRow();
    compactGrid.EndPendingRow();

    // 10.
    if (!Child(-1))
        AddToolTipView(this, -1, none);

    // 11. The wide arrangement first.
    const int32_t x0 = X(58.75f);
    // The left edge x0 of 58.75 units is the left column of 50.25 with a gap of 4.25 on either
    // side, so the videos start where the coloured panel ends.
    const int32_t videoTop = n * s.tileHeight + s.topMargin;
    const int32_t videoHeight = Y(5.3f) + s.pictureHeight + s.videoStripHeight;
    videoGrid.Layout(this, x0, videoTop, videoWidth, videoHeight);
    compactGrid.Layout(this, x0, contentHeight + s.linkRowHeight, videoWidth / 2, s.videoHeadingHeight);
    // Four floats, 16 bytes: left, top, right and bottom.
    float panel[4] = {0, 0, float(X(58.75f)), float(contentHeight)};
    Send(Child(kPanel), LTypedValue::Record(kSetBounds, panel, 16));
    pageGrid.Layout(this, 0, 0, X(58.75f) + videoWidth, contentHeight);
}

void KRStartScreenViewBase::SetPageColumnsShown(const std::vector<int32_t>& columns, bool invert)
{
    for (int32_t c = 1; c <= 13; ++c) {
        // Column 0, the leading gap, is never touched. With {4} and invert, column 4 is listed and
        // gives false != true, so it is shown, while column 5 gives true != true and is hidden. An
        // empty list without invert shows everything.
        const bool listed = std::find(columns.begin(), columns.end(), c) != columns.end();
        LViewLayoutColumnFlags& f = pageGrid.ColumnFlags(c);
        f.shown = !listed != invert;
        f.dirty = true;
    }
}

// Chooses the columns for the width, then places the video and compact sections and the page, and
// last the scroll bars. Without a context the view lays itself out.
void KRStartScreenViewBase::Resize(LViewLayoutContext* context, int32_t, int32_t, int32_t width, int32_t height)
{
    if (!context)
        context = this;
    int32_t t1, t2, t3;
    Breakpoints(&t1, &t2, &t3);
    const KRStartScreenSizes& s = sizes;
    // 2.
    if (width < t1) {
        // The narrowest page keeps only the action tiles.
        SetPageColumnsShown({4}, true);
    } else if (width < t2) {
        // Tiles, pictures and help with the gaps between them; the left column is still hidden.
        SetPageColumnsShown({4, 5, 6, 7, 8}, true);
    } else if (width < t3) {
        // The left column joins them, and only the logo with the gaps around it stays hidden.
        SetPageColumnsShown({9, 10, 11, 12, 13}, false);
    } else {
        // On a wide page all columns are shown, and each resize returns it to the top.
        SetPageColumnsShown({}, false);
        LTypedValue top(kSetContentOffsetY, 0, 0);
        HandleEvent(top);
    }
    // 3. The third and later videos only on a wide page.
    const bool narrow = width < t3;
    // NeedsScrollBars reads this, so it has to be set before the bars are laid out below.
    narrowPage = narrow;
    if (thumbnailRow)
        for (int32_t c = 6; c <= 11; ++c) {
            // Columns 6 to 11 hold the third and fourth thumbnails, in columns 8 and 11, and the
            // gaps before them.
            thumbnailRow->ColumnFlags(c).shown = !narrow;
            thumbnailRow->ColumnFlags(c).dirty = true;
        }
    if (videoLinkRow)
        for (int32_t c = 3; c <= 8; ++c) {
            // Here the links have no gaps between them, so link k stands in column k + 1 and the
            // third and fourth are columns 3 and 4.
            videoLinkRow->ColumnFlags(c).shown = !narrow;
            videoLinkRow->ColumnFlags(c).dirty = true;
        }
    compactGrid.Show(context, narrow);

    // 4.
    const int32_t n = int32_t(actionItems.size()), m = int32_t(tutorialItems.size());
    const int32_t videoTop = n * s.tileHeight + s.topMargin;
    const int32_t videoHeight = UnitsToPixelsY(5.3f) + s.pictureHeight + s.videoStripHeight;
    int32_t x0;
    // From the second breakpoint on the left column is shown and needs its panel. The panel covers
    // the window or the content, whichever is taller.
    if (width >= t2) {
        int32_t h = std::max(height, contentHeight);
        // The compact section lies below contentHeight, so the panel has to reach further down.
        // With a content of 207, a window of 180, a videoHeight of 78 and a heading of 12, it
        // becomes 207 + 66 = 273 high.
        if (narrow)
            h += videoHeight - s.videoHeadingHeight;
        float panel[4] = {0, 0, float(UnitsToPixelsX(58.75f)), float(h)};
        Send(Child(kPanel), LTypedValue::Record(kSetBounds, panel, 16));
        x0 = UnitsToPixelsX(58.75f);
    } else {
        // An empty box takes the panel away together with the left column, and the videos move
        // over to the left edge.
        float panel[4] = {0, 0, 0, 0};
        Send(Child(kPanel), LTypedValue::Record(kSetBounds, panel, 16));
        x0 = UnitsToPixelsX(1.25f);
    }
    // 5. Narrower than its content: every item stays at its minimum place.
    const int32_t videoWidth = int32_t(std::lround((m ? 7.5 * m + 5.75 : 5.75) * UnitsToPixelsX(1.0f)));
    // The width is 5.75 units plus 7.5 for each tutorial: four tutorials at 4 pixels a unit give
    // 35.75 * 4 = 143. Build uses the same formula, and the two have to agree.
    videoGrid.Layout(context, x0, videoTop, videoWidth, videoHeight);
    // 6.
    compactGrid.Layout(context, x0, videoTop + videoHeight + s.linkRowHeight, videoWidth / 2, s.videoHeadingHeight);
    // 7.
    pageGrid.Layout(context, 0, 0, width, height);
    // These two come after all three grids, because the layouts move the views and so change how
    // far the content reaches.
    ComputeContentBounds();
    LayoutScrollBars(this);
}

void KRStartScreenViewBase::NeedsScrollBars(bool* vertical, bool* horizontal)
{
    // The base answers first, so that its result can't replace the vertical bar forced below.
    LViewWindow::NeedsScrollBars(vertical, horizontal);
    // A narrow page scrolls up and down whatever the heights.
    if (narrowPage)
        *vertical = true;
}

void KRStartScreenViewBase::InvalidateChildRect(const LViewBox& box)
{
    // Not again while the host still handles the last notice.
    if (!inCommand)
        SendCommand();
    LViewWindow::InvalidateChildRect(box.Offset(float(contentOffsetX), float(contentOffsetY)));
}

void KRStartScreenViewBase::InvalidateChildRectUnclipped(const LViewBox& box)
{
    if (!inCommand)
        SendCommand();
    // Uses the base's InvalidateChildRect as well, but moves the area by this view's own corner in
    // place of the scroll offset.
    LViewWindow::InvalidateChildRect(box.Offset(bounds.x1, bounds.y1));
}

void KRStartScreenViewBase::ShowToolTip(const char* text, int32_t x, int32_t y)
{
    LViewWindow::ShowToolTip(text, x + contentOffsetX, y + contentOffsetY);
}

void KRStartScreenViewBase::ShowBubbleTip(const char* text, int32_t x, int32_t y)
{
    LViewWindow::ShowBubbleTip(text, x + contentOffsetX, y + contentOffsetY);
}

void KRStartScreenViewBase::OnChildCommand(int32_t childId, uint64_t)
{
    // Goes through the virtual function, so the derived page sees each click before the base does.
    OnViewCommand(childId);
}

void KRStartScreenViewBase::OnViewCommand(int32_t id)
{
    // Id 3004 means place 4. The entry is read again at the click, and if it has become empty in
    // the meantime nothing is opened. Ids that match nothing here are ignored.
    if (id >= kFirstRecentLink && id <= kFirstRecentLink + 9) {
        const std::string path = RecentEntry(id - kFirstRecentLink);
        if (!path.empty())
            OpenRecentFile(path.c_str());
        return;
    }
    if (id == kOpenLink)
        OpenOtherFiles();
    else if (id == kHelpLink)
        ShowOnlineHelp();
}

// ---- the derived page ----

void KRStartScreenView::OpenRecentFile(const char* path)
{
    IncrementUsageCounter("SSRecent");
    // Stored before the message is posted, since message 501 carries no path of its own. A null
    // path is stored as an empty string.
    recentPath = path ? path : "";
    if (recentPath.size() > 259)
        recentPath.resize(259);
    if (sink.postMessage)
        sink.postMessage(501);
}

void KRStartScreenView::OpenOtherFiles()
{
    // Counts the link in the left column; the Open File tile, command 1002, is counted apart as
    // SSOpen2. The count is made even when no sink is attached.
    IncrementUsageCounter("SSOpen1");
    if (sink.postMessage)
        sink.postMessage(503);
}

void KRStartScreenView::ShowOnlineHelp()
{
    IncrementUsageCounter("SSHelp");
    if (sink.postMessage)
        sink.postMessage(504);
}

void KRStartScreenView::OnViewCommand(int32_t id)
{
    // Counts the click when there is a counter name, then posts the clicked id itself. A null
    // counter posts without counting.
    auto post = [&](const char* counter) {
        if (counter)
            IncrementUsageCounter(counter);
        if (sink.postCommand)
            sink.postCommand(id);
    };
    // Guides are looked up in the list before the switch, so a new guide in the table needs no
    // case below.
    for (const KRStartScreenItem& guide : guideItems)
        if (guide.commandId == id) {
            char counter[32];
            // Guide 12260 is counted as "SSAss260". The longest possible number still fits the 32
            // bytes.
            std::snprintf(counter, sizeof counter, "SSAss%d", id - 12000);
            post(counter);
            return;
        }
    switch (id) {
    // A text link and its thumbnail share one counter, but each posts its own id, so the receiver
    // has to know both.
    case 13000: case 13008: post("SSVidIntro"); return;
    case 13001: case 13009: post("SSVidEdit"); return;
    case 13002: case 13010: case 13013: case 13015: post("SSVidFx"); return;
    case 13003: case 13011: case 13014: case 13016: post("SSVidSplit"); return;
    case 13012: case 13020: post("SSVidNoise"); return;
    case 13005: post("SSVidMore"); return;
    // The two Equalize ids are posted without a counter, as are the theme tiles further down.
    case 13021: case 13022: post(nullptr); return;
    // The base has no action for these ids, so a click on them does nothing.
    case 13004: case 13006: case 13007: case 13017: case 13018: case 13019:
        KRStartScreenViewBase::OnViewCommand(id);
        return;
    case 4078: case 4079: case 4080: case 4085: case 4086: case 4088: post(nullptr); return;
    case 4066: post("SSRedVoice"); return;
    case 4001: return;
    case 1002: post("SSOpen2"); return;
    case 1007: post("SSCDLoad"); return;
    case 118: post("SSRecord"); return;
    case 1001: post("SSBlank"); return;
    case 7003: post("SSBatch"); return;
    case 2011: {
        // The box writes its state through the pointer in the message. If it isn't found, the
        // value stays 0 and the screen remains switched on.
        uint8_t ticked = 0;
        if (LView* box = Child(2011)) {
            LTypedValue q(kGetChecked, uint64_t(reinterpret_cast<uintptr_t>(&ticked)), 1);
            box->HandleEvent(q);
            box->Invalidate();
        }
        // The setting says the opposite of the box: a tick means "don't show" and is stored as
        // "0".
        WriteSettingString(kSettingsCurrentUser, "Settings", "ShowStartScreen", ticked ? "0" : "1");
        return;
    }
    // The logo and the pictures are views with ids too, so their clicks arrive here and are
    // dropped.
    case 2014: case 2019: case 2020: case 2021: return;
    default:
        // Recent files, the open link and the help link are handled by the base, which calls back
        // into this class through its virtual functions.
        KRStartScreenViewBase::OnViewCommand(id);
    }
}
