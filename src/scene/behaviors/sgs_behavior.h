// The base of the behaviours of a visual: a data-tree node under the visual's behaviour manager,
// named after its class without "SGS_". It keeps its current message and the flags the messages it
// builds read. The chunk names of behaviour messages live here. Main thread only.
#pragma once

#include "data/dab_node.h"

#include <cstdint>

class EMB_AnimationRequest;
class SGS_Scene;
class SGS_Visual;

class SGS_Behavior : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGS_Behavior)

public:
    // The chunk keys of a behaviour message.
    enum CHUNK_NAME : int32_t
    {
        CHUNK_SCENE = 0,
        CHUNK_BEHAVIOR = 1,
        CHUNK_STATE = 2,
        CHUNK_ANIMATION = 4,
        CHUNK_DEFAULT_ANIMATION = 5,
        CHUNK_PATH = 6,
        CHUNK_OBJECT = 7,
        CHUNK_SLOT = 8,
        CHUNK_PAIR_ANIMATION = 9,
        CHUNK_SERIAL = 10,
        CHUNK_TIME = 11,
        CHUNK_VERSION = 12,
        CHUNK_LOCAL_ORIGIN = 13,
        CHUNK_LOCAL_ONLY = 14,
        CHUNK_LASTING_ANIMATION = 15,
        CHUNK_INVALID = 16,
    };

    enum : uint32_t
    {
        FLAG_STARTED = 0x1,
        FLAG_PAIR_PLACEMENT = 0x2,
        FLAG_LOCAL_ONLY = 0x4, // its messages never leave this client
    };

    class Message;

    SGS_Behavior();
    ~SGS_Behavior() override;

    // Whether the animation may outlast the message that plays it: not for play-once (4) or empty
    // (6) records, held records (0x100), walk, sit and pair animations.
    virtual bool Behavior_IsLastingAnimation(const EMB_AnimationRequest& animation);

    // The visual whose manager holds the behaviour; null when it hangs elsewhere.
    SGS_Visual* Behavior_GetVisual() const;
    // That visual's scene; null without one.
    SGS_Scene* Behavior_GetScene() const;
    // The current message, else the shared empty message.
    const Message& Behavior_GetMessage() const;
    // Deletes the current message and takes the new one (may be null); whether it is not null.
    bool Behavior_SetMessage(Message* message);

    bool Behavior_IsLocalOnly() const { return (m_BehaviorFlags & FLAG_LOCAL_ONLY) != 0; }
    uint32_t Behavior_GetFlags() const { return m_BehaviorFlags; }
    void Behavior_SetFlags(uint32_t flags) { m_BehaviorFlags = flags; }

protected:
    uint32_t m_BehaviorFlags = 0;
    Message* m_Message = nullptr;
};
