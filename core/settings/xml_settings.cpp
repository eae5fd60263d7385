#include "core/settings/xml_settings.h"

#include "core/files/app_folders.h"
#include "core/files/file_io.h"
#include "core/files/file_lock.h"
#include "core/files/folders.h"
#include "core/files/replace_file.h"
#include "core/formats/xml_document.h"
#include "core/settings/settings_store.h"
#include "core/settings/system_info.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "core/text/string_long.h"
#include "core/text/utf_conversion.h"
#include "core/threads/task_context.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kParserMemoryFactor = 20;

void SetError(char errorText[260], const char* format, const char* path)
{
    FormatToBuffer(errorText, 260, format, path ? path : "");
}

// UTF-16 units after a byte-order mark, as UTF-8.
std::string Utf16ToUtf8(const uint8_t* bytes, uint64_t n, bool bigEndian)
{
    uint64_t units = n / 2;
    std::vector<uint16_t> text(units + 1, 0);
    for (uint64_t i = 0; i < units; ++i) {
        uint8_t a = bytes[2 * i], b = bytes[2 * i + 1];
        text[i] = bigEndian ? uint16_t(a << 8 | b) : uint16_t(b << 8 | a);
    }
    std::vector<char> out(units * 3 + 1, 0);
    UTF16ToUTF8(out.data(), text.data(), out.size());
    return std::string(out.data());
}

LXmlElement* FindOrAppend(LXmlElement* parent, const char* name)
{
    if (LXmlElement* found = LXmlElement::FindSibling(parent->children, name))
        return found;
    LXmlElement* e = LXmlElement::NewElement(name, parent->preserveSpace);
    parent->AppendChild(e);
    return e;
}

void ReadFromFile(const char* path, const char* section, const char* name, const char* def, char out[260])
{
    LXmlElement root;
    root.preserveSpace = 1;
    char error[260];
    LNullTaskContext none;
    LoadXmlFile(&root, &none, path, error);
    const char* text = nullptr;
    if (LXmlElement* s = LXmlElement::FindSibling(root.children, section))
        if (LXmlElement* v = LXmlElement::FindSibling(s->children, name))
            if (LStringMapNode* a = v->attributes.Find("value"))
                text = a->value ? a->value->c_str() : "";
    // Cut on a character boundary, as the settings store does: a lone lead
    // byte at the end is not text.
    const char* chosen = text ? text : (def ? def : "");
    CopySettingText(out, chosen, strlen(chosen));
}

// The text read back has the value element with its attribute.
bool HoldsValue(const char* text, const char* section, const char* name)
{
    LXmlElement root;
    root.preserveSpace = 1;
    char error[260];
    LXmlReader reader(text, error);
    LXmlElement::Parse(&root, &reader);
    LXmlElement* s = LXmlElement::FindSibling(root.children, section);
    LXmlElement* v = s ? LXmlElement::FindSibling(s->children, name) : nullptr;
    return v && v->attributes.Find("value");
}

bool WriteToFile(const char* path, const char* section, const char* name, const char* value)
{
    // The lock is taken before anything is read or written, and the file is
    // only ever replaced whole, so readers never see a cut file and two
    // writers never lose each other's change.
    std::string lockPath = std::string(path) + ".lck";
    int lock = OpenLocked(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666, LOCK_EX, kLockTimeoutFile);
    if (lock < 0)
        return false;
    LXmlElement root;
    root.preserveSpace = 1;
    char error[260];
    LNullTaskContext none;
    int loaded = LoadXmlFile(&root, &none, path, error);
    if (loaded != 0 && access(path, F_OK) == 0) {
        // There but unreadable: rewriting it would lose everything it holds.
        close(lock);
        return false;
    }
    LXmlElement* s = FindOrAppend(&root, section);
    LXmlElement* v = FindOrAppend(s, name);
    v->attributes.Set("value", value ? value : "");
    std::string text;
    for (LXmlElement* e = root.children; e; e = e->next)
        LXmlElement::Write(e, &text, 0);
    if (text.rfind("\xFF\xFE", 0) == 0 || text.rfind("\xFE\xFF", 0) == 0 ||
        text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.insert(0, "\xEF\xBB\xBF"); // text that opens like a byte order mark must not be taken for one
    if (!HoldsValue(text.c_str(), section, name)) {
        // A damaged file can end in a declaration that runs to the end of the
        // text: a section appended after it would silently be lost.
        close(lock);
        return false;
    }
    if (loaded == 0 && error[0]) {
        // Damaged: what the reader understood is written back with the new
        // value, the file as it was is kept beside it.
        std::string aside = std::string(path) + ".damaged";
        if (rename(path, aside.c_str()) != 0) {
            close(lock);
            return false;
        }
    }

    bool ok = WriteFileReplacing(path, text.data(), text.size());
    close(lock);
    return ok;
}

} // namespace

bool XmlFileFitsInMemory(uint64_t fileSize, uint64_t available)
{
    if (fileSize > UINT64_MAX / kParserMemoryFactor)
        return false;
    return fileSize * kParserMemoryFactor < available;
}

int LoadXmlFile(LXmlElement* root, LTaskContext* task, const char* path, char errorText[260])
{
    errorText[0] = 0;
    struct stat st;
    if (!FileExists(path) || stat(path, &st) != 0) {
        SetError(errorText, "File does not exist: %s", path);
        return 2;
    }
    if (!XmlFileFitsInMemory(uint64_t(st.st_size), GetAvailableMemory())) {
        FormatToBuffer(errorText, 260, "Conversion failed. Low memory. The file is too large to convert.");
        return 2;
    }
    if (task && task->IsCancelled())
        return 1;
    LStringLongTemplate<char> data;
    if (!ReadWholeFile(path, &data)) {
        SetError(errorText, "Cannot open xml file: %s", path);
        return 2;
    }
    const auto* b = reinterpret_cast<const uint8_t*>(data.Text());
    uint64_t n = data.Length();
    std::string converted;
    const char* text = data.Text();
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        converted = Utf16ToUtf8(b + 2, n - 2, false);
        text = converted.c_str();
    } else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        converted = Utf16ToUtf8(b + 2, n - 2, true);
        text = converted.c_str();
    } else if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        text += 3;
    }
    if (task && task->IsCancelled())
        return 1;
    errorText[0] = 0;
    LXmlReader reader(text, errorText, task);
    LXmlElement::Parse(root, &reader);
    return task && task->IsCancelled() ? 1 : 0;
}

void GetSharedSettingsPath(std::string& out)
{
    GetAppSupportSubfolder("Shared", out);
    out += "/SharedSettings.xml";
}

void LoadSharedSettings(LXmlElement* root)
{
    std::string path;
    char error[260];
    GetSharedSettingsPath(path);
    LNullTaskContext none;
    LoadXmlFile(root, &none, path.c_str(), error);
}

void ReadSharedSetting(const char* section, const char* name, const char* def, char out[260])
{
    std::string path;
    GetSharedSettingsPath(path);
    ReadFromFile(path.c_str(), section, name, def, out);
}

bool WriteSharedSetting(const char* section, const char* name, const char* value)
{
    std::string path;
    GetSharedSettingsPath(path);
    return WriteToFile(path.c_str(), section, name, value);
}

std::string GetSettingsXmlPath()
{
    std::string home;
    // Without a home folder there is no such file: reads give the defaults
    // and writes fail.
    if (!GetHomeFolder(home))
        return {};
    std::string folder = home + (home.back() == '/' ? "" : "/") + ".orvosoftware";
    if (!IsReachable(folder.c_str()))
        mkdir(folder.c_str(), 0777);
    return folder + "/klangor.xml";
}

void ReadXmlSetting(const char* path, const char* section, const char* name, const char* def, char out[260])
{
    ReadFromFile(path, section, name, def, out);
}

bool WriteXmlSetting(const char* path, const char* section, const char* name, const char* value)
{
    if (!path || !*path)
        return false;
    return WriteToFile(path, section, name, value);
}
