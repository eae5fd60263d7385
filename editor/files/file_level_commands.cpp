/*
 * Builds names, setting sections and burner input for commands on whole files.
 * SurroundSettingsGuard holds the stored layout in memory between its calls: Remember must run
 * first, Prepare compares against what it read, and Restore works from both the remembered values
 * and the changes Prepare noted. The burn functions go in sequence, since WriteBurnList yields the
 * path that BurnerArguments takes.
 */
#include "editor/files/file_level_commands.h"

#include "core/files/replace_file.h"
#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* kSurround = "SurroundSoundEdit";
// Passed as the default of a read, so a missing value can be told from an empty one.
constexpr const char* kAbsent = "<none>";

std::string ReadText(const char* section, const char* name, const char* def)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, def, value);
    return value;
}

void WriteText(const char* section, const char* name, const char* value)
{
    WriteSettingString(kSettingsCurrentUser, section, name, value);
}

// The value as it was: written back, or removed when there was none.
void PutBack(const char* name, const std::string& text)
{
    if (text == kAbsent)
        DeleteSetting(kSurround, name);
    else
        WriteText(kSurround, name, text.c_str());
}

} // namespace

std::string SaveAllFileName(const char* prefix, int counter, const char* extension)
{
    char number[16];
    snprintf(number, sizeof number, "%d", counter);
    return std::string(prefix ? prefix : "") + number + (extension ? extension : "");
}

std::string SurroundSourceSection(size_t index)
{
    char section[64];
    snprintf(section, sizeof section, "SurroundSoundEdit\\Source\\%zu", index);
    return section;
}

void SurroundSettingsGuard::Remember()
{
    // Read as text as well as a number, so Restore can write back the stored spelling or delete a
    // key that was absent.
    speakerText_ = ReadText(kSurround, "SpeakerNum", kAbsent);
    sourceText_ = ReadText(kSurround, "SourceNum", kAbsent);
    speakerNum_ = ReadSettingInt(kSurround, "SpeakerNum", 0);
    sourceNum_ = ReadSettingInt(kSurround, "SourceNum", 0);
    // Restore uses this count as the lowest section to delete, so it must not go below 0.
    if (sourceNum_ < 0)
        sourceNum_ = 0;
    const std::string type = ReadText(kSurround, "Type", kAbsent);
    typeExisted_ = type != kAbsent;
    // The "Custom" fallback is not written back: Restore deletes the key when typeExisted_ is
    // false.
    type_ = typeExisted_ ? type : "Custom";
    selected_.clear();
    for (int n = 0; n < sourceNum_; ++n)
        selected_.push_back(ReadText(SurroundSourceSection(size_t(n)).c_str(), "Selected", kAbsent));
}

void SurroundSettingsGuard::Prepare(int speakers, int sources)
{
    speakersChanged_ = speakerNum_ != speakers;
    if (speakersChanged_) {
        // Stored 6 and target 8 writes 8 and "Surround 7.1"; stored 8 and target 8 leaves all
        // three keys alone.
        WriteSettingInt(kSurround, "SpeakerNum", speakers);
        WriteText(kSurround, "Type",
                  speakers == 6   ? "Surround 5.1"
                  : speakers == 8 ? "Surround 7.1"
                                  : "Custom");
        WriteText(kSurround, "InitSpeakerPositions", "1");
    }
    sourcesChanged_ = sourceNum_ != sources;
    if (sourcesChanged_)
        WriteSettingInt(kSurround, "SourceNum", sources);
    writtenSources_ = sources;
    // Done even when the count is unchanged, as a source may have been deselected.
    for (int n = 0; n < sources; ++n)
        WriteText(SurroundSourceSection(size_t(n)).c_str(), "Selected", "1");
}

void SurroundSettingsGuard::Restore()
{
    if (speakersChanged_) {
        PutBack("SpeakerNum", speakerText_);
        if (typeExisted_)
            WriteText(kSurround, "Type", type_.c_str());
        else
            DeleteSetting(kSurround, "Type");
    }
    if (sourcesChanged_)
        PutBack("SourceNum", sourceText_);
    // Sources past the remembered count did not exist: from the highest down.
    for (int n = writtenSources_ - 1; n >= sourceNum_; --n) {
        // With 2 remembered and 6 written, sections 5 down to 2 go, and 0 and 1 get their old
        // values below.
        const std::string section = SurroundSourceSection(size_t(n));
        DeleteSetting(section.c_str(), "Selected");
        DeleteSettingsSection(kSettingsCurrentUser, section.c_str());
    }
    // A section within the remembered count is kept even if its "Selected" was absent; just that
    // value is deleted.
    for (size_t n = 0; n < selected_.size(); ++n) {
        const std::string section = SurroundSourceSection(n);
        if (selected_[n] == kAbsent)
            DeleteSetting(section.c_str(), "Selected");
        else
            WriteText(section.c_str(), "Selected", selected_[n].c_str());
    }
    WriteText(kSurround, "InitSpeakerPositions", "0");
}

bool WriteBurnList(const std::string& folder, const std::vector<std::string>& paths, std::string* listPath)
{
    const std::string path = folder + "/burn.txt";
    std::string text;
    for (const std::string& p : paths)
        text += p + "\r\n";
    // On failure *listPath is left alone.
    if (!WriteFileReplacing(path.c_str(), text.data(), text.size()))
        return false;
    if (listPath)
        *listPath = path;
    return true;
}

std::vector<std::string> BurnerArguments(bool dataDisc, const std::string& listPath)
{
    return {"-clear", "-type", dataDisc ? "data" : "audio", "-list", listPath};
}
