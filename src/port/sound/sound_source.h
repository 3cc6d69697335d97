// Byte sources that the decoders read from: memory, file, http(s) through libcurl.
#pragma once

#include "port/sound/sound_system.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace port::sound
{

class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Bytes read; 0 at the end or on failure (see Error()).
    virtual size_t Read(void* dst, size_t n) = 0;
    virtual bool Seekable() const { return false; }
    // whence as in fseek; false when not possible.
    virtual bool Seek(int64_t offset, int whence)
    {
        (void)offset;
        (void)whence;
        return false;
    }
    virtual int64_t Tell() const = 0;
    // Total size, -1 when unknown.
    virtual int64_t Size() const { return -1; }
    // Copies up to n bytes from the current position without consuming them.
    virtual size_t Peek(void* dst, size_t n) = 0;

    bool AtEnd() const { return m_end; }
    Result Error() const { return m_error; }

protected:
    bool m_end = false;
    Result m_error = kOk;
};

class MemorySource final : public ByteSource
{
public:
    explicit MemorySource(std::vector<uint8_t> data) : m_data(std::move(data)) {}
    size_t Read(void* dst, size_t n) override;
    bool Seekable() const override { return true; }
    bool Seek(int64_t offset, int whence) override;
    int64_t Tell() const override { return static_cast<int64_t>(m_pos); }
    int64_t Size() const override { return static_cast<int64_t>(m_data.size()); }
    size_t Peek(void* dst, size_t n) override;

private:
    std::vector<uint8_t> m_data;
    size_t m_pos = 0;
};

class FileSource final : public ByteSource
{
public:
    ~FileSource() override;
    Result Open(const std::string& path);
    size_t Read(void* dst, size_t n) override;
    bool Seekable() const override { return true; }
    bool Seek(int64_t offset, int whence) override;
    int64_t Tell() const override;
    int64_t Size() const override { return m_size; }
    size_t Peek(void* dst, size_t n) override;

private:
    std::FILE* m_file = nullptr;
    int64_t m_size = -1;
};

// Reads an http(s) address with libcurl on the calling thread (the stream's loading thread):
// the transfer advances only while Read() needs bytes, so what it holds stays small. Not
// seekable. The cancel flag ends a wait within about 100 ms.
class HttpSource final : public ByteSource
{
public:
    explicit HttpSource(const std::atomic<bool>& cancel);
    ~HttpSource() override;
    // Starts the transfer and waits for the first bytes (or the end). kErrNetConnect,
    // kErrFileNotFound (error status), kErrNetUrl.
    Result Open(const std::string& url);
    size_t Read(void* dst, size_t n) override;
    int64_t Tell() const override { return m_pos; }
    size_t Peek(void* dst, size_t n) override;

private:
    bool Fill(size_t want);
    static size_t OnWrite(char* data, size_t size, size_t count, void* self);

    const std::atomic<bool>& m_cancel;
    void* m_multi = nullptr;
    void* m_easy = nullptr;
    std::string m_buf;   // bytes received and not yet dropped
    size_t m_off = 0;    // read offset in m_buf
    int64_t m_pos = 0;   // stream position
    bool m_done = false; // transfer ended
};

// True for an address that names an http or https resource; *other set for another scheme.
bool IsNetworkName(const std::string& name, bool* otherScheme);

} // namespace port::sound
