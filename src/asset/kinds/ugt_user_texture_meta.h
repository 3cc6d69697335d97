// Object meta data: five JSON texts layered over each other into one document (UGT_Meta), and the
// "ugt" section of that document that describes a user-made texture: the pictures the user uploaded,
// its tint, its mip-map range, how often it may be uploaded and whether it is approved
// (UGT_UserTextureMeta). Main thread.
#pragma once

#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <memory>
#include <vector>

class DRE_Texture;
class JSN_Json;
class JSN_Section;

class UGT_Meta
{
public:
    using Text = MOS_StringT<24, 1>;
    static constexpr int32_t NUM_OF_TEXTS = 5;
    enum : uint32_t
    {
        STATE_CHANGED = 1,
    };

    UGT_Meta();
    UGT_Meta(const UGT_Meta& other);
    UGT_Meta& operator=(const UGT_Meta&) = delete;
    virtual ~UGT_Meta();

    // Rebuilds the document when a text changed; whether a document exists.
    virtual int32_t Meta_Update();
    virtual int32_t Meta_IsValid() const { return m_Document ? 1 : 0; }

    // The text at 0 to 4; the empty text for another index.
    const Text& Meta_GetText(int32_t index) const;
    // Sets one text (exclusive: the others become empty); the update's result, or 0 when nothing
    // changed.
    int32_t Meta_SetText(int32_t index, const Text& text, bool exclusive);
    // Whether any text changed (the document is then dropped and rebuilt by the next update).
    bool Meta_AssignTexts(const Text (&texts)[NUM_OF_TEXTS]);
    void Meta_Reset();
    // Updates, then merges the document's root into the meta's document with the merge mode; the
    // meta's document, or null without one.
    JSN_Json* Meta_MergeJson(const JSN_Json& document, int mode);
    JSN_Json* Meta_GetDocument() const { return m_Document.get(); }

protected:
    uint32_t m_State = 0;
    int32_t m_TextCount = NUM_OF_TEXTS;
    Text m_Texts[NUM_OF_TEXTS];
    std::unique_ptr<JSN_Json> m_Document;
};

class UGT_UserTextureMeta : public UGT_Meta
{
public:
    enum : uint32_t
    {
        USER_LOADED = 2,
        USER_APPROVED = 4,
        USER_TV = 8,
    };

    // One uploaded picture of the texture and the render texture made of it.
    class Texture
    {
    public:
        Texture();
        Texture(const Texture& other);
        Texture& operator=(const Texture& other);
        virtual ~Texture();

        void Texture_Reset();
        // "first,second,count,extension", or empty without extension.
        void Texture_ToText(Text& out) const;
        // "first-second-count-number.extension" (the own extension when the text is empty).
        void Texture_GetFileName(Text& out, int32_t number, const Text& extension) const;
        // Compared in 64 bits: a hostile limit must not overflow.
        bool Texture_HasUploadsLeft(int32_t maximumUploads) const
        {
            return int64_t(m_UploadCount) < int64_t(maximumUploads) - 1;
        }
        // Copies the picture and builds the render texture from it; null resets. Whether the
        // render texture was built.
        bool Texture_SetBitmap(const PIG_Bitmap32* picture);

        int32_t m_First = -1;
        int32_t m_Second = -1;
        Text m_Extension;
        int32_t m_UploadCount = -1;
        int32_t m_Fifth = 0;
        RTTI_Reference<DRE_Texture> m_RenderTexture;
        PIG_Bitmap32 m_Picture;
    };

    static constexpr int32_t MIPMAP_MAX = 9;
    static constexpr int32_t MIPMAP_MAX_WITH_PREVIEW = 8;
    static const Text& GetSectionName();

    UGT_UserTextureMeta();
    ~UGT_UserTextureMeta() override;

    int32_t Meta_Update() override { return UserTextureMeta_Update(); }
    int32_t Meta_IsValid() const override { return UserTextureMeta_IsLoaded(); }

    // Rebuilds the document and reads its "ugt" section: 1 when one was read.
    int32_t UserTextureMeta_Update();
    int32_t UserTextureMeta_IsLoaded() const { return (m_UserState & USER_LOADED) ? 1 : 0; }
    int32_t UserTextureMeta_GetTvFlag() const { return (m_UserState & USER_TV) ? 1 : 0; }
    bool UserTextureMeta_IsApproved() const { return (m_UserState & USER_APPROVED) != 0; }
    void UserTextureMeta_Reset();
    // The document with its "ugt" member written from the fields; empty without a document.
    int32_t UserTextureMeta_WriteJson(Text& out) const;
    int32_t UserTextureMeta_HasUploadsLeft() const;
    static Text UserTextureMeta_MakePreviewFileName(int32_t first, int32_t second);

    uint32_t m_UserState = 0;
    int32_t m_PreviewFirst = -1;
    int32_t m_PreviewSecond = -1;
    // Blue, green, red, alpha.
    uint8_t m_Tint[4] = {0, 0, 0, 0};
    int32_t m_MipMapMin = MIPMAP_MAX - 1;
    int32_t m_MipMapMax = MIPMAP_MAX;
    int32_t m_MaxUploads = 1;
    std::vector<Texture> m_Textures;

private:
    void FixMipMapMax(JSN_Section& section) const;
    void ReadSection(const JSN_Section& section);
};
