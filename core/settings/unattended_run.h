#pragma once

// A run started to work through its command line and end by itself
// ("-exit", or "-batch" with "-quit") has nobody at the screen. The reader of
// the process's command line marks it once, before the first file opens; the
// modal entry points (message boxes, task dialogs, layout windows, wizards,
// file panels) read the mark, so no single caller has to remember it. Such a
// run shows no modal window and opens no page: each question takes its
// default answer, and where the only way on is another window the file in
// hand fails. Each failed file and each answered question leaves one line
// "klangor: <file>: <what happened>" on standard error, and the exit status
// says how the run went.

#include <string>
#include <vector>

constexpr int kExitAllWritten = 0;
constexpr int kExitFileFailed = 1;
constexpr int kExitCommandLineRefused = 3;

// "-exit" anywhere, or "-batch" followed (anywhere after it) by "-quit";
// case-insensitive like the option walk. Element 0 is the program.
bool IsUnattendedCommandLine(int count, const char* const* words);

// The command line of an unattended run, judged whole before anything runs:
// an option that takes a value (-saveas, -window's two numbers, -list, and
// after -batch: -inpdir, -destdir, -output) whose value is missing, empty or
// itself one of the options refuses it, and so does a word that looks like
// an option and is none. Empty when it can be carried out;
// otherwise what to say, naming the option.
std::string RefusedUnattendedCommandLine(int count, const char* const* words);

// The words that look like options ("-zzz", "--frobnicate") and are none of
// ours, in order; an interactive start says it did not take them.
std::vector<std::string> UnknownCommandLineOptions(int count, const char* const* words);

// "klangor --help" and "klangor --version" are answered before any window
// or setting: the text to print (the usage line, or "Klangor <version>"
// with the version given), empty for any other command line.
std::string InformationRequestAnswer(int count, const char* const* words, const char* version);

// Only the first call counts: the mark cannot change once files are open.
void MarkUnattendedRun(bool unattended);
bool IsUnattendedRun();

// The file the run works on now (the input being opened, the output being
// written); the lines of the boxes and windows met meanwhile name it.
class LUnattendedSubject
{
public:
    explicit LUnattendedSubject(const std::string& file);
    ~LUnattendedSubject();
    LUnattendedSubject(const LUnattendedSubject&) = delete;
    LUnattendedSubject& operator=(const LUnattendedSubject&) = delete;

private:
    std::string previousFile_;
    bool previousFailed_;
};
std::string CurrentUnattendedSubject();

// A question answered by itself: one line, the run's status unchanged.
void ReportUnattendedAnswer(const std::string& file, const std::string& what);
// A notice with nothing to choose (an error box's text): one line, which
// says for the subject why it fails, if it does. Only the subject's first
// notice is written.
void ReportUnattendedNotice(const std::string& file, const std::string& what);
// A file that failed: the run ends with kExitFileFailed. The line is left out
// when a notice or failure of the same subject already said why.
void ReportUnattendedFailure(const std::string& file, const std::string& what);
// The command line cannot be carried out: the line and a usage line; the run
// ends with kExitCommandLineRefused.
void ReportCommandLineRefused(const std::string& what);
// Nothing of the run is left on the screen or kept back: the given status,
// whatever the windows and boxes did, and the program ends.
int UnattendedExitStatus();

// One line of standard error text, control characters (line ends of a box's
// text) turned into blanks.
std::string UnattendedLine(const std::string& file, const std::string& what);
// The last line an outside program wrote (its standard error as read),
// terminal escape sequences removed and other control characters blanked;
// carriage returns end a line as line feeds do.
std::string LastOutsideProgramLine(const std::string& bytes);
// The usage line a refused command line prints.
extern const char* const kCommandLineUsage;
