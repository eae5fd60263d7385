/*
 * Shows the message boxes a close needs and turns the answers into a step or a button number.
 * AskSaveChanges first settles the files that need no question, then takes either the shared
 * answer or a new one, and CloseAnswers carries it from one file to the next. The regions question
 * keeps its state in a user setting instead.
 */
#include "editor/files/close_files.h"

#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/dialogs/message_box.h"

#include <cstdio>

namespace {

constexpr const char* kAppTitle = "Klangor Audio Editor";

bool HasFolder(const std::string& path)
{
    return path.find_first_of("/\\") != std::string::npos;
}

const char* FileNamePart(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

} // namespace

SaveChangesStep AskSaveChanges(platform::View* owner, KRFileWindow* window, CloseAnswers* answers)
{
    KREditDocument* document = window ? window->Document() : nullptr;
    if (!document || !document->modified)
        return SaveChangesStep::kGoOn;
    const bool hasFolder = HasFolder(document->path);
    // A document with no folder and no sound has nothing worth saving, even if it is marked
    // modified.
    if (!hasFolder && document->sound.GetLength() <= 0)
        return SaveChangesStep::kGoOn;
    int answer;
    // If the first of three files is answered 3 with the box ticked, the other two get 3 here
    // without a question.
    if (answers->repeat && answers->last != 0) {
        answer = int(answers->last);
    } else {
        std::string text = "Save changes to \"";
        text += hasFolder ? FileNamePart(document->path) : document->path.c_str();
        text += "\"?";
        LMessageBox box(owner, text.c_str(), kAppTitle);
        snprintf(box.button1, sizeof box.button1, "%s", "Save");
        snprintf(box.button2, sizeof box.button2, "%s", "Cancel");
        snprintf(box.button3, sizeof box.button3, "%s", "Don't Save");
        box.style = 0;
        // toAsk is only read here, so the count must be kept by the caller.
        if (answers->toAsk >= 2) {
            box.style = 1;
            box.showSuppression = true;
            snprintf(box.suppressionText, sizeof box.suppressionText, "%s",
                     "Repeat this action for all open files");
        }
        answer = box.Show();
        answers->repeat = box.showSuppression && box.suppressed ? 1 : 0;
        answers->last = uint32_t(answer);
    }
    if (answer == 3)
        return SaveChangesStep::kGoOn;
    // Any answer other than 1 or 3 stops the close, a repeated 2 included.
    if (answer != 1)
        return SaveChangesStep::kCancel;
    return hasFolder ? SaveChangesStep::kSave : SaveChangesStep::kSaveAs;
}

int AskRegionsWarning(platform::View* owner)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "RegionsWarnUserWhenClosing", "", value);
    // Only an exact "0" skips the question; an unset value reads as empty and asks.
    if (std::string(value) == "0")
        return 3;
    LMessageBox box(owner,
                    "Closing the file will lose current regions. To keep them, you need to save the project. "
                    "Would you like to save the project?",
                    kAppTitle);
    box.style = 1;
    snprintf(box.button1, sizeof box.button1, "%s", "Save Project");
    snprintf(box.button2, sizeof box.button2, "%s", "Don't Close File");
    snprintf(box.button3, sizeof box.button3, "%s", "Don't Save Project");
    box.showSuppression = true;
    box.suppressed = true; // ticked at first
    snprintf(box.suppressionText, sizeof box.suppressionText, "%s", "Do not show this again");
    const int answer = box.Show();
    // Written whatever button was pressed; as the box starts ticked, one answer without unticking
    // it turns the question off for later closes.
    WriteSettingString(kSettingsCurrentUser, "Settings", "RegionsWarnUserWhenClosing",
                       box.suppressed ? "0" : "1");
    return answer;
}

int AskSaveProject(platform::View* owner)
{
    LMessageBox box(owner, "Save changes to current project?", kAppTitle);
    snprintf(box.button1, sizeof box.button1, "%s", "Save");
    snprintf(box.button2, sizeof box.button2, "%s", "Cancel");
    snprintf(box.button3, sizeof box.button3, "%s", "No");
    return box.Show();
}
