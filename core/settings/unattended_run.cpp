/*
 * Judges command lines for runs without a user and reports what happens during them on standard
 * error. The functions that take the words only inspect them and keep nothing. MarkUnattendedRun
 * fixes the mode for the process, and the reporting functions share the current subject, a flag
 * that its failure was told, and the exit status, all under one mutex. LUnattendedSubject sets the
 * subject for a scope, so that several messages about one file's failure come out as one line.
 */
#include "core/settings/unattended_run.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>

// Has no line end of its own; the help answer and the refusal each add one.
const char* const kCommandLineUsage =
    "usage: klangor [FILE...] [-saveas OUT] [-exit] | klangor -batch [-inpdir FOLDER] [-destdir FOLDER] "
    "[-output EXT] [FILE...] [-run | -quit]";

namespace {

// Tells whether the mode was set at all, so that a first call with false also counts and a later
// one cannot change it.
std::atomic<bool> gMarked{false};
std::atomic<bool> gUnattended{false};

// The report state is touched by the main thread and by batch workers.
std::mutex gReportMutex;
std::string gSubject;
bool gSubjectFailureTold = false;
// Moves from success to a file failure, and to a refused command line from either; a file failure
// does not replace a refusal.
int gStatus = kExitAllWritten;

// Callers hold gReportMutex, which keeps lines of different threads apart. Locking it here again
// would be wrong, since std::mutex is not recursive.
void WriteLine(const std::string& file, const std::string& what)
{
    const std::string line = UnattendedLine(file, what) + "\n";
    fputs(line.c_str(), stderr);
    fflush(stderr);
}

} // namespace

// The walk starts at 1 because word 0 is the program. "-exit" counts anywhere, "-quit" only after
// "-batch": "-batch -quit" is unattended, "-quit -batch" is not.
bool IsUnattendedCommandLine(int count, const char* const* words)
{
    bool batch = false;
    for (int i = 1; i < count && words && words[i]; ++i) {
        if (strcasecmp(words[i], "-exit") == 0)
            return true;
        if (strcasecmp(words[i], "-batch") == 0)
            batch = true;
        else if (batch && strcasecmp(words[i], "-quit") == 0)
            return true;
    }
    return false;
}

namespace {

// Every word the command line walk takes as an option.
const char* const kCommandLineOptions[] = {
    "-block",        "-minimize",
    "-maximize",     "-restore",
    "-runedit",      "-save",
    "-saveas",       "-close",
    "-exit",         "-play",
    "-record",       "-stop",
    "-restart",      "-window",
    "-batch",        "-list",
    "-inpdir",       "-destdir",
    "-output",       "-run",
    "-quit",         "-scheduled_launch",
    "-surveysched",  "-installer",
    "-crashhandler", "-exe",
    "-elevated",     "-call_launchctl_script",
};

// The table is matched whole and without regard to case. The installer's word is matched by its
// first 15 bytes, in exact case, and may go on after them.
bool IsCommandLineOption(const char* word)
{
    for (const char* option : kCommandLineOptions)
        if (strcasecmp(word, option) == 0)
            return true;
    // The related programs' installer carries its selection in the word.
    return strncmp(word, "-installrelated", 15) == 0;
}

// A word that looks like an option and is none of ours. A file name that
// starts with "-" is given with its folder ("./-x.wav").
bool IsUnknownOption(const char* word)
{
    // A lone "-" is unknown too, while an empty word is not.
    return word[0] == '-' && !IsCommandLineOption(word);
}

// The values of `option` at words[at + 1 ..], `values` of them: empty when
// they are there, else the complaint.
std::string MissingValues(int count, const char* const* words, int at, int values)
{
    const std::string option = words[at];
    for (int k = 1; k <= values; ++k) {
        if (at + k >= count || !words[at + k])
            return "\"" + option + "\" needs " + (values > 1 ? "two values" : "a value") +
                   "; the command line ends";
        // Only known options are refused as values. A value such as "-x.wav" passes, and the
        // callers then step over it so that it is not judged as an option.
        if (IsCommandLineOption(words[at + k]))
            return "\"" + option + "\" needs " + (values > 1 ? "two values" : "a value") +
                   ", not the option \"" + words[at + k] + "\"";
        if (!words[at + k][0])
            return "\"" + option + "\" needs " + (values > 1 ? "two values" : "a value") +
                   ", not an empty word";
    }
    return {};
}

} // namespace

// An empty result means the line is accepted; otherwise it is the first complaint from the left.
std::string RefusedUnattendedCommandLine(int count, const char* const* words)
{
    for (int i = 1; i < count && words && words[i]; ++i) {
        const char* word = words[i];
        if (IsUnknownOption(word))
            return "unknown option \"" + std::string(word) + "\"";
        if (strcasecmp(word, "-saveas") == 0 || strcasecmp(word, "-window") == 0 ||
            strcasecmp(word, "-list") == 0) {
            // "-window 10" at the end of the line fails on its second value and is told that two
            // are needed.
            const int values = strcasecmp(word, "-window") == 0 ? 2 : 1;
            const std::string missing = MissingValues(count, words, i, values);
            if (!missing.empty())
                return missing;
            // The words after a list are judged too: the walk goes on past a
            // list it cannot open.
            i += values;
        } else if (strcasecmp(word, "-batch") == 0) {
            // The rest of the command line is the batch's.
            for (int j = i + 1; j < count && words[j]; ++j) {
                if (IsUnknownOption(words[j]))
                    return "unknown option \"" + std::string(words[j]) + "\"";
                if (strcasecmp(words[j], "-inpdir") != 0 && strcasecmp(words[j], "-destdir") != 0 &&
                    strcasecmp(words[j], "-output") != 0)
                    continue;
                const std::string missing = MissingValues(count, words, j, 1);
                if (!missing.empty())
                    return missing;
                // Steps over the value just checked, so a folder name that starts with "-" is not
                // called unknown.
                ++j;
            }
            return {};
        }
    }
    return {};
}

// Collects the unknown words in order instead of stopping at the first. Stepping over values may
// carry i past the end, as with a final "-window"; the loop tests i against count before it reads
// a word.
std::vector<std::string> UnknownCommandLineOptions(int count, const char* const* words)
{
    std::vector<std::string> out;
    for (int i = 1; i < count && words && words[i]; ++i) {
        if (IsUnknownOption(words[i]))
            out.emplace_back(words[i]);
        // A value is no option, whatever it looks like.
        else if (strcasecmp(words[i], "-saveas") == 0 || strcasecmp(words[i], "-list") == 0)
            ++i;
        else if (strcasecmp(words[i], "-window") == 0)
            i += 2;
    }
    return out;
}

// Answers only when the request is the single word after the program name, in exact case; an empty
// result means there was none. Neither word is in the option table, so the check for refused
// command lines would call both unknown.
std::string InformationRequestAnswer(int count, const char* const* words, const char* version)
{
    if (count != 2 || !words || !words[1])
        return {};
    if (strcmp(words[1], "--help") == 0)
        return std::string(kCommandLineUsage) + "\n";
    if (strcmp(words[1], "--version") == 0)
        return std::string("Klangor ") + version + "\n";
    return {};
}

void MarkUnattendedRun(bool unattended)
{
    bool expected = false;
    if (gMarked.compare_exchange_strong(expected, true))
        gUnattended = unattended;
}

// False until MarkUnattendedRun has been called with true.
bool IsUnattendedRun()
{
    return gUnattended.load();
}

LUnattendedSubject::LUnattendedSubject(const std::string& file)
{
    std::lock_guard<std::mutex> lock(gReportMutex);
    // The outer subject and its flag are kept for the destructor, so scopes can nest and must end
    // in reverse order. The new subject starts with no failure told.
    previousFile_ = gSubject;
    previousFailed_ = gSubjectFailureTold;
    gSubject = file;
    gSubjectFailureTold = false;
}

LUnattendedSubject::~LUnattendedSubject()
{
    std::lock_guard<std::mutex> lock(gReportMutex);
    gSubject = previousFile_;
    // Restoring the flag keeps an outer file whose failure was already told from being reported
    // again after the inner scope.
    gSubjectFailureTold = previousFailed_;
}

std::string CurrentUnattendedSubject()
{
    std::lock_guard<std::mutex> lock(gReportMutex);
    return gSubject;
}

namespace {

// The text without terminal escape sequences: CSI ("ESC [" parameters, a
// final byte), OSC ("ESC ]" up to BEL or "ESC \\") and two-byte escapes.
std::string WithoutEscapes(const std::string& in)
{
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        if (c == 0x1B && i + 1 < in.size() && in[i + 1] == '[') {
            // For "ESC [31mred" this lands on "3" and the loop stops at "m", which the outer loop
            // then passes, leaving "red". A sequence without a final byte takes the rest of the
            // text with it.
            i += 2;
            while (i < in.size() && !(in[i] >= 0x40 && in[i] <= 0x7E))
                ++i;
        } else if (c == 0x1B && i + 1 < in.size() && in[i + 1] == ']') {
            for (i += 2; i < in.size(); ++i) {
                if (in[i] == '\a')
                    break;
                if (in[i] == 0x1B && i + 1 < in.size() && in[i + 1] == '\\') {
                    // Moves onto the backslash, so that the outer loop passes both bytes of the
                    // ending.
                    ++i;
                    break;
                }
            }
        } else if (c == 0x1B) {
            ++i; // the escape and the byte after it
        } else {
            out += char(c);
        }
    }
    return out;
}

} // namespace

// Picks the last line that holds more than blanks, without its outer blanks. A carriage return
// ends a line as well, so a progress display "10%\r50%\r\n" gives "50%".
std::string LastOutsideProgramLine(const std::string& bytes)
{
    const std::string text = WithoutEscapes(bytes);
    std::string last, line;
    auto take = [&] {
        // A blank line leaves the earlier one in place.
        size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos)
            last = line;
        line.clear();
    };
    for (char c : text) {
        if (c == '\n' || c == '\r')
            take();
        else
            line += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    }
    // The last line may come without a line end, so it is taken here.
    take();
    const size_t first = last.find_first_not_of(" \t");
    const size_t end = last.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : last.substr(first, end - first + 1);
}

// The escapes go first, while their lead byte is still there to be recognised. For "a.wav" and "No
// disk.\r\n" the result is "klangor: a.wav: No disk."; a line break inside the file name becomes a
// blank too.
std::string UnattendedLine(const std::string& file, const std::string& what)
{
    std::string text = "klangor: ";
    if (!file.empty())
        text += file + ": ";
    text += WithoutEscapes(what);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    // Blanks that stood for "\r\n\r\n" collapse to one.
    std::string out;
    for (char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ')
            out += c;
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Leaves the exit status and the told flag alone, so an answer neither counts as a failure nor
// silences one.
void ReportUnattendedAnswer(const std::string& file, const std::string& what)
{
    std::lock_guard<std::mutex> lock(gReportMutex);
    WriteLine(file, what);
}

// Does not change the exit status. A notice about the current subject still uses up its one line,
// so a failure reported after it stays silent.
void ReportUnattendedNotice(const std::string& file, const std::string& what)
{
    std::lock_guard<std::mutex> lock(gReportMutex);
    if (!file.empty() && file == gSubject) {
        // The first says why; a second box about the same failure adds nothing.
        if (gSubjectFailureTold)
            return;
        gSubjectFailureTold = true;
    }
    WriteLine(file, what);
}

void ReportUnattendedFailure(const std::string& file, const std::string& what)
{
    std::lock_guard<std::mutex> lock(gReportMutex);
    // Set before the early return below, so a failure whose line is held back still shows in the
    // exit status.
    if (gStatus == kExitAllWritten)
        gStatus = kExitFileFailed;
    // An empty file name or one other than the subject is written each time.
    if (!file.empty() && file == gSubject) {
        if (gSubjectFailureTold)
            return;
        gSubjectFailureTold = true;
    }
    WriteLine(file, what);
}

void ReportCommandLineRefused(const std::string& what)
{
    std::lock_guard<std::mutex> lock(gReportMutex);
    // Replaces whatever status was there, a file failure included.
    gStatus = kExitCommandLineRefused;
    WriteLine("", what);
    // Written under the same lock, so no other report can come between the complaint and the usage
    // text.
    fprintf(stderr, "%s\n", kCommandLineUsage);
    fflush(stderr);
}

int UnattendedExitStatus()
{
    std::lock_guard<std::mutex> lock(gReportMutex);
    return gStatus;
}
