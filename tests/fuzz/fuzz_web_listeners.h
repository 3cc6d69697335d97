// Shared body of the web-reply fuzz targets: a reply of the web API handled by the web requester,
// whose listeners are wired as in the client: the presence controller takes the asset-cache list,
// and a file uploader with three jobs waiting for their policies (request numbers 1 to 3) takes the
// upload replies. The pick byte gives the request type (its value modulo 18) and the request number
// the reply answers (its value divided by 18, modulo 4).
#pragma once

#include "application/src/application_main/sgb_web_requester.h"
#include "asset/sga_file_uploader.h"
#include "data/jsn_json.h"
#include "fuzz_common.h"
#include "presence/sgp_presence_controller.h"

#include <cstddef>
#include <cstdint>

inline MOS_FileName FuzzUploadFile()
{
    static const std::string path = []
    {
        const uint8_t bytes[] = {'f', 'i', 'l', 'e'};
        return FuzzScratch::Get().Write("upload.bin", bytes, sizeof bytes);
    }();
    return FuzzFileName(path);
}

inline void FuzzWebResult(uint8_t pick, const MOS_StringT<24, 1>& reply)
{
    FuzzInit();
    static SGB_WebRequester* requester = new SGB_WebRequester();
    static SGP_PresenceController* presence = []
    {
        auto* p = new SGP_PresenceController(nullptr);
        EVS_Connect(requester->CacheAssetDataReceived, requester, p, p->m_CacheAssetDataReceivedHandler,
                    &SGP_PresenceController::OnCacheAssetDataReceivedImplementation);
        EVS_Connect(requester->CacheAssetDataFailed, requester, p, p->m_CacheAssetDataFailedHandler,
                    &SGP_PresenceController::OnCacheAssetDataFailedImplementation);
        return p;
    }();
    (void)presence;

    SGA_FileUploader uploader;
    EVS_Connect(requester->FileTransferDataReceived, requester, &uploader, uploader.m_Handlers[0],
                &SGA_FileUploader::OnFileTransferDataReceivedImplementation);
    EVS_Connect(requester->FileTransferSuccessReceived, requester, &uploader, uploader.m_Handlers[1],
                &SGA_FileUploader::OnFileTransferSuccessReceivedImplementation);
    EVS_Connect(requester->CrashDumpUploadDataReceived, requester, &uploader, uploader.m_Handlers[2],
                &SGA_FileUploader::OnCrashDumpUploadDataReceivedImplementation);
    EVS_Connect(requester->TextureUploadVerifyReceived, requester, &uploader, uploader.m_Handlers[3],
                &SGA_FileUploader::OnTextureUploadVerifyReceivedImplementation);
    EVS_Connect(requester->TextureUploadDataReceived, requester, &uploader, uploader.m_Handlers[4],
                &SGA_FileUploader::OnTextureUploadDataReceivedImplementation);
    const MOS_FileName file = FuzzUploadFile();
    const MOS_StringT<24, 1> address(u"https://upload.test/");
    uploader.FileUploader_UploadTransferFile(address, file, 1, 2, 3);
    uploader.FileUploader_UploadCrashDump(address, file);
    uploader.FileUploader_UploadTexture(address, file, 4);

    JSN_Json document;
    requester->WebRequester_DecodeResultString(reply, pick % 17, document);
    SGB_WebRequester::WebRequest result;
    result.requestType = pick % 18;
    result.userValue = (pick / 18) % 4;
    result.response = reply;
    requester->WebRequester_HandleResult(result);
}
