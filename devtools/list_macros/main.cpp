// Developer tool: lists the keyboard macros of "keys.dat" as the main window
// reads them when it is created (the application-support folder's file, or
// the path given). Not installed.
//
//   list_macros [path]
//
// One line per macro: "key 0x7a000053 flags 0 0 commands 1000 1001".
// Exit status 0 when read, 1 when the file cannot be opened or is locked,
// 2 when its version is not 0.

#include "app/mainwindow/commands/main_dialog_paste_commands_facet.h"
#include "app/mainwindow/dispatch/main_dialog_keys_facet.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? std::string(argv[1]) : MainDialogPasteCommandsFacet::MacroKeysFilePath();
    MainDialogKeysFacet::MacroKeysManager manager;
    switch (MainDialogPasteCommandsFacet::ReadMacroKeysFile(path.c_str(), &manager)) {
    case MainDialogPasteCommandsFacet::MacroFileStatus::kNotOpened:
        std::fprintf(stderr, "%s: cannot be opened\n", path.c_str());
        return 1;
    case MainDialogPasteCommandsFacet::MacroFileStatus::kBadVersion:
        std::fprintf(stderr,
                     "%s: This file does not have the same version as this version of Klangor or it is "
                     "corrupted.\n",
                     path.c_str());
        return 2;
    case MainDialogPasteCommandsFacet::MacroFileStatus::kRead:
        break;
    }
    for (const MainDialogKeysFacet::MacroKey& macro : manager.macros) {
        std::printf("key 0x%08x flags %d %d commands", macro.key.code, int(macro.key.capsLock),
                    int(macro.key.shifted));
        for (int32_t command : macro.commands)
            std::printf(" %d", command);
        std::printf("\n");
    }
    return 0;
}
