/*
 * Turns comma-separated text rows into tutorial steps and answers which step comes next for an
 * applet type. TutorialStepList_Resolve has to run first: it fills the references that the later
 * lookups start from, and until then each query behaves as if there were no lists. A query goes
 * from the type to its list, from there to the "order" rows, and from a row's first field to a
 * step node under the steps' node. Completion is kept in the step nodes, not here, so a step named
 * in the orders of two types is completed for both.
 */
#include "windows/notifications/tutorial/sgs_tutorial_step_list.h"

#include "base/mos_string_tokenizer.h"
#include "data/dab_value.h"
#include "platform/os_command_line.h"
#include "platform/os_windows.h"
#include "windows/notifications/tutorial/sgs_tutorial_step.h"

#include <climits>

RTTI_DEFINE_CLASS(SGS_TutorialStepList, "SGS_TutorialStepList", SGS_Member)

namespace
{
// The position in this table is the position in m_Lists. Entry 0 has no name, so the loop that
// binds the lists starts at 1 and type 0 acts as a type without a list.
const char16_t* const kStepListChildren[SGS_TutorialStepList::kLists] = {
    nullptr, u"me", u"scene", u"room", u"chat", u"floating", u"djparty", u"steps"};

bool StepListTutorialFast()
{
    OS_Windows* os = OS_GetInstance();
    return os && os->OS_GetCommandLine().CommandLine_HasParameter(u"-tutorialfast");
}
} // namespace

int32_t SGS_TutorialStepList_ReadInteger(const MOS_StringTemp& text)
{
    int32_t i = 0;
    const int32_t length = text.m_Length;
    while (i < length && (text.m_Text[i] == u' ' || text.m_Text[i] == u'\t')) ++i;
    bool negative = false;
    // A blank after the sign also resets it, so "-5" gives -5, "--5" gives 5 and "- 5" gives 5.
    for (; i < length && (text.m_Text[i] < u'0' || text.m_Text[i] > u'9'); ++i)
        negative = text.m_Text[i] == u'-' ? !negative : false;
    // The value is capped at 2147483648 after every digit, one above INT32_MAX, so a long run of
    // digits can't overflow the 64-bit product.
    int64_t value = 0;
    for (; i < length && text.m_Text[i] >= u'0' && text.m_Text[i] <= u'9'; ++i)
        value = std::min<int64_t>(value * 10 + (text.m_Text[i] - u'0'), int64_t(INT32_MAX) + 1);
    // The cap is also the magnitude of INT32_MIN, so "-2147483648" and anything below it end
    // there.
    if (negative) return value > INT32_MAX ? INT32_MIN : int32_t(-value);
    return value > INT32_MAX ? INT32_MAX : int32_t(value);
}

SGS_TutorialStepList::SGS_TutorialStepList()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_TutorialStepList::~SGS_TutorialStepList()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_TutorialStepList::TutorialStepList_Resolve()
{
    for (int32_t i = 1; i < kLists; ++i)
        m_Lists[i].Reference_Assign(Node_FindNode(MOS_StringTemp(kStepListChildren[i])));
}

DAB_Node* SGS_TutorialStepList::TutorialStepList_GetList(int32_t index) const
{
    return index >= 0 && index < kLists ? m_Lists[index].Get() : nullptr;
}

DAB_String* SGS_TutorialStepList::TutorialStepListOrder(int32_t type) const
{
    // Type 7 is refused because that reference is the steps' node, not an order list. Without the
    // steps' node no row could be resolved, so the order counts as missing too.
    if (type < 0 || type >= kSteps || !m_Lists[kSteps].Get()) return nullptr;
    DAB_Node* list = m_Lists[type].Get();
    return list ? list->FindNode<DAB_String>(u"order") : nullptr;
}

SGS_TutorialStep* SGS_TutorialStepList::TutorialStepListFind(const MOS_StringTemp& name) const
{
    DAB_Node* steps = m_Lists[kSteps].Get();
    return steps && name.m_Length > 0 ? steps->FindNode<SGS_TutorialStep>(name) : nullptr;
}

SGS_TutorialStep* SGS_TutorialStepList::TutorialStepList_GetNextStep(SGS_TutorialAppState::APPLET_TYPE type) const
{
    DAB_String* order = TutorialStepListOrder(type);
    if (!order) return nullptr;
    const bool fast = StepListTutorialFast();
    CON_Array1D<DAB_Text> fields;
    for (int32_t row = 0; row < order->Value_GetCount(); ++row)
    {
        fields.Array_Clear();
        MOS_StringTokenizer tokens(order->String_GetValue(row), 0, u',');
        tokens.Tokenizer_GetAllTokens(fields);
        // The cheap tests come first: a row without a name, with an unknown step or with a
        // completed one is passed over before its other fields matter.
        if (fields.Array_GetCount() < 1 || fields[0].StringMemory_GetLength() == 0) continue;
        SGS_TutorialStep* step = TutorialStepListFind(MOS_StringTemp(fields[0]));
        if (!step || step->TutorialStep_IsCompleted()) continue;
        if (fields.Array_GetCount() < 6) continue;
        bool empty = false;
        // Field 2 must be filled although its value is never read.
        for (int32_t f = 1; f < 6; ++f) empty = empty || fields[f].StringMemory_GetLength() == 0;
        if (empty) continue;
        const auto read = [&](int32_t f) { return SGS_TutorialStepList_ReadInteger(MOS_StringTemp(fields[f])); };
        // The row "intro,1,-,2000,500,8000" sets action 1 and the values 2000, 500 and 8000; with
        // -tutorialfast the last becomes 0. A non-zero action is reduced to 1.
        step->TutorialStep_SetOrder(type, read(1) != 0 ? 1 : 0, read(3), read(4), fast ? 0 : read(5));
        return step;
    }
    return nullptr;
}

int32_t SGS_TutorialStepList::TutorialStepList_IsCompleted(SGS_TutorialAppState::APPLET_TYPE type) const
{
    DAB_String* order = TutorialStepListOrder(type);
    // No order means nothing is left to do, so the answer is completed rather than an error.
    if (!order) return 1;
    for (int32_t row = 0; row < order->Value_GetCount(); ++row)
    {
        const DAB_Text& text = order->String_GetValue(row);
        const int32_t comma = text.StringMemory_FindChar(u',', 0);
        if (comma < 0) continue;
        // For "intro,1" the comma is at 5 and the name is the first five characters. Rows that
        // name an unknown step don't hold up completion.
        SGS_TutorialStep* step = TutorialStepListFind(MOS_StringTemp(text.StringMemory_GetText(), comma));
        if (step && !step->TutorialStep_IsCompleted()) return 0;
    }
    return 1;
}

void SGS_TutorialStepList::TutorialStepList_SetCompleted(SGS_TutorialAppState::APPLET_TYPE type, int32_t flag)
{
    DAB_String* order = TutorialStepListOrder(type);
    if (!order) return;
    for (int32_t row = 0; row < order->Value_GetCount(); ++row)
    {
        const DAB_Text& text = order->String_GetValue(row);
        const int32_t comma = text.StringMemory_FindChar(u',', 0);
        if (comma < 0) continue;
        SGS_TutorialStep* step = TutorialStepListFind(MOS_StringTemp(text.StringMemory_GetText(), comma));
        if (!step) continue;
        if (flag)
            step->TutorialStep_SetCompleted();
        else
            step->TutorialStep_ClearCompleted();
    }
}

void SGS_TutorialStepList::TutorialStepList_SetAllCompleted(int32_t flag)
{
    for (int32_t type = 0; type < kSteps; ++type)
        TutorialStepList_SetCompleted(SGS_TutorialAppState::APPLET_TYPE(type), flag);
}
