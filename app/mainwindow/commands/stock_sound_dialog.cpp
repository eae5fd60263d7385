// The stock sound library window run for the main window (7006, 7045,
// 7046, 7047): one clip at a time, previews on the main player.

#include "app/mainwindow/commands/stock_sound_dialog.h"

#include "core/settings/xml_settings.h"
#include "promo/stock/sound_library_window.h"

int RunStockSoundLibrary(platform::View* ownerView, LSoundPlayer* player, std::string* clip)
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
    KRSoundLibraryWindow window(player, ReadStockService());
    window.multipleFiles = false;
    window.Run(ownerView);
    if (window.loadFailed)
        return 2;
    if (window.downloadCount == 0 || window.resultPath.empty())
        return 0;
    *clip = window.resultPath;
    return 1;
}
