// How the client treats an address: auto-login query present, trusted (opened without asking),
// internal page of the maker's web application. Stateless; any thread.
#pragma once

#include "base/mos_string.h"

// True when the address has a query; hasLogin is set when that query carries all four
// auto-login parameters.
bool NET_URL_HasQuery(MOS_StringTemp address, bool& hasLogin);
// True when the address may be opened without asking the user. languageCode: the current
// user-interface language (MOS_Locale code), used for the share links of the maker's pages.
bool NET_URL_IsTrusted(MOS_StringTemp address, bool allowDevelopment, MOS_StringTemp languageCode);
// True when the address is a page of the maker's web application shown inside the client.
bool NET_URL_IsInternalPage(MOS_StringTemp address, bool allowDevelopment);
