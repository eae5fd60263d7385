/*
 * Finds a free file name by counting a number upwards until the caller's test accepts one, and
 * keeps a project's list of documents with its modified flag. The two halves share no state.
 */
#include "editor/files/file_names.h"

#include "core/settings/settings_store.h"
#include "core/text/formatter.h"
#include "core/text/string_long.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    // Moving on by the length of the replacement keeps new text from being searched again;
    // otherwise "%" to "%%" would never end. from must not be empty.
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

// False means name was free and is returned as given, folder included. True means a new name
// without its folder. The search ends only when inUse rejects a candidate.
bool MakeUniqueFileName(std::string* out, const char* name, bool wholeName, const LFileNameInUse& inUse)
{
    *out = name;
    if (!inUse(name))
        return false;
    std::string base = name;
    const size_t slash = base.find_last_of("/\\");
    if (slash != std::string::npos)
        base.erase(0, slash + 1);
    std::string extension;
    if (!wholeName) {
        const size_t dot = base.rfind('.');
        if (dot != std::string::npos) {
            extension = base.substr(dot);
            base.erase(dot);
        }
    }
    char separator = '_';
    long long next = 1;
    size_t digits = base.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(base[digits - 1])))
        --digits;
    // The character before the digits becomes the separator: "take_7.wav" leads to "take_8.wav",
    // "take7.wav" to "take8.wav". A name of digits alone stays whole, so "2024.wav" gives
    // "2024_1.wav".
    if (digits < base.size() && digits > 0) {
        separator = base[digits - 1];
        next = std::atoll(base.c_str() + digits) + 1;
        base.erase(digits - 1);
    }

    LStringLongTemplate<char> format;
    ReadSettingLongString(kSettingsCurrentUser, "Settings", "FileNameFormat", "Untitled_%autonumber%",
                          &format);
    std::string pattern = format.IsEmpty() ? std::string() : std::string(format.Text());
    // Percent signs are doubled before the placeholder becomes "%i", so "Untitled_%autonumber%"
    // turns into "Untitled_%i". A name built on that pattern is counted from 0, which fills gaps.
    pattern = ReplaceAll(ReplaceAll(pattern, "%", "%%"), "%%autonumber%%", "%i");
    char candidate[260];
    if (pattern == base + separator + "%i") {
        const std::string prefix = base + separator;
        for (long long k = 0;; ++k) {
            FormatToBuffer(candidate, sizeof candidate, "%s%lld", prefix.c_str(), k);
            if (!inUse(candidate))
                break;
        }
    } else {
        for (long long k = next;; ++k) {
            if (wholeName)
                FormatToBuffer(candidate, sizeof candidate, "%s%c%lld", base.c_str(), separator, k);
            else
                FormatToBuffer(candidate, sizeof candidate, "%s%c%lld%s", base.c_str(), separator, k,
                               extension.c_str());
            if (!inUse(candidate))
                break;
        }
    }
    *out = candidate;
    return true;
}

void KRProject::AddDocument(const KREditDocumentPtr& document, bool modifiedMark)
{
    documents.push_back(document);
    // The mark can only set the flag, never clear it.
    modified = modified || modifiedMark;
}

void KRProject::RemoveDocument(const KREditDocument* document)
{
    for (auto it = documents.begin(); it != documents.end(); ++it) {
        if (it->Get() == document) {
            documents.erase(it);
            modified = true;
            // Returns at once because erase has invalidated the iterator. An unknown document
            // leaves the flag alone.
            return;
        }
    }
}

bool KRProject::Contains(const KREditDocument* document) const
{
    for (const KREditDocumentPtr& d : documents)
        if (d.Get() == document)
            return true;
    return false;
}

size_t KRProject::CountBookmarks() const
{
    size_t n = 0;
    for (const KREditDocumentPtr& document : documents)
        if (document)
            n += document->bookmarks.size();
    return n;
}
