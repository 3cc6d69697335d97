/*
 * Loads UI layouts by file name and hands out clones: Load keeps one master tree per name and
 * answers with a copy of it. LoadMaster builds that tree from the binary cache when one is usable,
 * else from the layout text through ReadText, then has the includes loaded, validates the tree and
 * makes its resources if asked. While nodes are read, m_TextResource points at the texts of the
 * current language, where LoadTextResource looks strings up by id. Two process-wide lists carry
 * state between calls: the finished masters, and the chain of names still loading, which stops
 * include cycles.
 */
#include "ui/usi_file.h"

#include "base/mos_locale.h"
#include "base/mos_static.h"
#include "base/mos_terminate.h"
#include "base/mos_unicode.h"
#include "data/des_file.h"
#include "data/des_writer.h"
#include "files/mos_file.h"
#include "files/rti_archive.h"
#include "platform/os_windows.h"
#include "runtime/rtti_class.h"
#include "ui/usi_device.h"
#include "ui/usi_node.h"
#include "ui/usi_node_reference.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
// The number is padded to three digits and grows past them: 7 with "_text" gives ID007_text, 1234
// gives ID1234_text. Reading and writing both build their keys here, so a changed format would no
// longer find texts already stored.
MOS_StringT<24, 1> TextKey(int32_t id, const char* suffix)
{
    MOS_StringT<24, 1> key;
    key.StringT_Format("ID%03i", int(id));
    key += suffix;
    return key;
}

// The UTF-8 bytes of a text, one character per byte.
MOS_StringT<24, 1> ToByteCharacters(const MOS_StringT<24, 1>& text)
{
    // One UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair four for its two
    // units, so the result cannot outgrow this buffer.
    std::string bytes(size_t(text.StringMemory_GetLength()) * 3, '\0');
    const ptrdiff_t n =
        MOS_UTF16ToUTF8(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength()), bytes.data());
    MOS_StringT<24, 1> out;
    if (n <= 0) return out;
    char16_t* units = out.StringMemory_SetLength(int32_t(n), 0, 0);
    // The cast through uint8_t keeps a byte above 0x7F from being sign-extended where char is
    // signed: U+00E9 becomes the characters 0x00C3 and 0x00A9, not 0xFFC3 and 0xFFA9.
    for (ptrdiff_t i = 0; i < n; ++i) units[i] = char16_t(uint8_t(bytes[size_t(i)]));
    return out;
}

// The low byte of each character, decoded as UTF-8.
MOS_StringT<24, 1> FromByteCharacters(const MOS_StringT<24, 1>& stored)
{
    const int32_t n = stored.StringMemory_GetLength();
    std::string bytes(size_t(n), '\0');
    for (int32_t i = 0; i < n; ++i) bytes[size_t(i)] = char(stored.StringMemory_GetText()[i] & 0xFF);
    MOS_StringT<24, 1> text;
    if (n > 0) MOS_StringT_SetFromUTF8(text, bytes.data(), n);
    return text;
}
} // namespace

// Answers kMissingText when the id has no text or, with checks off, when no resource is open. The
// comment is emptied when none is found, so nothing the caller had in it before remains.
MOS_StringT<24, 1> USI_File::LoadTextResource(int32_t id, MOS_StringT<24, 1>& comment)
{
    MOS_StringT<24, 1> text(kMissingText);
    if (!m_TextResource)
    {
        if (MOS_CheckFlag)
        {
            MOS_CheckFlag = 0;
            MOS_Terminate("USI_File::LoadTextResource", "No text resource file opened");
        }
        comment.StringMemory_ClearWide();
        return text;
    }
    DES_String stored;
    if (m_TextResource->Section_GetString(TextKey(id, "_text"), stored, 0)) text = FromByteCharacters(stored);
    if (!m_TextResource->Section_GetString(TextKey(id, "_cmnt"), comment, 0))
        comment.StringMemory_ClearWide();
    return text;
}

void USI_File::SaveTextResource(int32_t id, const MOS_StringT<24, 1>& text, const MOS_StringT<24, 1>& comment)
{
    if (!m_TextWriter)
    {
        if (MOS_CheckFlag)
        {
            MOS_CheckFlag = 0;
            MOS_Terminate("USI_File::SaveTextResource", "No text resource file opened");
        }
        return;
    }
    m_TextWriter->Writer_WriteString(TextKey(id, "_text"), ToByteCharacters(text));
    // An empty comment writes no key; LoadTextResource turns the missing key back into an empty
    // comment.
    if (!comment.StringMemory_IsEmpty())
        m_TextWriter->Writer_WriteString(TextKey(id, "_cmnt"), ToByteCharacters(comment));
}

// ---- layouts ----

int32_t (*USI_File::LanguageIndex)() = nullptr;

namespace
{
using LoadedList = std::vector<std::unique_ptr<USI_File::LoadedFile>>;

// The layouts read in this run, in the order they were read.
LoadedList& LoadedFiles()
{
    static MOS_Static::Node<LoadedList, 1> node;
    return *node.Node_GetInstance();
}

// The layouts whose masters are being built, outermost first.
std::vector<MOS_FileName>& LoadingChain()
{
    static MOS_Static::Node<std::vector<MOS_FileName>, 1> node;
    return *node.Node_GetInstance();
}

// Keeps a name in the loading chain for the life of the scope.
class ChainEntry
{
public:
    explicit ChainEntry(const MOS_FileName& name) { LoadingChain().push_back(name); }
    ChainEntry(const ChainEntry&) = delete;
    ChainEntry& operator=(const ChainEntry&) = delete;
    // Takes off the last name, whichever it is, so entries must end in the reverse order of their
    // making, as nested scopes do.
    ~ChainEntry() { LoadingChain().pop_back(); }
};

// Points the file's text resource at a section for the life of the scope.
class TextResourceScope
{
public:
    TextResourceScope(USI_File& file, DES_Section* section) : m_File(file)
    {
        m_File.m_TextResource = section;
    }
    TextResourceScope(const TextResourceScope&) = delete;
    TextResourceScope& operator=(const TextResourceScope&) = delete;
    // Goes back to null, not to the section set before, so two scopes on one file must not
    // overlap.
    ~TextResourceScope() { m_File.m_TextResource = nullptr; }

private:
    USI_File& m_File;
};

MOS_StringTemp Temp(const MOS_StringT<24, 1>& text)
{
    return MOS_StringTemp(text.StringMemory_GetText(), text.StringMemory_GetLength());
}

[[noreturn]] void FileStop(const char* message)
{
    MOS_CheckFlag = 0;
    MOS_Terminate("USI_File::Load()", message);
}

[[noreturn]] void FileStop(const MOS_StringT<24, 1>& message)
{
    MOS_CheckFlag = 0;
    MOS_Terminate_TextString("USI_File::Load()", Temp(message));
}

void LogError(const MOS_StringT<24, 1>& text)
{
    USI_File::GetLogClass()->Class_Error("USI_File::Load", Temp(text));
}

int32_t HasSwitch(const char16_t* name)
{
    OS_Windows* os = OS_GetInstance();
    return os && os->OS_GetCommandLine().CommandLine_HasParameter(name) ? 1 : 0;
}

// A node of the type name; null (a fatal stop with checks on) when none can be made.
USI_Node* CreateNode(const MOS_StringT<24, 1>& type)
{
    USI_Device* device = USI_Device::GetInstance();
    USI_Node* node = device ? device->CreateObjectByName(Temp(type)) : nullptr;
    // An unknown type name does not end here: the device stops on it itself or, with checks off,
    // answers with a plain group. Null means there is no device, or the type's class definition
    // produced no USI_Node.
    if (!node && MOS_CheckFlag) FileStop("Invalid class type");
    return node;
}

// The master's clone with its resources made.
USI_Node* CloneMaster(USI_Node* master)
{
    if (USI_Device* device = USI_Device::GetInstance()) return device->CloneObject(master);
    USI_Node* clone = master->Clone();
    if (clone) clone->CreateResources(1);
    return clone;
}

// The cache goes into the file system at its name; a layout read from a pack may have no folder
// there yet.
void WriteCache(const MOS_FileName& cacheName, USI_Node* root)
{
    // Creates the folders from the outside in, one at each separator: "ui/hud/" creates "ui" at
    // index 2 and "ui/hud" at index 6. A separator at index 0 has no name before it and is passed
    // over.
    const MOS_StringT<24, 1>& folder = cacheName.FileName_GetDirectory();
    for (int32_t i = 0; i < folder.StringMemory_GetLength(); ++i)
        if (i > 0 && (folder[i] == u'/' || folder[i] == u'\\'))
            MOS_FileBase::Directory_Create(
                MOS_FileName(MOS_StringT<24, 1>(MOS_StringTemp(folder.StringMemory_GetText(), i))));
    RTI_Archive archive(cacheName, RTI_Archive::MODE_WRITE);
    int32_t version = USI_File::kCacheVersion;
    archive.Archive_SerializeInt(&version);
    // The type name stands ahead of the tree because the reader must create the root before it can
    // fill it. LoadMaster reads version, type and tree in this same order.
    MOS_StringT<24, 1> type(root->GetClassName());
    archive.Archive_SerializeString(type);
    root->RTI_Serialize(archive);
}
} // namespace

RTTI_Class* USI_File::GetLogClass()
{
    return RTTI_GetStaticClass<USI_File>("USI_File", &RTTI_Node::GetStaticClass);
}

MOS_FileName USI_File::GetCacheFileName(const MOS_FileName& name)
{
    MOS_StringT<24, 1> text(name.FileName_GetDirectory());
    text += name.FileName_GetName();
    text += ".usi.bin";
    return MOS_FileName(text);
}

// The texts lie in a folder per language below the layout's own: directory "ui/", language code
// "en" and name "main" give "ui/en/main.loc". Without a LanguageIndex callback, or when it answers
// a negative index, language 0 is used.
MOS_FileName USI_File::GetTextResourceFileName(const MOS_FileName& name)
{
    const int32_t index = LanguageIndex ? LanguageIndex() : -1;
    MOS_StringT<24, 1> text(name.FileName_GetDirectory());
    text += MOS_Locale::GetLanguageCode(index < 0 ? 0 : index);
    text += "/";
    text += name.FileName_GetName();
    text += ".loc";
    return MOS_FileName(text);
}

// Asks for the same pair LoadMaster needs: a cache or a layout text, and the texts of the current
// language. Only existence is tested, so a load can still fail on an outdated cache that has no
// layout text beside it.
int32_t USI_File::HasFiles(const MOS_FileName& name)
{
    const MOS_StringT<24, 1>& full = name.FileName_GetFullName();
    if (full.StringMemory_IsEmpty()) return 0;
    if (!MOS_FileName_Exists(GetCacheFileName(name), 0) && !DES_File::File_ExistsAsDes(Temp(full))) return 0;
    return DES_File::File_ExistsAsDes(Temp(GetTextResourceFileName(name).FileName_GetFullName()));
}

USI_Node* USI_File::FindMaster(const MOS_FileName& name)
{
    LoadedList& list = LoadedFiles();
    for (size_t i = 0; i < list.size();)
    {
        USI_Node* root = list[i]->root.Get();
        if (!root)
        {
            // The master was deleted: the last entry takes this place.
            list[i] = std::move(list.back());
            list.pop_back();
            // The index stays where it is, since the entry moved here has not been looked at yet.
            continue;
        }
        if (list[i]->name.FileName_IsEqual(name)) return root;
        ++i;
    }
    return nullptr;
}

void USI_File::DeleteLoadedFiles()
{
    LoadedList list;
    // The shared list is emptied before the first master goes, so a lookup made during the
    // deletions finds no half-deleted tree.
    list.swap(LoadedFiles());
    for (std::unique_ptr<LoadedFile>& entry : list)
    {
        // The pointer is read before the entry is dropped, as the entry holds the reference to the
        // root. It is null for a master deleted elsewhere, and deleting null does nothing.
        USI_Node* root = entry->root.Get();
        entry.reset();
        delete root;
    }
}

USI_Node* USI_File::Load(const MOS_FileName& name, int32_t createResources, int32_t textOnly)
{
    // A layout and its includes look the same few names up many times.
    MOS_FileLookupScope lookups;
    // For a kept master createResources and textOnly have no effect: they shape only the first
    // read, and a clone gets its resources made in either case.
    if (USI_Node* master = FindMaster(name)) return CloneMaster(master);
    USI_Node* master = LoadMaster(name, createResources, textOnly);
    if (!master) return nullptr;
    // A name enters the list only once its master is complete; while it is being built, only the
    // loading chain knows it.
    auto entry = std::make_unique<LoadedFile>();
    entry->name = name;
    entry->root.Reference_Assign(master);
    LoadedFiles().push_back(std::move(entry));
    master = FindMaster(name);
    return master ? CloneMaster(master) : nullptr;
}

USI_Node* USI_File::LoadMaster(const MOS_FileName& name, int32_t createResources, int32_t textOnly)
{
    // If a includes b and b includes a, the second request for a finds it in the chain and reports
    // "include cycle: a -> b -> a".
    for (const MOS_FileName& loading : LoadingChain())
    {
        if (!loading.FileName_IsEqual(name)) continue;
        MOS_StringT<24, 1> message("include cycle: ");
        for (const MOS_FileName& link : LoadingChain())
        {
            message += link.FileName_GetFullName();
            message += " -> ";
        }
        message += name.FileName_GetFullName();
        if (MOS_CheckFlag) FileStop(message);
        LogError(message);
        return nullptr;
    }
    // Joins the chain only after the check above, which would otherwise find the name itself and
    // report a cycle on every load.
    ChainEntry chained(name);
    MOS_FileLookupScope lookups;

    // With this switch the existing cache is ignored, the tree is read from the layout text, and
    // the cache is written anew further down.
    const int32_t compile = HasSwitch(u"-compileusi");
    const MOS_FileName cacheName = GetCacheFileName(name);
    int32_t fromCache = !compile && !textOnly && MOS_FileName_Exists(cacheName, 0) ? 1 : 0;

    std::unique_ptr<RTI_Archive> archive;
    int32_t version = 0;
    // A stale or damaged cache: the fatal stop with checks on; else the text is read instead, and
    // without a text the load fails.
    auto cacheFailed = [&]() -> bool
    {
        MOS_StringT<24, 1> message("Binary file '");
        message += cacheName.FileName_GetFullName();
        message += "' is out of date. Delete or recompile it. Version = ";
        MOS_StringT<24, 1> figures;
        figures.StringT_Format("%d, filesize = %u", int(version),
                               unsigned(MOS_FileName_GetFileSize(cacheName, 0)));
        message += figures;
        if (MOS_CheckFlag) FileStop(message);
        LogError(message);
        archive.reset();
        fromCache = 0;
        return DES_File::File_ExistsAsDes(Temp(name.FileName_GetFullName())) != 0;
    };
    if (fromCache)
    {
        archive = std::make_unique<RTI_Archive>(cacheName, RTI_Archive::MODE_READ);
        archive->m_Context = this;
        archive->Archive_SerializeInt(&version);
        if ((version != kCacheVersion || archive->Archive_IsCorrupt()) && !cacheFailed()) return nullptr;
    }

    // The texts of the current language.
    DES_File textFile;
    DES_Section textRoot, textResource;
    const MOS_FileName textName = GetTextResourceFileName(name);
    // Needed for both sources: even a valid cache does not load without the text resource of the
    // current language.
    if (!textFile.Load(Temp(textName.FileName_GetFullName()), &textRoot, 1, 1)) return nullptr;
    if (!textRoot.Section_FindSection(u"TextResource", textResource, 1)) return nullptr;

    std::unique_ptr<USI_Node> root;
    {
        TextResourceScope texts(*this, &textResource);
        if (fromCache)
        {
            MOS_StringT<24, 1> type;
            if (archive->Archive_SerializeString(type))
            {
                root.reset(CreateNode(type));
                if (!root) return nullptr;
                root->RTI_Serialize(*archive);
            }
            // Damage may show only after part of the tree has been read. That partial root is
            // thrown away, and the empty pointer sends the load on to ReadText below.
            if (archive->Archive_IsCorrupt())
            {
                root.reset();
                if (!cacheFailed()) return nullptr;
            }
            archive.reset();
        }
        if (!root)
        {
            root.reset(ReadText(name));
            if (!root) return nullptr;
        }
    }
    // Cleared only after the scope above has set m_TextResource back to null, so the file keeps no
    // pointer to a section whose data is gone.
    textFile.File_Clear();

    LoadVisitor visitor;
    // Runs while this name is still in the chain, so an include that leads back to it ends at the
    // cycle check.
    root->VisitSubtree(visitor, 0);
    root->Validate(1);
    // The cache holds the tree as the layout describes it, before resources change it.
    if (compile) WriteCache(cacheName, root.get());
    if (createResources) root->CreateResources(1);
    return root.release();
}

USI_Node* USI_File::ReadText(const MOS_FileName& name)
{
    DES_File layout;
    DES_Section layoutRoot, uiFile;
    if (!layout.Load(Temp(name.FileName_GetFullName()), &layoutRoot, 1, 0)) return nullptr;
    if (!layoutRoot.Section_FindSection(u"UIFile", uiFile, 1)) return nullptr;
    DES_String type;
    if (!uiFile.Section_GetString(u"Type", type, 1)) return nullptr;
    std::unique_ptr<USI_Node> root(CreateNode(type));
    if (!root) return nullptr;
    root->Load(uiFile, this);
    // A layout without the entry leaves m_NextTextID as it was.
    if (uiFile.Section_HasData(u"NextTextID")) uiFile.Section_GetS32(u"NextTextID", m_NextTextID, 0);
    return root.release();
}

// Includes are loaded in this pass over the finished tree, not while nodes are read, so trees from
// the cache and from text take the same path.
int32_t USI_File::LoadVisitor::VisitGroup(USI_Node_Group* group)
{
    USI_Node_Reference* reference = USI_Node_Reference::DynamicCast(group);
    if (!reference) return 1;
    reference->LoadIncludeFile();
    return 0;
}
