// Byte sources that the decoders read from: memory, file, http(s) through libcurl.
#pragma once

#include "port/sound/sound_system.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace snd
{

class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Bytes read; 0 at the end or on failure (see error()).
    virtual size_t read(void* dst, size_t n) = 0;
    virtual bool seekable() const { return false; }
    // whence as in fseek; false when not possible.
    virtual bool seek(int64_t offset, int whence)
    {
        (void)offset;
        (void)whence;
        return false;
    }
    virtual int64_t tell() const = 0;
    // Total size, -1 when unknown.
    virtual int64_t size() const { return -1; }
    // Copies up to n bytes from the current position without consuming them.
    virtual size_t peek(void* dst, size_t n) = 0;

    bool atEnd() const { return m_end; }
    SND_Result error() const { return m_error; }

protected:
    bool m_end = false;
    SND_Result m_error = SND_OK;
};

class MemorySource final : public ByteSource
{
public:
    explicit MemorySource(std::vector<uint8_t> data) : m_data(std::move(data)) {}
    size_t read(void* dst, size_t n) override;
    bool seekable() const override { return true; }
    bool seek(int64_t offset, int whence) override;
    int64_t tell() const override { return static_cast<int64_t>(m_pos); }
    int64_t size() const override { return static_cast<int64_t>(m_data.size()); }
    size_t peek(void* dst, size_t n) override;

private:
    std::vector<uint8_t> m_data;
    size_t m_pos = 0;
};

class FileSource final : public ByteSource
{
public:
    ~FileSource() override;
    SND_Result open(const std::string& path);
    size_t read(void* dst, size_t n) override;
    bool seekable() const override { return true; }
    bool seek(int64_t offset, int whence) override;
    int64_t tell() const override;
    int64_t size() const override { return m_size; }
    size_t peek(void* dst, size_t n) override;

private:
    std::FILE* m_file = nullptr;
    int64_t m_size = -1;
};

// Reads an http(s) address with libcurl on the calling thread (the stream's loading thread):
// the transfer advances only while read() needs bytes, so what it holds stays small. Not
// seekable. The cancel flag ends a wait within about 100 ms.
class HttpSource final : public ByteSource
{
public:
    explicit HttpSource(const std::atomic<bool>& cancel);
    ~HttpSource() override;
    // Starts the transfer and waits for the first bytes (or the end). SND_ERR_NET_CONNECT,
    // SND_ERR_FILE_NOTFOUND (error status), SND_ERR_NET_URL.
    SND_Result open(const std::string& url);
    size_t read(void* dst, size_t n) override;
    int64_t tell() const override { return m_pos; }
    size_t peek(void* dst, size_t n) override;

private:
    bool fill(size_t want);
    static size_t onWrite(char* data, size_t size, size_t count, void* self);

    const std::atomic<bool>& m_cancel;
    void* m_multi = nullptr;
    void* m_easy = nullptr;
    std::string m_buf;   // bytes received and not yet dropped
    size_t m_off = 0;    // read offset in m_buf
    int64_t m_pos = 0;   // stream position
    bool m_done = false; // transfer ended
};

// True for an address that names an http or https resource; *other set for another scheme.
bool isNetworkName(const std::string& name, bool* otherScheme);

} // namespace snd
