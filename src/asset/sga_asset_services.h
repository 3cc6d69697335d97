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
struct TextureVerifySuccess;
struct TextureVerifyFailure;
struct TextureUploadFailure;
struct TextureUploadSuccess;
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

    // ---- uploads: the GUI events by name (an unknown name is logged by the controller) and the
    // typed texture events that the file uploader fires ----
    virtual void InterfaceEvents_FireEvent(const MOS_StringTemp& name) { (void)name; }
    virtual void InterfaceEvents_FireIntegerEvent(const MOS_StringTemp& name, int32_t value)
    {
        (void)name;
        (void)value;
    }
    virtual void InterfaceEvents_FireStringEvent(const MOS_StringTemp& name, const MOS_StringTemp& text)
    {
        (void)name;
        (void)text;
    }
    // The user-texture submission's UGTItemUploadStart and UGTItemUploadFailure (item id), which have
    // no name to be fired by.
    virtual void InterfaceEvents_FireUploadStart(int32_t itemId) { (void)itemId; }
    virtual void InterfaceEvents_FireUploadFailure(int32_t itemId) { (void)itemId; }
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::TextureVerifySuccess> TextureVerifySuccess;
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::TextureVerifyFailure> TextureVerifyFailure;
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::TextureUploadFailure> TextureUploadFailure;
    EVS_Event3<int32_t, int32_t, MOS_StringT<24, 1>, SGI_InterfaceController, EVS_Tag::TextureUploadSuccess>
        TextureUploadSuccess;
};

// ---- uploads ----
// The web requester's upload endpoints and their reply events, filled by the application. Each
// request answers through its event with the request number it was given.
struct SGA_UploadRequests
{
    using Text = MOS_StringT<24, 1>;
    using ReplyEvent = EVS_EventT<uint64_t, Text>;

    RTTI_Node* sender = nullptr; // the web requester
    ReplyEvent* fileTransferDataReceived = nullptr;
    ReplyEvent* fileTransferSuccessReceived = nullptr;
    ReplyEvent* crashDumpUploadDataReceived = nullptr;
    ReplyEvent* textureUploadVerifyReceived = nullptr;
    ReplyEvent* textureUploadDataReceived = nullptr;
    ReplyEvent* textureUploadFinishReceived = nullptr;
    // "crash_signature" (number, name, size, hash, version).
    std::function<void(uint64_t, const Text&, int32_t, const Text&, const Text&)> requestCrashSignature;
    // "xfer_signature" (number, name, size, hash).
    std::function<void(uint64_t, const Text&, int32_t, const Text&)> requestTransferSignature;
    // "texture_signature" (number, name, size).
    std::function<void(uint64_t, const Text&, int32_t)> requestTextureSignature;
    // "xfer_success" (number, transaction, policy); the check form with "check=1".
    std::function<void(uint64_t, int32_t, const Text&)> sendTransferSuccess;
    std::function<void(uint64_t, int32_t, const Text&)> verifyTransferSuccess;
    // "texture_success" (number, transaction, policy, meta text).
    std::function<void(uint64_t, int32_t, const Text&, const Text&)> sendTextureSuccess;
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
    virtual void Presence_RequestCacheAssets(int32_t version) = 0;
    // A problem report (crash information): text, type number and two key texts.
    virtual void Presence_SendCrashInfo(const Text& text, int32_t type, const Text& key1, const Text& key2) = 0;

    // cache data type, count
    EVS_Event2<int32_t, int32_t, SGP_PresenceController, EVS_Tag::CacheBegin> CacheBegin;
    EVS_Event2<int32_t, int32_t, SGP_PresenceController, EVS_Tag::CacheEnd> CacheEnd;
    // name, name type, number, version
    EVS_Event4<Text, int32_t, int32_t, int32_t, SGP_PresenceController, EVS_Tag::AssetCacheData>
        AssetCacheData;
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

    // ---- faces ----
    // The index of the user-interface language (null: 0, English).
    std::function<int32_t()> languageIndex;
    // ---- uploads ----
    SGA_UploadRequests uploads;
    // Presence controller: the signed-in user's number (false while nobody is signed in), the
    // session key, and a private text message (user number, chat data).
    std::function<bool(int32_t& userNumber)> signedInUser;
    std::function<MOS_StringT<24, 1>()> sessionKey;
    std::function<void(int32_t userNumber, const MOS_StringT<24, 1>& data)> sendTextMessage;
    // Chat: the one-member JSON text of the key holding the text (empty for an empty text).
    std::function<MOS_StringT<24, 1>(const MOS_StringT<24, 1>& key, const MOS_StringT<24, 1>& text)> makeChatData;
};

// The process's hooks.
SGA_AssetServices& SGA_GetAssetServices();
// Whether the services' command line holds the switch.
bool SGA_HasSwitch(const char16_t* name);
// The switch's integer value: false (out untouched) when the switch is absent.
bool SGA_GetSwitchInt(const char16_t* name, int32_t& out);
// The switch's text value: false (out untouched) when the switch is absent.
bool SGA_GetSwitchString(const char16_t* name, MOS_StringT<24, 1>& out);
