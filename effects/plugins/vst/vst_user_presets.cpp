// The user preset operations of the VST effect object: presets are program
// files, one per preset, in a folder named after the plug-in.

#include "effects/plugins/host/plugin_preset.h"
#include "effects/plugins/host/vst_program_files.h"
#include "effects/plugins/vst/vst3_plugin_instance.h"
#include "effects/plugins/vst/vst_plugin_process.h"

#include "core/files/app_folders.h"
#include "core/files/folders.h"
#include "core/settings/settings_store.h"
#include "toolkit/window/dialogs/file_panels.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

const std::string kProgramFilter("Program File (*.fxp)\0*.fxp\0", 28);

// The file name without its folder and last extension.
std::string TitleOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string title = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = title.rfind('.');
    if (dot != std::string::npos && dot > 0)
        title.erase(dot);
    return title;
}

// A preset name is a file name in the preset folder, never a path; names
// shown in the bar come from the files themselves.
bool IsFileSafe(const char* name)
{
    return name && name[0] && SanitizeFileName(name) == name;
}

bool EndsWith(const char* name, const char* ext)
{
    const size_t n = std::strlen(name), e = std::strlen(ext);
    return n > e && strcasecmp(name + n - e, ext) == 0;
}

VST3PluginInstance* AsVST3(VSTPluginInstance* instance)
{
    return instance && instance->GetKind() == 3 ? static_cast<VST3PluginInstance*>(instance) : nullptr;
}

// Every missing level of folder, each with mode 0777; true when it is a folder.
bool MakeFolders(const std::string& folder)
{
    struct stat st;
    for (size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
        const std::string level = at == std::string::npos ? folder : folder.substr(0, at);
        if (stat(level.c_str(), &st) != 0 && mkdir(level.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (at == std::string::npos)
            break;
    }
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string DocumentsFolder()
{
    std::string folder;
    GetUserFolder(folder, LUserFolderKind::Documents, "Documents");
    return folder;
}

bool AskPath(platform::View* owner, std::string& path, bool save)
{
    const char* key = save ? "FXPresetsFolder" : "FXPresetImportFolder";
    char stored[kSettingTextSize] = {};
    ReadSettingString(kSettingsCurrentUser, "Settings", key, DocumentsFolder().c_str(), stored);
    std::string folder = stored;
    const bool ok =
        save ? ShowSaveFileDialog(owner, &path, "Save Preset(s)", &folder, kProgramFilter.c_str(), "fxp",
                                  nullptr)
             : ShowOpenFileDialog(owner, &path, "Import a Preset", &folder, kProgramFilter.c_str(), "fxp");
    if (ok)
        WriteSettingString(kSettingsCurrentUser, "Settings", key, folder.c_str());
    return ok;
}

} // namespace

LSoundPluginPreset VSTPluginProcess::GetCurrentPreset() const
{
    auto* record = new VSTProgramPreset(info);
    record->image = GetProgramImage(instance_.Get());
    return LSoundPluginPreset(record);
}

void VSTPluginProcess::ApplyPreset(const LSoundPluginPreset& preset)
{
    const LSoundPluginInfo identity = preset.GetPluginInfo();
    if (!identity.Get() || identity.Get()->GetKind() != kPluginKindVST)
        return;
    if (VST3PluginInstance* v3 = AsVST3(instance_.Get())) {
        const auto* file = dynamic_cast<const VST3Preset*>(preset.Get());
        if (file && file->IsValid()) {
            LoadVST3PresetFile(v3, file->path.c_str());
            return;
        }
    }
    const auto* program = dynamic_cast<const VSTProgramPreset*>(preset.Get());
    if (!program)
        return;
    const std::vector<uint8_t> copy = program->image.bytes;
    ApplyImage(copy.empty() ? nullptr : copy.data(), copy.size());
}

bool VSTPluginProcess::SavePresetFile(const char* path) const
{
    if (!Loaded() || !path || !path[0])
        return false;
    if (VST3PluginInstance* v3 = AsVST3(instance_.Get())) {
        struct stat st;
        if (lstat(path, &st) == 0 || !v3->Provider())
            return false;
        return SaveVST3PresetFile(v3, path);
    }
    VSTProgramPreset record(info);
    record.image = GetProgramImage(instance_.Get());
    record.SetProgramName(TitleOf(path).substr(0, 27).c_str());
    return WriteProgramFile(record.image, path);
}

bool VSTPluginProcess::GetUserPresetFolder(std::string& out) const
{
    out.clear();
    if (VST3PluginInstance* v3 = AsVST3(instance_.Get())) {
        // Vendor and name come from the plug-in: each is one folder level.
        std::string home;
        char vendor[VSTPluginInstance::kTextSize] = {};
        char plugin[VSTPluginInstance::kTextSize] = {};
        v3->GetVendorName(vendor);
        v3->GetPluginName(plugin);
        const std::string safeVendor = SanitizeFileName(vendor);
        const std::string safePlugin = SanitizeFileName(plugin);
        if (!GetHomeFolder(home) || safePlugin.empty())
            return false;
        out = home + "/.vst3/presets/" + (safeVendor.empty() ? std::string("Unknown") : safeVendor) + "/" +
              safePlugin;
        return true;
    }
    std::string support;
    if (!GetAppSupportFolder(support))
        return false;
    char name[kPluginTextSize] = {};
    GetName(name, sizeof name);
    const std::string safe = SanitizeFileName(name);
    if (safe.empty())
        return false;
    out = support + "/" + safe;
    return true;
}

bool VSTPluginProcess::SaveUserPreset(const char* name) const
{
    std::string folder;
    if (!IsFileSafe(name) || !GetUserPresetFolder(folder))
        return false;
    if (!MakeFolders(folder))
        return false;
    return SavePresetFile((folder + "/" + name + Extension()).c_str());
}

bool VSTPluginProcess::DeleteUserPreset(const char* name) const
{
    std::string folder;
    if (!IsFileSafe(name) || !GetUserPresetFolder(folder))
        return false;
    const std::string path = folder + "/" + name + Extension();
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return unlink(path.c_str()) == 0;
}

int32_t VSTPluginProcess::GetUserPresets(LSoundPluginPreset* out, int32_t room) const
{
    std::string folder;
    if (!out || room <= 0 || !GetUserPresetFolder(folder))
        return 0;
    std::vector<std::string> files;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.' && EndsWith(e->d_name, Extension()))
                files.emplace_back(e->d_name);
        closedir(dir);
    }
    // The folder's own order is the file system's; the list shows names in order.
    std::sort(files.begin(), files.end());
    int32_t count = 0;
    for (const std::string& file : files) {
        if (count >= room)
            break;
        const bool v3 = AsVST3(instance_.Get()) != nullptr;
        LSoundPluginPreset holder(v3 ? static_cast<LSoundPluginPresetBase*>(new VST3Preset(info))
                                     : new VSTProgramPreset(info));
        // A VST 3 preset is named by its file.
        if (v3)
            holder.SetName(TitleOf(file).c_str());
        if (holder.Get()->LoadFromFile((folder + "/" + file).c_str()) && IsOwnPreset(holder))
            out[count++] = holder;
    }
    return count;
}

bool VSTPluginProcess::IsOwnPreset(const LSoundPluginPreset& preset) const
{
    const LSoundPluginInfo identity = preset.GetPluginInfo();
    if (!Loaded() || !identity.Get() || identity.Get()->GetKind() != kPluginKindVST)
        return false;
    if (AsVST3(instance_.Get()))
        return preset.Get()->IsValid();
    const auto* program = dynamic_cast<const VSTProgramPreset*>(preset.Get());
    return program && program->UniqueId() == instance_->GetUniqueId();
}

const char* VSTPluginProcess::Extension() const
{
    return AsVST3(instance_.Get()) ? ".vstpreset" : ".fxp";
}

bool VSTPluginProcess::AskPresetExportPath(platform::View* owner, std::string& path) const
{
    return AskPath(owner, path, true);
}

bool VSTPluginProcess::AskPresetImportPath(platform::View* owner, std::string& path) const
{
    return AskPath(owner, path, false);
}
