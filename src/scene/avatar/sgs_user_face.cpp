/*
 * Keeps a user's open and closed face pictures and the matching skin texture requested and applied
 * to the avatar's slots. User_UpdateFaceTextures sends the requests; once both pictures are ready,
 * User_AnnounceFaceTextures reports them and clears the element, head and skin bits in
 * m_UserFlags. Those bits are done marks: an apply method returns at once while its bit is set, so
 * clearing a bit is how other code asks for that step again. Blinking uses the same route, as it
 * only switches m_BlinkState and clears the head bit.
 */
#include "scene/avatar/sgs_user.h"

#include "asset/kinds/sga_face.h"
#include "asset/kinds/sga_texture.h"
#include "asset/kinds/sga_vis_file.h"
#include "asset/kinds/sga_visual.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "asset/sga_asset_services.h"
#include "base/mat_rng_uniform.h"
#include "render/dre_texture.h"
#include "render/dre_texture_resources.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/sgs_scene.h"

namespace
{
// The shortest time the eyes stay closed, in the unit of the time passed to User_Blink; the real
// time is rounded up to the next call.
constexpr float kFaceBlinkClosedTime = 0.05f;

// A user outside a scene gets kNoOwnerType, so callers can compare the result with applet numbers
// without a null test.
int32_t FaceUserAppletType(const SGS_User& user)
{
    const SGS_Scene* scene = user.Member_GetScene();
    return scene ? scene->Scene_GetAppletType() : SGS_Scene::kNoOwnerType;
}

bool FaceUserVideoMode()
{
    return SGA_AssetHost::AssetHost_VideoMode();
}

// "face-" + id + "-o-" + size (personal) or "face-m-o" + size (generic); 'c' for the closed face.
SGS_Face::Text FaceUserTextureName(int32_t generic, int32_t id, int32_t gender, int32_t closed, int32_t size)
{
    // Traced: generic, gender 0, closed, size 128 gives "face-m-c128"; personal, id 42, open, size
    // 256 gives "face-42-o-256". The id is ignored for a generic face and the gender for a
    // personal one.
    SGS_Face::Text name(u"face-");
    if (generic)
    {
        name += gender == 0 ? u"m-" : u"f-";
        name += closed ? u"c" : u"o";
    }
    else
    {
        name += SGS_Face::Text(id);
        name += closed ? u"-c-" : u"-o-";
    }
    name += SGS_Face::Text(size);
    return name;
}

// The skin texture of a loaded texture asset; null while it has none.
DRE_Texture* FaceUserSkinTexture(SGA_Texture* texture)
{
    // The state is tested before the texture is asked for, so an asset that is still loading or
    // has failed counts the same as no asset.
    if (!texture || texture->m_State.m_Value != SGA_Asset::ASSET_STATE::loaded) return nullptr;
    return texture->Texture_GetTexture(false, 0, PIG_Point{}, false);
}
} // namespace

// A two-state timer: state 0 shows the open face and state 1 the closed one. m_NextBlinkTime is
// the moment the present state ends, and calls before it do nothing.
void SGS_User::User_Blink(float time)
{
    if (time < m_NextBlinkTime) return;
    if (m_BlinkState == 0)
    {
        m_NextBlinkTime = time + kFaceBlinkClosedTime;
        // With fewer than two faces there is nothing to close to, so only the timer moves and the
        // state stays 0.
        if (m_FaceCount > 1)
        {
            m_BlinkState = 1;
            // The head still carries the other face's texture; without clearing the bit
            // User_ApplyHeadTexture would return early and the blink would not be seen.
            m_UserFlags &= ~uint32_t(UF_HEAD_TEXTURE);
        }
        return;
    }
    // The pause until the next blink is drawn from 2 to 4 without user data, 1.5 to 3.5 for gender
    // 1 and 3 to 5 otherwise. At time 10 with gender 0 the eyes close again between 13 and 15.
    float low = 2.0f, high = 4.0f;
    if (User_GetUserData())
    {
        const bool female = User_GetGender() == 1;
        low = female ? 1.5f : 3.0f;
        high = female ? 3.5f : 5.0f;
    }
    m_NextBlinkTime = time + MAT_RandomInRange(low, high, MAT_RNG_Uniform::GetStaticGenerator());
    if (m_FaceCount >= 1)
    {
        m_BlinkState = 0;
        m_UserFlags &= ~uint32_t(UF_HEAD_TEXTURE);
    }
}

// Requests both pictures anew, either the user's personal pair or the generic pair of the gender.
// The generic pair is used only in applet 4 while the user is not activated.
void SGS_User::User_UpdateFaceTextures()
{
    SGS_Face* open = m_Faces[0];
    SGS_Face* closed = m_Faces[1];
    if (!open || !closed) return;
    const int32_t applet = FaceUserAppletType(*this);
    const int32_t option = applet != 4 ? 3 : 2;
    const bool video = FaceUserVideoMode();

    if ((m_UserFlags & UF_ACTIVATED) || applet != 4)
    {
        SGS_VisualData* data = User_GetVisualData();
        if (!data) return;
        // Video mode and applets 1, 2 and 8 get the 512 picture, the others 256. The size is part
        // of the texture name, so another size is another texture.
        const int32_t size = video || applet == 1 || applet == 2 || applet == 8 ? 512 : 256;
        const int32_t id = User_GetUserId();
        const MOS_StringTemp description(data->VisualData_GetFaceText());
        open->Face_Request(MOS_StringTemp(FaceUserTextureName(0, id, 0, 0, size)), description, size, 0, 0, option);
        closed->Face_Request(MOS_StringTemp(FaceUserTextureName(0, id, 0, 1, size)), description, size, 0, 1, option);
    }
    else
    {
        // The generic description comes from the avatar's own vis file, so nothing can be
        // requested before the avatar asset is there.
        if (!Visual_GetCurrentAsset()) return;
        const MOS_StringTemp shown(open->Face_GetTextureName());
        // Six characters are enough to tell the kinds apart: "face-m-o128" gives "face-m", while
        // the personal "face-42-o-256" gives "face-4". A generic picture that is already in place
        // is kept and not requested again.
        const MOS_StringTemp prefix(shown.m_Text, shown.m_Length < 6 ? shown.m_Length : 6);
        if (prefix.StringTemp_EqualsChars("face-m") || prefix.StringTemp_EqualsChars("face-f")) return;
        const int32_t size = video ? 512 : 128;
        const int32_t gender = User_GetGender();
        const SGA_VisFile* vis = Visual_GetVisFile();
        // A vis file without a default face leads to an empty description; the request is still
        // made.
        const SGS_Face::Text description = vis && vis->m_DefaultFace ? *vis->m_DefaultFace : SGS_Face::Text();
        open->Face_Request(MOS_StringTemp(FaceUserTextureName(1, -1, gender, 0, size)), MOS_StringTemp(description),
                           size, 1, 0, option);
        closed->Face_Request(MOS_StringTemp(FaceUserTextureName(1, -1, gender, 1, size)),
                             MOS_StringTemp(description), size, 1, 1, option);
    }
    // Reached only after new requests were made; the early returns above leave an earlier
    // announcement standing.
    m_UserFlags &= ~uint32_t(UF_FACES_ANNOUNCED);
}

// Returns 1 only when both pictures were ready and were announced. One ready picture alone is not
// reported, so listeners get the open and the closed face together, open first.
int32_t SGS_User::User_AnnounceFaceTextures()
{
    SGS_Face* open = m_Faces[0];
    SGS_Face* closed = m_Faces[1];
    if (!open || !closed) return 0;
    if (!(open->Face_GetFlags() & SGS_Face::FF_TEXTURE_READY) || !(closed->Face_GetFlags() & SGS_Face::FF_TEXTURE_READY))
        return 0;
    for (SGS_Face* face : {open, closed})
        FaceTextureAvailable.Event_Fire(&face->Face_GetTextureName(), face->Face_GetTexture(),
                                        (face->Face_GetFlags() & SGS_Face::FF_TEXTURE_FLAG) ? 1 : 0);
    m_UserFlags |= UF_FACES_ANNOUNCED;
    // New pictures can bring other elements and another skin colour, so all three apply steps have
    // to run again.
    m_UserFlags &= ~uint32_t(UF_FACE_ELEMENTS | UF_HEAD_TEXTURE | UF_SKIN_TEXTURE);
    return 1;
}

void SGS_User::User_ApplyFaceElements()
{
    if (m_UserFlags & UF_FACE_ELEMENTS) return;
    // Only the open face is asked for elements. An element with an asset name fills its slot, one
    // without a name clears what is worn there.
    if (const SGS_Face* face = m_Faces[0])
    {
        for (int32_t i = 0; i < face->Face_GetElementCount(); ++i)
        {
            const SGS_Face::Element* element = face->Face_GetElement(i);
            const MOS_StringTemp slotName(element->m_Name);
            // The user's own attachment for that slot wins over the face element.
            if (!User_GetAttachment(slotName).StringMemory_IsEmpty()) continue;
            if (!element->m_AssetName.StringMemory_IsEmpty())
                m_Slots.Slots_SetSlotVisual(slotName, SGS_Slot::SV_WORN, 3, MOS_StringTemp(element->m_AssetName),
                                            element->m_Colour);
            else
                m_Slots.Slots_ClearWorn(slotName);
        }
    }
    // Set even without an open face, so the step runs once and then rests until
    // User_AnnounceFaceTextures clears the bit.
    m_UserFlags |= UF_FACE_ELEMENTS;
}

// Puts the picture for the present blink state on the head. The done bit is set only at the end,
// so each early return below means that the next call tries again.
void SGS_User::User_ApplyHeadTexture()
{
    if (m_UserFlags & UF_HEAD_TEXTURE) return;
    SGS_Face* face = User_GetFace(m_BlinkState);
    DRE_Texture* texture = face ? face->Face_GetTexture() : nullptr;
    if (!texture || !(texture->m_Flags & DRE_Texture::FLAG_LOADED)) return;
    SGS_Slot* head = m_Slots.Slots_FindSlot(u"head");
    if (!head) return;
    // The base visual of the head slot is preferred and the worn one is the fallback. Its asset
    // must be loaded before a texture is set on it.
    SGS_Visual* visual = head->Slot_GetVisual(SGS_Slot::SV_BASE);
    if (!visual) visual = head->Slot_GetVisual(SGS_Slot::SV_WORN);
    if (!visual || !visual->Visual_HasValidAssets(CHECK_ASSET, 0)) return;
    SGS_Face* open = m_Faces[0];
    // A face whose eyes cannot close keeps showing the open picture during the closed phase,
    // although the blink state still changes.
    if (m_BlinkState == 1 && open && (open->Face_GetFlags() & SGS_Face::FF_EYES_CANNOT_CLOSE))
        texture = open->Face_GetTexture();
    head->Slot_SetTexture(SGA_VisFile::ST_FACE, texture);
    m_UserFlags |= UF_HEAD_TEXTURE;
}

// Finds the skin texture named by the open face's colour index in the avatar's vis file, requests
// it and applies it now or when its load event arrives.
void SGS_User::User_UpdateSkinTexture()
{
    if (m_UserFlags & UF_SKIN_TEXTURE) return;
    SGA_Visual* avatar = Visual_GetCurrentAsset();
    SGS_Face* open = m_Faces[0];
    if (!avatar || !open) return;
    const int32_t index = open->Face_GetSkinColourIndex();
    if (index == -1) return;
    // The texture for this index is already on its way and its event is still connected; a second
    // request would only drop that connection and start over.
    if (index == int32_t(m_LastSkinIndex) && m_SkinTexture && m_SkinHandler.Handler_GetEventCount() > 0) return;

    const SGA_VisFile* vis = Visual_GetVisFile();
    const SGA_VisFile::SpecialTextures* skin =
        vis && vis->m_SpecialTextures ? &(*vis->m_SpecialTextures)[SGA_VisFile::ST_SKIN] : nullptr;
    // The index comes from the face and is checked against the avatar's list of variations; an
    // index outside the list gives an empty name and ends the step.
    const SGS_Face::Text fileName = skin && skin->m_Variations && index >= 0 &&
                                            size_t(index) < skin->m_Variations->size()
                                        ? (*skin->m_Variations)[size_t(index)].m_FileName.FileName_GetFullName()
                                        : SGS_Face::Text();
    if (fileName.StringMemory_IsEmpty()) return;
    // The name comes from a downloaded description: only a plain relative name may reach the loader.
    if (!DRE_TextureResources::TextureResources_IsPlainRelativeName(MOS_StringTemp(fileName)))
    {
        // This method may be called again and again with the same name, so the refused name is
        // remembered and logged once until another one is refused.
        if (!(m_RefusedSkinName == fileName))
        {
            m_RefusedSkinName = fileName;
            SGS_Face::Text line(u"skin texture name is not a relative file name: \"");
            line += fileName;
            line += u"\"";
            GetStaticClass()->Class_Log(RTTI_Class::LOG_ERROR, "SGS_User::User_UpdateSkinTexture",
                                        MOS_StringTemp(line));
        }
        return;
    }

    m_LastSkinIndex = uint8_t(index);
    // An event of the former texture must not reach the handler once m_SkinTexture names the new
    // one.
    m_SkinHandler.Handler_DisconnectAll();
    SGS_Face::Text name;
    SGA_AssetController* controller = SGA_GetAssetServices().assetController;
    if (SGA_AssetLoader* loader = controller ? controller->AssetController_GetAssetLoader() : nullptr)
        name = loader->AssetLoader_GetLocalFolder(SGA_Asset::KIND_TEXTURE);
    name += fileName;
    // A generic face adds bit 0x10 to the request flags of a personal one.
    const uint32_t flags = open->Face_IsGeneric() ? 0x90u : 0x80u;
    SGA_Asset* asset = controller ? controller->AssetController_RequestAssetByClassName(
                                        u"SGA_Texture", MOS_StringTemp(name), flags,
                                        open->Face_GetCurrent().m_RequestOption)
                                  : nullptr;
    m_SkinTexture = asset;

    SGA_Texture* texture = m_SkinTexture.Get();
    // A texture that is loaded already is applied at once; otherwise the done bit stays clear and
    // OnSkinAssetEventImplementation finishes the job.
    if (DRE_Texture* loaded = FaceUserSkinTexture(texture))
    {
        m_Slots.Slots_SetTexture(SGA_VisFile::ST_SKIN, loaded);
        m_UserFlags |= UF_SKIN_TEXTURE;
    }
    else if (texture)
        EVS_Connect(texture->AssetEvent, texture, this, m_SkinHandler, &SGS_User::OnSkinAssetEventImplementation);
}

void SGS_User::User_RecreateFaces()
{
    // The loop variable is a reference to the array's pointer, so the new face replaces the
    // deleted one in m_Faces itself.
    for (SGS_Face*& face : m_Faces)
    {
        delete face;
        face = new SGS_Face;
    }
    m_FaceCount = 2;
    m_BlinkState = 0;
    // Zero lets the next User_Blink call with a time of zero or more start a blink without a
    // pause.
    m_NextBlinkTime = 0.0f;
}

SGA_Texture* SGS_User::User_GetSkinTexture() const
{
    return m_SkinTexture.Get();
}

void SGS_User::OnSkinAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    // The sender has to be read before the handler is disconnected, because the record no longer
    // knows it afterwards.
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    m_SkinHandler.Handler_DisconnectAll();
    SGA_Texture* texture = m_SkinTexture.Get();
    // An event from a texture that has been replaced is dropped. Any event other than loaded also
    // ends the wait, and as the handler is then empty, User_UpdateSkinTexture can request again.
    if (record.Arg<0>() != SGA_Asset::ASSET_LOADED || !texture || sender != texture) return;
    if (DRE_Texture* loaded = FaceUserSkinTexture(texture))
    {
        m_Slots.Slots_SetTexture(SGA_VisFile::ST_SKIN, loaded);
        m_UserFlags |= UF_SKIN_TEXTURE;
    }
}

void SGS_User::User_ConnectFaceChanged()
{
    // Disconnecting first keeps a repeated call from connecting twice, and leaves a user without
    // visual data with no connection.
    m_FaceChangedHandler.Handler_DisconnectAll();
    SGS_VisualData* data = User_GetVisualData();
    if (!data) return;
    EVS_Connect(data->VisualData_GetFaceChanged(), data->VisualData_GetNode(), this, m_FaceChangedHandler,
                &SGS_User::OnFaceChangedImplementation);
}

void SGS_User::OnFaceChangedImplementation(const EVS_RecordT<>&)
{
    User_UpdateFaceTextures();
}
