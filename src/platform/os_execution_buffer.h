// The main-thread command buffer: other threads post commands that the main thread runs, in
// posting order, at the start of each application phase.
#pragma once

#include "base/con_stack_fifod.h"
#include "base/os_critical_section.h"

class OS_ExecutionBuffer
{
public:
    class Command
    {
    public:
        virtual ~Command() = default;
        virtual void Command_Execute() {}
    };

    OS_ExecutionBuffer() = default;
    // Clears the pending commands.
    virtual ~OS_ExecutionBuffer();
    OS_ExecutionBuffer(const OS_ExecutionBuffer&) = delete;
    OS_ExecutionBuffer& operator=(const OS_ExecutionBuffer&) = delete;

    // The process-wide buffer.
    static OS_ExecutionBuffer& GetInstance();

    // Appends a command (made with new); any thread; the buffer owns it from now on. Null is ignored.
    void ExecutionBuffer_Post(Command* command);
    // Runs and deletes every pending command, those posted by the commands included (main thread).
    void ExecutionBuffer_ExecuteAll();
    // Deletes every pending command without running it.
    void ExecutionBuffer_Clear();

    uint32_t ExecutionBuffer_GetCount();
    uint32_t ExecutionBuffer_GetCapacity();

private:
    OS_CriticalSection m_Lock;
    CON_Stack_FIFOD<Command*> m_Queue;
};
