/*
 * Turns the raw bytes of the browser's pipe into checked records. MessageFramer cuts the bytes at
 * each NUL, ParseMessage turns one text into an envelope, and the Read functions pick typed
 * members out of its body; payloads of binding calls go on to ReadPageCall or ReadWorldReport.
 * Both levels of JSON pass through ParseJson, which mends lone surrogates first, and CheckText
 * later recognises the mark this leaves. Failure is a false return, after which an output record
 * may be partly filled and should not be used.
 */
#include "port/browser/browser_protocol.h"

#include <cmath>
#include <cstring>

namespace port::browser
{
namespace
{
using nlohmann::json;

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The escape \uXXXX at text[i] (text[i] is the backslash); -1 when there is none.
int32_t EscapeAt(std::string_view text, size_t i)
{
    // The length is tested first, so text[i + 1] and the four digits lie inside the text. An
    // escape cut off by the end counts as none.
    if (i + 6 > text.size() || text[i + 1] != 'u') return -1;
    int32_t v = 0;
    for (size_t k = 2; k < 6; ++k)
    {
        int h = HexValue(text[i + k]);
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    return v;
}

// The JSON reader refuses a lone surrogate escape, which the browser writes for a page's broken
// UTF-16; such an escape becomes \uffff, so that the message reads and the text is found broken.
bool MendLoneSurrogates(std::string_view text, std::string* out)
{
    if (text.find("\\u") == std::string_view::npos) return false;
    bool changed = false;
    std::string mended;
    size_t copied = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\') continue;
        int32_t v = EscapeAt(text, i);
        if (v < 0)
        {
            ++i; // the escaped character, a backslash among them
            continue;
        }
        // A high surrogate is good only when a low one follows directly, so the pair takes 12
        // characters. The loop's own step adds the last one to the 11 below.
        if (v >= 0xD800 && v <= 0xDBFF && i + 12 <= text.size() && text[i + 6] == '\\')
        {
            int32_t low = EscapeAt(text, i + 6);
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                i += 11;
                continue;
            }
        }
        // Reached by a low surrogate on its own or a high one without its partner. Only these six
        // characters are replaced; an escape that follows is judged by itself in the next round.
        if (v >= 0xD800 && v <= 0xDFFF)
        {
            mended.append(text.substr(copied, i - copied));
            mended.append("\\uffff");
            copied = i + 6;
            changed = true;
        }
        i += 5;
    }
    if (!changed) return false;
    mended.append(text.substr(copied));
    *out = std::move(mended);
    return true;
}

// The mended text must live until the parse is done, since text may then point into it. The parser
// is told not to throw, so malformed input comes back as a discarded value and a false return.
bool ParseJson(std::string_view text, json* out)
{
    std::string mended;
    if (MendLoneSurrogates(text, &mended)) text = mended;
    *out = json::parse(text.begin(), text.end(), nullptr, false);
    return !out->is_discarded();
}

// A missing optional member succeeds and leaves *out as it was, so defaults come from the caller's
// record. A member of the wrong kind fails even when it is optional.
bool GetString(const json& o, const char* key, std::string* out, bool required = true)
{
    auto it = o.find(key);
    if (it == o.end()) return !required;
    if (!it->is_string()) return false;
    *out = it->get_ref<const std::string&>();
    return true;
}

template <class T> bool GetInteger(const json& o, const char* key, T* out, bool required = true)
{
    auto it = o.find(key);
    if (it == o.end()) return !required;
    if (it->is_number_integer())
    {
        *out = T(it->get<int64_t>());
        return true;
    }
    if (it->is_number_float())
    {
        double d = it->get<double>();
        // The bound lies below 2^53, so the conversion to int64_t is defined and whole numbers are
        // exact. A fraction is dropped towards zero: 12.7 reads 12.
        if (!std::isfinite(d) || d < -9.0e15 || d > 9.0e15) return false;
        *out = T(int64_t(d));
        return true;
    }
    return false;
}

// The member is optional here: when it is missing, *out keeps its value and the call succeeds.
bool GetBool(const json& o, const char* key, bool* out)
{
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_boolean()) return false;
    *out = it->get<bool>();
    return true;
}

// The pointer leads into o and holds only while o lives and is not changed. Null stands for both a
// missing member and one of another kind.
const json* GetObject(const json& o, const char* key)
{
    auto it = o.find(key);
    return it != o.end() && it->is_object() ? &*it : nullptr;
}

// Length of the well-formed UTF-8 sequence at s[i], 0 when it is not one; *cp its code point.
size_t Utf8At(std::string_view s, size_t i, uint32_t* cp)
{
    const auto b = [&](size_t k) { return uint8_t(s[i + k]); };
    uint8_t c = b(0);
    if (c < 0x80)
    {
        *cp = c;
        return 1;
    }
    size_t n;
    uint32_t v;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2, v = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3, v = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4, v = c & 0x07;
    else
        return 0;
    // A sequence cut off by the end of the text is malformed, and the test keeps b(k) within it.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
    {
        if ((b(k) & 0xC0) != 0x80) return 0;
        // Each following byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
        v = (v << 6) | (b(k) & 0x3F);
    }
    // Refuses what the lead byte alone cannot rule out: overlong forms such as E0 80 80, values
    // above U+10FFFF, and encoded surrogates.
    if ((n == 3 && v < 0x800) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    *cp = v;
    return n;
}
} // namespace

void MessageFramer::Feed(std::string_view bytes)
{
    // Bytes handed out are erased only once they make up half the buffer, so many small messages
    // do not each move the rest. scanned_ counts from start_ and therefore stays right after the
    // erase.
    if (start_ > 0 && start_ >= buffer_.size() / 2)
    {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_.append(bytes);
}

// Hands out one message per call, so call it again after each Feed until it returns kNeedMore.
// After kTooLarge nothing is consumed, and further calls give the same answer.
MessageFramer::Result MessageFramer::Next(std::string* message)
{
    size_t from = start_ + scanned_;
    const void* nul = std::memchr(buffer_.data() + from, 0, buffer_.size() - from);
    if (!nul)
    {
        // The next call starts at the new bytes, so a long message that arrives in pieces is not
        // searched from its start each time. An endless message is caught here, before its NUL
        // comes.
        scanned_ = buffer_.size() - start_;
        return scanned_ > kMaxMessageBytes ? Result::kTooLarge : Result::kNeedMore;
    }
    size_t end = size_t(static_cast<const char*>(nul) - buffer_.data());
    if (end - start_ > kMaxMessageBytes) return Result::kTooLarge;
    message->assign(buffer_, start_, end - start_);
    // Steps over the NUL. With "ab", NUL, "c" buffered, end is 2, the message is "ab" and start_
    // becomes 3, leaving "c" for later.
    start_ = end + 1;
    scanned_ = 0;
    if (start_ == buffer_.size())
    {
        buffer_.clear();
        start_ = 0;
    }
    return Result::kMessage;
}

bool ParseMessage(std::string_view text, Message* out)
{
    json j;
    if (!ParseJson(text, &j) || !j.is_object()) return false;
    *out = Message();
    if (!GetInteger(j, "id", &out->id, false) || !GetString(j, "sessionId", &out->sessionId, false) ||
        !GetString(j, "method", &out->method, false))
        return false;
    if (auto it = j.find("error"); it != j.end())
    {
        if (!it->is_object()) return false;
        out->failed = true;
        // The result is ignored on purpose of the flow: an error without a readable message still
        // counts as a failed reply, with an empty errorText.
        GetString(*it, "message", &out->errorText, false);
    }
    // The method decides which member is the body; the other one is not looked at. A missing body
    // leaves the empty object, so the Read functions can search it without a test.
    const char* bodyKey = out->method.empty() ? "result" : "params";
    if (auto it = j.find(bodyKey); it != j.end())
    {
        if (!it->is_object()) return false;
        out->body = std::move(*it);
    }
    // id stays -1 unless the message brings one, so a text with neither an id nor a method is
    // refused.
    return out->id >= 0 || !out->method.empty();
}

bool DecodeBase64(std::string_view text, std::string* bytes)
{
    if (text.size() % 4 != 0) return false;
    bytes->clear();
    bytes->reserve(text.size() / 4 * 3);
    uint32_t acc = 0;
    int bits = 0;
    size_t padding = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=' && i + 2 >= text.size())
        {
            // Padding is accepted only in the last two places, and the test further down refuses a
            // data character after it, as in "ab=c".
            ++padding;
            continue;
        }
        else
            return false;
        if (padding > 0) return false;
        // Old bits run out at the top of acc, which is harmless because they were already written.
        // For "TWE=" the values 19, 22 and 4 give the bytes "M" and "a"; the two bits left over
        // are dropped.
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            bytes->push_back(char((acc >> bits) & 0xFF));
        }
    }
    return padding <= 2;
}

TextCheck CheckText(std::string* text, size_t bound, bool utf16Units)
{
    size_t units = 0;
    for (size_t i = 0; i < text->size();)
    {
        uint32_t cp = 0;
        size_t n = Utf8At(*text, i, &cp);
        // U+FFFF counts as broken because it is the mark MendLoneSurrogates puts in place of a
        // lone surrogate.
        if (n == 0 || cp == 0xFFFF)
        {
            text->clear();
            return TextCheck::kBroken;
        }
        // Outside the basic plane a character takes two UTF-16 units. With a bound of 3 units,
        // "ab" and an emoji would need 4, so the text is cut to "ab".
        size_t width = utf16Units ? (cp >= 0x10000 ? 2 : 1) : n;
        if (units + width > bound)
        {
            // The rest must still be well formed: a cut never hides a broken text.
            for (size_t k = i; k < text->size();)
            {
                size_t m = Utf8At(*text, k, &cp);
                if (m == 0 || cp == 0xFFFF)
                {
                    text->clear();
                    return TextCheck::kBroken;
                }
                k += m;
            }
            text->resize(i);
            return TextCheck::kCut;
        }
        units += width;
        i += n;
    }
    return TextCheck::kOk;
}

bool ReadScreencastFrame(const Message& m, ScreencastFrame* out)
{
    std::string data;
    // This sessionId is the frame's number inside the params, not the session text of the
    // envelope.
    if (!GetString(m.body, "data", &data) || !GetInteger(m.body, "sessionId", &out->ackId)) return false;
    const json* meta = GetObject(m.body, "metadata");
    if (!meta || !GetInteger(*meta, "deviceWidth", &out->width) ||
        !GetInteger(*meta, "deviceHeight", &out->height))
        return false;
    return DecodeBase64(data, &out->picture);
}

bool ReadExecutionContextCreated(const Message& m, ExecutionContext* out)
{
    const json* c = GetObject(m.body, "context");
    if (!c || !GetInteger(*c, "id", &out->id) || !GetString(*c, "name", &out->name, false) ||
        !GetString(*c, "origin", &out->origin, false))
        return false;
    const json* aux = GetObject(*c, "auxData");
    // A context without auxData cannot be tied to a frame, so it is refused, while a missing name
    // or origin is accepted.
    if (!aux) return false;
    return GetString(*aux, "frameId", &out->frameId) && GetBool(*aux, "isDefault", &out->isDefault);
}

bool ReadExecutionContextDestroyed(const Message& m, int64_t* id)
{
    return GetInteger(m.body, "executionContextId", id);
}

bool ReadFrameNavigated(const Message& m, FrameNavigation* out)
{
    const json* f = GetObject(m.body, "frame");
    // A missing parentId leaves the record's old one in place, so pass a fresh record; a reused
    // one could make a main frame look like a child.
    return f && GetString(*f, "id", &out->frameId) && GetString(*f, "parentId", &out->parentId, false) &&
           GetString(*f, "url", &out->url);
}

bool ReadFrameStartedNavigating(const Message& m, FrameNavigation* out)
{
    return GetString(m.body, "frameId", &out->frameId) && GetString(m.body, "url", &out->url);
}

bool ReadFrameId(const Message& m, std::string* frameId)
{
    return GetString(m.body, "frameId", frameId);
}

bool ReadRequestWillBeSent(const Message& m, RequestSent* out)
{
    return GetString(m.body, "requestId", &out->requestId) &&
           GetString(m.body, "frameId", &out->frameId, false) && GetString(m.body, "type", &out->type, false);
}

bool ReadLoadingFailed(const Message& m, LoadingFailed* out)
{
    return GetString(m.body, "requestId", &out->requestId) &&
           GetString(m.body, "errorText", &out->errorText) && GetBool(m.body, "canceled", &out->canceled);
}

bool ReadTargetInfo(const Message& m, TargetInfo* out)
{
    const json* t = GetObject(m.body, "targetInfo");
    return t && GetString(*t, "targetId", &out->targetId) && GetString(*t, "type", &out->type) &&
           GetString(*t, "title", &out->title, false) && GetString(*t, "url", &out->url, false) &&
           GetString(*t, "openerId", &out->openerId, false);
}

bool ReadTargetId(const Message& m, std::string* targetId)
{
    return GetString(m.body, "targetId", targetId);
}

bool ReadWindowOpen(const Message& m, std::string* url)
{
    return GetString(m.body, "url", url);
}

bool ReadBindingCalled(const Message& m, BindingCall* out)
{
    return GetString(m.body, "name", &out->name) && GetString(m.body, "payload", &out->payload) &&
           GetInteger(m.body, "executionContextId", &out->contextId);
}

bool ReadResultString(const Message& m, const char* member, std::string* out)
{
    return !m.failed && GetString(m.body, member, out);
}

bool ReadNavigationHistory(const Message& m, History* out)
{
    auto it = m.body.find("entries");
    if (m.failed || !GetInteger(m.body, "currentIndex", &out->current) || it == m.body.end() ||
        !it->is_array())
        return false;
    out->ids.clear();
    for (const json& e : *it)
    {
        int64_t id = 0;
        if (!e.is_object() || !GetInteger(e, "id", &id)) return false;
        out->ids.push_back(id);
    }
    // The index must point at an entry or be -1, the only value that passes with an empty list.
    return out->current >= -1 && out->current < int32_t(out->ids.size());
}

bool ReadEvaluatedString(const Message& m, std::string* out)
{
    if (m.failed || m.body.contains("exceptionDetails")) return false;
    // The reply's result has a member "result" of its own, the evaluated object, and the text is
    // that object's value.
    const json* r = GetObject(m.body, "result");
    return r && GetString(*r, "value", out);
}

bool ReadPageCall(std::string_view payload, PageCallPayload* out, std::string* why)
{
    // Bounds the raw payload before any parsing; the 64 bytes leave room for brackets, quotes,
    // commas and the number. The exact limit on name and data is tested after decoding.
    if (payload.size() > kMaxPageCallBytes + 64)
    {
        *why = "page call of " + std::to_string(payload.size()) + " bytes refused";
        return false;
    }
    json j;
    if (!ParseJson(payload, &j) || !j.is_array() || j.size() < 2 || j.size() > 3 || !j[0].is_string() ||
        !j[1].is_string())
    {
        *why = "page call refused: not an array of two texts and an optional number";
        return false;
    }
    out->name = j[0].get_ref<const std::string&>();
    out->data = j[1].get_ref<const std::string&>();
    if (out->name.size() + out->data.size() > kMaxPageCallBytes)
    {
        *why = "page call of " + std::to_string(out->name.size() + out->data.size()) + " bytes refused";
        return false;
    }
    out->third.reset();
    if (j.size() == 3 && !j[2].is_null())
    {
        uint32_t v = 0;
        // The casts keep the low 32 bits, so an integer -1 reads 4294967295.
        if (j[2].is_number_unsigned())
            v = uint32_t(j[2].get<uint64_t>());
        else if (j[2].is_number_integer())
            v = uint32_t(j[2].get<int64_t>());
        else if (j[2].is_number_float())
        {
            // ToUint32: truncated towards zero, taken modulo 2^32; not finite reads 0.
            double d = j[2].get<double>();
            // fmod brings the value within 2^32 of zero, where the cast to int64_t is defined, and
            // keeps its sign: -1.5 becomes -1 and then 4294967295.
            if (std::isfinite(d)) v = uint32_t(int64_t(std::fmod(std::trunc(d), 4294967296.0)));
        }
        out->third = v;
    }
    return true;
}

bool ReadWorldReport(std::string_view payload, WorldReport* out)
{
    json j;
    std::string kind;
    if (!ParseJson(payload, &j) || !j.is_object() || !GetString(j, "k", &kind)) return false;
    if (kind == "cursor")
    {
        out->kind = WorldReport::kCursor;
        // The range is that of the numbers the own-world script sends, so a new cursor kind there
        // needs this limit raised as well.
        return GetInteger(j, "v", &out->cursor) && out->cursor >= 0 && out->cursor <= 13;
    }
    if (kind == "tip" || kind == "link" || kind == "title")
    {
        out->kind = kind == "tip"    ? WorldReport::kTooltip
                    : kind == "link" ? WorldReport::kLink
                                     : WorldReport::kTitle;
        return GetString(j, "v", &out->text);
    }
    if (kind == "select")
    {
        out->kind = WorldReport::kSelect;
        const json* v = GetObject(j, "v");
        SelectList& list = out->select;
        if (!v || !GetInteger(*v, "x", &list.x) || !GetInteger(*v, "y", &list.y) ||
            !GetInteger(*v, "w", &list.width) || !GetInteger(*v, "h", &list.height) ||
            !GetInteger(*v, "s", &list.selected))
            return false;
        auto items = v->find("i");
        // The count is tested before any item is copied, and it also keeps the cast to int32_t
        // below exact.
        if (items == v->end() || !items->is_array() || items->size() > kMaxSelectItems) return false;
        constexpr int32_t kBound = 1 << 20;
        // Box values may reach 1048576 either way, though sizes not below zero; positions may be
        // negative for a list partly scrolled out of view. A selected of -1 means no item, and
        // otherwise it must index the list sent.
        if (list.width < 0 || list.height < 0 || list.width > kBound || list.height > kBound || list.x < -kBound ||
            list.x > kBound || list.y < -kBound || list.y > kBound || list.selected < -1 ||
            list.selected >= int32_t(items->size()))
            return false;
        list.items.clear();
        for (const json& item : *items)
        {
            if (!item.is_array() || item.size() != 2 || !item[0].is_string() || !item[1].is_boolean()) return false;
            list.items.push_back({item[0].get<std::string>(), item[1].get<bool>()});
        }
        return true;
    }
    return false;
}

} // namespace port::browser
