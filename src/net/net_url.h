// How the client treats an address: auto-login query present, trusted (opened without asking),
// internal page of the maker's web application, page of the maker's own site. The maker's domain
// is set once at start (NET_URL_SetOwnDomain); the queries may run on any thread.
#pragma once

#include "base/mos_string.h"

// The maker's web domain (the setting "connection.webdomain"); the domain and every host under it
// by whole labels are the maker's hosts. Empty: no address is the maker's.
void NET_URL_SetOwnDomain(MOS_StringTemp domain);
// True when the address has a query; hasLogin is set when that query carries all four
// auto-login parameters.
bool NET_URL_HasQuery(MOS_StringTemp address, bool& hasLogin);
// True when the address may be opened without asking the user. languageCode: the current
// user-interface language (MOS_Locale code), used for the share links of the maker's pages.
bool NET_URL_IsTrusted(MOS_StringTemp address, MOS_StringTemp languageCode);
// True when the address is a page of the maker's web application shown inside the client.
bool NET_URL_IsInternalPage(MOS_StringTemp address);
// True when the address is a page of the maker's own site that may give the client commands:
// "https:" on a maker's host, or "http:" on a loopback host that is itself the set domain.
bool NET_URL_IsOwnSite(MOS_StringTemp address);
