#include "core/net/browser_redirect.h"

#include "core/text/text_utilities.h"
#include "core/threads/task_context.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>
#include <string>

namespace {

struct RedirectEntry
{
    std::string name;
    void (*function)(const char* url, BrowserRedirectWaiter* waiter);
    BrowserRedirectWaiter* data;
};

std::recursive_mutex& RedirectMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

// Newest first.
std::list<RedirectEntry>& RedirectList()
{
    static std::list<RedirectEntry> list;
    return list;
}

} // namespace

void DeliverBrowserRedirect(const char* url, BrowserRedirectWaiter* waiter)
{
    waiter->url.Assign(url);
    const char one = 1;
    ssize_t n;
    do {
        n = write(waiter->signal.WriteFd(), &one, 1);
    } while (n < 0 && errno == EINTR);
}

void RegisterRedirectHandler(const char* name, BrowserRedirectWaiter* waiter)
{
    std::lock_guard<std::recursive_mutex> lock(RedirectMutex());
    for (RedirectEntry& entry : RedirectList()) {
        if (entry.name == name) {
            entry.function = DeliverBrowserRedirect;
            entry.data = waiter;
            return;
        }
    }
    RedirectList().push_front({name, DeliverBrowserRedirect, waiter});
}

void UnregisterRedirectHandler(const char* name)
{
    std::lock_guard<std::recursive_mutex> lock(RedirectMutex());
    auto& list = RedirectList();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->name == name) {
            list.erase(it);
            return;
        }
    }
}

bool DispatchBrowserRedirect(const char* name, const char* url)
{
    std::lock_guard<std::recursive_mutex> lock(RedirectMutex());
    for (RedirectEntry& entry : RedirectList()) {
        if (entry.name == name) {
            entry.function(url, entry.data);
            return true;
        }
    }
    return false;
}

bool HandleRedirectURL(const char* text)
{
    static const char kScheme[] = "orvo.klangor:";
    if (strncasecmp(text, kScheme, sizeof kScheme - 1) != 0)
        return false;
    const char* rest = text + sizeof kScheme - 1;
    for (int i = 0; i < 2 && *rest == '/'; ++i)
        ++rest;
    LStringLongTemplate<char> decoded;
    AppendUrlDecodedUntilAny(&decoded, rest, "");
    std::string name(decoded.Text(), std::strcspn(decoded.Text(), "?#"));
    if (name.size() > 259)
        name.resize(259);
    if (name.empty() || name == "/")
        return false;
    if (name.back() == '/')
        name.pop_back();
    return DispatchBrowserRedirect(name.c_str(), decoded.Text());
}

int WaitForBrowserRedirect(BrowserRedirectWaiter* waiter, LTaskContext* context)
{
    context->BeginIndeterminateProgress();
    context->SetStatusText("Waiting for redirect from web browser", 0);
    context->SetStatusText("Click Cancel if there is a problem in the browser.", 1);
    int result = context->WaitSignal(waiter->signal);
    context->EndIndeterminateProgress();
    return result;
}
