/*
 * Turns the texture name of a material into a file to load. TextureResources_Resolve first sorts
 * out empty names, names that are not plain relative ones and names on the reject list, then
 * searches by the name itself, in the base folder and in the listed locations, and stops at the
 * first hit. The location lists may be shared between threads; a single lock guards all of them,
 * and a search works on a copy of the folders.
 */
#include "render/dre_texture_resources.h"

#include "base/os_critical_section.h"
#include "picture/pig_picture.h"
#include "platform/os_windows.h"
#include "render/dre_texture.h"

namespace
{
// One lock for every Locations object, not one for each, so work on separate lists also waits
// here.
OS_CriticalSection* TextureResourcesLock()
{
    static MOS_Static::Node<OS_CriticalSection, 1> node;
    return node.Node_GetInstance();
}

char16_t TextureResourcesLower(char16_t c)
{
    // Only A to Z are changed, whatever the locale; other letters have to match exactly.
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

// Is needle a part of haystack, comparing A to Z without regard to case.
bool TextureResourcesContainsNoCase(const MOS_StringT<24, 1>& haystack, const MOS_StringT<24, 1>& needle)
{
    MOS_StringT<24, 1> lowHay, lowNeedle;
    for (int32_t i = 0; i < haystack.StringMemory_GetLength(); ++i)
        lowHay.StringT_AppendChar(TextureResourcesLower(haystack.StringMemory_GetText()[i]));
    for (int32_t i = 0; i < needle.StringMemory_GetLength(); ++i)
        lowNeedle.StringT_AppendChar(TextureResourcesLower(needle.StringMemory_GetText()[i]));
    return lowHay.FindText(MOS_StringTemp(lowNeedle), 0) >= 0;
}

bool TextureResourcesEndsWithSeparator(const MOS_StringT<24, 1>& folder)
{
    const int32_t n = folder.StringMemory_GetLength();
    // An empty folder counts as having no separator; TextureResources_Resolve uses this to
    // recognise a file found without a directory.
    if (n == 0) return false;
    const char16_t last = folder.StringMemory_GetText()[n - 1];
    return last == u'\\' || last == u'/';
}

// The name with its folder replaced by the given one; found or the empty name.
MOS_FileName TextureResourcesFindIn(const MOS_FileName& name, const MOS_StringT<24, 1>& folder)
{
    // Only the folder is exchanged, so a subfolder in the name is lost: "skins\a.dds" looked for
    // in "D:\data" becomes "D:\data\a.dds".
    MOS_StringT<24, 1> dir = folder;
    if (!TextureResourcesEndsWithSeparator(dir)) dir.StringT_AppendChar(u'\\');
    MOS_FileName candidate(name);
    candidate.FileName_SetDirectory(MOS_StringTemp(dir));
    return PIG_Picture::Picture_FindFile(candidate, 1);
}

bool TextureResourcesIsFound(const MOS_FileName& name)
{
    return !name.FileName_GetFullName().StringMemory_IsEmpty();
}

void TextureResourcesRefuse(const MOS_StringT<24, 1>& name)
{
    // Logged under the class of DRE_Texture, as DRE_TextureResources has no runtime class of its
    // own.
    RTTI_Class* cls = DRE_Texture::GetStaticClass();
    if (!cls->Class_IsLogEnabled(RTTI_Class::LOG_ERROR, cls)) return;
    MOS_StringT<24, 1> text("texture file name refused (not a relative name): ");
    text += MOS_StringTemp(name);
    cls->Class_Log(RTTI_Class::LOG_ERROR, "DRE_TextureResources::TextureResources_Resolve",
                   MOS_StringTemp(text));
}
} // namespace

// ---- locations ----

void DRE_TextureResources::Locations::Locations_Add(const MOS_StringT<24, 1>& folder)
{
    OS_CriticalSectionGuard<OS_CriticalSection> guard(*TextureResourcesLock());
    m_Folders.push_back(folder);
}

int32_t DRE_TextureResources::Locations::Locations_GetAll(MOS_StringArray& out) const
{
    OS_CriticalSectionGuard<OS_CriticalSection> guard(*TextureResourcesLock());
    // Appends without clearing out, so the answer counts this list's folders and not the entries
    // of out.
    for (const MOS_StringT<24, 1>& folder : m_Folders) MOS_StringArray_Append(out, folder);
    return int32_t(m_Folders.size());
}

void DRE_TextureResources::Locations::Locations_Clear()
{
    OS_CriticalSectionGuard<OS_CriticalSection> guard(*TextureResourcesLock());
    m_Folders.clear();
}

DRE_TextureResources::Locations* DRE_TextureResources::Locations::GetStaticLocations()
{
    static MOS_Static::Node<Locations, 1> node;
    return node.Node_GetInstance();
}

const MOS_StringArray* DRE_TextureResources::GetStaticNamesToReject()
{
    static MOS_Static::Node<MOS_StringArray, 1> node;
    return node.Node_GetInstance(
        [](MOS_StringArray* names)
        {
            // The initializer constructs the array in place before anything is appended to it.
            new (names) MOS_StringArray;
            for (const char* n :
                 {"boy_face", "boy_skin", "boy_final", "girl_face", "girl_skin", "girl_final"})
                MOS_StringArray_Append(*names, MOS_StringT<24, 1>(n));
        });
}

// ---- resolving ----

int32_t DRE_TextureResources::TextureResources_IsPlainRelativeName(const MOS_StringTemp& name)
{
    if (name.m_Length <= 0) return 1;
    const char16_t first = name.m_Text[0];
    if (first == u'\\' || first == u'/') return 0; // rooted, or a UNC name
    int32_t partStart = 0;
    // Runs one step past the end and supplies a separator there, so the last part is tested like
    // the others without reading beyond the text. For "a\.." the step at i = 4 finds a part of
    // length 2 starting at 2, and the name is refused.
    for (int32_t i = 0; i <= name.m_Length; ++i)
    {
        const char16_t c = i < name.m_Length ? name.m_Text[i] : u'\\';
        if (c == u':' || c == 0) return 0; // a drive, a stream, or a cut name
        if (c != u'\\' && c != u'/') continue;
        // Only a part that is exactly ".." counts; "a..b" is a part of length 4 and passes.
        if (i - partStart == 2 && name.m_Text[partStart] == u'.' && name.m_Text[partStart + 1] == u'.')
            return 0;
        partStart = i + 1;
    }
    return 1;
}

// out must not be the same object as name, because it is overwritten by each attempt while name is
// still needed for the next one.
int32_t DRE_TextureResources::TextureResources_Resolve(const MOS_FileName& name, MOS_FileName& out,
                                                       const DRE_TextureResources* resources)
{
    // Empty and rejected names leave with this unchanged copy in out; a name that is not found
    // leaves with an empty one.
    out = name;
    if (name.FileName_GetDirectory().StringMemory_IsEmpty() &&
        name.FileName_GetName().StringMemory_IsEmpty() && name.FileName_GetExtension().StringMemory_IsEmpty())
        return RESOLVE_EMPTY;
    const MOS_StringT<24, 1>& full = name.FileName_GetFullName();
    // Tested before any lookup, so a name with a drive, a root or a ".." part does not reach the
    // file search.
    if (!TextureResources_IsPlainRelativeName(MOS_StringTemp(full)))
    {
        TextureResourcesRefuse(full);
        out = MOS_FileName();
        return RESOLVE_NOT_FOUND;
    }
    if (resources && resources->m_NamesToReject)
    {
        const MOS_StringArray& names = *resources->m_NamesToReject;
        // The listed name is the text searched in, so a file name matches when it is part of a
        // listed one: "Girl_Face" and "face" both match "girl_face", while "girl_face2" matches
        // nothing. Folder and extension play no part.
        for (int32_t i = 0; i < names.Array_GetCount(); ++i)
            if (TextureResourcesContainsNoCase(names[i], name.FileName_GetName())) return RESOLVE_REJECTED;
    }
    out = PIG_Picture::Picture_FindFile(name, 1);
    if (TextureResourcesIsFound(out))
    {
        // A file found by its bare name has an empty directory and gets the current one, so the
        // result names its folder. A directory that already ends in a separator is kept.
        if (!TextureResourcesEndsWithSeparator(out.FileName_GetDirectory()))
            if (OS_Windows* os = OS_GetInstance())
                out.FileName_SetDirectory(MOS_StringTemp(os->OS_GetCurrentDirectory()));
        return RESOLVE_FOUND;
    }
    if (resources)
    {
        // Skipped when empty, because TextureResourcesFindIn would turn an empty folder into "\".
        if (!resources->m_BaseFolder.StringMemory_IsEmpty())
        {
            out = TextureResourcesFindIn(name, resources->m_BaseFolder);
            if (TextureResourcesIsFound(out)) return RESOLVE_FOUND;
        }
        if (resources->m_Locations)
        {
            MOS_StringArray folders;
            // The folders are copied and the lock is free again before the search, so slow file
            // access does not hold up other threads. A folder added meanwhile is seen by the next
            // call. Folders are tried in the order they were added.
            resources->m_Locations->Locations_GetAll(folders);
            for (int32_t i = 0; i < folders.Array_GetCount(); ++i)
            {
                out = TextureResourcesFindIn(name, folders[i]);
                if (TextureResourcesIsFound(out)) return RESOLVE_FOUND;
            }
        }
    }
    out = MOS_FileName();
    return RESOLVE_NOT_FOUND;
}
