// The one rule for links that notifications carry (server and room notifications): client
// commands go to the named pipe's link mode, pages of the own site open inside the client, every
// other link goes to the desktop's opener, which takes only web addresses and the program's own
// documents. Main thread.
#pragma once

#include "base/mos_string.h"

#include <cstdint>

enum class SGS_LinkTarget : int32_t
{
    NONE = 0,
    // "tarvo:" with any case: the named pipe's command handler in link mode.
    COMMAND,
    // An own-site page: the interface controller's OpenTarvoWebsiteInWebBrowser.
    INSIDE,
    // The desktop's opener (OS_Windows::OS_OpenDocument).
    SYSTEM,
};

// Where the link goes. Own pages are those NET_URL_IsOwnSite accepts; of them, a path beginning
// with "/mp" (any case) goes to the system browser unless mpOutside is 0 (room popups).
SGS_LinkTarget SGS_NotificationLink_GetTarget(const MOS_StringTemp& link, int32_t mpOutside = 1);
// Hands the link to its target; nothing for an empty link.
SGS_LinkTarget SGS_NotificationLink_Open(const MOS_StringT<24, 1>& link, int32_t mpOutside = 1);
// Opens the site's credits page in the system browser, with the login proof only when the localized
// address is an own page; answers 0 when the proof was withheld (the caller logs it).
int32_t SGS_NotificationLink_OpenCreditsPage();
