#include "windows/sgs_overlay.h"

#include "scene/avatar/sgs_user.h"

RTTI_DEFINE_CLASS(SGS_Overlay, "SGS_Overlay", SGS_Menu)

SGS_Overlay::SGS_Overlay()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_Overlay::~SGS_Overlay()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t SGS_Overlay::Overlay_StartPhoto(SGS_User* own, SGS_User* other, float angle, const MAT_Vector2& scale,
                                        const Text& borderFile, const Text& soundEvent)
{
    ++m_PhotoStarts;
    m_PhotoOwn.Reference_Assign(own);
    m_PhotoOther.Reference_Assign(other);
    m_PhotoAngle = angle;
    m_PhotoScale = scale;
    m_PhotoBorder = borderFile;
    m_PhotoSound = soundEvent;
    return m_PhotoAnswer;
}
