#include "files/cpr_rar.h"

#include "platform/os_windows.h"
#include "port/kernel/kernel_archive.h"

RTTI_DEFINE_CLASS(CPR_RAR, "CPR_RAR", RTTI_Node)

namespace
{
int MapOpen(int result)
{
    switch (result)
    {
    case port::kernel::kArchiveNoMemory:
        return CPR_RAR::RR_NO_MEMORY;
    case port::kernel::kArchiveBadData:
        return CPR_RAR::RR_BAD_DATA_OPEN;
    case port::kernel::kArchiveBadArchive:
        return CPR_RAR::RR_BAD_ARCHIVE;
    case port::kernel::kArchiveUnknownFormat:
        return CPR_RAR::RR_UNKNOWN_FORMAT;
    case port::kernel::kArchiveOpenError:
        return CPR_RAR::RR_OPEN;
    default:
        return CPR_RAR::RR_OTHER;
    }
}

int MapEntry(int result)
{
    switch (result)
    {
    case port::kernel::kArchiveSuccess:
        return CPR_RAR::RR_OK;
    case port::kernel::kArchiveBadData:
        return CPR_RAR::RR_BAD_DATA_EXTRACT;
    case port::kernel::kArchiveBadArchive:
        return CPR_RAR::RR_BAD_ARCHIVE;
    case port::kernel::kArchiveUnknownFormat:
        return CPR_RAR::RR_UNKNOWN_FORMAT;
    case port::kernel::kArchiveOpenError:
        return CPR_RAR::RR_OPEN;
    case port::kernel::kArchiveCreateError:
        return CPR_RAR::RR_CREATE;
    case port::kernel::kArchiveCloseError:
        return CPR_RAR::RR_CLOSE;
    case port::kernel::kArchiveReadError:
        return CPR_RAR::RR_READ;
    case port::kernel::kArchiveWriteError:
        return CPR_RAR::RR_WRITE;
    default:
        return CPR_RAR::RR_OTHER;
    }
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
        return MapOpen(openResult);
    }
    const std::u16string folder = OS_FullName(destination);
    port::kernel::ArchiveEntry entry;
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
    if (header == port::kernel::kArchiveBadData) return RR_BAD_DATA_HEADER;
    return MapEntry(extracted);
}
