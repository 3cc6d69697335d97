// Web messages that use the client's connections and uploader: api calls and plain lines on the
// presence or a room connection, room invitations, and uploads of local files.
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "base/mos_file_name.h"
#include "chat/chat_proxy.h"
#include "platform/os_windows.h"
#include "port/desktop/desktop_services.h"
#include "presence/sgp_presence_controller.h"
#include "protocol/anw_marshaler_base.h"
#include "ui/observers/sgi_ui_services.h"
#include "web/spa_messages.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using ServerText = SPA_WebInterface::Text;
const char* const kServerMethod = "SPA_WebInterface::WebInterface_HandleMessageFromSPA";

constexpr int32_t kMaxApiCommand = 64;
// Counted in string units, not bytes: 65536 units of char16_t take 128 KiB. A line of exactly this
// length still passes.
constexpr int32_t kMaxTunnelLine = 64 * 1024;

// 0 the presence connection, -1 the first room connection, else the room of that scene id.
ANW_Marshaler_Base* ServerConnection(int64_t sceneId)
{
    // Before the presence controller exists this is null, and a room lookup can come back null
    // too, so callers test the result before they send.
    if (sceneId == 0) return SGP_PresenceController::GetInstance();
    return SGI_Role<SGI_UiHost>().UiHost_FindConnection(sceneId);
}

void ServerWarn(SPA_WebInterface& bridge, const MOS_StringTemp& text)
{
    bridge.WebInterface_Log(RTTI_Class::LOG_WARN, kServerMethod, text);
}

// The command goes into the line unquoted: one word of at most 64 units.
bool ServerIsCommand(const ServerText& command)
{
    const int32_t n = command.StringMemory_GetLength();
    // An empty command is refused as well, since the line would then have no word where the
    // command belongs.
    if (n == 0 || n > kMaxApiCommand) return false;
    // Everything up to 0x20 covers the space and the control characters. A space would split the
    // word, and a line feed would end the line early.
    for (int32_t i = 0; i < n; ++i)
        if (command[i] <= 0x20 || command[i] == 0x7F) return false;
    return true;
}

// The file's resolved path when it lies inside the pictures or the user-files folder.
std::string ServerUploadPath(const ServerText& name)
{
    // An empty path means refusal to the callers, so a missing OS object refuses the upload
    // instead of skipping the check.
    OS_Windows* os = OS_GetInstance();
    if (!os) return {};
    // Owned copies of the folder names, so the list does not depend on the strings it was filled
    // from.
    std::vector<std::u16string> folders;
    for (int32_t kind : {OS_DATA_PICTURES, OS_DATA_USER})
    {
        const ServerText& folder = os->OS_GetDataStorageLocation(kind).FileName_GetFullName();
        // Text and length go together, so the copy does not rely on a terminating zero.
        folders.emplace_back(folder.StringMemory_GetText(),
                             static_cast<size_t>(folder.StringMemory_GetLength()));
    }
    return port::desktop::ResolveFileInside(
        std::u16string_view(name.StringMemory_GetText(), static_cast<size_t>(name.StringMemory_GetLength())),
        folders);
}

// The name comes from the page, so its parts are cut before they are logged: at most 256 units of
// name and 32 of extension. With the 16 units of the prefix the line stays within 304.
void ServerRefuseUpload(SPA_WebInterface& bridge, const ServerText& name)
{
    const MOS_FileName file(name);
    ServerText line(u"upload refused: ");
    line += MOS_StringTemp(file.FileName_GetName().StringMemory_GetText(),
                           std::min<int32_t>(file.FileName_GetName().StringMemory_GetLength(), 256));
    line += MOS_StringTemp(file.FileName_GetExtension().StringMemory_GetText(),
                           std::min<int32_t>(file.FileName_GetExtension().StringMemory_GetLength(), 32));
    ServerWarn(bridge, line);
}

// Can be null. Both upload handlers then drop the upload and still return 1.
SGA_AssetController* ServerUploader()
{
    return SGA_GetAssetServices().assetController;
}

// The command is checked first, then offered to the ChatProxy, and only what that does not take
// goes to a connection. Calls sent to a connection are remembered on the bridge with their
// transaction and scene ids; those the ChatProxy takes are not.
int32_t ServerApi(SPA_WebInterface& bridge, JSN_Json* document, const ServerText&)
{
    // Read as 32 bits and then widened with its sign, so -1 stays -1 and still selects the first
    // room connection. 4294967295 ends up as -1 too.
    const int64_t sceneId = SPA_ReadInt(*document, u"scene_id", 0);
    const uint64_t transactionId = SPA_ReadU64(*document, u"txId", 0);
    const ServerText command = SPA_ReadString(*document, u"cmd");
    const ServerText data = SPA_ReadString(*document, u"data");
    // Stands before both consumers, so neither the ChatProxy nor a connection sees a refused
    // command.
    if (!ServerIsCommand(command))
    {
        ServerWarn(bridge, MOS_StringTemp(u"api command refused"));
        return 0;
    }
    if (ChatProxy* store = ChatProxy::GetInstance())
        if (store->SPA_ParseMessage(transactionId, command, data)) return 1;
    ANW_Marshaler_Base* connection = ServerConnection(sceneId);
    // With no connection the call is dropped without a warning, nothing is remembered, and the
    // message counts as handled.
    if (!connection) return 1;
    connection->Marshaler_SendApiOrLine(transactionId, command, data);
    bridge.WebInterface_RememberApiCall(connection, transactionId, sceneId);
    return 1;
}

// Sends the line as it is, with no transaction id and nothing remembered on the bridge, unlike
// ServerApi.
int32_t ServerTunnel(SPA_WebInterface& bridge, JSN_Json* document, const ServerText&)
{
    const int64_t sceneId = SPA_ReadInt(*document, u"scene_id", 0);
    const ServerText line = SPA_ReadString(*document, u"cmd");
    // The length test comes first and the loop runs only while the line is still plain, so an
    // overlong line is refused without being scanned. A line break inside the text would make two
    // lines out of one message.
    bool plain = line.StringMemory_GetLength() <= kMaxTunnelLine;
    for (int32_t i = 0; plain && i < line.StringMemory_GetLength(); ++i)
        if (line[i] == u'\n' || line[i] == u'\r' || line[i] == 0) plain = false;
    if (!plain)
    {
        ServerWarn(bridge, MOS_StringTemp(u"tunnel line refused"));
        return 0;
    }
    // An empty line passes the checks above but is not sent.
    if (ANW_Marshaler_Base* connection = ServerConnection(sceneId))
        if (!line.StringMemory_IsEmpty()) connection->SendMessageString(line, 0);
    return 1;
}

// Missing ids are sent as 0. Without a presence controller the invitation is dropped and the
// result is still 1.
int32_t ServerSceneInvite(SPA_WebInterface&, JSN_Json* document, const ServerText&)
{
    const int32_t userId = SPA_ReadInt(*document, u"toId", 0);
    const int32_t roomId = SPA_ReadInt(*document, u"sceneId", 0);
    if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
        presence->Presence_SendRequest(userId, roomId);
    return 1;
}

// Association type 3 is turned away before the path is looked at, and without a warning. The test
// uses the type as sent, so it also applies to a post.
int32_t ServerUploadImage(SPA_WebInterface& bridge, JSN_Json* document, const ServerText&)
{
    const ServerText name = SPA_ReadString(*document, u"name");
    const int32_t type = SPA_ReadInt(*document, u"assocType", 0);
    const int32_t association = SPA_ReadInt(*document, u"assocId", 0);
    const bool post = SPA_ReadBool(*document, u"post", false);
    const ServerText postText = SPA_ReadString(*document, u"postText");
    if (type == 3) return 0;
    const std::string path = ServerUploadPath(name);
    if (path.empty())
    {
        ServerRefuseUpload(bridge, name);
        return 0;
    }
    // A post goes to the uploader with type 0 whatever the page sent: assocType 2 with post set
    // arrives as 0, without post as 2. The association id is kept in both cases.
    if (SGA_AssetController* uploader = ServerUploader())
        uploader->AssetController_UploadImage(MOS_FileName(name), post ? 0 : type, association, post,
                                              postText);
    return 1;
}

int32_t ServerUploadFile(SPA_WebInterface& bridge, JSN_Json* document, const ServerText&)
{
    const uint64_t transactionId = SPA_ReadU64(*document, u"txid", 0);
    const ServerText name = SPA_ReadString(*document, u"name");
    // The uploader takes a 32-bit id. Cutting 4294967296 down would give 0 and so the id of a
    // different transfer, which is why larger ids are refused.
    if (transactionId > 0xFFFFFFFFull)
    {
        ServerWarn(bridge, MOS_StringTemp(u"upload refused: transaction id out of range"));
        return 0;
    }
    const std::string path = ServerUploadPath(name);
    if (path.empty())
    {
        ServerRefuseUpload(bridge, name);
        return 0;
    }
    // The id keeps its 32 bits but changes sign in the upper half: 4294967295 is handed over as
    // -1.
    if (SGA_AssetController* uploader = ServerUploader())
        uploader->AssetController_UploadTransferFile(
            MOS_FileName(name), static_cast<int32_t>(static_cast<uint32_t>(transactionId)), 0, 0);
    return 1;
}
} // namespace

// Every handler here dereferences the document, so all are registered with 1.
void SPA_RegisterServerMessages()
{
    using W = SPA_WebInterface;
    W::RegisterHandler(W::W2C_API, &ServerApi, 1);
    W::RegisterHandler(W::W2C_TUNNEL, &ServerTunnel, 1);
    W::RegisterHandler(W::W2C_SCENE_INVITE, &ServerSceneInvite, 1);
    W::RegisterHandler(W::W2C_MEDIA_UPLOAD_IMAGE, &ServerUploadImage, 1);
    W::RegisterHandler(W::W2C_UPLOAD_FILE, &ServerUploadFile, 1);
}
