#pragma once

// Files the system asked the program to open (command-line arguments handed
// over by a second instance or the desktop's "open with"), held until the
// main window is ready and then opened one by one.

#include <string>
#include <vector>

// The main window's side: opens one file (a project or an audio file) after
// its own checks; it may decline.
class LDocumentOpener
{
public:
    virtual void OpenDocumentPath(const char* path) = 0;

protected:
    ~LDocumentOpener() = default;
};

struct LPendingOpenDocuments
{
    std::vector<std::string> items; // paths or file:// URLs
    bool pending = false;
};

// Hands every item to the opener as a whole path, then clears the
// list and the pending flag. Empty items and URLs of other schemes are skipped.
void OpenPendingAppleEventFiles(LPendingOpenDocuments* documents, LDocumentOpener* opener);
