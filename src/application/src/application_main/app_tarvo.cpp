#include "application/src/application_main/app_tarvo.h"

#include "application/src/application_main/app_locale.h"
#include "application/src/application_main/app_run_phase.h"
#include "application/src/application_main/app_sample.h"
#include "application/src/application_main/app_scene_graph.h"
#include "application/src/application_main/app_services.h"
#include "application/src/application_main/app_sound.h"
#include "application/src/application_main/app_switch.h"
#include "application/src/application_main/sgb_application_controller.h"
#include "application/src/application_main/sgb_factory.h"
#include "asset/sga_asset_services.h"
#include "base/mos_string_tokenizer.h"
#include "base/mos_terminate.h"
#include "data/dab_database.h"
#include "data/dab_factory.h"
#include "data/dab_node.h"
#include "data/dab_value.h"
#include "data/des_file.h"
#include "files/mos_file.h"
#include "files/mos_pack_file.h"
#include "net/net_md5.h"
#include "picture/font/pig_font.h"
#include "platform/mos_executor.h"
#include "platform/os_command_line.h"
#include "platform/os_global_events.h"
#include "platform/os_registry.h"
#include "platform/os_thread.h"
#include "platform/os_time.h"
#include "platform/os_win32_process.h"
#include "platform/os_windows.h"
#include "port/kernel/kernel_files.h"
#include "port/kernel/kernel_system.h"
#include "presence/sgd_options.h"
#include "protocol/anw_named_pipe.h"
#include "render/dre_device.h"
#include "render/scene/ren_frame_pacer.h"
#include "render/scene/ren_renderer_winos.h"
#include "runtime/rtti_heart_beat.h"
#include "scene/sgs_frame_reports.h"
#include "scene/sgs_scene_services.h"
#include "ui/usi_device.h"
#include "window/vis_app_window_winos.h"
#include "window/vis_render_host.h"

#include <ctime>
#include <string>

RTTI_DEFINE_CLASS(APP_Tarvo, "APP_Tarvo", APP_Application)

namespace
{
using Text = MOS_StringT<24, 1>;

const char16_t kRunKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char16_t kAutostartValue[] = u"Tarvoland";
const char16_t kPackedDatabases[5][24] = {u"dab-config.des~", u"dab-connection.des~", u"dab-tarvo.des~",
                                          u"dab-menu.des~", u"dab-sound.des~"};

float TarvoNow()
{
    OS_Time* clock = OS_ApplicationTime.load();
    return clock ? clock->Time_GetSecondsF() : 0.0f;
}

int TarvoHasSwitch(const char16_t* name)
{
    OS_Windows* os = OS_GetInstance();
    return os && os->OS_GetCommandLine().CommandLine_HasParameter(name) ? 1 : 0;
}

MOS_FileName TarvoInDataFolder(int32_t kind, const char16_t* plain)
{
    OS_Windows* os = OS_GetInstance();
    if (!os) return MOS_FileName();
    std::u16string folder = OS_ToStd(os->OS_GetDataStorageLocation(kind).FileName_GetFullName());
    if (!folder.empty() && folder.back() != u'\\' && folder.back() != u'/') folder += u'\\';
    return OS_ToFileName(folder + plain);
}

// "data.big" beside the program file, from whatever folder the program was started.
MOS_FileName TarvoPackFile()
{
    const std::u16string program = port::kernel::GetProgramFile();
    const std::size_t cut = program.find_last_of(u"\\/");
    return OS_ToFileName((cut == std::u16string::npos ? std::u16string() : program.substr(0, cut + 1)) +
                         u"data.big");
}

std::u16string TarvoFullName(const MOS_FileName& name)
{
    MOS_FileName copy(name);
    return OS_ToStd(copy.FileName_GetFullName());
}

Text TarvoLanguageValue()
{
    Text value;
    if (OS_Windows* os = OS_GetInstance())
        os->OS_GetRegistryValue(OS_HKEY_CURRENT_USER, MOS_StringTemp(u"Software\\Tarvoland"),
                                MOS_StringTemp(u"Language"), value);
    return value;
}

// The string child of a DES database record ("n0" ... with "t", "n" and "d0") by name path.
bool TarvoFindRecordString(DES_Section& record, std::u16string_view path, Text& out)
{
    const std::size_t dot = path.find(u'.');
    const std::u16string_view head = path.substr(0, dot);
    for (int32_t i = 0;; ++i)
    {
        DES_Section child;
        if (!record.Section_GetIndexedSection(MOS_StringTemp(u"n"), i, child, 0)) return false;
        DES_String name;
        if (!child.Section_GetString(MOS_StringTemp(u"n"), name, 0)) continue;
        if (OS_ToStd(MOS_StringTemp(name)) != head) continue;
        if (dot != std::u16string_view::npos) return TarvoFindRecordString(child, path.substr(dot + 1), out);
        DES_String value;
        if (!child.Section_GetString(MOS_StringTemp(u"d0"), value, 0)) return false;
        out = Text(MOS_StringTemp(value));
        return true;
    }
}
// The application object's side of the scene's frame reports.
class AppFrameReports final : public SGS_FrameReports
{
public:
    void FrameReports_SetPresented() override
    {
        if (m_App) m_App->App_SetFlag4();
    }
    void FrameReports_AddFrameRateSample(float framesPerSecond) override
    {
        if (m_App) m_App->App_AddFrameRateSample(framesPerSecond);
    }
    APP_Tarvo* m_App = nullptr;
};

// The one instance, reporting to the application object (null: to none).
SGS_FrameReports* AppTarvoFrameReports(APP_Tarvo* app)
{
    static AppFrameReports reports;
    reports.m_App = app;
    return &reports;
}
} // namespace

MOS_FileName APP_GetStartupCrashMarker()
{
    return TarvoInDataFolder(OS_DATA_LOCAL, u"startup_crash.des");
}

MOS_FileName APP_GetConfigCrashMarker()
{
    return TarvoInDataFolder(OS_DATA_LOCAL, u"config_crash.des");
}

APP_Tarvo::APP_Tarvo()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

APP_Tarvo::~APP_Tarvo()
{
    m_Mutex.Release();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

APP_Tarvo* APP_Tarvo::GetTarvo()
{
    APP_Application* app = APP_Application::GetInstance();
    return app && app->GetClass()->Class_IsKindOf(GetStaticClass()) ? static_cast<APP_Tarvo*>(app) : nullptr;
}

void APP_Tarvo::Log(int32_t level, const char* method, const std::u16string& text)
{
    GetClass()->Class_LogIfEnabled(level, method, OS_ToTemp(text));
}

void APP_Tarvo::Stop(const std::u16string& message)
{
    if (!MOS_CheckFlag) return;
    MOS_CheckFlag = 0;
    MOS_Terminate_TextString("Tarvo Land", OS_ToTemp(message));
}

std::u16string APP_Tarvo::App_GetAlreadyRunningText(const MOS_StringTemp& language,
                                                    const MOS_StringTemp& address)
{
    // Without a support address the sentence that would name it is left out.
    const std::u16string tail = OS_ToStd(address) + u".";
    const bool named = address.m_Length > 0;
    if (OS_ToStd(language) == u"1031")
        return u"Tarvo Land l\u00e4uft bereits, reagiert aber nicht. Bitte warte bis das Programm wieder "
               u"reagiert, "
               u"oder beende es via Systemmonitor." +
               (named ? u" Wenn das Problem \u00f6fter auftritt, schreibe uns bitte ein paar Zeilen unter\n" +
                            tail
                      : std::u16string());
    return u"Tarvo Land is already running, but does not respond. Please wait for the application to become\n"
           u"responsive again, or terminate it via the system monitor." +
           (named ? u" If the problem persists, please drop us a line at\n\n" + tail : std::u16string());
}

Text APP_Tarvo::App_MakeMachineId(const MOS_StringTemp& adapters, const MOS_StringTemp& salt)
{
    const std::u16string list = OS_ToStd(adapters);
    std::u16string first = list.substr(0, list.find(u';'));
    NET_MD5_Context context;
    const NET_MD5_Digest digest = NET_MD5_DigestString(context, OS_ToTemp(first + OS_ToStd(salt)));
    return NET_MD5_DigestToHex(digest);
}

Text APP_Tarvo::App_GetConnectionSetting(const char16_t* name)
{
    MOS_PackFile& pack = MOS_PackFile::GetInstance();
    MOS_PackFile::Depot* borrowed = nullptr;
    if (pack.PackFile_GetDepotCount() == 0)
    {
        borrowed = new MOS_PackFile::Depot(TarvoPackFile(), 0x22);
        if (!borrowed->Depot_IsOpen() || !pack.PackFile_AddDepot(borrowed))
        {
            delete borrowed;
            borrowed = nullptr;
        }
    }
    Text out;
    DES_File file;
    DES_Section root;
    if (file.Load(MOS_StringTemp(u"dab-tarvo.des"), &root, 0, 0))
        TarvoFindRecordString(root, u"connection." + std::u16string(name), out);
    if (borrowed && pack.PackFile_RemoveDepot(borrowed)) delete borrowed;
    return out;
}

int32_t APP_Tarvo::App_CheckSingleInstance(int32_t mayStop)
{
    if (m_InstanceChecked) return 1;
    const int viewer = APP_Switch_IsViewer();
    std::u16string name = viewer ? u"Local\\TarvoViewer" : u"Local\\Tarvo";
    if (APP_Switch_IsMultipleInstancesAllowed())
    {
        OS_Time* clock = OS_ApplicationTime.load();
        const int64_t seconds = clock ? clock->Time_GetCreationTime() + int64_t(clock->Time_GetSeconds())
                                      : int64_t(std::time(nullptr));
        const std::string digits = std::to_string(seconds);
        name += std::u16string(digits.begin(), digits.end());
    }
    const port::kernel::InstanceLockState state = m_Mutex.Acquire(name);
    if (state == port::kernel::InstanceLockState::Failed && !mayStop) return 1;
    m_InstanceChecked = 1;
    if (APP_Switch_IsDoNotTell() && viewer) return 1;
    if (state == port::kernel::InstanceLockState::AlreadyExists)
    {
        APP_ExitCode = 2;
        const std::u16string_view pipe = ANW_NamedPipe::GetPipeName(viewer);
        auto send = [this, pipe](std::u16string_view command)
        {
            return m_SendPipeMessage ? m_SendPipeMessage(pipe, command)
                                     : OS_WIN32_SendMessageViaNamedPipe(pipe, command);
        };
        if (send(u"tarvo://ToFront()"))
        {
            // The links this copy was started with are run by the copy that runs.
            const std::vector<std::string>& arguments = APP_GetArguments();
            for (std::size_t i = 1; i < arguments.size(); ++i)
            {
                const std::u16string argument = port::kernel::Utf8ToUtf16(arguments[i]);
                if (APP_StartsWithNoCase(argument, u"tarvo:")) send(argument);
            }
            // A program that ends at once says why on the terminal it was started from.
            port::kernel::DebugOutput(
                viewer ? "Tarvo Land's viewer is already running; this start was handed to it."
                       : "Tarvo Land is already running; this start was handed to it.");
            return 2;
        }
        const std::u16string text =
            App_GetAlreadyRunningText(MOS_StringTemp(TarvoLanguageValue()),
                                      MOS_StringTemp(App_GetConnectionSetting(u"feedbackaddress")));
        if (OS_Windows* os = OS_GetInstance())
            os->OS_ShowMessageBox(0, 3, MOS_StringTemp(u"Tarvo Land"), OS_ToTemp(text));
        return 2;
    }
    if (state == port::kernel::InstanceLockState::Failed)
    {
        Stop(OS_ToStd(MOS_StringTemp(TarvoLanguageValue())) == u"1031"
                 ? u"Fehler bei der Initialisierung!"
                 : u"Error during program initialization.");
    }
    return 1;
}

int32_t APP_Tarvo::App_OpenPack()
{
    MOS_PackFile& pack = MOS_PackFile::GetInstance();
    auto* depot = new MOS_PackFile::Depot(TarvoPackFile(), 0x22);
    if (depot->Depot_GetFlags() & MOS_PackFile::Depot::FLAG_OPEN)
    {
        for (const char16_t* name : kPackedDatabases)
        {
            if (!MOS_CheckFlag) break;
            if (!depot->Depot_HasFile(OS_ToFileName(name)))
            {
                delete depot;
                Stop(std::u16string(u"Could not find ") + name + u". Please re-install Tarvo Land.");
                return 0;
            }
        }
        if (!pack.PackFile_AddDepot(depot)) delete depot;
        return 1;
    }
    delete depot;
    // The log names the cause; the box keeps the text the user is meant to read.
    const std::u16string file = TarvoFullName(TarvoPackFile());
    Log(RTTI_Class::LOG_ERROR, "APP_Tarvo::App_OpenPack",
        (port::kernel::Exists(file) ? u"cannot read the pack " : u"the pack is missing: ") + file);
    if (!APP_Switch_IsDoNotTell()) Stop(u"Could not load data (BIG) file. Please re-install Tarvo Land.");
    return 0;
}

void APP_Tarvo::App_LoadConfiguration()
{
    const std::u16string marker = TarvoFullName(APP_GetConfigCrashMarker());
    if (port::kernel::Exists(marker))
    {
        m_Config.Config_DeleteFiles();
        Log(RTTI_Class::LOG_INFO, "APP_Tarvo::App_Begin", u"recovering from configuration crash");
    }
    port::kernel::WriteWholeFile(marker, "", 0);
    DAB_Node* root = m_SceneGraph->SceneGraph_GetRoot();
    MOS_FileName file = m_Config.Config_GetFileNameToUse(1);
    m_SceneGraph->Append(MOS_StringTemp(file.FileName_GetFullName()), 0, root, CONFIG_MAX_AGE_SECONDS);
    if (DAB_Factory* factory = static_cast<DAB_Factory*>(m_SceneGraph->SceneGraph_GetFactory()))
        factory->Factory_SetConfigLocation(root, MOS_StringTemp(u"config"));
    port::kernel::DeleteFile(marker, true);
}

void APP_Tarvo::App_LoadDatabases()
{
    DAB_Node* root = m_SceneGraph->SceneGraph_GetRoot();
    auto below = [root](const char16_t* path) -> DAB_Node*
    {
        if (!root) return nullptr;
        return std::u16string_view(path).find(u'.') != std::u16string_view::npos
                   ? root->Node_GetChildByPath(MOS_StringTemp(path), 0)
                   : root->Node_GetChild(MOS_StringTemp(path), 0);
    };
    m_SceneGraph->Append(MOS_StringTemp(u"dab-tarvo.des"), 0, root, -1);
    m_SceneGraph->Append(MOS_StringTemp(u"dab-menu.des"), 0, below(u"scene.template"), -1);
    m_SceneGraph->Append(MOS_StringTemp(u"dab-sound.des"), 0, below(u"base.sound"), -1);
    if (TarvoHasSwitch(u"-connection"))
        m_SceneGraph->Append(MOS_StringTemp(u"dab-connection.des"), 0, below(u"presence.presencecontroller"),
                             1);
}

int32_t APP_Tarvo::App_StartControllers()
{
    DAB_Node* root = m_SceneGraph->SceneGraph_GetRoot();
    DAB_Node* node =
        root ? root->Node_GetChildByPath(MOS_StringTemp(u"base.applicationcontroller"), 0) : nullptr;
    auto* controller = node && node->Node_IsKindOf(SGB_ApplicationController::GetStaticClass())
                           ? static_cast<SGB_ApplicationController*>(node)
                           : nullptr;
    if (!controller)
    {
        Stop(u"Database entry not found. Please re-install Tarvo Land.");
        return 0;
    }
    controller->ApplicationController_CreateControllers();
    // Until the applets hand the stored placement back, the window shows from here (maximized the
    // first time).
    if (VIS_AppWindow* window = VIS_AppWindow::AppWindow_GetInstance())
    {
        SGD_Options* options = controller->ApplicationController_GetOptions();
        window->AppWindow_ApplyRestoreInfo(
            options ? MOS_StringT<24, 1>(MOS_StringTemp(options->Options_GetAppWindowRestoreInfo()))
                    : MOS_StringT<24, 1>());
    }
    return 1;
}

int32_t APP_Tarvo::App_Begin()
{
    const char* method = "APP_Tarvo::App_Begin";
    MOS_PackFile::GetInstance().PackFile_SetFlags(MOS_PackFile::PFF_SCAN_FILESYSTEM_AFTER_DEPOTS);
    OS_Windows* os = OS_GetInstance();
    if (os)
    {
        Log(RTTI_Class::LOG_DEBUG, method,
            u"install directory: " + OS_ToStd(MOS_StringTemp(os->OS_GetApplicationDirectory())));
        Log(RTTI_Class::LOG_DEBUG, method,
            u"current directory: " + OS_ToStd(MOS_StringTemp(os->OS_GetCurrentDirectory())));
    }
    if (App_CheckSingleInstance() == 2) return 2;

    if (os)
    {
        Log(RTTI_Class::LOG_INFO, method,
            u"Client version: " + OS_ToStd(MOS_StringTemp(os->OS_GetVersionText(1))));
        const Text line(MOS_StringTemp(os->OS_GetCommandLine().CommandLine_GetText()));
        Log(RTTI_Class::LOG_DEBUG, method, u"command line = " + OS_ToStd(MOS_StringTemp(line)));
        MOS_StringTokenizer tokens(line, 1, u' ');
        tokens.Tokenizer_NextToken(Text());
        tokens.Tokenizer_GetRest(m_CommandLineParameters, 1);
    }

    App_OpenPack();

    new USI_Device();
    VIS_RenderHost::Install();
    new REN_Renderer_WinOS();
    // The program draws a frame only when it shows something new.
    REN_FramePacer::GetInstance().Pacer_Reset();
    REN_FramePacer::GetInstance().Pacer_SetEnabled(1);
    if (!DRE_Device::GetStaticDevice())
    {
        APP_ExitCode = 3;
        return 2;
    }

    m_Sound = new APP_Sound();
    m_HeartBeat = new RTTI_HeartBeat();
    m_SceneGraph = new APP_SceneGraph();
    m_SceneGraph->SceneGraph_Create(MOS_StringTemp(u"tarvo"));
    APP_Services& services = APP_GetServices();
    services.sound = m_Sound;
    services.heartBeat = m_HeartBeat;
    services.sceneGraph = m_SceneGraph;
    SGS_FrameReports::Role_Install(AppTarvoFrameReports(this));

    App_LoadConfiguration();
    App_LoadDatabases();
    APP_LoadLocalizedStrings(*m_SceneGraph, GetClass());

    // The identifiers need the connection settings, which the pack carries.
    if (os)
    {
        m_MachineId = App_MakeMachineId(MOS_StringTemp(os->OS_GetMacAddress()),
                                        MOS_StringTemp(App_GetConnectionSetting(u"machineidsalt")));
        int64_t mask = 0;
        APP_SwitchSet::Switch_ParseNumber(MOS_StringTemp(App_GetConnectionSetting(u"volumeserialmask")),
                                          mask);
        const std::string volume = std::to_string(uint32_t(os->OS_GetVolumeSerialNumber() ^ uint32_t(mask)));
        m_VolumeId = Text(OS_ToTemp(std::u16string(volume.begin(), volume.end())));
    }

    DAB_Node* root = m_SceneGraph->SceneGraph_GetRoot();
    if (!root || !root->FindNode<DAB_String>(MOS_StringTemp(u"base.version")))
        Stop(u"Database entry not found. Please re-install Tarvo Land.");
    App_StartControllers();

    OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
    if (events && events->RequestSound.Event_IsFireable())
        events->RequestSound.Event_Fire(Text(MOS_StringTemp(u"TarvoStart")));
    return 1;
}

int32_t APP_Tarvo::App_FrameStep()
{
    if (m_RunFlags & RUN_QUIT) return 2;
    if (!APP_IsFrameAllowed()) return 1;
    App_OnFrame();
    MOS_Executor::Executor_UpdateAll(TarvoNow());
    if (m_HeartBeat) m_HeartBeat->HeartBeat_Tick(TarvoNow());
    if (USI_Device* ui = USI_Device::GetInstance()) ui->GarbageCollect();
    if (m_SceneGraph && m_SceneGraph->SceneGraph_GetFactory())
        static_cast<DAB_Factory*>(m_SceneGraph->SceneGraph_GetFactory())->Factory_GarbageCollect();
    return 1;
}

void APP_Tarvo::App_End()
{
    if (!APP_WindowsEnding)
    {
        if (ConfigFileGetsSaved.Event_IsFireable()) ConfigFileGetsSaved.Event_Fire();
        m_Config.Config_Save(m_SceneGraph);
    }
    SGB_ApplicationController* controller = SGB_ApplicationController::GetInstance();
    SGD_Options* options = controller ? controller->ApplicationController_GetOptions() : nullptr;
    const bool force = options && options->Options_IsForceShutdown();
    if (!force && !APP_Switch_IsDoNotTell()) OS_Thread::Thread_Sleep(END_WAIT_MS);
    if (controller) controller->ApplicationController_Shutdown();

    APP_Services& services = APP_GetServices();
    // No hook may keep the data tree or the heart-beat past their end.
    SGA_AssetServices& assets = SGA_GetAssetServices();
    SGS_SceneServices& scenes = SGS_GetSceneServices();
    if (DAB_DataBase* dataBase = m_SceneGraph ? m_SceneGraph->SceneGraph_GetDataBase() : nullptr)
    {
        if (assets.dataBase == dataBase) assets.dataBase = nullptr;
        if (scenes.dataBase == dataBase) scenes.dataBase = nullptr;
    }
    delete m_SceneGraph;
    m_SceneGraph = nullptr;
    services.sceneGraph = nullptr;
    services.options = nullptr;
    if (assets.heartBeat == m_HeartBeat) assets.heartBeat = nullptr;
    if (scenes.heartBeat == m_HeartBeat) scenes.heartBeat = nullptr;
    SGS_FrameReports::Role_Remove(AppTarvoFrameReports(nullptr));
    delete m_HeartBeat;
    m_HeartBeat = nullptr;
    services.heartBeat = nullptr;
    delete USI_Device::GetInstance();
    PIG_FontManager::FontManager_DeleteInstance();
    delete m_Sound;
    m_Sound = nullptr;
    services.sound = nullptr;
    APP_DeleteLocale();
    delete REN_Renderer::GetStaticRenderer();
    REN_FramePacer::GetInstance().Pacer_Reset();
    MOS_PackFile::GetInstance().PackFile_DeleteAllDepots();
}

void APP_Tarvo::App_AddFrameRateSample(float sample)
{
    const int32_t slot = m_FpsFill;
    m_FpsSum += sample - m_FpsSamples[slot];
    m_FpsSamples[slot] = sample;
    m_FpsFill = (slot + 1) % int32_t(m_FpsSampleCount);
    m_FpsAverage = m_FpsSum / float(m_FpsSampleCount);
}

int32_t APP_Tarvo::App_TakeFlag4(int32_t take)
{
    const int32_t set = (m_RunFlags & RUN_FLAG4) ? 1 : 0;
    if (!take) return set;
    m_RunFlags &= ~RUN_FLAG4;
    return set;
}

void APP_Tarvo::App_Quit()
{
    m_RunFlags |= RUN_QUIT;
    OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
    if (events && events->RequestSound.Event_IsFireable())
        events->RequestSound.Event_Fire(Text(MOS_StringTemp(u"TarvoQuit")));
}

int32_t APP_Tarvo::App_IsAutostartSet()
{
    OS_Windows* os = OS_GetInstance();
    Text value;
    return os && os->OS_GetRegistryValue(OS_HKEY_CURRENT_USER, MOS_StringTemp(kRunKey),
                                         MOS_StringTemp(kAutostartValue), value)
               ? 1
               : 0;
}

int32_t APP_Tarvo::App_SetApplicationAutostart(int32_t on)
{
    const char* method = "APP_Tarvo::App_SetApplicationAutostart";
    OS_Windows* os = OS_GetInstance();
    if (!os) return 0;
    if (on)
    {
        const std::u16string suffix = TarvoHasSwitch(u"-rsw") ? u" -rsw" : u"";
        // The program file by its absolute path, whatever name the program was started by.
        const std::u16string program =
            port::kernel::Utf8ToUtf16(port::kernel::NativePath(port::kernel::GetProgramFile()));
        const std::u16string value = u"\"" + program + u"\"" + suffix + u" -autostart";
        const int32_t result = os->OS_SetRegistryValue(OS_HKEY_CURRENT_USER, MOS_StringTemp(kRunKey),
                                                       MOS_StringTemp(kAutostartValue), OS_ToTemp(value));
        if (!result) Log(RTTI_Class::LOG_INFO, method, u"could not create registry entry");
        return result;
    }
    if (!App_IsAutostartSet()) return 1;
    const int32_t result = os->OS_DeleteRegistryValue(OS_HKEY_CURRENT_USER, MOS_StringTemp(kRunKey),
                                                      MOS_StringTemp(kAutostartValue));
    if (!result) Log(RTTI_Class::LOG_INFO, method, u"could not delete registry entry");
    return result;
}

Text APP_Tarvo::App_LoadToken()
{
    if (APP_WindowsEnding) return Text();
    return m_Config.Config_LoadToken();
}

void APP_Tarvo::App_SaveToken(const MOS_StringTemp& token)
{
    if (!APP_WindowsEnding) m_Config.Config_SaveToken(token);
}

void APP_Tarvo::App_SaveConfiguration()
{
    if (APP_WindowsEnding) return;
    if (ConfigFileGetsSaved.Event_IsFireable()) ConfigFileGetsSaved.Event_Fire();
    m_Config.Config_Save(m_SceneGraph);
}
