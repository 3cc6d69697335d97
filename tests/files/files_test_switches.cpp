// Warnings and errors of the file classes are logged in every test of this program.
#include "support/log_capture.h"

namespace
{
struct FileLogSwitches
{
    FileLogSwitches()
    {
        for (const char* name :
             {"-MOS_FileBase", "-MOS_File", "-MOS_PackFile", "-MOS_FileCrypt", "-MOS_FileCRC",
              "-MOS_ReadStream", "-MOS_ReadFile", "-MOS_AssetDepot", "-CPR_RAR"})
            table.m_Values[name] = "w,e";
    }
    SwitchTable table;
};
FileLogSwitches switches;
} // namespace
