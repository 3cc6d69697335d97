// What the asset layer needs of the application, filled by the application at start-up: each
// member answers nothing while it is empty. Main thread.
#pragma once

#include "base/mos_string.h"
#include "runtime/evs_event.h"

#include <cstdint>
#include <functional>

class ANW_Marshaler_Base;
class APP_Memory;
class DAB_DataBase;
class DAB_Node;
class OS_CommandLine;
class RTTI_HeartBeat;
class RTTI_Node;
class SGA_AssetController;
class SGI_InterfaceController;
class SGP_PresenceController;

namespace EVS_Tag
{
struct SelectSmileyPack;
struct SetAssetPath;
struct RequestGarbageCollection;
struct AssetCacheData;
struct CacheBegin;
struct CacheEnd;
struct AssetHostSet;
} // namespace EVS_Tag

// The interface controller's events that the asset controller handles; the interface controller
// carries them and answers itself as their sender.
class SGA_InterfaceEvents
{
public:
    virtual ~SGA_InterfaceEvents() = default;
    virtual RTTI_Node* InterfaceEvents_GetSender() = 0;

    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::SelectSmileyPack> SelectSmileyPack;
    EVS_Event2<int32_t, MOS_StringT<24, 1>, SGI_InterfaceController, EVS_Tag::SetAssetPath> SetAssetPath;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::RequestGarbageCollection> RequestGarbageCollection;
};

// ---- asset loader: the presence controller's side ----
// The presence controller's events and requests that the asset loader uses; the presence
// controller carries them and answers itself as their sender.
class SGA_PresenceEvents
{
public:
    using Text = MOS_StringT<24, 1>;

    virtual ~SGA_PresenceEvents() = default;
    virtual RTTI_Node* PresenceEvents_GetSender() = 0;
    // Has the presence connection ask for the asset versions above version.
    virtual void Presence_RequestCache(int32_t version) = 0;
    // A problem report (crash information) with a title, a number, a text and an address.
    virtual void Presence_ReportProblem(const Text& title, int32_t number, const Text& text, const Text& address) = 0;

    // name, name type, number, version
    EVS_Event4<Text, int32_t, int32_t, int32_t, SGP_PresenceController, EVS_Tag::AssetCacheData> AssetCacheData;
    // cache data type, count
    EVS_Event2<int32_t, int32_t, SGP_PresenceController, EVS_Tag::CacheBegin> CacheBegin;
    EVS_Event2<int32_t, int32_t, SGP_PresenceController, EVS_Tag::CacheEnd> CacheEnd;
    // host kind, host name, disable seconds, clear flag
    EVS_Event4<const Text*, const Text*, int32_t, int32_t, SGP_PresenceController, EVS_Tag::AssetHostSet>
        AssetHostSet;
};

struct SGA_AssetServices
{
    // The application's heart-beat and the database of its data tree (templates).
    RTTI_HeartBeat* heartBeat = nullptr;
    DAB_DataBase* dataBase = nullptr;
    // The application controller's options node, asset controller and interface controller.
    DAB_Node* options = nullptr;
    SGA_AssetController* assetController = nullptr;
    SGA_InterfaceEvents* interfaceController = nullptr;
    // The command line of the switches (null: the platform object's).
    const OS_CommandLine* commandLine = nullptr;
    // The memory system whose stress level the collection reads (null: the process's).
    APP_Memory* memory = nullptr;
    // Whether the video mode is on ("-videomode" given and toggled on).
    std::function<bool()> isVideoMode;
    // Presence controller: the current connection name (empty when none), and the override of the
    // remote path of a connection (true with the path when it exists).
    std::function<MOS_StringT<24, 1>()> connectionName;
    std::function<bool(const MOS_StringT<24, 1>& connection, MOS_StringT<24, 1>& path)> remotePathOverride;
    // The presence controller's connection (web-API downloads); null while there is none.
    ANW_Marshaler_Base* presence = nullptr;

    // ---- asset loader ----
    // The presence controller's events and requests; null while there is none.
    SGA_PresenceEvents* presenceController = nullptr;
    // The web requester's configuration-cache request for the asset versions above version.
    std::function<void(int32_t version)> requestConfigCache;
    // The machine's power class (empty: the platform object's).
    std::function<int()> machinePowerClass;
};

// The process's hooks.
SGA_AssetServices& SGA_GetAssetServices();
// Whether the services' command line holds the switch.
bool SGA_HasSwitch(const char16_t* name);
// The switch's integer value: false (out untouched) when the switch is absent.
bool SGA_GetSwitchInt(const char16_t* name, int32_t& out);
