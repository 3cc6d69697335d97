// Item simulation messages of the room (UTF-8 JSON in the input) read by a pet's meta and command
// readers, and web-application auto-aim requests read by the pet handler. A read command holds at
// least one step with a name, and a target of a known kind where its class takes one.
#include "data/jsn_json.h"
#include "fuzz_common.h"
#include "scene/embeds/emb_pet_handler.h"
#include "scene/embeds/emb_pet_ki.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    MOS_StringT<24, 1> text;
    MOS_StringT_SetFromUTF8(text, reinterpret_cast<const char*>(data), int32_t(size));
    JSN_Json document;
    if (document.Json_ReadFromString(JSN_ToView(text), 0))
    {
        EMB_PetKI::Meta meta;
        if (meta.Meta_Read(document) && meta.Meta_GetCount() <= 0) std::abort();
        EMB_PetKI pet;
        if (pet.PetKI_ReadCommand(document))
        {
            EMB_PetKI::Command* command = pet.PetKI_GetPending();
            if (!command || command->Command_GetSteps().Array_GetCount() <= 0) std::abort();
            for (const auto& step : command->Command_GetSteps())
                if (step.m_Name.StringMemory_IsEmpty()) std::abort();
            EMB_PetKI::Target target;
            if (target.Target_Read(document) && target.m_Kind == EMB_PetKI::Target::KIND_NONE) std::abort();
        }
    }
    EMB_PetHandler handler;
    handler.PetHandler_ReadRequest(text);
    if (handler.PetHandler_GetNextCheck() != -1.0f) std::abort();
    return 0;
}
