/*
 * Runs a modal editor in which sources and speakers are points on one panner, and turns the
 * outcome into a multichannel mix. The model holds the records, while the controls and the two
 * shared envelope curves hold what is being edited. Control commands arrive in OnCommand and
 * messages from the painted views in OnMessage; their handlers copy the edited values into the
 * model and then redraw. Points are numbered with the sources first and the speakers after them,
 * and ChannelOf turns a speaker's place in that order into its index in model.speakers. Waveform
 * drawing runs on a worker, which has to be stopped before its sound is exchanged.
 */
#include "effects/framework/dialogs/surround/surround_sound_dialog.h"

#include "core/formats/rounding.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_static.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/resizable_key_window.h"
#include "toolkit/window/layout/layout_cells.h"
#include "toolkit/window/layout/layout_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Least width of the file column; longer row names widen it in BuildControls.
constexpr int32_t kFileColumnWidth = 20;
// The order must match the values of SurroundLayout: BuildControls uses model.layout as the index
// of the selected item, and OnOK casts the index back.
constexpr const char* kLayoutItems[] = {"Custom", "Surround 5.1", "Surround 7.1"};

// Rows count from 1, so index 0 with the name "a.wav" gives "1. a.wav". A name too long for the
// buffer is cut off by snprintf.
std::string RowName(int i, const KRSurroundSource& s)
{
    char text[600];
    std::snprintf(text, sizeof text, "%d. %s", i + 1, s.name.c_str());
    return text;
}

// Three decimals, so 0.5 and -0.25 give "0.500, -0.250". RefreshFirstChangedRow compares this
// text, so a move too small to change the third decimal does not count as a change.
std::string RowPosition(double x, double y)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f, %.3f", x, y);
    return text;
}

} // namespace

// A null path or name becomes an empty string, and a null waveform leaves the source's waveform as
// default-constructed.
KRSurroundSource MakeSurroundSource(const LSoundSource& stream, const char* path, const char* name,
                                    const LSoundSource* waveform)
{
    KRSurroundSource s;
    s.stream = stream;
    if (waveform)
        s.waveform = *waveform;
    s.path = path ? path : "";
    s.name = name ? name : "";
    for (KRCurvePoints* curve : {&s.horizontal, &s.vertical}) {
        curve->width = curve->height = 255;
        curve->SetFlat();
    }
    return s;
}

// The base gets two empty sounds because MakePreviewStream builds the preview from the model.
// result is kept as a plain pointer: it may be null, and otherwise has to outlive the dialog.
KRSurroundSoundDlg::KRSurroundSoundDlg(std::vector<KRSurroundSource> sources, LSoundPlayer* player,
                                       SurroundEditorResult* result)
    : KREffectDialog(LSoundSource(), LSoundSource(), player, kSurroundDialogTitle, false),
      arriving_(std::move(sources)), result_(result)
{
    // Sources past the limit are dropped from the end without a message.
    if (arriving_.size() > size_t(KRSurroundModel::kMaxSources))
        arriving_.resize(KRSurroundModel::kMaxSources);
    // Nothing takes part until the list or the stored settings tick it.
    for (KRSurroundSource& s : arriving_)
        s.selected = false;
    offersPresets = false;
    // The envelope editor's waveform follows the user's picks at once.
    previewSoundPriority = kThreadPriorityNormal;
}

KRSurroundSoundDlg::~KRSurroundSoundDlg()
{
    // The worker may be drawing into the editor, which goes first.
    StopWorker();
    if (IsAlive())
        DestroyWindow();
}

// The slider panels are windows of their own and go before the window that holds them. The IsAlive
// tests let this run when a panel was never created or is already gone.
void KRSurroundSoundDlg::Destroy()
{
    if (weightWindow.IsAlive())
        weightWindow.DestroyWindow();
    if (blurWindow.IsAlive())
        blurWindow.DestroyWindow();
    KREffectDialog::Destroy();
}

void KRSurroundSoundDlg::ShowHelp()
{
    OpenHelpTopic("surroundsound");
}

// Sets the value and then sends the slider's id to its owner, so that a value set by code also
// passes through OnCommand and reaches the model. Without a view the value is set and no command
// is sent.
void KRSurroundSoundDlg::SetSlider(KRSliderEditDialog& slider, int32_t value, int32_t id)
{
    slider.SetValue(value);
    if (slider.view)
        SendCommandToOwner(slider.view.get(), id);
}

// Counts as unchecked while the dialog has no view.
bool KRSurroundSoundDlg::PanEnvelopesChecked() const
{
    return view && LButton::GetState(view.get(), kSurroundPanEnvelopesId) == 1;
}

// Copies one source's curves into horizontal and vertical, the pair the envelope editor points at.
// An index out of range, such as -1 for no selection, leaves the curves as they are.
void KRSurroundSoundDlg::LoadEnvelopes(int source)
{
    if (source < 0 || source >= model.SourceCount())
        return;
    horizontal = model.sources[size_t(source)].horizontal;
    vertical = model.sources[size_t(source)].vertical;
}

// The order of the steps matters: the list rows are made from arriving_ before it is moved into
// the model, the envelope size is known before the stored settings are read, and the controls are
// filled from the model last.
void KRSurroundSoundDlg::BuildControls()
{
    platform::View* v = view.get();
    const LTextStaticStyle plain{};
    const int32_t margin = RoundAddHalfTruncate(2 * charWidthPixels);
    // 1, 2.
    LTextStatic::CreateStyled(this, kSurroundPannerLabelId, "Surround Panner:", plain);
    AddPaintControlHost(this, kSurroundPannerId);
    panner.Create(this, kSurroundPannerId);
    AddPaintControlHost(this, kSurroundEnvelopeId);
    editor.Create(this, kSurroundEnvelopeId);
    // 3.
    LButton::CreateCheckBox(this, kSurroundPanEnvelopesId, "Pan Envelopes", 0, 0,
                            RoundAddHalfTruncate(20 * charWidthPixels),
                            RoundAddHalfTruncate(1.23 * charHeightPixels));
    LButton::SetState(v, kSurroundPanEnvelopesId, 0);
    LTextStatic::CreateStyled(this, kSurroundListLabelId, "File List:", plain);
    // The longest row name sets the column width between 20 and 260: a longest name of 12
    // characters gives 20, one of 35 gives 35 and one of 400 gives 260.
    size_t longest = 0;
    for (size_t i = 0; i < arriving_.size(); ++i)
        longest = std::max(longest, RowName(int(i), arriving_[i]).size());
    // The entry with the null title ends the list; the position column has an empty title, not a
    // null one.
    const LVColDynamicGlobal columns[] = {
        {"File", std::max(kFileColumnWidth, int32_t(std::min<size_t>(longest, 260))), 0, false},
        {"", 13, 0, true},
        {nullptr, 0, 0, false},
    };
    LListFlags flags;
    flags.singleSelection = true;
    LListView::Create(this, kSurroundListId, flags, columns, nullptr);
    LListView::SetHasCheckboxColumn(v, kSurroundListId);
    LListView::ShowHeader(v, kSurroundListId, false);
    LButton::CreatePushButton(this, kSurroundAddId, "Add");
    LButton::CreatePushButton(this, kSurroundAddLfeId, "Add LFE");
    LButton::CreatePushButton(this, kSurroundDeleteId, "Delete");
    // 4.
    LPullDownList::Create(this, kSurroundLayoutId);
    for (const char* item : kLayoutItems)
        LPullDownList::AddItem(v, kSurroundLayoutId, item);
    LPullDownList::SetSelectedIndex(v, kSurroundLayoutId, 0);
    LPullDownList::SetSelectionChangeCommand(v, kSurroundLayoutId, kSurroundLayoutCommand);
    // 5.
    LTextStatic::CreateStyled(this, kSurroundWeightLabelId, "Speaker Weight:", plain);
    weightWindow.CreateAtPlaceholder(this, kSurroundWeightId);
    SetSlider(weightWindow, 0, kSurroundWeightId);
    LTextStatic::CreateStyled(this, kSurroundBlurLabelId, "Spatial Blur:", plain);
    blurWindow.CreateAtPlaceholder(this, kSurroundBlurId);
    SetSlider(blurWindow, 0, kSurroundBlurId);
    // 6: the base registered the dialog for the views' messages.
    // 7.
    for (size_t i = 0; i < arriving_.size(); ++i) {
        // Row i stands for source i. The tick handler and RefreshFirstChangedRow use the same
        // index for both, so rows and sources must stay in step.
        const KRSurroundSource& s = arriving_[i];
        LListView::AddRow(this, kSurroundListId, RowName(int(i), s).c_str(), RowPosition(s.x, s.y).c_str(),
                          nullptr);
    }
    LListView::SetCheckStateChangeCommand(this, kSurroundListId, kSurroundTickCommand);
    // 8.
    model.SetSources(std::move(arriving_), SurroundPanSize(charWidthPixels));
    // A moved-from vector may hold anything, so it is emptied explicitly.
    arriving_.clear();
    // 9.
    int w = 0, h = 0;
    GetSize(&w, &h);
    // The margin equals the two character widths that LayoutControls leaves at each side. With
    // 8-pixel characters it is 16, and a 600-pixel window gives 568. The lower bound of 1 covers a
    // window narrower than its margins.
    envelopeWidth_ = std::max(1, w - 2 * margin);
    envelopeHeight_ = RoundAddHalfTruncate(6.15 * charHeightPixels);
    editor.ResizeCurves(envelopeWidth_, envelopeHeight_);
    horizontal.SetFlat();
    vertical.SetFlat();
    model.ResetEnvelopes(envelopeWidth_, envelopeHeight_);
    // 10.
    if (!model.ReadSettings(envelopeWidth_, envelopeHeight_)) {
        // Without stored settings the controls keep the state given above: Custom layout, no ticks
        // and both sliders at 0.
        ApplyPannerState();
        return;
    }
    LPullDownList::SetSelectedIndex(v, kSurroundLayoutId, int(model.layout));
    for (int i = 0; i < model.SourceCount(); ++i)
        LListView::SetRowChecked(v, kSurroundListId, i, model.sources[size_t(i)].selected);
    if (model.selectedSource >= 0) {
        LListView::SelectRow(v, kSurroundListId, model.selectedSource);
        // Has to come before ApplyPannerState, which writes the shared curves into the selected
        // source. Without this load the flat curves set above would replace the stored ones.
        LoadEnvelopes(model.selectedSource);
    }
    // The speakers are in the model already, placed or read by channel.
    const bool checked = model.panEnvelopes;
    const double blur = model.blurSlider, weight = model.weightSlider;
    // The check box is still clear here, so this call sets model.panEnvelopes to false. That is
    // why the stored value was copied first; the box is set from the copy, and the next
    // ApplyPannerState takes the flag from it again.
    ApplyPannerState();
    LButton::SetState(v, kSurroundPanEnvelopesId, checked ? 1 : 0);
    SetSlider(blurWindow, int32_t(blur), kSurroundBlurId);
    SetSlider(weightWindow, int32_t(weight), kSurroundWeightId);
}

// Needs the envelope size worked out in BuildControls, so it has to run after it. Sizes are
// multiples of the character width and line height, so the layout scales with the font.
void KRSurroundSoundDlg::LayoutControls()
{
    const double a = charWidthPixels, line = charHeightPixels;
    const int32_t high = RoundAddHalfTruncate(1.23 * line), sliderHigh = RoundAddHalfTruncate(1.29 * line);
    const int32_t label = RoundAddHalfTruncate(17 * a), button = RoundAddHalfTruncate(12 * a);
    LGUILayoutTable* table =
        rootTable.AddMarginTable(RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line),
                                 RoundAddHalfTruncate(2 * a), RoundAddHalfTruncate(0.94 * line));
    // An empty row, 0.59 of a text line high, that separates two groups.
    auto gap = [&] {
        table->BeginRow();
        table->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * line), 100, 0));
        table->EndRow();
    };
    AddLabelLineControlRowWeighted(table, this, kSurroundPannerLabelId, label, kSurroundLayoutId, high, 100);
    gap();
    table->BeginRow();
    // Both weights are 0, so the panner keeps its square of PanSize() pixels. Points are placed in
    // pixels of that square, and a stretched view would no longer fit them.
    table->AddCell(new LGUILayoutControlCell(kSurroundPannerId, PanSize(), PanSize(), 0, 0));
    table->EndRow();
    gap();
    table->BeginRow();
    table->AddCell(new LGUILayoutControlCell(kSurroundListLabelId, label, high, 100, 0));
    table->EndRow();
    table->BeginRow();
    // The vertical weight lets the list take up spare height, from five text lines upwards.
    table->AddCell(new LGUILayoutControlCell(kSurroundListId, 0, RoundAddHalfTruncate(5 * line), 100, 100));
    table->EndRow();
    gap();
    LGUILayoutTable* buttons = table->AddNestedTable(this);
    buttons->AddCell(new LGUILayoutControlCell(kSurroundAddId, button, high, 0, 0));
    buttons->AddStandardSpacing();
    buttons->AddCell(new LGUILayoutControlCell(kSurroundAddLfeId, button, high, 0, 0));
    buttons->AddStandardSpacing();
    buttons->AddCell(new LGUILayoutControlCell(kSurroundDeleteId, button, high, 0, 0));
    // An empty cell with all the weight takes the rest of the row and keeps the buttons at the
    // left.
    buttons->AddCell(new LGUILayoutCell(0, 0, 100, 0));
    gap();
    table->BeginRow();
    table->AddCell(new LGUILayoutControlCell(kSurroundPanEnvelopesId, label, high, 100, 0));
    table->EndRow();
    table->BeginRow();
    table->AddCell(new LGUILayoutControlCell(kSurroundEnvelopeId, envelopeWidth_, envelopeHeight_, 100, 0));
    table->EndRow();
    gap();
    AddLabelWindowRowWeighted(table, this, kSurroundBlurLabelId, label, &blurWindow, sliderHigh, 100);
    gap();
    AddLabelWindowRowWeighted(table, this, kSurroundWeightLabelId, label, &weightWindow, sliderHigh, 100);
    table->BeginRow();
    table->AddCell(new LGUILayoutCell(0, 0, 100, 0));
    table->EndRow();
}

// Finds the selected speaker's record, or null when no speaker is selected. With 3 sources and
// selectedSpeaker 4, k is 1: the second speaker point, whose record sits at ChannelOf(1), not
// necessarily at index 1.
KRSurroundSpeaker* KRSurroundSoundDlg::SelectedSpeakerRecord()
{
    const int k = model.selectedSpeaker - model.SourceCount();
    if (model.selectedSpeaker < 0 || k < 0 || k >= model.SpeakerCount())
        return nullptr;
    return &model.speakers[model.ChannelOf(k)];
}

// Safe order for edits: first everything is written into the records, then the gains are computed
// from them, then the views and buttons follow. It can be called at any time after the controls
// exist, and repeated calls with unchanged controls write the same values.
void KRSurroundSoundDlg::ApplyPannerState()
{
    model.panEnvelopes = PanEnvelopesChecked();
    model.SyncRecords();
    const int selected = model.selectedSource;
    // The shared curves belong to the selected source alone, so no other source is written here.
    // OnSourceChanged stores them for the source being left.
    if (selected >= 0 && selected < model.SourceCount()) {
        KRSurroundSource& s = model.sources[size_t(selected)];
        s.horizontal = horizontal;
        s.vertical = vertical;
        s.panEnvelope = model.panEnvelopes;
    }
    // The slider runs from 0 to 100 and the weight from 0 to 1, so 35 is stored as 0.35. With no
    // speaker selected the slider's value goes nowhere.
    if (KRSurroundSpeaker* speaker = SelectedSpeakerRecord())
        speaker->weight = weightWindow.GetValue() / 100.0;
    // Computed after the writes above; earlier, the panner would show the gains of the previous
    // weight and envelopes.
    panner.gains = model.DisplayGains();
    if (panner.view)
        panner.Redraw();
    if (editor.view)
        editor.Redraw();
    UpdateControls();
}

void KRSurroundSoundDlg::UpdateControls()
{
    // The base goes first, so the states set below are the ones that stay.
    KREffectDialog::UpdateControls();
    platform::View* v = view.get();
    if (!v)
        return;
    LControl::EnableView(LControl::Find(v, kSurroundDeleteId), SelectedSpeakerRecord() != nullptr);
    // OK needs at least one ticked row, and the search ends at the first one found. An empty list
    // therefore disables OK.
    bool ticked = false;
    const int rows = LListView::GetRowCount(v, kSurroundListId);
    for (int row = 0; row < rows && !ticked; ++row)
        ticked = LListView::IsRowChecked(v, kSurroundListId, row);
    LControl::EnableView(LControl::Find(v, kCmdOK), ticked);
}

// New speakers start at the centre of the panner. At the speaker limit a message appears and the
// model is left alone.
void KRSurroundSoundDlg::AddSpeaker(bool lfe)
{
    if (model.SpeakerCount() >= KRSurroundModel::kMaxSpeakers) {
        LMessageBox box(view.get(), lfe ? "You cannot add any more LFE speakers." : "You cannot add any more speakers.",
                        "Max limit of speakers reached");
        box.Show();
        return;
    }
    // The 64th point is refused without a word.
    panner.AddSpeaker(PanSize() / 2, PanSize() / 2, lfe, true);
    ApplyPannerState();
}

// Deletes by channel, not by the speaker's place among the points, since the two orders can
// differ. Does nothing unless a speaker is selected.
void KRSurroundSoundDlg::DeleteSelectedSpeaker()
{
    const int k = model.selectedSpeaker - model.SourceCount();
    if (model.selectedSpeaker < 0 || k < 0 || k >= model.SpeakerCount())
        return;
    model.DeleteChannel(model.ChannelOf(k));
    panner.Redraw();
    ApplyPannerState();
}

// The numbers passed to PlaceLayout are speaker counts: 5.1 is five speakers and one LFE, so 6,
// and 7.1 is 8. Custom only records the choice and leaves the speakers where they are.
void KRSurroundSoundDlg::ChooseLayout()
{
    const int item = LPullDownList::GetSelectedIndex(view.get(), kSurroundLayoutId);
    if (item == 2) {
        model.layout = SurroundLayout::Surround71;
        model.PlaceLayout(SurroundLayout::Surround71, 8);
    } else if (item == 1) {
        model.layout = SurroundLayout::Surround51;
        model.PlaceLayout(SurroundLayout::Surround51, 6);
    } else {
        model.layout = SurroundLayout::Custom;
    }
    ApplyPannerState();
}

void KRSurroundSoundDlg::OnCommand(int command, int extra)
{
    KREffectDialog::OnCommand(command, extra);
    switch (command) {
    case kSurroundAddId:
        AddSpeaker(false);
        return;
    case kSurroundAddLfeId:
        AddSpeaker(true);
        return;
    case kSurroundDeleteId:
        DeleteSelectedSpeaker();
        return;
    case kSurroundWeightId:
        // The weight needs no copy of its own, because ApplyPannerState reads that slider itself.
        ApplyPannerState();
        return;
    case kSurroundBlurId:
        // ApplyPannerState does not read the blur slider, so the value has to be put into the
        // model before the gains are computed.
        model.blurSlider = blurWindow.GetValue();
        ApplyPannerState();
        return;
    case kSurroundPanEnvelopesId:
        // Comes before the waveform is refreshed, because RefreshSourceWaveform looks at
        // model.panEnvelopes and this call takes that flag from the check box.
        ApplyPannerState();
        RefreshSourceWaveform();
        return;
    case kSurroundTickCommand: {
        platform::View* v = view.get();
        // The command's detail is not used to find the row, so all ticks are read again.
        for (int i = 0; i < model.SourceCount(); ++i)
            model.sources[size_t(i)].selected = LListView::IsRowChecked(v, kSurroundListId, i);
        ApplyPannerState();
        return;
    }
    case kSurroundLayoutCommand:
        ChooseLayout();
        return;
    default:
        return;
    }
}

// The curves still belong to the source being left, so they are stored there before LoadEnvelopes
// overwrites them. ApplyPannerState must follow the load: it writes the curves into whichever
// source is selected, and would otherwise give the new source the old one's envelopes.
void KRSurroundSoundDlg::OnSourceChanged(int from, int to)
{
    if (from >= 0 && from < model.SourceCount()) {
        model.sources[size_t(from)].horizontal = horizontal;
        model.sources[size_t(from)].vertical = vertical;
    }
    LoadEnvelopes(to);
    RefreshSourceWaveform();
    ApplyPannerState();
}

// The slider still shows the old speaker's weight on entry, so that is stored first and the new
// speaker's weight shown afterwards; a weight of 0.5 sets the slider to 50. Indices below the
// source count, including -1, are not speakers and are skipped.
void KRSurroundSoundDlg::OnSpeakerChanged(int from, int to)
{
    const int n = model.SourceCount();
    if (from >= n && from - n < model.SpeakerCount())
        model.speakers[model.ChannelOf(from - n)].weight = weightWindow.GetValue() / 100.0;
    if (to >= n && to - n < model.SpeakerCount())
        SetSlider(weightWindow, int32_t(std::trunc(model.speakers[model.ChannelOf(to - n)].weight * 100.0)),
                  kSurroundWeightId);
    ApplyPannerState();
}

// Moves the selected source to where its two envelopes put it at the given column. Only the point
// is moved here; the ApplyPannerState at the end carries the new place into the records.
void KRSurroundSoundDlg::FollowEnvelopes(int column)
{
    const int i = model.selectedSource;
    if (i >= 0 && i < model.SourceCount()) {
        // The editor's curves are the source's from the next update on.
        const int32_t height = model.sources[size_t(i)].envelopeHeight;
        const double x = EvaluatePanEnvelope(horizontal, column, height);
        const double y = EvaluatePanEnvelope(vertical, column, height);
        // Curve values run from about -1 to 1 around the centre, and y grows upwards while pixels
        // grow downwards. With a panner of 200, x = 0.5 and y = 0.5 give pixel 150, 50.
        const int halfW = PanSize() / 2, halfH = PanSize() / 2;
        // An odd box height evaluates a little past -1; the point stays inside.
        auto inside = [&](double v) { return std::clamp(int(std::trunc(v)), 0, PanSize()); };
        model.MovePoint(i, inside(halfW + x * halfW), inside(halfH - y * halfH));
    }
    ApplyPannerState();
}

// Updates one row at most: the first whose text differs from its source's position. If several
// sources have moved, each further call brings one more row up to date.
void KRSurroundSoundDlg::RefreshFirstChangedRow()
{
    platform::View* v = view.get();
    for (int i = 0; i < model.SourceCount(); ++i) {
        const KRSurroundSource& s = model.sources[size_t(i)];
        const std::string text = RowPosition(s.x, s.y);
        // Zero-filled, so the comparison has a terminated string even if no text is written into
        // it.
        char shown[260] = {};
        LListView::GetItemTextAt(v, kSurroundListId, i, 1, shown);
        if (text != shown) {
            LListView::SetItemText(v, kSurroundListId, i, 1, text.c_str());
            return;
        }
    }
}

void KRSurroundSoundDlg::OnMessage(int32_t id, int64_t p1, int64_t p2)
{
    switch (id) {
    case kCurveMoveMessage:
        ApplyPannerState();
        return;
    case kPannerSourceMessage:
        OnSourceChanged(int(p1), int(p2));
        return;
    case kPannerSpeakerMessage:
        OnSpeakerChanged(int(p1), int(p2));
        return;
    case kSurroundCursorMessage:
    case kSurroundCurveMessage:
        FollowEnvelopes(int(p1));
        return;
    case kCurveReleaseMessage:
        // The records must follow the panner first, since the row text is made from the source's x
        // and y.
        ApplyPannerState();
        RefreshFirstChangedRow();
        return;
    // These ids end here and are not passed on to the base.
    case 68:
    case 69:
    case 70:
        return;
    default:
        KREffectDialog::OnMessage(id, p1, p2);
    }
}

// The address of input, not its content, tells the two requests apart: waveformInput asks for the
// waveform mix and any other input for the playing mix. Without speakers or sources the input is
// passed through, or an empty sound if there is none.
void KRSurroundSoundDlg::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    if (model.SpeakerCount() == 0 || model.SourceCount() == 0) {
        out = input ? *input : LSoundSource();
        return;
    }
    // The waveform is drawn on the worker while the player reads the other.
    if (input == &waveformInput)
        model.CreateWaveformMix(out);
    else
        model.CreateMix(out);
}

void KRSurroundSoundDlg::RefreshSourceWaveform()
{
    // Taken here, before the worker starts: it reads nothing of the dialog.
    StopWorker();
    const int i = model.selectedSource;
    LSoundSource sound;
    // A waveform is shown only for a valid selection, with at least one speaker and pan envelopes
    // switched on. Otherwise sound stays empty and the branch below clears the editor.
    if (i >= 0 && i < model.SourceCount() && model.SpeakerCount() > 0 && model.panEnvelopes)
        sound = SurroundWaveformStream(model.sources[size_t(i)]);
    // IsEmpty is tested first because the status can be asked only of an existing stream.
    if (sound.IsEmpty() || sound->GetStatus() != kStreamOk) {
        waveformInput.Reset();
        editor.SetSound(LSoundSource());
        if (editor.view)
            editor.Redraw();
        return;
    }
    waveformInput = sound;
    editor.SetSound(sound);
    BuildPreviewSound();
}

void KRSurroundSoundDlg::SetPreviewSound(const LSoundSource& sound, LTaskContext* task)
{
    editor.GeneratePreview(sound, task);
}

bool KRSurroundSoundDlg::OnOK()
{
    ApplyPannerState();
    platform::View* v = view.get();
    // The clamp turns an index below 0, as for no selection, into Custom, so the cast always
    // yields one of the three layouts.
    model.layout = SurroundLayout(std::clamp(LPullDownList::GetSelectedIndex(v, kSurroundLayoutId), 0, 2));
    // The slider value goes into the model before Blur() is read for the result below.
    model.blurSlider = blurWindow.GetValue();
    model.weightSlider = weightWindow.GetValue();
    if (result_) {
        result_->sources = model.sources;
        result_->speakers.assign(model.speakers, model.speakers + model.SpeakerCount());
        result_->blur = model.Blur();
    }
    model.WriteSettings();
    return true;
}

bool RunSurroundSoundDialog(platform::View* ownerView, std::vector<KRSurroundSource> sources,
                            SurroundEditorResult* result)
{
    // Declared before the dialog, so it is destroyed after it; the dialog keeps a pointer to it.
    SurroundEditorResult answer;
    KRSurroundSoundDlg dialog(std::move(sources), nullptr, &answer);
    dialog.previewShown = false;
    if (!CreateInDialogUnits(&dialog, ownerView, kSurroundDialogWidthUnits, kSurroundDialogHeightUnits))
        return false;
    // Only OnOK fills the answer, so a dialog closed any other way leaves it empty and counts as
    // cancelled. The caller's result is then left untouched.
    if (answer.sources.empty() || answer.speakers.empty())
        return false;
    if (result)
        *result = std::move(answer);
    return true;
}

// Rebuilds a temporary model from the answer, so the mix can be made after the dialog has gone,
// through the same CreateMix that feeds the preview.
void CreateSurroundMix(const SurroundEditorResult& result, LSoundSource& out)
{
    KRSurroundModel model;
    model.Restore(result.sources, result.speakers, result.blur);
    model.CreateMix(out);
}
