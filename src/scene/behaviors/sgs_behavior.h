// The base of the behaviours of a visual: a data-tree node under the visual's behaviour manager,
// named after its class without "SGS_". It keeps its current message, follows the visual's
// animation embed, plays the animations messages carry (pair animations on both users), keeps both
// partners of a pair animation in place and sends its messages through the manager. The chunk names
// of behaviour messages live here. Main thread only.
#pragma once

#include "asset/sga_asset.h"
#include "base/mos_string.h"
#include "data/dab_node.h"
#include "runtime/evs_event.h"
#include "scene/embeds/emb_animation_request.h"

#include <cstdint>

class EMB_Animation;
class SGA_Animation;
class SGS_BehaviorManager;
class SGS_RoomSession;
class SGS_Scene;
class SGS_User;
class SGS_UserData;
class SGS_Visual;

class SGS_Behavior : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGS_Behavior)

public:
    using Animation = EMB_AnimationRequest;
    using Text = MOS_StringT<24, 1>;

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

    // Animation filters.
    static constexpr uint32_t kFilterPair = 0x10;
    static constexpr uint32_t kFilterNotLasting = 0x41C; // walk, sit, pair
    static constexpr uint32_t kFilterStation = 0xC8;     // sit, "quiz-", "dj-"
    // Pair placement: distance between the partners, durations to the spot and back.
    static constexpr float kPairDistance = 0.9f;
    static constexpr float kPairPlaceDuration = 0.3f;
    static constexpr float kPairReleaseDuration = 0.5f;

    class Message;

    // An animation kept with its asset so that it stays loaded (the seat behaviours keep arrays).
    class AnimationLock
    {
    public:
        // Copies the animation, then takes its name as the asset name.
        void AnimationLock_Assign(const Animation& animation);
        // Nothing for an unchanged name; a new name requests its "SGA_Animation" asset and keeps it
        // when it is one; an empty name drops the asset.
        void AnimationLock_SetAssetName(const Text& name);

        Animation m_Animation;
        Text m_AssetName;
        RTTI_Reference<SGA_Animation> m_Asset;
    };

    SGS_Behavior();
    // Deletes the current message.
    ~SGS_Behavior() override;

    // ---- overridable ----
    // Whether the animation may outlast the message that plays it: not for play-once (4) or empty
    // (6) records, held records (0x100), walk, sit and pair animations.
    virtual bool Behavior_IsLastingAnimation(const Animation& animation);
    // What to do with an animation requested while active: 0 refuse, 1 play it here
    // (Behavior_PlayAnimation), 2 end this behaviour and let the idle behaviour play it.
    virtual int32_t Behavior_CheckAnimation(const Animation& animation);
    // 0 played, 1 failed, 2 hand it to the idle behaviour. Base: 1 for a named animation, else 2.
    virtual int32_t Behavior_PlayAnimation(const Animation& animation, int32_t local, int32_t flag);
    // Once, right after the manager created and attached the behaviour.
    virtual void Behavior_OnCreated() {}
    // Sets the started flag and follows the visual's animation embed (created when missing).
    virtual void Behavior_Start();
    // After every message the manager hands over; marks the user's activity for the own avatar. 0.
    virtual int32_t Behavior_OnMessage();
    // Disconnects every handler of the behaviour, then clears the started flag.
    virtual void Behavior_Stop();
    // Every tick while active and started: keeps the pair placement on a moving partner.
    virtual void Behavior_Update();
    // Plays the message's animation when allowed, else the manager's default animation.
    virtual void Behavior_PlayMessageAnimation();

    // ---- accessors (null when a link is missing) ----
    SGS_BehaviorManager* Behavior_GetManager() const;
    // The visual whose manager holds the behaviour.
    SGS_Visual* Behavior_GetVisual() const;
    // That visual's scene.
    SGS_Scene* Behavior_GetScene() const;
    // The manager's user (when the visual is an avatar) and its user data.
    SGS_User* Behavior_GetUser() const;
    SGS_UserData* Behavior_GetUserData() const;
    // The scene's room session.
    SGS_RoomSession* Behavior_GetRoomConnection() const;
    // The visual's animation embed when it exists; with create it is made when missing.
    EMB_Animation* Behavior_FindAnimationEmbed() const;
    EMB_Animation* Behavior_GetAnimationEmbed(int32_t create) const;
    // The current message, else the shared empty message.
    const Message& Behavior_GetMessage() const;
    Message* Behavior_GetCurrentMessage() const { return m_Message; }
    // The manager's default animation with mode (unless 6) and order (unless 3) replaced.
    Animation Behavior_GetDefaultAnimation(int32_t mode, int32_t order) const;
    // The current message's lasting animation, mode and order replaced the same way; empty without.
    Animation Behavior_GetLastingAnimation(int32_t mode, int32_t order) const;
    // Local-only, or a scene that is neither a private chat (3) nor a chat room (4).
    bool Behavior_IsLocal() const;
    // Whether the visual is the own avatar.
    bool Behavior_IsOwnAvatar() const;

    // ---- operations ----
    // Deletes the current message and takes the new one (may be null); whether it is not null.
    bool Behavior_SetMessage(Message* message);
    // Through the manager: type 2 (apply and send) when not local, not local-only and in a private
    // chat or chat room; type 1 (apply here) otherwise. The message stays the caller's. False
    // without manager.
    bool Behavior_Request(Message& message, int32_t local);
    // Applies the message's movement text to the visual's body with its age (since creation when
    // asked). False without a non-empty text.
    bool Behavior_ApplyMessageMotion(int32_t sinceCreation);
    bool Behavior_IsAnimationAllowed(const Animation& animation);
    // Moves the avatar to its spot of the pair animation through the body's motion.
    bool Behavior_PlaceForPair(const Animation& animation, float distance, float duration);
    // The pair animation of this avatar has ended: the partner plays on or idles.
    void Behavior_EndPairAnimation(const Animation& animation);
    // Sends a state-0 message holding the movement text (nothing for an empty text).
    static bool Behavior_SendMovementText(SGS_Behavior* behavior, const Text& text);

    bool Behavior_IsStarted() const { return (m_BehaviorFlags & FLAG_STARTED) != 0; }
    bool Behavior_IsLocalOnly() const { return (m_BehaviorFlags & FLAG_LOCAL_ONLY) != 0; }
    uint32_t Behavior_GetFlags() const { return m_BehaviorFlags; }
    void Behavior_SetFlags(uint32_t flags) { m_BehaviorFlags = flags; }

    // ---- handlers ----
    void OnAnimationStartedImplementation(const EVS_RecordT<const Animation*, const Animation*>& record);
    void OnAnimationPassedImplementation(const EVS_RecordT<const Animation*>& record);

    static float GetStaticTwoPi();
    static float GetStaticInverseTwoPi();
    static const Animation& GetStaticEmptyAnimation();

protected:
    EVS_HandlerTemplate<SGS_Behavior> m_AnimationStartHandler;
    EVS_HandlerTemplate<SGS_Behavior> m_AnimationPassedHandler;
    uint32_t m_BehaviorFlags = 0;
    Message* m_Message = nullptr;
};
