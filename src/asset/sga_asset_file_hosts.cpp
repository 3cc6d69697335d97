#include "asset/sga_asset_file_hosts.h"

#include "asset/sga_asset.h"
#include "base/mos_file_name.h"
#include "base/mos_static.h"

#include <new>
#include <string_view>

RTTI_DEFINE_CLASS(SGA_AssetFileHosts, "SGA_AssetFileHosts", RTTI_Node)

namespace
{
std::u16string_view HostsView(const MOS_StringT<24, 1>& s)
{
    return std::u16string_view(s.StringMemory_GetText(), static_cast<size_t>(s.StringMemory_GetLength()));
}

char16_t HostsFoldAZ(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// Position of the first occurrence of needle in text, case of A to Z ignored; npos when absent. An
// empty needle names no host and is never found.
size_t HostsFindNoCase(std::u16string_view text, std::u16string_view needle)
{
    if (needle.empty() || needle.size() > text.size()) return std::u16string_view::npos;
    for (size_t i = 0; i + needle.size() <= text.size(); ++i)
    {
        size_t k = 0;
        while (k < needle.size() && HostsFoldAZ(text[i + k]) == HostsFoldAZ(needle[k])) ++k;
        if (k == needle.size()) return i;
    }
    return std::u16string_view::npos;
}

bool HostsEqualNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (HostsFoldAZ(a[i]) != HostsFoldAZ(b[i])) return false;
    return true;
}

// The URL with the current host's name replaced by the candidate's, at the place where the current
// host was found (the first occurrence, case ignored).
void HostsReplace(const MOS_StringT<24, 1>& url, const SGA_AssetFileHosts::Hosts::Host& current,
                  const SGA_AssetFileHosts::Hosts::Host& candidate, MOS_StringT<24, 1>& out)
{
    const std::u16string_view text = HostsView(url);
    const size_t at = HostsFindNoCase(text, HostsView(current.m_Name));
    if (at == std::u16string_view::npos) return;
    std::u16string replaced(text.substr(0, at));
    replaced += HostsView(candidate.m_Name);
    replaced += text.substr(at + static_cast<size_t>(current.m_Name.StringMemory_GetLength()));
    out = MOS_StringTemp(replaced.data(), static_cast<int32_t>(replaced.size()));
}
// The URL in out moved onto the first host from start(URL's host) on that is not skipped as
// disabled: true, with the URL unchanged when it has no host; false when no host is left.
template <class Start>
bool HostsMoveUrl(const SGA_AssetFileHosts& hosts, const MOS_StringT<24, 1>& url, float now,
                  bool skipDisabled, MOS_StringT<24, 1>& out, Start start)
{
    out = url;
    const SGA_AssetFileHosts::Hosts::Host* current = hosts.FileHosts_FindHost(url);
    if (!current) return true;
    const CON_ListDLL<SGA_AssetFileHosts::Hosts::Host>::Node* n = start(*current);
    while (n && skipDisabled && n->Node_GetItem()->Host_IsDisabled(now)) n = n->Node_GetNext();
    if (!n) return false;
    if (n->Node_GetItem() != current) HostsReplace(url, *current, *n->Node_GetItem(), out);
    return true;
}
} // namespace

SGA_AssetFileHosts::Hosts::Host::Host(const MOS_StringT<24, 1>& name, float disableTime)
    : CON_ListDLL<Host>::Node(this), m_Name(name), m_DisableTime(disableTime)
{
}

SGA_AssetFileHosts::Hosts::~Hosts()
{
    Hosts_Clear();
}

void SGA_AssetFileHosts::Hosts::Hosts_Clear()
{
    while (CON_ListDLL<Host>::Node* first = m_List.ListDLL_GetFirst()) m_List.ListBase_Remove(first);
}

SGA_AssetFileHosts::SGA_AssetFileHosts()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    for (int32_t kind = 0; kind < KIND_COUNT; ++kind) m_Hosts[kind].m_Kind = kind;
}

SGA_AssetFileHosts::~SGA_AssetFileHosts()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

const MOS_StringT<24, 1>* SGA_AssetFileHosts::GetStaticKindNames()
{
    static MOS_Static::Node<MOS_StringT<24, 1>, KIND_COUNT> node;
    static const char* const kNames[KIND_COUNT] = {"animation", "item",  "texture", "avatar",
                                                   "image",     "poke", "smiley"};
    return SGA_GetStaticTexts(node, kNames);
}

bool SGA_AssetFileHosts::FileHosts_AddHost(const MOS_StringT<24, 1>& kindName, const MOS_StringT<24, 1>& hostName,
                                           float disableSeconds, bool clear)
{
    const MOS_StringT<24, 1>* names = GetStaticKindNames();
    int32_t kind = 0;
    while (kind < KIND_COUNT && !HostsEqualNoCase(HostsView(names[kind]), HostsView(kindName))) ++kind;
    if (kind == KIND_COUNT) return false;
    Hosts& hosts = m_Hosts[kind];
    if (clear) hosts.Hosts_Clear();
    hosts.m_List.ListDLL_AppendNode(new Hosts::Host(hostName, disableSeconds));
    return true;
}

int32_t SGA_AssetFileHosts::FileHosts_GetKindOfUrl(const MOS_StringT<24, 1>& url) const
{
    if (url.StringMemory_IsEmpty()) return KIND_NONE;
    MOS_FileName parsed;
    parsed.FileName_Set(url);
    const MOS_StringT<24, 1>& directory = parsed.FileName_GetDirectory();
    const std::u16string_view search = HostsView(directory.StringMemory_IsEmpty() ? url : directory);
    for (int32_t kind = 0; kind < KIND_COUNT; ++kind)
        for (const CON_ListDLL<Hosts::Host>::Node* n = m_Hosts[kind].m_List.ListDLL_GetFirst(); n;
             n = n->Node_GetNext())
            if (HostsFindNoCase(search, HostsView(n->Node_GetItem()->m_Name)) != std::u16string_view::npos)
                return kind;
    return KIND_NONE;
}

SGA_AssetFileHosts::Hosts::Host* SGA_AssetFileHosts::FileHosts_FindHost(const MOS_StringT<24, 1>& url) const
{
    const int32_t kind = FileHosts_GetKindOfUrl(url);
    if (kind == KIND_NONE) return nullptr;
    for (const CON_ListDLL<Hosts::Host>::Node* n = m_Hosts[kind].m_List.ListDLL_GetFirst(); n; n = n->Node_GetNext())
        if (HostsFindNoCase(HostsView(url), HostsView(n->Node_GetItem()->m_Name)) != std::u16string_view::npos)
            return n->Node_GetItem();
    return nullptr;
}

bool SGA_AssetFileHosts::FileHosts_InvalidateHost(const MOS_StringT<24, 1>& url, float now)
{
    Hosts::Host* host = FileHosts_FindHost(url);
    if (!host) return false;
    ++host->m_DisableCount;
    host->m_DisabledUntil = now + host->m_DisableTime;
    RTTI_Class* cls = GetStaticClass();
    if (cls->Class_IsLogEnabled(RTTI_Class::LOG_ERROR, GetClass()))
    {
        MOS_StringT<24, 1> text("host: ");
        text += host->m_Name;
        text += " disabled for: ";
        text += MOS_StringT<24, 1>(host->m_DisableTime);
        text += "secs.";
        cls->Class_Log(RTTI_Class::LOG_ERROR, "SGA_AssetFileHosts::FileHosts_InvalidateHost", text);
    }
    return true;
}

bool SGA_AssetFileHosts::FileHosts_ValidateHost(const MOS_StringT<24, 1>& url, float now)
{
    Hosts::Host* host = FileHosts_FindHost(url);
    if (!host) return false;
    if (host->Host_IsDisabled(now))
    {
        host->m_DisableCount = 0;
        RTTI_Class* cls = GetStaticClass();
        if (cls->Class_IsLogEnabled(RTTI_Class::LOG_ERROR, GetClass()))
        {
            MOS_StringT<24, 1> text("host: ");
            text += host->m_Name;
            text += " enabled.";
            cls->Class_Log(RTTI_Class::LOG_ERROR, "SGA_AssetFileHosts::FileHosts_ValidateHost", text);
        }
    }
    return true;
}

bool SGA_AssetFileHosts::FileHosts_GetNextHostUrl(const MOS_StringT<24, 1>& url, float now, bool skipDisabled,
                                                  MOS_StringT<24, 1>& out) const
{
    return HostsMoveUrl(*this, url, now, skipDisabled, out,
                        [](const Hosts::Host& current) { return current.Node_GetNext(); });
}

bool SGA_AssetFileHosts::FileHosts_GetFirstHostUrl(const MOS_StringT<24, 1>& url, float now, bool skipDisabled,
                                                   MOS_StringT<24, 1>& out) const
{
    return HostsMoveUrl(*this, url, now, skipDisabled, out,
                        [](const Hosts::Host& current)
                        { return current.Node_GetList()->ListDLL_GetFirst(); });
}
