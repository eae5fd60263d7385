/*
 * Looks up a key in the referral string, maps the theme text to a number and combines that number
 * with a feature flag. ClassifyInstallTheme and IsThemeVariantOn keep their answers in g_theme and
 * g_predicates, both guarded by g_themeMutex. A later change to the stored data is therefore not
 * seen until ResetInstallThemeCache runs.
 */
#include "core/settings/install_theme.h"

#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/text/string_long.h"
#include "core/text/text_utilities.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace {

std::mutex g_themeMutex;
int g_theme = -1; // -1: not read yet
std::map<std::pair<int, std::string>, bool> g_predicates;

} // namespace

void ReadRefDataValue(const char* key, char out[260])
{
    out[0] = 0;
    if (!key)
        return;
    LStringLongTemplate<char> data;
    ReadSettingLongString(kSettingsCurrentUser, "Software", "RefData", "", &data);
    if (data.IsEmpty())
        return;
    // Keys longer than a setting text are cut for the comparison.
    std::string wanted(key, strnlen(key, 259));
    const char* p = data.Text();
    while (*p) {
        const char* end = std::strpbrk(p, "&");
        const char* pairEnd = end ? end : p + std::strlen(p);
        // The search stops at the end of the pair, so a piece without '=' is skipped instead of
        // borrowing the sign of the next one.
        const char* equals = static_cast<const char*>(std::memchr(p, '=', size_t(pairEnd - p)));
        if (equals) {
            std::string name(p, std::min<size_t>(size_t(equals - p), 259));
            // Names are compared as stored and only the value is decoded. The first match wins:
            // "src=web&theme=eq&theme=mp3" gives "eq" for "theme".
            if (name == wanted) {
                LStringLongTemplate<char> value;
                AppendUrlDecodedUntil(&value, equals + 1, '&');
                CopySettingText(out, value.Text() ? value.Text() : "", value.Length());
                return;
            }
        }
        if (!end)
            break;
        p = end + 1;
    }
}

int ClassifyInstallThemeValue(const char* value)
{
    // The order is part of the result because names can contain one another: "dereverb" also
    // contains "reverb" and must give 2, not 18. A new entry has to stand before any shorter name
    // found inside it.
    static const struct
    {
        const char* part;
        int theme;
    } kOrder[] = {
        {"dereverb", 2},     {"noise", 3},
        {"eq", 1},           {"music", 4},
        {"sfx", 5},          {"podcast", 7},
        {"mp3", 8},          {"join", 9},
        {"wav", 10},         {"removevocals", 11},
        {"trim", 12},        {"highlowpass", 13},
        {"effects", 14},     {"aiaudioenhancer", 15},
        {"plugins", 16},     {"merge", 17},
        {"reverb", 18},      {"transcript", 19},
        {"mastering", 20},   {"pitchchanger", 21},
        {"karaoke", 22},     {"fft", 23},
        {"speedchange", 24}, {"slowdown", 24},
        {"speedup", 24},     {"loop", 25},
        {"split", 26},       {"isolatevocals", 27},
        {"record", 6},       {"ringtone", 28},
        {"reverse", 29},
    };
    if (!value || !*value)
        return 0;
    for (const auto& entry : kOrder)
        if (std::strstr(value, entry.part))
            return entry.theme;
    return 0;
}

int ClassifyInstallTheme()
{
    std::lock_guard<std::mutex> lock(g_themeMutex);
    // Zero, for no theme, counts as read, so missing data is looked up only once.
    if (g_theme < 0) {
        char value[260];
        ReadRefDataValue("theme", value);
        g_theme = ClassifyInstallThemeValue(value);
    }
    return g_theme;
}

bool IsThemeVariantOn(int theme, const char* flag)
{
    // Leaving here keeps the flag from being drawn and stored for installs of another theme.
    // ClassifyInstallTheme takes g_themeMutex itself, so it has to be called before the lock
    // below.
    if (ClassifyInstallTheme() != theme)
        return false;
    const std::pair<int, std::string> key{theme, flag};
    {
        std::lock_guard<std::mutex> lock(g_themeMutex);
        auto found = g_predicates.find(key);
        if (found != g_predicates.end())
            return found->second;
    }
    // Asked with g_themeMutex released, so the theme lock and the flag lock are not held together
    // and other threads need not wait for the settings.
    const bool on = IsFeatureVariantOn(flag);
    std::lock_guard<std::mutex> lock(g_themeMutex);
    // If another thread stored an answer in between, emplace keeps that one, and both callers
    // return the same value.
    return g_predicates.emplace(key, on).first->second;
}

bool IsFftThemeVariantOn()
{
    return IsThemeVariantOn(23, "Ukkd");
}

bool IsRecordThemeVariantOn()
{
    return IsThemeVariantOn(6, "S6cd");
}

bool IsTranscriptThemeVariantOn()
{
    return IsThemeVariantOn(19, "Q9vi");
}

void ResetInstallThemeCache()
{
    std::lock_guard<std::mutex> lock(g_themeMutex);
    g_theme = -1;
    g_predicates.clear();
}
