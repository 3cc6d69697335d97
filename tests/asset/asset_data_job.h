// Runs one asset's data job on a data loader of the test and hands the loaded data to the asset: the
// kinds' tests load their assets so.
#pragma once

#include "asset/sga_asset.h"
#include "asset/sga_asset_data_loader.h"
#include "platform/thread_test_util.h"

#include <cfloat>
#include <chrono>
#include <thread>

class AssetDataJobRunner : public RTTI_Node
{
public:
    explicit AssetDataJobRunner(SGA_AssetDataLoader& loader) : m_Loader(loader)
    {
        EVS_Connect(loader.AssetDataLoaded, &loader, this, m_Handler, &AssetDataJobRunner::OnLoaded);
    }

    // The job's result; -1 when no job could be made or it did not end within the limit.
    int32_t Run(SGA_Asset& asset, ManualClock& clock, int seconds = 60)
    {
        m_Result = -1;
        m_Data = nullptr;
        auto* job = new SGA_AssetData;
        if (!job->AssetData_Init(&asset))
        {
            delete job;
            return -1;
        }
        m_Loader.Executor_ExecutableRun(job, 1, 1, 1, 0.0f);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (m_Result < 0 && std::chrono::steady_clock::now() < limit)
        {
            clock.Advance(0.01);
            m_Loader.Executor_Update(FLT_MAX);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        asset.Asset_SetLoadData(m_Data);
        return m_Result;
    }

private:
    void OnLoaded(const EVS_RecordT<SGA_AssetDataLoader::ASSET_DATA_RESULT, SGA_AssetData*>& record)
    {
        m_Result = record.Arg<0>();
        if (m_Result == SGA_AssetDataLoader::ADR_LOADED) m_Data = record.Arg<1>()->AssetData_TakeLoadData();
    }

    SGA_AssetDataLoader& m_Loader;
    int32_t m_Result = -1;
    SGA_Asset::LoadData* m_Data = nullptr;
    EVS_HandlerTemplate<AssetDataJobRunner> m_Handler;
};
