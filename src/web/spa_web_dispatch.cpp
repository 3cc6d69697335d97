// The dispatch of web messages: one table by message value, filled by the families of messages.
#include "web/spa_messages.h"

namespace
{
struct SpaDispatchEntry
{
    SPA_WebInterface::Handler handler = nullptr;
    int32_t parses = 1;
};

// The messages whose handlers read no members; their text is not parsed.
constexpr int32_t kSpaWithoutMembers[] = {1, 3, 7, 16, 20, 24, 28, 29, 36, 45};
// Accepted without effect, unparsed.
constexpr int32_t kSpaWithoutEffect[] = {22, 25, 73};

SpaDispatchEntry* SpaBuildTable()
{
    static SpaDispatchEntry table[SPA_WebInterface::W2C_COUNT];
    static const bool defaults = []
    {
        for (int32_t value : kSpaWithoutMembers) table[value].parses = 0;
        for (int32_t value : kSpaWithoutEffect) table[value].parses = 0;
        return true;
    }();
    (void)defaults;
    return table;
}

SpaDispatchEntry* SpaTable()
{
    static SpaDispatchEntry* table = []
    {
        SpaDispatchEntry* built = SpaBuildTable();
        SPA_RegisterSessionMessages();
        SPA_RegisterServerMessages();
        SPA_RegisterInputMessages();
        SPA_RegisterViewMessages();
        SPA_RegisterAvatarMessages();
        SPA_RegisterToolMessages();
        return built;
    }();
    return table;
}
} // namespace

void SPA_WebInterface::RegisterHandler(SPA_TO_CLIENT value, Handler handler, int32_t parses)
{
    if (value < 0 || value >= W2C_COUNT) return;
    SpaDispatchEntry* table = SpaBuildTable();
    table[value].handler = handler;
    table[value].parses = parses;
}

int32_t SPA_WebInterface::WebInterface_HandleMessageFromSPA(int32_t value, const Text& text)
{
    if (value < 0 || value >= W2C_COUNT)
    {
        Text line(u"unhandled command: ");
        line += Text(value);
        line += u", parameters: ";
        line += text;
        WebInterface_Log(RTTI_Class::LOG_DEBUG, "SPA_WebInterface::WebInterface_HandleMessageFromSPA", line);
        return 0;
    }
    const SpaDispatchEntry& entry = SpaTable()[value];
    if (!entry.parses) return entry.handler ? entry.handler(*this, nullptr, text) : 1;
    JSN_Json document;
    if (!document.Json_ReadFromString(JSN_ToView(text), 0)) return 0;
    return entry.handler ? entry.handler(*this, &document, text) : 1;
}
