// The editor placeholder: an object whose meta has a "placeholder" text opens an open-file dialog
// when it is selected outside edit mode, and shows the chosen local file on itself, as a looping
// animation or as its visual. Only with content creation switched on. Main thread; the dialog runs
// on a thread of its own and answers through the global events.
#pragma once

#include "runtime/evs_event.h"
#include "scene/embeds/emb_embed.h"
#include "scene/sgs_member.h"

#include <cstdint>

class EMB_EditorVisual : public EMB_Embed
{
    RTTI_DECLARE_CLASS(EMB_EditorVisual)

public:
    enum : uint32_t
    {
        FLAG_STARTED = 0x1,
    };
    // The request flags and priority of the chosen file as the visual's asset.
    static constexpr uint32_t kRequestFlags = 131;
    static constexpr int32_t kRequestPriority = 4;

    EMB_EditorVisual();
    ~EMB_EditorVisual() override;
    static const Text& GetStaticSectionName();

    int32_t Embed_Start() override;
    int32_t Embed_IsValid() override { return (m_EditorFlags & FLAG_STARTED) ? 1 : 0; }
    int32_t Embed_Handle() override { return 1; }

    // 1 while a dialog of this embed is open.
    int32_t EditorVisual_IsDialogOpen() const;

    void OnMemberSelectedImplementation(
        const EVS_RecordT<SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);
    void OnFileDialogDoneImplementation(const EVS_RecordT<RTTI_Node*, MOS_StringT<24, 1>>& record);
    void OnFileDialogCanceledImplementation(const EVS_RecordT<RTTI_Node*>& record);

    uint32_t m_EditorFlags = 0;

private:
    void EditorVisual_DisconnectDialog();

    EVS_HandlerTemplate<EMB_EditorVisual> m_SelectedHandler;
    EVS_HandlerTemplate<EMB_EditorVisual> m_DoneHandler;
    EVS_HandlerTemplate<EMB_EditorVisual> m_CanceledHandler;
};
