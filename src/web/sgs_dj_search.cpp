/*
 * Searches a text for all matches of a regular expression on one worker thread and keeps the
 * capture groups of each match. Search_Start puts a job into a single slot, Search_Loop takes it
 * and calls Search_Run without the lock, and Search_TakeResult hands the result over once. A newer
 * job replaces a waiting one and stops a running one through m_Superseded. m_Lock guards the job,
 * the result and the running and quit flags.
 */
#include "web/sgs_dj_search.h"

#include "base/mos_unicode.h"
#include "port/kernel/kernel_crash.h"

// Has to stand before the include: it maps the plain pcre2_ names to the 8-bit library, which fits
// the UTF-8 subject.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <utility>

namespace
{
// Valid UTF-8 (the engine's own substrings) to UTF-16.
std::u16string SearchToUtf16(const char* p, size_t n)
{
    // n units are enough, as UTF-8 never takes fewer bytes than UTF-16 takes units (four bytes
    // give two units).
    std::u16string out(n, u'\0');
    const ptrdiff_t units = MOS_UTF8ToUTF16(p, n, out.data());
    out.resize(units > 0 ? size_t(units) : 0);
    return out;
}

std::u16string SearchErrorText(int code)
{
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
    return n > 0 ? SearchToUtf16(reinterpret_cast<const char*>(buffer), size_t(n)) : u"regex engine error";
}

struct SearchFree
{
    void operator()(pcre2_code* p) const { pcre2_code_free(p); }
    void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
    void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }
};
} // namespace

SGS_DjSearch::Result SGS_DjSearch::Search_Run(uint64_t id, const std::u16string& text,
                                              const std::u16string& pattern, bool stripBackslashes,
                                              const std::atomic<bool>* stop)
{
    Result result;
    result.id = id;
    std::u16string stripped;
    const std::u16string* source = &text;
    // Only the text loses its backslashes, so "a\/b" is searched as "a/b"; the pattern keeps its
    // escapes.
    if (stripBackslashes)
    {
        stripped.reserve(text.size());
        for (char16_t c : text)
            if (c != u'\\') stripped += c;
        source = &stripped;
    }
    const std::string subject = MOS_UTF16ToUTF8Replacing(*source, kMaxText);
    const std::string expression =
        MOS_UTF16ToUTF8Replacing(pattern.size() > kMaxPattern ? pattern.substr(0, kMaxPattern) : pattern, 4 * kMaxPattern);

    int code = 0;
    PCRE2_SIZE offset = 0;
    std::unique_ptr<pcre2_code, SearchFree> compiled(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(),
                      PCRE2_UTF | PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF, &code, &offset, nullptr));
    if (!compiled)
    {
        result.error = SearchErrorText(code);
        return result;
    }
    std::unique_ptr<pcre2_match_data, SearchFree> data(pcre2_match_data_create_from_pattern(compiled.get(), nullptr));
    std::unique_ptr<pcre2_match_context, SearchFree> context(pcre2_match_context_create(nullptr));
    if (!data || !context)
    {
        result.error = u"out of memory";
        return result;
    }
    // A pattern that backtracks too much ends with an error code instead of holding the worker;
    // the matches found so far are kept.
    pcre2_set_match_limit(context.get(), kMatchLimit);
    pcre2_set_heap_limit(context.get(), kHeapLimitKiB);

    const PCRE2_SPTR begin = reinterpret_cast<PCRE2_SPTR>(subject.data());
    uint32_t options = 0; // the subject is checked once, then known to be valid
    // The end position itself is tried too, since an empty match can lie there.
    for (PCRE2_SIZE start = 0; start <= subject.size();)
    {
        // Tested between matches only, so a stop request waits for the current pcre2_match to
        // return.
        if (stop && stop->load(std::memory_order_relaxed)) break;
        const int rc = pcre2_match(compiled.get(), begin, subject.size(), start, options, data.get(), context.get());
        options = PCRE2_NO_UTF_CHECK;
        if (rc == PCRE2_ERROR_NOMATCH) break;
        if (rc < 0)
        {
            result.error = SearchErrorText(rc);
            break;
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
        const uint32_t groups = pcre2_get_ovector_count(data.get());
        uint32_t captures = 0;
        pcre2_pattern_info(compiled.get(), PCRE2_INFO_CAPTURECOUNT, &captures);
        std::vector<std::u16string> match;
        match.reserve(captures);
        for (uint32_t g = 1; g <= captures; ++g)
        {
            // An unset group becomes an empty string so that later groups keep their positions.
            if (g >= groups || ovector[2 * g] == PCRE2_UNSET)
            {
                match.emplace_back();
                continue;
            }
            match.push_back(SearchToUtf16(subject.data() + ovector[2 * g], ovector[2 * g + 1] - ovector[2 * g]));
        }
        result.matches.push_back(std::move(match));
        // With a* on "éa" the empty match at byte 0 moves on to byte 2, past both bytes of "é";
        // then "a" matches, and an empty match at byte 3 ends the loop.
        PCRE2_SIZE next = ovector[1];
        if (next <= ovector[0])
        {
            // An empty match: the next search starts one code point further.
            next = ovector[0] + 1;
            while (next < subject.size() && (static_cast<unsigned char>(subject[next]) & 0xC0) == 0x80) ++next;
        }
        start = next;
    }
    return result;
}

SGS_DjSearch::~SGS_DjSearch()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Quit = true;
        m_Queued.reset();
        m_Superseded = true;
    }
    m_Wake.notify_all();
    // Joined after the lock is released, because the worker needs it to see m_Quit.
    if (m_Thread.joinable()) m_Thread.join();
}

// With job 4 running and 5 waiting, a new job 6 overwrites 5 and stops 4, so only 6 leaves a
// result. The thread starts with the first job.
void SGS_DjSearch::Search_Start(uint64_t id, std::u16string text, std::u16string pattern, bool stripBackslashes)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Queued = Job{id, std::move(text), std::move(pattern), stripBackslashes};
        m_Superseded = m_Running;
        if (!m_Thread.joinable()) m_Thread = std::thread([this] {
            port::kernel::PrepareThreadCrashStack();
            Search_Loop();
        });
    }
    m_Wake.notify_all();
}

std::optional<SGS_DjSearch::Result> SGS_DjSearch::Search_TakeResult()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    std::optional<Result> out = std::move(m_Done);
    // A moved-from optional still holds a value; without the reset the next call would return a
    // hollow result.
    m_Done.reset();
    return out;
}

void SGS_DjSearch::Search_WaitIdle()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Idle.wait(lock, [this] { return !m_Running && !m_Queued; });
}

void SGS_DjSearch::Search_Loop()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    for (;;)
    {
        m_Wake.wait(lock, [this] { return m_Quit || m_Queued.has_value(); });
        if (m_Quit) break;
        Job job = std::move(*m_Queued);
        m_Queued.reset();
        m_Running = true;
        // Cleared under the same lock that takes the job, so a stop meant for the previous job
        // cannot hit this one.
        m_Superseded = false;
        lock.unlock();
        Result result = Search_Run(job.id, job.text, job.pattern, job.strip, &m_Superseded);
        lock.lock();
        m_Running = false;
        // A superseded search's result is dropped; the newer one is queued already.
        if (!m_Queued) m_Done = std::move(result);
        if (!m_Queued) m_Idle.notify_all();
    }
    // Leaving also wakes anyone in Search_WaitIdle.
    m_Running = false;
    m_Idle.notify_all();
}
