// The "Settings" column's text of every command a list may hold, from its
// block and from the stored values that stand in for a missing one.

#include "batch/command_descriptions.h"

#include "batch/command_table.h"
#include "tests/batch/batch_test_helper.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using batchtest::Command;
using batchtest::PutLE;
using batchtest::Set;

namespace {

using Block = std::vector<uint8_t>;

// The vector starts empty, so its length is exactly what PutLE writes, four bytes, low byte first.
Block U32(uint32_t v)
{
    Block b;
    PutLE<uint32_t>(&b, 0, v);
    return b;
}

// The zero fill supplies the terminator, since strlen leaves it out of the copy. The size must be
// larger than the path's length: "/tmp/in/a.wav" takes 13 of 260 bytes and a zero follows it.
Block Path(const char* path, size_t size)
{
    Block b(size, 0);
    memcpy(b.data(), path, strlen(path));
    return b;
}

// Three 64-bit times in milliseconds, 24 bytes in all, in the order start, end, cursor. A negative
// time is allowed and is shown with a leading minus.
Block SelectTime(int64_t start, int64_t end, int64_t cursor)
{
    Block b;
    PutLE<int64_t>(&b, 0, start);
    PutLE<int64_t>(&b, 8, end);
    PutLE<int64_t>(&b, 16, cursor);
    return b;
}

// One layout serves all the split commands, and the method at offset 0 decides which fields the
// text uses. Method 0 shows the level and the silence length. Methods 2 and 3 show either the
// number of parts or the length of a part, as byCount at offset 832 says. The block must be the
// full 872 bytes: the case with 871 zero bytes expects no text.
Block Split(int32_t method, int8_t level, int32_t silenceMs, bool byCount, uint32_t parts, int64_t partMs)
{
    Block b(872, 0);
    PutLE<int32_t>(&b, 0, method);
    PutLE<int64_t>(&b, 792, partMs);
    PutLE<uint32_t>(&b, 800, parts);
    PutLE<int32_t>(&b, 816, silenceMs);
    b[820] = uint8_t(level);
    b[832] = byCount ? 1 : 0;
    return b;
}

// The byte at offset 24 says whether the fade was given at all. While it is 0 the text is empty,
// whatever the lengths hold. The trim length at offset 16 is shown by 4051 and 4013 but not by
// 4006 and 4007.
Block Fade(uint64_t ms, uint64_t trimMs, bool given)
{
    Block b(32, 0);
    PutLE<uint64_t>(&b, 0, ms);
    PutLE<uint32_t>(&b, 8, 2);
    PutLE<uint64_t>(&b, 16, trimMs);
    b[24] = given ? 1 : 0;
    return b;
}

// The target is a fraction that the text shows as a whole percentage, rounded: 0.5 gives 50 and
// 0.985 gives 99. Methods 0 to 4 have names; any other value, such as 7 or -1, gives "Unknown
// method!".
Block Normalize(float target, int32_t method)
{
    Block b(16, 0);
    PutLE<float>(&b, 0, target);
    PutLE<int32_t>(&b, 4, method);
    return b;
}

// Eight bytes holding one double, the whole block of the speed and pitch commands.
Block F64(double v)
{
    Block b;
    PutLE<double>(&b, 0, v);
    return b;
}

// One command id, the block it carries and the exact text expected. An empty block stands for a
// command without settings data.
struct Case
{
    uint32_t id;
    Block block;
    const char* expected;
};

// Blocks with several fields are built first, at the byte offsets the descriptions read; the table
// then pairs them with ids. An id may appear more than once, to show how its text changes with the
// block.
std::vector<Case> WithBlocks()
{
    Block trim(64, 0);
    // The threshold is a signed byte, so -35 is stored as 221 and has to come back as -35 in the
    // text.
    trim[0] = uint8_t(int8_t(-35));
    trim[48] = 1;
    // These two lengths are milliseconds shown as seconds: 250 becomes 0.250 and 1500 becomes
    // 1.500. The double at offset 40 is not scaled, so 0.5 becomes 0.500.
    PutLE<int64_t>(&trim, 8, 250);
    PutLE<int64_t>(&trim, 16, 1500);
    PutLE<double>(&trim, 40, 0.5);

    // The gain is tried at two widths. The second block has only two bytes, and its -20 must keep
    // its sign, so two bytes are enough and they are read as a signed number.
    Block amplify;
    PutLE<int32_t>(&amplify, 0, 150);
    Block quiet;
    PutLE<int16_t>(&quiet, 0, -20);

    Block echo(8, 0);
    PutLE<uint32_t>(&echo, 0, 600);
    PutLE<int16_t>(&echo, 4, 40);
    Block reverb(12, 0);
    // The text names these in the other order: the second value, 35, is printed first as the time,
    // and the first value, 1200, follows as the level.
    PutLE<uint32_t>(&reverb, 0, 1200);
    PutLE<uint32_t>(&reverb, 4, 35);

    // The name needs the full 272 bytes; the same name in a block of 271 bytes expects an empty
    // text.
    Block plugin = Path("Reverb Plugin", 272);
    Block phaser(8, 0);
    PutLE<uint32_t>(&phaser, 0, 7);
    PutLE<uint32_t>(&phaser, 4, 90);
    Block flanger(24, 0);
    PutLE<int32_t>(&flanger, 0, 5);
    // The modulation is shown without decimals, so 2.6 must round to 3 and not be cut to 2.
    PutLE<double>(&flanger, 8, 2.6);
    PutLE<int32_t>(&flanger, 16, 70);
    PutLE<int32_t>(&flanger, 20, 60);
    Block vibrato(16, 0);
    PutLE<double>(&vibrato, 0, 10.0);
    PutLE<double>(&vibrato, 8, 0.19);
    Block tremolo(16, 0);
    PutLE<double>(&tremolo, 0, 5.0);
    PutLE<uint16_t>(&tremolo, 8, 50);
    Block doppler(16, 0);
    PutLE<double>(&doppler, 0, 100.0);
    // The horizontal and vertical positions differ here, 10 and 20, so that a swap of the two
    // offsets would show in the text. The byte at offset 12 is the "Envelope Change" answer.
    PutLE<uint16_t>(&doppler, 8, 10);
    PutLE<uint16_t>(&doppler, 10, 20);
    doppler[12] = 1;
    Block wah(16, 0);
    PutLE<uint16_t>(&wah, 0, 75);
    PutLE<uint16_t>(&wah, 2, 100);
    PutLE<uint16_t>(&wah, 4, 500);
    PutLE<double>(&wah, 8, 5.0);
    Block distortion(8, 0);
    PutLE<int32_t>(&distortion, 0, 50);
    PutLE<int32_t>(&distortion, 4, -20);
    Block voice(16, 0);
    // The pitch is a factor shown as a percentage: 1.25 gives 125.00 and 0.9 gives 90.00. The byte
    // at offset 8 turns "Preserve Formants" to Yes; voiceNo leaves it 0 for No.
    PutLE<double>(&voice, 0, 1.25);
    voice[8] = 1;
    Block voiceNo(16, 0);
    PutLE<double>(&voiceNo, 0, 0.9);
    Block clicks(8, 0);
    PutLE<uint32_t>(&clicks, 0, 0x132); // the low byte: 50
    PutLE<uint32_t>(&clicks, 4, 8);

    // Texts shared by many rows. The first is for commands that act on the range of an earlier
    // "Select Specified Time"; the second is for commands whose settings are not spelled out in
    // the list.
    const char* kSelection = "Adjust selection in previous 'Select Specified Time' command";
    const char* kClick = "Click on Settings to view or change.";
    // Times are rounded to hundredths and split into hours, minutes and seconds. 3723456 ms is 1
    // h, 2 min and 3.456 s, so it reads 1:02:03.46, and a cursor at 5 ms reads 0:00:00.01.
    // Adjacent string pieces are joined by the compiler, so the split messages are single texts.
    return {
        {1015, U32(48000), "Convert Sample Rate = 48000"},
        {2010, U32(0), kSelection},
        {2017, U32(3), kSelection},
        {2025, {}, kSelection},
        {2018, U32(0), "Adjust Start Time in previous 'Select Specified Time' command"},
        {2019, U32(0), "Adjust End Time in previous 'Select Specified Time' command"},
        {2014, SelectTime(1500, 62345, 0),
         "Start Time: 0:00:01.50, End Time: 0:01:02.35, Cursor Position: 0:00:00.00"},
        {2014, SelectTime(3723456, -1500, 5),
         "Start Time: 1:02:03.46, End Time: -0:00:01.50, Cursor Position: 0:00:00.01"},
        {2016, U32(3), "Repeat Number of Times: 3"},
        {2020, {}, "Auto Trim Threshold: -20"},
        {2055, {}, "Auto Trim Threshold: -20"},
        {2056, U32(5), "Auto Trim Threshold: -20"},
        {2022, Split(0, -128, 500, false, 0, 0), "Silence Level Threshold:  --dB, Silence duration:  500ms"},
        {2022, Split(0, -40, 1200, false, 0, 0),
         "Silence Level Threshold:  -40dB, Silence duration:  1200ms"},
        {2023, Split(1, 0, 0, false, 0, 0), kClick},
        {2050, Split(2, 0, 0, true, 4, 0), "Split Quantity:  4"},
        {2050, Split(2, 0, 0, false, 4, 90500), "Split Duration:  0:01:30.500"},
        {2052, Split(3, 0, 0, true, 7, 0), "Split Rough Quantity:  7"},
        {2052, Split(3, 0, 0, false, 7, 3600000), "Split Rough Interval:  1:00:00.000"},
        {2052, Split(9, 0, 0, true, 7, 0), ""},
        {2022, Block(871, 0), ""},
        {2027, U32(2500), "Silence Time (ms) = 2500"},
        {2029, U32(2500), "Silence Time (ms) = 2500"},
        {2028, U32(2500),
         "Silence Time (ms) = 2500. Adjust Cursor Position in previous 'Select Specified Time' command."},
        {2030, Path("/tmp/in/a.wav", 260), "File to be inserted at start /tmp/in/a.wav"},
        {2031, Path("/tmp/in/a.wav", 260),
         "File to be inserted at cursor /tmp/in/a.wav. Adjust Cursor Position in previous 'Select Specified "
         "Time' "
         "command."},
        {2032, Path("/tmp/in/a.wav", 260), "File to be inserted at end /tmp/in/a.wav"},
        {2037, trim,
         "Trim Silences Threshold(dB): -35, Remove End Silences: 1, Min Silence: 0.250, New Silence: 1.500, "
         "Add "
         "Multiple: 0.500"},
        {2076, trim,
         "Trim Silences Threshold(dB): -35, Remove End Silences: 1, Min Silence: 0.250, New Silence: 1.500, "
         "Add "
         "Multiple: 0.500"},
        {2044, Path("/music/bed.mp3", 264), "Mix with file /music/bed.mp3"},
        {4001, amplify, "Amplify Gain (%) = 150"},
        {4001, quiet, "Amplify Gain (%) = -20"},
        {4002, Normalize(0.5f, 0), "Normalize Peak Level (%) = 50, Method = Peak"},
        {4002, Normalize(0.985f, 1), "Normalize Peak Level (%) = 99, Method = Average Loudness (RMS)"},
        {4002, Normalize(1.0f, 2), "Normalize Peak Level (%) = 100, Method = Peak Loudness (RMS)"},
        {4002, Normalize(1.0f, 3), "Normalize Peak Level (%) = 100, Method = Perceived Loudness (dBA)"},
        {4002, Normalize(1.0f, 4),
         "Normalize Peak Level (%) = 100, Method = Integrated Loudness (EBU Method)"},
        {4002, Normalize(0.5f, 7), "Normalize Peak Level (%) = 50, Method = Unknown method!"},
        {4002, Normalize(0.5f, -1), "Normalize Peak Level (%) = 50, Method = Unknown method!"},
        {4003, {}, kClick},
        {4008, {}, kClick},
        {4012, {}, kClick},
        {4022, {}, kClick},
        {4023, {}, kClick},
        {4029, {}, kClick},
        {4030, {}, kClick},
        {4043, {}, kClick},
        {4067, {}, kClick},
        {4004, echo, "Echo Time (ms) = 600, Echo Gain (%) = 40"},
        {4005, reverb, "Reverb Time (ms) = 35, Reverb Level (%) = 1200"},
        {4006, Fade(1000, 0, true), "Fade In Length (ms) = 1000"},
        {4006, Fade(1000, 0, false), ""},
        {4006, Block(31, 1), ""},
        {4007, Fade(750, 0, true), "Fade Out Length (ms) = 750"},
        {4051, Fade(1000, 200, true), "Fade In Length (ms) = 1000, End Trim Length (ms) = 200"},
        {4013, Fade(1000, 200, true), "Fade Out Length (ms) = 1000, End Trim Length (ms) = 200"},
        {4013, Fade(1000, 200, false), ""},
        {4010, Block{uint8_t(int8_t(-25))}, "Noise Gate Level (dB) = -25"},
        {4011, U32(300), "Frequency (Hz) = 300"},
        {4045, U32(6000), "Frequency (Hz) = 6000"},
        {4015, F64(105.5), "Speed/Pitch Adjust (%) = 105.500"},
        {4016, F64(80.25), "Speed Adjust (%) = 80.250"},
        {4017, F64(110.0), "Pitch Adjust (%) = 110.000"},
        {4021, plugin, "Reverb Plugin"},
        {4021, Path("Reverb Plugin", 271), ""},
        {4024, Block{30}, "Threshold: 30"},
        {4031, phaser, "Delay Time (ms): 7, Gain (%): 90"},
        {4032, flanger, "Delay Time (ms): 5, Modulation (Hz): 3, Depth (%): 70, Gain (%): 60"},
        {4037, flanger, "Delay Time (ms): 5, Modulation (Hz): 3, Depth (%): 70, Gain (%): 60"},
        {4033, vibrato, "Frequency (Hz): 10.00, Depth (Semitones): 0.19"},
        {4034, tremolo, "Frequency (Hz): 5.00, Depth (%): 50"},
        {4035, doppler,
         "Velocity (km/h): 100.00, Listener Horz Pos (%) 10, Listener Vert Pos (m): 20, Envelope Change: "
         "Yes"},
        {4036, wah,
         "Resonance (%): 75, Depth (%): 100, Center Frequency (Hz): 500, Wah Frequency (Hz): 5.000"},
        {4038, distortion, "Degree of Distortion (%): 50, Top Line Level (dB): -20"},
        {4042, voice, "Pitch Change(%): 125.00, Preserve Formants: Yes"},
        {4042, voiceNo, "Pitch Change(%): 90.00, Preserve Formants: No"},
        {7009, clicks, "Sensitivity (%): 50, Max Click Length: 8"},
        // No settings: no text, so "Settings..." stays off.
        {1016, {}, ""},
        {1017, Block{2}, ""},
        {2011, {}, ""},
        {9403, {}, ""},
        {7014, {}, ""},
        {4009, {}, ""},
        {4018, {}, ""},
        {4019, {}, ""},
        {4027, {}, ""},
        {4039, {}, ""},
        {4040, {}, ""},
        {4057, {}, ""},
        {4058, {}, ""},
        {5020, U32(1), ""},
    };
}

class CommandDescriptions : public BatchFixture
{
};

// Checks both directions: each case gives its text, and each command in the table has at least one
// case.
TEST_F(CommandDescriptions, EveryListCommandFromItsBlock)
{
    std::set<uint32_t> covered;
    for (const Case& c : WithBlocks()) {
        // EXPECT lets the loop go on after a mismatch, and the streamed id tells which command
        // failed.
        EXPECT_EQ(DescribeCommand(Command(int32_t(c.id), c.block)), c.expected) << c.id;
        covered.insert(c.id);
    }
    // A command added to BatchCommandTable fails here until WithBlocks has a case for it. The
    // reverse is not checked, so a case may name an id outside the table.
    for (const BatchCommandRow& row : BatchCommandTable)
        EXPECT_TRUE(covered.count(row.command)) << "no case for " << row.command;
    // A block longer than its layout is used; what lies beyond is not read.
    Block longer = U32(22050);
    // The 36 added bytes are 0xff, so reading more than the first four would change the number
    // from 22050.
    longer.resize(40, 0xff);
    EXPECT_EQ(DescribeCommand(Command(1015, longer)), "Convert Sample Rate = 22050");
}

// The commands are built from their id alone, so the text comes from the settings store. The
// defaults have to be checked before the first Set call, because the values written there replace
// them.
TEST_F(CommandDescriptions, MissingBlocksShowTheStoredValues)
{
    // Nothing stored: the defaults.
    const Case defaults[] = {
        {1015, {}, "Convert Sample Rate = 44100"},
        {2014, {}, "Start Time: 0:00:00.00, End Time: 0:00:00.00, Cursor Position: 0:00:00.00"},
        {2016, {}, "Repeat Number of Times: 1"},
        {2020, {}, "Auto Trim Threshold: -20"},
        {2027, {}, "Silence Time (ms) = 0"},
        {2030, {}, "File to be inserted at start "},
        {2044, {}, "Mix with file "},
        {4001, Block{7}, "Amplify Gain (%) = 100"},
        {4004, {}, "Echo Time (ms) = 800, Echo Gain (%) = 50"},
        {4005, {}, "Reverb Time (ms) = 10, Reverb Level (%) = 100"},
        {4006, {}, ""},
        {4010, {}, "Noise Gate Level (dB) = -30"},
        {4011, {}, "Frequency (Hz) = 250"},
        {4045, {}, "Frequency (Hz) = 8000"},
        {4015, {}, "Speed/Pitch Adjust (%) = 100.000"},
        {4021, {}, ""},
        {4024, {}, "Threshold: 30"},
        {4031, {}, "Delay Time (ms): 5, Gain (%): 100"},
        {4032, {}, "Delay Time (ms): 5, Modulation (Hz): 0, Depth (%): 70, Gain (%): 60"},
        {4033, {}, "Frequency (Hz): 10.00, Depth (Semitones): 0.19"},
        {4034, {}, "Frequency (Hz): 5.00, Depth (%): 50"},
        {4035,
         {},
         "Velocity (km/h): 100.00, Listener Horz Pos (%) 10, Listener Vert Pos (m): 10, Envelope Change: "
         "Yes"},
        {4038, {}, "Degree of Distortion (%): 50, Top Line Level (dB): -20"},
        {4042, {}, "Pitch Change(%): 100.00, Preserve Formants: Yes"},
        {7009, {}, "Sensitivity (%): 50, Max Click Length: 8"},
        {2022, {}, ""},
    };
    for (const Case& c : defaults)
        EXPECT_EQ(DescribeCommand(Command(int32_t(c.id))), c.expected) << c.id;

    // Settings are stored as text. The speed is in thousandths of a percent, so "95500" reads
    // 95.500. A click sensitivity of 300 is shown as 100, and a distortion level of 1 as a top
    // line level of 0. Values not set here, such as the cursor position and the degree of
    // distortion, keep their defaults.
    Set("StoredValues", "ConvertSampleRate", "22050");
    Set("StoredValues", "SelectSpecifiedTimeStart", "1500");
    Set("StoredValues", "SelectSpecifiedTimeEnd", "2000");
    Set("StoredValues", "RepeatNumTimes", "4");
    Set("StoredValues", "SilenceTimes", "700");
    Set("StoredValues", "AmplifyGain", "80");
    Set("StoredValues", "ConstSpeed", "95500");
    Set("Settings", "ClickSensitivity", "300");
    Set("Distortion", "DistortionLevel", "1");
    const Case stored[] = {
        {1015, {}, "Convert Sample Rate = 22050"},
        {2014, {}, "Start Time: 0:00:01.50, End Time: 0:00:02.00, Cursor Position: 0:00:00.00"},
        {2016, {}, "Repeat Number of Times: 4"},
        {2028,
         {},
         "Silence Time (ms) = 700. Adjust Cursor Position in previous 'Select Specified Time' command."},
        {4001, {}, "Amplify Gain (%) = 80"},
        {4016, {}, "Speed Adjust (%) = 95.500"},
        {7009, {}, "Sensitivity (%): 100, Max Click Length: 8"},
        {4038, {}, "Degree of Distortion (%): 50, Top Line Level (dB): 0"},
    };
    // The same check as above, now with the stored values in place.
    for (const Case& c : stored)
        EXPECT_EQ(DescribeCommand(Command(int32_t(c.id))), c.expected) << c.id;
}

// The auto-trim rows show the threshold the run applies, held as the run
// holds it.
TEST_F(CommandDescriptions, AutoTrimRowsShowTheAppliedThreshold)
{
    // The shown threshold stays between -48 and -12. "-30" lies inside and is kept, "-5" is
    // lowered to -12 and "-60" is raised to -48. "200" ends at -48 and not at -12, as a signed
    // byte would: 200 - 256 = -56, which is below -48.
    const struct
    {
        const char* stored;
        const char* expected;
    } cases[] = {{"-30", "Auto Trim Threshold: -30"},
                 {"-5", "Auto Trim Threshold: -12"},
                 {"-60", "Auto Trim Threshold: -48"},
                 {"-128", "Auto Trim Threshold: -48"},
                 {"200", "Auto Trim Threshold: -48"},
                 {"127", "Auto Trim Threshold: -12"},
                 {"-11", "Auto Trim Threshold: -12"},
                 {"-49", "Auto Trim Threshold: -48"}};
    for (const auto& c : cases) {
        // Each round overwrites the same setting, and all three commands must read it afresh.
        Set("Settings", "AutoTrimThreshold", c.stored);
        for (int32_t id : {2020, 2055, 2056})
            EXPECT_EQ(DescribeCommand(Command(id)), c.expected) << id << " " << c.stored;
    }
}

// Plain TEST without the fixture: these functions only turn a number into text and need no
// settings.
TEST(CommandTimes, TimesRoundToHundredthsLengthsKeepMilliseconds)
{
    // The pair 62345 and 62344 shows that half a hundredth rounds up. 59995 shows that the
    // rounding carries: 59.995 s becomes a full minute as a time but stays 59.995 as a length. The
    // minus stands before the hours, and the hours are not padded, so 36000000 reads 10:00:00.00.
    const struct
    {
        int64_t ms;
        const char* time;
        const char* length;
    } cases[] = {
        {0, "0:00:00.00", "0:00:00.000"},          {1500, "0:00:01.50", "0:00:01.500"},
        {62345, "0:01:02.35", "0:01:02.345"},      {62344, "0:01:02.34", "0:01:02.344"},
        {59995, "0:01:00.00", "0:00:59.995"},      {-1500, "-0:00:01.50", "-0:00:01.500"},
        {36000000, "10:00:00.00", "10:00:00.000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatCommandTime(c.ms), c.time) << c.ms;
        EXPECT_EQ(FormatCommandLength(c.ms), c.length) << c.ms;
    }
    // -128 is the lowest signed byte and stands for no level, shown as dashes. -127, one above it,
    // is already an ordinary level.
    EXPECT_EQ(FormatSplitLevel(-128), "--dB");
    EXPECT_EQ(FormatSplitLevel(-127), "-127dB");
    EXPECT_EQ(FormatSplitLevel(0), "0dB");
}

// The list's second column, and the wider columns for a long text.
TEST_F(CommandDescriptions, SummaryGoesToTheRowOfItsCommand)
{
    // Command 0 has no settings and so no text; command 1 has one. The two can therefore be told
    // apart by their summaries.
    KRBatchStateData state;
    state.commands.push_back(Command(4019));
    state.commands.push_back(Command(2016, U32(2)));
    LLayoutWindow window;
    LDialogGenData record;
    // The entry with a null name ends the column list. The summary goes into the second column,
    // index 1.
    static const LVColDynamicGlobal kColumns[] = {
        {"Command", 40, 0, false}, {"Settings", 28, 0, false}, {nullptr, 0, 0, false}};
    // The callback creates the list, id 500, while the window is being built, so the rows can be
    // added once CreateFromGenData has returned.
    SetDialogGenData(&record, 400, 300, "List", true, [](LWindow* w, int x, int y, bool) {
        LListFlags flags;
        LListView::CreateAt(w, 500, flags, kColumns, nullptr, x, y, 380, 200);
    });
    // ASSERT and not EXPECT, because everything below needs the window and its list.
    ASSERT_TRUE(window.CreateFromGenData(record));
    for (size_t i = 0; i < state.commands.size(); ++i) {
        const int32_t row = LListView::AddRow(&window, 500, "name", nullptr);
        // With two commands, 1 - i gives row 0 the command 1 and row 1 the command 0. A summary
        // written by row number instead of by item data would land in the wrong row.
        LListView::SetItemData(window.view.get(), 500, row, 1 - i); // rows carry the other command
    }
    SetCommandSummary(&window, 500, 0, state);
    SetCommandSummary(&window, 500, 1, state);
    SetCommandSummary(&window, 500, 7, state); // no such row: nothing
    char text[260] = "";
    // Row 0 carries command 1, so it must show the repeat count of 2. Row 1 carries command 0,
    // whose text is empty.
    LListView::GetItemTextAt(window.view.get(), 500, 0, 1, text);
    EXPECT_STREQ(text, "Repeat Number of Times: 2");
    LListView::GetItemTextAt(window.view.get(), 500, 1, 1, text);
    EXPECT_STREQ(text, "");
    window.DestroyWindow();
}

} // namespace
