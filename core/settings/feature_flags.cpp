/*
 * Answers a yes/no variant question from an earlier decision kept in one stored string; when there
 * is none, it draws a bit, appends the matching token and returns the bit. IsFeatureVariantOn and
 * ChooseFeatureVariant both follow this path under one mutex, from the read to the write. The bits
 * come from a pool that is refilled from the seed source or MakeVariantSeed.
 */
#include "core/settings/feature_flags.h"

#include "core/settings/settings_store.h"
#include "core/text/string_long.h"
#include "core/text/text_utilities.h"

#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace {

// DrawBit and AppendToken take no lock themselves; they must be called with this mutex held. It is
// not recursive, so a seed source must not call back into the functions that lock it.
std::mutex g_flagMutex;
int32_t g_pool = -1; // negative: never filled
int32_t g_taken = 0; // bits taken since the last refill
int32_t (*g_seedSource)() = nullptr;
std::once_flag g_seedOnce;

bool DrawBit()
{
    // A seed has 31 usable bits, so the 32nd draw needs a new one.
    if (g_pool < 0 || g_taken >= 31) {
        g_pool = g_seedSource ? g_seedSource() : MakeVariantSeed();
        g_taken = 0;
    }
    bool bit = (g_pool & 1) != 0;
    g_pool >>= 1;
    ++g_taken;
    return bit;
}

// Tokens begin at the start and before every upper-case letter that follows
// a character that is not one.
std::vector<std::string> SplitTokens(const char* value)
{
    std::vector<std::string> tokens;
    std::string current;
    auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    for (const char* p = value; *p; ++p) {
        // "QwaiS6cp" splits into "Qwai" and "S6cp", while the capitals of "KLANGORFademenuon" stay
        // together. A token is found again only if it begins with a capital and the one before it
        // ends in something else.
        if (p != value && upper(*p) && !upper(p[-1])) {
            tokens.push_back(current);
            current.clear();
        }
        current.push_back(*p);
    }
    if (!current.empty())
        tokens.push_back(current);
    return tokens;
}

bool EndsWith(const std::string& text, const char* tail)
{
    size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// A stem matches when the code begins with it.
bool CodeBeginsWith(const char* code, const std::string& stem)
{
    return std::strncmp(code, stem.c_str(), stem.size()) == 0 && std::strlen(code) >= stem.size();
}

void AppendToken(LStringLongTemplate<char>* value, const char* token)
{
    // value must hold the full text just read, because the whole setting is rewritten with it.
    value->Append(token);
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", value->Text());
}

uint32_t MillisecondsNow()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<uint32_t>(static_cast<uint64_t>(tv.tv_sec) * 1000 +
                                 static_cast<uint64_t>(tv.tv_usec) / 1000);
}

} // namespace

void EnsureRandomSeeded()
{
    std::call_once(g_seedOnce, [] { SeedRandom(); });
}

int32_t MakeVariantSeed()
{
    int32_t t = static_cast<int32_t>(time(nullptr));
    uint32_t ms = MillisecondsNow();
    char host[260] = {};
    // The name is dropped on failure; on success the zeroed last byte ends even a name that was
    // cut.
    if (gethostname(host, sizeof host - 1) != 0)
        host[0] = 0;
    uint32_t h = 0;
    int shift = 0;
    for (const char* p = host; *p; ++p) {
        uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        h ^= c << shift;
        // The shifts run 0, 6, 12, 18, 24, 5, 11 and so on, so equal letters in different places
        // touch different bits and the shift stays below 32.
        shift = (shift + 6) % 25;
    }
    EnsureRandomSeeded();
    uint32_t r = static_cast<uint32_t>(rand());
    uint32_t mixed = (ms << 9) + static_cast<uint32_t>(t >> 5) + static_cast<uint32_t>(t) + ms;
    // Clearing the top bit keeps the seed from being negative, which DrawBit takes as an empty
    // pool.
    return static_cast<int32_t>((mixed ^ h ^ r) & 0x7FFFFFFFu);
}

void SetVariantSeedSource(int32_t (*source)())
{
    std::lock_guard<std::mutex> lock(g_flagMutex);
    g_seedSource = source;
    // Emptying the pool makes the next draw use the new source instead of left-over bits.
    g_pool = -1;
    g_taken = 0;
}

bool IsFeatureVariantOn(const char* code)
{
    std::lock_guard<std::mutex> lock(g_flagMutex);
    LStringLongTemplate<char> value;
    ReadSettingLongString(kSettingsCurrentUser, "Software", "SVar", "", &value);
    size_t codeLength = std::strlen(code);
    // The first token that decides wins, so earlier decisions outrank later ones.
    for (const std::string& token : SplitTokens(value.Text())) {
        if (token.size() == 4) {
            if (codeLength >= 3 && token.compare(0, 3, code, 3) == 0) {
                if (codeLength >= 4 && token[3] == code[3])
                    return true;
                // For "Qwai" the off form is "Qwau", since 'i' + 12 is 'u'.
                if (codeLength >= 4 && token[3] == static_cast<char>(code[3] + 12))
                    return false;
            }
        } else if (token.size() >= 5 && EndsWith(token, "ff")) {
            // The test looks at "ff" but three characters are cut, the whole "off". What remains
            // is a stem, so one stored token answers for every code that begins with it.
            if (CodeBeginsWith(code, token.substr(0, token.size() - 3)))
                return false;
        } else if (token.size() >= 5 && EndsWith(token, "on")) {
            if (CodeBeginsWith(code, token.substr(0, token.size() - 2)))
                return true;
        }
    }
    bool bit = DrawBit();
    char token[260];
    if (codeLength == 4) {
        std::memcpy(token, code, 4);
        token[4] = 0;
        if (!bit)
            token[3] = static_cast<char>(token[3] + 12);
    } else {
        snprintf(token, sizeof token, "%s%s", code, bit ? "on" : "off");
    }
    AppendToken(&value, token);
    return bit;
}

bool ChooseFeatureVariant(const char* onToken, const char* offToken)
{
    std::lock_guard<std::mutex> lock(g_flagMutex);
    LStringLongTemplate<char> value;
    ReadSettingLongString(kSettingsCurrentUser, "Software", "SVar", "", &value);
    // Searches the whole string rather than split tokens, and the on token is tried first.
    if (std::strstr(value.Text(), onToken))
        return true;
    if (std::strstr(value.Text(), offToken))
        return false;
    bool bit = DrawBit();
    AppendToken(&value, bit ? onToken : offToken);
    return bit;
}
