// The picture behind a scene: a full-screen bitmap on the layout's canvas or a sky box in a scene's
// render scene, chosen from nine slots by the mode, the orientation, the overlay mode and an
// applet's custom picture. While the shown slot has a scene, the canvas zooms and shifts slightly
// with that scene's position and camera zoom. The window also places the screen's bars, stretches
// its back bitmaps to the screen's width and switches its menu bar. Every change only requests a
// refresh, which runs at the next update until it succeeds. Main thread only.
#pragma once

#include "base/mos_file_name.h"
#include "ui/usi_node_bitmap.h"
#include "windows/sgs_menu.h"

#include <cstdint>

class DRE_Bitmap;
class DRE_SkyBox;
class DRE_Texture;
class SGS_Camera;
class SGS_Scene;

class SGS_BackGround : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_BackGround)

public:
    enum : uint32_t
    {
        BF_ORIENTATION = 0x1,
        BF_CUSTOM_PICTURE = 0x2,
        BF_REFRESH = 0x4,
        BF_FIXED_PICTURE = 0x8,
        BF_OVERLAY = 0x20,
        BF_OVERLAY_ALLOWED = 0x40,
    };
    static constexpr int32_t kSlotCount = 9;
    static constexpr int32_t kCustomSlot = 7;

    struct Slot
    {
        MOS_FileName pictureFile;
        RTTI_Reference<DRE_Texture> texture;
        RTTI_Reference<DRE_SkyBox> skyBox;
        int32_t fit = 0;
        RTTI_Reference<SGS_Scene> scene;
    };

    SGS_BackGround();
    ~SGS_BackGround() override;

    int32_t Member_IsBackground() const override { return 1; }
    int32_t Menu_GetKeepVisibleWidth() override { return 0; }
    int32_t Menu_GetKeepVisibleHeight() override { return 0; }
    int32_t Menu_GetLayer() override { return 100; }
    float Menu_GetHiddenScale() override { return 1.0f; }

    // Starts as a scene window, sets the slots' files, looks up the canvases, places the window at
    // (0, 0), lays it out and connects the display and snapshot events.
    void Menu_Start();
    using SGS_Menu::Menu_Start;

    // Refreshes while a refresh is requested; the base update does not run.
    void Menu_Update(float time, float tickLength) override;
    // Claims every point no other window claimed.
    int32_t Menu_HitTest(SGS_ScenePick& pick) override;
    int32_t Menu_SnapsToPixels() override { return (m_BackGroundFlags & BF_FIXED_PICTURE) ? 0 : 1; }

    // Mode 0 to 4 (any other is 1) and the scene of its slot.
    void BackGround_SetMode(int32_t mode, SGS_Scene* scene);
    void BackGround_SetOverlayMode(int32_t on);
    // The custom slot's sky box and scene; both given show the custom picture.
    void BackGround_SetSkyBox(DRE_SkyBox* skyBox, SGS_Scene* scene);
    // The custom slot's texture, fit value and scene; a texture shows the custom picture.
    void BackGround_SetTexture(DRE_Texture* texture, int32_t fit, SGS_Scene* scene);
    // Shows the child of "MenuBarSwitch" at the index.
    void BackGround_ShowMenuBar(int32_t index);
    void BackGround_SetOrientation(int32_t on) { BackGround_SetFlag(BF_ORIENTATION, on); }
    void BackGround_SetFixedPicture(int32_t on) { BackGround_SetFlag(BF_FIXED_PICTURE, on); }

    void BackGround_Layout();
    // 0 when the chosen slot could not be shown.
    int32_t BackGround_Refresh();
    int32_t BackGround_ChooseSlot() const;
    int32_t BackGround_ActivateSlot(int32_t index);
    void BackGround_UpdateParallax();
    void BackGround_ClearSlot();

    uint32_t BackGround_GetFlags() const { return m_BackGroundFlags; }
    int32_t BackGround_GetMode() const { return m_Mode; }
    int32_t BackGround_GetShownSlot() const { return m_ShownSlot; }
    const Slot& BackGround_GetSlot(int32_t index) const { return m_Slots[index]; }
    DRE_Bitmap* BackGround_GetBitmap() const { return m_Bitmap.Get(); }
    USI_Node_Bitmap* BackGround_GetCanvas() const;
    // The parallax factor of the last update.
    float BackGround_GetParallax() const { return m_Parallax; }

    void OnResolutionChangedImplementation(const EVS_RecordT<PIG_Point, PIG_Point>& record);
    void OnSnapBackgroundImplementation(const EVS_RecordT<int32_t>& record);
    void OnSceneMovedImplementation(const EVS_RecordT<>& record);
    void OnCameraModifiedImplementation(const EVS_RecordT<uint32_t, int32_t, int32_t, int32_t>& record);

private:
    enum : int32_t
    {
        BH_DISPLAY,
        BH_SNAP,
        BH_SCENE,
        BH_CAMERA,
        BH_COUNT,
    };
    void BackGround_SetFlag(uint32_t flag, int32_t on);

    EVS_HandlerTemplate<SGS_BackGround> m_BackGroundHandlers[BH_COUNT];
    uint32_t m_BackGroundFlags = BF_OVERLAY_ALLOWED;
    RTI_Pointer<USI_Node_Bitmap> m_Canvas;
    RTTI_Reference<DRE_Bitmap> m_Bitmap;
    RTI_Pointer<USI_Node_Bitmap> m_Canvas2;
    int32_t m_Mode = 1;
    Slot m_Slots[kSlotCount];
    int32_t m_ShownSlot = -1;
    float m_Parallax = 0.0f;
};
