// The drop target.
#include "platform/dnd_drop_target.h"

#include "platform/os_windows.h"

RTTI_DEFINE_CLASS(DND_DropTarget, "DND_DropTarget", RTTI_Node)
RTTI_DEFINE_CLASS(DND_DropTarget_WinOS, "DND_DropTarget_WinOS", DND_DropTarget)

DND_DropTarget_WinOS::DND_DropTarget_WinOS() : m_DropData(std::make_unique<DND_DataObject_WinOS>()) {}

DND_DropTarget_WinOS::~DND_DropTarget_WinOS()
{
    *m_Alive = false;
    if (m_Registered) port::desktop::RevokeDropWindow(this);
}

void DND_DropTarget_WinOS::RegisterDropWindow(std::uint32_t windowId)
{
    // m_Registered is set on success alone, so the destructor doesn't revoke a window that was
    // refused.
    if (windowId == 0) return;
    if (port::desktop::RegisterDropWindow(windowId, this))
        m_Registered = true;
    else if (GetClass()->Class_IsLogEnabled(3, GetClass()))
        GetClass()->Class_Log(3, "DND_DropTarget_WinOS::RegisterDropWindow", u"Registering window failed");
}

void DND_DropTarget_WinOS::DropTarget_AddFormat(MOS_StringTemp name)
{
    m_Formats.push_back(DND_FormatFromName(name));
    // The cached answer was made with the old list; clearing the bits makes the next step test
    // again.
    m_Tested = 0;
}

int DND_DropTarget_WinOS::DropTarget_ClearFormats()
{
    m_Formats.clear();
    m_Tested = 0;
    return 0;
}

bool DND_DropTarget_WinOS::DropTarget_Accepts(const DND_Source* source) const
{
    for (const DND_FormatDesc& f : m_Formats)
        if (DND_SourceOffers(source, f)) return true;
    return false;
}

// Caches the acceptance test by step: bit 1 for enter, 2 for over, 4 for drop. Repeated DragOver_
// calls thus ask the source once, until the formats change or the drag ends.
void DND_DropTarget_WinOS::Test(std::uint32_t bit)
{
    if (m_Tested & bit) return;
    m_Tested |= bit;
    m_Accepts = m_Current && DropTarget_Accepts(m_Current) ? 1 : 0;
}

// Control with shift links, control alone copies, anything else moves. The result is masked by
// what the source allows: a move (2) with allowed 1 gives 0, no effect.
std::uint32_t DND_DropTarget_WinOS::Effect(std::uint32_t keyState, std::uint32_t allowed) const
{
    if (!m_Accepts) return DND_DROPEFFECT_NONE;
    const bool control = keyState & DND_MK_CONTROL, shift = keyState & DND_MK_SHIFT;
    if (control && shift) return allowed & DND_DROPEFFECT_LINK;
    if (control) return allowed & DND_DROPEFFECT_COPY;
    return allowed & DND_DROPEFFECT_MOVE;
}

std::uint32_t DND_DropTarget_WinOS::DragEnter_(const DND_Source* source, std::uint32_t keyState,
                                               MAT_Vector2 at, std::uint32_t allowed)
{
    // The source is borrowed, not owned: it must live until DragLeave_ or Drop_ clears the
    // pointer.
    m_Current = source;
    // The event comes before the test, so formats a listener changes here already count for this
    // step.
    DragEnter.Event_Fire(at);
    Test(1);
    return Effect(keyState, allowed);
}

std::uint32_t DND_DropTarget_WinOS::DragOver_(std::uint32_t keyState, MAT_Vector2 at, std::uint32_t allowed)
{
    DragOver.Event_Fire(at);
    Test(2);
    return Effect(keyState, allowed);
}

void DND_DropTarget_WinOS::DragLeave_()
{
    m_Current = nullptr;
    m_Tested = 0;
}

std::uint32_t DND_DropTarget_WinOS::Drop_(const DND_Source* source, std::uint32_t keyState, MAT_Vector2 at,
                                          std::uint32_t allowed)
{
    // A null source means the one given at DragEnter_.
    if (source) m_Current = source;
    Test(4);
    std::uint32_t effect = DND_DROPEFFECT_NONE;
    if (m_Accepts && m_DropData && m_Current)
    {
        m_DropData->DataObject_ReadFrom(m_Current);
        // A listener may delete the target: nothing of it is touched afterwards then.
        const std::shared_ptr<bool> alive = m_Alive;
        // The listener gets a borrowed pointer: the data object stays with the target and is
        // refilled by the next accepted drop.
        DataDropped.Event_Fire(at, m_DropData.get());
        if (!*alive) return DND_DROPEFFECT_NONE;
        effect = Effect(keyState, allowed);
    }
    m_Current = nullptr;
    m_Tested = 0;
    return effect;
}

void DND_DropTarget_WinOS::DropSink_Enter(float x, float y)
{
    // The desktop's drag gives no data before the drop: the test is made at the drop.
    DragEnter.Event_Fire(MAT_Vector2{x, y});
}

void DND_DropTarget_WinOS::DropSink_Drop(const port::desktop::DropOffer& offer, float x, float y)
{
    if (offer.rejected > 0 && OS_IsLogEnabled(OS_LOG_ERROR, GetClass()))
        OS_Log(OS_LOG_ERROR, "DND_DropTarget_WinOS::Drop",
               u"dropped items left out (too long or too many): " +
                   OS_ToStd(MOS_StringT<24, 1>(std::to_string(offer.rejected).c_str())),
               GetClass());
    // With key state 0 and all three effects allowed, an accepted drop comes out as a move; the
    // answer isn't used here. The target may be gone after this call, so nothing may follow it.
    Drop_(&offer, 0, MAT_Vector2{x, y}, DND_DROPEFFECT_COPY | DND_DROPEFFECT_MOVE | DND_DROPEFFECT_LINK);
}
