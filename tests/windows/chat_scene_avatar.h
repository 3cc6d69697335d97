// An avatar of the user in a scene (an SGS_User or a class of it), its user data under the holder.
#pragma once

#include "application/src/application_main/sgb_factory.h"
#include "presence/sgd_user.h"
#include "scene/avatar/sgs_user.h"
#include "scene/sgs_scene.h"

#include <gtest/gtest.h>

inline SGS_User* MakeSceneAvatar(SGB_Factory* factory, DAB_Node* holder, SGS_Scene* scene, int32_t userId,
                                 const char16_t* name, const char16_t* className = u"SGS_User")
{
    auto* avatar = static_cast<SGS_User*>(scene->Scene_CreateMember(className, name, scene->Scene_GetMemberNode()));
    EXPECT_NE(avatar, nullptr);
    if (!avatar) return nullptr;
    auto* data = static_cast<SGD_User*>(factory->Node_Create(u"SGD_User", name, 0));
    data->m_UserId = userId;
    holder->Node_ChildAttach(data);
    avatar->User_SetDataNode(data);
    return avatar;
}
