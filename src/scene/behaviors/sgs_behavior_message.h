// The behaviour message: numbered, typed chunks that name a behaviour class and carry its state, a
// movement text, animations and bookkeeping values. Behaviours build messages for sending; the
// manager reads received texts back into messages. The text form is, per chunk in list order,
// "|" key "," type "," value; text values are not escaped. Main thread only.
#pragma once

#include "base/con_list_dll.h"
#include "base/mos_string.h"
#include "scene/behaviors/sgs_behavior.h"
#include "scene/behaviors/sgs_chunked_data.h"
#include "scene/embeds/emb_animation_request.h"

#include <cstdint>

class RTTI_Node;
class SGS_Scene;

class SGS_Behavior::Message : public SGS_ChunkedData<SGS_Behavior::CHUNK_NAME, 16>
{
public:
    using Text = MOS_StringT<24, 1>;
    using Animation = EMB_AnimationRequest;
    using Queue = CON_ListDLL<Message>;

    static constexpr int32_t kVersion = 3;
    static constexpr float kPositionDuration = 0.3f;

    // The queue node: a queue that lets go of a message deletes it.
    class QueueNode : public Queue::Node
    {
    public:
        using Queue::Node::Node;
        void NodeBase_Release() override { delete Node_GetItem(); }
    };

    // An empty message without owner.
    Message();
    // Reads the text; created delay seconds before now, received now.
    Message(const MOS_StringTemp& text, float now, float delay);
    // A message for sending, owned by the behaviour, with the standard chunks; state -1 writes no
    // state. Stays empty without behaviour or scene.
    Message(SGS_Behavior* behavior, int32_t state);
    ~Message() override;

    // ---- reading ----
    // The first chunk of the key in list order; null for none and for keys outside 0 to 15.
    Chunk* Message_GetChunk(CHUNK_NAME key) const;
    bool Message_HasChunk(CHUNK_NAME key) const { return Message_GetChunk(key) != nullptr; }
    // The behaviour text when it is a text chunk, else the default.
    Text Message_GetBehaviorType(const Text& defaultType) const;
    // The integer of the key's chunk when it is an integer chunk, else the fallback.
    int32_t Message_GetInteger(CHUNK_NAME key, int32_t fallback) const;
    // The text of the key's chunk when it is a text chunk, else the fallback.
    Text Message_GetText(CHUNK_NAME key, const Text& fallback = Text()) const;
    // The animation of keys 4, 5, 9 and 15 (a chunk of another type reads as empty text); the
    // empty record for a missing chunk or another key.
    Animation Message_GetAnimation(CHUNK_NAME key) const;
    bool Message_IsLocalOnly() const;
    // The scene's key is not empty and equals the scene chunk's text.
    bool Message_IsForScene(SGS_Scene* scene) const;
    // "SGS_" and the behaviour text is the node's class name; false for null.
    bool Message_IsBehaviorClass(const RTTI_Node* node) const;
    // Seconds of the behaviour's scene time since receipt or creation; 0 without behaviour or scene.
    float Message_GetAge(const SGS_Behavior* behavior) const;
    float Message_GetAgeSinceCreation(const SGS_Behavior* behavior) const;
    // Seconds from the time chunk's stamp to the server time nowMs; 0 without a 64-bit stamp or
    // when the stamp is not earlier. Any stamp another client writes gives a finite age.
    float Message_GetStampAge(int64_t nowMs) const;
    Text Message_ToText() const;
    // Clears the message, then reads the text. A chunk without the "," after its key or its type
    // is dropped and reading goes on at the next "|".
    void Message_ReadText(const MOS_StringTemp& text);

    // ---- writing ----
    // Takes the chunk: key 16 is deleted (false); otherwise an earlier chunk of the key is
    // deleted and the chunk appended (true).
    bool Message_SetChunk(Chunk* chunk);
    bool Message_SetInt(CHUNK_NAME key, int32_t value);
    bool Message_SetText(CHUNK_NAME key, const Text& text);
    bool Message_SetInt64(CHUNK_NAME key, int64_t value);
    // Deletes the first chunk of the key; whether there was one.
    bool Message_RemoveChunk(CHUNK_NAME key);
    // Writes the animation's text under key 4, 5, 9 or 15 unless it is empty; with lasting, key 4
    // and an owner that deems it lasting, under 15 first as well. Whether it wrote.
    bool Message_SetAnimation(const Animation& animation, CHUNK_NAME key, bool lasting);
    // Without a path chunk: the owner visual's current placement as a movement text (0.3 s, the
    // floor flag). Whether it wrote.
    bool Message_AddPosition(int32_t floor);
    // Appends the message to the tail of the queue, out of any list it was in.
    void Message_Enqueue(Queue& queue);

    // The key of the scene in which messages are valid: the node name; in a private chat the name
    // up to its first "-" and the two users' ids, smaller first; empty without scene or chat.
    static Text Message_GetSceneKey(SGS_Scene* scene);
    // The server time a message built in the scene carries: the room clock in chat rooms, else
    // the presence clock.
    static int64_t Message_GetServerTimeMs(SGS_Scene* scene);
    static const Message& GetStaticEmpty();

    float m_CreationTime = 0.0f;
    float m_ReceiptTime = 0.0f;
    SGS_Behavior* m_Owner = nullptr; // not owned
    QueueNode m_QueueNode{this};

private:
    void Message_Build(SGS_Behavior* behavior, int32_t state);
};
