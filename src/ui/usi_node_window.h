// The UI window node: a group that shows and hides through the appear and disappear transitions of
// the animation nodes inside it, reporting itself shown or hidden only when those have ended. Nested
// windows show with it when initially visible and hold back its hiding. A window shown with
// exclusive input becomes its handler's input window; one observer may see the events that pass
// it; with deferred loading it holds its drawing resources only while visible. Scene windows draw
// it through their menus; its menu colour is the node's colour. Main thread only.
#pragma once

#include "base/mat_vector.h"
#include "render/scene/ren_menu.h"
#include "runtime/evs_event.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_fields.h"
#include "ui/usi_node_group.h"
#include "ui/usi_visitor.h"

namespace EVS_Tag
{
struct WindowShowing;
struct WindowHiding;
struct WindowShownOwn;
struct WindowHiddenOwn;
} // namespace EVS_Tag

// Starts one transition on every animation node of a walk. The walk enters no control but the one it
// starts on; state animators put their current state in place of "Normal"; barriers are passed only
// when stopAtBarriers is 0.
class USI_VisitorStartAnimation : public USI_Visitor
{
public:
    USI_VisitorStartAnimation(const USI_Node::StateEntry& entry, int32_t stopAtBarriers);
    USI_VisitorStartAnimation(const MOS_StringTemp& stateLeft, const MOS_StringTemp& stateEntered,
                              int32_t stopAtBarriers);

    int32_t VisitNode(USI_Node* node) override;
    int32_t VisitAnimation(USI_Node_Animation* node) override;
    int32_t VisitStateAnimator(USI_Node_StateAnimator* node) override;
    int32_t PassBarrier() override { return stopAtBarriers ? 0 : 1; }

    // Enters the state (X, X) on the node and its subtree.
    static void EnterState(USI_Node* node, const MOS_StringTemp& state, int32_t stopAtBarriers);

    int32_t stopAtBarriers;
    USI_Node::StateEntry entry;
    int32_t atStart = 1;
};

// A window's state, read as an int32_t. Every write advances the state stamp: a reader that found
// some windows' states may skip reading them again while the stamp is unchanged.
class USI_WindowState
{
public:
    explicit USI_WindowState(int32_t value) : m_Value(value) {}
    USI_WindowState(const USI_WindowState& other) = default;
    USI_WindowState& operator=(int32_t value)
    {
        m_Value = value;
        ++Stamp;
        return *this;
    }
    USI_WindowState& operator=(const USI_WindowState& other) { return *this = other.m_Value; }
    operator int32_t() const { return m_Value; }

    // Advances with every write of any window's state.
    static uint64_t GetStamp() { return Stamp; }

private:
    int32_t m_Value;
    static inline uint64_t Stamp = 0;
};

class USI_Node_Window : public USI_NodeWithFields<USI_Node_Window, USI_Node_Group>, public REN_MenuWindow
{
    RTTI_DECLARE_CLASS(USI_Node_Window)
    RTI_DECLARE_CLASS(USI_Node_Window)

public:
    enum STATE : int32_t
    {
        STATE_SHOWN = 0,
        STATE_HIDDEN = 1,
        STATE_SHOWING = 2,
        STATE_HIDING = 3,
    };

    [[no_unique_address]] USI_CountedInstance<USI_Node_Window> m_CountedInstance;

    // The node as a window when its class is a window's or derives from it, else null.
    static constexpr auto DynamicCast = USI_NodeCast<USI_Node_Window>;

    // Starts showing: nothing when shown or showing, or inside a hidden or hiding window.
    void Show(int32_t exclusiveInput);
    // Starts hiding: nothing when hidden or hiding.
    void Hide();
    // The state at once, without walks, notifications or events.
    void SetShownState() { state = STATE_SHOWN; }
    void SetHiddenState() { state = STATE_HIDDEN; }

    // Ends showing or hiding when the transitions have ended; only with a handler.
    void Update() override;
    // Nothing while hidden.
    void Render() override;
    int32_t ComputeBoundingBox(const MAT_CoordinateSystem& transform, GEO_Box& box) override;
    // The observer first; a window shown with exclusive input passes nothing higher.
    int32_t ProcessInputEvent(USI_InputEvent& event) override;
    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override;
    // The layout fields after the base's: properties, clone and record, in this order.
    static USI_Fields<USI_Node_Window> Fields();
    // Nothing for a hidden window with deferred loading.
    void CreateResources(int32_t flag) override;
    int32_t Validate(int32_t flag) override;
    // The group's clone with the flags, the state and the observer.
    USI_Node* Clone() override;
    const char16_t* GetClassName() const override { return u"Window"; }
    // The parents' transitions, then the normal loop and the appear and disappear transitions.
    void CollectStates(StateList& list) override;
    // Only a shown window picks.
    USI_Node* PickNode(const MAT_Vector3& point, uint32_t flags) override;
    // VisitWindow, then the group's chain.
    int32_t Accept(USI_Visitor& visitor) override;

    // Collect turns the handler's render records into pixel quads (those of Lifted marked lifted);
    // draw draws through the handler, without Lifted, and the lifted draw Lifted alone.
    void MenuWindow_Render(int32_t changeCount, int32_t flag, MODE mode,
                           std::vector<REN_WindowQuad>* quads) override;
    // The records a collecting walk makes: each drawn primitive's corners and colour.
    void MenuWindow_AddSignature(int32_t changeCount, int32_t flag, REN_Signature& signature) override;
    MAT_Vector4 MenuWindow_GetColor() const override;
    void MenuWindow_SetColor(const MAT_Vector4& colour) override;

    // First, beside the group's fields that the update walk reads.
    USI_WindowState state{STATE_HIDDEN};
    int32_t exclusiveInput = 0; // the argument of the last Show
    EVS_Event0<USI_Node_Window, EVS_Tag::WindowShowing> WindowShowing;
    EVS_Event0<USI_Node_Window, EVS_Tag::WindowHiding> WindowHiding;
    EVS_Event0<USI_Node_Window, EVS_Tag::WindowShownOwn> WindowShown;
    EVS_Event0<USI_Node_Window, EVS_Tag::WindowHiddenOwn> WindowHidden;

    int32_t InitiallyVisible = 1;
    int32_t DeferredLoading = 0;
    // Set by an owner whose window draws many small pictures: the window's primitives are drawn in
    // batches (USI_Renderer::BeginBatch), with the same picture.
    int32_t BatchDraws = 0;
    // Set by an owner: a node of the window drawn above every other window of the scene, while the
    // window keeps its place in the windows' order (a bar's open menu over a panel in front of the
    // bar); null: none.
    RTI_Pointer<USI_Node> Lifted;
    USI_ObserverLink observer; // not owned

private:
    void SendNotification(const char16_t* name);
    // Pauses the application clock around resource work.
    template <class F> static void WithClockPaused(F&& work);
};
