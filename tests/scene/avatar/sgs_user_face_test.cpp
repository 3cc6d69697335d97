/*
 * Exercises the two faces of an avatar, face 0 with open eyes and face 1 with closed ones, from
 * request to display. The fixtures grow in depth: pending requests with no asset side, a lone
 * SGS_Face fed by hand with a real template, and a full avatar whose assets arrive over frames. A
 * request fills a pending record, which replaces the current one when its asset reports loaded.
 * Textures make the face ready, and the avatar then runs its head, skin and element steps. A set
 * flag marks such a step as done, so tests clear the flag to open the step again and read it to
 * see what a call did.
 */
#include "asset/asset_test_world.h"
#include "asset/kinds/sga_face.h"
#include "asset/sga_asset_services.h"
#include "base/mat_rng_uniform.h"
#include "presence/sgd_user.h"
#include "presence/sgd_visual.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/avatar_world.h"
#include "support/asset_host_stand_in.h"
#include "asset/kinds/sga_vis_file.h"
#include "render/dre_substitution.h"
#include "render/dre_texture.h"
#include "render/scene/ren_visual.h"
#include "render/material/drawn_substitute.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
using FaceText = MOS_StringT<24, 1>;

// Casts unit by unit, so the result equals the source only for ASCII text, which the names and
// texts compared here are. It exists to let gtest compare and print engine strings as std::string.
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
    // The node pointers are copied out of m_Owners before the base class tears down, and the nodes
    // are deleted after it, so the order of the three steps matters.
    void TearDown() override
    {
        std::vector<DAB_Node*> owners;
        for (const auto& owner : m_Owners) owners.push_back(owner->m_Node);
        SceneWorld::TearDown();
        for (DAB_Node* node : owners) DeleteNode(node);
    }
    // Builds the avatar in the order the faces need: scene, visual data, user data, then
    // User_RecreateFaces. With withData false the avatar keeps its user but has no face text to
    // build personal faces from.
    SGS_User* MakeAvatar(int32_t applet, bool withData = true)
    {
        // The last letter comes from m_Made.size(), so scenes made one after another get different
        // names as that list grows: 0 entries give "scene-a", 2 give "scene-c".
        SGS_Scene* scene = MakeScene(applet, (u"scene-" + std::u16string(1, char16_t(u'a' + m_Made.size()))).c_str());
        auto* user = scene->CreateMember<SGS_User>(u"avatar", nullptr, 0);
        if (withData)
        {
            auto* data = static_cast<SGD_Visual*>(m_Factory.Node_Create(u"SGD_Visual", u"visual", 0));
            data->m_FaceText = MOS_StringTemp(u"face-template-boy-02;e;Head;b;0");
            scene->Scene_GetMemberNode()->Node_ChildAttach(data);
            user->Visual_SetData(data, 0, 0);
        }
        auto* person = static_cast<SGD_User*>(m_Factory.Node_Create(u"SGD_User", u"user", 0));
        // The id 42 is what the expected names carry, as in "face-42-o-256".
        person->m_UserId = 42;
        scene->Scene_GetMemberNode()->Node_ChildAttach(person);
        user->User_SetDataNode(person);
        // Until this call User_GetFace returns null, as the test of a bare avatar shows, so the
        // callers rely on it having run.
        user->User_RecreateFaces();
        return user;
    }
};

// Walks a table of applets against activation and video mode. An activated avatar in applet 4 asks
// with option 2 and the other rows with option 3, while video mode or applets 1, 2 and 8 raise the
// size from 256 to 512.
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
    // The first two rows differ in video mode alone, and that turns 256 into 512 in both names
    // while the option stays 2.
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
        // Made anew inside the loop, so a row's video mode cannot carry over into the next row.
        // The lambda holds its own copy of the flag.
        TST_AssetHost host;
        host.videoMode = [video = c.video] { return video; };
        SGS_User* user = MakeAvatar(c.applet);
        // The announced flag is set beforehand so that the last check of the round can show that a
        // new request clears it.
        user->User_SetUserFlags(user->User_GetUserFlags() | SGS_User::UF_FACES_ANNOUNCED |
                                (c.activated ? uint32_t(SGS_User::UF_ACTIVATED) : 0u));
        // With no asset side nothing completes, so the records stay pending and can be read right
        // after this call.
        user->User_UpdateFaceTextures();
        const SGS_Face::Record& open = user->User_GetFace(0)->Face_GetPending();
        const SGS_Face::Record& closed = user->User_GetFace(1)->Face_GetPending();
        EXPECT_EQ(FaceNarrow(open.m_TextureName), c.open);
        EXPECT_EQ(FaceNarrow(closed.m_TextureName), c.closed);
        EXPECT_EQ(FaceNarrow(open.m_Description), "face-template-boy-02;e;Head;b;0");
        // The expected size is worked out from the row and must agree with the number in the name:
        // applet 1 gives 512 and "face-42-o-512", applet 3 gives 256 and "face-42-o-256".
        EXPECT_EQ(open.m_TextureSize, c.video || c.applet == 1 || c.applet == 2 || c.applet == 8 ? 512 : 256);
        EXPECT_EQ(open.m_RequestOption, c.option);
        EXPECT_EQ(closed.m_RequestOption, c.option);
        EXPECT_EQ(open.m_Generic, 0);
        // The closed flag tells the two faces apart: index 0 must lack it and index 1 must carry
        // it.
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
        // Set by hand so that its survival proves no request was made; the preceding test shows
        // that a request takes it away.
        user->User_SetUserFlags(user->User_GetUserFlags() | SGS_User::UF_FACES_ANNOUNCED);
        user->User_UpdateFaceTextures();
        EXPECT_TRUE(user->User_GetFace(0)->Face_GetPending().m_TextureName.StringMemory_IsEmpty());
        EXPECT_TRUE(user->User_GetFace(1)->Face_GetPending().m_TextureName.StringMemory_IsEmpty());
        EXPECT_NE(user->User_GetUserFlags() & SGS_User::UF_FACES_ANNOUNCED, 0u);
    }
    // An avatar that was never started has no faces and asks for nothing.
    SGS_Scene* scene = MakeScene(3, u"scene-bare");
    // User_RecreateFaces is left out on purpose here, so both calls below must cope with missing
    // faces.
    auto* bare = scene->CreateMember<SGS_User>(u"bare", nullptr, 0);
    bare->User_UpdateFaceTextures();
    EXPECT_EQ(bare->User_GetFace(0), nullptr);
    EXPECT_EQ(bare->User_AnnounceFaceTextures(), 0);
}

TEST_F(FaceNames, ANewFaceTextAsksForTheFacesAgain)
{
    SGS_User* user = MakeAvatar(3);
    // The connection has to exist before the text changes. Nothing below calls
    // User_UpdateFaceTextures, so the requests can come only from the change itself.
    user->User_ConnectFaceChanged();
    auto* data = static_cast<SGD_Visual*>(user->Visual_GetDataNode());
    data->Visual_SetFace(FaceText(u"face-template-girl-02;e;Head;b;1"), 0);
    // Both faces take the same text; open and closed eyes are a matter of the face's flag, not of
    // the description.
    EXPECT_EQ(FaceNarrow(user->User_GetFace(0)->Face_GetPending().m_Description), "face-template-girl-02;e;Head;b;1");
    EXPECT_EQ(FaceNarrow(user->User_GetFace(1)->Face_GetPending().m_Description), "face-template-girl-02;e;Head;b;1");
}

// ---- blink ----

class FaceBlink : public FaceNames
{
protected:
    // The next open time the shared generator will give for the range, without drawing from it.
    static float NextOpen(float now, float low, float high)
    {
        // The copy starts in the state of the shared generator, so its first draw equals the next
        // draw from the original. Another draw from the shared one between this call and the blink
        // under test would break the match.
        MAT_RNG_Uniform copy = MAT_RNG_Uniform::GetStaticGenerator();
        return now + MAT_RandomInRange(low, high, copy);
    }
};

// UF_HEAD_TEXTURE serves as the probe. A blink that opens or closes the eyes clears it, and one
// that is not yet due leaves it alone, so the test sets it again before the next call it wants to
// judge.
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
        // A fixed seed makes the open times the same from run to run.
        MAT_RNG_Uniform::GetStaticGenerator().RNG_Uniform_Seed(1234);
        SGS_User* user = MakeAvatar(3);
        if (c.withUser)
        {
            // Replaces the user node that MakeAvatar bound with a second one of the same id. Its
            // gender is left untouched, which is the case under test.
            auto* data = static_cast<SGD_User*>(m_Factory.Node_Create(u"SGD_User", u"user", 0));
            data->m_UserId = 42;
            user->Member_GetScene()->Scene_GetMemberNode()->Node_ChildAttach(data);
            user->User_SetDataNode(data);
        }
        else
            user->User_SetDataNode(nullptr);
        const uint32_t head = SGS_User::UF_HEAD_TEXTURE;
        const auto headStep = [&] { return user->User_GetUserFlags() & head; };

        // A started avatar closes its eyes in its first tick, for 0.05 s.
        user->User_SetUserFlags(user->User_GetUserFlags() | head);
        user->User_Blink(10.0f);
        EXPECT_EQ(headStep(), 0u);
        user->User_SetUserFlags(user->User_GetUserFlags() | head);
        // The eyes closed at 10.0 and are due to open at 10.0 + 0.05 = 10.05, so 10.049 is just
        // too early.
        user->User_Blink(10.049f);
        EXPECT_EQ(headStep(), head); // not yet due

        // The time at which the eyes first open; later rounds move it on to the next opening.
        float now = 10.05f;
        for (int round = 0; round < 3; ++round)
        {
            // Must be computed before the blink that follows, since that blink draws the open time
            // from the shared generator. For the range 2 to 4 and now = 10.05 the result lies from
            // 12.05 up to but not including 14.05.
            const float open = NextOpen(now, c.low, c.high);
            EXPECT_GE(open - now, c.low);
            EXPECT_LT(open - now, c.high);
            user->User_Blink(now); // opens
            EXPECT_EQ(headStep(), 0u);
            user->User_SetUserFlags(user->User_GetUserFlags() | head);
            // One millisecond before the drawn time nothing may happen. Together with the call at
            // exactly that time this pins down the moment of closing.
            user->User_Blink(open - 0.001f);
            EXPECT_EQ(headStep(), head);
            user->User_Blink(open); // closes again
            EXPECT_EQ(headStep(), 0u);
            user->User_SetUserFlags(user->User_GetUserFlags() | head);
            // The next opening comes 0.05 s after this closing. The blink just before it must
            // change nothing, and the next round begins with the opening itself.
            now = open + 0.05f;
            user->User_Blink(now - 0.001f);
            EXPECT_EQ(headStep(), head);
        }
    }
}

// An avatar with no faces has nothing to swap on the head, so its blink must not reopen the head
// step.
TEST_F(FaceBlink, AnAvatarWithoutFacesKeepsItsHeadStep)
{
    SGS_Scene* scene = MakeScene(3, u"scene-bare");
    auto* user = scene->CreateMember<SGS_User>(u"bare", nullptr, 0);
    user->User_SetUserFlags(user->User_GetUserFlags() | SGS_User::UF_HEAD_TEXTURE);
    // The times would each bring a change for an avatar with faces: close at 0, open at 0.05,
    // close by 5.1 because the longest open time ends before 0.05 + 5 = 5.05, and open at 5.15.
    for (float t : {0.0f, 0.05f, 5.1f, 5.15f}) user->User_Blink(t);
    EXPECT_NE(user->User_GetUserFlags() & SGS_User::UF_HEAD_TEXTURE, 0u);
}
} // namespace

// ---- the face records over a real face asset ----

namespace
{
// Writes the four colour channels as [State0] for "cr" to [State3] for "ca". With 256 steps and a
// maximum of 1, a text value n stands for n / 255, so the default 255 is full strength.
std::string FaceColourStates()
{
    std::string out;
    int i = 0;
    for (const char* name : {"cr", "cg", "cb", "ca"})
        out += "[State" + std::to_string(i++) + "]\n{\nName = \"" + name + "\"\nMax = 1\nDefault = 255\nNumOfSteps = 256\n}\n";
    return out;
}

// Head with a palette of three colours; "Eyes L" with a "closed" view; "Eyes R" without one;
// "glasses" whose second view is a 3D item.
std::string FaceTemplateText()
{
    // The same four states go inside the block of every element, before its closing brace, so that
    // the cr, cg, cb and ca tokens of a face text have a state to set.
    const std::string colours = FaceColourStates();
    // Views count from 0 by the number after B, and an O entry of the same number gives that view
    // an item. For "Eyes L" the derived name "closed" leads to view 1, "shut.png". The palette is
    // 3 by 1, and its second entry 0.8, 0.6, 0.4 is the head colour of the face text.
    return "[FaceTemplate]\n{\nLogo = \"logo.png\"\n"
           "[Element0]\n{\nName = \"Head\"\n[View]\n{\nB0 = \"head.png\"\n}\n" + colours +
           "[Color]\n{\nX = 3\nY = 1\nSampling = \"point\"\nC0 = 1, 0, 0, 1\nC1 = 0.8, 0.6, 0.4, 1\nC2 = 0, 0, 1, 1\n}\n}\n"
           "[Element1]\n{\nName = \"Eyes L\"\n[View]\n{\nB0 = \"open.png\"\nB1 = \"shut.png\"\n}\n"
           "[Derivate]\n{\nD0 = \"closed\"\nV0 = 1\n}\n" + colours + "}\n"
           "[Element2]\n{\nName = \"Eyes R\"\n[View]\n{\nB0 = \"open.png\"\nB1 = \"wide.png\"\n}\n" + colours + "}\n"
           "[Element3]\n{\nName = \"glasses\"\n[View]\n{\nB0 = \"none.png\"\nB1 = \"g.png\"\nO1 = \"glasses-01\"\n}\n" +
           colours + "}\n}\n";
}

// The first token names the template. Then "e" starts an element, "b" picks its view, and the
// colour tokens give values out of 255: the head's 204, 153, 102 become 0.8, 0.6, 0.4. "Eyes R"
// and "glasses" ask for view 1, the others for view 0.
const char16_t* const kFaceText = u"face-template-boy-02;e;Head;b;0;cr;204;cg;153;cb;102;ca;255;e;Eyes L;b;0;cr;10;cg;20;"
                                   u"cb;30;ca;128;e;Eyes R;b;1;cr;10;cg;20;cb;30;ca;128;e;glasses;b;1;cr;0;cg;255;cb;0;ca;255";

// Tests a single SGS_Face with no avatar around it. A test calls Face_Request, then Deliver plays
// the part of the loader, and the texture event is fired by hand where a test needs it.
class FaceRecords : public AssetWorld
{
protected:
    void SetUp() override
    {
        AssetWorld::SetUp();
        m_Switches.m_Values["-SGA_Face"] = "w,e";
        UseTemplateClass(u"SGA_Face", u"face");
        std::filesystem::create_directories(m_Folder / "face");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and is complete before a test loads it. Binary mode keeps the line ends as
        // written.
        std::ofstream(m_Folder / "face" / "template.des", std::ios::binary) << FaceTemplateText();
    }
    void TearDown() override
    {
        // The face goes first, while its asset still exists, because its destructor releases the
        // instance it holds there. The frame is then ended before the base class tears down.
        m_Face.reset();
        EndFrame();
        AssetWorld::TearDown();
    }
    // The pending face asset gets its template (file name as given) and reports itself loaded.
    SGA_Face* Deliver(const char16_t* fileName = u"face-template-boy-02.rar")
    {
        // Precondition: a request must be pending. Otherwise this records a failure and returns
        // null instead of going on.
        SGA_Face* asset = m_Face->Face_GetPendingAsset();
        EXPECT_NE(asset, nullptr);
        if (!asset) return nullptr;
        // A second delivery of the same asset skips the load. The data and the instances in it
        // stay as they are, which lets tests watch an old instance give way to a new one.
        if (!asset->Face_GetData())
        {
            const SGA_Face::Text folder(((m_Folder / "face").u16string() + u"/").c_str());
            auto* data = new SGA_Face::Data(folder, SGA_Face::Text(u"en"), asset->m_RequestedName);
            SGA_AssetFiles files;
            files.m_BaseFolder.FileName_SetDirectory(folder);
            EXPECT_EQ(data->LoadData_Load(0, files), 0);
            asset->Asset_SetLoadData(data);
        }
        // Has to be set before the event fires: whether the face reports that its eyes cannot
        // close depends on this file name, and the face takes the asset over during the event.
        asset->m_FileName = MOS_StringTemp(fileName);
        asset->AssetEvent.Event_Fire(SGA_Asset::ASSET_LOADED);
        return asset;
    }
    SGA_Face::FaceInstance* Instance(SGA_Face* asset, const char16_t* name) { return asset->Face_GetInstance(name); }

    std::unique_ptr<SGS_Face> m_Face = std::make_unique<SGS_Face>();
};

// Follows one face through its whole life: pending, current, textured, replaced by a second
// request, and deleted.
TEST_F(FaceRecords, APendingFaceBecomesCurrentWithItsInstanceAndTexture)
{
    // The arguments after the text are size, generic, closed and request option. This is a
    // personal open face of 256 pixels with option 3.
    m_Face->Face_Request(u"face-42-o-256", kFaceText, 256, 0, 0, 3);
    SGA_Face* asset = m_Face->Face_GetPendingAsset();
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(FaceNarrow(asset->m_RequestedName), "face-template-boy-02"); // the text's first token
    EXPECT_EQ(m_Face->Face_GetCurrentAsset(), nullptr);
    EXPECT_EQ(m_Face->Face_IsGeneric(), 0);

    // Failures are ignored: the face keeps waiting for its asset.
    asset->AssetEvent.Event_Fire(SGA_Asset::ASSET_CORRUPTED);
    EXPECT_EQ(m_Face->Face_GetPendingAsset(), asset);
    ASSERT_EQ(Deliver(), asset);

    // A reference into the face, not a copy, so it shows whatever the current record holds at the
    // time it is read.
    const SGS_Face::Record& current = m_Face->Face_GetCurrent();
    EXPECT_EQ(m_Face->Face_GetCurrentAsset(), asset);
    EXPECT_EQ(m_Face->Face_GetPendingAsset(), nullptr);
    EXPECT_EQ(FaceNarrow(current.m_TextureName), "face-42-o-256");
    EXPECT_EQ(current.m_TextureSize, 256);
    EXPECT_EQ(current.m_RequestOption, 3);
    // The pending record returns to its defaults once it has become current. The option shows this
    // best: 3 was requested and 1 is left.
    const SGS_Face::Record& rest = m_Face->Face_GetPending();
    EXPECT_TRUE(rest.m_TextureName.StringMemory_IsEmpty());
    EXPECT_TRUE(rest.m_Description.StringMemory_IsEmpty());
    EXPECT_EQ(rest.m_TextureSize, 256);
    EXPECT_EQ(rest.m_RequestOption, 1);
    SGA_Face::FaceInstance* instance = Instance(asset, u"face-42-o-256");
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->m_UseCount, 1);
    EXPECT_EQ(instance->m_Width, 256);
    EXPECT_EQ(instance->m_Height, 256);

    // The texture counts only under the face's own name.
    EXPECT_EQ(m_Face->Face_GetFlags() & SGS_Face::FF_TEXTURE_READY, 0);
    const SGA_Face::Text other(u"face-7-o-256");
    // The asset announces textures for all of its instances through one event, so a face must
    // compare the name. "face-7-o-256" belongs to someone else and must not make this face ready.
    asset->FaceTextureAvailable.Event_Fire(&other, nullptr, 1);
    EXPECT_EQ(m_Face->Face_GetFlags() & SGS_Face::FF_TEXTURE_READY, 0);
    asset->FaceTextureAvailable.Event_Fire(&current.m_TextureName, nullptr, 1);
    EXPECT_EQ(m_Face->Face_GetFlags() & (SGS_Face::FF_TEXTURE_READY | SGS_Face::FF_TEXTURE_FLAG),
              SGS_Face::FF_TEXTURE_READY | SGS_Face::FF_TEXTURE_FLAG);

    // A new face of the same template: the old instance goes once the new one is there.
    m_Face->Face_Request(u"face-42-o-512", kFaceText, 512, 1, 0, 2);
    EXPECT_EQ(m_Face->Face_IsGeneric(), 0); // the current record's while one is shown
    EXPECT_EQ(m_Face->Face_GetFlags() & SGS_Face::FF_TEXTURE_READY, 0);
    EXPECT_NE(Instance(asset, u"face-42-o-256"), nullptr);
    // Both requests name the same template, so the asset is the one already loaded and this only
    // reports it again. The swap drops the 256 instance and leaves the 512 one.
    Deliver();
    EXPECT_EQ(Instance(asset, u"face-42-o-256"), nullptr);
    ASSERT_NE(Instance(asset, u"face-42-o-512"), nullptr);
    EXPECT_EQ(Instance(asset, u"face-42-o-512")->m_Width, 512);
    EXPECT_EQ(m_Face->Face_IsGeneric(), 1);

    // Deleting the face releases its instance.
    m_Face.reset();
    // The asset is still there to be asked after the face is gone; what disappears is the instance
    // the face was using.
    EXPECT_EQ(Instance(asset, u"face-42-o-512"), nullptr);
}

// The repeated requests pass closed = 1 while the accepted ones pass 0. If a repeat slipped
// through, FF_CLOSED would appear, so the flag staying 0 proves that it was dropped before it
// changed anything.
TEST_F(FaceRecords, ARepeatedRequestIsDroppedAgainstTheFaceLoadingOrElseTheFaceShown)
{
    const auto closedFlag = [&] { return m_Face->Face_GetFlags() & SGS_Face::FF_CLOSED; };
    // Empty names or texts are no requests.
    m_Face->Face_Request(u"", kFaceText, 256, 0, 1, 3);
    m_Face->Face_Request(u"face-1-o-256", u"", 256, 0, 1, 3);
    EXPECT_EQ(m_Face->Face_GetPendingAsset(), nullptr);
    EXPECT_EQ(closedFlag(), 0);

    m_Face->Face_Request(u"face-1-o-256", kFaceText, 256, 0, 0, 3);
    m_Face->Face_Request(u"face-1-o-256", kFaceText, 256, 0, 1, 3); // the one loading: dropped
    EXPECT_EQ(closedFlag(), 0);
    SGA_Face* asset = Deliver();
    // Fired under the face's own texture name to make it ready, so that the next step can show
    // that a repeat does not take the flag away.
    asset->FaceTextureAvailable.Event_Fire(&m_Face->Face_GetTextureName(), nullptr, 0);
    ASSERT_NE(m_Face->Face_GetFlags() & SGS_Face::FF_TEXTURE_READY, 0);

    // The face shown is not asked for again: it stays ready.
    m_Face->Face_Request(u"face-1-o-256", kFaceText, 256, 0, 1, 3);
    EXPECT_EQ(m_Face->Face_GetPendingAsset(), nullptr);
    EXPECT_NE(m_Face->Face_GetFlags() & SGS_Face::FF_TEXTURE_READY, 0);
    EXPECT_EQ(closedFlag(), 0);

    // While another face loads, the face shown may be asked for again, and ends up shown.
    m_Face->Face_Request(u"face-1-o-512", kFaceText, 512, 0, 0, 3);
    m_Face->Face_Request(u"face-1-o-256", kFaceText, 256, 0, 0, 3);
    EXPECT_EQ(FaceNarrow(m_Face->Face_GetPending().m_TextureName), "face-1-o-256");
    Deliver();
    EXPECT_EQ(FaceNarrow(m_Face->Face_GetTextureName()), "face-1-o-256");
    // The 256 instance was already in use by this face when it was asked for again. Counting it
    // twice would leave it behind after a single release.
    EXPECT_EQ(Instance(asset, u"face-1-o-256")->m_UseCount, 1); // kept, not added twice
    EXPECT_EQ(Instance(asset, u"face-1-o-512"), nullptr);
}

TEST_F(FaceRecords, TheClosedFaceShutsTheEyesThatHaveAClosedView)
{
    m_Face->Face_Request(u"face-1-c-256", kFaceText, 256, 0, 1, 3);
    SGA_Face* asset = Deliver();
    // The fallback of -1 lies outside the range of a colour state, so a missing element or state
    // cannot pass for the expected 0.
    const auto value = [&](const char16_t* element, const char16_t* state)
    { return asset->Face_GetStateFloat(u"face-1-c-256", element, state, -1.0f); };
    // The face text asks for view 0 with colour 10, 20, 30 and alpha 128. The closed face
    // overrides it all: view 1 from the template's "closed" entry, black, and alpha 1.
    EXPECT_EQ(asset->Face_GetViewIndex(u"face-1-c-256", u"Eyes L"), 1);
    for (const char16_t* channel : {u"cr", u"cg", u"cb"}) EXPECT_EQ(value(u"Eyes L", channel), 0.0f);
    EXPECT_EQ(value(u"Eyes L", u"ca"), 1.0f);
    // "Eyes R" has no closed view: as the text gave it.
    EXPECT_EQ(asset->Face_GetViewIndex(u"face-1-c-256", u"Eyes R"), 1);
    EXPECT_NEAR(value(u"Eyes R", u"cr"), 10.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(value(u"Eyes R", u"ca"), 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(m_Face->Face_GetFlags() & SGS_Face::FF_EYES_CANNOT_CLOSE, 0);
}

// Three rows change one thing at a time. The flag appears for an open face when the file name ends
// in -02 and the eyes use view 0; another view or another file name leaves it off.
TEST_F(FaceRecords, AnOpenFaceOfASecondTemplateWithItsFirstEyesCannotClose)
{
    struct Case
    {
        const char* what;
        const char16_t* fileName;
        const char16_t* text;
        bool cannotClose;
    };
    // The last row keeps the -02 name in its text and changes the delivered file name alone, which
    // shows that the file name decides.
    const Case cases[] = {
        {"-02 file, eyes 0", u"face-template-boy-02.rar", u"face-template-boy-02;e;Eyes L;b;0", true},
        {"-02 file, eyes 1", u"face-template-boy-02.rar", u"face-template-boy-02;e;Eyes L;b;1", false},
        {"other file, eyes 0", u"face-template-boy-03.rar", u"face-template-boy-02;e;Eyes L;b;0", false},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh name per row, from "face-0-o-256" to "face-2-o-256", because a request with a
        // name already shown would be dropped as a repeat.
        const std::u16string name = u"face-" + std::u16string(1, char16_t(u'0' + n++)) + u"-o-256";
        m_Face->Face_Request(name.c_str(), c.text, 256, 0, 0, 3);
        Deliver(c.fileName);
        EXPECT_EQ((m_Face->Face_GetFlags() & SGS_Face::FF_EYES_CANNOT_CLOSE) != 0, c.cannotClose);
    }
}

TEST_F(FaceRecords, ElementsCarryTheirItemAndColourAndTheHeadGivesTheSkinIndex)
{
    m_Face->Face_Request(u"face-1-o-256", kFaceText, 256, 0, 0, 3);
    Deliver();
    // One entry per element of the template, in the template's order, which the table below relies
    // on.
    ASSERT_EQ(m_Face->Face_GetElementCount(), 4);
    struct Expected
    {
        const char* name;
        const char* asset;
        PIG_Color::RGBA_F32 colour;
    };
    // Only "glasses" uses a view with an item, so it alone carries an asset name and its own
    // colour: 0, 255, 0, 255 becomes 0, 1, 0, 1.
    const Expected expected[] = {
        {"Head", "", {1, 1, 1, 1}}, // no item: white whatever its colour states say
        {"Eyes L", "", {1, 1, 1, 1}},
        {"Eyes R", "", {1, 1, 1, 1}},
        {"glasses", "glasses-01", {0, 1, 0, 1}},
    };
    for (int32_t i = 0; i < 4; ++i)
    {
        const SGS_Face::Element* element = m_Face->Face_GetElement(i);
        ASSERT_NE(element, nullptr);
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(FaceNarrow(element->m_Name), expected[i].name);
        EXPECT_EQ(FaceNarrow(element->m_AssetName), expected[i].asset);
        EXPECT_EQ(element->m_Colour.r, expected[i].colour.r);
        EXPECT_EQ(element->m_Colour.g, expected[i].colour.g);
        EXPECT_EQ(element->m_Colour.b, expected[i].colour.b);
        EXPECT_EQ(element->m_Colour.a, expected[i].colour.a);
    }
    // The index one past the end answers with null, so callers can walk the elements without
    // asking for the count.
    EXPECT_EQ(m_Face->Face_GetElement(4), nullptr);
    // Head (0.8, 0.6, 0.4, 1) lies nearest the palette's second colour.
    EXPECT_EQ(m_Face->Face_GetSkinColourIndex(), 1);
}
} // namespace

// ---- faces and skin of an avatar whose assets come from the host ----

namespace
{
// Runs a whole avatar against assets that arrive over frames. The avatar's own ticks run in those
// frames too, so a test sets or clears the step flags itself right before the call it checks.
class FaceAvatar : public AvatarWorld
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base set-up ends only that function, so it is checked here to
        // keep the lines below from using a half-built world.
        ASSERT_NO_FATAL_FAILURE(AvatarWorld::SetUp());
        m_Assets->Switches().m_Values["-SGS_User"] = "e";
        SGS_User::GetStaticClass()->Class_ReadLogSwitch();
        EVS_Connect(m_Events.FaceTextureAvailable, &m_Events, &m_Events, m_Events.handler, &Events::OnTexture);
    }

    struct Events : public RTTI_Node
    {
        void OnTexture(const EVS_RecordT<const MOS_StringT<24, 1>*, DRE_Texture*, int32_t>& record)
        {
            // The text is copied while the event runs, since the record carries only a pointer to
            // it. The textures are kept as plain pointers for comparison.
            names.push_back(FaceNarrow(*record.Arg<0>()));
            textures.push_back(record.Arg<1>());
        }
        std::vector<std::string> names;
        std::vector<DRE_Texture*> textures;
        EVS_HandlerTemplate<Events> handler;
        EVS_Event3<const MOS_StringT<24, 1>*, DRE_Texture*, int32_t, Events, EVS_Tag::FaceTextureAvailable>
            FaceTextureAvailable;
    };

    // An avatar of the room for user 7 with its asset loaded and two fresh faces.
    SGS_User* MakeLoadedAvatar()
    {
        // The data nodes are bound before the asset is loaded, and the faces are recreated
        // afterwards so that a test starts without earlier requests. The listener is connected
        // last and so hears nothing of the set-up.
        SGD_User* user = MakeUserData(7);
        VisualDataOf(user)->m_FaceText = MOS_StringTemp(FaceText(kAvatarFaceText));
        SGS_User* avatar = MakeAvatar(u"anna");
        avatar->User_SetDataNode(user);
        avatar->Visual_SetData(VisualDataOf(user), 2, 0);
        EXPECT_TRUE(LoadFor(avatar));
        avatar->User_RecreateFaces();
        EVS_Connect(avatar->FaceTextureAvailable, avatar, &m_Events, m_Events.handler, &Events::OnTexture);
        return avatar;
    }
    // Frames (with the face executor's beat) until both faces have their textures.
    bool FacesReady(SGS_User* avatar)
    {
        // Returns false when the limit runs out. It can follow a new request directly, because a
        // request clears the ready flag of a face and old textures therefore do not count.
        return FrameUntil(
            [&]
            {
                // The loader's beat is given by hand in each round; the face textures are waited
                // for together with it.
                m_Assets->Loader()->RTTI_HeartBeatHandler(0, 0, 15, 0.0f, 0.0f);
                for (int32_t i = 0; i < 2; ++i)
                    if (!(avatar->User_GetFace(i)->Face_GetFlags() & SGS_Face::FF_TEXTURE_READY)) return false;
                return true;
            },
            3000, false);
    }
    static std::string TextureName(SGA_Texture* texture)
    {
        return texture ? FaceNarrow(texture->m_RequestedName) : std::string();
    }
    std::string SkinFolder()
    {
        return FaceNarrow(m_Assets->Loader()->AssetLoader_GetLocalFolder(SGA_Asset::KIND_TEXTURE));
    }
    static SGA_VisFile::TextureVariation& Variation(SGS_User* avatar, size_t index)
    {
        // The test plays a downloaded description that names other files.
        auto* description = const_cast<SGA_VisFile*>(avatar->Visual_GetCurrentAsset()->Visual_GetVisFile());
        return (*(*description->m_SpecialTextures)[SGA_VisFile::ST_SKIN].m_Variations)[index];
    }

    Events m_Events;
};

// Takes one avatar from the generic 128 pixel faces to the personal 256 pixel ones and checks that
// the announcement, the step flags and the asset's instances follow.
TEST_F(FaceAvatar, GenericFacesGiveWayToPersonalOnesAfterActivation)
{
    SGS_User* avatar = MakeLoadedAvatar();
    ASSERT_NE(avatar, nullptr);
    // Not activated in a chat room: the generic faces of the description's default face.
    avatar->User_UpdateFaceTextures();
    SGS_Face* open = avatar->User_GetFace(0);
    SGS_Face* closed = avatar->User_GetFace(1);
    EXPECT_EQ(FaceNarrow(open->Face_GetPending().m_TextureName), "face-f-o128"); // gender -1 counts as not male
    EXPECT_EQ(FaceNarrow(closed->Face_GetPending().m_TextureName), "face-f-c128");
    EXPECT_EQ(FaceNarrow(open->Face_GetPending().m_Description), kAvatarDefaultFace);
    EXPECT_EQ(open->Face_GetPending().m_RequestOption, 2);
    EXPECT_EQ(open->Face_IsGeneric(), 1);
    EXPECT_EQ(avatar->User_AnnounceFaceTextures(), 0); // not ready yet
    ASSERT_TRUE(FacesReady(avatar)) << ::testing::PrintToString(m_Assets->Lines());
    SGA_Face* asset = open->Face_GetCurrentAsset();
    ASSERT_NE(asset, nullptr);
    EXPECT_NE(asset->Face_GetInstance(u"face-f-o128"), nullptr);

    // Shown already: a second call asks for nothing.
    avatar->User_UpdateFaceTextures();
    EXPECT_EQ(open->Face_GetPendingAsset(), nullptr);
    EXPECT_NE(open->Face_GetFlags() & SGS_Face::FF_TEXTURE_READY, 0);

    // Both ready: announced for face 0, then face 1; the steps after it open again.
    avatar->User_SetUserFlags(avatar->User_GetUserFlags() | SGS_User::UF_FACE_ELEMENTS | SGS_User::UF_HEAD_TEXTURE |
                              SGS_User::UF_SKIN_TEXTURE);
    EXPECT_EQ(avatar->User_AnnounceFaceTextures(), 1);
    EXPECT_EQ(m_Events.names, (std::vector<std::string>{"face-f-o128", "face-f-c128"}));
    // Two different textures are needed here; the same one for both faces would make a blink
    // invisible.
    EXPECT_NE(m_Events.textures[0], nullptr);
    EXPECT_NE(m_Events.textures[0], m_Events.textures[1]);
    const uint32_t flags = avatar->User_GetUserFlags();
    EXPECT_EQ(flags & (SGS_User::UF_FACES_ANNOUNCED | SGS_User::UF_FACE_ELEMENTS | SGS_User::UF_HEAD_TEXTURE |
                       SGS_User::UF_SKIN_TEXTURE),
              uint32_t(SGS_User::UF_FACES_ANNOUNCED));

    // Activated: the personal faces of the user's face text replace them, instance for instance.
    avatar->User_SetUserFlags(avatar->User_GetUserFlags() | SGS_User::UF_ACTIVATED);
    avatar->User_UpdateFaceTextures();
    EXPECT_EQ(avatar->User_GetUserFlags() & SGS_User::UF_FACES_ANNOUNCED, 0u);
    EXPECT_EQ(FaceNarrow(open->Face_GetPending().m_TextureName), "face-7-o-256");
    EXPECT_EQ(FaceNarrow(closed->Face_GetPending().m_TextureName), "face-7-c-256");
    EXPECT_EQ(FaceNarrow(open->Face_GetTextureName()), "face-f-o128"); // shown until the new one is there
    ASSERT_TRUE(FacesReady(avatar));
    EXPECT_EQ(FaceNarrow(open->Face_GetTextureName()), "face-7-o-256");
    // The asset is the same one as before, held from the generic faces, so these checks show that
    // both old instances were released and not merely left unused.
    EXPECT_EQ(asset->Face_GetInstance(u"face-f-o128"), nullptr);
    EXPECT_EQ(asset->Face_GetInstance(u"face-f-c128"), nullptr);
    EXPECT_NE(asset->Face_GetInstance(u"face-7-c-256"), nullptr);
    EXPECT_EQ(open->Face_IsGeneric(), 0);
    EXPECT_EQ(open->Face_GetSkinColourIndex(), 1);
    // The closed face shows the lids of the template's closed view.
    EXPECT_EQ(asset->Face_GetViewIndex(u"face-7-c-256", u"Eyes L"), 2);
    EXPECT_EQ(asset->Face_GetViewIndex(u"face-7-o-256", u"Eyes L"), 1);
}

// The index found by the open face picks the skin variation: 0 gives "skin-00.png" and 1 gives
// "skin-01.png". The step flag tells whether the texture was also applied.
TEST_F(FaceAvatar, TheSkinTextureFollowsTheHeadColourOfTheFace)
{
    SGS_User* avatar = MakeLoadedAvatar();
    ASSERT_NE(avatar, nullptr);
    // Without a face asset the skin index is 0; with the generic face it is still 0 (the default
    // face's head colour) and the texture is asked for with the generic flags.
    avatar->User_UpdateFaceTextures();
    ASSERT_TRUE(FacesReady(avatar));
    avatar->User_UpdateSkinTexture();
    SGA_Texture* generic = avatar->User_GetSkinTexture();
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(TextureName(generic), SkinFolder() + "skin-00.png");
    EXPECT_EQ(generic->m_RequestFlags & 0x90u, 0x90u);
    // The request alone does not finish the step. The flag appears when the texture has arrived,
    // so frames have to run first.
    ASSERT_TRUE(FrameUntil([&] { return (avatar->User_GetUserFlags() & SGS_User::UF_SKIN_TEXTURE) != 0; }, 3000, false))
        << "applied on the texture's late asset event";

    // Personal face: colour 1, without the generic flag.
    avatar->User_SetUserFlags((avatar->User_GetUserFlags() | SGS_User::UF_ACTIVATED) & ~uint32_t(SGS_User::UF_SKIN_TEXTURE));
    avatar->User_UpdateFaceTextures();
    ASSERT_TRUE(FacesReady(avatar));
    ASSERT_EQ(avatar->User_GetFace(0)->Face_GetSkinColourIndex(), 1);
    avatar->User_UpdateSkinTexture();
    SGA_Texture* personal = avatar->User_GetSkinTexture();
    ASSERT_NE(personal, nullptr);
    EXPECT_EQ(TextureName(personal), SkinFolder() + "skin-01.png");
    EXPECT_EQ(personal->m_RequestFlags & 0x80u, 0x80u);
    ASSERT_TRUE(FrameUntil([&] { return (avatar->User_GetUserFlags() & SGS_User::UF_SKIN_TEXTURE) != 0; }, 3000, false));

    // Loaded already: applied at once.
    avatar->User_SetUserFlags(avatar->User_GetUserFlags() & ~uint32_t(SGS_User::UF_SKIN_TEXTURE));
    // No frame runs between clearing the flag and checking it, so the flag can only come from this
    // call.
    avatar->User_UpdateSkinTexture();
    EXPECT_NE(avatar->User_GetUserFlags() & SGS_User::UF_SKIN_TEXTURE, 0u);

    // An index without a variation file ends the step and keeps the texture it has.
    Variation(avatar, 1).m_FileName = MOS_FileName();
    avatar->User_SetUserFlags(avatar->User_GetUserFlags() & ~uint32_t(SGS_User::UF_SKIN_TEXTURE));
    avatar->User_UpdateSkinTexture();
    EXPECT_EQ(avatar->User_GetSkinTexture(), personal);
    EXPECT_EQ(avatar->User_GetUserFlags() & SGS_User::UF_SKIN_TEXTURE, 0u);
}

// The avatar must keep its present skin for any name that is not a plain relative one, and the log
// must say so once per name.
TEST_F(FaceAvatar, ASkinFileNameThatLeavesTheTextureFolderIsRefused)
{
    SGS_User* avatar = MakeLoadedAvatar();
    ASSERT_NE(avatar, nullptr);
    avatar->User_SetUserFlags(avatar->User_GetUserFlags() | SGS_User::UF_ACTIVATED);
    avatar->User_UpdateFaceTextures();
    ASSERT_TRUE(FacesReady(avatar));
    ASSERT_EQ(avatar->User_GetFace(0)->Face_GetSkinColourIndex(), 1);
    // A refused name keeps whatever skin the avatar's own ticks applied before.
    SGA_Texture* before = avatar->User_GetSkinTexture();
    // Covers a parent folder with either slash, a drive path, a network path and a path from the
    // root.
    for (const char16_t* hostile : {u"..\\x.png", u"C:\\x.png", u"\\\\host\\s\\x.png", u"../x.png", u"/x.png"})
    {
        const std::string name = FaceNarrow(FaceText(hostile));
        SCOPED_TRACE(name);
        Variation(avatar, 1).m_FileName.FileName_Set(MOS_StringTemp(hostile));
        // Emptied in every round, so the count below belongs to this name alone.
        m_Assets->Lines().clear();
        avatar->User_SetUserFlags(avatar->User_GetUserFlags() & ~uint32_t(SGS_User::UF_SKIN_TEXTURE));
        avatar->User_UpdateSkinTexture();
        avatar->User_UpdateSkinTexture(); // logged once
        EXPECT_EQ(avatar->User_GetSkinTexture(), before);
        EXPECT_EQ(avatar->User_GetUserFlags() & SGS_User::UF_SKIN_TEXTURE, 0u);
        size_t lines = 0;
        // Adds 1 for a line that holds both the message and the file name. Two updates with the
        // same name must still end at 1.
        for (const std::string& line : m_Assets->Lines())
            lines += line.find("skin texture name is not a relative file name") != std::string::npos &&
                     line.find("x.png") != std::string::npos;
        EXPECT_EQ(lines, 1u) << ::testing::PrintToString(m_Assets->Lines());
    }
    // A plain name still works afterwards.
    Variation(avatar, 1).m_FileName.FileName_Set(u"skin-01.png");
    avatar->User_UpdateSkinTexture();
    EXPECT_EQ(TextureName(avatar->User_GetSkinTexture()), SkinFolder() + "skin-01.png");
}
} // namespace

namespace
{
// The texture a visual's render visual shows for the target of its special texture.
DRE_Texture* FaceShownTexture(SGS_Visual* visual, int32_t special)
{
    SGA_Visual* asset = visual ? visual->Visual_GetCurrentAsset() : nullptr;
    const SGA_VisFile* file = asset ? asset->Visual_GetVisFile() : nullptr;
    REN_Visual* render = visual ? visual->Visual_GetRenderVisual() : nullptr;
    // Any missing link, such as an asset not loaded yet or no substitution, gives null. Compared
    // with a real face texture this fails the check instead of crashing the test.
    if (!file || !file->m_SpecialTextures || !render || !render->Visual_GetSubstitution(0)) return nullptr;
    return DrawnSubstitute(render->Visual_GetSubstitution(0),
                           (*file->m_SpecialTextures)[size_t(special)].m_Name);
}

// Follows a blink to what is drawn: the blink picks the face and clears the head flag, and
// User_ApplyHeadTexture puts that face's texture on the head part.
TEST_F(FaceAvatar, TheHeadShowsTheFaceOfTheBlink)
{
    SGS_User* avatar = MakeLoadedAvatar();
    ASSERT_NE(avatar, nullptr);
    avatar->User_SetUserFlags(avatar->User_GetUserFlags() | SGS_User::UF_ACTIVATED);
    avatar->User_UpdateFaceTextures();
    ASSERT_TRUE(FacesReady(avatar));
    avatar->User_BuildSlots();
    // The avatar's slot table (avatar_world.h) has the head slot.
    SGS_Slot* head = avatar->User_GetSlots().Slots_FindSlot(u"head");
    ASSERT_NE(head, nullptr);
    // Waits in two stages: the slot first gets its visual, and that visual then has to load its
    // own asset before a texture can be looked up in it.
    ASSERT_TRUE(FrameUntil([&] { return head->Slot_GetVisual(SGS_Slot::SV_BASE) != nullptr; }, 3000, false));
    SGS_Visual* part = head->Slot_GetVisual(SGS_Slot::SV_BASE);
    ASSERT_TRUE(FrameUntil([&] { return part->Visual_HasValidAssets(SGS_Visual::CHECK_ASSET, 0) != 0; }, 3000, false));
    DRE_Texture* open = avatar->User_GetFace(0)->Face_GetTexture();
    DRE_Texture* closed = avatar->User_GetFace(1)->Face_GetTexture();
    // Both must exist, or a null from the lookup would match a null face texture and the checks
    // would pass on nothing.
    ASSERT_NE(open, nullptr);
    ASSERT_NE(closed, nullptr);

    avatar->User_SetUserFlags(avatar->User_GetUserFlags() & ~uint32_t(SGS_User::UF_HEAD_TEXTURE));
    avatar->User_ApplyHeadTexture();
    EXPECT_NE(avatar->User_GetUserFlags() & SGS_User::UF_HEAD_TEXTURE, 0u);
    // The avatar's own ticks may have left the eyes either way: blink far ahead until they are open.
    float t = 1.0e5f;
    // If the eyes are shut, a blink at this time opens them. Adding 10 s then passes the longest
    // open time of 5 s, so the next blink at t is sure to close them.
    if (FaceShownTexture(part, SGA_VisFile::ST_FACE) != open)
    {
        avatar->User_Blink(t);
        avatar->User_ApplyHeadTexture();
        t += 10.0f;
    }
    EXPECT_EQ(FaceShownTexture(part, SGA_VisFile::ST_FACE), open);
    // The blink closes the eyes: the closed face goes on the head, then the open one again.
    avatar->User_Blink(t);
    EXPECT_EQ(avatar->User_GetUserFlags() & SGS_User::UF_HEAD_TEXTURE, 0u);
    avatar->User_ApplyHeadTexture();
    EXPECT_EQ(FaceShownTexture(part, SGA_VisFile::ST_FACE), closed);
    // Near 100000 a float moves in steps of 1/128, so t + 0.05f lands at about t + 0.047. The sum
    // is written in this form because a time worked out differently could fall a step short of the
    // opening.
    avatar->User_Blink(t + 0.05f);
    avatar->User_ApplyHeadTexture();
    EXPECT_EQ(FaceShownTexture(part, SGA_VisFile::ST_FACE), open);
}
} // namespace

namespace
{
// A face template whose "hair" element has an item as its second view.
std::string FaceItemTemplateText()
{
    // Both views use the same picture, so the item is the one difference: "b;1" brings "hair-02"
    // and "b;0" brings nothing.
    return "[FaceTemplate]\n{\nLogo = \"logo.png\"\n[Element0]\n{\nName = \"hair\"\n[View]\n{\nB0 = \"head.png\"\n"
           "B1 = \"head.png\"\nO1 = \"hair-02\"\n}\n" +
           FaceColourStates() + "}\n}\n";
}

TEST_F(FaceAvatar, FaceElementsWithAnItemAreWornInTheirSlot)
{
    // Has to be in place before the avatar first asks for this template.
    ServeFaceTemplate("face-template-girl-02", FaceItemTemplateText(), AvatarFacePictures());
    SGS_User* avatar = MakeLoadedAvatar();
    ASSERT_NE(avatar, nullptr);
    auto* data = static_cast<SGD_Visual*>(avatar->Visual_GetDataNode());
    // Written straight into the field, so the update below, not a change event, is what brings the
    // new text to the faces.
    data->m_FaceText = MOS_StringTemp(u"face-template-girl-02;e;hair;b;1;cr;0;cg;255;cb;0;ca;255");
    avatar->User_SetUserFlags(avatar->User_GetUserFlags() | SGS_User::UF_ACTIVATED);
    avatar->User_UpdateFaceTextures();
    // Waits for the asset and not for the textures, because the elements are known as soon as the
    // face becomes current.
    ASSERT_TRUE(FrameUntil([&] { return avatar->User_GetFace(0)->Face_GetCurrentAsset() != nullptr; }, 3000, false));
    ASSERT_EQ(FaceNarrow(avatar->User_GetFace(0)->Face_GetElement(0)->m_AssetName), "hair-02");
    avatar->User_BuildSlots();
    ASSERT_NE(avatar->User_GetSlots().Slots_FindSlot(u"hair"), nullptr); // from the avatar's slot table

    // The avatar's own ticks may have done the step with the face before.
    avatar->User_SetUserFlags(avatar->User_GetUserFlags() & ~uint32_t(SGS_User::UF_FACE_ELEMENTS));
    avatar->User_ApplyFaceElements();
    EXPECT_NE(avatar->User_GetUserFlags() & SGS_User::UF_FACE_ELEMENTS, 0u);
    EXPECT_EQ(avatar->User_GetSlots().Slots_IsWorn(u"hair"), 1);

    // A face whose element shows no item takes the worn one off.
    data->Visual_SetFace(FaceText(u"face-template-girl-02;e;hair;b;0"), 0);
    avatar->User_ConnectFaceChanged();
    data->Visual_SetFace(FaceText(u"face-template-girl-02;e;hair;b;0;cr;1"), 0);
    // An empty pending slot means that the new face has become the current one, so its elements
    // can be read.
    ASSERT_TRUE(FrameUntil([&] { return avatar->User_GetFace(0)->Face_GetPendingAsset() == nullptr; }, 3000, false));
    ASSERT_TRUE(avatar->User_GetFace(0)->Face_GetElement(0)->m_AssetName.StringMemory_IsEmpty());
    // The element flag is still set from the first time, so this call must do nothing and the hair
    // stays on although the face no longer names it.
    avatar->User_ApplyFaceElements();
    EXPECT_EQ(avatar->User_GetSlots().Slots_IsWorn(u"hair"), 1) << "done once until the step opens again";
    // Clearing the flag by hand reopens the step, and the same call now takes the item off.
    avatar->User_SetUserFlags(avatar->User_GetUserFlags() & ~uint32_t(SGS_User::UF_FACE_ELEMENTS));
    avatar->User_ApplyFaceElements();
    EXPECT_EQ(avatar->User_GetSlots().Slots_IsWorn(u"hair"), 0);
}
} // namespace
