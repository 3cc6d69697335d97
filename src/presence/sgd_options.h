// The options node: the user's display, sound, chat and window settings as value children, with
// the events that announce their changes, and per user the presence state the user last chose.
// Main thread; the presence login thread reads it while it holds the application lock.
#pragma once

#include "base/mat_vector.h"
#include "data/dab_node.h"
#include "runtime/evs_event.h"

namespace EVS_Tag
{
struct ShowCountryFlags;
struct ShowUsernameLabels;
struct ShowItemLinkLabels;
struct ShowMiniGallery;
struct AllowRandomChat;
struct SoundEnabled;
struct SoundVolumeSet;
struct SetRenderQuality;
struct SetShadowQuality;
struct MenuScaleModified;
struct ConfirmItemPurchase;
struct BalloonPlacementChatSceneChanged;
struct BalloonPlacementPresenceChatChanged;
struct PokeSizeScaleModified;
struct PointerSizeScaleModifiedDJ;
struct PointerSizeScaleModifiedQuiz;
struct AssetToolChanged;
} // namespace EVS_Tag

class SGD_Options : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGD_Options)

public:
    // The renderer's quality levels travel as their number until the renderer lands.
    using RenderQuality = int32_t;

    SGD_Options();
    ~SGD_Options() override;

    // 1 when the child "forceshutdown" is a DAB_S32 whose row 0 is not 0.
    int Options_IsForceShutdown() const;
    void Options_SetForceShutdown(int flag);
    void Options_SetMinimized(int flag);
    int Options_IsMinimized() const;
    int Options_IsNewUser() const;
    // "topmost": absent or not an S32 counts as 0, any other value as 1.
    int Options_IsTopmost() const;
    void Options_SetNewUser(int flag);
    // "buddyonlinenotifications"; a missing node is not created.
    void Options_SetBuddyOnlineNotifications(int32_t value);
    int Options_GetRenderQuality() const;
    int Options_GetShadowQuality() const;
    int Options_GetEnableSound() const;
    // Row "channel" of "volume" (0 master, 1 effects, 2 music, 3 video); 0 when missing.
    float Options_GetVolume(int32_t channel) const;
    // The window's restore text; empty when missing. An empty text changes nothing.
    DAB_Text Options_GetAppWindowRestoreInfo() const;
    void Options_SetAppWindowRestoreInfo(const MOS_StringTemp& text);

    // ---- the settings with their events ----
    // Each looks the child up by its key, writes row 0 when it exists with its class (the flags as
    // 0/1), then fires its event with the argument as given, also without the child. The change
    // tests come first and end the call: the flags and "confirmitempurchase" against the reader's
    // 0/1, "renderquality" against the stored value, the vectors per component within 2^-20.
    void Options_SetShowCountryFlags(int32_t value);
    void Options_SetShowUsernameLabels(int32_t value);
    void Options_SetShowItemLinkLabels(int32_t value);
    // Always written and fired.
    void Options_SetShowMiniGallery(int32_t value);
    void Options_SetAllowChatNow(int32_t value);
    void Options_SetConfirmItemPurchase(int32_t value);
    void Options_SetRenderQuality(RenderQuality value);
    void Options_SetBalloonPlacementChatScene(int32_t value);
    void Options_SetBalloonPlacementPresenceChat(int32_t value);
    void Options_SetPokeSizeScale(const MAT_Vector3& value);
    void Options_SetPointerSizeScaleDJ(const MAT_Vector3& value);
    void Options_SetPointerSizeScaleQuiz(const MAT_Vector3& value);
    // Row "channel" of "volume" when that row exists; SoundVolumeSet always.
    void Options_SetVolume(int32_t channel, float volume);

    // The flags' readers: row 0 made 0/1; 0 when missing.
    int32_t Options_GetShowCountryFlags() const;
    int32_t Options_GetShowUsernameLabels() const;
    int32_t Options_GetShowItemLinkLabels() const;
    int32_t Options_IsMiniGalleryShown() const;
    int32_t Options_GetAllowChatNow() const;
    int32_t Options_GetConfirmItemPurchase() const;
    // The template id of the selected smiley pack; 0 when missing.
    int32_t Options_GetSmileyPackId() const;
    // The feature list the presence connection starts with; empty when missing.
    DAB_Text Options_GetTunnelPresence() const;

    // ---- the last presence state per user ("lastonlinestate": pairs of user id and state) ----
    // The state stored for the presence client's own user; 1 when there is none or no table.
    int32_t Options_GetLastOnlineState() const;
    // Stores the state for the own user, appending a pair for a user not in the table; nothing
    // without the table.
    void Options_SetLastOnlineState(int32_t state);

    // Row 0 of an integer child made 0/1; 0 when missing.
    int32_t Options_GetFlag(const MOS_StringTemp& key) const;
    // The flag setters' pattern: with changesOnly an argument equal to the flag ends the call;
    // else row 0 becomes 0/1 (when the child exists) and the event fires with the argument.
    void Options_SetFlag(const MOS_StringTemp& key, int32_t value, bool changesOnly, EVS_EventT<int32_t>& event);

    // Row 0 of an integer child (by name, or by dotted path when the key holds a "."); the
    // default when it is missing or no DAB_S32.
    int32_t Options_GetS32(const MOS_StringTemp& key, int32_t defaultValue) const;
    // Sets row 0 of an integer child when it exists; 1 when written.
    int Options_SetS32(const MOS_StringTemp& key, int32_t value);

    EVS_Event1<int32_t, SGD_Options, EVS_Tag::ShowCountryFlags> ShowCountryFlags;
    EVS_Event1<int32_t, SGD_Options, EVS_Tag::ShowUsernameLabels> ShowUsernameLabels;
    EVS_Event1<int32_t, SGD_Options, EVS_Tag::ShowItemLinkLabels> ShowItemLinkLabels;
    EVS_Event1<int32_t, SGD_Options, EVS_Tag::ShowMiniGallery> ShowMiniGallery;
    EVS_Event1<int32_t, SGD_Options, EVS_Tag::AllowRandomChat> AllowRandomChat;
    EVS_Event1<int32_t, SGD_Options, EVS_Tag::SoundEnabled> SoundEnabled;
    EVS_Event2<int32_t, float, SGD_Options, EVS_Tag::SoundVolumeSet> SoundVolumeSet;
    EVS_Event1<RenderQuality, SGD_Options, EVS_Tag::SetRenderQuality> SetRenderQuality;
    EVS_Event1<RenderQuality, SGD_Options, EVS_Tag::SetShadowQuality> SetShadowQuality;
    EVS_Event1<int32_t, SGD_Options, EVS_Tag::MenuScaleModified> MenuScaleModified;
    EVS_Event1<int32_t, SGD_Options, EVS_Tag::ConfirmItemPurchase> ConfirmItemPurchase;
    EVS_Event1<int32_t, SGD_Options, EVS_Tag::BalloonPlacementChatSceneChanged> BalloonPlacementChatSceneChanged;
    EVS_Event1<int32_t, SGD_Options, EVS_Tag::BalloonPlacementPresenceChatChanged>
        BalloonPlacementPresenceChatChanged;
    EVS_Event1<MAT_Vector3, SGD_Options, EVS_Tag::PokeSizeScaleModified> PokeSizeScaleModified;
    EVS_Event1<MAT_Vector3, SGD_Options, EVS_Tag::PointerSizeScaleModifiedDJ> PointerSizeScaleModifiedDJ;
    EVS_Event1<MAT_Vector3, SGD_Options, EVS_Tag::PointerSizeScaleModifiedQuiz> PointerSizeScaleModifiedQuiz;
    EVS_Event1<MOS_StringT<24, 1>, SGD_Options, EVS_Tag::AssetToolChanged> AssetToolChanged;
};

// The option "forceshutdown" of an options node (null: 0).
int APP_GetForceShutdownOption(DAB_Node* options);
