/*
 * Checks for a newer program version and, if there is one, downloads a bundle and unpacks it over
 * the install folder. Update_Check requests a version file and its signature; whichever answer
 * arrives last starts the evaluation, which verifies the signature, reads the versions and either
 * reports a result or starts the download. The finished download is compared with the digest from
 * the version file, unpacked, and followed by a restart request. m_Pending records the requests
 * still open, and the outcome reaches listeners as events. Each handler disconnects itself on its
 * first event, so every request is answered once.
 */
#include "windows/notifications/update/sgs_update.h"

#include "asset/sga_asset.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_file.h"
#include "base/mos_string_tokenizer.h"
#include "base/os_string_conversion.h"
#include "data/dab_factory.h"
#include "data/dab_value.h"
#include "data/des_file.h"
#include "files/mos_file.h"
#include "platform/os_windows.h"
#include "port/kernel/kernel_bundle.h"
#include "port/kernel/kernel_files.h"
#include "port/kernel/kernel_signature.h"
#include "scene/sgs_scene.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "windows/sgs_message_box.h"

#include <optional>

RTTI_DEFINE_CLASS(SGS_Update, "SGS_Update", SGS_Logic)

namespace
{
using UpdateText = SGS_Update::Text;

// One source is shared by all instances. While it is empty, Update_CompareVersion asks the
// operating system.
SGS_Update::VersionSource& UpdateVersionSource()
{
    static SGS_Update::VersionSource source;
    return source;
}

void UpdateLog(int32_t level, const char* method, const MOS_StringTemp& text)
{
    SGS_Update::GetStaticClass()->Class_LogIfEnabled(level, method, text);
}

void UpdateWarn(const char* method, const char16_t* text)
{
    UpdateLog(RTTI_Class::LOG_WARN, method, MOS_StringTemp(text));
}

void UpdateWarn(const char* method, const std::u16string& text)
{
    UpdateLog(RTTI_Class::LOG_WARN, method, MOS_StringTemp(text.data(), int32_t(text.size())));
}

constexpr const char* kCompareMethod = "SGS_Update::Update_CompareVersion";
constexpr const char* kReadMethod = "SGS_Update::Update_ReadVersionFile";
// Update_OnFilesArrived logs under this name too, because it runs inside one of the two file
// events.
constexpr const char* kVersionMethod = "SGS_Update::OnVersionFileEventImplementation";
constexpr const char* kInstallerMethod = "SGS_Update::OnInstallerFileEventImplementation";

// The number of a version field: blanks skipped, each "-" before the digits toggles the sign, any
// other character there clears it; digits accumulate modulo 65536.
uint16_t UpdateReadField(const std::u16string& token)
{
    bool minus = false;
    std::size_t i = 0;
    for (; i < token.size() && !(token[i] >= u'0' && token[i] <= u'9'); ++i)
    {
        // Blanks leave the sign alone, so "- 1" is read like "-1".
        if (token[i] == u' ' || token[i] == u'\t') continue;
        minus = token[i] == u'-' ? !minus : false;
    }
    if (i == token.size()) return 0;
    // The mask after each digit keeps the value at 16 bits: "70000" gives 4464. The product stays
    // far below the 32-bit limit however long the token is.
    uint32_t value = 0;
    for (; i < token.size() && token[i] >= u'0' && token[i] <= u'9'; ++i)
        value = (value * 10u + uint32_t(token[i] - u'0')) & 0xFFFFu;
    // A negative field wraps around, so "-1" gives 65535 and "-0" gives 0.
    return uint16_t(minus ? (0x10000u - value) & 0xFFFFu : value);
}

// Hexadecimal digits into bytes; nullopt unless the text is exactly 2 * size digits.
std::optional<std::vector<uint8_t>> UpdateFromHex(std::u16string_view text, std::size_t size)
{
    // With the length fixed here, i / 2 below stays inside the output. An odd or short text is
    // refused as a whole, not padded.
    if (text.size() != 2 * size) return std::nullopt;
    std::vector<uint8_t> out(size);
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        // Two digits fill one byte, high half first: "a3" gives 10, then 10 * 16 + 3 = 163.
        out[i / 2] = uint8_t(out[i / 2] * 16 + digit);
    }
    return out;
}

// Strips blanks and line ends from both sides, since UpdateFromHex refuses a text with even one
// extra character. The result points into the caller's text, which has to outlive it.
std::u16string_view UpdateTrim(std::u16string_view text)
{
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The exact bytes of a file asset's first file: its loaded data, else its local file.
std::optional<std::vector<uint8_t>> UpdateFileBytes(SGA_Asset* asset)
{
    auto* file = RTTI_IsKindOf(asset, SGA_File::GetStaticClass()) ? static_cast<SGA_File*>(asset) : nullptr;
    if (!file) return std::nullopt;
    // The bytes are copied into a vector, so they don't depend on the asset staying loaded. If the
    // data or its first binary is missing, the local file is read instead.
    if (const SGA_File::Data* data = file->File_GetData())
        if (const SGA_File::Binary* binary = data->Data_GetBinary(0))
            return std::vector<uint8_t>(binary->bytes, binary->bytes + binary->length);
    const std::u16string name =
        OS_ToStd(MOS_StringTemp(file->File_GetLocalFileName().FileName_GetFullName()));
    if (name.empty()) return std::nullopt;
    return port::kernel::ReadWholeFile(name);
}

// A view of the text for the rest of the full expression.
MOS_StringTemp UpdateTemp(const std::u16string& text)
{
    return MOS_StringTemp(text.data(), int32_t(text.size()));
}

std::u16string UpdateFolderOf(const std::u16string& file)
{
    // Both kinds of slash separate folders: "C:\app\run.exe" gives "C:\app". A bare file name
    // gives an empty text, which Update_GetInstallFolder takes as no folder.
    const std::size_t slash = file.find_last_of(u"\\/");
    return slash == std::u16string::npos ? std::u16string() : file.substr(0, slash);
}

std::u16string UpdateJoin(const std::u16string& folder, const char16_t* name)
{
    return folder + u"\\" + name;
}
} // namespace

SGS_Update::SGS_Update()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_Update::~SGS_Update()
{
    // A pending download is canceled; its events no longer reach this node.
    if (m_Pending & PENDING_VERSION) Update_CancelAsset(m_VersionFile.Get());
    // The event handlers clear these bits, so an asset that has already answered isn't canceled
    // here.
    if (m_Pending & PENDING_SIGNATURE) Update_CancelAsset(m_SignatureFile.Get());
    if (m_Pending & PENDING_INSTALLER) Update_CancelAsset(m_Installer.Get());
    m_MessageBoxHandler.Handler_DisconnectAll();
    m_VersionFileHandler.Handler_DisconnectAll();
    m_SignatureFileHandler.Handler_DisconnectAll();
    m_InstallerHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// Applies to every later comparison, in all instances. Passing an empty source goes back to the
// operating system's file version.
void SGS_Update::Update_SetVersionSource(VersionSource source)
{
    UpdateVersionSource() = std::move(source);
}

int32_t SGS_Update::Update_CompareVersion(const MOS_StringTemp& version, char16_t separator)
{
    std::array<uint16_t, 4> running{};
    bool known = false;
    // A source that is set replaces the system query completely; if it reports failure, the
    // comparison fails without trying the other way.
    if (const VersionSource& source = UpdateVersionSource())
        known = source(running);
    else if (OS_Windows* os = OS_GetInstance())
        known = os->OS_GetFileVersion(running[0], running[1], running[2], running[3]) != 0;
    if (!known)
    {
        UpdateWarn(kCompareMethod, u"could not retrieve product version");
        return VERSION_FAILED;
    }
    MOS_StringTokenizer tokenizer(Text(version), 0, separator);
    for (std::size_t field = 0; field < 4; ++field)
    {
        Text token;
        if (!tokenizer.GetNextToken(token, Text()) || token.StringMemory_IsEmpty())
        {
            UpdateWarn(kCompareMethod, u"empty version string token");
            return VERSION_FAILED;
        }
        // The field is reduced to 16 bits like the running version's fields, so both sides have
        // the same range.
        const uint16_t value = UpdateReadField(OS_ToStd(MOS_StringTemp(token)));
        if (running[field] < value) return VERSION_NEWER;
        if (running[field] > value) return VERSION_OLDER;
    }
    return VERSION_EQUAL;
}

// Starts a check and returns at once; the answers come through the two file handlers. A non-zero
// force adds a reload to the request.
void SGS_Update::Update_Check(int32_t force)
{
    // The result stays UPDATE_PENDING until both answers are evaluated. The address and digest of
    // an earlier check are emptied so that they can't be paired with the new one.
    m_Result = UPDATE_PENDING;
    m_DownloadAddress = Text();
    m_Digest = {};
    // Disconnecting first keeps late answers to an earlier check out of this one. An installer
    // download that is already running isn't touched.
    m_VersionFileHandler.Handler_DisconnectAll();
    m_SignatureFileHandler.Handler_DisconnectAll();
    m_Pending &= ~(PENDING_VERSION | PENDING_SIGNATURE);
    // -1 means that no answer has arrived. Each handler tests the other's value for this.
    m_VersionEvent = m_SignatureEvent = -1;
    SGA_AssetController* controller = SGA_GetAssetServices().assetController;
    if (!controller) return;
    const uint32_t flags =
        force ? SGA_Asset::REQUEST_URGENT | SGA_Asset::REQUEST_RELOAD : SGA_Asset::REQUEST_URGENT;
    auto request = [&](const char16_t* name) -> SGA_Asset*
    {
        SGA_Asset* asset = controller->AssetController_RequestAssetByClassName(
            MOS_StringTemp(u"SGA_File"), MOS_StringTemp(name), flags, kPriority);
        // An asset of another class is treated like a failed request, so the handlers aren't
        // connected to it.
        return RTTI_IsKindOf(asset, SGA_File::GetStaticClass()) ? asset : nullptr;
    };
    m_VersionFile.Reference_Assign(request(u"files/version.des"));
    SGA_Asset* version = m_VersionFile.Get();
    // Without the version asset nothing is connected and no event fires; the result remains
    // UPDATE_PENDING.
    if (!version) return;
    m_SignatureFile.Reference_Assign(request(u"files/version.des.sig"));
    EVS_Connect(version->AssetEvent, version, this, m_VersionFileHandler,
                &SGS_Update::OnVersionFileEventImplementation);
    m_Pending |= PENDING_VERSION;
    // If there is no signature asset, its answer is entered at once as canceled. The version event
    // then completes the pair alone, and the evaluation fails for lack of a signature.
    if (SGA_Asset* signature = m_SignatureFile.Get())
    {
        EVS_Connect(signature->AssetEvent, signature, this, m_SignatureFileHandler,
                    &SGS_Update::OnSignatureFileEventImplementation);
        m_Pending |= PENDING_SIGNATURE;
    }
    else
        m_SignatureEvent = SGA_Asset::ASSET_CANCELED;
}

void SGS_Update::OnVersionFileEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    // Only the first event counts. It is stored, and if the signature has already answered, the
    // evaluation starts from here; otherwise the signature's handler starts it.
    m_VersionFileHandler.Handler_DisconnectAll();
    m_Pending &= ~PENDING_VERSION;
    m_VersionEvent = record.Arg<0>();
    if (m_SignatureEvent >= 0) Update_OnFilesArrived();
}

void SGS_Update::OnSignatureFileEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    m_SignatureFileHandler.Handler_DisconnectAll();
    m_Pending &= ~PENDING_SIGNATURE;
    m_SignatureEvent = record.Arg<0>();
    if (m_VersionEvent >= 0) Update_OnFilesArrived();
}

// Checks an Ed25519 signature over the exact bytes of the version file. The signature is expected
// as 128 hexadecimal digits and the key as 64, blanks around them allowed. If either is missing or
// malformed the answer is false, so without a configured key no version file is accepted.
bool SGS_Update::Update_IsSigned(const std::vector<uint8_t>& content,
                                 const std::vector<uint8_t>* signatureText)
{
    // The size limit is applied before the text is widened and parsed. The 128 digits needed are
    // far below it.
    if (!signatureText || signatureText->size() > 4096) return false;
    // Each byte becomes one character without decoding; bytes that aren't hexadecimal digits are
    // refused by UpdateFromHex.
    const std::u16string wide(signatureText->begin(), signatureText->end());
    const auto signature = UpdateFromHex(UpdateTrim(wide), 64);
    DAB_Node* root = Node_GetRoot();
    const auto* setting = root ? root->FindNode<DAB_String>(u"connection.updatekey") : nullptr;
    // The temporary text lives until the end of the full expression, which is long enough because
    // UpdateFromHex returns its own bytes.
    const auto key =
        setting && setting->Value_GetCount() > 0
            ? UpdateFromHex(UpdateTrim(OS_ToStd(MOS_StringTemp(setting->String_GetValue(0)))), 32)
            : std::nullopt;
    return signature && key && port::kernel::VerifyEd25519(*key, content, *signature);
}

void SGS_Update::Update_OnFilesArrived()
{
    // Both answers are taken and reset before any event fires, so a handler that starts a new
    // check doesn't have its values overwritten afterwards.
    const int32_t versionEvent = m_VersionEvent;
    const int32_t signatureEvent = m_SignatureEvent;
    m_VersionEvent = m_SignatureEvent = -1;
    if (versionEvent == SGA_Asset::ASSET_CANCELED || versionEvent == SGA_Asset::ASSET_CORRUPTED)
    {
        UpdateWarn(kVersionMethod, u"file canceled/corrupted");
        m_Result = UPDATE_FAILED;
        CheckFailed.Event_Fire();
        return;
    }
    // A signature that was canceled or corrupted isn't handled above. It becomes a missing
    // signature here and fails in the test below.
    const std::optional<std::vector<uint8_t>> content = UpdateFileBytes(m_VersionFile.Get());
    const std::optional<std::vector<uint8_t>> signature =
        signatureEvent == SGA_Asset::ASSET_LOADED ? UpdateFileBytes(m_SignatureFile.Get()) : std::nullopt;
    if (!content || !Update_IsSigned(*content, signature ? &*signature : nullptr))
    {
        UpdateWarn(kVersionMethod, u"version file signature not valid");
        m_Result = UPDATE_FAILED;
        CheckFailed.Event_Fire();
        return;
    }
    // The bytes that were verified are the ones read.
    m_Result =
        RTTI_IsKindOf(m_VersionFile.Get(), SGA_File::GetStaticClass())
            ? Update_ReadVersionBytes(
                  &*content,
                  static_cast<SGA_File*>(m_VersionFile.Get())->File_GetLocalFileName().FileName_GetFullName())
            : Update_ReadVersionFile();
    // In this mode the check always ends as completed, whatever the result says, and no download
    // starts. The version file has still been read, so its asset paths have been passed on.
    if (SGI_Role<SGI_ProgramRun>().ProgramRun_IsNoVersionCheck())
    {
        CheckCompleted.Event_Fire();
        return;
    }
    // An incremental and a full update differ only in the address and digest that were stored
    // while reading, so both continue the same way.
    switch (m_Result)
    {
    case UPDATE_NONE:
        CheckCompleted.Event_Fire();
        break;
    case UPDATE_INCREMENTAL:
    case UPDATE_FULL:
        Update_StartDownload();
        break;
    case UPDATE_FAILED:
        CheckFailed.Event_Fire();
        break;
    // Update_ReadVersionBytes returns none of the remaining values; one that did turn up would be
    // reported as a failed check.
    default:
        UpdateWarn(kVersionMethod, u"unhandled result");
        CheckFailed.Event_Fire();
        break;
    }
}

SGS_Update::UPDATE_RESULT SGS_Update::Update_ReadVersionFile()
{
    SGA_Asset* asset = m_VersionFile.Get();
    if (!RTTI_IsKindOf(asset, SGA_File::GetStaticClass()))
    {
        UpdateWarn(kReadMethod, u"could not cast file asset");
        return UPDATE_FAILED;
    }
    auto* file = static_cast<SGA_File*>(asset);
    const std::optional<std::vector<uint8_t>> content = UpdateFileBytes(file);
    // Content that can't be read is passed on as null, and Update_ReadVersionBytes turns that into
    // UPDATE_FAILED.
    return Update_ReadVersionBytes(content ? &*content : nullptr,
                                   file->File_GetLocalFileName().FileName_GetFullName());
}

// Reads the latest version, passes on the asset paths, and picks the kind of update by comparing
// the running version with the latest and then the minimum. The address and digest are stored at
// the very end, so after any failure they are still as Update_Check left them.
SGS_Update::UPDATE_RESULT SGS_Update::Update_ReadVersionBytes(const std::vector<uint8_t>* content,
                                                              const Text& name)
{
    DES_File des;
    DES_Section root;
    if (!content || !des.Load(content->data(), content->size(), MOS_StringTemp(name), &root, 0))
    {
        UpdateWarn(kReadMethod, u"could not load version file");
        return UPDATE_FAILED;
    }
    DES_Section section;
    if (!root.Section_FindSection(MOS_StringTemp(u"version"), section, 0))
    {
        UpdateWarn(kReadMethod, u"could not load DES section");
        return UPDATE_FAILED;
    }
    OS_Windows* os = OS_GetInstance();
    // Without the system object, the pointer size decides.
    const bool is64 = os ? os->OS_Is64BitBuild() != 0 : sizeof(void*) == 8;
    // Ends the names of the address and digest entries: "1" for a 64-bit build, "0" otherwise.
    const char16_t* digit = is64 ? u"1" : u"0";
    DES_String latest;
    if (!section.Section_GetString(MOS_StringTemp(is64 ? u"tarvo_version_64" : u"tarvo_version"), latest, 0))
    {
        UpdateWarn(kReadMethod, u"could not read version string (latest)");
        return UPDATE_FAILED;
    }
    // Ties each optional path entry to the asset kind it applies to.
    static const struct
    {
        const char16_t* key;
        int32_t kind;
    } kPaths[] = {
        {u"path_texture", SGA_Asset::KIND_TEXTURE}, {u"path_animation", SGA_Asset::KIND_ANIMATION},
        {u"path_avatar", SGA_Asset::KIND_AVATAR},   {u"path_face", SGA_Asset::KIND_FACE},
        {u"path_poke", SGA_Asset::KIND_POKE},       {u"path_smiley", SGA_Asset::KIND_SMILEY},
        {u"path_visual", SGA_Asset::KIND_VISUAL},   {u"path_scene", SGA_Asset::KIND_SCENE_IMAGE},
        {u"path_file", SGA_Asset::KIND_FILE},       {u"path_sound", SGA_Asset::KIND_SOUND},
    };
    SGA_InterfaceEvents* ui = SGI_GetInterfaceController();
    // The asset services' controller stands in when the interface has none. With neither, the
    // paths are read but not sent.
    if (!ui) ui = SGA_GetAssetServices().interfaceController;
    // This runs before the versions are compared, so the paths are announced even when no update
    // is due. A missing entry is skipped and nothing is sent for its kind.
    for (const auto& path : kPaths)
    {
        DES_String value;
        if (!section.Section_GetString(MOS_StringTemp(path.key), value, 0)) continue;
        if (ui) ui->SetAssetPath.Event_Fire(path.kind, Text(value));
    }
    UpdateLog(RTTI_Class::LOG_INFO, kReadMethod,
              UpdateTemp(u"latest version: " + OS_ToStd(MOS_StringTemp(latest))));
    const int32_t latestOrder = Update_CompareVersion(MOS_StringTemp(latest), u'.');
    if (latestOrder == VERSION_FAILED)
    {
        UpdateWarn(kReadMethod, u"could not compare versions");
        return UPDATE_FAILED;
    }
    // An equal or older latest version ends here, so the minimum version and the addresses may be
    // absent in that case.
    if (latestOrder != VERSION_NEWER) return UPDATE_NONE;
    DES_String minimum;
    if (!section.Section_GetString(MOS_StringTemp(is64 ? u"min_version_64" : u"min_version"), minimum, 0))
    {
        UpdateWarn(kReadMethod, u"could not read version string (min)");
        return UPDATE_FAILED;
    }
    UpdateLog(RTTI_Class::LOG_INFO, kReadMethod,
              UpdateTemp(u"minimum version: " + OS_ToStd(MOS_StringTemp(minimum))));
    const int32_t minimumOrder = Update_CompareVersion(MOS_StringTemp(minimum), u'.');
    // A minimum that can't be compared also leads to the full bundle, because only equal and older
    // select the incremental one.
    const bool incremental = minimumOrder == VERSION_EQUAL || minimumOrder == VERSION_OLDER;
    const std::u16string kind = incremental ? u"update" : u"full";
    // The address and the signed digest of its bundle: either missing is a missing address.
    DES_String address;
    DES_String digest;
    std::optional<std::vector<uint8_t>> digestBytes;
    // A 64-bit incremental update reads "url_update1" and "sha256_update1"; a full one for 32 bits
    // reads "url_full0" and "sha256_full0".
    if (section.Section_GetString(UpdateTemp(u"url_" + kind + digit), address, 0) &&
        section.Section_GetString(UpdateTemp(u"sha256_" + kind + digit), digest, 0))
        digestBytes = UpdateFromHex(UpdateTrim(OS_ToStd(MOS_StringTemp(digest))), 32);
    // A digest that isn't exactly 64 hexadecimal digits counts as missing, so no download starts
    // without something to compare it with.
    if (!digestBytes || address.StringMemory_IsEmpty())
    {
        UpdateWarn(kReadMethod, incremental ? u"could not read incremental download address string"
                                            : u"could not read full download address string");
        return UPDATE_FAILED;
    }
    m_DownloadAddress = Text(address);
    std::copy(digestBytes->begin(), digestBytes->end(), m_Digest.begin());
    return incremental ? UPDATE_INCREMENTAL : UPDATE_FULL;
}

// Returns the folder to update, or an empty text when the program may not update itself.
// Update_StartDownload asks before fetching anything, and the installer's handler asks again
// before unpacking, because the folder may have changed during the download.
std::u16string SGS_Update::Update_GetInstallFolder() const
{
    const std::u16string program = SGI_Role<SGI_ProgramRun>().ProgramRun_GetProgramFile();
    const std::u16string folder = UpdateFolderOf(program);
    if (program.empty() || folder.empty()) return {};
    // The program file and "data.big" beside it must both exist; this ties the folder to the
    // program's own layout before files in it are replaced.
    if (!port::kernel::IsFile(program) || !port::kernel::IsFile(UpdateJoin(folder, u"data.big"))) return {};
    // An installed layout (a package's, or `cmake --install`) is updated by what installed it, even
    // where the user may write it (root, a prefix in the home folder).
    if (port::kernel::IsFile(UpdateJoin(folder, kUpdateInstalledMarker))) return {};
    return port::kernel::IsWritableFolder(folder) ? folder : std::u16string();
}

void SGS_Update::Update_StartDownload()
{
    // An install that the program may not update itself is the user's (or the package manager's).
    if (Update_GetInstallFolder().empty())
    {
        // The address is handed to the listeners instead, and nothing is downloaded.
        UpdateManual.Event_Fire(m_DownloadAddress);
        return;
    }
    SGS_MessageBox* box =
        SGS_MessageBox::MessageBox_FindOrCreate(Member_GetScene(), MOS_StringTemp(u"updateavailable"), this);
    m_MessageBox.Reference_Assign(box);
    // The box is optional: the download runs without one, but then there is no selection that
    // could cancel it.
    if (box)
    {
        box->MessageBox_StartCentred(kBoxType);
        EVS_Connect(box->Selected, box, this, m_MessageBoxHandler,
                    &SGS_Update::OnMessageBoxSelectedImplementation);
    }
    SGA_AssetController* controller = SGA_GetAssetServices().assetController;
    SGA_Asset* installer = controller ? controller->AssetController_RequestFile(
                                            MOS_StringTemp(m_DownloadAddress),
                                            SGA_Asset::REQUEST_URGENT | SGA_Asset::REQUEST_RELOAD, kPriority)
                                      : nullptr;
    m_Installer.Reference_Assign(installer);
    if (!installer) return;
    EVS_Connect(installer->AssetEvent, installer, this, m_InstallerHandler,
                &SGS_Update::OnInstallerFileEventImplementation);
    // Lets the destructor cancel the download if it is still open by then.
    m_Pending |= PENDING_INSTALLER;
    if (box) box->MessageBox_ShowProgress(installer);
}

SGS_MessageBox* SGS_Update::Update_GetMessageBox() const
{
    RTTI_Node* box = m_MessageBox.Get();
    return RTTI_IsKindOf(box, SGS_MessageBox::GetStaticClass()) ? static_cast<SGS_MessageBox*>(box) : nullptr;
}

void SGS_Update::Update_DeleteMessageBox()
{
    SGS_MessageBox* box = Update_GetMessageBox();
    // The reference is emptied before the node is deleted, so nothing can reach the box through it
    // during the deletion.
    m_MessageBox.Reference_Assign(nullptr);
    if (!box) return;
    // The box is deleted by the factory that owns the list it is in. A box without an owner is
    // only forgotten.
    if (auto* factory = static_cast<DAB_Factory*>(box->Node_GetListOwner()))
    {
        DAB_Node* node = box;
        factory->Factory_DeleteNode(&node, 0, 0);
    }
}

// Cancels through the loader by setting the asset's state. With no controller, loader or asset it
// does nothing, so callers may pass an empty reference.
void SGS_Update::Update_CancelAsset(SGA_Asset* asset)
{
    SGA_AssetController* controller = SGA_GetAssetServices().assetController;
    SGA_AssetLoader* loader = controller ? controller->AssetController_GetAssetLoader() : nullptr;
    if (loader && asset) loader->AssetLoader_SetState(asset, SGA_Asset::ASSET_STATE::canceled);
}

// Any selection in the box means cancel; the value isn't looked at.
void SGS_Update::OnMessageBoxSelectedImplementation(const EVS_RecordT<int32_t>&)
{
    m_MessageBoxHandler.Handler_DisconnectAll();
    // The installer's handler goes before the asset is canceled. Otherwise the cancellation could
    // come back as a failed download on top of UpdateCanceled.
    m_InstallerHandler.Handler_DisconnectAll();
    m_Pending &= ~PENDING_INSTALLER;
    Update_DeleteMessageBox();
    Update_CancelAsset(m_Installer.Get());
    UpdateCanceled.Event_Fire();
}

void SGS_Update::OnInstallerFileEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    // The download has answered, so a selection in the box may no longer cancel it. Both handlers
    // are disconnected before the box is deleted.
    m_MessageBoxHandler.Handler_DisconnectAll();
    m_InstallerHandler.Handler_DisconnectAll();
    m_Pending &= ~PENDING_INSTALLER;
    Update_DeleteMessageBox();
    const int32_t value = record.Arg<0>();
    if (value == SGA_Asset::ASSET_CANCELED || value == SGA_Asset::ASSET_CORRUPTED)
    {
        UpdateWarn(kInstallerMethod, u"file canceled/corrupted");
        DownloadFailed.Event_Fire();
        return;
    }
    auto* file = RTTI_IsKindOf(m_Installer.Get(), SGA_File::GetStaticClass())
                     ? static_cast<SGA_File*>(m_Installer.Get())
                     : nullptr;
    const MOS_FileName local = file ? file->File_GetLocalFileName() : MOS_FileName();
    const Text& fullName = local.FileName_GetFullName();
    // The following steps work on a file on disk, so an asset that arrived without an existing
    // local file counts as a failed download.
    if (!file || fullName.StringMemory_IsEmpty() || !MOS_FileName_Exists(local, 0))
    {
        UpdateWarn(kInstallerMethod, u"file not found: " + OS_ToStd(MOS_StringTemp(fullName)));
        DownloadFailed.Event_Fire();
        return;
    }
    const std::u16string bundle = OS_ToStd(MOS_StringTemp(fullName));
    port::kernel::Sha256Digest digest{};
    // The bundle is hashed as it lies on disk and compared with the digest taken from the signed
    // version file. On a mismatch or a read error it is deleted and nothing is unpacked.
    if (!port::kernel::Sha256File(bundle, digest) || digest != m_Digest)
    {
        UpdateWarn(kInstallerMethod, u"installer digest does not match: " + bundle);
        port::kernel::DeleteFile(bundle, true);
        DownloadFailed.Event_Fire();
        return;
    }
    const std::u16string folder = Update_GetInstallFolder();
    // An empty folder ends the test before Update_Install is called, so there is no unpacking
    // without a target.
    if (folder.empty() || !Update_Install(Text(fullName), folder))
    {
        UpdateWarn(kInstallerMethod, u"could not start application: " + folder);
        DownloadFailed.Event_Fire();
        return;
    }
    // The restart is requested before the event fires, so listeners of DownloadCompleted run with
    // the request already made.
    SGI_Role<SGI_ProgramRun>().ProgramRun_RequestRestart();
    DownloadCompleted.Event_Fire();
}

bool SGS_Update::Update_Install(const Text& bundle, const std::u16string& folder)
{
    // The bundle is unpacked into a separate folder first, so that a broken archive fails before
    // any installed file is replaced.
    const std::u16string staging = port::kernel::CreateStagingFolder(folder);
    if (staging.empty()) return false;
    std::vector<std::u16string> names;
    // The extraction fills names with what it unpacked, and ReplaceFiles moves on to exactly that
    // list. It runs only after the whole extraction has succeeded.
    const bool ok =
        port::kernel::ExtractBundle(OS_ToStd(MOS_StringTemp(bundle)), staging, port::kernel::BundleLimits{},
                                    &names) == port::kernel::kArchiveSuccess &&
        port::kernel::ReplaceFiles(folder, staging, names);
    // The staging folder is removed after success and failure alike, and not earlier, because
    // ReplaceFiles takes its files from there.
    port::kernel::RemoveTree(staging);
    return ok;
}
