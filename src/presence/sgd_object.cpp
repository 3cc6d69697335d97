#include "presence/sgd_object.h"

#include "data/jsn_json.h"
#include "presence/sgd_visual.h"

RTTI_DEFINE_CLASS(SGD_Object, "SGD_Object", DAB_Node)

namespace
{
const char16_t* const kSgdObjectTypes[] = {u"wear",  u"floor", u"seat",       u"smiley",
                                            u"poke",  u"obstacle", u"anim",   u"background"};
const char16_t* const kSgdObjectSlots[] = {u"label",  u"door",   u"web",    u"music",   u"video",
                                           u"djSeat", u"screen", u"quizSeat", u"pickup", u"slotpet",
                                           u"pet_ki", nullptr,   u"ugt",    u"npc"};
const char16_t* const kSgdObjectLights[] = {u"alight", u"plight", u"slight", u"clight"};

bool SgdObjectHasSection(JSN_Json* document, const char16_t* name)
{
    return document->Section_GetSection(JSN_View(name), 0) != nullptr;
}
} // namespace

SGD_Object::SGD_Object()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGD_Object::~SGD_Object()
{
    PositionChanged.Event_DisconnectAll();
    RotationChanged.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t SGD_Object::Object_GetTypeFromString(const MOS_StringTemp& word)
{
    for (int32_t i = 0; i < 8; ++i)
        if (word == MOS_StringTemp(kSgdObjectTypes[i])) return i + 1;
    return 0;
}

JSN_Json* SGD_Object::Object_GetDocument(int32_t which)
{
    const Text& text = which ? m_Meta : m_TemplateMeta;
    std::unique_ptr<JSN_Json>& document = m_Documents[which];
    if (document && m_DocumentTexts[which] == text) return document.get();
    document.reset();
    m_DocumentTexts[which] = text;
    if (text.StringMemory_IsEmpty()) return nullptr;
    auto parsed = std::make_unique<JSN_Json>();
    if (!parsed->Json_ReadFromString(JSN_ToView(text), 0)) return nullptr;
    document = std::move(parsed);
    return document.get();
}

int32_t SGD_Object::Object_HasSlot(int32_t kind)
{
    if (kind < 0 || kind > 13) return 0;
    JSN_Json* document = Object_GetDocument(kind == 9 ? 1 : 0);
    if (!document) return 0;
    if (kind == 11)
    {
        for (const char16_t* name : kSgdObjectLights)
            if (SgdObjectHasSection(document, name)) return 1;
        return 0;
    }
    return SgdObjectHasSection(document, kSgdObjectSlots[kind]) ? 1 : 0;
}

SGD_Visual* SGD_Object::Object_GetVisual() const
{
    DAB_Node* child = Node_GetChild(u"visual", 0);
    return RTTI_IsKindOf(child, SGD_Visual::GetStaticClass()) ? static_cast<SGD_Visual*>(child) : nullptr;
}
