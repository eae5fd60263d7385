/*
 * Turns the presets of the shown effect into text rows, and a chosen row back into a preset.
 * FillList lays the rows out in a fixed order, the user's presets before the factory ones, and the
 * other methods find a preset by arithmetic on the row number and userPresetCount_, so layout and
 * arithmetic must change together. Saving, deleting and importing first tell the plug-in which
 * name is selected and then call FillList, which reads that state back through GetSelectionIndex.
 */
#include "effects/plugins/chain/plugin_preset_list.h"

#include "audio/stream/sound_process.h"
#include "core/text/paths.h"
#include "effects/plugins/host/sound_plugin.h"
#include "toolkit/window/dialogs/message_box.h"

#include <strings.h>

#include <cstring>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

std::string Numbered(const std::string& name, int n)
{
    return name + " " + std::to_string(n);
}

bool HasExtension(const std::string& path, const char* ext)
{
    const size_t n = std::strlen(ext);
    // The size test keeps the pointer inside the text and turns down a bare extension: "a.FXP"
    // matches ".fxp", while ".fxp" alone does not.
    return path.size() > n && strcasecmp(path.c_str() + path.size() - n, ext) == 0;
}

} // namespace

// Three times "A" runs as follows: the first is kept, the second makes "A 1" and "A 2", and the
// third finds no "A" but an "A 2", so it becomes "A 3". The output keeps one entry per input in
// the same order, because the row arithmetic takes the position as the factory index.
std::vector<std::string> UniquePresetNames(const std::vector<std::string>& names)
{
    std::vector<std::string> out;
    for (const std::string& name : names) {
        auto same = std::find(out.begin(), out.end(), name);
        if (same != out.end()) {
            *same = Numbered(name, 1);
            // The earlier entry is renamed before this call, since push_back may move the vector's
            // storage and leave the iterator dangling.
            out.push_back(Numbered(name, 2));
        } else if (Contains(out, Numbered(name, 2))) {
            int n = 3;
            while (Contains(out, Numbered(name, n)))
                ++n;
            out.push_back(Numbered(name, n));
        } else {
            out.push_back(name);
        }
    }
    return out;
}

PluginPresetList::PluginPresetList(LSoundProcess* effect, platform::View* owner, Notify notify)
    : effect_(effect), owner_(owner), notify_(std::move(notify))
{
}

LSoundPlugin* PluginPresetList::Plugin() const
{
    // The cast gives null for a null effect as well as for one that is no plug-in, so callers need
    // a single test.
    return dynamic_cast<LSoundPlugin*>(effect_);
}

void PluginPresetList::FillList()
{
    rows_.clear();
    userPresets_.clear();
    userPresetCount_ = 0;
    if (!effect_) {
        rows_.push_back(kNoPresetsRow);
        selected_ = 0;
        return;
    }
    if (LSoundPlugin* plugin = Plugin()) {
        userPresets_.resize(kMaxUserPresets);
        // A negative result counts as no user presets; the second resize then cuts the array to
        // the entries filled in.
        userPresetCount_ = std::max(0, plugin->GetUserPresets(userPresets_.data(), kMaxUserPresets));
        userPresets_.resize(size_t(userPresetCount_));
        if (userPresetCount_ > 0) {
            rows_.push_back(kUserPresetsRow);
            for (const LSoundPluginPreset& p : userPresets_) {
                char name[kPluginTextSize] = {};
                p.GetName(name);
                rows_.push_back(name);
            }
        }
        rows_.push_back(kFactoryPresetsRow);
    } else {
        rows_.push_back(kSelectPresetRow);
    }
    std::vector<std::string> factory;
    for (int32_t i = 0; i < effect_->GetPresetCount(); ++i) {
        char name[kPresetNameSize] = {};
        effect_->GetPresetName(i, name);
        factory.push_back(name);
    }
    for (std::string& name : UniquePresetNames(factory))
        rows_.push_back(std::move(name));
    // This comes last because GetSelectionIndex needs the new userPresetCount_ and userPresets_.
    selected_ = GetSelectionIndex();
}

// Works out the row from the plug-in's own record of the selected name and kind. It is more than a
// query: without user presets it also clears the plug-in's user preset mark.
int32_t PluginPresetList::GetSelectionIndex()
{
    if (!effect_)
        return -1;
    const int32_t current = effect_->FindMatchingPreset();
    LSoundPlugin* plugin = Plugin();
    if (!plugin)
        return current < 0 ? 0 : current + 1;
    const std::string name = plugin->GetSelectedPresetName();
    if (name.empty())
        return userPresetCount_ > 0 ? userPresetCount_ + 1 : 0;
    if (userPresetCount_ == 0) {
        int32_t row;
        if (name == kFactoryPresetsRow) {
            row = 0;
        } else if (plugin->IsUserPresetSelected()) {
            // No user preset is left for the name to refer to, so the plug-in's record moves to
            // the factory heading.
            plugin->SetSelectedPresetName(kFactoryPresetsRow);
            row = 0;
        } else {
            row = current + 1;
        }
        plugin->SetUserPresetSelected(false);
        return row;
    }
    // With 2 user presets the headings are rows 0 and 3 and the factory presets start at row 4. A
    // matching preset 1 under its own name gives 1 + 2 + 2 = row 5; no match, -1, gives row 3, the
    // heading.
    if (!plugin->IsUserPresetSelected())
        return current + userPresetCount_ + (name == kFactoryPresetsRow ? 1 : 2);
    if (name == kUserPresetsRow)
        return 0;
    for (int32_t i = 0; i < userPresetCount_; ++i) {
        char own[kPluginTextSize] = {};
        userPresets_[size_t(i)].GetName(own);
        if (name == own)
            return i + 1;
    }
    return 0;
}

// True means the command is one of the bar's own, even if the user cancelled it or there was no
// plug-in to act on.
bool PluginPresetList::OnCommand(int32_t id)
{
    switch (id) {
    case kPresetSaveId:
        SaveNew();
        return true;
    case kPresetDeleteId:
        DeleteSelected();
        return true;
    case kPresetExportId:
        Export();
        return true;
    case kPresetImportId:
        Import();
        return true;
    case kPresetResetId:
        if (effect_)
            effect_->SetDefaults();
        selected_ = 0;
        if (notify_)
            notify_(kPresetMessageReset, 0, nullptr);
        return true;
    default:
        return false;
    }
}

void PluginPresetList::SelectRowNamed(const std::string& name)
{
    // The first match wins, and user rows come before factory rows, so a user preset that shares a
    // factory name is the one selected. Without a match the selection stays.
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i] == name) {
            selected_ = int32_t(i);
            return;
        }
}

void PluginPresetList::SaveNew()
{
    LSoundPlugin* plugin = Plugin();
    std::string name;
    if (!plugin || !plugin->AskPresetName(name, owner_))
        return;
    plugin->SaveUserPreset(name.c_str());
    plugin->SetUserPresetSelected(true);
    plugin->SetSelectedPresetName(name.c_str());
    FillList();
    SelectRowNamed(name);
}

void PluginPresetList::DeleteSelected()
{
    LSoundPlugin* plugin = Plugin();
    // CanDelete also guarantees that selected_ is the row of a user preset, so rows_ can be
    // indexed with it below.
    if (!plugin || !CanDelete())
        return;
    LMessageBox box(owner_, "Are you sure you want to delete this preset? This operation can't be undone.",
                    "Delete Preset?");
    box.style = 0;
    std::snprintf(box.button1, sizeof box.button1, "%s", "Yes, delete the preset");
    std::snprintf(box.button2, sizeof box.button2, "%s", "No, keep the preset");
    if (box.Show() != 1)
        return;
    if (!plugin->DeleteUserPreset(rows_[size_t(selected_)].c_str()))
        ShowCriticalMessage(owner_, "The preset couldn't be deleted. An unknown error occurred.",
                            "Preset couldn't be deleted");
    // The count still includes the preset just deleted, so above 1 means that others remain and
    // the user heading will still exist after FillList.
    if (userPresetCount_ > 1) {
        plugin->SetSelectedPresetName(kUserPresetsRow);
    } else {
        plugin->SetUserPresetSelected(false);
        plugin->SetSelectedPresetName(kFactoryPresetsRow);
    }
    FillList();
}

void PluginPresetList::Export()
{
    LSoundPlugin* plugin = Plugin();
    std::string path;
    if (!plugin || !plugin->AskPresetExportPath(owner_, path))
        return;
    plugin->GetCurrentPreset().SaveToFile(path.c_str());
}

void PluginPresetList::Import()
{
    LSoundPlugin* plugin = Plugin();
    std::string path;
    if (!plugin || !plugin->AskPresetImportPath(owner_, path))
        return;
    LSoundPluginPreset record;
    if (HasExtension(path, ".fxp"))
        record.Reset(new VSTProgramPreset(plugin->GetPluginInfo()));
    else if (HasExtension(path, ".aupreset"))
        record.Reset(new AudioUnitPreset(plugin->GetPluginInfo()));
    else
        return;
    if (record.Get()->LoadFromFile(path.c_str()) && plugin->IsOwnPreset(record)) {
        char title[kPluginTextSize] = {};
        GetFileTitle(title, path.c_str());
        record.SetName(title);
        // Factory preset 0 goes in first and the file's preset after it, so the file's preset is
        // the last one applied when SaveUserPreset is called.
        effect_->ApplyPreset(0);
        plugin->ApplyPreset(record);
        plugin->SaveUserPreset(title);
        plugin->SetUserPresetSelected(true);
        plugin->SetSelectedPresetName(title);
        FillList();
        return;
    }
    char name[kPluginTextSize] = {};
    effect_->GetName(name, sizeof name);
    char text[kPluginTextSize + 64];
    std::snprintf(text, sizeof text, "This preset file is not a valid match for the %s plugin", name);
    ShowCriticalMessage(owner_, text, "File Not Valid");
}

void PluginPresetList::OnSelectionChanged(int32_t row)
{
    selected_ = row;
    LSoundPlugin* plugin = Plugin();
    // The text is copied before notify_ runs, because a receiver that refills the list would
    // replace rows_. A row out of range gives an empty name.
    const std::string text = row >= 0 && size_t(row) < rows_.size() ? rows_[size_t(row)] : std::string();
    if (!plugin) {
        if (row > 0 && notify_)
            notify_(kPresetMessageFactory, row - 1, nullptr);
        return;
    }
    if (userPresetCount_ == 0) {
        if (notify_)
            notify_(kPresetMessageFactory, row - 1, nullptr);
        plugin->SetSelectedPresetName(text.c_str());
        plugin->SetUserPresetSelected(false);
        return;
    }
    // With 2 user presets, row 5 gives 5 - 2 - 2 = factory preset 1, and the heading in row 3
    // gives -1, which stands for no preset.
    if (row > userPresetCount_) {
        if (notify_)
            notify_(kPresetMessageFactory, row - 2 - userPresetCount_, nullptr);
        plugin->SetUserPresetSelected(false);
    } else if (row >= 1) {
        // The pointer passed on refers to this local holder, so it stays valid during the call
        // even if userPresets_ is refilled, and no longer than that.
        const LSoundPluginPreset held = userPresets_[size_t(row - 1)];
        if (notify_)
            notify_(kPresetMessageUser, row - 1, &held);
        plugin->SetUserPresetSelected(true);
    } else if (notify_) {
        notify_(kPresetMessageFactory, -1, nullptr);
    }
    plugin->SetSelectedPresetName(text.c_str());
}
