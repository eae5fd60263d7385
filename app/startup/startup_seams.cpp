#include "app/startup/startup_seams.h"

#include "app/components/component_download.h"
#include "app/components/components_folder.h"
#include "app/entry/process_entry.h"
#include "app/mainwindow/commands/enhancer_services.h"
#include "app/mainwindow/commands/neural_separation_runner.h"
#include "app/mainwindow/main_dialog.h"
#include "app/shell/web_links.h"
#include "audio/analysis/analyzer_thread.h"
#include "audio/analysis/speech_engines.h"
#include "audio/meta/tags/file_tag_writer.h"
#include "audio/meta/tags/file_tags.h"
#include "audio/meta/tags/picture_recognizer.h"
#include "audio/meta/tags/tag_set.h"
#include "batch/speech_settings_dialog.h"
#include "core/files/app_folders.h"
#include "core/files/file_io.h"
#include "core/files/file_lock.h"
#include "core/files/playlist_paths.h"
#include "core/settings/diagnostic_record.h"
#include "core/settings/feature_flags.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"
#include "editor/files/file_loader.h"
#include "editor/files/save_commands.h"
#include "editor/files/split_engine.h"
#include "editor/furniture/options/general_page.h"
#include "effects/framework/dialogs/vocal_separation_dialogs.h"
#include "image/codecs/image_files.h"
#include "image/codecs/picture_recognition.h"
#include "image/processing/image_buffer.h"
#include "net/mail/email_settings_dialog.h"
#include "neural/runtime/model_component.h"
#include "neural/separation/separation_sink.h"
#include "neural/speech/system_speech_recognizer.h"
#include "toolkit/paint/dialogs/effect_preview_view.h"
#include "video/encode/video_export_settings.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

void InstallVideoExportSeams()
{
    SetVideoComponentFinder(
        [](LTaskContext*, const char* name, std::string& out) { return FindComponent(name, out); });
    SetDiagnosticThreadNameLookup([] { return LookupThreadShortName(CurrentThreadId()); });
}

namespace {

bool LoadPictureFileSize(const char* path, uint32_t* width, uint32_t* height)
{
    LImageBuffer image;
    if (LoadImageFile(&image, path) == 0 || !image.format.IsValid())
        return false;
    *width = uint32_t(image.format.width);
    *height = uint32_t(image.format.height);
    return true;
}

} // namespace

void InstallPictureRecognizer()
{
    SetPictureRecognizer(RecognizePictureData);
    SetPictureSizeLoader(LoadPictureFileSize);
}

namespace {

void ReadDocumentFileTags(const char* path, KREditDocument* document)
{
    ReadFileTags(&document->tags, path);
}

// A document that has no file yet keeps its own tags for the parts.
void ReadSplitSourceTags(const KREditDocument& document, TagSet* out)
{
    if (!document.path.empty() && access(document.path.c_str(), F_OK) == 0) {
        ReadFileTags(out, document.path.c_str());
        return;
    }
    out->CopyFrom(document.tags);
}

} // namespace

void InstallTagReaders()
{
    SetFileTagReader(ReadDocumentFileTags);
    SetPlaylistTagReader(ReadArtistAndTitleTags);
    SetSplitTagReader(ReadSplitSourceTags);
    MainDialogActiveRefreshFacet::readFileTagsSeam = ReadFileTags;
    SetFileTagWriter(WriteFileTags);
}

void InstallFeatureVariantSeams()
{
    SetPreviewFeatureVariantTest(IsFeatureVariantOn);
    SetSpeechFeatureVariantTest(IsFeatureVariantOn);
}

bool InstallModelComponentFile(LTaskContext* task, const char* name, std::string& folder)
{
    folder.clear();
    std::string path;
    const std::string file = std::string(name) + ".nn";
    // A model's download inside its caller's task: cancelled and shown with
    // it, but a model that cannot be had asks nothing there. Each caller says
    // so in its own words once the task's window is gone (the
    // Install-on-Demand box, the system engine standing in).
    LQuietTaskContext quiet(task);
    if (!InstallComponentIfMissing(task ? &quiet : nullptr, file.c_str(), path))
        return false;
    folder = GetFolderOfPath(path.c_str());
    return !folder.empty();
}

bool InstallSystemRecognizerComponent(LTaskContext* task, std::string& path)
{
    return InstallComponentIfMissing(task, kComponentSpeechRecognizer, path);
}

namespace {

// The system recogniser's languages for the speech settings dialog: each
// locale with its display name (the identifier when it has none).
std::vector<SpeechLanguage> ListSystemSpeechLanguages()
{
    std::vector<SpeechLanguage> languages;
    const LSystemRecognizerClass* cls = nullptr;
    if (LoadSystemRecognizerClass(nullptr, &cls) != 0 || !cls)
        return languages;
    const int32_t n = cls->supportedLocaleCount();
    for (int32_t i = 0; i < n; ++i) {
        const char* id = cls->supportedLocale(i);
        if (!id)
            continue;
        const char* name = cls->localizedStringForLocaleIdentifier(id, id);
        languages.emplace_back(name && *name ? name : id, id);
    }
    return languages;
}

// Whether the system engine is beside the program and loads: the speech
// analyzer falls back on it whenever the neural one cannot be had. Looked up
// first, so a missing one is never downloaded here.
bool SystemRecognizerLoads()
{
    std::string path;
    const LSystemRecognizerClass* cls = nullptr;
    return FindComponent(kComponentSpeechRecognizer, path) && LoadSystemRecognizerClass(nullptr, &cls) == 0 &&
           cls && cls->supportedLocaleCount() > 0;
}

} // namespace

void InstallNeuralSeams()
{
    SetSpeechLanguageLister(ListSystemSpeechLanguages);
    SetModelComponentInstaller(InstallModelComponentFile);
    SetSystemRecognizerInstaller(InstallSystemRecognizerComponent);
    SetSpeechAnalyzerAvailable(SystemRecognizerLoads());
    InstallLocalNeuralJobRunner();
    InstallEnhancerServices();
    SetVocalSeparationStreamMaker(CreateVocalSeparationStream);
}

void InstallMailSeams()
{
    SetEmailSettingsRunner([](LWindow* owner) { RunEmailSettingsDialog(owner); });
}

void LoadUsageCounts()
{
    std::string caches;
    GetCachesFolder(caches);
    if (caches.empty())
        return;
    const std::string path = caches + "/KlangorCounts.txt";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (LockFileWithRetry(fd, LOCK_SH, kLockTimeoutSmallFile) != 0) {
        close(fd);
        return;
    }
    uint32_t n = 0;
    if (ReadFully(fd, &n, sizeof n) == sizeof n && n != 0) {
        UsageCountEntry entries[kUsageCountEntries] = {};
        const uint32_t taken = std::min<uint32_t>(n, kUsageCountEntries);
        ReadFully(fd, entries, uint64_t(taken) * sizeof(UsageCountEntry));
        SetUsageCounts(entries, int(taken));
    }
    close(fd); // lets go of the lock
}
