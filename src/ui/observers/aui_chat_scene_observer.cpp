/*
 * Shows the messages of a chat as balloon windows over a scene and flies small picture windows,
 * the pokes, between scene members. Rebuild walks the messages from newest to oldest, reuses or
 * creates balloons and parks the dropped ones; LayoutPass then turns balloons into Placement
 * records, pushes overlapping ones apart and applies them. Update drives this once per frame, and
 * its steps share m_Layout, whose flags tell later steps what changed since the last frame. Init
 * has to find the windows and Enable has to open the rebuild gate before balloons appear. Clicks
 * on balloons come back through the On...Implementation methods, which fire the observer's own
 * events.
 */
#include "ui/observers/aui_chat_scene_observer.h"

#include "base/mat_rng_uniform.h"
#include "chat/sgc_chat.h"
#include "chat/sgc_chat_message.h"
#include "data/dab_value.h"
#include "presence/sgd_options.h"
#include "presence/sgp_presence_services.h"
#include "render/material/dob_screen.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_visual_graph.h"
#include "ui/observers/aui_balloon.h"
#include "ui/usi_device.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_group.h"
#include "ui/usi_node_window.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

RTTI_DEFINE_CLASS(AUI_ChatSceneObserver, "AUI_ChatSceneObserver", RTTI_Node)

namespace
{
// About 0.00000095 (2 to the power -20), the tolerance below which an anchor has not moved and a
// background size counts as zero.
constexpr float kCsoZero = 1.0f / 1048576.0f;
// An x offset too small to see that still carries a sign. CreatePoke reads the sign to decide
// which side a poke swings to later.
constexpr float kCsoSideMark = 1.1920929e-7f;
const PIG_Color::RGBA_F32 kCsoWhite{1.0f, 1.0f, 1.0f, 1.0f};
const PIG_Color::RGBA_F32 kCsoPanelColour{0.529412f, 0.807843f, 0.980392f, 1.0f};

float CsoScale()
{
    return USI_Device::ScaleByScreenDpi(1.0f);
}

// A float truncated toward zero, saturated to the int range (NaN gives 0).
int32_t CsoTruncate(float value)
{
    if (!(value == value)) return 0;
    // As a float this literal is 2147483648, the first value that does not fit, so whatever gets
    // past this test can be cast.
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Without a screen or canvas the result is an empty rectangle, so callers compute with zero widths
// instead of testing for null.
PIG_Rectangle CsoCanvasRect(int32_t space)
{
    const DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    const DOB_Canvas* canvas = screen ? screen->Screen_GetMainCanvas() : nullptr;
    return canvas ? canvas->Canvas_GetRect(space) : PIG_Rectangle{};
}

// The canvas's pixel rectangle and its layout rectangle.
PIG_Rectangle CsoPixelRect()
{
    return CsoCanvasRect(0);
}
PIG_Rectangle CsoLayoutRect()
{
    return CsoCanvasRect(1);
}

// Scales the generator's number by 2 to the power -32. The cast to float can round the highest
// 32-bit draws up to exactly 1.0, so callers must accept both ends of 0 to 1.
float CsoRandom()
{
    MAT_RNG_Uniform& generator = MAT_RNG_Uniform::GetStaticGenerator();
    return float(double(generator.RNG_Uniform_Next()) * (1.0 / 4294967296.0));
}

bool CsoSamePair(const AUI_ChatSceneObserver::Pair& a, const AUI_ChatSceneObserver::Pair& b)
{
    return a.userId == b.userId && a.itemId == b.itemId;
}

// Keeps the low 32 bits of the sender id and sets the item id to 0, so that senders can be
// compared as user pairs with CsoSamePair.
AUI_ChatSceneObserver::Pair CsoSenderOf(const AUI_Balloon* balloon)
{
    return {static_cast<int32_t>(static_cast<uint32_t>(balloon->m_SenderId)), 0};
}

PIG_Color::RGBA_F32 CsoTimes(const PIG_Color::RGBA_F32& c, float r, float g, float b, float a)
{
    return {c.r * r, c.g * g, c.b * b, c.a * a};
}
} // namespace

AUI_ChatSceneObserver::AUI_ChatSceneObserver()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    m_Participants.reserve(7);
}

AUI_ChatSceneObserver::~AUI_ChatSceneObserver()
{
    DeleteBalloons(m_Balloons);
    DeleteBalloons(m_Retired);
    DeletePokes();
    m_Placements.clear();
    m_Layout.touched.Reference_Assign(nullptr);
    m_Scene.Reference_Assign(nullptr);
    m_Hovered.Reference_Assign(nullptr);
    m_Chat.Reference_Assign(nullptr);
    for (auto& handler : m_Forward) handler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// The list is swapped out before the first delete, so code reached from a balloon's destructor
// finds an empty member list and not pointers to freed balloons.
void AUI_ChatSceneObserver::DeleteBalloons(std::vector<AUI_Balloon*>& list)
{
    std::vector<AUI_Balloon*> taken;
    taken.swap(list);
    for (AUI_Balloon* balloon : taken) delete balloon;
}

void AUI_ChatSceneObserver::DeletePokes()
{
    std::vector<Poke*> taken;
    taken.swap(m_Pokes);
    USI_Device* device = USI_Device::GetInstance();
    for (Poke* poke : taken)
    {
        if (poke->window)
        {
            // The bitmap node draws from the picture stored inside the Poke. The collector may
            // keep the window longer than the Poke lives, so the pointer is cleared before the
            // Poke is deleted.
            if (USI_Node_Bitmap* bitmap =
                    USI_Node_Bitmap::DynamicCast(poke->window->FindNodeByName(MOS_StringTemp(u"PokeBitmap"))))
                bitmap->SourceBitmap = nullptr;
            if (device)
                device->AddToGarbageCollector(poke->window, 0, 0);
            else
                delete poke->window;
        }
        delete poke;
    }
}

SGC_Chat* AUI_ChatSceneObserver::ChatSceneObserver_GetChat() const
{
    RTTI_Node* chat = m_Chat.Get();
    return RTTI_IsKindOf(chat, SGC_Chat::GetStaticClass()) ? static_cast<SGC_Chat*>(chat) : nullptr;
}

SGS_User* AUI_ChatSceneObserver::ChatSceneObserver_GetHoveredAvatar() const
{
    return m_Hovered.Get();
}

// Both the scene and the chat have to be present. Update, Rebuild, LayoutPass and ApplyPlacement
// do nothing otherwise.
bool AUI_ChatSceneObserver::IsActive() const
{
    return m_Scene.Get() && ChatSceneObserver_GetChat();
}

// ---- start and configuration ----

void AUI_ChatSceneObserver::ChatSceneObserver_Init(USI_Handler* handler, int32_t ownUserId, int32_t isPrivate,
                                                   SGS_Scene* scene, SGC_Chat* chat, int32_t balloonCount,
                                                   float hideDelay, int32_t kind, float fraction)
{
    // Can be called again on a used observer: the old balloons and pokes go first, while the
    // windows they were put into are still the ones in the member pointers.
    SetHandler(handler);
    DeleteBalloons(m_Balloons);
    DeleteBalloons(m_Retired);
    DeletePokes();

    USI_Node_Window* root = handler ? handler->rootWindow.Get() : nullptr;
    const auto find = [root](const char16_t* name)
    { return root ? USI_Node_Window::DynamicCast(root->FindNodeByName(MOS_StringTemp(name))) : nullptr; };
    // The two arrays run in parallel, and the loop pairs them by index. A new window needs an
    // entry at the same place in both and a higher loop count.
    USI_Node_Window** slots[] = {&m_BackWindow, &m_BalloonArrayWindow, &m_BalloonTemplate, &m_PokeArrayWindow,
                                 &m_PokeTemplate};
    const char16_t* names[] = {u"BalloonBackWindow", u"BalloonArrayWindow", u"BalloonTemplate",
                               u"PokeArrayWindow", u"PokeTemplate"};
    for (int32_t i = 0; i < 5; ++i)
    {
        *slots[i] = find(names[i]);
        // One missing window ends the start before scene, chat and layout are set. On a fresh
        // observer IsActive then stays false and the frame methods return at once.
        if (!*slots[i]) return;
    }
    // The array windows report to this observer from here on; Release takes that back.
    m_BalloonArrayWindow->observer = this;
    m_PokeArrayWindow->observer = this;

    // An object of another class is stored as null, which leaves the observer inactive.
    m_Scene.Reference_Assign(RTTI_IsKindOf(scene, SGS_Scene::GetStaticClass()) ? scene : nullptr);
    m_OwnUserId = ownUserId;
    m_Chat.Reference_Assign(RTTI_IsKindOf(chat, SGC_Chat::GetStaticClass()) ? chat : nullptr);
    m_HideDelay = hideDelay;

    MAT_Vector2 anchor{0.0f, 0.0f};
    if (scene) anchor = scene->Scene_GetOrigin();
    ConfigureLayout(isPrivate, kind, fraction, anchor, balloonCount);
}

// Returns the kind to use and sets the matching capacity, but leaves m_Layout.kind alone so that
// callers can still compare with the old one. It reads balloonCount and LF_PRIVATE, which must be
// up to date. With a count of 5, kind 1 allows 15 balloons, kind 2 allows 10 and the others 30; a
// private chat asking for kind 1 gets kind 2 and so 10.
int32_t AUI_ChatSceneObserver::ApplyKind(int32_t kind)
{
    if (kind < 0 || kind > 6) kind = 1;
    const int64_t n = m_Layout.balloonCount;
    int64_t capacity = 6 * n;
    if ((m_Layout.flags & LF_PRIVATE) && kind == 1) kind = 2;
    if (kind == 1) capacity = 3 * n;
    if (kind == 2) capacity = 2 * n;
    // The product is made in 64 bits and clamped: a count of 400000000 would give 2400000000,
    // which becomes 2147483647. A negative count gives a negative capacity, with which Rebuild
    // makes no balloons.
    m_Layout.capacity = int32_t(std::clamp<int64_t>(capacity, INT32_MIN, INT32_MAX));
    return kind;
}

void AUI_ChatSceneObserver::ConfigureLayout(int32_t isPrivate, int32_t kind, float fraction,
                                            const MAT_Vector2& anchor, int32_t count)
{
    // The private flag and the count have to be stored before ApplyKind, which derives the kind
    // and the capacity from them.
    m_Layout.flags = isPrivate ? (m_Layout.flags | LF_PRIVATE) : (m_Layout.flags & ~LF_PRIVATE);
    m_Layout.balloonCount = count;
    m_Layout.anchor = anchor;
    const int32_t requested = kind < 0 || kind > 6 ? 1 : kind;
    const int32_t applied = ApplyKind(requested);
    // Set when the private chat has turned a request for kind 1 into kind 2. The kind that was in
    // use before plays no part here, unlike in SetPlacementKind.
    if (isPrivate && requested == 1)
        m_Layout.flags |= LF_KIND_CHANGED;
    else
        m_Layout.flags &= ~LF_KIND_CHANGED;
    m_Layout.kind = applied;
    // Compared before the new fraction is stored below. The flag makes the next Update throw the
    // balloons away and build new ones.
    if (fraction != m_Layout.fraction)
        m_Layout.flags |= LF_FRACTION_CHANGED;
    else
        m_Layout.flags &= ~LF_FRACTION_CHANGED;
    m_Layout.fraction = fraction;
    // The anchor was stored above, so this call finds no movement and clears LF_ANCHOR_MOVED. The
    // clock stays at 0 until the first Update.
    UpdateLayoutArea(anchor, 0, 0.0f);
}

// Only records the change. The flag stays set until the next Update, which rebuilds the balloons,
// and the background is hidden until that same frame decides on it again.
void AUI_ChatSceneObserver::ChatSceneObserver_SetPlacementKind(int32_t kind)
{
    const int32_t applied = ApplyKind(kind);
    if (applied != m_Layout.kind)
        m_Layout.flags |= LF_KIND_CHANGED;
    else
        m_Layout.flags &= ~LF_KIND_CHANGED;
    m_Layout.kind = applied;
    m_BackgroundShown = 0;
    ShowBackground(MAT_Vector3{0.0f, 0.0f, 0.0f}, MAT_Vector2{0.0f, 0.0f});
}

// Recomputes the area for balloons and the column for the background from the canvas size. Kinds 0
// and 3 get a strip at the left or right edge while the area stays the full canvas, kinds 4 to 6
// get a panel that is both area and column, and the rest have no column. On a canvas 1920 wide
// starting at 0, kind 0 has a column from 0 to 230.4.
void AUI_ChatSceneObserver::UpdateLayoutArea(const MAT_Vector2& anchor, int32_t scrolled, float now)
{
    Layout& l = m_Layout;
    // Has to run before the new anchor is stored, or the difference would be zero.
    if (std::fabs(anchor.x - l.anchor.x) > kCsoZero || std::fabs(anchor.y - l.anchor.y) > kCsoZero)
        l.flags |= LF_ANCHOR_MOVED;
    else
        l.flags &= ~LF_ANCHOR_MOVED;
    // Written anew in each call, so a value set by ScrollBy or ScrollByWheel lasts only until the
    // next Update.
    l.flags = scrolled ? (l.flags | LF_SCROLLED) : (l.flags & ~LF_SCROLLED);
    l.anchor = anchor;
    l.now = now;

    const float scale = CsoScale();
    const PIG_Rectangle rect = CsoLayoutRect();
    const float L = float(rect.left), R = float(rect.right);
    const float W = R - L, H = float(rect.bottom - rect.top);
    l.sideMargin = -3.0f * scale;
    float areaLeft = L, areaRight = R, columnLeft = 0.0f, columnRight = 0.0f;
    switch (l.kind)
    {
    case 0:
    case 3:
    {
        l.colour = kCsoWhite;
        const float c = 0.12f * W;
        columnLeft = l.kind == 0 ? L : R - c;
        columnRight = l.kind == 0 ? L + c : R;
        break;
    }
    case 4:
    case 5:
    case 6:
    {
        l.colour = kCsoPanelColour;
        // An eighth of a wide canvas or a quarter of a tall one, at least 256 scaled units but not
        // more than the canvas. At scale 1, a canvas of 2400 by 1080 gives 300, one of 1000 by 800
        // gives 256 and not 125, and one 200 wide gives 200.
        float s = W >= H ? 0.125f * W : 0.25f * W;
        if (s < 256.0f * scale) s = 256.0f * scale;
        if (s > W) s = W;
        if (l.kind == 4)
            columnLeft = L, columnRight = L + s;
        else if (l.kind == 5)
            columnLeft = anchor.x - s / 2, columnRight = anchor.x + s / 2;
        else
            columnLeft = R - s, columnRight = R;
        // The area shrinks to the panel, so positions and the maximum balloon width below follow
        // the panel's edges and not the canvas's.
        areaLeft = columnLeft, areaRight = columnRight;
        break;
    }
    default:
        l.colour = kCsoWhite;
        l.sideMargin = 0.0f;
        break;
    }
    if (areaLeft != l.areaLeft || areaRight != l.areaRight || columnLeft != l.columnLeft ||
        columnRight != l.columnRight)
    {
        l.flags |= LF_AREA_CHANGED;
        l.areaLeft = areaLeft, l.areaRight = areaRight;
        l.columnLeft = columnLeft, l.columnRight = columnRight;
        l.columnWidth = columnRight - columnLeft;
    }
    else
        l.flags &= ~LF_AREA_CHANGED;
    l.minimumWidth = 2.0f * std::floor(32.5f);
    // The division by the scale gives a width before scaling, since Place multiplies by the scale
    // later. Rounding half the width and doubling it keeps the result even: 256 at scale 1.5 is
    // 170.67, half of that rounds to 85, and the width is 170.
    l.maximumWidth =
        2.0f * std::floor(std::min(0.75f * (l.areaRight - l.areaLeft), 256.0f) / scale * 0.5f + 0.5f);
    // Can be set for a panel kind on a canvas so narrow that the panel was cut to the canvas
    // width.
    l.flags = l.columnWidth == W ? (l.flags | LF_FULL_WIDTH) : (l.flags & ~LF_FULL_WIDTH);
}

// ---- positions ----

float AUI_ChatSceneObserver::ChatSceneObserver_GetBaseLineY(int32_t noBottomMargin, int32_t noTopMargin) const
{
    // A negative fraction puts the line one unit above the canvas's zero line once the anchor is
    // added back. ApplyPlacement then hides a balloon whose bottom lies there. The pixel offset is
    // left out on this path.
    if (m_Layout.fraction < 0.0f) return -1.0f - m_Layout.anchor.y;
    const PIG_Rectangle rect = CsoPixelRect();
    const float bottom = float(rect.bottom) - (noBottomMargin ? 0.0f : 110.0f);
    // The front balloon belongs to the newest message shown, because Rebuild fills the list from
    // newest to oldest. Its height keeps room for it at fraction 0.
    const float first = m_Balloons.empty() ? 0.0f : m_Balloons.front()->Balloon_GetOuterSize().y;
    const float top = float(rect.top) + (noTopMargin ? 0.0f : 24.0f) + first;
    // The result is relative to the anchor. With a canvas from 0 to 1000, a front balloon 40 high,
    // both margins, fraction 0.5 and anchor y 100, bottom is 890 and top is 64, so the line is at
    // 413 + 64 - 100 = 377 plus the pixel offset.
    return (bottom - top) * m_Layout.fraction + top - m_Layout.anchor.y + m_PixelOffset;
}

int32_t AUI_ChatSceneObserver::ChatSceneObserver_GetTargetPosition(const Pair& ids, int32_t withBaseLine,
                                                                   int32_t raw, MAT_Vector3& position,
                                                                   int32_t* hovered) const
{
    // Finds where a balloon or poke of this user or item belongs, relative to the anchor except
    // where the member's own point is returned as it is. The user id wins when both ids are set. A
    // result of 0 means there is no such member or it has no anchor point. The hovered output is
    // written only for user ids, so callers preset it.
    position = MAT_Vector3{0.0f, 0.0f, 0.0f};
    SGS_Scene* scene = m_Scene.Get();
    SGS_Visual* member = nullptr;
    if (ids.userId != 0)
    {
        const MOS_StringT<24, 1> name(std::to_string(ids.userId).c_str());
        member = scene ? scene->FindMember<SGS_User>(MOS_StringTemp(name)) : nullptr;
        if (hovered) *hovered = m_Hovered.Get() && m_Hovered.Get() == member ? 1 : 0;
    }
    else if (ids.itemId != 0)
    {
        const MOS_StringT<24, 1> name(std::to_string(ids.itemId).c_str());
        member = scene ? scene->FindMember<SGS_Visual>(MOS_StringTemp(name)) : nullptr;
    }
    const int32_t kind = m_Layout.kind;
    // Panel kinds need no member in the scene: own balloons go to the left edge and the others to
    // the right. The raw mode skips this, because pokes fly to the member itself in any kind.
    if (kind >= 4 && kind <= 6 && !raw)
    {
        position.x = (ids.userId == m_OwnUserId ? m_Layout.areaLeft : m_Layout.areaRight) - m_Layout.anchor.x;
        position.y = withBaseLine ? ChatSceneObserver_GetBaseLineY(0, 0) : 0.0f;
        return 1;
    }
    if (!member) return 0;
    if (!member->Visual_GetAnchorPoint(position, 3, 1)) return 0;
    if (raw) return 1;
    // Lifts the point by 36 scaled units, y growing downward, so that the balloon sits above the
    // member's point.
    position.y -= 36.0f * CsoScale();
    if (kind == 1 || kind == 2 || withBaseLine) return 1;
    if (kind == 0) position.x = m_Layout.areaLeft - m_Layout.anchor.x;
    if (kind == 3) position.x = m_Layout.areaRight - m_Layout.anchor.x;
    return 1;
}

// ---- frame ----

void AUI_ChatSceneObserver::ChatSceneObserver_Update(float now, const PIG_Point& windowPosition)
{
    // Runs the frame in a fixed order: hover, layout area, rebuild if needed, disposal of retired
    // balloons, layout, pokes, background. Each layout step relies on flags set by the earlier
    // ones.
    if (!IsActive()) return;
    SGS_Scene* scene = m_Scene.Get();
    m_Hovered.Reference_Assign(nullptr);
    SGS_Member* focus = scene->Scene_GetChannelMember(1);
    // Walks from the visual in focus up to the root of its graph and takes that graph's owner, so
    // pointing at something attached to a user counts as hovering over the user.
    if (RTTI_IsKindOf(focus, SGS_Visual::GetStaticClass()) && focus->Node_IsAlive())
        if (SGS_VisualGraph* root =
                static_cast<SGS_Visual*>(focus)->Visual_GetGraph()->VisualGraph_GetRoot(0))
        {
            SGS_Visual* owner = root->VisualGraph_GetOwner();
            if (RTTI_IsKindOf(owner, SGS_User::GetStaticClass()))
                m_Hovered.Reference_Assign(static_cast<SGS_User*>(owner));
        }

    // Only a whole step counts as scrolled: an offset of 0.7 truncates to 0 and leaves the flag
    // off.
    UpdateLayoutArea(MAT_Vector2{float(windowPosition.x), float(windowPosition.y)},
                     CsoTruncate(m_ScrollOffset) >= 1 ? 1 : 0, now);
    if (m_Layout.flags & (LF_KIND_CHANGED | LF_FRACTION_CHANGED))
    {
        // Deleted before the rebuild, which would otherwise keep balloons made with the old
        // layout's widths.
        DeleteBalloons(m_Balloons);
        ChatSceneObserver_Rebuild(0, 0);
    }
    // Balloons dropped by Rebuild live until this point, so a Rebuild reached from a balloon's own
    // event does not free that balloon during the call.
    DeleteBalloons(m_Retired);
    LayoutPass();
    UpdatePokes(now);
    UpdateBackground();
    // These flags describe one frame and are cleared last, because Place reads them to choose
    // between jumping and gliding. The scrolled and private flags are states and stay.
    m_Layout.flags &= ~(LF_ANCHOR_MOVED | LF_KIND_CHANGED | LF_FRACTION_CHANGED | LF_AREA_CHANGED);
}

// ---- rebuild ----

void AUI_ChatSceneObserver::ChatSceneObserver_Enable()
{
    // Opens the gate that Rebuild checks; while m_Idle is 0, Rebuild returns at once.
    m_Idle = 1;
    ChatSceneObserver_Rebuild(0, 0);
}

void AUI_ChatSceneObserver::ChatSceneObserver_Rebuild(int32_t newMessage, int32_t ownMessage)
{
    // m_Idle also guards against re-entry: a listener of the event fired below may call a scroll
    // method, whose nested Rebuild then returns here. An exit after this point has to set m_Idle
    // back to 1, or later rebuilds would be blocked.
    if (!m_Idle || !IsActive()) return;
    m_Idle = 0;
    // A new message moves the older ones one place further from the end, so the offset grows by
    // one to keep the same messages in view. With 10 messages and offset 3 the lowest shown is
    // index 6; with 11 and offset 4 it is still 6. An own message jumps back to the newest.
    if (newMessage && CsoTruncate(m_ScrollOffset) > 0)
        m_ScrollOffset = ownMessage ? 0.0f : m_ScrollOffset + 1.0f;
    const int32_t o = CsoTruncate(m_ScrollOffset);
    const int32_t count = ChatSceneObserver_GetChat()->Chat_GetMessageCount();
    // The first argument tells whether older messages remain, the other two whether the view is
    // scrolled. With 10 messages and offset 9 the oldest is reached and the event carries 0, 1, 1.
    UpdateScrollButton.Event_Fire(o == 0 ? (count > 0 ? 1 : 0) : (o < count - 1 ? 1 : 0), o != 0 ? 1 : 0,
                                  o != 0 ? 1 : 0);
    // Looked up again because a listener of the event above may have released the observer's chat
    // or scene.
    SGC_Chat* chat = ChatSceneObserver_GetChat();
    if (!chat || !m_Scene.Get())
    {
        m_Idle = 1;
        return;
    }
    const float now = m_Layout.now;
    std::vector<AUI_Balloon*> made;
    // Starts at the newest message not scrolled away and goes back in time until the capacity is
    // filled. With 10 messages, offset 2 and capacity 3 it takes indices 7, 6 and 5; skipped
    // messages do not use up capacity.
    for (int64_t i = int64_t(count) - 1 - o; i >= 0 && int64_t(made.size()) < int64_t(m_Layout.capacity); --i)
    {
        SGC_ChatMessage* message = chat->Chat_GetMessage(int32_t(i));
        if (!message) continue;
        // The type is the server's: typing marks, unknown and foreign kinds get no balloon.
        const int32_t type = int32_t(message->m_Type);
        if (type < SGC_ChatMessage::MT_TEXT || type > SGC_ChatMessage::MT_PAIR_ANIM_REJECTED) continue;
        AUI_Balloon* kept = nullptr;
        // A changed message gets a new balloon even if it has one; the old one stays in m_Balloons
        // and is retired below.
        if (!(message->m_StateFlags & SGC_ChatMessage::FLAG_CHANGED))
            for (size_t k = 0; k < m_Balloons.size(); ++k)
                if (m_Balloons[k]->Balloon_GetMessage() == message)
                {
                    kept = m_Balloons[k];
                    // The last entry fills the gap. The order of this list no longer matters,
                    // since what remains in it is only retired.
                    m_Balloons[k] = m_Balloons.back();
                    m_Balloons.pop_back();
                    break;
                }
        if (kept)
        {
            // Scrolling or enabling restarts the lifetime of the balloons brought into view. When
            // a new message is the cause, the older balloons keep their age and go on expiring.
            if (!newMessage) kept->m_CreationTime = now;
            made.push_back(kept);
            continue;
        }
        // If it stayed set, the message's balloon would be replaced on each Rebuild instead of
        // being reused.
        message->m_StateFlags &= ~SGC_ChatMessage::FLAG_CHANGED;
        message->ChatMessage_ExtractMessageData();
        AUI_Balloon* balloon = CreateBalloon(message, now);
        if (!balloon) continue;
        MAT_Vector3 position;
        // The new balloon starts at its sender with zero travel time, so that the layout pass can
        // move it to its place from there. If the sender is not in the scene, the position starts
        // out as zero.
        ChatSceneObserver_GetTargetPosition(CsoSenderOf(balloon), 1, 0, position, nullptr);
        balloon->Balloon_MoveTo(position, now, 0.0f);
        made.push_back(balloon);
    }
    // What is left was not reused. Ownership passes to m_Retired, and the next Update deletes it.
    for (AUI_Balloon* balloon : m_Balloons)
    {
        balloon->Node_MarkGarbage();
        m_Retired.push_back(balloon);
    }
    m_Balloons.swap(made);
    // Lays out at once, so the new set is in place without waiting for the next frame.
    LayoutPass();
    m_Idle = 1;
}

// Returns null if no window could be made from the template, and Rebuild then skips the message.
// Otherwise the caller owns the balloon, while its window hangs below the balloon array window.
// Events are connected by message type, so a balloon reports only what its kind of message offers.
AUI_Balloon* AUI_ChatSceneObserver::CreateBalloon(SGC_ChatMessage* message, float now)
{
    auto* balloon = new AUI_Balloon(CsoTruncate(m_Layout.minimumWidth), CsoTruncate(m_Layout.maximumWidth));
    USI_Node_Window* window = balloon->Balloon_Create(m_BalloonTemplate, message, now);
    if (!window)
    {
        delete balloon;
        return nullptr;
    }
    window->SetName(MOS_StringT<24, 1>(u"BalloonWindow"));
    balloon->Balloon_MoveTo(MAT_Vector3{0.0f, 0.0f, 0.0f}, now, 0.0f);
    // Place makes a balloon with this flag jump to its spot; without it the newest one can glide
    // there from its sender.
    balloon->m_Flags &= ~kBalloonNewFlag;
    balloon->SetTailState(0, nullptr);
    balloon->Balloon_Hide(0);
    m_BalloonArrayWindow->InsertChild(window, -1);

    const int32_t type = int32_t(message->m_Type);
    using Self = AUI_ChatSceneObserver;
    if (type == SGC_ChatMessage::MT_TEXT_WHISPERED || type == SGC_ChatMessage::MT_SMILEY_WHISPERED)
        EVS_Connect(balloon->WhisperBalloonClicked, balloon, this, m_Forward[FW_WHISPER],
                    &Self::OnWhisperImplementation);
    if (type == SGC_ChatMessage::MT_FILE)
        EVS_Connect(balloon->BrowseImages, balloon, this, m_Forward[FW_BROWSE],
                    &Self::OnBrowseImplementation);
    // This test and the next one rely on the order of the message types. A type added between the
    // two ends would be connected as well.
    if (type >= SGC_ChatMessage::MT_LINK_USER && type <= SGC_ChatMessage::MT_LINK_ROOM)
        EVS_Connect(balloon->LinkBalloonClicked, balloon, this, m_Forward[FW_LINK],
                    &Self::OnLinkImplementation);
    if (type >= SGC_ChatMessage::MT_PAIR_ANIM_REQUEST && type <= SGC_ChatMessage::MT_PAIR_ANIM_REJECTED)
    {
        EVS_Connect(balloon->PairAnimationAccept, balloon, this, m_Forward[FW_ACCEPT],
                    &Self::OnAcceptImplementation);
        EVS_Connect(balloon->PairAnimationReject, balloon, this, m_Forward[FW_REJECT],
                    &Self::OnRejectImplementation);
        EVS_Connect(balloon->PairAnimationTimeout, balloon, this, m_Forward[FW_TIMEOUT],
                    &Self::OnTimeoutImplementation);
        EVS_Connect(balloon->PairAnimationPlay, balloon, this, m_Forward[FW_PLAY],
                    &Self::OnPlayImplementation);
    }
    // Touch and menu events are connected for balloons of all types.
    EVS_Connect(balloon->BalloonTouched, balloon, this, m_Forward[FW_TOUCHED],
                &Self::OnTouchedImplementation);
    EVS_Connect(balloon->BalloonMenuRootClicked, balloon, this, m_Forward[FW_MENU_ROOT],
                &Self::OnMenuRootImplementation);
    return balloon;
}

// ---- layout pass ----

float AUI_ChatSceneObserver::GetBalloonLifeTime() const
{
    // Measured in the same unit as the frame clock. A hide delay of 10 gives 20 for kind 1 and 30
    // for kind 2; the other kinds ignore the delay.
    if (m_Layout.kind == 1) return 2.0f * m_HideDelay;
    if (m_Layout.kind == 2) return 3.0f * m_HideDelay;
    return 1440.0f;
}

// Places balloons from newest to oldest, stacking upward, and hides those that are expired, held
// back or beyond the end of the stack. Nothing moves until all records exist, because
// ResolveOverlaps has to see the whole set before ApplyPlacement uses it.
void AUI_ChatSceneObserver::LayoutPass()
{
    if (!IsActive() || m_Balloons.empty()) return;
    SGS_Scene* scene = m_Scene.Get();
    SGC_Chat* chat = ChatSceneObserver_GetChat();
    const Layout& l = m_Layout;
    const float now = l.now;
    const Pair touched = l.touched.Get() ? CsoSenderOf(l.touched.Get()) : Pair{};

    if (scene->Scene_GetFlags() & kChatHoldFlag)
    {
        // The time is taken once, when the flag is first seen. Balloons created from then on stay
        // hidden until the scene drops the flag; older ones remain visible.
        if (m_HoldBackTime == kNoHoldBack) m_HoldBackTime = scene->Scene_GetTime();
    }
    else
        m_HoldBackTime = kNoHoldBack;

    // Built anew in each pass, because the head positions are used up as stacking points below.
    m_Participants.clear();
    const int32_t rows = chat->Chat_GetParticipantCount();
    for (int32_t r = 0; r < rows; ++r)
    {
        Participant p;
        p.userId = static_cast<uint32_t>(chat->Chat_GetParticipantId(r));
        p.found = ChatSceneObserver_GetTargetPosition({static_cast<int32_t>(p.userId), 0}, 0, 0, p.head,
                                                      &p.hovered);
        m_Participants.push_back(p);
    }

    // Negative, so neighbours may overlap. At scale 1 a balloon 40 high moves the next one up by
    // -11 + 40 + 0.5 = 29.5.
    const float gap = USI_Device::ScaleByScreenDpi(-11.0f);
    float m = ChatSceneObserver_GetBaseLineY(0, 0);
    m_Placements.clear();
    const bool headKinds = l.kind == 1 || l.kind == 2;
    const float life = GetBalloonLifeTime();
    // For kinds 1 and 2 a hide delay of zero or less turns expiry off.
    const bool expires = !headKinds || life > 0.0f;
    const bool isPrivate = (l.flags & LF_PRIVATE) != 0;
    size_t index = 0;
    for (; index < m_Balloons.size(); ++index)
    {
        AUI_Balloon* b = m_Balloons[index];
        const bool expired = expires && now > b->m_CreationTime + life;
        if (expired || b->m_CreationTime >= m_HoldBackTime)
            b->Balloon_Hide(0);
        else
        {
            const Pair sender = CsoSenderOf(b);
            Participant* p = nullptr;
            for (Participant& candidate : m_Participants)
                if (candidate.userId == uint32_t(sender.userId) && candidate.objectId == 0)
                {
                    p = &candidate;
                    break;
                }
            const int32_t first = m_Placements.empty() ? 1 : 0;
            const int32_t own = sender.userId == m_OwnUserId ? 1 : 0;
            if (headKinds && p)
            {
                PlaceAtHead(b, p->head, first, 1, !isPrivate && p->hovered, touched);
                // The sender's point moves up past this balloon, so the sender's next older one
                // lands above it.
                p->head.y -= gap + m_Placements.back().height + 0.5f;
                // The stack has left the top of the canvas. The last participant is copied over
                // this one and the list is shortened, after which p must not be used.
                if (p->head.y + l.anchor.y < 0.0f)
                {
                    *p = m_Participants.back();
                    m_Participants.pop_back();
                }
            }
            else if (headKinds)
            {
                PlaceAtHead(b, MAT_Vector3{0.0f, 0.0f, 0.0f}, 0, 0, 0, touched);
                m -= gap + m_Placements.back().height + 0.5f;
            }
            else if (p)
            {
                // First is 0 here and inChat is 0 in the branch below, so balloons in a column
                // never get a tail.
                PlaceInColumn(b, MAT_Vector3{0.0f, m, 0.0f}, 0, 1, own, p->hovered, touched);
                m -= gap + m_Placements.back().height + 0.5f;
            }
            else
            {
                PlaceInColumn(b, MAT_Vector3{0.0f, m, 0.0f}, first, 0, own, 0, touched);
                m -= gap + m_Placements.back().height + 0.5f;
            }
        }
        if (int64_t(m_Placements.size()) >= int64_t(l.capacity)) break;
        // For kind 1 the pass ends when no participant has room left, for the other kinds when the
        // running line leaves the top of the canvas.
        if (l.kind == 1 ? m_Participants.empty() : m + l.anchor.y < 0.0f) break;
    }
    // After a break, index is the last balloon handled, so the hiding starts with the one after
    // it. If the loop ran to its end there is nothing to hide.
    for (size_t j = index + 1; j < m_Balloons.size(); ++j) m_Balloons[j]->Balloon_Hide(0);
    ResolveOverlaps(gap);
    for (Placement& record : m_Placements) ApplyPlacement(record);
}

// Leaves own at 0 and column off, so neither the indent nor the tint for own balloons applies at a
// head.
void AUI_ChatSceneObserver::PlaceAtHead(AUI_Balloon* balloon, const MAT_Vector3& position, int32_t first,
                                        int32_t inChat, int32_t pulse, const Pair& touched)
{
    Place(balloon, position, first, inChat, 0, pulse, touched, false);
}

void AUI_ChatSceneObserver::PlaceInColumn(AUI_Balloon* balloon, const MAT_Vector3& position, int32_t first,
                                          int32_t inChat, int32_t own, int32_t pulse, const Pair& touched)
{
    Place(balloon, position, first, inChat, own, pulse, touched, true);
}

// Sets scale, tail and sender mark on the balloon right away, but only records position, colour
// and move style, since ResolveOverlaps may still shift the balloon. The position is the middle of
// the balloon's bottom edge.
void AUI_ChatSceneObserver::Place(AUI_Balloon* b, const MAT_Vector3& position, int32_t first, int32_t inChat,
                                  int32_t own, int32_t pulse, const Pair& touched, bool column)
{
    const Layout& l = m_Layout;
    Placement record;
    record.balloon = b;
    float scale = CsoScale();
    if (SGC_ChatMessage* message = b->Balloon_GetMessage(); message && b->Balloon_IsPairAnimation())
    {
        // The two factors can combine: a rejected request that has not expired is drawn at 1.15 *
        // 0.7 = 0.805 of the normal size.
        if (!message->ChatMessage_IsPairAnimationExpired()) scale *= 1.15f;
        if (message->m_Type == SGC_ChatMessage::MT_PAIR_ANIM_REJECTED) scale *= 0.7f;
    }
    b->Balloon_SetScale(scale);
    const float w = b->Balloon_GetOuterSize().x * scale, h = b->Balloon_GetOuterSize().y * scale;
    record.width = w, record.height = h;
    record.senderAbsent = inChat ? 0 : 1;
    record.position = position;
    float& x = record.position.x;
    const float y = record.position.y;
    if (column)
    {
        const bool isPrivate = (l.flags & LF_PRIVATE) != 0;
        // With the area starting at 0, anchor 0, margin -3 and a width of 200, x is 97, or 127 for
        // an own balloon.
        if (l.kind == 0)
            x = l.areaLeft - l.anchor.x + l.sideMargin + w / 2 + (own ? 30.0f : 0.0f);
        else if (l.kind == 3)
        {
            // In a private chat the indent changes sides and goes to the other person's balloons.
            // With the right edge at 1920, margin -3 and a width of 200, x is 1823 without it and
            // 1793 with it.
            const float k = (own && !isPrivate) || (!own && isPrivate) ? 30.0f : 0.0f;
            x = l.areaRight - l.anchor.x - (l.sideMargin + w / 2 + k);
        }
        else if (l.kind >= 4 && l.kind <= 6)
            x = own ? l.areaLeft - l.anchor.x + l.sideMargin + w / 2
                    : l.areaRight - l.anchor.x - l.sideMargin - w / 2;
    }
    // Left, top, right, bottom, cut by 8 on the left and right so that balloons may touch a little
    // at the sides. ResolveOverlaps moves and widens boxB, while boxA keeps the first position.
    const float box[4] = {x - w / 2 + 8.0f, y - h, x + w / 2 - 8.0f, y};
    std::copy(box, box + 4, record.boxA);
    std::copy(box, box + 4, record.boxB);

    if (!(l.flags & LF_SCROLLED) && first && inChat && !(column && l.kind >= 4 && l.kind <= 6))
    {
        // x is relative to the anchor, so its sign tells which side of the anchor the balloon is
        // on.
        b->SetTailState(x < 0.0f ? 2 : 1, nullptr);
        b->SetTailPosition(x < 0.0f ? 0.45f : 0.55f, nullptr);
    }
    else
        b->SetTailState(0, nullptr);

    const int32_t mark = (b->m_Flags & AUI_Balloon::FLAG_SENDER_IN_CHAT) ? 1 : 0;
    if (mark != (inChat ? 1 : 0)) b->SetSenderIsInChat(inChat);
    // A balloon placed at a head is always marked as being in the chat; an absent sender then
    // shows only in the paler colour below.
    if (!column && !(b->m_Flags & AUI_Balloon::FLAG_SENDER_IN_CHAT)) b->SetSenderIsInChat(1);

    // The effects multiply. An absent sender in a scrolled view gives 0.9 * 0.95 = 0.855 for the
    // colour and 0.85 * 0.9 = 0.765 for the alpha.
    PIG_Color::RGBA_F32 c = inChat ? kCsoWhite : PIG_Color::RGBA_F32{0.9f, 0.9f, 0.9f, 0.85f};
    if (l.flags & LF_SCROLLED) c = CsoTimes(c, 0.95f, 0.95f, 0.95f, 0.9f);
    if (pulse && !(l.flags & LF_PRIVATE))
    {
        // Swings between 0.7 and 1.0 with the frame clock, so a hovered sender's balloons pulse.
        const float f = std::sin(8.0f * l.now) * 0.15f + 0.85f;
        c = CsoTimes(c, f, f, f, f);
    }
    if (column && own) c = CsoTimes(c, l.colour.r, l.colour.g, l.colour.b, l.colour.a);
    // While a balloon is touched, those of other senders are dimmed and the sender's own stay as
    // they are.
    if (touched.userId > 0 && !CsoSamePair(touched, CsoSenderOf(b))) c = CsoTimes(c, 0.8f, 0.8f, 0.8f, 0.85f);
    record.colour = c;

    USI_Node_Window* window = b->Balloon_GetWindow();
    const bool hidden = window && window->state == USI_Node_Window::STATE_HIDDEN;
    const bool scrolled = (l.flags & LF_SCROLLED) != 0;
    // Style 0 jumps to the place, style 1 glides in half the time, and 2 and 3 take the full time.
    // A hidden balloon would otherwise slide in from an outdated spot, and after an anchor or
    // layout change the old positions mean nothing.
    if ((l.flags & (LF_ANCHOR_MOVED | LF_KIND_CHANGED | LF_FRACTION_CHANGED)) ||
        (b->m_Flags & kBalloonNewFlag) || (scrolled && hidden) || (!first && hidden))
        record.moveStyle = 0;
    else if (scrolled)
        record.moveStyle = 1;
    else
        record.moveStyle = first ? 3 : 2;
    m_Placements.push_back(record);
}

// Compares each record with the newer ones before it and lifts the older one above when they
// collide. Balloons only ever move up, but a lift can cause a new collision, so passes repeat
// until one changes nothing or the limit is reached.
void AUI_ChatSceneObserver::ResolveOverlaps(float gap)
{
    const size_t n = m_Placements.size();
    if (n < 2) return;
    // Positions come from avatars the server placed: the passes are bounded so that no value can
    // hold a frame.
    const size_t limit = 4 * n;
    for (size_t pass = 0;; ++pass)
    {
        if (pass >= limit)
        {
            RTTI_Class* record = GetStaticClass();
            record->Class_LogIfEnabled(RTTI_Class::LOG_WARN,
                                       "AUI_ChatSceneObserver::ChatSceneObserver_ResolveOverlaps",
                                       MOS_StringTemp(u"overlaps left after the last pass"));
            return;
        }
        bool moved = false;
        for (size_t j = 1; j < n; ++j)
            for (size_t i = j; i-- > 0;)
            {
                Placement& a = m_Placements[i];
                Placement& b = m_Placements[j];
                float* I = a.boxB;
                float* J = b.boxB;
                // For kind 1 with both senders present, balloons that are apart sideways do not
                // collide, and one of another sender may also stay below. Balloons of one sender
                // are still forced upward in order of age. Other cases ignore the sideways
                // distance.
                if (m_Layout.kind == 1 && !a.senderAbsent && !b.senderAbsent)
                {
                    if (J[0] >= I[2] || I[0] >= J[2]) continue;
                    AUI_Balloon* ba = a.balloon;
                    AUI_Balloon* bb = b.balloon;
                    const bool differ = !ba || !bb || !CsoSamePair(CsoSenderOf(ba), CsoSenderOf(bb));
                    if (differ && J[1] - gap >= I[3]) continue;
                }
                if (I[1] >= J[3] + gap) continue;
                // With the lower box's top at 300 and a gap of -11, the older balloon's bottom
                // goes to 310.5. The test above then compares 300 with 299.5 and passes; without
                // the extra 0.5 rounding could trip it again.
                const float newY = I[1] - gap - 0.5f;
                const float d = newY - b.position.y;
                J[1] += d;
                J[3] += d;
                b.position.y = newY;
                // Both boxes take on their common width, so from now on the pair blocks as one
                // stack and a third balloon that meets either of them is lifted too.
                const float left = std::min(I[0], J[0]), right = std::max(I[2], J[2]);
                I[0] = J[0] = left;
                I[2] = J[2] = right;
                moved = true;
            }
        if (!moved) return;
    }
}

void AUI_ChatSceneObserver::ApplyPlacement(Placement& record)
{
    AUI_Balloon* b = record.balloon;
    if (!b || !IsActive()) return;
    const float factor = record.moveStyle == 0 ? 0.0f : record.moveStyle == 1 ? 0.5f : 1.0f;
    b->m_Flags &= ~kBalloonNewFlag;
    // The bottom edge is above the top of the canvas, so nothing of the balloon could be seen.
    if (record.boxB[3] + m_Layout.anchor.y < 0.0f)
        b->Balloon_Hide(0);
    else
    {
        b->SetColor(record.colour, nullptr, -1.0f, 0.0f);
        b->Balloon_Show();
    }
    const bool head = m_Layout.kind == 1 || m_Layout.kind == 2;
    // A touched pair animation balloon at a head stays where it is and is only refreshed, so it
    // does not move away while it is being used.
    if (head && m_Layout.touched.Get() == b && b->Balloon_IsPairAnimation())
    {
        b->Balloon_Update(m_Layout.now, 0);
        return;
    }
    // The travel time is 0, 0.15 or 0.3, depending on the move style.
    b->Balloon_MoveTo(record.position, m_Layout.now, factor * 0.3f);
    b->Balloon_Update(m_Layout.now, 1);
}

// ---- background and hit test ----

void AUI_ChatSceneObserver::UpdateBackground()
{
    SGS_Scene* scene = m_Scene.Get();
    if (!scene) return;
    const Layout& l = m_Layout;
    bool on = false;
    // No background while a button is held or without balloons. Panel kinds otherwise always show
    // it, kinds 0 and 3 only while the mouse is over their column.
    if (!scene->Scene_GetPick().ScenePick_IsDown(SGS_ScenePick::BT_ANY) && !m_Balloons.empty())
    {
        if (l.kind >= 4 && l.kind <= 6)
            on = true;
        else if (l.kind == 0 || l.kind == 3)
        {
            MAT_Vector2 mouse;
            scene->Scene_GetPick().ScenePick_GetMousePosition(mouse, 0);
            const int32_t x = CsoTruncate(mouse.x), y = CsoTruncate(mouse.y);
            const bool side = l.kind == 0 ? float(x) <= l.columnRight : float(x) >= l.columnLeft;
            const PIG_Rectangle rect = CsoPixelRect();
            on = side && rect.left <= x && x < rect.right && rect.top <= y && y < rect.bottom;
        }
    }
    if (on)
    {
        m_BackgroundShown = 1;
        const float base = ChatSceneObserver_GetBaseLineY(1, 1);
        // The panel reaches from the canvas's zero line down to the base line. With anchor y 100
        // and a base of 500 it is 600 high and centred at 300, which is 200 relative to the
        // anchor.
        ShowBackground(MAT_Vector3{(l.columnLeft + l.columnRight) / 2 - l.anchor.x,
                                   (l.anchor.y + base) / 2 - l.anchor.y, 0.0f},
                       MAT_Vector2{l.columnWidth, l.anchor.y + base});
        return;
    }
    m_BackgroundShown = 0;
    ShowBackground(MAT_Vector3{0.0f, 0.0f, 0.0f}, MAT_Vector2{0.0f, 0.0f});
    // A wheel movement of less than one step leaves a fraction such as 0.6 behind. It is dropped
    // once the background is gone, so that it does not add to a later scroll.
    if (!(l.flags & LF_SCROLLED) && m_ScrollOffset > 0.0f)
    {
        m_ScrollOffset = 0.0f;
        ChatSceneObserver_Rebuild(0, 0);
    }
}

void AUI_ChatSceneObserver::ShowBackground(const MAT_Vector3& position, const MAT_Vector2& size)
{
    if (!m_BackWindow) return;
    // A zero size is how callers ask for the background to be hidden.
    if (std::fabs(size.x) <= kCsoZero && std::fabs(size.y) <= kCsoZero)
    {
        m_BackWindow->Hide();
        return;
    }
    if (USI_Node* back = m_BackWindow->FindNodeByName(MOS_StringTemp(u"BalloonBack"));
        USI_Node_Bitmap::DynamicCast(back))
    {
        back->m_Scale = MAT_Vector3{size.x, size.y, 0.0f};
        back->m_Position = position;
    }
    m_BackWindow->m_Color = kCsoWhite;
    m_BackWindow->SetShownState();
}

int32_t AUI_ChatSceneObserver::ChatSceneObserver_HitTest(const PIG_Point& point) const
{
    // Relies on the background state of the last frame. The point is in canvas coordinates, so the
    // anchor is added to the relative base line; the column's edges count as inside.
    if (!m_BackgroundShown || point.y < 0) return 0;
    if (point.x < CsoTruncate(m_Layout.columnLeft) || point.x > CsoTruncate(m_Layout.columnRight)) return 0;
    return float(point.y) <= float(CsoTruncate(m_Layout.anchor.y)) + ChatSceneObserver_GetBaseLineY(1, 1) ? 1
                                                                                                          : 0;
}

// ---- scrolling ----

void AUI_ChatSceneObserver::AddScrollOffset(float delta)
{
    m_ScrollOffset += delta;
    // Written as a negated test so that NaN is reset to 0 together with negative values.
    if (!(m_ScrollOffset >= 0.0f)) m_ScrollOffset = 0.0f;
    SGC_Chat* chat = ChatSceneObserver_GetChat();
    const int32_t count = chat ? chat->Chat_GetMessageCount() : 0;
    // The offset stops where the oldest message is still shown: with 10 messages, 8.5 plus 3
    // becomes 9.
    if (m_ScrollOffset >= float(count)) m_ScrollOffset = count > 0 ? float(count - 1) : 0.0f;
}

void AUI_ChatSceneObserver::ChatSceneObserver_ScrollBy(int32_t steps)
{
    // Set before the rebuild so that its layout pass already uses the scrolled look and the
    // shorter glide. Zero steps means back to the newest message.
    m_Layout.flags |= LF_SCROLLED;
    if (steps == 0)
        m_ScrollOffset = 0.0f;
    else
        AddScrollOffset(float(steps));
    ChatSceneObserver_Rebuild(0, 0);
}

void AUI_ChatSceneObserver::ChatSceneObserver_ScrollByWheel(float amount)
{
    m_Layout.flags &= ~LF_SCROLLED;
    if (amount == 0.0f || amount != amount) return;
    // Grows faster than the wheel movement: 1.2 gives 1 step and 2.4 gives about 2.3. The power is
    // taken of the absolute value, as a negative base with a fractional exponent gives NaN, and
    // the sign is put back afterwards.
    const float magnitude = std::pow(std::fabs(amount) * 0.8333333f, 1.2f);
    AddScrollOffset(amount < 0.0f ? -magnitude : magnitude);
    ChatSceneObserver_Rebuild(0, 0);
}

void AUI_ChatSceneObserver::ChatSceneObserver_AddPixelOffset(float value, int32_t absolute)
{
    // Takes effect through GetBaseLineY in the next layout pass, and only while the fraction is
    // not negative.
    m_PixelOffset = absolute ? value : m_PixelOffset + value;
}

// ---- pokes ----

void AUI_ChatSceneObserver::ChatSceneObserver_CreatePoke(float now, const Pair& start, const Pair& target,
                                                         const PIG_Bitmap32* picture,
                                                         const PIG_Point& pictureSize, float duration,
                                                         float scale)
{
    // The product is made in 64 bits so that large sides cannot overflow. A missing or empty
    // picture makes no poke.
    if (!picture || int64_t(picture->Bitmap_GetSize().x) * picture->Bitmap_GetSize().y == 0) return;
    if (!m_PokeTemplate || !m_PokeArrayWindow) return;
    USI_Device* device = USI_Device::GetInstance();
    USI_Node* clone = device ? device->CloneObject(m_PokeTemplate) : m_PokeTemplate->Clone();
    USI_Node_Window* window = USI_Node_Window::DynamicCast(clone);
    if (!window)
    {
        delete clone;
        return;
    }
    window->SetName(MOS_StringT<24, 1>(u"PokeWindow"));
    m_PokeArrayWindow->InsertChild(window, -1);
    window->Show(0);

    auto* poke = new Poke();
    // The asset can go while the poke flies: the poke draws its own copy.
    poke->picture = *picture;
    if (USI_Node_Bitmap* bitmap =
            USI_Node_Bitmap::DynamicCast(window->FindNodeByName(MOS_StringTemp(u"PokeBitmap"))))
    {
        // The node keeps a pointer into the Poke. This works because m_Pokes holds pointers, so a
        // Poke stays at its address when the list grows.
        bitmap->SetSourcePicture(&poke->picture);
        bitmap->ReleaseResources();
        bitmap->CreateResources(1);
    }
    poke->state = 0;
    poke->window = window;
    poke->start = start;
    // Without a target the poke stays with its start, and UpdatePokes gives it the shorter flight.
    poke->target = target.userId == 0 && target.itemId == 0 ? start : target;
    poke->creationTime = now;
    poke->motion.CubicMotion_Jump(0.0f, MAT_Vector3{0.0f, 0.0f, 0.0f});
    poke->stateStart = 0.0f;
    poke->duration = duration;
    poke->pictureWidth = pictureSize.x;
    poke->pictureHeight = pictureSize.y;

    const DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    const DOB_Canvas* canvas = screen ? screen->Screen_GetMainCanvas() : nullptr;
    const float k = (canvas ? canvas->m_Dpi : DOB_DEFAULT_DPI) / DOB_DEFAULT_DPI;
    // Stays zero if the option is missing or empty, and the poke's width and height are then 0 as
    // well.
    MAT_Vector3 sizeScale{0.0f, 0.0f, 0.0f};
    if (SGD_Options* options = SGP_PresenceHost::PresenceHost_Options())
        if (auto* value = options->FindNode<DAB_Vector3>(u"pokesizescale");
            value && value->Value_GetCount() > 0)
        {
            const DAB_Vector3Value row = value->Vector3_GetValue(0);
            sizeScale = MAT_Vector3{row.x, row.y, row.z};
        }
    poke->scaleX = k * sizeScale.x * scale;
    poke->scaleY = k * sizeScale.y * scale;
    poke->width = float(poke->pictureWidth) * poke->scaleX;
    poke->height = float(poke->pictureHeight) * poke->scaleY;
    window->m_Scale = MAT_Vector3{poke->scaleX, poke->scaleY, 1.0f};

    poke->offset = MAT_Vector3{CsoRandom() < 0.5f ? -kCsoSideMark : kCsoSideMark, -poke->height / 2, 0.0f};

    // The newest earlier poke on the same target goes above the new one and to its other side.
    int64_t newest = -1;
    for (size_t i = m_Pokes.size(); i-- > 0;)
        if (CsoSamePair(m_Pokes[i]->target, poke->target))
        {
            newest = int64_t(i);
            break;
        }
    // With both heights 80, both offsets at -40 and a draw of 0.5, the shift is 0 - (80 + 5) =
    // -85. The earlier poke moves to -125, which leaves a gap of 5 between the two. All older
    // pokes on this target shift by the same amount and keep their spacing.
    if (newest >= 0)
    {
        Poke* n = m_Pokes[size_t(newest)];
        const float r = CsoRandom();
        const float P = (poke->height + n->height) / 2;
        const float S = poke->offset.y - n->offset.y - (P + r * poke->height / 8);
        for (int64_t i = newest; i >= 0; --i)
            if (CsoSamePair(m_Pokes[size_t(i)]->target, poke->target)) m_Pokes[size_t(i)]->offset.y += S;
        const float w = n->width;
        // The sign comes from the tiny mark the earlier poke got when it was made. Now it turns
        // into a real offset between a sixth and a third of the width, 15 to 30 for a width of 90,
        // and the new poke gets the opposite mark for its own turn.
        const float side = std::signbit(n->offset.x) ? -1.0f : 1.0f;
        n->offset.x = side * (w / 6 + CsoRandom() * (w / 3 - w / 6));
        poke->offset.x = n->offset.x < 0.0f ? kCsoSideMark : -kCsoSideMark;
    }
    // New pokes go to the end, which is why the search above runs backward to find the newest.
    m_Pokes.push_back(poke);
}

void AUI_ChatSceneObserver::UpdatePokes(float now)
{
    USI_Device* device = USI_Device::GetInstance();
    for (size_t i = 0; i < m_Pokes.size();)
    {
        Poke* poke = m_Pokes[i];
        // An expired poke is removed without advancing i, since the next one moves into its slot.
        // The age counts from creation, so a poke still waiting for its start member expires too.
        if (now > poke->creationTime + poke->duration)
        {
            if (poke->window)
            {
                if (USI_Node_Bitmap* bitmap = USI_Node_Bitmap::DynamicCast(
                        poke->window->FindNodeByName(MOS_StringTemp(u"PokeBitmap"))))
                    bitmap->SourceBitmap = nullptr;
                if (device)
                    device->AddToGarbageCollector(poke->window, 0, 0);
                else
                    delete poke->window;
            }
            delete poke;
            m_Pokes.erase(m_Pokes.begin() + std::ptrdiff_t(i));
            continue;
        }
        // Advanced before the tests below, whose continue would otherwise repeat the same poke
        // forever.
        ++i;
        MAT_Vector3 at;
        if (poke->state == 0)
        {
            // State 0 waits until the start member can be found. From state 1 on the target is
            // asked for in each frame, and while it cannot be found the window keeps its last
            // position.
            if (!ChatSceneObserver_GetTargetPosition(poke->start, 0, 1, at, nullptr)) continue;
            poke->stateStart = now;
            poke->motion.CubicMotion_Plan(0.0f, at, MAT_Vector3{0.0f, 0.0f, 0.0f}, at, 1.0f);
            poke->state = 1;
        }
        else
        {
            MAT_Vector3 goal;
            if (!ChatSceneObserver_GetTargetPosition(poke->target, 0, 1, goal, nullptr)) continue;
            goal = goal + poke->offset;
            if (poke->state == 1)
            {
                const float u = CsoSamePair(poke->start, poke->target) ? 0.5f : 1.5f;
                const float d = now - poke->stateStart;
                if (d >= u)
                {
                    // The flight's curve runs over progress from 0 to 1, while state 2 runs on the
                    // clock. The jump restarts the motion at the goal on the new time base.
                    poke->motion.CubicMotion_Jump(now, goal);
                    poke->state = 2;
                    at = goal;
                }
                else
                {
                    const float p = std::clamp(d / u, 0.0f, 1.0f);
                    // The exponent is about 0.756 and is chosen so that 0.4 of the time gives 0.5.
                    // The next line turns that into 0.75 of the way, so the poke starts fast and
                    // slows toward the end.
                    const float e = std::pow(p, -std::log(2.0f) / std::log(0.4f));
                    const float s = 1.0f - (1.0f - e) * (1.0f - e);
                    MAT_Vector3 velocity;
                    poke->motion.CubicMotion_Evaluate(s, at, &velocity);
                    // Planned anew in each frame from the present point and velocity over the
                    // remaining progress, so the path bends toward a moving target without a jump.
                    poke->motion.CubicMotion_Plan(s, at, velocity, goal, 1.0f - s);
                }
            }
            else
            {
                MAT_Vector3 velocity;
                poke->motion.CubicMotion_Evaluate(now, at, &velocity);
                // After arrival the poke keeps following its target, aiming to reach it 0.5 after
                // the present time.
                poke->motion.CubicMotion_Plan(now, at, velocity, goal, 0.5f);
            }
        }
        // Whole numbers keep the picture from being drawn between pixels.
        if (poke->window) poke->window->m_Position = MAT_Vector3{std::floor(at.x), std::floor(at.y), 0.0f};
    }
}

// ---- forwarding ----

AUI_Balloon* AUI_ChatSceneObserver::SenderBalloon(const EVS_Record& record)
{
    // Gives null if the event is missing or its sender is not a balloon.
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    return RTTI_IsKindOf(sender, AUI_Balloon::GetStaticClass()) ? static_cast<AUI_Balloon*>(sender) : nullptr;
}

namespace
{
template <class E> bool CsoCanFire(const E& event)
{
    return event.m_Connections && event.Event_IsFireable();
}
} // namespace

void AUI_ChatSceneObserver::OnWhisperImplementation(const EVS_RecordT<int32_t>& record)
{
    // Passes the balloon's argument on unchanged, so listeners connect once to the observer and
    // not to balloons that come and go.
    if (CsoCanFire(WhisperBalloonClicked)) WhisperBalloonClicked.Event_Fire(record.Arg<0>());
}

void AUI_ChatSceneObserver::OnTouchedImplementation(
    const EVS_RecordT<int32_t, SGC_ChatMessage*, int32_t>& record)
{
    AUI_Balloon* balloon = SenderBalloon(record);
    // A zero first argument ends the touch. The stored balloon steers the dimming in Place and the
    // standstill in ApplyPlacement, and it is updated before listeners are told.
    m_Layout.touched.Reference_Assign(record.Arg<0>() ? balloon : nullptr);
    if (CsoCanFire(BalloonTouched))
        BalloonTouched.Event_Fire(balloon, record.Arg<0>(), record.Arg<1>(), record.Arg<2>());
}

void AUI_ChatSceneObserver::OnBrowseImplementation(const EVS_RecordT<SGC_ChatMessage*>& record)
{
    if (CsoCanFire(BrowseImages)) BrowseImages.Event_Fire(record.Arg<0>());
}

void AUI_ChatSceneObserver::OnLinkImplementation(const EVS_RecordT<SGC_ChatMessage*>& record)
{
    if (CsoCanFire(LinkBalloonClicked)) LinkBalloonClicked.Event_Fire(record.Arg<0>());
}

void AUI_ChatSceneObserver::OnMenuRootImplementation(const EVS_RecordT<SGC_ChatMessage*>& record)
{
    if (CsoCanFire(BalloonMenuRootClicked)) BalloonMenuRootClicked.Event_Fire(record.Arg<0>());
}

void AUI_ChatSceneObserver::OnAcceptImplementation(const EVS_RecordT<SGC_ChatMessage*>& record)
{
    if (CsoCanFire(PairAnimationAccept)) PairAnimationAccept.Event_Fire(record.Arg<0>());
}

void AUI_ChatSceneObserver::OnRejectImplementation(const EVS_RecordT<SGC_ChatMessage*>& record)
{
    if (CsoCanFire(PairAnimationReject)) PairAnimationReject.Event_Fire(record.Arg<0>());
}

void AUI_ChatSceneObserver::OnTimeoutImplementation(const EVS_RecordT<SGC_ChatMessage*>& record)
{
    if (CsoCanFire(PairAnimationTimeout)) PairAnimationTimeout.Event_Fire(record.Arg<0>());
}

void AUI_ChatSceneObserver::OnPlayImplementation(const EVS_RecordT<SGC_ChatMessage*>& record)
{
    // The balloon's event carries just the message; the 0 is added here as the second argument.
    if (CsoCanFire(PairAnimationPlay)) PairAnimationPlay.Event_Fire(record.Arg<0>(), 0);
}

// ---- release ----

void AUI_ChatSceneObserver::ChatSceneObserver_Release()
{
    // Scene and chat go first, so IsActive is already false if anything reached from the deletions
    // below calls back into a frame method.
    m_Scene.Reference_Assign(nullptr);
    m_Chat.Reference_Assign(nullptr);
    m_Hovered.Reference_Assign(nullptr);
    m_Layout.touched.Reference_Assign(nullptr);
    // The records point to balloons and must not outlive them.
    m_Placements.clear();
    DeleteBalloons(m_Balloons);
    DeleteBalloons(m_Retired);
    DeletePokes();
    for (USI_Node_Window* window : {m_BalloonArrayWindow, m_PokeArrayWindow})
        if (window)
        {
            // Cleared only if it is still this observer, so one that has since taken over the
            // window is left in place.
            if (window->observer.Get() == this) window->observer = nullptr;
            window->Hide();
        }
    // The windows were only looked up, so the pointers are dropped without deleting anything.
    // CreatePoke and ShowBackground test for null, and a new Init finds the windows again.
    m_BackWindow = m_BalloonArrayWindow = m_BalloonTemplate = m_PokeArrayWindow = m_PokeTemplate = nullptr;
}
