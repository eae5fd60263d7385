/*
 * Finds plug-ins by trying them in a child process before loading them here. A search lists a
 * folder, sends each candidate through ProbeVSTPlugin, and opens in this process just the ones the
 * child answered 0 for, to read their name and kind. The child enters through ValidatorRunMode,
 * rebuilds the path from the request on its input, and answers with the result of
 * ValidateVSTPlugin. EncodeVSTValidatorRequest and ValidatorRunMode::Run are the two ends of one
 * byte format, so a change to either must be made in both. The program path and time limit for
 * probes are file-wide state, so they have to be set before a search starts.
 */
#include "effects/plugins/host/vst_search.h"

#include "core/files/app_folders.h"
#include "core/files/folders.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"
#include "core/text/string_functions.h"
#include "core/text/string_long.h"
#include "core/threads/helper_process_channel.h"
#include "core/threads/task_context.h"
#include "effects/plugins/host/vst_plugin_info.h"
#include "effects/plugins/vst/vst2_abi.h"
#include "effects/plugins/vst/vst_plugin_instance.h"
#include "effects/plugins/vst/vst_plugin_process.h"
#include "platform/prefs/preferences.h"

#include <dirent.h>
#include <dlfcn.h>
#include <poll.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kSearchingStatus = "Searching and caching VSTs...Searching";
constexpr const char* kValidatingStatus = "Searching and caching VSTs...Validating";

// Empty means the running executable; ProbeVSTPlugin resolves it at each probe.
std::string gValidatorProgram;
uint32_t gValidatorTimeLimit = 10000;

// The size test comes first, so the pointer never lands before the start of a string shorter than
// ext.
bool EndsWithNoCase(const std::string& s, const char* ext)
{
    const size_t n = std::strlen(ext);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, ext) == 0;
}

// Judged by name alone, so callers that need to know whether it is a folder on disk must ask
// separately.
bool IsVST3Bundle(const std::string& path)
{
    return EndsWithNoCase(path, ".vst3");
}

// stat follows links, so a link to a folder counts as a folder; a path that cannot be read counts
// as neither folder nor file.
bool IsFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The entries of a folder sorted by name ("." and ".." left out); a
// regular file lists only itself.
std::vector<std::string> ListFolder(const std::string& path, std::string* folder)
{
    // folder receives what the names must be joined to. For "/usr/lib/vst/a.so" that is
    // "/usr/lib/vst" with the single name "a.so"; for a folder it is path itself.
    std::vector<std::string> names;
    *folder = path;
    if (IsRegularFile(path)) {
        // A slash at position 0 keeps one character, so "/a.so" gives the folder "/" and not an
        // empty string. A bare file name gives ".".
        const size_t slash = path.rfind('/');
        *folder = slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1);
        names.push_back(slash == std::string::npos ? path : path.substr(slash + 1));
        return names;
    }
    DIR* dir = opendir(path.c_str());
    // A folder that cannot be opened gives an empty list, which callers treat like an empty
    // folder.
    if (!dir)
        return names;
    while (dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    // The handle is closed before the caller walks the names, so a deep recursion holds no open
    // folders.
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string Join(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// A null context can never cancel. Status and Indeterminate accept null in the same way, so the
// searches run without a context.
bool Cancelled(LTaskContext* context)
{
    return context && context->IsCancelled();
}

void Status(LTaskContext* context, const char* text, int line)
{
    if (context)
        context->SetStatusText(text, line);
}

void ShortStatus(LTaskContext* context, const std::string& path)
{
    char shortened[260];
    EllipsizeMiddle(shortened, path.c_str(), 50);
    Status(context, shortened, 1);
}

void Indeterminate(LTaskContext* context, bool on)
{
    if (!context)
        return;
    if (on)
        context->BeginIndeterminateProgress();
    else
        context->EndIndeterminateProgress();
}

// Inserts before the first name that compares greater, so equal names stay in order of arrival:
// "Chorus" goes between "amp" and "Delay". Holders without a record are stepped over. The new
// holder takes a reference to record, so the caller must not delete it.
void InsertSorted(std::vector<LSoundPluginInfo>& list, LSoundPluginInfoBase* record)
{
    auto at = std::find_if(list.begin(), list.end(), [&](const LSoundPluginInfo& holder) {
        return holder.Get() && strcasecmp(holder.Get()->GetName(), record->GetName()) > 0;
    });
    list.insert(at, LSoundPluginInfo(record));
}

// The validator's view of its channel: status and progress go to the
// parent; a cancel is data after the request. The end of the request
// stream is no cancel, so a request read from a file is answered (a parent
// that cancels closes the stream and ends a child that goes on itself).
class ValidatorContext : public LTaskContext
{
public:
    ValidatorContext(HelperProcessChannel* channel, int input) : channel_(channel), input_(input) {}

    bool IsCancelled() override
    {
        // Both outcomes are final. Once a cancel byte or the end of the stream was seen, the input
        // is not touched again.
        if (cancelled_ || ended_)
            return cancelled_;
        // The zero timeout makes this a check that does not wait, so it can be called between
        // steps of the work.
        pollfd p{input_, POLLIN, 0};
        if (poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP))) {
            char c;
            // A hang-up and real data both wake poll; the read tells them apart, since it returns
            // a positive count only for data. The byte is consumed and its value does not matter.
            const ssize_t n = read(input_, &c, 1);
            if (n > 0)
                cancelled_ = true;
            else
                ended_ = true;
        }
        return cancelled_;
    }
    int Sleep(uint32_t ms) override { return channel_->Sleep(ms); }
    int Wait(const LSignalObject& signal, uint32_t ms) override { return channel_->Wait(signal, ms); }
    int WaitAny(LPollSet* set, uint32_t ms) override { return channel_->WaitAny(set, ms); }
    void ShowMessage(const char* text) override { channel_->ShowMessage(text); }
    void SetStatusText(const char* text, int line) override { channel_->SetStatusText(text, line); }
    void SetProgress(double fraction) override { channel_->SetProgress(fraction); }
    void BeginIndeterminateProgress() override { channel_->BeginIndeterminateProgress(); }
    void EndIndeterminateProgress() override { channel_->EndIndeterminateProgress(); }

private:
    HelperProcessChannel* channel_;
    int input_;
    bool cancelled_ = false;
    bool ended_ = false;
};

class ValidatorRunMode : public LHelperRunMode
{
public:
    ValidatorRunMode() : LHelperRunMode(kVSTValidatorMode) {}

    // Reads the record, then the rest of the path if the record says there is one, and only then
    // builds the context. The context takes later input as a cancel, so it must not exist while
    // request bytes are still unread.
    int Run(HelperProcessChannel* channel) override
    {
        VSTValidatorRequest request{};
        if (!channel->ReadRequest(&request, sizeof request)) {
            channel->WriteResult(2, &request, sizeof request);
            return 2;
        }
        // strnlen stops at the field's end, so a full field without a NUL gives exactly 260
        // characters. That length is the sign that a count and more bytes follow.
        std::string path(request.path, strnlen(request.path, sizeof request.path));
        if (path.size() == sizeof request.path) {
            // No NUL in the field: the rest of the path follows the record.
            uint8_t count[4];
            uint32_t rest = kVSTValidatorPathRestLimit + 1; // a missing count fails the request
            // The count is assembled low byte first, whatever the host order, to match the
            // encoder.
            if (channel->ReadRequest(count, sizeof count))
                rest = uint32_t(count[0]) | uint32_t(count[1]) << 8 | uint32_t(count[2]) << 16 |
                       uint32_t(count[3]) << 24;
            // Nothing is allocated for a count above the limit; the next test then fails the
            // request. A count of 0 is valid and reads nothing more, as with a path of exactly 260
            // bytes.
            std::string tail(rest <= kVSTValidatorPathRestLimit ? rest : 0, '\0');
            if (rest > kVSTValidatorPathRestLimit || (rest && !channel->ReadRequest(tail.data(), rest))) {
                channel->WriteResult(2, &request, sizeof request);
                return 2;
            }
            path += tail;
        }
        ValidatorContext context(channel, STDIN_FILENO);
        const int result = ValidateVSTPlugin(&context, path, request);
        channel->WriteResult(result, &request, sizeof request);
        return result;
    }
};

} // namespace

void GetVSTSearchPaths(std::string& out)
{
    out.clear();
    // Sections are numbered from 1 and the first missing number ends the list: with 1, 2 and 4
    // present, 4 is not reached. A disabled section is skipped but still keeps the numbering
    // going.
    for (int i = 1;; ++i) {
        char sub[300];
        std::snprintf(sub, sizeof sub, "%s/%d", kVSTSearchPathsSection, i);
        if (!SettingsSectionExists(sub))
            break;
        if (ReadSettingInt(sub, "Enable", 0) == 0)
            continue;
        LStringLongTemplate<char> path;
        ReadSettingLongString(kSettingsCurrentUser, sub, "Path", "", &path);
        if (path.Length()) {
            out.append(path.Data(), path.Length());
            out += ';';
        }
    }
    // No home, no home folders: never "/.vst" at the root.
    std::string home;
    const bool hasHome = GetHomeFolder(home);
    // Debian installs Linux VST 2 plug-ins into "lxvst" folders as well as "vst" ones.
    for (const std::string& folder :
         {hasHome ? home + "/.vst" : std::string(), std::string("/usr/local/lib/vst"), std::string("/usr/lib/vst"),
          hasHome ? home + "/.lxvst" : std::string(), std::string("/usr/local/lib/lxvst"),
          std::string("/usr/lib/lxvst"), hasHome ? home + "/.vst3" : std::string(),
          std::string("/usr/local/lib/vst3"), std::string("/usr/lib/vst3")}) {
        if (folder.empty())
            continue;
        out += folder;
        out += ';';
    }
}

// Results collect in the lists the request points to, which copies of the request share. Entries
// are taken in name order, and each passes the extension test, the child probe, the load here and
// the mode test before it is listed.
uint32_t SearchVSTFolder(LTaskContext* context, const VSTSearchRequest& request)
{
    Status(context, kSearchingStatus, 0);
    Indeterminate(context, true);
    std::string folder;
    const std::vector<std::string> names = ListFolder(request.path, &folder);
    for (const std::string& name : names) {
        if (Cancelled(context))
            return 1;
        const std::string path = Join(folder, name);
        // A ".vst3" folder is itself a plug-in, so it falls through to the probe instead of being
        // descended into.
        if (IsFolder(path) && !IsVST3Bundle(path)) {
            if (!request.recurse)
                continue;
            VSTSearchRequest inner = request;
            inner.path = path;
            // A cancel inside stops this search too, and says so.
            if (const uint32_t r = SearchVSTFolder(context, inner)) {
                Indeterminate(context, false);
                return r;
            }
            continue;
        }
        ShortStatus(context, path);
        const bool vst3 = IsVST3Bundle(path);
        if (!vst3 && !EndsWithNoCase(path, ".so"))
            continue;
        // No VST3 plug-in is listed in mode 1, so none is probed for it either.
        if (vst3 && request.mode == 1)
            continue;
        // The probe runs in the child first: whatever it does there, the
        // program goes on.
        const int probe = ProbeVSTPlugin(context, path);
        if (probe == 1)
            return 1;
        // Stays null when the probe answered 2, so a rejected file reaches the unsupported list
        // below without being loaded here.
        std::unique_ptr<VSTPluginProcess> process;
        if (probe == 0)
            process = std::make_unique<VSTPluginProcess>(path);
        // A VST3 bundle may count as loaded without a library handle; other plug-ins must have
        // one.
        const bool loaded = process && process->Instance() && process->Instance()->IsLoaded() &&
                            (process->LibraryHandle() || vst3);
        char display[kPluginTextSize] = {};
        if (process)
            process->GetDisplayName(display);
        // The file's title stands in when the plug-in was not loaded or gives an empty name.
        const std::string title = display[0] ? std::string(display) : FileTitle(path);
        if (!loaded) {
            if (request.unsupported)
                request.unsupported->insert(request.unsupported->begin(), title);
            continue;
        }
        if (Cancelled(context))
            return 1;
        const bool instrument = process->IsInstrument();
        // A working plug-in of the other kind is passed over silently; it is not reported as
        // unsupported.
        if ((request.mode == 0 && instrument) || (request.mode == 1 && !instrument))
            continue;
        if (request.plugins) {
            auto* record = new VSTPluginInfo(path.c_str(), title.c_str());
            record->instrument = instrument;
            // The value is the list's size before insertion, so it follows the order of discovery,
            // not the sorted position. Starting from an empty list, the third plug-in found gets 2
            // even if its name sorts first.
            record->SetValue(int32_t(request.plugins->size()));
            InsertSorted(*request.plugins, record);
        }
        // Ends this plug-in before the next candidate is probed, so the search holds at most one
        // open at a time.
        process.reset();
        if (Cancelled(context))
            return 1;
    }
    Indeterminate(context, false);
    return 0;
}

// Adds a folder before the folders inside it, so a parent precedes its children in list. When
// cancelled, the folders already added stay there.
uint32_t CollectSubfolders(LTaskContext* context, std::vector<std::string>& list, const std::string& folder)
{
    std::string base;
    const std::vector<std::string> names = ListFolder(folder, &base);
    int counted = 0;
    for (const std::string& name : names) {
        // The counter is local to one folder, so the cancel check comes at its 20th, 40th and
        // later entries; a folder with fewer than 20 makes none of its own.
        if (++counted % 20 == 0 && Cancelled(context))
            return 1;
        const std::string path = Join(base, name);
        if (!IsFolder(path))
            continue;
        list.push_back(path);
        if (CollectSubfolders(context, list, path) != 0)
            return 1;
    }
    return 0;
}

uint32_t SearchVSTFolderTree(LTaskContext* context, const VSTSearchRequest& request)
{
    Status(context, kSearchingStatus, 0);
    Indeterminate(context, true);
    std::vector<std::string> folders{request.path};
    if (CollectSubfolders(context, folders, request.path) != 0)
        return 1;
    for (const std::string& folder : folders) {
        if (Cancelled(context))
            return 1;
        VSTSearchRequest one = request;
        one.path = folder;
        // The list already holds the nested folders, so recursing here would search them again.
        one.recurse = false;
        if (const uint32_t r = SearchVSTFolder(context, one))
            return r;
    }
    Indeterminate(context, false);
    return 0;
}

void SetValidatorWindow(uint64_t handle)
{
    char text[32];
    // The handle is stored as signed decimal text; the longest value takes 20 characters and the
    // NUL.
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(handle));
    WriteSettingString(kSettingsCurrentUser, "VST", "ValidatorHWnd", text);
}

// Keys carry the list index, so the order survives a round trip through ReadVSTList without
// sorting again.
void WriteVSTList(const std::vector<LSoundPluginInfo>& list, const char* section)
{
    for (size_t i = 0; i < list.size(); ++i) {
        auto* vst = dynamic_cast<const VSTPluginInfo*>(list[i].Get());
        if (!vst)
            continue; // another kind keeps its position empty
        char key[32];
        std::snprintf(key, sizeof key, "VSTName %d", int(i));
        WriteSettingString(kSettingsCurrentUser, section, key, vst->GetName());
        std::snprintf(key, sizeof key, "VSTPath %d", int(i));
        WriteSettingString(kSettingsCurrentUser, section, key, vst->path.c_str());
    }
    // Counts all positions, including those of other kinds, because the reader walks indexes from
    // 0 up to this number. A list of three with another kind in the middle writes keys 0 and 2 and
    // the count 3.
    WriteSettingInt(section, "VSTs Counts", int32_t(list.size()));
}

// The list is appended to, not cleared. A missing or negative count reads nothing.
void ReadVSTList(std::vector<LSoundPluginInfo>& list, const char* section)
{
    const int32_t count = ReadSettingInt(section, "VSTs Counts", 0);
    for (int32_t i = 0; i < count; ++i) {
        char key[32];
        LStringLongTemplate<char> name, path;
        std::snprintf(key, sizeof key, "VSTName %d", int(i));
        ReadSettingLongString(kSettingsCurrentUser, section, key, "", &name);
        std::snprintf(key, sizeof key, "VSTPath %d", int(i));
        ReadSettingLongString(kSettingsCurrentUser, section, key, "", &path);
        // Data may be null for an empty value, which std::string must not be given.
        const std::string n(name.Data() ? name.Data() : "", name.Length());
        const std::string p(path.Data() ? path.Data() : "", path.Length());
        list.emplace_back(new VSTPluginInfo(p.c_str(), n.c_str()));
    }
}

bool SettingsSectionExists(const char* section)
{
    if (!section || !*section)
        return false;
    if (SettingExists(kSettingsCurrentUser, section))
        return true;
    const std::string withSlash = std::string(section) + "/";
    if (SettingExists(kSettingsCurrentUser, withSlash.c_str()))
        return true;
    // Compares the stored keys without regard to case. The slash in the prefix keeps numbers
    // apart: section ".../1" matches ".../1/Path" but not ".../10/Path".
    for (const std::string& key : platform::prefs::CopyKeyList(kSettingsDomain)) {
        if (strcasecmp(key.c_str(), section) == 0 ||
            (key.size() >= withSlash.size() && strncasecmp(key.c_str(), withSlash.c_str(), withSlash.size()) == 0))
            return true;
    }
    return false;
}

void SetVSTValidatorProgram(const std::string& path)
{
    gValidatorProgram = path;
}

void SetVSTValidatorTimeLimit(uint32_t ms)
{
    gValidatorTimeLimit = ms;
}

// A 259-byte path fits with its NUL and gives 272 bytes. A 300-byte path puts 260 in the record,
// then the count 40 and the last 40 bytes, 316 in all.
std::string EncodeVSTValidatorRequest(const std::string& path, int32_t repeatCount, uint64_t parentView)
{
    // Zeroing the record supplies the NUL after a shorter path and leaves no stray bytes in what
    // is sent.
    VSTValidatorRequest record{};
    const size_t head = std::min(path.size(), sizeof record.path);
    std::memcpy(record.path, path.data(), head);
    record.repeatCount = repeatCount;
    record.parentView = parentView;
    std::string bytes(reinterpret_cast<const char*>(&record), sizeof record);
    // The test includes equality: a path of exactly 260 bytes fills the field, so the reader
    // expects a count, here 0.
    if (path.size() >= sizeof record.path) {
        const uint32_t rest = uint32_t(path.size() - head);
        const char count[4] = {char(rest), char(rest >> 8), char(rest >> 16), char(rest >> 24)};
        bytes.append(count, sizeof count);
        bytes.append(path, head, std::string::npos);
    }
    return bytes;
}

int ProbeVSTPlugin(LTaskContext* context, const std::string& path)
{
    // One repeat and no parent view, so a probe does not open the plug-in's editor.
    const std::string request = EncodeVSTValidatorRequest(path, 1, 0);
    std::string program = gValidatorProgram;
    if (program.empty()) {
        char self[4096];
        // readlink writes no NUL, so the returned length alone marks the end of the path.
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0)
            return 2;
        program.assign(self, size_t(n));
    }
    VSTValidatorRequest answer{};
    const int r = RunHelperProcessAndWait(context, program.c_str(), kVSTValidatorMode, request.data(),
                                          request.size(), &answer, sizeof answer, gValidatorTimeLimit);
    // Any result other than 0 and 1 becomes 2, so callers have three cases to handle.
    return r == 0 ? 0 : r == 1 ? 1 : 2;
}

// A VST3 bundle is judged by loading it through VSTPluginProcess. Other files are judged by the
// loop, which opens the library, creates an effect and closes it again, once per repeat.
int ValidateVSTPlugin(LTaskContext* context, const std::string& path, const VSTValidatorRequest& request)
{
    Status(context, kValidatingStatus, 0);
    ShortStatus(context, path);
    Indeterminate(context, true);
    bool valid;
    {
        // The inner scope destroys this instance before the loop opens the library itself.
        VSTPluginProcess process(path);
        valid = process.Instance() && process.Instance()->IsLoaded() &&
                (process.LibraryHandle() || IsVST3Bundle(path));
    }
    if (IsVST3Bundle(path)) {
        if (!valid)
            return 2;
    } else {
        // A count of 0 or below still makes one pass, so a plug-in is not accepted untested.
        const int32_t repeats = std::max<int32_t>(request.repeatCount, 1);
        for (int32_t i = 0; i < repeats; ++i) {
            if (!IsRegularFile(path))
                return 2;
            void* library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
            if (!library)
                return 2;
            VstPluginMainProc entry = FindVSTEntryPoint(library);
            // Tested before the entry point, so a cancel is answered as 1 even for a library that
            // has none.
            if (Cancelled(context)) {
                dlclose(library);
                return 1;
            }
            if (!entry) {
                dlclose(library);
                return 2;
            }
            // Creates the effect with the host's callback; a null result means the plug-in refused
            // to start.
            AEffect* effect = entry(VSTHostCallback);
            if (!effect) {
                dlclose(library);
                return 2;
            }
            // Index and float argument are fixed at 0, since the calls below need neither.
            auto dispatch = [effect](VstInt32 op, VstIntPtr value, void* ptr) {
                effect->dispatcher(effect, op, 0, value, ptr, 0.0f);
            };
            if (request.parentView) {
                void* view = reinterpret_cast<void*>(static_cast<uintptr_t>(request.parentView));
                dispatch(effEditOpen, 0, view);
                dispatch(effEditClose, 0, view);
                dispatch(effEditIdle, 0, nullptr);
            }
            // Never switched on, so not switched off: effClose alone.
            dispatch(effClose, 0, nullptr);
            // Must come after effClose, because the dispatcher's code lives in the library.
            dlclose(library);
            if (Cancelled(context))
                return 1;
        }
    }
    Indeterminate(context, false);
    return 0;
}

void RegisterVSTValidatorRunMode()
{
    // The lookup makes repeated calls harmless: a second one finds the mode and creates nothing.
    if (!FindHelperRunMode(kVSTValidatorMode))
        RegisterHelperRunMode(new ValidatorRunMode);
}
