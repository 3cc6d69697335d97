// Station settings of room items, texts other users wrote: the input is split at NUL bytes into a
// template meta, a meta text and a control text, and every DJ and quiz station check and getter
// reads them. Then the item's info label fills its station text from them: the label stands over
// the item's visual in the scene on a small layout, with as many station words as the control
// text's first byte gives (bits 0-2, at most 5) and, with its bit 3, in a room whose own user 7 has
// the rights of the byte's bit 4 (pick) over the item (bit 5: owned by 7, else by 40).
#include "base/mos_unicode.h"
#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_value.h"
#include "fuzz_glyph_font.h"
#include "fuzz_scene_world.h"
#include "fuzz_usi.h"
#include "presence/sgd_object.h"
#include "presence/sgd_visual.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/behaviors/sgs_user_dj.h"
#include "scene/behaviors/sgs_user_quiz.h"
#include "windows/sgs_object_info_label.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
using Text = MOS_StringT<24, 1>;

std::string StationNode(const char* type, const char* name, const std::string& properties = "",
                        const std::string& children = "")
{
    return std::string("{\nType = \"") + type + "\"\n[Properties]\n{\nName_String = \"" + name + "\"\n" +
           properties + "}\n" + children + "}\n";
}

// The parts of the label that its observer fills.
std::string StationLabelLayout()
{
    const std::string icons =
        "[Child0]\n" + StationNode("Group", "Icon0") + "[Child1]\n" + StationNode("Group", "Icon1");
    const std::string parts =
        "[Child0]\n" + StationNode("ScalableBitmap", "Background", "Size_Vector2 = 120.0,24.0\n") +
        "[Child1]\n" +
        StationNode("Text", "Text", "FontName_String = \"font\"\nTextAreaSize_Vector2 = 100.0,16.0\n") +
        "[Child2]\n" + StationNode("Button", "LabelButton", "Action_String = \"label\"\n") + "[Child3]\n" +
        StationNode("Button", "IconButton", "Action_String = \"icon\"\n") + "[Child4]\n" +
        StationNode("Switch", "IconSwitch", "", icons) + "[Child5]\n" +
        StationNode("Switch", "IconButtonSwitch", "", icons);
    return "[UIFile]\n" + StationNode("Window", "LabelWindow", "", parts);
}

struct FuzzStationWorld : FuzzSceneWorld
{
    SGD_ChatSceneController* room = nullptr;
    DAB_Node* roomItems = nullptr;

    FuzzStationWorld()
    {
        room = static_cast<SGD_ChatSceneController*>(
            factory.Node_Create(u"SGD_ChatSceneController", u"room", 0));
        if (!room) std::abort();
        for (const char16_t* name : {u"userid", u"permissions", u"sceneid"})
        {
            auto* value = static_cast<DAB_S32*>(factory.Node_Create(u"dab_s32", name, 1));
            value->Value_SetCount(1);
            room->Node_ChildAttach(value);
        }
        room->FindNode<DAB_S32>(u"userid")->S32_SetValue(7, 0);
        room->FindNode<DAB_S32>(u"sceneid")->S32_SetValue(31, 0);
        roomItems = factory.Node_Create(u"dab_node", u"items", 0);
        room->Node_ChildAttach(roomItems);
    }
};

void Delete(FuzzSceneWorld& world, DAB_Node* node)
{
    if (node) world.factory.Factory_DeleteNode(&node, 0, 1);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    USI_Device* device = FuzzUsiSetUp({{"gui/fuzzstation.usi", StationLabelLayout()}});
    static const MOS_FileName font = FuzzGlyphFont();
    static FuzzStationWorld* world = new FuzzStationWorld();
    std::u16string texts[3];
    for (size_t i = 0, part = 0; i < size; ++i)
    {
        if (data[i] == 0 && part < 2)
        {
            ++part;
            continue;
        }
        texts[part] += char16_t(data[i]);
    }
    SGD_Object item;
    item.m_ObjectId = 4711;
    item.m_OwnerId = 40;
    item.m_LimitReachedTime = 10.0f;
    item.Object_SetTemplateMetaText(Text(texts[0].c_str()));
    item.Object_SetMetaText(Text(texts[1].c_str()));
    int32_t a = 0, b = 0;
    SGS_UserDJ::UserDJ_CheckSeat(&item, nullptr, 20.0f);
    SGS_UserDJ::UserDJ_GetAccessPermission(&item);
    SGS_UserDJ::UserDJ_GetMinMaxLevel(&item, a, b);
    SGS_UserDJ::UserDJ_GetRankedState(&item);
    SGS_UserDJ::UserDJ_GetSongLength(&item, a, b);
    SGS_UserDJ::UserDJ_GetSongLimits(&item, a, b);
    SGS_UserQuiz::UserQuiz_CheckSeat(&item, nullptr, 20.0f);
    SGS_UserQuiz::UserQuiz_GetMaxAnswers(&item, a, b);
    item.Object_HasSlot(5);

    // The same texts on a placed item under its info label.
    const uint8_t control = texts[2].empty() ? 0x0D : uint8_t(texts[2][0]);
    auto* placed = static_cast<SGD_Object*>(world->factory.Node_Create(u"SGD_Object", u"4711", 0));
    auto* visualData = static_cast<SGD_Visual*>(world->factory.Node_Create(u"SGD_Visual", u"visual", 0));
    if (!placed || !visualData) std::abort();
    placed->m_ObjectId = 4711;
    placed->m_OwnerId = (control & 0x20) ? 7 : 40;
    placed->m_Type = MOS_StringTemp(u"deco");
    placed->Object_SetTemplateMetaText(Text(texts[0].c_str()));
    placed->Object_SetMetaText(Text(texts[1].c_str()));
    placed->Node_ChildAttach(visualData);
    SGS_Scene* scene = world->scene;
    auto* roomItem = static_cast<SGD_Object*>(world->factory.Node_Create(u"SGD_Object", u"4711", 0));
    roomItem->m_ObjectId = 4711;
    roomItem->m_OwnerId = placed->m_OwnerId;
    world->roomItems->Node_ChildAttach(roomItem);
    world->room->FindNode<DAB_S32>(u"permissions")
        ->S32_SetValue((control & 0x10) ? SGD_ChatSceneController::PERMISSION_PICK : 0, 0);
    scene->Scene_SetRoomController((control & 0x08) ? world->room : nullptr);

    auto* visual = static_cast<SGS_Visual*>(
        scene->Scene_CreateMember(u"SGS_Visual", u"booth", scene->Scene_GetMemberNode()));
    if (!visual) std::abort();
    visual->Visual_SetDataNode(visualData);
    auto* label =
        static_cast<SGS_ObjectInfoLabel*>(scene->Scene_CreateMember(u"SGS_ObjectInfoLabel", u"info", visual));
    if (!label) std::abort();
    auto* usi = static_cast<DAB_String*>(world->factory.Node_Create(u"dab_string", u"usi", 1));
    usi->String_SetValue(MOS_StringTemp(u"gui/fuzzstation.usi"), 0);
    label->Node_ChildAttach(usi);
    auto* words = static_cast<DAB_String*>(world->factory.Node_Create(u"dab_string", u"djstation", 1));
    const char16_t* rows[] = {u"song", u"songs", u"everyone", u"buddies", u"owner only"};
    const int32_t count = std::min(int32_t(control & 7), 5);
    words->Value_SetCount(count);
    for (int32_t i = 0; i < count; ++i) words->String_SetValue(MOS_StringTemp(rows[i]), i);
    label->Node_ChildAttach(words);
    RTTI_Reference<SGS_Member> alive(label);
    label->ObjectInfoLabel_Start(visual);
    if (alive.Get())
    {
        label->ObjectInfoLabel_FillStationText();
        // The item's meta changes to its template's: the label fills its text again.
        placed->Object_SetMetaText(Text(texts[0].c_str()));
        if (alive.Get()) label->ObjectInfoLabel_FillStationText();
        if (alive.Get()) label->ObjectInfoLabel_GetObserver().IconClicked.Event_Fire();
        if (alive.Get() && (control & 0x08)) world->room->PermissionsChanged.Event_Fire();
    }
    world->Step();
    Delete(*world, alive.Get());
    Delete(*world, visual);
    Delete(*world, placed);
    Delete(*world, roomItem);
    scene->Scene_SetRoomController(nullptr);
    world->factory.Factory_GarbageCollect();
    FuzzUsiForget(device);
    return 0;
}
