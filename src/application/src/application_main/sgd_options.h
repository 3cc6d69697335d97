// The options node: the user's display, sound and window settings as value children, with the
// events that announce their changes. Main thread.
#pragma once

#include "base/mat_vector.h"
#include "data/dab_node.h"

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
    void Options_SetNewUser(int flag);
    int Options_GetRenderQuality() const;
    int Options_GetShadowQuality() const;
    int Options_GetEnableSound() const;
    // Row "channel" of "volume" (0 master, 1 effects, 2 music, 3 video); 0 when missing.
    float Options_GetVolume(int32_t channel) const;
    // The window's restore text; empty when missing. An empty text changes nothing.
    DAB_Text Options_GetAppWindowRestoreInfo() const;
    void Options_SetAppWindowRestoreInfo(const MOS_StringTemp& text);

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
