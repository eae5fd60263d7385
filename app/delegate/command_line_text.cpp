/*
 * Brings text and word lists down to one handler, which clears the launch property flag before it
 * chooses between the redirect registry and the window's command line. The MainDialog overloads
 * supply the flag and do nothing on a null window.
 */
#include "app/delegate/command_line_text.h"

#include "app/mainwindow/main_dialog.h"
#include "core/net/browser_redirect.h"
#include "core/files/text_readers.h"

#include <cstring>
#include <string>
#include <vector>

void HandleCommandLineText(MainDialog* window, const char* text)
{
    if (!window)
        return;
    HandleCommandLineText(*window, window->cmdlineFacet.hasLaunchProperty, text);
}

void HandleCommandLineWords(MainDialog* window, const char* const* words, int count)
{
    if (!window)
        return;
    HandleCommandLineWords(*window, window->cmdlineFacet.hasLaunchProperty, words, count);
}

void HandleCommandLineText(LMainWindow& window, bool& hasLaunchProperty, const char* text)
{
    std::vector<std::string> words;
    LCommandLineTokenizer tokens(text ? text : "");
    // Empty tokens are left out, so they cannot change the word count that the redirect test
    // depends on.
    while (tokens.Next())
        if (tokens.Token()[0])
            words.emplace_back(tokens.Token());
    // Filled only once words is complete, because growing that vector could move its strings and
    // leave these pointers dangling.
    std::vector<const char*> pointers;
    for (auto& w : words)
        pointers.push_back(w.c_str());
    HandleCommandLineWords(window, hasLaunchProperty, pointers.data(), int(pointers.size()));
}

void HandleCommandLineWords(LMainWindow& window, bool& hasLaunchProperty, const char* const* words, int count)
{
    hasLaunchProperty = false;
    if (count <= 0)
        return;
    // Exactly two words qualify: a third word after the same URL sends everything to
    // ProcessCommandLine.
    if (count != 2 || strncmp(words[1], kOwnUrlScheme, strlen(kOwnUrlScheme)) != 0) {
        window.ProcessCommandLine(words, count);
        return;
    }
    // A path without a registered waiter is dropped silently: the sign-in
    // that asked for it is gone.
    HandleRedirectURL(words[1]);
}
