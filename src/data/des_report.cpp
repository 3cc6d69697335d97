/*
 * Gives the DES code its consistency-check flag, its fatal stop and its error lines, which are
 * logged under the class record named "DES_File".
 */
#include "data/des_report.h"

#include "base/mos_terminate.h"
#include "data/des_file.h"
#include "data/des_text.h"
#include "runtime/rtti_class.h"
#include "runtime/rtti_node.h"

bool DES_ChecksEnabled()
{
    return MOS_CheckFlag.load() != 0;
}

void DES_Terminate(std::u16string_view where, std::u16string_view message)
{
    // Cleared first, so that DES_ChecksEnabled answers false while the stop runs.
    MOS_CheckFlag = 0;
    MOS_Terminate_StringConcat(DES_Temp(where), DES_Temp(message) + u"");
}

void DES_LogError(const char* method, std::u16string_view text)
{
    DES_File::GetLogClass()->Class_Error(method, DES_Temp(text));
}

RTTI_Class* DES_File::GetLogClass()
{
    return RTTI_GetStaticClass<DES_File>("DES_File", &RTTI_Node::GetStaticClass);
}
