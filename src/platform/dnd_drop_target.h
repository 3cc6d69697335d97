// The drop target of a window: tests dragged data against a list of accepted formats, sets the
// drop effect and tells its listeners through three events.
#pragma once

#include "base/mat_vector.h"
#include "platform/dnd_data_object.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace DND_EventTag
{
struct DragOver;
struct DragEnter;
struct DataDropped;
} // namespace DND_EventTag

class DND_DropTarget : public RTTI_Node
{
    RTTI_DECLARE_CLASS(DND_DropTarget)

public:
    EVS_Event1<MAT_Vector2, DND_DropTarget, DND_EventTag::DragOver> DragOver;
    EVS_Event1<MAT_Vector2, DND_DropTarget, DND_EventTag::DragEnter> DragEnter;
    EVS_Event2<MAT_Vector2, DND_DataObject*, DND_DropTarget, DND_EventTag::DataDropped> DataDropped;

    virtual void DropTarget_AddFormat(MOS_StringTemp name) = 0;
    virtual int DropTarget_ClearFormats() = 0;
};

// Drop effects and key-state bits.
enum : std::uint32_t
{
    DND_DROPEFFECT_NONE = 0,
    DND_DROPEFFECT_COPY = 1,
    DND_DROPEFFECT_MOVE = 2,
    DND_DROPEFFECT_LINK = 4,
    DND_MK_SHIFT = 4,
    DND_MK_CONTROL = 8,
};

// Drop target over the desktop port's drops. Registered for one window; the registration ends
// when the target is destroyed, so the port never calls a target that is gone.
class DND_DropTarget_WinOS : public DND_DropTarget, private port::desktop::DropSink
{
    RTTI_DECLARE_CLASS(DND_DropTarget_WinOS)

public:
    DND_DropTarget_WinOS();
    ~DND_DropTarget_WinOS() override;

    // Registers the target for the window (the port's window id; 0 does nothing).
    void RegisterDropWindow(std::uint32_t windowId);

    void DropTarget_AddFormat(MOS_StringTemp name) override;
    int DropTarget_ClearFormats() override;
    // True when the source offers one of the accepted formats, tried in order.
    bool DropTarget_Accepts(const DND_Source* source) const;

    // The drag's steps (the port calls enter and drop; the effect is answered for a key state
    // and the effects the source allows).
    std::uint32_t DragEnter_(const DND_Source* source, std::uint32_t keyState, MAT_Vector2 at,
                             std::uint32_t allowed);
    std::uint32_t DragOver_(std::uint32_t keyState, MAT_Vector2 at, std::uint32_t allowed);
    void DragLeave_();
    std::uint32_t Drop_(const DND_Source* source, std::uint32_t keyState, MAT_Vector2 at,
                        std::uint32_t allowed);

    DND_DataObject_WinOS* DropTarget_GetDropData() const { return m_DropData.get(); }
    const std::vector<DND_FormatDesc>& DropTarget_GetFormats() const { return m_Formats; }

private:
    void DropSink_Enter(float x, float y) override;
    void DropSink_Drop(const port::desktop::DropOffer& offer, float x, float y) override;
    void Test(std::uint32_t bit);
    std::uint32_t Effect(std::uint32_t keyState, std::uint32_t allowed) const;

    int m_Accepts = 0;
    std::vector<DND_FormatDesc> m_Formats;
    std::unique_ptr<DND_DataObject_WinOS> m_DropData;
    const DND_Source* m_Current = nullptr;
    std::uint32_t m_Tested = 0;
    bool m_Registered = false;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};
