#pragma once

// The "Surround Sound Editor": the panner with the sources and speakers, the
// file list whose ticks say which sources take part, Add / Add LFE / Delete,
// the layout pull-down, the pan envelopes of the selected source and the
// "Spatial Blur:" and "Speaker Weight:" sliders. Every change goes through
// ApplyPannerState, which brings the records up to the panner and the gains
// the panner draws up to the records. OK hands back the sources and the
// speakers by channel and writes "SurroundSoundEdit"; Cancel writes nothing.
// The preview is the mix of the ticked sources; the caller's input is unused.

#include "effects/framework/base/effect_dialog.h"
#include "effects/framework/dialogs/surround/surround_model.h"
#include "effects/framework/dialogs/surround/surround_panner_view.h"
#include "effects/framework/graphs/surround_pan_graph.h"
#include "toolkit/paint/dialogs/slider_panel.h"

#include <cstdint>
#include <vector>

enum : int32_t
{
    kSurroundLayoutId = 101,
    kSurroundListId = 104,
    kSurroundAddId = 105,
    kSurroundAddLfeId = 106,
    kSurroundDeleteId = 107,
    kSurroundWeightId = 108,
    kSurroundBlurId = 110,
    kSurroundPanEnvelopesId = 112,
    kSurroundEnvelopeId = 113,
    kSurroundPannerId = 16001,
    kSurroundTickCommand = 16002,
    kSurroundPannerLabelId = 16003,
    kSurroundListLabelId = 16004,
    kSurroundWeightLabelId = 16005,
    kSurroundBlurLabelId = 16006,
    kSurroundLayoutCommand = 16007,
};

inline constexpr const char* kSurroundDialogTitle = "Surround Sound Editor";
inline constexpr float kSurroundDialogWidthUnits = 75.0f;
inline constexpr float kSurroundDialogHeightUnits = 37.0f;

// The editor's answer after OK: every source with its position, envelopes and
// routing, and the speakers by channel number.
struct SurroundEditorResult
{
    std::vector<KRSurroundSource> sources;
    std::vector<KRSurroundSpeaker> speakers;
    double blur = 0.0;
};

// A source as the surround command makes it: at the centre, ticked, panned,
// both envelopes flat in a 255 x 255 box. waveform is the same sound on a
// stream of its own; a dialog whose preview plays needs it.
KRSurroundSource MakeSurroundSource(const LSoundSource& stream, const char* path, const char* name,
                                    const LSoundSource* waveform = nullptr);

class KRSurroundSoundDlg : public KREffectDialog
{
public:
    // At most 64 sources are taken (the panner's tables).
    KRSurroundSoundDlg(std::vector<KRSurroundSource> sources, LSoundPlayer* player, SurroundEditorResult* result);
    ~KRSurroundSoundDlg() override;

    void Destroy() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extra) override;
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;
    void ShowHelp() override;
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    // Worker thread: the waveform of the stream taken on the main thread.
    void SetPreviewSound(const LSoundSource& sound, LTaskContext* task) override;
    void BuildControls() override;
    void LayoutControls() override;

    // Brings the records up to the panner, the gains up to the records.
    void ApplyPannerState();
    // Main thread: the selected source's stream, the speaker count and the
    // pan-envelope state are taken now; the worker draws that stream.
    void RefreshSourceWaveform();

    int PanSize() const { return model.PanSize(); }
    int EnvelopeWidth() const { return envelopeWidth_; }
    int EnvelopeHeight() const { return envelopeHeight_; }

    KRSurroundModel model;
    KRSurroundPannerView panner{&model};
    KRCurvePoints horizontal, vertical;
    KRSurroundEnvelopeEditor editor{&horizontal, &vertical};
    KRSliderEditDialog weightWindow{0, 100, kSurroundWeightId};
    KRSliderEditDialog blurWindow{0, 100, kSurroundBlurId};

private:
    void AddSpeaker(bool lfe);
    void DeleteSelectedSpeaker();
    void ChooseLayout();
    void OnSourceChanged(int from, int to);
    void OnSpeakerChanged(int from, int to);
    void FollowEnvelopes(int column);
    void RefreshFirstChangedRow();
    void LoadEnvelopes(int source);
    void SetSlider(KRSliderEditDialog& slider, int32_t value, int32_t id);
    bool PanEnvelopesChecked() const;
    KRSurroundSpeaker* SelectedSpeakerRecord();

    std::vector<KRSurroundSource> arriving_;
    SurroundEditorResult* result_;
    int envelopeWidth_ = 0, envelopeHeight_ = 0;
};

// Runs the editor modally at 75 x 37 dialog units with the preview hidden;
// true after OK with at least one source and one speaker in the result.
bool RunSurroundSoundDialog(platform::View* ownerView, std::vector<KRSurroundSource> sources,
                            SurroundEditorResult* result);

// The mix of an editor's answer, one channel per speaker; empty without a
// ticked source or a speaker.
void CreateSurroundMix(const SurroundEditorResult& result, LSoundSource& out);
