// Pokes ask for their poke asset, which comes from a loopback host through the real asset pipeline
// (sound on the dummy driver), and tell when it arrived with something to show; user profiles.
#include "asset/kinds/sga_sound_world.h"
#include "presence/presence_world.h"
#include "presence/sgd_poke.h"
#include "presence/sgd_user_info.h"

namespace
{
using Text = PresenceText;

// The poke asset's data as loaded, made by hand.
TEST(PokeAssetContent, PictureModelWithItsNameOrSound)
{
    // Content means a picture that has pixels, or a model together with its name; the test adds
    // and takes away one piece at a time. The sound case is left to the node tests below.
    SGA_Poke poke;
    EXPECT_FALSE(poke.Poke_HasContent()) << "no data";
    EXPECT_EQ(poke.Poke_GetPicture(), nullptr);
    auto* data = static_cast<SGA_Poke::Data*>(poke.Asset_CreateLoadData());
    // The poke looks into this very object on each query, so later changes made through data show
    // up at once.
    poke.Asset_SetLoadData(data);
    EXPECT_FALSE(poke.Poke_HasContent()) << "empty data";
    data->m_Picture.Bitmap_ReconstructToSize(PIG_Point{3, 0});
    EXPECT_FALSE(poke.Poke_HasContent()) << "a picture without pixels";
    data->m_Picture.Bitmap_ReconstructToSize(PIG_Point{3, 2});
    EXPECT_TRUE(poke.Poke_HasContent());
    ASSERT_NE(poke.Poke_GetPicture(), nullptr);
    EXPECT_EQ(poke.Poke_GetPicture()->Bitmap_GetWidth(), 3);

    // With the picture emptied, only the model and its name can decide the answers that follow.
    data->m_Picture = PIG_Bitmap32();
    // model is declared after poke and so is destroyed before it. m_Model is back to null by then,
    // which leaves no pointer to a dead object in the data.
    SGA_Visual model;
    data->m_Model = &model;
    EXPECT_FALSE(poke.Poke_HasContent()) << "a model without its name";
    EXPECT_EQ(poke.Poke_GetVisualAsset(), &model);
    data->m_ModelName = Text(u"ball");
    EXPECT_TRUE(poke.Poke_HasContent());
    data->m_Model = nullptr;
    EXPECT_FALSE(poke.Poke_HasContent()) << "a model name without its model";
    EXPECT_EQ(poke.Poke_GetSound(), nullptr);
}

class PokeNode : public SoundAssetWorld
{
protected:
    void SetUp() override
    {
        // A fatal failure inside the called SetUp returns only from that function; the wrapper
        // makes this one stop as well.
        ASSERT_NO_FATAL_FAILURE(SoundAssetWorld::SetUp());
        // A model is not asked for as a visual of the visual class: the poke's data keeps its
        // model name without a model.
        UseTemplateClass(u"AssetTestVisual", u"visual");
    }
    // A poke of the number, filled; its event watched.
    SGD_Poke* MakePoke(int32_t number, const std::string& assetName)
    {
        auto* poke = static_cast<SGD_Poke*>(
            m_Graph->SceneGraph_GetFactory()->Node_Create(u"SGD_Poke", MOS_StringTemp(Text(number)), 0));
        if (!poke) return nullptr;
        m_Graph->SceneGraph_GetRoot()->Node_ChildAttach(poke);
        // Watching starts before Poke_Set, so an event fired during that call would not be missed.
        // The number in the label tells which poke fired.
        m_Trace.Watch(poke->PokeAssetTransferred, poke, "PokeAssetTransferred " + std::to_string(number));
        // The asset name is widened char by char, which is right for plain ASCII names like those
        // used here. 100 / 100.0f is a float division and gives 1.
        poke->Poke_Set(number, {5, 0}, {0, 77}, Text(std::u16string(assetName.begin(), assetName.end()).c_str()),
                       u"hi", 100 / 100.0f);
        return poke;
    }
    // Frames until the poke's asset is final and its event handled.
    bool Arrived(SGD_Poke* poke)
    {
        SGA_Poke* asset = poke->Poke_GetAsset();
        // A negative result from Settle counts as not arrived. A final state is not enough: the
        // poke reacts through its handler, so frames go on until that handler has no events left.
        // A failed load arrives too, so tests check the state themselves.
        if (!asset || Settle(asset) < 0) return false;
        return Frames([&] { return poke->m_AssetHandler.Handler_GetEventCount() == 0; });
    }

    PresenceTrace m_Trace;
};
} // namespace

TEST_F(PokeNode, FreshPokesHaveTheirDefaults)
{
    SGD_Poke poke;
    EXPECT_EQ(poke.m_Factor, 1.0f);
    EXPECT_EQ(poke.m_Number, -1);
    EXPECT_EQ(poke.Poke_GetAsset(), nullptr);
}

TEST_F(PokeNode, AnAssetWithOnlyASoundArrivesWithContent)
{
    // The archive is served before MakePoke, because setting the poke asks for the asset. Its
    // p.des names the sound file inside the same archive.
    ServeRar("/poke/sound.rar", {{"p.des", "[poke]\n{\nsound = \"s.ogg\"\n}\n"}, {"s.ogg", SoundWorldOgg()}});
    SGD_Poke* poke = MakePoke(1, "sound.rar");
    ASSERT_NE(poke, nullptr);
    EXPECT_EQ(poke->m_Factor, 1.0f);
    EXPECT_EQ(poke->m_Sender.userId, 5);
    EXPECT_EQ(poke->m_Target.itemId, 77);
    EXPECT_EQ(poke->PokeData_GetReceiverId(), 0);
    EXPECT_EQ(Narrow(poke->PokeData_GetName()), "sound.rar");
    ASSERT_NE(poke->Poke_GetAsset(), nullptr);
    EXPECT_TRUE(m_Trace.Take().empty()) << "nothing before the asset arrived";
    ASSERT_TRUE(Arrived(poke));
    EXPECT_EQ(poke->Poke_GetAsset()->m_State.m_Value, SGA_Asset::ASSET_STATE::loaded);
    EXPECT_NE(poke->Poke_GetAsset()->Poke_GetSound(), nullptr);
    EXPECT_EQ(m_Trace.Take(), std::vector<std::string>{"PokeAssetTransferred 1"});

    // A second event of the same asset reaches nothing: the handler let go after the first.
    poke->Poke_GetAsset()->AssetEvent.Event_Fire(SGA_Asset::ASSET_LOADED);
    EXPECT_TRUE(m_Trace.Take().empty());
}

TEST_F(PokeNode, AModelNameWithoutItsVisualIsNothingToShow)
{
    ServeRar("/poke/text.rar", {{"p.des", "[poke]\n{\nmodel = \"ball\"\n}\n"}});
    SGD_Poke* poke = MakePoke(2, "text.rar");
    ASSERT_NE(poke, nullptr);
    ASSERT_TRUE(Arrived(poke));
    SGA_Poke* asset = poke->Poke_GetAsset();
    EXPECT_EQ(asset->m_State.m_Value, SGA_Asset::ASSET_STATE::loaded);
    EXPECT_EQ(Narrow(asset->Poke_GetModelName()), "ball");
    EXPECT_EQ(asset->Poke_GetVisualAsset(), nullptr);
    // A load that succeeds but leaves nothing to show fires no event and logs no error, which sets
    // it apart from the failed load in the next test.
    EXPECT_TRUE(m_Trace.Take().empty());
    EXPECT_FALSE(m_Log.Has("error loading poke image"));
}

TEST_F(PokeNode, AFailingAssetIsLogged)
{
    // The server does deliver this file; its bytes are no archive, so the failure comes from
    // reading it, not from a missing file.
    m_Server.serveFile("/poke/broken.rar", "not an archive");
    SGD_Poke* poke = MakePoke(3, "broken.rar");
    ASSERT_NE(poke, nullptr);
    ASSERT_TRUE(Arrived(poke));
    EXPECT_NE(poke->Poke_GetAsset()->m_State.m_Value, SGA_Asset::ASSET_STATE::loaded);
    EXPECT_TRUE(m_Trace.Take().empty());
    EXPECT_TRUE(m_Log.Has("SGD_Poke::OnAssetEventImplementation() - error loading poke image"));
}

// ---- profiles ----

using UserProfile = PresenceWorld;

TEST_F(UserProfile, EverySetRaisesDataChanged)
{
    auto* info = Make<SGD_UserInfo>(u"data.template.userinfo", u"anna");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_UserId, -1);
    m_Trace.Watch(info->DataChanged, info, "DataChanged");
    // Both calls pass the same values, so the second event shows that UserInfo_Set fires without
    // comparing.
    for (int i = 0; i < 2; ++i) info->UserInfo_Set(42, u"anna", u"hi", 1, u"a.png", 5, 1, u"de");
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"DataChanged", "DataChanged"}));
    EXPECT_EQ(info->m_UserId, 42);
    EXPECT_EQ(Narrow(info->m_Motto), "hi");
    EXPECT_EQ(info->m_Acp, 1);
    EXPECT_EQ(Narrow(info->m_Country), "de");
}
