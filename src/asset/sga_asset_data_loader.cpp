/*
 * Carries one job from opening an asset's file to reporting its end. Executable_Execute dispatches
 * on m_Phase, so a job that must change threads or wait returns a continue answer and resumes
 * later where it stood. Opening fills m_Files, the load steps read that file set into m_LoadData,
 * finishing goes through the scheduler shared by the jobs, and cleanup removes extracted files.
 * AssetData_Init has to succeed before the job runs, since the steps use m_LoadData unchecked. The
 * loader turns the executor's result into an event, during which a handler can still take the load
 * data.
 */
#include "asset/sga_asset_data_loader.h"

#include "asset/sga_asset_services.h"
#include "base/mos_static.h"
#include "files/cpr_rar.h"
#include "files/mos_file.h"
#include "platform/app_memorys.h"
#include "platform/os_time.h"

#include <cfloat>
#include <string_view>

RTTI_DEFINE_CLASS(SGA_AssetData, "SGA_AssetData", MOS_Executable)
RTTI_DEFINE_CLASS(SGA_AssetDataLoader, "SGA_AssetDataLoader", MOS_Executor)

namespace
{
using DataText = MOS_StringT<24, 1>;

void DataLog(int32_t level, const char* method, const DataText& text)
{
    SGA_AssetData::GetStaticClass()->Class_LogIfEnabled(level, method, text);
}

// Whether a name extracted from an archive stays inside the folder it was extracted to: not
// rooted, no drive, no ".." part.
bool DataNameStaysInside(std::u16string_view name)
{
    // An empty name is refused as well, because appended to the base folder it would name the
    // folder itself.
    if (name.empty() || name.front() == u'\\' || name.front() == u'/') return false;
    if (name.find(u':') != std::u16string_view::npos) return false;
    size_t start = 0;
    // Checks the name part by part: "tex/../a" is refused at its second part, while "a..b" passes
    // because only a whole part equal to ".." counts. After the last part start becomes size + 1,
    // which ends the loop before substr could get a position past the end.
    while (start <= name.size())
    {
        size_t end = name.find_first_of(u"\\/", start);
        if (end == std::u16string_view::npos) end = name.size();
        if (name.substr(start, end - start) == u"..") return false;
        start = end + 1;
    }
    return true;
}
} // namespace

// ---- the job ----

SGA_AssetData::SGA_AssetData()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGA_AssetData::~SGA_AssetData()
{
    // Also covers jobs that end early through failure or cancellation; after a normal finish the
    // mode is already reset and this does nothing.
    AssetData_Cleanup();
    delete m_LoadData;
    m_LoadData = nullptr;
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGA_AssetData::ResourcecScheduler& SGA_AssetData::GetStaticResourcecScheduler()
{
    static MOS_Static::Node<ResourcecScheduler, 1> node;
    return *node.Node_GetInstance();
}

void SGA_AssetData::AssetData_SetSchedulerInterval(int32_t milliseconds)
{
    GetStaticResourcecScheduler().interval = milliseconds;
}

void SGA_AssetData::AssetData_SetSchedulerEnabled(int32_t on)
{
    // Pacing needs both this switch and an interval above 0; with the defaults, jobs finish
    // without waiting.
    GetStaticResourcecScheduler().on = on;
}

bool SGA_AssetData::AssetData_Init(SGA_Asset* asset)
{
    if (!asset) return false;
    m_Phase = PHASE_ENDED;
    // Load data left from an earlier call is kept, so a repeated call neither leaks nor replaces
    // it.
    if (!m_LoadData) m_LoadData = asset->Asset_CreateLoadData();
    if (!m_LoadData) return false;
    m_Phase = PHASE_OPEN;
    int32_t mode;
    switch (asset->m_Compression.m_Value)
    {
    case SGA_Asset::ASSET_COMPRESSION::NONE:
        mode = SGA_AssetFiles::MODE_FILE;
        break;
    case SGA_Asset::ASSET_COMPRESSION::RAR:
        mode = SGA_AssetFiles::MODE_RAR;
        break;
    case SGA_Asset::ASSET_COMPRESSION::PAK:
    case SGA_Asset::ASSET_COMPRESSION::PAKC:
        mode = SGA_AssetFiles::MODE_DEPOT;
        break;
    default:
        return false;
    }
    m_Files.AssetFiles_Init(mode, *asset);
    return true;
}

int32_t SGA_AssetData::AssetData_GetLoaderIndex(int32_t count) const
{
    // The same job maps to the same loader as long as count stays the same: id 7 with 3 loaders
    // gives 1. A count of 0 or less gives 0 and avoids a division by zero.
    return count > 0 ? int32_t(Node_GetId() % uint64_t(count)) : 0;
}

SGA_Asset::LoadData* SGA_AssetData::AssetData_TakeLoadData()
{
    SGA_Asset::LoadData* data = m_LoadData;
    // Clearing the pointer keeps the destructor from deleting data that now belongs to the caller.
    m_LoadData = nullptr;
    return data;
}

int32_t SGA_AssetData::AssetData_Open()
{
    const char* method = "SGA_AssetData::AssetData_Open";
    switch (m_Files.m_Mode)
    {
    case SGA_AssetFiles::MODE_FILE:
        m_Files.AssetFiles_AddFile(m_Files.m_MainFile, false);
        m_Phase = PHASE_WORKER_STEPS;
        return 1;
    case SGA_AssetFiles::MODE_RAR:
    {
        MOS_FileBase::Directory_Create(m_Files.m_BaseFolder);
        MOS_FileName archive(m_Files.m_MainFile);
        // Only the local copy gets the extension, so "pack7" is opened as "pack7.rar" while
        // m_MainFile keeps its name.
        if (archive.FileName_HasNoExtension())
        {
            DataText full(archive.FileName_GetFullName());
            full += ".rar";
            archive.FileName_Set(full);
        }
        CON_Array1D<MOS_FileName> names;
        const int result = CPR_RAR::ExtractArchive(archive, m_Files.m_BaseFolder, &names);
        // The names are recorded before the result is tested, so those returned by a failed
        // extraction are kept too.
        for (int32_t i = 0; i < names.Array_GetCount(); ++i)
            m_Files.AssetFiles_GetExtraFiles().push_back(names[i]);
        if (result == CPR_RAR::RR_OK)
        {
            m_Phase = PHASE_WORKER_STEPS;
            return 1;
        }
        DataText line("unpacking failed: ");
        line += archive.FileName_GetFullName();
        line += " res = ";
        line += DataText(int32_t(result));
        DataLog(RTTI_Class::LOG_ERROR, method, line);
        m_Phase = PHASE_ENDED;
        return SGA_Asset::LoadData::STEP_FAILED;
    }
    case SGA_AssetFiles::MODE_DEPOT:
        if (!m_Depot.AssetDepot_Create(m_Files.m_MainFile) || !m_Depot.AssetDepot_Open())
        {
            m_Phase = PHASE_ENDED;
            return SGA_Asset::LoadData::STEP_FAILED;
        }
        if (!m_Files.AssetFiles_ListDepot(m_Depot))
        {
            DataText line("An error occurred while loading a depot file.");
            line += m_Files.m_MainFile.FileName_GetFullName();
            DataLog(RTTI_Class::LOG_ERROR, method, line);
            m_Phase = PHASE_ENDED;
            return SGA_Asset::LoadData::STEP_FAILED;
        }
        m_Phase = PHASE_WORKER_STEPS;
        return 1;
    default:
        m_Phase = PHASE_ENDED;
        return SGA_Asset::LoadData::STEP_FAILED;
    }
}

int32_t SGA_AssetData::AssetData_Cleanup()
{
    if (m_Files.m_Mode != SGA_AssetFiles::MODE_RAR) return 1;
    const DataText& base = m_Files.m_BaseFolder.FileName_GetFullName();
    for (int32_t i = m_Files.AssetFiles_GetCount() - 1; i >= 0; --i)
    {
        const DataText& name = m_Files.AssetFiles_GetFile(i).FileName_GetFullName();
        // A name that would leave the folder is never deleted.
        if (!DataNameStaysInside(
                std::u16string_view(name.StringMemory_GetText(), size_t(name.StringMemory_GetLength()))))
            continue;
        DataText path(base);
        path += name;
        MOS_FileBase::File_Delete(MOS_MakeFileName(MOS_StringTemp(path)), false);
    }
    MOS_FileBase::Directory_Delete(m_Files.m_BaseFolder);
    // Resetting the mode makes a second call, such as the destructor's after AssetData_Finish,
    // return at the first test.
    m_Files.m_Mode = SGA_AssetFiles::MODE_NOT_PREPARED;
    return 1;
}

int32_t SGA_AssetData::AssetData_LoadStep(int32_t again)
{
    // The step gets the current index while m_Step already points to the next one; STEP_AGAIN
    // takes the increment back so the same step is repeated.
    switch (m_LoadData->LoadData_Load(m_Step++, m_Files))
    {
    case SGA_Asset::LoadData::STEP_CONTINUE:
        return -1;
    case SGA_Asset::LoadData::STEP_CANCEL:
        m_Phase = PHASE_ENDED;
        return EX_CANCELED;
    case SGA_Asset::LoadData::STEP_AGAIN:
        --m_Step;
        return again;
    default:
        m_Phase = PHASE_ENDED;
        return EX_FAILED;
    }
}

int32_t SGA_AssetData::AssetData_RunSteps(bool threaded)
{
    for (;;)
    {
        // Tested before each step, so a cancellation takes effect between steps and does not
        // interrupt a running one.
        if (Executable_IsDone())
        {
            m_Phase = PHASE_ENDED;
            return EX_CANCELED;
        }
        // Must come before the thread test, which would otherwise ask about a step past the end.
        // Load data with no steps goes straight to finishing.
        if (m_Step >= m_LoadData->LoadData_GetStepCount())
        {
            m_Phase = PHASE_FINISH;
            return threaded ? EX_CONTINUE_MAIN : AssetData_Finish();
        }
        // With steps worker, main, worker, step 0 runs here, step 1 sends the job to the main
        // thread, and step 2 sends it back. The phase is set before returning, because the next
        // Executable_Execute picks the thread's loop by it.
        if (m_LoadData->LoadData_IsStepThreaded(m_Step) != threaded)
        {
            m_Phase = threaded ? PHASE_MAIN_STEPS : PHASE_WORKER_STEPS;
            return threaded ? EX_CONTINUE_MAIN : EX_CONTINUE_THREAD;
        }
        const int32_t answer = AssetData_LoadStep(threaded ? EX_CONTINUE_THREAD : EX_CONTINUE_MAIN);
        if (answer >= 0) return answer;
    }
}

int32_t SGA_AssetData::AssetData_Finish()
{
    ResourcecScheduler& scheduler = GetStaticResourcecScheduler();
    if (m_LoadData && scheduler.on && scheduler.interval > 0)
    {
        const float now = float(OS_GetApplicationSeconds());
        // The first paced job only starts the clock and waits a full interval itself. With
        // interval 50 and a first call at 10.00 s, a call at 10.03 s still waits (30 < 50) and one
        // at 10.06 s finishes.
        if (scheduler.lastFinish < 0.0f) scheduler.lastFinish = now;
        if (int32_t((now - scheduler.lastFinish) * 1000.0f) < scheduler.interval) return EX_CONTINUE_MAIN;
        // The slot is taken before LoadData_Finish runs, so a finish that fails delays the next
        // job too.
        scheduler.lastFinish = now;
    }
    if (m_LoadData && !m_LoadData->LoadData_Finish())
    {
        m_Phase = PHASE_ENDED;
        return EX_FAILED;
    }
    m_Phase = PHASE_CLEANUP;
    return AssetData_Cleanup();
}

int32_t SGA_AssetData::Executable_Execute()
{
    switch (m_Phase)
    {
    case PHASE_OPEN:
    {
        const int32_t result = AssetData_Open();
        // Only a successful opening leaves the phase at PHASE_WORKER_STEPS; the first steps then
        // run within the same call.
        if (result == 0 || result == 2 || m_Phase != PHASE_WORKER_STEPS) return result;
        return AssetData_RunSteps(true);
    }
    case PHASE_WORKER_STEPS:
        return AssetData_RunSteps(true);
    case PHASE_MAIN_STEPS:
        return AssetData_RunSteps(false);
    case PHASE_FINISH:
        return AssetData_Finish();
    case PHASE_CLEANUP:
        return AssetData_Cleanup();
    default:
        m_Phase = PHASE_ENDED;
        return EX_FAILED;
    }
}

// ---- the data loader ----

SGA_AssetDataLoader::SGA_AssetDataLoader(const MOS_StringT<24, 1>& name, int32_t maximumThreads,
                                         float idleSeconds)
    : MOS_Executor(name, FLAG_OWNS_JOBS, maximumThreads, idleSeconds, 0, FLT_MAX)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGA_AssetDataLoader::~SGA_AssetDataLoader()
{
    // Threads are stopped while this object is still whole; once this body ends, its event and its
    // overrides are gone.
    Executor_StopThreads();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int SGA_AssetDataLoader::Executor_IsBlocked()
{
    APP_Memory* memory = SGA_GetAssetServices().memory;
    if (!memory) memory = APP_MemoryS::MemoryS_GetInstance();
    // Without a memory object from either source nothing is blocked.
    return memory && memory->Memory_GetStressLevel() >= 2 ? 1 : 0;
}

void SGA_AssetDataLoader::Executor_OnExecutableEnded(MOS_Executable::EXECUTABLE_RESULT result,
                                                     MOS_Executable* job)
{
    if (!job) return;
    if (!RTTI_IsKindOf(job, SGA_AssetData::GetStaticClass()))
    {
        Executor_SetDeleteWhenEnded(job, 1);
        return;
    }
    auto* data = static_cast<SGA_AssetData*>(job);
    ASSET_DATA_RESULT outcome;
    switch (result)
    {
    case MOS_Executable::ER_CANCELED:
        outcome = ADR_CANCELED;
        break;
    case MOS_Executable::ER_FAILED:
        outcome = ADR_CORRUPTED;
        break;
    case MOS_Executable::ER_SUCCEEDED:
        // Success alone does not mean loaded: only PHASE_CLEANUP, set after LoadData_Finish
        // succeeded, counts as finished.
        if (!data->AssetData_IsFinished())
        {
            // Not finished yet: it goes on, kept and unreported.
            Executor_ExecutableRun(data, data->Executable_GetPriority(),
                                   data->AssetData_MayRunOnWorker() ? 1 : 0, 0, 0.0f);
            return;
        }
        outcome = ADR_LOADED;
        break;
    default:
        Executor_SetDeleteWhenEnded(job, 1);
        return;
    }
    // Fired before the job is marked for deletion, so handlers can call AssetData_TakeLoadData;
    // data left in the job is deleted with it.
    if (AssetDataLoaded.Event_GetHandlerCount() > 0) AssetDataLoaded.Event_Fire(outcome, data);
    Executor_SetDeleteWhenEnded(job, 1);
}
