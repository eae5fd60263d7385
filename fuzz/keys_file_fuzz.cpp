// libFuzzer target for the keyboard macro file ("keys.dat"), read when the
// main window is created: no count in it may make the reader read past the
// file or keep more macros than its bytes hold.

#include "app/mainwindow/commands/main_dialog_paste_commands_facet.h"
#include "app/mainwindow/dispatch/main_dialog_keys_facet.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = fuzz::ScratchPath("keys_fuzz", ".dat");
    if (!fuzz::WriteScratch(path, data, size))
        return 0;
    MainDialogKeysFacet::MacroKeysManager manager;
    MainDialogPasteCommandsFacet::MacroFileStatus status = MainDialogPasteCommandsFacet::ReadMacroKeysFile(path, &manager);
    FUZZ_CHECK(status != MainDialogPasteCommandsFacet::MacroFileStatus::kNotOpened);
    // A macro is at least its 8-byte key and a count after the version byte.
    FUZZ_CHECK(manager.macros.size() <= size / 8);
    for (const MainDialogKeysFacet::MacroKey& macro : manager.macros)
        FUZZ_CHECK(macro.commands.size() <= 255 && macro.commands.size() * 4 <= size);
    return 0;
}
