/*
 * Gives typed access to user settings that live in named child nodes and not in members of the
 * class. The integer settings go through Options_GetS32 and Options_SetS32, which look the child
 * up on each call, so a value changed elsewhere in the tree is seen at the next read.
 */
#include "application/src/application_main/sgd_options.h"

#include "data/dab_value.h"

RTTI_DEFINE_CLASS(SGD_Options, "SGD_Options", DAB_Node)

SGD_Options::SGD_Options()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGD_Options::~SGD_Options()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t SGD_Options::Options_GetS32(const MOS_StringTemp& key, int32_t defaultValue) const
{
    const auto* node = FindNode<DAB_S32>(key);
    return node ? node->S32_GetValue(0) : defaultValue;
}

int SGD_Options::Options_SetS32(const MOS_StringTemp& key, int32_t value)
{
    // Writing never creates the child. The flag setters ignore the returned 0, so setting a flag
    // whose child is missing has no effect.
    auto* node = FindNode<DAB_S32>(key);
    if (!node) return 0;
    node->S32_SetValue(value, 0);
    return 1;
}

int SGD_Options::Options_IsForceShutdown() const
{
    // Any stored value other than 0 reads as 1, so a stored 5 gives 1.
    return Options_GetS32(u"forceshutdown", 0) != 0 ? 1 : 0;
}
void SGD_Options::Options_SetForceShutdown(int flag)
{
    Options_SetS32(u"forceshutdown", flag ? 1 : 0);
}
void SGD_Options::Options_SetMinimized(int flag)
{
    Options_SetS32(u"minimized", flag ? 1 : 0);
}
int SGD_Options::Options_IsMinimized() const
{
    return Options_GetS32(u"minimized", 0) != 0 ? 1 : 0;
}
int SGD_Options::Options_IsNewUser() const
{
    return Options_GetS32(u"newuser", 0) != 0 ? 1 : 0;
}
void SGD_Options::Options_SetNewUser(int flag)
{
    Options_SetS32(u"newuser", flag ? 1 : 0);
}
int SGD_Options::Options_GetRenderQuality() const
{
    return Options_GetS32(u"renderquality", 0);
}
int SGD_Options::Options_GetShadowQuality() const
{
    return Options_GetS32(u"shadowquality", 0);
}
int SGD_Options::Options_GetEnableSound() const
{
    return Options_GetS32(u"enablesound", 0) != 0 ? 1 : 0;
}

float SGD_Options::Options_GetVolume(int32_t channel) const
{
    const auto* node = FindNode<DAB_F32>(u"volume");
    return node ? node->F32_GetValue(channel) : 0.0f;
}

DAB_Text SGD_Options::Options_GetAppWindowRestoreInfo() const
{
    const auto* node = FindNode<DAB_String>(u"appwindowrestoreinfo");
    return node ? node->String_GetValue(0) : DAB_Text();
}

void SGD_Options::Options_SetAppWindowRestoreInfo(const MOS_StringTemp& text)
{
    auto* node = FindNode<DAB_String>(u"appwindowrestoreinfo");
    // The length check keeps the last stored window text when a caller has none to offer.
    if (node && text.m_Length > 0) node->String_SetValue(text, 0);
}

// Accepts any node, not just an SGD_Options, and hands back the stored number as it is: a stored 5
// gives 5 here, while Options_IsForceShutdown gives 1.
int APP_GetForceShutdownOption(DAB_Node* options)
{
    if (!options) return 0;
    const auto* node = options->FindNode<DAB_S32>(u"forceshutdown");
    return node ? node->S32_GetValue(0) : 0;
}
