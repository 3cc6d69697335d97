// The file operations call the kernel port's file functions directly until the file objects
// (MOS_File, MOS_FileBase) exist.
#include "platform/mos_file_threaded.h"

#include "base/mos_static.h"
#include "platform/os_windows.h"
#include "port/kernel/kernel_files.h"

#include <atomic>
#include <cfloat>
#include <new>

// Carries out single file operations away from the calling thread. A request method fills a
// FileExecutable and queues it; a worker runs Executable_Execute, which stores the outcome in the
// bit of m_Results numbered by the operation; Executor_OnExecutableEnded then turns that bit into
// the event of the operation. The job carries the data both ways: bytes to write go in with it,
// and bytes read or a file size come back in its fields. The copy function is process-wide state.
RTTI_DEFINE_CLASS(MOS_FileThreaded, "MOS_FileThreaded", MOS_Executor)

RTTI_DEFINE_CLASS(MOS_FileThreaded::FileExecutable, "MOS_FileThreaded::FileExecutable", MOS_Executable)

namespace
{
constexpr uint32_t kInvalid = 0xFFFFFFFFu;

std::atomic<MOS_FileThreaded::CopyFunction> g_FileThreadedCopy{nullptr};

// The part [start, start + count) of the array; false when it lies outside.
bool Part(const MOS_FileThreaded::ByteArray& data, int32_t start, int32_t count, const unsigned char*& bytes,
          std::size_t& size)
{
    // The sum is taken in 64 bits, so a start near the int32 limit cannot wrap past the test. With
    // 10 items, start 8 and count 2 pass and count 3 fails; a negative count fails too, unlike in
    // ReadContent.
    if (start < 0 || count < 0 || int64_t(start) + count > data.Array_GetCount()) return false;
    bytes = data.Array_GetItems() ? data.Array_GetItems() + start : nullptr;
    size = std::size_t(count);
    return true;
}

int WriteArray(const MOS_FileName& name, const MOS_FileThreaded::ByteArray& data, int32_t start,
               int32_t count)
{
    const unsigned char* bytes = nullptr;
    std::size_t size = 0;
    if (!Part(data, start, count, bytes, size)) return 0;
    static const unsigned char nothing = 0;
    return port::kernel::WriteWholeFile(OS_FullName(name), bytes ? bytes : &nothing, size) ? 1 : 0;
}

// Reads count bytes from start (a negative count: up to the end) into data.
int ReadContent(const MOS_FileName& name, MOS_FileThreaded::ByteArray& data, int32_t start, int32_t count)
{
    const auto content = port::kernel::ReadWholeFile(OS_FullName(name));
    if (!content || start < 0 || std::size_t(start) > content->size()) return 0;
    std::size_t size = content->size() - std::size_t(start);
    if (count >= 0)
    {
        // A range that runs past the end fails instead of being shortened, and data stays as it
        // was: of 100 bytes, start 90 with count 20 gives 0, while count 10 or -1 reads the last
        // 10.
        if (std::size_t(count) > size) return 0;
        size = std::size_t(count);
    }
    if (size > std::size_t(INT32_MAX)) return 0;
    data.Resize(int32_t(size), 0);
    for (std::size_t i = 0; i < size; ++i) data[int32_t(i)] = (*content)[std::size_t(start) + i];
    return 1;
}
} // namespace

MOS_FileThreaded::FileExecutable::FileExecutable()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

MOS_FileThreaded::FileExecutable::~FileExecutable()
{
    delete m_OwnedData;
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t MOS_FileThreaded::FileExecutable::Executable_Execute()
{
    const std::u16string name = OS_FullName(m_FileName);
    int ok = 0;
    switch (m_Operation)
    {
    case OP_WRITE:
        ok = WriteArray(m_FileName, m_OwnedData ? *m_OwnedData : m_Data, m_Start, m_Count);
        break;
    case OP_READ:
        ok = ReadContent(m_FileName, m_Data, m_Start, m_Count);
        break;
    case OP_EXISTS:
        ok = port::kernel::Exists(name) ? 1 : 0;
        break;
    case OP_SIZE:
    {
        const auto size = port::kernel::GetFileSize(name);
        // A failed query and a size of 4,294,967,295 bytes or more both end as kInvalid, which
        // counts as failure. m_Count keeps the bits of the unsigned value: 3,000,000,000 is stored
        // as -1,294,967,296, and the cast in Executor_OnExecutableEnded restores it.
        const uint32_t value = (size && *size < kInvalid) ? uint32_t(*size) : kInvalid;
        m_Count = int32_t(value);
        ok = value != kInvalid;
        break;
    }
    case OP_RENAME:
        ok = port::kernel::RenameFile(name, OS_FullName(m_SecondFileName)) ? 1 : 0;
        break;
    case OP_COPY:
        // Loaded once into a local, so the null test and the call see the same pointer even if
        // another thread stores a new one in between.
        if (const MOS_FileThreaded::CopyFunction copy = g_FileThreadedCopy.load())
            ok = copy(m_FileName, m_SecondFileName) ? 1 : 0;
        else
            ok = port::kernel::CopyFile(name, OS_FullName(m_SecondFileName)) ? 1 : 0;
        break;
    case OP_DELETE:
        ok = port::kernel::DeleteFile(name, (m_Options & OPTION_FORCE_DELETE) != 0) ? 1 : 0;
        break;
    case OP_SET_ATTRIBUTE:
        // Of the attribute bits only read-only (1) has a meaning here.
        ok = port::kernel::SetReadOnly(name, (m_AttributeValue & 1) != 0) ? 1 : 0;
        break;
    default:
        return EX_SUCCEEDED;
    }
    // OP_SIZE, number 3, sets or clears the value 8. The return value says only that the job ran,
    // so a failed file operation has to be read from this bit.
    if (ok)
        m_Results |= 1u << m_Operation;
    else
        m_Results &= ~(1u << m_Operation);
    return EX_SUCCEEDED;
}

MOS_FileThreaded::MOS_FileThreaded(const MOS_StringT<24, 1>& name, int32_t maximumThreads, float idleTimeout)
    : MOS_Executor(name, FLAG_OWNS_JOBS, maximumThreads, idleTimeout, 60, FLT_MAX)
{
}

MOS_FileThreaded::~MOS_FileThreaded()
{
    // The threads must stop here, while the events and the override of Executor_OnExecutableEnded
    // still exist; the members of this class are destroyed right after this body, before the base
    // destructor runs.
    Executor_StopThreads();
}

MOS_FileThreaded& MOS_FileThreaded::GetInstance()
{
    static MOS_Static::Node<MOS_FileThreaded, 1> node;
    if (MOS_FileThreaded* instance = node.Node_PeekInstance()) return *instance;
    return *node.Node_GetInstance([](MOS_FileThreaded* instance)
                                  { new (instance) MOS_FileThreaded(MOS_StringT<24, 1>("FileThreaded"), 1, 86400.0f); });
}

void MOS_FileThreaded::FileThreaded_SetCopyFunction(CopyFunction function)
{
    g_FileThreadedCopy.store(function);
}

const MOS_FileThreaded::ByteArray& MOS_FileThreaded::GetEmptyArray()
{
    static MOS_Static::Node<ByteArray, 1> node;
    return *node.Node_GetInstance();
}

MOS_Executable::Identifier MOS_FileThreaded::Queue(FileExecutable* job)
{
    // The job must be complete by now, because a worker may read its fields from this call on.
    return Executor_ExecutableRun(job, 0, 1, 1, 0.0f);
}

MOS_FileThreaded::FileExecutable* MOS_FileThreaded::NewJob(int32_t operation, const MOS_FileName& name,
                                                           int32_t tag, int32_t start, int32_t count)
{
    auto* job = new FileExecutable;
    job->m_Operation = operation;
    job->m_Tag = tag;
    job->m_FileName = name;
    job->m_Start = start;
    job->m_Count = count;
    return job;
}

MOS_Executable::Identifier MOS_FileThreaded::FileThreaded_WriteArray(const MOS_FileName& name,
                                                                     const ByteArray& data, int32_t tag,
                                                                     int32_t start, int32_t count)
{
    FileExecutable* job = NewJob(OP_WRITE, name, tag, start, count);
    // Copies the whole array, so the caller may change or free its own at once. The range is
    // checked later on the worker; a bad one shows up as result 0 in FileWriteContent.
    job->m_Data.Resize(data.Array_GetCount(), 0);
    for (int32_t i = 0; i < data.Array_GetCount(); ++i) job->m_Data[i] = data[i];
    return Queue(job);
}

MOS_Executable::Identifier MOS_FileThreaded::FileThreaded_WriteOwnedArray(const MOS_FileName& name,
                                                                          ByteArray* data, int32_t tag,
                                                                          int32_t start, int32_t count)
{
    FileExecutable* job = NewJob(OP_WRITE, name, tag, start, count);
    // No bytes are copied, so the caller must leave the array alone from here on. With a null
    // pointer the job falls back to its empty m_Data, where only start 0 with count 0 passes the
    // range test.
    job->m_OwnedData = data;
    return Queue(job);
}

MOS_Executable::Identifier MOS_FileThreaded::FileThreaded_Copy(const MOS_FileName& source,
                                                               const MOS_FileName& destination,
                                                               int32_t copyFlag, int32_t tag)
{
    FileExecutable* job = NewJob(OP_COPY, source, tag, 0, int32_t(kInvalid));
    job->m_Options = copyFlag ? uint32_t(FileExecutable::OPTION_COPY_FLAG) : 0u;
    job->m_SecondFileName = destination;
    return Queue(job);
}

void MOS_FileThreaded::Executor_OnExecutableEnded(MOS_Executable::EXECUTABLE_RESULT /*result*/,
                                                  MOS_Executable* job)
{
    if (!RTTI_IsKindOf(job, FileExecutable::GetStaticClass())) return;
    auto* file = static_cast<FileExecutable*>(job);
    const Identifier id = file->Executable_GetIdentifier();
    // The range test comes before the shift, which is undefined for a negative or too large shift
    // count. Operation 5 with m_Results 0x20 gives 1.
    const int32_t bit =
        (file->m_Operation >= 0 && file->m_Operation < 8 && (file->m_Results >> file->m_Operation) & 1) ? 1
                                                                                                        : 0;
    // The events receive pointers into the job, not copies, so a handler that needs a name or the
    // bytes read after it returns has to copy them.
    const MOS_FileName* first = &file->m_FileName;
    const MOS_FileName* second = &file->m_SecondFileName;
    switch (file->m_Operation)
    {
    case OP_WRITE:
        FileWriteContent.Event_Fire(id, first, bit);
        break;
    case OP_READ:
    {
        const ByteArray* data = &file->m_Data;
        FileReadContent.Event_Fire(id, first, bit, data);
        break;
    }
    case OP_EXISTS:
        FileIsExisting.Event_Fire(id, first, bit);
        break;
    case OP_SIZE:
        FileDetermineSize.Event_Fire(id, first, bit, uint32_t(file->m_Count));
        break;
    case OP_RENAME:
        FileRename.Event_Fire(id, first, second, bit);
        break;
    case OP_COPY:
        FileCopy.Event_Fire(id, first, second, bit);
        break;
    case OP_DELETE:
        FileDelete.Event_Fire(id, first, bit);
        break;
    case OP_SET_ATTRIBUTE:
        FileSetAttribute.Event_Fire(id, first, bit);
        break;
    default:
        break;
    }
}
