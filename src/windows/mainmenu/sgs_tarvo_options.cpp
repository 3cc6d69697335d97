// The main menu's option, language, volume, status and room-option menus, and what applying an
// option writes and passes on.
#include "windows/mainmenu/sgs_tarvo.h"

#include "base/mos_locale.h"
#include "data/dab_value.h"
#include "platform/os_command_line.h"
#include "platform/os_windows.h"
#include "presence/sgd_options.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "render/scene/ren_renderer.h"
#include "ui/observers/sgi_ui_services.h"
#include "ui/usi_file.h"
#include "ui/usi_node_menu.h"
#include "ui/usi_node_switch.h"

namespace
{
// The index is the language index used throughout: option 15 plus the index selects the language,
// and the same index goes to MOS_Locale::GetLanguageCode. Reordering the names alone would tick
// one language and store another.
const char16_t* const kLanguageItems[6] = {u"EN", u"DE", u"FR", u"ES", u"PT", u"TR"};
// Indexed directly by the ids passed to Tarvo_SetRoomOption and Tarvo_EnableRoomOptionsMenuItem,
// so the order is part of their contract. The first accepts a subset of the ids, the second the
// whole table.
const char16_t* const kRoomOptionItems[11] = {
    u"OptionUserLabels",   u"OptionCountryFlags",  u"OptionItemLabels",    u"ShowAllMenuItem",
    u"ShowOwnMenuItem",    u"ShowForeignMenuItem", u"RoomSettings",        u"ShowDecoMenuItem",
    u"ItemFilterMenuItem", u"PickOwnMenuItem",     u"PickForeignMenuItem",
};
} // namespace

// Cases that end in break share the check mark update at the bottom. Cases that return either show
// their state in another way or have nothing to apply.
void SGS_Tarvo::Tarvo_SetOption(int32_t option, int32_t value)
{
    // The options node answers a write with its event, which comes back here: applied once.
    if (m_ApplyingOption) return;
    // The destructor clears the flag on every way out, including the early returns in the switch.
    // A flag left at 1 would make later calls return without effect.
    struct Applying
    {
        int32_t& flag;
        explicit Applying(int32_t& f) : flag(f) { flag = 1; }
        ~Applying() { flag = 0; }
    } applying(m_ApplyingOption);
    USI_Node* menu = Tarvo_Find(MOS_StringTemp(u"OptionMenu"));
    SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    const char16_t* checkItem = nullptr;
    switch (option)
    {
    case 2:
    {
        // A refused autostart change leaves before the option is stored, so neither the stored
        // value nor the check mark claims a setting that did not take hold.
        if (!SGI_Role<SGI_UserSettings>().UserSettings_SetAutostart(value)) return;
        if (options) options->Options_SetS32(MOS_StringTemp(u"autostart"), value != 0 ? 1 : 0);
        checkItem = u"StartWithWindows";
        break;
    }
    case 3:
        if (options) options->Options_SetShowCountryFlags(value);
        checkItem = u"Flags";
        break;
    case 4:
    {
        if (options) options->Options_SetAllowChatNow(value);
        if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
        {
            // Switching on sends the code of the current language; switching off sends "--" in its
            // place.
            const Text code = value != 0 ? MOS_Locale::GetLanguageCode(SGI_GetLanguageIndex()) : Text(u"--");
            presence->Presence_SendRandomChatLanguage(code);
        }
        checkItem = u"RandomChat";
        break;
    }
    case 5:
    case 6:
    case 7:
    {
        // Switch children are numbered without a gap but the stored values skip 1: option 6 shows
        // child 1 and stores 2, option 7 shows child 2 and stores 3.
        static const int32_t kStored[3] = {0, 2, 3};
        if (value != 0) Tarvo_SetSwitch(MOS_StringTemp(u"ChatBalloonPlacementSwitch"), option - 5);
        if (options) options->Options_SetBalloonPlacementPresenceChat(kStored[option - 5]);
        return;
    }
    case 8:
    case 9:
    case 10:
    case 11:
        // Here the switch child and the stored value are the same number, 0 to 3, so no table is
        // needed.
        if (value != 0) Tarvo_SetSwitch(MOS_StringTemp(u"ChatSceneBalloonPlacementSwitch"), option - 8);
        if (options) options->Options_SetBalloonPlacementChatScene(option - 8);
        return;
    case 12:
    {
        if (value == 0) Tarvo_SetSwitch(MOS_StringTemp(u"HdBrokenSwitch"), 0);
        // Both buttons stand for the same setting and are kept in the same state.
        for (int32_t button : {HD, HD_BROKEN})
        {
            Tarvo_SetButtonState(button, BS_ENABLE);
            Tarvo_SetButtonState(button, value != 0 ? BS_SELECT : BS_DESELECT);
        }
        if (options) options->Options_SetRenderQuality(value != 0 ? 1 : 0);
        // The level used when the setting is on, unless the command line raises it to 3 or 4.
        // Other -shadows values leave it at 2, and switching off passes 0 whatever was read. The
        // stored option only records 0 or 1.
        int32_t quality = 2;
        OS_Windows* os = OS_GetInstance();
        if (os && OS_GetDoNotTellFlag())
        {
            const OS_CommandLine& commandLine = os->OS_GetCommandLine();
            if (commandLine.CommandLine_HasParameter(MOS_StringTemp(u"-shadows")))
            {
                const MOS_StringTemp shadows(commandLine.CommandLine_GetValue(MOS_StringTemp(u"-shadows")));
                if (MOS_StringTemp(shadows).StringTemp_IsEqual(MOS_StringTemp(u"high"))) quality = 3;
                if (MOS_StringTemp(shadows).StringTemp_IsEqual(MOS_StringTemp(u"ultra"))) quality = 4;
            }
        }
        if (REN_Renderer* renderer = REN_Renderer::GetStaticRenderer())
            renderer->Renderer_SetShadowQuality(REN_Renderer::RENDER_QUALITY(value != 0 ? quality : 0));
        checkItem = u"AntiAliasing";
        break;
    }
    case 13:
        if (options) options->Options_SetS32(MOS_StringTemp(u"lowbandwidth"), value);
        checkItem = u"LowBandwidthMode";
        break;
    case 14:
        if (options) options->Options_SetConfirmItemPurchase(value);
        checkItem = u"ConfirmItemBuy";
        break;
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    {
        // The languages exclude one another, so only the selecting call acts. Option 17, for
        // example, gives index 2, which ticks FR and clears the other five.
        if (value == 0) return;
        const int32_t chosen = option - 15;
        for (int32_t i = 0; i < 6; ++i)
            Tarvo_SetCheckMark(menu, MOS_StringTemp(kLanguageItems[i]), i == chosen);
        DAB_Node* root = Node_GetRoot();
        if (DAB_String* locale = root ? root->FindNode<DAB_String>(u"base.locale") : nullptr)
            locale->String_SetValue(MOS_StringTemp(MOS_Locale::GetLanguageCode(chosen)), 0);
        // The locale value is written even when the language is unchanged, but a restart is
        // requested only when the choice differs from the current language index.
        if (chosen != SGI_GetLanguageIndex()) Tarvo_RequestRestart();
        return;
    }
    default:
        return;
    }
    if (checkItem) Tarvo_SetCheckMark(menu, MOS_StringTemp(checkItem), value);
}

// Disables the entry for the current state so that it can't be picked again, and shows that state
// in the status switch. State -1 disables all four entries.
void SGS_Tarvo::Tarvo_UpdateStatusMenu(int32_t state)
{
    USI_Node* menu = Tarvo_Find(MOS_StringTemp(u"StatusMenu"));
    USI_Node* items = menu ? menu->FindNodeByName(MOS_StringTemp(u"MenuItems")) : nullptr;
    if (!items) return;
    static const char16_t* const kStates[4] = {u"Invisible", u"Visible", u"Away", u"Occupied"};
    // Maps a state to its switch child, whose order differs from kStates: state 0, Invisible,
    // shows child 2, and state 1, Visible, shows child 0. Child 4 is kept for state -1.
    static const int32_t kSwitchChild[4] = {2, 0, 1, 3};
    auto enable = [&](const char16_t* name, int32_t on)
    {
        USI_Node_Control* control =
            dynamic_cast<USI_Node_Control*>(items->FindNodeByName(MOS_StringTemp(name)));
        if (!control) return;
        if (on)
            control->Enable();
        else
            control->Disable();
    };
    // Searched from the menu itself, not from MenuItems. The menu can't be null here, because
    // items was found through it.
    USI_Node_Switch* statusSwitch =
        USI_Node_Switch::DynamicCast(menu->FindNodeByName(MOS_StringTemp(u"StatusSwitch")));
    if (state == -1)
    {
        for (const char16_t* name : kStates) enable(name, 0);
        if (statusSwitch) statusSwitch->SetActiveChild(4);
        return;
    }
    // All entries are enabled first to release the one disabled by an earlier call. A state
    // outside 0 to 3 then stops with all enabled and the switch unchanged.
    for (const char16_t* name : kStates) enable(name, 1);
    if (state < 0 || state > 3) return;
    enable(kStates[state], 0);
    if (statusSwitch) statusSwitch->SetActiveChild(kSwitchChild[state]);
}

void SGS_Tarvo::Tarvo_SetRoomOption(int32_t option, int32_t checked)
{
    // Only ids 0 to 5 and 7 take a check mark; RoomSettings and the last three entries can only be
    // enabled or disabled.
    if (option < 0 || option > 7 || option == 6)
    {
        Tarvo_Warn("SGS_Tarvo::Tarvo_SetRoomOption", "unhandled option");
        return;
    }
    Tarvo_SetCheckMark(Menu_GetWindow(), MOS_StringTemp(kRoomOptionItems[option]), checked);
}

void SGS_Tarvo::Tarvo_EnableRoomOptionsMenuItem(int32_t item, int32_t on)
{
    if (item < 0 || item > 10)
    {
        Tarvo_Warn("SGS_Tarvo::Tarvo_EnableRoomOptionsMenuItem", "unhandled option");
        return;
    }
    Tarvo_EnableControl(MOS_StringTemp(kRoomOptionItems[item]), on);
}

void SGS_Tarvo::Tarvo_SetVolume(int32_t channel, float value)
{
    if (SGD_Options* options = SGP_PresenceHost::PresenceHost_Options())
        options->Options_SetVolume(channel, value);
    // Channel 3 is stored in the options but never passed to the sound system.
    if (channel == 3) return;
    SGI_Role<SGI_SoundSystem>().SoundSystem_SetVolume(channel, value);
}
