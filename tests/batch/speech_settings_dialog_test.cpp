// "Speech Recognition Settings": the system recogniser's languages sorted by
// name, the neural recogniser last, the stored choice selected, and what OK
// stores for each kind of entry.

#include "batch/speech_settings_dialog.h"

#include "tests/batch/batch_test_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"

namespace {

std::string Stored(const char* section, const char* name)
{
    char text[kSettingTextSize] = {};
    ReadSettingString(kSettingsCurrentUser, section, name, "<none>", text);
    return text;
}

std::vector<SpeechLanguage> TwoLanguages()
{
    return {{"English (United States)", "en-US"}, {"deutsch (Deutschland)", "de-DE"}};
}

class SpeechSettings : public BatchFixture
{
protected:
    void TearDown() override
    {
        SetSpeechLanguageLister(nullptr);
        BatchFixture::TearDown();
    }
    // Opens the dialog, notes its entries and selection, picks `pick` (-1
    // keeps the selection) and presses the button.
    bool Run(int pick, int32_t button)
    {
        rawdialogs::Respond<SpeechRecognitionSettingsDialog>([&](SpeechRecognitionSettingsDialog& d) {
            platform::View* v = d.view.get();
            entries.clear();
            for (int i = 0; i < LPullDownList::GetItemCount(v, 102); ++i) {
                char text[260] = {};
                entries.emplace_back(LPullDownList::GetItemText(v, 102, i, text));
            }
            selected = LPullDownList::GetSelectedIndex(v, 102);
            title = d.nsWindow->Title();
            if (pick >= 0)
                LPullDownList::SetSelectedIndex(v, 102, pick);
            rawdialogs::Press(d, button);
        });
        return RunSpeechRecognitionSettings(nullptr, true);
    }
    std::vector<std::string> entries;
    int selected = -2;
    std::string title;
};

} // namespace

TEST_F(SpeechSettings, ListsTheLanguagesThenTheNeuralRecognizerAndStoresTheChoice)
{
    SetSpeechLanguageLister(TwoLanguages);
    EXPECT_TRUE(Run(-1, kCmdOK));
    EXPECT_EQ(title, "Speech Recognition Settings");
    EXPECT_EQ(entries, (std::vector<std::string>{"deutsch (Deutschland)", "English (United States)",
                                                 kNeuralRecognizerEntry}));
    EXPECT_EQ(selected, 1) << "the en-US name by default";
    EXPECT_EQ(Stored("SpeechCommand", "Language"), "English (United States)");
    EXPECT_EQ(Stored("SpeechCommand", "EngineML"), "0");
    EXPECT_EQ(Stored("Analyzers", "UseSpeechAI"), "0");

    EXPECT_TRUE(Run(0, kCmdOK));
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(Stored("SpeechCommand", "Language"), "deutsch (Deutschland)");

    // The last entry is the neural recogniser; the language stays.
    EXPECT_TRUE(Run(2, kCmdOK));
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(Stored("SpeechCommand", "EngineML"), "1");
    EXPECT_EQ(Stored("Analyzers", "UseSpeechAI"), "1");
    EXPECT_EQ(Stored("SpeechCommand", "Language"), "deutsch (Deutschland)");

    // Cancel stores nothing; the neural choice shows as selected.
    EXPECT_FALSE(Run(0, kCmdCancel));
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(Stored("SpeechCommand", "EngineML"), "1");
}

TEST_F(SpeechSettings, WithoutASystemRecognizerOnlyTheNeuralEntryIsOffered)
{
    SetSpeechLanguageLister(nullptr);
    EXPECT_TRUE(Run(-1, kCmdOK));
    EXPECT_EQ(entries, (std::vector<std::string>{kNeuralRecognizerEntry}));
    EXPECT_EQ(Stored("SpeechCommand", "EngineML"), "1");
}
