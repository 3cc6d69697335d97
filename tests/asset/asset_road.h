// Helpers of the tests that take assets on their whole road from a loopback web server: the
// presence controller's side, the end of the wait for the server's versions and the frames that
// drive the loader.
#pragma once

#include "asset/asset_test_world.h"
#include "platform/mos_file_threaded.h"
#include "support/asset_host_stand_in.h"

#include <cfloat>
#include <chrono>
#include <string>
#include <thread>

// The presence controller's side, installed by AssetRoadPrepare until it ends; the test ends the
// wait for the server's versions with CacheEnd. Its host stand-in gives the machine's power class 0
// while it lives.
class AssetRoadPresence : public RTTI_Node, public SGA_PresenceEvents
{
public:
    AssetRoadPresence() { host.machinePowerClass = [] { return 0; }; }
    ~AssetRoadPresence() override { Role_Remove(this); }
    AssetRoadPresence(const AssetRoadPresence&) = delete;
    AssetRoadPresence& operator=(const AssetRoadPresence&) = delete;

    TST_AssetHost host;

    RTTI_Node* PresenceEvents_GetSender() override { return this; }
    void Presence_RequestCacheAssets(int32_t) override {}
    void Presence_SendCrashInfo(const MOS_StringT<24, 1>&, int32_t, const MOS_StringT<24, 1>&,
                                const MOS_StringT<24, 1>&) override
    {
    }
};

// The services the road needs, set before AssetWorld::SetUp: relative file names resolve under
// internalPath.
inline void AssetRoadPrepare(const std::string& internalPath, AssetRoadPresence& presence)
{
    SGA_AssetLoader::GetStaticAssetPathInternal() = MOS_StringT<24, 1>(internalPath.c_str());
    SGA_PresenceEvents::Role_Install(&presence);
}

// A frame: the clock moves on, the file loaders and the loader's beats run.
inline void AssetRoadFrame(ManualClock& clock, SGA_AssetLoader* loader)
{
    clock.Advance(1.0 / 60.0);
    MOS_FileThreaded::GetInstance().Executor_Update(FLT_MAX);
    for (int32_t rate : {20, 60}) loader->RTTI_HeartBeatHandler(0, 0, rate, 0.0f, 0.0f);
}

template <class F> bool AssetRoadPumpUntil(ManualClock& clock, SGA_AssetLoader* loader, F done)
{
    for (int i = 0; i < 3000; ++i)
    {
        AssetRoadFrame(clock, loader);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Frames until the asset is loaded, corrupted or canceled; false when that took too long.
inline bool AssetRoadPumpUntilFinal(ManualClock& clock, SGA_AssetLoader* loader, SGA_Asset* asset)
{
    return AssetRoadPumpUntil(clock, loader,
                              [&]
                              {
                                  const int32_t s = asset->m_State.m_Value;
                                  return s == SGA_Asset::ASSET_STATE::loaded || s == SGA_Asset::ASSET_STATE::corrupted ||
                                         s == SGA_Asset::ASSET_STATE::canceled;
                              });
}

// The server's versions arrive; the shadow set-up file (not served) fails and ends its wait.
inline void AssetRoadReleasePreloadWait(AssetRoadPresence& presence, ManualClock& clock,
                                        SGA_AssetLoader* loader)
{
    presence.CacheEnd.Event_Fire(SGA_AssetLoader::CACHE_DATA_TYPE_ASSETS, 0);
    ASSERT_TRUE(AssetRoadPumpUntil(
        clock, loader, [&] { return loader->m_LoaderFlags & SGA_AssetLoader::FLAG_SHADOW_SETUP_DONE; }));
}
