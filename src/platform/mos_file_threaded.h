// Threaded file jobs: an executor whose jobs are single file operations run on a worker thread
// and announced on the main thread through one event per operation.
#pragma once

#include "base/con_array.h"
#include "base/mos_file_name.h"
#include "platform/mos_executor.h"
#include "runtime/rtti_instance_count.h"

#include <cstdint>

namespace MOS_FileThreadedTag
{
struct FileWriteContent;
struct FileReadContent;
struct FileIsExisting;
struct FileDetermineSize;
struct FileRename;
struct FileCopy;
struct FileDelete;
struct FileSetAttribute;
} // namespace MOS_FileThreadedTag

class MOS_FileThreaded : public MOS_Executor, private RTTI_InstanceCount<MOS_FileThreaded>
{
    RTTI_DECLARE_CLASS(MOS_FileThreaded)

public:
    using ByteArray = CON_Array1D<unsigned char, 1>;
    using Identifier = MOS_Executable::Identifier;

    enum OPERATION : int32_t
    {
        OP_WRITE = 0,
        OP_READ = 1,
        OP_EXISTS = 2,
        OP_SIZE = 3,
        OP_RENAME = 4,
        OP_COPY = 5,
        OP_DELETE = 6,
        OP_SET_ATTRIBUTE = 7,
    };

    class FileExecutable : public MOS_Executable
    {
        RTTI_DECLARE_CLASS(FileExecutable)

    public:
        enum : uint32_t
        {
            OPTION_RENAME_FLAG = 1,
            OPTION_COPY_FLAG = 2,
            OPTION_FORCE_DELETE = 4,
        };

        FileExecutable();
        ~FileExecutable() override;

        // One file operation on a worker thread; always succeeds, the outcome is in the result bit.
        int32_t Executable_Execute() override;

        uint32_t m_Options = 0;
        uint32_t m_Results = 0;
        int32_t m_Operation = OP_WRITE;
        int32_t m_Tag = 0;
        MOS_FileName m_FileName;
        MOS_FileName m_SecondFileName;
        int32_t m_AttributeValue = 2;
        int32_t m_SearchFlags = 6;
        int32_t m_Start = 0;
        int32_t m_Count = 0;
        ByteArray m_Data;
        ByteArray* m_OwnedData = nullptr;
    };

    // Copies a file by name (worker thread); true on success.
    using CopyFunction = bool (*)(const MOS_FileName& source, const MOS_FileName& destination);

    MOS_FileThreaded(const MOS_StringT<24, 1>& name, int32_t maximumThreads, float idleTimeout);
    ~MOS_FileThreaded() override;

    // The process-wide executor "FileThreaded" (one worker thread, idle time-out 86,400 s, in the
    // frame step's updates), built on first use. Main thread.
    static MOS_FileThreaded& GetInstance();
    // The copy of the copy jobs; the files layer sets one that also finds items of the open depots.
    // Null restores the plain file-system copy. Set while no copy job runs.
    static void FileThreaded_SetCopyFunction(CopyFunction function);

    // Requests (main thread); each returns the identifier that its event will carry.
    Identifier FileThreaded_WriteArray(const MOS_FileName& name, const ByteArray& data, int32_t tag,
                                       int32_t start, int32_t count);
    // The job takes over the heap array (made with new) and deletes it with itself.
    Identifier FileThreaded_WriteOwnedArray(const MOS_FileName& name, ByteArray* data, int32_t tag,
                                            int32_t start, int32_t count);
    Identifier FileThreaded_Copy(const MOS_FileName& source, const MOS_FileName& destination,
                                 int32_t copyFlag, int32_t tag);

    void Executor_OnExecutableEnded(MOS_Executable::EXECUTABLE_RESULT result, MOS_Executable* job) override;

    static const ByteArray& GetEmptyArray();

    EVS_Event3<Identifier, const MOS_FileName*, int32_t, MOS_FileThreaded,
               MOS_FileThreadedTag::FileWriteContent>
        FileWriteContent;
    EVS_Event4<Identifier, const MOS_FileName*, int32_t, const ByteArray*, MOS_FileThreaded,
               MOS_FileThreadedTag::FileReadContent>
        FileReadContent;
    EVS_Event3<Identifier, const MOS_FileName*, int32_t, MOS_FileThreaded,
               MOS_FileThreadedTag::FileIsExisting>
        FileIsExisting;
    EVS_Event4<Identifier, const MOS_FileName*, int32_t, uint32_t, MOS_FileThreaded,
               MOS_FileThreadedTag::FileDetermineSize>
        FileDetermineSize;
    EVS_Event4<Identifier, const MOS_FileName*, const MOS_FileName*, int32_t, MOS_FileThreaded,
               MOS_FileThreadedTag::FileRename>
        FileRename;
    EVS_Event4<Identifier, const MOS_FileName*, const MOS_FileName*, int32_t, MOS_FileThreaded,
               MOS_FileThreadedTag::FileCopy>
        FileCopy;
    EVS_Event3<Identifier, const MOS_FileName*, int32_t, MOS_FileThreaded, MOS_FileThreadedTag::FileDelete>
        FileDelete;
    EVS_Event3<Identifier, const MOS_FileName*, int32_t, MOS_FileThreaded,
               MOS_FileThreadedTag::FileSetAttribute>
        FileSetAttribute;

private:
    Identifier Queue(FileExecutable* job);
    // A new job of the operation on the file's range, for the caller to complete and queue.
    static FileExecutable* NewJob(int32_t operation, const MOS_FileName& name, int32_t tag, int32_t start,
                                  int32_t count);
};
