/*
 * Builds the one-line summary shown beside each command in the command list. DescribeCommand picks
 * the text by command id and hands ids it does not know to DescribeEffect, which returns an empty
 * string for those it does not know either. Where a command has stored settings, these are the
 * starting values and a block of sufficient size replaces them, so the text shows what the block
 * holds and falls back to the current settings without one. SetCommandSummary puts the result into
 * the list row. The offsets and value types used here must match the block layouts, because
 * nothing else checks them.
 */
#include "batch/command_descriptions.h"

#include "batch/command_blocks.h"
#include "core/settings/settings_store.h"
#include "editor/commands/lists/batch_state.h"
#include "effects/framework/stored_effect_settings.h"
#include "effects/processors/normalize.h"
#include "effects/processors/silence_tools.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/base/window.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

// Declared apart from its definition because GCC does not take the attribute on a definition in
// this position. The attribute makes the compiler check literal formats against their arguments.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char text[260];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 259 bytes and still terminated, so a long path can lose its end and
    // the words after it.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// ms split into h, m, s and a fraction of `unitsPerSecond`, rounded.
std::string FormatClock(int64_t ms, int64_t unitsPerSecond, const char* format)
{
    const bool negative = ms < 0;
    // Negated as unsigned, because the lowest int64_t has no positive counterpart and negating it
    // as signed would overflow.
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(ms) : uint64_t(ms);
    // unitsPerSecond has to divide 1000 evenly: 100 gives units of 10 ms, 1000 gives units of 1 ms
    // and so no rounding. Anything above 1000 would make this zero and the next line divide by it.
    const uint64_t unitMs = 1000 / uint64_t(unitsPerSecond);
    const uint64_t units = (magnitude + unitMs / 2) / unitMs; // halves up
    // The split comes after the rounding so that a carry reaches the seconds and minutes. With 100
    // units, 59996 ms becomes 6000 units, which is fraction 0 and 60 seconds, shown as 0:01:00.00.
    const uint64_t fraction = units % uint64_t(unitsPerSecond);
    const uint64_t seconds = units / uint64_t(unitsPerSecond);
    std::string text =
        Format(format, int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60), int(fraction));
    return negative ? "-" + text : text;
}

const char* YesNo(bool on)
{
    return on ? "Yes" : "No";
}

// The int at offset 0 selects the split mode, and the mode decides which other fields count. There
// is no fallback to stored settings: without a full 872-byte block the summary is empty.
std::string DescribeSplit(const CommandDataItem& item)
{
    const uint8_t* b = UsableCommandBlock(item, 872);
    if (!b)
        return "";
    // Only modes 2 and 3 look at this flag. It chooses between the quantity at 800 and the length
    // in ms at 792.
    const bool byCount = b[832] != 0;
    switch (BlockValue<int32_t>(b, 0)) {
    case 0:
        // The level is one signed byte, so it goes through FormatSplitLevel, which has a special
        // text for -128.
        return Format("Silence Level Threshold:  %s, Silence duration:  %dms",
                      FormatSplitLevel(int8_t(b[820])).c_str(), BlockValue<int32_t>(b, 816));
    case 1:
        return "Click on Settings to view or change.";
    case 2:
        return byCount
                   ? Format("Split Quantity:  %u", BlockValue<uint32_t>(b, 800))
                   : Format("Split Duration:  %s", FormatCommandLength(BlockValue<int64_t>(b, 792)).c_str());
    case 3:
        return byCount ? Format("Split Rough Quantity:  %u", BlockValue<uint32_t>(b, 800))
                       : Format("Split Rough Interval:  %s",
                                FormatCommandLength(BlockValue<int64_t>(b, 792)).c_str());
    default:
        return "";
    }
}

// format must hold one %d, or two when withTrim is set, since the arguments passed depend on that
// flag alone. The order is fade length, then trim length.
std::string DescribeFade(const CommandDataItem& item, const char* format, bool withTrim)
{
    const uint8_t* b = UsableCommandBlock(item, 32);
    // Byte 24 says whether lengths were given. When it is 0 the lengths in the block are not
    // shown, and the summary stays empty just as it does without a block.
    if (!b || !b[24])
        return "";
    const int fade = int(BlockValue<uint64_t>(b, 0));
    if (!withTrim)
        return Format(format, fade);
    return Format(format, fade, int(BlockValue<uint64_t>(b, 16)));
}

std::string DescribeTrimSilences(const CommandDataItem& item)
{
    // Everything shown starts from the stored settings. A usable block then replaces all five
    // values together, so settings and block are never mixed in one line.
    AutoTrimSettings s;
    ReadAutoTrimSettings(&s);
    int threshold = s.threshold, endsOnly = s.startAndEndOnly;
    int64_t shortest = s.shortestSilence, fresh = s.newFixedLength;
    double multiple = s.newLengthFraction;
    if (const uint8_t* b = UsableCommandBlock(item, 64)) {
        // The threshold byte is signed; read as unsigned, -40 would show as 216.
        threshold = int8_t(b[0]);
        endsOnly = b[48];
        shortest = BlockValue<int64_t>(b, 8);
        fresh = BlockValue<int64_t>(b, 16);
        multiple = BlockValue<double>(b, 40);
    }
    // The two lengths are held in ms and shown in seconds, so 250 appears as 0.250. The multiple
    // is a plain factor and is not divided.
    return Format(
        "Trim Silences Threshold(dB): %d, Remove End Silences: %d, Min Silence: %0.3f, New Silence: "
        "%0.3f, Add Multiple: %.3f",
        threshold, endsOnly, double(shortest) / 1000.0, double(fresh) / 1000.0, multiple);
}

std::string DescribeNormalize(const CommandDataItem& item)
{
    static const char* const kMethods[] = {"Peak", "Average Loudness (RMS)", "Peak Loudness (RMS)",
                                           "Perceived Loudness (dBA)", "Integrated Loudness (EBU Method)"};
    NormalizeSettings s;
    s.Read("Settings");
    if (const uint8_t* b = UsableCommandBlock(item, 16)) {
        // The target is a fraction of full level and is shown as a rounded percentage: 0.98 gives
        // 98.
        s.target = BlockValue<float>(b, 0);
        s.method = BlockValue<int32_t>(b, 4);
    }
    // The method comes from a file or from settings, so it is checked before it indexes the table
    // of five names.
    const char* method = s.method >= 0 && s.method <= 4 ? kMethods[s.method] : "Unknown method!";
    return Format("Normalize Peak Level (%%) = %d, Method = %s", int(std::lround(double(s.target) * 100.0)),
                  method);
}

// Chorus and flanger share one block layout and one text. The flag only selects which stored
// settings serve as the fallback.
std::string DescribeModulationDelay(const CommandDataItem& item, bool flanger)
{
    ModulationDelaySettings s;
    if (flanger)
        ReadFlangerSettings(&s);
    else
        ReadChorusSettings(&s);
    int delay = int(s.delayMs), depth = int(s.depthPercent), gain = int(s.gainPercent);
    double modulation = s.modulationHz;
    // The double sits at offset 8, so bytes 4 to 7 after the delay are skipped.
    if (const uint8_t* b = UsableCommandBlock(item, 24)) {
        delay = BlockValue<int32_t>(b, 0);
        modulation = BlockValue<double>(b, 8);
        depth = BlockValue<int32_t>(b, 16);
        gain = BlockValue<int32_t>(b, 20);
    }
    return Format("Delay Time (ms): %d, Modulation (Hz): %.0f, Depth (%%): %d, Gain (%%): %d", delay,
                  modulation, depth, gain);
}

// Called only for ids that DescribeCommand does not handle itself. Effects whose settings do not
// fit on one line, such as the point list of 4023, get a fixed hint instead.
std::string DescribeEffect(const CommandDataItem& item)
{
    const uint32_t id = uint32_t(item.command);
    switch (id) {
    case 4001: {
        // Two bytes are enough here although the layout table lists four, because only the 16-bit
        // gain is read.
        const uint8_t* b = UsableCommandBlock(item, 2);
        return Format("Amplify Gain (%%) = %d", b ? int(BlockValue<int16_t>(b, 0))
                                                  : ReadSettingInt("StoredValues", "AmplifyGain", 100));
    }
    case 4002:
        return DescribeNormalize(item);
    case 4003:
    case 4008:
    case 4012:
    case 4022:
    case 4023:
    case 4029:
    case 4030:
    case 4043:
    case 4067:
        return "Click on Settings to view or change.";
    case 4004: {
        int time = ReadSettingInt("StoredValues", "EchoTime", 800),
            gain = ReadSettingInt("StoredValues", "EchoGain", 50);
        // The time takes four bytes but the gain only two, as a signed value at offset 4.
        if (const uint8_t* b = UsableCommandBlock(item, 8)) {
            time = int(BlockValue<uint32_t>(b, 0));
            gain = BlockValue<int16_t>(b, 4);
        }
        return Format("Echo Time (ms) = %d, Echo Gain (%%) = %d", time, gain);
    }
    case 4005: {
        ReverbSettings r;
        ReadReverbSettings(&r);
        if (const uint8_t* b = UsableCommandBlock(item, 12)) {
            r.decay = BlockValue<uint32_t>(b, 0);
            r.predelayMs = BlockValue<uint32_t>(b, 4);
        }
        // The block holds decay first and predelay second, while the text shows predelay first.
        // The arguments are therefore in the opposite order to the block.
        return Format("Reverb Time (ms) = %d, Reverb Level (%%) = %d", int(r.predelayMs), int(r.decay));
    }
    case 4006:
        return DescribeFade(item, "Fade In Length (ms) = %d", false);
    case 4007:
        return DescribeFade(item, "Fade Out Length (ms) = %d", false);
    case 4051:
        return DescribeFade(item, "Fade In Length (ms) = %d, End Trim Length (ms) = %d", true);
    case 4013:
        return DescribeFade(item, "Fade Out Length (ms) = %d, End Trim Length (ms) = %d", true);
    case 4010: {
        // One signed byte in dB: a stored E2 is 226 unsigned and shows as -30.
        const uint8_t* b = UsableCommandBlock(item, 1);
        return Format("Noise Gate Level (dB) = %d",
                      b ? int(int8_t(b[0])) : ReadSettingInt("StoredValues", "NoiseGateLevel", -30));
    }
    // Both filters use the same block and text. They differ only in the setting and default used
    // without a block, 250 Hz for 4011 and 8000 Hz for 4045.
    case 4011:
    case 4045: {
        const uint8_t* b = UsableCommandBlock(item, 4);
        const int hz = b            ? int(BlockValue<uint32_t>(b, 0))
                       : id == 4011 ? ReadSettingInt("StoredValues", "LowCutFreq", 250)
                                    : ReadSettingInt("StoredValues", "LowPassFreq", 8000);
        return Format("Frequency (Hz) = %d", hz);
    }
    case 4015:
    case 4016:
    case 4017: {
        // Both tables are indexed by id - 4015, so their order must follow the case labels above.
        static const char* const kKeys[] = {"ConstPitchSpeed", "ConstSpeed", "ConstPitch"};
        static const char* const kFormats[] = {"Speed/Pitch Adjust (%%) = %.3f", "Speed Adjust (%%) = %.3f",
                                               "Pitch Adjust (%%) = %.3f"};
        const uint8_t* b = UsableCommandBlock(item, 8);
        // The block holds the percentage itself as a double, whereas the setting is an integer in
        // thousandths of a percent: 100000 stands for 100.000.
        const double percent =
            b ? BlockValue<double>(b, 0) : ReadSettingInt("StoredValues", kKeys[id - 4015], 100000) / 1000.0;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        // Calls snprintf directly because the format is picked from a table at run time, which the
        // format check would warn about. Each entry must take exactly one double.
        char text[260];
        snprintf(text, sizeof text, kFormats[id - 4015], percent);
#pragma GCC diagnostic pop
        return text;
    }
    case 4021: {
        // The path at the start is the only part shown, but the whole 272-byte block is required.
        // Without it the summary is empty, as there is no stored setting to show.
        const uint8_t* b = UsableCommandBlock(item, 272);
        return b ? BlockPath(b) : "";
    }
    case 4024: {
        const uint8_t* b = UsableCommandBlock(item, 1);
        return Format("Threshold: %d",
                      b ? int(int8_t(b[0])) : ReadSettingInt("StoredValues", "SSNoiseThreshold", 30));
    }
    case 4031: {
        int delay = ReadSettingInt("Phaser", "Time", 5), gain = ReadSettingInt("Phaser", "Gain", 100);
        if (const uint8_t* b = UsableCommandBlock(item, 8)) {
            delay = int(BlockValue<uint32_t>(b, 0));
            gain = int(BlockValue<uint32_t>(b, 4));
        }
        return Format("Delay Time (ms): %d, Gain (%%): %d", delay, gain);
    }
    case 4032:
    case 4037:
        // 4032 is the flanger and 4037 the chorus.
        return DescribeModulationDelay(item, id == 4032);
    case 4033: {
        double hz = ReadSettingDouble("Vibrato", "VibratoModFreq", 10.0);
        double depth = ReadSettingDouble("Vibrato", "VibratoDepthSemiTones", 0.19);
        if (const uint8_t* b = UsableCommandBlock(item, 16)) {
            hz = BlockValue<double>(b, 0);
            depth = BlockValue<double>(b, 8);
        }
        return Format("Frequency (Hz): %.2f, Depth (Semitones): %.2f", hz, depth);
    }
    case 4034: {
        // The setting is in thousandths of a hertz, so the default 5000 shows as 5.00. The block
        // holds hertz as a double and is not divided.
        double hz = ReadSettingInt("Tremolo", "Freq", 5000) / 1000.0;
        unsigned depth = unsigned(ReadSettingInt("Tremolo", "Depth", 50));
        if (const uint8_t* b = UsableCommandBlock(item, 16)) {
            hz = BlockValue<double>(b, 0);
            depth = BlockValue<uint16_t>(b, 8);
        }
        return Format("Frequency (Hz): %.2f, Depth (%%): %u", hz, depth);
    }
    case 4035: {
        DopplerSettings s;
        ReadDopplerSettings(&s);
        // Four fields share the 16 bytes: a double at 0, two 16-bit values at 8 and 10, and a flag
        // byte at 12.
        if (const uint8_t* b = UsableCommandBlock(item, 16)) {
            s.velocityKmh = BlockValue<double>(b, 0);
            s.horizontalPercent = BlockValue<uint16_t>(b, 8);
            s.verticalMetres = BlockValue<uint16_t>(b, 10);
            s.envelopeChange = b[12];
        }
        return Format("Velocity (km/h): %.2f, Listener Horz Pos (%%) %u, Listener Vert Pos (m): %u, Envelope "
                      "Change: %s",
                      s.velocityKmh, unsigned(s.horizontalPercent), unsigned(s.verticalMetres),
                      YesNo(s.envelopeChange != 0));
    }
    case 4036: {
        WahWahSettings s;
        ReadWahWahSettings(&s);
        // Three 16-bit values fill offsets 0 to 5, and the double starts at 8, so bytes 6 and 7
        // are skipped.
        if (const uint8_t* b = UsableCommandBlock(item, 16)) {
            s.resonancePercent = BlockValue<uint16_t>(b, 0);
            s.depthPercent = BlockValue<uint16_t>(b, 2);
            s.centreHz = BlockValue<uint16_t>(b, 4);
            s.wahHz = BlockValue<double>(b, 8);
        }
        return Format(
            "Resonance (%%): %u, Depth (%%): %u, Center Frequency (Hz): %u, Wah Frequency (Hz): %.3f",
            unsigned(s.resonancePercent), unsigned(s.depthPercent), unsigned(s.centreHz), s.wahHz);
    }
    case 4038: {
        DistortionSettings s;
        ReadDistortionSettings(&s);
        if (const uint8_t* b = UsableCommandBlock(item, 8)) {
            s.degreePercent = BlockValue<int32_t>(b, 0);
            s.levelDb = BlockValue<int32_t>(b, 4);
        }
        return Format("Degree of Distortion (%%): %d, Top Line Level (dB): %d", s.degreePercent, s.levelDb);
    }
    case 4042: {
        VoiceChangeSettings s;
        ReadVoiceChangeSettings(&s);
        if (const uint8_t* b = UsableCommandBlock(item, 16)) {
            s.pitchFactor = BlockValue<double>(b, 0);
            s.pitchMethod = b[8] != 0;
        }
        // The pitch is stored as a factor and shown as a percentage, so 1.5 appears as 150.00.
        return Format("Pitch Change(%%): %5.2f, Preserve Formants: %s", s.pitchFactor * 100.0,
                      YesNo(s.pitchMethod));
    }
    case 7009: {
        // The setting is limited to 1 to 100 before the cast, so a negative value cannot turn into
        // a huge unsigned one.
        unsigned sensitivity =
            unsigned(std::clamp(ReadSettingInt("Settings", "ClickSensitivity", 50), 1, 100));
        unsigned longest = unsigned(ReadSettingInt("Settings", "MaxClickLength", 8));
        if (const uint8_t* b = UsableCommandBlock(item, 8)) {
            // Only the low byte counts as sensitivity: a stored 306 is 132 in hex and shows as 50.
            sensitivity = BlockValue<uint32_t>(b, 0) & 0xff;
            longest = BlockValue<uint32_t>(b, 4);
        }
        return Format("Sensitivity (%%): %u, Max Click Length: %u", sensitivity, longest);
    }
    default:
        return "";
    }
}

// size is the full layout of the command, not the length of the path. It must be at least 260,
// because BlockPath may read that far.
std::string BlockPathOrEmpty(const CommandDataItem& item, size_t size)
{
    const uint8_t* b = UsableCommandBlock(item, size);
    return b ? BlockPath(b) : "";
}

} // namespace

// Hundredths of a second, rounded: 61234 ms gives 0:01:01.23.
std::string FormatCommandTime(int64_t ms)
{
    return FormatClock(ms, 100, "%d:%.2d:%.2d.%.2d");
}

// Full milliseconds: 61234 ms gives 0:01:01.234.
std::string FormatCommandLength(int64_t ms)
{
    return FormatClock(ms, 1000, "%d:%.2d:%.2d.%.3d");
}

// The lowest value of the byte is kept apart as a level without a number; all others print as they
// are, -40 as -40dB.
std::string FormatSplitLevel(int8_t db)
{
    return db == -128 ? "--dB" : Format("%ddB", int(db));
}

int32_t ShownAutoTrimThreshold()
{
    return ReadAutoTrimThreshold();
}

// Reads only the item and the stored settings and changes neither. A summary made without a usable
// block therefore goes out of date when the settings change.
std::string DescribeCommand(const CommandDataItem& item)
{
    const uint32_t id = uint32_t(item.command);
    switch (id) {
    case 1015: {
        const uint8_t* b = UsableCommandBlock(item, 4);
        return Format("Convert Sample Rate = %d",
                      b ? int(BlockValue<uint32_t>(b, 0))
                        : ReadSettingInt("StoredValues", "ConvertSampleRate", 44100));
    }
    case 2010:
    case 2017:
    case 2025:
        return "Adjust selection in previous 'Select Specified Time' command";
    // The adjusting commands get a fixed text that ignores their 4-byte block, so the amount is
    // not visible in the list.
    case 2018:
        return "Adjust Start Time in previous 'Select Specified Time' command";
    case 2019:
        return "Adjust End Time in previous 'Select Specified Time' command";
    case 2014: {
        int64_t start = ReadSettingInt64("StoredValues", "SelectSpecifiedTimeStart", 0);
        int64_t end = ReadSettingInt64("StoredValues", "SelectSpecifiedTimeEnd", 0);
        // The cursor has no stored setting, so without a block it shows as 0.
        int64_t cursor = 0;
        if (const uint8_t* b = UsableCommandBlock(item, 24)) {
            start = BlockValue<int64_t>(b, 0);
            end = BlockValue<int64_t>(b, 8);
            cursor = BlockValue<int64_t>(b, 16);
        }
        return Format("Start Time: %s, End Time: %s, Cursor Position: %s", FormatCommandTime(start).c_str(),
                      FormatCommandTime(end).c_str(), FormatCommandTime(cursor).c_str());
    }
    case 2016: {
        const uint8_t* b = UsableCommandBlock(item, 4);
        return Format("Repeat Number of Times: %d", b ? int(BlockValue<uint32_t>(b, 0))
                                                      : ReadSettingInt("StoredValues", "RepeatNumTimes", 1));
    }
    case 2020:
    case 2055:
    case 2056:
        // These commands carry no parameters, so the text shows the current setting.
        return Format("Auto Trim Threshold: %d", int(ShownAutoTrimThreshold()));
    case 2022:
    case 2023:
    case 2050:
    case 2052:
        return DescribeSplit(item);
    case 2027:
    case 2028:
    case 2029: {
        const uint8_t* b = UsableCommandBlock(item, 4);
        const int ms =
            b ? int(BlockValue<uint32_t>(b, 0)) : ReadSettingInt("StoredValues", "SilenceTimes", 0);
        // The cursor command shows the same time as the other two, with a reminder that it depends
        // on an earlier command in the list.
        if (id == 2028)
            return Format(
                "Silence Time (ms) = %d. Adjust Cursor Position in previous 'Select Specified Time' command.",
                ms);
        return Format("Silence Time (ms) = %d", ms);
    }
    case 2030:
        return Format("File to be inserted at start %s", BlockPathOrEmpty(item, 260).c_str());
    case 2031:
        return Format(
            "File to be inserted at cursor %s. Adjust Cursor Position in previous 'Select Specified Time' "
            "command.",
            BlockPathOrEmpty(item, 260).c_str());
    case 2032:
        return Format("File to be inserted at end %s", BlockPathOrEmpty(item, 260).c_str());
    case 2037:
    case 2076:
        return DescribeTrimSilences(item);
    // The layout is 264 bytes, four more than the path. Those last bytes are required but not
    // shown.
    case 2044:
        return Format("Mix with file %s", BlockPathOrEmpty(item, 264).c_str());
    default:
        return DescribeEffect(item);
    }
}

// Does nothing without a page, a live view or a valid row, so it can be called before the list is
// up.
void SetCommandSummary(LWindow* page, int32_t listId, int32_t row, const KRBatchStateData& state)
{
    if (!page || !page->view || row < 0)
        return;
    // The row's item data, not the row number, is the index into state.commands. The range check
    // below also catches a row whose data no longer matches a command.
    const uint64_t position = LListView::GetItemData(page->view.get(), listId, row);
    if (position >= state.commands.size())
        return;
    const std::string text = DescribeCommand(state.commands[position]);
    LListView::SetItemText(page->view.get(), listId, row, 1, text.c_str());
    // The columns are widened only for long texts, and nothing here narrows them again. The entry
    // with a null title ends the column table.
    if (text.size() > kCommandSummaryWideAfter) {
        static const LVColDynamicGlobal kWide[] = {
            {"Command", 28, 0, false},
            {"Settings", 150, 0, false},
            {nullptr, 0, 0, false},
        };
        LListView::AdjustColumns(page->view.get(), listId, kWide);
    }
}
