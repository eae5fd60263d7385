#include "promo/launcher/suite_lists.h"

#include "core/settings/maker_hosts.h"
#include "core/settings/settings_store.h"

#include <cstring>
#include <strings.h>

namespace {

constexpr size_t kFeaturedCount = 3;
constexpr size_t kSearchTextLimit = 259;

bool IsHostText(const char* text)
{
    if (!text[0])
        return false;
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) <= ' ' || strchr("/?#@\\", *p))
            return false;
    return true;
}

// A host of ours kept in the settings, its default when the stored one is unusable.
std::string SettingHost(const char* name, const char* fallback)
{
    char host[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Servers", name, fallback, host);
    return IsHostText(host) ? host : fallback;
}

std::string MakerHostText(MakerHost which)
{
    char host[260];
    GetMakerHost(which, host);
    return host;
}

} // namespace

const RelatedProgramInfo* FindRelatedProgram(const char* key)
{
    if (!key)
        return nullptr;
    for (const RelatedProgramInfo* p = kRelatedPrograms; p->key; ++p)
        if (strcasecmp(p->key, key) == 0)
            return p;
    return nullptr;
}

bool SuiteTaskList::AddTask(int row, bool showOwnProgram, const SuiteInstalledTest& installed)
{
    if (row < 0 || row >= kRelatedTaskCount)
        return false;
    const RelatedTaskInfo* task = &kRelatedTasks[row];
    const RelatedProgramInfo* program = FindRelatedProgram(task->programKey);
    if (!program)
        return false;
    if (strcmp(program->key, kOwnProgramKey) == 0 && !showOwnProgram)
        return false;
    RelatedProgramNode* node = nullptr;
    for (auto& p : programs)
        if (p->program == program)
            node = p.get();
    if (!node) {
        programs.push_back(std::make_unique<RelatedProgramNode>());
        node = programs.back().get();
        node->program = program;
        node->installed = installed && installed(program->key);
    }
    auto taskNode = std::make_unique<RelatedTaskNode>();
    taskNode->task = task;
    taskNode->program = program;
    node->tasks.push_back(std::move(taskNode));
    return true;
}

std::vector<std::string> SuiteCategories(bool dictationInstalled)
{
    std::vector<std::string> tabs;
    for (const RelatedTaskInfo* t = kRelatedTasks; t->category; ++t) {
        if (!dictationInstalled && strcasecmp(t->category, "Dictation") == 0)
            continue;
        bool present = false;
        for (const std::string& tab : tabs)
            present = present || strcasecmp(tab.c_str(), t->category) == 0;
        if (!present)
            tabs.push_back(t->category);
    }
    return tabs;
}

std::vector<int> SuiteTaskRows(const char* category)
{
    std::vector<int> rows;
    for (int i = 0; i < kRelatedTaskCount; ++i)
        if (category && strcasecmp(kRelatedTasks[i].category, category) == 0)
            rows.push_back(i);
    return rows;
}

std::vector<int> PickFeaturedRows(const std::vector<int>& rows, const std::function<uint32_t()>& random)
{
    std::vector<int> picked;
    const size_t want = rows.size() < kFeaturedCount ? rows.size() : kFeaturedCount;
    std::vector<bool> taken(rows.size(), false);
    while (picked.size() < want) {
        const size_t i = random() % rows.size();
        if (taken[i])
            continue;
        taken[i] = true;
        picked.push_back(rows[i]);
    }
    return picked;
}

std::string EncodeSuiteSearchText(const char* text)
{
    const char* start = text ? text : "";
    while (*start == ' ' || *start == '\t')
        ++start;
    size_t length = strlen(start);
    while (length > 0 && (start[length - 1] == ' ' || start[length - 1] == '\t'))
        --length;
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(start[i]);
        std::string piece;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || strchr("!-._~", c))
            piece = char(c);
        else
            piece = {'%', kHex[c >> 4], kHex[c & 15]};
        // An escape is never cut in half.
        if (out.size() + piece.size() > kSearchTextLimit)
            break;
        out += piece;
    }
    return out;
}

bool MakeSuiteSearchURL(const char* text, const char* email, std::string* url)
{
    const std::string query = EncodeSuiteSearchText(text);
    if (query.empty())
        return false;
    *url = "http://" + SettingHost("SearchSite", "search.orvosoftware.com") + "/cgi-bin/search.exe?q=" + query +
           "&site=" + MakerHostText(MakerHost::kSecondWebSite);
    if (email && email[0])
        *url += std::string("&email=") + EncodeSuiteSearchText(email);
    return true;
}

std::string MakeRelatedProgramPageURL(const RelatedProgramInfo& program)
{
    const char* folder = program.webFolder ? program.webFolder : "";
    const bool second = folder[0] == '+';
    char tag[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Promotion", "SuiteReferrer", "klangorsuite", tag);
    return "https://" + MakerHostText(second ? MakerHost::kSecondWebSite : MakerHost::kWebSite) + "/" +
           (second ? folder + 1 : folder) + "/index.html?ref=" + EncodeSuiteSearchText(tag);
}
