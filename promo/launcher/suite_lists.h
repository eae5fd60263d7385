#pragma once

// What the launcher lists: its tabs, the program nodes of one tab with their
// tasks, the featured tasks drawn at random, and the pages it opens.

#include "promo/launcher/suite_tables.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SuiteRect
{
    int32_t x = 0, y = 0, width = 0, height = 0;
};

struct RelatedTaskNode
{
    SuiteRect rect;
    const RelatedTaskInfo* task = nullptr; // null for a whole program
    const RelatedProgramInfo* program = nullptr;
    bool hovered = false;
};

struct RelatedProgramNode
{
    SuiteRect tile, button;
    const RelatedProgramInfo* program = nullptr;
    bool pressed = false, hovered = false;
    std::vector<std::unique_ptr<RelatedTaskNode>> tasks;
    bool installed = false; // taken when the node is made
};

// Whether a program (by key) is installed.
using SuiteInstalledTest = std::function<bool(const char* key)>;

struct SuiteTaskList
{
    std::vector<std::unique_ptr<RelatedProgramNode>> programs;
    // Appends the task of row to its program's node (made on first use);
    // false when the row names no program of the suite, or the running
    // program while it is not to be shown.
    bool AddTask(int row, bool showOwnProgram, const SuiteInstalledTest& installed);
    void Clear() { programs.clear(); }
};

// The program row of a key (case-insensitive); null when there is none.
const RelatedProgramInfo* FindRelatedProgram(const char* key);
// The tab titles in first-seen order of the task table, compared without
// case; "Dictation" only while its program is installed.
std::vector<std::string> SuiteCategories(bool dictationInstalled);
// The task rows of a category (case-insensitive), in table order.
std::vector<int> SuiteTaskRows(const char* category);
// min(n, 3) distinct rows of rows in the order drawn; random answers any
// non-negative number, a row drawn twice is drawn again.
std::vector<int> PickFeaturedRows(const std::vector<int>& rows, const std::function<uint32_t()>& random);

// The search text trimmed of blanks at both ends, URL-encoded (letters,
// digits and "!-._~" kept, other bytes %XX) and cut at 259 bytes.
std::string EncodeSuiteSearchText(const char* text);
// The site search for text; false (and nothing) when it is blank. A mail
// account is appended when there is one.
bool MakeSuiteSearchURL(const char* text, const char* email, std::string* url);
// The program's page with the suite's referrer tag.
std::string MakeRelatedProgramPageURL(const RelatedProgramInfo& program);
