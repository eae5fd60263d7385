/*
 * Treats the flat keys of the settings domain as paths, so that levels can be created, listed,
 * tested for content and deleted. Creating a level writes a marker key through the settings store,
 * while listing and the child test copy the whole key list and compare prefixes. The child test
 * knows a direct level by its marker alone, so CreateSettingParents has to have run for a path
 * before its levels count as children. Deletion collects the matching keys and removes them in one
 * batch. No state is kept between calls.
 */
#include "core/settings/settings_sections.h"

#include "core/text/formatter.h"
#include "platform/prefs/preferences.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <string>
#include <vector>

namespace {

// Keys as the listing compares them: UTF-8, at most 259 bytes.
std::vector<std::string> ListedKeys()
{
    std::vector<std::string> keys = platform::prefs::CopyKeyList(kSettingsDomain);
    for (std::string& k : keys) {
        if (k.size() > kSettingTextSize - 1)
            k.resize(kSettingTextSize - 1);
    }
    return keys;
}

bool StartsWithNoCase(const std::string& key, const char* prefix, size_t n)
{
    return key.size() >= n && strncasecmp(key.c_str(), prefix, n) == 0;
}

} // namespace

bool IsSettingsLevelName(const char* name)
{
    if (!name || !name[0] || SettingsTextLength(name) != strlen(name))
        return false;
    // Read as unsigned, so that the bytes of multi-byte characters, 0x80 and up, are not taken for
    // control characters.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c)
        if (*c == '/' || *c < 0x20 || *c == 0x7F)
            return false;
    return true;
}

LSettingsKey::LSettingsKey(LSettingsUser u, const char* section) : user(u)
{
    FormatToBuffer(name, sizeof name, "%s", section);
    // The path keeps 259 bytes too; a name that long loses its last byte for the '/'.
    size_t n = strnlen(name, sizeof path - 2);
    // With a name of 259 bytes n is 258, which puts the '/' at index 258 and the terminator at
    // 259, the last byte of path.
    memcpy(path, name, n);
    path[n] = '/';
    path[n + 1] = '\0';
}

// Works from the top down, so a parent gets its marker before its children: "A/B/c" writes "A/"
// holding "A", then "A/B/" holding "B". The last part has no '/' after it and gets no marker.
void CreateSettingParents(LSettingsUser user, const char* keyPath)
{
    std::string path(keyPath);
    size_t i = 0;
    while (i < path.size() && path[i] == '/')
        ++i;
    // Levels are cut from here, past any leading slashes, so "/A/b" gets the marker "A/".
    const size_t start = i;
    while (i < path.size()) {
        if (path[i] != '/') {
            ++i;
            continue;
        }
        // A run of slashes is one separator and stays part of the level path.
        while (i + 1 < path.size() && path[i + 1] == '/')
            ++i;
        std::string level = path.substr(start, i + 1 - start);
        char key[kSettingKeySize];
        MakeSettingKey(key, level.c_str(), "");
        // An existing marker is left as it is, so a repeated call writes nothing.
        if (!SettingExists(user, key)) {
            char last[kSettingTextSize];
            LastKeyComponent(last, level.c_str());
            WriteSettingString(user, level.c_str(), "", last);
        }
        ++i;
    }
}

void LastKeyComponent(char out[kSettingTextSize], const char* keyPath)
{
    char path[kSettingTextSize];
    FormatToBuffer(path, sizeof path, "%s", keyPath);
    size_t len = strlen(path);
    // "A/B/" becomes "A/B" here and gives "B" below; a path without a '/' is its own last name.
    if (len > 0 && path[len - 1] == '/')
        path[--len] = '\0';
    const char* slash = strrchr(path, '/');
    FormatToBuffer(out, kSettingTextSize, "%s", slash ? slash + 1 : path);
}

// A caller starts with an empty `after` and passes each result back in until false comes. Each
// call scans the whole key list, so the list needs no order of its own. The prefix has to end in
// '/' for names to be cut at a level boundary.
bool FindNextSettingsSubsection(LSettingsUser, const char* prefix, const char* after,
                                char out[kSettingTextSize])
{
    out[0] = '\0';
    size_t n = strlen(prefix);
    bool found = false;
    std::string best;
    for (const std::string& key : ListedKeys()) {
        if (!StartsWithNoCase(key, prefix, n))
            continue;
        std::string candidate =
            key.substr(n, key.find('/', n) == std::string::npos ? std::string::npos : key.find('/', n) - n);
        if (candidate.empty() || strcasecmp(candidate.c_str(), after) == 0)
            continue;
        if (after[0] && strcasecmp(after, candidate.c_str()) >= 0)
            continue;
        // The strict comparison keeps the first spelling met when names differ only in case; the
        // tests above then skip the other spellings on the next call.
        if (!found || strcasecmp(candidate.c_str(), best.c_str()) < 0) {
            best = candidate;
            found = true;
        }
    }
    if (found)
        FormatToBuffer(out, kSettingTextSize, "%s", best.c_str());
    return found;
}

bool SettingsSectionHasChildren(const LSettingsKey& key, const char* subName)
{
    char prefix[kSettingKeySize];
    if (subName && subName[0])
        MakeSettingKey(prefix, key.path, subName);
    else
        FormatToBuffer(prefix, sizeof prefix, "%s", key.path);
    // The separator after the prefix; a prefix that already ends in '/' needs no other.
    std::string withSlash(prefix);
    if (withSlash.empty() || withSlash.back() != '/')
        withSlash += '/';
    for (const std::string& k : ListedKeys()) {
        if (!StartsWithNoCase(k, withSlash.c_str(), withSlash.size()))
            continue;
        // What follows the prefix decides. For section "A", its own marker "A/" leaves nothing and
        // is skipped, "A/x" leaves a value and "A/B/" the marker of a level. "A/B/c" has its '/'
        // in the middle and does not count.
        std::string rest = k.substr(withSlash.size());
        if (rest.empty())
            continue;
        size_t slash = rest.find('/');
        if (slash == std::string::npos || slash == rest.size() - 1)
            return true;
    }
    return false;
}

namespace {

void DeleteSectionKeys(const char* section, bool matchCase)
{
    // Room for 259 bytes of section, the added '/' and the terminator.
    char prefix[kSettingTextSize + 1];
    FormatToBuffer(prefix, kSettingTextSize, "%s", section);
    size_t n = strlen(prefix);
    // The closing '/' keeps section "A" from taking "AB/x" along. An empty section becomes "/", so
    // it does not match the whole store.
    if (n == 0 || prefix[n - 1] != '/') {
        prefix[n++] = '/';
        prefix[n] = '\0';
    }
    std::vector<platform::prefs::Change> removals;
    // Read uncut, unlike ListedKeys: a shortened key would not name the stored value to remove.
    for (const std::string& key : platform::prefs::CopyKeyList(kSettingsDomain)) {
        bool match = matchCase ? key.compare(0, n, prefix, n) == 0 : StartsWithNoCase(key, prefix, n);
        if (match)
            removals.emplace_back(key, std::nullopt);
    }
    if (!removals.empty())
        platform::prefs::Apply(kSettingsDomain, removals);
}

} // namespace

void DeleteSettingsSection(LSettingsUser, const char* section)
{
    DeleteSectionKeys(section, false);
}

void DeleteSettingsSectionExact(LSettingsUser, const char* section)
{
    DeleteSectionKeys(section, true);
}

// Goes to the preferences layer directly, because the store's own writers are bound to
// kSettingsDomain. The value must not be null.
void WriteSettingForProgram(LSettingsUser, const char* programName, const char* section, const char* name,
                            const char* value)
{
    char domain[kSettingTextSize];
    FormatToBuffer(domain, sizeof domain, "com.orvosoftware.%s", programName);
    for (char* p = domain; *p; ++p)
        *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    char key[kSettingKeySize];
    MakeSettingKey(key, section, name);
    // A program name holding '/' names no domain file and writes nothing.
    platform::prefs::SetValue(domain, std::string(key, SettingsTextLength(key)),
                              std::string(value, SettingsTextLength(value)));
}
