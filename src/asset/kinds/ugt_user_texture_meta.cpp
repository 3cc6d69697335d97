/*
 * Merges several JSON texts into one document, reads the settings and texture list of its
 * user-texture section into plain fields, and writes those fields back as JSON. Changing a text
 * only sets STATE_CHANGED and drops the document; the next update rebuilds it and clears that
 * flag, and UserTextureMeta_Update then fills the fields from the section. Writing goes the other
 * way on a copy of the texts, so the object's own document is untouched. Each list entry also
 * holds a picture and a render texture, supplied separately through Texture_SetBitmap.
 */
#include "asset/kinds/ugt_user_texture_meta.h"

#include "base/mos_string_tokenizer.h"
#include "data/jsn_json.h"
#include "render/dre_device.h"
#include "render/dre_mip_map_chain.h"
#include "render/dre_resource_manager.h"
#include "render/dre_texture.h"

#include <initializer_list>
#include <string>

namespace
{
using Text = UGT_Meta::Text;

constexpr uint32_t kUgtTextureFlags = 0x8071F;

Text UgtNumber(int64_t value)
{
    return Text(std::to_string(value).c_str());
}

// The numbers in order with the separator between them.
Text UgtJoin(std::initializer_list<int64_t> numbers, const char16_t* separator)
{
    // Addresses are compared, not values, so equal numbers still get their separator; the loop
    // variable must stay a reference for this. {3, 3, 2} with "," gives "3,3,2".
    Text out;
    for (const int64_t& number : numbers)
    {
        if (&number != numbers.begin()) out += separator;
        out += UgtNumber(number);
    }
    return out;
}

const JSN_Node* UgtMember(const JSN_Section& section, const char16_t* name)
{
    const JSN_Section::Connector* member = section.Section_FindMember(name);
    return member ? member->Connector_GetChild() : nullptr;
}

// Null both for a missing member and for one that is not a plain value, such as an array;
// UgtInteger accepts that null, so the two can be chained without a check.
const JSN_Value* UgtValue(const JSN_Section& section, const char16_t* name)
{
    const JSN_Node* node = UgtMember(section, name);
    return node ? JSN_Node::Node_AsValue(node) : nullptr;
}

// An integer, or a truth value as 1 or 0; false for any other kind.
bool UgtInteger(const JSN_Value* value, int64_t& out)
{
    // On failure out keeps its old content, so callers must use it only after a true result.
    if (!value) return false;
    if (value->Value_GetKind() == JSN_Value::KIND_INTEGER)
        out = value->Value_GetInteger();
    else if (value->Value_GetKind() == JSN_Value::KIND_BOOLEAN)
        out = value->Value_GetFlag() ? 1 : 0;
    else
        return false;
    return true;
}

// The first number of a "first,second" text; -1 without one.
int32_t UgtFirstNumber(const Text& text)
{
    MOS_StringTokenizer tokens(text, 0, u',');
    int32_t first = -1;
    tokens.Tokenizer_GetNextS32(first, -1);
    return first;
}

JSN_Section* UgtSection(JSN_Section* root)
{
    if (!root) return nullptr;
    const JSN_Section::Connector* member = root->Section_FindMember(JSN_ToView(UGT_UserTextureMeta::GetSectionName()));
    return member ? JSN_Node::Node_AsSection(member->Connector_GetChild()) : nullptr;
}
} // namespace

// ---- UGT_Meta ----

UGT_Meta::UGT_Meta() = default;

// Copies only the texts and parses them again, so the copy owns a separate document. Anything
// merged into the other object's document through Meta_MergeJson is not carried over.
UGT_Meta::UGT_Meta(const UGT_Meta& other)
{
    bool any = false;
    for (int32_t i = 0; i < NUM_OF_TEXTS; ++i)
    {
        m_Texts[i] = other.m_Texts[i];
        any = any || !m_Texts[i].StringMemory_IsEmpty();
    }
    if (any) m_State |= STATE_CHANGED;
    UGT_Meta::Meta_Update();
}

UGT_Meta::~UGT_Meta()
{
    Meta_Reset();
}

const UGT_Meta::Text& UGT_Meta::Meta_GetText(int32_t index) const
{
    // An index out of range yields the shared empty text, so the returned reference stays valid.
    return index >= 0 && index < NUM_OF_TEXTS ? m_Texts[index] : MOS_StringT_GetEmpty();
}

void UGT_Meta::Meta_Reset()
{
    for (Text& text : m_Texts) text = Text();
    m_Document.reset();
    m_State = 0;
}

int32_t UGT_Meta::Meta_Update()
{
    if (m_State & STATE_CHANGED)
    {
        m_State &= ~STATE_CHANGED;
        // The document is rebuilt from all the texts in array order. While there is no document
        // yet, the next text is tried as its base; every later text is merged into it, so the
        // order of the texts matters.
        m_Document.reset();
        for (const Text& text : m_Texts)
        {
            if (m_Document)
                m_Document->Json_MergeFromString(JSN_ToView(text), 0);
            else
                m_Document.reset(JSN_Json::Json_CreateFromString(JSN_ToView(text)));
        }
    }
    return m_Document ? 1 : 0;
}

// Only marks the change and drops the outdated document; the caller has to run Meta_Update to get
// a new one. Equal texts leave the parsed document in place.
bool UGT_Meta::Meta_AssignTexts(const Text (&texts)[NUM_OF_TEXTS])
{
    bool changed = false;
    for (int32_t i = 0; i < NUM_OF_TEXTS; ++i)
        if (!MOS_StringTemp(m_Texts[i]).StringTemp_IsEqual(MOS_StringTemp(texts[i])))
        {
            m_Texts[i] = texts[i];
            changed = true;
        }
    if (changed)
    {
        m_State |= STATE_CHANGED;
        m_Document.reset();
    }
    return changed;
}

// With exclusive set, the other texts are emptied, since the local array starts empty and is not
// filled from m_Texts. Returns 0 for a bad index, when nothing changed, or when the new texts give
// no document.
int32_t UGT_Meta::Meta_SetText(int32_t index, const Text& text, bool exclusive)
{
    if (index < 0 || index >= NUM_OF_TEXTS) return 0;
    if (!exclusive && MOS_StringTemp(m_Texts[index]).StringTemp_IsEqual(MOS_StringTemp(text))) return 0;
    Text texts[NUM_OF_TEXTS];
    if (!exclusive)
        for (int32_t i = 0; i < NUM_OF_TEXTS; ++i) texts[i] = m_Texts[i];
    texts[index] = text;
    return Meta_AssignTexts(texts) ? Meta_Update() : 0;
}

// Pending text changes are parsed first so that the merge reaches the current document. The merge
// does not alter the texts, so the next rebuild discards it. The returned document stays owned by
// this object and is gone after a reset or a text change.
JSN_Json* UGT_Meta::Meta_MergeJson(const JSN_Json& document, int mode)
{
    Meta_Update();
    if (!m_Document) return nullptr;
    m_Document->Node_Merge(&document, mode);
    return m_Document.get();
}

// ---- UGT_UserTextureMeta::Texture ----

UGT_UserTextureMeta::Texture::Texture() : m_Extension(u"pngc") {}

UGT_UserTextureMeta::Texture::Texture(const Texture& other)
{
    *this = other;
}

UGT_UserTextureMeta::Texture& UGT_UserTextureMeta::Texture::operator=(const Texture& other)
{
    if (this == &other) return *this;
    m_First = other.m_First;
    m_Second = other.m_Second;
    m_Extension = other.m_Extension;
    m_UploadCount = other.m_UploadCount;
    m_Fifth = other.m_Fifth;
    // Both entries refer to the same render texture afterwards.
    m_RenderTexture.Reference_Assign(other.m_RenderTexture.Get());
    m_Picture.Bitmap_Assign(other.m_Picture);
    return *this;
}

UGT_UserTextureMeta::Texture::~Texture() = default;

void UGT_UserTextureMeta::Texture::Texture_Reset()
{
    m_First = -1;
    m_Second = -1;
    m_Extension = Text(u"pngc");
    m_UploadCount = -1;
    m_Fifth = 0;
    m_RenderTexture.Reference_Set(nullptr);
    m_Picture.Bitmap_ReconstructToSize(PIG_Point{0, 0});
}

// Field order must match what ReadSection tokenizes: numbers 3, 7 and upload count 2 with
// extension "pngc" give "3,7,2,pngc". An empty extension gives an empty text.
void UGT_UserTextureMeta::Texture::Texture_ToText(Text& out) const
{
    out = Text();
    if (m_Extension.StringMemory_IsEmpty()) return;
    out = UgtJoin({m_First, m_Second, m_UploadCount}, u",");
    out += u",";
    out += m_Extension;
}

// An empty extension argument falls back to the entry's own; if that is empty too, the name is
// empty. Numbers 3, 7, upload count 2 and number 0 with "png" give "3-7-2-0.png".
void UGT_UserTextureMeta::Texture::Texture_GetFileName(Text& out, int32_t number, const Text& extension) const
{
    const Text& ext = extension.StringMemory_IsEmpty() ? m_Extension : extension;
    out = Text();
    if (ext.StringMemory_IsEmpty()) return;
    out = UgtJoin({m_First, m_Second, m_UploadCount, number}, u"-");
    out += u".";
    out += ext;
}

bool UGT_UserTextureMeta::Texture::Texture_SetBitmap(const PIG_Bitmap32* picture)
{
    if (!picture)
    {
        Texture_Reset();
        return true;
    }
    // A picture of another size resets the whole entry, its numbers and extension included, which
    // makes the code below fetch a new render texture. A picture of the same size reuses the
    // existing one.
    if (m_RenderTexture && (picture->Bitmap_GetWidth() != m_Picture.Bitmap_GetWidth() ||
                            picture->Bitmap_GetHeight() != m_Picture.Bitmap_GetHeight()))
        Texture_Reset();
    m_Picture.Bitmap_Assign(*picture);
    if (!m_RenderTexture)
        if (DRE_Device* device = DRE_Device::GetStaticDevice())
            if (DRE_ResourceManager* manager = device->Device_GetResourceManager())
                m_RenderTexture.Reference_Assign(manager->ResourceManager_GetTexture(Text(), 2));
    DRE_Texture* texture = m_RenderTexture.Get();
    // Without a device, resource manager or texture the entry is reset, so the picture just stored
    // is dropped as well. If only the creation below fails, the picture stays.
    if (!texture)
    {
        Texture_Reset();
        return false;
    }
    return texture->Texture_CreateFromBitmap(kUgtTextureFlags, m_Picture) != 0;
}

// ---- UGT_UserTextureMeta ----

const UGT_Meta::Text& UGT_UserTextureMeta::GetSectionName()
{
    // Reading and writing both take the section name from here, so they cannot drift apart.
    static const Text name(u"ugt");
    return name;
}

UGT_UserTextureMeta::UGT_UserTextureMeta()
{
    UserTextureMeta_Reset();
}

UGT_UserTextureMeta::~UGT_UserTextureMeta() = default;

void UGT_UserTextureMeta::UserTextureMeta_Reset()
{
    Meta_Reset();
    for (Texture& texture : m_Textures) texture.Texture_Reset();
    m_Textures.clear();
    m_MaxUploads = 1;
    m_MipMapMax = MIPMAP_MAX;
    m_MipMapMin = MIPMAP_MAX - 1;
    for (uint8_t& byte : m_Tint) byte = 0;
}

// Overrides the merged "mipmapmax" when text 3 has a preview but no "mipmapmax" of its own,
// meaning the merged value came from another text. Text 3 is parsed separately because the merged
// document no longer tells which text a member came from. Must run before ReadSection, which takes
// the value over.
void UGT_UserTextureMeta::FixMipMapMax(JSN_Section& section) const
{
    if (m_Texts[3].StringMemory_IsEmpty() || !UgtMember(section, u"mipmapmax")) return;
    JSN_Json own;
    if (!own.Json_ReadFromString(JSN_ToView(m_Texts[3]), 0)) return;
    const JSN_Section* ownSection = UgtSection(&own);
    if (!ownSection || UgtMember(*ownSection, u"mipmapmax")) return;
    const JSN_Value* prev = UgtValue(*ownSection, u"prev");
    const JSN_String* prevText = prev ? prev->Value_GetStringPointer() : nullptr;
    if (!prevText || UgtFirstNumber(*prevText) < 0) return;
    if (JSN_Value* max = section.Section_GetValue(u"mipmapmax", 1)) max->Value_SetInteger(MIPMAP_MAX_WITH_PREVIEW);
}

void UGT_UserTextureMeta::ReadSection(const JSN_Section& section)
{
    m_PreviewFirst = -1;
    m_PreviewSecond = -1;
    if (const JSN_Value* prev = UgtValue(section, u"prev"))
        if (const JSN_String* text = prev->Value_GetStringPointer())
        {
            MOS_StringTokenizer tokens(*text, 0, u',');
            tokens.Tokenizer_GetNextS32(m_PreviewFirst, -1);
            tokens.Tokenizer_GetNextS32(m_PreviewSecond, -1);
        }

    const JSN_Node* colNode = UgtMember(section, u"col");
    const JSN_Array* col = colNode ? JSN_Node::Node_AsArray(colNode) : nullptr;
    if (col)
    {
        // Elements that are missing or not integers stay 0, and only the low 8 bits count: 300
        // becomes 44.
        uint8_t rgba[4] = {0, 0, 0, 0};
        for (int32_t i = 0; i < 4; ++i)
        {
            const JSN_Node* element = col->Array_GetNode(i);
            int64_t value = 0;
            if (element && UgtInteger(JSN_Node::Node_AsValue(element), value)) rgba[i] = uint8_t(value & 0xFF);
        }
        // The first and third elements swap places: [10, 20, 30, 40] is stored as 30, 20, 10, 40.
        // UserTextureMeta_WriteJson swaps them back.
        m_Tint[0] = rgba[2];
        m_Tint[1] = rgba[1];
        m_Tint[2] = rgba[0];
        m_Tint[3] = rgba[3];
    }
    else
    {
        m_Tint[0] = m_Tint[1] = m_Tint[2] = 255;
        m_Tint[3] = 0;
    }

    int64_t value = 0;
    const JSN_Node* maxups = UgtMember(section, u"maxups");
    m_MaxUploads = 1;
    if (maxups && UgtInteger(JSN_Node::Node_AsValue(maxups), value)) m_MaxUploads = int32_t(value);

    // The default depends on the preview, so "prev" has to be read before this. The minimum
    // follows as one below the maximum, or 1 for a maximum of 0: 5 gives 4. Explicit members
    // override either value.
    m_MipMapMax = m_PreviewFirst < 0 ? MIPMAP_MAX : MIPMAP_MAX_WITH_PREVIEW;
    if (UgtInteger(UgtValue(section, u"mipmapmax"), value)) m_MipMapMax = int32_t(value);
    // Wraps like the 32-bit value it is: the lowest value read from outside must not overflow.
    m_MipMapMin = m_MipMapMax == 0 ? 1 : int32_t(uint32_t(m_MipMapMax) - 1u);
    if (UgtInteger(UgtValue(section, u"mipmapmin"), value)) m_MipMapMin = int32_t(value);

    // Approved unless stated otherwise: only an integer 0 or false clears the flag, while a
    // missing member or a text leaves it set.
    m_UserState |= USER_APPROVED;
    if (const JSN_Node* approved = UgtMember(section, u"approved"))
    {
        const JSN_Value* flag = JSN_Node::Node_AsValue(approved);
        if (UgtInteger(flag, value) && value == 0) m_UserState &= ~uint32_t(USER_APPROVED);
    }

    // The list is read anew each time: a second update must not double it.
    for (Texture& texture : m_Textures) texture.Texture_Reset();
    m_Textures.clear();
    const JSN_Node* texNode = UgtMember(section, u"tex");
    if (const JSN_Array* tex = texNode ? JSN_Node::Node_AsArray(texNode) : nullptr)
        for (int32_t i = 0; i < tex->Node_GetCount(); ++i)
        {
            // Every array element yields an entry, even an unreadable one, so list indices match
            // the array's.
            Texture texture;
            const JSN_Node* element = tex->Array_GetNode(i);
            const JSN_Value* text = element ? JSN_Node::Node_AsValue(element) : nullptr;
            const JSN_String* fields = text ? text->Value_GetStringPointer() : nullptr;
            if (fields && !fields->StringMemory_IsEmpty())
            {
                // "3,7,2,pngc,1" gives first 3, second 7, upload count 2, extension "pngc" and
                // fifth 1.
                MOS_StringTokenizer tokens(*fields, 0, u',');
                tokens.Tokenizer_GetNextS32(texture.m_First, -1);
                tokens.Tokenizer_GetNextS32(texture.m_Second, -1);
                tokens.Tokenizer_GetNextS32(texture.m_UploadCount, -1);
                texture.m_Extension = tokens.Tokenizer_NextToken(Text());
                tokens.Tokenizer_GetNextS32(texture.m_Fifth, 0);
            }
            m_Textures.push_back(texture);
        }

    // The kind test rules out truth values, which UgtInteger would accept; the repeated look-up
    // cannot be null once UgtInteger has succeeded. 17 sets the flag, 16 does not.
    if (UgtInteger(UgtValue(section, u"tv"), value) && UgtValue(section, u"tv")->Value_GetKind() == JSN_Value::KIND_INTEGER &&
        value > 16)
        m_UserState |= USER_TV;
}

int32_t UGT_UserTextureMeta::UserTextureMeta_Update()
{
    // This test has to come before Meta_Update, which clears the flag. Without a pending change
    // the answer is whether an earlier update succeeded.
    if (!(m_State & STATE_CHANGED)) return UserTextureMeta_IsLoaded();
    if (!UGT_Meta::Meta_Update()) return 0;
    JSN_Section* section = UgtSection(m_Document.get());
    if (!section) return 0;
    FixMipMapMax(*section);
    ReadSection(*section);
    m_UserState |= USER_LOADED;
    return 1;
}

int32_t UGT_UserTextureMeta::UserTextureMeta_WriteJson(Text& out) const
{
    out = Text();
    // Merging into a copy keeps this const object's document as it is. The copy parses the texts
    // anew, and if they give no document, out stays empty.
    UGT_Meta copy(*this);
    JSN_Json fresh;
    JSN_Section* section = fresh.Section_GetSection(JSN_ToView(GetSectionName()), 1);
    if (!section) return 1;
    Text prev(u"-1,-1");
    // Both numbers are needed: if either is -1 the pair is written as "-1,-1", which reads back as
    // no preview.
    if (m_PreviewFirst != -1 && m_PreviewSecond != -1)
    {
        prev = UgtNumber(m_PreviewFirst);
        prev += u",";
        prev += UgtNumber(m_PreviewSecond);
    }
    section->Section_GetValue(u"prev", 1)->Value_SetString(JSN_ToView(prev));
    JSN_Array* col = section->Section_GetArray(u"col", 4);
    const uint8_t rgba[4] = {m_Tint[2], m_Tint[1], m_Tint[0], m_Tint[3]};
    for (int32_t i = 0; i < 4; ++i) col->Array_GetValue(i, 1)->Value_SetInteger(rgba[i]);
    section->Section_GetValue(u"maxups", 1)->Value_SetInteger(m_MaxUploads);
    section->Section_GetValue(u"mipmapmin", 1)->Value_SetInteger(m_MipMapMin);
    section->Section_GetValue(u"mipmapmax", 1)->Value_SetInteger(m_MipMapMax);
    // Written only when false, because ReadSection takes a missing member as approved.
    if (!(m_UserState & USER_APPROVED)) section->Section_GetValue(u"approved", 1)->Value_SetBoolean(false);
    JSN_Array* tex = section->Section_GetArray(u"tex", int32_t(m_Textures.size()));
    Text element;
    // An empty list is written as one element made from a default entry, so it reads back as a
    // list of one.
    if (m_Textures.empty())
    {
        Texture().Texture_ToText(element);
        tex->Array_GetValue(0, 1)->Value_SetString(JSN_ToView(element));
    }
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        m_Textures[i].Texture_ToText(element);
        tex->Array_GetValue(int32_t(i), 1)->Value_SetString(JSN_ToView(element));
    }
    JSN_Json* document = copy.Meta_MergeJson(fresh, 2);
    if (document) out = document->Json_WriteToString(1);
    return 1;
}

// One entry with uploads left under the common limit is enough, but the data must be loaded and
// approved first.
int32_t UGT_UserTextureMeta::UserTextureMeta_HasUploadsLeft() const
{
    if (!UserTextureMeta_IsLoaded() || !UserTextureMeta_IsApproved() || m_Textures.empty()) return 0;
    for (const Texture& texture : m_Textures)
        if (texture.Texture_HasUploadsLeft(m_MaxUploads)) return 1;
    return 0;
}

UGT_Meta::Text UGT_UserTextureMeta::UserTextureMeta_MakePreviewFileName(int32_t first, int32_t second)
{
    // Gives an empty name unless both numbers are set; 12 and 5 give "12-5.png".
    if (first == -1 || second == -1) return Text();
    Text name = UgtNumber(first);
    name += u"-";
    name += UgtNumber(second);
    name += u".png";
    return name;
}
