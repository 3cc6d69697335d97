// The caller of the maker's web API: one request operation per endpoint, performed by the HTTP
// request thread; the replies are decoded on the main thread's heart-beat and reported through
// typed events. Main thread, except the routing request (the presence login thread, under the
// application lock).
#pragma once

#include "applets/sgx_applet_services.h"
#include "asset/sga_asset_services.h"
#include "chat/sgc_chat_services.h"
#include "data/dab_node.h"
#include "net/net_web_request_thread.h"
#include "presence/sgp_presence_services.h"

#include <atomic>
#include <cstdint>

class JSN_Array;
class JSN_Json;

namespace EVS_Tag
{
struct PresenceServerAddressReceived;
struct PresenceServerAddressFailed;
struct CacheAssetDataReceived;
struct CacheAssetDataFailed;
struct TranslationReceived;
struct DJSearchReceived;
struct WishlistItemAdded;
struct XPProgressUpdateReceived;
struct ItemBuyReceived;
struct FileTransferDataReceived;
struct FileTransferSuccessReceived;
struct CrashDumpUploadDataReceived;
struct TextureUploadVerifyReceived;
struct TextureUploadDataReceived;
struct TextureUploadFinishReceived;
} // namespace EVS_Tag

// It is the asset layer's web requests (SGA_WebRequests), the presence layer's (SGP_PresenceWeb), the
// chat layer's translations (SGC_ChatTranslations) and the applets' reports (SGX_AppletWeb), which the
// application controller installs.
class SGB_WebRequester : public DAB_Node,
                         public SGA_WebRequests,
                         public SGP_PresenceWeb,
                         public SGC_ChatTranslations,
                         public SGX_AppletWeb
{
    RTTI_DECLARE_CLASS(SGB_WebRequester)

public:
    using Text = MOS_StringT<24, 1>;
    using WebRequest = NET_WebRequestThread::WebRequest;

    enum REQUEST_TYPE : int32_t
    {
        RT_PRESENCE_ROUTING = 0,
        RT_CONFIG_CACHE = 1,
        RT_TRANSLATE = 2,
        RT_DJ_SEARCH = 3,
        RT_TUTORIAL = 4,
        RT_WISHLIST_ADD = 5,
        RT_ANALYTICS = 6,
        RT_XP_PROGRESS = 7,
        RT_SHOP_BUY = 8,
        RT_XFER_SIGNATURE = 9,
        RT_XFER_SUCCESS = 10,
        RT_CRASH_SIGNATURE = 11,
        RT_CRASH_INFO = 12,
        RT_TEXTURE_VERIFY = 13,
        RT_TEXTURE_SIGNATURE = 14,
        RT_TEXTURE_SUCCESS = 15,
        RT_NUMOF = 16,
    };
    static constexpr int32_t PRESENCE_PORT = 1864;
    // Largest DJ search reply handed on.
    static constexpr int32_t MAX_DJ_REPLY = 1 << 20;

    SGB_WebRequester();
    ~SGB_WebRequester() override;

    void WebRequester_Start();
    void WebRequester_Stop();
    Text WebRequester_GetCommonParameters();
    // 1 when the reply is JSON without the error flag (the document then holds it).
    int WebRequester_DecodeResultString(const Text& reply, int32_t type, JSN_Json& document);
    void RTTI_HeartBeatHandler(uint32_t callCounter, uint32_t beatNumber, int32_t rate, float beatTime,
                               float elapsed) override;

    // Sends the routing request for the user; answers its id, which the reply carries back.
    uint64_t WebRequester_RequestPresenceRouting(const Text& userId);
    // The id of the routing request whose reply is being answered (0 before the first reply).
    uint64_t WebRequester_GetRoutingReplyId() const { return m_RoutingReplyId.load(); }
    void WebRequester_RequestConfigCache(int32_t version);
    void WebRequester_RequestTranslation(const Text& userText, uint64_t value, const Text& text);
    void WebRequester_RequestDJSearch(uint64_t value, const Text& url, const Text& parameters);
    void WebRequester_SendTutorial(const Text& type);
    void WebRequester_AddWishlistItem(int32_t itemId);
    void WebRequester_SendAnalytics(const Text& data);
    void WebRequester_RequestXPProgress();
    void WebRequester_RequestItemBuy(uint64_t value, int32_t itemId, int32_t currency);
    void WebRequester_RequestTransferSignature(uint64_t value, const Text& fileName, int32_t fileSize,
                                               const Text& fileHash);
    void WebRequester_SendTransferSuccess(uint64_t value, int32_t transactionId, const Text& policy);
    void WebRequester_RequestCrashSignature(uint64_t value, const Text& fileName, int32_t fileSize,
                                            const Text& fileHash, const Text& version);
    void WebRequester_SendCrashInfo(const Text& text, int32_t type, const Text& hardwareKey1,
                                    const Text& hardwareKey2);
    void WebRequester_VerifyTransferSuccess(uint64_t value, int32_t transactionId, const Text& policy);
    void WebRequester_RequestTextureSignature(uint64_t value, const Text& fileName, int32_t fileSize);
    void WebRequester_SendTextureSuccess(uint64_t value, int32_t transactionId, const Text& policy,
                                         const Text& meta);

    // ---- the asset layer's web requests: the endpoints above ----
    RTTI_Node* WebRequests_GetSender() override;
    ReplyEvent* WebRequests_GetReply(Reply which) override;
    void WebRequests_RequestConfigCache(int32_t version) override { WebRequester_RequestConfigCache(version); }
    void WebRequests_RequestCrashSignature(uint64_t value, const Text& fileName, int32_t fileSize,
                                           const Text& fileHash, const Text& version) override
    {
        WebRequester_RequestCrashSignature(value, fileName, fileSize, fileHash, version);
    }
    void WebRequests_RequestTransferSignature(uint64_t value, const Text& fileName, int32_t fileSize,
                                              const Text& fileHash) override
    {
        WebRequester_RequestTransferSignature(value, fileName, fileSize, fileHash);
    }
    void WebRequests_RequestTextureSignature(uint64_t value, const Text& fileName, int32_t fileSize) override
    {
        WebRequester_RequestTextureSignature(value, fileName, fileSize);
    }
    void WebRequests_SendTransferSuccess(uint64_t value, int32_t transactionId, const Text& policy) override
    {
        WebRequester_SendTransferSuccess(value, transactionId, policy);
    }
    void WebRequests_VerifyTransferSuccess(uint64_t value, int32_t transactionId, const Text& policy) override
    {
        WebRequester_VerifyTransferSuccess(value, transactionId, policy);
    }
    void WebRequests_SendTextureSuccess(uint64_t value, int32_t transactionId, const Text& policy,
                                        const Text& meta) override
    {
        WebRequester_SendTextureSuccess(value, transactionId, policy, meta);
    }

    // ---- the presence layer's web requests: the endpoints above and their events ----
    RTTI_Node* PresenceWeb_GetSender() override { return this; }
    SGP_PresenceWeb::Events PresenceWeb_GetEvents() override;
    uint64_t PresenceWeb_RequestPresenceRouting(const Text& userId) override;
    uint64_t PresenceWeb_GetRoutingReplyId() override { return WebRequester_GetRoutingReplyId(); }
    void PresenceWeb_RequestItemBuy(uint64_t transaction, int32_t templateId, int32_t currency) override;
    void PresenceWeb_SendCrashInfo(const Text& text, int32_t type, const Text& key1,
                                   const Text& key2) override;

    // ---- the chat layer's translations and the applets' reports: the endpoints above ----
    void ChatTranslations_Request(const Text& chatName, uint64_t messageId, const Text& text) override
    {
        WebRequester_RequestTranslation(chatName, messageId, text);
    }
    RTTI_Node* ChatTranslations_GetSender() override { return this; }
    SGC_ChatTranslations::Received* ChatTranslations_GetReceived() override { return &TranslationReceived; }
    void AppletWeb_SendTutorialStep(const Text& step) override { WebRequester_SendTutorial(step); }
    void AppletWeb_SetToken(const Text& token) override { m_Token = token; }
    void AppletWeb_SendAnalytics(const Text& datum) override { WebRequester_SendAnalytics(datum); }

    // Handles one finished request (the heart-beat's step); 1 when the beat goes on.
    int WebRequester_HandleResult(const WebRequest& result);
    // The text with every key and token that the requester knows replaced by "****".
    Text WebRequester_MaskSecrets(const Text& text) const;

    EVS_Event1<Text, SGB_WebRequester, EVS_Tag::PresenceServerAddressReceived> PresenceServerAddressReceived;
    EVS_Event1<Text, SGB_WebRequester, EVS_Tag::PresenceServerAddressFailed> PresenceServerAddressFailed;
    EVS_Event2<uint32_t, const JSN_Array*, SGB_WebRequester, EVS_Tag::CacheAssetDataReceived>
        CacheAssetDataReceived;
    EVS_Event1<Text, SGB_WebRequester, EVS_Tag::CacheAssetDataFailed> CacheAssetDataFailed;
    EVS_Event3<Text, uint64_t, Text, SGB_WebRequester, EVS_Tag::TranslationReceived> TranslationReceived;
    EVS_Event3<uint64_t, Text, Text, SGB_WebRequester, EVS_Tag::DJSearchReceived> DJSearchReceived;
    EVS_Event1<Text, SGB_WebRequester, EVS_Tag::WishlistItemAdded> WishlistItemAdded;
    EVS_Event0<SGB_WebRequester, EVS_Tag::XPProgressUpdateReceived> XPProgressUpdateReceived;
    EVS_Event1<uint64_t, SGB_WebRequester, EVS_Tag::ItemBuyReceived> ItemBuyReceived;
    EVS_Event2<uint64_t, Text, SGB_WebRequester, EVS_Tag::FileTransferDataReceived> FileTransferDataReceived;
    EVS_Event2<uint64_t, Text, SGB_WebRequester, EVS_Tag::FileTransferSuccessReceived>
        FileTransferSuccessReceived;
    EVS_Event2<uint64_t, Text, SGB_WebRequester, EVS_Tag::CrashDumpUploadDataReceived>
        CrashDumpUploadDataReceived;
    EVS_Event2<uint64_t, Text, SGB_WebRequester, EVS_Tag::TextureUploadVerifyReceived>
        TextureUploadVerifyReceived;
    EVS_Event2<uint64_t, Text, SGB_WebRequester, EVS_Tag::TextureUploadDataReceived>
        TextureUploadDataReceived;
    EVS_Event2<uint64_t, Text, SGB_WebRequester, EVS_Tag::TextureUploadFinishReceived>
        TextureUploadFinishReceived;

    NET_WebRequestThread* m_RequestThread = nullptr;
    Text m_Token;
    int32_t m_LevelCurrXp = 0;
    int32_t m_LevelNextXp = 0;
    int32_t m_LevelUpXp = 0;
    int32_t m_LevelPercent = 0;

private:
    // Fills url (base address + path) and parameters (own + common + tail) and sends the request.
    void Send(WebRequest& request, const char16_t* path, const Text& own, const char16_t* tail = nullptr);
    Text Setting(const char16_t* path) const;
    bool IsAllowedDJAddress(const Text& url) const;
    void Warn(const char* method, const Text& text) const;

    Text m_LastSessionKey;
    Text m_LastClientKey;
    // The routing requests sent (the last one's id) and the id of the reply being answered.
    std::atomic<uint64_t> m_RoutingRequests{0};
    std::atomic<uint64_t> m_RoutingReplyId{0};
    // The last presence address a routing reply named: an unanswered request falls back on it
    // before the default host.
    Text m_LastPresenceAddress;
};
