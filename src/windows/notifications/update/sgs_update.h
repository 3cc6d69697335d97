// The version check before the login: downloads the signed version file and its signature through
// the asset pipeline, applies its asset paths and, when the client is out of date, downloads the
// update bundle named there, checks its signed digest, installs it into the program folder with
// undo and asks the application for a restart. Nothing of the version file is used unless its
// signature verifies against the update key of the settings ("connection.updatekey"). Installs that
// the program cannot write (a package manager's) are left to the user through UpdateManual. The
// comparison of version texts with the running program's version is shared with the notifications.
// Main thread only.
#pragma once

#include "asset/sga_asset.h"
#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "scene/sgs_member.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class SGS_MessageBox;

// The file that the install rules put beside the program of an installed layout.
inline constexpr const char16_t* kUpdateInstalledMarker = u"tarvo.installed";

namespace EVS_Tag
{
struct CheckCompleted;
struct CheckFailed;
struct UpdateManual;
struct UpdateNotPossible;
struct UpdateCanceled;
struct DownloadCompleted;
struct DownloadFailed;
} // namespace EVS_Tag

class SGS_Update : public SGS_Logic
{
    RTTI_DECLARE_CLASS(SGS_Update)

public:
    using Text = MOS_StringT<24, 1>;

    enum UPDATE_RESULT : int32_t
    {
        UPDATE_NONE = 0,
        UPDATE_INCREMENTAL = 1,
        UPDATE_FULL = 2,
        UPDATE_FAILED = 5,
        UPDATE_PENDING = 6,
    };

    // Answers of Update_CompareVersion.
    enum : int32_t
    {
        VERSION_NEWER = 0,
        VERSION_EQUAL = 1,
        VERSION_OLDER = 2,
        VERSION_FAILED = 3,
    };

    static constexpr int32_t kPriority = 5;
    static constexpr int32_t kBoxType = 8;

    // The running program's four version fields; false when they cannot be read.
    using VersionSource = std::function<bool(std::array<uint16_t, 4>& fields)>;

    SGS_Update();
    ~SGS_Update() override;

    // Compares the version text, fields split at the separator, with the running program's version:
    // VERSION_NEWER when the text is newer, VERSION_EQUAL, VERSION_OLDER, or VERSION_FAILED.
    static int32_t Update_CompareVersion(const MOS_StringTemp& version, char16_t separator);
    // Replaces the running version's source (null: the program's file version again).
    static void Update_SetVersionSource(VersionSource source);

    // Starts the check; with force the version file is loaded again.
    void Update_Check(int32_t force);
    // Reads the version file asset (its signature already checked); internal to the check.
    UPDATE_RESULT Update_ReadVersionFile();
    // Reads the bytes of a version file named name in messages: applies its asset paths, keeps the
    // download address and the bundle's digest.
    UPDATE_RESULT Update_ReadVersionBytes(const std::vector<uint8_t>* content, const Text& name);
    // True when the signature text holds the Ed25519 signature of the bytes under the update key.
    bool Update_IsSigned(const std::vector<uint8_t>& content, const std::vector<uint8_t>* signatureText);

    void OnVersionFileEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);
    void OnSignatureFileEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);
    void OnInstallerFileEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);
    void OnMessageBoxSelectedImplementation(const EVS_RecordT<int32_t>& record);

    UPDATE_RESULT Update_GetResult() const { return m_Result; }
    const Text& Update_GetDownloadAddress() const { return m_DownloadAddress; }
    SGA_Asset* Update_GetVersionFile() const { return m_VersionFile.Get(); }
    SGA_Asset* Update_GetSignatureFile() const { return m_SignatureFile.Get(); }
    SGA_Asset* Update_GetInstaller() const { return m_Installer.Get(); }
    SGS_MessageBox* Update_GetMessageBox() const;

    EVS_Event0<SGS_Update, EVS_Tag::CheckCompleted> CheckCompleted;
    EVS_Event0<SGS_Update, EVS_Tag::CheckFailed> CheckFailed;
    EVS_Event1<Text, SGS_Update, EVS_Tag::UpdateManual> UpdateManual;
    EVS_Event0<SGS_Update, EVS_Tag::UpdateNotPossible> UpdateNotPossible;
    EVS_Event0<SGS_Update, EVS_Tag::UpdateCanceled> UpdateCanceled;
    EVS_Event0<SGS_Update, EVS_Tag::DownloadCompleted> DownloadCompleted;
    EVS_Event0<SGS_Update, EVS_Tag::DownloadFailed> DownloadFailed;

private:
    // Both files have arrived: checks the signature, reads the file and reacts to the result.
    void Update_OnFilesArrived();
    void Update_StartDownload();
    // Unpacks and swaps in the verified bundle; true when the program folder was updated.
    bool Update_Install(const Text& bundle, const std::u16string& folder);
    // The program folder when this install may update itself (program file, "data.big", writable,
    // not an installed layout).
    std::u16string Update_GetInstallFolder() const;
    void Update_DeleteMessageBox();
    void Update_CancelAsset(SGA_Asset* asset);

    EVS_HandlerTemplate<SGS_Update> m_MessageBoxHandler;
    EVS_HandlerTemplate<SGS_Update> m_VersionFileHandler;
    EVS_HandlerTemplate<SGS_Update> m_SignatureFileHandler;
    EVS_HandlerTemplate<SGS_Update> m_InstallerHandler;
    RTTI_Reference<RTTI_Node> m_MessageBox;
    RTTI_Reference<SGA_Asset> m_VersionFile;
    RTTI_Reference<SGA_Asset> m_SignatureFile;
    RTTI_Reference<SGA_Asset> m_Installer;
    UPDATE_RESULT m_Result = UPDATE_NONE;
    Text m_DownloadAddress;
    // The signed digest of the bundle at the download address.
    std::array<uint8_t, 32> m_Digest{};
    // The asset events of the version file and its signature; -1 while one is awaited.
    int32_t m_VersionEvent = -1;
    int32_t m_SignatureEvent = -1;
    // The assets whose event is awaited.
    enum : uint32_t
    {
        PENDING_VERSION = 1,
        PENDING_SIGNATURE = 2,
        PENDING_INSTALLER = 4,
    };
    uint32_t m_Pending = 0;
};
