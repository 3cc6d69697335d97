// Web messages of the scene view: the scene's offset beside a panel, scene editing and options,
// user markers, the highlighted user, pausing and resuming the drawing, the avatar shapes of a
// try-on, and the sizes of the poke and pointer markers.
#include "base/mat_vector.h"
#include "presence/sgd_options.h"
#include "presence/sgp_presence_services.h"
#include "web/spa_messages.h"

namespace
{
using ViewText = SPA_WebInterface::Text;

int32_t ViewBrowserOffset(SPA_WebInterface& bridge, JSN_Json* document, const ViewText&)
{
    const ViewText state = SPA_ReadString(*document, u"state");
    if (state.StringMemory_IsEmpty()) return 0;
    const MAT_Vector2 offset{SPA_ReadFloat(*document, u"x", 1.0f), SPA_ReadFloat(*document, u"y", 1.0f)};
    const float scale = SPA_ReadFloat(*document, u"s", 1.0f);
    const float duration = SPA_ReadFloat(*document, u"duration", 0.0f);
    bridge.SceneOffset.Event_Fire(state, SPA_ReadOrientation(*document), offset, scale, duration);
    return 1;
}

template <auto Event> int32_t ViewDocument(SPA_WebInterface& bridge, JSN_Json* document, const ViewText&)
{
    const JSN_Json* parsed = document;
    (bridge.*Event).Event_Fire(parsed);
    return 1;
}

int32_t ViewSelectedUser(SPA_WebInterface& bridge, JSN_Json* document, const ViewText&)
{
    if (!document->Section_IsIntegerOrBool(u"userId")) return 0;
    const int32_t userId = SPA_ReadInt(*document, u"userId", 0);
    ViewText type = SPA_ReadString(*document, u"type");
    if (type.StringMemory_IsEmpty()) type = u"off";
    bridge.RenderSelectedUser.Event_Fire(userId, type);
    return 1;
}

int32_t ViewRenderSuspend(SPA_WebInterface& bridge, JSN_Json* document, const ViewText&)
{
    bridge.RenderSuspend.Event_Fire(SPA_ReadFloat(*document, u"auto_resume_interval", 1.0f));
    return 1;
}

int32_t ViewRenderResume(SPA_WebInterface& bridge, JSN_Json*, const ViewText&)
{
    bridge.RenderResume.Event_Fire();
    return 1;
}

int32_t ViewAvatarTransform(SPA_WebInterface& bridge, JSN_Json* document, const ViewText&)
{
    const ViewText female = SPA_ReadString(*document, u"female");
    const ViewText male = SPA_ReadString(*document, u"male");
    bridge.RenderAvatarTransform.Event_Fire(male, female);
    return 1;
}

MAT_Vector3 ViewScale(const JSN_Json& document)
{
    return {SPA_ReadFloat(document, u"x", 1.0f), SPA_ReadFloat(document, u"y", 1.0f), 1.0f};
}

int32_t ViewPokeSize(SPA_WebInterface&, JSN_Json* document, const ViewText&)
{
    const MAT_Vector3 scale = ViewScale(*document);
    if (SGD_Options* options = SGP_PresenceHost::PresenceHost_Options())
        options->Options_SetPokeSizeScale(scale);
    return 1;
}

int32_t ViewPointerSize(SPA_WebInterface&, JSN_Json* document, const ViewText&)
{
    const MAT_Vector3 scale = ViewScale(*document);
    const MOS_StringTemp game(SPA_ReadString(*document, u"game"));
    const bool both = game.m_Length == 0;
    const bool dj = both || game.StringTemp_CompareNoCase(MOS_StringTemp(u"dj")) == 0;
    const bool quiz = both || game.StringTemp_CompareNoCase(MOS_StringTemp(u"quiz")) == 0;
    SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    if (!options) return 1;
    if (dj) options->Options_SetPointerSizeScaleDJ(scale);
    if (quiz) options->Options_SetPointerSizeScaleQuiz(scale);
    return 1;
}
} // namespace

void SPA_RegisterViewMessages()
{
    using W = SPA_WebInterface;
    W::RegisterHandler(W::W2C_BROWSER_OFFSET, &ViewBrowserOffset, 1);
    W::RegisterHandler(W::W2C_SCENE_EDIT, &ViewDocument<&W::SceneEdit>, 1);
    W::RegisterHandler(W::W2C_SCENE_OPTIONS, &ViewDocument<&W::SceneOptions>, 1);
    W::RegisterHandler(W::W2C_USERMARKER_SET, &ViewDocument<&W::UserMarkerSet>, 1);
    W::RegisterHandler(W::W2C_USERMARKER_CLR, &ViewDocument<&W::UserMarkerClr>, 1);
    W::RegisterHandler(W::W2C_RENDER_SELECTED_USER, &ViewSelectedUser, 1);
    W::RegisterHandler(W::W2C_RENDER_SUSPEND, &ViewRenderSuspend, 1);
    W::RegisterHandler(W::W2C_RENDER_RESUME, &ViewRenderResume, 0);
    W::RegisterHandler(W::W2C_RENDER_AVATAR_TRANSFORM, &ViewAvatarTransform, 1);
    W::RegisterHandler(W::W2C_POKE_SIZE, &ViewPokeSize, 1);
    W::RegisterHandler(W::W2C_POINTER_SIZE, &ViewPointerSize, 1);
}
