// The chat overlay's services around the balloons: the visited rooms, saving the chat log and
// received files, showing pokes and sending files.
#include "windows/sgs_chat_scene.h"

#include "asset/kinds/sga_poke.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "base/mos_date_time.h"
#include "base/mos_static.h"
#include "chat/sgc_chat.h"
#include "chat/sgc_chat_controller.h"
#include "chat/sgc_chat_services.h"
#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_value.h"
#include "files/mos_file.h"
#include "platform/os_global_events.h"
#include "platform/os_windows.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_visual_graph.h"
#include "ui/observers/aui_chat_scene_observer.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"

#include <climits>
#include <string>

namespace
{
// A saved name keeps at most this many bytes in UTF-8.
constexpr size_t kMaxSavedNameBytes = 200;
// A file may be sent once in this many scene seconds.
constexpr float kUploadInterval = 5.0f;

// A poke's frame size, rounded toward zero and kept within the int range (NaN as 0).
int32_t ChatSceneSizeToInt(float value)
{
    // NaN is the only value unequal to itself. It has to go first, since it would fail both range
    // tests and reach the cast.
    if (!(value == value)) return 0;
    // As a float this limit rounds to 2147483648, the first value an int32_t cannot hold, so the
    // comparison includes equality. Casting a value outside the range would be undefined. Inside
    // it 12.9 becomes 12 and -12.9 becomes -12.
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

bool IsLogNameReplaced(char16_t c)
{
    // Control characters and the characters Windows reserves in file names. Others, such as spaces
    // and non-ASCII letters, stay as they are.
    return c < 0x20 || c == 0x7F || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' ||
           c == u'"' || c == u'<' || c == u'>' || c == u'|';
}

// A name for the log file: characters that would leave the folder or the name become "_".
std::u16string LogNamePart(const MOS_StringT<24, 1>& text)
{
    // Each replaced character keeps its place, so the length does not change: "a/b:c" becomes
    // "a_b_c".
    std::u16string out(text.StringMemory_GetText(), static_cast<size_t>(text.StringMemory_GetLength()));
    for (char16_t& c : out)
        if (IsLogNameReplaced(c)) c = u'_';
    return out;
}

size_t Utf8Length(char32_t c)
{
    // Expects a whole code point. Surrogate halves must be joined or dropped before, or a pair
    // would be counted as two units of three bytes.
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// The last path component of a name from outside, without control characters or unpaired
// surrogates, cut to the byte limit; "." and ".." give the empty text.
std::u16string BaseName(const MOS_StringT<24, 1>& text)
{
    const char16_t* p = text.StringMemory_GetText();
    const size_t length = static_cast<size_t>(text.StringMemory_GetLength());
    size_t start = 0;
    // Both kinds of slash count as separators, and the last one wins: "a\b/pic.png" gives
    // "pic.png". A name ending with a separator gives the empty text.
    for (size_t i = 0; i < length; ++i)
        if (p[i] == u'/' || p[i] == u'\\') start = i + 1;
    std::u16string out;
    size_t bytes = 0;
    for (size_t i = start; i < length; ++i)
    {
        char32_t c = p[i];
        size_t units = 1;
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            // A high surrogate without its low partner is skipped alone; the next unit is then
            // examined on its own.
            if (i + 1 >= length || p[i + 1] < 0xDC00 || p[i + 1] > 0xDFFF) continue;
            units = 2;
        }
        else if (c >= 0xDC00 && c <= 0xDFFF)
            continue;
        else if (c < 0x20 || c == 0x7F)
            continue;
        // Joins the pair for the byte count: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600,
        // which takes four bytes.
        if (units == 2) c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
        // The test comes before the append, so a character is kept whole or not at all. With
        // three-byte characters 66 fit (198 bytes), and the 67th would make 201.
        if (bytes + Utf8Length(c) > kMaxSavedNameBytes) break;
        bytes += Utf8Length(c);
        out.append(p + i, units);
        i += units - 1;
    }
    // Checked after the filtering, because dropping a control character between two dots can
    // produce ".." only then.
    if (out == u"." || out == u"..") out.clear();
    return out;
}

MOS_StringT<24, 1> ToText(const std::u16string& text)
{
    return MOS_StringT<24, 1>(MOS_StringTemp(text.data(), static_cast<int32_t>(text.size())));
}

std::u16string ToU16(const MOS_StringT<24, 1>& text)
{
    return std::u16string(text.StringMemory_GetText(), static_cast<size_t>(text.StringMemory_GetLength()));
}

// The data folder's full name, ending with a separator.
std::u16string DataFolder()
{
    // An empty result means there is no data folder; ChatScene_SaveFile relies on it to refuse the
    // copy.
    OS_Windows* os = OS_GetInstance();
    if (!os) return std::u16string();
    std::u16string folder = ToU16(os->OS_GetDataStorageLocation(0).FileName_GetFullName());
    if (!folder.empty() && folder.back() != u'\\' && folder.back() != u'/') folder += u'\\';
    return folder;
}

SGI_InterfaceController* Interface()
{
    return SGI_GetInterfaceController();
}

SGA_AssetController* Assets()
{
    return SGA_GetAssetServices().assetController;
}
} // namespace

// ---- visited rooms ----

SGS_ChatScene::History* SGS_ChatScene::History::GetStaticInstance()
{
    static MOS_Static::Node<History, 1> s_node;
    return s_node.Node_GetInstance();
}

const SGS_ChatScene::History::Entry& SGS_ChatScene::History::History_GetEntry(int32_t position) const
{
    // Positions outside the list are expected: at the start the current position is -1 and its
    // neighbours are -2 and 0. They give the empty entry, whose id -1 tells the callers that there
    // is no room.
    if (position < 0 || position >= static_cast<int32_t>(m_Entries.size())) return m_Empty;
    return m_Entries[static_cast<size_t>(position)];
}

void SGS_ChatScene::History::History_Add(const Text& name, int32_t roomId)
{
    // Entering the current room again adds nothing. This also keeps the forward entries after a
    // step back: the position has already moved, so adding the room just returned to ends here.
    if (History_GetCurrent().id == roomId) return;
    ++m_Position;
    // Cuts off everything ahead of the new position, as a browser does. With A, B, C and two steps
    // back the position is 0; adding D makes it 1 and leaves A, D.
    m_Entries.resize(static_cast<size_t>(m_Position) + 1);
    m_Entries[static_cast<size_t>(m_Position)] = Entry{name, roomId};
    if (SGI_InterfaceController* ui = Interface()) ui->FireEvent(u"ChatSceneHistoryUpdate");
}

int32_t SGS_ChatScene::History::History_Back()
{
    // The position moves only when there is an entry before it, so a refused step changes nothing
    // and fires no event. The caller gets the id of the room to enter.
    const int32_t id = History_PeekPrevious().id;
    if (id == -1) return -1;
    --m_Position;
    if (SGI_InterfaceController* ui = Interface()) ui->FireEvent(u"ChatSceneHistoryUpdate");
    return id;
}

int32_t SGS_ChatScene::History::History_Forward()
{
    const int32_t id = History_PeekNext().id;
    if (id == -1) return -1;
    ++m_Position;
    if (SGI_InterfaceController* ui = Interface()) ui->FireEvent(u"ChatSceneHistoryUpdate");
    return id;
}

void SGS_ChatScene::History::History_Reset()
{
    m_Position = -1;
    m_Entries.clear();
}

// ---- saving ----

MOS_FileName SGS_ChatScene::ChatScene_MakeLogFileName(const Text& dateTime) const
{
    // A private chat is named after the peer, a room after the current entry of the visited rooms,
    // so the history must already hold the room when the log is saved.
    const Text& name =
        (m_ModeFlags & MODE_PRIVATE) ? m_PeerName : History::GetStaticInstance()->History_GetCurrent().name;
    // Only the chat name and the date are cleaned. The data folder keeps its separators, which the
    // path needs.
    const std::u16string full =
        DataFolder() + u"tarvo-log-" + LogNamePart(name) + u"-" + LogNamePart(dateTime) + u".txt";
    return MOS_FileName(ToText(full));
}

void SGS_ChatScene::ChatScene_SaveChatLog()
{
    MOS_DateTime now;
    if (OS_Windows* os = OS_GetInstance()) os->OS_GetCurrentDateTime(now);
    Text dateTime;
    now.DateTime_Format(MOS_DateTime::FORMAT_FILE, dateTime);
    const MOS_FileName file = ChatScene_MakeLogFileName(dateTime);
    SGC_Chat* chat = ChatScene_GetChat();
    // A missing session is reported like a failed write, with the full file name in both cases.
    const bool saved = chat && chat->Chat_SaveToFile(file);
    if (SGI_InterfaceController* ui = Interface())
        ui->FireStringEvent(saved ? u"FileSaveSuccess" : u"FileSaveError",
                            MOS_StringTemp(file.FileName_GetFullName()));
}

void SGS_ChatScene::ChatScene_SaveFile(const Text& sourceFile, const Text& targetName, const Text& subFolder)
{
    SGI_InterfaceController* ui = Interface();
    const std::u16string data = DataFolder();
    // Both names may come from another user: each keeps only its last component.
    const std::u16string sub = BaseName(subFolder);
    std::u16string name = BaseName(targetName);
    if (name.empty()) name = u"file";
    std::u16string folder = data;
    if (!sub.empty()) folder += sub + u"\\";
    const MOS_FileName folderName(ToText(folder));
    // The folder is created before the search for a free name. A failure here is not examined, but
    // shows up when the copy fails.
    if (!folderName.FileName_ExistsInFileSystem(0)) MOS_File::Directory_Create(folderName);

    MOS_FileName target(ToText(folder + name));
    const Text stem = target.FileName_GetName();
    const Text extension = target.FileName_GetExtension();
    // Looks for a free name: if "pic" is taken, "pic (1)" is tried, then "pic (2)", each followed
    // by the extension. Stem and extension are taken once before the loop, so the numbers replace
    // each other instead of piling up.
    for (int32_t counter = 1; MOS_FileName_Exists(target, 0); ++counter)
        target = MOS_FileName(ToText(folder + ToU16(stem) + u" (" +
                                     std::u16string(ToU16(Text(std::to_string(counter).c_str()))) + u")" +
                                     ToU16(extension)));
    const std::u16string full = ToU16(target.FileName_GetFullName());
    // The final full name must begin with the data folder's text and be longer than it. An unknown
    // data folder fails the test, and the copy is then never started.
    const bool inside = !data.empty() && full.size() > data.size() && full.compare(0, data.size(), data) == 0;
    if (inside && MOS_File::File_Copy(MOS_FileName(sourceFile), target, true))
    {
        if (ui) ui->FireStringEvent(u"FileSaveSuccess", MOS_StringTemp(target.FileName_GetFullName()));
        return;
    }
    if (ui) ui->FireStringEvent(u"FileSaveError", MOS_StringTemp(targetName));
    ChatScene_Warn("SGS_ChatScene::ChatScene_SaveFile", "could not copy file");
}

// ---- pokes ----

void SGS_ChatScene::ChatScene_CreatePoke(SGA_Poke* poke, float factor, const PokePair& sender,
                                         const Text& senderText, const PokePair& target,
                                         const Text& targetText)
{
    if (!poke)
    {
        ChatScene_Warn("SGS_ChatScene::ChatScene_CreatePoke", "no poke asset passed");
        return;
    }
    SGC_ChatHost& host = SGC_ChatHost::ChatHost_Get();
    // The sound comes before the choice of the display, so it is started for either way of showing
    // the poke.
    if (DAB_Node* sound = poke->Poke_GetSound()) host.ChatHost_PlaySample(sound, -1, -1.0f);
    SGS_Scene* scene = Scene();
    const bool billboards = host.ChatHost_HasSwitch("-usebillboardpokes") != 0;
    const bool cameraState = host.ChatHost_IsCameraStateActive() != 0;
    const SGA_Poke::Data* data = poke->Poke_GetData();
    const PIG_Bitmap32* picture = poke->Poke_GetPicture();
    // The balloon observer takes only flat pokes: data and a picture, no visual asset, no 3D flag,
    // and neither the billboard switch nor an active camera state. Everything else goes to the
    // poke handler, which also gets the two texts.
    if (!billboards && !cameraState && !poke->Poke_GetVisualAsset() && data && picture &&
        !(data->m_Flags & SGA_Poke::Data::FLAG_3D))
    {
        const MAT_Vector2 size = poke->Poke_GetSize();
        m_Observer->ChatSceneObserver_CreatePoke(
            scene ? scene->Scene_GetTime() : 0.0f, sender, target, picture,
            PIG_Point{ChatSceneSizeToInt(size.x), ChatSceneSizeToInt(size.y)},
            data->m_Durations[SGA_Poke::Data::DURATION_TOTAL], factor);
        return;
    }
    EMB_PokeHandler::GetStaticInstance()->PokeHandler_CreatePoke(scene, poke, factor, sender, senderText,
                                                                 target, targetText);
}

// ---- sending files ----

void SGS_ChatScene::ChatScene_SendFile(int32_t userId, int32_t sceneId)
{
    // The target is stored because the answer of the dialog arrives later as an event, and the
    // upload reads it only after the file check.
    m_FileTargetUserId = userId;
    m_FileTargetSceneId = sceneId;
    OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
    EVS_Connect(events->FileDialogDone, events, this, m_Handlers[CH_DIALOG_DONE],
                &SGS_ChatScene::OnFileDialogDoneImplementation);
    EVS_Connect(events->FileDialogCanceled, events, this, m_Handlers[CH_DIALOG_CANCELED],
                &SGS_ChatScene::OnFileDialogCanceledImplementation);
    // Opened after both connections, so that an answer given during the call is not missed. This
    // object is passed as the requester, by which the handlers recognise their own dialog.
    events->GlobalEvents_OpenFileDialog(this);
}

void SGS_ChatScene::OnFileDialogCanceledImplementation(const EVS_RecordT<RTTI_Node*>& record)
{
    // The event is shared by all file dialogs, so another requester's answer must leave this
    // overlay's connections alone.
    if (record.Arg<0>() != this) return;
    m_Handlers[CH_DIALOG_DONE].Handler_DisconnectAll();
    m_Handlers[CH_DIALOG_CANCELED].Handler_DisconnectAll();
}

void SGS_ChatScene::OnFileDialogDoneImplementation(const EVS_RecordT<RTTI_Node*, MOS_StringT<24, 1>>& record)
{
    if (record.Arg<0>() != this) return;
    // Either answer ends the dialog, so both connections go before any of the checks that can
    // return early.
    m_Handlers[CH_DIALOG_DONE].Handler_DisconnectAll();
    m_Handlers[CH_DIALOG_CANCELED].Handler_DisconnectAll();
    // The peer may have left the private chat while the dialog was open, so his presence is
    // checked now.
    if ((m_ModeFlags & MODE_PRIVATE) && !(m_ModeFlags & MODE_PEER_PRESENT)) return;
    const MOS_FileName file(record.Arg<1>());
    if (MOS_FileName_GetFileSize(file, 0xFFFFFFFFu) == 0) return;
    SubmitFile(file);
}

void SGS_ChatScene::OnFileDroppedImplementation(const EVS_RecordT<const CON_Array1D<MOS_FileName>*>& record)
{
    const CON_Array1D<MOS_FileName>* files = record.Arg<0>();
    if (!files || files->Array_GetCount() < 1) return;
    // Only the first file of a drop is sent; an empty one is dropped silently.
    const MOS_FileName file = (*files)[0];
    if (MOS_FileName_GetFileSize(file, 0xFFFFFFFFu) == 0) return;
    // Clears a target left by an earlier ChatScene_SendFile, so that the drop sets its own.
    m_FileTargetUserId = 0;
    m_FileTargetSceneId = 0;
    SGS_Scene* scene = Scene();
    if (!scene) return;
    if (!(m_ModeFlags & MODE_PRIVATE))
    {
        if (!RTTI_IsKindOf(scene->Scene_GetRoomController(), SGD_ChatSceneController::GetStaticClass()))
            return;
        MAT_Vector3 origin, direction;
        SGS_Visual* visual = scene->Scene_GetPickedVisual(origin, direction);
        if (!visual || (visual->Visual_GetFlags() & 8)) return;
        // The picked visual may be just a part of an avatar, so the owner of its graph's root is
        // taken and must be a user. A drop on anything else sends nothing.
        SGS_Visual* member = visual->Visual_GetGraph()->VisualGraph_GetRoot(0)->VisualGraph_GetOwner();
        if (!RTTI_IsKindOf(member, SGS_User::GetStaticClass())) return;
        const int32_t userId = static_cast<SGS_User*>(member)->User_GetUserId();
        // The own avatar gives target 0 instead of the own id.
        m_FileTargetUserId = userId == SGS_ChatScene_GetUserIdOfNode() ? 0 : userId;
        m_FileTargetSceneId = m_RoomId;
    }
    else if (!(m_ModeFlags & MODE_PEER_PRESENT))
        return;
    SubmitFile(file);
}

void SGS_ChatScene::SubmitFile(const MOS_FileName& file)
{
    SGS_Scene* scene = Scene();
    const float now = scene ? scene->Scene_GetTime() : 0.0f;
    // Example: after an upload at scene time 12 a file is refused until 17, and at exactly 17 it
    // passes. The time starts at 0, so the interval also runs from the scene's beginning.
    if (m_UploadTime + kUploadInterval > now)
    {
        OS_GlobalEvents::GetInstance()->RequestSound.Event_Fire(MOS_StringT<24, 1>(u"NotAllowed"));
        return;
    }
    if (SGC_ChatController* chats = SGC_ChatController::GetInstance())
        chats->ChatController_CheckFile(file, this);
}

void SGS_ChatScene::OnIsFileFormatAllowedImplementation(
    const EVS_RecordT<const RTTI_Node*, MOS_FileName, int32_t>& record)
{
    if (record.Arg<0>() != this) return;
    const MOS_FileName& file = record.Arg<1>();
    const int32_t verdict = record.Arg<2>();
    SGI_InterfaceController* ui = Interface();
    // The verdict is -1 for a forbidden format and 0 for an accepted file. Any other value means
    // the file is too large and is handed on to the interface with the event.
    if (verdict == -1)
    {
        if (ui) ui->FireEvent(u"FileFormatIllegal");
        return;
    }
    if (verdict != 0)
    {
        if (ui) ui->FireIntegerEvent(u"FileSizeExceeded", verdict);
        return;
    }
    SGS_Scene* scene = Scene();
    // The interval starts only with an accepted file, so one refused for its format or size does
    // not delay the next try.
    m_UploadTime = scene ? scene->Scene_GetTime() : 0.0f;
    SGA_AssetController* assets = Assets();
    if (!assets) return;
    if (!(m_ModeFlags & MODE_PRIVATE))
    {
        // The room is checked again, since the scene may have changed between the request and the
        // verdict.
        if (scene &&
            RTTI_IsKindOf(scene->Scene_GetRoomController(), SGD_ChatSceneController::GetStaticClass()))
            assets->AssetController_UploadTransferFile(file, m_FileTargetUserId, m_FileTargetSceneId, 0);
        return;
    }
    SGC_Chat* chat = ChatScene_GetChat();
    const auto* participants = chat ? chat->FindNode<DAB_U64>(u"participants") : nullptr;
    // The own id is widened with its sign to the 64 bits of the participant list, so the
    // comparison below works on equal types.
    const auto ownId = static_cast<uint64_t>(static_cast<int64_t>(SGS_ChatScene_GetUserIdOfNode()));
    // A private chat sends one upload to each participant except the own user. Without a session
    // or a participant list the loop does not run.
    for (int32_t i = 0; participants && i < participants->Value_GetCount(); ++i)
    {
        const uint64_t id = participants->U64_GetValue(i);
        if (id != ownId) assets->AssetController_UploadTransferFile(file, static_cast<int32_t>(id), 0, 0);
    }
}
