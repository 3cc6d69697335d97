#include "data/dab_value.h"

#include "base/mos_wide_format.h"

#include <cmath>

RTTI_DEFINE_CLASS(DAB_S32, "DAB_S32", DAB_Node)
RTTI_DEFINE_CLASS(DAB_F32, "DAB_F32", DAB_Node)
RTTI_DEFINE_CLASS(DAB_U64, "DAB_U64", DAB_Node)
RTTI_DEFINE_CLASS(DAB_Vector3, "DAB_Vector3", DAB_Node)
RTTI_DEFINE_CLASS(DAB_String, "DAB_String", DAB_Node)
RTTI_DEFINE_CLASS(DAB_URL, "DAB_URL", DAB_Node)
RTTI_DEFINE_CLASS(DAB_EMail, "DAB_EMail", DAB_Node)
RTTI_DEFINE_CLASS(DAB_Ref, "DAB_Ref", DAB_Node)
RTTI_DEFINE_CLASS(DAB_DateTime, "DAB_DateTime", DAB_Node)

namespace
{
constexpr double kFloatTolerance = 1.0 / 1048576.0; // 2^-20

// Differs by more than the tolerance, or not comparable.
bool FloatChanged(double stored, double value)
{
    const double d = std::fabs(stored - value);
    return !(d <= kFloatTolerance);
}

// The integer of a text: digits after spaces and signs; 0 without digits.
uint64_t ParseInteger(const DAB_Text& text)
{
    uint64_t value = 0;
    int32_t negative = 0;
    if (!text.StringT_ParseInteger(0, -1, value, negative)) return 0;
    return negative ? 0 - value : value;
}

double ParseFloat(const char16_t* text)
{
    if (!text || !*text) return 0.0;
    return MOS_WideToDouble(text, nullptr);
}

DAB_Text FloatText(double value)
{
    DAB_Text out;
    out.StringT_SetFloat(value);
    return out;
}
} // namespace

// ---- integers ----

void DAB_S32::S32_SetValue(int32_t value, int32_t row)
{
    RowsNode_SetValue(row, value, [value](int32_t held) { return held == value; });
}

void DAB_S32::Value_SetFromText(int32_t row, const DAB_Text& text)
{
    S32_SetValue(int32_t(uint32_t(ParseInteger(text))), row);
}

DAB_Text DAB_S32::Value_GetAsText(int32_t row)
{
    if (m_Rows.Rows_GetState(row) != 1) return DAB_Text();
    return DAB_Text(m_Rows[row].m_Value);
}

void DAB_U64::U64_SetValue(uint64_t value, int32_t row)
{
    RowsNode_SetValue(row, value, [value](uint64_t held) { return held == value; });
}

void DAB_U64::Value_SetFromText(int32_t row, const DAB_Text& text)
{
    U64_SetValue(ParseInteger(text), row);
}

DAB_Text DAB_U64::Value_GetAsText(int32_t row)
{
    if (m_Rows.Rows_GetState(row) != 1) return DAB_Text();
    char digits[24];
    const int32_t n = MOS_FormatDecimal(m_Rows[row].m_Value, digits);
    DAB_Text out;
    out.StringMemory_SetChars(digits, n, 0);
    return out;
}

// ---- floats ----

void DAB_F32::F32_SetValue(double value, int32_t row)
{
    RowsNode_SetValue(row, static_cast<float>(value),
                      [value](float held) { return !FloatChanged(held, value); });
}

void DAB_F32::Value_SetFromText(int32_t row, const DAB_Text& text)
{
    F32_SetValue(ParseFloat(text.StringMemory_GetText()), row);
}

DAB_Text DAB_F32::Value_GetAsText(int32_t row)
{
    if (m_Rows.Rows_GetState(row) != 1) return DAB_Text();
    return FloatText(m_Rows[row].m_Value);
}

void DAB_Vector3::Vector3_SetValue(double x, double y, double z, int32_t row)
{
    const auto same = [x, y, z](const DAB_Vector3Value& held)
    { return !FloatChanged(held.x, x) && !FloatChanged(held.y, y) && !FloatChanged(held.z, z); };
    RowsNode_SetValue(row, DAB_Vector3Value{float(x), float(y), float(z)}, same);
}

void DAB_Vector3::Value_SetFromText(int32_t row, const DAB_Text& text)
{
    if (text.StringMemory_IsEmpty()) return;
    const char16_t* t = text.StringMemory_GetText();
    const int32_t first = text.StringMemory_FindChar(u',', 0);
    const int32_t second = first >= 0 ? text.StringMemory_FindChar(u',', first + 1) : -1;
    const double x = ParseFloat(t);
    const double y = ParseFloat(first >= 0 ? t + first + 1 : t);
    const double z = ParseFloat(second >= 0 ? t + second + 1 : t);
    Vector3_SetValue(x, y, z, row);
}

DAB_Text DAB_Vector3::Value_GetAsText(int32_t row)
{
    if (m_Rows.Rows_GetState(row) != 1) return DAB_Text();
    const DAB_Vector3Value& v = m_Rows[row].m_Value;
    DAB_Text out = FloatText(v.x);
    out += ",";
    out += FloatText(v.y);
    out += ",";
    out += FloatText(v.z);
    return out;
}

// ---- texts ----

DAB_String::~DAB_String()
{
    delete m_Extra;
}

void DAB_String::Value_SetCount(int32_t count)
{
    CON_Check(count < 0, "CON_Array1::Resize()", "Negative size not allowed");
    if (count <= 0)
        m_Flags &= ~FLAG_STRING_ROW0;
    else
        m_Flags |= FLAG_STRING_ROW0;
    if (count <= 1)
    {
        delete m_Extra;
        m_Extra = nullptr;
        return;
    }
    if (!m_Extra) m_Extra = new DAB_Rows<DAB_Row<DAB_Text>>;
    m_Extra->Rows_SetCount(count - 1);
}

int32_t DAB_String::Value_GetCount() const
{
    if (!(m_Flags & FLAG_STRING_ROW0)) return 0;
    return 1 + (m_Extra ? m_Extra->Rows_GetCount() : 0);
}

int32_t DAB_String::Value_GetState(int32_t row) const
{
    if (row < 0 || row >= Value_GetCount()) return 0;
    return row == 0 ? m_State0 : m_Extra->Rows_GetState(row - 1);
}

const DAB_Text& DAB_String::String_GetValue(int32_t row) const
{
    if (row < 0 || row >= Value_GetCount()) return MOS_StringT_GetEmpty();
    return row == 0 ? m_Text0 : (*m_Extra)[row - 1].m_Value;
}

void DAB_String::String_SetValue(const MOS_StringTemp& text, int32_t row)
{
    if (row < 0 || row >= Value_GetCount()) return;
    int32_t& state = row == 0 ? m_State0 : (*m_Extra)[row - 1].m_State;
    DAB_Text& value = row == 0 ? m_Text0 : (*m_Extra)[row - 1].m_Value;
    if (state == 1 && MOS_StringTemp(value).StringTemp_Compare(text) == 0) return;
    value = text;
    state = 1;
    Node_OnValueChanged(row);
}

DAB_Text DAB_String::Value_GetAsText(int32_t row)
{
    if (Value_GetState(row) != 1) return DAB_Text();
    return String_GetValue(row);
}

void DAB_URL::URL_SetValue(const MOS_StringTemp& text, int32_t row)
{
    RowsNode_SetValue(row, text, [&text](const DAB_Text& held)
                      { return MOS_StringTemp(held).StringTemp_Compare(text) == 0; });
}

DAB_Text DAB_URL::Value_GetAsText(int32_t row)
{
    if (m_Rows.Rows_GetState(row) != 1) return DAB_Text();
    return m_Rows[row].m_Value;
}

// ---- e-mail addresses ----

void DAB_EMail::Value_SetFromText(int32_t row, const DAB_Text& text)
{
    if (!m_Rows.Rows_Has(row)) return;
    MOS_EMailAddress address;
    if (address.EMailAddress_Set(text) != 1) return;
    RowsNode_SetValue(row, address, [&address](const MOS_EMailAddress& held)
                      { return held.EMailAddress_Equals(address); });
}

DAB_Text DAB_EMail::Value_GetAsText(int32_t row)
{
    if (m_Rows.Rows_GetState(row) != 1) return DAB_Text();
    return m_Rows[row].m_Value.m_Text;
}

// ---- references ----

void DAB_Ref::Ref_SetPath(DAB_Node* owner, const MOS_StringTemp& path, int32_t row)
{
    if (!m_Rows.Rows_Has(row)) return;
    DAB_RefRow& r = m_Rows[row];
    if (owner)
        r.m_Value.PathReference_Set(owner, path);
    else
        r.m_Value.PathReference_Clear();
    if (r.m_Value.PathReference_Get()) r.m_State = 1;
    Node_OnValueChanged(row);
}

void DAB_Ref::Ref_SetTarget(RTTI_Node* node, int32_t row)
{
    if (!m_Rows.Rows_Has(row)) return;
    DAB_RefRow& r = m_Rows[row];
    if (RTTI_IsKindOf(node, DAB_Node::GetStaticClass())) r.m_Value.PathReference_SetTarget(node);
    if (r.m_Value.PathReference_Get()) r.m_State = 1;
    Node_OnValueChanged(row);
}

void DAB_Ref::Value_SetFromText(int32_t row, const DAB_Text& text)
{
    int32_t end = text.StringMemory_GetLength();
    const char16_t* t = text.StringMemory_GetText();
    for (int32_t i = 1; i + 1 < end; ++i)
        if (t[i] == u' ' && t[i + 1] == u'(')
        {
            end = i;
            break;
        }
    Ref_SetPath(Node_GetRoot(), MOS_StringTemp(t, end), row);
}

DAB_Text DAB_Ref::Value_GetAsText(int32_t row)
{
    if (!m_Rows.Rows_Has(row)) return DAB_Text();
    DAB_PathReference<DAB_Node>& ref = m_Rows[row].m_Value;
    DAB_Text out;
    if (DAB_Node* target = ref.PathReference_Get())
    {
        out = target->Node_GetPath(nullptr);
        out += " (resolved)";
        return out;
    }
    if (DAB_Node* owner = ref.m_Owner.Get())
    {
        out = owner->Node_GetName();
        out += ".";
        out += ref.m_Path;
    }
    out += " (unresolved)";
    return out;
}

// ---- date-time ----

DAB_DateTime::DAB_DateTime() : m_Value(uint64_t(1) << 33) {}

void DAB_DateTime::DateTime_SetValue(const MOS_DateTime& value)
{
    m_Value = value;
    m_State = 1;
    Node_OnValueChanged(0);
}

void DAB_DateTime::Value_SetFromText(int32_t row, const DAB_Text& text)
{
    if (row != 0) return;
    const int32_t length = text.StringMemory_GetLength();
    const char16_t* t = text.StringMemory_GetText();
    int32_t colons = 0;
    int32_t lastColon = -1;
    int32_t lastSpace = -1;
    for (int32_t i = 0; i < length; ++i)
    {
        if (t[i] == u':')
        {
            ++colons;
            lastColon = i;
        }
        else if (t[i] == u' ')
            lastSpace = i;
    }
    if (length > 0 && colons == 2)
    {
        m_Value.DateTime_SetFromHTTPDate(text);
        m_Value.DateTime_SetMillisecond(0);
    }
    else if (length > 0 && lastColon >= 0)
    {
        const int32_t msEnd = lastSpace > lastColon ? lastSpace : length;
        const DAB_Text ms(text.StringMemory_GetRange(lastColon + 1, msEnd));
        const int32_t milliseconds = ms.StringT_ToInt(0);
        DAB_Text rest(text.StringMemory_GetRange(0, lastColon));
        rest += MOS_StringTemp(t + msEnd, length - msEnd);
        m_Value.DateTime_SetFromHTTPDate(rest);
        m_Value.DateTime_SetMillisecond(uint32_t(milliseconds) & 1023u);
    }
    else if (length > 0)
        m_Value.DateTime_SetFromHTTPDate(text);
    m_State = 1;
    Node_OnValueChanged(0);
}

DAB_Text DAB_DateTime::Value_GetAsText(int32_t row)
{
    if (row != 0 || m_State != 1) return DAB_Text();
    DAB_Text date;
    m_Value.DateTime_FormatHTTPDate(date);
    const int32_t space = date.StringMemory_GetLength() - 4; // before " GMT"
    if (space < 0) return date;
    DAB_Text out(date.StringMemory_GetRange(0, space));
    out += ":";
    out += DAB_Text(int32_t(m_Value.DateTime_GetMillisecond()));
    out += MOS_StringTemp(date.StringMemory_GetText() + space, 4);
    return out;
}
