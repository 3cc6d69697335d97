#include "scene/avatar/sgs_user.h"

#include "scene/avatar/sgs_visual_data.h"

RTTI_DEFINE_CLASS(SGS_User, "SGS_User", SGS_Visual)

SGS_User::SGS_User()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_User::~SGS_User()
{
    for (SGS_Face*& face : m_Faces)
    {
        delete face;
        face = nullptr;
    }
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_User::User_Start(DAB_Node*, DAB_Node*, int32_t, int32_t, int32_t, int32_t) {}

void SGS_User::User_Simulate(float time, float tick)
{
    Visual_Simulate(time, tick);
}

int32_t SGS_User::User_GetUserId() const
{
    SGS_UserData* user = User_GetUserData();
    return user ? user->UserData_GetId() : m_LooseUserId;
}

int32_t SGS_User::User_GetGender() const
{
    return -1;
}

void SGS_User::User_ResetScreenshotState() {}

void SGS_User::User_UpdateArcVisual(const MAT_Vector3&, const MAT_Vector3&, float) {}

const MAT_Vector3* SGS_User::User_GetArcPosition()
{
    return nullptr;
}

int32_t SGS_User::User_CanBeRendered()
{
    return Visual_CanBeRendered();
}

int32_t SGS_User::User_IsEnabled() const
{
    return SGS_Visual::Visual_IsEnabled();
}

int32_t SGS_User::User_CollectAssets(CON_Array1D<SGA_Asset*>& list)
{
    return Visual_CollectAssets(list);
}

int32_t SGS_User::User_GetAnchorPoint(MAT_Vector3& out, int32_t anchor, int32_t screen)
{
    return SGS_Visual::Visual_GetAnchorPoint(out, anchor, screen);
}

void SGS_User::User_OnArcModeChanged(int32_t) {}

SGS_UserData* SGS_User::User_GetUserData() const
{
    return dynamic_cast<SGS_UserData*>(m_UserData.Get());
}

DAB_Node* SGS_User::User_GetDataNode() const
{
    return m_UserData.Get();
}

SGS_VisualData* SGS_User::User_GetVisualData() const
{
    return dynamic_cast<SGS_VisualData*>(Visual_GetDataNode());
}
