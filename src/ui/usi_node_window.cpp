/*
 * Runs a window through hidden, showing, shown and hiding. Show and Hide only begin a transition:
 * they set the state and send visitors through the subtree to start animations and to reach nested
 * windows. Update then polls until no animation plays the transition any more, and completes the
 * change. Each of the four steps is announced by a notification and an event. Rendering, picking
 * and resource loading all depend on the current state.
 */
#include "ui/usi_node_window.h"

#include "render/scene/ren_frame_pacer.h"

#include "files/rti_archive.h"
#include "platform/os_time.h"
#include "ui/usi_device.h"
#include "ui/usi_node_animation.h"
#include "ui/usi_node_control.h"
#include "ui/usi_node_state_animator.h"

#include <typeinfo>

RTTI_DEFINE_CLASS(USI_Node_Window, "USI_Node_Window", USI_Node_Group)
RTI_DEFINE_CLASS(USI_Node_Window, "USI_Node_Window", "USI_Node_Group")

// ---- the state-animation visitor ----

USI_VisitorStartAnimation::USI_VisitorStartAnimation(const USI_Node::StateEntry& entry,
                                                     int32_t stopAtBarriers)
    : stopAtBarriers(stopAtBarriers), entry(entry)
{
}

USI_VisitorStartAnimation::USI_VisitorStartAnimation(const MOS_StringTemp& stateLeft,
                                                     const MOS_StringTemp& stateEntered,
                                                     int32_t stopAtBarriers)
    : stopAtBarriers(stopAtBarriers)
{
    entry.stateLeft = stateLeft;
    entry.stateEntered = stateEntered;
}

// Returning 0 keeps the walk out of nested controls, whose animations follow their own states. The
// node the walk starts at is let through, so that the visitor can be started on a control itself.
int32_t USI_VisitorStartAnimation::VisitNode(USI_Node* node)
{
    if (atStart)
    {
        atStart = 0;
        return 1;
    }
    return USI_Node_Control::DynamicCast(node) ? 0 : 1;
}

int32_t USI_VisitorStartAnimation::VisitAnimation(USI_Node_Animation* node)
{
    node->StartSequence(entry);
    return 1;
}

// "Normal" stands for whatever state the animator is in. With an animator in a state named "Open",
// an entry from "BeforeAppear" to "Normal" becomes "BeforeAppear" to "Open". The change stays in
// the visitor, so it holds for the animations visited afterwards.
int32_t USI_VisitorStartAnimation::VisitStateAnimator(USI_Node_StateAnimator* node)
{
    const MOS_StringT<24, 1> current = node->GetStateName(node->GetState());
    if (USI_IsEqual(entry.stateLeft, u"Normal")) entry.stateLeft = current;
    if (USI_IsEqual(entry.stateEntered, u"Normal")) entry.stateEntered = current;
    return 1;
}

// Uses the same name as the state left and the state entered, which asks for the sequence of
// resting in that state instead of a transition.
void USI_VisitorStartAnimation::EnterState(USI_Node* node, const MOS_StringTemp& state,
                                           int32_t stopAtBarriers)
{
    if (!node) return;
    USI_VisitorStartAnimation visitor(state, state, stopAtBarriers);
    node->VisitSubtree(visitor, 0);
}

// ---- the window's walks ----

namespace
{
int32_t IsSequence(const USI_Node_Animation* node, const char16_t* start, const char16_t* end)
{
    const USI_Node_Animation::Sequence* s = node->CurrentSequence;
    return s && USI_IsEqual(s->StateStart, start) && USI_IsEqual(s->StateEnd, end) ? 1 : 0;
}

// Starts the appear animations of a window's own part. The target is "Normal" until a state
// animator is met, and that animator's current state for what is visited after it.
class ShowSubObjectsVisitor : public USI_Visitor
{
public:
    explicit ShowSubObjectsVisitor(int32_t wasHidden) : wasHidden(wasHidden) {}
    int32_t VisitAnimation(USI_Node_Animation* node) override
    {
        // Only a window coming from hidden is put at the start of the sequence; one caught while
        // hiding is still visible.
        if (wasHidden) node->ShowSequenceStart(u"BeforeAppear", target);
        node->StartSequence(u"BeforeAppear", target);
        return 1;
    }
    int32_t VisitWindow(USI_Node_Window* node) override
    {
        // A nested window starts its own animations through its own Show, so the walk does not
        // enter it.
        if (node->InitiallyVisible) node->Show(0);
        return 0;
    }
    int32_t VisitControl(USI_Node_Control* node) override
    {
        if (node->IsEnabled()) return 1;
        // A disabled control gets its appear animation and then its "Disabled" state. Both walks
        // cover its subtree, hence the 0 that keeps this visitor from going through it again.
        USI_VisitorStartAnimation appear(u"BeforeAppear", target, 0);
        node->VisitSubtree(appear, 0);
        USI_VisitorStartAnimation::EnterState(node, u"Disabled", 0);
        return 0;
    }
    int32_t VisitStateAnimator(USI_Node_StateAnimator* node) override
    {
        target = node->GetStateName(node->GetState());
        return 1;
    }
    int32_t PassBarrier() override { return 1; }

    int32_t wasHidden;
    MOS_StringT<24, 1> target{u"Normal"};
};

// Calls the operation on every node of the window's own part (nested windows are not entered).
template <void (USI_Node::*Call)(), int32_t Pass> class NodeCallVisitor : public USI_Visitor
{
public:
    int32_t VisitNode(USI_Node* node) override
    {
        (node->*Call)();
        return 1;
    }
    int32_t VisitWindow(USI_Node_Window*) override { return 0; }
    // Whether the walk goes past barriers: the calls for showing and for unloading do, the one for
    // hiding does not.
    int32_t PassBarrier() override { return Pass; }
};
using ShowEventVisitor = NodeCallVisitor<&USI_Node::OnWindowShown, 1>;
using HideEventSenderVisitor = NodeCallVisitor<&USI_Node::OnWindowHidden, 0>;
using DataUnloaderVisitor = NodeCallVisitor<&USI_Node::ReleaseResources, 1>;

// Nested windows are hidden one level at a time: each one's Hide passes the request on to those
// inside it.
class HideSubObjectsVisitor : public USI_Visitor
{
public:
    int32_t VisitWindow(USI_Node_Window* node) override
    {
        node->Hide();
        return 0;
    }
};

class StartHideAnimationVisitor : public USI_Visitor
{
public:
    int32_t VisitAnimation(USI_Node_Animation* node) override
    {
        node->StartSequence(u"Normal", u"AfterDisappear");
        return 1;
    }
    int32_t VisitWindow(USI_Node_Window*) override { return 0; }
};

// done: no animation of the window's own part plays the transition from start to end any more;
// nestedDone: every nested window is hidden.
class TransitionEndCheckerVisitor : public USI_Visitor
{
public:
    TransitionEndCheckerVisitor(const char16_t* start, const char16_t* end) : start(start), end(end) {}
    int32_t VisitAnimation(USI_Node_Animation* node) override
    {
        // One animation still in the transition is enough to keep the window waiting.
        if (!IsSequence(node, start, end)) return 1;
        done = 0;
        return 0;
    }
    int32_t VisitWindow(USI_Node_Window* node) override
    {
        if (node->state != USI_Node_Window::STATE_HIDDEN) nestedDone = 0;
        return 0;
    }

    // Only the pointers are kept, so the names must outlive the visitor; string literals do.
    const char16_t* start;
    const char16_t* end;
    int32_t done = 1;
    int32_t nestedDone = 1;
};

} // namespace

// ---- the window ----

template <class F> void USI_Node_Window::WithClockPaused(F&& work)
{
    // Stops the application clock during loading or unloading, so that the time spent does not
    // count for whatever runs by it. Without a clock the work is simply done.
    OS_Time* clock = OS_ApplicationTime.load();
    if (clock) clock->Time_Pause();
    work();
    if (clock) clock->Time_Resume();
}

void USI_Node_Window::SendNotification(const char16_t* name)
{
    if (USI_Handler* handler = GetHandler()) handler->SendNotificationEvent(name, this);
}

// Also reverses a window that is hiding. Refused while the enclosing window is hidden or hiding;
// calling it on a window already showing or shown changes nothing, not even exclusiveInput.
void USI_Node_Window::Show(int32_t exclusive)
{
    if (state == STATE_SHOWN || state == STATE_SHOWING) return;
    if (const USI_Node_Window* outer = GetWindow())
        if (outer->state == STATE_HIDDEN || outer->state == STATE_HIDING) return;
    exclusiveInput = exclusive;
    // Read before the state is overwritten, as the visitor below needs to know where the window
    // came from.
    const int32_t wasHidden = state == STATE_HIDDEN ? 1 : 0;
    // Must come before the steps below: CreateResources skips a deferred window that is still
    // hidden, and nested windows refuse to show inside a hidden one.
    state = STATE_SHOWING;
    if (m_Parent) m_Parent->UpdateNeedChanged();
    if (DeferredLoading) WithClockPaused([this] { CreateResources(1); });
    if (USI_Handler* handler = GetHandler()) handler->OnWindowShow(this);
    ShowSubObjectsVisitor show(wasHidden);
    VisitSubtree(show, 1);
    // Runs after the resources are created, so nodes find them in OnWindowShown; a video node
    // decodes its first frame there.
    ShowEventVisitor shown;
    VisitSubtree(shown, 1);
    SendNotification(u"WindowShowing");
    WindowShowing.Event_Fire();
}

// Works from showing as well as from shown. Nothing is released here: the window stays drawn while
// its animations run, and Update does the rest.
void USI_Node_Window::Hide()
{
    if (state == STATE_HIDDEN || state == STATE_HIDING) return;
    state = STATE_HIDING;
    if (m_Parent) m_Parent->UpdateNeedChanged();
    HideSubObjectsVisitor nested;
    VisitSubtree(nested, 1);
    if (USI_Handler* handler = GetHandler()) handler->OnWindowHide(this);
    StartHideAnimationVisitor start;
    VisitSubtree(start, 1);
    SendNotification(u"WindowHiding");
    WindowHiding.Event_Fire();
}

void USI_Node_Window::Update()
{
    UpdateChildren();
    // Shown or hidden, the window has nothing to do but cache its handler.
    if (state != STATE_SHOWING && state != STATE_HIDING)
    {
        if (!HasCachedHandler()) GetHandler();
        return;
    }
    // Without a handler the transition stays pending and is tried again in the next update.
    if (!GetHandler()) return;
    if (state == STATE_SHOWING)
    {
        TransitionEndCheckerVisitor checker(u"BeforeAppear", u"Normal");
        VisitSubtree(checker, 1);
        // Nested windows are not waited for here, unlike when hiding. A window without a matching
        // animation is shown in the first update that gets this far.
        if (!checker.done) return;
        state = STATE_SHOWN;
        if (m_Parent) m_Parent->UpdateNeedChanged();
        SendNotification(u"WindowShown");
        WindowShown.Event_Fire();
    }
    else if (state == STATE_HIDING)
    {
        TransitionEndCheckerVisitor checker(u"Normal", u"AfterDisappear");
        VisitSubtree(checker, 1);
        // A nested window may take longer to disappear than its parent. Turning hidden too early
        // would cut it off, because a hidden window no longer renders its children.
        if (!checker.done || !checker.nestedDone) return;
        state = STATE_HIDDEN;
        if (m_Parent) m_Parent->UpdateNeedChanged();
        HideEventSenderVisitor hidden;
        VisitSubtree(hidden, 1);
        // Comes after the OnWindowHidden walk, so nodes still have their resources during that
        // call. The next Show creates them again.
        if (DeferredLoading)
            WithClockPaused(
                [this]
                {
                    ReleaseResources();
                    DataUnloaderVisitor unload;
                    VisitSubtree(unload, 1);
                });
        SendNotification(u"WindowHidden");
        WindowHidden.Event_Fire();
    }
}

void USI_Node_Window::Render()
{
    if (state == STATE_HIDDEN) return;
    // The batch is opened and closed on the same renderer pointer, so the two calls stay paired.
    // Without a renderer the group is still rendered, just unbatched.
    USI_Renderer* renderer = BatchDraws ? USI_Device::GetCurrentRenderer() : nullptr;
    if (renderer) renderer->BeginBatch();
    USI_Node_Group::Render();
    if (renderer) renderer->EndBatch();
}

int32_t USI_Node_Window::ComputeBoundingBox(const MAT_CoordinateSystem& transform, GEO_Box& box)
{
    if (state == STATE_HIDDEN || IsInvisible()) return 0;
    return USI_Node_Group::ComputeBoundingBox(transform, box);
}

// The observer is asked first, and its 0 ends the handling. Exclusive input then stops here with 1
// instead of going to the base node.
int32_t USI_Node_Window::ProcessInputEvent(USI_InputEvent& event)
{
    if (USI_Observer* o = observer.Get(); o && !o->ProcessInputEvent(event)) return 0;
    if (exclusiveInput) return 1;
    return USI_Node::ProcessInputEvent(event);
}

// As for input, the observer can end the handling, but exclusiveInput does not hold notifications
// back.
int32_t USI_Node_Window::ProcessNotificationEvent(USI_NotificationEvent& event)
{
    if (USI_Observer* o = observer.Get(); o && !o->ProcessNotificationEvent(event)) return 0;
    return USI_Node::ProcessNotificationEvent(event);
}

USI_Fields<USI_Node_Window> USI_Node_Window::Fields()
{
    static constexpr USI_Field<USI_Node_Window> fields[] = {
        {u"InitiallyVisible", &USI_Node_Window::InitiallyVisible, USI_FieldKind::BOOL},
        {u"DeferredLoading", &USI_Node_Window::DeferredLoading, USI_FieldKind::BOOL},
    };
    return fields;
}

void USI_Node_Window::CreateResources(int32_t flag)
{
    // A deferred window waits for Show, which sets the state to showing before it calls this
    // again.
    if (DeferredLoading && state == STATE_HIDDEN) return;
    USI_Node_Group::CreateResources(flag);
}

int32_t USI_Node_Window::Validate(int32_t flag)
{
    return USI_Node_Group::Validate(flag) ? 1 : 0;
}

USI_Node* USI_Node_Window::Clone()
{
    return USI_CloneNode<FieldsBase>(this, [this](USI_Node_Window* window)
    {
        // Copies the state without going through Show, so a clone of a shown window is shown at
        // once, with no animation or event. The observer is the same object, not a copy.
        window->state = state;
        window->exclusiveInput = exclusiveInput;
        window->observer = observer.Get();
    });
}

// These names must match the ones Show and Hide start and Update waits for.
void USI_Node_Window::CollectStates(StateList& list)
{
    USI_Node_Group::CollectStates(list);
    AddStateEntry(list, u"Normal", u"Normal");
    AddStateEntry(list, u"BeforeAppear", u"Normal");
    AddStateEntry(list, u"Normal", u"AfterDisappear");
}

USI_Node* USI_Node_Window::PickNode(const MAT_Vector3& point, uint32_t flags)
{
    // During a transition nothing in the window can be hit, although it is already or still drawn.
    return state == STATE_SHOWN ? USI_Node_Group::PickNode(point, flags) : nullptr;
}

int32_t USI_Node_Window::Accept(USI_Visitor& visitor)
{
    return visitor.VisitWindow(this) && USI_Node_Group::Accept(visitor) ? 1 : 0;
}

// Draws the window without its lifted part, draws only that part, or, in the remaining mode, draws
// nothing and collects quads. Returns without effect when there is no handler or no renderer.
void USI_Node_Window::MenuWindow_Render(int32_t changeCount, int32_t flag, MODE mode,
                                        std::vector<REN_WindowQuad>* quads)
{
    USI_Handler* handler = GetHandler();
    if (!handler) return;
    USI_Renderer* renderer = USI_Device::GetCurrentRenderer();
    if (!renderer) return;
    USI_Node* lifted = Lifted.Get();
    // Handled before m_LeftOut is set, which would otherwise exclude the very part to be drawn.
    if (mode == MODE_DRAW_LIFTED)
    {
        if (lifted) renderer->RenderSubtree(handler, lifted, changeCount, flag, 1, nullptr);
        return;
    }
    renderer->m_LeftOut = lifted;
    if (mode == MODE_DRAW)
    {
        handler->Render(changeCount, flag, 1, nullptr);
        renderer->m_LeftOut = nullptr;
        return;
    }
    USI_Renderer::RecordList& records = renderer->m_ScratchRecords;
    handler->Render(changeCount, flag, 0, &records);
    // The renderer outlives this call, so the exclusion has to be reset on each path; the lifted
    // part could not be collected next if it stayed set.
    renderer->m_LeftOut = nullptr;
    USI_Renderer::RecordList& liftedRecords = renderer->m_LiftedRecords;
    liftedRecords.clear();
    if (lifted) renderer->RenderSubtree(handler, lifted, changeCount, flag, 0, &liftedRecords);
    if (!quads) return;
    const auto add = [quads](const USI_Renderer::RecordList& list, uint32_t extra)
    {
        for (const USI_Node::RenderRecord& record : list)
        {
            REN_WindowQuad quad;
            quad.m_Flags = record.flags | extra;
            for (int32_t i = 0; i < 4; ++i) quad.m_Corners[i] = {record.corners[i].x, record.corners[i].y};
            quads->push_back(quad);
        }
    };
    // The lifted quads come last and carry a flag, so the receiver can tell them from the rest.
    add(records, 0);
    add(liftedRecords, REN_WindowQuad::FLAG_LIFTED);
}

void USI_Node_Window::MenuWindow_AddSignature(int32_t changeCount, int32_t flag, REN_Signature& signature)
{
    USI_Handler* handler = GetHandler();
    USI_Renderer* renderer = USI_Device::GetCurrentRenderer();
    if (!handler || !renderer) return;
    USI_Renderer::RecordList& records = renderer->m_ScratchRecords;
    // Collects records without drawing. m_LeftOut is not set here, so the lifted part is included
    // with the rest.
    handler->Render(changeCount, flag, 0, &records);
    // Lifting a part changes what is drawn above what, not the records.
    signature.Signature_Add(uint32_t(Lifted.Get() != nullptr));
    // The count goes in ahead of the records, so lists of different length already differ at this
    // value.
    signature.Signature_Add(records.size());
    for (const USI_Node::RenderRecord& record : records)
    {
        signature.Signature_Add(record.corners);
        signature.Signature_Add(record.colour);
    }
}

MAT_Vector4 USI_Node_Window::MenuWindow_GetColor() const
{
    return {m_Color.r, m_Color.g, m_Color.b, m_Color.a};
}

void USI_Node_Window::MenuWindow_SetColor(const MAT_Vector4& colour)
{
    m_Color = {colour.x, colour.y, colour.z, colour.w};
}
