// What the families of web messages share: their registration on the dispatch table and the key
// readers that every handler reads its members with. Main thread.
#pragma once

#include "data/jsn_json.h"
#include "web/spa_web_interface.h"

// Each family registers its handlers on the dispatch table.
void SPA_RegisterSessionMessages();
void SPA_RegisterServerMessages();
void SPA_RegisterInputMessages();
void SPA_RegisterViewMessages();
void SPA_RegisterAvatarMessages();
void SPA_RegisterToolMessages();

// The key readers: an integer also accepts a bool (and keeps the low 32 bits), a bool an integer,
// a float an integer; a member of another kind counts as missing and gives the default.
inline const JSN_String& SPA_ReadString(const JSN_Section& section, const char16_t* name)
{
    return section.Section_GetStringOrDefault(JSN_View(name), JSN_GetEmptyString());
}
inline int32_t SPA_ReadInt(const JSN_Section& section, const char16_t* name, int32_t fallback)
{
    return static_cast<int32_t>(static_cast<uint32_t>(section.Section_GetInt(JSN_View(name), fallback, 1)));
}
inline int64_t SPA_ReadS64(const JSN_Section& section, const char16_t* name, int64_t fallback)
{
    return section.Section_GetInt(JSN_View(name), fallback, 1);
}
inline uint64_t SPA_ReadU64(const JSN_Section& section, const char16_t* name, uint64_t fallback)
{
    return section.Section_GetU64(JSN_View(name), fallback, 1);
}
inline bool SPA_ReadBool(const JSN_Section& section, const char16_t* name, bool fallback)
{
    return section.Section_GetBool(JSN_View(name), fallback, 1);
}
inline float SPA_ReadFloat(const JSN_Section& section, const char16_t* name, float fallback)
{
    return section.Section_GetFloat(JSN_View(name), fallback, 1);
}
// The member "orientation": "landscape" (exactly) is landscape, any other text or none portrait.
inline SPA_WebInterface::Orientation SPA_ReadOrientation(const JSN_Section& section)
{
    return MOS_StringTemp(SPA_ReadString(section, u"orientation")).StringTemp_IsEqual(MOS_StringTemp(u"landscape"))
               ? DOB_Screen::SO_LANDSCAPE
               : DOB_Screen::SO_PORTRAIT;
}
