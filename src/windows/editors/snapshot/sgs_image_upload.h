// The upload-target window of the snapshot menu: a list of targets read from its data child
// "options", the gallery's wall choice with a comment, confirm and cancel, reported as its own
// three events. It uploads nothing itself. Main thread only.
#pragma once

#include "ui/observers/aui_upload_observer.h"
#include "ui/usi_node_list_box.h"
#include "ui/usi_node_window.h"
#include "windows/sgs_menu.h"

#include <cstdint>

namespace EVS_Tag
{
struct UploadSelected;
struct UploadToWallSelected;
struct CancelSelected;
} // namespace EVS_Tag

class SGS_ImageUpload : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_ImageUpload)

public:
    SGS_ImageUpload();
    ~SGS_ImageUpload() override;

    int32_t Member_IsFocusable() const override { return 1; }
    int32_t Menu_GetLayer() override { return 27; }

    // Starts the window at the position, binds the observer and its targets, shows it (0.2 s).
    void ImageUpload_Start(const PIG_Point& position, int32_t bringToFront);
    // The option of that key (every option for an empty key) listed or not.
    void ImageUpload_SetOptionEnabled(const Text& key, int32_t enabled);
    void ImageUpload_SelectOption(const Text& key);
    AUI_UploadObserver& ImageUpload_GetObserver() { return m_Observer; }

    void ImageUpload_OnUploadPressed(const EVS_RecordT<Text>& record);
    void ImageUpload_OnUploadToWallPressed(const EVS_RecordT<Text>& record);
    void ImageUpload_OnCancelPressed(const EVS_RecordT<>& record);

    EVS_Event1<Text, SGS_ImageUpload, EVS_Tag::UploadSelected> UploadSelected;
    EVS_Event1<Text, SGS_ImageUpload, EVS_Tag::UploadToWallSelected> UploadToWallSelected;
    EVS_Event0<SGS_ImageUpload, EVS_Tag::CancelSelected> CancelSelected;

private:
    AUI_UploadObserver m_Observer;
    EVS_HandlerTemplate<SGS_ImageUpload> m_Handlers[3];
};
