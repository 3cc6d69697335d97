// Asset collections and the two services built on them, the animation converter and the skeleton
// modifier, with the asset test kinds: the members' AssetEvents are fired by the test.
#include "asset/asset_road.h"
#include "asset/sga_animation_converter.h"
#include "asset/sga_asset_collection.h"
#include "asset/sga_skeleton_modifier.h"
#include "render/mesh/kin_tree_data_by_index.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Member = SGA_AssetCollection::Asset;

// Records the AssetsEvent values of one collection.
class CollectionListener : public RTTI_Node
{
public:
    // The tests declare the listener after its collection, so it is destroyed first and the
    // collection never outlives its use by a dead listener.
    void Listen(SGA_AssetCollection& collection)
    {
        EVS_Connect(collection.AssetsEvent, &collection, this, handler, &CollectionListener::OnEvent);
    }
    // Values are appended, not overwritten, so a test can tell one event from two and see their
    // order.
    void OnEvent(const EVS_RecordT<int32_t>& record) { values.push_back(record.Arg<0>()); }

    std::vector<int32_t> values;
    EVS_HandlerTemplate<CollectionListener> handler;
};

void CollectionFire(SGA_Asset* asset, SGA_Asset::ASSET_EVENT value)
{
    // A failed assertion leaves only this helper, not the test that called it; the check merely
    // keeps the null asset from being used.
    ASSERT_NE(asset, nullptr);
    asset->AssetEvent.Event_Fire(value);
}
} // namespace

class AssetCollections : public AssetWorld
{
protected:
    void SetUp() override
    {
        m_Switches.m_Values["-SGA_AssetCollection"] = "e";
        // The presence is prepared before the base set-up, which also sets up the loader. The
        // holding test later relies on the loader hearing this object's CacheEnd event.
        AssetRoadPrepare("", m_Presence);
        AssetWorld::SetUp();
    }
    void TearDown() override
    {
        AssetWorld::TearDown();
        // The path is static and outlives the fixture; without the reset the next test would start
        // with this one's value.
        SGA_AssetLoader::GetStaticAssetPathInternal() = MOS_StringT<24, 1>();
    }
    SGA_AssetLoader* Loader() { return m_Controller->AssetController_GetAssetLoader(); }
    // Looks for a part of a line, so callers need not know the prefix, and searches everything
    // logged in the test so far.
    bool Logged(const std::string& part) const
    {
        for (const std::string& line : m_Log.m_Lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    // Null has two meanings here: no member has the role, or the member has not been given an
    // asset, as after a request that stopped before it.
    SGA_Asset* MemberAsset(SGA_AssetCollection& collection, int32_t role)
    {
        Member* member = collection.AssetCollection_FindAsset(role);
        return member ? member->m_Asset.Get() : nullptr;
    }

    AssetRoadPresence m_Presence;
};

TEST_F(AssetCollections, AddingRefusesBadAndRepeatedMembers)
{
    SGA_AssetCollection collection;
    EXPECT_EQ(collection.AssetCollection_AddAsset(Member(u"a", 10, 0), 0), 0);
    EXPECT_EQ(collection.AssetCollection_AddAsset(Member(u"", 1, 0), 0), 0);
    EXPECT_EQ(collection.AssetCollection_AddAsset(Member(u"a", 1, 0), 0), 1);
    // Members are compared by name, kind and role. The 64 in place of 0 does not make this a
    // different member, so it is refused as a repeat.
    EXPECT_EQ(collection.AssetCollection_AddAsset(Member(u"a", 1, 64), 0), 0);
    // The same name and kind in another role is a member of its own, and so is the same name with
    // another kind in the same role. That makes three.
    EXPECT_EQ(collection.AssetCollection_AddAsset(Member(u"a", 1, 0), 1), 1);
    EXPECT_EQ(collection.AssetCollection_AddAsset(Member(u"a", 0, 0), 0), 1);
    EXPECT_EQ(collection.AssetCollection_GetCount(SGA_AssetCollection::LIST_NEW), 3);

    EXPECT_TRUE(collection.AssetCollection_HasAssetName(u"a", 1));
    EXPECT_FALSE(collection.AssetCollection_HasAssetName(u"A", 1));
    EXPECT_FALSE(collection.AssetCollection_HasAssetName(u"a", 2));
    EXPECT_TRUE(collection.AssetCollection_HasAsset(Member(u"a", 0, 7), 0));
    // Kind 0 was added in role 0 only, so the same member is not found under role 1.
    EXPECT_FALSE(collection.AssetCollection_HasAsset(Member(u"a", 0, 0), 1));
    EXPECT_EQ(collection.AssetCollection_FindAsset(1)->m_Kind, 1);
    EXPECT_EQ(collection.AssetCollection_FindAsset(5), nullptr);
    EXPECT_FALSE(collection.AssetCollection_IsComplete());

    // A member named in a loading error is reported and goes.
    collection.AssetCollection_DeleteAsset(collection.AssetCollection_FindAsset(1), 1);
    // Deleting null is allowed and changes nothing: the count below drops from 3 to 2 for the one
    // real member.
    collection.AssetCollection_DeleteAsset(nullptr, 1);
    EXPECT_EQ(collection.AssetCollection_FindAsset(1), nullptr);
    EXPECT_EQ(collection.AssetCollection_GetCount(SGA_AssetCollection::LIST_NEW), 2);
    EXPECT_TRUE(Logged("_Asset caused loading error: a"));
}

TEST_F(AssetCollections, EventsFireOnceWithTheOutcome)
{
    // An empty collection is complete and fires nothing.
    {
        SGA_AssetCollection empty;
        CollectionListener listener;
        listener.Listen(empty);
        EXPECT_TRUE(empty.AssetCollection_IsComplete());
        EXPECT_EQ(empty.AssetCollection_RequestAssets(), 1);
        EXPECT_TRUE(listener.values.empty());
    }
    struct Case
    {
        const char* what;
        std::vector<SGA_Asset::ASSET_EVENT> events; // for the members in order
        // One value per collection: 1 when every member loaded, 0 as soon as one of them did not.
        std::vector<int32_t> fired;
        bool complete;
    } cases[] = {
        {"loaded, loaded, loaded",
         {SGA_Asset::ASSET_LOADED, SGA_Asset::ASSET_LOADED, SGA_Asset::ASSET_LOADED},
         {1},
         true},
        {"loaded, failed, loaded",
         {SGA_Asset::ASSET_LOADED, SGA_Asset::ASSET_CORRUPTED, SGA_Asset::ASSET_LOADED},
         {0},
         false},
        {"canceled first",
         {SGA_Asset::ASSET_CANCELED, SGA_Asset::ASSET_LOADED, SGA_Asset::ASSET_LOADED},
         {0},
         false},
    };
    int round = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Asking for the same name and kind again returns the same asset object. A prefix per
        // round, such as r0v and r1v, keeps assets from an earlier round out of this one.
        const std::u16string prefix = u"r" + std::u16string(1, char16_t(u'0' + round++));
        SGA_AssetCollection collection;
        CollectionListener listener;
        listener.Listen(collection);
        ASSERT_EQ(collection.AssetCollection_AddAsset(Member((prefix + u"v").c_str(), 1, 0), 0), 1);
        ASSERT_EQ(collection.AssetCollection_AddAsset(Member((prefix + u"a").c_str(), 0, 0), 1), 1);
        ASSERT_EQ(collection.AssetCollection_AddAsset(Member((prefix + u"p").c_str(), 2, 0), 2), 1);
        ASSERT_EQ(collection.AssetCollection_RequestAssets(), 1);
        EXPECT_EQ(collection.AssetCollection_GetCount(SGA_AssetCollection::LIST_REQUESTED), 3);
        for (int32_t role = 0; role < 3; ++role)
        {
            SGA_Asset* asset = MemberAsset(collection, role);
            // The event is fired twice per member. If repeats were counted, the first two members
            // would already supply four events for three members, and the collection would finish
            // too early.
            CollectionFire(asset, c.events[size_t(role)]);
            // Each asset is heard once.
            CollectionFire(asset, c.events[size_t(role)]);
            // In the successful case nothing may be reported before the last member. For the
            // failing cases only the final list is compared, so the moment of their single 0 is
            // left open.
            if (role < 2 && c.fired == std::vector<int32_t>{1})
            {
                EXPECT_TRUE(listener.values.empty());
            }
        }
        // After a failure or cancel, the members that load later must neither add a second value
        // nor turn the outcome into 1.
        EXPECT_EQ(listener.values, c.fired);
        EXPECT_EQ(collection.AssetCollection_IsComplete(), c.complete);
    }
}

TEST_F(AssetCollections, AMemberThatCannotBeRequestedFailsTheRest)
{
    SGA_AssetCollection collection;
    CollectionListener listener;
    listener.Listen(collection);
    ASSERT_EQ(collection.AssetCollection_AddAsset(Member(u"first", 1, 0), 0), 1);
    ASSERT_EQ(collection.AssetCollection_AddAsset(Member(u"pack", 5, 0), 1), 1);
    ASSERT_EQ(collection.AssetCollection_AddAsset(Member(u"later", 0, 0), 2), 1);
    EXPECT_EQ(collection.AssetCollection_RequestAssets(), 0);
    // The list shows where the request stopped: "first" was already requested and stays there,
    // while "pack" and everything after it count as failed, "later" included, although its kind
    // can be requested.
    EXPECT_EQ(collection.AssetCollection_GetCount(SGA_AssetCollection::LIST_REQUESTED), 1);
    EXPECT_EQ(collection.AssetCollection_GetCount(SGA_AssetCollection::LIST_FAILED), 2);
    EXPECT_EQ(MemberAsset(collection, 2), nullptr);
    EXPECT_FALSE(collection.AssetCollection_IsComplete());
    // The member requested before the failure is no longer heard.
    CollectionFire(MemberAsset(collection, 0), SGA_Asset::ASSET_LOADED);
    // No event reports this failure either; the 0 returned by the request is the only signal, so a
    // caller has to check it.
    EXPECT_TRUE(listener.values.empty());
    EXPECT_EQ(collection.AssetCollection_GetCount(SGA_AssetCollection::LIST_REQUESTED), 1);
}

TEST_F(AssetCollections, RegisteringJobsOnceAndRefusingEmptyNames)
{
    // A local converter, apart from the shared instance that the loader's set-up fills, so its
    // counts start at zero.
    SGA_AnimationConverter converter;
    const Member avatar(u"af0001-00-female-00", 2, 64), first(u"avatar-transformer-female-000", 0, 64),
        second(u"avatar-transformer-female-002", 0, 64);
    EXPECT_EQ(converter.AnimationConverter_AddConversion(avatar, first, second), 1);
    // A repeated job also returns 1; only the count below shows that nothing was added. 0 is kept
    // for jobs that are refused.
    EXPECT_EQ(converter.AnimationConverter_AddConversion(avatar, first, second), 1);
    EXPECT_EQ(converter.AnimationConverter_AddConversion(avatar, first, Member(u"", 0, 64)), 0);
    EXPECT_EQ(converter.AnimationConverter_GetCount(SGA_AnimationConverter::LIST_NEW), 1);
    // Roles matter: the transformers swapped are another job.
    EXPECT_EQ(converter.AnimationConverter_AddConversion(avatar, second, first), 1);
    EXPECT_EQ(converter.AnimationConverter_GetCount(SGA_AnimationConverter::LIST_NEW), 2);

    SGA_SkeletonModifier modifier;
    EXPECT_EQ(modifier.SkeletonModifier_AddModification(u"avatar-transformer-female-000", avatar, second), 1);
    EXPECT_EQ(modifier.SkeletonModifier_AddModification(u"avatar-transformer-female-000", avatar, second), 1);
    EXPECT_EQ(modifier.SkeletonModifier_AddModification(u"", avatar, second), 0);
    EXPECT_EQ(modifier.SkeletonModifier_AddModification(u"x", Member(u"", 2, 64), second), 0);
    // The same avatar and transformer under another name make a second job, whereas the exact
    // repeat above did not.
    EXPECT_EQ(modifier.SkeletonModifier_AddModification(u"other", avatar, second), 1);
    EXPECT_EQ(modifier.SkeletonModifier_GetCount(SGA_SkeletonModifier::LIST_NEW), 2);
    // Nothing has been processed yet, so jobs that are merely new already count as busy.
    EXPECT_TRUE(converter.AnimationConverter_IsBusy());
    EXPECT_TRUE(modifier.SkeletonModifier_IsBusy());

    // The loader's set-up registered the four fixed jobs of both genders.
    EXPECT_EQ(
        SGA_AnimationConverter::GetInstance()->AnimationConverter_GetCount(SGA_AnimationConverter::LIST_NEW),
        2);
    EXPECT_EQ(SGA_SkeletonModifier::GetInstance()->SkeletonModifier_GetCount(SGA_SkeletonModifier::LIST_NEW),
              2);
    // A job is found by the name of its first transformer animation.
    EXPECT_NE(SGA_AnimationConverter::GetInstance()->AnimationConverter_FindConversion(
                  u"avatar-transformer-male-000"),
              nullptr);
}

// The loader holds animations, visuals and avatars while a job is new or loading; files pass. A
// failed job releases the hold; a second CacheEnd leaves loading jobs loading to their end.
TEST_F(AssetCollections, TheLoaderHoldsUntilTheJobsEnd)
{
    SGA_AssetLoader* loader = Loader();
    loader->m_LoaderFlags |= SGA_AssetLoader::FLAG_SHADOW_SETUP_DONE;
    SGA_AnimationConverter* converter = SGA_AnimationConverter::GetInstance();
    SGA_SkeletonModifier* modifier = SGA_SkeletonModifier::GetInstance();
    // Busy before any cache event: the registered jobs are new, and that alone is enough to hold
    // requests back.
    ASSERT_TRUE(loader->AssetLoader_AreConvertersBusy());

    m_Presence.CacheEnd.Event_Fire(SGA_AssetLoader::CACHE_DATA_TYPE_ASSETS, 0);
    // The event moves both jobs of each service from new to loading, which requests their members.
    // The lists are separate, so a job is counted in one state at a time.
    EXPECT_EQ(converter->AnimationConverter_GetCount(SGA_AnimationConverter::LIST_LOADING), 2);
    EXPECT_EQ(modifier->SkeletonModifier_GetCount(SGA_SkeletonModifier::LIST_LOADING), 2);
    ASSERT_TRUE(loader->AssetLoader_AreConvertersBusy());

    SGA_Asset* held[] = {Request(0, u"walk-fa-01"), Request(1, u"chair"), Request(2, u"someone")};
    for (SGA_Asset* asset : held)
        EXPECT_EQ(asset->m_State.m_Value, SGA_Asset::ASSET_STATE::wait_for_preloaded_assets);
    SGA_Asset* file = Request(3, u"files/readme.txt");
    // Kind 3 is not among the held kinds and must get past the waiting state while the converters
    // are still busy.
    EXPECT_NE(file->m_State.m_Value, SGA_Asset::ASSET_STATE::wait_for_preloaded_assets);

    // A second CacheEnd while the jobs load: they stay loading and keep listening.
    m_Presence.CacheEnd.Event_Fire(SGA_AssetLoader::CACHE_DATA_TYPE_ASSETS, 0);
    EXPECT_EQ(converter->AnimationConverter_GetCount(SGA_AnimationConverter::LIST_LOADING), 2);

    // Female: every member loads (the test kinds are no animations, so no table is built).
    SGA_AnimationConverter::Conversion* female =
        converter->AnimationConverter_FindConversion(u"avatar-transformer-female-000");
    ASSERT_NE(female, nullptr);
    // Role 0 is the avatar and roles 1 and 2 are the transformers. The job ends with the last of
    // the three events, since its collection reports success only when all are loaded.
    for (int32_t role = 0; role < 3; ++role)
        CollectionFire(MemberAsset(*female, role), SGA_Asset::ASSET_LOADED);
    EXPECT_EQ(converter->AnimationConverter_GetCount(SGA_AnimationConverter::LIST_DONE), 1);
    // A finished job may have no table, so being in the done list does not allow the table to be
    // used without a check.
    EXPECT_EQ(female->m_Table, nullptr);
    // The modifier's female job shares the avatar and its transformer: both heard the events.
    EXPECT_EQ(modifier->SkeletonModifier_GetCount(SGA_SkeletonModifier::LIST_DONE), 1);
    EXPECT_NE(modifier->SkeletonModifier_GetModification(u"avatar-transformer-female-000"), nullptr);
    EXPECT_EQ(modifier->SkeletonModifier_GetModification(u"Avatar-transformer-female-000"), nullptr);
    // Nothing is handed out for the male job because it is still loading; names are also compared
    // with case, as the line above shows.
    EXPECT_EQ(modifier->SkeletonModifier_GetModification(u"avatar-transformer-male-000"), nullptr);

    // Male: the avatar fails. Both male jobs fail and no longer hold anything.
    SGA_AnimationConverter::Conversion* male =
        converter->AnimationConverter_FindConversion(u"avatar-transformer-male-000");
    ASSERT_NE(male, nullptr);
    EXPECT_TRUE(loader->AssetLoader_AreConvertersBusy());
    // One event is enough to fail two jobs: both services asked for the same avatar by name and
    // kind and therefore share one asset object.
    CollectionFire(MemberAsset(*male, 0), SGA_Asset::ASSET_CORRUPTED);
    EXPECT_EQ(converter->AnimationConverter_GetCount(SGA_AnimationConverter::LIST_FAILED), 1);
    EXPECT_EQ(modifier->SkeletonModifier_GetCount(SGA_SkeletonModifier::LIST_FAILED), 1);
    // Done and failed jobs both stop holding, so a broken avatar cannot keep the requests waiting
    // for ever.
    EXPECT_FALSE(loader->AssetLoader_AreConvertersBusy());
    EXPECT_EQ(modifier->SkeletonModifier_GetModification(u"avatar-transformer-male-000"), nullptr);

    // The next beat lets the held requests on.
    AssetRoadFrame(m_Clock, loader);
    // Only leaving the waiting state is required here; which state follows is not fixed by this
    // test.
    for (SGA_Asset* asset : held)
        EXPECT_NE(asset->m_State.m_Value, SGA_Asset::ASSET_STATE::wait_for_preloaded_assets);

    // A third CacheEnd starts nothing again.
    m_Presence.CacheEnd.Event_Fire(SGA_AssetLoader::CACHE_DATA_TYPE_ASSETS, 0);
    // Neither the finished nor the failed job goes back to loading, so a failure is not retried by
    // a later event.
    EXPECT_EQ(converter->AnimationConverter_GetCount(SGA_AnimationConverter::LIST_LOADING), 0);
    EXPECT_EQ(converter->AnimationConverter_GetCount(SGA_AnimationConverter::LIST_DONE), 1);
    EXPECT_FALSE(loader->AssetLoader_AreConvertersBusy());
}

TEST_F(AssetCollections, AJobThatCannotRequestFailsAndDoesNotHold)
{
    SGA_AnimationConverter converter;
    ASSERT_EQ(converter.AnimationConverter_AddConversion(Member(u"base", 2, 64), Member(u"one", 0, 64),
                                                         Member(u"pack", 5, 64)),
              1);
    ASSERT_EQ(converter.AnimationConverter_AddConversion(Member(u"base", 2, 64), Member(u"two", 0, 64),
                                                         Member(u"three", 0, 64)),
              1);
    // Returns 0 because one job failed, yet the other one was started all the same, as the counts
    // below show. The result does not mean that nothing is loading.
    EXPECT_EQ(converter.AnimationConverter_Process(), 0);
    EXPECT_EQ(converter.AnimationConverter_GetCount(SGA_AnimationConverter::LIST_FAILED), 1);
    EXPECT_EQ(converter.AnimationConverter_GetCount(SGA_AnimationConverter::LIST_LOADING), 1);
    EXPECT_TRUE(converter.AnimationConverter_IsBusy());

    // Applying waits while a job loads; the transformers are never converted, done or not.
    KIN_Tree_DataByIndex animation;
    animation.m_Name = u"two";
    // This name belongs to no job, so the 0 comes from the job that is still loading.
    EXPECT_EQ(converter.AnimationConverter_Apply(u"walk-fa-01", &animation), 0);
    SGA_AnimationConverter::Conversion* job = converter.AnimationConverter_FindConversion(u"two");
    ASSERT_NE(job, nullptr);
    for (int32_t role = 0; role < 3; ++role) CollectionFire(MemberAsset(*job, role), SGA_Asset::ASSET_LOADED);
    // One job is done and one has failed, so nothing is new or loading and the calls below no
    // longer return 0 merely because of waiting.
    EXPECT_FALSE(converter.AnimationConverter_IsBusy());
    EXPECT_EQ(converter.AnimationConverter_Apply(u"two", &animation), 0);
    // The second transformer is excluded just like the first, although jobs are looked up by the
    // first one's name.
    EXPECT_EQ(converter.AnimationConverter_Apply(u"three", &animation), 0);
    EXPECT_EQ(converter.AnimationConverter_Apply(u"", &animation), 0);
    EXPECT_EQ(converter.AnimationConverter_Apply(u"walk-fa-01", nullptr), 0);
}
