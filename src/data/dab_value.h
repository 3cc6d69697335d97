// Value nodes: data-tree nodes whose rows hold integers, floats, vectors, texts, addresses,
// references or a date-time, each row with a state (1 set) and a text form.
#pragma once

#include "base/mos_date_time.h"
#include "base/mos_email_address.h"
#include "data/dab_node.h"

#include <algorithm>

template <class V> struct DAB_Row
{
    int32_t m_State = 0;
    V m_Value{};
};

struct DAB_Vector3Value
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// A reference row; copies keep owner, target and path.
struct DAB_RefRow
{
    DAB_RefRow() = default;
    DAB_RefRow(const DAB_RefRow& other) { *this = other; }
    DAB_RefRow& operator=(const DAB_RefRow& other)
    {
        if (this == &other) return *this;
        m_State = other.m_State;
        m_Value.m_Owner.Reference_Assign(other.m_Value.m_Owner.Get());
        m_Value.m_Target.Reference_Assign(other.m_Value.m_Target.Get());
        m_Value.m_Path = other.m_Value.m_Path;
        return *this;
    }

    int32_t m_State = 0;
    DAB_PathReference<DAB_Node> m_Value;
};

template <> struct CON_ArrayTraits<DAB_Row<DAB_Text>>
{
    static constexpr int32_t MinCapacity = 2;
};
template <> struct CON_ArrayTraits<DAB_Row<MOS_EMailAddress>>
{
    static constexpr int32_t MinCapacity = 1;
};
template <> struct CON_ArrayTraits<DAB_RefRow>
{
    static constexpr int32_t MinCapacity = 1;
};

// Rows of one type. Lowering the count keeps the rows in place; storage that is new starts unset.
template <class Row> class DAB_Rows
{
public:
    void Rows_SetCount(int32_t count)
    {
        const Row* before = m_Rows.Array_GetItems();
        const int32_t kept = m_Rows.Array_GetCount();
        m_Rows.Resize(count, 1);
        if (m_Rows.Array_GetItems() != before)
            for (int32_t i = std::min(kept, m_Rows.Array_GetCount()); i < m_Rows.Array_GetCapacity(); ++i)
                m_Rows.Array_GetItems()[i] = Row();
    }
    int32_t Rows_GetCount() const { return m_Rows.Array_GetCount(); }
    bool Rows_Has(int32_t row) const { return row >= 0 && row < m_Rows.Array_GetCount(); }
    Row& operator[](int32_t row) { return m_Rows[row]; }
    const Row& operator[](int32_t row) const { return m_Rows[row]; }
    int32_t Rows_GetState(int32_t row) const { return Rows_Has(row) ? m_Rows[row].m_State : 0; }

    CON_Array1D<Row> m_Rows;
};

// A value node whose rows are kept in m_Rows.
template <class Row> class DAB_RowsNode : public DAB_Node
{
public:
    void Value_SetCount(int32_t count) override { m_Rows.Rows_SetCount(count); }
    int32_t Value_GetCount() const override { return m_Rows.Rows_GetCount(); }
    int32_t Value_GetState(int32_t row) const override { return m_Rows.Rows_GetState(row); }
    // The row's value; the value type's default for a row that does not exist.
    auto RowsNode_GetValue(int32_t row) const
    {
        return m_Rows.Rows_Has(row) ? m_Rows[row].m_Value : decltype(Row::m_Value)();
    }
    // Sets a row that exists to the value and reports the change, unless the row is set and
    // same(its value) says the value is the one it holds.
    template <class V, class Same> void RowsNode_SetValue(int32_t row, const V& value, Same same)
    {
        if (!m_Rows.Rows_Has(row)) return;
        Row& r = m_Rows[row];
        if (r.m_State == 1 && same(r.m_Value)) return;
        r.m_Value = value;
        r.m_State = 1;
        this->Node_OnValueChanged(row);
    }

    DAB_Rows<Row> m_Rows;
};

class DAB_S32 : public DAB_RowsNode<DAB_Row<int32_t>>
{
    RTTI_DECLARE_CLASS(DAB_S32)

public:
    void Value_SetFromText(int32_t row, const DAB_Text& text) override;
    DAB_Text Value_GetAsText(int32_t row) override;

    void S32_SetValue(int32_t value, int32_t row);
    int32_t S32_GetValue(int32_t row) const { return RowsNode_GetValue(row); }
};

class DAB_F32 : public DAB_RowsNode<DAB_Row<float>>
{
    RTTI_DECLARE_CLASS(DAB_F32)

public:
    void Value_SetFromText(int32_t row, const DAB_Text& text) override;
    DAB_Text Value_GetAsText(int32_t row) override;

    void F32_SetValue(double value, int32_t row);
    float F32_GetValue(int32_t row) const { return RowsNode_GetValue(row); }
};

class DAB_U64 : public DAB_RowsNode<DAB_Row<uint64_t>>
{
    RTTI_DECLARE_CLASS(DAB_U64)

public:
    void Value_SetFromText(int32_t row, const DAB_Text& text) override;
    DAB_Text Value_GetAsText(int32_t row) override;

    void U64_SetValue(uint64_t value, int32_t row);
    uint64_t U64_GetValue(int32_t row) const { return RowsNode_GetValue(row); }
};

class DAB_Vector3 : public DAB_RowsNode<DAB_Row<DAB_Vector3Value>>
{
    RTTI_DECLARE_CLASS(DAB_Vector3)

public:
    void Value_SetFromText(int32_t row, const DAB_Text& text) override;
    DAB_Text Value_GetAsText(int32_t row) override;

    void Vector3_SetValue(double x, double y, double z, int32_t row);
    DAB_Vector3Value Vector3_GetValue(int32_t row) const { return RowsNode_GetValue(row); }
};

class DAB_String : public DAB_Node
{
    RTTI_DECLARE_CLASS(DAB_String)

public:
    ~DAB_String() override;
    void Value_SetCount(int32_t count) override;
    int32_t Value_GetCount() const override;
    void Value_SetFromText(int32_t row, const DAB_Text& text) override { String_SetValue(text, row); }
    DAB_Text Value_GetAsText(int32_t row) override;
    int32_t Value_GetState(int32_t row) const override;

    void String_SetValue(const MOS_StringTemp& text, int32_t row);
    // The row's text (the shared empty text for a row that does not exist).
    const DAB_Text& String_GetValue(int32_t row) const;

    int32_t m_State0 = 0;
    DAB_Text m_Text0;
    DAB_Rows<DAB_Row<DAB_Text>>* m_Extra = nullptr;
};

class DAB_URL : public DAB_RowsNode<DAB_Row<DAB_Text>>
{
    RTTI_DECLARE_CLASS(DAB_URL)

public:
    void Value_SetFromText(int32_t row, const DAB_Text& text) override { URL_SetValue(text, row); }
    DAB_Text Value_GetAsText(int32_t row) override;

    void URL_SetValue(const MOS_StringTemp& text, int32_t row);
};

class DAB_EMail : public DAB_RowsNode<DAB_Row<MOS_EMailAddress>>
{
    RTTI_DECLARE_CLASS(DAB_EMail)

public:
    void Value_SetFromText(int32_t row, const DAB_Text& text) override;
    DAB_Text Value_GetAsText(int32_t row) override;
};

class DAB_Ref : public DAB_RowsNode<DAB_RefRow>
{
    RTTI_DECLARE_CLASS(DAB_Ref)

public:
    void Value_SetFromText(int32_t row, const DAB_Text& text) override;
    DAB_Text Value_GetAsText(int32_t row) override;

    void Ref_SetPath(DAB_Node* owner, const MOS_StringTemp& path, int32_t row);
    void Ref_SetTarget(RTTI_Node* node, int32_t row);
    DAB_Node* Ref_Get(int32_t row)
    {
        return m_Rows.Rows_Has(row) ? m_Rows[row].m_Value.PathReference_Get() : nullptr;
    }
};

class DAB_DateTime : public DAB_Node
{
    RTTI_DECLARE_CLASS(DAB_DateTime)

public:
    DAB_DateTime();
    void Value_SetCount(int32_t) override {}
    int32_t Value_GetCount() const override { return 1; }
    void Value_SetFromText(int32_t row, const DAB_Text& text) override;
    DAB_Text Value_GetAsText(int32_t row) override;
    int32_t Value_GetState(int32_t row) const override { return row == 0 ? m_State : 0; }

    void DateTime_SetValue(const MOS_DateTime& value);

    int32_t m_State = 0;
    MOS_DateTime m_Value;
};
