#include "scene/avatar/sgs_face.h"

#include "asset/kinds/sga_face.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "render/dre_texture.h"

#include <cmath>

RTTI_DEFINE_CLASS(SGS_Face, "SGS_Face", RTTI_Node)

namespace
{
bool FaceRecordHolds(const SGS_Face::Record& record, const MOS_StringTemp& name, const MOS_StringTemp& description)
{
    return MOS_StringTemp(record.m_TextureName).StringTemp_IsEqual(name) &&
           MOS_StringTemp(record.m_Description).StringTemp_IsEqual(description);
}

// Sets an element state of the instance to the step whose value lies nearest to value.
void FaceSetStateValue(SGA_Face& asset, const MOS_StringTemp& instance, const MOS_StringTemp& element,
                       const MOS_StringTemp& state, float value)
{
    const SGA_Face::StateValue* current = asset.Face_GetStateValue(instance, element, state);
    if (!current || !current->m_State) return;
    const SGA_Face::State& definition = *current->m_State;
    int32_t step = 0;
    const float range = definition.m_Max - definition.m_Min;
    if (definition.m_NumOfSteps > 1 && std::fabs(range) > 0.0f)
    {
        const float steps = (value - definition.m_Min) / range * float(definition.m_NumOfSteps - 1);
        step = std::isfinite(steps) ? int32_t(std::lround(std::fmax(0.0f, std::fmin(steps, 2.0e9f)))) : 0;
    }
    asset.Face_SetStateStep(instance, element, state, step, 0);
}

PIG_Color::RGBA_F32 FaceReadColour(const SGA_Face& asset, const MOS_StringTemp& instance,
                                   const MOS_StringTemp& element)
{
    return {asset.Face_GetStateFloat(instance, element, u"cr", 1.0f),
            asset.Face_GetStateFloat(instance, element, u"cg", 1.0f),
            asset.Face_GetStateFloat(instance, element, u"cb", 1.0f),
            asset.Face_GetStateFloat(instance, element, u"ca", 1.0f)};
}
} // namespace

void SGS_Face::Record::Record_Reset()
{
    m_TextureName = Text();
    m_Description = Text();
    m_Asset = nullptr;
    m_Generic = 0;
    m_TextureSize = 256;
    m_RequestOption = 1;
}

SGS_Face::SGS_Face()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_Face::~SGS_Face()
{
    m_TextureHandler.Handler_DisconnectAll();
    m_PendingHandler.Handler_DisconnectAll();
    if (SGA_Face* current = m_Current.m_Asset.Get())
        current->Face_ReleaseInstance(MOS_StringTemp(m_Current.m_TextureName));
    m_Pending.Record_Reset();
    m_Current.Record_Reset();
    m_Elements.clear();
    m_ElementCount = 0;
    m_Texture = nullptr;
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGA_Face* SGS_Face::Face_GetPendingAsset() const
{
    return m_Pending.m_Asset.Get();
}

SGA_Face* SGS_Face::Face_GetCurrentAsset() const
{
    return m_Current.m_Asset.Get();
}

DRE_Texture* SGS_Face::Face_GetTexture() const
{
    return m_Texture.Get();
}

void SGS_Face::Face_Request(const MOS_StringTemp& textureName, const MOS_StringTemp& description, int32_t size,
                            int32_t generic, int32_t closed, int32_t requestOption)
{
    if (textureName.m_Length == 0 || description.m_Length == 0) return;
    // While a face loads, repeating it is dropped; otherwise repeating the face shown is.
    const Record& last = m_Pending.m_Asset ? m_Pending : m_Current;
    if (FaceRecordHolds(last, textureName, description)) return;

    m_TextureHandler.Handler_DisconnectAll();
    m_PendingHandler.Handler_DisconnectAll();
    m_Flags = closed ? (m_Flags | FF_CLOSED) : (m_Flags & ~FF_CLOSED);

    m_Pending.m_TextureName = Text(textureName);
    m_Pending.m_Description = Text(description);
    const SGA_Face::Text templateName = SGA_Face::Face_GetTemplateName(m_Pending.m_Description);
    SGA_AssetController* controller = SGA_GetAssetServices().assetController;
    SGA_Asset* asset = controller && !templateName.StringMemory_IsEmpty()
                           ? controller->AssetController_RequestAssetByClassName(
                                 u"SGA_Face", MOS_StringTemp(templateName), 0, requestOption)
                           : nullptr;
    m_Pending.m_Asset = asset;
    m_Pending.m_Generic = generic;
    m_Pending.m_TextureSize = size;
    m_Pending.m_RequestOption = requestOption;

    if (SGA_Face* pending = m_Pending.m_Asset.Get())
        EVS_Connect(pending->AssetEvent, pending, this, m_PendingHandler, &SGS_Face::OnAssetEventImplementation);
    m_Flags &= ~FF_TEXTURE_READY;
}

int32_t SGS_Face::Face_IsGeneric() const
{
    if (m_Current.m_Asset) return m_Current.m_Generic;
    if (m_Pending.m_Asset) return m_Pending.m_Generic;
    return 0;
}

void SGS_Face::OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    SGA_Face* pending = m_Pending.m_Asset.Get();
    if (record.Arg<0>() != SGA_Asset::ASSET_LOADED || !pending || sender != pending) return;
    m_PendingHandler.Handler_DisconnectAll();

    if (SGA_Face* current = m_Current.m_Asset.Get())
    {
        const bool same = current == pending && MOS_StringTemp(m_Current.m_TextureName)
                                                    .StringTemp_IsEqual(MOS_StringTemp(m_Pending.m_TextureName));
        if (!same)
        {
            current->Face_ReleaseInstance(MOS_StringTemp(m_Current.m_TextureName));
            m_Current.m_Asset = nullptr;
        }
    }
    if (!m_Current.m_Asset)
        pending->Face_CreateInstance(MOS_StringTemp(m_Pending.m_TextureName), m_Pending.m_TextureSize,
                                     m_Pending.m_TextureSize);

    m_Current.m_TextureName = m_Pending.m_TextureName;
    m_Current.m_Description = m_Pending.m_Description;
    m_Current.m_Asset = pending;
    m_Current.m_Generic = m_Pending.m_Generic;
    m_Current.m_TextureSize = m_Pending.m_TextureSize;
    m_Current.m_RequestOption = m_Pending.m_RequestOption;
    m_Pending.Record_Reset();

    Face_ApplyDescription();
    Face_ReadElements();
    Face_ReadSkinColour();

    m_TextureHandler.Handler_DisconnectAll();
    EVS_Connect(pending->FaceTextureAvailable, pending, this, m_TextureHandler,
                &SGS_Face::OnFaceTextureAvailableImplementation);
    pending->Face_RequestTexture(MOS_StringTemp(m_Current.m_TextureName), m_Current.m_RequestOption,
                                 m_Current.m_Generic);
}

void SGS_Face::Face_ApplyDescription()
{
    SGA_Face* asset = m_Current.m_Asset.Get();
    if (!asset) return;
    const MOS_StringTemp name(m_Current.m_TextureName);
    asset->Face_FromString(name, m_Current.m_Description);
    if (m_Flags & FF_CLOSED)
    {
        for (const char16_t* eye : {u"Eyes L", u"Eyes R"})
        {
            const int32_t variant = asset->Face_GetDerivate(eye, u"closed");
            if (variant < 0) continue;
            asset->Face_SetViewIndex(name, eye, variant);
            FaceSetStateValue(*asset, name, eye, u"cr", 0.0f);
            FaceSetStateValue(*asset, name, eye, u"cg", 0.0f);
            FaceSetStateValue(*asset, name, eye, u"cb", 0.0f);
            FaceSetStateValue(*asset, name, eye, u"ca", 1.0f);
        }
        return;
    }
    const bool cannotClose = asset->Face_GetViewIndex(name, u"Eyes L") == 0 &&
                             asset->m_FileName.StringMemory_ContainsCharsNoCase("-02", 0);
    m_Flags = cannotClose ? (m_Flags | FF_EYES_CANNOT_CLOSE) : (m_Flags & ~FF_EYES_CANNOT_CLOSE);
}

void SGS_Face::Face_ReadElements()
{
    SGA_Face* asset = m_Current.m_Asset.Get();
    const int32_t count = asset ? asset->Face_GetNumOfElements(0) : 0;
    m_Elements.assign(size_t(count), Element());
    m_ElementCount = count;
    const MOS_StringTemp name(m_Current.m_TextureName);
    for (int32_t i = 0; i < count; ++i)
    {
        Element& element = m_Elements[size_t(i)];
        element.m_Name = asset->Face_GetElementName(i);
        const MOS_StringTemp elementName(element.m_Name);
        const int32_t variant = asset->Face_GetViewIndex(name, elementName);
        if (variant == -1) continue;
        element.m_AssetName = asset->Face_GetViewOText(elementName, variant);
        if (!element.m_AssetName.StringMemory_IsEmpty()) element.m_Colour = FaceReadColour(*asset, name, elementName);
    }
}

void SGS_Face::Face_ReadSkinColour()
{
    m_SkinColourIndex = 0;
    const SGA_Face* asset = m_Current.m_Asset.Get();
    if (!asset) return;
    const PIG_Color::RGBA_F32 colour = FaceReadColour(*asset, MOS_StringTemp(m_Current.m_TextureName), u"Head");
    m_SkinColourIndex = asset->Face_FindNearestColor(u"Head", colour);
}

void SGS_Face::OnFaceTextureAvailableImplementation(const EVS_RecordT<const Text*, DRE_Texture*, int32_t>& record)
{
    const Text* name = record.Arg<0>();
    if (!name) return;
    const MOS_StringTemp given(*name);
    if (!given.StringTemp_IsEqual(MOS_StringTemp(m_Current.m_TextureName)) &&
        !given.StringTemp_IsEqual(MOS_StringTemp(m_Pending.m_TextureName)))
        return;
    m_Texture = record.Arg<1>();
    m_Flags = record.Arg<2>() ? (m_Flags | FF_TEXTURE_FLAG) : (m_Flags & ~FF_TEXTURE_FLAG);
    m_Flags |= FF_TEXTURE_READY;
}
