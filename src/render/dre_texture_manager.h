// The book-keeping of texture memory: a budget and a running total for video and main memory.
// Every account operation takes the manager's lock, so textures may account from any thread.
#pragma once

#include "base/os_critical_section.h"
#include "runtime/rtti_node.h"

#include <cstdint>

class OS_CommandLine;

class DRE_TextureManager : public RTTI_Node
{
    RTTI_DECLARE_CLASS(DRE_TextureManager)

public:
    enum ACCOUNT : int32_t
    {
        VIDEO_BUDGET = 0,
        VIDEO_BYTES = 1,
        MAIN_BUDGET = 2,
        MAIN_BYTES = 3,
    };

    // Budgets in MiB. With "-donottell" on the process command line, "-maxtexmainmem" and
    // "-maxtexvideomem" replace them by byte counts.
    DRE_TextureManager(uint32_t mainMiB, uint32_t videoMiB);
    // The same with the switches read from the given command line (may be null) and flag.
    DRE_TextureManager(uint32_t mainMiB, uint32_t videoMiB, const OS_CommandLine* commandLine, int doNotTell);
    ~DRE_TextureManager() override;

    // The account index is not checked: 0 to 3 only.
    void TextureManager_AddBytes(int32_t account, uint64_t bytes);
    // No floor: the users subtract what they added.
    void TextureManager_SubtractBytes(int32_t account, uint64_t bytes);
    uint64_t TextureManager_GetBytes(int32_t account);

private:
    void ReadSwitch(const OS_CommandLine& commandLine, const char16_t* name, int32_t account);

    uint64_t m_Accounts[4] = {};
    OS_CriticalSection m_Lock;
};
