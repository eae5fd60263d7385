#pragma once

// The voice pitch change as the Voice Change dialogs show it: one value as a
// percentage, as semitones and as cents, and whether formants are kept; and
// the "VoiceChange" settings they read and write.

#include <cstdint>
#include <string>
#include <vector>

class KRSoundProcessMulti;

// The cents of a percentage, unrounded: 1200 log2(p / 100).
double VoicePitchCents(double percent);
// Semitones trunc(x / 100) and cents T - 100 trunc(T / 100), T = trunc(x),
// both with the sign of x (67.18 % is -6 and -88).
void VoicePitchFromPercent(double percent, int32_t* semitones, int32_t* cents);
// After the semitones changed: at +24 with cents above 0, or -24 with cents
// below 0, the cents become 0; the percentage 2^((100 s + c) / 1200) x 100.
double VoicePercentFromSemitones(int32_t semitones, int32_t* cents);
// After the cents changed: the same limit cases count the cents as 0 for
// the percentage, but the cents stay as entered.
double VoicePercentFromCents(int32_t semitones, int32_t cents);

// The preset pull-down's entries 1 to 10 and their percentages; 4 to 10
// are the voice presets. Null and 0 outside.
const char* VoiceChangePresetName(int32_t index);
double VoiceChangePresetPercent(int32_t index);
inline bool IsVoicePresetIndex(int32_t index)
{
    return index >= 4 && index <= 10;
}

struct VoiceChangeValues
{
    double percent = 100.0;
    int32_t semitones = 0;
    int32_t cents = 0;
    bool preserveFormants = true; // "PitchMethod" absent or not starting with "0"

    // "VoiceChangePitchChangeDouble", "...Semitone", "...Cents", "PitchMethod".
    static VoiceChangeValues Read();
    // The percent with 16 decimals, the integers, "1" or "0".
    void Write() const;
};

// The voice preset of a pull-down index 4 to 10 ("Big Guy" .. "Teenager");
// null for the others. "VoiceChangeIndex" holds this index.
const char* PeoplePresetName(int32_t index);
// The voice preset folder: "en/presets" in the shared folder, made when missing.
std::string VoicePresetFolder();
// The full paths of the "*.ecf" files of folder that are not folders, in
// byte order of their names (a listing's own order differs between file
// systems, and the same preset must answer every time). keepUnreadable keeps
// an entry whose status cannot be read.
std::vector<std::string> ListVoicePresetFiles(const char* folder, bool keepUnreadable = false);
// The first of files whose title (name without folder and extension) holds
// name; "" when none.
std::string FindVoicePresetFile(const std::vector<std::string>& files, const char* name);
std::string FindPeoplePresetFile(const char* folder, const char* name);

// Reads an ".ecf" effect chain file into chain under a shared lock; false
// when it cannot be opened (opened, when given, says false), is not a chain
// file or holds no usable effect.
bool ReadEffectChainFile(const char* path, KRSoundProcessMulti* chain, bool* opened = nullptr);
