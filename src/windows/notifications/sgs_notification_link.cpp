/*
 * Sorts a notification's link by where it belongs and opens it there: as a command, in the
 * program's own web browser or through the system. SGS_NotificationLink_GetTarget only decides,
 * and SGS_NotificationLink_Open acts on that decision and returns it. The credits page skips this
 * sorting and goes to the system, with a login string added for the own site only.
 */
#include "windows/notifications/sgs_notification_link.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "base/mos_file_name.h"
#include "chat/sgc_chat_services.h"
#include "net/net_url.h"
#include "platform/os_windows.h"
#include "presence/sgp_presence_controller.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"

namespace
{
// ASCII letters match either case.
bool LinkStartsWithNoCase(std::u16string_view text, std::u16string_view head)
{
    const auto length = int32_t(head.size());
    return text.size() >= head.size() &&
           MOS_StringTemp(text.data(), length)
                   .StringTemp_CompareNoCase(MOS_StringTemp(head.data(), length)) == 0;
}

// The path of an address with an authority: from the first "/" after "scheme://host" up to the
// query or fragment; empty when there is none.
std::u16string_view LinkPath(std::u16string_view address)
{
    const size_t scheme = address.find(u"://");
    if (scheme == std::u16string_view::npos) return {};
    const size_t start = address.find_first_of(u"/?#", scheme + 3);
    if (start == std::u16string_view::npos || address[start] != u'/') return {};
    const size_t end = address.find_first_of(u"?#", start);
    return address.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
}
} // namespace

SGS_LinkTarget SGS_NotificationLink_GetTarget(const MOS_StringTemp& link, int32_t mpOutside)
{
    if (link.m_Length <= 0 || !link.m_Text) return SGS_LinkTarget::NONE;
    const std::u16string_view text(link.m_Text, size_t(link.m_Length));
    // Commands are recognised before the site check, since they are no web addresses and would
    // otherwise be judged as such.
    if (LinkStartsWithNoCase(text, u"tarvo:")) return SGS_LinkTarget::COMMAND;
    if (!NET_URL_IsOwnSite(link)) return SGS_LinkTarget::SYSTEM;
    // With mpOutside at 0 each link to the own site stays inside; otherwise those whose path
    // begins with "/mp", in either case, go to the system.
    return mpOutside && LinkStartsWithNoCase(LinkPath(text), u"/mp") ? SGS_LinkTarget::SYSTEM
                                                                      : SGS_LinkTarget::INSIDE;
}

SGS_LinkTarget SGS_NotificationLink_Open(const MOS_StringT<24, 1>& link, int32_t mpOutside)
{
    const SGS_LinkTarget target = SGS_NotificationLink_GetTarget(MOS_StringTemp(link), mpOutside);
    switch (target)
    {
    case SGS_LinkTarget::COMMAND:
        SGI_Role<SGI_Commands>().Commands_Handle(link, 1);
        break;
    case SGS_LinkTarget::INSIDE:
        if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
            ui->OpenTarvoWebsiteInWebBrowser.Event_Fire(link, 0);
        break;
    case SGS_LinkTarget::SYSTEM:
        if (OS_Windows* os = OS_GetInstance()) os->OS_OpenDocument(MOS_FileName(link));
        break;
    case SGS_LinkTarget::NONE:
        break;
    }
    // The result names the chosen target, not success: INSIDE is returned even when there is no
    // interface controller to open the page.
    return target;
}

int32_t SGS_NotificationLink_OpenCreditsPage()
{
    SGA_AssetController* assets = SGA_GetAssetServices().assetController;
    MOS_StringT<24, 1> address = assets ? assets->AssetController_GetWebsitePath() : MOS_StringT<24, 1>();
    address = SGC_ChatHost::ChatHost_Get().ChatHost_LocalizeUrl(address);
    // The page name is appended after localizing, so it ends the final address, and the site check
    // below judges that address.
    address += u"credits";
    // The login proof goes only to the own site: the query would sign the user in elsewhere.
    const int32_t own = NET_URL_IsOwnSite(MOS_StringTemp(address)) ? 1 : 0;
    if (own)
    {
        if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
            address += MOS_StringTemp(presence->Presence_GetAutoLoginString(1));
    }
    if (OS_Windows* os = OS_GetInstance()) os->OS_OpenDocument(MOS_FileName(address));
    // 1 means the address was on the own site, even if no presence controller was there to supply
    // the login string.
    return own;
}
