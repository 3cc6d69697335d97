/*
 * Reads and writes options held in typed child nodes, which are looked up by key on each call, so
 * the methods here keep no copy of a value. A getter falls back to a default when the node is
 * missing; a setter then stores nothing, as none of them creates a node. Where a setter has an
 * event, it raises it after the write, so a listener that reads the option back gets the stored
 * result. Some setters skip unchanged values, others raise on every call. The last online state is
 * a table of user id and state pairs in one node.
 */
#include "presence/sgd_options.h"

#include "data/dab_value.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"

#include <cmath>

RTTI_DEFINE_CLASS(SGD_Options, "SGD_Options", DAB_Node)

SGD_Options::SGD_Options()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGD_Options::~SGD_Options()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// The default stands in only for a missing node; a stored 0 comes back as 0 whatever the default
// is.
int32_t SGD_Options::Options_GetS32(const MOS_StringTemp& key, int32_t defaultValue) const
{
    const auto* node = FindNode<DAB_S32>(key);
    return node ? node->S32_GetValue(0) : defaultValue;
}

// Gives 1 when the value was stored and 0 when no node has the key. The setters in this class
// ignore the result and raise their events either way.
int SGD_Options::Options_SetS32(const MOS_StringTemp& key, int32_t value)
{
    auto* node = FindNode<DAB_S32>(key);
    if (!node) return 0;
    node->S32_SetValue(value, 0);
    return 1;
}

namespace
{
// This is 2^-20, about 0.00000095.
constexpr float kVectorTolerance = 1.0f / 1048576.0f;

// The presence client's own user id; -1 without one.
int32_t OptionsOwnUserId()
{
    const SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* user = presence ? presence->Presence_GetUser() : nullptr;
    return user ? user->m_UserId : -1;
}
} // namespace

int32_t SGD_Options::Options_GetFlag(const MOS_StringTemp& key) const
{
    // A missing option reads as 0 and any stored number other than 0 as 1.
    return Options_GetS32(key, 0) != 0 ? 1 : 0;
}
int32_t SGD_Options::Options_GetShowCountryFlags() const
{
    return Options_GetFlag(u"showcountryflags");
}
int32_t SGD_Options::Options_GetShowUsernameLabels() const
{
    return Options_GetFlag(u"showusernamelabels");
}
int32_t SGD_Options::Options_GetShowItemLinkLabels() const
{
    return Options_GetFlag(u"showitemlinklabels");
}
int32_t SGD_Options::Options_IsMiniGalleryShown() const
{
    return Options_GetFlag(u"showminigallery");
}
int32_t SGD_Options::Options_GetAllowChatNow() const
{
    return Options_GetFlag(u"allowchatnow");
}
int32_t SGD_Options::Options_GetConfirmItemPurchase() const
{
    return Options_GetFlag(u"confirmitempurchase");
}
int32_t SGD_Options::Options_GetSmileyPackId() const
{
    return Options_GetS32(u"smileypackid", 0);
}
DAB_Text SGD_Options::Options_GetTunnelPresence() const
{
    const auto* node = FindNode<DAB_String>(u"tunnelpresence");
    return node ? node->String_GetValue(0) : DAB_Text();
}

void SGD_Options::Options_SetFlag(const MOS_StringTemp& key, int32_t value, bool changesOnly,
                                  EVS_EventT<int32_t>& event)
{
    // The comparison is with the 0 or 1 of Options_GetFlag. With 1 stored, passing 1 ends here,
    // while passing 0 stores 0 and raises the event with 0.
    if (changesOnly && value == Options_GetFlag(key)) return;
    Options_SetS32(key, value != 0 ? 1 : 0);
    // The event carries the value as it was passed, whereas the node holds 0 or 1.
    event.Event_Fire(value);
}
void SGD_Options::Options_SetShowCountryFlags(int32_t value)
{
    Options_SetFlag(u"showcountryflags", value, true, ShowCountryFlags);
}
void SGD_Options::Options_SetShowUsernameLabels(int32_t value)
{
    Options_SetFlag(u"showusernamelabels", value, true, ShowUsernameLabels);
}
void SGD_Options::Options_SetShowItemLinkLabels(int32_t value)
{
    Options_SetFlag(u"showitemlinklabels", value, true, ShowItemLinkLabels);
}
void SGD_Options::Options_SetShowMiniGallery(int32_t value)
{
    // Passes false for changesOnly, so asking again for the state already stored still raises the
    // event.
    Options_SetFlag(u"showminigallery", value, false, ShowMiniGallery);
}
void SGD_Options::Options_SetAllowChatNow(int32_t value)
{
    // The event for this key has a different name, AllowRandomChat.
    Options_SetFlag(u"allowchatnow", value, true, AllowRandomChat);
}
void SGD_Options::Options_SetConfirmItemPurchase(int32_t value)
{
    if (value == Options_GetConfirmItemPurchase()) return;
    Options_SetS32(u"confirmitempurchase", value);
    ConfirmItemPurchase.Event_Fire(value);
}
void SGD_Options::Options_SetRenderQuality(RenderQuality value)
{
    // A missing node reads as quality 0, so setting 0 then counts as no change and raises nothing.
    if (value == Options_GetRenderQuality()) return;
    Options_SetS32(u"renderquality", value);
    SetRenderQuality.Event_Fire(value);
}
void SGD_Options::Options_SetBalloonPlacementChatScene(int32_t value)
{
    // No comparison here or in the setter below: each call writes and raises the event, also for
    // the value already stored.
    Options_SetS32(u"balloonplacementchatscene", value);
    BalloonPlacementChatSceneChanged.Event_Fire(value);
}
void SGD_Options::Options_SetBalloonPlacementPresenceChat(int32_t value)
{
    Options_SetS32(u"balloonplacementpresencechat", value);
    BalloonPlacementPresenceChatChanged.Event_Fire(value);
}

namespace
{
// Writes the vector unless every component lies within the tolerance of the stored one; false
// when nothing is to change. A missing child changes nothing but still counts as a change.
bool OptionsSetVector(SGD_Options& options, const char16_t* key, const MAT_Vector3& value)
{
    auto* node = options.FindNode<DAB_Vector3>(MOS_StringTemp(key));
    if (!node) return true;
    const DAB_Vector3Value stored = node->Vector3_GetValue(0);
    // A node without values has nothing to compare with, so the first vector is written whatever
    // it is. With (1, 1, 1) stored, a z of 1.0000005 lies within the tolerance and is dropped,
    // while 1.5 is written.
    if (node->Value_GetCount() > 0 && std::fabs(stored.x - value.x) <= kVectorTolerance &&
        std::fabs(stored.y - value.y) <= kVectorTolerance && std::fabs(stored.z - value.z) <= kVectorTolerance)
        return false;
    node->Vector3_SetValue(value.x, value.y, value.z, 0);
    return true;
}
} // namespace

void SGD_Options::Options_SetPokeSizeScale(const MAT_Vector3& value)
{
    // The event is also raised when the node is missing, so listeners still get the new scale
    // although it was not stored. The two pointer setters below work the same way.
    if (OptionsSetVector(*this, u"pokesizescale", value)) PokeSizeScaleModified.Event_Fire(value);
}
void SGD_Options::Options_SetPointerSizeScaleDJ(const MAT_Vector3& value)
{
    if (OptionsSetVector(*this, u"pointersizescaledj", value)) PointerSizeScaleModifiedDJ.Event_Fire(value);
}
void SGD_Options::Options_SetPointerSizeScaleQuiz(const MAT_Vector3& value)
{
    if (OptionsSetVector(*this, u"pointersizescalequiz", value)) PointerSizeScaleModifiedQuiz.Event_Fire(value);
}

void SGD_Options::Options_SetVolume(int32_t channel, float volume)
{
    auto* node = FindNode<DAB_F32>(u"volume");
    // The channel is an index into the values of one node. With three values, channel 3 stores
    // nothing, yet the event below still reports it with its volume.
    if (node && channel >= 0 && channel < node->Value_GetCount()) node->F32_SetValue(volume, channel);
    SoundVolumeSet.Event_Fire(channel, volume);
}

int32_t SGD_Options::Options_GetLastOnlineState() const
{
    const auto* table = FindNode<DAB_S32>(u"lastonlinestate");
    if (!table) return 1;
    const int32_t own = OptionsOwnUserId();
    // Values come in pairs, user id then state. With 7, 2, 9, 0 stored, user 9 matches at row 2
    // and gets 0; a user not listed gets 1. The bound row + 1 keeps the state's index inside the
    // table.
    for (int32_t row = 0; row + 1 < table->Value_GetCount(); row += 2)
        if (table->S32_GetValue(row) == own) return table->S32_GetValue(row + 1);
    return 1;
}

void SGD_Options::Options_SetLastOnlineState(int32_t state)
{
    auto* table = FindNode<DAB_S32>(u"lastonlinestate");
    if (!table) return;
    const int32_t own = OptionsOwnUserId();
    const int32_t count = table->Value_GetCount();
    for (int32_t row = 0; row + 1 < count; row += 2)
        if (table->S32_GetValue(row) == own)
        {
            // Overwrites the state in place, so a user already listed gets no second pair.
            table->S32_SetValue(state, row + 1);
            return;
        }
    // The table must grow before the new pair is written. With 4 values it becomes 6, the id goes
    // to index 4 and the state to index 5; the pairs of other users stay as they are.
    table->Value_SetCount(count + 2);
    table->S32_SetValue(own, count);
    table->S32_SetValue(state, count + 1);
}

int SGD_Options::Options_IsForceShutdown() const
{
    return Options_GetS32(u"forceshutdown", 0) != 0 ? 1 : 0;
}
void SGD_Options::Options_SetForceShutdown(int flag)
{
    // Reduces any number other than 0 to 1. Like the other plain setters down to the notifications
    // one, it raises no event.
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
int SGD_Options::Options_IsTopmost() const
{
    return Options_GetS32(u"topmost", 0) != 0 ? 1 : 0;
}
void SGD_Options::Options_SetNewUser(int flag)
{
    Options_SetS32(u"newuser", flag ? 1 : 0);
}
void SGD_Options::Options_SetBuddyOnlineNotifications(int32_t value)
{
    // Stored as passed, without the reduction to 0 or 1 that the flags above get.
    Options_SetS32(u"buddyonlinenotifications", value);
}
int SGD_Options::Options_GetRenderQuality() const
{
    // Gives 0 both for a stored 0 and for a missing node; Options_SetRenderQuality compares
    // against this result.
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
    // A missing node reads as silence, 0.0.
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
    // An empty text is ignored, so the restore info saved last stays in place.
    if (node && text.m_Length > 0) node->String_SetValue(text, 0);
}

// Works on any node, so the caller needs no SGD_Options, and accepts null. It returns the stored
// number itself: a stored 2 gives 2 here but 1 from Options_IsForceShutdown, so test the result
// against 0.
int APP_GetForceShutdownOption(DAB_Node* options)
{
    if (!options) return 0;
    const auto* node = options->FindNode<DAB_S32>(u"forceshutdown");
    return node ? node->S32_GetValue(0) : 0;
}
