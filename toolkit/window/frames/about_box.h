#pragma once

// The about box: an icon, the product name, its version, the distributor and
// a link on the compact "About" page; the licence terms and the credits on
// two larger text pages behind the tabs of control 108. The application
// shell supplies the texts (LAboutBoxContent) through the frame's
// showAboutBox service.

#include <cstdint>
#include <string>

class LMainWindow;
class LWindow;
namespace platform {
class View;
}

// What the box shows; the shell fills it.
struct LAboutBoxContent
{
    int32_t iconResource = 325;
    std::string productName;     // 102, bold
    std::string versionText;     // 103
    std::string distributorLine; // 104
    std::string linkText;        // 107
    std::string linkURL;
    std::string licenseTerms;
    std::string credits;
    std::string windowTitle;
};

class LAboutBox
{
public:
    // Control ids.
    static constexpr int32_t kIcon = 101, kName = 102, kVersion = 103, kDistributor = 104, kLink = 107,
                             kTabs = 108, kText = 110;

    // Asks the frame's service to present the box over the owner.
    void Show(LMainWindow* owner);
    // Runs the box modally over the owner (or none) at 42.5 x 15 of its
    // character units; returns once it was closed.
    void Run(LWindow* owner, const LAboutBoxContent& shown);

    // Builds the compact page and the hidden text view in `window`, then
    // drops the tabs that would show nothing: "Credits" without credits,
    // "License Terms" without terms, and a lone last tab.
    void CreateControls();
    // Shows controls 101, 102, 103, 104, 107 and 112 exactly while the
    // compact page is up.
    void ShowAboutPage();

    // The tab pages: tab view 108 switches between the compact information
    // page and the large pages showing text 110.
    LWindow* window = nullptr;
    bool compactPage = true;
    // The texts of the tabs at index 1 and 2.
    std::string largeText1, largeText2;
    void OnTabChanged();
    void LayoutTextPage();
    static void RemoveTab(platform::View* view, int index);

    LAboutBoxContent content;
    // From the screen's work area when the box is built: its width, the top
    // that centres a text page vertically, and half the width.
    int32_t workAreaWidth = 0, textPageTop = 0, halfWorkAreaWidth = 0;
};
