#pragma once

// The feature search's index: one entry per shown tool-bar button, menu
// command, voice preset and effect of the command table, each with the path
// under which the user finds it, built once when the main window is created.

#include "app/mainwindow/dispatch/command_table.h"
#include "toolkit/controls/styledtext/app_search_item.h"

#include <string>
#include <vector>

class LTabbedToolBarModel;
struct LMenuDescription;

// The search field's variant pair, asked once per process.
bool IsSearchBarVariantOn();
// Tests: forgets the answer.
void ResetSearchBarVariantCache();

// What the index is built from; a missing source adds nothing.
struct FeatureIndexSources
{
    const LTabbedToolBarModel* toolBar = nullptr;
    const LMenuDescription* menu = nullptr;
    const VoicePresetLists* presets = nullptr;
    const std::vector<KRContextMenuItem>* commandTable = nullptr;
};

// A menu text as the index shows it: "&&" becomes "&", any other "&" goes,
// cut at 259 bytes.
std::string CleanMenuText(const char* text);

// Appends the entries in index order, then gives the keyword lists to the
// first entry of their command.
void BuildFeatureSearchIndex(const FeatureIndexSources& sources, std::vector<AppSearchItem>* items);
