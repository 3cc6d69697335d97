// Dropped data: format descriptions by name, the items a drop yields (a link, files, a text) and
// the data object that holds them and hands them out again in their formats.
#pragma once

#include "base/mos_string.h"
#include "port/desktop/desktop_drop.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// A format description: clipboard format number, target device, aspect, index and storage media.
struct DND_FormatDesc
{
    std::uint32_t format = 0;
    const void* device = nullptr;
    std::uint32_t aspect = 1; // content
    std::int32_t index = -1;
    std::uint32_t medium = 1; // global memory
};
// Media with a bit in common, equal format numbers and aspects.
bool DND_FormatsMatch(const DND_FormatDesc& a, const DND_FormatDesc& b);

// Names of the standard clipboard formats at their numbers 1..17 (index 0 empty).
extern const char16_t* const DND_ClipboardFormatNames[18];
// "CF_…" names from the table (0 when not in it); every other name gets the process-wide number
// registered for it (0xC000 upwards, the same for names equal without regard to case).
DND_FormatDesc DND_FormatFromName(MOS_StringTemp name);

// Result codes of the data object.
constexpr std::int32_t DND_S_OK = 0;
constexpr std::int32_t DND_E_NOTIMPL = std::int32_t(0x80004001u);
constexpr std::int32_t DND_DV_E_FORMATETC = std::int32_t(0x80040064u);
constexpr std::int32_t DND_OLE_E_ADVISENOTSUPPORTED = std::int32_t(0x80040003u);

// Kinds of dropped content.
enum : std::uint32_t
{
    DND_KIND_TEXT = 1,
    DND_KIND_LINK = 2,
    DND_KIND_FILES = 4,
};

class DND_Data
{
public:
    virtual ~DND_Data() = default;
    // The string list becomes exactly the text.
    virtual void Data_SetText(const MOS_StringT<24, 1>& text);

    std::uint32_t m_Kinds = 0;
    std::vector<MOS_StringT<24, 1>> m_Strings;
};

// What a drop offers: the port's offer.
using DND_Source = port::desktop::DropOffer;

class DND_Data_WinOS : public DND_Data
{
public:
    // Offers the format and adds its kind.
    void Data_AddFormat(MOS_StringTemp name);
    // The string at the index, or an empty string.
    const MOS_StringT<24, 1>& Data_GetString(std::int32_t index) const;
    bool Data_OffersFormat(const DND_FormatDesc& desc) const;
    // Reads the item from the source; false when the source offers none of its formats.
    virtual bool Data_Read(const DND_Source* source) = 0;
    // The bytes of the item in the described format (with the terminating zero), or nullopt.
    virtual std::optional<std::vector<std::uint8_t>> Data_Render(const DND_FormatDesc& desc) const = 0;

    std::vector<DND_FormatDesc> m_Formats;

protected:
    // Reads the first of the names the source offers into the item's text; false for none.
    bool ReadText(const DND_Source* source, const char16_t* const* names, int count);
    std::optional<std::vector<std::uint8_t>>
    RenderText(const DND_FormatDesc& desc, const char16_t* const* names, const bool* wide, int count) const;
};

// A text offered under a fixed list of formats, each as UTF-16 (wide) or as one byte a character.
class DND_FormattedText : public DND_Data_WinOS
{
public:
    DND_FormattedText(const char16_t* const* names, const bool* wide, int count)
        : m_Names(names), m_Wide(wide), m_Count(count)
    {
    }
    void Data_SetText(const MOS_StringT<24, 1>& text) override;
    bool Data_Read(const DND_Source* source) override;
    std::optional<std::vector<std::uint8_t>> Data_Render(const DND_FormatDesc& desc) const override;

private:
    const char16_t* const* m_Names;
    const bool* m_Wide;
    int m_Count;
};

class DND_Url : public DND_FormattedText
{
public:
    DND_Url();
};

class DND_Text : public DND_FormattedText
{
public:
    DND_Text();
};

class DND_File : public DND_Data_WinOS
{
public:
    bool Data_Read(const DND_Source* source) override;
    std::optional<std::vector<std::uint8_t>> Data_Render(const DND_FormatDesc&) const override
    {
        return std::nullopt;
    }
};

class DND_DataObject
{
public:
    virtual ~DND_DataObject() = default;
    // A null item is ignored; the object owns the item.
    void DataObject_AddData(DND_Data* item);
    void DataObject_Clear() { m_Items.clear(); }
    bool DataObject_HasKind(std::uint32_t kinds) const;
    // Index of the first item that offers a matching format, or -1.
    std::int32_t DataObject_FindFormat(const DND_FormatDesc& desc) const;
    std::int32_t DataObject_GetCount() const { return std::int32_t(m_Items.size()); }
    DND_Data* DataObject_GetData(std::int32_t index) const { return m_Items[std::size_t(index)].get(); }

protected:
    std::vector<std::unique_ptr<DND_Data>> m_Items;
};

class DND_DataObject_WinOS : public DND_DataObject
{
public:
    // Replaces the items by those read from the source (link, files, text, in this order).
    void DataObject_ReadFrom(const DND_Source* source);

    // The data-object operations.
    std::int32_t GetData(const DND_FormatDesc& desc, std::optional<std::vector<std::uint8_t>>& out) const;
    std::int32_t GetDataHere() const { return DND_DV_E_FORMATETC; }
    std::int32_t QueryGetData(const DND_FormatDesc& desc) const;
    std::int32_t GetCanonicalFormatEtc(const DND_FormatDesc&, DND_FormatDesc& out) const
    {
        out.device = nullptr;
        return DND_E_NOTIMPL;
    }
    std::int32_t SetData() { return DND_E_NOTIMPL; }
    // Direction 1 (get): the offered formats of every item, item after item.
    std::int32_t EnumFormatEtc(std::uint32_t direction, std::vector<DND_FormatDesc>& out) const;
    std::int32_t DAdvise() const { return DND_OLE_E_ADVISENOTSUPPORTED; }
    std::int32_t DUnadvise() const { return DND_OLE_E_ADVISENOTSUPPORTED; }
    std::int32_t EnumDAdvise() const { return DND_OLE_E_ADVISENOTSUPPORTED; }
};

// Whether the source offers the described format (its query operation).
bool DND_SourceOffers(const DND_Source* source, const DND_FormatDesc& desc);
