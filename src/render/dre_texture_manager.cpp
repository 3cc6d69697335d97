/*
 * Keeps two memory budgets and two running totals as byte counts in one array indexed by account.
 * The constructor fills the budgets from its MiB arguments and may then replace them from
 * command-line switches; the totals start at zero. Afterwards callers add, subtract and read under
 * one lock. A total is not compared with its budget here, so an addition beyond the budget goes
 * through.
 */
#include "render/dre_texture_manager.h"

#include "platform/os_command_line.h"
#include "platform/os_windows.h"

#include <string>

RTTI_DEFINE_CLASS(DRE_TextureManager, "DRE_TextureManager", RTTI_Node)

DRE_TextureManager::DRE_TextureManager(uint32_t mainMiB, uint32_t videoMiB)
    : DRE_TextureManager(mainMiB, videoMiB,
                         OS_GetInstance() ? &OS_GetInstance()->OS_GetCommandLine() : nullptr,
                         OS_GetDoNotTellFlag())
{
}

DRE_TextureManager::DRE_TextureManager(uint32_t mainMiB, uint32_t videoMiB, const OS_CommandLine* commandLine,
                                       int doNotTell)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    // Widened before the shift, because 4096 MiB shifted in 32 bits would give 0 instead of
    // 4294967296.
    m_Accounts[MAIN_BUDGET] = uint64_t(mainMiB) << 20;
    m_Accounts[VIDEO_BUDGET] = uint64_t(videoMiB) << 20;
    // The command line is null when there is no OS instance; the budgets from the arguments then
    // stand.
    if (doNotTell && commandLine)
    {
        ReadSwitch(*commandLine, u"-maxtexmainmem", MAIN_BUDGET);
        ReadSwitch(*commandLine, u"-maxtexvideomem", VIDEO_BUDGET);
    }
    RTTI_Class* cls = GetClass();
    if (cls->Class_IsLogEnabled(RTTI_Class::LOG_DEBUG, cls))
    {
        const char* method = "DRE_TextureManager::DRE_TextureManager";
        // Shifted back to whole MiB, so a budget below 1048576 bytes is logged as 0.
        std::string main = " main memory budget: " + std::to_string(m_Accounts[MAIN_BUDGET] >> 20);
        std::string video = "video memory budget: " + std::to_string(m_Accounts[VIDEO_BUDGET] >> 20);
        cls->Class_Log(RTTI_Class::LOG_DEBUG, method, MOS_StringT<24, 1>(main.c_str()));
        cls->Class_Log(RTTI_Class::LOG_DEBUG, method, MOS_StringT<24, 1>(video.c_str()));
    }
}

DRE_TextureManager::~DRE_TextureManager()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void DRE_TextureManager::ReadSwitch(const OS_CommandLine& commandLine, const char16_t* name, int32_t account)
{
    MOS_StringT<24, 1> value;
    if (!commandLine.CommandLine_GetString(name, value)) return;
    uint64_t number = 0;
    int32_t negative = 0;
    if (!value.StringT_ParseInteger(0, -1, number, negative)) return; // no number: the budget stays
    // "-0" passes and sets a budget of 0; any other negative number leaves the budget unchanged.
    if (negative && number != 0)
    {
        RTTI_Class* cls = GetClass();
        if (cls->Class_IsLogEnabled(RTTI_Class::LOG_WARN, cls))
        {
            MOS_StringT<24, 1> text(name);
            text += ": a negative budget is refused: -";
            text += std::to_string(number).c_str();
            cls->Class_Log(RTTI_Class::LOG_WARN, "DRE_TextureManager::DRE_TextureManager", text);
        }
        return;
    }
    // Stored without a shift, since the switch counts bytes: 1048576 means 1 MiB.
    m_Accounts[account] = number;
}

void DRE_TextureManager::TextureManager_AddBytes(int32_t account, uint64_t bytes)
{
    if (bytes == 0) return;
    OS_CriticalSectionGuard<OS_CriticalSection> guard(m_Lock);
    m_Accounts[account] += bytes;
}

void DRE_TextureManager::TextureManager_SubtractBytes(int32_t account, uint64_t bytes)
{
    if (bytes == 0) return;
    OS_CriticalSectionGuard<OS_CriticalSection> guard(m_Lock);
    // The count is unsigned, so subtracting more than was added would wrap to a huge value.
    m_Accounts[account] -= bytes;
}

uint64_t DRE_TextureManager::TextureManager_GetBytes(int32_t account)
{
    // Locked for reading too, so a 64-bit count is not seen half written. Two calls are two
    // separate moments.
    OS_CriticalSectionGuard<OS_CriticalSection> guard(m_Lock);
    return m_Accounts[account];
}
