// The halo embed ("halo", halo1, ... sections of the meta): glow visuals of their own, hung at
// slots of the object and usually turned to the camera, tinted with a colour that a palette can
// cycle; switched off while the object is hidden and on again when it shows. Main thread only.
#pragma once

#include "base/mat_vector.h"
#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "scene/embeds/emb_embed.h"
#include "scene/embeds/emb_palette_color.h"
#include "scene/sgs_visual_graph.h"

#include <cstdint>
#include <memory>
#include <vector>

class JSN_Json;
class JSN_Section;

class EMB_Halo : public EMB_Embed
{
    RTTI_DECLARE_CLASS(EMB_Halo)

public:
    // One glow: its visual, the object it hangs on and its look.
    class Halo : public RTTI_Node
    {
        RTTI_DECLARE_CLASS(Halo)

    public:
        Halo();
        // Deletes the halo visual from its scene.
        ~Halo() override;

        // Reads its section (halo0, or "halo" when that is missing, then halo1, ...) and makes the
        // visual; 0 ends the reading.
        int32_t Halo_Create(SGS_Visual* owner, const JSN_Section* section);
        int32_t Halo_CreateVisual(SGS_Visual* owner);
        // Unchains and hides (off), or shows and chains again (on); non-zero when on and placed.
        int32_t Halo_OnOff(int32_t on);
        void Halo_UpdateColor();
        void OnChainedToParentImplementation(
            const EVS_RecordT<SGS_VisualGraph*, SGS_VisualGraph::CHAIN_STATE>& record);

        EVS_HandlerTemplate<Halo> m_Handler;
        RTTI_Reference<SGS_Visual> m_Visual;
        RTTI_Reference<SGS_Visual> m_Owner;
        MAT_Vector4 m_Color{1.0f, 1.0f, 1.0f, 1.0f};
        std::unique_ptr<EMB_PaletteColor> m_Palette;
        Text m_Asset;
        MAT_Vector3 m_Scale{1.0f, 1.0f, 1.0f};
        float m_Distance = 0.0f;
        Text m_Slot;
        int32_t m_FaceCamera = 1;

    private:
        void Halo_Chain(SGS_Visual* owner, int32_t slot);
    };

    EMB_Halo();
    ~EMB_Halo() override;

    void Node_OnGarbage() override;
    int32_t Embed_Start() override;
    int32_t Embed_IsValid() override { return m_Halos.empty() ? 0 : 1; }
    int32_t Embed_Handle() override;
    int32_t Embed_IsReady() override { return 1; }
    int32_t Embed_GetTag() override { return 1; }

    // The halos of the document's sections up to the first that fails; the count held.
    int32_t Halo_CreateHalos(const JSN_Json* document);
    void Halo_DeleteHalos() { m_Halos.clear(); }

    int32_t Halo_GetCount() const { return int32_t(m_Halos.size()); }
    Halo* Halo_Get(int32_t i) const { return m_Halos[size_t(i)].get(); }

private:
    std::vector<std::unique_ptr<Halo>> m_Halos;
};
