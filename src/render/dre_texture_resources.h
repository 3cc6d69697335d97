// Where the texture files that materials name may lie, and which names are never loaded from files
// (textures composed at run time). Resolving a name gives one of four outcomes.
#pragma once

#include "base/mos_file_name.h"
#include "base/mos_string.h"

#include <cstdint>
#include <list>

class DRE_TextureResources
{
public:
    enum RESOLVE : int32_t
    {
        RESOLVE_EMPTY = 0,
        RESOLVE_REJECTED = 1, // a name to reject: the program fills that texture itself
        RESOLVE_FOUND = 2,
        RESOLVE_NOT_FOUND = 3, // also a name that is not a plain relative name (refused, logged)
    };

    // Folders to look in after the base folder; every list is read and changed under one lock.
    class Locations
    {
    public:
        Locations() = default;
        Locations(const Locations&) = delete;
        Locations& operator=(const Locations&) = delete;
        ~Locations() { Locations_Clear(); }

        void Locations_Add(const MOS_StringT<24, 1>& folder);
        // The number of locations; copies of their texts are appended to out.
        int32_t Locations_GetAll(MOS_StringArray& out) const;
        void Locations_Clear();

        // The process-wide list that visual files are resolved with (empty until filled).
        static Locations* GetStaticLocations();

    private:
        std::list<MOS_StringT<24, 1>> m_Folders;
    };

    // The default names to reject: "boy_face", "boy_skin", "boy_final", "girl_face", "girl_skin",
    // "girl_final".
    static const MOS_StringArray* GetStaticNamesToReject();

    // 1 when the name has no drive, root, UNC or ".." part ("\" and "/" are both separators).
    static int32_t TextureResources_IsPlainRelativeName(const MOS_StringTemp& name);
    // Resolves a material's texture file name (resources may be null); out is the file to load.
    static int32_t TextureResources_Resolve(const MOS_FileName& name, MOS_FileName& out,
                                            const DRE_TextureResources* resources);

    MOS_StringT<24, 1> m_BaseFolder;
    Locations* m_Locations = nullptr;
    const MOS_StringArray* m_NamesToReject = nullptr;
};
