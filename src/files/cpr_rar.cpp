/*
 * Unpacks an archive into a folder in one pass: it opens the archive, then reads a header and
 * extracts that entry until the headers end or an extraction fails. The archive layer reports its
 * own result numbers, and a table turns them into the RR_ codes that callers see. One number can
 * mean different codes depending on the step it came from, so each step picks its own column of
 * the table.
 */
#include "files/cpr_rar.h"

#include "platform/os_windows.h"
#include "port/kernel/kernel_archive.h"

RTTI_DEFINE_CLASS(CPR_RAR, "CPR_RAR", RTTI_Node)

namespace
{
namespace ar = port::kernel;

// The archive layer's results as this class's codes, when opening and when reading entries.
struct ResultCodes
{
    int result;
    int open;
    int entry;
};
constexpr ResultCodes kResultCodes[] = {
    {ar::kArchiveSuccess, CPR_RAR::RR_OTHER, CPR_RAR::RR_OK},
    {ar::kArchiveNoMemory, CPR_RAR::RR_NO_MEMORY, CPR_RAR::RR_OTHER},
    {ar::kArchiveBadData, CPR_RAR::RR_BAD_DATA_OPEN, CPR_RAR::RR_BAD_DATA_EXTRACT},
    {ar::kArchiveBadArchive, CPR_RAR::RR_BAD_ARCHIVE, CPR_RAR::RR_BAD_ARCHIVE},
    {ar::kArchiveUnknownFormat, CPR_RAR::RR_UNKNOWN_FORMAT, CPR_RAR::RR_UNKNOWN_FORMAT},
    {ar::kArchiveOpenError, CPR_RAR::RR_OPEN, CPR_RAR::RR_OPEN},
    {ar::kArchiveCreateError, CPR_RAR::RR_OTHER, CPR_RAR::RR_CREATE},
    {ar::kArchiveCloseError, CPR_RAR::RR_OTHER, CPR_RAR::RR_CLOSE},
    {ar::kArchiveReadError, CPR_RAR::RR_OTHER, CPR_RAR::RR_READ},
    {ar::kArchiveWriteError, CPR_RAR::RR_OTHER, CPR_RAR::RR_WRITE},
};

// The column is a pointer to member, so one search serves both steps: kArchiveBadData becomes
// RR_BAD_DATA_OPEN (4) through open and RR_BAD_DATA_EXTRACT (5) through entry. A result that the
// table lacks becomes RR_OTHER.
int MapResult(int result, int ResultCodes::*column)
{
    for (const ResultCodes& codes : kResultCodes)
        if (codes.result == result) return codes.*column;
    return CPR_RAR::RR_OTHER;
}

void Log(int32_t level, const std::u16string& text)
{
    CPR_RAR::GetStaticClass()->Class_LogIfEnabled(level, "CPR_RAR::ExtractArchive", OS_ToTemp(text));
}
} // namespace

int CPR_RAR::ExtractArchive(const MOS_FileName& archive, const MOS_FileName& destination,
                            CON_Array1D<MOS_FileName>* names)
{
    const std::u16string archiveName = OS_FullName(archive);
    int openResult = 0;
    std::unique_ptr<port::kernel::Archive> handle = port::kernel::Archive::Open(archiveName, openResult);
    if (!handle)
    {
        Log(RTTI_Class::LOG_WARN, u"error opening archive: " + archiveName);
        return MapResult(openResult, &ResultCodes::open);
    }
    const std::u16string folder = OS_FullName(destination);
    port::kernel::ArchiveEntry entry;
    // Starts as success, so an archive without entries ends with RR_OK.
    int extracted = port::kernel::kArchiveSuccess;
    int header = handle->ReadHeader(entry);
    while (header == port::kernel::kArchiveSuccess)
    {
        // A refused entry never reaches the list: a clean-up by the list must not leave the folder.
        const bool safe = port::kernel::IsSafeEntryName(entry.name);
        if (!safe)
            Log(RTTI_Class::LOG_ERROR,
                u"entry leaves the destination: " + entry.name + u" in " + archiveName);
        else if (names)
        {
            MOS_FileName name;
            name.FileName_Set(OS_ToTemp(entry.name));
            names->Array_Append(name);
        }
        extracted = handle->Extract(folder);
        if (extracted != port::kernel::kArchiveSuccess) break;
        header = handle->ReadHeader(entry);
    }
    handle.reset();
    // Tested first because extracted still holds the success of the entry before. After a failed
    // extraction header is still kArchiveSuccess, so that case goes on to the table.
    if (header == port::kernel::kArchiveBadData) return RR_BAD_DATA_HEADER;
    return MapResult(extracted, &ResultCodes::entry);
}
