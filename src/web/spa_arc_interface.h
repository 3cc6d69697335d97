// The web side's camera state: its state number (0 off) and the four events that carry the device
// camera's field of view, the camera and anchor placements and the colour correction to the
// applets. It takes the reports of the web application from the bridge's ArcState. Main thread only.
#pragma once

#include "base/mat_coordinate_system.h"
#include "data/dab_node.h"
#include "picture/pig_bitmap.h"
#include "runtime/evs_event.h"

#include <cstdint>

class JSN_Json;
class JSN_Section;
class SPA_WebInterface;

namespace EVS_Tag
{
struct ArcStateChanged;
struct ArcFrustum;
struct ArcTransformationsChanged;
struct ArcColorCorrectionChanged;
} // namespace EVS_Tag

class SPA_ArcInterface : public DAB_Node
{
    RTTI_DECLARE_CLASS(SPA_ArcInterface)

public:
    // The received flags.
    enum : uint32_t
    {
        RECEIVED_PROJECTION = 1,
        RECEIVED_CAMERA = 2,
        RECEIVED_ANCHOR = 4,
        RECEIVED_COLOR = 8,
        RECEIVED_ALL = 15,
    };

    SPA_ArcInterface();
    ~SPA_ArcInterface() override;

    // Listens to the bridge's ArcState (null: nothing); a second start moves to the new bridge.
    void ArcInterface_Start(SPA_WebInterface* bridge);
    void ArcInterface_Stop();

    int32_t ArcInterface_GetState() const { return m_State; }
    // Stores the state; a change raises ArcStateChanged.
    void ArcInterface_SetState(int32_t state);
    uint32_t ArcInterface_GetReceived() const { return m_Received; }
    const MAT_Matrix4& ArcInterface_GetMatrix() const { return m_Matrix; }
    const MAT_CoordinateSystem& ArcInterface_GetCamera() const { return m_Camera; }
    const MAT_CoordinateSystem& ArcInterface_GetAnchor() const { return m_Anchor; }
    const PIG_Color::RGB_F32& ArcInterface_GetColor() const { return m_Color; }
    float ArcInterface_GetColorFactor() const { return m_ColorFactor; }

    // One report of the web side.
    void OnArcStateImplementation(const EVS_RecordT<const JSN_Json*>& record);
    // The steps of a report (its root object); each answers 1 when it changed something.
    int32_t ArcInterface_ReadState(const JSN_Section& root);
    int32_t ArcInterface_ReadMatrices(const JSN_Section& root);
    int32_t ArcInterface_ReadColorCorrection(const JSN_Section& root);

    EVS_Event0<SPA_ArcInterface, EVS_Tag::ArcStateChanged> ArcStateChanged;
    // Horizontal and vertical field of view in radians.
    EVS_Event2<float, float, SPA_ArcInterface, EVS_Tag::ArcFrustum> ArcFrustum;
    // The matrix, the camera, the anchor and a value.
    EVS_Event4<const MAT_Matrix4*, const MAT_CoordinateSystem*, const MAT_CoordinateSystem*, float,
               SPA_ArcInterface, EVS_Tag::ArcTransformationsChanged>
        ArcTransformationsChanged;
    // The colour and its intensity.
    EVS_Event2<const PIG_Color::RGB_F32*, float, SPA_ArcInterface, EVS_Tag::ArcColorCorrectionChanged>
        ArcColorCorrectionChanged;

    int32_t m_State = 0;

private:
    EVS_HandlerTemplate<SPA_ArcInterface> m_Handler;
    uint32_t m_Received = 0;
    MAT_Matrix4 m_Matrix = MAT_Matrix4::GetStaticIdentity();
    MAT_CoordinateSystem m_Camera = MAT_CoordinateSystem::GetStaticIdentity();
    MAT_CoordinateSystem m_Anchor = MAT_CoordinateSystem::GetStaticIdentity();
    PIG_Color::RGB_F32 m_Color{1.0f, 1.0f, 1.0f};
    float m_ColorFactor = 1.0f;
};
