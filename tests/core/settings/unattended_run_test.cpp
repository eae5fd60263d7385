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

// One line each, whatever line ends the box's text held.
TEST(UnattendedCommandLine, ReportLinesAreSingleLines)
{
    EXPECT_EQ(UnattendedLine("/tmp/a.wav", "File has no audio."), "klangor: /tmp/a.wav: File has no audio.");
    EXPECT_EQ(UnattendedLine("", "the batch stopped"), "klangor: the batch stopped");
    EXPECT_EQ(UnattendedLine("x.wav", "Did it crash?\r\n\r\nClick 'It Crashed'.\n"),
              "klangor: x.wav: Did it crash? Click 'It Crashed'.");
    EXPECT_EQ(UnattendedLine("x\twav", "a\tb"), "klangor: x wav: a b");
}

} // namespace
