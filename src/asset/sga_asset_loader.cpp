#include "asset/sga_asset_loader.h"

#include "asset/sga_asset.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_face_executor.h"
#include "base/mos_static.h"
#include "base/os_string_conversion.h"
#include "cache/mos_file_version.h"
#include "data/dab_value.h"
#include "files/mos_file.h"
#include "files/mos_shuffle.h"
#include "picture/bitmap/pig_picture_modifier.h"
#include "platform/os_windows.h"

#include <new>
#include <string>
#include <string_view>

RTTI_DEFINE_CLASS(SGA_AssetLoader, "SGA_AssetLoader", DAB_Node)

namespace
{
using LoaderText = MOS_StringT<24, 1>;

// Seed of the unscrambler of server file names; the server scrambles with the same permutation.
constexpr int32_t kLoaderNameShuffleSeed = 0x2F6B91D3;
// Executor worker threads idle this long end.
constexpr float kLoaderIdleSeconds = 86400.0f;

// The local folders below the cache folder and the remote folders below the external asset path
// + "files/", by folder slot (empty: none).
const char* const kLoaderLocalFolders[SGA_AssetLoader::NUM_OF_FOLDERS] = {
    "animation/", "visual/", "avatar/", "file/", "face/", "smiley/", "poke/", "texture/", "sound/", "file/"};
const char* const kLoaderRemoteFolders[SGA_AssetLoader::NUM_OF_FOLDERS] = {
    "animt/", "itemt/", "avatart/", nullptr, "facet/", "smileyt/", "poket/", nullptr, "itemt/", "scenet/"};

std::u16string_view LoaderView(const LoaderText& s)
{
    return std::u16string_view(s.StringMemory_GetText(), static_cast<size_t>(s.StringMemory_GetLength()));
}

LoaderText LoaderTextOf(std::u16string_view v)
{
    return LoaderText(MOS_StringTemp(v.data(), static_cast<int32_t>(v.size())));
}

bool LoaderEndsWithNoCase(std::u16string_view text, std::u16string_view tail)
{
    if (tail.size() > text.size()) return false;
    const std::u16string_view end = text.substr(text.size() - tail.size());
    for (size_t i = 0; i < tail.size(); ++i)
    {
        char16_t a = end[i], b = tail[i];
        if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a + 32);
        if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b + 32);
        if (a != b) return false;
    }
    return true;
}

// Name and extension of a file name.
LoaderText LoaderNameAndExtension(const MOS_FileName& file)
{
    LoaderText text(file.FileName_GetName());
    text += file.FileName_GetExtension();
    return text;
}

// A file name part that names a file inside its folder: not empty, not "." or "..".
bool LoaderIsPlainComponent(std::u16string_view component)
{
    return !component.empty() && component != u"." && component != u"..";
}

// The position of the extension among the container texts ("", ".rar", ".pak", ".pakc"); 0 when
// it is none of them.
int32_t LoaderCompressionOf(const LoaderText& extension)
{
    if (extension.StringMemory_IsEmpty()) return SGA_Asset::ASSET_COMPRESSION::NONE;
    return SGA_Asset::ASSET_COMPRESSION::GetStaticEnumByString()->EnumByString_GetEnumByString(
        extension, SGA_Asset::ASSET_COMPRESSION::NONE);
}

void LoaderLog(int32_t level, const char* method, const LoaderText& text)
{
    RTTI_Class* cls = SGA_AssetLoader::GetStaticClass();
    if (cls->Class_IsLogEnabled(level, cls)) cls->Class_Log(level, method, text);
}
} // namespace

SGA_AssetLoader::SGA_AssetLoader()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGA_AssetLoader::~SGA_AssetLoader()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
    for (RTTI_Reference<MOS_FileVersion>* index : {&m_ServerVersions, &m_ClientVersions})
    {
        MOS_FileVersion* versions = index->Get();
        index->Reference_Set(nullptr);
        delete versions;
    }
    PIG_PictureModifier* modifier = m_PictureModifier.Get();
    m_PictureModifier.Reference_Set(nullptr);
    delete modifier;
    SGA_FaceExecutor* face = m_FaceExecutor.Get();
    m_FaceExecutor.Reference_Set(nullptr);
    delete face;
}

const SGA_AssetLoader::Text* SGA_AssetLoader::GetStaticQualitySuffixes()
{
    static MOS_Static::Node<Text, NUM_OF_QUALITY_LEVELS> node;
    if (const Text* suffixes = node.Node_PeekInstance()) return suffixes;
    return node.Node_GetInstance(
        [](Text* suffixes)
        {
            new (suffixes + 0) Text();
            new (suffixes + 1) Text("_sd");
            new (suffixes + 2) Text();
        });
}

const SGA_AssetLoader::Text& SGA_AssetLoader::AssetLoader_GetQualitySuffix(int32_t level)
{
    if (level < 0 || level >= NUM_OF_QUALITY_LEVELS) return MOS_StringT_GetEmpty();
    return GetStaticQualitySuffixes()[level];
}

SGA_AssetLoader::Text& SGA_AssetLoader::GetStaticAssetPathExternal()
{
    static MOS_Static::Node<Text, 1> node;
    return *node.Node_GetInstance([](Text* text) { new (text) Text(); });
}

SGA_AssetLoader::Text& SGA_AssetLoader::GetStaticAssetPathInternal()
{
    static MOS_Static::Node<Text, 1> node;
    return *node.Node_GetInstance([](Text* text) { new (text) Text(); });
}

const MOS_Shuffle& SGA_AssetLoader::GetStaticNameShuffle()
{
    static MOS_Static::Node<MOS_Shuffle, 1> node;
    if (const MOS_Shuffle* shuffle = node.Node_PeekInstance()) return *shuffle;
    return *node.Node_GetInstance(
        [](MOS_Shuffle* shuffle)
        { new (shuffle) MOS_Shuffle(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", kLoaderNameShuffleSeed); });
}

// ---- set-up ----

SGA_AssetLoader::Text SGA_AssetLoader::AssetLoader_GetCacheFolder()
{
    Text folder;
    if (OS_Windows* os = OS_GetInstance()) folder = os->OS_GetDataStorageLocation(2).FileName_GetFullName();
    folder += "Cache/";
    return folder;
}

void SGA_AssetLoader::AssetLoader_SetUp()
{
    AssetLoader_SetUpFolders();
    AssetLoader_CreateExecutors();
    AssetLoader_OpenVersionIndexes();
}

void SGA_AssetLoader::AssetLoader_CreateExecutors()
{
    if (!m_PictureModifier)
        m_PictureModifier.Reference_Assign(
            new PIG_PictureModifier(Text("SGA_AssetLoader::AssetPictureModifier"), 1, kLoaderIdleSeconds));
    if (!m_FaceExecutor)
        m_FaceExecutor.Reference_Assign(
            new SGA_FaceExecutor(Text("SGA_AssetLoader::AssetFaceExecutor"), 1, kLoaderIdleSeconds));
}

void SGA_AssetLoader::AssetLoader_SetUpFolders()
{
    const Text cache = AssetLoader_GetCacheFolder();
    for (int32_t slot = 0; slot < NUM_OF_FOLDERS; ++slot)
    {
        Text folder(cache);
        folder += kLoaderLocalFolders[slot];
        m_LocalFolders[slot].FileName_Set(folder);
    }
    MOS_FileBase::Directory_Create(MOS_FileName(cache));
    for (const MOS_FileName& folder : m_LocalFolders) MOS_FileBase::Directory_Create(folder);
    if (SGA_HasSwitch(u"-contentcreation"))
    {
        Text temp(cache);
        temp += "temp/";
        MOS_FileBase::Directory_Create(MOS_FileName(temp));
    }
    Text external(AssetLoader_GetAssetPathExternal());
    external += "files/";
    for (int32_t slot = 0; slot < NUM_OF_FOLDERS; ++slot)
    {
        Text folder;
        if (kLoaderRemoteFolders[slot])
        {
            folder = external;
            folder += kLoaderRemoteFolders[slot];
        }
        m_RemoteFolders[slot].FileName_Set(folder);
    }
}

void SGA_AssetLoader::AssetLoader_OpenVersionIndexes()
{
    const Text cache = AssetLoader_GetCacheFolder();
    const char* const files[2] = {"fileversion-server.qxc", "fileversion-client.qxc"};
    RTTI_Reference<MOS_FileVersion>* indexes[2] = {&m_ServerVersions, &m_ClientVersions};
    for (int i = 0; i < 2; ++i)
    {
        MOS_FileVersion* old = indexes[i]->Get();
        indexes[i]->Reference_Set(nullptr);
        delete old;
        Text name(cache);
        name += files[i];
        indexes[i]->Reference_Assign(new MOS_FileVersion(MOS_FileName(name)));
    }
}

// ---- folders and asset paths ----

const SGA_AssetLoader::Text& SGA_AssetLoader::AssetLoader_GetRemoteFolder(int32_t slot) const
{
    if (slot < 0 || slot >= NUM_OF_FOLDERS) return MOS_StringT_GetEmpty();
    return m_RemoteFolders[slot].FileName_GetFullName();
}

void SGA_AssetLoader::AssetLoader_SetRemoteFolder(int32_t slot, const Text& text)
{
    if (slot < 0 || slot >= NUM_OF_FOLDERS)
    {
        Text message("remote folder slot out of range: ");
        message += Text(slot);
        LoaderLog(RTTI_Class::LOG_WARN, "SGA_AssetLoader::AssetLoader_SetRemoteFolder", message);
        return;
    }
    m_RemoteFolders[slot].FileName_Set(text);
}

const SGA_AssetLoader::Text& SGA_AssetLoader::AssetLoader_GetLocalFolder(int32_t slot) const
{
    if (slot < 0 || slot >= NUM_OF_FOLDERS) return MOS_StringT_GetEmpty();
    return m_LocalFolders[slot].FileName_GetFullName();
}

const SGA_AssetLoader::Text& SGA_AssetLoader::AssetLoader_GetAssetPathExternal()
{
    return AssetLoader_ComputeAssetPath(GetStaticAssetPathExternal(), u"assetpathexternal");
}

const SGA_AssetLoader::Text& SGA_AssetLoader::AssetLoader_GetAssetPathInternal()
{
    return AssetLoader_ComputeAssetPath(GetStaticAssetPathInternal(), u"assetpathinternal");
}

const SGA_AssetLoader::Text& SGA_AssetLoader::AssetLoader_ComputeAssetPath(Text& path, const char16_t* valueName)
{
    if (!path.StringMemory_IsEmpty()) return path;
    Text value;
    bool overridden = false;
    const SGA_AssetServices& services = SGA_GetAssetServices();
    if (services.connectionName && services.remotePathOverride)
    {
        const Text connection = services.connectionName();
        if (!connection.StringMemory_IsEmpty()) overridden = services.remotePathOverride(connection, value);
    }
    if (!overridden)
        if (const DAB_String* node = FindNode<DAB_String>(MOS_StringTemp(valueName))) value = node->String_GetValue(0);
    if (value.StringMemory_IsEmpty() || value[value.StringMemory_GetLength() - 1] != u'/') value += "/";
    path = value;
    return path;
}

// ---- names ----

bool SGA_AssetLoader::AssetLoader_DeriveNames(int32_t kind, const MOS_FileName& name, int32_t level,
                                              const Text& remotePath, Names& out)
{
    if (kind < SGA_Asset::KIND_ANIMATION || kind > SGA_Asset::KIND_SOUND) return false;
    const Text& directory = name.FileName_GetDirectory();
    const Text& base = name.FileName_GetName();
    const Text& extension = name.FileName_GetExtension();
    const Text& full = name.FileName_GetFullName();
    const Text& remoteFolder = AssetLoader_GetRemoteFolder(kind);
    Text ownExtension(extension);
    if (ownExtension.StringMemory_IsEmpty()) ownExtension = ".pakc";

    switch (kind)
    {
    case SGA_Asset::KIND_VISUAL:
    case SGA_Asset::KIND_AVATAR:
        out.remoteName = base;
        out.remoteName += AssetLoader_GetQualitySuffix(level);
        out.remoteName += ".pakc";
        out.urlBase = remoteFolder;
        out.urlBase += directory.StringMemory_IsEmpty() ? remotePath : directory;
        out.fileName = base;
        break;
    case SGA_Asset::KIND_TEXTURE:
    {
        out.remoteName = base;
        out.remoteName += ownExtension;
        MOS_FileName probe(name);
        if (probe.FileName_IsURL())
        {
            const std::u16string_view text = LoaderView(full);
            const size_t slash = text.rfind(u'/');
            out.urlBase = LoaderTextOf(slash == std::u16string_view::npos ? std::u16string_view() : text.substr(0, slash + 1));
        }
        else
        {
            out.urlBase = remoteFolder;
            out.urlBase += directory.StringMemory_IsEmpty() ? remotePath : directory;
        }
        out.fileName = base;
        out.fileName += extension;
        break;
    }
    case SGA_Asset::KIND_FILE:
    {
        const std::u16string_view text = LoaderView(full);
        const size_t query = text.find(u'?');
        if (query == std::u16string_view::npos)
        {
            // The remote name is the text after the last "/"; the local name is only its last
            // component, so that no separator or dot folder moves the file out of its folder.
            const size_t slash = text.rfind(u'/');
            const size_t start = slash == std::u16string_view::npos ? 0 : slash + 1;
            const std::u16string_view remote = text.substr(start);
            const size_t cut = remote.find_last_of(u"/\\:");
            const std::u16string_view component = cut == std::u16string_view::npos ? remote : remote.substr(cut + 1);
            if (!LoaderIsPlainComponent(component)) return false;
            out.remoteName = LoaderTextOf(remote);
            out.localName.FileName_Set(LoaderTextOf(component));
            MOS_FileName folder(LoaderTextOf(text.substr(0, start)));
            if (!folder.FileName_IsURL()) out.urlBase = AssetLoader_GetAssetPathInternal();
            out.urlBase += LoaderTextOf(text.substr(0, start));
        }
        else
        {
            const std::u16string_view address = text.substr(0, query);
            out.urlBase = remoteFolder;
            if (LoaderEndsWithNoCase(address, u"/tenor.gif"))
            {
                out.localName.FileName_Set(LoaderNameAndExtension(MOS_FileName(LoaderTextOf(address))));
                out.remoteName = full;
            }
            else
            {
                std::u16string_view rest = text.substr(query + 1);
                while (true)
                {
                    const size_t amp = rest.find(u'&');
                    const std::u16string_view part = rest.substr(0, amp);
                    if (part.substr(0, 5) == u"rurl=")
                    {
                        const MOS_FileName target(LoaderTextOf(part));
                        if (target.FileName_HasNoExtension())
                        {
                            Text local(target.FileName_GetName());
                            local += ".gif";
                            out.localName.FileName_Set(local);
                            out.remoteName = LoaderTextOf(part.substr(5));
                        }
                        else
                        {
                            out.localName.FileName_Set(LoaderNameAndExtension(target));
                            out.remoteName = full;
                        }
                    }
                    if (amp == std::u16string_view::npos) break;
                    rest = rest.substr(amp + 1);
                }
            }
        }
        if (out.localName.FileName_GetFullName().StringMemory_IsEmpty() || out.remoteName.StringMemory_IsEmpty())
            return false;
        out.fileName = out.localName.FileName_GetFullName();
        return true;
    }
    default: // animation, face, smiley, poke, sound: the requested folder is dropped
        out.remoteName = base;
        out.remoteName += ownExtension;
        out.urlBase = remoteFolder;
        out.fileName = base;
        out.fileName += extension;
        break;
    }
    out.localName.FileName_Set(out.remoteName);
    return true;
}

void SGA_AssetLoader::AssetLoader_WarnNoNames(const MOS_FileName& name)
{
    Text text("could not determine local/remote name for: ");
    text += name.FileName_GetFullName();
    LoaderLog(RTTI_Class::LOG_WARN, "SGA_AssetLoader::AssetLoader_DetermineCompressionAndFileNames", text);
}

void SGA_AssetLoader::AssetLoader_DetermineCompressionAndFileNames(int32_t kind, const MOS_FileName& name,
                                                                   int32_t level, const Text& remotePath,
                                                                   SGA_Asset* asset)
{
    if (!asset) return;
    Names names;
    if (!AssetLoader_DeriveNames(kind, name, level, remotePath, names))
    {
        AssetLoader_WarnNoNames(name);
        return;
    }
    // The local file must lie directly inside the kind's local folder.
    const Text& localFolder = AssetLoader_GetLocalFolder(kind);
    Text localText(localFolder);
    localText += names.localName.FileName_GetFullName();
    MOS_FileName localFile(localText);
    if (LoaderView(localFile.FileName_GetDirectory()) != LoaderView(localFolder) ||
        !LoaderIsPlainComponent(LoaderView(LoaderNameAndExtension(localFile))))
    {
        AssetLoader_WarnNoNames(name);
        return;
    }

    asset->m_RequestedName = name.FileName_GetFullName();
    asset->m_FileName = names.fileName;
    Text url(names.urlBase);
    url += names.remoteName;
    asset->m_RemoteFile.RemoteFile_Set(url, localFile);
    asset->m_RemoteFile.RemoteFile_SetVersion(AssetLoader_GetFileVersion(MOS_FileName(asset->Asset_GetCacheName())));
    asset->m_Compression.m_Value = LoaderCompressionOf(names.localName.FileName_GetExtension());
}

void SGA_AssetLoader::AssetLoader_DetermineLocalFileNames(const MOS_FileName& name, SGA_Asset* asset)
{
    if (!asset) return;
    MOS_FileName localFile(name);
    if (name.FileName_HasNoExtension())
    {
        Text text(name.FileName_GetFullName());
        text += ".pakc";
        localFile.FileName_Set(text);
    }
    const int32_t compression = LoaderCompressionOf(localFile.FileName_GetExtension());
    asset->m_RequestedName = name.FileName_GetFullName();
    asset->m_FileName = compression == SGA_Asset::ASSET_COMPRESSION::PAK ||
                                compression == SGA_Asset::ASSET_COMPRESSION::PAKC
                            ? name.FileName_GetName()
                            : LoaderNameAndExtension(name);
    asset->m_RemoteFile.RemoteFile_Set(Text(), localFile);
    asset->m_RemoteFile.RemoteFile_SetVersion(0);
    asset->m_Compression.m_Value = compression;
}

void SGA_AssetLoader::AssetLoader_RequestAsset(SGA_Asset* asset, const Text& name, uint32_t flags, int32_t level,
                                               int32_t priority, const Text& remotePath)
{
    if (!asset) return;
    if (name.StringMemory_IsEmpty())
    {
        LoaderLog(RTTI_Class::LOG_WARN, "SGA_AssetLoader::AssetLoader_RequestAsset", Text("no file name given!"));
        return;
    }
    asset->m_RequestFlags = flags;
    asset->m_QualityLevel = level;
    asset->m_RemoteFile = NET_RemoteFile();
    asset->m_RemoteFile.priority = static_cast<uint8_t>(priority);
    AssetLoader_DetermineCompressionAndFileNames(asset->Asset_GetKind(), MOS_FileName(name), level, remotePath, asset);
}

// ---- versions ----

int32_t SGA_AssetLoader::AssetLoader_GetFileVersion(const MOS_FileName& name) const
{
    const MOS_FileVersion* index = m_ServerVersions.Get();
    if (!index) return 0;
    SGA_Asset::ASSET_NAME_SUFFIX::Table* suffixes = SGA_Asset::ASSET_NAME_SUFFIX::GetStaticEnumByString();
    for (int32_t i = 0; i < suffixes->EnumByString_GetCount(); ++i)
    {
        MOS_FileName copy(name);
        const Text& suffix = suffixes->EnumByString_GetString(static_cast<uint32_t>(i));
        if (!suffix.StringMemory_IsEmpty()) copy.FileName_RemoveSuffix(&suffix, 1, 1);
        if (const MOS_FileVersion::File* file = index->FileVersion_Find(OS_ToStd(copy.FileName_GetFullName())))
            if (file->m_Version != 0) return static_cast<int32_t>(file->m_Version);
        std::u16string bare = OS_ToStd(copy.FileName_GetDirectory());
        bare += LoaderView(copy.FileName_GetName());
        if (const MOS_FileVersion::File* file = index->FileVersion_Find(bare))
            if (file->m_Version != 0) return static_cast<int32_t>(file->m_Version);
    }
    return 0;
}

void SGA_AssetLoader::OnAssetCacheDataImplementation(const Text& name, int32_t nameType, int32_t /*number*/,
                                                     int32_t version)
{
    MOS_FileVersion* index = m_ServerVersions.Get();
    if (version == 0 || !index) return;
    std::u16string key;
    if (nameType == 0)
    {
        key = OS_ToStd(name);
    }
    else if (nameType == 1)
    {
        std::u16string plain;
        GetStaticNameShuffle().Shuffle_Apply(plain, LoaderView(name), 1, 0);
        key = OS_ToStd(LoaderNameAndExtension(MOS_FileName(LoaderTextOf(plain))));
    }
    else
    {
        return;
    }
    if (MOS_FileVersion::File* file = index->FileVersion_Get(key)) file->m_Version = static_cast<uint32_t>(version);
}
