#pragma once

// A sign-in flow opens the provider's page in the web browser and waits in
// its progress window until the browser hands the redirect
// ("orvo.klangor:<name>...") back to us. Waiters are registered by name in a
// process-wide list guarded by one recursive mutex, held while a handler runs.

#include "core/text/string_long.h"
#include "core/threads/signal_object.h"

class LTaskContext;

struct BrowserRedirectWaiter
{
    char name[260] = {}; // the redirect name, also the registration key
    LSignalObject signal;
    LStringLongTemplate<char> url; // the redirect as received, decoded
};

// Stores the URL in the waiter and writes one byte (1) to its pipe.
void DeliverBrowserRedirect(const char* url, BrowserRedirectWaiter* waiter);

// A name registered twice keeps one entry with the newer waiter.
void RegisterRedirectHandler(const char* name, BrowserRedirectWaiter* waiter);
void UnregisterRedirectHandler(const char* name);

// Calls the handler registered under exactly name with url; false when none.
bool DispatchBrowserRedirect(const char* name, const char* url);

// Handles a URL of our scheme: strips "orvo.klangor:" and one or two '/',
// decodes the rest and dispatches it under the part before '?' or '#'
// (without a final '/'). False when nothing was registered under it.
bool HandleRedirectURL(const char* text);

// Waits without a time limit in the task context until the redirect arrives
// (0) or the user cancels (1); 2 when the wait failed.
int WaitForBrowserRedirect(BrowserRedirectWaiter* waiter, LTaskContext* context);
