/*
 * Turns the file entries of an asset job into full paths and finds the optional description among
 * them. Entries of an archive are placed below the base folder, while names read from a
 * description must first pass a check for plain relative names.
 */
#include "asset/kinds/sga_kind_files.h"

#include "data/des_file.h"
#include "render/dre_texture_resources.h"
#include "runtime/rtti_class.h"

MOS_StringT<24, 1> SGA_KindFiles_GetPath(const SGA_AssetFiles& files, const MOS_FileName& file)
{
    // An empty entry is returned as it is, so that it does not turn into the bare base folder.
    if (files.m_Mode != SGA_AssetFiles::MODE_RAR || SGA_KindFiles_IsEmpty(file)) return file.FileName_GetFullName();
    MOS_StringT<24, 1> path(files.m_BaseFolder.FileName_GetFullName());
    if (!files.m_BaseFolder.FileName_EndsWithSeparator(1)) path += u"\\";
    path += file.FileName_GetFullName();
    return path;
}

bool SGA_KindFiles_FindDescription(const SGA_AssetFiles& files, const char16_t* sectionName, DES_File& des,
                                   DES_Section& section)
{
    const MOS_StringTemp extension(u".des");
    for (int32_t i = 0; i < files.AssetFiles_GetCount(); ++i)
    {
        const MOS_FileName& file = files.AssetFiles_GetFile(i);
        if (MOS_StringTemp(file.FileName_GetExtension()).StringTemp_CompareNoCase(extension) != 0) continue;
        DES_Section root;
        // A file that does not load or lacks the section does not end the search; the next entry
        // gets its turn.
        if (!des.Load(MOS_StringTemp(SGA_KindFiles_GetPath(files, file)), &root, 0, 0) || !root.Section_IsValid())
            continue;
        if (root.Section_FindSection(MOS_StringTemp(sectionName), section, 0)) return true;
    }
    des.File_Clear();
    return false;
}

MOS_FileName SGA_KindFiles_Join(const SGA_AssetFiles& files, const MOS_StringTemp& name, RTTI_Class* cls,
                                const char* method)
{
    if (name.m_Length <= 0) return MOS_FileName();
    if (!DRE_TextureResources::TextureResources_IsPlainRelativeName(name))
    {
        // A rejected name gives the same empty result as an empty one, so callers test with
        // SGA_KindFiles_IsEmpty and only the log tells them apart.
        if (cls->Class_IsLogEnabled(RTTI_Class::LOG_ERROR, cls))
        {
            MOS_StringT<24, 1> line("file name outside the asset's folder: ");
            line += name;
            cls->Class_Log(RTTI_Class::LOG_ERROR, method, MOS_StringTemp(line));
        }
        return MOS_FileName();
    }
    MOS_StringT<24, 1> path(files.m_BaseFolder.FileName_GetFullName());
    if (!files.m_BaseFolder.FileName_EndsWithSeparator(1)) path += u"\\";
    path += name;
    return MOS_FileName(path);
}

bool SGA_KindFiles_IsEmpty(const MOS_FileName& file)
{
    // All three parts must be empty; an extension alone already counts as a name.
    return file.FileName_GetDirectory().StringMemory_IsEmpty() && file.FileName_GetName().StringMemory_IsEmpty() &&
           file.FileName_GetExtension().StringMemory_IsEmpty();
}
