// The photo overlay: a window over a scene that frames a snapshot of two avatars in a border
// picture. A click on it is its event OverlayClicked; a saved snapshot is OverlaySnapshotCreated.
// The picture itself comes with the windows' drawing; the photo start keeps what it was given and
// answers with m_PhotoAnswer. Main thread only.
#pragma once

#include "base/mos_file_name.h"
#include "base/mat_vector.h"
#include "windows/sgs_menu.h"

#include <cstdint>

namespace EVS_Tag
{
struct OverlayClicked;
struct OverlaySnapshotCreated;
} // namespace EVS_Tag
class SGS_User;

class SGS_Overlay : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_Overlay)

public:
    using Text = MOS_StringT<24, 1>;

    SGS_Overlay();
    ~SGS_Overlay() override;

    // Frames the two avatars turned by the angle (radians) and scaled, in the border picture, with
    // the sound event's name for the shutter; non-zero when the photo is shown.
    int32_t Overlay_StartPhoto(SGS_User* own, SGS_User* other, float angle, const MAT_Vector2& scale,
                               const Text& borderFile, const Text& soundEvent);

    EVS_Event0<SGS_Overlay, EVS_Tag::OverlayClicked> OverlayClicked;
    EVS_Event1<MOS_FileName, SGS_Overlay, EVS_Tag::OverlaySnapshotCreated> OverlaySnapshotCreated;

    // What the photo start answers (1 until set otherwise).
    int32_t m_PhotoAnswer = 1;
    // What the last photo start was given, and how many starts there were.
    RTTI_Reference<SGS_User> m_PhotoOwn;
    RTTI_Reference<SGS_User> m_PhotoOther;
    float m_PhotoAngle = 0.0f;
    MAT_Vector2 m_PhotoScale{0.0f, 0.0f};
    Text m_PhotoBorder;
    Text m_PhotoSound;
    int32_t m_PhotoStarts = 0;
};
