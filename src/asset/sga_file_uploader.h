// The file uploader: sends local files to the storage service one at a time and reports every
// outcome as an event. Crash dumps, transfer files and textures ask the web API for a signed upload
// policy first and are then posted with its form fields to the bucket over https; transfer files
// are confirmed afterwards. Pictures go straight to their https upload address with the signed-in
// user's identity. The posting runs on the upload thread; everything else on the main thread.
#pragma once

#include "data/dab_node.h"
#include "net/net_web_upload_thread.h"

#include <cstdint>
#include <deque>
#include <vector>

class OS_Windows;

namespace EVS_Tag
{
struct SceneFileUploadCompleted;
struct SceneFileUploadCompleted2;
} // namespace EVS_Tag

class SGA_FileUploader : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGA_FileUploader)

public:
    using Text = MOS_StringT<24, 1>;
    using FileInfo = NET_WebUploadThread::FileInfo;

    // Upload kinds (a picture's type number is its kind).
    enum KIND : int32_t
    {
        KIND_PICTURE_AVATAR = 3,
        KIND_TRANSFER = 4,
        KIND_CRASH_DUMP = 5,
        KIND_TEXTURE_TRANSFER = 6,
        KIND_TEXTURE = 7,
        KIND_OTHER = 8,
    };
    // Seconds a policy or confirmation reply may take (option "uploadtimeout" of the parent).
    static constexpr int32_t DEFAULT_REPLY_TIMEOUT = 60;

    // A job waiting for a reply of the web API, with the application time it gives up at.
    struct Waiting
    {
        FileInfo job;
        float deadline = 0.0f;
    };

    SGA_FileUploader();
    ~SGA_FileUploader() override;

    void RTTI_HeartBeatHandler(uint32_t callCounter, uint32_t beatNumber, int32_t rate, float beatTime,
                               float elapsed) override;

    void FileUploader_Start();
    void FileUploader_Stop();
    // The authorities that the upload thread trusts in place of the system's (before the start).
    void FileUploader_SetTrustedCAFile(const Text& path) { m_TrustedCAFile = path; }

    void FileUploader_UploadCrashDump(const Text& address, const MOS_FileName& file);
    void FileUploader_UploadTransferFile(const Text& address, const MOS_FileName& file, int32_t userNumber,
                                         int32_t sceneNumber, int32_t ownerNumber);
    void FileUploader_UploadTexture(const Text& address, const MOS_FileName& file, int32_t ownerNumber);
    void FileUploader_UploadImage(const Text& address, const MOS_FileName& file, int32_t type,
                                  int32_t associationNumber, bool publish, const Text& publishText);

    // Size and lower-case hex MD5 of the whole file; false (logged) when it cannot be read.
    bool FileUploader_GetFileSizeAndHash(const MOS_FileName& file, int32_t& size, Text& hash);
    // The version sent with a crash dump's policy request; empty without a product version.
    static Text FileUploader_GetCrashDumpVersion(const MOS_FileName& file, OS_Windows* os);
    // Reads a policy reply and queues its job; false for a reply that cannot be used.
    bool FileUploader_HandlePreProcessData(uint64_t requestNumber, const Text& reply);
    void FileUploader_HandleTransferConfirmed(uint64_t requestNumber, const Text& address);
    // The storage service's domain (option "storagedomain" of the parent; no built-in value).
    Text FileUploader_GetStorageDomain();

    // Reply handlers of the web requester's events.
    void OnFileTransferDataReceivedImplementation(const EVS_RecordT<uint64_t, Text>& record);
    void OnFileTransferSuccessReceivedImplementation(const EVS_RecordT<uint64_t, Text>& record);
    void OnCrashDumpUploadDataReceivedImplementation(const EVS_RecordT<uint64_t, Text>& record);
    void OnTextureUploadVerifyReceivedImplementation(const EVS_RecordT<uint64_t, Text>& record);
    void OnTextureUploadDataReceivedImplementation(const EVS_RecordT<uint64_t, Text>& record);

    const std::deque<FileInfo>& FileUploader_GetQueue() const { return m_Queue; }
    const std::vector<Waiting>& FileUploader_GetPending() const { return m_Pending; }
    const std::vector<Waiting>& FileUploader_GetConfirmations() const { return m_Confirmations; }
    NET_WebUploadThread* FileUploader_GetThread() const { return m_Thread; }

    EVS_Event3<int32_t, int32_t, Text, SGA_FileUploader, EVS_Tag::SceneFileUploadCompleted> SceneFileUploadCompleted;
    EVS_Event4<int32_t, int32_t, Text, Text, SGA_FileUploader, EVS_Tag::SceneFileUploadCompleted2>
        SceneFileUploadCompleted2;
    EVS_HandlerTemplate<SGA_FileUploader> m_Handlers[5];

private:
    void RequestSigned(const Text& address, const MOS_FileName& file, int32_t kind, int32_t userNumber,
                       int32_t sceneNumber, int32_t ownerNumber);
    // The end of a post by the job's kind and success.
    void FinishJob(const FileInfo& job, bool success);
    // A pending job without usable policy (reply failed or timed out).
    void FailPending(const FileInfo& job);
    // A transfer whose confirmation never came.
    void FailConfirmation(const FileInfo& job);
    bool TakeWaiting(std::vector<Waiting>& list, uint64_t requestNumber, FileInfo* out);
    void ExpireWaiting();
    float Deadline();
    void Warn(const char* method, const MOS_StringTemp& text);

    std::deque<FileInfo> m_Queue;
    NET_WebUploadThread* m_Thread = nullptr;
    std::vector<Waiting> m_Pending;
    std::vector<Waiting> m_Confirmations;
    uint64_t m_RequestCounter = 0;
    Text m_TrustedCAFile;
    bool m_Started = false;
};
