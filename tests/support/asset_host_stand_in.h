// The tests' stand-in of the application's answers to the asset layer: each answer comes from its
// entry, an empty entry answers as no owner does (English, no chat data, no video mode, the
// platform object's power class). It is installed while it lives.
#pragma once

#include "asset/sga_asset_services.h"
#include "support/role_stand_in.h"

#include <functional>

class TST_AssetHost final : public TST_RoleStandIn<SGA_AssetHost>
{
public:
    std::function<int32_t()> languageIndex;
    std::function<Text(const Text& key, const Text& text)> makeChatData;
    std::function<bool()> videoMode;
    std::function<int()> machinePowerClass;

    int32_t AssetHost_GetLanguageIndex() override { return languageIndex ? languageIndex() : 0; }
    Text AssetHost_MakeChatData(const Text& key, const Text& text) override
    {
        return makeChatData ? makeChatData(key, text) : Text();
    }
    bool AssetHost_IsVideoMode() override { return videoMode && videoMode(); }
    bool AssetHost_GetMachinePowerClass(int& power) override
    {
        if (!machinePowerClass) return false;
        power = machinePowerClass();
        return true;
    }
};
