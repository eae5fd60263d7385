// The effect rows the menus and the tool bar offer, in the real program as a
// person reaches them (menu rows and buttons found by tesseract, XTest
// clicks and keys): Band-Pass typed 900 to 1100 Hz with two sections filters
// a sox-made pair of tones as the Butterworth band gives it (Goertzel on
// the saved file as sox decodes it); Multiband Compressor (the Effects tab's
// "Popular" drop-down) and Automatic Spectral Subtraction (the menu bar)
// change the saved audio and one Undo gives it back sample for sample; Trim
// Silences (Edit > Silence) over a dragged selection trims only inside it;
// a file with a DC offset brings the main window's notice, whose "Fix"
// takes the offset out of the saved file.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "app/entry/process_entry.h"
#include "tests/app/main_window_on_display_helper.h"
#include "tests/app/ready_for_input_helper.h"

#include <X11/keysym.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using onscreen::TopWindow;
using onscreen::Word;

constexpr double kRate = 44100;

// The tone's amplitude over [from, to) by the Goertzel recurrence.
double GoertzelAmplitude(const std::vector<float>& s, size_t from, size_t to, double hz)
{
    const double w = 2 * M_PI * hz / kRate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < to && i < s.size(); ++i) {
        const double s0 = s[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 2 * std::sqrt(std::max(power, 0.0)) / double(to - from);
}

// A Butterworth high-pass and low-pass of 2N poles each by the bilinear
// transform with prewarped corners, in dB.
double ButterworthBandDb(double f, double low, double high, int n)
{
    auto t = [](double hz) { return std::tan(M_PI * hz / kRate); };
    const double lp = 1 / std::sqrt(1 + std::pow(t(f) / t(high), 4 * n));
    const double hp = 1 / std::sqrt(1 + std::pow(t(low) / t(f), 4 * n));
    return 20 * std::log10(lp * hp);
}

class OfferedEffectRowsOnScreen : public testing::Test
{
public:
    void SetUp() override
    {
        if (!onscreen::XDisplay())
            GTEST_SKIP() << "no X display";
        std::string why;
        ASSERT_TRUE(session.Prepare(&why)) << why;
    }

    // The program on `file` with all of it selected.
    void StartOn(const std::string& file)
    {
        std::string why;
        ASSERT_TRUE(session.StartOn(file, &why)) << why;
        name = file.substr(file.find_last_of('/') + 1);
        path = file;
        onscreen::Focus(session.main);
        session.input.Tap(XK_a, true);
        ASSERT_TRUE(onscreen::Within(10000, [&] { return session.StatusTime("Sel") > 0; })) << "no selection";
    }

    // A press on the row of the open menu whose words hold text; the window
    // it opens (a submenu or a dialog) in *opened when one maps.
    bool PressRow(const TopWindow& menu, const std::string& text, TopWindow* opened, int guardMs)
    {
        Word row;
        if (!session.AwaitWord(text, menu.x, menu.y, menu.width, menu.height, &row, 5000))
            return false;
        const std::set<unsigned long> before = onscreen::MainWindowSession::WindowIds();
        session.input.Click(row.CentreX(), row.CentreY());
        return onscreen::MainWindowSession::AwaitNewWindow(before, guardMs, opened);
    }

    // The menu bar's menu `title` (on the line of "File", above the tab row).
    bool MenuBarMenu(const std::string& title, TopWindow* menu)
    {
        const TopWindow& main = session.main;
        Word file, word;
        if (!session.AwaitWord("File", main.x, main.y, std::min(main.width, 600), 110, &file) ||
            !session.AwaitWord(title, file.x - 100, file.y - 4, 600, file.height + 8, &word))
            return false;
        const std::set<unsigned long> before = onscreen::MainWindowSession::WindowIds();
        session.input.Click(word.CentreX(), word.CentreY());
        return onscreen::MainWindowSession::AwaitNewWindow(before, 2000, menu);
    }

    // The program's window other than the main window, drawn and still.
    bool AwaitDialog(TopWindow* dialog)
    {
        return onscreen::Within(20000, [&] {
            const std::vector<TopWindow> others = session.Others();
            if (others.empty())
                return false;
            *dialog = others.back();
            return onscreen::AwaitSettled(*dialog);
        });
    }

    // The last word of each label (`labels`: its first word and its last),
    // read on the dialog before anything is typed: each in the band under
    // the one before (the whole dialog at once reads small words worse).
    bool ReadLabels(const TopWindow& dialog, const std::vector<std::pair<std::string, std::string>>& labels,
                    std::vector<Word>* out)
    {
        out->clear();
        int top = dialog.y;
        for (const auto& [firstWord, lastWord] : labels) {
            std::vector<Word> words;
            const Word* last = nullptr;
            // Narrower bands in turn: a field beside a short label can
            // spoil the reading of its words.
            int tries = 0;
            onscreen::Within(15000, [&] {
                const int width = dialog.width / (2 + 2 * (tries++ % 3));
                words = session.Read(dialog.x, top, width, std::min(90, dialog.y + dialog.height - top));
                const Word* first = onscreen::FindWord(words, firstWord);
                last = nullptr;
                for (const Word& w : words)
                    if (first && w.line == first->line && w.text.find(lastWord) != std::string::npos)
                        last = &w;
                return last != nullptr;
            });
            if (!last) {
                std::string seen;
                for (const Word& w : words)
                    seen += w.text + " ";
                ADD_FAILURE() << "no label \"" << firstWord << "\" under y " << top << "; read: " << seen;
                return false;
            }
            out->push_back(*last);
            top = last->y + last->height + 4;
        }
        return true;
    }

    // The field right of a label takes `value`: a click in it once the
    // dialog has the pointer and the keyboard, then (its focus look drawn)
    // all of it selected, the value typed and Tab; true once its slider moved.
    bool TypeInto(TopWindow dialog, const Word& label, const std::string& value)
    {
        // The field starts a little right of the label's words.
        const int x = label.x + label.width + 50, y = label.CentreY();
        const int x0 = label.x + label.width, y0 = label.y - 8, width = 120, height = label.height + 16;
        if (!onscreen::AwaitReadyForInput(session.input, dialog, x, y))
            return ADD_FAILURE() << onscreen::SaveGuardEvidence("field_not_ready_" + value), false;
        auto pixels = [&](int left, int right) {
            onscreen::Shot shot;
            std::string p;
            for (int row = y0; row < y0 + height; ++row)
                for (int col = left; col < right; ++col) {
                    const auto c = shot.At(col, row);
                    p.append({char(c[0]), char(c[1]), char(c[2])});
                }
            return p;
        };
        const int fieldEnd = x0 + width, dialogEnd = dialog.x + dialog.width;
        const std::string unfocused = pixels(x0, fieldEnd), slider = pixels(fieldEnd, dialogEnd);
        session.input.Click(x, y);
        if (!onscreen::Within(10000, [&] { return pixels(x0, fieldEnd) != unfocused; }))
            return ADD_FAILURE() << "the field took no focus look", false;
        session.input.Tap(XK_a, true);
        session.input.Type(value);
        session.input.Tap(XK_Tab);
        // The value taken: the field's slider beside it moves (a lone digit
        // in the box is more than tesseract reads).
        if (onscreen::Within(10000, [&] { return pixels(fieldEnd, dialogEnd) != slider; }))
            return true;
        session.Snap("field_not_" + value);
        ADD_FAILURE() << "the slider beside the field did not move for " << value;
        return false;
    }

    // A press on the dialog's first button read among `buttons`; true once
    // the dialog and what its run shows (a progress window) went.
    bool PressButton(TopWindow dialog, const std::vector<std::string>& buttons)
    {
        if (!onscreen::AwaitSettled(dialog))
            return false;
        Word b;
        if (!onscreen::Within(10000, [&] {
                const std::vector<Word> words = session.Read(dialog.x, dialog.y, dialog.width, dialog.height);
                // The word itself, the lowest one: the buttons' row is at
                // the bottom (a tab or an option may start with the word).
                for (const std::string& name : buttons) {
                    const Word* found = nullptr;
                    for (const Word& w : words)
                        if (w.text == name && (!found || w.y > found->y))
                            found = &w;
                    if (found) {
                        b = *found;
                        return true;
                    }
                }
                return false;
            }))
            return false;
        session.input.Click(b.CentreX(), b.CentreY());
        return onscreen::MainWindowSession::AwaitGone(dialog.id, 60000) &&
               onscreen::Within(60000, [&] { return session.Others().empty(); });
    }

    // Ctrl+S, answering the save's windows, until the file on disk changed.
    bool Save() { return session.SaveByKey(path, "*" + name.substr(0, name.find('.'))); }

    // The tab reads its name with the changed mark (marked) or without it.
    bool AwaitTabMark(bool marked)
    {
        const std::string stem = name.substr(0, name.find('.'));
        const TopWindow& m = session.main;
        return onscreen::Within(30000, [&] {
            for (const Word& w : session.Read(m.x, m.y, m.width, 250))
                if (w.text.find(stem) != std::string::npos)
                    return (w.text.find('*') != std::string::npos) == marked;
            return false;
        });
    }

    onscreen::MainWindowSession session;
    std::string name, path;
};

TEST_F(OfferedEffectRowsOnScreen, BandPassTypedInItsDialogFollowsTheButterworthBand)
{
    // The formula's own figures for 900 to 1100 Hz, two sections.
    EXPECT_NEAR(ButterworthBandDb(1000, 900, 1100, 2), -3.2, 0.05);
    EXPECT_NEAR(ButterworthBandDb(5000, 900, 1100, 2), -54.0, 0.05);
    // 1 kHz and 5 kHz, each at -12 dBFS, 24-bit mono.
    const std::string a = session.folder.File("a.wav"), b = session.folder.File("b.wav"),
                      tones = session.folder.File("tones.wav");
    ASSERT_TRUE(RunMediaTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "24", a, "synth", "2", "sine", "1000", "vol",
                              "0.2512"}));
    ASSERT_TRUE(RunMediaTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "24", b, "synth", "2", "sine", "5000", "vol",
                              "0.2512"}));
    ASSERT_TRUE(RunMediaTool({"sox", "-m", a, b, "-b", "24", tones}));
    const std::vector<float> before = DecodeToFloats(tones);
    ASSERT_FALSE(before.empty());
    StartOn(tones);
    if (HasFatalFailure())
        return;

    TopWindow effects, professional, dialog;
    ASSERT_TRUE(MenuBarMenu("Effects", &effects)) << "no Effects menu";
    ASSERT_TRUE(PressRow(effects, "Professional", &professional, 3000)) << "no Professional Effects submenu";
    PressRow(professional, "Band-Pass", &dialog, 10000);
    ASSERT_TRUE(AwaitDialog(&dialog)) << "no Band-Pass dialog";
    session.Snap("band_pass_dialog");
    std::vector<Word> labels;
    ASSERT_TRUE(ReadLabels(dialog, {{"Bottom", "(Hz)"}, {"Top", "(Hz)"}, {"Sections", "Sections"}}, &labels));
    ASSERT_TRUE(TypeInto(dialog, labels[0], "900")) << "the bottom frequency was not typed";
    ASSERT_TRUE(TypeInto(dialog, labels[1], "1100")) << "the top frequency was not typed";
    ASSERT_TRUE(TypeInto(dialog, labels[2], "2")) << "the sections were not typed";
    session.Snap("band_pass_typed");
    ASSERT_TRUE(PressButton(dialog, {"Apply"})) << "Apply left the dialog";
    ASSERT_TRUE(Save()) << "the filtered file was not saved; " << onscreen::SaveGuardEvidence("band_pass_not_saved");

    const std::vector<float> after = DecodeToFloats(tones);
    ASSERT_EQ(after.size(), before.size());
    // The second half: the filter has settled.
    const size_t from = before.size() / 2, to = before.size();
    for (double hz : {1000.0, 5000.0}) {
        const double change =
            20 * std::log10(GoertzelAmplitude(after, from, to, hz) / GoertzelAmplitude(before, from, to, hz));
        EXPECT_NEAR(change, ButterworthBandDb(hz, 900, 1100, 2), 0.5) << hz << " Hz";
    }
}

TEST_F(OfferedEffectRowsOnScreen, MultibandAndSpectralSubtractionChangeTheAudioAndUndoRestoresIt)
{
    struct Case
    {
        const char* name;
        std::function<bool(OfferedEffectRowsOnScreen&, TopWindow*)> open;
    } cases[] = {
        // The Effects tab's "Popular" drop-down, the one place the row is.
        {"Multiband Compressor",
         [](OfferedEffectRowsOnScreen& t, TopWindow* dialog) {
             onscreen::MainWindowSession& s = t.session;
             Word home, tab, popular;
             if (!s.AwaitWord("Home", s.main.x, s.main.y, s.main.width / 2, 120, &home) ||
                 !s.AwaitWord("Effects", s.main.x, home.y - 4, s.main.width, home.height + 8, &tab))
                 return false;
             s.input.Click(tab.CentreX(), tab.CentreY());
             if (!s.AwaitWord("Popular", s.main.x, tab.y + tab.height, s.main.width, 160, &popular))
                 return false;
             const std::set<unsigned long> before = onscreen::MainWindowSession::WindowIds();
             s.input.Click(popular.CentreX(), popular.y - 14);
             TopWindow menu;
             if (!onscreen::MainWindowSession::AwaitNewWindow(before, 2000, &menu))
                 return false;
             t.PressRow(menu, "Multiband", dialog, 10000);
             return t.AwaitDialog(dialog);
         }},
        // Effects > Professional Effects > Noise Reduction.
        {"Automatic Spectral Subtraction",
         [](OfferedEffectRowsOnScreen& t, TopWindow* dialog) {
             TopWindow effects, professional, noise;
             if (!t.MenuBarMenu("Effects", &effects) || !t.PressRow(effects, "Professional", &professional, 3000) ||
                 !t.PressRow(professional, "Noise", &noise, 3000))
                 return false;
             t.PressRow(noise, "Spectral", dialog, 10000);
             return t.AwaitDialog(dialog);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 300 Hz in white noise, its level swinging, a file of its own each.
        const std::string file = session.folder.File(std::string(c.name[0] == 'M' ? "multiband" : "spectral") + ".wav");
        ASSERT_TRUE(RunMediaTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", file, "synth", "3", "sine", "300",
                                  "synth", "3", "whitenoise", "mix", "vol", "0.5", "tremolo", "3", "90"}));
        const std::vector<int16_t> original = SoxSamples16(file);
        ASSERT_FALSE(original.empty());
        session.program.reset();
        StartOn(file);
        if (HasFatalFailure())
            return;
        TopWindow dialog;
        const bool opened = c.open(*this, &dialog);
        session.Snap(std::string("offered_row_") + (c.name[0] == 'M' ? "multiband" : "spectral"));
        ASSERT_TRUE(opened) << "no dialog";
        ASSERT_TRUE(PressButton(dialog, {"OK", "Apply", "Reduce"})) << "OK left the dialog";
        ASSERT_TRUE(Save()) << "the changed file was not saved; " << onscreen::SaveGuardEvidence("offered_row_not_saved");
        const std::vector<int16_t> changed = SoxSamples16(file);
        ASSERT_EQ(changed.size(), original.size());
        double sum = 0;
        for (size_t i = 0; i < changed.size(); ++i) {
            const double d = (double(changed[i]) - original[i]) / 32768.0;
            sum += d * d;
        }
        EXPECT_GT(std::sqrt(sum / double(changed.size())), 0.001) << "the saved audio did not change";
        // Undo once the save is drawn, the save once the Undo is: a key
        // pressed while the program still finishes the last one is not the
        // person's order.
        ASSERT_TRUE(AwaitTabMark(false)) << "the save left the tab marked as changed";
        onscreen::Focus(session.main);
        ASSERT_TRUE(onscreen::AwaitReadyForInput(session.input, session.main,
                                                 session.main.x + session.main.width / 2,
                                                 session.main.y + session.main.height - 8));
        session.input.Tap(XK_z, true);
        ASSERT_TRUE(AwaitTabMark(true)) << "Undo did not mark the tab as changed";
        ASSERT_TRUE(Save()) << "the undone file was not saved; " << onscreen::SaveGuardEvidence("offered_row_undone");
        EXPECT_TRUE(SoxSamples16(file) == original) << "one Undo did not give the source back";
    }
}

// The time right of `label` ("Start:", "End:") on the status bar, in ms; -1
// when none is read.
int64_t StatusField(onscreen::MainWindowSession& s, const std::string& label)
{
    const TopWindow& m = s.main;
    const std::vector<Word> words = s.Read(m.x, m.y + m.height - 120, m.width / 2, 100);
    for (const Word& l : words) {
        if (l.text != label)
            continue;
        const Word* value = nullptr;
        for (const Word& v : words)
            if (v.x > l.x && std::abs(v.CentreY() - l.CentreY()) <= l.height &&
                onscreen::MainWindowSession::ParseTime(v.text) >= 0 && (!value || v.x < value->x))
                value = &v;
        if (value)
            return onscreen::MainWindowSession::ParseTime(value->text);
    }
    return -1;
}

TEST_F(OfferedEffectRowsOnScreen, TrimSilencesTrimsOnlyTheDraggedSelection)
{
    // 1 s of tone, 2 s of silence, 1 s of tone, 2 s of silence.
    const std::string gaps = session.folder.File("gaps.wav");
    ASSERT_TRUE(RunMediaTool({"sox", "-V1", "-n", "-r", "44100", "-c", "1", "-b", "16", gaps, "synth", "1", "sine", "440",
                              "vol", "0.5", "pad", "0", "2", "repeat", "1"}));
    const std::vector<int16_t> original = SoxSamples16(gaps);
    ASSERT_EQ(original.size(), size_t(6 * 44100));
    std::string why;
    ASSERT_TRUE(session.StartOn(gaps, &why)) << why;
    name = "gaps.wav";
    path = gaps;
    onscreen::Focus(session.main);

    // A drag over the waveform from inside the first tone into the second
    // (the file fills the view: about 0.5 s to 3.5 s).
    const TopWindow& m = session.main;
    const int y = m.y + m.height / 2, x0 = m.x + m.width * 236 / 1000, x1 = m.x + m.width * 645 / 1000;
    session.input.MoveTo(x0, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // fixed wait: a hand's pace
    session.input.Button(1, true);
    for (int x = x0; x < x1; x += 20) {
        session.input.MoveTo(x, y);
        std::this_thread::sleep_for(std::chrono::milliseconds(15)); // fixed wait: paces the drag's motion
    }
    session.input.MoveTo(x1, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // fixed wait: a hand's pace
    session.input.Button(1, false);
    int64_t start = -1, end = -1;
    const bool selected = onscreen::Within(10000, [&] {
        start = StatusField(session, "Start:");
        end = StatusField(session, "End:");
        return start > 100 && start < 900 && end > 3100 && end < 3900;
    });
    session.Snap("trim_silences_selected");
    ASSERT_TRUE(selected) << "the selection reads " << start << " to " << end << " ms";

    TopWindow edit, silence, dialog;
    ASSERT_TRUE(MenuBarMenu("Edit", &edit)) << "no Edit menu";
    ASSERT_TRUE(PressRow(edit, "Silence", &silence, 3000)) << "no Silence submenu";
    PressRow(silence, "Trim", &dialog, 10000);
    ASSERT_TRUE(AwaitDialog(&dialog)) << "no Trim Silences dialog";
    session.Snap("trim_silences_dialog");
    ASSERT_TRUE(PressButton(dialog, {"Trim"})) << "Trim left the dialog";
    ASSERT_TRUE(Save()) << "the trimmed file was not saved; " << onscreen::SaveGuardEvidence("trim_silences_not_saved");

    const std::vector<int16_t> trimmed = SoxSamples16(gaps);
    ASSERT_LT(trimmed.size(), original.size()) << "the first gap was not trimmed";
    ASSERT_GT(trimmed.size(), size_t(4 * 44100)) << "more than the first gap went";
    // After the selection (a little inside its end as read): the rest of the
    // second tone and the second gap as they were.
    const size_t tail = size_t((6000 - end - 20) * 44100 / 1000);
    const std::vector<int16_t> kept(trimmed.end() - long(tail), trimmed.end()),
        before(original.end() - long(tail), original.end());
    EXPECT_TRUE(kept == before) << "the " << tail << " frames after the selection changed";
}

TEST_F(OfferedEffectRowsOnScreen, TheDcOffsetNoticeFixesTheFile)
{
    // The notice is one variant of two, stored as an earlier run that drew
    // it left it. That run's install facts come too: a first run of a
    // version forgets the stored variants and draws them afresh, which
    // showed the notice on about half the starts.
    const std::string config = session.root + "/config";
    ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
    ASSERT_TRUE(onscreen::MainWindowSession::WriteText(
        config + "/com.orvosoftware.klangor.plist",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>Settings/InstallDate</key>\n\t<string>" +
            std::to_string(time(nullptr)) + "</string>\n\t<key>Settings/CurrentVersion</key>\n\t<string>" +
            kProgramVersionText +
            "</string>\n"
            "\t<key>Software/SVar</key>\n\t<string>KLANGORDcoffstcaon</string>\n</dict>\n</plist>\n"));
    // 440 Hz at 0.3 over an offset of 0.2.
    const std::string dc = session.folder.File("hum.wav");
    ASSERT_TRUE(RunMediaTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", dc, "synth", "3", "sine", "440", "vol",
                              "0.3", "dcshift", "0.2"}));
    auto mean = [](const std::vector<int16_t>& v) {
        double sum = 0;
        for (int16_t x : v)
            sum += x / 32768.0;
        return v.empty() ? 0.0 : sum / double(v.size());
    };
    const std::vector<int16_t> original = SoxSamples16(dc);
    ASSERT_NEAR(mean(original), 0.2, 0.01);
    std::string why;
    ASSERT_TRUE(session.StartOn(dc, &why)) << why;
    name = "hum.wav";
    path = dc;

    // The notice ("This file seems to contain DC offset") in the bar over
    // the status bar (read in a band of its own height: more around it
    // spoils the reading), and its "Fix" button right after the words.
    const TopWindow& m = session.main;
    Word notice, fix;
    // The offset is found by an analysis at background priority, which a
    // busy machine gives little time.
    const bool shown = session.AwaitWord("offset", m.x, m.y + m.height - 80, m.width, 44, &notice, 150000);
    session.Snap("dc_offset_notice");
    ASSERT_TRUE(shown) << "no DC offset notice";
    // Tesseract reads the button's word only in a part about its own size,
    // so a few such parts in turn along the line after the notice.
    int tries = 0;
    const bool fixFound = onscreen::Within(15000, [&] {
        const int left = notice.x + notice.width + 10 + 15 * (tries++ % 6);
        const std::vector<Word> words = session.Read(left, notice.y - 4, 90, notice.height + 8);
        const Word* w = onscreen::FindWord(words, "Fix");
        if (w)
            fix = *w;
        return w != nullptr;
    });
    ASSERT_TRUE(fixFound) << "no \"Fix\" beside the notice";
    ASSERT_TRUE(onscreen::AwaitReadyForInput(session.input, session.main, fix.CentreX(), fix.CentreY()));
    session.input.Click(fix.CentreX(), fix.CentreY());
    ASSERT_TRUE(Save()) << "the fixed file was not saved; " << onscreen::SaveGuardEvidence("dc_offset_not_saved");
    const std::vector<int16_t> fixed = SoxSamples16(dc);
    ASSERT_EQ(fixed.size(), original.size());
    EXPECT_LT(std::abs(mean(fixed)), 0.01) << "the offset stayed";
}

} // namespace
