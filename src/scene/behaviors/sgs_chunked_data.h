// A container of numbered, typed values ("chunks") kept in insertion order. Each chunk carries one
// value of its type: text, 32-bit integer, 32-bit float or 64-bit integer. The container owns its
// chunks and deletes them when it is cleared or destroyed. Keys are the values of K below N; the key
// N marks an invalid chunk. Main thread only.
#pragma once

#include "base/con_list_dll.h"
#include "base/mos_string.h"

#include <cstdint>

template <class K, int N> class SGS_ChunkedData
{
public:
    class Chunk
    {
    public:
        enum TYPE : int32_t
        {
            TYPE_TEXT = 0,
            TYPE_INT = 1,
            TYPE_FLOAT = 2,
            TYPE_INT64 = 3,
        };

        // The list node of a chunk: a list that lets go of it deletes the chunk.
        class ChunkNode : public CON_ListDLL<Chunk>::Node
        {
        public:
            using CON_ListDLL<Chunk>::Node::Node;
            void NodeBase_Release() override { delete this->Node_GetItem(); }
        };

        Chunk() = default;
        virtual ~Chunk() = default;
        Chunk(const Chunk&) = delete;
        Chunk& operator=(const Chunk&) = delete;

        ChunkNode m_Node{this};
        int32_t m_Key = N;
        int32_t m_Type = TYPE_TEXT;
        MOS_StringT<24, 1> m_Text;
        int32_t m_Int = 0;
        float m_Float = 0.0f;
        int64_t m_Int64 = 0;
    };

    SGS_ChunkedData() = default;
    virtual ~SGS_ChunkedData() { ChunkedData_Clear(); }
    SGS_ChunkedData(const SGS_ChunkedData&) = delete;
    SGS_ChunkedData& operator=(const SGS_ChunkedData&) = delete;

    virtual bool ChunkedData_HasChunks() const { return m_Chunks.ListDLL_GetCount() > 0; }

    // Deletes every chunk.
    void ChunkedData_Clear()
    {
        while (auto* node = m_Chunks.ListDLL_GetLast()) m_Chunks.ListBase_Remove(node);
    }
    // The first chunk of the key in list order; null when there is none.
    Chunk* ChunkedData_Find(int32_t key) const
    {
        for (auto* node = m_Chunks.ListDLL_GetFirst(); node; node = node->Node_GetNext())
            if (node->Node_GetItem()->m_Key == key) return node->Node_GetItem();
        return nullptr;
    }
    int32_t ChunkedData_GetCount() const { return m_Chunks.ListDLL_GetCount(); }

    CON_ListDLL<Chunk> m_Chunks;
};
