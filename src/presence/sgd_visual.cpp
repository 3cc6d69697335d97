#include "presence/sgd_visual.h"

#include "data/dab_factory.h"
#include "presence/sgd_object.h"

#include <vector>

RTTI_DEFINE_CLASS(SGD_Visual, "SGD_Visual", DAB_Node)

SGD_Visual::SGD_Visual()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGD_Visual::~SGD_Visual()
{
    VisualChanged.Event_DisconnectAll();
    BehaviorChanged.Event_DisconnectAll();
    AttachmentAdded.Event_DisconnectAll();
    AttachmentRemoved.Event_DisconnectAll();
    FaceChanged.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGD_Visual::Visual_SetAssetName(const Text& name)
{
    if (name == m_AssetName) return;
    m_AssetName = name;
    VisualChanged.Event_Fire();
}

SGS_VisualItem* SGD_Visual::Visual_GetItem() const
{
    DAB_Node* parent = Node_GetParent();
    return RTTI_IsKindOf(parent, SGD_Object::GetStaticClass()) ? static_cast<SGD_Object*>(parent) : nullptr;
}

// ---- attachments ----

namespace
{
const char16_t kSgdVisualAttachments[] = u"attachments";

void SgdVisualDeleteNode(DAB_Node* node)
{
    if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner()))
        factory->Factory_DeleteNode(&node, 0, 0);
    else if (DAB_Node* parent = node->Node_GetParent())
        parent->Node_ChildDetach(node);
}
} // namespace

SGD_Visual* SGD_Visual::Visual_GetVisual(DAB_Node* node)
{
    DAB_Node* child = node ? node->Node_GetChild(u"visual", 0) : nullptr;
    return RTTI_IsKindOf(child, SGD_Visual::GetStaticClass()) ? static_cast<SGD_Visual*>(child) : nullptr;
}

SGD_Object* SGD_Visual::Visual_GetSlotAttachment(const MOS_StringTemp& slotName) const
{
    DAB_Node* attachments = Node_GetChild(kSgdVisualAttachments, 0);
    DAB_Node* child = attachments && slotName.m_Length > 0 ? attachments->Node_GetChild(slotName, 0) : nullptr;
    return RTTI_IsKindOf(child, SGD_Object::GetStaticClass()) ? static_cast<SGD_Object*>(child) : nullptr;
}

SGS_VisualItem* SGD_Visual::VisualData_GetSlotAttachment(const MOS_StringTemp& slotName)
{
    return Visual_GetSlotAttachment(slotName);
}

SGD_Visual::Text SGD_Visual::Visual_GetAttachmentAsset(const MOS_StringTemp& slotName) const
{
    SGD_Visual* visual = Visual_GetVisual(Visual_GetSlotAttachment(slotName));
    return visual ? visual->m_AssetName : Text();
}

int32_t SGD_Visual::Visual_FindAttachment(const MOS_StringTemp& slotName, const MOS_StringTemp& metaText,
                                          const MOS_StringTemp& assetName) const
{
    SGD_Object* item = Visual_GetSlotAttachment(slotName);
    SGD_Visual* visual = Visual_GetVisual(item);
    return visual && MOS_StringTemp(visual->m_AssetName).StringTemp_IsEqual(assetName) &&
                   MOS_StringTemp(item->m_Meta).StringTemp_IsEqual(metaText)
               ? 1
               : 0;
}

void SGD_Visual::Visual_SetAttachment(const MOS_StringTemp& slotName, int32_t itemId, const MOS_StringTemp& metaText,
                                      const MOS_StringTemp& templateMetaText, const MOS_StringTemp& assetName)
{
    if (slotName.m_Length == 0)
    {
        Text line(MOS_StringTemp(u"slot name is empty! asset: "));
        line += assetName;
        GetStaticClass()->Class_Log(RTTI_Class::LOG_WARN, "SGD_Visual::Visual_SetAttachment", MOS_StringTemp(line));
        return;
    }
    auto* factory = static_cast<DAB_Factory*>(Node_GetListOwner());
    DAB_Node* attachments = Node_GetChild(kSgdVisualAttachments, 0);
    if (!attachments && factory)
    {
        attachments = factory->Node_Create(u"DAB_Node", kSgdVisualAttachments, 0);
        if (attachments) Node_ChildAttach(attachments);
    }
    const Text slot(slotName);
    SGD_Object* item = Visual_GetSlotAttachment(slotName);
    if (assetName.m_Length == 0)
    {
        if (!item) return;
        SgdVisualDeleteNode(item);
        AttachmentRemoved.Event_Fire(slot, 0);
        return;
    }
    if (item)
    {
        SGD_Visual* visual = Visual_GetVisual(item);
        if (!visual || !MOS_StringTemp(visual->m_AssetName).StringTemp_IsEqual(assetName) || item->m_ObjectId != itemId)
        {
            SgdVisualDeleteNode(item);
            item = nullptr;
            AttachmentRemoved.Event_Fire(slot, 1);
        }
    }
    if (!item)
    {
        if (!factory || !attachments) return;
        item = static_cast<SGD_Object*>(factory->Node_Create(u"SGD_Object", slotName, 0));
        if (!item) return;
        if (DAB_Node* visual = factory->Node_Create(u"SGD_Visual", u"visual", 0)) item->Node_ChildAttach(visual);
        attachments->Node_ChildAttach(item);
    }
    item->m_ObjectId = itemId;
    item->Object_SetMetaText(Text(metaText));
    item->Object_SetTemplateMetaText(Text(templateMetaText));
    if (SGD_Visual* visual = Visual_GetVisual(item))
    {
        visual->m_OwnerId = itemId;
        visual->Visual_SetAssetName(Text(assetName));
    }
    AttachmentAdded.Event_Fire(slot);
}

void SGD_Visual::Visual_AnnounceAttachments()
{
    DAB_Node* attachments = Node_GetChild(kSgdVisualAttachments, 0);
    if (!attachments) return;
    // A handler may change the list: collect the names first.
    std::vector<Text> names;
    for (int32_t i = 0; i < attachments->Node_GetNumOfChildren(); ++i)
        names.push_back(attachments->Node_GetChildAt(i)->Node_GetName());
    for (const Text& name : names) AttachmentAdded.Event_Fire(name);
}

void SGD_Visual::Visual_SetFaceText(const Text& text)
{
    if (text == m_FaceText) return;
    m_FaceText = text;
    FaceChanged.Event_Fire();
}
