// The program's database holds the templates of the presence records, each made by class name
// through the factory, and the records start in their initial state.
#include "presence/presence_world.h"
#include "presence/sgd_avatar.h"
#include "presence/sgd_object.h"
#include "presence/sgd_visual.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_list_records.h"

using PresenceContent = PresenceWorld;

TEST_F(PresenceContent, TemplatesOfTheRecords)
{
    const struct
    {
        const char16_t* path;
        const char* type;
    } rows[] = {
        {u"data.template.user", "SGD_User"},
        {u"data.template.object", "SGD_Object"},
        {u"data.template.visual", "SGD_Visual"},
        {u"data.template.shop", "SGD_Shop"},
        {u"data.template.objecttemplate", "SGD_ObjectTemplate"},
        {u"data.template.avatar", "SGD_Avatar"},
        {u"data.template.poke", "SGD_Poke"},
        {u"data.template.userinfo", "SGD_UserInfo"},
        {u"dab.template.node", "DAB_Node"},
        {u"presence.template.animation", "SGP_Animation"},
        {u"presence.template.invitation", "SGP_Invitation"},
        {u"presence.template.room", "SGP_Room"},
        {u"presence.template.roomlist", "SGP_RoomList"},
        {u"presence.template.notification", "SGP_Notification"},
        {u"presence.template.randomchat", "SGP_RandomChat"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(Narrow(row.path));
        int32_t code = 0;
        DAB_Node* node = DataBase()->DataBase_ReadNodeFromString(row.path, u"made", &code);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(code, 6);
        EXPECT_EQ(Narrow(node->GetClass()->Class_GetName()), row.type);
        EXPECT_TRUE(node->GetClass() == DAB_Node::GetStaticClass() ||
                    node->GetClass()->Class_GetParent() == DAB_Node::GetStaticClass());
        Factory()->Factory_DeleteNode(&node, 0, 1);
    }
    // The shop's template brings its template list.
    EXPECT_NE(Root()->Node_GetChildByPath(u"data.template.shop.templatelist", 0), nullptr);
}

TEST_F(PresenceContent, RecordsStartInTheirInitialState)
{
    auto* item = Make<SGD_Object>(u"data.template.object", u"item");
    auto* visual = Make<SGD_Visual>(u"data.template.visual", u"visual");
    auto* animation = Make<SGP_Animation>(u"presence.template.animation", u"animation");
    auto* avatar = Make<SGD_Avatar>(u"data.template.avatar", u"avatar");
    auto* chat = Make<SGP_RandomChat>(u"presence.template.randomchat", u"0");
    ASSERT_TRUE(item && visual && animation && avatar && chat);
    EXPECT_EQ(Narrow(item->m_Type), "default");
    EXPECT_EQ(Narrow(item->m_SlotNames), "default");
    EXPECT_EQ(item->m_GroupCount, -1);
    EXPECT_EQ(item->m_LimitReachedTime, 0.0f);
    EXPECT_EQ(Narrow(visual->m_AssetName), "default");
    EXPECT_EQ(visual->m_Scale.y, 1.0f);
    EXPECT_EQ(animation->m_AType, -1);
    EXPECT_EQ(avatar->m_AvatarId, -1);
    EXPECT_EQ(chat->m_State, -1);

    animation->Animation_Set(31, 300, u"anim-hug", u"Hug", 2, 1);
    EXPECT_EQ(animation->m_AvatarTemplateId, 2);
    EXPECT_EQ(Narrow(animation->m_AssetName), "anim-hug");
    avatar->Avatar_Set(8, 400, u"avatar-f", u"Anna", 42, u"");
    EXPECT_EQ(avatar->m_TemplateId, 400);
    EXPECT_EQ(avatar->m_OwnerId, 42);
}
