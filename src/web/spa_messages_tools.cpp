// Web messages of the tools and shows: the image and texture editors, the asset tool, the DJ and
// quiz shows, the camera state, pet-party aiming, the canvas watermark, the generic callback, the
// sound requests and the page scrape report.
#include "base/mos_file_name.h"
#include "platform/os_global_events.h"
#include "web/spa_messages.h"

namespace
{
using ToolText = SPA_WebInterface::Text;
const char* const kToolMethod = "SPA_WebInterface::WebInterface_HandleMessageFromSPA";

// A sound file is only compared with sample names: longer texts or texts with a NUL are refused.
constexpr int32_t kMaxSoundFileUnits = 260;
constexpr int32_t kMaxActionUnits = 1 << 20;

template <auto Event> int32_t ToolDocument(SPA_WebInterface& bridge, JSN_Json* document, const ToolText&)
{
    const JSN_Json* parsed = document;
    (bridge.*Event).Event_Fire(parsed);
    return 1;
}

int32_t ToolImageEditorReset(SPA_WebInterface& bridge, JSN_Json* document, const ToolText&)
{
    bridge.ImageEditorReset.Event_Fire(SPA_ReadFloat(*document, u"duration", 0.3f));
    return 1;
}

int32_t ToolPreviewState(SPA_WebInterface& bridge, JSN_Json* document, const ToolText&)
{
    const ToolText state = SPA_ReadString(*document, u"state");
    bridge.UgcItemPreviewState.Event_Fire(state);
    return 1;
}

template <auto Event> int32_t ToolTexture(SPA_WebInterface& bridge, JSN_Json* document, const ToolText&)
{
    const ToolText context = SPA_ReadString(*document, u"context");
    const ToolText path = SPA_ReadString(*document, u"texturePath");
    (bridge.*Event).Event_Fire(context, path);
    return 1;
}

int32_t ToolBlendTexture(SPA_WebInterface& bridge, JSN_Json* document, const ToolText&)
{
    const ToolText context = SPA_ReadString(*document, u"context");
    const ToolText url = SPA_ReadString(*document, u"url");
    const float fgf = SPA_ReadFloat(*document, u"fgf", 0.0f);
    const float fgcf = SPA_ReadFloat(*document, u"fgcf", 0.0f);
    const float bgf = SPA_ReadFloat(*document, u"bgf", 0.0f);
    const float bgcf = SPA_ReadFloat(*document, u"bgcf", 0.0f);
    bridge.UgcItemBlendTexture.Event_Fire(context, url, fgf, fgcf, bgf, bgcf);
    return 1;
}

// The message's "data" by kind into the tool's document: a string, a copy of an object, a bool,
// an integer's low 32 bits, a number as a 32-bit float; nothing for other kinds.
void ToolCopyData(const JSN_Json& message, JSN_Json& out)
{
    const JSN_Section::Connector* member = message.Section_FindMember(u"data");
    if (!member) return;
    const JSN_Node* node = member->Connector_GetChild();
    if (const JSN_Section* object = JSN_Node::Node_AsSection(node))
    {
        out.Section_SetMember(u"data", object->Node_Clone());
        return;
    }
    const JSN_Value* value = JSN_Node::Node_AsValue(node);
    if (!value) return;
    switch (value->Value_GetKind())
    {
    case JSN_Value::KIND_STRING:
        out.Section_SetString(u"data", JSN_ToView(value->Value_GetString(JSN_GetEmptyString())));
        break;
    case JSN_Value::KIND_BOOLEAN:
        out.Section_SetBool(u"data", value->Value_GetFlag() != 0);
        break;
    case JSN_Value::KIND_INTEGER:
        out.Section_SetInteger(u"data", static_cast<int32_t>(static_cast<uint32_t>(value->Value_GetInteger())));
        break;
    case JSN_Value::KIND_NUMBER:
        out.Section_SetReal(u"data", static_cast<double>(static_cast<float>(value->Value_GetNumber())));
        break;
    default:
        break;
    }
}

int32_t ToolAssetTool(SPA_WebInterface& bridge, JSN_Json* document, const ToolText&)
{
    const ToolText command = SPA_ReadString(*document, u"command");
    JSN_Json data;
    ToolCopyData(*document, data);
    const JSN_Json* parsed = &data;
    bridge.AssetTool.Event_Fire(command, parsed);
    return 1;
}

int32_t ToolGenericCallback(SPA_WebInterface& bridge, JSN_Json* document, const ToolText&)
{
    const JSN_String& action = SPA_ReadString(*document, u"action");
    if (action.StringMemory_GetLength() > kMaxActionUnits) return 0;
    JSN_Json second;
    if (!second.Json_ReadFromString(JSN_ToView(action), 0)) return 0;
    JSN_Section* root = &second;
    bridge.GenericCallback.Event_Fire(root);
    return 1;
}

int32_t ToolDjViewRegion(SPA_WebInterface&, JSN_Json*, const ToolText&)
{
    return 1;
}

int32_t ToolPetPartyAutoAim(SPA_WebInterface& bridge, JSN_Json*, const ToolText& text)
{
    bridge.PetPartyRequestAutoAim.Event_Fire(text);
    return 1;
}

// The "file" text, or false (with a warning) when it is too long or holds a NUL.
bool ToolSoundFile(SPA_WebInterface& bridge, const JSN_Json& document, ToolText& file)
{
    file = SPA_ReadString(document, u"file");
    bool fits = file.StringMemory_GetLength() <= kMaxSoundFileUnits;
    for (int32_t i = 0; fits && i < file.StringMemory_GetLength(); ++i)
        if (file[i] == 0) fits = false;
    if (!fits) bridge.WebInterface_Log(RTTI_Class::LOG_WARN, kToolMethod, MOS_StringTemp(u"sound file refused"));
    return fits;
}

int32_t ToolPlaySound(SPA_WebInterface& bridge, JSN_Json* document, const ToolText&)
{
    const int32_t seek = SPA_ReadInt(*document, u"seek", 0);
    const float volume = SPA_ReadFloat(*document, u"volume", -1.0f);
    if (!(volume >= 0.01f)) return 0;
    ToolText file;
    if (!ToolSoundFile(bridge, *document, file)) return 0;
    MOS_FileName name;
    name.FileName_Set(MOS_StringTemp(file));
    const ToolText sound = name.FileName_GetName();
    if (sound.StringMemory_IsEmpty()) return 1;
    if (OS_GlobalEvents* events = OS_GlobalEvents::GetInstance())
        events->RequestSoundWithOffsetAndVolume.Event_Fire(sound, seek, volume);
    return 1;
}

int32_t ToolStopSound(SPA_WebInterface& bridge, JSN_Json* document, const ToolText&)
{
    ToolText file;
    if (!ToolSoundFile(bridge, *document, file)) return 0;
    if (OS_GlobalEvents* events = OS_GlobalEvents::GetInstance()) events->StopSound.Event_Fire(file);
    return 1;
}

int32_t ToolScrape(SPA_WebInterface& bridge, JSN_Json* document, const ToolText&)
{
    ToolText line(u"handle: ");
    line += SPA_ReadString(*document, u"handle");
    line += u", url: ";
    line += SPA_ReadString(*document, u"url");
    line += u", regex: ";
    line += SPA_ReadString(*document, u"regex");
    bridge.WebInterface_Log(RTTI_Class::LOG_INFO, kToolMethod, line);
    return 1;
}
} // namespace

void SPA_RegisterToolMessages()
{
    using W = SPA_WebInterface;
    W::RegisterHandler(W::W2C_IMAGEEDITOR_SELECTMEDIA, &ToolDocument<&W::ImageEditorSelectMedia>, 1);
    W::RegisterHandler(W::W2C_IMAGEEDITOR_SET_MEDIA, &ToolDocument<&W::ImageEditorSetMedia>, 1);
    W::RegisterHandler(W::W2C_IMAGEEDITOR_SET_CANVAS, &ToolDocument<&W::ImageEditorSetCanvas>, 1);
    W::RegisterHandler(W::W2C_IMAGEEDITOR_SET_AUTO_ADJUSTMENT, &ToolDocument<&W::ImageEditorSetAutoAdjustment>, 1);
    W::RegisterHandler(W::W2C_IMAGEEDITOR_SET_CONTROLS, &ToolDocument<&W::ImageEditorSetControls>, 1);
    W::RegisterHandler(W::W2C_IMAGEEDITOR_CROP, &ToolDocument<&W::ImageEditorCrop>, 1);
    W::RegisterHandler(W::W2C_IMAGEEDITOR_FILTER, &ToolDocument<&W::ImageEditorFilter>, 1);
    W::RegisterHandler(W::W2C_IMAGEEDITOR_RESET, &ToolImageEditorReset, 1);
    W::RegisterHandler(W::W2C_TEXTUREEDITOR_PREVIEW_STATE, &ToolPreviewState, 1);
    W::RegisterHandler(W::W2C_TEXTUREEDITOR_SET_TEXTURE, &ToolTexture<&W::UgcItemSetTexture>, 1);
    W::RegisterHandler(W::W2C_TEXTUREEDITOR_BLEND_TEXTURE, &ToolBlendTexture, 1);
    W::RegisterHandler(W::W2C_TEXTUREEDITOR_PRINT, &ToolTexture<&W::UgcItemSubmit>, 1);
    W::RegisterHandler(W::W2C_ASSETTOOL, &ToolAssetTool, 1);
    W::RegisterHandler(W::W2C_GENERIC_CALLBACK, &ToolGenericCallback, 1);
    W::RegisterHandler(W::W2C_DJ_STATE, &ToolDocument<&W::DJBattleState>, 1);
    W::RegisterHandler(W::W2C_DJ_TICKER, &ToolDocument<&W::DJBattleTicker>, 1);
    W::RegisterHandler(W::W2C_QUIZ_STATE, &ToolDocument<&W::QuizShowState>, 1);
    W::RegisterHandler(W::W2C_DJ_VIEW_REGION, &ToolDjViewRegion, 1);
    W::RegisterHandler(W::P2C_AR_STATE, &ToolDocument<&W::ArcState>, 1);
    W::RegisterHandler(W::W2C_PETPARTY_AUTO_AIM, &ToolPetPartyAutoAim, 1);
    W::RegisterHandler(W::W2C_CANVAS_WATERMARK, &ToolDocument<&W::ShowHideWatermark>, 1);
    W::RegisterHandler(W::W2C_PLAY_SOUND, &ToolPlaySound, 1);
    W::RegisterHandler(W::W2C_STOP_SOUND, &ToolStopSound, 1);
    W::RegisterHandler(W::P2C_SCRAPE, &ToolScrape, 1);
}
