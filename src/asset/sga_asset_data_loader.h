// Data jobs of the asset pipeline: a job (SGA_AssetData) opens an asset's cached file as a plain
// file, an extracted ".rar" archive or a ".pak"/".pakc" depot, runs the load steps of the kind's
// load data on a worker thread or the main thread as each step declares, and finishes on the main
// thread, paced by a scheduler shared by all jobs. A data loader (SGA_AssetDataLoader) runs the jobs
// and reports each end with AssetDataLoaded on the main thread.
#pragma once

#include "asset/sga_asset.h"
#include "files/mos_pack_file.h"
#include "platform/mos_executor.h"

#include <cstdint>

namespace EVS_Tag
{
struct AssetDataLoaded;
}

class SGA_AssetData : public MOS_Executable
{
    RTTI_DECLARE_CLASS(SGA_AssetData)

public:
    enum PHASE : int32_t
    {
        PHASE_OPEN = 0,
        PHASE_WORKER_STEPS = 1,
        PHASE_MAIN_STEPS = 2,
        PHASE_FINISH = 3,
        PHASE_CLEANUP = 4,
        PHASE_ENDED = 5,
    };

    // Paces the finishing steps of all jobs: while on with an interval, no two finishes come closer
    // than the interval. Main thread.
    struct ResourcecScheduler
    {
        int32_t interval = 0; // milliseconds
        float lastFinish = -1.0f;
        int32_t on = 0;
    };

    SGA_AssetData();
    // Cleans up, deletes the load data it still owns and the depot.
    ~SGA_AssetData() override;

    static ResourcecScheduler& GetStaticResourcecScheduler();
    static void AssetData_SetSchedulerInterval(int32_t milliseconds);
    static void AssetData_SetSchedulerEnabled(int32_t on);

    // Creates the load data and prepares the file set; false when the job cannot run.
    bool AssetData_Init(SGA_Asset* asset);
    // The data loader of this job among count loaders.
    int32_t AssetData_GetLoaderIndex(int32_t count) const;
    bool AssetData_MayRunOnWorker() const { return m_Phase != PHASE_MAIN_STEPS && m_Phase != PHASE_FINISH; }
    bool AssetData_IsFinished() const { return m_Phase == PHASE_CLEANUP; }
    // Hands the load data out; the job no longer owns it.
    SGA_Asset::LoadData* AssetData_TakeLoadData();

    // Opens the file set by its container; a load-step answer (1 go on, 2 failure).
    int32_t AssetData_Open();
    // Deletes the files extracted from an archive and their folder; 1.
    int32_t AssetData_Cleanup();

    int32_t Executable_Execute() override;

    int32_t AssetData_GetPhase() const { return m_Phase; }
    SGA_AssetFiles& AssetData_GetFiles() { return m_Files; }

private:
    // Runs the next load step: -1 to go on, else the job step's answer (again: the answer for a
    // step that wants to run again).
    int32_t AssetData_LoadStep(int32_t again);
    // Runs the steps of this thread (the worker's when threaded, else the main thread's) until the
    // steps end or one belongs to the other thread.
    int32_t AssetData_RunSteps(bool threaded);
    int32_t AssetData_Finish();

    int32_t m_Phase = PHASE_ENDED;
    int32_t m_Step = 0;
    SGA_AssetFiles m_Files;
    MOS_AssetDepot m_Depot;
    SGA_Asset::LoadData* m_LoadData = nullptr;
};

class SGA_AssetDataLoader : public MOS_Executor
{
    RTTI_DECLARE_CLASS(SGA_AssetDataLoader)

public:
    enum ASSET_DATA_RESULT : int32_t
    {
        ADR_CANCELED = 0,
        ADR_LOADED = 1,
        ADR_CORRUPTED = 2,
    };

    // Left out of the frame step's updates: its owner calls its update.
    SGA_AssetDataLoader(const MOS_StringT<24, 1>& name, int32_t maximumThreads, float idleSeconds);
    ~SGA_AssetDataLoader() override;

    // No job starts while the memory stress level is 2 or higher.
    int Executor_IsBlocked() override;
    void Executor_OnExecutableEnded(MOS_Executable::EXECUTABLE_RESULT result, MOS_Executable* job) override;

    EVS_Event2<ASSET_DATA_RESULT, SGA_AssetData*, SGA_AssetDataLoader, EVS_Tag::AssetDataLoaded>
        AssetDataLoaded;
};
