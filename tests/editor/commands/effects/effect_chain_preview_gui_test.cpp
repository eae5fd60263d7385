// Under X (xvfb-run): a voice preset's preview dialog as a real window over a
// file window. Once its waveform is done, a click on Play starts the preview
// and Escape dismisses the dialog, leaving the file as it was. A photograph
// goes to the build folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "audio/io/wave/wave_file.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_writer.h"
#include "editor/commands/effects/effect_chain_presets.h"
#include "editor/filewindow/file_window.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/editor/commands/quiet_editor_frame.h"
#include "tests/editor/filewindow/file_window_host.h"
#include "tests/effects/framework/dialogs/settings_dialog_gui_helper.h"
#include "toolkit/window/base/controls.h"

#include <X11/keysym.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

// Emits the lowest byte first by shifting, so the result does not depend on the host's byte order:
// LE(11, 4) gives 0B 00 00 00. Bytes above the width asked for are dropped, and the width must
// stay at 8 or less, since shifting a 64-bit value by 64 is undefined.
std::string LE(uint64_t v, int bytes)
{
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s.push_back(char(uint8_t(v >> (8 * i))));
    return s;
}

// The 12-byte head is the id, the type and an 8-byte length that counts the data alone. Nested
// chunks must therefore be built from the inside out: a chunk around LE(0, 4) is 16 bytes long
// with 4 in its length field.
std::string Chunk(uint16_t id, uint16_t type, const std::string& data)
{
    return LE(id, 2) + LE(type, 2) + LE(data.size(), 8) + data;
}

// "lsdf", version 1, type 11, flags 1, a root with one Amplify entry at 0.5, the trailer.
std::string HalfAmplifyChain()
{
    // The one-byte payload is built with a count because the literal "\0" would convert to an
    // empty string and leave the chunk's length at 0.
    const std::string header =
        Chunk(4096, 0, Chunk(8192, 1, std::string(1, '\0')) + Chunk(12288, 2, LE(0, 4)));
    // 0x3F000000 is the bit pattern of the float 0.5, written as an integer so that LE can lay out
    // its bytes.
    const std::string gain = Chunk(8193, 4, LE(0x3F000000u, 4));
    const std::string entry = Chunk(8192, 2, LE(1, 4)) + Chunk(4096, 0, header + gain);
    return "lsdf" + LE(1, 2) + LE(11, 4) + LE(1, 2) + Chunk(0, 0, entry) + "lsdf";
}

class ChainPreviewGui : public dialoggui::SettingsDialogGui
{
};

TEST_F(ChainPreviewGui, PlayClickedOnceTheWaveformIsDoneAndEscapeChangesNothing)
{
    // Set before the render below, which writes the sound into a new cache.
    SetCacheFolder((folder_ + "/soundcache").c_str());
    const std::string wav = folder_ + "/voice.wav";
    ASSERT_EQ(
        system(("sox -V1 -n -r 44100 -c 1 -b 16 '" + wav + "' synth 2 sine 300 vol 0.8 2>/dev/null").c_str()),
        0);
    LSoundSource source;
    OpenWaveFile(source, wav.c_str());
    LCutListAudio sound;
    ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), &sound), 0);
    {
        // The inner scope closes the stream, so the bytes are on disk before the preset is opened
        // by its path.
        std::ofstream out(folder_ + "/Robot.ecf", std::ios::binary);
        const std::string bytes = HalfAmplifyChain();
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }

    filewindowtest::HostWindow host;
    host.Make(900, 600);
    auto window = std::make_unique<KRFileWindow>(host.view.get(), wav.c_str(), &sound);
    window->AttachToParent(&host);
    window->SetRect(0, 0, 880, 580);
    window->Create();
    window->isOpen = true;
    // Gives the history one known entry. Its name is compared at the end, where an extra undo step
    // from the preview would show up.
    window->Document()->PushUndoState("Load File", true, nullptr);
    QuietEditorFrame frame;
    frame.active = window.get();

    bool ready = false, playing = false;
    std::string title;
    LSoundPlayer player;
    // Registered ahead of ApplyEffectChainPreset because the dialog runs inside that call. The
    // handler leaves its findings in the captured variables, which are checked after the call
    // returns.
    rawdialogs::Respond<EffectChainPreviewDialog>([&](EffectChainPreviewDialog& d) {
        GtkWidget* mirror = nullptr;
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            mirror = platform::gtk::WindowWidget(d.nsWindow.get());
            return mirror && gtk_widget_get_mapped(mirror);
        }));
        // Escape arrives as a key press, so the dialog needs the keyboard focus.
        gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
        title = d.nsWindow->Title();
        ready = xtest::Await([&] { return d.PreviewReady(); }, 10000);
        playing = dialoggui::ClickControl(
            input, LControl::Find(d.view.get(), kEffectPlayButtonId), 10, [&] { return player.IsPlaying(); },
            "Play starting the preview");
        platform::gtk::Sync();
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        EXPECT_TRUE(
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("chain_preview_dialog_gui.png").c_str()));
        // Pressed while the preview is still playing, so the later check on the player shows that
        // dismissing the dialog also stops the sound.
        input.Tap(XK_Escape, false);
    });
    ChainPresetRequest request;
    request.frame = &frame;
    request.player = &player;
    request.owner = host.view.get();
    request.name = "Robot";
    request.path = folder_ + "/Robot.ecf";
    request.title = VocalEffectPreviewTitle("Robot");
    const LCutListAudio before = window->Document()->sound;
    EXPECT_FALSE(ApplyEffectChainPreset(request));
    EXPECT_EQ(title, "Robot Vocal Effect Preview");
    EXPECT_TRUE(ready);
    EXPECT_TRUE(playing) << "the click on Play starts the preview";
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_TRUE(window->Document()->sound == before);
    EXPECT_STREQ(window->Document()->Slot(window->Document()->UndoIndex()).actionName, "Load File");
    // The file window goes before the host it is attached to.
    window->DestroyWindow();
    window.reset();
    host.DestroyWindow();
    SetCacheFolder("");
}

} // namespace
