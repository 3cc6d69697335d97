// Attachment strings of the presence and room servers: the input is split at its first NUL into two
// strings (each byte one unit) that are applied one after the other to an avatar visual, so the
// second replaces and removes what the first made. Afterwards every worn item is one child named by
// a plain slot name, carrying a visual with an asset name.
#include "application/src/application_main/sgb_factory.h"
#include "data/dab_database.h"
#include "fuzz_common.h"
#include "presence/sgd_object.h"
#include "presence/sgd_visual.h"

#include <cstdlib>
#include <string>

namespace
{
struct FuzzVisualWorld
{
    SGB_Factory factory;
    DAB_DataBase base{MOS_StringTemp(u"fuzz"), &factory};

    FuzzVisualWorld()
    {
        factory.m_DataBase.Reference_Assign(&base);
        const std::string des =
            "[n0]\n{\nt = \"dab_node\"\nn = \"data\"\n[n0]\n{\nt = \"dab_node\"\nn = \"template\"\n"
            "[n0]\n{\nt = \"sgd_object\"\nn = \"object\"\n}\n[n1]\n{\nt = \"sgd_visual\"\nn = \"visual\"\n}\n}\n}\n"
            "[n1]\n{\nt = \"dab_node\"\nn = \"dab\"\n[n0]\n{\nt = \"dab_node\"\nn = \"template\"\n"
            "[n0]\n{\nt = \"dab_node\"\nn = \"node\"\n}\n}\n}\n";
        const std::string file =
            FuzzScratch::Get().Write("visual.des", reinterpret_cast<const uint8_t*>(des.data()), des.size());
        if (base.DataBase_Load(MOS_StringT<24, 1>(FuzzWiden(file).c_str()), 1, base.DataBase_GetRoot(), 0) != 1)
            std::abort();
    }
};

void FuzzCheckAttachments(const SGD_Visual* visual)
{
    const DAB_Node* attachments = visual->Node_GetChild(u"attachments", 0);
    if (!attachments) return;
    for (int32_t i = 0; i < attachments->Node_GetNumOfChildren(); ++i)
    {
        const DAB_Node* child = attachments->Node_GetChildAt(i);
        const MOS_StringT<24, 1>& name = child->Node_GetName();
        if (name.StringMemory_IsEmpty() || name.StringMemory_ContainsChar(u'.', 0)) std::abort();
        if (visual->Visual_GetAttachment(MOS_StringTemp(name)) != child) std::abort();
        const SGD_Visual* worn = static_cast<const SGD_Object*>(child)->Object_GetVisual();
        if (!worn || worn->m_AssetName.StringMemory_IsEmpty()) std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    static FuzzVisualWorld* world = new FuzzVisualWorld();
    std::u16string texts[2];
    FuzzSplitAtNul(data, size, texts);
    DAB_Node* node = world->factory.Node_Create(u"SGD_Visual", u"7", 0);
    auto* visual = static_cast<SGD_Visual*>(node);
    for (const std::u16string& text : texts)
    {
        visual->Visual_SetAttachmentString(MOS_StringT<24, 1>(MOS_StringTemp(text.data(), int32_t(text.size()))));
        FuzzCheckAttachments(visual);
    }
    world->factory.Factory_DeleteNode(&node, 0, 1);
    world->factory.Factory_GarbageCollect();
    return 0;
}
