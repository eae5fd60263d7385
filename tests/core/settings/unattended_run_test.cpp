#include "core/settings/unattended_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Only "-exit", or "-batch" with a later "-quit", leaves a run to itself.
TEST(UnattendedCommandLine, ExitOrBatchWithQuit)
{
    const struct
    {
        std::vector<const char*> words;
        bool unattended;
    } cases[] = {
        {{"klangor"}, false},
        {{"klangor", "a.wav"}, false},
        {{"klangor", "a.wav", "-saveas", "b.wav", "-exit"}, true},
        {{"klangor", "a.wav", "-EXIT"}, true},
        {{"klangor", "a.wav", "-saveas", "b.wav"}, false},
        {{"klangor", "-batch", "-inpdir", "in", "-quit"}, true},
        {{"klangor", "-batch", "-quit", "-inpdir"}, true},
        {{"klangor", "-batch", "-run"}, false},
        {{"klangor", "-quit", "-batch"}, false}, // "-quit" counts only as a batch value
        {{"klangor", "-quit"}, false},
        {{"-exit"}, false}, // the program's own name is not an option
    };
    for (const auto& c : cases) {
        std::string line;
        for (const char* w : c.words)
            line += std::string(w) + " ";
        EXPECT_EQ(IsUnattendedCommandLine(int(c.words.size()), c.words.data()), c.unattended) << line;
    }
    EXPECT_FALSE(IsUnattendedCommandLine(0, nullptr));
}

// An option's value may not be missing nor another option, wherever it
// stands; the refusal names the option.
TEST(UnattendedCommandLine, OptionValuesAreCheckedWhole)
{
    const struct
    {
        std::vector<const char*> words;
        const char* named; // null: accepted
    } cases[] = {
        {{"klangor", "a.wav", "-saveas", "b.wav", "-exit"}, nullptr},
        {{"klangor", "a.wav", "-saveas", "-exit"}, "\"-saveas\""},
        {{"klangor", "a.wav", "-exit", "-saveas"}, "\"-saveas\""},
        {{"klangor", "a.wav", "-SaveAs", "-EXIT"}, "\"-SaveAs\""},
        {{"klangor", "-window", "800", "600", "a.wav", "-exit"}, nullptr},
        {{"klangor", "-window", "800", "-exit"}, "\"-window\""},
        {{"klangor", "-exit", "-window"}, "\"-window\""},
        {{"klangor", "-list", "files.txt", "-exit"}, nullptr},
        {{"klangor", "-list", "-exit"}, "\"-list\""},
        {{"klangor", "-list", "missing.txt", "-saveas", "-exit"}, "\"-saveas\""},
        {{"klangor", "-batch", "-inpdir", "in", "-destdir", "out", "-output", ".wav", "-quit"}, nullptr},
        {{"klangor", "-batch", "-inpdir", "-quit"}, "\"-inpdir\""},
        {{"klangor", "-batch", "-quit", "-inpdir"}, "\"-inpdir\""},
        {{"klangor", "-batch", "-inpdir", "in", "-destdir", "-output", ".wav", "-quit"}, "\"-destdir\""},
        {{"klangor", "-batch", "-inpdir", "in", "-output", "-run", "-quit"}, "\"-output\""},
        // After -batch the words are the batch's: "-saveas" is a file name there.
        {{"klangor", "-batch", "a.wav", "-quit"}, nullptr},
        // A word that looks like an option and is none, or an empty value.
        {{"klangor", "a.wav", "--frobnicate", "-saveas", "b.wav", "-exit"}, "\"--frobnicate\""},
        {{"klangor", "-zzz", "-exit"}, "\"-zzz\""},
        {{"klangor", "-batch", "a.wav", "-fast", "-quit"}, "\"-fast\""},
        {{"klangor", "a.wav", "-saveas", "", "-exit"}, "\"-saveas\" needs a value, not an empty word"},
        {{"klangor", "-batch", "-inpdir", "", "-quit"}, "\"-inpdir\""},
        // Values are no options, whatever they look like.
        {{"klangor", "-window", "-800", "-600", "a.wav", "-exit"}, nullptr},
        {{"klangor", "./-x.wav", "-saveas", "-y.wav", "-exit"}, nullptr},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const char* w : c.words)
            line += std::string(w) + " ";
        const std::string refused = RefusedUnattendedCommandLine(int(c.words.size()), c.words.data());
        if (!c.named)
            EXPECT_EQ(refused, "") << line;
        else
            EXPECT_NE(refused.find(c.named), std::string::npos) << line << "-> " << refused;
    }
}

// What an outside program said, as one plain line: the last one with text,
// without its terminal's colours and cursor moves.
TEST(UnattendedCommandLine, AnOutsideProgramsLastLineIsPlainText)
{
    const struct
    {
        std::string bytes;
        const char* line;
    } cases[] = {
        {"\r\x1b[1m\rMPC Encoder 1.30.1 --stable-- (C) 1999-2009\n\x1b[0m\r     \r",
         "MPC Encoder 1.30.1 --stable-- (C) 1999-2009"},
        {"starting\nerror: cannot write \x1b[31mout.mpc\x1b[0m\n", "error: cannot write out.mpc"},
        {"\x1b]0;title\aprogress 10%\rprogress 100%\r\nfailed\tbadly\x07\n", "failed badly"},
        {"", ""},
        {"\x1b[2K\r\n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LastOutsideProgramLine(c.bytes), c.line);
    EXPECT_EQ(UnattendedLine("x.mpc", "not written: \x1b[1mbanner\x1b[0m"),
              "klangor: x.mpc: not written: banner");
}

// One line each, whatever line ends the box's text held.
TEST(UnattendedCommandLine, ReportLinesAreSingleLines)
{
    EXPECT_EQ(UnattendedLine("/tmp/a.wav", "File has no audio."), "klangor: /tmp/a.wav: File has no audio.");
    EXPECT_EQ(UnattendedLine("", "the batch stopped"), "klangor: the batch stopped");
    EXPECT_EQ(UnattendedLine("x.wav", "Did it crash?\r\n\r\nClick 'It Crashed'.\n"),
              "klangor: x.wav: Did it crash? Click 'It Crashed'.");
    EXPECT_EQ(UnattendedLine("x\twav", "a\tb"), "klangor: x wav: a b");
}

// A failed file says why once: the first box about it, else the failure.
TEST(UnattendedCommandLine, OneLinePerFailedFileAndPerAnsweredQuestion)
{
    testing::internal::CaptureStderr();
    {
        LUnattendedSubject subject("/in/junk.wav");
        ReportUnattendedNotice(CurrentUnattendedSubject(), "No Audio: File has no audio.");
        ReportUnattendedNotice(CurrentUnattendedSubject(), "Error loading file: could not open");
        ReportUnattendedFailure("/in/junk.wav", "not opened");
    }
    {
        LUnattendedSubject subject("/out/a.amr");
        ReportUnattendedAnswer(CurrentUnattendedSubject(), "Downmix to 1 channel (Mono)? (answered \"Downmix to Save\")");
        ReportUnattendedFailure("/out/a.amr", "not written");
    }
    EXPECT_EQ(CurrentUnattendedSubject(), "");
    ReportUnattendedFailure("/out/b.wav", "not written");
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_EQ(text, "klangor: /in/junk.wav: No Audio: File has no audio.\n"
                    "klangor: /out/a.amr: Downmix to 1 channel (Mono)? (answered \"Downmix to Save\")\n"
                    "klangor: /out/a.amr: not written\n"
                    "klangor: /out/b.wav: not written\n");
    EXPECT_EQ(UnattendedExitStatus(), kExitFileFailed);
}

} // namespace
