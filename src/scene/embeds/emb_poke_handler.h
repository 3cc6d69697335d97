// The process-wide poke handler: the scene controller lets it run its pending pokes once per frame,
// after the scenes have been stepped. It keeps the pokes that it is asked to play until the poke
// embeds play them. Main thread only.
#pragma once

#include "base/mos_string.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <deque>

class SGS_Scene;

class EMB_PokeHandler
{
public:
    // Built on first use.
    static EMB_PokeHandler* GetStaticInstance();

    // One user-and-item pair of a poke.
    struct Pair
    {
        int32_t userId = 0;
        int32_t itemId = 0;
    };
    // One poke to play in a scene.
    struct Play
    {
        RTTI_Reference<RTTI_Node> scene;
        RTTI_Reference<RTTI_Node> poke;
        float factor = 0.0f;
        Pair sender;
        MOS_StringT<24, 1> senderText;
        Pair target;
        MOS_StringT<24, 1> targetText;
    };

    void PokeHandler_Update();
    // Plays the poke asset in the scene from the sender to the target.
    void PokeHandler_Play(SGS_Scene* scene, RTTI_Node* poke, float factor, const Pair& sender,
                          const MOS_StringT<24, 1>& senderText, const Pair& target, const MOS_StringT<24, 1>& targetText);
    const std::deque<Play>& PokeHandler_GetPlays() const { return m_Plays; }
    void PokeHandler_ClearPlays() { m_Plays.clear(); }

    uint32_t PokeHandler_GetUpdateCount() const { return m_Updates; }

private:
    uint32_t m_Updates = 0;
    std::deque<Play> m_Plays;
};
