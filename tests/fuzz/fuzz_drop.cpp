// Dropped data: the desktop's drop events as SDL delivers them, collected by the desktop port into
// offers and read by a window's drop target into its data object, which then hands the items out
// in each format. The input is a series of events, each a kind byte (bits 0-1: begin, file, text,
// complete; bit 2: a second window) and, for a file or a text, its bytes up to a zero byte.
#include "fuzz_common.h"
#include "platform/dnd_drop_target.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace
{
const char16_t* const kFormats[] = {u"CF_HDROP", u"UniformResourceLocatorW", u"UniformResourceLocator",
                                    u"CF_UNICODETEXT", u"CF_TEXT"};

class FuzzDropListener : public RTTI_Node
{
public:
    void OnDropped(const EVS_RecordT<MAT_Vector2, DND_DataObject*>& record)
    {
        auto* object = static_cast<DND_DataObject_WinOS*>(record.Arg<1>());
        if (!object) std::abort();
        std::vector<DND_FormatDesc> offered;
        object->EnumFormatEtc(1, offered);
        for (const char16_t* name : kFormats)
        {
            const DND_FormatDesc desc = DND_FormatFromName(MOS_StringTemp(name));
            std::optional<std::vector<std::uint8_t>> bytes;
            const bool found = object->GetData(desc, bytes) == DND_S_OK;
            if (found != (object->QueryGetData(desc) == DND_S_OK)) std::abort();
        }
        for (int32_t i = 0; i < object->DataObject_GetCount(); ++i)
            for (const MOS_StringT<24, 1>& text : object->DataObject_GetData(i)->m_Strings)
                m_Units += size_t(text.StringMemory_GetLength());
    }
    size_t m_Units = 0;
    EVS_HandlerTemplate<FuzzDropListener> m_Handler;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    DND_DropTarget_WinOS target;
    for (const char16_t* name : kFormats) target.DropTarget_AddFormat(MOS_StringTemp(name));
    target.RegisterDropWindow(1);
    FuzzDropListener listener;
    EVS_Connect(target.DataDropped, &target, &listener, listener.m_Handler, &FuzzDropListener::OnDropped);
    static const Uint32 kinds[4] = {SDL_DROPBEGIN, SDL_DROPFILE, SDL_DROPTEXT, SDL_DROPCOMPLETE};
    size_t at = 0;
    for (int events = 0; at < size && events < 64; ++events)
    {
        const uint8_t pick = data[at++];
        SDL_Event event;
        std::memset(&event, 0, sizeof event);
        event.type = kinds[pick & 3];
        event.drop.windowID = pick & 4 ? 2 : 1;
        if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT)
        {
            size_t end = at;
            while (end < size && data[end] != 0) ++end;
            // SDL hands over a text of its own allocation that the port frees.
            char* text = static_cast<char*>(SDL_malloc(end - at + 1));
            std::memcpy(text, data + at, end - at);
            text[end - at] = 0;
            event.drop.file = text;
            at = end + 1;
        }
        port::desktop::DispatchDropEvent(event);
    }
    // A drag the input left open ends.
    for (Uint32 window : {1u, 2u})
    {
        SDL_Event event;
        std::memset(&event, 0, sizeof event);
        event.type = SDL_DROPCOMPLETE;
        event.drop.windowID = window;
        port::desktop::DispatchDropEvent(event);
    }
    return 0;
}
