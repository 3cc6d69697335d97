// The UI device and its renderer, as far as the scene renderer reaches them: the UI renderer gives
// back what it holds on the render device and follows the back buffer's size. Main thread only.
#pragma once

#include "picture/pig_bitmap.h"
#include "runtime/rtti_node.h"

class USI_Renderer : public RTTI_Node
{
    RTTI_DECLARE_CLASS(USI_Renderer)

public:
    USI_Renderer();
    ~USI_Renderer() override;

    virtual void Renderer_ReleaseDeviceResources() {}
    virtual void Renderer_SetScreenSize(PIG_Point size) { m_ScreenSize = size; }

    PIG_Point m_ScreenSize{0, 0};
};

// The process's UI device; while one exists the scene renderer reaches its renderer.
class USI_Device : public RTTI_Node
{
    RTTI_DECLARE_CLASS(USI_Device)

public:
    // The process's UI device with a plain renderer.
    USI_Device();
    // Takes ownership of the renderer (may be null).
    explicit USI_Device(USI_Renderer* renderer);
    ~USI_Device() override;

    static USI_Device* GetInstance();
    // Deletes the UI nodes queued for deletion (none exist yet).
    static void GarbageCollect() {}
    USI_Renderer* Device_GetRenderer() const { return m_Renderer.Get(); }

private:
    RTTI_Reference<USI_Renderer> m_Renderer;
};
