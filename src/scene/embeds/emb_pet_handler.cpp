/*
 * Keeps a list of pets and periodically tells the web application which one is closest to the
 * middle of the view. PetHandler_Update first makes sure the request event is connected, then runs
 * the aim check. A request replaces interval and distance and makes the next check due at once.
 * The check handles pets scene by scene and sends one message for each scene that has a room
 * session.
 */
#include "scene/embeds/emb_pet_handler.h"

#include "base/mos_static.h"
#include "data/jsn_json.h"
#include "render/material/dob_screen.h"
#include "render/material/dob_transformation.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/embeds/emb_pet_ki.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_room_session.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"
#include "scene/sgs_web_application.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

RTTI_DEFINE_CLASS(EMB_PetHandler, "EMB_PetHandler", RTTI_Node)

EMB_PetHandler::EMB_PetHandler()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

EMB_PetHandler::~EMB_PetHandler()
{
    m_RequestHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

EMB_PetHandler* EMB_PetHandler::GetStaticHandler()
{
    static MOS_Static::Node<EMB_PetHandler, 1> s_node;
    return s_node.Node_GetInstance();
}

void EMB_PetHandler::PetHandler_AddPet(EMB_PetKI* pet)
{
    // Null and repeated pets are ignored. The list holds plain pointers that the aim check
    // dereferences, so a pet has to be removed before it is destroyed.
    if (pet && std::find(m_Pets.begin(), m_Pets.end(), pet) == m_Pets.end()) m_Pets.push_back(pet);
}

void EMB_PetHandler::PetHandler_RemovePet(EMB_PetKI* pet)
{
    m_Pets.erase(std::remove(m_Pets.begin(), m_Pets.end(), pet), m_Pets.end());
}

void EMB_PetHandler::PetHandler_Connect()
{
    const SGS_SceneServices& services = SGS_GetSceneServices();
    // This runs on each update and normally ends here. A different event address, or one that has
    // become null, drops the old connection first.
    if (services.petPartyRequestAutoAim == m_ConnectedTo) return;
    m_RequestHandler.Handler_DisconnectAll();
    m_ConnectedTo = nullptr;
    if (!services.petPartyRequestAutoAim || !services.webInterface) return;
    // The address is remembered only when connecting succeeds, so a failed attempt is repeated on
    // the next update.
    if (EVS_Connect(*services.petPartyRequestAutoAim, services.webInterface, this, m_RequestHandler,
                    &EMB_PetHandler::OnPetPartyRequestAutoAimImplementation))
        m_ConnectedTo = services.petPartyRequestAutoAim;
}

void EMB_PetHandler::PetHandler_Update(float beatTime)
{
    PetHandler_Connect();
    PetHandler_AutoAim(beatTime);
}

void EMB_PetHandler::OnPetPartyRequestAutoAimImplementation(const EVS_RecordT<Text>& record)
{
    PetHandler_ReadRequest(record.Arg<0>());
}

void EMB_PetHandler::PetHandler_ReadRequest(const Text& json)
{
    JSN_Json document;
    // Text that cannot be parsed still counts as a request and sets an interval of 1 and a
    // distance of 0.1.
    const bool read = document.Json_ReadFromString(JSN_ToView(json), 0) != 0;
    m_Interval = read ? document.Section_GetFloat(MOS_StringTemp(u"interval"), 1.0f, 1) : 1.0f;
    m_Distance = read ? document.Section_GetFloat(MOS_StringTemp(u"distance"), 0.1f, 1) : 0.1f;
    // The square is stored because screen distances are compared squared: 0.1 becomes 0.01.
    m_DistanceSquared = m_Distance * m_Distance;
    m_NextCheck = -1.0f;
}

void EMB_PetHandler::PetHandler_AutoAim(float time)
{
    // A negative value means due now, so the very first call also runs a check. The following one
    // is then a full interval away, 86400 seconds until a request changes it.
    if (m_NextCheck < 0.0f) m_NextCheck = time;
    if (time < m_NextCheck) return;
    // The next check counts from this call, not from the planned time, so missed checks are not
    // made up. With interval 1 and a check due at 11.0 but run at 11.05, the next is due at 12.05.
    m_NextCheck = time + m_Interval;
    std::vector<EMB_PetKI*> pending;
    pending.swap(m_Pets);
    while (!pending.empty())
    {
        // Each pass handles the scene of the first pending pet and leaves the others in rest, so
        // pending shrinks every time and the loop ends. Pets A1, B1, A2 of scenes A and B take two
        // passes and are put back as A1, A2, B1.
        SGS_Scene* scene = pending.front()->Embed_GetScene();
        EMB_PetKI* chosen = nullptr;
        float best = FLT_MAX;
        std::vector<EMB_PetKI*> rest;
        for (EMB_PetKI* pet : pending)
        {
            if (pet->Embed_GetScene() != scene)
            {
                rest.push_back(pet);
                continue;
            }
            const float d = PetHandler_GetScreenDistance(pet);
            // The lower bound rejects the -1 of pets that cannot be measured. The comparisons are
            // strict, so of two equally near pets the earlier one wins.
            if (d >= 0.0f && d < m_DistanceSquared && d < best)
            {
                best = d;
                chosen = pet;
            }
            m_Pets.push_back(pet);
        }
        pending.swap(rest);
        SGS_RoomSession* room =
            scene ? SGS_RoomSession::RoomSession_Of(scene->Scene_GetRoomController()) : nullptr;
        SGS_WebApplication* web = SGS_WebApplication::Role_Get();
        // Skipping is possible here because this scene's pets are already back in m_Pets and
        // pending already holds the rest.
        if (!room || !web) continue;
        SGS_Visual* visual = chosen ? chosen->Embed_GetVisual() : nullptr;
        SGS_VisualItem* item = visual ? visual->Visual_GetObjectData() : nullptr;
        web->WebApplication_SendItemContext(item ? item->VisualItem_GetNode() : nullptr, room->RoomSession_GetSceneId(),
                                            Text(u"aim"));
    }
}

float EMB_PetHandler::PetHandler_GetScreenDistance(EMB_PetKI* pet)
{
    SGS_Visual* visual = pet ? pet->Embed_GetVisual() : nullptr;
    SGS_Scene* scene = pet ? pet->Embed_GetScene() : nullptr;
    SGS_Camera* camera = scene ? scene->Scene_GetCurrentCamera() : nullptr;
    if (!visual || !camera) return -1.0f;
    DOB_Transformation* view = scene->Scene_GetCameraTransformation();
    if (!view) return -1.0f;
    const MAT_CoordinateSystem& eye = view->Transformation_GetCameraCoordinateSystem();
    const MAT_Vector3 p = visual->Body_GetWorld().origin;
    const MAT_Vector3 v{p.x - eye.origin.x, p.y - eye.origin.y, p.z - eye.origin.z};
    const MAT_Vector3& forward = eye.axes.row[1];
    // Points behind the camera are rejected before projection, because dividing by a negative w
    // would mirror them onto the screen.
    if (v.x * forward.x + v.y * forward.y + v.z * forward.z <= 0.0f) return -1.0f;
    const MAT_Vector4 clip =
        view->Transformation_GetWorldToClipMatrix().Matrix4_Transform({p.x, p.y, p.z, 1.0f});
    float x = clip.x;
    float y = clip.y;
    // A w this close to zero is not divided by, which avoids infinite or NaN coordinates.
    if (std::fabs(clip.w) > 1.0f / 1048576.0f)
    {
        x /= clip.w;
        y /= clip.w;
    }
    if (const DOB_Screen* screen = DOB_Screen::Screen_GetInstance())
        if (const DOB_Canvas* canvas = screen->Screen_GetMainCanvas())
        {
            const PIG_Rectangle& rect = canvas->Canvas_GetRect(0);
            if (rect.right > rect.left && rect.bottom > rect.top)
                x /= float(rect.right - rect.left) / float(rect.bottom - rect.top);
        }
    // The root is not taken, matching m_DistanceSquared: x 0.03 and y 0.04 give 0.0025, which is
    // within the default 0.01.
    return x * x + y * y;
}
