/*
 * Keeps named texts in the preferences store under one domain. Section and name are joined into a
 * single key, and on writing both key and text are reduced to their valid UTF-8 prefix before they
 * reach the platform layer. Numbers are stored as text and parsed on each read. An absent value
 * gives the caller's default; an empty one does so for numbers only, while the text readers return
 * it as empty. No value is cached here.
 */
#include "core/settings/settings_store.h"

#include "core/text/formatter.h"
#include "core/text/number_text.h"
#include "core/text/string_long.h"
#include "platform/prefs/preferences.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

// The listing and deleting of sections use this same domain, so they see the keys written here.
const char* const kSettingsDomain = "com.orvosoftware.klangor";

namespace {

// Goes before the value name, not before the whole key: section "A" and name "Pw" give "A/__Pw".
constexpr const char* kTwinPrefix = "__";

// Bytes in a UTF-8 character from its lead byte; 0 for a byte that cannot lead.
int Utf8Length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms; like the
    // continuation bytes 0x80 to 0xBF they end up at 0.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

std::string StoreText(const char* text)
{
    return std::string(text, SettingsTextLength(text));
}

// A key cut at 519 bytes may end inside a character; StoreText drops that remainder. Readers and
// writers both build their keys here, so they agree on the result.
std::string Key(const char* section, const char* name)
{
    char key[kSettingKeySize];
    MakeSettingKey(key, section, name);
    return StoreText(key);
}

} // namespace

uint64_t SettingsTextLength(const char* text)
{
    // Strict decoding: overlong forms, surrogates and values past U+10FFFF end the text.
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    uint64_t i = 0;
    while (s[i]) {
        int n = Utf8Length(s[i]);
        if (n == 0)
            break;
        bool ok = true;
        // The terminator is no continuation byte, so a character broken off by the end of the text
        // stops the loop before anything past it is read.
        for (int k = 1; k < n && ok; ++k)
            ok = (s[i + k] & 0xC0) == 0x80;
        // The second byte alone tells the bad ranges: E0 9F BF would be U+07FF, which fits two
        // bytes, ED A0 80 is the surrogate U+D800, and F4 90 80 80 would be U+110000.
        if (ok && n == 3) {
            if ((s[i] == 0xE0 && s[i + 1] < 0xA0) || (s[i] == 0xED && s[i + 1] >= 0xA0))
                ok = false;
        } else if (ok && n == 4) {
            if ((s[i] == 0xF0 && s[i + 1] < 0x90) || (s[i] == 0xF4 && s[i + 1] >= 0x90))
                ok = false;
        }
        if (!ok)
            break;
        i += n;
    }
    return i;
}

// The caller gives the length, and text is not searched for a terminator.
void CopySettingText(char out[kSettingTextSize], const char* text, uint64_t length)
{
    constexpr uint64_t kMax = kSettingTextSize - 1;
    if (length <= kMax) {
        memcpy(out, text, length);
        out[length] = '\0';
        return;
    }
    // Back from the last byte that fits over continuation bytes to its lead
    // byte; keep that character only when it ends exactly at the cut.
    uint64_t lead = kMax - 1;
    while (lead > 0 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80)
        --lead;
    // A three-byte character at 256 to 258 ends at the cut, 256 + 3 = 259, and stays. One at 257
    // to 259 would need 260 bytes, so only the 257 before it are kept.
    int n = Utf8Length(static_cast<unsigned char>(text[lead]));
    uint64_t keep = (n > 0 && lead + n == kMax) ? kMax : lead;
    memcpy(out, text, keep);
    out[keep] = '\0';
}

void MakeSettingKey(char out[kSettingKeySize], const char* section, const char* name)
{
    // "A" and "B" give "A/B". "A/" with an empty name stays "A/", which is how level markers are
    // addressed.
    size_t len = strlen(section);
    const char* sep = (len > 0 && section[len - 1] == '/') ? "" : "/";
    FormatToBuffer(out, kSettingKeySize, "%s%s%s", section, sep, name);
}

void ReadSettingString(LSettingsUser, const char* section, const char* name, const char* def,
                       char out[kSettingTextSize])
{
    auto value = platform::prefs::CopyValue(kSettingsDomain, Key(section, name));
    if (!value) {
        FormatToBuffer(out, kSettingTextSize, "%s", def ? def : "");
        return;
    }
    CopySettingText(out, value->c_str(), value->size());
}

void ReadSettingLongString(LSettingsUser, const char* section, const char* name, const char* def,
                           LStringLongTemplate<char>* out)
{
    auto value = platform::prefs::CopyValue(kSettingsDomain, Key(section, name));
    if (!value) {
        out->Assign(def ? def : "");
        return;
    }
    out->Clear();
    out->AppendBytes(value->data(), value->size());
}

std::string SettingText(const char* section, const char* name, const char* def)
{
    auto value = platform::prefs::CopyValue(kSettingsDomain, Key(section, name));
    if (!value)
        return def ? def : "";
    return std::string(value->c_str(), SettingsTextLength(value->c_str()));
}

// A null value is written as an empty text. The key then exists, unlike after RemoveSettingValue.
bool WriteSettingString(LSettingsUser, const char* section, const char* name, const char* value)
{
    return platform::prefs::SetValue(kSettingsDomain, Key(section, name), StoreText(value ? value : ""));
}

bool RemoveSettingValue(LSettingsUser, const char* section, const char* name)
{
    return platform::prefs::SetValue(kSettingsDomain, Key(section, name), std::nullopt);
}

// An empty value counts as existing. The key comes ready-made, so it is only reduced to valid
// UTF-8 and not joined again.
bool SettingExists(LSettingsUser, const char* key)
{
    return platform::prefs::CopyValue(kSettingsDomain, StoreText(key)).has_value();
}

int32_t ReadSettingInt(const char* section, const char* name, int32_t def)
{
    auto value = platform::prefs::CopyValue(kSettingsDomain, Key(section, name));
    if (!value || value->empty())
        return def;
    // A text without leading digits gives 0, not def. Where long has 64 bits, "4294967297" keeps
    // its low 32 bits and gives 1.
    return static_cast<int32_t>(static_cast<uint32_t>(strtol(value->c_str(), nullptr, 10)));
}

int64_t ReadSettingInt64(const char* section, const char* name, int64_t def)
{
    auto value = platform::prefs::CopyValue(kSettingsDomain, Key(section, name));
    if (!value || value->empty())
        return def;
    return ParseInt64(value->c_str());
}

double ReadSettingDouble(const char* section, const char* name, double def)
{
    auto value = platform::prefs::CopyValue(kSettingsDomain, Key(section, name));
    if (!value || value->empty())
        return def;
    double d = 0.0;
    StringToDouble(value->c_str(), &d);
    return d;
}

// A float survives the way through double unchanged, so the default comes back exactly.
float ReadSettingFloat(const char* section, const char* name, float def)
{
    return static_cast<float>(ReadSettingDouble(section, name, def));
}

bool WriteSettingInt(const char* section, const char* name, int32_t value)
{
    // The longest text, "-2147483648", takes 12 bytes with its terminator.
    char text[16];
    FormatToBuffer(text, sizeof text, "%d", value);
    return WriteSettingString(kSettingsCurrentUser, section, name, text);
}

bool DeleteSetting(const char* section, const char* name)
{
    char twin[kSettingTextSize];
    FormatToBuffer(twin, sizeof twin, "%s%s", kTwinPrefix, name);
    // Both removals go in one batch, so the value and its twin are not handled by separate writes.
    return platform::prefs::Apply(kSettingsDomain,
                           {{Key(section, name), std::nullopt}, {Key(section, twin), std::nullopt}});
}
