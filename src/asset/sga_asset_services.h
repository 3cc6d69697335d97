// What the asset layer needs of the application, filled by the application at start-up: each
// member answers nothing while it is empty. Main thread.
#pragma once

#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_role.h"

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

// The web requester's endpoints that the asset layer uses: the configuration cache and the
// uploads with their reply events. Each upload request answers through its event with the request
// number it was given. The web requester is the one owner: the application controller installs it
// once it is started and removes it at shutdown. Without an owner nothing is requested and no reply
// event is there.
class SGA_WebRequests : public RTTI_Role<SGA_WebRequests>
{
public:
    using Text = MOS_StringT<24, 1>;
    using ReplyEvent = EVS_EventT<uint64_t, Text>;
    enum Reply
    {
        REPLY_FILE_TRANSFER_DATA,
        REPLY_FILE_TRANSFER_SUCCESS,
        REPLY_CRASH_DUMP_UPLOAD_DATA,
        REPLY_TEXTURE_UPLOAD_VERIFY,
        REPLY_TEXTURE_UPLOAD_DATA,
        REPLY_TEXTURE_UPLOAD_FINISH,
    };

    virtual ~SGA_WebRequests() = default;
    // The sender of the reply events.
    virtual RTTI_Node* WebRequests_GetSender() = 0;
    virtual ReplyEvent* WebRequests_GetReply(Reply which) = 0;
    // The configuration-cache request for the asset versions above version.
    virtual void WebRequests_RequestConfigCache(int32_t version) { (void)version; }
    // "crash_signature" (number, name, size, hash, version).
    virtual void WebRequests_RequestCrashSignature(uint64_t number, const Text& name, int32_t size,
                                                   const Text& hash, const Text& version)
    {
        (void)number, (void)name, (void)size, (void)hash, (void)version;
    }
    // "xfer_signature" (number, name, size, hash).
    virtual void WebRequests_RequestTransferSignature(uint64_t number, const Text& name, int32_t size,
                                                      const Text& hash)
    {
        (void)number, (void)name, (void)size, (void)hash;
    }
    // "texture_signature" (number, name, size).
    virtual void WebRequests_RequestTextureSignature(uint64_t number, const Text& name, int32_t size)
    {
        (void)number, (void)name, (void)size;
    }
    // "xfer_success" (number, transaction, policy); the check form with "check=1".
    virtual void WebRequests_SendTransferSuccess(uint64_t number, int32_t transaction, const Text& policy)
    {
        (void)number, (void)transaction, (void)policy;
    }
    virtual void WebRequests_VerifyTransferSuccess(uint64_t number, int32_t transaction, const Text& policy)
    {
        (void)number, (void)transaction, (void)policy;
    }
    // "texture_success" (number, transaction, policy, meta text).
    virtual void WebRequests_SendTextureSuccess(uint64_t number, int32_t transaction, const Text& policy,
                                                const Text& meta)
    {
        (void)number, (void)transaction, (void)policy, (void)meta;
    }

    // Connects handler to the installed owner's reply event; false without an owner or event.
    template <class Target, class Handler, class Method>
    static bool WebRequests_Connect(Reply which, Target* target, Handler& handler, Method method)
    {
        SGA_WebRequests* web = Role_Get();
        ReplyEvent* event = web ? web->WebRequests_GetReply(which) : nullptr;
        if (!event) return false;
        EVS_Connect(*event, web->WebRequests_GetSender(), target, handler, method);
        return true;
    }
};

// What the asset layer asks of the application controller, which sits above it: the user
// interface's language, the chat data of a file message, the video mode and the machine's power
// class. The application controller is the one owner: it installs itself while it publishes to the
// asset layer. Without an owner: English, no chat data, no video mode, the platform object's power
// class.
class SGA_AssetHost : public RTTI_Role<SGA_AssetHost>
{
public:
    using Text = MOS_StringT<24, 1>;

    virtual ~SGA_AssetHost() = default;
    // The index of the user-interface language (0, English).
    virtual int32_t AssetHost_GetLanguageIndex() { return 0; }
    // The one-member JSON text of the key holding the text (empty for an empty text).
    virtual Text AssetHost_MakeChatData(const Text& key, const Text& text)
    {
        (void)key, (void)text;
        return Text();
    }
    // Whether the video mode is on ("-videomode" given and toggled on).
    virtual bool AssetHost_IsVideoMode() { return false; }
    // The machine's power class; false: the platform object's.
    virtual bool AssetHost_GetMachinePowerClass(int& power)
    {
        (void)power;
        return false;
    }

    // The installed owner's answers, or those without one.
    static int32_t AssetHost_LanguageIndex();
    static bool AssetHost_VideoMode();
    static int AssetHost_MachinePowerClass();
};

// ---- asset loader: the presence controller's side ----
// The presence controller's events and requests that the asset layer uses: the asset loader's cache
// events and requests, the connection of web-API downloads, the connection's remote paths and, for
// uploads, the signed-in user, the session key and private messages. The presence controller is the
// one owner: it carries the events, answers itself as their sender and is installed while it lives.
// Without an owner nothing is requested and no user is signed in.
class SGA_PresenceEvents : public RTTI_Role<SGA_PresenceEvents>
{
public:
    using Text = MOS_StringT<24, 1>;

    virtual ~SGA_PresenceEvents() = default;
    virtual RTTI_Node* PresenceEvents_GetSender() = 0;
    // Has the presence connection ask for the asset versions above version.
    virtual void Presence_RequestCacheAssets(int32_t version) = 0;
    // A problem report (crash information): text, type number and two key texts.
    virtual void Presence_SendCrashInfo(const Text& text, int32_t type, const Text& key1, const Text& key2) = 0;
    // The presence connection (web-API downloads); null while there is none.
    virtual ANW_Marshaler_Base* PresenceEvents_GetConnection() { return nullptr; }
    // The current connection name (empty when none), and the override of the remote path of a
    // connection (true with the path when it exists).
    virtual Text PresenceEvents_GetConnectionName() { return Text(); }
    virtual bool PresenceEvents_GetRemotePathOverride(const Text& connection, Text& path)
    {
        (void)connection, (void)path;
        return false;
    }
    // The signed-in user's number (false while nobody is signed in), the session key, and a
    // private text message (user number, chat data).
    virtual bool PresenceEvents_GetSignedInUser(int32_t& userNumber)
    {
        (void)userNumber;
        return false;
    }
    virtual Text PresenceEvents_GetSessionKey() { return Text(); }
    virtual void PresenceEvents_SendTextMessage(int32_t userNumber, const Text& data)
    {
        (void)userNumber, (void)data;
    }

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

// The data handed down to the asset layer; the upward calls are the roles above.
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
};

// The process's hooks.
SGA_AssetServices& SGA_GetAssetServices();
// Whether the services' command line holds the switch.
bool SGA_HasSwitch(const char16_t* name);
// The switch's integer value: false (out untouched) when the switch is absent.
bool SGA_GetSwitchInt(const char16_t* name, int32_t& out);
// The switch's text value: false (out untouched) when the switch is absent.
bool SGA_GetSwitchString(const char16_t* name, MOS_StringT<24, 1>& out);
