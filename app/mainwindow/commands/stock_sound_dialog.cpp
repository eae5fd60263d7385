// The stock sound library window run for the main window (7006, 7045,
// 7046, 7047): one clip at a time, previews on the main player.

#include "app/mainwindow/commands/shown_tool_dialogs.h"
#include "app/mainwindow/commands/tool_commands_facet_host.h"

#include "core/settings/xml_settings.h"
#include "promo/stock/sound_library_window.h"
#include "toolkit/window/frames/main_window.h"

int ShownToolDialogs::RunStockSoundDialog(int, std::string* clip)
{
    // The cache location other programs of the maker read: the default is
    // stored when none is set, never over a chosen one.
    const std::string xml = GetSettingsXmlPath();
    if (!xml.empty()) {
        char stored[260];
        ReadXmlSetting(xml.c_str(), "StockData", "CacheLocation", "", stored);
        const std::string folder = GetDefaultStockCacheFolder();
        if (!stored[0] && !folder.empty())
            WriteXmlSetting(xml.c_str(), "StockData", "CacheLocation", folder.c_str());
    }
    KRSoundLibraryWindow window(&host_.Player(), ReadStockService());
    window.multipleFiles = false;
    window.Run(window_.view.get());
    if (window.loadFailed)
        return 2;
    if (window.downloadCount == 0 || window.resultPath.empty())
        return 0;
    *clip = window.resultPath;
    return 1;
}
