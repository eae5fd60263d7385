#include "promo/promotion_bars.h"

#include "core/files/process.h"
#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"
#include "net/notify/notification_poller.h"
#include "promo/promo_services.h"
#include "toolkit/window/frames/main_window.h"

#include <strings.h>

#include <string>

namespace {

constexpr int64_t kMarketingIntervalSeconds = 3600;

// The notice's state, when its id can name a settings level at all.
bool StoreNoticeState(const PushNotification& notice, const char* set, const char* removed)
{
    if (!IsSettingsLevelName(notice.id.c_str()))
        return false;
    const std::string section = NotificationSection(notice.id);
    CreateSettingParents(kSettingsCurrentUser, section.c_str());
    WriteSettingInt(section.c_str(), set, int32_t(PromoNow()));
    RemoveSettingValue(kSettingsCurrentUser, section.c_str(), removed);
    return true;
}

bool IsHttpAddress(const std::string& address)
{
    return strncasecmp(address.c_str(), "https://", 8) == 0 ||
           strncasecmp(address.c_str(), "http://", 7) == 0;
}

} // namespace

bool ShowMarketingMessage(LMainWindow* window, const char* text, const char* link1, int32_t command1,
                          const char* link2, bool force)
{
    const int64_t last = ReadSettingInt64("Marketing", "LastDisplayed", 0);
    const int64_t now = PromoNow();
    if (last + kMarketingIntervalSeconds > now && !force)
        return false;
    if (!window || !window->view)
        return false;
    if (!window->messageBar.BarView())
        window->messageBar.Create(window);
    window->messageBar.Show(text, link1, command1, link2, kCmdCloseMessageBar, nullptr, -1,
                            kCmdCloseMessageBar, 0);
    int width = 0, height = 0;
    window->GetSize(&width, &height);
    window->LayoutFrame(width, height);
    WriteSettingInt("Marketing", "LastDisplayed", int32_t(now));
    return true;
}

void MarkNotificationViewed(const PushNotification& notice)
{
    StoreNoticeState(notice, "Viewed", "RemindLater");
}

void RunNotificationButton(const PushNotification& notice, const PushNotificationButton& button)
{
    switch (button.action) {
    case 3:
        StoreNoticeState(notice, "RemindLater", "Viewed");
        return;
    case 1:
        // Only web addresses from the server are opened, never a file.
        if (IsHttpAddress(button.data))
            OpenURL(button.data.c_str());
        MarkNotificationViewed(notice);
        return;
    case 2: {
        const PromoServices& services = GetPromoServices();
        if (!services.runRelatedProgram)
            return;
        const std::string& key = button.key.empty() ? button.data : button.key;
        if (services.runRelatedProgram(key.c_str()) == 0)
            MarkNotificationViewed(notice);
        return;
    }
    default:
        return;
    }
}
