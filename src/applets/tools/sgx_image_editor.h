// The image editor applet: a copy of a room item beside the image editor panel, turned towards the
// viewer with its animation frozen, kept fitted into a fixed box while the user edits its picture.
// Main thread only.
#pragma once

#include "applets/sgx_applet.h"
#include "asset/sga_asset.h"
#include "scene/ady_channel.h"

class SGD_Object;
class SGS_ImageEditor;

class SGX_ImageEditor : public SGX_Applet
{
    RTTI_DECLARE_CLASS(SGX_ImageEditor)

public:
    static constexpr float kFitUnset = 3.4028235e38f;
    static constexpr float kBoxOffsetX = 211.0f;
    static constexpr float kBoxWidth = 180.0f;
    static constexpr float kBoxHeight = 216.0f;
    static constexpr float kAppearWait = 0.35f;
    static constexpr float kFitDuration = 0.3f;

    SGX_ImageEditor();
    ~SGX_ImageEditor() override;

    int32_t Applet_GetType() const override { return 11; }

    // Nothing without item data; without a "visual" child only the panel opens.
    void ImageEditor_Start(SGD_Object* item, RTTI_Node* opener);
    // One fitting step: the item's screen area scaled into the box and its centre moved to point.
    void ImageEditor_FitItem(const MAT_Vector2& point, const MAT_Vector2& box);
    // The mean of the area-weighted centroids of the item's collision parts; zero without them.
    static MAT_Vector3 ImageEditor_GetItemCenter(SGS_Visual* visual);

    void OnVisualAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);
    void OnImageEditorClosedImplementation(const EVS_RecordT<>& record);
    void OnSceneCallsPerSimulationImplementation(const EVS_RecordT<>& record);

    SGS_ImageEditor* ImageEditor_GetPanel() const;
    SGS_Visual* ImageEditor_GetItemVisual() const;
    float ImageEditor_GetFitTime() const { return m_FitTime; }
    int32_t ImageEditor_GetFitCount() const { return m_FitCount; }
    const ADY_Channel& ImageEditor_GetOffset(int32_t axis) const { return axis ? m_OffsetY : m_OffsetX; }

private:
    // The panel's screen position plus the box offset.
    MAT_Vector2 ImageEditor_GetTargetPoint();

    enum HANDLER : int32_t
    {
        H_ASSET,
        H_CLOSED,
        H_TICK,
        H_COUNT,
    };
    float m_FitTime = kFitUnset;
    int32_t m_FitCount = 2;
    ADY_Channel m_OffsetX;
    ADY_Channel m_OffsetY;
    float m_FitClock = 0.0f;
    EVS_HandlerTemplate<SGX_ImageEditor> m_Handlers[H_COUNT];
    RTTI_Reference<SGS_ImageEditor> m_Panel;
    RTTI_Reference<SGS_Visual> m_ItemVisual;
    RTTI_Reference<SGX_Applet> m_SourceApplet;
    // The item whose texture the panel writes.
    RTTI_Reference<SGD_Object> m_ItemData;
};
