// The pet embed: a placed item that lives. At its start it asks the room server for its
// simulation ("simu <item id>"); the server then sends commands ("simu_item" sections of type
// "pet_ki") that the pet turns into a command object: idle through named animations, walk to a
// target, keep following one or turn towards it. A new command waits one tick as the pending one
// and replaces the active one there; a command that ends or cannot start gives way to idling.
// Main thread only.
#pragma once

#include "base/con_array.h"
#include "base/mat_vector.h"
#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"
#include "scene/behaviors/sgs_follow_target.h"
#include "scene/behaviors/sgs_user_follow.h"
#include "scene/embeds/emb_animation_request.h"
#include "scene/embeds/emb_embed.h"

#include <cstdint>
#include <memory>
#include <vector>

class JSN_Json;
class JSN_Section;
class SGS_UserFollow;

class EMB_PetKI : public EMB_Embed
{
    RTTI_DECLARE_CLASS(EMB_PetKI)

public:
    using Request = EMB_AnimationRequest;

    enum : uint32_t
    {
        PF_IS_PET = 0x1,
        PF_STARTED = 0x2,
    };

    // The pet's settings from its "pet_ki" section.
    class Meta
    {
    public:
        // One named animation of the pet.
        struct Animation
        {
            Text m_Name;
            Request m_Record;
            // Reads "n", "a", "m", "b" and "s"; first: no entry was accepted before ("ld" plays
            // as "li"). False for an entry to drop.
            bool Animation_Read(const JSN_Section& section, bool first);
        };

        // 1 when the section exists and at least one animation was accepted.
        int32_t Meta_Read(const JSN_Json& document);
        int32_t Meta_ReadAnimations(const JSN_Section& anims);
        // The record of the first entry named exactly so; null when none.
        const Request* Meta_FindAnimation(const Text& key) const;
        int32_t Meta_GetCount() const { return int32_t(m_Animations.size()); }
        const Animation& Meta_GetAnimation(int32_t i) const { return m_Animations[size_t(i)]; }

        float m_WalkSpeed = 1.0f;
        float m_TurnTime = 1.0f;

    private:
        std::vector<Animation> m_Animations;
    };

    // Whom or where a command moves or turns the pet.
    class Target
    {
    public:
        enum : int32_t
        {
            KIND_USER = 0,
            KIND_ITEM = 1,
            KIND_POINT = 2,
            KIND_NONE = 3,
        };

        Target();
        // The "target" text: "u,<id>[,sides,distance,spread]", "i,<id>[,...]" or "p,x,y".
        int32_t Target_Read(const JSN_Section& section);
        // The last of the letters r, l, f, b gives side 1 to 4; none gives 0.
        static int32_t Target_ReadSide(const Text& sides);
        // The target visual of a user or item target; null for others or when it is not there.
        SGS_Visual* Target_FindVisual(SGS_Scene* scene) const;
        // The world point to go to; 0 when there is none.
        int32_t Target_GetPoint(MAT_Vector3& out, SGS_Visual* pet);

        int32_t m_Kind = KIND_NONE;
        MAT_Vector3 m_Point;
        int64_t m_UserId = 0;
        int64_t m_ItemId = 0;
        SGS_FollowTarget m_Record;
    };

    // A command of the room server; the base plays its steps.
    class Command : public RTTI_Node
    {
        RTTI_DECLARE_CLASS(Command)

    public:
        struct Step
        {
            Text m_Name;
            float m_Seconds = -1.0f;
        };
        enum : int32_t
        {
            SELECT_FIRST = 0,
            SELECT_CURRENT = 1,
            SELECT_LAST = 2,
        };

        explicit Command(EMB_PetKI* pet);
        ~Command() override;

        virtual int32_t Command_Read(const JSN_Section& section);
        // 0 makes the pet idle.
        virtual int32_t Command_Start() { return 1; }
        // Once per tick while active; 0 makes the pet idle.
        virtual int32_t Command_Update() { return 1; }

        int32_t Command_ReadSteps(const JSN_Section& section);
        void Command_ReadState(const JSN_Section& section);
        const Request* Command_SelectAnimation(int32_t mode, int32_t advance, float& seconds);
        // 1, or 0 when no step could be selected.
        int32_t Command_PlayNext(int32_t mode, int32_t flag, float wait);
        // Drops the step's animation and timer subscriptions.
        void Command_DropSubscriptions();

        void OnSceneCallsPerSimulationImplementation(const EVS_RecordT<>& record);
        void OnAnimationPassedImplementation(const EVS_RecordT<const Request*>& record);

        EMB_PetKI* Command_GetPet() const { return m_Pet.Get(); }
        const CON_Array1D<Step>& Command_GetSteps() const { return m_Steps; }
        int32_t Command_GetStepIndex() const { return m_StepIndex; }
        float Command_GetStepEnd() const { return m_StepEnd; }
        float Command_GetWaitEnd() const { return m_WaitEnd; }
        const Text& Command_GetMood() const { return m_Mood; }

    protected:
        EVS_HandlerTemplate<Command> m_AnimationHandler;
        EVS_HandlerTemplate<Command> m_TickHandler;
        uint32_t m_Flags = 0; // bit 0: the delayed step's flag
        float m_Rv = 0.5f;
        CON_Array1D<Step> m_Steps;
        int32_t m_StepIndex = 0;
        float m_WaitEnd = -1.0f;
        int32_t m_WaitMode = 3;
        float m_StepEnd = -1.0f;
        Text m_Agility;
        Text m_Mood;
        int64_t m_Happiness = 0;
        int64_t m_Training = 0;
        int64_t m_Hunger = 0;
        RTTI_Reference<EMB_PetKI> m_Pet;
    };

    class Idle : public Command
    {
        RTTI_DECLARE_CLASS(Idle)

    public:
        explicit Idle(EMB_PetKI* pet);
        ~Idle() override;
        int32_t Command_Start() override;
    };

    class Goto : public Command
    {
        RTTI_DECLARE_CLASS(Goto)

    public:
        explicit Goto(EMB_PetKI* pet);
        ~Goto() override;
        int32_t Command_Read(const JSN_Section& section) override;
        int32_t Command_Start() override;
        int32_t Goto_StartWalk();
        void OnMotionCompletedImplementation(const EVS_RecordT<>& record);
        Target& Goto_GetTarget() { return m_Target; }

    private:
        EVS_HandlerTemplate<Goto> m_MotionHandler;
        Target m_Target;
    };

    class Follow : public Command
    {
        RTTI_DECLARE_CLASS(Follow)

    public:
        enum : uint32_t
        {
            FF_POLLING = 0x1,
        };
        explicit Follow(EMB_PetKI* pet);
        ~Follow() override;
        int32_t Command_Read(const JSN_Section& section) override;
        int32_t Command_Start() override;
        int32_t Command_Update() override;
        int32_t Follow_StartFollow();
        void OnFollowEventImplementation(const EVS_RecordT<const SGS_UserFollow::FOLLOW_EVENT>& record);
        Target& Follow_GetTarget() { return m_Target; }
        uint32_t Follow_GetFlags() const { return m_FollowFlags; }
        SGS_UserFollow* Follow_GetBehavior() const { return m_Behavior.Get(); }

    private:
        EVS_HandlerTemplate<Follow> m_FollowHandler;
        RTTI_Reference<SGS_UserFollow> m_Behavior;
        uint32_t m_FollowFlags = 0;
        Target m_Target;
    };

    class Focus : public Command
    {
        RTTI_DECLARE_CLASS(Focus)

    public:
        enum : uint32_t
        {
            FF_WAS_ALIGNED = 0x1,
            FF_ALIGNED = 0x2,
            FF_START_REQUESTED = 0x4,
        };
        explicit Focus(EMB_PetKI* pet);
        ~Focus() override;
        int32_t Command_Read(const JSN_Section& section) override;
        int32_t Command_Start() override;
        int32_t Command_Update() override;
        Target& Focus_GetTarget() { return m_Target; }
        uint32_t Focus_GetFlags() const { return m_FocusFlags; }

    private:
        uint32_t m_FocusFlags = 0;
        Target m_Target;
    };

    EMB_PetKI();
    ~EMB_PetKI() override;
    static const Text& GetStaticSectionName();

    int32_t Embed_Start() override;
    int32_t Embed_IsValid() override { return (m_Flags & PF_STARTED) ? 1 : 0; }
    int32_t Embed_Handle() override;
    int32_t Embed_GetTag() override { return 1; }

    int32_t PetKI_ReadCommand(const JSN_Section& section);
    // Replaces the pending command; 0 for none.
    int32_t PetKI_SetCommand(std::unique_ptr<Command> command);
    void OnSimuItemUpdateImplementation(const EVS_RecordT<uint64_t, JSN_Section*>& record);

    const Meta& PetKI_GetMeta() const { return m_Meta; }
    Command* PetKI_GetPending() const { return m_Pending.get(); }
    Command* PetKI_GetActive() const { return m_Active.get(); }
    uint32_t PetKI_GetFlags() const { return m_Flags; }

private:
    EVS_HandlerTemplate<EMB_PetKI> m_SimuHandler;
    uint32_t m_Flags = 0;
    Meta m_Meta;
    std::unique_ptr<Command> m_Pending;
    std::unique_ptr<Command> m_Active;
};

// The name looked up for a step: "idle" and "walk" get "_" and the mood.
EMB_Embed::Text EMB_PetKI_MakeAnimationKey(const EMB_Embed::Text& name, const EMB_Embed::Text& mood);
// The visual's follow behaviour (made when missing); null when another class answers.
SGS_UserFollow* EMB_PetKI_GetFollowBehavior(SGS_Visual* visual);
