// The interface controller, as far as it stands: the asset pipeline's events, and the GUI events
// that other subsystems fire by name. A GUI event fired is kept in the fired list (name and
// argument) for the observers that come with the interface; a name that no event bears is logged.
// Main thread.
#pragma once

#include "asset/sga_asset_services.h"
#include "base/mos_file_name.h"
#include "data/dab_node.h"
#include "scene/sgs_scene_pick.h"
#include "scene/sgs_scene_services.h"
#include "ui/sgi_animation_interface.h"

#include <string>
#include <vector>

namespace EVS_Tag
{
struct BackGroundPicked;
struct HideToolTip;
struct ShowToolTip;
struct OpenInWebBrowserSecure;
struct ShowWebBrowser;
struct DeleteWebBrowser;
struct ShowQuizBrowser;
struct GiveExisting;
struct GiveNew;
struct PairAnimationAccepted;
struct PairAnimationRejected;
struct PairAnimationCanceled;
struct PairAnimationStatusChanged;
struct PairAnimationRequest;
struct RoomLocked;
struct RoomFull;
struct OfficialRoomFull;
struct UserBanned;
struct ShowTemplateInfo;
struct OpenTarvoWebsiteInWebBrowser;
struct ReportViolation;
struct ShowSnapshotMenuWithImage;
} // namespace EVS_Tag
class SGD_ObjectTemplate;
class SGD_User;

class SGI_InterfaceController : public DAB_Node, public SGA_InterfaceEvents
{
    RTTI_DECLARE_CLASS(SGI_InterfaceController)

public:
    using Text = MOS_StringT<24, 1>;
    // The browser parameters that ShowWebBrowser and DeleteWebBrowser carry.
    using BrowserParams = SGS_BrowserParams;

    // One firing of a GUI event: its name and its argument as text (empty for none).
    struct Fired
    {
        Text name;
        Text argument;
    };

    SGI_InterfaceController();
    ~SGI_InterfaceController() override;

    // The controller made last that still lives, or null.
    static SGI_InterfaceController* GetInstance();

    RTTI_Node* InterfaceEvents_GetSender() override { return this; }
    void InterfaceEvents_FireEvent(const MOS_StringTemp& name) override { FireEvent(name); }
    void InterfaceEvents_FireIntegerEvent(const MOS_StringTemp& name, int32_t value) override
    {
        FireIntegerEvent(name, value);
    }
    void InterfaceEvents_FireStringEvent(const MOS_StringTemp& name, const MOS_StringTemp& text) override
    {
        FireStringEvent(name, text);
    }

    // Each returns false (and logs "event not found: " with the name) for a name no event bears.
    bool FireEvent(const MOS_StringTemp& name);
    bool FireIntegerEvent(const MOS_StringTemp& name, int32_t value);
    bool FireStringEvent(const MOS_StringTemp& name, const MOS_StringTemp& text);
    // The node's name is kept as the argument.
    bool FireNodeEvent(const MOS_StringTemp& name, RTTI_Node* node);
    // Whether a GUI event bears the name.
    static bool HasEvent(const MOS_StringTemp& name);
    static bool HasNodeEvent(const MOS_StringTemp& name);

    // A right-click on empty scene background (the button), and a request to hide the tooltip of
    // a window (null: whichever shows).
    EVS_Event1<SGS_ScenePick::BUTTON_TYPE, SGI_InterfaceController, EVS_Tag::BackGroundPicked> BackGroundPicked;
    EVS_Event1<DAB_Node*, SGI_InterfaceController, EVS_Tag::HideToolTip> HideToolTip;
    // A window's tooltip text at a pointer point in pixels.
    EVS_Event3<DAB_Node*, Text, PIG_Point, SGI_InterfaceController, EVS_Tag::ShowToolTip> ShowToolTip;
    // A clicked link to open in the web browser (the link and a flag).
    EVS_Event2<Text, int32_t, SGI_InterfaceController, EVS_Tag::OpenInWebBrowserSecure> OpenInWebBrowserSecure;
    // A browser panel is asked for or goes (its address carries session keys: never log it), and
    // the quiz panel is shown.
    EVS_Event1<BrowserParams, SGI_InterfaceController, EVS_Tag::ShowWebBrowser> ShowWebBrowser;
    EVS_Event1<BrowserParams, SGI_InterfaceController, EVS_Tag::DeleteWebBrowser> DeleteWebBrowser;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::ShowQuizBrowser> ShowQuizBrowser;
    // Gifts dropped on another user's avatar: an owned item (kind 1) or animation (kind 0) of the
    // id, and a shop template bought for the receiver.
    EVS_Event3<int32_t, int32_t, SGD_User*, SGI_InterfaceController, EVS_Tag::GiveExisting> GiveExisting;
    EVS_Event2<SGD_ObjectTemplate*, SGD_User*, SGI_InterfaceController, EVS_Tag::GiveNew> GiveNew;
    // Hands the scene layer this controller's "BackGroundPicked", "HideToolTip", browser, gift,
    // argument-less and string GUI events, and the chat layer its GUI events by name (publish 1),
    // or takes them back (0).
    void InterfaceController_PublishToSceneLayer(int32_t publish);

    // Pair-animation answers (a JSON payload text each) and a request whose state changed (its
    // message id), fired by the chat sessions through the chat layer's hooks; publish 1 fills
    // those hooks, 0 clears them.
    EVS_Event1<Text, SGI_InterfaceController, EVS_Tag::PairAnimationAccepted> PairAnimationAccepted;
    EVS_Event1<Text, SGI_InterfaceController, EVS_Tag::PairAnimationRejected> PairAnimationRejected;
    EVS_Event1<Text, SGI_InterfaceController, EVS_Tag::PairAnimationCanceled> PairAnimationCanceled;
    EVS_Event1<uint64_t, SGI_InterfaceController, EVS_Tag::PairAnimationStatusChanged> PairAnimationStatusChanged;
    // A pair-animation request of another user in a room: message id, sender id, sender name,
    // receiver id, room id.
    EVS_Event5<uint64_t, int64_t, Text, int64_t, int64_t, SGI_InterfaceController, EVS_Tag::PairAnimationRequest>
        PairAnimationRequest;
    // A room refused the entry; each carries the room's name.
    EVS_Event1<Text, SGI_InterfaceController, EVS_Tag::RoomLocked> RoomLocked;
    EVS_Event1<Text, SGI_InterfaceController, EVS_Tag::RoomFull> RoomFull;
    EVS_Event1<Text, SGI_InterfaceController, EVS_Tag::OfficialRoomFull> OfficialRoomFull;
    EVS_Event1<Text, SGI_InterfaceController, EVS_Tag::UserBanned> UserBanned;
    void InterfaceController_PublishToChatLayer(int32_t publish);
    // The information panel of an item or animation template (with its menu when not 0).
    EVS_Event2<SGD_ObjectTemplate*, int32_t, SGI_InterfaceController, EVS_Tag::ShowTemplateInfo> ShowTemplateInfo;

    enum ABUSE_REPORT_TYPE : int32_t
    {
        ABUSE_REPORT_TEXT = 1,
        ABUSE_REPORT_PICTURE = 2,
    };
    // A page of the website (its path below the website's address) to open in the web browser.
    EVS_Event2<Text, int32_t, SGI_InterfaceController, EVS_Tag::OpenTarvoWebsiteInWebBrowser>
        OpenTarvoWebsiteInWebBrowser;
    // A report of a chat line or picture: the report type, the message id and two values.
    EVS_Event4<int32_t, uint64_t, int32_t, int32_t, SGI_InterfaceController, EVS_Tag::ReportViolation>
        ReportViolation;
    // The snapshot menu on a saved picture.
    EVS_Event1<MOS_FileName, SGI_InterfaceController, EVS_Tag::ShowSnapshotMenuWithImage> ShowSnapshotMenuWithImage;

    // ---- the own avatar's animations ----
    // The animation interface aimed at the own avatar (null: none).
    void InterfaceController_SetAnimationInterface(SGI_AnimationInterface* animationInterface);
    SGI_AnimationInterface* InterfaceController_GetAnimationInterface() const;
    // 0 without animation interface, own avatar embed or owned animation of the id; 1 when the own
    // avatar's current animation is that animation's asset and still runs (looping sets 1 to
    // playing, else 0); otherwise 2.
    int32_t InterfaceController_CheckAnimation(int32_t animationId, int32_t& looping) const;
    // Through the animation interface; 2 (start) and false (stop) without one.
    int32_t InterfaceController_StartAnimation(int32_t animationId, const Text& assetName, int32_t atype,
                                               int32_t flags, const Text& text);
    bool InterfaceController_StopAnimation(int32_t animationId);

    std::vector<Fired> m_Fired;

private:
    int32_t m_PublishedToScenes = 0;
    int32_t m_PublishedToChats = 0;
    RTTI_Reference<SGI_AnimationInterface> m_AnimationInterface;
    bool Fire(const MOS_StringTemp& name, const Text& argument);
};
