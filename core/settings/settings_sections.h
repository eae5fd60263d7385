#pragma once

// Gives the flat settings store the shape of a tree: each level created here
// has a marker key (its path and a trailing '/', holding its own name); levels
// below a prefix are listed in case-insensitive order; whole sections are
// deleted at once.

#include "core/settings/settings_store.h"

// A section handle for the child test.
struct LSettingsKey
{
    LSettingsUser user = kSettingsCurrentUser;
    char name[kSettingTextSize] = {}; // the section
    char path[kSettingTextSize] = {}; // the section and '/'

    LSettingsKey() = default;
    LSettingsKey(LSettingsUser u, const char* section);
};

// A name that can be one level below a section and be listed back as it
// was written: not empty, no '/', no control character (the store's file
// cannot hold them), valid UTF-8 throughout.
bool IsSettingsLevelName(const char* name);

// Writes the marker of every level of keyPath that ends in '/' and has none.
void CreateSettingParents(LSettingsUser user, const char* keyPath);
// The last level name of keyPath (one trailing '/' ignored).
void LastKeyComponent(char out[kSettingTextSize], const char* keyPath);
// The smallest direct level name below prefix that sorts after `after`
// (case-insensitively); false and out empty when there is none.
bool FindNextSettingsSubsection(LSettingsUser user, const char* prefix, const char* after,
                                char out[kSettingTextSize]);
// True when the section (or its sub-level subName) holds a direct value or a
// direct level.
bool SettingsSectionHasChildren(const LSettingsKey& key, const char* subName);
// Removes every key of the section and below it with one write.
void DeleteSettingsSection(LSettingsUser user, const char* section);
// The same, matching the section's letter case exactly, for sections whose
// names differ only in case (escaped user texts).
void DeleteSettingsSectionExact(LSettingsUser user, const char* section);
// Writes a value into the domain of another program of ours
// ("com.orvosoftware.<program>", lower-cased).
void WriteSettingForProgram(LSettingsUser user, const char* programName, const char* section,
                            const char* name, const char* value);
