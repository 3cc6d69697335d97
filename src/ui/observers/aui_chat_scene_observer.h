// The balloon observer of the chat overlay, as far as it stands: it keeps what the overlay hands it
// (the session, the balloon options, the scene's time and the window's position) and records each
// request (updates, scroll steps, wheel amounts, placement changes, clearing, the history flag and
// flat pokes) until the balloons are drawn. Its events are the balloons' clicks and touches. The
// balloon panel is active for the placements 4, 5 and 6. Main thread.
#pragma once

#include "base/mos_string.h"
#include "base/mat_vector.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"
#include "scene/embeds/emb_poke_handler.h"

#include <cstdint>
#include <string>
#include <vector>

class SGC_Chat;
class SGC_ChatMessage;
class SGS_Scene;

namespace EVS_Tag
{
struct ObserverWhisperBalloonClicked;
struct ObserverBalloonTouched;
struct ObserverBrowseImages;
struct ObserverLinkBalloonClicked;
struct ObserverBalloonMenuRootClicked;
struct ObserverPairAnimationAccept;
struct ObserverPairAnimationReject;
struct ObserverPairAnimationTimeout;
struct ObserverPairAnimationPlay;
struct ObserverUpdateScrollButton;
} // namespace EVS_Tag

class AUI_ChatSceneObserver : public RTTI_Node
{
    RTTI_DECLARE_CLASS(AUI_ChatSceneObserver)

public:
    using Text = MOS_StringT<24, 1>;

    using Pair = EMB_PokeHandler::Pair;
    // One flat poke shown in the poke area.
    struct Poke
    {
        float time = 0.0f;
        Pair sender;
        Pair target;
        RTTI_Node* picture = nullptr;
        int32_t width = 0;
        int32_t height = 0;
        float duration = 0.0f;
        float factor = 0.0f;
    };
    // What the UI reports under the pointer: the node's name, whether it is a button and its
    // identifier; and the name of the node picked at the mouse position.
    struct PointerNode
    {
        bool present = false;
        Text name;
        bool isButton = false;
        Text identifier;
        Text pickedName;
    };

    AUI_ChatSceneObserver();
    ~AUI_ChatSceneObserver() override;

    void Observer_Init(RTTI_Node* uiHandler, int32_t ownUserId, int32_t isPrivate, SGS_Scene* scene, SGC_Chat* chat,
                       int32_t balloonCount, float hideDelay, int32_t placement, float scale);
    // Lays the balloons out again: every changed message of the session loses its changed flag and
    // resolves its data.
    void Observer_Update(int32_t newMessage, int32_t ownMessage);
    void Observer_SetSceneTime(float time, const MAT_Vector2& position);
    void Observer_Scroll(int32_t step, float time);
    void Observer_Wheel(float amount, float time);
    void Observer_SetPlacement(int32_t placement);
    // Lets the scene and the session go, empties the balloon and poke lists and hides the windows.
    void Observer_Clear();
    void Observer_SetHistoryComplete(int32_t complete) { m_HistoryComplete = complete; }
    void Observer_ShowPoke(const Poke& poke) { m_Pokes.push_back(poke); }

    // Active for the placements 4, 5 and 6.
    int32_t Observer_IsPanelActive() const { return m_Placement >= 4 && m_Placement <= 6 ? 1 : 0; }
    int32_t Observer_GetState() const { return m_State; }
    void Observer_SetState(int32_t state) { m_State = state; }
    // The balloon area in canvas pixels (left, top, right, bottom); empty until set.
    void Observer_SetBalloonArea(float left, float top, float right, float bottom);
    int32_t Observer_IsInBalloonArea(const MAT_Vector2& point) const;
    const PointerNode& Observer_GetPointerNode() const { return m_PointerNode; }
    void Observer_SetPointerNode(const PointerNode& node) { m_PointerNode = node; }

    SGS_Scene* Observer_GetScene() const { return m_Scene.Get(); }
    SGC_Chat* Observer_GetChat() const;

    EVS_Event1<int32_t, AUI_ChatSceneObserver, EVS_Tag::ObserverWhisperBalloonClicked> WhisperBalloonClicked;
    // The balloon, touched (1) or left (0), its message and its active flag.
    EVS_Event4<RTTI_Node*, int32_t, SGC_ChatMessage*, int32_t, AUI_ChatSceneObserver, EVS_Tag::ObserverBalloonTouched>
        BalloonTouched;
    EVS_Event1<SGC_ChatMessage*, AUI_ChatSceneObserver, EVS_Tag::ObserverBrowseImages> BrowseImages;
    EVS_Event1<SGC_ChatMessage*, AUI_ChatSceneObserver, EVS_Tag::ObserverLinkBalloonClicked> LinkBalloonClicked;
    EVS_Event1<SGC_ChatMessage*, AUI_ChatSceneObserver, EVS_Tag::ObserverBalloonMenuRootClicked>
        BalloonMenuRootClicked;
    EVS_Event1<SGC_ChatMessage*, AUI_ChatSceneObserver, EVS_Tag::ObserverPairAnimationAccept> PairAnimationAccept;
    EVS_Event1<SGC_ChatMessage*, AUI_ChatSceneObserver, EVS_Tag::ObserverPairAnimationReject> PairAnimationReject;
    EVS_Event1<SGC_ChatMessage*, AUI_ChatSceneObserver, EVS_Tag::ObserverPairAnimationTimeout> PairAnimationTimeout;
    EVS_Event2<SGC_ChatMessage*, int32_t, AUI_ChatSceneObserver, EVS_Tag::ObserverPairAnimationPlay> PairAnimationPlay;
    EVS_Event3<int32_t, int32_t, int32_t, AUI_ChatSceneObserver, EVS_Tag::ObserverUpdateScrollButton>
        UpdateScrollButton;

    // What was asked of the observer, one line each ("init ...", "update 1 0", "scroll 1", ...).
    std::vector<std::string> m_Calls;
    int32_t m_Initialised = 0;
    RTTI_Reference<RTTI_Node> m_UiHandler;
    int32_t m_OwnUserId = 0;
    int32_t m_Private = 0;
    int32_t m_BalloonCount = 0;
    float m_HideDelay = 0.0f;
    int32_t m_Placement = 0;
    float m_Scale = 0.0f;
    float m_SceneTime = 0.0f;
    MAT_Vector2 m_Position{0.0f, 0.0f};
    int32_t m_HistoryComplete = 0;
    std::vector<Poke> m_Pokes;

private:
    RTTI_Reference<SGS_Scene> m_Scene;
    RTTI_Reference<RTTI_Node> m_Chat;
    int32_t m_State = 0;
    float m_Area[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    PointerNode m_PointerNode;
};
