#pragma once

// The batch converter's pages over the wizard's layouts: the files page,
// the output page and the processing page (the command list editor is its
// own class), and the wizard that runs them over a batch state.

#include "batch/command_list_editor.h"
#include "batch/speech_settings_dialog.h"
#include "editor/commands/lists/batch_state.h"
#include "editor/commands/lists/batch_wizard.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The audio extensions a batch or a join accepts (".mpc" stands twice).
constexpr size_t kAudioFileExtensionCount = 63;
extern const char* const AudioFileExtensionTable[kAudioFileExtensionCount];
// What "Keep the same file format" can write.
constexpr size_t kBatchWritableExtensionCount = 26;
extern const char* const kBatchWritableExtensions[kBatchWritableExtensionCount];

// The audio table or the open routine's video list, in any letter case.
bool IsBatchInputExtension(const char* extension);
bool IsBatchWritableExtension(const char* extension);
// ".avi", ".mpg", ".mpeg", ".wmv", ".vob" and ".mkv" in any letter case.
bool IsVideoFileExtension(const char* extension);
// Writes "BatchConverter"/"OverwriteOption" as "%d".
void SetBatchOverwriteOption(int value);

enum : int32_t
{
    kBatchFileList = 69600,
    kBatchAddFile = 69602,
    kBatchAddFolder = 69603,
    kBatchRemoveFile = 69604,
    kBatchFileMenu = 1002,
    kBatchFileSelection = 1003,
    kBatchKeepFormat = 71601,
    kBatchConvertFormat = 71604,
    kBatchFormatList = 71607,
    kBatchFormatOptions = 71608,
    kBatchSameFolder = 71610,
    kBatchUseFolder = 71612,
    kBatchFolderInput = 71615,
    kBatchBrowse = 71616,
    kBatchOverwriteGroup = 71617,
    kBatchAppendNumber = 71618,
    kBatchPrompt = 71619,
    kBatchOverwrite = 71620,
};

class BatchFilesPage : public LWizardPage
{
public:
    explicit BatchFilesPage(KRBatchStateData* state) : state(state) {}

    void Create() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void OnPageShown() override;
    void OnDestroy() override;
    void ShowHelp() override;

    // False when refused (a "._" name, an unsupported extension, a path
    // already in the list); messages only when interactive, except the
    // duplicate's, which always shows.
    bool AddFileToList(const std::string& path, bool interactive);
    // A folder (its sub-folders depth first, each entered once even when a
    // link leads back to it), or a file naming its folder and a pattern.
    void AddFolderToList(const std::string& path);
    void FillFileList();
    // Removes the selected rows and their files (compared byte for byte).
    void RemoveSelected();

    KRBatchStateData* state;

private:
    void AddFolderEntries(const std::string& folder, const std::string& pattern,
                          std::set<std::pair<dev_t, ino_t>>* entered);
    bool shown_ = false;
};

class BatchOutputPage : public LWizardPage
{
public:
    explicit BatchOutputPage(KRBatchStateData* state) : state(state) {}

    void Create() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void OnPageShown() override;
    void OnDestroy() override;
    void ShowHelp() override;

    std::string SelectedFormat();

    KRBatchStateData* state;
};

class BatchProcessPage : public LWizardProgressPage
{
public:
    explicit BatchProcessPage(KRBatchStateData* state) : state(state) {}

    void RunTask() override;
    void SetStatusText(const char* text, int line) override;
    void ShowHelp() override;

    KRBatchStateData* state;
    int result = 2;
    bool ran = false;
};

// The status text cut to whole UTF-8 characters with "..." until fits says
// it fits; empty when not even one character fits.
std::string FitStatusText(const std::string& text, const std::function<bool(const std::string&)>& fits);

// In an unattended run, a page told to go on by itself that cannot: the
// line on standard error, the file count as failed, and the wizard ends.
void StopUnattendedBatch(LWizardPage* page, const std::string& why);

class BatchConverterWizard : public BatchConverterDialog
{
public:
    explicit BatchConverterWizard(KRBatchStateData* state);
    ~BatchConverterWizard() override;
    // Runs modally titled "Batch Converter"; true when it ran to its end.
    bool Run(platform::View* ownerView);

    KRBatchStateData* state;
    BatchFilesPage filesPage;
    CommandListEditor commandsPage;
    BatchOutputPage outputPage;
    BatchProcessPage processPage;
};
