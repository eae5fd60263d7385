// The tools branch of the main window's dispatcher: analysis windows,
// converters, generators, speech tools and the neural separation and
// clean-up tools, with the AI Tools pop-up menus.

#include "app/mainwindow/commands/main_dialog_tool_commands_facet.h"
#include "app/mainwindow/commands/effect_tool_commands.h"
#include "app/mainwindow/commands/main_dialog_effect_menu_facet.h"
#include "app/mainwindow/documents/main_dialog_cmdline_facet.h"
#include "app/mainwindow/frame/window_layout.h"
#include "app/mainwindow/commands/main_dialog_view_commands_facet.h"
#include "app/mainwindow/dispatch/main_dialog_dispatch_facet.h"
#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/events/main_dialog_notifications_facet.h"
#include "app/mainwindow/life/main_dialog_life_facet.h"
#include "app/mainwindow/speech/main_dialog_speech_facet.h"
#include "app/mainwindow/commands/ringtone_command.h"
#include "app/mainwindow/commands/shown_tool_dialogs.h"
#include "app/mainwindow/commands/stock_sound_dialog.h"
#include "app/mainwindow/dispatch/menu_variants.h"
#include "app/mainwindow/commands/tone_generator_command.h"
#include "app/mainwindow/commands/tool_commands.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/main_dialog_files_facet.h"
#include "app/mainwindow/documents/main_dialog_save_facet.h"
#include "app/mainwindow/editing/main_dialog_clipboard_facet.h"
#include "app/mainwindow/editing/main_dialog_regions_facet.h"
#include "effects/framework/dialogs/auto_normalize_settings.h"
#include "effects/framework/dialogs/launchers/effect_launchers.h"

#include "audio/analysis/analyzer_thread.h"
#include "audio/io/wave/wave_file.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/range_source.h"
#include "batch/speech_settings_dialog.h"
#include "core/files/folders.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "editor/commands/clipboard/frequency_copy.h"
#include "editor/commands/dialogs/small_param_dialogs.h"
#include "editor/commands/editor_frame.h"
#include "editor/commands/undo/undo_transaction.h"
#include "editor/files/file_document_area.h"
#include "editor/files/file_window_list.h"
#include "editor/filewindow/file_window.h"
#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"
#include "effects/framework/dialogs/vocal_separation_dialogs.h"
#include "effects/processors/click_removal.h"
#include "platform/ui/application.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/resizable_key_window.h"
#include "toolkit/window/frames/main_window.h"
#include "toolkit/window/menus/menu.h"
#include "tools/playlist/playlist_dialog.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace {

// Lets the suspension below skip the restore when no analyzer was recorded as on.
bool AnySuspended(const AnalyzerSuspendState& state)
{
    for (uint8_t on : state.on)
        if (on)
            return true;
    return false;
}

// Analyzers off for the life of the object, the recorded ones back on after.
class AnalyzerSuspension
{
public:
    // The state is filled in by this call and read again by the destructor, so leaving the scope
    // by an early return also restores the analyzers.
    AnalyzerSuspension() { SuspendAnalyzers(&state_, 0); }
    ~AnalyzerSuspension()
    {
        if (AnySuspended(state_))
            SetAnalyzerEnables(&state_, 1);
    }
    // A copy would switch the same analyzers back on a second time, perhaps while the other object
    // still wants them off.
    AnalyzerSuspension(const AnalyzerSuspension&) = delete;
    AnalyzerSuspension& operator=(const AnalyzerSuspension&) = delete;

private:
    AnalyzerSuspendState state_{};
};

std::string StoredText(const char* section, const char* key, const char* def)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, key, def, text);
    return text;
}

// Task codes and job results agree only on 0 and 1. Everything else becomes kNeuralJobFailed, so
// that a task code of 3, for instance, isn't taken for kNeuralJobNoConnection.
int ToJobStatus(int status)
{
    return status == 0 ? kNeuralJobDone : status == 1 ? kNeuralJobCancelled : kNeuralJobFailed;
}

// Loads a rendered WAV file into a new cache.
int LoadWaveFile(LTaskContext* task, const char* path, LCutListAudio* out)
{
    // A file that can't be opened gives 2, a failure code like those of the task, so callers need
    // only test for non-zero.
    LSoundSource stream;
    OpenWaveFile(stream, path);
    if (stream.IsEmpty() || stream->GetStatus() != 0)
        return 2;
    return RenderStreamToAudio(task, {out, stream.Get()});
}

} // namespace

// True means the id belongs to this branch, not that the command did its work: a cancelled dialog
// or a missing file still gives true. False leaves the id to the caller.
bool MainDialogToolCommandsFacet::HandleToolCommand(int command)
{
    if (FindNeuralToolRow(command)) {
        RunNeuralTool(command);
        return true;
    }
    switch (command) {
    case 7001:
        host_.ShowFrequencyAnalysis(true);
        return true;
    case 7003:
        facets_.cmdline.Dialogs().OpenBatchConverter(0);
        return true;
    case 11012:
        facets_.cmdline.Dialogs().OpenBatchConverter(1);
        return true;
    case 7004:
    case 7036:
        TextToSpeechCommand();
        return true;
    case 7005:
        TemporalFrequencyAnalysisCommand();
        return true;
    case 7006:
    case 7045:
    case 7046:
    case 7047:
        StockSoundCommand(command);
        return true;
    case 7007:
    case 7028:
        effectTools_->SurroundSoundCommand(true);
        return true;
    case 7009:
    case 7018:
        ClickPopRemovalCommand(command, false);
        return true;
    case 7010:
    case 7019:
        ClickPopRemovalCommand(command, true);
        return true;
    case 7011:
        speech_->ShowSpeechNavigator();
        return true;
    case 7012:
        RingtoneCommand();
        return true;
    case 7013:
        LosslessMp3Command();
        return true;
    case 7016:
        // The navigator is closed first, then the analysis is toggled from the state the refresh
        // facet reports as shown.
        speech_->CloseSpeechNavigator();
        speech_->ToggleSpeechAnalysis(facets_.refresh.Answers().IsSpeechAnalysisShown());
        return true;
    case 7017:
        SpeechPhrasesCommand();
        return true;
    case 7021:
        host_.ShowLiveFft(true);
        return true;
    case 7022: {
        // Static, so the variant is chosen at the first 7022 and holds until the program ends.
        // With the feature off the command does nothing but still counts as handled.
        static const bool speechFeature =
            ChooseFeatureVariant("KLANGORNvispchdflton", "KLANGORNvispchdfltoff");
        if (speechFeature)
            speech_->ShowSpeechNavigator();
        return true;
    }
    case 7023:
        Dialogs().RunSpeechRecognitionSettings();
        return true;
    case 7024:
        PlaylistCommand();
        return true;
    case 7025:
    case 7037:
        speech_->OpenTranscriptEditor();
        return true;
    // "Tone Generator..." of the Tools menu is the same tool as "Generate Tone".
    case 7002:
    case 7026:
        ToneGeneratorCommand();
        return true;
    case 7039:
    case 4077:
        AiToolsMenuCommand(command);
        return true;
    case 7044:
    case 4610:
    case 4611:
    case 4612:
    case 4613:
        effectTools_->AudioEnhancerCommand();
        return true;
    case 7048:
        speech_->RemoveFillerWordsCommand();
        return true;
    case 7051:
        speech_->RemoveRepeatedPhrasesCommand();
        return true;
    case 7052:
        speech_->RemoveLongSilencesCommand(0);
        return true;
    case 7056: {
        // The install theme orders the tabs: the callout goes to the tab that
        // holds the button in this order.
        int tab = -1, button = -1;
        // Without a tool bar model tab stays at -1, and that value goes on to the callout.
        if (LTabbedToolBarModel* model = facets_.refresh.toolBarModel.get())
            model->FindButton(7013, &tab, &button);
        host_.ShowToolbarButtonCallout(7013, tab, "Click here to enable Lossless MP3 Editing");
        return true;
    }
    default:
        return false;
    }
}

// The file check comes before the analyzers are touched, so a refusal has no side effects.
// RunNeuralToolSteps does the work; the result is its answer alone, whatever the normalization
// does afterwards.
bool MainDialogToolCommandsFacet::RunNeuralTool(int command)
{
    const NeuralToolRow* row = FindNeuralToolRow(command);
    if (!row)
        return false;
    if (row->openFileCheck && !documents_.RequireOpenFile(true, command))
        return false;
    // The inner scope ends the suspension before the return and keeps the analyzers off through
    // both the edit and the normalization that may follow it. The normalization check runs even
    // when the tool was cancelled or failed.
    bool done = false;
    {
        AnalyzerSuspension suspended;
        done = RunNeuralToolSteps(*row);
        AutoNormalizeIfFlagged();
    }
    return done;
}

bool ShownToolDialogs::RunVocalToolDialog(VocalToolDialogRequest* request)
{
    if (!request || request->dialog == NeuralToolDialog::kNone)
        return false;
    // Two streams over the preview range: the player reads one while the
    // waveform worker reads the other.
    LSoundSource whole, waveform;
    CreateCutListSource(whole, request->selection);
    // The range source takes a start and a length: a preview from 44100 to 132300 is passed as
    // 44100 and 88200.
    CreateRangeSource(waveform, whole, request->previewStart, request->previewEnd - request->previewStart);
    request->method = 0;
    if (request->dialog == NeuralToolDialog::kIsolateVocals) {
        IsolateVocalsDialog dialog(request->preview, waveform, &host_.PreviewPlayer(), true);
        return CreateInDialogUnits(&dialog, window_.view.get(), kIsolateVocalsWidthUnits, kIsolateVocalsHeightUnits);
    }
    AmplifyVocalsDialog dialog(request->preview, waveform, &host_.PreviewPlayer());
    return CreateInDialogUnits(&dialog, window_.view.get(), kAmplifyVocalsWidthUnits, kAmplifyVocalsHeightUnits);
}

// Works in a fixed order: the dialog, the undo point, the job on a copy, then the replacement in
// the document. Up to the replacement the document's sound is only read, so cancelling or failing
// needs no repair of the audio.
bool MainDialogToolCommandsFacet::RunNeuralToolSteps(const NeuralToolRow& row)
{
    KRFileWindow* window = frame_.GetEditableFileWindow();
    if (!IsUsableFileWindow(window))
        return false;
    KREditDocument& d = *window->Document();
    // A selection may run backwards: with selectionStart at 9000 and selectionEnd at 2000 the
    // range is 2000 to 9000.
    const LSoundTime start = std::min(d.selectionStart, d.selectionEnd);
    const LSoundTime end = std::max(d.selectionStart, d.selectionEnd);

    NeuralJobRequest job;
    job.command = row.id;
    job.kind = row.kind;
    job.stem = row.stem;
    if (row.dialog != NeuralToolDialog::kNone) {
        VocalToolDialogRequest request;
        request.command = row.id;
        request.dialog = row.dialog;
        // The dialog gets its own copy of the selection, so the preview positions found below
        // count from the selection's start, not the file's.
        d.sound.CopyRangeTo(start, end, &request.selection);
        LSoundSource whole;
        CreateCutListSource(whole, request.selection);
        FindVocalPreviewRange(window_.view.get(), &whole, &request.previewStart, &request.previewEnd);
        CreateRangeSource(request.preview, whole, request.previewStart,
                          request.previewEnd - request.previewStart);
        if (row.dialog == NeuralToolDialog::kIsolateVocals) {
            request.width = 62.5;
            request.height = 11.5;
        }
        // Cancelling here comes before the undo point, so there is nothing to discard.
        if (!Dialogs().RunVocalToolDialog(&request))
            return false;
        // The levels are read only after OK, since the dialogs hand them over through the stored
        // settings and not through the request.
        if (row.dialog == NeuralToolDialog::kIsolateVocals) {
            job.level = ReadSettingInt("IsoVocal", "PPLevel", 0);
            if (request.method == kIsolateVocalsOnlineMethod)
                job.kind = NeuralJobKind::kOnline;
        } else {
            job.level = ReadSettingInt("AmplifyVocal", "PPLevel", 0);
            job.voicePercent = ReadSettingInt("AmplifyVocal", "VoiceLevelPercent", 100);
            job.musicPercent = ReadSettingInt("AmplifyVocal", "MusicLevelPercent", 100);
        }
    }

    // From here on every way out must deal with this undo point: discard it while the sound is
    // unchanged, revert once it has been edited, or finish the action.
    if (!frame_.CreateUndoPoint(window, row.undoName, true, true, nullptr))
        return false;
    const int32_t rate = d.sound.GetRate();
    const uint8_t channels = d.sound.GetChannels();
    LCutListAudio copy;
    // The task captures locals by reference, and job.audio points at copy, so both must outlive
    // the job. They are declared outside because the result is still needed after the task ends.
    int status = host_.RunEffectTask(row.undoName, [&](LTaskContext* task) {
        d.sound.CopyRangeTo(start, end, &copy);
        job.audio = &copy;
        int result = RunNeuralJob(task, &job);
        // Only an online result is brought back to the document's rate and channels. A local job
        // that returns another format is turned into a failure by the check after the task.
        if (result == kNeuralJobDone && job.kind == NeuralJobKind::kOnline &&
            (copy.GetRate() != rate || copy.GetChannels() != channels))
            result = ToJobStatus(ConvertAudioFormat(task, {&copy, rate, channels}));
        return result;
    });
    // A result in another format cannot take the selection's place.
    if (status == kNeuralJobDone && (copy.GetRate() != rate || copy.GetChannels() != channels))
        status = kNeuralJobFailed;
    // The document's sound hasn't been touched yet, so dropping the undo state is enough.
    if (status != kNeuralJobDone) {
        frame_.DiscardLastUndoState(window);
        // Only a missing component and a missing connection are explained to the user. Cancelling
        // and any other failure end without a message.
        if (status == kNeuralJobFailed && job.downloadFailed && job.kind != NeuralJobKind::kOnline) {
            LMessageBox box(window_.view.get(),
                            "The install-on-demand component could not be download or installed. Please "
                            "check your internet connection.",
                            "Install-on-Demand");
            box.Show();
        } else if (status == kNeuralJobNoConnection) {
            // Only kRequired gets its own title; kNone and kNoNetwork share the other one.
            LMessageBox box(window_.view.get(), "Can't connect to server. Please try again later.",
                            row.connection == NeuralConnectionTitle::kRequired
                                ? "Internet Connection Required"
                                : "No Internet Connection");
            box.Show();
        }
        return false;
    }
    // The result need not be as long as what it replaces, so the selection is set from its own
    // length: with start 1000, end 5000 and a result of 4200 frames, the new selection is 1000 to
    // 5200.
    d.sound.DeleteRange(start, end);
    d.sound.Insert(start, copy);
    d.selectionStart = start;
    d.selectionEnd = start + copy.GetLength();
    window->SyncWithDocument();
    // By now the sound has been changed, so a failure needs the full revert and not just the
    // discard used above.
    if (!frame_.FinishEditAction(window, nullptr)) {
        frame_.RevertUncommittedEdit(window);
        return false;
    }
    // The second stem opens only once the edit is finished, so a failed edit leaves no stray file
    // behind. An empty stem opens nothing.
    if (row.stem == NeuralStem::kSplit && job.other.GetLength() > 0)
        facets_.regions.OpenSoundAsNewFile(job.other, row.undoName);
    RecordRecentEffect(row.id);
    return true;
}

// Decides only; AutoNormalizeIfFlagged acts on the answer. A file whose widget the user dismissed
// is left alone.
bool MainDialogToolCommandsFacet::WantsAutoNormalize(KRFileWindow* window)
{
    if (!window || !window->Document() || window->normaliseWidgetDismissed)
        return false;
    const KRWaveformView& view = window->mainView;
    // Sound made of more than one segment is left out, as is display mode 2.
    if (view.channelDisplayMode == 2 || window->Document()->sound.GetSegments().size() > 1)
        return false;
    const AutoNormalizeSettings settings = ReadAutoNormalizeSettings();
    // detectPercent is a ceiling for the peak: at 50 a file peaking at 0.4 qualifies and one at
    // 0.6 doesn't. A peak of 0, as in silence, never qualifies.
    return settings.enabled && view.filePeak > 0 && view.filePeak <= float(settings.detectPercent) / 100.0f;
}

void MainDialogToolCommandsFacet::AutoNormalizeIfFlagged()
{
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (IsUsableFileWindow(window) && WantsAutoNormalize(window))
        frame_.Normalize(true);
}

// The text becomes a WAV file in a scratch folder, is loaded into a cache of its own and only then
// inserted at the cursor. The undo point is made after loading, so the earlier steps can fail
// without touching the undo history.
void MainDialogToolCommandsFacet::TextToSpeechCommand()
{
    if (!frame_.StopTransport(true))
        return;
    // Speech needs a document to go into, so a new file is made when no usable one is active.
    if (!IsUsableFileWindow(documents_.GetActiveFileWindow()) && !facets_.save.NewFile(true))
        return;
    if (documents_.IsDocumentAreaHidden())
        documentArea_.ShowDocumentArea();
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!IsUsableFileWindow(window))
        return;
    // Without its private folder the speech has nowhere safe to go.
    TextToSpeechScratch scratch;
    if (!scratch.Make())
        return;
    std::string text = StoredText("Settings", "TextToConvert", "");
    if (!speech_->RunTextToSpeechDialog(&text))
        return;
    // Stored before the synthesis, so the text is offered again next time even if speaking it
    // fails.
    WriteSettingString(kSettingsCurrentUser, "Settings", "TextToConvert", text.c_str());
    if (!frame_.EditorSpeechSynthesis().SynthesizeSpeechToFile(text.c_str(), scratch.File().c_str()))
        return;
    // Holds the speech beyond the loading task, since the insertion runs in a second task and may
    // have to convert it first.
    LCutListAudio speech;
    if (host_.RunEffectTask("Loading Audio File Source", [&](LTaskContext* task) {
            return LoadWaveFile(task, scratch.File().c_str(), &speech);
        }) != 0)
        return;

    AnalyzerSuspension suspended;
    KREditDocument& d = *window->Document();
    if (!frame_.CreateUndoPoint(window, "Text To Speech", true, true, nullptr))
        return;
    // The cursor is held within the sound: at 5000 in a file of 3000 frames the speech goes in at
    // 3000, the end.
    const LSoundTime at = std::clamp<LSoundTime>(d.cursor, 0, d.sound.GetLength());
    const int status = host_.RunEffectTask("Paste", [&](LTaskContext* task) {
        if (speech.GetRate() != d.sound.GetRate() || speech.GetChannels() != d.sound.GetChannels()) {
            const int converted =
                ConvertAudioFormat(task, {&speech, d.sound.GetRate(), d.sound.GetChannels()});
            if (converted != 0)
                return converted;
        }
        // Checked again after the conversion, because audio of another format must not be inserted
        // even if the conversion reported success.
        if (speech.GetRate() != d.sound.GetRate() || speech.GetChannels() != d.sound.GetChannels())
            return 2;
        // The insertion is the last step of the task. Any non-zero status therefore means an
        // unchanged document, which is why discarding the undo state is enough below.
        d.sound.Insert(at, speech);
        return 0;
    });
    if (status != 0) {
        frame_.DiscardLastUndoState(window);
        return;
    }
    const LSoundTime length = speech.GetLength();
    // Bookmarks have to move by the same length as the sound behind the insertion point, or they
    // would mark other audio. The regions are refreshed after that.
    d.ShiftBookmarks(at, length);
    frame_.EditorProjectRegions().RefreshRegions();
    d.selectionStart = at;
    d.selectionEnd = at + length;
    window->SyncWithDocument();
    if (!frame_.FinishEditAction(window, nullptr)) {
        frame_.RevertUncommittedEdit(window);
        return;
    }
    // Type 1 is what SpeechPhrasesCommand accepts as voice.
    window->SetClipTypeFound(1);
    facets_.layout.RedrawActiveWaveform();
    frame_.EditorViews().UpdateFileDependentViews(false);
    facets_.viewCommands.ZoomFull();
    IncrementUsageCounter("Txt2Speech");
}

// The dialog gives 1 with the path of a clip, 2 when the catalogue couldn't be had, and 0 when
// nothing was chosen. Only 1 goes on to open a file.
void MainDialogToolCommandsFacet::StockSoundCommand(int command)
{
    if (!frame_.StopTransport(true))
        return;
    std::string clip;
    const int result = Dialogs().RunStockSoundDialog(command, &clip);
    if (result == 2) {
        WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", "SndLibOpen");
        return;
    }
    // The limit on open files is checked before the move, so a clip isn't taken out of the cache
    // when it couldn't be opened.
    if (result != 1 || clip.empty() || !documents_.CheckOpenFileLimit())
        return;
    // A clip outside the library's cache is opened where it lies. One in the cache is moved to the
    // working folder first, and path then names its new place.
    std::string path = clip;
    if (IsStockCacheClip(clip.c_str())) {
        std::string folder = GetWorkingFolder();
        CreateDirectoryPath(folder.c_str());
        if (!MoveStockClipToFolder(clip.c_str(), folder.c_str(), &path))
            return;
    }
    if (facets_.files.OpenFile(path.c_str(), false, false, false))
        IncrementUsageCounter("SndLibOpen");
}

int ShownToolDialogs::RunStockSoundDialog(int, std::string* clip)
{
    return RunStockSoundLibrary(window_.view.get(), &host_.Player(), clip);
}

// Both forms run the same repair. The parametric one asks for the values and stores them; the
// other takes the stored values, or the defaults, without a dialog.
void MainDialogToolCommandsFacet::ClickPopRemovalCommand(int command, bool parametric)
{
    KRFileWindow* window = frame_.GetEditableFileWindow();
    if (!IsUsableFileWindow(window))
        return;
    // The order matters: the values are used by index below, and RunClickPopDialog fills the
    // vector in the same order with the same defaults.
    std::vector<std::string> values = {StoredText("Settings", "ClickAuto", ""),
                                       StoredText("Settings", "ClickSensitivity", "50"),
                                       StoredText("Settings", "MaxClickLength", "8")};
    if (parametric) {
        if (!Dialogs().RunClickPopDialog(&values))
            return;
        WriteSettingString(kSettingsCurrentUser, "Settings", "ClickAuto", values[0].c_str());
        WriteSettingString(kSettingsCurrentUser, "Settings", "ClickSensitivity", values[1].c_str());
        WriteSettingString(kSettingsCurrentUser, "Settings", "MaxClickLength", values[2].c_str());
    }
    // Stored text may be anything, so both numbers are clamped. A sensitivity of "250" becomes
    // 100, and text that isn't a number reads as 0, which stays 0 for the sensitivity but becomes
    // 1 for the length.
    const uint32_t sensitivity = uint32_t(std::clamp(strtol(values[1].c_str(), nullptr, 10), 0L, 100L));
    const uint32_t maxLength = uint32_t(std::clamp(strtol(values[2].c_str(), nullptr, 10), 1L, 1000L));
    const char* undoName = parametric ? "Auto Click/Pop Restoration" : "Auto Click/Pop Removal";
    // The repair is handed over as a factory that wraps the input stream. It captures both numbers
    // by value, so it doesn't depend on this method's locals.
    const bool ok = facets_.effectMenu.ApplyStreamToSelection(
        window, undoName, false, "Repairing Clicks and Pops",
        [sensitivity, maxLength](LSoundSource& out, const LSoundSource& in) {
            out = LSoundSource(new ClickRemovalStream(in, sensitivity, maxLength));
        });
    if (!ok)
        return;
    // Usage and the recent effect are recorded only after the repair was applied.
    IncrementUsageCounter(parametric ? "AuClkRmPrm" : "AClkPopRem");
    RecordRecentEffect(command);
}

bool ShownToolDialogs::RunClickPopDialog(std::vector<std::string>* values)
{
    // The dialog reads and stores the values itself.
    if (!::RunClickPopDialog(window_.view.get()))
        return false;
    *values = {StoredText("Settings", "ClickAuto", ""), StoredText("Settings", "ClickSensitivity", "50"),
               StoredText("Settings", "MaxClickLength", "8")};
    return true;
}

// The new file is made before the dialog opens, because the tone's rate is taken from it.
void MainDialogToolCommandsFacet::ToneGeneratorCommand()
{
    if (!facets_.save.NewFile(true))
        return;
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!IsUsableFileWindow(window) || !frame_.StopTransport(true))
        return;
    KREditDocument& d = *window->Document();
    ToneGeneratorRequest request;
    // The tone is made at the new file's rate: a stored default rate could
    // differ and the rendered tone would then play at the wrong pitch.
    request.rate = d.sound.GetRate();
    if (!Dialogs().RunToneGeneratorDialog(window, &request) || request.tone.IsEmpty())
        return;
    // Leaving without a successful Commit undoes the edit, so the returns below need no clean-up
    // of their own.
    UndoTransaction undo(&frame_, window, nullptr);
    if (!undo.Begin("Generating Tone"))
        return;
    LCutListAudio tone;
    const int status = host_.RunEffectTask("Generating Tone", [&](LTaskContext* task) {
        // The tone is rendered into its own cache first and converted only if the format differs.
        // The document isn't touched inside the task.
        const int rendered = RenderStreamToAudio(task, {&tone, request.tone.Get()});
        if (rendered != 0)
            return rendered;
        if (tone.GetRate() != d.sound.GetRate() || tone.GetChannels() != d.sound.GetChannels())
            return ConvertAudioFormat(task, {&tone, d.sound.GetRate(), d.sound.GetChannels()});
        return 0;
    });
    // The format is tested once more after the task, since sound of another rate or channel count
    // must not be inserted.
    if (status != 0 || tone.GetRate() != d.sound.GetRate() || tone.GetChannels() != d.sound.GetChannels())
        return; // End puts the document back
    const LSoundTime start = std::min(d.selectionStart, d.selectionEnd);
    const LSoundTime end = std::max(d.selectionStart, d.selectionEnd);
    d.sound.DeleteRange(start, end);
    d.sound.Insert(start, tone);
    d.selectionStart = start;
    d.selectionEnd = start + tone.GetLength();
    window->SyncWithDocument();
    // The views are redrawn only after the commit, so they never show a tone that is about to be
    // taken back.
    if (!undo.Commit())
        return;
    undo.End();
    facets_.layout.RedrawActiveWaveform();
    frame_.EditorViews().UpdateFileDependentViews(false);
}

// The window is left unnamed: the request already carries the new file's rate.
bool ShownToolDialogs::RunToneGeneratorDialog(KRFileWindow*, ToneGeneratorRequest* request)
{
    return RunToneGeneratorRequest(window_.view.get(), &host_.PreviewPlayer(), request);
}

bool ShownToolDialogs::RunSpeechRecognitionSettings()
{
    return ::RunSpeechRecognitionSettings(window_.view.get(), true);
}

// The toggle returns the new state, which goes straight to the button so that the two can't drift
// apart.
void MainDialogToolCommandsFacet::LosslessMp3Command()
{
    if (!documents_.RequireOpenFile(true, 7013))
        return;
    facets_.dispatch.SetToolBarButtonChecked(7013, facets_.life.ToggleLosslessMp3Editing());
}

// Does nothing unless the speech analysis is shown. While the voice overlay is on, the clip at the
// cursor must also be classed as voice; otherwise the user is offered to class it so.
void MainDialogToolCommandsFacet::SpeechPhrasesCommand()
{
    if (!facets_.refresh.Answers().IsSpeechAnalysisShown())
        return;
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (facets_.speech.IsSpeechVoiceOverlayOn() && facets_.refresh.ClipTypeAtCursor(window) != 1) {
        LMessageBox box(window_.view.get(), "This tool can be used on clips classified as voice.", "Speech Analysis");
        strcpy(box.button1, "Classify Clip as Voice");
        strcpy(box.button2, "Close");
        // 1 stands for the first button. The clip type is set before the phrases are refreshed, so
        // that the refresh finds the clip classed as voice.
        if (box.Show() == 1) {
            facets_.refresh.SetClipTypeAtCursor(1);
            facets_.speech.RefreshSpeechPhrases();
        }
        // Ends here whichever button was chosen: the refresh above has already run, or the user
        // declined.
        return;
    }
    facets_.speech.RefreshSpeechPanel(window);
}

// The playlist dialog starts from the files that are open now, gathered across all window groups.
void MainDialogToolCommandsFacet::PlaylistCommand()
{
    if (!frame_.StopTransport(true))
        return;
    std::vector<std::string> paths;
    for (const auto& group : files_.OpenFileWindows())
        for (KRFileWindow* w : group) {
            // A playlist refers to files on disk, so a document needs a path, some sound and a
            // regular file at that path. Unsaved documents and files deleted meanwhile are left
            // out. stat follows links, so a link to a regular file passes.
            struct stat st;
            if (w->Document() && !w->Document()->path.empty() && w->Document()->sound.GetLength() > 0 &&
                stat(w->Document()->path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                paths.push_back(w->Document()->path);
        }
    if (!Dialogs().RunPlaylistDialog(paths))
        return;
    clipboard_.ShowPlainMessageBar("Playlist file created successfully.", 0);
    facets_.notifications.timers.SetTimer(14, 1500); // hides the bar again
}

bool ShownToolDialogs::RunPlaylistDialog(const std::vector<std::string>& paths)
{
    return RunPlaylistCreatorDialog(window_.view.get(), paths);
}

void MainDialogToolCommandsFacet::RingtoneCommand()
{
    if (!documents_.RequireOpenFile(true, 7012))
        return;
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!IsUsableFileWindow(window))
        return;
    // With nothing selected the whole file is taken, so the copy below has a range to work on.
    SelectAllIfEmpty(window);
    // A band selected in the spectrogram limits the ringtone to it.
    LCutListAudio selection;
    if (!CopySelectedFrequencies(&selection, window))
        return;
    std::string sentTo;
    if (!Dialogs().RunRingtoneWizard(window, selection, &sentTo))
        return;
    // sentTo stays empty when the ringtone was made but no file was sent anywhere; it is still
    // counted, just without the message.
    if (!sentTo.empty()) {
        char text[600];
        // snprintf cuts the message to 599 characters, so a long destination can't overrun the
        // buffer.
        snprintf(text, sizeof text, "Your file has been successfully sent to %s", sentTo.c_str());
        clipboard_.ShowPlainMessageBar(text, 0);
    }
    IncrementUsageCounter("CrRingtone");
}

bool ShownToolDialogs::RunRingtoneWizard(KRFileWindow* window, const LCutListAudio& sound, std::string* sentTo)
{
    return RunFileRingtoneWizard(window_.view.get(), &host_.PreviewPlayer(), commands_.ringtoneWizardRunning, window,
                                 sound, sentTo);
}

// Builds the drum menu for 7039 and the full AI menu otherwise. The chosen item comes back as a
// command id of its own.
void MainDialogToolCommandsFacet::AiToolsMenuCommand(int command)
{
    const bool hasAudio = documents_.HasActiveAudioFile();
    std::vector<EffectMenuItem> items;
    if (command == 7039) {
        items = DrumToolsMenuItems(hasAudio);
    } else {
        AiToolsMenuFlags flags;
        flags.hasAudio = hasAudio;
        flags.enhancerAvailable = facets_.effectMenu.IsAudioEnhancerAvailable();
        flags.onlineIsolateDrums = IsFeatureVariantOn("ZRod");
        flags.onlineRemoveDrums = IsFeatureVariantOn("GYPk");
        flags.vocalCleanupOnline = IsAiVocalCleanupShown();
        items = AiToolsMenuItems(flags);
    }
    // Kept before the view is checked, so the list is up to date even when there is no window to
    // show a menu in.
    facets_.effectMenu.lastEffectMenu = items;
    if (!window_.view)
        return;
    platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
    // The holder has only a plain pointer to the menu; the reference above must stay in scope
    // until the pop-up call returns.
    LMenu holder;
    holder.menu = menu.get();
    holder.window = &window_;
    for (const EffectMenuItem& item : items) {
        LMenu::AddCommand(&holder, item.id, item.title);
        // Enabling goes by id, so the item has to be added first, and two items with one id
        // couldn't be told apart.
        LCocoaMenuImpl::EnableItem(menu.get(), item.id, item.enabled);
    }
    // The command that opened the menu also names the bar button it drops down from.
    PopUpUnderBarButton(&holder, {command});
}
