/*
 * Holds the assistant's guides as constant tables and turns one of them into the task that the
 * assistant bar shows. A guide id leads through FindGuide to a row of kGuideTable, and from there
 * to a step list that BuildAssistantTask copies up to its zero-id row. ShowGuideInBar hands the
 * task to the bar, while the two counting functions record the use in the settings and the usage
 * counters. The offer tests at the end share gOffers, which keeps each answer from the first call
 * until ResetGuideOffersForTesting clears it.
 */
#include "editor/commands/menus/assistant_guides.h"

#include "core/settings/feature_flags.h"
#include "core/settings/install_theme.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"

#include <cstdio>

namespace {

// {instruction, second text, action caption, "Show Me" caption, title, id,
// flag bytes}; the first byte marks a step with an action button, the second
// one with "Show Me".
const LGuideStepEntry kSteps12270[] = {
    {"Open the audio file you want to work on: click Open File... and choose it.", "", "Open File...", "",
     "Open Your Audio File", 12001, 1, 0},
    {"Open the Reduce Reverb tool from the Effects tab.", "", "", "Show Me", "Open Reduce Reverb Tool", 12271,
     0, 1},
    {"Set how strongly the reverb is reduced.", "", "", "Show Me", "Adjust the Settings", 12272, 0, 1},
    {"Press Preview to hear the result before you apply it.", "", "", "Show Me", "Preview the Result", 12273,
     0, 1},
    {"Click Apply to change the audio.", "", "", "Show Me", "Apply Changes", 12274, 0, 1},
    {"", "", "", "", "", 0, 0, 0},
};
// Selecting and trimming alternate: 12261 and 12263 mark the range that 12262 and 12264 then
// remove, so these four rows must keep their order. The last row ends the list by its id 0;
// without it BuildAssistantTask would read past the array.
const LGuideStepEntry kSteps12260[] = {
    {"Open the audio file you want to work on: click Open File... and choose it.", "", "Open File...", "",
     "Open a File", 12001, 1, 0},
    {"Click and drag from the start of the file to where the audio should begin.", "", "", "Show Me",
     "Select the Start Trim Point", 12261, 0, 1},
    {"Use Trim Start to remove the audio before that point.", "", "", "Show Me", "Use Trim Start", 12262, 0,
     1},
    {"Click and drag from where the audio should end to the end of the file.", "", "", "Show Me",
     "Select the End Trim Point", 12263, 0, 1},
    {"Use Trim End to remove the audio after that point.", "", "", "Show Me", "Use Trim End", 12264, 0, 1},
    {"", "", "", "", "", 0, 0, 0},
};
// Step ids need not be consecutive: 12252 and 12257 do not occur here. The steps appear in row
// order, as nothing sorts them by id.
const LGuideStepEntry kSteps12250[] = {
    {"Open the audio file you want to work on: click Open File... and choose it.", "", "Open File...", "",
     "Open a File", 12001, 1, 0},
    {"Open the Effect Chain dialog from the Effects tab.", "", "", "Show Me", "Open the Effect Chain Dialog",
     12251, 0, 1},
    {"Add the effects you want to apply, in the order they should run.", "", "", "Show Me", "Add Effects",
     12253, 0, 1},
    {"Select an effect in the chain and adjust its settings.", "", "", "Show Me", "Adjust Effect Settings",
     12254, 0, 1},
    {"Press Preview to hear the chain on your audio.", "", "", "Show Me", "Preview the Effects", 12255, 0, 1},
    {"Click Apply to process the audio with the chain.", "", "", "Show Me", "Apply the Effects", 12256, 0, 1},
    {"Close the Effect Chain dialog when you are done.", "", "", "Show Me", "Close the Effect Chain Dialog",
     12258, 0, 1},
    {"", "", "", "", "", 0, 0, 0},
};
// A button's caption and its flag byte are separate fields that have to agree in the row:
// BuildAssistantTask copies both and does not check one against the other.
const LGuideStepEntry kSteps12240[] = {
    {"Open the audio file you want to work on: click Open File... and choose it.", "", "Open File...", "",
     "Open a File", 12001, 1, 0},
    {"Open the Noise Removal Wizard from the Effects tab.", "", "", "Show Me",
     "Open the Noise Removal Wizard", 12241, 0, 1},
    {"Choose the kind of noise you want to remove.", "", "", "Show Me", "Select the Noise Type", 12242, 0, 1},
    {"Preview the cleaned audio, then apply it.", "", "", "Show Me", "Preview and Apply", 12243, 0, 1},
    {"", "", "", "", "", 0, 0, 0},
};
// 12001 and 12003 are shared with other guides, so a step id alone does not tell which guide is
// running; the task's guideId does.
const LGuideStepEntry kSteps12210[] = {
    {"Open the audio file you want to work on: click Open File... and choose it.", "", "Open File...", "",
     "Open a File", 12001, 1, 0},
    {"Open the Edit Tags dialog from the File tab.", "", "", "Show Me", "Edit Tags Dialog", 12211, 0, 1},
    {"Type the title, artist and other details, then click Apply.", "", "", "Show Me", "Edit and Apply",
     12212, 0, 1},
    {"Save your work as a new file: click Save As..., choose a name and a format.", "", "Save As...", "",
     "Save as a New File", 12003, 1, 0},
    {"", "", "", "", "", 0, 0, 0},
};
// The listening step 12002 comes before the last step here, since the selection is checked before
// the ring tone is made from it. Both its bytes are 0, which makes it a candidate for the third
// flag in BuildAssistantTask.
const LGuideStepEntry kSteps12150[] = {
    {"Open the audio file you want to work on: click Open File... and choose it.", "", "Open File...", "",
     "Open a File", 12001, 1, 0},
    {"Select the part of the song you want as your ring tone by clicking and dragging on the waveform.", "",
     "", "Show Me", "Select a Region", 12151, 0, 1},
    {"Press Play and listen to the result. If you do not like it, use Undo and try again.", "", "", "",
     "Check Your Selection", 12002, 0, 0},
    {"Click Ringtone on the Tools tab to make the ring tone from your selection.", "", "", "Show Me",
     "Create Your Ringtone", 12152, 0, 1},
    {"", "", "", "", "", 0, 0, 0},
};
// No step of this list has both bytes 0, so the third flag stays 0 for the whole guide, whether
// the tip feature is on or not.
const LGuideStepEntry kSteps12190[] = {
    {"Open the audio file you want to work on: click Open File... and choose it.", "", "Open File...", "",
     "Open a File", 12001, 1, 0},
    {"Open the Speed dialog from the Effects tab.", "", "", "Show Me", "Open the Speed Dialog", 12191, 0, 1},
    {"Set how much faster or slower the audio should play.", "", "", "Show Me", "Set the Speed", 12192, 0, 1},
    {"Preview the new speed, then click Apply.", "", "", "Show Me", "Preview and Apply", 12193, 0, 1},
    {"Save your work as a new file: click Save As..., choose a name and a format.", "", "Save As...", "",
     "Save as a New File", 12003, 1, 0},
    {"", "", "", "", "", 0, 0, 0},
};
// Listening stands between the fade and the save, so that an unwanted fade can be undone before it
// is written to a new file.
const LGuideStepEntry kSteps12180[] = {
    {"Open the audio file you want to work on: click Open File... and choose it.", "", "Open File...", "",
     "Open a File", 12001, 1, 0},
    {"Select the part of the audio to fade by clicking and dragging on the waveform.", "", "", "Show Me",
     "Select a Region", 12181, 0, 1},
    {"Click Fade In or Fade Out on the Effects tab.", "", "", "Show Me", "Apply the Fade", 12182, 0, 1},
    {"Press Play and listen to the result. If you do not like it, use Undo and try again.", "", "", "",
     "Test Your Work", 12002, 0, 0},
    {"Save your work as a new file: click Save As..., choose a name and a format.", "", "Save As...", "",
     "Save as a New File", 12003, 1, 0},
    {"", "", "", "", "", 0, 0, 0},
};
// Copy and Paste have ids outside the guide's own range, 12006 and 12007, while the two steps in
// the waveform are 12141 and 12142.
const LGuideStepEntry kSteps12140[] = {
    {"Open the audio file you want to work on: click Open File... and choose it.", "", "Open File...", "",
     "Open a File", 12001, 1, 0},
    {"Select the region you want to copy by clicking and dragging on the waveform.", "", "", "Show Me",
     "Select a Region", 12141, 0, 1},
    {"Copy the selected region with Copy on the Edit tab.", "", "", "Show Me", "Copy the Region", 12006, 0,
     1},
    {"Click in the waveform where the audio should be pasted.", "", "", "Show Me", "Select a Paste Point",
     12142, 0, 1},
    {"Paste the copied audio at the cursor with Paste on the Edit tab.", "", "", "Show Me", "Paste the Audio",
     12007, 0, 1},
    {"Press Play and listen to the result. If you do not like it, use Undo and try again.", "", "", "",
     "Test Your Work", 12002, 0, 0},
    {"Save your work as a new file: click Save As..., choose a name and a format.", "", "Save As...", "",
     "Save as a New File", 12003, 1, 0},
    {"", "", "", "", "", 0, 0, 0},
};
// With the tip feature on, step 12002 comes out with the flags 0, 0, 1, 1; the other steps here
// have a button and keep 0 in the third place.
const LGuideStepEntry kSteps12200[] = {
    {"Open the audio file you want to work on: click Open File... and choose it.", "", "Open File...", "",
     "Open a File", 12001, 1, 0},
    {"Open the Equalizer from the Effects tab.", "", "", "Show Me", "Open the Equalizer", 12201, 0, 1},
    {"Choose the kind of equalizer: visual, graphic or parametric.", "", "", "Show Me",
     "Choose Equalizer Type", 12202, 0, 1},
    {"Change the levels of the bands and preview the result.", "", "", "Show Me", "Change and Preview", 12203,
     0, 1},
    {"Click Apply to equalize the audio.", "", "", "Show Me", "Apply the Changes", 12204, 0, 1},
    {"Press Play and listen to the result. If you do not like it, use Undo and try again.", "", "", "",
     "Test Your Work", 12002, 0, 0},
    {"Save your work as a new file: click Save As..., choose a name and a format.", "", "Save As...", "",
     "Save as a New File", 12003, 1, 0},
    {"", "", "", "", "", 0, 0, 0},
};
// Splitting leaves several files, so the list ends with Save All (12004) in place of Save As
// (12003). Two steps have no button, 12122 and 12002, and both can get the tip flag.
const LGuideStepEntry kSteps12120[] = {
    {"Open the audio file you want to work on: click Open File... and choose it.", "", "Open File...", "",
     "Open a File", 12001, 1, 0},
    {"Click in the waveform where you want the file to be split.", "", "", "Show Me", "Select a Split Point",
     12005, 0, 1},
    {"Click Split on the Edit tab to split the file at the cursor.", "", "", "Show Me", "Split the File",
     12121, 0, 1},
    {"Select further split points and split again until every part is a file of its own.", "", "", "",
     "Repeat as Necessary", 12122, 0, 0},
    {"Press Play and listen to the result. If you do not like it, use Undo and try again.", "", "", "",
     "Test Your Work", 12002, 0, 0},
    {"Save all the files you made: use Save All on the File tab.", "", "", "Show Me", "Save All Your Files",
     12004, 0, 1},
    {"", "", "", "", "", 0, 0, 0},
};
// Converting is a save in another format, so two shared steps are enough. Step 12003 has a title
// of its own here, which shows that the texts belong to the row and not to the id.
const LGuideStepEntry kSteps12160[] = {
    {"Open the audio file you want to work on: click Open File... and choose it.", "", "Open File...", "",
     "Open a File", 12001, 1, 0},
    {"Save your work as a new file: click Save As..., choose a name and a format.", "", "Save As...", "",
     "Save to A New Format", 12003, 1, 0},
    {"", "", "", "", "", 0, 0, 0},
};
// The second file goes in at the cursor, so the cursor's place decides where the joined audio
// lands.
const LGuideStepEntry kSteps12110[] = {
    {"Open the audio file you want to work on: click Open File... and choose it.", "", "Open File...", "",
     "Choose First File", 12001, 1, 0},
    {"Click Insert to insert another file at the cursor.", "", "Insert", "", "Insert", 12111, 1, 0},
    {"Choose the second file to join to the first.", "", "", "Show Me", "Choose Second File", 12112, 0, 1},
    {"Press Play and listen to the result. If you do not like it, use Undo and try again.", "", "", "",
     "Test Your Work", 12002, 0, 0},
    {"Save your work as a new file: click Save As..., choose a name and a format.", "", "Save As...", "",
     "Save as a New File", 12003, 1, 0},
    {"", "", "", "", "", 0, 0, 0},
};
// The guide's own id is 12101, where the other guides have multiples of ten; its own steps
// therefore start at 12102, and CountAssistantRun counts it as "assist101".
const LGuideStepEntry kSteps12101[] = {
    {"Open the audio file you want to work on: click Open File... and choose it.", "", "Open File...", "",
     "Open a File", 12001, 1, 0},
    {"Select the section of audio you want to remove by clicking and dragging your mouse on the audio "
     "waveform.",
     "", "", "Show Me", "Make a Selection", 12102, 0, 1},
    {"Click Delete Audio to remove the selected section.", "", "Delete Audio", "", "Delete the Selection",
     12103, 1, 0},
    {"Press Play and listen to the result. If you do not like it, use Undo and try again.", "", "", "",
     "Test Your Work", 12002, 0, 0},
    {"Save your work as a new file: click Save As..., choose a name and a format.", "", "Save As...", "",
     "Save as a New File", 12003, 1, 0},
    {"", "", "", "", "", 0, 0, 0},
};
// The one list that does not start with 12001, as a recording needs no open file. Steps 12172,
// 12173 and 12002 have no button, so three of the six steps can get the tip flag.
const LGuideStepEntry kSteps12170[] = {
    {"Press the Record button to start recording.", "", "", "Show Me", "Press Record", 12171, 0, 1},
    {"Speak into your microphone.", "", "", "", "Start Speaking", 12172, 0, 0},
    {"Watch the level meter: the loudest parts should come close to the top without reaching it.", "", "", "",
     "Check Levels", 12173, 0, 0},
    {"To finish your recording press the Stop button.", "", "", "Show Me", "Stop Recording", 12174, 0, 1},
    {"Press Play and listen to the result. If you do not like it, use Undo and try again.", "", "", "",
     "Test Your Work", 12002, 0, 0},
    {"Save your work as a new file: click Save As..., choose a name and a format.", "", "Save As...", "",
     "Save as a New File", 12003, 1, 0},
    {"", "", "", "", "", 0, 0, 0},
};
// The second step has the same id as the guide itself, 12130. The two do not collide, because
// FindGuide searches kGuideTable and never the step lists.
const LGuideStepEntry kSteps12130[] = {
    {"Open the audio file you want to work on: click Open File... and choose it.", "", "Open File...", "",
     "Open a File", 12001, 1, 0},
    {"Click Start Playing to hear your file.", "", "Start Playing", "", "Play Your File", 12130, 1, 0},
    {"Press the Stop button to stop playing.", "", "", "Show Me", "Stop Playing", 12131, 0, 1},
    {"Press Go to Start to move the cursor back to the beginning.", "", "", "Show Me", "Return to the Start",
     12132, 0, 1},
    {"Select a region by clicking and dragging on the waveform; Play then plays only the selection.", "", "",
     "Show Me", "Select a Region", 12133, 0, 1},
    {"", "", "", "", "", 0, 0, 0},
};
// Two rows carry the id 12221, so a step id is not unique even within one guide; the place in the
// list tells the two apart.
const LGuideStepEntry kSteps12220[] = {
    {"Open the audio file you want to work on: click Open File... and choose it.", "", "Open File...", "",
     "Open a File", 12001, 1, 0},
    {"Click Mix File and choose the file to mix into the current one.", "", "", "Show Me", "Select a File",
     12221, 0, 1},
    {"Set the levels of the two files and click OK to mix them.", "", "", "Show Me", "Adjust Mix Settings",
     12221, 0, 1},
    {"Press Play and listen to the result. If you do not like it, use Undo and try again.", "", "", "",
     "Test Your Work", 12002, 0, 0},
    {"Save your work as a new file: click Save As..., choose a name and a format.", "", "Save As...", "",
     "Save as a New File", 12003, 1, 0},
    {"", "", "", "", "", 0, 0, 0},
};
// This list ends with 12004, as the split guide does, and guide 12130 ends with a step of its own:
// code that looks for the end of a guide must count the steps and not wait for 12003.
const LGuideStepEntry kSteps12230[] = {
    {"Open the audio file you want to work on: click Open File... and choose it.", "", "Open File...", "",
     "Open a File", 12001, 1, 0},
    {"Click Reduce Vocals on the Effects tab and apply it to the file.", "", "", "Show Me", "Reduce Voice",
     12231, 0, 1},
    {"Press Play and listen to the result. If you do not like it, use Undo and try again.", "", "", "",
     "Test Your Work", 12002, 0, 0},
    {"Save all the files you made: use Save All on the File tab.", "", "", "Show Me", "Save All Your Files",
     12004, 0, 1},
    {"", "", "", "", "", 0, 0, 0},
};

} // namespace

// FindGuide goes by id, so the row order is free and the reference numbers need not follow it.
// Change kGuideCount together with the rows: one row too few still compiles and leaves a zeroed
// row at the end, which FindGuide(0) would return and whose null steps BuildAssistantTask would
// then follow.
const LGuideEntry kGuideTable[kGuideCount] = {
    {12270, "AstDerev", "Remove reverb on the loaded audio file", "Reduce Reverb", kSteps12270, 431},
    {12260, "AstTrmSE", "Auto Trim Start and End", "Trim Start and End", kSteps12260, 430},
    {12250, "AstEffChn", "Effect Chain", "Chain multiple effects together", kSteps12250, 429},
    {12240, "AstRmNse", "Remove background noise", "Remove noise", kSteps12240, 428},
    {12210, "AstTag", "Add or edit tag information on an audio file", "Edit File Metadata", kSteps12210, 413},
    {12150, "AstRTone", "Create a ring tone for your mobile phone", "Create a Ringtone", kSteps12150, 414},
    {12190, "AstSpd", "Change the speed at which a file plays", "Change the Speed", kSteps12190, 415},
    {12180, "AstFade", "Add a fade in or a fade out to an audio file", "Add a Fade In/Out", kSteps12180, 416},
    {12140, "AstEdit", "Edit an audio file by copying, cutting and pasting audio", "Edit a File", kSteps12140,
     417},
    {12200, "AstEQ", "Equalize an audio file (eg. change the level of the bass and treble)",
     "Equalize a File", kSteps12200, 418},
    {12120, "AstSplt", "Split a file into 2 or more other files", "Split Files", kSteps12120, 419},
    {12160, "AstConv", "Convert an existing audio file into a different format", "Convert a File",
     kSteps12160, 420},
    {12110, "AstJoin", "Join one or more audio files together", "Join Files", kSteps12110, 421},
    {12101, "AstRem", "Remove a section of audio from a file", "Remove a Section", kSteps12101, 422},
    {12170, "AstRec", "Record audio from a microphone", "Make a Recording", kSteps12170, 423},
    {12130, "AstPlay", "Playback an audio file", "Play a File", kSteps12130, 424},
    {12220, "AstMix", "Mix another file to current file", "Mix a File", kSteps12220, 425},
    {12230, "AstRedVx", "Reduce vocals of an audio file", "Reduce Vocals", kSteps12230, 427},
};

namespace {

constexpr uint32_t kPlayGuide = 12130;

// Limits a text to 259 bytes without splitting a UTF-8 character, which would leave an invalid
// sequence at the end. Null gives an empty string.
std::string Cut(const char* text)
{
    std::string s = text ? text : "";
    if (s.size() > 259) {
        // s[n] is the first byte to be dropped. While it is a continuation byte (10xxxxxx), its
        // character began earlier, so n moves back to the lead byte and the whole character goes.
        // A two-byte character at 258 and 259 gives n = 258.
        size_t n = 259;
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
            --n;
        s.resize(n);
    }
    return s;
}

// The answer of one offer test. decided is kept apart from offered so that a "no" is remembered
// too; offered means nothing while decided is false.
struct OfferCache
{
    bool decided = false;
    bool offered = false;
};

// One slot for each offer test at the end of the file. The slot numbers used there must differ and
// stay within 0 to 4: two tests on one slot would both get the answer of whichever ran first.
OfferCache gOffers[5];

// theme and flag matter on the slot's first call alone. Later calls return the stored answer
// whatever they pass, so a change of the variant shows up after a reset and not before.
bool Offered(int slot, int theme, const char* flag)
{
    OfferCache& cache = gOffers[slot];
    if (!cache.decided) {
        cache.offered = IsThemeVariantOn(theme, flag);
        cache.decided = true;
    }
    return cache.offered;
}

} // namespace

// A linear search that returns a pointer into the constant table: it stays valid for the life of
// the process and the caller has nothing to free.
const LGuideEntry* FindGuide(uint32_t id)
{
    for (const LGuideEntry& guide : kGuideTable)
        if (guide.id == id)
            return &guide;
    return nullptr;
}

// Every text passes through Cut, so none in the task is longer than 259 bytes. The id is stored
// before the lookup, so the empty task for an unknown id still carries it.
LAssistantTask BuildAssistantTask(uint32_t id)
{
    LAssistantTask task;
    task.guideId = id;
    const LGuideEntry* guide = FindGuide(id);
    if (!guide)
        return task; // reference -1, no steps
    task.reference = int32_t(guide->reference);
    task.caption = Cut(guide->caption);
    task.shortTitle = Cut(guide->shortTitle);
    // Stops at the row with id 0 and does not copy it: guide 12160 has three rows and gives two
    // steps.
    for (const LGuideStepEntry* entry = guide->steps; entry->id != 0; ++entry) {
        LAssistantStep step;
        step.instruction = Cut(entry->instruction);
        step.actionCaption = Cut(entry->actionCaption);
        step.showMeCaption = Cut(entry->showMeCaption);
        step.title = Cut(entry->title);
        step.id = entry->id;
        step.flags[0] = entry->flag0;
        step.flags[1] = entry->flag1;
        // The feature is asked about just for a step without buttons; for flag bytes 1, 0 the test
        // ends at the first comparison and the flag is 0.
        step.flags[2] = entry->flag0 == 0 && entry->flag1 == 0 && IsAssistantTipFeatureOn() ? 1 : 0;
        step.flags[3] = 1;
        task.steps.push_back(step);
    }
    return task;
}

// The counter's name comes from the table, 12180 counting as "AstFade", whereas CountAssistantRun
// makes its name from the id.
void CountGuideUse(uint32_t id)
{
    if (const LGuideEntry* guide = FindGuide(id))
        IncrementUsageCounter(guide->usageCode);
}

bool GuideStopsTransport(uint32_t id)
{
    return id == kPlayGuide;
}

// The old panels are cleared before the new task is loaded, so that the steps of two guides do not
// mix. An unknown id goes the same way: the bar is shown with an empty task and an empty heading.
void ShowGuideInBar(LAssistantBar& bar, uint32_t id)
{
    const LAssistantTask task = BuildAssistantTask(id);
    bar.ClearPanels();
    bar.itemColours = MainWindowAssistantColours();
    bar.LoadTask(task);
    bar.SetHeading(task.caption);
    bar.shown = true;
    // Asks the table and not the task, so it is false for an unknown id even though the bar is
    // shown.
    bar.guideRunning = FindGuide(id) != nullptr;
}

// Keeps a running total in the settings and a separate usage counter for each guide. The total is
// read, raised by one and written back as text; a missing value counts as 0, so the first run
// writes "1".
void CountAssistantRun(uint32_t id)
{
    char text[32];
    snprintf(text, sizeof text, "%d", ReadSettingInt("Assistant", "AssistantRuns", 0) + 1);
    WriteSettingString(kSettingsCurrentUser, "Assistant", "AssistantRuns", text);
    // 12130 becomes "assist130". The id is not looked up, so the name depends on the number alone.
    // Six letters, at most 11 characters of number and the terminator fit easily into the 32
    // bytes.
    snprintf(text, sizeof text, "assist%d", int(id) - 12000);
    IncrementUsageCounter(text);
}

// Like the four tests after it, this one ties a fixed slot to a fixed theme and flag. A further
// test needs a slot number of its own and a longer gOffers.
bool IsReduceVocalsGuideOffered()
{
    return Offered(0, 22, "Vmgc");
}

bool IsSpeedGuideOffered()
{
    return Offered(1, 24, "Nypk");
}

bool IsEqualizeGuideOffered()
{
    return Offered(2, 1, "KHGb");
}

bool IsJoinGuideOffered()
{
    return Offered(3, 9, "K8vb");
}

bool IsRecordGuideOffered()
{
    return Offered(4, 7, "Bntg");
}

// Puts fresh entries in all slots, so that the next call of each test asks IsThemeVariantOn again.
void ResetGuideOffersForTesting()
{
    for (OfferCache& cache : gOffers)
        cache = OfferCache{};
}
