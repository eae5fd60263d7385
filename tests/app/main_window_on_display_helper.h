#pragma once

// The real program on the test's display with a sox-made song, past the
// first-start page, seen only through X and driven only by XTest: shared by
// the tests that press the main window's buttons and menus.

#include "tests/app/program_on_display_helper.h"
#include "tests/app/ready_for_input_helper.h"
#include "tests/app/startup/save_format_table_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include <memory>
#include <set>
#include <string>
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
    bool Start(std::string* why)
    {
        program = std::make_unique<Program>(std::vector<std::string>{song});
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
        if (!AwaitWord("song.wav", main.x, main.y, main.width, 250, &tab))
            return *why = "no tab \"song.wav\"", false;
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
    std::unique_ptr<Program> program;
    TopWindow main;
};

} // namespace onscreen
