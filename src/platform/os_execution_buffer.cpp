#include "platform/os_execution_buffer.h"

OS_ExecutionBuffer::~OS_ExecutionBuffer()
{
    ExecutionBuffer_Clear();
}

OS_ExecutionBuffer& OS_ExecutionBuffer::GetInstance()
{
    // The allocator frees the queue's ring at exit, so it is built first and outlives the buffer.
    MEM_Allocator::GetInstance();
    static OS_ExecutionBuffer buffer;
    return buffer;
}

void OS_ExecutionBuffer::ExecutionBuffer_Post(Command* command)
{
    if (!command) return;
    OS_CriticalSectionGuard guard(m_Lock);
    m_Queue.Stack_Push(command, 16);
}

void OS_ExecutionBuffer::ExecutionBuffer_ExecuteAll()
{
    OS_CriticalSectionGuard guard(m_Lock);
    while (m_Queue.Stack_GetCount() != 0)
    {
        Command* command = m_Queue.Stack_Pop();
        // The command is deleted even when its work ends in a fatal stop.
        struct Deleter
        {
            Command* c;
            ~Deleter() { delete c; }
        } deleter{command};
        command->Command_Execute();
    }
}

void OS_ExecutionBuffer::ExecutionBuffer_Clear()
{
    OS_CriticalSectionGuard guard(m_Lock);
    while (m_Queue.Stack_GetCount() != 0) delete m_Queue.Stack_Pop();
}

uint32_t OS_ExecutionBuffer::ExecutionBuffer_GetCount()
{
    OS_CriticalSectionGuard guard(m_Lock);
    return m_Queue.Stack_GetCount();
}

uint32_t OS_ExecutionBuffer::ExecutionBuffer_GetCapacity()
{
    OS_CriticalSectionGuard guard(m_Lock);
    return m_Queue.Stack_GetCapacity();
}
