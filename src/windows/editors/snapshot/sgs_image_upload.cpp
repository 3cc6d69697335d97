/*
 * Hands the data child "options" to an observer at the start and binds the observer's three button
 * events to this object, which passes them on as its own with the text they carried. An option's
 * enabled flag lives in the data and in the observer's list, and setting it updates both. The
 * start has to come before the option calls, since it loads the list they act on.
 */
#include "windows/editors/snapshot/sgs_image_upload.h"

#include "data/dab_value.h"

RTTI_DEFINE_CLASS(SGS_ImageUpload, "SGS_ImageUpload", SGS_Menu)

SGS_ImageUpload::SGS_ImageUpload()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_ImageUpload::~SGS_ImageUpload()
{
    // Takes the connections off while the members are still whole, so that no later event calls
    // into this object.
    for (EVS_HandlerTemplate<SGS_ImageUpload>& handler : m_Handlers) handler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_ImageUpload::ImageUpload_Start(const PIG_Point& position, int32_t bringToFront)
{
    Menu_Start(position, 0, 0, 0);
    m_Observer.AttachToUploadWindow(&Menu_GetHandler());
    m_Observer.LoadOptions(Node_GetChild(MOS_StringTemp(u"options"), 0));
    // A second start finds the handler still connected and skips it, so one press is not reported
    // twice.
    if (!m_Observer.UploadPressed.Event_IsConnected(&m_Handlers[0]))
        EVS_Connect(m_Observer.UploadPressed, &m_Observer, this, m_Handlers[0],
                    &SGS_ImageUpload::ImageUpload_OnUploadPressed);
    if (!m_Observer.UploadToWallPressed.Event_IsConnected(&m_Handlers[1]))
        EVS_Connect(m_Observer.UploadToWallPressed, &m_Observer, this, m_Handlers[1],
                    &SGS_ImageUpload::ImageUpload_OnUploadToWallPressed);
    if (!m_Observer.CancelPressed.Event_IsConnected(&m_Handlers[2]))
        EVS_Connect(m_Observer.CancelPressed, &m_Observer, this, m_Handlers[2],
                    &SGS_ImageUpload::ImageUpload_OnCancelPressed);
    Menu_Show(bringToFront ? 1 : 0, 0, 0.2f);
}

void SGS_ImageUpload::ImageUpload_SetOptionEnabled(const Text& key, int32_t enabled)
{
    if (DAB_Node* options = Node_GetChild(MOS_StringTemp(u"options"), 0))
        for (int32_t i = 0; i < options->Node_GetNumOfChildren(); ++i)
        {
            DAB_Node* option = options->Node_GetChildAt(i);
            auto* value = RTTI_IsKindOf(option, DAB_String::GetStaticClass()) ? static_cast<DAB_String*>(option)
                                                                              : nullptr;
            // An empty key passes every option; otherwise an option that is no string, or whose
            // first value differs, is skipped.
            if (!key.StringMemory_IsEmpty() &&
                (!value || !MOS_StringTemp(value->String_GetValue(0)).StringTemp_IsEqual(key)))
                continue;
            DAB_Node* flag = option->Node_GetChild(MOS_StringTemp(u"enabled"), 0);
            if (auto* s32 = RTTI_IsKindOf(flag, DAB_S32::GetStaticClass()) ? static_cast<DAB_S32*>(flag) : nullptr)
            {
                // A flag without a value gets one first, as element 0 is written next.
                if (s32->Value_GetCount() < 1) s32->Value_SetCount(1);
                s32->S32_SetValue(enabled ? 1 : 0, 0);
            }
        }
    m_Observer.SetOptionEnabled(key, enabled ? 1 : 0);
}

void SGS_ImageUpload::ImageUpload_SelectOption(const Text& key)
{
    m_Observer.SelectOption(key);
}

void SGS_ImageUpload::ImageUpload_OnUploadPressed(const EVS_RecordT<Text>& record)
{
    UploadSelected.Event_Fire(record.Arg<0>());
}

void SGS_ImageUpload::ImageUpload_OnUploadToWallPressed(const EVS_RecordT<Text>& record)
{
    UploadToWallSelected.Event_Fire(record.Arg<0>());
}

void SGS_ImageUpload::ImageUpload_OnCancelPressed(const EVS_RecordT<>&)
{
    CancelSelected.Event_Fire();
}
