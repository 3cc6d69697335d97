// The root applet's one image editor applet "imageeditor-0", opened for an item beside the own
// avatar.
#include "applets/root/sgx_tarvo.h"

#include "applets/root/sgx_user.h"
#include "applets/sgx_applet_controller.h"
#include "applets/tools/sgx_image_editor.h"
#include "presence/sgd_object.h"

void SGX_Tarvo::Tarvo_ShowImageEditor(DAB_Node* item)
{
    SGX_User* user = m_UserApplet.Get();
    SGX_AppletController* applets = Applet_GetController();
    if (!user || !applets) return;
    if (SGX_ImageEditor* open = m_ImageEditorApplet.Get())
    {
        m_ImageEditorApplet.Reference_Assign(nullptr);
        applets->AppletController_AppletDelete(open);
    }
    if (!item) return;
    SGX_ImageEditor* editor = applets->AppletController_GetOrCreate<SGX_ImageEditor>(MOS_StringTemp(u"0"));
    if (!editor || editor->Applet_IsBeingDeleted()) return;
    m_ImageEditorApplet.Reference_Assign(editor);
    editor->ImageEditor_Start(RTTI_IsKindOf(item, SGD_Object::GetStaticClass()) ? static_cast<SGD_Object*>(item)
                                                                                 : nullptr,
                              user);
}

void SGX_Tarvo::OnShowImageEditorImplementation(const EVS_RecordT<DAB_Node*>& record)
{
    DAB_Node* node = record.Arg<0>();
    Tarvo_ShowImageEditor(RTTI_IsKindOf(node, SGD_Object::GetStaticClass()) ? node : nullptr);
}
