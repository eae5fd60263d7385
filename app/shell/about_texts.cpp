/*
 * Puts together the texts of the about box and shows it. MakeAboutBoxContent gathers the version,
 * the distributor's name and link from the shared settings, and the linked list of component
 * notices, then has BuildAboutTexts join the licence agreement and the notices into one text.
 * ShowAboutBox builds this content afresh on each call and hands it to the window's own box or,
 * without a window, to a temporary one.
 */
#include "app/shell/about_texts.h"

#include "app/startup/process_state.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/xml_settings.h"
#include "core/text/formatter.h"
#include "toolkit/window/frames/main_window.h"

#include <cstring>

// Stands only between two parts that both have text, never at the start or end of a joined text.
const char* const kAboutSeparator = "\r\n\r\n===================\r\n\r\n";

// Clause 3 speaks of the notices below, so this text has to stay ahead of the component notices in
// the joined terms.
const char* const kLicenseAgreementText =
    "KLANGOR AUDIO EDITOR - SOFTWARE LICENSE AGREEMENT\r\n\r\n"
    "This agreement is between you and Orvo Software. By installing, copying or otherwise using Klangor you "
    "agree to be bound by its terms. If you do not agree to them, do not install or use the software.\r\n\r\n"
    "1. License. You may install and use one copy of the software on each computer you own or control, for "
    "your own personal or business purposes.\r\n\r\n"
    "2. Restrictions. You may not rent, lease, lend or sell the software, remove any proprietary notice from "
    "it, or reverse engineer, decompile or disassemble it except where the law expressly permits it.\r\n\r\n"
    "3. Components. The software may load components made by others, each under the licence named in the "
    "notices below. Those licences govern the components and nothing in this agreement limits the rights "
    "they give you.\r\n\r\n"
    "4. Updates. The software may look for newer versions on the maker's server when you ask it to or at "
    "start-up. It sends no audio and no document of yours.\r\n\r\n"
    "5. No warranty. The software is provided \"as is\", without warranty of any kind, express or implied, "
    "including the warranties of merchantability, fitness for a particular purpose and "
    "non-infringement.\r\n\r\n"
    "6. Limitation of liability. In no event shall Orvo Software be liable for any damages, including lost "
    "profits, lost data or other incidental or consequential damages, arising out of the use of or inability "
    "to use the software, even if advised of the possibility of such damages.\r\n\r\n"
    "7. Termination. This agreement ends automatically if you fail to comply with it; you must then destroy "
    "all copies of the software.\r\n\r\n"
    "8. Entire agreement. This is the entire agreement between you and Orvo Software about the software.";

// The order of the notices is kept in both outputs, and earlier contents of both are overwritten.
// With agreement "A" and the notices {"N", ""} and {"", "C"}, terms becomes A, separator, N, and
// credits becomes just C.
void BuildAboutTexts(const std::string& agreement, const std::vector<AboutNotice>& notices,
                     std::string* terms, std::string* credits)
{
    *terms = agreement;
    credits->clear();
    auto append = [](std::string* text, const std::string& part) {
        // An empty part is skipped before the separator is added, so a notice without text leaves
        // no doubled separator.
        if (part.empty())
            return;
        if (!text->empty())
            *text += kAboutSeparator;
        *text += part;
    };
    for (const AboutNotice& n : notices) {
        append(terms, n.notice);
        append(credits, n.credit);
    }
}

// The scheme mark counts wherever it stands in the text. Null is treated like an empty string, and
// both come back as the bare http prefix.
std::string MakeDistributorURL(const char* stored)
{
    std::string url = stored ? stored : "";
    // An address with a scheme of its own ("https://") stays as it is.
    if (url.find("://") == std::string::npos)
        url = "http://" + url;
    return url;
}

LAboutBoxContent MakeAboutBoxContent()
{
    LAboutBoxContent c;
    c.productName = "Klangor";
    c.versionText = std::string("Version ") + kProgramVersion;
    char name[260];
    ReadSharedSetting("Distributor", "Name", "Orvo Software", name);
    char line[400];
    // The buffer has room for the longest name: 15 characters of prefix and at most 259 of name
    // fit well within 400.
    FormatToBuffer(line, sizeof line, "Distributed by %s", name);
    c.distributorLine = line;
    c.linkText = "Klangor Web Page";
    char host[260], home[260];
    GetMakerHost(MakerHost::kWebSite, host);
    FormatToBuffer(home, sizeof home, "https://%s/klangor/index.html", host);
    char url[260];
    // The maker's page serves as the default and already carries a scheme, so MakeDistributorURL
    // changes only a stored address that lacks one.
    ReadSharedSetting("Distributor", "URL", home, url);
    c.linkURL = MakeDistributorURL(url);
    std::vector<AboutNotice> notices;
    // A null text becomes an empty string, which BuildAboutTexts then skips. The credit is left
    // empty for each component, so the credits text comes out empty here.
    for (const ComponentNotice* n = FirstComponentNotice(); n; n = n->next)
        notices.push_back({n->text ? n->text : "", ""});
    BuildAboutTexts(kLicenseAgreementText, notices, &c.licenseTerms, &c.credits);
    c.windowTitle = "About Klangor";
    return c;
}

void ShowAboutBox(LMainWindow* window)
{
    LAboutBoxContent content = MakeAboutBoxContent();
    if (window)
        window->aboutBox.Run(window, content);
    else {
        // This box lives only for the call and is destroyed as soon as Run returns.
        LAboutBox box;
        box.Run(nullptr, content);
    }
}
