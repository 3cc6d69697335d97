// Window input into a scene: the input is a sequence of 10-byte records, each one message for the
// scene's queue (type, header, position, a value, a key) and what follows it (a beat of the scene,
// the member under the pointer, a peek at the pick position, a focus loss, a button's double-click
// interval). Every message type reaches the queue and the mouse, touch, keyboard, command and drop
// handlers with their release timers; afterwards the queue drains and the buttons are released.
#include "fuzz_scene_world.h"
#include "scene/sgs_body.h"

#include <cstdlib>

namespace
{
struct FuzzInputWorld : FuzzSceneWorld
{
    SGS_Body* member = nullptr;

    FuzzInputWorld()
    {
        member = scene->CreateMember<SGS_Body>(u"item", nullptr, 0);
        if (!member) std::abort();
        member->Member_SetFlags(0x7F); // enters every input channel
        Step();
    }
};

int16_t FuzzInputWord(const uint8_t* p)
{
    return int16_t(uint16_t(p[0] | (p[1] << 8)));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    static FuzzInputWorld* world = new FuzzInputWorld();
    SGS_Scene* scene = world->scene;
    SGS_ScenePick& pick = scene->Scene_GetPick();
    for (size_t at = 0; at + 10 <= size; at += 10)
    {
        const uint8_t* r = data + at;
        const MAT_Vector2 point{float(FuzzInputWord(r + 2)) / 4.0f, float(FuzzInputWord(r + 4)) / 4.0f};
        OS_InputMessage message(point, OS_InputMessage::MESSAGE_TYPE(r[0] % 57));
        const int16_t value = FuzzInputWord(r + 6);
        message.m_WheelDelta = value;
        message.m_Flags = uint16_t(value);
        message.m_TapValue = (r[1] >> 2) & 1;
        message.m_Character = r[8];
        message.m_Code = r[8];
        message.m_PanPoints[0] = {point.y, point.x};
        for (int i = 0; i < ((r[1] >> 3) & 3); ++i)
        {
            MOS_StringT<24, 1> text;
            for (int j = 0; j < (r[8] & 7); ++j) text.StringT_AppendChar(char16_t(u'a' + j));
            MOS_StringArray_Append(message.m_Strings, text);
        }
        const uint32_t header = r[1] & 3;
        scene->Scene_GetInput().SceneInput_Enqueue(&message, &header);

        const uint8_t control = r[9];
        if (control & 0x1) world->Step();
        if (control & 0x2)
        {
            SGS_Member* touched = (control & 0x4) ? world->member : nullptr;
            pick.m_Member.Reference_Assign(touched);
            scene->Scene_SetInputFocus(SGS_Member::CH_TOUCHED, touched);
        }
        if (control & 0x8)
        {
            MAT_Vector2 position;
            scene->Scene_GetInput().SceneInput_PeekPickPosition(position);
        }
        if (control & 0x10) pick.ScenePick_ReleaseAll();
        if (control & 0x20) pick.ScenePick_SetDoubleClickInterval((control >> 6) % 3, (control & 0x80) ? 0.3f : 0.0f);
    }
    // The queue drains as the controller would pick at each new position, and pending releases
    // come back; then a focus loss lets go of every button.
    SGS_SceneInput& input = scene->Scene_GetInput();
    for (int i = 0; i < 2000 && (i < 12 || input.SceneInput_GetWriteQueue().Array_GetCount() > 0); ++i)
    {
        MAT_Vector2 position;
        input.SceneInput_PeekPickPosition(position);
        world->Step();
    }
    if (input.SceneInput_GetWriteQueue().Array_GetCount() > 0) std::abort();
    pick.ScenePick_ReleaseAll();
    if (pick.ScenePick_IsDown(SGS_ScenePick::BT_ANY) || pick.ScenePick_IsDragging(SGS_ScenePick::BT_ANY))
        std::abort();
    for (int32_t channel = SGS_Member::CH_HIT; channel < SGS_Member::CHANNEL_COUNT; ++channel)
        scene->Scene_SetInputFocus(channel, nullptr);
    for (int b = 0; b < 3; ++b) pick.ScenePick_SetDoubleClickInterval(b, 0.0f);
    return 0;
}
