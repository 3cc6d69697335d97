// Test helpers: a log sink that keeps the lines, and a switch source from a table.
#pragma once

#include "base/mos_unicode.h"
#include "base/os_log.h"

#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class LogCapture : public OS_LogSink
{
public:
    LogCapture() { m_Previous = OS_SetLogSink(this); }
    ~LogCapture() override { OS_SetLogSink(m_Previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    int LogSink_IsActive() override { return m_Active; }
    void LogSink_Write(const char16_t* text, size_t length) override
    {
        std::string line(length * 3, '\0');
        ptrdiff_t n = MOS_UTF16ToUTF8(text, length, line.data());
        line.resize(n < 0 ? 0 : static_cast<size_t>(n));
        // Data-loader threads log while others do.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Lines.push_back(line);
    }

    // Whether a line holds the text.
    bool Has(const std::string& part) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const std::string& line : m_Lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Lines.clear();
    }

    int m_Active = 1;
    std::vector<std::string> m_Lines;

private:
    OS_LogSink* m_Previous;
    mutable std::mutex m_Mutex;
};

class SwitchTable : public OS_LogSwitchSource
{
public:
    SwitchTable() { m_Previous = OS_SetLogSwitchSource(this); }
    ~SwitchTable() override { OS_SetLogSwitchSource(m_Previous); }
    SwitchTable(const SwitchTable&) = delete;
    SwitchTable& operator=(const SwitchTable&) = delete;

    int LogSwitchSource_GetString(const MOS_StringT<24, 1>& name, MOS_StringT<24, 1>& value) override
    {
        std::string key;
        for (int32_t i = 0; i < name.StringMemory_GetLength(); ++i)
            key += static_cast<char>(name.StringMemory_GetText()[i]);
        auto it = m_Values.find(key);
        if (it == m_Values.end()) return 0;
        value.StringMemory_SetChars(it->second.c_str(), -1, 0);
        return 1;
    }

    std::map<std::string, std::string> m_Values;

private:
    OS_LogSwitchSource* m_Previous;
};

// The switches of a test program whose global environments turn warnings on. Each environment
// adds its switches when it is made (at static initialisation, before any sets up), and the first
// to set up installs the table with all of them: a class that reads its base's switch then finds
// the base's setting too, whichever environment comes first.
class TestLogSwitches
{
public:
    static void Add(std::initializer_list<const char*> names, const char* value = "w,e")
    {
        for (const char* name : names) Values()[name] = value;
    }
    static void Install()
    {
        static SwitchTable* table = new SwitchTable();
        for (const auto& [name, value] : Values()) table->m_Values[name] = value;
    }

private:
    static std::map<std::string, std::string>& Values()
    {
        static std::map<std::string, std::string> values;
        return values;
    }
};
