// Format names, dropped items and the data object.
#include "platform/dnd_data_object.h"

#include <map>
#include <mutex>

// The position of a name is the number DND_FormatFromName gives for it, so entries can't be moved:
// CF_HDROP at index 15 gets number 15. The names must stand in upper case, because they are
// compared with an upper-cased name.
const char16_t* const DND_ClipboardFormatNames[18] = {
    u"",        u"CF_TEXT",        u"CF_BITMAP",      u"CF_METAFILEPICT", u"CF_SYLK",    u"CF_DIF",
    u"CF_TIFF", u"CF_OEMTEXT",     u"CF_DIB",         u"CF_PALETTE",      u"CF_PENDATA", u"CF_RIFF",
    u"CF_WAVE", u"CF_UNICODETEXT", u"CF_ENHMETAFILE", u"CF_HDROP",        u"CF_LOCALE",  u"CF_DIBV5",
};

namespace
{
// Folds the ASCII letters a to z and leaves other characters as they are, so the result doesn't
// depend on a locale.
char16_t Fold(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - u'a' + u'A') : c;
}

std::u16string Upper(MOS_StringTemp name)
{
    std::u16string out;
    for (int32_t i = 0; i < name.m_Length; ++i) out += Fold(name.m_Text[i]);
    return out;
}

// Numbers follow the size of the map: the first name gets 0xC000, the second 0xC001. Since no
// entry is removed, a number stays with its name for the life of the process.
std::uint32_t RegisterFormat(const std::u16string& upper)
{
    static std::mutex mutex;
    static std::map<std::u16string, std::uint32_t> names;
    // The lock covers both the lookup and the insertion; otherwise two threads could give one
    // number to two names.
    std::lock_guard<std::mutex> lock(mutex);
    auto it = names.find(upper);
    if (it != names.end()) return it->second;
    const std::uint32_t number = 0xC000u + std::uint32_t(names.size());
    names.emplace(upper, number);
    return number;
}

MOS_StringTemp Temp(const char16_t* text)
{
    return MOS_StringTemp(text, int32_t(std::char_traits<char16_t>::length(text)));
}

// The port's format of a description, when it is one of the five the port knows.
bool PortFormat(const DND_FormatDesc& desc, port::desktop::DropFormat& out)
{
    using F = port::desktop::DropFormat;
    static const struct
    {
        const char16_t* name;
        F format;
    } kFormats[] = {{u"CF_HDROP", F::Files},
                    {u"UniformResourceLocatorW", F::UrlWide},
                    {u"UniformResourceLocator", F::Url},
                    {u"CF_UNICODETEXT", F::UnicodeText},
                    {u"CF_TEXT", F::Text}};
    // Names are compared through their numbers, so their case doesn't matter. Number 0, which an
    // unknown CF_ name gets, equals none of the five.
    for (const auto& f : kFormats)
        if (DND_FormatFromName(Temp(f.name)).format == desc.format)
        {
            out = f.format;
            return true;
        }
    return false;
}

// The order is the order of preference when a dropped link is read. kUrlWide runs parallel to it,
// and the length of both must agree with the count the DND_Url constructor passes.
const char16_t* const kUrlNames[] = {u"UniformResourceLocatorW", u"UniformResourceLocator", u"CF_UNICODETEXT",
                                     u"CF_TEXT"};
const bool kUrlWide[] = {true, false, true, false};
const char16_t* const kTextNames[] = {u"CF_UNICODETEXT", u"CF_TEXT"};
const bool kTextWide[] = {true, false};
} // namespace

bool DND_FormatsMatch(const DND_FormatDesc& a, const DND_FormatDesc& b)
{
    // The device and the index take no part in the comparison.
    return (a.medium & b.medium) != 0 && a.format == b.format && a.aspect == b.aspect;
}

DND_FormatDesc DND_FormatFromName(MOS_StringTemp name)
{
    DND_FormatDesc desc;
    const std::u16string upper = Upper(name);
    // With position 0, rfind tests just the beginning of the name. A CF_ name that isn't in the
    // table keeps number 0 and isn't registered.
    if (upper.rfind(u"CF_", 0) == 0)
    {
        for (std::uint32_t i = 1; i < 18; ++i)
            if (upper == DND_ClipboardFormatNames[i]) desc.format = i;
        return desc;
    }
    desc.format = RegisterFormat(upper);
    return desc;
}

bool DND_SourceOffers(const DND_Source* source, const DND_FormatDesc& desc)
{
    port::desktop::DropFormat format;
    // The cheap tests come first: a null source, a medium without bit 1, an aspect other than 1 or
    // a format unknown to the port is refused before the source is asked.
    return source && (desc.medium & 1) != 0 && desc.aspect == 1 && PortFormat(desc, format) &&
           source->Offers(format);
}

void DND_Data::Data_SetText(const MOS_StringT<24, 1>& text)
{
    m_Strings.assign(1, text);
}

// Kinds add up over the calls. A link item lists two locator names and two text formats, so it
// ends with kinds 2 | 1 = 3 and counts as text too.
void DND_Data_WinOS::Data_AddFormat(MOS_StringTemp name)
{
    m_Formats.push_back(DND_FormatFromName(name));
    const std::u16string upper = Upper(name);
    if (upper.rfind(u"UNIFORMRESOURCELOCATOR", 0) == 0)
        m_Kinds |= DND_KIND_LINK;
    else if (upper == u"CF_UNICODETEXT" || upper == u"CF_TEXT")
        m_Kinds |= DND_KIND_TEXT;
    else if (upper == u"CF_HDROP")
        m_Kinds |= DND_KIND_FILES;
}

// The result is a reference into m_Strings, good until that list changes, or to one shared empty
// string when the index is out of range.
const MOS_StringT<24, 1>& DND_Data_WinOS::Data_GetString(std::int32_t index) const
{
    static const MOS_StringT<24, 1> empty;
    if (index < 0 || std::size_t(index) >= m_Strings.size()) return empty;
    return m_Strings[std::size_t(index)];
}

bool DND_Data_WinOS::Data_OffersFormat(const DND_FormatDesc& desc) const
{
    for (const DND_FormatDesc& f : m_Formats)
        if (DND_FormatsMatch(f, desc)) return true;
    return false;
}

bool DND_Data_WinOS::ReadText(const DND_Source* source, const char16_t* const* names, int count)
{
    if (!source) return false;
    for (int i = 0; i < count; ++i)
    {
        const DND_FormatDesc desc = DND_FormatFromName(Temp(names[i]));
        port::desktop::DropFormat format;
        if (!DND_SourceOffers(source, desc) || !PortFormat(desc, format)) continue;
        const std::u16string text = source->TextOf(format);
        // Data_SetText is virtual: for a DND_FormattedText it also adds the item's formats. The
        // item then offers its whole list, not just the format that was read.
        Data_SetText(MOS_StringT<24, 1>(MOS_StringTemp(text.data(), int32_t(text.size()))));
        return true;
    }
    return false;
}

std::optional<std::vector<std::uint8_t>> DND_Data_WinOS::RenderText(const DND_FormatDesc& desc,
                                                                    const char16_t* const* names,
                                                                    const bool* wide, int count) const
{
    if (!Data_OffersFormat(desc)) return std::nullopt;
    for (int i = 0; i < count; ++i)
    {
        if (!DND_FormatsMatch(DND_FormatFromName(Temp(names[i])), desc)) continue;
        const MOS_StringT<24, 1>& text = Data_GetString(0);
        const std::size_t length = std::size_t(text.StringMemory_GetLength());
        // The buffer starts out as zeros and has room for one more character than the text, which
        // gives the terminator: 3 characters take 8 bytes when wide and 4 otherwise.
        std::vector<std::uint8_t> bytes(wide[i] ? length * 2 + 2 : length + 1, 0);
        for (std::size_t k = 0; k < length; ++k)
        {
            const char16_t c = text.StringMemory_GetText()[k];
            if (wide[i])
            {
                // UTF-16 goes out with the low byte first.
                bytes[2 * k] = std::uint8_t(c & 0xFF);
                bytes[2 * k + 1] = std::uint8_t(c >> 8);
            }
            else
                bytes[k] = std::uint8_t(c & 0xFF);
        }
        return bytes;
    }
    return std::nullopt;
}

// The formats are added together with the text, so an item without a text offers nothing and
// Data_Render gives nullopt for it.
void DND_FormattedText::Data_SetText(const MOS_StringT<24, 1>& text)
{
    DND_Data::Data_SetText(text);
    for (int i = 0; i < m_Count; ++i) Data_AddFormat(Temp(m_Names[i]));
}

bool DND_FormattedText::Data_Read(const DND_Source* source)
{
    return ReadText(source, m_Names, m_Count);
}

std::optional<std::vector<std::uint8_t>> DND_FormattedText::Data_Render(const DND_FormatDesc& desc) const
{
    return RenderText(desc, m_Names, m_Wide, m_Count);
}

DND_Url::DND_Url() : DND_FormattedText(kUrlNames, kUrlWide, 4) {}

DND_Text::DND_Text() : DND_FormattedText(kTextNames, kTextWide, 2) {}

// The file names become the strings of the item, one string a file. They are reached through
// Data_GetString, since Data_Render gives no bytes for this type.
bool DND_File::Data_Read(const DND_Source* source)
{
    if (!DND_SourceOffers(source, DND_FormatFromName(u"CF_HDROP"))) return false;
    m_Strings.clear();
    for (const std::u16string& name : source->files)
        m_Strings.emplace_back(MOS_StringTemp(name.data(), int32_t(name.size())));
    Data_AddFormat(u"CF_HDROP");
    return true;
}

void DND_DataObject::DataObject_AddData(DND_Data* item)
{
    if (item) m_Items.emplace_back(item);
}

// One common bit is enough: asking for DND_KIND_LINK | DND_KIND_FILES succeeds when either is
// there, and asking for 0 fails.
bool DND_DataObject::DataObject_HasKind(std::uint32_t kinds) const
{
    for (const auto& item : m_Items)
        if (item->m_Kinds & kinds) return true;
    return false;
}

std::int32_t DND_DataObject::DataObject_FindFormat(const DND_FormatDesc& desc) const
{
    for (std::size_t i = 0; i < m_Items.size(); ++i)
    {
        // Items may be any DND_Data, but formats exist from DND_Data_WinOS on; others are passed
        // over.
        const auto* item = dynamic_cast<const DND_Data_WinOS*>(m_Items[i].get());
        if (item && item->Data_OffersFormat(desc)) return std::int32_t(i);
    }
    return -1;
}

void DND_DataObject_WinOS::DataObject_ReadFrom(const DND_Source* source)
{
    // A null source leaves the items of the previous read in place.
    if (!source) return;
    DataObject_Clear();
    // The order matters to DataObject_FindFormat, which takes the first match: when a drop yields
    // both a link and a text, CF_UNICODETEXT is answered by the link.
    std::unique_ptr<DND_Data_WinOS> items[] = {std::make_unique<DND_Url>(), std::make_unique<DND_File>(),
                                               std::make_unique<DND_Text>()};
    // Ownership passes on just for items that were read; the array destroys the rest.
    for (auto& item : items)
        if (item->Data_Read(source)) DataObject_AddData(item.release());
}

std::int32_t DND_DataObject_WinOS::GetData(const DND_FormatDesc& desc,
                                           std::optional<std::vector<std::uint8_t>>& out) const
{
    if (desc.medium != 1) return DND_DV_E_FORMATETC;
    const std::int32_t index = DataObject_FindFormat(desc);
    if (index < 0) return DND_DV_E_FORMATETC;
    // The cast holds because DataObject_FindFormat returns indices of DND_Data_WinOS items only.
    // Callers must check out even after DND_S_OK, as an item may offer a format it renders as
    // nullopt.
    out = static_cast<const DND_Data_WinOS*>(m_Items[std::size_t(index)].get())->Data_Render(desc);
    return DND_S_OK;
}

std::int32_t DND_DataObject_WinOS::QueryGetData(const DND_FormatDesc& desc) const
{
    return DataObject_FindFormat(desc) >= 0 ? DND_S_OK : DND_DV_E_FORMATETC;
}

// Formats are listed without merging, so one offered by two items appears twice. With another
// direction, out stays untouched.
std::int32_t DND_DataObject_WinOS::EnumFormatEtc(std::uint32_t direction,
                                                 std::vector<DND_FormatDesc>& out) const
{
    if (direction != 1) return DND_E_NOTIMPL;
    out.clear();
    for (const auto& item : m_Items)
        if (const auto* data = dynamic_cast<const DND_Data_WinOS*>(item.get()))
            out.insert(out.end(), data->m_Formats.begin(), data->m_Formats.end());
    return DND_S_OK;
}
