/*
 * Gives tab strip tests a recording window with the strip attached to it, plus helpers to add
 * tabs, size the strip, run its timers and read its commands. SetUp fixes the fonts and character
 * size before the strip is laid out, because tab positions are computed from them. What the strip
 * sends ends up in win.log, from which Commands() picks the command lines; tests clear that log
 * between steps. TearDown detaches the strip while its window still exists.
 */
#pragma once

// A document tab strip 30 pixels high on a headless window whose character
// cell is 8 x 17 pixels, configured as the document container configures it.

#include "editor/furniture/tabstrip/document_tab_strip.h"
#include "platform/runloop/run_loop.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/keys.h"

#include <gtest/gtest.h>

#include <string>

class TabStripUi : public ToolkitUi
{
protected:
    static void SetUpTestSuite() { testfonts::PinDejaVu(); }
    void SetUp() override
    {
        ToolkitUi::SetUp();
        win.Open({100, 100, 1200, 300});
        win.charWidthPixels = 8;
        win.charHeightPixels = 17;
        AddPaintControlHost(&win, 10666);
        strip.Attach(&win, 10666);
        ASSERT_TRUE(strip.view);
        strip.showCloseButtons = true;
        std::snprintf(strip.newTabToolTip, sizeof strip.newTabToolTip, "Open a new tab (Ctrl+N)");
        strip.showNewTab = true;
        strip.fixedWidth = true;
        strip.fixedTabWidth = 200; // nearest(25 x 8)
        strip.cmdAfterSelect = 10667;
        strip.cmdClose = 10668;
        strip.cmdNewTab = 10669;
        strip.cmdContext = 10670;
        strip.cmdDragStart = 10674;
        strip.cmdDrop = 10675;
        strip.closeShortcut = LKey::Raw('w' | kLKeyCommand);
        Resize(1000);
    }
    void TearDown() override
    {
        strip.Detach();
        win.DestroyWindow();
        ToolkitUi::TearDown();
    }
    // The strip's view becomes w x 30 (its size change lays the tabs out).
    void Resize(int w, int h = 30)
    {
        win.PlaceSubview(strip.view.get(), 0, 0, w, h);
        ASSERT_EQ(strip.width, w);
        ASSERT_EQ(strip.height, h);
    }
    // The tab is handed to the strip and not deleted here. Adding also selects it, so a test that
    // wants another selection must set it afterwards.
    DocumentTab* Add(uint64_t key, const char* title)
    {
        auto* tab = new DocumentTab;
        tab->key = key;
        tab->hasCloseButton = true;
        CopyTabText(tab->title, title);
        strip.AppendTab(tab);
        strip.SelectTabById(key);
        return tab;
    }
    // Walks the linked list from 0 and returns null past its end.
    DocumentTab* Tab(int i)
    {
        DocumentTab* t = strip.tabs;
        while (t && i-- > 0)
            t = t->next;
        return t;
    }
    // Fires the timer's pending firing now and runs the loop until it ran.
    template <class Timer> bool Fire(Timer& timer)
    {
        // An id of 0 means the timer is not running. Success is seen by the id changing, whether
        // the handler stopped the timer or armed it again; 1000 steps bound the wait.
        const platform::RunLoop::Id id = timer.Source();
        if (id == 0 || !platform::RunLoop::FireTimerSoon(id))
            return false;
        for (int i = 0; i < 1000 && timer.Source() == id; ++i)
            platform::RunLoop::Step(false);
        return timer.Source() != id;
    }
    std::string Commands()
    {
        std::string out;
        // "command " is 8 characters long, so substr(8) leaves the number: two lines become
        // "10667,10674".
        for (const std::string& line : win.log)
            if (line.rfind("command ", 0) == 0)
                out += (out.empty() ? "" : ",") + line.substr(8);
        return out;
    }

    RecordingWindow win;
    DocumentTabStrip strip;
};
