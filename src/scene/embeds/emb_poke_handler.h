// The process-wide poke handler: a poke sent between two users (or items) becomes a temporary
// scene visual "poke<n>" that hovers above the sender, flies to the receiver, stacks there with
// the other pokes that arrived and shrinks away at its end. The scene controller steps all pokes
// once per frame, after the scenes have been stepped. Main thread only.
#pragma once

#include "asset/sga_asset.h"
#include "base/mat_vector.h"
#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"
#include "scene/embeds/emb_embed.h"

#include <cstdint>
#include <memory>
#include <vector>

class EMB_Poke;
class SGA_Poke;
class SGA_Visual;
class SGS_Scene;
class SGS_Visual;

class EMB_PokeHandler
{
public:
    using Text = MOS_StringT<24, 1>;

    // Built on first use.
    static EMB_PokeHandler* GetStaticInstance();
    static const Text& GetStaticDefaultModelName();

    // One user-and-item pair of a poke: the user id counts when above 0, else the item id.
    struct Pair
    {
        int32_t userId = 0;
        int32_t itemId = 0;
    };

    // One poke on its way.
    class Poke : public RTTI_Node
    {
        RTTI_DECLARE_CLASS(Poke)

    public:
        enum : uint32_t
        {
            PF_OWN_MODEL = 0x1,
            PF_BILLBOARD = 0x2,
            PF_READY = 0x4,
            PF_LAUNCHED = 0x8,
        };
        enum SIDE : int32_t
        {
            SIDE_SENDER = 0,
            SIDE_RECEIVER = 1,
        };

        Poke();
        ~Poke() override;

        int32_t Poke_Init(SGA_Poke* asset, float scale, SGS_Visual* sender, const Text& senderSlot,
                          SGS_Visual* receiver, const Text& receiverSlot);
        int32_t Poke_CreateVisual(SGS_Scene* scene);
        int32_t Poke_Launch();
        int32_t Poke_UpdateTarget(float t);
        // The number of counted pokes below this one at the side, with the point; -1 without one.
        int32_t Poke_GetStackPoint(SIDE side, float t, MAT_Vector3& out);
        bool Poke_IsAiming(float t) const;
        int32_t Poke_Step(float t);
        void OnVisualAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);

        SGS_Visual* Poke_GetVisual() const;
        SGS_Visual* Poke_GetSender() const;
        SGS_Visual* Poke_GetReceiver() const;
        uint32_t Poke_GetFlags() const { return m_Flags; }
        float Poke_GetScale() const { return m_Scale; }
        float Poke_GetRadius() const { return m_Radius; }
        float Poke_GetStart() const { return m_Start; }
        float Poke_GetEnd() const { return m_End; }
        const MAT_Vector3& Poke_GetOffset() const { return m_Offset; }
        const MAT_Vector3& Poke_GetTarget() const { return m_Target; }
        float Poke_GetSegmentEnd() const { return m_SegmentEnd; }
        // The segment's position and velocity at the time (clamped to its end).
        void Poke_Evaluate(float t, MAT_Vector3& position, MAT_Vector3& velocity) const;

    private:
        friend class EMB_PokeHandler;
        friend class EMB_Poke;
        float Poke_GetDuration(int32_t which) const;
        const Text& Poke_GetSlot(SIDE side) const
        {
            return side == SIDE_SENDER ? m_SenderSlot : m_ReceiverSlot;
        }

        EVS_HandlerTemplate<Poke> m_AssetHandler;
        uint32_t m_Flags = 0;
        RTTI_Reference<SGS_Visual> m_Visual;
        RTTI_Reference<SGA_Poke> m_Asset;
        RTTI_Reference<SGS_Visual> m_Sender;
        RTTI_Reference<SGS_Visual> m_Receiver;
        RTTI_Reference<EMB_Poke> m_Lists[2];
        float m_Scale = 0.0f;
        float m_Radius = 0.0f;
        float m_Start = 0.0f;
        float m_End = 0.0f;
        Text m_SenderSlot;
        MAT_Vector3 m_SenderPoint{0.0f, 0.0f, 0.0f};
        MAT_Vector3 m_Offset{0.0f, 0.0f, 0.0f};
        MAT_Vector3 m_Target{0.0f, 0.0f, 0.0f};
        float m_SegmentEnd = 0.0f;
        Text m_ReceiverSlot;
        float m_SegmentStart = 0.0f;
        MAT_Vector3 m_P{0.0f, 0.0f, 0.0f};
        MAT_Vector3 m_V{0.0f, 0.0f, 0.0f};
        MAT_Vector3 m_A{0.0f, 0.0f, 0.0f};
        MAT_Vector3 m_J{0.0f, 0.0f, 0.0f};
    };

    EMB_PokeHandler() = default;
    ~EMB_PokeHandler();

    // 1 when the poke was made: the scene's visuals of both pairs, the asset and the scale (the
    // poke's size replaces it at launch), and the slot names (empty: above the visual).
    int32_t PokeHandler_CreatePoke(SGS_Scene* scene, SGA_Poke* asset, float scale, const Pair& sender,
                                   const Text& senderSlot, const Pair& receiver, const Text& receiverSlot);
    void PokeHandler_Update();

    const std::vector<std::unique_ptr<Poke>>& PokeHandler_GetPokes() const { return m_Pokes; }
    SGA_Visual* PokeHandler_GetDefaultModel() const;
    uint32_t PokeHandler_GetUpdateCount() const { return m_Updates; }

private:
    uint32_t m_Updates = 0;
    RTTI_Reference<SGA_Asset> m_DefaultModel;
    std::vector<std::unique_ptr<Poke>> m_Pokes;
};

// The pokes of a visual: list 0 those leaving it, list 1 those arriving at it; newest first.
class EMB_Poke : public EMB_Embed
{
    RTTI_DECLARE_CLASS(EMB_Poke)

public:
    EMB_Poke();
    ~EMB_Poke() override;
    int32_t Embed_IsValid() override { return 1; }

    // Puts the poke at the head of the list, out of where it was.
    void Poke_LinkPoke(int32_t list, EMB_PokeHandler::Poke* poke);
    void Poke_Unlink(int32_t list, EMB_PokeHandler::Poke* poke);
    const std::vector<EMB_PokeHandler::Poke*>& Poke_GetList(int32_t list) const { return m_Lists[list & 1]; }

private:
    std::vector<EMB_PokeHandler::Poke*> m_Lists[2];
};
