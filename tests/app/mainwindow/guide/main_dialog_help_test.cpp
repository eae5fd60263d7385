// The tool windows' support commands: the pages opened through the URL
// recorder on the hosts of the settings, the bug report whose values arrive
// encoded (a '&' in the diagnostic log adds no parameter), the launcher count
// before and after the native window exists, the close command and the
// resize that puts the native frame back.

#include "app/mainwindow/guide/main_dialog_help.h"

#include "app/crash/crash_reports.h"
#include "app/shell/application_commands.h"
#include "app/shell/promotion.h"
#include "core/settings/settings_store.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/window.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Records each command and layout and then hands it to the real tool bar window, so the tests
// watch the real behaviour rather than replace it.
class RecordingToolBarWindow : public KRToolBarWindow
{
public:
    // Recorded before the base handles it, so a command that is sent from within the handling
    // would appear after the one that caused it.
    void OnCommand(int command, int extraDetail) override
    {
        commands.push_back(command);
        KRToolBarWindow::OnCommand(command, extraDetail);
    }
    void OnLayout(int x, int y, int width, int height) override
    {
        layouts.push_back({width, height});
        // Laying the tool bar out moves the native window, as the desktop's does.
        if (nsWindow && growOnLayout)
            nsWindow->SetFrame({10, 10, double(width + 50), double(height + 80)});
        KRToolBarWindow::OnLayout(x, y, width, height);
    }
    std::vector<int> commands;
    std::vector<std::pair<int, int>> layouts;
    // Off at first, so that layouts during creation leave the native frame alone; the resize test
    // turns it on after reading the frame.
    bool growOnLayout = false;
};

// Decodes exactly one level. In "%2526" the "%25" becomes '%' and the index jumps past it, so the
// result is "%26" and not '&'. A '%' with fewer than two characters after it is copied as it is,
// and '+' isn't turned into a space. The two characters must be hex digits, since std::stoi throws
// when it can't read a number.
std::string PercentDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Starts as a marker that is no real window and isn't dereferenced. A launcher called without an
// owner stores nullptr, which can thus be told apart from a launcher that wasn't called.
LWindow* gLauncherOwner = reinterpret_cast<LWindow*>(1);

class ToolBarWindowCommands : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        WriteSettingString(kSettingsCurrentUser, "Servers", "WebSite", "www.example.test");
        WriteSettingString(kSettingsCurrentUser, "Servers", "ForumSite", "forum.example.test");
        // Replaces the real launcher, so command 98 records its owner and starts no program.
        SetRelatedProgramsLauncher([](LWindow* owner) { gLauncherOwner = owner; });
    }
    void TearDown() override
    {
        SetRelatedProgramsLauncher(nullptr);
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    // Returns the address if the command opened exactly one page, and otherwise the count in angle
    // brackets, such as "<0>", which can't be mistaken for an address.
    std::string OpenedBy(KRToolBarWindow& window, int command)
    {
        OpenedShellUrls().clear();
        window.OnCommand(command, 0);
        return OpenedShellUrls().size() == 1 ? OpenedShellUrls()[0]
                                             : "<" + std::to_string(OpenedShellUrls().size()) + ">";
    }
    // The query's parameters by name; a repeated name is kept twice.
    static std::multimap<std::string, std::string> Query(const std::string& url)
    {
        std::multimap<std::string, std::string> out;
        const size_t q = url.find('?');
        if (q == std::string::npos)
            return out;
        std::string rest = url.substr(q + 1);
        size_t at = 0;
        // For "a=1&b=2" the items are cut at 0 to 3 and 4 to 7; the position then becomes 8, past
        // the length 7, and the loop ends. Each item is split at its first '=', and values stay
        // encoded so that tests can check the encoding itself.
        while (at <= rest.size()) {
            size_t end = rest.find('&', at);
            if (end == std::string::npos)
                end = rest.size();
            const std::string item = rest.substr(at, end - at);
            const size_t eq = item.find('=');
            out.emplace(item.substr(0, eq), eq == std::string::npos ? "" : item.substr(eq + 1));
            at = end + 1;
        }
        return out;
    }
};

TEST_F(ToolBarWindowCommands, SupportPagesOpenOnTheHostsOfTheSettings)
{
    RecordingToolBarWindow window;
    const struct
    {
        int command;
        const char* url;
    } cases[] = {
        {9005, "https://www.example.test/klangor/index.html"},
        {9006, "https://www.example.test/klangor/support.html"},
        {9014, "https://forum.example.test/index.php?/forum/6-klangor/"},
        {9009, "https://www.example.test/index.html"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpenedBy(window, c.command), c.url) << c.command;
    // The forum's host has a default of its own.
    WriteSettingString(kSettingsCurrentUser, "Servers", "ForumSite", "");
    // Checks the scheme, the path and that the configured host is gone, but not the default host's
    // name, so that name can change without breaking the test.
    const std::string forum = OpenedBy(window, 9014);
    EXPECT_EQ(forum.rfind("https://", 0), 0u) << forum;
    EXPECT_NE(forum.find("/index.php?/forum/6-klangor/"), std::string::npos) << forum;
    EXPECT_EQ(forum.find("forum.example.test"), std::string::npos);
    EXPECT_EQ(OpenedBy(window, 9002), "<0>") << "no related tools are offered here";
}

TEST_F(ToolBarWindowCommands, TheBugReportCarriesItsValuesEncoded)
{
    // A diagnostic record and an install id full of query characters.
    WriteSettingString(kSettingsCurrentUser, "Software", "IID", "a&b=c#d");
    WriteSettingString(kSettingsCurrentUser, "RDF", "ID", "crash & burn");
    WriteSettingString(kSettingsCurrentUser, "RDF", "Time", "1700000000");
    WriteSettingString(kSettingsCurrentUser, "RDF", "Thread", "MAIN");
    RecordingToolBarWindow window;
    const std::string url = OpenedBy(window, 9008);
    ASSERT_EQ(url.rfind("https://www.example.test/software/bug.html?", 0), 0u) << url;
    EXPECT_LE(url.size(), 8192u);
    // A bare '#' would start the fragment and cut off the rest of the query.
    EXPECT_EQ(url.find('#'), std::string::npos) << url;
    const auto query = Query(url);
    std::vector<std::string> names;
    for (const auto& [name, value] : query)
        names.push_back(name);
    // The multimap sorts by name, so the order in the address doesn't matter. An unencoded '&' in
    // the install id would show up here as a seventh name, "b".
    EXPECT_EQ(names, (std::vector<std::string>{"appbits", "data", "iid", "rdf", "software", "version"}))
        << "no value adds a parameter of its own";
    EXPECT_EQ(query.find("iid")->second, "a%26b%3Dc%23d");
    // The log's own '&' arrive as %26; decoded once, the log reads as it was.
    const std::string rdf = query.find("rdf")->second;
    EXPECT_NE(rdf.find("%26th%3DMAIN%26cs%3D"), std::string::npos) << rdf;
    // The record's id is encoded once inside the log and again with the whole log. After one
    // decoding the separators are '&' again, while the '&' of "crash & burn" is still %26 and
    // can't be taken for a separator.
    EXPECT_EQ(PercentDecode(rdf), "id=crash%20%26%20burn&th=MAIN&cs=");
    // The system information travels encoded too.
    const std::string data = query.find("data")->second;
    EXPECT_EQ(data.rfind("%26memphys%3D", 0), 0u) << data;
}

// The setting "oe" counts launches without a native window and "oi" those with one. One launch
// before creation and two after give 1 and 2.
TEST_F(ToolBarWindowCommands, TheLauncherIsCountedByWhetherTheNativeWindowExists)
{
    RecordingToolBarWindow window;
    window.OnCommand(98, 0);
    EXPECT_EQ(gLauncherOwner, nullptr) << "before the native window: no owner";
    EXPECT_EQ(ReadSettingInt("SuiteUsage", "oe", 0), 1);
    EXPECT_EQ(ReadSettingInt("SuiteUsage", "oi", 0), 0);
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window, 400, 300, platform::kStyleTitled, false, nullptr));
    window.OnCommand(98, 0);
    window.OnCommand(98, 0);
    EXPECT_EQ(gLauncherOwner, &window);
    EXPECT_EQ(ReadSettingInt("SuiteUsage", "oe", 0), 1);
    EXPECT_EQ(ReadSettingInt("SuiteUsage", "oi", 0), 2);
    window.DestroyWindow();
}

TEST_F(ToolBarWindowCommands, CloseIsPostedToTheWindowsOwnView)
{
    RecordingToolBarWindow window;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window, 400, 300, platform::kStyleTitled, false, nullptr));
    LWindow::Show(&window, true);
    // Drops what creating and showing the window recorded, so that the comparison starts with 801.
    window.commands.clear();
    window.OnCommand(801, 0);
    EXPECT_EQ(window.commands, std::vector<int>{801}) << "posted, not sent";
    while (platform::RunLoop::Step(false)) {
    }
    EXPECT_EQ(window.commands, (std::vector<int>{801, kCmdCancel}));
    window.DestroyWindow();
}

// The layout inside the resize moves the native frame, and the resize has to undo that. The frame
// is therefore compared with the one read before, not with the 500 by 350 that was asked for.
TEST_F(ToolBarWindowCommands, AResizePutsTheNativeFrameBack)
{
    RecordingToolBarWindow window;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window, 400, 300, platform::kStyleTitled, false, nullptr));
    const platform::Rect before = window.nsWindow->Frame();
    window.growOnLayout = true;
    window.OnResizeFrame(500, 350);
    EXPECT_EQ(window.layouts.back(), std::make_pair(500, 350));
    const platform::Rect after = window.nsWindow->Frame();
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    window.DestroyWindow();
}

} // namespace
