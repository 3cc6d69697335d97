// The browser's protocol messages: the framing of the pipe (JSON texts, each ended by a NUL
// byte), the reading of a message into its envelope, and typed records of the events and replies
// that the layer reads. Everything here is a pure function of its input: any thread, no state
// beyond the framer's buffer. Texts of the records are as the browser sent them; the caller bounds
// and checks them (CheckText) before it hands them up.
#pragma once

#include "port/browser/browser_host.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace port::browser
{

constexpr size_t kMaxMessageBytes = size_t(64) << 20;

// Cuts the byte stream of the pipe into whole messages.
class MessageFramer
{
public:
    enum class Result
    {
        kNeedMore, // no whole message buffered
        kMessage,  // *message holds one message, without its NUL
        kTooLarge, // a message passed kMaxMessageBytes; the stream cannot be read on
    };
    void Feed(std::string_view bytes);
    Result Next(std::string* message);
    size_t Buffered() const { return buffer_.size() - start_; }

private:
    std::string buffer_;
    size_t start_ = 0;   // first byte not yet handed out
    size_t scanned_ = 0; // bytes after start_ known to hold no NUL
};

// The envelope of one message: a reply (id 0 or more) or an event (method set).
struct Message
{
    int64_t id = -1;
    std::string sessionId;
    std::string method;
    bool failed = false; // an error reply
    std::string errorText;
    nlohmann::json body = nlohmann::json::object(); // the reply's result or the event's params
};

// False when the text is not a JSON object, or its id, sessionId, method, error, result or params
// member has the wrong kind. A lone UTF-16 surrogate escape reads as U+FFFF, which CheckText
// takes for a broken text.
bool ParseMessage(std::string_view text, Message* out);

// Standard base64 with padding; false for any other character or a wrong length.
bool DecodeBase64(std::string_view text, std::string* bytes);

enum class TextCheck
{
    kOk,
    kCut,    // longer than the bound: cut there (never inside a character)
    kBroken, // not well-formed UTF-8 (or a lone surrogate): replaced by the empty text
};
// Bounds a text in UTF-16 units (utf16Units) or in bytes.
TextCheck CheckText(std::string* text, size_t bound, bool utf16Units);

// ---- events ----

struct ScreencastFrame
{
    std::string picture; // the PNG or JPEG bytes
    int64_t ackId = 0;   // the frame's number, acknowledged with Page.screencastFrameAck
    int32_t width = 0;   // the device size of the frame's metadata
    int32_t height = 0;
};
bool ReadScreencastFrame(const Message& m, ScreencastFrame* out);

struct ExecutionContext
{
    int64_t id = 0;
    std::string name;   // the world's name ("" for the page world)
    std::string origin; // the document's origin as the browser gives it
    std::string frameId;
    bool isDefault = false; // the page world of its frame
};
bool ReadExecutionContextCreated(const Message& m, ExecutionContext* out);
bool ReadExecutionContextDestroyed(const Message& m, int64_t* id);

struct FrameNavigation
{
    std::string frameId;
    std::string parentId; // empty for a main frame
    std::string url;
};
// Page.frameNavigated, and Page.frameStartedNavigating (no parent there).
bool ReadFrameNavigated(const Message& m, FrameNavigation* out);
bool ReadFrameStartedNavigating(const Message& m, FrameNavigation* out);
// Page.frameStartedLoading, Page.frameStoppedLoading, Page.navigatedWithinDocument (url kept).
bool ReadFrameId(const Message& m, std::string* frameId);

struct RequestSent
{
    std::string requestId;
    std::string frameId;
    std::string type; // "Document" for a document request
};
bool ReadRequestWillBeSent(const Message& m, RequestSent* out);

struct LoadingFailed
{
    std::string requestId;
    std::string errorText;
    bool canceled = false;
};
bool ReadLoadingFailed(const Message& m, LoadingFailed* out);

struct TargetInfo
{
    std::string targetId;
    std::string type;
    std::string title;
    std::string url;
    std::string openerId;
};
// Target.targetCreated, Target.targetInfoChanged, Target.attachedToTarget.
bool ReadTargetInfo(const Message& m, TargetInfo* out);
// Target.targetDestroyed, Target.detachedFromTarget, Target.targetCrashed.
bool ReadTargetId(const Message& m, std::string* targetId);

// Page.windowOpen.
bool ReadWindowOpen(const Message& m, std::string* url);

struct BindingCall
{
    std::string name;
    std::string payload;
    int64_t contextId = 0;
};
bool ReadBindingCalled(const Message& m, BindingCall* out);

// ---- replies ----

// The string member of a reply's result ("targetId", "sessionId", "browserContextId", "product").
bool ReadResultString(const Message& m, const char* member, std::string* out);

struct History
{
    int32_t current = -1;
    std::vector<int64_t> ids; // the entries' ids, oldest first
};
bool ReadNavigationHistory(const Message& m, History* out);

// The string value of a Runtime.evaluate reply; false for an exception or another kind.
bool ReadEvaluatedString(const Message& m, std::string* out);

// ---- what the page scripts send ----

// A page call: the JSON array [name, data] or [name, data, third]; a null third is none, a third
// that is not a number reads 0. why: the reason of a refusal.
struct PageCallPayload
{
    std::string name;
    std::string data;
    std::optional<uint32_t> third;
};
constexpr size_t kMaxPageCallBytes = size_t(1) << 20; // name and data together
bool ReadPageCall(std::string_view payload, PageCallPayload* out, std::string* why);

constexpr size_t kMaxSelectItems = 4096; // items of a drop-down list (SelectList)

// A report of the layer's own world: {"k": "cursor", "v": n}, {"k": "tip", "v": text},
// {"k": "link", "v": url}, {"k": "title", "v": text}, {"k": "select", "v": {"x", "y", "w", "h":
// the box, "s": the chosen item, "i": [[text, disabled], ...]}}.
struct WorldReport
{
    enum Kind
    {
        kCursor,
        kTooltip,
        kLink,
        kTitle,
        kSelect,
    } kind = kCursor;
    int32_t cursor = 0;
    std::string text;
    SelectList select;
};
bool ReadWorldReport(std::string_view payload, WorldReport* out);

} // namespace port::browser
