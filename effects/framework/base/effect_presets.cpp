/*
 * Keeps an effect's user presets in the settings store and mirrors them in a pull-down list. The
 * store holds a numbered list of escaped names with a count, plus a section for each preset's
 * values, named by the same escaped text. The pull-down is treated as factory entries first, then
 * user entries, then two command entries for Save and Delete, so much of the code works by index
 * from either end. Picking a command runs the save or delete, which changes both list and store,
 * and then the separators are placed again. AttachPresetOwner has to run first, since it supplies
 * the window and the effect name from which the keys are built.
 */
#include "effects/framework/base/effect_presets.h"

#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"
#include "core/text/formatter.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/paint/dialogs/prompt_dialog.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/message_box.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kProduct = "Klangor";
constexpr const char* kPresetsRoot = "EffectPresets";

// The backslash is not in this set, so a preset name containing one cannot add a level to the
// section path. Neither is '+', which is stored as %2B and so is not mistaken for the space that a
// bare '+' decodes to.
bool KeepsUnescaped(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '!' ||
           c == '-' || c == '.' || c == '_' || c == '~';
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // Any other character counts as 0, so a malformed escape still decodes to some value.
    return 0;
}

platform::View* ViewOf(LWindow* w)
{
    return w ? w->view.get() : nullptr;
}

} // namespace

char* EscapePresetName(char out[260], const char* name)
{
    static const char hex[] = "0123456789ABCDEF";
    size_t n = 0;
    // Reading the bytes as unsigned keeps the shift below within 0 to 15 for UTF-8 bytes above
    // 127. A space (0x20) gives %20, so "My Mix" becomes "My%20Mix". The limit of 259 leaves room
    // for the terminator.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p && n < 259; ++p) {
        if (KeepsUnescaped(*p)) {
            out[n++] = char(*p);
            continue;
        }
        // The cut may land inside the escape.
        const char escape[3] = {'%', hex[*p >> 4], hex[*p & 15]};
        for (int k = 0; k < 3 && n < 259; ++k)
            out[n++] = escape[k];
    }
    out[n] = '\0';
    return out;
}

char* UnescapePresetName(char out[260], const char* text)
{
    size_t n = 0;
    for (const char* p = text; *p && n < 259; ++p) {
        char c = *p;
        if (c == '+') {
            c = ' ';
        } else if (c == '%') {
            // A name cut inside its last escape ends here, and the incomplete "%" or "%4" is
            // dropped.
            if (!p[1] || !p[2])
                break;
            c = char(HexDigit(p[1]) * 16 + HexDigit(p[2]));
            p += 2;
            // A decoded zero byte is skipped, because storing it would end the name early.
            if (c == '\0')
                continue;
        }
        out[n++] = c;
    }
    out[n] = '\0';
    return out;
}

KREffectPresetList::KREffectPresetList() = default;

void KREffectPresetList::AttachPresetOwner(LWindow* owner, const char* name, const char* helpTopic)
{
    presetOwner = owner;
    // Copied into a member, with null taken as empty. An empty effect name switches stored presets
    // off: both key builders then return "" and the count is 0.
    FormatToBuffer(effectName, sizeof effectName, "%s", name ? name : "");
    promptHelpTopic = helpTopic;
}

// Builds the section for one preset's values, one level below the section that MakeListKey
// returns. The name is escaped here, so callers pass it plain.
char* KREffectPresetList::MakePresetKey(char out[260], const char* name) const
{
    if (!effectName[0]) {
        out[0] = '\0';
        return out;
    }
    char escaped[260];
    EscapePresetName(escaped, name ? name : "");
    FormatToBuffer(out, 260, "%s\\%s\\%s", kPresetsRoot, effectName, escaped);
    return out;
}

char* KREffectPresetList::MakeListKey(char out[260]) const
{
    if (!effectName[0]) {
        out[0] = '\0';
        return out;
    }
    FormatToBuffer(out, 260, "%s\\%s", kPresetsRoot, effectName);
    return out;
}

int32_t KREffectPresetList::GetUserPresetCount() const
{
    char list[260];
    MakeListKey(list);
    return list[0] ? ReadSettingInt(list, "PresetCount", 0) : 0;
}

void KREffectPresetList::AddUserPresets()
{
    char list[260];
    MakeListKey(list);
    int32_t count = GetUserPresetCount();
    if (count <= 0)
        return;
    int32_t combo = GetPresetComboId();
    platform::View* view = ViewOf(presetOwner);
    if (!view || combo <= 0)
        return;
    // The separator is added only if entries already precede the user presets.
    if (LPullDownList::GetItemCount(view, combo) >= 1)
        LPullDownList::AddSeparator(view, combo);
    for (int32_t i = 0; i < count; ++i) {
        char number[16], stored[260], name[260];
        snprintf(number, sizeof number, "%d", i);
        ReadSettingString(kSettingsCurrentUser, list, number, "", stored);
        // An empty or absent name is passed over, so the pull-down can show fewer entries than the
        // count says.
        if (!stored[0])
            continue;
        LPullDownList::AddItem(view, combo, UnescapePresetName(name, stored));
    }
}

void KREffectPresetList::UpdateSeparators()
{
    int32_t combo = GetPresetComboId();
    platform::View* view = ViewOf(presetOwner);
    if (combo == 0 || !view)
        return;
    // Old separators go first because the positions depend on the current entries. With 5 factory,
    // 2 user and 2 command entries there are 9, and separators go to indexes 4 and 6; without user
    // presets only the first is placed.
    LPullDownList::ClearSeparators(view, combo);
    LPullDownList::InsertSeparator(view, combo, GetFactoryPresetCount() - 1);
    if (GetUserPresetCount() >= 1)
        LPullDownList::InsertSeparator(view, combo, LPullDownList::GetItemCount(view, combo) - 3);
}

void KREffectPresetList::OnComboChanged()
{
    int32_t combo = GetPresetComboId();
    platform::View* view = ViewOf(presetOwner);
    if (combo == 0 || !view)
        return;
    int s = LPullDownList::GetSelectedIndex(view, combo);
    int n = LPullDownList::GetItemCount(view, combo);
    // The last two entries are the commands. They are worked out before either one runs, since
    // saving and deleting change the item count that these tests use.
    bool save = s == n - 2, remove = s == n - 1;
    if (save)
        SavePreset();
    else if (remove)
        DeletePreset();
    // Save and Delete change the entries: a saved preset now sits at s.
    if (s < LPullDownList::GetItemCount(view, combo) - 2)
        selectedPreset = s;
    if (save || remove)
        UpdateSeparators();
}

void KREffectPresetList::ApplySelectedPreset()
{
    int32_t combo = GetPresetComboId();
    platform::View* view = ViewOf(presetOwner);
    if (combo == 0 || !view)
        return;
    selectedPreset = LPullDownList::GetSelectedIndex(view, combo);
    // Starts out empty, so the text is a valid string even if the call writes nothing to it.
    char text[260] = {};
    LPullDownList::GetItemText(view, combo, selectedPreset, text);
    ReadPresetValues(text);
}

// Moves the selection back to the last chosen preset, so that a cancelled command does not leave
// the Save or Delete entry showing.
void KREffectPresetList::SelectRemembered()
{
    if (int32_t combo = GetPresetComboId(); combo > 0 && presetOwner)
        LPullDownList::SetSelectedIndex(ViewOf(presetOwner), combo, selectedPreset);
}

void KREffectPresetList::SavePreset()
{
    if (!presetOwner)
        return;
    platform::View* view = ViewOf(presetOwner);
    int32_t combo = GetPresetComboId();
    // The prompt fills currentName, and WriteValueArray later builds its section from it, so it
    // has to keep the new name until the values are written.
    currentName[0] = '\0';
    NonEmptyPromptDialog prompt(currentName, kPresetNameTitle, kPresetNameLabel, promptHelpTopic,
                                kPresetNamePlaceholder, kPresetNameOk, kPresetNameEmpty);
    if (!prompt.RunDialog(view, PromptDialogRecord()) || !currentName[0]) {
        SelectRemembered();
        return;
    }
    // With 5 factory and 2 user entries, a match at 0 to 4 or at 7 to 8 is refused, a match at 5
    // or 6 asks about overwriting, and no match adds a new entry.
    int factory = GetFactoryPresetCount();
    int n = LPullDownList::GetItemCount(view, combo);
    int k = LPullDownList::FindItem(view, combo, currentName);
    // The two command entries are refused like factory names: a user entry
    // of that text could no longer be told from them.
    if (k >= 0 && (k < factory || k >= n - 2)) {
        char text[1024];
        FormatToBuffer(text, sizeof text,
                       "You are not allowed to have a user preset name '%s' same as %s's given preset name",
                       currentName, kProduct);
        LMessageBox box(view, text, kProduct);
        box.style = 2;
        box.Show();
        SelectRemembered();
        return;
    }
    if (k >= 0) {
        char text[1024];
        FormatToBuffer(text, sizeof text, "'%s'  already exists. Do you want to overwrite it?", currentName);
        LMessageBox box(view, text, "Preset Already Exists");
        FormatToBuffer(box.button1, sizeof box.button1, "%s", "Overwrite");
        FormatToBuffer(box.button2, sizeof box.button2, "%s", "No");
        if (box.Show() != 1) {
            SelectRemembered();
            return;
        }
        // Overwriting removes the old entry and its stored record, then continues as for a new
        // name, so the preset moves to the end of the user entries. The item count is read again
        // because the insert position depends on it.
        LPullDownList::DeleteItem(view, combo, k);
        DeleteStoredPreset(currentName);
        n = LPullDownList::GetItemCount(view, combo);
    }
    // No user entries exist yet, so the factory block still needs its separator before the first
    // one goes in.
    if (n - 2 == factory && factory > 0)
        LPullDownList::InsertSeparator(view, combo, factory - 1);
    int inserted = LPullDownList::InsertItem(view, combo, currentName, n - 2);
    if (inserted >= 0)
        LPullDownList::SetSelectedIndex(view, combo, inserted);

    char list[260], number[16], escaped[260];
    MakeListKey(list);
    // Numbers start at 0, so the old count is the next free one: with presets 0 and 1 stored, the
    // new name goes under "2" and the count becomes 3. This has to be read after an overwritten
    // record is gone.
    int32_t c = GetUserPresetCount();
    WriteSettingInt(list, "PresetCount", c + 1);
    snprintf(number, sizeof number, "%d", c);
    WriteSettingString(kSettingsCurrentUser, list, number, EscapePresetName(escaped, currentName));
    WritePresetValues();
    OnPresetSaved();
}

void KREffectPresetList::DeletePreset()
{
    if (!presetOwner)
        return;
    platform::View* view = ViewOf(presetOwner);
    int32_t combo = GetPresetComboId();
    // The selection may be on the Delete entry itself, so the remembered preset is selected again
    // first; that is the one to be deleted.
    SelectRemembered();
    int k = LPullDownList::GetSelectedIndex(view, combo);
    int n = LPullDownList::GetItemCount(view, combo);
    char text[1024];
    if (k >= GetFactoryPresetCount() && k < n - 2) {
        char name[260] = {};
        LPullDownList::GetItemText(view, combo, k, name);
        FormatToBuffer(text, sizeof text, "Delete preset '%s'?", name);
        LMessageBox box(view, text, kPresetDeleteEntry);
        FormatToBuffer(box.button1, sizeof box.button1, "%s", kPresetDeleteEntry);
        FormatToBuffer(box.button2, sizeof box.button2, "%s", "Cancel");
        if (box.Show() != 1)
            return;
        // The remembered index would otherwise point at whatever entry moves into the gap, so it
        // returns to the first entry.
        selectedPreset = 0;
        DeleteStoredPreset(name);
        LPullDownList::DeleteItem(view, combo, k);
        LPullDownList::SetSelectedIndex(view, combo, 0);
        currentName[0] = '\0';
        return;
    }
    FormatToBuffer(
        text, sizeof text,
        "You can't delete the '%s' Preset. You are only allowed to delete the user-defined presets.",
        kProduct);
    LMessageBox box(view, text, "Delete Not Permitted");
    box.Show();
}

void KREffectPresetList::DeleteStoredPreset(const char* name)
{
    char section[260], list[260], escaped[260];
    MakePresetKey(section, name);
    MakeListKey(list);
    if (!list[0])
        return;
    // The list holds escaped names, so the comparison needs the escaped form too.
    EscapePresetName(escaped, name);
    int32_t c = GetUserPresetCount();
    if (c < 1)
        return;
    // Exact match: "a" and "A" are two presets with two sections.
    int32_t i = 0;
    char number[16], value[260];
    for (; i < c; ++i) {
        snprintf(number, sizeof number, "%d", i);
        ReadSettingString(kSettingsCurrentUser, list, number, "", value);
        if (strcmp(value, escaped) == 0)
            break;
    }
    // A name missing from the list changes nothing, and its section is left alone as well.
    if (i == c)
        return;
    WriteSettingInt(list, "PresetCount", c - 1);
    // Closes the gap so that the numbers run from 0 to count - 1, as loading and saving expect.
    // Removing number 1 of 4 copies 2 to 1 and 3 to 2, then drops the value "3".
    for (int32_t j = i; j < c - 1; ++j) {
        char from[16];
        snprintf(number, sizeof number, "%d", j);
        snprintf(from, sizeof from, "%d", j + 1);
        ReadSettingString(kSettingsCurrentUser, list, from, "", value);
        WriteSettingString(kSettingsCurrentUser, list, number, value);
    }
    snprintf(number, sizeof number, "%d", c - 1);
    RemoveSettingValue(kSettingsCurrentUser, list, number);
    DeleteSettingsSectionExact(kSettingsCurrentUser, section);
}

void KREffectPresetList::ShowFlatEntry()
{
    int32_t combo = GetPresetComboId();
    if (flatEntryShown || !HasFlatEntry() || FlatEntryShown() || !presetOwner || combo <= 0)
        return;
    platform::View* view = ViewOf(presetOwner);
    int s = LPullDownList::GetSelectedIndex(view, combo);
    LPullDownList::InsertItem(view, combo, kPresetFlatEntry, 0);
    // The insert pushed the old first entry to index 1, so this removes that one. The item count
    // ends up as before, and the saved selection index still fits.
    LPullDownList::DeleteItem(view, combo, 1);
    LPullDownList::SetSelectedIndex(view, combo, s);
    flatEntryShown = true;
}

// An array "Gain" of three values is stored as Gain_Count = 3 and Gain_0 to Gain_2, in the section
// of the preset that currentName holds.
void KREffectPresetList::WriteValueArray(const char* valueName, const int32_t* values, int32_t count)
{
    char section[260], key[300];
    MakePresetKey(section, currentName);
    snprintf(key, sizeof key, "%s_Count", valueName);
    WriteSettingInt(section, key, count);
    for (int32_t i = 0; i < count; ++i) {
        snprintf(key, sizeof key, "%s_%d", valueName, i);
        WriteSettingInt(section, key, values[i]);
    }
}

void KREffectPresetList::ReadValueArray(const char* valueName, int32_t* values, uint64_t* count,
                                        int32_t defaultValue, uint64_t capacity)
{
    char section[260], key[300];
    MakePresetKey(section, currentName);
    snprintf(key, sizeof key, "%s_Count", valueName);
    const int64_t stored = ReadSettingInt(section, key, 0);
    // A count from the store is not trusted to fit the caller's array.
    *count = stored < 0 ? 0 : std::min<uint64_t>(uint64_t(stored), capacity);
    // An element missing from the store gets the default; those from *count onward are not
    // touched, so the caller has to set them itself.
    for (uint64_t i = 0; i < *count; ++i) {
        snprintf(key, sizeof key, "%s_%d", valueName, int(i));
        values[i] = ReadSettingInt(section, key, defaultValue);
    }
}

void KREffectPresetList::WriteValueArrayDouble(const char* valueName, const double* values, int32_t count)
{
    // Truncated thousandths; the small guard keeps a typed 0.7 (699.99998
    // once held as a float) at 700 instead of storing 0.699.
    std::vector<int32_t> scaled(size_t(std::max(count, 0)));
    // The guard takes the sign of the value, so it pushes away from zero on both sides: 699.99998
    // becomes 700.00098 and is cut to 700, and -699.99998 gives -700. Digits past the third
    // decimal are lost, and the scaled value has to fit an int32_t.
    for (size_t i = 0; i < scaled.size(); ++i)
        scaled[i] = int32_t(std::trunc(values[i] * 1000.0 + std::copysign(1e-3, values[i])));
    WriteValueArray(valueName, scaled.data(), count);
}

void KREffectPresetList::ReadValueArrayDouble(const char* valueName, double* values, uint64_t* count,
                                              double defaultValue, uint64_t capacity)
{
    // Sized to the full capacity, because ReadValueArray may fill that many before the real count
    // is known.
    std::vector<int32_t> scaled(static_cast<size_t>(capacity));
    ReadValueArray(valueName, scaled.data(), count, int32_t(std::trunc(defaultValue * 1000.0)), capacity);
    for (uint64_t i = 0; i < *count; ++i)
        values[i] = scaled[size_t(i)] / 1000.0;
}
