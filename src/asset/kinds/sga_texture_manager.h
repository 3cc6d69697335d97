// The texture manager (the asset controller's child "texturemanager") and its texture sets: groups
// of named textures that a user requests together. A set reports each texture as it arrives and
// once when all have arrived. The manager only lists its sets; it never owns them. Main thread.
#pragma once

#include "asset/sga_asset.h"
#include "base/con_list_dll.h"
#include "data/dab_node.h"
#include "runtime/evs_event.h"

#include <cstdint>
#include <memory>
#include <vector>

class SGA_Texture;

namespace EVS_Tag
{
struct TextureSetInitiallyLoaded;
struct TextureAssetUpdated;
} // namespace EVS_Tag

class SGA_TextureManager : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGA_TextureManager)

public:
    using Text = MOS_StringT<24, 1>;

    class TextureSet : public RTTI_Node
    {
    public:
        struct Entry
        {
            Text name;
            Text value;
            int32_t priority = 0;
            RTTI_Reference<SGA_Texture> texture;
        };

        // Joins the list of the services' texture manager when there is one.
        TextureSet();
        ~TextureSet() override;
        TextureSet(const TextureSet&) = delete;
        TextureSet& operator=(const TextureSet&) = delete;

        // Appends an entry without texture unless the name is empty or taken (case of A to Z ignored).
        void TextureSet_AddEntry(const MOS_StringTemp& name, const MOS_StringTemp& value, int32_t priority);
        // Requests the texture prefix + name of every entry that has none.
        void TextureSet_RequestTextures(const MOS_StringTemp& prefix);
        // The first entry of the name (case of A to Z ignored), or null.
        Entry* TextureSet_FindEntry(const MOS_StringTemp& name);
        SGA_Texture* TextureSet_GetTexture(const MOS_StringTemp& name);
        // Null for an index outside the entries.
        SGA_Texture* TextureSet_GetTextureAt(int32_t index);
        // The entry's value, or the shared empty text.
        const Text& TextureSet_GetValue(const MOS_StringTemp& name);
        int32_t TextureSet_GetCount() const { return int32_t(m_Entries.size()); }
        // With acceptInitial, true once the set was initially loaded; otherwise true when no texture
        // is pending and every entry has one.
        bool TextureSet_IsLoaded(bool acceptInitial) const;
        // Disconnects from every texture, deletes the entries and starts over.
        void TextureSet_Clear();

        void OnTextureAssetEventImplementation(SGA_Asset* texture, int32_t event);
        void OnTextureAssetEvent(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);

        EVS_Event0<TextureSet, EVS_Tag::TextureSetInitiallyLoaded> TextureSetInitiallyLoaded;
        EVS_Event1<Text, TextureSet, EVS_Tag::TextureAssetUpdated> TextureAssetUpdated;
        EVS_HandlerTemplate<TextureSet> m_Handler;
        std::vector<std::unique_ptr<Entry>> m_Entries;
        int32_t m_InitiallyLoaded = 0;
        CON_ListDLL<TextureSet>::Node m_ManagerLink;
    };

    SGA_TextureManager();
    ~SGA_TextureManager() override;

    // The sets in order of construction; unlinked, not deleted, when the manager goes.
    CON_ListDLL<TextureSet> m_TextureSets;
};
