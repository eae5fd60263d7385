#pragma once

// The persistent key-value store of the whole program. A value is addressed by
// a section (a '/'-separated path of names) and a value name, and is always a
// text. Every write is on disk before it returns. A failed read gives the
// default; a write that could not be made (the file stayed locked by another
// writer, or could not be written) returns false and leaves a log line.

#include <cstdint>
#include <string>

template <class T> class LStringLongTemplate;

// The preferences user; callers always pass the current user.
enum LSettingsUser : int
{
    kSettingsCurrentUser = 0,
};

// The application's own preferences domain.
extern const char* const kSettingsDomain;

constexpr int kSettingKeySize = 520; // keys are built in a buffer of this size
constexpr int kSettingTextSize = 260;

// section "/" name, or section followed by name when the section ends in '/'.
// Cut to 519 bytes.
void MakeSettingKey(char out[kSettingKeySize], const char* section, const char* name);

// out receives the value cut to 259 bytes on a character boundary, or the
// default (cut to 259 bytes) when there is none.
void ReadSettingString(LSettingsUser user, const char* section, const char* name, const char* def,
                       char out[kSettingTextSize]);
// The same without the 259-byte limit.
void ReadSettingLongString(LSettingsUser user, const char* section, const char* name, const char* def,
                           LStringLongTemplate<char>* out);
// The current user's value whole, or the default when there is none.
std::string SettingText(const char* section, const char* name, const char* def = "");
bool WriteSettingString(LSettingsUser user, const char* section, const char* name, const char* value);
bool RemoveSettingValue(LSettingsUser user, const char* section, const char* name);
// key is a full key as MakeSettingKey forms it.
bool SettingExists(LSettingsUser user, const char* key);

// The current user's values. An empty or absent value gives the default.
// Integers go through strtol and keep the low 32 bits ("12abc" is 12).
int32_t ReadSettingInt(const char* section, const char* name, int32_t def);
// Saturating 64-bit parse.
int64_t ReadSettingInt64(const char* section, const char* name, int64_t def);
// Locale-independent ('.' is the point); a text that does not parse gives 0.0.
double ReadSettingDouble(const char* section, const char* name, double def);
// ReadSettingDouble narrowed to float.
float ReadSettingFloat(const char* section, const char* name, float def);
bool WriteSettingInt(const char* section, const char* name, int32_t value);
// Removes the value and its enciphered twin "__" + name.
bool DeleteSetting(const char* section, const char* name);

// Texts as the store holds them: the longest valid UTF-8 prefix of text.
// Shared with the listing operations.
uint64_t SettingsTextLength(const char* text);
// Copies text into out[260], cut to 259 bytes on a character boundary.
void CopySettingText(char out[kSettingTextSize], const char* text, uint64_t length);
