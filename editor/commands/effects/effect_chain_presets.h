#pragma once

// Voice effect presets: an effect chain file rendered over a copy of the
// selection, heard in a preview dialog, and on OK put in place of the
// selection as one undo step; with every open file selected the chain then
// goes to the other files too. A "CB Radio" preset ends its audio with the
// radio sign-off sound.

#include "audio/storage/cut_list.h"
#include "editor/commands/effects/effect_chain.h"
#include "effects/framework/base/effect_dialog.h"

#include <cstdint>
#include <functional>
#include <string>

class KREditorFrame;
class KRFileWindow;
class KRSoundProcessMulti;
class LTaskContext;
namespace platform {
class View;
}

enum class ChainPresetFile
{
    kRead,       // the chain holds at least one effect
    kCannotOpen, // missing, unreadable, or locked for writing by someone else
    kNotAChain,  // not an effect chain of version 1, damaged, or empty
};

// Opens the file read-only under a shared lock that never waits and reads
// the chain of its root. A chain whose file ends early or is damaged on the
// way is dropped whole: nothing half-read is ever applied.
ChainPresetFile ReadEffectChainPreset(const char* path, KRSoundProcessMulti* chain);

// "CB Radio.ecf" anywhere in the path picks the radio-style operation.
bool IsRadioChainPreset(const std::string& path);
// "EC" and the file's title without blanks ("CB Radio.ecf": "ECCBRadio").
std::string ChainPresetUsageName(const std::string& path);
// "%s Vocal Effect Preview" with the preset's name.
std::string VocalEffectPreviewTitle(const char* name);
// The radio sign-off sound of the resources ("" without a resources folder).
std::string RadioEndingSoundPath();

// A chain operation named after its title ("Effect Chain" when empty).
class KRNamedChainOperation : public KRChainOperation
{
public:
    KRNamedChainOperation(const KRSoundProcessMulti& chain, std::string title)
        : KRChainOperation(chain), title_(std::move(title))
    {
    }
    const char* GetName() const override { return title_.empty() ? "Effect Chain" : title_.c_str(); }

private:
    std::string title_;
};

// The chain with a faint radio static over it, then the sign-off sound in
// the audio's rate and channels. An ending that cannot be read, or whose
// reading is cancelled, leaves the chain's audio with its static alone.
class KRRadioChainOperation : public KRNamedChainOperation
{
public:
    KRRadioChainOperation(const KRSoundProcessMulti& chain, std::string title, std::string endingPath)
        : KRNamedChainOperation(chain, std::move(title)), endingPath_(std::move(endingPath))
    {
    }
    int Process(LTaskContext* task, LCutListAudio* sound) override;

private:
    std::string endingPath_;
};

// The preview of a rendered chain: no controls of its own, titled by the
// operation's name. Play and Bypass wait until the preview waveform is done;
// the processed audio cannot be made again, so Reload never shows.
class EffectChainPreviewDialog : public KREffectDialog
{
public:
    // selection: the copy before the chain; processed: after it.
    EffectChainPreviewDialog(const LCutListAudio& selection, const LCutListAudio& processed,
                             LSoundPlayer* player, KREffectOperation* operation);
    void Create() override;
    bool OnOK() override;
    void OnCommand(int command, int extra) override;
    // 9100: the preview waveform is done, Play and Bypass may be used.
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;
    void UpdateControls() override;
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    void BuildControls() override {}
    void LayoutControls() override {}

    bool PreviewReady() const { return ready_; }

    KREffectOperation* operation;

private:
    static LSoundSource StreamOver(const LCutListAudio& sound);
    LCutListAudio processed_;
    bool ready_ = false;
};

// Runs the preview modally over the owner's window (60 x 8 dialog units); true on OK.
bool RunEffectChainPreview(EffectChainPreviewDialog& dialog, platform::View* owner);

struct ChainPresetRequest
{
    KREditorFrame* frame = nullptr;
    LSoundPlayer* player = nullptr;
    platform::View* owner = nullptr; // message boxes and progress windows
    int32_t command = 0;         // recorded as the most recent effect
    std::string name;            // the preset's display name
    std::string path;            // its ".ecf" file
    std::string title;           // the preview dialog's title
    std::string endingPath;      // the radio sign-off; RadioEndingSoundPath() when empty
    // Runs the preview modally; true on OK. Unset: over the owner's window.
    std::function<bool(EffectChainPreviewDialog&)> runPreview;
};

// The preset over the active file's selection (the whole file when nothing
// is selected) after the preview; true when it was applied. Then, with every
// open file selected, over the other files ("Apply Effect Chain").
bool ApplyEffectChainPreset(const ChainPresetRequest& request);

// The chain over the other open files, each with its own undo step "Apply
// Effect Chain" and usage count; 0 done, 1 cancelled, 2 not in all-files mode.
int ApplyChainToOtherFiles(LTaskContext* task, KREditorFrame* frame, KRFileWindow* done,
                           const KRSoundProcessMulti& chain, bool radio, const std::string& endingPath,
                           const char* usageName);
