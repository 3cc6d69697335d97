// Shared set-up of the layout fuzz targets: the UI device, and the scratch folder made the current
// folder with the given files below it (relative names) written once.
#pragma once

#include "base/mos_terminate.h"
#include "fuzz_common.h"
#include "ui/usi_device.h"
#include "ui/usi_file.h"
#include "ui/usi_node.h"

#include <utility>
#include <vector>

inline USI_Device* FuzzUsiSetUp(const std::vector<std::pair<std::string, std::string>>& files)
{
    FuzzInit();
    MOS_CheckFlag = 0;
    static USI_Device* device = [&]
    {
        FuzzScratch& scratch = FuzzScratch::Get();
        std::filesystem::current_path(scratch.Folder());
        for (const auto& [name, text] : files)
        {
            std::filesystem::create_directories((scratch.Folder() / name).parent_path());
            scratch.Write(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        }
        return new USI_Device();
    }();
    return device;
}

// Forgets the masters the input made and deletes their trees.
inline void FuzzUsiForget(USI_Device* device)
{
    USI_File::DeleteLoadedFiles();
    device->GarbageCollect();
}

inline const char* FuzzUsiTexts()
{
    return "[TextResource]\n{\nID000_text = \"zero\"\nID001_text = \"one\"\n}\n";
}
