// The float-list and colour adapters of DES sections, DES writers and JSON nodes.
#include "data/mos_float_list.h"

#include "data/des_file.h"
#include "data/des_writer.h"
#include "data/jsn_json.h"
#include "data/mos_member_visitors.h"

#include <memory>

namespace
{
// The values held before a read; up to 32 inline.
class SavedFloats
{
public:
    explicit SavedFloats(const MOS_FloatList& list)
    {
        m_Count = list.m_Current && list.m_Count > 0 ? list.m_Count : 0;
        if (m_Count > kInline)
        {
            m_Heap = std::make_unique<float[]>(size_t(m_Count));
            m_Values = m_Heap.get();
        }
        for (int32_t i = 0; i < m_Count; ++i) m_Values[i] = list.m_Current[i];
    }
    // 2 when the first n current values equal the saved ones, else 3 (NaN counts as a change).
    int32_t Compare(const MOS_FloatList& list, int32_t n) const
    {
        if (!list.m_Current) return n > 0 ? 3 : 2;
        for (int32_t i = 0; i < n; ++i)
        {
            const float saved = i < m_Count ? m_Values[i] : 0.0f;
            if (!(saved == list.m_Current[i])) return 3;
        }
        return 2;
    }

private:
    static constexpr int32_t kInline = 32;
    float m_Inline[kInline];
    float* m_Values = m_Inline;
    std::unique_ptr<float[]> m_Heap;
    int32_t m_Count;
};

float ClampColor(float v)
{
    return v > -MOS_COLOR_BOUND ? (v < MOS_COLOR_BOUND ? v : MOS_COLOR_BOUND) : -MOS_COLOR_BOUND;
}

template <class Read> int32_t ReadClamped(float* color, int32_t n, Read read)
{
    float local[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < n; ++i) local[i] = color[i];
    const int32_t result = read(MOS_FloatList{local, local, n});
    if (result != 3) return result;
    for (int32_t i = 0; i < n; ++i) color[i] = ClampColor(local[i]);
    return 3;
}

// The colour's n components, copied, as the list handed to write.
template <class Write> int32_t WriteColor(const float* color, int32_t n, Write write)
{
    float local[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < n; ++i) local[i] = color[i];
    return write(MOS_FloatList{local, nullptr, n});
}

DES_String IndexedItem(int32_t i)
{
    DES_String name("#");
    name += DES_String(i);
    return name;
}
} // namespace

// ---- DES ----

int32_t DES_Section::Section_ReadFloatList(const MOS_StringTemp& key, const MOS_FloatList& list)
{
    const int32_t count = list.m_Count;
    if (count >= 2 && count <= 4)
    {
        if (!Section_HasData(key)) return 1;
        SavedFloats saved(list);
        const int32_t ok = count == 2   ? Section_GetVector2(key, list.m_Target, 0)
                           : count == 3 ? Section_GetVector3(key, list.m_Target, 0)
                                        : Section_GetVector4(key, list.m_Target, 0);
        if (!ok) return 2;
        return saved.Compare(list, count);
    }
    DES_Section sub;
    if (!Section_FindSection(key, sub, 0)) return 1;
    SavedFloats saved(list);
    int32_t read = 0;
    for (; read < count; ++read)
        if (!sub.Section_GetF32(IndexedItem(read), list.m_Target[read], 0)) break;
    if (read < count) return 3;
    return saved.Compare(list, count);
}

int32_t DES_Section::Section_ReadColor3(const MOS_StringTemp& key, float* color)
{
    if (!Section_IsValid()) return 2;
    return ReadClamped(color, 3, [&](const MOS_FloatList& l) { return Section_ReadFloatList(key, l); });
}

int32_t DES_Section::Section_ReadColor4(const MOS_StringTemp& key, float* color)
{
    if (!Section_IsValid()) return 2;
    return ReadClamped(color, 4, [&](const MOS_FloatList& l) { return Section_ReadFloatList(key, l); });
}

int32_t DES_Writer::Writer_WriteFloatList(const MOS_StringTemp& key, const MOS_FloatList& list)
{
    const int32_t count = list.m_Count;
    const float* v = list.m_Current;
    if (count >= 2 && count <= 4 && v)
    {
        const int32_t ok = count == 2   ? Writer_WriteVector2(key, v)
                           : count == 3 ? Writer_WriteVector3(key, v)
                                        : Writer_WriteVector4(key, v);
        return ok ? 2 : 0;
    }
    if (!Writer_BeginSection(key)) return 0;
    int32_t ok = 1;
    for (int32_t i = 0; i < count && ok; ++i) ok = v ? Writer_WriteF32(IndexedItem(i), v[i]) : 0;
    ok = Writer_EndSection() && ok;
    return ok ? 2 : 0;
}

int32_t DES_Writer::Writer_WriteColor3(const MOS_StringTemp& key, const float* color)
{
    return WriteColor(color, 3, [&](const MOS_FloatList& l) { return Writer_WriteFloatList(key, l); });
}

int32_t DES_Writer::Writer_WriteColor4(const MOS_StringTemp& key, const float* color)
{
    return WriteColor(color, 4, [&](const MOS_FloatList& l) { return Writer_WriteFloatList(key, l); });
}

// ---- JSON ----

int32_t JSN_Node::Node_ReadFloatList(const MOS_StringTemp& key, const MOS_FloatList& list)
{
    JSN_Array* array = MOS_MemberAdapter_GetJsonArray(this, key, 0);
    if (!array) return 1;
    SavedFloats saved(list);
    const int32_t taken = list.m_Count > 0 ? array->Array_GetFloats(list.m_Target, list.m_Count) : 0;
    if (taken <= 0) return 2;
    return saved.Compare(list, list.m_Count);
}

int32_t JSN_Node::Node_WriteFloatList(const MOS_StringTemp& key, const MOS_FloatList& list)
{
    JSN_Array* array = MOS_MemberAdapter_GetJsonArray(this, key, 1);
    if (!array) return 0;
    const int32_t count = list.m_Current ? list.m_Count : 0;
    array->Array_SetFloats(list.m_Current, count);
    return count > 0 ? 2 : 0;
}

int32_t JSN_Node::Node_ReadColor3(const MOS_StringTemp& key, float* color)
{
    return ReadClamped(color, 3, [&](const MOS_FloatList& l) { return Node_ReadFloatList(key, l); });
}

int32_t JSN_Node::Node_ReadColor4(const MOS_StringTemp& key, float* color)
{
    return ReadClamped(color, 4, [&](const MOS_FloatList& l) { return Node_ReadFloatList(key, l); });
}

int32_t JSN_Node::Node_WriteColor3(const MOS_StringTemp& key, const float* color)
{
    return WriteColor(color, 3, [&](const MOS_FloatList& l) { return Node_WriteFloatList(key, l); });
}

int32_t JSN_Node::Node_WriteColor4(const MOS_StringTemp& key, const float* color)
{
    return WriteColor(color, 4, [&](const MOS_FloatList& l) { return Node_WriteFloatList(key, l); });
}
