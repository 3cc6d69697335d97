/*
 * Turns behaviour messages into text and back, and fills in the chunks an outgoing message starts
 * with. A message built for a behaviour gets its scene key, serial, class name and time stamp from
 * the behaviour and its scene, after which callers may add animations or a position before writing
 * it out as text. Received text is split into typed chunks, and the getters check a chunk's type
 * before using its value. Replacing a chunk goes through Message_SetChunk, while reading appends
 * to the list directly. The scene key and the server time are computed by the same static methods
 * for building and for testing a message.
 */
#include "scene/behaviors/sgs_behavior_message.h"

#include "base/mos_static.h"
#include "base/mos_wide_format.h"
#include "runtime/rtti_class.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/sgs_presence_view.h"
#include "scene/sgs_room_session.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_applets.h"

#include <algorithm>
#include <limits>

namespace
{
using MessageText = SGS_Behavior::Message::Text;
using MessageChunk = SGS_Behavior::Message::Chunk;

// Applet types of the scenes whose messages differ.
constexpr int32_t kMessageAppletPresenceChat = 3;
constexpr int32_t kMessageAppletChatRoom = 4;

// Serial of the messages built for behaviours, process-wide.
int64_t& MessageSerialCounter()
{
    // Starts at 0 and is raised once for each message that Message_Build fills; a build that stops
    // for lack of a scene uses up no number.
    static int64_t counter = 0;
    return counter;
}

bool MessageIsAnimationKey(int32_t key)
{
    return key == SGS_Behavior::CHUNK_ANIMATION || key == SGS_Behavior::CHUNK_DEFAULT_ANIMATION ||
           key == SGS_Behavior::CHUNK_PAIR_ANIMATION || key == SGS_Behavior::CHUNK_LASTING_ANIMATION;
}

// First index of the unit in [start, end); -1 when absent.
int32_t MessageFind(const char16_t* text, int32_t start, int32_t end, char16_t unit)
{
    const char16_t* found = std::find(text + start, text + end, unit);
    // The index counts from text, not from start, so callers can use it directly as the next
    // bound. An empty range gives -1.
    return found == text + end ? -1 : static_cast<int32_t>(found - text);
}

MessageChunk* MessageNewChunk(int32_t key, int32_t type)
{
    auto* chunk = new MessageChunk();
    chunk->m_Key = key;
    chunk->m_Type = type;
    return chunk;
}

void MessageAppendDecimal(MessageText& out, int64_t value)
{
    char buffer[32];
    // The sign is removed in unsigned arithmetic because the smallest int64_t has no positive
    // counterpart. For -5 the cast gives 2^64 - 5, and 0 minus that wraps to 5. The longest result
    // has 20 digits, which fits the buffer.
    uint64_t magnitude = static_cast<uint64_t>(value);
    if (value < 0)
    {
        out.StringMemory_AppendChar(u'-');
        magnitude = 0 - magnitude;
    }
    const int32_t n = MOS_FormatDecimal(magnitude, buffer);
    for (int32_t i = 0; i < n; ++i) out.StringMemory_AppendChar(static_cast<char16_t>(buffer[i]));
}
} // namespace

SGS_Behavior::Message::Message() = default;

// With now 100 and delay 2.5 the message counts as created at 97.5 and received at 100, so the two
// age getters differ by the delay.
SGS_Behavior::Message::Message(const MOS_StringTemp& text, float now, float delay)
    : m_CreationTime(now - delay), m_ReceiptTime(now)
{
    Message_ReadText(text);
}

// Both times stay 0 here; only the constructor for received text sets them.
SGS_Behavior::Message::Message(SGS_Behavior* behavior, int32_t state) : m_Owner(behavior)
{
    Message_Build(behavior, state);
}

SGS_Behavior::Message::~Message() = default;

const SGS_Behavior::Message& SGS_Behavior::Message::GetStaticEmpty()
{
    static MOS_Static::Node<Message, 1> node;
    return *node.Node_GetInstance();
}

// ---- reading ----

MessageChunk* SGS_Behavior::Message::Message_GetChunk(CHUNK_NAME key) const
{
    if (key < 0 || key >= CHUNK_INVALID) return nullptr;
    return ChunkedData_Find(key);
}

MessageText SGS_Behavior::Message::Message_GetBehaviorType(const Text& defaultType) const
{
    return Message_GetText(CHUNK_BEHAVIOR, defaultType);
}

int32_t SGS_Behavior::Message::Message_GetInteger(CHUNK_NAME key, int32_t fallback) const
{
    const Chunk* chunk = Message_GetChunk(key);
    return chunk && chunk->m_Type == Chunk::TYPE_INT ? chunk->m_Int : fallback;
}

MessageText SGS_Behavior::Message::Message_GetText(CHUNK_NAME key, const Text& fallback) const
{
    const Chunk* chunk = Message_GetChunk(key);
    return chunk && chunk->m_Type == Chunk::TYPE_TEXT ? chunk->m_Text : fallback;
}

SGS_Behavior::Message::Animation SGS_Behavior::Message::Message_GetAnimation(CHUNK_NAME key) const
{
    const Chunk* chunk = MessageIsAnimationKey(key) ? Message_GetChunk(key) : nullptr;
    if (!chunk) return Animation();
    // A chunk of the wrong type still goes through the parser, as empty text, while a missing
    // chunk returns the empty record above.
    return Animation::Animation_FromText(
        MOS_StringTemp(chunk->m_Type == Chunk::TYPE_TEXT ? chunk->m_Text : MOS_StringT_GetEmpty()));
}

bool SGS_Behavior::Message::Message_IsLocalOnly() const
{
    const Chunk* chunk = Message_GetChunk(CHUNK_LOCAL_ONLY);
    return chunk && chunk->m_Type == Chunk::TYPE_INT && chunk->m_Int != 0;
}

bool SGS_Behavior::Message::Message_IsForScene(SGS_Scene* scene) const
{
    const Text key = Message_GetSceneKey(scene);
    // Needed because a missing scene chunk reads as empty text below: without this test, a scene
    // without a key would accept each message that names no scene.
    if (key.StringMemory_IsEmpty()) return false;
    const Chunk* chunk = Message_GetChunk(CHUNK_SCENE);
    const Text& own = chunk && chunk->m_Type == Chunk::TYPE_TEXT ? chunk->m_Text : MOS_StringT_GetEmpty();
    return own == key;
}

bool SGS_Behavior::Message::Message_IsBehaviorClass(const RTTI_Node* node) const
{
    if (!node) return false;
    // Text "UserIdle" matches a node of class SGS_UserIdle. The comparison is by exact class name,
    // so a node of a derived class does not match its base's text.
    Text name(u"SGS_");
    name += Message_GetBehaviorType(Text());
    return name == node->GetClass()->Class_GetName();
}

float SGS_Behavior::Message::Message_GetAge(const SGS_Behavior* behavior) const
{
    SGS_Scene* scene = behavior ? behavior->Behavior_GetScene() : nullptr;
    return scene ? scene->Scene_GetTime() - m_ReceiptTime : 0.0f;
}

float SGS_Behavior::Message::Message_GetAgeSinceCreation(const SGS_Behavior* behavior) const
{
    SGS_Scene* scene = behavior ? behavior->Behavior_GetScene() : nullptr;
    return scene ? scene->Scene_GetTime() - m_CreationTime : 0.0f;
}

float SGS_Behavior::Message::Message_GetStampAge(int64_t nowMs) const
{
    const Chunk* chunk = Message_GetChunk(CHUNK_TIME);
    // A stamp at the int64_t maximum, which Message_GetServerTimeMs gives for a chat room without
    // a session, ends here with age 0. A stamp of 3500 at server time 5000 passes and gives 1.5
    // seconds.
    if (!chunk || chunk->m_Type != Chunk::TYPE_INT64 || nowMs <= chunk->m_Int64) return 0.0f;
    // nowMs > stamp, so the difference fits an unsigned 64-bit value whatever the stamp.
    const uint64_t difference = static_cast<uint64_t>(nowMs) - static_cast<uint64_t>(chunk->m_Int64);
    return static_cast<float>(static_cast<double>(difference) / 1000.0);
}

MessageText SGS_Behavior::Message::Message_ToText() const
{
    Text out;
    for (auto* node = m_Chunks.ListDLL_GetFirst(); node; node = node->Node_GetNext())
    {
        const Chunk* chunk = node->Node_GetItem();
        // Message_ReadText can leave chunks with keys outside the valid range in the list; they
        // are not written out again.
        if (chunk->m_Key < 0 || chunk->m_Key >= CHUNK_INVALID) continue;
        out.StringMemory_AppendChar(u'|');
        MessageAppendDecimal(out, chunk->m_Key);
        out.StringMemory_AppendChar(u',');
        MessageAppendDecimal(out, chunk->m_Type);
        out.StringMemory_AppendChar(u',');
        switch (chunk->m_Type)
        {
        case Chunk::TYPE_TEXT:
            out += chunk->m_Text;
            break;
        case Chunk::TYPE_INT:
            MessageAppendDecimal(out, chunk->m_Int);
            break;
        case Chunk::TYPE_FLOAT:
            out += Text().StringT_SetFloat(chunk->m_Float);
            break;
        case Chunk::TYPE_INT64:
            MessageAppendDecimal(out, chunk->m_Int64);
            break;
        // An unknown type leaves the value empty but keeps key and type in the text;
        // Message_ReadText drops such a chunk.
        default:
            break;
        }
    }
    return out;
}

void SGS_Behavior::Message::Message_ReadText(const MOS_StringTemp& source)
{
    ChunkedData_Clear();
    // The copy owns the characters that units points to, so it has to live until the loop ends.
    // Anything before the first "|" is ignored.
    const Text text(source);
    const char16_t* units = text.StringMemory_GetText();
    const int32_t length = text.StringMemory_GetLength();
    int32_t bar = MessageFind(units, 0, length, u'|');
    while (bar >= 0)
    {
        // The chunk's text runs to the next "|" or the end.
        const int32_t next = MessageFind(units, bar + 1, length, u'|');
        const int32_t end = next < 0 ? length : next;
        // Both searches stop at end, so an incomplete chunk cannot borrow a comma from the next
        // one. In "|4,1,ab|9," the first chunk has bar 0, end 7, keyEnd 2 and typeEnd 4, so its
        // value is units 5 and 6. The second has keyEnd 9 and no second comma, and is dropped.
        // Further commas belong to the value.
        const int32_t keyEnd = MessageFind(units, bar + 1, end, u',');
        const int32_t typeEnd = keyEnd < 0 ? -1 : MessageFind(units, keyEnd + 1, end, u',');
        if (typeEnd >= 0)
        {
            auto* chunk = new Chunk();
            chunk->m_Key = text.StringT_ToInt(0, bar + 1, keyEnd);
            chunk->m_Type = text.StringT_ToInt(0, keyEnd + 1, typeEnd);
            const int32_t start = typeEnd + 1;
            // Other keys get no value. Key 16 is deleted below, and the rest are kept but are out
            // of reach of Message_GetChunk.
            if (chunk->m_Key >= 0 && chunk->m_Key < CHUNK_INVALID)
            {
                const Text value(MOS_StringTemp(units + start, end - start));
                switch (chunk->m_Type)
                {
                case Chunk::TYPE_TEXT:
                    chunk->m_Text = value;
                    break;
                case Chunk::TYPE_INT:
                    chunk->m_Int = value.StringT_ToInt(0);
                    break;
                case Chunk::TYPE_FLOAT:
                    chunk->m_Float = value.StringT_ToFloat(0.0f);
                    break;
                case Chunk::TYPE_INT64:
                {
                    uint64_t magnitude = 0;
                    int32_t negative = 0;
                    // Text that does not parse leaves m_Int64 at its initial value, and the chunk
                    // is kept. The negation is unsigned for the same reason as in
                    // MessageAppendDecimal.
                    if (value.StringT_ParseInteger(0, -1, magnitude, negative))
                        chunk->m_Int64 = static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
                    break;
                }
                default:
                    // Marks the chunk for the deletion below, so an unknown type is handled like
                    // key 16.
                    chunk->m_Key = CHUNK_INVALID;
                    break;
                }
            }
            if (chunk->m_Key == CHUNK_INVALID)
                delete chunk;
            else
                m_Chunks.ListDLL_AppendNode(&chunk->m_Node);
        }
        bar = next;
    }
}

// ---- writing ----

bool SGS_Behavior::Message::Message_SetChunk(Chunk* chunk)
{
    if (!chunk) return false;
    if (chunk->m_Key == CHUNK_INVALID)
    {
        delete chunk;
        return false;
    }
    // The chunk passed in must not be in the list yet, since the one found here is deleted. A
    // replaced key moves to the tail, which changes its place in the text form.
    if (Chunk* old = ChunkedData_Find(chunk->m_Key)) m_Chunks.ListBase_Remove(&old->m_Node);
    m_Chunks.ListDLL_AppendNode(&chunk->m_Node);
    return true;
}

bool SGS_Behavior::Message::Message_SetInt(CHUNK_NAME key, int32_t value)
{
    Chunk* chunk = MessageNewChunk(key, Chunk::TYPE_INT);
    chunk->m_Int = value;
    return Message_SetChunk(chunk);
}

bool SGS_Behavior::Message::Message_SetText(CHUNK_NAME key, const Text& text)
{
    Chunk* chunk = MessageNewChunk(key, Chunk::TYPE_TEXT);
    // Copied before Message_SetChunk deletes the old chunk, so the argument may be the text of the
    // very chunk being replaced.
    chunk->m_Text = text;
    return Message_SetChunk(chunk);
}

bool SGS_Behavior::Message::Message_SetInt64(CHUNK_NAME key, int64_t value)
{
    Chunk* chunk = MessageNewChunk(key, Chunk::TYPE_INT64);
    chunk->m_Int64 = value;
    return Message_SetChunk(chunk);
}

bool SGS_Behavior::Message::Message_RemoveChunk(CHUNK_NAME key)
{
    Chunk* chunk = ChunkedData_Find(key);
    if (!chunk) return false;
    m_Chunks.ListBase_Remove(&chunk->m_Node);
    return true;
}

bool SGS_Behavior::Message::Message_SetAnimation(const Animation& animation, CHUNK_NAME key, bool lasting)
{
    if (!MessageIsAnimationKey(key) || !animation.Animation_IsValid()) return false;
    const Text text = animation.Animation_ToText();
    // The extra copy under the lasting key is what Message_Build carries over into later messages,
    // once this message is the behaviour's own. A plain animation leaves an existing lasting chunk
    // untouched.
    if (lasting && key == CHUNK_ANIMATION && m_Owner && m_Owner->Behavior_IsLastingAnimation(animation))
        Message_SetText(CHUNK_LASTING_ANIMATION, text);
    return Message_SetText(key, text);
}

bool SGS_Behavior::Message::Message_AddPosition(int32_t floor)
{
    // A path already in the message wins over the current placement.
    if (Message_HasChunk(CHUNK_PATH)) return false;
    SGS_Visual* visual = m_Owner ? m_Owner->Behavior_GetVisual() : nullptr;
    if (!visual) return false;
    Text path;
    if (!visual->Body_WriteCurrentPlacementText(kPositionDuration, floor, path)) return false;
    return Message_SetText(CHUNK_PATH, path);
}

void SGS_Behavior::Message::Message_Enqueue(Queue& queue)
{
    // The queue deletes what it lets go of, so the message must come from new and belong to nobody
    // else afterwards.
    queue.ListDLL_AppendNode(&m_QueueNode);
}

// ---- building ----

MessageText SGS_Behavior::Message::Message_GetSceneKey(SGS_Scene* scene)
{
    if (!scene) return Text();
    if (scene->Scene_GetAppletType() != kMessageAppletPresenceChat) return scene->Node_GetName();
    SGS_SceneApplets* applets = SGS_SceneApplets::Role_Get();
    int32_t partner = 0;
    // The empty key makes Message_IsForScene refuse messages for this scene until the partner is
    // known.
    if (!applets || !applets->SceneApplets_GetPresenceChatPartner(scene, partner)) return Text();
    int32_t own = -1;
    SGS_PresenceView* view = SGS_PresenceView::Role_Get();
    // Whatever a failed call left in own is overwritten with -1.
    if (!view || !view->PresenceView_GetOwnUserId(own)) own = -1;
    const Text& name = scene->Node_GetName();
    const int32_t dash = name.StringMemory_FindChar(u'-', 0);
    Text key;
    // Keeps the dash itself. Name "a-12-7" with partner 9 and own id 4 gives "a-4-9"; ordering the
    // ids makes that part the same on both sides of the chat. A name without a dash gives just
    // "4-9".
    if (dash >= 0) key = MOS_StringTemp(name.StringMemory_GetText(), dash + 1);
    MessageAppendDecimal(key, std::min(partner, own));
    key.StringMemory_AppendChar(u'-');
    MessageAppendDecimal(key, std::max(partner, own));
    return key;
}

int64_t SGS_Behavior::Message::Message_GetServerTimeMs(SGS_Scene* scene)
{
    if (scene && scene->Scene_GetAppletType() == kMessageAppletChatRoom)
    {
        SGS_RoomSession* session = SGS_RoomSession::RoomSession_Of(scene->Scene_GetRoomController());
        // Without a session the stamp is the largest value, so that no server time is later and
        // the message's stamp age reads as 0.
        return session ? session->RoomSession_GetServerTimeMs() : std::numeric_limits<int64_t>::max();
    }
    SGS_PresenceView* view = SGS_PresenceView::Role_Get();
    uint64_t serverTime = 0;
    return view && view->PresenceView_GetServerTimeMs(serverTime) ? static_cast<int64_t>(serverTime) : 0;
}

void SGS_Behavior::Message::Message_Build(SGS_Behavior* behavior, int32_t state)
{
    SGS_Scene* scene = behavior ? behavior->Behavior_GetScene() : nullptr;
    // Nothing has been written yet, so a message without a scene has no chunks at all.
    if (!scene) return;
    if (state != -1) Message_SetInt(CHUNK_STATE, state);
    const Text key = Message_GetSceneKey(scene);
    if (key.StringMemory_IsEmpty())
        Message_RemoveChunk(CHUNK_SCENE);
    else
        Message_SetText(CHUNK_SCENE, key);
    Message_SetInt64(CHUNK_SERIAL, MessageSerialCounter()++);
    Message_SetInt(CHUNK_VERSION, kVersion);
    // Message_IsBehaviorClass puts "SGS_" before this text, so the node name has to be the class
    // name without that prefix for the receiver to match it.
    Message_SetText(CHUNK_BEHAVIOR, behavior->Node_GetName());
    Message_SetInt(CHUNK_LOCAL_ORIGIN, 1);
    Message_SetInt(CHUNK_LOCAL_ONLY, behavior->Behavior_IsLocalOnly() ? 1 : 0);
    Message_SetInt64(CHUNK_TIME, Message_GetServerTimeMs(scene));
    // Taken from the behaviour's current message, so a lasting animation survives from one message
    // to the next, even when the new one is about something else. A chunk that is not text is
    // passed on as empty text.
    if (const Chunk* lasting = behavior->Behavior_GetMessage().Message_GetChunk(CHUNK_LASTING_ANIMATION))
        Message_SetText(CHUNK_LASTING_ANIMATION,
                        lasting->m_Type == Chunk::TYPE_TEXT ? lasting->m_Text : MOS_StringT_GetEmpty());
}
