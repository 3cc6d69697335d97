// The balloon observer of the chat overlay: it turns the newest messages of one chat into balloons
// over their senders' heads, in a column at a screen edge or in a tinted panel, stacks them without
// overlap, glides, tints, pulses and ages them, holds them back while the scene holds chat, scrolls
// through the history, draws a background panel behind the column layouts, flies pokes from one
// avatar to another, and forwards the balloons' clicks and touches as its own events. Driven by its
// owner's calls and its balloons' events; main thread only.
#pragma once

#include "base/mat_vector.h"
#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"
#include "scene/embeds/emb_poke_handler.h"
#include "ui/observers/aui_cubic_motion.h"
#include "ui/usi_handler.h"

#include <cstdint>
#include <vector>

class AUI_Balloon;
class SGC_Chat;
class SGC_ChatMessage;
class SGS_Scene;
class SGS_User;
class USI_Node_Window;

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

class AUI_ChatSceneObserver : public USI_Observer, public RTTI_Node
{
    RTTI_DECLARE_CLASS(AUI_ChatSceneObserver)

public:
    using Text = MOS_StringT<24, 1>;
    // A user id and an object id; (0, 0) is none.
    using Pair = EMB_PokeHandler::Pair;

    enum : uint32_t
    {
        LF_PRIVATE = 1u << 0,
        LF_FULL_WIDTH = 1u << 1,
        LF_ANCHOR_MOVED = 1u << 2,
        LF_KIND_CHANGED = 1u << 3,
        LF_FRACTION_CHANGED = 1u << 4,
        LF_AREA_CHANGED = 1u << 5,
        LF_SCROLLED = 1u << 6,
    };
    // The balloon's flag bit that its owner keeps: a balloon not yet placed.
    static constexpr uint32_t kBalloonNewFlag = 2;
    // "Nothing held back".
    static constexpr float kNoHoldBack = 1.7014117e38f;
    // Scene flag bit of the chat hold (a quiz holds new lines back).
    static constexpr uint32_t kChatHoldFlag = 0x100;

    struct Layout
    {
        uint32_t flags = 0;
        float fraction = 1.0f;
        int32_t kind = 1;
        int32_t balloonCount = 0;
        int32_t capacity = 0;
        MAT_Vector2 anchor{0.0f, 0.0f};
        float now = 0.0f;
        float sideMargin = 0.0f;
        float maximumWidth = 0.0f;
        float minimumWidth = 64.0f;
        float areaLeft = 0.0f, areaRight = 0.0f;
        float columnLeft = 0.0f, columnRight = 0.0f, columnWidth = 0.0f;
        PIG_Color::RGBA_F32 colour{1.0f, 1.0f, 1.0f, 1.0f};
        RTTI_Reference<AUI_Balloon> touched;
    };
    // Rebuilt by every layout pass; the balloons outlive it (a rebuild only retires them).
    struct Placement
    {
        AUI_Balloon* balloon = nullptr;
        MAT_Vector3 position{0.0f, 0.0f, 0.0f};
        float width = 0.0f, height = 0.0f;
        float boxA[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // left, top, right, bottom
        float boxB[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        int32_t moveStyle = 0;
        PIG_Color::RGBA_F32 colour{1.0f, 1.0f, 1.0f, 1.0f};
        int32_t senderAbsent = 0;
    };
    struct Participant
    {
        uint32_t userId = 0;
        uint32_t objectId = 0;
        MAT_Vector3 head{0.0f, 0.0f, 0.0f};
        int32_t found = 0;
        int32_t hovered = 0;
    };
    struct Poke
    {
        int32_t state = 0; // 0 appear, 1 flying, 2 following
        USI_Node_Window* window = nullptr;
        Pair start;
        Pair target;
        MAT_Vector3 offset{0.0f, 0.0f, 0.0f};
        float creationTime = 0.0f;
        AUI_CubicMotion motion;
        float stateStart = 0.0f;
        float duration = 0.0f;
        float scaleX = 0.0f, scaleY = 0.0f;
        float width = 0.0f, height = 0.0f;
        int32_t pictureWidth = 0, pictureHeight = 0;
        // The poke's own copy of the picture that its bitmap node shows.
        PIG_Bitmap32 picture;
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

    void ChatSceneObserver_Init(USI_Handler* handler, int32_t ownUserId, int32_t isPrivate, SGS_Scene* scene,
                                SGC_Chat* chat, int32_t balloonCount, float hideDelay, int32_t kind,
                                float fraction);
    // Every frame: hovered avatar, layout area, rebuild after a kind or fraction change, retired
    // balloons deleted, layout pass, pokes, background.
    void ChatSceneObserver_Update(float now, const PIG_Point& windowPosition);
    void ChatSceneObserver_Rebuild(int32_t newMessage, int32_t ownMessage);
    // Rebuilds are allowed again, and one runs.
    void ChatSceneObserver_Enable();
    void ChatSceneObserver_SetPlacementKind(int32_t kind);
    int32_t ChatSceneObserver_GetPlacementKind() const { return m_Layout.kind; }
    void ChatSceneObserver_ScrollBy(int32_t steps);
    void ChatSceneObserver_ScrollByWheel(float amount);
    int32_t ChatSceneObserver_HitTest(const PIG_Point& point) const;
    void ChatSceneObserver_AddPixelOffset(float value, int32_t absolute);
    void ChatSceneObserver_CreatePoke(float now, const Pair& start, const Pair& target,
                                      const PIG_Bitmap32* picture, const PIG_Point& pictureSize,
                                      float duration, float scale);
    void ChatSceneObserver_Release();

    // The stack's base line relative to the anchor.
    float ChatSceneObserver_GetBaseLineY(int32_t noBottomMargin, int32_t noTopMargin) const;
    // Where balloons (or pokes, raw) of the id pair stand; 0 when not found.
    int32_t ChatSceneObserver_GetTargetPosition(const Pair& ids, int32_t withBaseLine, int32_t raw,
                                                MAT_Vector3& position, int32_t* hovered) const;

    // ---- state, for the owner and its tests ----
    SGS_Scene* ChatSceneObserver_GetScene() const { return m_Scene.Get(); }
    SGC_Chat* ChatSceneObserver_GetChat() const;
    const Layout& ChatSceneObserver_GetLayout() const { return m_Layout; }
    const std::vector<AUI_Balloon*>& ChatSceneObserver_GetBalloons() const { return m_Balloons; }
    const std::vector<AUI_Balloon*>& ChatSceneObserver_GetRetired() const { return m_Retired; }
    const std::vector<Poke*>& ChatSceneObserver_GetPokes() const { return m_Pokes; }
    const std::vector<Placement>& ChatSceneObserver_GetPlacements() const { return m_Placements; }
    float ChatSceneObserver_GetScrollOffset() const { return m_ScrollOffset; }
    float ChatSceneObserver_GetHideDelay() const { return m_HideDelay; }
    float ChatSceneObserver_GetHoldBackTime() const { return m_HoldBackTime; }
    int32_t ChatSceneObserver_IsBackgroundShown() const { return m_BackgroundShown; }
    int32_t ChatSceneObserver_GetOwnUserId() const { return m_OwnUserId; }
    SGS_User* ChatSceneObserver_GetHoveredAvatar() const;
    USI_Node_Window* ChatSceneObserver_GetBalloonArrayWindow() const { return m_BalloonArrayWindow; }
    USI_Node_Window* ChatSceneObserver_GetPokeArrayWindow() const { return m_PokeArrayWindow; }
    USI_Node_Window* ChatSceneObserver_GetBackWindow() const { return m_BackWindow; }
    // The panel kinds 4 to 6 keep the overlay's panel behaviour.
    int32_t ChatSceneObserver_IsPanelKind() const { return m_Layout.kind >= 4 && m_Layout.kind <= 6 ? 1 : 0; }

    // The overlay's pass-through query reads what the UI reports under the pointer.
    const PointerNode& Observer_GetPointerNode() const { return m_PointerNode; }
    void Observer_SetPointerNode(const PointerNode& node) { m_PointerNode = node; }

    // Balloon event forwarding, one handler per kind.
    void OnWhisperImplementation(const EVS_RecordT<int32_t>& record);
    void OnTouchedImplementation(const EVS_RecordT<int32_t, SGC_ChatMessage*, int32_t>& record);
    void OnBrowseImplementation(const EVS_RecordT<SGC_ChatMessage*>& record);
    void OnLinkImplementation(const EVS_RecordT<SGC_ChatMessage*>& record);
    void OnMenuRootImplementation(const EVS_RecordT<SGC_ChatMessage*>& record);
    void OnAcceptImplementation(const EVS_RecordT<SGC_ChatMessage*>& record);
    void OnRejectImplementation(const EVS_RecordT<SGC_ChatMessage*>& record);
    void OnTimeoutImplementation(const EVS_RecordT<SGC_ChatMessage*>& record);
    void OnPlayImplementation(const EVS_RecordT<SGC_ChatMessage*>& record);

    EVS_Event1<int32_t, AUI_ChatSceneObserver, EVS_Tag::ObserverWhisperBalloonClicked> WhisperBalloonClicked;
    // The balloon, touched (1) or left (0), its message and its sender-in-chat flag.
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
    // Older messages exist, scrolled back, scrolled back.
    EVS_Event3<int32_t, int32_t, int32_t, AUI_ChatSceneObserver, EVS_Tag::ObserverUpdateScrollButton>
        UpdateScrollButton;

private:
    enum : int32_t
    {
        FW_WHISPER,
        FW_TOUCHED,
        FW_BROWSE,
        FW_LINK,
        FW_MENU_ROOT,
        FW_ACCEPT,
        FW_REJECT,
        FW_TIMEOUT,
        FW_PLAY,
        FW_COUNT,
    };

    bool IsActive() const;
    void ConfigureLayout(int32_t isPrivate, int32_t kind, float fraction, const MAT_Vector2& anchor,
                         int32_t count);
    // Kind and capacity of a requested kind; the kind in force.
    int32_t ApplyKind(int32_t kind);
    void UpdateLayoutArea(const MAT_Vector2& anchor, int32_t scrolled, float now);
    AUI_Balloon* CreateBalloon(SGC_ChatMessage* message, float now);
    float GetBalloonLifeTime() const;
    void LayoutPass();
    void PlaceAtHead(AUI_Balloon* balloon, const MAT_Vector3& position, int32_t first, int32_t inChat,
                     int32_t pulse, const Pair& touched);
    void PlaceInColumn(AUI_Balloon* balloon, const MAT_Vector3& position, int32_t first, int32_t inChat,
                       int32_t own, int32_t pulse, const Pair& touched);
    // The common part of both placements; column set for the column and panel kinds.
    void Place(AUI_Balloon* balloon, const MAT_Vector3& position, int32_t first, int32_t inChat, int32_t own,
               int32_t pulse, const Pair& touched, bool column);
    void ResolveOverlaps(float gap);
    void ApplyPlacement(Placement& record);
    void UpdateBackground();
    void ShowBackground(const MAT_Vector3& position, const MAT_Vector2& size);
    void AddScrollOffset(float delta);
    void UpdatePokes(float now);
    void DeleteBalloons(std::vector<AUI_Balloon*>& list);
    void DeletePokes();
    // The firing balloon of a forwarded event.
    static AUI_Balloon* SenderBalloon(const EVS_Record& record);

    EVS_HandlerTemplate<AUI_ChatSceneObserver> m_Forward[FW_COUNT];
    USI_Node_Window* m_BackWindow = nullptr;
    USI_Node_Window* m_BalloonArrayWindow = nullptr;
    USI_Node_Window* m_BalloonTemplate = nullptr;
    USI_Node_Window* m_PokeArrayWindow = nullptr;
    USI_Node_Window* m_PokeTemplate = nullptr;
    int32_t m_OwnUserId = 0;
    RTTI_Reference<SGS_Scene> m_Scene;
    RTTI_Reference<SGS_User> m_Hovered;
    RTTI_Reference<RTTI_Node> m_Chat;
    std::vector<AUI_Balloon*> m_Balloons; // owned, newest message first
    std::vector<AUI_Balloon*> m_Retired;  // owned, deleted at the next update
    std::vector<Poke*> m_Pokes;           // owned, oldest first
    float m_HideDelay = 0.0f;
    float m_ScrollOffset = 0.0f;
    float m_PixelOffset = 0.0f;
    std::vector<Participant> m_Participants;
    std::vector<Placement> m_Placements;
    int32_t m_BackgroundShown = 0;
    float m_HoldBackTime = kNoHoldBack;
    Layout m_Layout;
    int32_t m_Idle = 1;
    PointerNode m_PointerNode;
};
