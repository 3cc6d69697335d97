// The name plate over another user's avatar: the user's country code (turned into a flag picture's
// path), name, display name and permission text come from the server. The input is four UTF-8 texts
// split at NUL bytes in that order; the first byte holds the user's group and level. A label with the
// tool-tip, country and user-name parts starts on a small layout with the widgets they fill; the
// flag picture must be one of the flags folder or the empty flag, anything else stops the target.
#include "base/mos_unicode.h"
#include "data/dab_value.h"
#include "fuzz_glyph_font.h"
#include "fuzz_scene_world.h"
#include "fuzz_usi.h"
#include "presence/sgd_user.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_window.h"
#include "windows/sgs_label.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Puts one user and one label into a static scene for each input, fills the label's widgets from
// the input's texts and checks the picture path the country code led to. The helpers write the
// layout as text, which the set-up registers together with the flag pictures. The label is
// followed through a reference, because starting it or stepping the scene may end it. Label and
// user are deleted at the end, so the next input can create nodes of the same names in the same
// world.
std::string Node(const char* type, const char* name, const std::string& properties = "")
{
    return std::string("{\nType = \"") + type + "\"\n[Properties]\n{\nName_String = \"" + name + "\"\n" +
           properties + "}\n}\n";
}

std::string LabelLayout()
{
    const std::string text = "FontName_String = \"font\"\nTextAreaSize_Vector2 = 120.0,16.0\n";
    const std::vector<std::string> children = {
        Node("Bitmap", "CountryBitmap"),  Node("Button", "CountryButton"),
        Node("Button", "ToolTipButton"),  Node("Text", "UserNameText", text),
        Node("Switch", "UserIconSwitch"), Node("Text", "UserXPLevelText", text)};
    std::string out = "[UIFile]\n{\nType = \"Window\"\n[Properties]\n{\nName_String = \"Label\"\n}\n";
    // Child sections are numbered from zero in list order, here [Child0] to [Child5].
    for (size_t i = 0; i < children.size(); ++i) out += "[Child" + std::to_string(i) + "]\n" + children[i];
    return out + "}\n";
}

bool HasPrefix(const std::u16string& text, const std::u16string& prefix)
{
    // compare() cuts the range to the text's length, so a text shorter than the prefix gives false
    // instead of throwing.
    return text.compare(0, prefix.size(), prefix) == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint8_t tga[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 1, 2, 3};
    USI_Device* device =
        FuzzUsiSetUp({{"gui/label.usi", LabelLayout()},
                      {"gui/en/label.loc", FuzzUsiTexts()},
                      {"gui/default/flags/de.tga", std::string(std::begin(tga), std::end(tga))},
                      {"gui/default/common/emptyflag.tga", std::string(std::begin(tga), std::end(tga))}});
    static const MOS_FileName font = FuzzGlyphFont();
    static FuzzSceneWorld* world = new FuzzSceneWorld();
    if (size == 0) return 0;
    std::vector<MOS_StringT<24, 1>> texts(4);
    size_t part = 0, begin = 1;
    // i runs up to size itself so that a last text without a NUL is still stored; testing i ==
    // size first keeps data[size] from being read. With "DE", NUL, "bob" behind the first byte, i
    // = 3 stores "DE" and moves begin to 4, then i = 7 stores "bob"; the other two texts stay
    // empty. Bytes after the fourth text are ignored.
    for (size_t i = 1; i <= size && part < texts.size(); ++i)
        if (i == size || data[i] == 0)
        {
            MOS_StringT_SetFromUTF8(texts[part++], reinterpret_cast<const char*>(data + begin),
                                    int32_t(i - begin));
            begin = i + 1;
        }

    auto* user = static_cast<SGD_User*>(world->factory.Node_Create(u"sgd_user", u"12", 0));
    if (!user) std::abort();
    user->m_UserId = 12;
    user->m_Country = texts[0];
    user->m_Name = texts[1];
    user->m_DisplayName = texts[2];
    user->m_PermissionText = texts[3];
    // The low three bits give a group of 0 to 7, the upper five a level of 0 to 31: 0x2B makes
    // group 3, level 5.
    user->m_Acg = data[0] & 7;
    user->m_Level = data[0] >> 3;

    SGS_Scene* scene = world->scene;
    auto* label = static_cast<SGS_Label*>(
        scene->Scene_CreateMember(u"SGS_Label", u"label", scene->Scene_GetMemberNode()));
    if (!label) std::abort();
    auto* usi = static_cast<DAB_String*>(world->factory.Node_Create(u"dab_string", u"usi", 1));
    usi->String_SetValue(MOS_StringTemp(u"gui/label.usi"), 0);
    label->Node_ChildAttach(usi);

    // From Label_Start on, the raw label pointer is used only after this reference has been found
    // non-null.
    RTTI_Reference<SGS_Member> alive(label);
    label->Label_Start((1ull << SGS_Label::LT_TOOLTIP) | (1ull << SGS_Label::LT_COUNTRY) |
                           (1ull << SGS_Label::LT_USERNAME),
                       nullptr, user);
    if (alive.Get())
    {
        label->Label_SetCountryFlag();
        label->Label_SetUsername();
        label->Label_SetTooltipText();
        if (USI_Node_Window* window = label->Menu_GetWindow())
            if (auto* bitmap =
                    USI_Node_Bitmap::DynamicCast(window->FindNodeByName(MOS_StringTemp(u"CountryBitmap"))))
            {
                const std::u16string name = OS_FullName(bitmap->FileName);
                const std::u16string flags = OS_FullName(MOS_FileName(u"gui/default/flags/"));
                const std::u16string empty = OS_FullName(MOS_FileName(u"gui/default/common/emptyflag.tga"));
                // Accepted are an empty name, the empty flag, or a name directly in the flags
                // folder. A further slash or backslash behind the folder's prefix stops the
                // target, so a country code cannot lead into a subfolder unnoticed.
                if (!name.empty() && name != empty &&
                    (!HasPrefix(name, flags) ||
                     name.find_first_of(u"/\\", flags.size()) != std::u16string::npos))
                    std::abort();
            }
    }
    // Needs no label, so the name is shortened even when the label has already ended.
    SGS_Label::Label_ShortenName(texts[1]);
    for (int i = 0; i < 4 && alive.Get(); ++i) world->Step();
    world->factory.Factory_GarbageCollect();
    // The label goes before the user it was started with. Factory_DeleteNode takes the address of
    // a node pointer, hence the local copies.
    if (SGS_Member* left = alive.Get())
    {
        DAB_Node* node = left;
        world->factory.Factory_DeleteNode(&node, 0, 1);
    }
    DAB_Node* node = user;
    world->factory.Factory_DeleteNode(&node, 0, 1);
    world->factory.Factory_GarbageCollect();
    FuzzUsiForget(device);
    return 0;
}
