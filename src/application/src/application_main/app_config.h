// The user's configuration file and the login-token file in the roaming data folder: choosing the
// configuration to load, deleting the files, and saving both through one temporary file that is
// checked and then renamed over the target. Main thread.
#pragma once

#include "base/mos_file_name.h"
#include "base/mos_string.h"
#include "runtime/rtti_node.h"

#include <cstdint>

class APP_SceneGraph;

class APP_Config : public RTTI_Node
{
    RTTI_DECLARE_CLASS(APP_Config)

public:
    APP_Config();
    ~APP_Config() override;

    // Plain names: [0] "dab-config.des", [1] "dab-config(2).des".
    static const MOS_FileName* Config_GetFileNames();
    static const MOS_FileName& Config_GetTokenFileNameStatic();

    // Full name of candidate 0 or 1; the empty name for any other index.
    MOS_FileName Config_GetFileName(int32_t index) const;
    void Config_DeleteFiles();
    // load 0: the save target (candidate 1); else the first valid candidate (1, then 0), or the
    // plain "dab-config.des" that the packed default answers.
    MOS_FileName Config_GetFileNameToUse(int32_t load) const;
    // Saves the node "config"; 1 saved, 0 failed (logged) with the former file kept. Null: 0.
    int32_t Config_Save(APP_SceneGraph* sceneGraph);

    MOS_FileName Config_GetTokenFileName() const;
    // The stored token; empty when there is none (a file without the section "data" is warned of).
    MOS_StringT<24, 1> Config_LoadToken();
    // Stores the token in a file readable by the user only; 1 saved, 0 failed (the former file kept).
    int32_t Config_SaveToken(const MOS_StringTemp& token);

    // True when the file is a configuration: exists, not empty, parses, and its first record "n0"
    // is the "dab_node" "config".
    static bool Config_IsValidFile(const MOS_FileName& file);
    // The first free temporary name "<target>(n).tmp" (a left-over one deleted when it can be).
    static MOS_FileName Config_GetTemporaryName(const MOS_FileName& target);
};
