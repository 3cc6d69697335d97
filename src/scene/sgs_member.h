// The base of everything that lives in a scene: interaction and display flags, one state slot per
// input channel with its member and scene events, a show/hide fade, two colours and a visibility
// factor, and the per-tick simulate call. SGS_Logic is the member with logic only. Main thread only.
#pragma once

#include "base/con_array.h"
#include "base/mat_vector.h"
#include "data/dab_node.h"
#include "picture/pig_bitmap.h"
#include "runtime/evs_event.h"
#include "runtime/int_show_hide.h"
#include "scene/sgs_scene_pick.h"

#include <cfloat>
#include <cstdint>

class OS_InputMessage;
class REN_Scene;
class SGA_Asset;
class SGS_Member;
class SGS_Scene;

namespace EVS_Tag
{
struct MemberHit;
struct MemberTouched;
struct MemberHovered;
struct MemberPicked;
struct MemberSelected;
struct MemberDragged;
struct MemberFocused;
struct MemberColorChanged;
struct MemberShowing;
struct MemberHiding;
struct MemberShown;
struct MemberHidden;
} // namespace EVS_Tag

// Something that points at one member; members put themselves into it.
struct SGS_MemberHolder
{
    RTTI_Reference<SGS_Member> m_Member;
};

class SGS_Member : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGS_Member)

public:
    enum STATE_TRANSITION : int32_t
    {
        ST_NONE = 0,
        ST_ENTERED = 1,
        ST_REPEATED = 2,
        ST_LEFT = 3,
    };
    enum MEMBER_COLOR : int32_t
    {
        MC_COLOR0 = 0,
        MC_COLOR1 = 2,
        MC_VISIBILITY = 4,
    };
    // What a drag label carries, by number: 1 a link text, 2 a room, 3, 5 and 9 an owned item,
    // 4, 6, 8, 10 and 11 a shop template, 7 an owned animation (the floor reads 1 as a buddy).
    enum PULL_TYPE : int32_t
    {
        PULL_NONE = 0,
        PULL_ROOM_ITEM = 3,
        PULL_OUTFIT = 5,
        PULL_ANIMATION = 7,
        PULL_SMILEY = 9,
    };
    // Input channels; picked, selected and dragged are the first of three (buttons 0, 1, 2).
    enum : int32_t
    {
        CH_HIT = 0,
        CH_TOUCHED = 1,
        CH_HOVERED = 2,
        CH_PICKED = 3,
        CH_SELECTED = 6,
        CH_DRAGGED = 9,
        CH_FOCUSED = 12,
        CH_HIDDEN = 13,
        CH_SHOWING = 14,
        CH_SHOWN = 15,
        CH_HIDING = 16,
        CHANNEL_COUNT = 17,
        // Not a channel: what scene windows ask the capture about when they queue messages.
        CH_QUEUED_INPUT = 17,
    };
    enum : uint32_t
    {
        MF_HITTABLE = 0x1,
        MF_TOUCHABLE = 0x2,
        MF_HOVERABLE = 0x4,
        MF_PICKABLE = 0x8,
        MF_SELECTABLE = 0x10,
        MF_DRAGGABLE = 0x20,
        MF_FOCUSABLE = 0x40,
        MF_DRAWN = 0x80,
        MF_MARKED = 0x100,
        MF_ALWAYS_SHOWN_WINDOW = 0x200,
        MF_SIMULATED = 0x400,
        MF_BACKGROUND = 0x800,
        MF_EDITABLE = 0x1000,
        MF_NAVIGATION = 0x2000,
        MF_FILTERED = 0x4000,
        MF_SIMULATION_DEFAULT = 0x15BF,
    };
    struct ChannelSlot
    {
        uint32_t state;
        float time;
    };
    struct InputMessages
    {
        int32_t m_Count = 0;
        CON_Array1D<OS_InputMessage> m_Messages;
    };

    SGS_Member();
    ~SGS_Member() override;

    // Hooks of the channel announcements.
    virtual void Member_OnHit(STATE_TRANSITION) {}
    virtual void Member_OnTouched(STATE_TRANSITION) {}
    virtual void Member_OnHovered(STATE_TRANSITION) {}
    virtual void Member_OnPicked(STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE) {}
    virtual void Member_OnSelected(STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE) {}
    virtual void Member_OnDragged(STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE) {}
    virtual void Member_OnFocused(STATE_TRANSITION) {}
    virtual void Member_OnColorChanged(MEMBER_COLOR) {}
    virtual void Member_OnShowing() {}
    virtual void Member_OnHiding() {}
    virtual void Member_OnShown() {}
    virtual void Member_OnHidden() {}

    // The flag queries; subclasses may answer differently.
    virtual int32_t Member_IsHittable() const { return Bit(MF_HITTABLE); }
    virtual int32_t Member_IsTouchable() const { return Bit(MF_TOUCHABLE); }
    virtual int32_t Member_IsHoverable() const { return Bit(MF_HOVERABLE); }
    virtual int32_t Member_IsPickable() const { return Bit(MF_PICKABLE); }
    virtual int32_t Member_IsSelectable() const { return Bit(MF_SELECTABLE); }
    virtual int32_t Member_IsDraggable() const { return Bit(MF_DRAGGABLE); }
    virtual int32_t Member_IsFocusable() const { return Bit(MF_FOCUSABLE); }
    virtual int32_t Member_IsDrawn() const { return Bit(MF_DRAWN); }
    virtual int32_t Member_IsMarked() const { return Bit(MF_MARKED); }
    virtual int32_t Member_IsAlwaysShownWindow() const { return Bit(MF_ALWAYS_SHOWN_WINDOW); }
    virtual int32_t Member_IsEditable() const { return Bit(MF_EDITABLE); }
    virtual int32_t Member_IsBackground() const { return Bit(MF_BACKGROUND); }
    virtual int32_t Member_IsNavigationMember() const { return Bit(MF_NAVIGATION); }

    // Called on the capturing member instead of another member's entry to channels 3-11.
    virtual void Member_OnCapturedChannel(SGS_Member*, int32_t /*channel*/) {}
    // Answered by subclasses.
    virtual int32_t Member_Reserved0() { return 0; }
    virtual int32_t Member_Reserved1() { return -1; }
    // Points the holder at this member; 0.
    virtual int32_t Member_AssignToHolder(SGS_MemberHolder& holder);
    // Adds the member's assets to the list; 0.
    virtual int32_t Member_CollectAssets(CON_Array1D<SGA_Asset*>&) { return 0; }
    // The cursor over the member: 1.
    virtual int32_t Member_GetCursor(const MAT_Vector2&) { return 1; }
    // The kinds of dropped things the member takes: none.
    virtual int32_t Member_GetDropKinds(const MAT_Vector2&) { return 0; }
    // Fade in or out; 0 when the same fade is already pending.
    virtual int32_t Member_Show(float duration, float delay);
    virtual int32_t Member_Hide(float duration, float delay);
    // Once per simulation tick for members of the Simulate list.
    virtual void Member_Simulate(float, float) {}
    // Asks for the memory the next simulate call reads, a little ahead of it; a hint that changes
    // nothing.
    virtual void Member_PrefetchSimulate() const {}
    // By the render pass for members of the Render list.
    virtual void Member_Render() {}
    virtual int32_t Member_Pick(SGS_ScenePick&) { return 0; }
    virtual int32_t Member_Reserved2() { return 0; }
    // A message offered to the member directly; 1 when it consumed it.
    virtual int32_t Member_ProcessInput(const OS_InputMessage&) { return 0; }

    // Sets the flags 0x15BF, enters the hidden channel silently and joins the Simulate list.
    void Member_StartSimulation();
    REN_Scene* Member_GetRenderScene() const;
    // Index 0 or 1; nothing unless the colour differs bit for bit.
    void Member_SetColor(const PIG_Color::RGBA_F32& color, int32_t index);
    // A NaN on either side counts as a change.
    void Member_SetVisibility(float value);
    int32_t Member_StateCanBeEntered(int32_t channel) const;
    // 1 when entered.
    int32_t Member_EnterState(int32_t channel);
    int32_t Member_LeaveState(int32_t channel);
    int32_t Member_IsInputCaptured(int32_t channel) const;
    // Fires the hook and the events of the channel's new state.
    void Member_AnnounceState(int32_t channel, STATE_TRANSITION state);
    INT_ShowHide* Member_GetShowHide();
    void Member_ReleaseShowHide();
    void Member_QueueInputMessage(const OS_InputMessage& message);
    void Member_ClearInputMessages();
    const InputMessages* Member_GetInputMessages() const { return m_Input; }

    SGS_Scene* Member_GetScene() const { return m_Scene; }
    void Member_SetScene(SGS_Scene* scene)
    {
        m_Scene = scene;
        m_TickHandler.Handler_Wake(); // its clock was the old scene's
    }
    uint32_t Member_GetFlags() const { return m_MemberFlags; }
    void Member_SetFlags(uint32_t flags) { m_MemberFlags = flags; }
    // Marks that room tools read: bit 1 (value 2) an own item with editable slots.
    uint32_t Member_GetMarkerFlags() const { return m_MarkerFlags; }
    void Member_SetMarkerFlags(uint32_t flags) { m_MarkerFlags = flags; }
    const ChannelSlot& Member_GetChannel(int32_t channel) const { return m_Channels[channel]; }
    const PIG_Color::RGBA_F32& Member_GetColor(int32_t index) const { return index ? m_Color1 : m_Color0; }
    float Member_GetVisibility() const { return m_Visibility; }
    float Member_GetShowHideExpiry() const { return m_ShowHideExpiry; }
    const INT_ShowHide* Member_FindShowHide() const { return m_ShowHide; }

    // The member that takes the entries to channels 3-11 of all others (empty when none).
    static RTTI_Reference<SGS_Member>& GetStaticCapturingMember();
    // The member that has the user's input to itself (empty when none); windows that it names keep
    // still for their own toggles and history keys.
    static RTTI_Reference<SGS_Member>& GetExclusiveInputMember();
    // The process-wide user-navigation mode: 0 while a navigation member has the focus, else 2.
    static int32_t Member_GetUserNavigationMode();
    static void Member_SetUserNavigationMode(int32_t mode);

    EVS_Event1<STATE_TRANSITION, SGS_Member, EVS_Tag::MemberHit> MemberHit;
    EVS_Event1<STATE_TRANSITION, SGS_Member, EVS_Tag::MemberTouched> MemberTouched;
    EVS_Event1<STATE_TRANSITION, SGS_Member, EVS_Tag::MemberHovered> MemberHovered;
    EVS_Event2<STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE, SGS_Member, EVS_Tag::MemberPicked> MemberPicked;
    EVS_Event2<STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE, SGS_Member, EVS_Tag::MemberSelected>
        MemberSelected;
    EVS_Event2<STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE, SGS_Member, EVS_Tag::MemberDragged>
        MemberDragged;
    EVS_Event1<STATE_TRANSITION, SGS_Member, EVS_Tag::MemberFocused> MemberFocused;
    EVS_Event1<MEMBER_COLOR, SGS_Member, EVS_Tag::MemberColorChanged> MemberColorChanged;
    EVS_Event0<SGS_Member, EVS_Tag::MemberShowing> MemberShowing;
    EVS_Event0<SGS_Member, EVS_Tag::MemberHiding> MemberHiding;
    EVS_Event0<SGS_Member, EVS_Tag::MemberShown> MemberShown;
    EVS_Event0<SGS_Member, EVS_Tag::MemberHidden> MemberHidden;

    void OnStateChangedImplementation(
        const EVS_RecordT<INT_ShowHide::SHOWHIDE_STATE, INT_ShowHide::SHOWHIDE_STATE, float>& record);
    void OnSceneCallsPerSimulationImplementation(const EVS_RecordT<>& record);

protected:
    int32_t Bit(uint32_t mask) const { return (m_MemberFlags & mask) ? 1 : 0; }
    float Member_GetSceneTime() const;

private:
    int32_t Member_Fade(int show, float duration, float delay);

    EVS_HandlerTemplate<SGS_Member> m_StateHandler;
    EVS_HandlerTemplate<SGS_Member> m_TickHandler;
    InputMessages* m_Input = nullptr;
    INT_ShowHide* m_ShowHide = nullptr;
    float m_ShowHideExpiry = FLT_MAX;
    float m_Visibility = -1.0f;
    PIG_Color::RGBA_F32 m_Color0;
    PIG_Color::RGBA_F32 m_Color1;
    ChannelSlot m_Channels[CHANNEL_COUNT];
    // Last, so that they share a line with what a subclass's tick reads first.
    uint32_t m_MemberFlags = 0;
    uint32_t m_MarkerFlags = 0;
    SGS_Scene* m_Scene = nullptr;
};

// A member with logic only.
class SGS_Logic : public SGS_Member
{
    RTTI_DECLARE_CLASS(SGS_Logic)

public:
    SGS_Logic();
    ~SGS_Logic() override;
};
