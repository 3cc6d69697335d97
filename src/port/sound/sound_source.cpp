// Byte sources: memory, file, and http(s) pulled through libcurl's multi interface.
#include "port/sound/sound_source.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace port::sound
{

// Supplies raw bytes to the decoders from a memory block, a file or an http(s) transfer. Read
// consumes bytes and sets the end flag when it comes up short, while Peek shows the coming bytes
// and leaves the position alone. Memory and files can seek; the network source only moves forward,
// pulling data through Fill into a buffer from which Read and Peek take it. One source holds a
// single position without any lock, so it is meant for one thread at a time.
size_t MemorySource::Read(void* dst, size_t n)
{
    size_t left = m_data.size() - m_pos;
    size_t k = std::min(n, left);
    // An empty vector may have a null data pointer, which memcpy must not be given even for 0
    // bytes.
    if (k) std::memcpy(dst, m_data.data() + m_pos, k);
    m_pos += k;
    // Set only when more was asked than was left; reading exactly the last 10 bytes leaves it
    // false.
    if (k < n) m_end = true;
    return k;
}

bool MemorySource::Seek(int64_t offset, int whence)
{
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(m_pos) : Size();
    int64_t p = base + offset;
    // The position just past the last byte is allowed. With 100 bytes, -10 from the end gives 90,
    // while +1 is refused and leaves the position as it was.
    if (p < 0 || p > Size()) return false;
    m_pos = static_cast<size_t>(p);
    m_end = false;
    return true;
}

size_t MemorySource::Peek(void* dst, size_t n)
{
    size_t k = std::min(n, m_data.size() - m_pos);
    if (k) std::memcpy(dst, m_data.data() + m_pos, k);
    return k;
}

FileSource::~FileSource()
{
    if (m_file) std::fclose(m_file);
}

Result FileSource::Open(const std::string& path)
{
    // The "e" asks for close-on-exec, so child processes do not inherit the file.
    m_file = std::fopen(path.c_str(), "rbe");
    // A missing file, or a path that runs through something other than a folder, counts as not
    // found; other failures count as a bad file.
    if (!m_file) return errno == ENOENT || errno == ENOTDIR ? kErrFileNotFound : kErrFileBad;
    if (std::fseek(m_file, 0, SEEK_END) == 0)
    {
        m_size = ftello(m_file);
        std::fseek(m_file, 0, SEEK_SET);
    }
    // The file stays open here; the destructor closes it.
    if (m_size < 0) return kErrFileBad; // a folder or a pipe
    return kOk;
}

size_t FileSource::Read(void* dst, size_t n)
{
    size_t k = std::fread(dst, 1, n, m_file);
    if (k < n)
    {
        m_end = true;
        // A short read is an ordinary end unless the C stream reports an error.
        if (std::ferror(m_file)) m_error = kErrFileBad;
    }
    return k;
}

bool FileSource::Seek(int64_t offset, int whence)
{
    // Unlike MemorySource, this accepts a position past the end of the file; the next read then
    // returns 0.
    if (fseeko(m_file, offset, whence) != 0) return false;
    m_end = false;
    return true;
}

int64_t FileSource::Tell() const
{
    return ftello(m_file);
}

size_t FileSource::Peek(void* dst, size_t n)
{
    int64_t at = Tell();
    size_t k = std::fread(dst, 1, n, m_file);
    fseeko(m_file, at, SEEK_SET);
    // Running into the end or an error while peeking must not show up in a later Read, so the C
    // stream's flags are cleared.
    std::clearerr(m_file);
    return k;
}

bool IsNetworkName(const std::string& name, bool* otherScheme)
{
    *otherScheme = false;
    size_t colon = name.find("://");
    if (colon == std::string::npos) return false;
    std::string scheme = name.substr(0, colon);
    // The cast is needed because tolower is undefined for negative char values.
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme == "http" || scheme == "https") return true;
    // A drive-less path never holds "://" before its first separator.
    if (scheme.find_first_of("/\\") == std::string::npos) *otherScheme = true;
    return false;
}

namespace
{
// libcurl's global set-up must run once per process, and several streams can open at the same time
// on their own threads.
std::once_flag g_curlOnce;

Result MapCurl(CURLcode code)
{
    switch (code)
    {
    case CURLE_OK:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
        return kOk; // the data simply ends
    // CURLOPT_FAILONERROR in Open turns an HTTP status of 400 or more into this code.
    case CURLE_HTTP_RETURNED_ERROR:
        return kErrFileNotFound;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return kErrNetUrl;
    default:
        return kErrNetConnect; // connect, resolve, TLS, time-out, nothing received
    }
}
} // namespace

// Keeps a reference, so the flag must outlive the source.
HttpSource::HttpSource(const std::atomic<bool>& cancel) : m_cancel(cancel) {}

HttpSource::~HttpSource()
{
    // libcurl wants the transfer taken out of the multi handle before either is cleaned up.
    if (m_multi && m_easy) curl_multi_remove_handle(static_cast<CURLM*>(m_multi), static_cast<CURL*>(m_easy));
    if (m_easy) curl_easy_cleanup(static_cast<CURL*>(m_easy));
    if (m_multi) curl_multi_cleanup(static_cast<CURLM*>(m_multi));
}

size_t HttpSource::OnWrite(char* data, size_t size, size_t count, void* self)
{
    auto* s = static_cast<HttpSource*>(self);
    s->m_buf.append(data, size * count);
    // Any other count would make libcurl abort the transfer. The call comes from within
    // curl_multi_perform in Fill, so the buffer needs no lock.
    return size * count;
}

Result HttpSource::Open(const std::string& url)
{
    std::call_once(g_curlOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    // Stored before the check, so the destructor frees whichever handle was made.
    m_easy = easy;
    m_multi = multi;
    if (!easy || !multi) return kErrNetConnect;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same two protocols as the first address.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    // Keeps libcurl from using signals for time-outs, which do not suit a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Together with the limit above, a transfer slower than 1 byte a second for 30 seconds is
    // given up.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpSource::OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_multi_add_handle(multi, easy);
    // The return value is not needed: a transfer that succeeds without data is no error, and a
    // failure is left in m_error.
    Fill(1);
    if (m_error != kOk) return m_error;
    if (m_cancel.load()) return kErrNetConnect;
    return kOk;
}

// Drives the transfer until at least want unread bytes are buffered, the transfer ends or the
// cancel flag is set. More than want may arrive, since libcurl hands over whole blocks.
bool HttpSource::Fill(size_t want)
{
    auto* multi = static_cast<CURLM*>(m_multi);
    while (m_buf.size() - m_off < want && !m_done && !m_cancel.load())
    {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK)
        {
            m_done = true;
            break;
        }
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued))
        {
            if (msg->msg != CURLMSG_DONE) continue;
            m_done = true;
            // An error after bytes arrived is the end of the data; before, a failed open.
            if (m_pos == 0 && m_buf.empty()) m_error = MapCurl(msg->data.result);
        }
        // Checked before polling, so that data already at hand does not wait for the next network
        // event.
        if (m_buf.size() - m_off >= want || m_done) break;
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    return m_buf.size() - m_off >= want;
}

// Blocks until n bytes are delivered, the transfer ends or it is cancelled; a short count means
// one of the last two.
size_t HttpSource::Read(void* dst, size_t n)
{
    auto* out = static_cast<uint8_t*>(dst);
    size_t got = 0;
    while (got < n)
    {
        if (m_off == m_buf.size() && !Fill(1)) break;
        size_t k = std::min(n - got, m_buf.size() - m_off);
        std::memcpy(out + got, m_buf.data() + m_off, k);
        m_off += k;
        got += k;
    }
    m_pos += static_cast<int64_t>(got);
    if (got < n) m_end = true;
    // Used bytes are dropped only after 64 KiB have piled up, so the rest is not moved on each
    // small read. m_pos keeps counting from the start of the stream.
    if (m_off >= 65536)
    {
        m_buf.erase(0, m_off);
        m_off = 0;
    }
    return got;
}

size_t HttpSource::Peek(void* dst, size_t n)
{
    // Waits for up to n bytes, which stay in the buffer for the next Read.
    Fill(n);
    size_t k = std::min(n, m_buf.size() - m_off);
    std::memcpy(dst, m_buf.data() + m_off, k);
    return k;
}

} // namespace port::sound
