// Guide evaluation: one table over (audio, file window, selection, actions
// done, current step, once-flags) giving the step, the rows shown current
// and marked, the hints with the step current when each showed, and the
// actions left. Each guide's bar is the real one the guide command loads.

#include "app/mainwindow/guide/main_dialog_guide_progress.h"

#include "app/mainwindow/main_dialog.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "editor/commands/menus/assistant_guides.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/mainwindow/editor_transport_over.h"
#include "tests/app/mainwindow/dispatch/open_file_prompt_stand_in.h"
#include "tests/app/shell/shell_sandbox_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using Ids = std::vector<uint32_t>;

// Stands in for the window during an evaluation. Questions about audio, file window and selection
// are answered from plain fields that the test sets, and the calls back into the host are written
// to one string. A single string keeps the order between kinds of calls, so a case such as "tips,
// hint 12004/12004" also fails when the two are swapped.
class FakeGuideHost : public GuideProgressHost
{
public:
    LAssistantBar& Bar() override { return bar; }
    LAssistantBarActions& Actions() override { return actions; }
    bool HasAudio() override { return audio; }
    bool HasFileWindow() override { return window; }
    bool HasSelection() override { return selection; }
    // Stores the action as well as logging it, because a case checks both. With 419, audio and
    // nothing done, the log must hold "note 1" and the list of actions left must hold 1.
    void NoteAction(uint32_t action) override
    {
        actions.NoteAction(action);
        Log("note " + std::to_string(action));
    }
    // Reads the bar's step at the moment of the call, which shows whether the hint came before or
    // after the step moved. "hint 12001/12121" was shown while the bar still stood on 12121, "hint
    // 12001/12001" once it had moved. The guide's id is kept apart in hintGuides, so the table
    // doesn't have to repeat it.
    void Hint(int32_t guide, int32_t step) override
    {
        hintGuides.push_back(guide);
        Log("hint " + std::to_string(step) + "/" + std::to_string(bar.CurrentStep()));
    }
    void RefreshTips() override { Log("tips"); }
    void RelayoutBar() override { Log("relayout"); }
    void EndGuide() override { Log("end"); }
    // The separator goes in only when something is already there, so an untouched log stays "" and
    // compares equal to the empty string of the quiet cases.
    void Log(const std::string& s) { log += (log.empty() ? "" : ", ") + s; }

    LAssistantBar bar;
    LAssistantBarActions actions;
    bool audio = false, window = false, selection = false;
    std::string log;
    std::vector<int32_t> hintGuides;
};

// Inputs.
constexpr int A = 1, W = 2, S = 4, kNotRunning = 8;

// One row of the table, filled by position, so the order of the fields is part of the format:
// moving one means rewriting the rows. A field added at the end needs a default, as rows has, to
// leave the existing rows valid.
struct Case
{
    int32_t code;
    int in;   // A, W, S, kNotRunning
    Ids done; // in the order noted
    // Zero stands for a bar without a current step; the test then leaves SetStep out.
    int32_t current;
    int once; // bit i: once-flag i
    int64_t p1;
    // Expected.
    int32_t step;
    Ids marks;       // rows shown as part of the stage (those the guide has)
    const char* log; // hints as "hint step/current step when shown"
    // Compared as a list, so both the actions and the order they were noted in have to match.
    Ids left;
    // Needed where two rows are current at once: 423 going from 12171 to 12174 shows 12173 and
    // 12174 together, though the bar has 12174 as its step. Left empty, it stands for the row of
    // the step alone.
    Ids rows = {}; // rows flagged current, when not just the step's
};

// Finds the guide an event evaluates by looking the code up in the guide table's reference column;
// the first match wins. Codes that aren't there give 0, which the table test treats as a fatal
// error rather than building a task for it.
uint32_t GuideOf(int32_t code)
{
    for (const LGuideEntry& g : kGuideTable)
        if (int32_t(g.reference) == code)
            return g.id;
    return 0;
}

// clang-format off
const Case kCases[] = {
    // 413 tags.
    {413, A, {1, 64}, 12003, 0, 0,          0, {}, "", {1, 64}},
    {413, 0, {2, 131072}, 0, 0, 0,          12001, {}, "", {}},
    {413, A, {1}, 0, 0, 0,                  12211, {12212}, "", {1}},
    {413, A, {1, 131072}, 0, 0, 0,          12003, {}, "", {1, 131072}},
    // 414 ring tone: with no selection the first step selects.
    {414, A | W, {1}, 0, 0, 0,              12151, {}, "", {1}},
    {414, A | W | S, {1}, 0, 0, 0,          12002, {}, "", {1}},
    {414, A | W | S, {1, 2}, 0, 0, 0,       12152, {}, "", {1, 2}},
    {414, A | W, {1, 2, 32768}, 12152, 0, 0, 0, {}, "", {1, 2, 32768}},
    {414, 0, {1, 2}, 0, 0, 0,               12001, {}, "", {}},
    // 415 speed.
    {415, A, {1}, 0, 0, 0,                  12191, {12192, 12193}, "", {1}},
    {415, A, {1, 65536}, 12191, 0, 0,       12003, {}, "", {1, 65536}},
    {415, A, {1, 65536, 64}, 12003, 0, 0,   0, {}, "", {1, 65536, 64}},
    {415, 0, {1, 65536}, 0, 0, 0,           12001, {}, "", {}},
    // 416 fade.
    {416, A | W, {1}, 0, 0, 0,              12181, {}, "", {1}},
    {416, A | W | S, {1}, 0, 0, 0,          12182, {}, "", {1}},
    {416, A | W, {1, 16384}, 0, 0, 0,       12002, {}, "", {1, 16384}},
    {416, A | W, {1, 16384, 2}, 0, 0, 0,    12003, {}, "", {1, 16384, 2}},
    // 417 copy and paste: going back to the start forgets nothing.
    {417, 0, {16}, 0, 0, 0,                 12001, {}, "", {16}},
    {417, A, {1}, 0, 0, 0,                  12141, {}, "", {1}},
    {417, A, {1, 16, 12142}, 0, 0, 0,       12006, {}, "", {1, 16}},
    {417, A, {1, 16, 2048}, 0, 0, 0,        12142, {}, "", {1, 16, 2048}},
    {417, A, {1, 16, 2048, 512}, 0, 0, 0,   12007, {}, "", {1, 16, 2048, 512}},
    {417, A, {1, 16, 2048, 512, 4096, 2}, 0, 0, 0, 12003, {}, "", {1, 16, 2048, 512, 4096, 2}},
    {417, A, {1, 16, 2048, 512, 4096, 2, 64}, 12003, 0, 0, 0, {}, "", {1, 16, 2048, 512, 4096, 2, 64}},
    // 418 equaliser.
    {418, A, {1}, 0, 0, 0,                  12201, {12202, 12203, 12204}, "", {1}},
    {418, A, {1, 8192}, 0, 0, 0,            12002, {}, "", {1, 8192}},
    {418, A, {1, 8192, 2}, 0, 0, 0,         12003, {}, "", {1, 8192, 2}},
    // 419 split: hint, then step; back at the start its later actions go.
    {419, 0, {4, 512, 1024, 2, 8}, 12121, 0, 0, 12001, {}, "hint 12001/12121", {4, 8}},
    {419, A, {}, 0, 0, 0,                   12005, {}, "note 1, hint 12005/0", {1}},
    {419, A | kNotRunning, {}, 0, 0, 0,     12005, {}, "hint 12005/0", {}},
    {419, A, {1}, 0, 0, 0,                  12005, {}, "hint 12005/0", {1}},
    {419, A, {1, 512}, 12005, 0, 0,         12121, {12122}, "hint 12121/12121", {1, 512}},
    {419, A, {1, 512, 1024}, 12121, 0, 0,   12002, {}, "hint 12002/12121", {1, 512, 1024}},
    {419, A, {1, 512, 1024, 4}, 12002, 0, 0, 12004, {}, "tips, hint 12004/12004", {1, 512, 1024, 4}},
    {419, A, {1, 262144}, 12004, 0, 0,      0, {}, "end", {1, 262144}},
    // 420 the open-and-save guide.
    {420, A, {1}, 0, 0, 0,                  12003, {}, "", {1}},
    {420, A, {1, 64}, 12003, 0, 0,          0, {}, "", {1, 64}},
    {420, 0, {64}, 0, 0, 0,                 12001, {}, "", {64}},
    // 421 join: step, then hint.
    {421, 0, {4, 256, 8}, 12002, 0, 0,      12001, {}, "hint 12001/12001", {8}},
    {421, A, {}, 0, 0, 0,                   12111, {12112}, "note 1, hint 12111/12111", {1}},
    {421, A, {1}, 0, 0, 0,                  12111, {12112}, "hint 12111/12111", {1}},
    {421, A, {1, 256}, 12111, 0, 0,         12002, {}, "hint 12002/12002", {1, 256}},
    {421, A, {1, 256, 4}, 12002, 0, 0,      12003, {}, "tips, hint 12003/12003", {1, 256, 4}},
    {421, A, {1, 64}, 12003, 0, 0,          0, {}, "end", {1, 64}},
    // 422 delete.
    {422, A | W, {1}, 0, 0, 0,              12102, {}, "hint 12102/12102", {1}},
    {422, A | W | S, {1, 4}, 12102, 0, 0,   12103, {}, "hint 12103/12103", {1}},
    {422, A | W, {1, 16}, 12103, 0, 0,      12102, {}, "hint 12102/12102", {1}},
    {422, A, {1}, 12102, 0, 0,              12102, {}, "", {1}},
    {422, A | W, {1, 16, 32, 2}, 12103, 0, 0, 12002, {}, "hint 12002/12002", {1, 16, 32, 2}},
    {422, A | W, {1, 16, 32, 4}, 12002, 0, 0, 12003, {}, "tips, hint 12003/12003", {1, 16, 32, 4}},
    {422, 0, {16, 32, 4, 2}, 12002, 0, 0,   12001, {}, "hint 12001/12001", {2}},
    {422, A | W, {}, 0, 0, 0,               12102, {}, "note 1, hint 12102/12102", {1}},
    {422, A, {1, 64}, 12003, 0, 0,          0, {}, "end", {1, 64}},
    // 425 mix: hint, then step at the start; the fifth and sixth once-flags hold it.
    {425, 0, {4, 524288, 8}, 12002, 0, 0,   12001, {}, "hint 12001/12002", {8}},
    {425, A, {}, 0, 0, 0,                   12221, {}, "note 1, hint 12221/12221", {1}},
    {425, A, {1}, 0, 1 << 5, 0,             0, {}, "", {1}},
    {425, A, {1, 524288}, 12221, 0, 0,      12002, {}, "hint 12002/12002", {1, 524288}},
    {425, A, {1, 524288, 4}, 12002, 1 << 4, 0, 12002, {}, "", {1, 524288, 4}},
    {425, A, {1, 524288, 4}, 12002, 0, 0,   12003, {}, "relayout, hint 12003/12003", {1, 524288, 4}},
    {425, A, {1, 64}, 12003, 0, 0,          0, {}, "end", {1, 64}},
    // 427 reduce vocals.
    {427, 0, {4}, 0, 0, 0,                  12001, {}, "hint 12001/0", {}},
    {427, A, {}, 0, 0, 0,                   12231, {}, "note 1, hint 12231/0", {1}},
    {427, A, {1, 1048576}, 12231, 0, 0,     12002, {}, "hint 12002/12231", {1, 1048576}},
    {427, A, {1, 1048576, 4}, 12002, 0, 0,  12004, {}, "tips, hint 12004/12004", {1, 1048576, 4}},
    {427, A, {1, 1048576, 4, 262144}, 12004, 0, 0, 0, {}, "", {1, 1048576, 4, 262144}},
    // 428 noise removal.
    {428, A, {1}, 0, 0, 0,                  12241, {}, "hint 12241/0", {1}},
    {428, A, {1, 2097152}, 12241, 0, 0,     12242, {12243}, "hint 12242/12242", {1, 2097152}},
    {428, A, {1, 2097152, 12244}, 12242, 0, 0, 0, {}, "", {1, 2097152, 12244}},
    // 429 effect chain: hints before their steps.
    {429, A, {1}, 0, 0, 0,                  12251, {}, "hint 12251/0", {1}},
    {429, A, {1, 12251}, 12251, 0, 0,       12253, {12254}, "hint 12253/12251", {1, 12251}},
    {429, A, {1, 12251, 12253}, 12253, 0, 0, 12255, {12254}, "hint 12255/12253", {1, 12251, 12253}},
    {429, A, {1, 12251, 12253, 12255}, 12255, 0, 0, 12256, {12258}, "hint 12256/12255", {1, 12251, 12253, 12255}},
    // 430 trim.
    {430, 0, {512, 12262, 4}, 12262, 0, 0,  12001, {}, "hint 12001/12001", {4}},
    {430, A, {512}, 0, 0, 0,                12261, {}, "note 1, hint 12261/12261", {1}},
    {430, A, {1, 512}, 12261, 0, 0,         12262, {}, "hint 12262/12262", {1, 512}},
    {430, A, {1, 512, 12262}, 12262, 0, 0,  12264, {}, "hint 12264/12264", {1, 512, 12262}},
    {430, A, {1, 12264}, 12264, 0, 0,       0, {}, "end", {1, 12264}},
    // 431 reduce reverb.
    {431, A, {1, 12271}, 12271, 0, 0,       12272, {12273, 12274}, "hint 12274/12271", {1, 12271}},
    {431, A, {1, 12271, 12274}, 12272, 0, 0, 0, {}, "", {1, 12271, 12274}},
    // 423 record, step by step.
    {423, A, {}, 0, 0, 0,                   12171, {}, "hint 12171/12171", {}},
    {423, A, {}, 12171, 0, 0,               12171, {}, "", {}},
    {423, A, {}, 0, 1 << 1, 0,              0, {}, "", {}},
    {423, A, {128}, 12171, 0, 0,            12174, {12172}, "hint 12173/12174, hint 12174/12174", {128}, {12173, 12174}},
    {423, A, {128}, 12174, 0, 0,            12174, {}, "", {128}},
    {423, A, {128, 2}, 12174, 0, 0,         12174, {}, "", {128}},
    {423, A, {128, 4, 64}, 12174, 0, 0,     0, {}, "", {128, 4, 64}},
    {423, A, {128, 4}, 12174, 0, 0,         12002, {}, "hint 12002/12002", {128}},
    {423, A, {128}, 0, 0, 0,                12002, {}, "hint 12002/12002", {128}},
    {423, A, {128, 2}, 12002, 0, 0,         12002, {}, "", {128, 2}},
    {423, A, {128, 4, 2}, 12002, 0, 0,      12003, {}, "tips, hint 12003/12003", {128, 4, 2}},
    {423, A, {128, 4, 2}, 12002, 1 << 4, 0, 12002, {}, "", {128, 4, 2}},
    {423, A, {128, 4, 2}, 12003, 0, 0,      12003, {}, "", {128, 4, 2}},
    // 424 play, step by step; p1 shows a current step again.
    {424, A, {}, 0, 1, 0,                   0, {}, "", {}},
    {424, A, {}, 0, 0, 0,                   12130, {}, "note 1, hint 12130/0", {1}},
    {424, A, {1}, 12130, 0, 0,              12130, {}, "", {1}},
    {424, A, {1}, 12130, 0, 1,              12130, {}, "hint 12130/12130", {1}},
    {424, 0, {2, 4, 8, 64}, 0, 0, 0,        12001, {}, "hint 12001/0", {64}},
    {424, 0, {}, 12001, 0, 0,               12001, {}, "", {}},
    {424, A, {2}, 0, 0, 0,                  12130, {}, "", {}},
    {424, A, {1, 2}, 12130, 0, 0,           12131, {}, "hint 12131/12130", {1, 2}},
    {424, A, {1, 2, 4}, 12131, 0, 0,        12132, {}, "hint 12132/12131", {1, 2, 4}},
    {424, A, {1, 2, 4, 8}, 12132, 0, 0,     12133, {}, "hint 12133/12132", {1, 2, 4, 8}},
    {424, A, {1, 2, 4, 8, 16}, 12133, 0, 0, 0, {}, "end", {1, 2, 4, 8, 16}},
    {424, A, {1, 2, 4, 8, 16}, 12132, 0, 0, 12133, {}, "hint 12133/0", {1, 2, 4, 8}},
};
// clang-format on

} // namespace

// Runs each row on a fresh host and bar, so no step, flag or action carries over from the row
// before. The set-up order matters: the task has to be loaded first, because the once-flags
// written below live inside it.
TEST(GuideProgress, EachEvaluationEventGivesStepRowsHintsAndActionsLeft)
{
    for (const Case& c : kCases) {
        const uint32_t guide = GuideOf(c.code);
        // All rows share the same assertions, so a failure's own position wouldn't tell which row
        // it came from. The trace adds the event, guide, starting step and expected log.
        SCOPED_TRACE("event " + std::to_string(c.code) + " guide " + std::to_string(guide) + " current " +
                     std::to_string(c.current) + " log \"" + c.log + "\"");
        ASSERT_NE(guide, 0u);
        FakeGuideHost h;
        h.bar.LoadTask(BuildAssistantTask(guide));
        // Running is the normal state, and kNotRunning switches it off. The two 419 cases with
        // nothing done show the difference: running, the evaluation notes action 1 by itself; not
        // running, it gives the same step and hint but leaves the actions empty.
        h.bar.guideRunning = !(c.in & kNotRunning);
        // The input bits become plain booleans. A | W | S is 7, and 7 & S is 4, which converts to
        // true; A | W is 3, and 3 & S is 0, so there is no selection.
        h.audio = c.in & A;
        h.window = c.in & W;
        h.selection = c.in & S;
        // Goes straight to the action list and past the host's NoteAction, which would put a
        // "note" for each prepared action at the front of the log.
        for (uint32_t a : c.done)
            h.actions.NoteAction(a);
        if (c.current)
            h.bar.SetStep(uint32_t(c.current));
        // Writes all six flags, the clear ones too, so the row alone decides their state. An entry
        // of 1 << 4 sets flags[4] and clears the other five.
        for (int i = 0; i < 6; ++i)
            h.bar.assistant.Task().actions.flags[i] = c.once & (1 << i);

        // True means that the code is an evaluation event, not that something changed: 423
        // standing on 12171 with nothing done returns true with an empty log and the same step.
        EXPECT_TRUE(EvaluateGuide(h, c.code, c.p1));

        EXPECT_EQ(h.bar.CurrentStep(), c.step);
        EXPECT_EQ(h.log, c.log);
        EXPECT_EQ(h.actions.Actions(), c.left);
        for (int32_t g : h.hintGuides)
            EXPECT_EQ(g, int32_t(guide)) << "hints name the guide";
        // Rows: the expected ids among those the guide has.
        std::set<uint32_t> has;
        // Collects the rows this guide's bar really has. Expected ids outside this set are dropped
        // below, since an evaluation may name a step or a marked row for which the loaded guide
        // has no row to show.
        for (const LAssistantStep& s : h.bar.assistant.Task().steps)
            has.insert(s.id);
        // Works out which rows should be current. With rows empty and step 12191 this is {12191};
        // with rows given, as in the 423 case, it is that list; with rows empty and step 0 it
        // stays empty, so no row may be current.
        Ids rowsWanted = c.rows.empty() && c.step ? Ids{uint32_t(c.step)} : c.rows;
        // Sets, because the order of the rows on the bar plays no part here; the speed guide's own
        // test further down checks the order.
        std::set<uint32_t> currentWanted, marksWanted, currentGot, marksGot;
        for (uint32_t id : rowsWanted)
            if (has.count(id))
                currentWanted.insert(id);
        for (uint32_t id : c.marks)
            if (has.count(id))
                marksWanted.insert(id);
        for (const LAssistantStep& s : h.bar.assistant.Task().steps) {
            // An active row with flags[3] set is the current one, and an active row without it is
            // merely marked. Inactive rows go into neither set, so a row left active by mistake
            // turns up as an extra id and fails one of the two comparisons.
            if (s.active && s.flags[3])
                currentGot.insert(s.id);
            else if (s.active)
                marksGot.insert(s.id);
        }
        EXPECT_EQ(currentGot, currentWanted);
        EXPECT_EQ(marksGot, marksWanted);
    }
}

// Codes 413 to 431 are evaluations, with 426 as the one gap, so the list tries both ends of the
// range and that gap. The empty log shows that a refused code made no logged call to the host. The
// window handles 410, 411, 412 and 426 itself, as the tests further down show.
TEST(GuideProgress, OtherCodesAreNotEvaluations)
{
    FakeGuideHost h;
    h.bar.LoadTask(BuildAssistantTask(12101));
    for (int32_t code : {409, 410, 411, 412, 426, 432})
        EXPECT_FALSE(EvaluateGuide(h, code, 0)) << code;
    EXPECT_EQ(h.log, "");
}

// Follows one table row, 415 with action 1 done, through to the whole bar. Rows are listed in bar
// order with their state as a suffix, so this also checks that the first and last rows stay plain,
// which the sets of the table test can't show in order.
TEST(GuideProgress, TheSpeedGuideWithAudioShowsItsSecondStepWithTheNextTwoMarked)
{
    FakeGuideHost h;
    h.bar.LoadTask(BuildAssistantTask(12190));
    h.bar.guideRunning = true;
    h.audio = true;
    h.actions.NoteAction(1);
    ASSERT_TRUE(EvaluateGuide(h, 415, 0));
    EXPECT_EQ(h.bar.CurrentStep(), 12191);
    std::vector<std::string> rows;
    for (const LAssistantStep& s : h.bar.assistant.Task().steps)
        rows.push_back(std::to_string(s.id) + (s.active ? (s.flags[3] ? " current" : " marked") : ""));
    EXPECT_EQ(rows,
              (std::vector<std::string>{"12001", "12191 current", "12192 marked", "12193 marked", "12003"}));
}

// An action goes when all its bits lie inside the mask, and sharing some of them isn't enough.
// Step ids are noted in the same list as the single-bit actions, so this rule keeps a mask from
// taking them along: 12262 contains 4, 32 and 64, yet survives mask 116 because its other bits lie
// outside.
TEST(GuideProgress, ForgettingByMaskTakesOnlyActionsWithinIt)
{
    LAssistantBarActions a;
    for (uint32_t x : {1u, 2u, 4u, 16u, 32u, 64u, 128u, 12262u})
        a.NoteAction(x);
    a.ForgetMask(116); // 4 | 16 | 32 | 64
    EXPECT_EQ(a.Actions(), (Ids{1, 2, 128, 12262}));
    a.ForgetMask(263682); // 262144 | 1024 | 512 | 2: 12262 shares bits but is no part of it
    EXPECT_EQ(a.Actions(), (Ids{1, 128, 12262}));
    // Forget takes one exact value. 12262 goes; 5 was not noted, and although it is 1 | 4 it
    // doesn't take the 1 away.
    a.Forget(12262);
    a.Forget(5);
    EXPECT_EQ(a.Actions(), (Ids{1, 128}));
    EXPECT_TRUE(a.Done(128));
    EXPECT_FALSE(a.Done(2));
}

// The events through the headless main window over a sox-made file.
namespace {

// Notes the hints the guide events ask for, in the window's log.
class NotedHints : public MainDialogGuideStepHints
{
public:
    // Keeps a reference to the dialog's log rather than a copy, so the log has to outlive this
    // object.
    explicit NotedHints(std::vector<std::string>& log) : log_(log) {}
    void ShowGuideStepHint(int32_t guide, int32_t step, bool automatic) override
    {
        // The suffix separates hints an evaluation shows by itself from those asked for with event
        // 411; the tests below rely on it.
        log_.push_back("hint " + std::to_string(guide) + " " + std::to_string(step) +
                       (automatic ? " auto" : ""));
    }

private:
    std::vector<std::string>& log_;
};

// A real main dialog whose outward calls end in a log: playing, stopping, hints and the open-file
// prompt. The events still run through the dialog's own facets, so the tests exercise the real
// path from event to guide.
class GuideDialog : public MainDialog
{
public:
    GuideDialog()
    {
        // Both pointers lead to members of this class. They are handed over in the constructor
        // body, when the base's facets and the members have all been built.
        guideFacet.SetStepHints(&hints);
        dispatchFacet.SetOpenFilePrompt(&prompt);
    }
    // Members of this class are destroyed before the base and its facets, so the pointer to the
    // prompt is withdrawn while the prompt still exists.
    ~GuideDialog() override { dispatchFacet.SetOpenFilePrompt(nullptr); }
    void Play(LSoundTime position) override { log.push_back("play " + std::to_string(position)); }
    // Reports success without touching a transport. The entry keeps the user flag visible, which
    // lets the restart test tell a plain "stop" from one made by the user.
    bool StopTransport(bool user) override
    {
        log.push_back(user ? "stop user" : "stop");
        return true;
    }
    // The stop an edit or a command asks of the editor frame reaches the one above.
    StopThroughWindow stopOver{*this};
    KREditorTransport& EditorTransport() override { return stopOver; }
    // Shared by the overrides, the hints and the prompt, so entries from different sources keep
    // their order. It is declared before hints and prompt and is therefore destroyed after them.
    std::vector<std::string> log;
    NotedHints hints{log};
    OpenFilePromptStandIn prompt{[this](int command) { log.push_back("prompt " + std::to_string(command)); }};
};

class MainDialogGuideEvents : public ShellSandbox
{
protected:
    // The assertions in here are fatal, and googletest then skips the test body but still runs
    // TearDown, so TearDown has to cope with a window that was not created.
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Answers each alert at once with its first button, so that a test can't hang waiting for
        // someone to click.
        platform::SetAlertPresenter(
            [](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        ASSERT_TRUE(
            LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
    }
    // The window goes first and the loop is emptied next, so that work posted while closing still
    // finds the cache folder, the alert presenter and the sandbox. The process-wide settings are
    // put back after that, for the next test.
    void TearDown() override
    {
        window_.DestroyWindow();
        while (platform::RunLoop::Step(false)) {
        }
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        ShellSandbox::TearDown();
    }
    // Makes and opens a mono file of 4 seconds at 8000 Hz, 32000 samples. It uses EXPECT because
    // googletest's ASSERT macros don't work in a function that returns a value; callers therefore
    // check the returned pointer themselves.
    KRFileWindow* OpenFourSeconds()
    {
        const std::string path = folder_ + "/tone.wav";
        EXPECT_EQ(system(("sox -n -r 8000 -c 1 -b 16 '" + path + "' synth 4 sine 440 2>/dev/null").c_str()),
                  0)
            << "sox is missing";
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        return window_.Documents().GetActiveFileWindow();
    }
    LAssistantBar& Bar() { return window_.pasteCommandsFacet.GetAssistantBar(); }
    // The noted actions live in the frame facet, while the once-flags live in the bar's task.
    // Tests that check a reset have to look at both places.
    std::vector<uint32_t> Actions() { return window_.frameFacet.assistantActions.Actions(); }

    GuideDialog window_;
};

} // namespace

// Starting a guide empties the action list, so the earlier 2048 is gone and the file opened before
// doesn't count. This guide doesn't note the open file by itself, as 12101 does, and so begins at
// 12001. Each refresh then evaluates: action 1 leads to 12191, and 65536 to 12003, as in the
// table's 415 rows.
TEST_F(MainDialogGuideEvents, StartingAGuideEvaluatesItAndEachNotedActionMovesIt)
{
    ASSERT_NE(OpenFourSeconds(), nullptr);
    window_.frameFacet.NoteAction(2048); // before the guide: not its action
    window_.pasteCommandsFacet.StartAssistant(12190);
    ASSERT_TRUE(Bar().guideRunning);
    EXPECT_TRUE(window_.guideFacet.IsGuideRunning());
    EXPECT_EQ(Actions(), std::vector<uint32_t>{});
    EXPECT_EQ(window_.GuideStep(), 12001) << "the guide never saw a file opened";
    window_.frameFacet.NoteAction(1);
    window_.RefreshAssistantBar();
    EXPECT_EQ(window_.GuideStep(), 12191);
    window_.frameFacet.NoteAction(65536);
    window_.RefreshAssistantBar();
    EXPECT_EQ(window_.GuideStep(), 12003);
}

// The action is noted before the window is iconified, so the step staying at 12001 shows a skipped
// evaluation, not a missing action. Nothing is lost by skipping: the next refresh with the window
// restored uses the same action and reaches 12191.
TEST_F(MainDialogGuideEvents, AnIconifiedWindowLeavesTheGuideWhereItIsACoveredOneDoesNot)
{
    ASSERT_NE(OpenFourSeconds(), nullptr);
    window_.pasteCommandsFacet.StartAssistant(12190);
    ASSERT_EQ(window_.GuideStep(), 12001);
    window_.frameFacet.NoteAction(1);
    window_.nsWindow->Miniaturize();
    ASSERT_TRUE(window_.nsWindow->IsMiniaturized());
    window_.RefreshAssistantBar();
    EXPECT_EQ(window_.GuideStep(), 12001) << "not evaluated while iconified";
    window_.nsWindow->Deminiaturize();
    // Covered by other windows: still counts as in sight.
    window_.nsWindow->SetOcclusionVisible(false);
    window_.RefreshAssistantBar();
    EXPECT_EQ(window_.GuideStep(), 12191);
    EXPECT_TRUE(Bar().assistant.Task().evaluated);
}

// Event 410 names a guide and a step, and acts only if that guide is the running one and has step
// actions. Both conditions are tried: first with 12110 running, which has none, then with 12101.
TEST_F(MainDialogGuideEvents, StepActionsRunOnlyForTheRunningDeleteGuide)
{
    KRFileWindow* file = OpenFourSeconds();
    ASSERT_NE(file, nullptr);
    KREditDocument* d = file->Document();
    const LSoundTime length = file->Length();
    window_.pasteCommandsFacet.StartAssistant(12110);
    // Starting a guide may already show hints, so the log is emptied to leave just what the events
    // below cause.
    window_.log.clear();
    window_.OnEvent(410, 12110, 12002);
    window_.OnEvent(410, 12101, 12002);
    EXPECT_EQ(window_.log, std::vector<std::string>{}) << "12110 runs, and has no step actions";

    window_.pasteCommandsFacet.StartAssistant(12101);
    window_.log.clear();
    window_.OnEvent(410, 12101, 12002);
    window_.OnEvent(410, 12101, 12102);
    // Two events and a single entry: just one of the two steps starts playing, and neither stops
    // the transport.
    EXPECT_EQ(window_.log, std::vector<std::string>{"play -1"});
    // The selection is set directly in the document, from 8000 to 16000. Deleting it must shorten
    // the file by exactly the difference, 8000, measured against the length read before.
    d->selectionStart = 8000;
    d->selectionEnd = 16000;
    window_.OnEvent(410, 12101, 12103);
    EXPECT_EQ(file->Length(), length - 8000) << "12103 deletes the selection";

    window_.log.clear();
    window_.OnEvent(411, 12101, 12102);
    EXPECT_EQ(window_.log, std::vector<std::string>{"hint 12101 12102"}) << "asked for: not automatic";
}

// Brings the guide to a late step with its flags set, so that each part of the restart has
// something to undo. The four actions lead to 12003, as in the table's 422 row for them.
TEST_F(MainDialogGuideEvents, RestartStopsForgetsAndEvaluatesFromTheStart)
{
    ASSERT_NE(OpenFourSeconds(), nullptr);
    window_.pasteCommandsFacet.StartAssistant(12101);
    for (uint32_t a : {1u, 16u, 32u, 4u})
        window_.frameFacet.NoteAction(a);
    window_.RefreshAssistantBar();
    ASSERT_EQ(window_.GuideStep(), 12003);
    for (bool& f : Bar().assistant.Task().actions.flags)
        f = true;
    Bar().assistant.Task().actions.flags[kGuideHintsSuppressed] = false;
    window_.log.clear();

    window_.OnEvent(426, 0, 0);
    ASSERT_FALSE(window_.log.empty());
    // Plain "stop" rather than "stop user": the restart stops the transport on its own account.
    EXPECT_EQ(window_.log.front(), "stop") << "the transport stops first";
    for (bool f : Bar().assistant.Task().actions.flags)
        EXPECT_FALSE(f);
    // Evaluated again with the file open: it notes the open file itself.
    EXPECT_EQ(Actions(), std::vector<uint32_t>{1});
    // With the file open, no selection and nothing noted, the evaluation notes 1 and goes to
    // 12102, so a restart here skips the opening step 12001.
    EXPECT_EQ(window_.GuideStep(), 12102);
    EXPECT_EQ(window_.log.back(), "hint 12101 12102 auto");
    // Compares each row both ways: 12102 has to be active, and all others inactive, including
    // 12003, which was current before the restart.
    for (const LAssistantStep& s : Bar().assistant.Task().steps)
        EXPECT_EQ(s.active, s.id == 12102) << s.id;
}

// An action, a once-flag and a visible bar are set up first; without them the checks after event
// 412 would pass even if it cleared nothing.
TEST_F(MainDialogGuideEvents, EndStopsTheGuideAndForgetsEverything)
{
    ASSERT_NE(OpenFourSeconds(), nullptr);
    window_.pasteCommandsFacet.StartAssistant(12170);
    window_.frameFacet.NoteAction(128);
    Bar().assistant.Task().actions.flags[kGuideLevelsHintShown] = true;
    ASSERT_TRUE(window_.IsAssistantBarShown());
    window_.OnEvent(412, 0, 0);
    EXPECT_FALSE(Bar().guideRunning);
    EXPECT_FALSE(window_.guideFacet.IsGuideRunning());
    EXPECT_FALSE(window_.IsAssistantBarShown());
    EXPECT_EQ(window_.GuideStep(), 0);
    EXPECT_EQ(Actions(), std::vector<uint32_t>{});
    for (bool f : Bar().assistant.Task().actions.flags)
        EXPECT_FALSE(f);
    // Sends one evaluation and one step action after the end. The same step action comes from the
    // guide that has them, so it's the missing running guide that keeps the log empty.
    window_.log.clear();
    window_.OnEvent(415, 0, 0);
    window_.OnEvent(410, 12101, 12002);
    EXPECT_EQ(window_.log, std::vector<std::string>{}) << "nothing runs without a guide";
}
