#pragma once

// Credentials (mail password, service tokens) never sit in the settings as
// plain text: they are written as the twin value "__" + name, Blowfish-
// enciphered and Base64-encoded. Deleting the plain value deletes the twin.

#include "core/text/string_long.h"

// The cipher key is itself a setting so that it is not a constant of the
// code; its default is the value earlier builds used, which keeps stored
// values readable.
constexpr const char* kCipherKeySection = "Security";
constexpr const char* kCipherKeyName = "SettingsKey";

// out receives the stored form of text (empty for a null or empty text).
void EncipherSettingValue(LStringLongTemplate<char>* out, const char* text);
// The text before the first zero byte of the deciphered stored form.
void DecipherSettingValue(LStringLongTemplate<char>* out, const char* stored, uint64_t length);

void WriteEncipheredSetting(const char* section, const char* name, const char* text);
// out[260]; a missing twin reads as empty.
void ReadEncipheredSetting(const char* section, const char* name, char out[260]);
// Without the 259-byte limit on the stored form.
void ReadEncipheredLongSetting(const char* section, const char* name, LStringLongTemplate<char>* out);
