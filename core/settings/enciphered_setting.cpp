/*
 * Stores text under a "__" twin name as Blowfish-enciphered Base64 and reads it back. Writing pads
 * the text with zeros, enciphers it and encodes it; reading runs the same steps backwards and
 * stops at the first zero byte. Both directions fetch the cipher key from the settings on each
 * call, so a value reads back only under the key it was written with.
 */
#include "core/settings/enciphered_setting.h"

#include "core/settings/base64.h"
#include "core/settings/blowfish.h"
#include "core/settings/settings_store.h"
#include "core/text/formatter.h"
#include "platform/prefs/preferences.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kDefaultCipherKey = "Q7fLm2RxT9vBk4NwZ";
constexpr size_t kBlock = 8;

void SetCipherKey(BlowfishContext* context)
{
    char key[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kCipherKeySection, kCipherKeyName, kDefaultCipherKey, key);
    // A stored but empty key also falls back to the default, since BlowfishSetKey would leave the
    // caller's uninitialised context unfilled.
    BlowfishSetKey(context, key[0] ? key : kDefaultCipherKey);
}

void TwinName(char out[260], const char* name)
{
    FormatToBuffer(out, 260, "__%s", name ? name : "");
}

// Wipes a buffer that held a secret before it is freed.
void Wipe(void* p, size_t n)
{
    // Without volatile the compiler could drop these stores, as nothing reads the memory
    // afterwards.
    volatile auto* b = static_cast<volatile uint8_t*>(p);
    while (n--)
        *b++ = 0;
}

} // namespace

void EncipherSettingValue(LStringLongTemplate<char>* out, const char* text)
{
    out->Clear();
    size_t n = text ? strlen(text) : 0;
    if (n == 0)
        return;
    // At least one zero byte always follows the text.
    size_t padded = (n + kBlock) / kBlock * kBlock;
    // The size is a whole number of blocks because the cipher skips a partial one: 5 characters
    // take 8 bytes, 8 take 16.
    std::vector<uint8_t> buffer(padded, 0);
    memcpy(buffer.data(), text, n);
    BlowfishContext context;
    SetCipherKey(&context);
    BlowfishEncipherBuffer(&context, buffer.data(), padded);
    Base64Encode(buffer.data(), padded, out, 0);
    Wipe(&context, sizeof context);
}

void DecipherSettingValue(LStringLongTemplate<char>* out, const char* stored, uint64_t length)
{
    out->Clear();
    if (!stored || length == 0)
        return;
    LVector<uint8_t> bytes;
    Base64Decode(stored, length, &bytes);
    uint64_t n = bytes.Count();
    if (n == 0)
        return;
    // Rounds up without adding a block: 8 bytes stay 8, 12 become 16. The one byte more in the
    // buffer stays zero and ends the text for Append even when the blocks hold no zero.
    uint64_t rounded = (n + kBlock - 1) / kBlock * kBlock;
    std::vector<uint8_t> buffer(rounded + 1, 0);
    memcpy(buffer.data(), bytes.Data(), n);
    Wipe(bytes.Data(), n);
    BlowfishContext context;
    SetCipherKey(&context);
    BlowfishDecipherBuffer(&context, buffer.data(), rounded);
    Wipe(&context, sizeof context);
    out->Append(reinterpret_cast<const char*>(buffer.data()));
    Wipe(buffer.data(), buffer.size());
}

void WriteEncipheredSetting(const char* section, const char* name, const char* text)
{
    LStringLongTemplate<char> stored;
    EncipherSettingValue(&stored, text ? text : "");
    char twin[260];
    TwinName(twin, name);
    WriteSettingString(kSettingsCurrentUser, section, twin, stored.Text());
}

void ReadEncipheredSetting(const char* section, const char* name, char out[260])
{
    char twin[260];
    TwinName(twin, name);
    char stored[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, twin, "", stored);
    LStringLongTemplate<char> text;
    DecipherSettingValue(&text, stored, strlen(stored));
    // Cuts the text at 259 bytes to leave room for the terminator in out.
    size_t n = strnlen(text.Text(), 259);
    memcpy(out, text.Text(), n);
    out[n] = 0;
    if (text.Data())
        Wipe(text.Data(), text.Length());
}

void ReadEncipheredLongSetting(const char* section, const char* name, LStringLongTemplate<char>* out)
{
    char twin[260];
    TwinName(twin, name);
    char key[kSettingKeySize];
    // Builds the key and reads the preference itself, because ReadSettingString would need a
    // buffer of fixed size.
    MakeSettingKey(key, section, twin);
    std::optional<std::string> stored = platform::prefs::CopyValue(kSettingsDomain, key);
    out->Clear();
    if (stored)
        DecipherSettingValue(out, stored->data(), stored->size());
}
