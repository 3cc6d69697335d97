// The root applet's shop preview: the preview applet opened on request, and the try and outfit
// requests of the named pipe and the web shop passed to it.
#include "applets/root/sgx_tarvo.h"

#include "applets/root/sgx_preview.h"
#include "applets/sgx_applet_controller.h"
#include "data/dab_value.h"
#include "presence/sgd_object_template.h"
#include "presence/sgp_presence_controller.h"
#include "windows/mainmenu/sgs_tarvo.h"

// Gives the stored applet as a preview, or null when there is none or it is of another class.
SGX_Preview* SGX_Tarvo::Tarvo_GetPreview() const
{
    SGX_Applet* applet = m_PreviewApplet.Get();
    return RTTI_IsKindOf(applet, SGX_Preview::GetStaticClass()) ? static_cast<SGX_Preview*>(applet) : nullptr;
}

// Creates the preview applet when needed, adds its tab and shows it. The result can be null, for
// instance when the applet could not be created, so each request handler tests it and otherwise
// drops its request.
SGX_Preview* SGX_Tarvo::Tarvo_ShowPreview(int32_t flag, const JSN_Section* animationRequest)
{
    // An applet already held is neither created nor started again; repeated requests just add the
    // tab and show it.
    if (!m_PreviewApplet.Get())
        if (SGX_AppletController* applets = Applet_GetController())
            if (SGX_Preview* preview = applets->AppletController_GetOrCreate<SGX_Preview>(u"previewapplet"))
            {
                // Stored before Preview_Start, so that code reached from the start or from the
                // user applet update already finds the preview in the member.
                m_PreviewApplet.Reference_Assign(preview);
                preview->Preview_Start();
                Tarvo_UpdateUserApplet(nullptr);
            }
    if (SGS_Tarvo* menu = m_MainMenu.Get())
    {
        // The title stays empty when the node is absent or holds no value. Tab id 0 stands for the
        // preview; the chat tab handlers treat that id apart from buddy ids.
        Text title;
        if (const DAB_String* text = FindNode<DAB_String>(MOS_StringTemp(u"previewtabname")))
            if (text->Value_GetCount() > 0) title = Text(text->String_GetValue(0));
        menu->Tarvo_AddChatTab(0, title, Text(u"Shop"), 0);
    }
    // Any nonzero flag is passed on as 1.
    m_ActiveApplet.ActiveApplet_ShowNamedApplet(Text(u"previewapplet"), 0, flag != 0 ? 1 : 0, animationRequest);
    return Tarvo_GetPreview();
}

void SGX_Tarvo::OnTryItemRequestReceivedImplementation(const EVS_RecordT<int32_t>& record)
{
    if (SGX_Preview* preview = Tarvo_ShowPreview(0, nullptr)) preview->Preview_TryItem(record.Arg<0>());
}

void SGX_Tarvo::OnTryAnimRequestReceivedImplementation(const EVS_RecordT<int32_t>& record)
{
    if (SGX_Preview* preview = Tarvo_ShowPreview(0, nullptr)) preview->Preview_TryAnim(record.Arg<0>());
}

void SGX_Tarvo::OnPreviewAvatarSetAnimImplementation(const EVS_RecordT<Text>& record)
{
    if (SGX_Preview* preview = Tarvo_ShowPreview(0, nullptr)) preview->Preview_SetAnimByName(record.Arg<0>());
}

void SGX_Tarvo::OnPreviewAvatarSetOutfitImplementation(const EVS_RecordT<int32_t>& record)
{
    const int32_t id = record.Arg<0>();
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_ObjectTemplate* shown = presence ? presence->Presence_FindPreviewShopTemplate(id) : nullptr;
    // Tested before the preview is opened: an id without a shop template leaves the display as it
    // is.
    if (!shown) return;
    // A copy: opening the preview may change the shop.
    const Text asset = shown->m_AssetName, slots = shown->m_SlotNames, meta = shown->m_Meta;
    if (SGX_Preview* preview = Tarvo_ShowPreview(0, nullptr)) preview->Preview_SetOutfit(id, asset, slots, meta);
}
