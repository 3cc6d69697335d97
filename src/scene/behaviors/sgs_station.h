// What the DJ and quiz stations share: the station settings read from a room item's JSON meta
// texts (texts of other users, read with the JSON reader and refused when they do not read), the
// application clock of the 60-second rules and a list of stations the own user left. Main thread
// only.
#pragma once

#include "base/mos_string.h"
#include "scene/behaviors/sgs_user_slot.h"

#include <cstdint>
#include <memory>
#include <vector>

class JSN_Json;
class JSN_Section;
class SGS_RoomPanels;
class SGS_Scene;
class SGS_UserData;
class SGS_VisualItem;

class SGS_StationMeta
{
public:
    using Text = MOS_StringT<24, 1>;

    // The result of reading a meta text.
    enum READ : int32_t
    {
        READ_EMPTY = 0,
        READ_OK = 1,
        READ_UNREADABLE = 2,
    };

    // Reads the text; the document exists only for READ_OK.
    READ StationMeta_Read(const Text& text);
    // The root's member of the name when it is an object; null otherwise.
    const JSN_Section* StationMeta_GetSection(const char16_t* name) const;
    // The root's member of the name is an integer or boolean equal to 1 (the old style).
    bool StationMeta_IsOldStyle(const char16_t* name) const;
    // "[WARN] " where " - old meta template style no longer supported! " and the document written
    // back, when the log file is active.
    void StationMeta_WarnOldStyle(const char* where) const;
    // Reads the text and its section; false when the text is empty, unreadable or has no such
    // section (an old-style root member is then warned about under where).
    bool StationMeta_ReadSection(const Text& text, const char16_t* name, const char16_t* oldName,
                                 const char* where);
    const JSN_Section* StationMeta_GetReadSection() const { return m_Section; }

    // An integer or boolean member (true 1, false 0), clamped to 32 bits; the fallback for a
    // missing section or member and for any other kind. present tells whether it was read.
    static int32_t StationMeta_GetInt(const JSN_Section* section, const char16_t* name, int32_t fallback,
                                      bool* present = nullptr);
    // Reads the item's meta section as StationMeta_ReadSection does and its two integer members
    // into first and second (0 when missing); false without item, readable meta or section.
    static bool StationMeta_ReadPair(SGS_VisualItem* object, const char16_t* name, const char16_t* oldName,
                                     const char* where, const char16_t* firstName, int32_t& first,
                                     const char16_t* secondName, int32_t& second);

    SGS_StationMeta();
    ~SGS_StationMeta();

private:
    std::unique_ptr<JSN_Json> m_Document;
    const JSN_Section* m_Section = nullptr;
};

// The stations the own user left, each blocked for 60 seconds of the application clock.
class SGS_StationDepartures
{
public:
    static constexpr float kBlockSeconds = 60.0f;

    struct Entry
    {
        int32_t stationId;
        float time;
    };

    // Drops the entries whose 60 seconds are over (the last entry fills each gap).
    void Departures_Prune(float now);
    // Prunes, then whether the station is in the list.
    bool Departures_Contains(int32_t stationId, float now);
    // Prunes, then renews the station's time or appends it; true when it was appended.
    bool Departures_Record(int32_t stationId, float now);
    const std::vector<Entry>& Departures_GetEntries() const { return m_Entries; }
    void Departures_Clear() { m_Entries.clear(); }

    // Seconds of the application clock (the scene services' clock when it is set).
    static float Departures_Now();

private:
    std::vector<Entry> m_Entries;
};

// The scene's answers that the station checks need.
struct SGS_StationUser
{
    // The own user: the room's node of the own user where the scene has a room session, else the
    // scene services' own user (the presence controller's); null when neither exists.
    static SGS_UserData* StationUser_GetOwn(SGS_Scene* scene);
    // The room permission bits of the scene's room session; 0 without.
    static int32_t StationUser_GetPermissions(SGS_Scene* scene);
};

// What the DJ battle and the quiz show share for their panels.
struct SGS_StationPanel
{
    using Text = MOS_StringT<24, 1>;
    // The room controller's integer of the name; 0 without scene, room or value.
    static int32_t StationPanel_GetRoomValue(SGS_Scene* scene, const char16_t* name);
    // The panel page's address: page, the room's scene id, the auto-login string, then the room's
    // session key ("&sskey=") and the presence session key ("&pskey=", "&sessionID="), in this order
    // with roomKeyFirst, else in the reverse one.
    static Text StationPanel_MakeAddress(SGS_Scene* scene, Text page, bool roomKeyFirst);
    // Asks the room panels for the panel's web browser at the address, placed by the panel.
    static void StationPanel_ShowBrowser(SGS_RoomPanels& panels, const Text& address, int32_t width,
                                         int32_t height, int32_t kind, int32_t window);
};

// The check codes of the station seats and the checks every seat starts with.
struct SGS_StationCheck
{
    enum : int32_t
    {
        NO_STATION = 0,
        ALLOWED = 1,
        LEVEL = 2,
        LIMIT = 3,
        DEPARTED = 4,
        ACCESS = 5,
        NO_DATA = 6,
    };
    // Prunes the departures, then checks the item, its template meta's section of the name (a
    // root member oldName of the old style is warned about under where) and the own user's
    // departure from it; ALLOWED when they pass.
    static int32_t StationCheck_Template(SGS_VisualItem* object, SGS_StationDepartures& departures,
                                         const char16_t* name, const char16_t* oldName, const char* where);
};

// The seat behaviour both stations share: while the own user holds the seat it hears the room's
// pokes and the scene's once-a-second call, it keeps the last requested animation, and leaving
// records the station in the station kind's departures.
class SGS_StationSeat : public SGS_UserSlot
{
public:
    virtual void OnPokeReceivedImplementation(const EVS_RecordT<int32_t>& record) = 0;
    virtual void OnSecondImplementation(const EVS_RecordT<>& record) = 0;

protected:
    explicit SGS_StationSeat(SGS_StationDepartures& departures) : m_Departures(departures) {}

    // Prunes the departures; 0 without an own user, else the seat's sitting down.
    int32_t StationSeat_SitDown(SGS_Visual* seat, const MAT_Vector3& point);
    // Connects the poke handler to the room session and the once-a-second one to the scene, as far
    // as they exist.
    void StationSeat_ConnectHandlers();
    // Disconnects both handlers and prunes the departures; with record set and a seat object, its
    // station is recorded as left and the answer is true.
    bool StationSeat_Depart(int32_t record);
    // Behavior_PlayAnimation's answer: 2 and 1 as the check gives them, 0 when the request is
    // taken; named then tells whether it named an animation, kept in m_RequestedAnimation and in
    // requested.
    int32_t StationSeat_TakeRequest(const Animation& animation, AnimationLock& requested, bool& named);
    // The seat message's animations: rest looping when there is nothing to play, else play with
    // rest lasting after it.
    static void StationSeat_SetAnimations(Message& message, const Animation& rest, const Animation* play);

    Animation m_RequestedAnimation;

private:
    SGS_StationDepartures& m_Departures;
    EVS_HandlerTemplate<SGS_StationSeat> m_PokeHandler;
    EVS_HandlerTemplate<SGS_StationSeat> m_SecondHandler;
};
