// Surround Sound (7007, 7028): every open file becomes one source per
// channel for the surround editor; the mix it places is generated into a new
// file window and, with the "Hydj" variant, saved at once into a "Surround
// Sound" folder of the working folder.

#include "app/mainwindow/commands/live_effect_engines.h"
#include "app/mainwindow/documents/main_dialog_cmdline_facet.h"
#include "app/mainwindow/commands/main_dialog_effect_commands_facet.h"
#include "app/mainwindow/editing/main_dialog_conversion_facet.h"
#include "app/mainwindow/commands/shown_effect_dialogs.h"
#include "app/mainwindow/editing/main_dialog_regions_facet.h"
#include "app/mainwindow/transport/main_dialog_play_facet.h"

#include "app/mainwindow/dispatch/active_file_refresh.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_writer.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "editor/commands/editor_frame.h"
#include "editor/commands/edits/surround_sources.h"
#include "editor/files/file_window_list.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/frames/main_window.h"
#include "tools/surround/surround_generate.h"

#include <sys/stat.h>

#include <string>

namespace {

// The absent text stands in for a setting that was never stored, and the first character decides:
// SilenceDetectionEnable passes "1" and so counts as on until a value starting with 0 is saved.
bool SettingIsOn(const char* section, const char* key, const char* absent)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, key, absent, value);
    return value[0] && value[0] != '0';
}

// "Surround Sound" under the working folder, made when missing; the working
// folder itself when it cannot be made.
std::string SurroundFolder()
{
    const std::string working = GetWorkingFolder();
    std::string folder = working;
    // "/Music" and "/Music/" both give "/Music/Surround Sound". An empty working folder gets no
    // slash, which would turn the path into one at the root.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    const std::string target = folder + "Surround Sound";
    struct stat st;
    // mkdir fails on a name that exists, so an existing folder has to be recognised first. A plain
    // file of that name fails both tests and leads to the working folder.
    if (stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return target;
    if (mkdir(target.c_str(), 0777) == 0)
        return target;
    return working;
}

} // namespace

// Returns true once a mix has been handed over to open as a new file; a refusal, a cancelled
// editor, or a failed or empty mix gives false.
bool MainDialogEffectCommandsFacet::SurroundSoundEdit(bool needAudio)
{
    // The checks run left to right and stop at the first refusal, so the transport is not stopped
    // when the open file limit already says no.
    if (!documents_.CheckOpenFileLimit() || !frame_.StopTransport(true) || !documents_.RequireOpenFile(needAudio, 7007))
        return false;
    KRFileWindow* active = frame_.EditorDocuments().GetActiveFileWindow();
    if (active && active->Document())
        SelectAllIfEmpty(active);

    SurroundSourcePlan plan;
    for (const std::vector<KRFileWindow*>& container : frame_.EditorDocuments().FileWindowsByContainer()) {
        for (KRFileWindow* window : container) {
            // Leaves just the inner loop; the plan stays full, so a later container ends at its
            // first window.
            if (plan.IsFull())
                break;
            if (!window || window->closing || !window->Document())
                continue;
            LSoundSource stream;
            MainDialogPlayFacet::CreatePlaybackSource(stream, window);
            AddSurroundFile(&plan, stream, window->Document()->Path(), window == active);
        }
    }
    ResampleSurroundSources(&plan);
    WriteSurroundSourceSettings(plan);
    if (plan.sources.empty())
        return false;

    SurroundEditorOutput output;
    if (!dialogs_->RunSurroundSoundDialog(plan, &output) || output.outputChannels.empty())
        return false;
    LCutListAudio mix;
    const int status = host_.RunEffectTask("Generating Surround Sound", [&](LTaskContext* task) {
        return engines_->GenerateSurroundMix(task, plan, output, &mix);
    });
    // A status of 0 with an empty mix still means there is nothing to open, as GenerateSurroundMix
    // may answer that way.
    if (status != 0 || mix.GetLength() <= 0)
        return false;

    const std::string base = SurroundBaseName(plan, output.usedSources);
    const std::string name = SurroundMixFileName(base.c_str());
    regions_.OpenSoundAsNewFile(mix, name.c_str());
    // Asked again, because the new window is expected to be the active one now; the pointer in
    // active was taken before the mix was opened.
    KRFileWindow* opened = frame_.EditorDocuments().GetActiveFileWindow();
    if (IsFeatureVariantOn("Hydj") && IsUsableFileWindow(opened)) {
        const std::string path = SurroundFolder() + "/" + name;
        cmdline_.SaveFileWindowAs(opened, path.c_str(), false);
        fileWindows_.RefreshTabTitle(opened);
    }
    activeFile_.UpdateFormatStatus();
    if (SettingIsOn("Settings", "AutoArrangeWindows", ""))
        host_.CascadeFileWindows();
    IncrementUsageCounter("SurrSndEd");
    RecordRecentEffect(7007);
    conversion_.ApplyRecordSettings();
    if (SettingIsOn("Settings", "SilenceDetectionEnable", "1"))
        frame_.EditorTools().RunSilenceDetection();
    return true;
}

bool ShownEffectDialogs::RunSurroundSoundDialog(const SurroundSourcePlan& plan, SurroundEditorOutput* output)
{
    std::vector<KRSurroundSource> sources;
    sources.reserve(plan.sources.size());
    for (const SurroundSourceEntry& e : plan.sources)
        sources.push_back(MakeSurroundSource(e.stream, e.path.c_str(), e.displayName.c_str()));
    SurroundEditorResult placed;
    // The leading :: picks the free function; without it the name would find this method.
    if (!::RunSurroundSoundDialog(window_.view.get(), std::move(sources), &placed))
        return false;
    if (!output)
        return true;
    output->usedSources.clear();
    for (const KRSurroundSource& s : placed.sources)
        output->usedSources.push_back(s.selected);
    output->outputChannels.clear();
    // Each speaker yields its own index, so six speakers give 0 to 5. No speakers give an empty
    // list, which SurroundSoundEdit treats like a cancel.
    for (size_t c = 0; c < placed.speakers.size(); ++c)
        output->outputChannels.push_back(int32_t(c));
    // Moved last, since the loops above still read placed.
    output->placed = std::move(placed);
    return true;
}

// Everything the generator needs is in output.placed, so the plan parameter has no name.
int LiveEffectEngines::GenerateSurroundMix(LTaskContext* task, const SurroundSourcePlan&,
                                           const SurroundEditorOutput& output, LCutListAudio* result)
{
    // Nothing to generate answers 0 with the result empty: no file is made.
    return GenerateSurroundToCache(task, output.placed, result);
}
