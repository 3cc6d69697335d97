// Asset names from chat links, web pages and server data: the first byte picks the asset kind, the
// quality level and the cache-by-URL flag, the rest is the requested name (UTF-8). Whatever the
// name, a named asset's local file lies directly inside its kind's local folder. The name and the
// resulting URL also go through the download hosts' matching and fail-over.
#include "asset/sga_asset.h"
#include "asset/sga_asset_file_hosts.h"
#include "asset/sga_asset_loader.h"
#include "base/mos_unicode.h"
#include "fuzz_common.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace
{
class FuzzNamesAsset : public SGA_Asset
{
public:
    int32_t Asset_GetKind() const override { return m_Kind; }
    // Visuals and avatars take a suffix at levels 0 and 1, the other kinds at level 0 only. The
    // levels tried are 0 to 2, so level 2 covers the case without a suffix for each kind.
    bool Asset_UsesQualitySuffix(int32_t level) const override
    {
        return m_Kind == KIND_VISUAL || m_Kind == KIND_AVATAR ? level <= 1 : level == 0;
    }
    LoadData* Asset_CreateLoadData() override { return nullptr; }
    int32_t m_Kind = 0;
};

// The view borrows the text of s and must not outlive it. Callers compare it within one expression
// or copy it into a string of their own.
std::u16string_view FuzzNamesView(const MOS_StringT<24, 1>& s)
{
    return std::u16string_view(s.StringMemory_GetText(), static_cast<size_t>(s.StringMemory_GetLength()));
}

// The loader is built on the first call and kept for the whole process. Its host table is
// therefore shared by all inputs, and hosts invalidated by one input can still be so for the next.
SGA_AssetLoader& FuzzNamesLoader()
{
    static SGA_AssetLoader* loader = []
    {
        auto* l = new SGA_AssetLoader();
        // Indexed by folder slot. Slots 3 and 9 are both "file", so they share one local and one
        // remote folder.
        static const char* const kinds[SGA_AssetLoader::NUM_OF_FOLDERS] = {
            "animation", "visual", "avatar", "file", "face", "smiley", "poke", "texture", "sound", "file"};
        for (int32_t slot = 0; slot < SGA_AssetLoader::NUM_OF_FOLDERS; ++slot)
        {
            MOS_StringT<24, 1> local("/fuzz/cache/");
            local += kinds[slot];
            local += "/";
            l->m_LocalFolders[slot].FileName_Set(local);
            MOS_StringT<24, 1> remote("http://ext.test/files/");
            remote += kinds[slot];
            remote += "t/";
            l->AssetLoader_SetRemoteFolder(slot, remote);
        }
        SGA_AssetLoader::GetStaticAssetPathInternal() = "https://int.test/";
        SGA_AssetFileHosts& hosts = l->AssetLoader_GetFileHosts();
        // The first host is the one in the remote folders above, so their URLs can match it, and a
        // second "animation" host gives fail-over somewhere to go. Full host names are mixed with
        // bare words to vary the matching.
        const char* const added[][2] = {{"animation", "ext.test"}, {"animation", "cdn.ext.test"},
                                        {"item", "int.test"},       {"item", "bucket"},
                                        {"texture", "Tex"},         {"smiley", "m"}};
        for (const auto& a : added)
            hosts.FileHosts_AddHost(MOS_StringT<24, 1>(a[0]), MOS_StringT<24, 1>(a[1]), 60.0f, false);
        return l;
    }();
    return *loader;
}

// The order matters: the host is looked up while untouched, then invalidated, looked up again in
// that state, and validated one second later. The second lookup takes out as its URL and its
// result at once. No result is checked, so only a crash or a sanitizer report counts.
void FuzzNamesHosts(SGA_AssetFileHosts& hosts, const MOS_StringT<24, 1>& url, float now)
{
    MOS_StringT<24, 1> out;
    hosts.FileHosts_GetKindOfUrl(url);
    hosts.FileHosts_GetNextHostUrl(url, now, true, out);
    hosts.FileHosts_GetFirstHostUrl(out, now, false, out);
    hosts.FileHosts_InvalidateHost(url, now);
    hosts.FileHosts_GetFirstHostUrl(url, now, true, out);
    hosts.FileHosts_ValidateHost(url, now + 1.0f);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    if (size < 1) return 0;
    SGA_AssetLoader& loader = FuzzNamesLoader();
    // One byte drives three choices: 200 gives kind 200 % 9 = 2, level (200 / 9) % 3 = 1 and, as
    // bit 7 is set, the cache-by-URL flag.
    const uint8_t pick = data[0];
    MOS_StringT<24, 1> name;
    MOS_StringT_SetFromUTF8(name, reinterpret_cast<const char*>(data + 1), static_cast<int32_t>(size - 1));

    FuzzNamesAsset asset;
    asset.m_Kind = pick % 9;
    const int32_t level = (pick / 9) % 3;
    const uint32_t flags = (pick & 0x80) ? uint32_t(SGA_Asset::REQUEST_URL_IS_CACHE_NAME) : 0u;
    // The naming step of a request (the request itself needs the loader's set-up and download cache).
    asset.m_RequestFlags = flags;
    asset.m_QualityLevel = level;
    if (!name.StringMemory_IsEmpty())
        loader.AssetLoader_DetermineCompressionAndFileNames(asset.m_Kind, MOS_FileName(name), level,
                                                            MOS_StringT<24, 1>("dds/"), &asset);
    // A file name left empty means that no name was determined, so there is no path to check.
    // Otherwise the directory must equal the kind's folder exactly. The leaf is tested as well,
    // since "." or ".." would pass the directory comparison and still name a folder.
    if (!asset.m_FileName.StringMemory_IsEmpty())
    {
        const MOS_FileName& local = asset.m_RemoteFile.localFile;
        std::u16string leaf(FuzzNamesView(local.FileName_GetName()));
        leaf += FuzzNamesView(local.FileName_GetExtension());
        if (FuzzNamesView(local.FileName_GetDirectory()) != FuzzNamesView(loader.AssetLoader_GetLocalFolder(asset.m_Kind)) ||
            leaf.empty() || leaf == u"." || leaf == u"..")
            std::abort();
        (void)asset.Asset_GetCacheName();
    }
    // The byte doubles as the clock, so from one input to the next the time seen by the shared
    // hosts can jump back as well as forward.
    FuzzNamesHosts(loader.AssetLoader_GetFileHosts(), asset.m_RemoteFile.remoteName, static_cast<float>(pick));
    FuzzNamesHosts(loader.AssetLoader_GetFileHosts(), name, 0.0f);

    // The same text as a host name.
    SGA_AssetFileHosts own;
    // This table belongs to the input alone, so an arbitrary host name does not end up in the
    // shared loader. The fixed host "h" gives it an alternative.
    own.FileHosts_AddHost(MOS_StringT<24, 1>("image"), name, 0.5f, true);
    own.FileHosts_AddHost(MOS_StringT<24, 1>("image"), MOS_StringT<24, 1>("h"), 0.5f, false);
    FuzzNamesHosts(own, asset.m_RemoteFile.remoteName, 1.0f);

    FuzzNamesAsset local;
    // The asset keeps its default kind 0 here, and the name may be empty, unlike in the guarded
    // call above.
    loader.AssetLoader_DetermineLocalFileNames(MOS_FileName(name), &local);
    (void)loader.AssetLoader_GetFileVersion(MOS_FileName(name));
    return 0;
}
