/*
 * Turns input and fades into channel states and announces each change to the member's hook, its
 * own event and the scene's event. Entering or leaving a channel updates its slot first and
 * announces afterwards, so listeners see the new state. Showing and hiding run on a fade object
 * made on demand: a request starts it, the scene's simulation tick advances it, and its
 * StateChanged event sets the display channel and the visibility. A settled fade is dropped after
 * a while, and the next one starts from the channel state left behind. The capturing member, the
 * exclusive input member and the navigation mode are shared by the whole process.
 */
#include "scene/sgs_member.h"

#include "base/mos_static.h"
#include "base/mos_terminate.h"
#include "platform/os_input_message.h"
#include "scene/sgs_scene.h"

#include <cstring>
#include <iterator>

RTTI_DEFINE_CLASS(SGS_Member, "SGS_Member", DAB_Node)
RTTI_DEFINE_CLASS(SGS_Logic, "SGS_Logic", SGS_Member)

namespace
{
// Seconds that a settled fade keeps its interpolator.
constexpr float kSgsMemberFadeKeep = 5.0f;

int32_t& SgsMemberNavigationMode()
{
    static int32_t mode = 2;
    return mode;
}

// Accepts 0 to 16. CH_QUEUED_INPUT (17) is refused here, as it has no slot; only
// Member_IsInputCaptured understands it.
bool SgsMemberIsChannel(int32_t channel)
{
    return channel >= 0 && channel < SGS_Member::CHANNEL_COUNT;
}
} // namespace

SGS_Member::SGS_Member() : m_Color0{1.0f, 1.0f, 1.0f, 1.0f}, m_Color1{0.0f, 0.0f, 0.0f, 0.0f}
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    for (ChannelSlot& slot : m_Channels) slot = {0, 0.0f};
    // A new member counts as hidden from the start, without an announcement.
    m_Channels[CH_HIDDEN].state = ST_ENTERED;
}

SGS_Member::~SGS_Member()
{
    Member_ReleaseShowHide();
    delete m_Input;
    m_Input = nullptr;
    GetStaticClass()->Class_DecreaseInstanceCount();
}

RTTI_Reference<SGS_Member>& SGS_Member::GetStaticCapturingMember()
{
    static MOS_Static::Node<RTTI_Reference<SGS_Member>, 1> node;
    return *node.Node_GetInstance();
}

RTTI_Reference<SGS_Member>& SGS_Member::GetExclusiveInputMember()
{
    static MOS_Static::Node<RTTI_Reference<SGS_Member>, 1> node;
    return *node.Node_GetInstance();
}

int32_t SGS_Member::Member_GetUserNavigationMode()
{
    return SgsMemberNavigationMode();
}

void SGS_Member::Member_SetUserNavigationMode(int32_t mode)
{
    SgsMemberNavigationMode() = mode;
}

float SGS_Member::Member_GetSceneTime() const
{
    return m_Scene ? m_Scene->Scene_GetTime() : 0.0f;
}

int32_t SGS_Member::Member_AssignToHolder(SGS_MemberHolder& holder)
{
    if (holder.m_Member.Get() != this) holder.m_Member.Reference_Assign(this);
    return 0;
}

// Needs the scene to be set first; without it the flags and the slot change but the member joins
// no list. The flags are added to those already there, and 0x15BF lacks MF_FOCUSABLE (0x40), so a
// member that takes the focus needs that bit as well.
void SGS_Member::Member_StartSimulation()
{
    m_MemberFlags |= MF_SIMULATION_DEFAULT;
    m_Channels[CH_HIDDEN] = {ST_ENTERED, Member_GetSceneTime()};
    if (m_Scene) m_Scene->Scene_SetSimulated(this, 1);
}

REN_Scene* SGS_Member::Member_GetRenderScene() const
{
    return m_Scene ? m_Scene->Scene_GetRenderScene() : nullptr;
}

void SGS_Member::Member_SetColor(const PIG_Color::RGBA_F32& color, int32_t index)
{
    if (index != 0 && index != 1) return;
    PIG_Color::RGBA_F32& stored = index ? m_Color1 : m_Color0;
    // Compares bits, not values: 0.0 against -0.0 is a change, while a NaN with the same bits is
    // not.
    if (std::memcmp(&stored, &color, sizeof stored) == 0) return;
    stored = color;
    const MEMBER_COLOR which = index ? MC_COLOR1 : MC_COLOR0;
    Member_OnColorChanged(which);
    MemberColorChanged.Event_Fire(which);
}

void SGS_Member::Member_SetVisibility(float value)
{
    // Written as a negated "not equal" so that a NaN passes. The initial -1 makes the first value
    // from 0 to 1 count as a change.
    if (!(value != m_Visibility)) return;
    m_Visibility = value;
    Member_OnColorChanged(MC_VISIBILITY);
    MemberColorChanged.Event_Fire(MC_VISIBILITY);
}

int32_t SGS_Member::Member_StateCanBeEntered(int32_t channel) const
{
    if (!SgsMemberIsChannel(channel))
    {
        if (MOS_CheckFlag)
        {
            // Cleared before the report, so that further bad channels just get 0 until the flag is
            // set again.
            MOS_CheckFlag = 0;
            MOS_Terminate("SGS_Member::Member_StateCanBeEntered()", "illegal state!");
        }
        return 0;
    }
    if (channel == CH_HIT) return Member_IsHittable();
    if (channel == CH_TOUCHED) return Member_IsTouchable();
    if (channel == CH_HOVERED) return Member_IsHoverable();
    // Each test relies on the ones before it: channel 7 is not below 6 but is below 9, so it asks
    // for selectable. The order must follow the channel numbers. The display channels 13 to 16
    // reach the end and may be entered.
    if (channel < CH_SELECTED) return Member_IsPickable();
    if (channel < CH_DRAGGED) return Member_IsSelectable();
    if (channel < CH_FOCUSED) return Member_IsDraggable();
    if (channel == CH_FOCUSED) return Member_IsFocusable();
    return 1;
}

// A fresh entry needs permission and stamps the time; entering again only marks a repeat, keeps
// the first time and does not ask again. A number outside the channels takes the refusal path of
// Member_StateCanBeEntered and gives 0.
int32_t SGS_Member::Member_EnterState(int32_t channel)
{
    if (!SgsMemberIsChannel(channel)) return Member_StateCanBeEntered(channel);
    ChannelSlot& slot = m_Channels[channel];
    if (slot.state == ST_NONE || slot.state == ST_LEFT)
    {
        if (channel <= CH_FOCUSED && !Member_StateCanBeEntered(channel)) return 0;
        slot = {ST_ENTERED, Member_GetSceneTime()};
    }
    else
        slot.state = ST_REPEATED;
    Member_AnnounceState(channel, STATE_TRANSITION(slot.state));
    return 1;
}

int32_t SGS_Member::Member_LeaveState(int32_t channel)
{
    if (!SgsMemberIsChannel(channel)) return Member_StateCanBeEntered(channel);
    ChannelSlot& slot = m_Channels[channel];
    if (slot.state == ST_NONE) return 1;
    // Leaving takes two calls: the first gives ST_LEFT, the second ST_NONE, both announced. A
    // third call changes nothing and still returns 1.
    slot.state = slot.state == ST_LEFT ? ST_NONE : ST_LEFT;
    Member_AnnounceState(channel, STATE_TRANSITION(slot.state));
    return 1;
}

int32_t SGS_Member::Member_IsInputCaptured(int32_t channel) const
{
    SGS_Member* capturing = GetStaticCapturingMember().Get();
    // The capturing member is never blocked by its own capture.
    if (!capturing || capturing == this) return 0;
    return (channel >= CH_PICKED && channel < CH_FOCUSED) || channel == CH_QUEUED_INPUT ? 1 : 0;
}

void SGS_Member::Member_AnnounceState(int32_t channel, STATE_TRANSITION state)
{
    SGS_Scene* scene = m_Scene;
    SGS_Member* self = this;
    // The member's handler, then its own event, then the scene's (with the member first).
    const auto announce = [&]<class Own, class Shared, class... Args>(void (SGS_Member::*handler)(Args...),
                                                                      Own& own, Shared SGS_Scene::*shared,
                                                                      Args... args)
    {
        (this->*handler)(args...);
        // An override of the hook must leave the member alive, because its own event fires next.
        own.Event_Fire(args...);
        if (scene) (scene->*shared).Event_Fire(self, args...);
    };
    switch (channel)
    {
    case CH_HIT:
        announce(&SGS_Member::Member_OnHit, MemberHit, &SGS_Scene::MemberHit, state);
        return;
    case CH_TOUCHED:
        announce(&SGS_Member::Member_OnTouched, MemberTouched, &SGS_Scene::MemberTouched, state);
        return;
    case CH_HOVERED:
        announce(&SGS_Member::Member_OnHovered, MemberHovered, &SGS_Scene::MemberHovered, state);
        return;
    case CH_FOCUSED:
        announce(&SGS_Member::Member_OnFocused, MemberFocused, &SGS_Scene::MemberFocused, state);
        // Set after the focus events, so their handlers still read the old mode. Losing the focus
        // leaves the mode as it is.
        if (state == ST_ENTERED || state == ST_REPEATED)
            Member_SetUserNavigationMode(Member_IsNavigationMember() ? 0 : 2);
        return;
    default:
        break;
    }
    if (channel >= CH_PICKED && channel < CH_FOCUSED)
    {
        // Each group of three starts at a multiple of 3 from CH_PICKED: channel 10 gives 7 % 3 =
        // 1, the drag of button 1.
        const auto button = SGS_ScenePick::BUTTON_TYPE((channel - CH_PICKED) % 3);
        if (channel < CH_SELECTED)
            announce(&SGS_Member::Member_OnPicked, MemberPicked, &SGS_Scene::MemberPicked, state, button);
        else if (channel < CH_DRAGGED)
            announce(&SGS_Member::Member_OnSelected, MemberSelected, &SGS_Scene::MemberSelected, state,
                     button);
        else
            announce(&SGS_Member::Member_OnDragged, MemberDragged, &SGS_Scene::MemberDragged, state, button);
        return;
    }
    // The display events carry no transition, so only the entry is announced.
    if (state != ST_ENTERED) return;
    switch (channel)
    {
    case CH_SHOWING:
        announce(&SGS_Member::Member_OnShowing, MemberShowing, &SGS_Scene::MemberShowing);
        break;
    case CH_SHOWN:
        announce(&SGS_Member::Member_OnShown, MemberShown, &SGS_Scene::MemberShown);
        break;
    case CH_HIDING:
        announce(&SGS_Member::Member_OnHiding, MemberHiding, &SGS_Scene::MemberHiding);
        break;
    case CH_HIDDEN:
        // The capture is given up before the hook and events run, so they can already set a new
        // one.
        if (GetStaticCapturingMember().Get() == this) GetStaticCapturingMember().Reference_Assign(nullptr);
        announce(&SGS_Member::Member_OnHidden, MemberHidden, &SGS_Scene::MemberHidden);
        break;
    default:
        break;
    }
}

INT_ShowHide* SGS_Member::Member_GetShowHide()
{
    // The caller may change the fade: the tick looks at it again.
    m_TickHandler.Handler_Wake();
    if (m_ShowHide) return m_ShowHide;
    const uint32_t shown = m_Channels[CH_SHOWN].state;
    // Starts from the display channel, so a fade made again after a release continues from shown
    // or hidden as the member was.
    m_ShowHide = new INT_ShowHide(shown == ST_ENTERED || shown == ST_REPEATED);
    m_ShowHideExpiry = FLT_MAX;
    EVS_Connect(m_ShowHide->StateChanged, m_ShowHide, this, m_StateHandler,
                &SGS_Member::OnStateChangedImplementation);
    // The tick is connected only here, and later calls return early above, so the scene must be
    // set before the first fade.
    if (m_Scene)
        EVS_Connect(m_Scene->SceneCallsPerSimulation, m_Scene, this, m_TickHandler,
                    &SGS_Member::OnSceneCallsPerSimulationImplementation);
    return m_ShowHide;
}

// Disconnects before the delete, since the state handler is attached to an event inside the fade.
// Channels and visibility belong to the member and stay.
void SGS_Member::Member_ReleaseShowHide()
{
    m_TickHandler.Handler_DisconnectAll();
    m_StateHandler.Handler_DisconnectAll();
    delete m_ShowHide;
    m_ShowHide = nullptr;
}

int32_t SGS_Member::Member_Show(float duration, float delay)
{
    return Member_Fade(1, duration, delay);
}

int32_t SGS_Member::Member_Hide(float duration, float delay)
{
    return Member_Fade(0, duration, delay);
}

int32_t SGS_Member::Member_Fade(int show, float duration, float delay)
{
    // A request already pending changes nothing: a sleeping tick stays asleep.
    INT_ShowHide* fade = m_ShowHide ? m_ShowHide : Member_GetShowHide();
    const bool requested =
        show ? fade->ShowHide_RequestShow(duration, delay) : fade->ShowHide_RequestHide(duration, delay);
    if (!requested) return 0;
    m_TickHandler.Handler_Wake();
    // Applies the request at once instead of waiting for the next tick.
    const float value = fade->ShowHide_Update(Member_GetSceneTime());
    Member_SetVisibility(value);
    return 1;
}

void SGS_Member::OnSceneCallsPerSimulationImplementation(const EVS_RecordT<>&)
{
    if (!m_ShowHide)
    {
        m_TickHandler.Handler_DisconnectAll();
        return;
    }
    const float time = Member_GetSceneTime();
    m_ShowHide->ShowHide_Update(time);
    // The pointer is tested again because handlers run during the update could have released the
    // fade.
    if (!m_ShowHide || m_ShowHide->ShowHide_GetPending().phase != 3 ||
        m_ShowHide->ShowHide_GetActive().phase != 3)
        return;
    // A state change at time 100 sets the expiry to 105: ticks before that sleep until 105, and
    // the first one from there on releases the fade.
    if (time >= m_ShowHideExpiry)
        Member_ReleaseShowHide();
    else if (m_Scene)
        // Nothing to do until the keep runs out, unless the fade or its expiry changes first.
        m_TickHandler.Handler_SleepUntil(&m_Scene->Scene_GetClock(0).scaled, m_ShowHideExpiry);
}

void SGS_Member::OnStateChangedImplementation(
    const EVS_RecordT<INT_ShowHide::SHOWHIDE_STATE, INT_ShowHide::SHOWHIDE_STATE, float>& record)
{
    const float time = Member_GetSceneTime();
    // Relies on the four display channels being consecutive, 13 to 16. Clearing them all leaves
    // exactly one entered; the old one gets no leave announcement.
    for (int32_t channel = CH_HIDDEN; channel <= CH_HIDING; ++channel) m_Channels[channel].state = ST_NONE;
    m_ShowHideExpiry = time + kSgsMemberFadeKeep;
    // The expiry has just moved, and a sleeping tick would still wait for the old one.
    m_TickHandler.Handler_Wake();
    // The channel of each state SHOWING, SHOWN, HIDING, HIDDEN; any other state counts as hidden.
    static constexpr int32_t kChannels[] = {CH_SHOWING, CH_SHOWN, CH_HIDING, CH_HIDDEN};
    // As unsigned, a negative state becomes a huge number, so the single size test below covers
    // both ends.
    const uint32_t state = uint32_t(record.Arg<1>());
    const int32_t channel = state < std::size(kChannels) ? kChannels[state] : int32_t(CH_HIDDEN);
    m_Channels[channel] = {ST_ENTERED, time};
    Member_AnnounceState(channel, ST_ENTERED);
    // Comes after the announcement, so the display handlers still see the previous visibility.
    Member_SetVisibility(record.Arg<2>());
}

// The queue object is made with the first message. Messages pile up until
// Member_ClearInputMessages, and m_Count has to follow the array's count on every change.
void SGS_Member::Member_QueueInputMessage(const OS_InputMessage& message)
{
    if (!m_Input) m_Input = new InputMessages();
    m_Input->m_Messages.Array_Append(message);
    m_Input->m_Count = m_Input->m_Messages.Array_GetCount();
}

void SGS_Member::Member_ClearInputMessages()
{
    // Empties the queue but keeps the object for the next message; the destructor deletes it.
    if (!m_Input) return;
    m_Input->m_Messages.Resize(0, 0);
    m_Input->m_Count = 0;
}

SGS_Logic::SGS_Logic()
{
    // Counted here for SGS_Logic and already in the base constructor for SGS_Member, so one logic
    // member appears in both counts.
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_Logic::~SGS_Logic()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}
