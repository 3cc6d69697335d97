/*
 * Carries file uploads through one queue of form posts. Crash dumps, transfers and textures first
 * ask for a signature and wait in m_Pending; the reply, matched by request number, completes the
 * form and moves the job to m_Queue, while images go straight there. The beat gives the upload
 * thread a job when it is idle and passes results to FinishJob, which reports them or, for
 * transfers, parks the job in m_Confirmations for a second reply. Waiting jobs that pass their
 * deadline fail on the beat. FileUploader_Start must run first: it makes the thread, joins the
 * beat and connects the reply handlers.
 */
#include "asset/sga_file_uploader.h"

#include "asset/sga_asset_services.h"
#include "base/mos_unicode.h"
#include "base/os_log.h"
#include "data/dab_value.h"
#include "data/jsn_json.h"
#include "files/mos_file.h"
#include "net/net_md5.h"
#include "net/net_url.h"
#include "platform/os_time.h"
#include "platform/os_windows.h"
#include "runtime/rtti_heart_beat.h"

#include <string>

RTTI_DEFINE_CLASS(SGA_FileUploader, "SGA_FileUploader", DAB_Node)

namespace
{
using Text = SGA_FileUploader::Text;
using FileInfo = SGA_FileUploader::FileInfo;

constexpr const char* kPreProcessMethod = "SGA_FileUploader::FileUploader_HandlePreProcessData";
// Used both to register with the heart-beat and to filter its calls in RTTI_HeartBeatHandler, so
// the two stay in step.
constexpr int32_t kUploaderBeatRate = 10;

// Job fields: the request number, transaction number and policy ride in the record's user values.
uint64_t& UploaderRequest(FileInfo& job) { return job.userValues[0]; }
uint64_t UploaderRequest(const FileInfo& job) { return job.userValues[0]; }
int32_t UploaderKind(const FileInfo& job) { return int32_t(job.kind); }
int32_t UploaderUser(const FileInfo& job) { return int32_t(job.userNumbers[0]); }
int32_t UploaderScene(const FileInfo& job) { return int32_t(job.userNumbers[1]); }
int32_t UploaderOwner(const FileInfo& job) { return int32_t(job.userNumbers[2]); }
// The transaction number is stored unsigned in userFlag and read back as signed.
int32_t UploaderTransaction(const FileInfo& job) { return int32_t(job.userFlag); }

Text UploaderJoin(const char16_t* head, const Text& tail)
{
    Text text(head);
    text += tail;
    return text;
}

Text UploaderNumber(int64_t value)
{
    return Text(std::to_string(value).c_str());
}

float UploaderNow()
{
    OS_Time* clock = OS_ApplicationTime.load();
    // Without a clock the time stands at 0, so a deadline of 0 plus the timeout stays ahead of it
    // and nothing expires.
    return clock ? clock->Time_GetSecondsF() : 0.0f;
}

SGA_InterfaceEvents* UploaderUi()
{
    return SGA_GetAssetServices().interfaceController;
}

void UploaderFire(const char16_t* name)
{
    if (SGA_InterfaceEvents* ui = UploaderUi()) ui->InterfaceEvents_FireEvent(MOS_StringTemp(name));
}

const JSN_Node* UploaderMember(const JSN_Section* section, const char16_t* name)
{
    // A null section is accepted, so lookups can be chained without a check at every level.
    if (!section) return nullptr;
    const JSN_Section::Connector* member = section->Section_FindMember(name);
    return member ? member->Connector_GetChild() : nullptr;
}

const JSN_Section* UploaderSection(const JSN_Section* section, const char16_t* name)
{
    const JSN_Node* node = UploaderMember(section, name);
    return node ? JSN_Node::Node_AsSection(node) : nullptr;
}

// A member that is a text, else the empty text.
Text UploaderText(const JSN_Section* section, const char16_t* name)
{
    const JSN_Node* node = UploaderMember(section, name);
    const JSN_Value* value = node ? JSN_Node::Node_AsValue(node) : nullptr;
    const JSN_String* text = value ? value->Value_GetStringPointer() : nullptr;
    return text ? Text(*text) : Text();
}

bool UploaderIsHttps(const Text& address)
{
    // The length must exceed the 8 characters of the scheme, so a bare scheme with no host is
    // refused.
    return address.StringMemory_GetLength() > 8 &&
           MOS_StringTemp(address.StringMemory_GetText(), 8).StringTemp_CompareNoCaseChars("https://") == 0;
}

// An https address, or an own page over http (a loopback host that is the set domain).
bool UploaderMayCarryKey(const Text& address)
{
    if (UploaderIsHttps(address)) return true;
    return address.StringMemory_GetLength() > 7 &&
           MOS_StringTemp(address.StringMemory_GetText(), 7).StringTemp_CompareNoCaseChars("http://") == 0 &&
           NET_URL_IsOwnSite(MOS_StringTemp(address));
}

// The file's name and extension without its folder.
Text UploaderBaseName(const MOS_FileName& file)
{
    Text name(file.FileName_GetName());
    name += file.FileName_GetExtension();
    return name;
}
} // namespace

SGA_FileUploader::SGA_FileUploader()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGA_FileUploader::~SGA_FileUploader()
{
    // The thread is stopped and the heart-beat left before the members they work with are
    // destroyed.
    FileUploader_Stop();
    // Queued, pending and awaiting jobs go without an event.
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGA_FileUploader::Warn(const char* method, const MOS_StringTemp& text)
{
    GetStaticClass()->Class_Warn(method, text);
}

Text SGA_FileUploader::FileUploader_GetStorageDomain()
{
    DAB_Node* parent = Node_GetParent();
    const auto* option = parent ? parent->FindNode<DAB_String>(MOS_StringTemp(u"storagedomain")) : nullptr;
    // Without a parent or the option the domain is empty, and the job address built from it then
    // has no domain part.
    return option ? Text(option->String_GetValue(0)) : Text();
}

float SGA_FileUploader::Deadline()
{
    DAB_Node* parent = Node_GetParent();
    const auto* option = parent ? parent->FindNode<DAB_S32>(MOS_StringTemp(u"uploadtimeout")) : nullptr;
    // Only a timeout above 0 replaces the default. With the option at 30 and the clock at 100, the
    // deadline is 130.
    const int32_t seconds = option && option->S32_GetValue(0) > 0 ? option->S32_GetValue(0) : DEFAULT_REPLY_TIMEOUT;
    return UploaderNow() + float(seconds);
}

// ---- start and stop ----

void SGA_FileUploader::FileUploader_Start()
{
    // A start after a stop makes a new thread, while a repeated start keeps the running one.
    if (!m_Thread)
    {
        m_Thread = new NET_WebUploadThread();
        // The certificate file is set before the thread runs, so the thread does not start without
        // it.
        m_Thread->WebUploadThread_SetTrustedCAFile(m_TrustedCAFile);
        m_Thread->Start("NET_WebUploadThread");
    }
    if (RTTI_HeartBeat* beat = SGA_GetAssetServices().heartBeat)
        beat->HeartBeat_AddNode(this, kUploaderBeatRate, RTTI_HeartBeat::MODE_LATEST);
    // The reply handlers are connected once only; FileUploader_Stop leaves them connected and
    // m_Started set, so a restart must not connect them again.
    if (m_Started) return;
    m_Started = true;
    SGA_UploadRequests& web = SGA_GetAssetServices().uploads;
    if (!web.sender) return;
    if (web.fileTransferDataReceived)
        EVS_Connect(*web.fileTransferDataReceived, web.sender, this, m_Handlers[0],
                    &SGA_FileUploader::OnFileTransferDataReceivedImplementation);
    if (web.fileTransferSuccessReceived)
        EVS_Connect(*web.fileTransferSuccessReceived, web.sender, this, m_Handlers[1],
                    &SGA_FileUploader::OnFileTransferSuccessReceivedImplementation);
    if (web.crashDumpUploadDataReceived)
        EVS_Connect(*web.crashDumpUploadDataReceived, web.sender, this, m_Handlers[2],
                    &SGA_FileUploader::OnCrashDumpUploadDataReceivedImplementation);
    if (web.textureUploadVerifyReceived)
        EVS_Connect(*web.textureUploadVerifyReceived, web.sender, this, m_Handlers[3],
                    &SGA_FileUploader::OnTextureUploadVerifyReceivedImplementation);
    if (web.textureUploadDataReceived)
        EVS_Connect(*web.textureUploadDataReceived, web.sender, this, m_Handlers[4],
                    &SGA_FileUploader::OnTextureUploadDataReceivedImplementation);
}

void SGA_FileUploader::FileUploader_Stop()
{
    // The heart-beat goes first, so no beat is asked for while the thread is taken down. Queue and
    // waiting lists are kept, and a later FileUploader_Start carries on with them.
    if (RTTI_HeartBeat* beat = SGA_GetAssetServices().heartBeat) beat->HeartBeat_RemoveNode(this);
    if (m_Thread)
    {
        m_Thread->WebUploadThread_Stop();
        delete m_Thread;
        m_Thread = nullptr;
    }
}

// ---- size, hash and version ----

bool SGA_FileUploader::FileUploader_GetFileSizeAndHash(const MOS_FileName& file, int32_t& size, Text& hash)
{
    // Both results are cleared up front, so a failure leaves 0 and an empty text and not values of
    // an earlier file.
    size = 0;
    hash = Text();
    std::vector<uint8_t> bytes;
    // The whole file is held in memory for the hash. The bound is the largest int32_t, as the size
    // is returned in one.
    if (!MOS_File::File_ReadContent(file, bytes) || bytes.size() > 0x7FFFFFFFu)
    {
        Warn("SGA_FileUploader::FileUploader_GetFileSizeAndHash",
             MOS_StringTemp(UploaderJoin(u"could not load specified file: ", file.FileName_GetFullName())));
        return false;
    }
    NET_MD5_Context context;
    hash = NET_MD5_DigestToHex(NET_MD5_DigestBytes(context, bytes.data(), bytes.size()));
    size = int32_t(bytes.size());
    return true;
}

Text SGA_FileUploader::FileUploader_GetCrashDumpVersion(const MOS_FileName& file, OS_Windows* os)
{
    const Text& name = file.FileName_GetName();
    const int32_t open = name.FindText(MOS_StringTemp(u"("), 0);
    const int32_t close = open >= 0 ? name.FindText(MOS_StringTemp(u")"), open + 1) : -1;
    if (close >= 0)
    {
        Text version(MOS_StringTemp(name.StringMemory_GetText() + open + 1, close - open - 1));
        // Exactly three dashes make a four-part version. Other bracketed text, such as "(1)",
        // falls through to the program's own version.
        if (version.Replace(MOS_StringTemp(u"-"), MOS_StringTemp(u"."), 0x7FFFFFFF) == 3) return version;
    }
    uint16_t major = 0, minor = 0, build = 0, revision = 0;
    if (!os || !os->OS_GetFileVersion(major, minor, build, revision)) return Text();
    Text version(file.FileName_HasExtension(MOS_StringTemp(u".mdmp"), 1) ? u"x" : u"");
    version += UploaderNumber(major);
    version += u".";
    version += UploaderNumber(minor);
    version += u".";
    version += UploaderNumber(build);
    version += u".";
    version += UploaderNumber(revision);
    return version;
}

// ---- requests ----

void SGA_FileUploader::FileUploader_UploadCrashDump(const Text& address, const MOS_FileName& file)
{
    RequestSigned(address, file, KIND_CRASH_DUMP, 0, 0, 0);
}

void SGA_FileUploader::FileUploader_UploadTransferFile(const Text& address, const MOS_FileName& file,
                                                       int32_t userNumber, int32_t sceneNumber, int32_t ownerNumber)
{
    // Only an owner number standing alone makes a texture transfer: user 0, scene 0, owner 7 does,
    // while user 5, scene 0, owner 7 is a plain transfer.
    const int32_t kind =
        userNumber == 0 && sceneNumber == 0 && ownerNumber != 0 ? KIND_TEXTURE_TRANSFER : KIND_TRANSFER;
    RequestSigned(address, file, kind, userNumber, sceneNumber, ownerNumber);
}

void SGA_FileUploader::FileUploader_UploadTexture(const Text& address, const MOS_FileName& file, int32_t ownerNumber)
{
    RequestSigned(address, file, KIND_TEXTURE, 0, 0, ownerNumber);
}

void SGA_FileUploader::RequestSigned(const Text& address, const MOS_FileName& file, int32_t kind, int32_t userNumber,
                                     int32_t sceneNumber, int32_t ownerNumber)
{
    int32_t size = 0;
    Text hash;
    // An unreadable file ends here with just the warning: no job exists yet, so no failure event
    // fires.
    if (!FileUploader_GetFileSizeAndHash(file, size, hash)) return;
    Waiting waiting;
    FileInfo& job = waiting.job;
    // The number is the only link between this job and its replies, both for the signature and for
    // the later confirmation.
    UploaderRequest(job) = ++m_RequestCounter;
    job.url = address;
    job.file = file;
    job.kind = uint32_t(kind);
    job.userNumbers[0] = uint32_t(userNumber);
    job.userNumbers[1] = uint32_t(sceneNumber);
    job.userNumbers[2] = uint32_t(ownerNumber);
    waiting.deadline = Deadline();
    const uint64_t number = UploaderRequest(job);
    const Text name = UploaderBaseName(file);
    // The job is listed before the request goes out, so a reply that arrives during the call
    // already finds it. If the request callback is not set, the job stays here until its deadline
    // and then fails like an unanswered one.
    m_Pending.push_back(waiting);
    SGA_UploadRequests& web = SGA_GetAssetServices().uploads;
    if (kind == KIND_CRASH_DUMP)
    {
        if (web.requestCrashSignature)
            web.requestCrashSignature(number, name, size, hash, FileUploader_GetCrashDumpVersion(file, OS_GetInstance()));
    }
    else if (kind == KIND_TEXTURE)
    {
        if (web.requestTextureSignature) web.requestTextureSignature(number, name, size);
    }
    else if (web.requestTransferSignature)
        web.requestTransferSignature(number, name, size, hash);
}

void SGA_FileUploader::FileUploader_UploadImage(const Text& address, const MOS_FileName& file, int32_t type,
                                                int32_t associationNumber, bool publish, const Text& publishText)
{
    FileInfo job;
    // Images wait for no signature or confirmation, so they take no number from the counter.
    UploaderRequest(job) = 0;
    job.url = address;
    job.file = file;
    job.kind = uint32_t(type);
    // The session key goes only to an https address or an own page, and only for a signed-in user.
    SGA_AssetServices& services = SGA_GetAssetServices();
    int32_t user = 0;
    if (!UploaderMayCarryKey(address))
    {
        RTTI_Class* record = GetStaticClass();
        record->Class_LogIfEnabled(
            RTTI_Class::LOG_ERROR, "SGA_FileUploader::FileUploader_UploadImage",
            MOS_StringTemp(UploaderJoin(u"upload address is not https: ", OS_LogAddress(address))));
        // Refusals go through FinishJob like failed posts, so the caller gets the same failure
        // event and the file of an avatar picture is deleted here too.
        FinishJob(job, false);
        return;
    }
    if (!services.signedInUser || !services.signedInUser(user))
    {
        Warn("SGA_FileUploader::FileUploader_UploadImage", MOS_StringTemp(u"nobody signed in"));
        FinishJob(job, false);
        return;
    }
    job.formFields.emplace_back(Text(u"userID"), UploaderNumber(user));
    job.formFields.emplace_back(Text(u"sessionID"), services.sessionKey ? services.sessionKey() : Text());
    job.formFields.emplace_back(Text(u"type"), UploaderNumber(type));
    if (associationNumber > 0) job.formFields.emplace_back(Text(u"assocID"), UploaderNumber(associationNumber));
    if (publish)
    {
        job.formFields.emplace_back(Text(u"pubFlag"), Text(u"1"));
        // Each UTF-8 byte as one unit: the thread sends the low byte of each.
        std::string utf8(size_t(publishText.StringMemory_GetLength()) * 3 + 1, '\0');
        // The buffer has three bytes for each UTF-16 unit, which is enough: a single unit needs at
        // most three, and a surrogate pair needs four for its two units.
        const ptrdiff_t length =
            MOS_UTF16ToUTF8(publishText.StringMemory_GetText(), size_t(publishText.StringMemory_GetLength()), utf8.data());
        Text bytes;
        // The UTF-8 bytes C3 A9 of one accented letter become the two units 00C3 and 00A9. The
        // cast through uint8_t keeps bytes above 7F from being sign-extended.
        for (ptrdiff_t i = 0; i < length; ++i) bytes.StringT_AppendChar(char16_t(uint8_t(utf8[size_t(i)])));
        job.formFields.emplace_back(Text(u"pubText"), bytes);
    }
    m_Queue.push_back(job);
}

// ---- replies ----

bool SGA_FileUploader::TakeWaiting(std::vector<Waiting>& list, uint64_t requestNumber, FileInfo* out)
{
    for (auto it = list.begin(); it != list.end(); ++it)
        if (UploaderRequest(it->job) == requestNumber)
        {
            if (out) *out = it->job;
            list.erase(it);
            return true;
        }
    return false;
}

// False means the reply was unusable and the job, if any, is still in m_Pending for the caller to
// fail. True means there is nothing left to report: the job was queued or was no longer waiting.
bool SGA_FileUploader::FileUploader_HandlePreProcessData(uint64_t requestNumber, const Text& reply)
{
    if (reply.StringMemory_IsEmpty()) return false;
    JSN_Json document;
    if (!document.Json_ReadFromString(JSN_ToView(reply), 0))
    {
        Warn(kPreProcessMethod, MOS_StringTemp(u"could not create result JSON"));
        return false;
    }
    const JSN_Section* message = UploaderSection(&document, u"msg");
    if (!message)
    {
        Warn(kPreProcessMethod, MOS_StringTemp(u"message section not set in JSON"));
        return false;
    }
    const JSN_Section* data = UploaderSection(message, u"data");
    if (!data)
    {
        Warn(kPreProcessMethod, MOS_StringTemp(u"policy data not set in JSON"));
        return false;
    }
    FileInfo job;
    // The job is taken only after the reply has passed its checks. A reply that comes after the
    // expiry also returns true, as ExpireWaiting has already reported the failure and the caller
    // must not do so again.
    if (!TakeWaiting(m_Pending, requestNumber, &job)) return true;
    const struct
    {
        const char16_t* field;
        const char16_t* member;
    } fields[] = {{u"Policy", u"policy"}, {u"Signature", u"signature"}, {u"AWSAccessKeyId", u"aws-access-key"},
                  {u"key", u"key"},       {u"acl", u"acl"},             {u"Content-Type", u"content-type"}};
    // A member that is missing or not a text still adds its field, with an empty value.
    for (const auto& f : fields) job.formFields.emplace_back(Text(f.field), UploaderText(data, f.member));
    // The bucket is always reached over https: the posts carry crash dumps and users' files.
    job.url = Text(u"https://");
    job.url += UploaderText(data, u"bucket");
    job.url += u".";
    job.url += FileUploader_GetStorageDomain();
    job.url += u"/";
    const JSN_Node* txid = UploaderMember(message, u"txid");
    const JSN_Value* value = txid ? JSN_Node::Node_AsValue(txid) : nullptr;
    // The transaction number may come as an integer or as a boolean, which counts as 1 or 0;
    // anything else leaves 0. It has to be kept because the confirmation request sends it back.
    job.userFlag = 0;
    if (value && value->Value_GetKind() == JSN_Value::KIND_INTEGER) job.userFlag = uint32_t(int32_t(value->Value_GetInteger()));
    if (value && value->Value_GetKind() == JSN_Value::KIND_BOOLEAN) job.userFlag = value->Value_GetFlag() ? 1 : 0;
    // The policy is kept apart from the form fields, since FinishJob passes it on with the
    // transaction number.
    job.userText = UploaderText(data, u"policy");
    m_Queue.push_back(job);
    return true;
}

// Reports a job that was never posted because its signature did not come or could not be used. A
// texture with a negative owner number fails silently.
void SGA_FileUploader::FailPending(const FileInfo& job)
{
    switch (UploaderKind(job))
    {
    case KIND_CRASH_DUMP:
        UploaderFire(u"CrashDumpUploadFailure");
        break;
    case KIND_TEXTURE:
        if (UploaderOwner(job) >= 0)
            if (SGA_InterfaceEvents* ui = UploaderUi())
                ui->InterfaceEvents_FireIntegerEvent(MOS_StringTemp(u"TextureUploadFailure"), UploaderOwner(job));
        break;
    default: // transfers of both kinds
        UploaderFire(u"FileUploadFailure");
        break;
    }
}

// Reports a transfer whose post succeeded but whose confirmation did not arrive in time.
void SGA_FileUploader::FailConfirmation(const FileInfo& job)
{
    if (UploaderKind(job) == KIND_TEXTURE_TRANSFER)
    {
        if (SGA_InterfaceEvents* ui = UploaderUi()) ui->TextureVerifyFailure.Event_Fire(UploaderOwner(job));
    }
    else
        UploaderFire(u"FileUploadFailure");
}

void SGA_FileUploader::OnCrashDumpUploadDataReceivedImplementation(const EVS_RecordT<uint64_t, Text>& record)
{
    // The result is not needed: after an unusable reply the job stays in m_Pending, and its
    // deadline brings the failure event.
    FileUploader_HandlePreProcessData(record.Arg<0>(), record.Arg<1>());
}

void SGA_FileUploader::OnFileTransferDataReceivedImplementation(const EVS_RecordT<uint64_t, Text>& record)
{
    if (FileUploader_HandlePreProcessData(record.Arg<0>(), record.Arg<1>())) return;
    // The failure event carries no job data, so the job is just dropped. Removing it keeps
    // ExpireWaiting from firing the same event a second time.
    TakeWaiting(m_Pending, record.Arg<0>(), nullptr);
    UploaderFire(u"FileUploadFailure");
}

void SGA_FileUploader::OnTextureUploadDataReceivedImplementation(const EVS_RecordT<uint64_t, Text>& record)
{
    if (FileUploader_HandlePreProcessData(record.Arg<0>(), record.Arg<1>())) return;
    FileInfo job;
    // The job is copied out because its failure event needs the owner number. An unknown request
    // number fires nothing.
    if (TakeWaiting(m_Pending, record.Arg<0>(), &job)) FailPending(job);
}

void SGA_FileUploader::OnFileTransferSuccessReceivedImplementation(const EVS_RecordT<uint64_t, Text>& record)
{
    FileUploader_HandleTransferConfirmed(record.Arg<0>(), record.Arg<1>());
}

void SGA_FileUploader::FileUploader_HandleTransferConfirmed(uint64_t requestNumber, const Text& address)
{
    FileInfo job;
    if (!TakeWaiting(m_Confirmations, requestNumber, &job)) return;
    // The text is the address and the file name, each in quotes with a space between, so either
    // may contain spaces.
    Text text(u"\"");
    text += address;
    text += u"\" \"";
    text += UploaderBaseName(job.file);
    text += u"\"";
    // A scene number takes precedence over a user number. With both at 0 the job just leaves the
    // list and nobody is told.
    if (UploaderScene(job) != 0)
        SceneFileUploadCompleted.Event_Fire(UploaderScene(job), UploaderUser(job), text);
    else if (UploaderUser(job) != 0)
    {
        SGA_AssetServices& services = SGA_GetAssetServices();
        const Text data = services.makeChatData ? services.makeChatData(Text(u"file"), text) : Text();
        if (services.sendTextMessage) services.sendTextMessage(UploaderUser(job), data);
    }
}

void SGA_FileUploader::OnTextureUploadVerifyReceivedImplementation(const EVS_RecordT<uint64_t, Text>& record)
{
    FileInfo job;
    // The job is taken before the interface is looked up, so it leaves the list even when there is
    // no interface to tell, and does not expire later.
    if (!TakeWaiting(m_Confirmations, record.Arg<0>(), &job)) return;
    SGA_InterfaceEvents* ui = UploaderUi();
    if (!ui) return;
    const Text& answer = record.Arg<1>();
    // Only the exact lower-case answer "ok" counts as success.
    if (answer.StringMemory_GetLength() == 2 && answer[0] == u'o' && answer[1] == u'k')
        ui->TextureVerifySuccess.Event_Fire(UploaderOwner(job));
    else
        ui->TextureVerifyFailure.Event_Fire(UploaderOwner(job));
}

// ---- posting ----

void SGA_FileUploader::FinishJob(const FileInfo& job, bool success)
{
    SGA_AssetServices& services = SGA_GetAssetServices();
    SGA_InterfaceEvents* ui = UploaderUi();
    const int32_t kind = UploaderKind(job);
    // An avatar picture fires no event, and its file is deleted whether the post succeeded or not.
    if (kind == KIND_PICTURE_AVATAR)
    {
        MOS_File::File_Delete(job.file, false);
        return;
    }
    if (!success)
    {
        if (kind == KIND_CRASH_DUMP)
            UploaderFire(u"CrashDumpUploadFailure");
        else if (kind == KIND_TEXTURE_TRANSFER)
        {
            if (ui) ui->TextureVerifyFailure.Event_Fire(UploaderOwner(job));
        }
        else if (kind == KIND_TEXTURE)
        {
            if (ui) ui->TextureUploadFailure.Event_Fire(UploaderOwner(job));
        }
        else
            UploaderFire(u"FileUploadFailure");
        return;
    }
    switch (kind)
    {
    case KIND_TRANSFER:
    case KIND_TEXTURE_TRANSFER:
    {
        Waiting waiting;
        waiting.job = job;
        // The confirmation gets a full timeout of its own, counted from the end of the post and
        // not from the first request.
        waiting.deadline = Deadline();
        // As in RequestSigned, the job is listed before the request, so an immediate reply finds
        // it.
        m_Confirmations.push_back(waiting);
        auto& request = kind == KIND_TRANSFER ? services.uploads.sendTransferSuccess : services.uploads.verifyTransferSuccess;
        if (request) request(UploaderRequest(job), UploaderTransaction(job), job.userText);
        break;
    }
    case KIND_CRASH_DUMP:
        if (ui)
            ui->InterfaceEvents_FireStringEvent(MOS_StringTemp(u"CrashDumpUploadSuccess"),
                                                MOS_StringTemp(job.file.FileName_GetFullName()));
        break;
    case KIND_TEXTURE:
        if (ui) ui->TextureUploadSuccess.Event_Fire(UploaderOwner(job), UploaderTransaction(job), job.userText);
        break;
    default:
        UploaderFire(u"FileUploadSuccess");
        break;
    }
}

void SGA_FileUploader::ExpireWaiting()
{
    // The time is read once, so both lists are judged by the same moment.
    const float now = UploaderNow();
    for (std::vector<Waiting>* list : {&m_Pending, &m_Confirmations})
        for (size_t i = 0; i < list->size();)
        {
            // A deadline equal to the current time has expired: 130 still waits at 129.9 and fails
            // at 130.
            if ((*list)[i].deadline > now)
            {
                ++i;
                continue;
            }
            // The job is copied and erased before its event fires, so a listener that starts
            // another upload meets a consistent list. The index stays usable if that upload grows
            // the vector, and it does not advance after an erase because the next job has moved
            // into its place.
            const FileInfo job = (*list)[i].job;
            list->erase(list->begin() + ptrdiff_t(i));
            Warn("SGA_FileUploader::RTTI_HeartBeatHandler",
                 MOS_StringTemp(UploaderJoin(u"no reply of the web API for request ",
                                             UploaderNumber(int64_t(UploaderRequest(job))))));
            // The list tells how far the job had come: m_Pending was never posted, m_Confirmations
            // was.
            if (list == &m_Pending)
                FailPending(job);
            else
                FailConfirmation(job);
        }
}

void SGA_FileUploader::RTTI_HeartBeatHandler(uint32_t, uint32_t, int32_t rate, float, float)
{
    // Calls at another rate are ignored, and without a thread nothing is posted or expired.
    if (rate != kUploaderBeatRate || !m_Thread) return;
    // At most one job is handed over per beat, and only to an idle thread, so jobs are posted in
    // the order they were queued.
    if (!m_Queue.empty() && !m_Thread->WebUploadThread_IsBusy())
    {
        const FileInfo job = m_Queue.front();
        m_Queue.pop_front();
        const int32_t kind = UploaderKind(job);
        const bool accepted = m_Thread->UploadFile(job);
        // The start event is for plain transfers and images other than avatars. It fires before
        // the refusal is handled, so a refused job gives a start followed by a failure.
        if (kind != KIND_PICTURE_AVATAR && kind != KIND_CRASH_DUMP && kind != KIND_TEXTURE_TRANSFER &&
            kind != KIND_TEXTURE)
            UploaderFire(u"FileUploadStart");
        // A job that the thread refuses never comes back: it ends here as a failed post.
        if (!accepted) FinishJob(job, false);
    }
    // The loop tests m_Thread again for every result, because a listener called from FinishJob may
    // stop the uploader, which deletes the thread and sets it to null.
    FileInfo finished;
    while (m_Thread && m_Thread->WebUploadThread_PopResult(finished)) FinishJob(finished, finished.success != 0);
    ExpireWaiting();
}
