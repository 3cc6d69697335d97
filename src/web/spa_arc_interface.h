// The web side's camera state: its state number (0 off) and the four events that carry the device
// camera's field of view, the camera and anchor placements and the colour correction to the
// applets. The reports of the web application that fill it come with the bridge. Main thread only.
#pragma once

#include "base/mat_coordinate_system.h"
#include "data/dab_node.h"
#include "picture/pig_bitmap.h"
#include "runtime/evs_event.h"

#include <cstdint>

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
    SPA_ArcInterface();
    ~SPA_ArcInterface() override;

    int32_t ArcInterface_GetState() const { return m_State; }
    // Stores the state; a change raises ArcStateChanged.
    void ArcInterface_SetState(int32_t state);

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
};
