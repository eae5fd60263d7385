#pragma once

// The real program on the test's display with a sox-made song, past the
// first-start page, seen only through X and driven only by XTest: shared by
// the tests that press the main window's buttons and menus.

#include "tests/app/program_on_display_helper.h"
#include "tests/app/ready_for_input_helper.h"
#include "tests/app/startup/save_format_table_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"

#include <X11/keysym.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace onscreen {

class MainWindowSession
{
public:
    // Makes the user folder and song.wav (10 s stereo, 44.1 kHz); false with
    // the reason in *why.
    bool Prepare(std::string* why)
    {
        if (!XDisplay())
            return *why = "no X display", false;
        if (!input.Usable())
            return *why = "libXtst is missing", false;
        root = folder.File("user");
        if (mkdir(root.c_str(), 0700) != 0)
            return *why = "no user folder", false;
        savetable::UseNewUserFolders(root);
        // A stand-in browser first on PATH: it notes what it was asked to
        // open, one line each, and opens nothing.
        const std::string bin = folder.File("bin");
        opened = folder.File("xdg-open.log");
        const std::string script = "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + opened + "'\n";
        if (mkdir(bin.c_str(), 0700) != 0 || !WriteText(bin + "/xdg-open", script) ||
            chmod((bin + "/xdg-open").c_str(), 0755) != 0)
            return *why = "no stand-in xdg-open", false;
        const char* path = getenv("PATH");
        setenv("PATH", (bin + ":" + (path && *path ? path : "/usr/bin:/bin")).c_str(), 1);
        song = folder.File("song.wav");
        if (!RunMediaTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", song, "synth", "10", "sine", "200:4000",
                           "tremolo", "5", "60", "norm", "-6"}))
            return *why = "sox made no song", false;
        return true;
    }

    // Starts the program on the song and passes the first-start page; false
    // with the reason.
    bool Start(std::string* why) { return StartOn(song, why); }

    // The same on another file, whose name the tab then shows.
    bool StartOn(const std::string& file, std::string* why)
    {
        program = std::make_unique<Program>(std::vector<std::string>{file});
        if (program->Pid() <= 0)
            return *why = "no program", false;
        if (!Within(30000, [&] { return FindMain(); }))
            return *why = "no main window", false;
        TopWindow page;
        const bool paged = Within(20000, [&] {
            for (const TopWindow& w : Others())
                if (w.width >= main.width / 2 && w.height >= main.height / 2) {
                    page = w;
                    return true;
                }
            return false;
        });
        if (paged) {
            // One click, once the page has settled in front with the keyboard.
            if (!AwaitSettled(page, 20000) ||
                !AwaitReadyForInput(input, page, page.x + page.width / 2, page.y + page.height / 2))
                return *why = "the first-start page is not ready for a click; " +
                              SaveGuardEvidence("first_start_page_not_ready"),
                       false;
            input.Click(page.x + page.width / 2, page.y + page.height / 2);
            if (!Within(10000, [&] {
                    for (const TopWindow& w : Others())
                        if (w.id == page.id)
                            return false;
                    return true;
                }))
                return *why = "the first-start page stayed", false;
        }
        FindMain();
        Word tab;
        const std::string name = file.substr(file.find_last_of('/') + 1);
        if (!AwaitWord(name, main.x, main.y, main.width, 250, &tab))
            return *why = "no tab \"" + name + "\"", false;
        Focus(main);
        return true;
    }

    bool FindMain()
    {
        bool found = false;
        for (const TopWindow& w : program->Windows())
            if (w.name == "Klangor" && (!found || w.width * w.height > main.width * main.height)) {
                main = w;
                found = true;
            }
        return found;
    }

    // The program's windows other than the main window, front last.
    std::vector<TopWindow> Others() const
    {
        std::vector<TopWindow> others;
        for (const TopWindow& w : program->Windows())
            if (w.id != main.id)
                others.push_back(w);
        return others;
    }

    std::vector<Word> Read(int x, int y, int width, int height)
    {
        Shot shot;
        return ReadWords(shot, x, y, width, height, folder.File(""));
    }

    bool AwaitWord(const std::string& text, int x, int y, int width, int height, Word* out, int guardMs = 20000)
    {
        return Within(guardMs, [&] {
            const std::vector<Word> words = Read(x, y, width, height);
            const Word* w = FindWord(words, text);
            if (w)
                *out = *w;
            return w != nullptr;
        });
    }

    // Picks the Home tab, then presses its tool-bar button whose label reads
    // label (the picture above the words); false with the reason when either
    // is not read on screen.
    bool PressHomeButton(const std::string& label, std::string* why)
    {
        Word home, button;
        if (!AwaitWord("Home", main.x, main.y, main.width / 2, 120, &home)) {
            *why = "no tab row";
            return false;
        }
        input.Click(home.CentreX(), home.CentreY());
        if (!AwaitWord(label, main.x, home.y + home.height, main.width, 160, &button)) {
            *why = "no \"" + label + "\" button";
            return false;
        }
        input.Click(button.CentreX(), button.y - 14);
        return true;
    }

    // Every word of the list read on one line of the window (or part of the
    // screen); `seen` gets the words of the last read.
    bool AwaitLine(const std::vector<std::string>& texts, const TopWindow& w, int guardMs = 30000,
                   std::string* seen = nullptr)
    {
        return Within(guardMs, [&] {
            const TopWindow at = Now(w);
            const std::vector<Word> words = Read(at.x, at.y, at.width, at.height);
            if (seen) {
                seen->clear();
                for (const Word& word : words)
                    *seen += (seen->empty() ? "" : " ") + word.text;
            }
            for (const Word& first : words) {
                if (first.text.find(texts[0]) == std::string::npos)
                    continue;
                bool all = true;
                for (const std::string& t : texts)
                    all = all && std::any_of(words.begin(), words.end(), [&](const Word& o) {
                              return o.line == first.line && o.text.find(t) != std::string::npos;
                          });
                if (all)
                    return true;
            }
            return false;
        });
    }

    // Until done, clicks in each window of the program named `window` the
    // first of the answers read in it, once it is drawn and holds still;
    // `look`, when given, sees each such window first (once it holds still).
    bool AnswerUntil(const std::string& window, const std::vector<std::string>& answers,
                     const std::function<bool()>& done, const std::function<void(const TopWindow&)>& look = nullptr)
    {
        return Within(60000, [&] {
            std::vector<TopWindow> others;
            for (const TopWindow& w : Others())
                if (w.name == window)
                    others.push_back(w);
            if (others.empty())
                return done();
            for (TopWindow& w : others) {
                if (!AwaitSettled(w))
                    continue;
                if (look)
                    look(w);
                const std::vector<Word> words = Read(w.x, w.y, w.width, w.height);
                for (const std::string& answer : answers)
                    if (const Word* button = FindWord(words, answer)) {
                        Snap(snapPrefix + "answer_" + answer);
                        input.Click(button->CentreX(), button->CentreY());
                        AwaitGone(w.id, 10000);
                        return false;
                    }
            }
            return false;
        });
    }

    // "h:mm:ss.mmm" as milliseconds; -1 when the text is no such time.
    static int64_t ParseTime(const std::string& text)
    {
        std::smatch m;
        static const std::regex time(R"((\d+):(\d\d):(\d\d)\.(\d\d\d))");
        if (!std::regex_search(text, m, time))
            return -1;
        return ((std::stoll(m[1]) * 60 + std::stoll(m[2])) * 60 + std::stoll(m[3])) * 1000 + std::stoll(m[4]);
    }

    // The time printed right of a label on its row ("Length" after "Sel");
    // -1 when none is read there.
    static int64_t TimeAfter(const std::vector<Word>& words, const std::string& before, const std::string& label)
    {
        auto sameRow = [](const Word& a, const Word& b) { return std::abs(a.CentreY() - b.CentreY()) <= a.height; };
        for (const Word& l : words) {
            if (l.text.find(label) == std::string::npos)
                continue;
            if (std::none_of(words.begin(), words.end(), [&](const Word& b) {
                    return b.text.find(before) != std::string::npos && sameRow(l, b) && b.x < l.x &&
                           l.x - (b.x + b.width) < 3 * l.height;
                }))
                continue;
            const Word* value = nullptr;
            for (const Word& v : words)
                if (v.x > l.x + l.width - 2 && sameRow(l, v) && ParseTime(v.text) >= 0 && (!value || v.x < value->x))
                    value = &v;
            if (value)
                return ParseTime(value->text);
        }
        return -1;
    }

    // The status bar's time after `before` ("Sel", "File") and "Length".
    int64_t StatusTime(const char* before)
    {
        return TimeAfter(Read(main.x, main.y + main.height - 120, main.width / 2, 100), before, "Length");
    }

    // A stretch of the middle dragged over and deleted, so the document is
    // no longer what its file holds; false with the reason when the status
    // bar shows no selection or no shorter length (of a file shorter than
    // lengthBeforeMs).
    bool DeleteAStretch(int64_t lengthBeforeMs, std::string* why)
    {
        Focus(main);
        const int y = main.y + main.height / 2;
        input.MoveTo(main.x + main.width * 3 / 10, y);
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // fixed wait: a hand's pace
        input.Button(1, true);
        for (int x = main.x + main.width * 3 / 10; x < main.x + main.width / 2; x += 20) {
            input.MoveTo(x, y);
            std::this_thread::sleep_for(std::chrono::milliseconds(15)); // fixed wait: paces the drag's motion
        }
        input.MoveTo(main.x + main.width / 2, y);
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // fixed wait: a hand's pace
        input.Button(1, false);
        const bool selected = Within(10000, [&] { return StatusTime("Sel") > 0; });
        Snap(snapPrefix + "selected");
        if (!selected)
            return *why = "no selection", false;
        input.Tap(XK_Delete);
        const bool deleted = Within(10000, [&] {
            const int64_t ms = StatusTime("File");
            return ms > 0 && ms < lengthBeforeMs;
        });
        Snap(snapPrefix + "edited");
        if (!deleted)
            return *why = "the length did not follow the delete", false;
        return true;
    }

    // Save As (Ctrl+Shift+S) under `name` with the type switched to Wave:
    // the panel's type pop-up is found by one of typeWords (the document's
    // type), its list opened with a click and its first type, "Wave", taken;
    // then the panel's Save. False with the reason at the first step that
    // is not seen.
    bool SaveAsWave(const std::string& name, const std::vector<std::string>& typeWords, std::string* why)
    {
        Focus(main);
        input.Tap(XK_s, true, true);
        TopWindow panel;
        if (!Within(20000, [&] {
                for (const TopWindow& w : Others())
                    if (w.name == "Save Audio File As") {
                        panel = w;
                        return true;
                    }
                return false;
            }))
            return *why = "no Save As panel", false;
        if (!AwaitSettled(panel))
            return *why = "the Save As panel did not settle", false;
        Focus(panel);
        input.Tap(XK_a, true);
        input.Type(name);
        // A type's own extension would be added to the name, so the type
        // becomes "Wave".
        std::vector<Word> words;
        const Word* type = nullptr;
        Within(10000, [&] {
            const TopWindow at = Now(panel);
            words = Read(at.x, at.y, at.width, at.height);
            type = nullptr;
            for (const std::string& t : typeWords)
                if (!type)
                    type = FindWord(words, t);
            return type != nullptr;
        });
        if (!type)
            return *why = "no file type pop-up", false;
        // A click on the pop-up opens its list, a window of its own over the
        // panel that takes the keys; the first type is "Wave".
        const int typeX = type->CentreX(), typeY = type->CentreY();
        if (!AwaitReadyForInput(input, panel, typeX, typeY))
            return *why = "the Save As panel is not under the pointer with the focus; " +
                          SaveGuardEvidence(snapPrefix + "panel_not_ready"),
                   false;
        const std::set<unsigned long> shown = WindowIds();
        input.Click(typeX, typeY);
        // The largest new window on the screen (GTK also maps a small one off it).
        TopWindow list;
        if (!Within(10000, [&] {
                bool found = false;
                for (const TopWindow& w : TopWindows())
                    if (w.x >= 0 && w.y >= 0 && w.width > 1 && w.height > 1 && !shown.count(w.id) &&
                        (!found || w.width * w.height > list.width * list.height)) {
                        list = w;
                        found = true;
                    }
                return found;
            }))
            return *why = "the file type list did not open; " + SaveGuardEvidence(snapPrefix + "no_type_list"), false;
        if (!AwaitSettled(list))
            return *why = "the file type list did not settle; " + SaveGuardEvidence(snapPrefix + "type_list_unsettled"),
                   false;
        input.Tap(XK_Home);
        input.Tap(XK_Return);
        Snap(snapPrefix + "types");
        std::string typeSeen;
        const bool wave = AwaitLine({"Wave", "(*.wav)"}, panel, 20000, &typeSeen);
        Snap(snapPrefix + "wave");
        if (!wave)
            return *why = "the type did not become Wave; read: " + typeSeen, false;
        // The panel's Save button: the word "Save" not on the title's line.
        const Word* save = nullptr;
        if (!Within(10000, [&] {
                const TopWindow at = Now(panel);
                words = Read(at.x, at.y, at.width, at.height);
                save = nullptr;
                for (const Word& w : words)
                    if (w.text == "Save" && std::none_of(words.begin(), words.end(), [&](const Word& o) {
                            return o.line == w.line && o.text == "Audio";
                        }))
                        save = &w;
                return save != nullptr;
            }))
            return *why = "no Save button in the panel", false;
        input.Click(save->CentreX(), save->CentreY());
        return true;
    }

    // The ids of the mapped top-level windows now (menus carry no pid).
    static std::set<unsigned long> WindowIds()
    {
        std::set<unsigned long> ids;
        for (const TopWindow& w : TopWindows())
            ids.insert(w.id);
        return ids;
    }

    // The first mapped window not among the ids, within the guard time.
    static bool AwaitNewWindow(const std::set<unsigned long>& before, int guardMs, TopWindow* out)
    {
        return Within(guardMs, [&] {
            for (const TopWindow& w : TopWindows())
                // GTK parks helper windows off the screen.
                if (!before.count(w.id) && w.width > 1 && w.height > 1 && w.x + w.width > 0 && w.y + w.height > 0) {
                    *out = w;
                    return true;
                }
            return false;
        });
    }

    // Ctrl+S once, when the edit shows as made (the tab reads `modifiedTab`)
    // and the main window has the pointer (on its status bar, away from the
    // waveform's suggestions) and the keyboard; then the save's windows are
    // answered until `path` on disk has changed.
    bool SaveByKey(const std::string& path, const std::string& modifiedTab)
    {
        struct stat before{};
        if (stat(path.c_str(), &before) != 0)
            return false;
        Word tab;
        if (!AwaitWord(modifiedTab, main.x, main.y, main.width, 250, &tab, 30000) ||
            !AwaitReadyForInput(input, main, main.x + main.width / 2, main.y + main.height - 8))
            return false;
        input.Tap(XK_s, true);
        // A busy machine takes its time over the save and its questions.
        return Within(90000, [&] {
            for (TopWindow w : Others()) {
                if (!AwaitSettled(w))
                    continue;
                const std::vector<Word> words = Read(w.x, w.y, w.width, w.height);
                for (const char* answer : {"Save", "OK", "Yes"})
                    if (const Word* button = FindWord(words, answer)) {
                        input.Click(button->CentreX(), button->CentreY());
                        AwaitGone(w.id, 10000);
                        return false;
                    }
            }
            struct stat now{};
            return Others().empty() && stat(path.c_str(), &now) == 0 &&
                   (now.st_mtim.tv_sec != before.st_mtim.tv_sec || now.st_mtim.tv_nsec != before.st_mtim.tv_nsec ||
                    now.st_size != before.st_size);
        });
    }

    static bool AwaitGone(unsigned long id, int guardMs)
    {
        return Within(guardMs, [&] {
            for (const TopWindow& w : TopWindows())
                if (w.id == id)
                    return false;
            return true;
        });
    }

    void Snap(const std::string& name)
    {
        Shot shot;
        shot.Save(testfonts::SnapshotPath(name + ".png"));
    }

    // What the stand-in xdg-open was asked to open, a line each.
    std::string Opened() const
    {
        std::string text;
        if (FILE* f = fopen(opened.c_str(), "r")) {
            char buffer[4096];
            for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;)
                text.append(buffer, n);
            fclose(f);
        }
        return text;
    }

    static bool WriteText(const std::string& path, const std::string& text)
    {
        FILE* f = fopen(path.c_str(), "w");
        if (!f)
            return false;
        const bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
        return fclose(f) == 0 && ok;
    }

    xtest::Input input;
    MediaTestFolder folder;
    std::string root, song, opened;
    std::string snapPrefix; // before the names of the snapshots the steps take
    std::unique_ptr<Program> program;
    TopWindow main;
};

} // namespace onscreen
