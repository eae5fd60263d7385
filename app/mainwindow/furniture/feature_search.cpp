/*
 * Finds program features that match typed text and offers the same search on the help site.
 * SearchFeatures breaks the text up with SearchWords, tests each index entry against keywords
 * first and name or description second, and returns the keyword finds ahead of the others. The
 * last successful search and a running log are kept in the "Search" settings section. The online
 * search is separate and just builds an address and opens it.
 */
#include "app/mainwindow/furniture/feature_search.h"

#include "core/files/process.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/settings_store.h"
#include "core/text/string_long.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kTextLimit = 259;
constexpr const char* kSection = "Search";

bool IsBlank(char c)
{
    // The cast keeps bytes above 127 from turning negative. Zero is not a blank.
    const unsigned char b = static_cast<unsigned char>(c);
    return b >= 1 && b <= 32;
}

char FoldAscii(char c)
{
    // Only A to Z change, whatever the locale, so the bytes of UTF-8 letters pass through
    // untouched.
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

std::string CutText(const char* text)
{
    return std::string(text ? text : "", text ? strnlen(text, kTextLimit) : 0);
}

// Matches anywhere inside a keyword and minds the case. SearchWords gives lower case, so a keyword
// stored with capitals would not be found by them.
bool InKeywords(const AppSearchItem& entry, const std::string& word)
{
    for (const std::string& keyword : entry.keywords)
        if (keyword.find(word) != std::string::npos)
            return true;
    return false;
}

bool NameFind(const AppSearchItem& entry, const std::string& word)
{
    // FindNoCase finds an empty pattern at the start of any text, so an empty word would match
    // every entry.
    if (word.empty())
        return false;
    return FindNoCase(entry.name, word.c_str()) || FindNoCase(entry.description, word.c_str());
}

// One command may be listed under several paths, and those count as different features. Names and
// paths must not be null, as strcmp reads them.
bool SameFeature(const AppSearchItem& a, const AppSearchItem& b)
{
    return a.command == b.command && strcmp(a.name, b.name) == 0 && strcmp(a.path, b.path) == 0;
}

bool AlreadyFound(const std::vector<AppSearchItem>& list, const AppSearchItem& entry)
{
    for (const AppSearchItem& found : list)
        if (SameFeature(found, entry))
            return true;
    return false;
}

} // namespace

void TrimBlanks(std::string* text)
{
    size_t end = text->size();
    while (end > 0 && IsBlank((*text)[end - 1]))
        --end;
    size_t start = 0;
    while (start < end && IsBlank((*text)[start]))
        ++start;
    *text = text->substr(start, end - start);
}

// The result points into text and lives as long as it does. Null on either side gives null.
const char* FindNoCase(const char* text, const char* pattern)
{
    if (!text || !pattern)
        return nullptr;
    const size_t n = strlen(text), m = strlen(pattern);
    if (m > n)
        return nullptr;
    for (size_t i = 0; i + m <= n; ++i) {
        size_t k = 0;
        while (k < m && FoldAscii(text[i + k]) == FoldAscii(pattern[k]))
            ++k;
        if (k == m)
            return text + i;
    }
    return nullptr;
}

std::vector<std::string> SearchWords(const char* text)
{
    std::string phrase = CutText(text);
    TrimBlanks(&phrase);
    for (char& c : phrase)
        c = FoldAscii(c);
    // The whole phrase comes first, then its words: " Fade In " gives "fade in", "fade", "in". A
    // single word is therefore listed twice, which AlreadyFound makes harmless.
    std::vector<std::string> words{phrase};
    size_t i = 0;
    while (i < phrase.size()) {
        while (i < phrase.size() && IsBlank(phrase[i]))
            ++i;
        const size_t start = i;
        while (i < phrase.size() && !IsBlank(phrase[i]))
            ++i;
        if (i > start)
            words.push_back(phrase.substr(start, std::min(i - start, kTextLimit)));
    }
    return words;
}

std::vector<AppSearchItem> SearchFeatures(const std::vector<AppSearchItem>& index, const char* text,
                                          int limit)
{
    std::vector<AppSearchItem> keywordFinds, nameFinds;
    if (!text || !text[0])
        return nameFinds;
    bool full = false;
    for (const std::string& word : SearchWords(text)) {
        for (const AppSearchItem& entry : index) {
            const bool byKeyword = InKeywords(entry, word);
            if (!byKeyword && !NameFind(entry, word))
                continue;
            // An entry stays in the list where an earlier word put it, even if a later word would
            // match its keywords.
            if (AlreadyFound(nameFinds, entry) || AlreadyFound(keywordFinds, entry))
                continue;
            AppSearchItem copy(entry.command, entry.name, entry.description, entry.path, entry.parentMenu);
            (byKeyword ? keywordFinds : nameFinds).push_back(std::move(copy));
            // Zero or a negative limit means no limit. Since the phrase is tried first, its finds
            // get their places before those of the single words.
            if (limit > 0 && keywordFinds.size() + nameFinds.size() >= size_t(limit)) {
                full = true;
                break;
            }
        }
        if (full)
            break;
    }
    for (AppSearchItem& found : nameFinds)
        keywordFinds.push_back(std::move(found));
    std::string stored = CutText(text);
    TrimBlanks(&stored);
    // A search without finds clears the stored text, while an empty search returns earlier and
    // leaves it alone.
    WriteSettingString(kSettingsCurrentUser, kSection, "LastSearch",
                       keywordFinds.empty() ? "" : stored.c_str());
    return keywordFinds;
}

void LogFeatureSearch(const char* text)
{
    if (!text || !text[0])
        return;
    LStringLongTemplate<char> log;
    ReadSettingLongString(kSettingsCurrentUser, kSection, "Logs", "", &log);
    // The prefix is written once: searching "fade" and then "cut" leaves " SearchItems:fade_cut".
    log.Append(log.IsEmpty() ? " SearchItems:" : "_");
    log.Append(text);
    WriteSettingString(kSettingsCurrentUser, kSection, "Logs", log.Text());
}

std::string FeatureSearchOnlineUrl(const char* text)
{
    char host[260];
    GetMakerHost(MakerHost::kHelpSite, host);
    LStringLongTemplate<char> url;
    url.Format("%s%s/search/index.html?q=Klangor%%20help%%20%U#fq=Languages:English", "https://", host,
               text ? text : "");
    return url.Text();
}

bool SearchFeaturesOnline(const char* text)
{
    // The temporary string lives until OpenURL returns, so its c_str() stays valid for the call.
    return OpenURL(FeatureSearchOnlineUrl(text).c_str());
}
