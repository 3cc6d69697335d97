// The tests' stand-in of the web requester's endpoints that the asset layer uses: each request goes
// to its entry (an empty entry drops it), each reply event is the one given or none. It is installed
// while it lives.
#pragma once

#include "asset/sga_asset_services.h"
#include "support/role_stand_in.h"

#include <functional>

class TST_WebRequests final : public TST_RoleStandIn<SGA_WebRequests>
{
public:
    RTTI_Node* sender = nullptr;
    ReplyEvent* replies[REPLY_TEXTURE_UPLOAD_FINISH + 1] = {};
    std::function<void(int32_t version)> requestConfigCache;
    std::function<void(uint64_t, const Text&, int32_t, const Text&)> requestTransferSignature;
    std::function<void(uint64_t, const Text&, int32_t)> requestTextureSignature;
    std::function<void(uint64_t, int32_t, const Text&, const Text&)> sendTextureSuccess;

    RTTI_Node* WebRequests_GetSender() override { return sender; }
    ReplyEvent* WebRequests_GetReply(Reply which) override { return replies[which]; }
    void WebRequests_RequestConfigCache(int32_t version) override
    {
        if (requestConfigCache) requestConfigCache(version);
    }
    void WebRequests_RequestTransferSignature(uint64_t number, const Text& name, int32_t size,
                                              const Text& hash) override
    {
        if (requestTransferSignature) requestTransferSignature(number, name, size, hash);
    }
    void WebRequests_RequestTextureSignature(uint64_t number, const Text& name, int32_t size) override
    {
        if (requestTextureSignature) requestTextureSignature(number, name, size);
    }
    void WebRequests_SendTextureSuccess(uint64_t number, int32_t transaction, const Text& policy,
                                        const Text& meta) override
    {
        if (sendTextureSuccess) sendTextureSuccess(number, transaction, policy, meta);
    }
};
