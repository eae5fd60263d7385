/*
 * Turns an article number into a web address and passes it to the installed opener, or does
 * nothing without one.
 */
#include "editor/files/save_pages/save_page_help.h"

#include "core/settings/maker_hosts.h"

#include <cstdio>

namespace {

bool (*gLinkOpener)(const char* url) = nullptr;

} // namespace

void SetSaveFormatLinkOpener(bool (*opener)(const char* url))
{
    gLinkOpener = opener;
}

void OpenSaveFormatHelpArticle(int32_t article)
{
    char host[260];
    GetMakerHost(MakerHost::kHelpSite, host);
    char url[2048];
    snprintf(url, sizeof url, "https://%s/kb/%d.html", host, article);
    // The address lives in a local buffer, so an opener that needs it after returning must copy
    // it.
    if (gLinkOpener)
        gLinkOpener(url);
}
