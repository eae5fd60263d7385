// The guides' evaluation events: each walks its conditions in order and the
// first that holds decides the step.

#include "app/mainwindow/guide/main_dialog_guide_progress.h"

namespace {

// The action masks a guide sent back to its start forgets.
constexpr uint32_t kDeleteGuideLater = 116, kJoinGuideLater = 324, kSplitGuideLater = 263682,
                   kPlayGuideLater = 30, kMixGuideLater = 524356;

// Works out a guide's current step from the actions noted so far and the state of the open file.
// EvaluateGuide picks the guide id and function for an event code and builds an Eval, which
// bundles the host, bar and actions for that one pass. The functions keep no state of their own: a
// pass starts again from the top of its conditions, and progress lives in the noted actions, the
// bar's current step and its once flags. Forgetting an action therefore sends a guide back, and
// the order of the tests is the order of the steps.
class Eval
{
public:
    // Audio is sampled once, so all tests in a pass agree about it, while bar and acts are
    // references and show changes made during the pass.
    Eval(GuideProgressHost& host, int32_t guide)
        : h(host), bar(host.Bar()), acts(host.Actions()), guide(guide), audio(host.HasAudio())
    {
    }

    bool Done(uint32_t a) const { return acts.Done(a); }
    // Open audio is not enough: without action 1 noted, the guide still counts as not started.
    bool NotStarted() const { return !audio || !Done(1); }
    int32_t Current() const { return bar.CurrentStep(); }
    void Step(uint32_t s) { bar.SetStep(s); }
    void Mark(uint32_t s) { bar.MarkStep(s); }
    void Hint(int32_t s) { h.Hint(guide, s); }
    void HintStep(uint32_t s)
    {
        Hint(int32_t(s));
        Step(s);
    }
    void StepHint(uint32_t s)
    {
        Step(s);
        Hint(int32_t(s));
    }
    void Finish() { bar.FinishSteps(); }
    void FinishAndEnd()
    {
        Finish();
        h.EndGuide();
    }
    void Forget(uint32_t a) { acts.Forget(a); }
    // A file is open though the guide never saw it opened: note it, only
    // while the guide runs.
    void NoteOpened()
    {
        // The caller has already taken its branch for a missing action 1, so noting it here
        // matters to later passes, not to the rest of this one.
        if (bar.guideRunning)
            h.NoteAction(1);
    }

    GuideProgressHost& h;
    LAssistantBar& bar;
    LAssistantBarActions& acts;
    int32_t guide;
    bool audio;
};

void Tags(Eval& e)
{
    // Action 64 is tested before NotStarted, so a completed guide finishes even if the file has
    // been closed since. With 1 done the step is 12211, with 131072 added it is 12003, and 64
    // finishes.
    if (e.Done(64))
        e.Finish();
    else if (e.NotStarted()) {
        e.Step(12001);
        e.acts.ForgetAll();
    } else if (!e.Done(131072)) {
        e.Step(12211);
        e.Mark(12212);
    } else
        e.Step(12003);
}

void RingTone(Eval& e)
{
    if (e.NotStarted()) {
        e.Step(12001);
        // A selection, or action 32768 already done, passes over 12151. If 32768 comes before 2,
        // the guide shows 12002 and then finishes without ever showing 12152.
        e.acts.ForgetAll();
    } else if (e.h.HasFileWindow() && !e.h.HasSelection() && !e.Done(32768))
        e.Step(12151);
    else if (!e.Done(2))
        e.Step(12002);
    else if (!e.Done(32768))
        e.Step(12152);
    else
        e.Finish();
}

void Speed(Eval& e)
{
    if (e.Done(64))
        e.Finish();
    else if (e.NotStarted()) {
        e.Step(12001);
        e.acts.ForgetAll();
    } else if (!e.Done(65536)) {
        // One step is set and the other two rows are marked as part of it; action 65536 completes
        // all three together.
        e.Step(12191);
        e.Mark(12192);
        e.Mark(12193);
    } else
        e.Step(12003);
}

void Fade(Eval& e)
{
    if (e.Done(64))
        e.Finish();
    else if (e.NotStarted()) {
        e.Step(12001);
        // The selection matters only until 16384 is done; losing it afterwards does not send the
        // guide back to 12181.
        e.acts.ForgetAll();
    } else if (e.h.HasFileWindow() && !e.h.HasSelection() && !e.Done(16384))
        e.Step(12181);
    else if (!e.Done(16384))
        e.Step(12182);
    else if (!e.Done(2))
        e.Step(12002);
    else if (!e.Done(64))
        e.Step(12003);
    else
        e.Finish();
}

void CopyPaste(Eval& e)
{
    // Going back to 12001 forgets nothing here, so once a file is open again the guide resumes at
    // the first action still missing.
    if (e.NotStarted())
        e.Step(12001);
    else if (!e.Done(16))
        e.Step(12141);
    else if (!e.Done(2048)) {
        e.Step(12006);
        e.Forget(12142);
    } else if (!e.Done(512))
        e.Step(12142);
    else if (!e.Done(4096))
        e.Step(12007);
    else if (!e.Done(2))
        e.Step(12002);
    else if (!e.Done(64))
        e.Step(12003);
    else
        e.Finish();
}

void Equalizer(Eval& e)
{
    if (e.NotStarted())
        e.Step(12001);
    else if (!e.Done(8192)) {
        // Four rows belong to one stage, and action 8192 completes them together.
        e.Step(12201);
        e.Mark(12202);
        e.Mark(12203);
        e.Mark(12204);
    } else if (!e.Done(2))
        e.Step(12002);
    else if (!e.Done(64))
        e.Step(12003);
    else
        e.Finish();
}

void Split(Eval& e)
{
    if (e.Done(262144))
        e.FinishAndEnd();
    else if (!e.Done(1)) {
        if (!e.audio) {
            e.Hint(12001);
            e.Step(12001);
            e.acts.ForgetMask(kSplitGuideLater);
        } else {
            // With audio open the mask is not applied, so a 512 done earlier still counts on the
            // next pass.
            e.NoteOpened();
            e.HintStep(12005);
        }
    } else if (!e.Done(512))
        e.HintStep(12005);
    else if (!e.Done(1024)) {
        e.Step(12121);
        e.Mark(12122);
        e.Hint(12121);
    } else if (!e.Done(4))
        e.HintStep(12002);
    else {
        e.Step(12004);
        e.h.RefreshTips();
        e.Hint(12004);
    }
}

void OpenAndSave(Eval& e)
{
    if (e.NotStarted())
        e.Step(12001);
    else if (!e.Done(64))
        e.Step(12003);
    else
        e.Finish();
}

void Join(Eval& e)
{
    if (e.Done(64))
        e.FinishAndEnd();
    else if (!e.Done(1)) {
        // Forgotten with or without audio, unlike in Split: 324 is 256 + 64 + 4, so an earlier 256
        // cannot carry the guide past 12111.
        e.acts.ForgetMask(kJoinGuideLater);
        if (!e.audio)
            e.StepHint(12001);
        else {
            e.NoteOpened();
            e.Step(12111);
            e.Mark(12112);
            e.Hint(12111);
        }
    } else if (!e.Done(256)) {
        e.Step(12111);
        e.Mark(12112);
        e.Hint(12111);
    } else if (!e.Done(4))
        e.StepHint(12002);
    else {
        e.Step(12003);
        e.h.RefreshTips();
        e.Hint(12003);
    }
}

void Delete(Eval& e)
{
    if (e.Done(64))
        e.FinishAndEnd();
    else if (!e.Done(1)) {
        // 116 is 64 + 32 + 16 + 4, the later actions this guide tests, so a fresh start has to
        // earn each of them again.
        e.acts.ForgetMask(kDeleteGuideLater);
        if (!e.audio)
            e.StepHint(12001);
        else {
            e.NoteOpened();
            e.StepHint(12102);
        }
    } else if (!e.Done(16) || !e.Done(32)) {
        if (!e.h.HasFileWindow())
            return;
        if (e.h.HasSelection()) {
            e.Step(12103);
            // A 4 done before the deletion must not count, or the guide would jump over 12002 once
            // 16 and 32 are done.
            e.Forget(4);
            e.Hint(12103);
        } else {
            // The selection is gone before 32 was done, so 16 is taken back and the guide returns
            // to 12102.
            if (e.Done(16))
                e.Forget(16);
            e.StepHint(12102);
        }
    } else if (!e.Done(4)) {
        e.Step(12002);
        e.Forget(64);
        e.Hint(12002);
    } else {
        e.Step(12003);
        e.h.RefreshTips();
        e.Hint(12003);
    }
}

void Record(Eval& e)
{
    if (e.Done(64)) {
        e.Finish();
        return;
    }
    if (!e.Done(128)) {
        // Checking the current step keeps the hint from being shown again on every pass while 128
        // is missing.
        if (!e.bar.OnceFlag(1) && e.Current() != 12171)
            e.StepHint(12171);
        return;
    }
    // A 2 done while 12174 is current is dropped, so that it cannot stand in for the one awaited
    // at 12002.
    if (e.Current() == 12174 && e.Done(2))
        e.Forget(2);
    if (!e.Done(4)) {
        // 12173 and 12174 are set together below, so either one being current means the guide is
        // waiting for 4.
        if (e.Current() == 12173 || e.Current() == 12174)
            return;
        if (e.Current() == 12171) {
            e.bar.SetStep(12173);
            e.bar.SetStep(12174, false);
            e.Mark(12172);
            e.Hint(12173);
            e.Hint(12174);
            return;
        }
    }
    if (!e.Done(2)) {
        // Runs once on entering 12002 and forgets the 4 that led here. From then on both 2 and 4
        // must be noted, in either order: with only 2 done the guide waits at the test below, and
        // with both it goes on to 12003.
        if (e.Current() != 12002) {
            e.Step(12002);
            e.Forget(64);
            e.Hint(12002);
            e.Forget(4);
        }
        return;
    }
    if (!e.Done(4) && e.Current() == 12002)
        return;
    if (!e.Done(64)) {
        if (e.Current() != 12003 && !e.bar.OnceFlag(4)) {
            e.Step(12003);
            e.h.RefreshTips();
            e.Hint(12003);
        }
        return;
    }
    e.Finish();
}

void Play(Eval& e, bool force)
{
    // While this flag is set the guide ignores its events; a restart clears it.
    if (e.bar.OnceFlag(0))
        return;
    if (e.audio && e.acts.Actions().empty())
        e.h.NoteAction(1);
    if (e.Done(16)) {
        // Action 16 ends the guide only from its last step, 12133. Done at any other step it is
        // forgotten, the rows are finished, and the pass goes on to choose the step anew.
        if (e.Current() == 12133) {
            e.FinishAndEnd();
            return;
        }
        e.Forget(16);
        e.Finish();
    }
    // Without force a step already current is neither set nor hinted again.
    auto show = [&](uint32_t s) {
        if (force || e.Current() != int32_t(s))
            e.HintStep(s);
    };
    if (!e.Done(1)) {
        // Already at an opening step: leaving here keeps the later actions from being forgotten on
        // each unforced pass.
        if (!force && (e.Current() == 12130 || e.Current() == 12001))
            return;
        // 30 is 16 + 8 + 4 + 2, everything this guide tests after action 1.
        e.acts.ForgetMask(kPlayGuideLater);
        if (!e.audio) {
            e.Hint(12001);
            e.Step(12001);
        } else
            e.Step(12130);
    } else if (e.audio && !e.Done(2))
        show(12130);
    else if (!e.Done(4))
        show(12131);
    else if (!e.Done(8)) {
        if (force || e.Current() != 12132) {
            e.HintStep(12132);
            e.Forget(16);
        }
    } else if (!e.Done(16))
        show(12133);
    else
        e.Finish();
}

void Mix(Eval& e)
{
    if (e.Done(64))
        e.FinishAndEnd();
    else if (!e.Done(1)) {
        // 524356 is 524288 + 64 + 4, so the guide's own step, 12002 and the final action must all
        // be done again.
        e.acts.ForgetMask(kMixGuideLater);
        if (!e.audio)
            e.HintStep(12001);
        else {
            e.NoteOpened();
            e.StepHint(12221);
        }
    } else if (!e.Done(524288)) {
        if (!e.bar.OnceFlag(5))
            e.StepHint(12221);
    } else if (!e.Done(4)) {
        e.Step(12002);
        e.Forget(64);
        e.Hint(12002);
    } else if (!e.bar.OnceFlag(4)) {
        // Once flag 4 is set, the step, the relayout and the hint are not repeated while the guide
        // waits for 64.
        e.Step(12003);
        e.h.RelayoutBar();
        e.Hint(12003);
    }
}

// The opening of the last five guides: back to the start without audio,
// the first step of their own once a file is open.
bool OpenFirst(Eval& e, uint32_t first)
{
    // True means the step has been decided and the caller must stop; false means action 1 is done
    // and the caller's own conditions apply.
    if (e.Done(1))
        return false;
    if (!e.audio) {
        e.HintStep(12001);
        e.acts.ForgetAll();
    } else {
        e.NoteOpened();
        e.HintStep(first);
    }
    return true;
}

void ReduceVocals(Eval& e)
{
    // Either 64 or 262144 finishes this guide: 64 at once from any step, 262144 only after 1048576
    // and 4.
    if (e.Done(64))
        e.Finish();
    else if (OpenFirst(e, 12231))
        return;
    else if (!e.Done(1048576))
        e.HintStep(12231);
    else if (!e.Done(4))
        e.HintStep(12002);
    else if (!e.Done(262144)) {
        e.Step(12004);
        e.h.RefreshTips();
        e.Hint(12004);
    } else
        e.Finish();
}

void NoiseRemoval(Eval& e)
{
    if (OpenFirst(e, 12241))
        return;
    if (!e.Done(2097152))
        e.HintStep(12241);
    else if (!e.Done(12244)) {
        // 12242 and 12243 form one stage that ends with action 12244, a number that has no row set
        // or marked here.
        e.Step(12242);
        e.Mark(12243);
        e.Hint(12242);
    } else
        e.Finish();
}

void EffectChain(Eval& e)
{
    if (OpenFirst(e, 12251))
        return;
    if (!e.Done(12251))
        e.HintStep(12251);
    else if (!e.Done(12253)) {
        // Row 12254 is marked with both 12253 and 12255, so it stays part of the stage when the
        // step moves from one to the other.
        e.Hint(12253);
        e.Step(12253);
        e.Mark(12254);
    } else if (!e.Done(12255)) {
        e.Hint(12255);
        e.Step(12255);
        e.Mark(12254);
    } else if (!e.Done(12256)) {
        e.Hint(12256);
        e.Step(12256);
        e.Mark(12258);
    } else
        e.Finish();
}

void Trim(Eval& e)
{
    if (e.Done(12264))
        e.FinishAndEnd();
    else if (!e.Done(1)) {
        // The later actions are forgotten one by one rather than through a combined mask as in
        // Join or Delete.
        e.Forget(512);
        e.Forget(12262);
        e.Forget(12264);
        if (!e.audio)
            e.StepHint(12001);
        else {
            e.NoteOpened();
            e.Forget(512);
            e.StepHint(12261);
        }
    } else if (!e.Done(512))
        e.StepHint(12261);
    else if (!e.Done(12262))
        e.StepHint(12262);
    else
        e.StepHint(12264);
}

void ReduceReverb(Eval& e)
{
    if (OpenFirst(e, 12271))
        return;
    if (!e.Done(12271))
        e.HintStep(12271);
    else if (!e.Done(12274)) {
        // The hint goes to the last of the three rows, not to the step being set, because 12274 is
        // the action that completes the stage.
        e.Hint(12274);
        e.Step(12272);
        e.Mark(12273);
        e.Mark(12274);
    } else
        e.Finish();
}

} // namespace

bool EvaluateGuide(GuideProgressHost& host, int32_t code, int64_t p1)
{
    // Indexed by code - 413: event 422 gives entry 9, guide 12101. The 0 fills the place of the
    // restart event, 426, and keeps the later guides aligned. A new event needs its entry here, a
    // case below and a wider range check.
    static constexpr int32_t kGuides[] = {12210, 12150, 12190, 12180, 12140, 12200, 12120,
                                          12160, 12110, 12101, 12170, 12130, 12220, 0,
                                          12230, 12240, 12250, 12260, 12270};
    // Must come before the table lookup, since a code outside 413-431 would index past its ends.
    if (code < 413 || code > 431 || code == kGuideRestartEvent)
        return false;
    Eval e(host, kGuides[code - 413]);
    switch (code) {
    case 413:
        Tags(e);
        break;
    case 414:
        RingTone(e);
        break;
    case 415:
        Speed(e);
        break;
    case 416:
        Fade(e);
        break;
    case 417:
        CopyPaste(e);
        break;
    case 418:
        Equalizer(e);
        break;
    case 419:
        Split(e);
        break;
    case 420:
        OpenAndSave(e);
        break;
    case 421:
        Join(e);
        break;
    case 422:
        Delete(e);
        break;
    case 423:
        Record(e);
        break;
    case 424:
        // Play alone takes p1; the other guides ignore it.
        Play(e, p1 != 0);
        break;
    case 425:
        Mix(e);
        break;
    case 427:
        ReduceVocals(e);
        break;
    case 428:
        NoiseRemoval(e);
        break;
    case 429:
        EffectChain(e);
        break;
    case 430:
        Trim(e);
        break;
    case 431:
        ReduceReverb(e);
        break;
    }
    return true;
}
