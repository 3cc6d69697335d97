#include "asset/sga_asset_services.h"
#include "base/mat_rng_uniform.h"
#include "presence/sgd_user.h"
#include "presence/sgd_visual.h"
#include "scene/avatar/sgs_user.h"
#include "scene/scene_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using FaceText = MOS_StringT<24, 1>;

std::string FaceNarrow(const FaceText& text)
{
    std::string out;
    for (int32_t i = 0; i < text.StringMemory_GetLength(); ++i) out += char(text.StringMemory_GetText()[i]);
    return out;
}

// An avatar in a scene of an applet type, bound to a visual data node with a face text; no asset
// side, so the face requests stay pending.
class FaceNames : public SceneWorld
{
protected:
    void TearDown() override
    {
        SGA_GetAssetServices().isVideoMode = nullptr;
        std::vector<DAB_Node*> owners;
        for (const auto& owner : m_Owners) owners.push_back(owner->m_Node);
        SceneWorld::TearDown();
        for (DAB_Node* node : owners) DeleteNode(node);
    }
    SGS_User* MakeAvatar(int32_t applet, bool withData = true)
    {
        SGS_Scene* scene = MakeScene(applet, (u"scene-" + std::u16string(1, char16_t(u'a' + m_Made.size()))).c_str());
        auto* user = scene->CreateMember<SGS_User>(u"avatar", nullptr, 0);
        if (withData)
        {
            auto* data = static_cast<SGD_Visual*>(m_Factory.Node_Create(u"SGD_Visual", u"visual", 0));
            data->m_FaceText = MOS_StringTemp(u"face-template-boy-02;e;Head;b;0");
            scene->Scene_GetMemberNode()->Node_ChildAttach(data);
            user->Visual_SetData(data, 0, 0);
        }
        user->User_SetUserId(42);
        user->User_RecreateFaces();
        return user;
    }
};

TEST_F(FaceNames, PersonalFacesAreNamedByIdSizeAndEyes)
{
    struct Case
    {
        int32_t applet;
        bool activated;
        bool video;
        const char* open;
        const char* closed;
        int32_t option;
    };
    const Case cases[] = {
        {4, true, false, "face-42-o-256", "face-42-c-256", 2},
        {4, true, true, "face-42-o-512", "face-42-c-512", 2},
        {1, false, false, "face-42-o-512", "face-42-c-512", 3},
        {2, false, false, "face-42-o-512", "face-42-c-512", 3},
        {8, false, false, "face-42-o-512", "face-42-c-512", 3},
        {3, false, false, "face-42-o-256", "face-42-c-256", 3},
        {-1, false, false, "face-42-o-256", "face-42-c-256", 3}, // no owner
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.applet) + (c.activated ? " activated" : "") + (c.video ? " video" : ""));
        SGA_GetAssetServices().isVideoMode = [video = c.video] { return video; };
        SGS_User* user = MakeAvatar(c.applet);
        user->User_SetUserFlags(user->User_GetUserFlags() | SGS_User::UF_FACES_ANNOUNCED |
                                (c.activated ? uint32_t(SGS_User::UF_ACTIVATED) : 0u));
        user->User_UpdateFaceTextures();
        const SGS_Face::Record& open = user->User_GetFace(0)->Face_GetPending();
        const SGS_Face::Record& closed = user->User_GetFace(1)->Face_GetPending();
        EXPECT_EQ(FaceNarrow(open.m_TextureName), c.open);
        EXPECT_EQ(FaceNarrow(closed.m_TextureName), c.closed);
        EXPECT_EQ(FaceNarrow(open.m_Description), "face-template-boy-02;e;Head;b;0");
        EXPECT_EQ(open.m_TextureSize, c.video || c.applet == 1 || c.applet == 2 || c.applet == 8 ? 512 : 256);
        EXPECT_EQ(open.m_RequestOption, c.option);
        EXPECT_EQ(closed.m_RequestOption, c.option);
        EXPECT_EQ(open.m_Generic, 0);
        EXPECT_EQ(user->User_GetFace(0)->Face_GetFlags() & SGS_Face::FF_CLOSED, 0);
        EXPECT_EQ(user->User_GetFace(1)->Face_GetFlags() & SGS_Face::FF_CLOSED, SGS_Face::FF_CLOSED);
        EXPECT_EQ(user->User_GetUserFlags() & SGS_User::UF_FACES_ANNOUNCED, 0u);
    }
}

TEST_F(FaceNames, NothingIsRequestedWithoutWhatTheFacesNeed)
{
    // Personal faces need the visual data; generic ones (in a chat room before activation) the
    // avatar's asset. Either way the announcement stays.
    struct Case
    {
        const char* what;
        int32_t applet;
        bool withData;
    };
    for (const Case& c : {Case{"personal without data", 3, false}, Case{"generic without asset", 4, true}})
    {
        SCOPED_TRACE(c.what);
        SGS_User* user = MakeAvatar(c.applet, c.withData);
        user->User_SetUserFlags(user->User_GetUserFlags() | SGS_User::UF_FACES_ANNOUNCED);
        user->User_UpdateFaceTextures();
        EXPECT_TRUE(user->User_GetFace(0)->Face_GetPending().m_TextureName.StringMemory_IsEmpty());
        EXPECT_TRUE(user->User_GetFace(1)->Face_GetPending().m_TextureName.StringMemory_IsEmpty());
        EXPECT_NE(user->User_GetUserFlags() & SGS_User::UF_FACES_ANNOUNCED, 0u);
    }
    // An avatar that was never started has no faces and asks for nothing.
    SGS_Scene* scene = MakeScene(3, u"scene-bare");
    auto* bare = scene->CreateMember<SGS_User>(u"bare", nullptr, 0);
    bare->User_UpdateFaceTextures();
    EXPECT_EQ(bare->User_GetFace(0), nullptr);
    EXPECT_EQ(bare->User_AnnounceFaceTextures(), 0);
}

// ---- blink ----

class FaceBlink : public FaceNames
{
protected:
    // The next open time the shared generator will give for the range, without drawing from it.
    static float NextOpen(float now, float low, float high)
    {
        MAT_RNG_Uniform copy = MAT_RNG_Uniform::GetStaticGenerator();
        return now + MAT_RandomInRange(low, high, copy);
    }
};

TEST_F(FaceBlink, ClosesForAMomentAndStaysOpenForTheRangeOfItsData)
{
    struct Case
    {
        const char* what;
        bool withUser;
        float low, high;
    };
    // Gender -1 (nothing known) counts as male for the blink.
    for (const Case& c : {Case{"no user data", false, 2.0f, 4.0f}, Case{"user data, gender unknown", true, 3.0f, 5.0f}})
    {
        SCOPED_TRACE(c.what);
        MAT_RNG_Uniform::GetStaticGenerator().RNG_Uniform_Seed(1234);
        SGS_User* user = MakeAvatar(3);
        if (c.withUser)
        {
            auto* data = static_cast<SGD_User*>(m_Factory.Node_Create(u"SGD_User", u"user", 0));
            data->m_UserId = 42;
            user->Member_GetScene()->Scene_GetMemberNode()->Node_ChildAttach(data);
            user->User_SetDataNode(data);
        }
        const uint32_t head = SGS_User::UF_HEAD_TEXTURE;
        const auto headStep = [&] { return user->User_GetUserFlags() & head; };

        // A started avatar closes its eyes in its first tick, for 0.05 s.
        user->User_SetUserFlags(user->User_GetUserFlags() | head);
        user->User_Blink(10.0f);
        EXPECT_EQ(headStep(), 0u);
        user->User_SetUserFlags(user->User_GetUserFlags() | head);
        user->User_Blink(10.049f);
        EXPECT_EQ(headStep(), head); // not yet due

        float now = 10.05f;
        for (int round = 0; round < 3; ++round)
        {
            const float open = NextOpen(now, c.low, c.high);
            EXPECT_GE(open - now, c.low);
            EXPECT_LT(open - now, c.high);
            user->User_Blink(now); // opens
            EXPECT_EQ(headStep(), 0u);
            user->User_SetUserFlags(user->User_GetUserFlags() | head);
            user->User_Blink(open - 0.001f);
            EXPECT_EQ(headStep(), head);
            user->User_Blink(open); // closes again
            EXPECT_EQ(headStep(), 0u);
            user->User_SetUserFlags(user->User_GetUserFlags() | head);
            now = open + 0.05f;
            user->User_Blink(now - 0.001f);
            EXPECT_EQ(headStep(), head);
        }
    }
}

TEST_F(FaceBlink, AnAvatarWithoutFacesKeepsItsHeadStep)
{
    SGS_Scene* scene = MakeScene(3, u"scene-bare");
    auto* user = scene->CreateMember<SGS_User>(u"bare", nullptr, 0);
    user->User_SetUserFlags(user->User_GetUserFlags() | SGS_User::UF_HEAD_TEXTURE);
    for (float t : {0.0f, 0.05f, 5.1f, 5.15f}) user->User_Blink(t);
    EXPECT_NE(user->User_GetUserFlags() & SGS_User::UF_HEAD_TEXTURE, 0u);
}
} // namespace
