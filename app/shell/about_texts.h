#pragma once

// The texts of the about box: the product's name and version, the
// distributor from the shared settings, the licence agreement followed by
// the component notices, and the credits.

#include "toolkit/window/frames/about_box.h"

#include <string>
#include <vector>

// One component of the notice list: its licence notice and its credit line
// (either may be empty).
struct AboutNotice
{
    std::string notice;
    std::string credit;
};

// The terms start as the agreement, the credits empty; each non-empty notice
// (credit) is appended in list order, after the separator when the text is
// not empty.
void BuildAboutTexts(const std::string& agreement, const std::vector<AboutNotice>& notices,
                     std::string* terms, std::string* credits);

extern const char* const kAboutSeparator;
extern const char* const kLicenseAgreementText;

// The distributor's address: "http://" is put in front of an address that
// names no scheme.
std::string MakeDistributorURL(const char* stored);

// Everything the box shows, from the shared settings "Distributor"/"Name" and
// "URL" and the process's notice list.
LAboutBoxContent MakeAboutBoxContent();

// The frame's showAboutBox service: the box over the main window.
void ShowAboutBox(LMainWindow* window);
