// The scene controller's screenshots: one pending request, drawn in the next beat and copied out of
// the back buffer at its end into a picture and, unless told otherwise, a picture file.
#include "scene/sgs_scene_controller.h"

#include "base/mos_date_time.h"
#include "files/mos_file.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/pig_picture.h"
#include "platform/os_windows.h"
#include "render/dre_device.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_events.h"
#include "scene/sgs_scene_services.h"

#include <memory>

namespace
{
constexpr const char* kShotMethod = "SGS_SceneController::SceneController_ScreenShotCreate";

void SgsShotWarn(const char16_t* text)
{
    SGS_SceneController::GetStaticClass()->Class_Warn(kShotMethod, MOS_StringT<24, 1>(text));
}

// True as soon as one of the three parts is filled; a name with all parts empty means that no file
// is to be written.
bool SgsShotHasName(const MOS_FileName& file)
{
    return !file.FileName_GetDirectory().StringMemory_IsEmpty() || !file.FileName_GetName().StringMemory_IsEmpty() ||
           !file.FileName_GetExtension().StringMemory_IsEmpty();
}
} // namespace

// The first request wins until SceneController_ScreenShotCreate clears the pending bit; a later
// one is dropped without notice to its caller.
void SGS_SceneController::SceneController_ScreenShotRequest(SGS_Scene* scene, const MOS_FileName& file,
                                                            uint32_t flags, const PIG_Point& cornerA,
                                                            const PIG_Point& cornerB,
                                                            const MOS_StringT<24, 1>& camera)
{
    if (!scene || (m_ScreenShot.m_Flags & SHOT_PENDING)) return;
    // An object of another class leaves the reference null. The shot is still taken then, but no
    // SceneScreenShotEvent reports it.
    m_ScreenShot.m_Scene.Reference_Assign(RTTI_IsKindOf(scene, SGS_Scene::GetStaticClass()) ? scene : nullptr);
    m_ScreenShot.m_File = file;
    m_ScreenShot.m_Flags = flags;
    m_ScreenShot.m_CornerA = cornerA;
    m_ScreenShot.m_CornerB = cornerB;
    m_ScreenShot.m_Camera = camera;
    // Equal corners, such as (0,0) and (0,0), span no area; they turn SHOT_CROP on even when the
    // caller left it out.
    if (cornerA.x == cornerB.x && cornerA.y == cornerB.y) m_ScreenShot.m_Flags |= SHOT_CROP;
    // Set after the assignment of the caller's flags, which would otherwise overwrite it.
    m_ScreenShot.m_Flags |= SHOT_PENDING;
}

// Leaves out unchanged when there is no OS instance. The name is appended directly to the storage
// location, with no separator added here.
void SGS_SceneController::SceneController_MakeSnapShotFileName(MOS_FileName& out)
{
    OS_Windows* os = OS_GetInstance();
    if (!os) return;
    MOS_DateTime now;
    os->OS_GetCurrentDateTime(now);
    MOS_StringT<24, 1> stamp;
    now.DateTime_Format(MOS_DateTime::FORMAT_FILE, stamp);
    MOS_StringT<24, 1> name(os->OS_GetDataStorageLocation(1).FileName_GetFullName());
    name += u"tarvo-snapshot-";
    name += stamp;
    name += u".tga";
    out.FileName_Set(name);
}

void SGS_SceneController::SceneController_ScreenShotCreate()
{
    if (!(m_ScreenShot.m_Flags & SHOT_PENDING)) return;
    // Cleared before any event fires, so a receiver can place a new request from inside its
    // handler; flags, file and scene are held in locals because that request overwrites the
    // members.
    m_ScreenShot.m_Flags &= ~uint32_t(SHOT_PENDING);
    const uint32_t flags = m_ScreenShot.m_Flags;
    const MOS_FileName request(m_ScreenShot.m_File);
    SGS_Scene* scene = m_ScreenShot.m_Scene.Get();

    // The controller owns the picture for the whole shot; a receiver that keeps it moves the
    // pixels out during the event.
    std::unique_ptr<PIG_Bitmap32> picture;
    // With neither flag the pixels go to the temporary bitmap and the event carries a null
    // picture.
    if (flags & (SHOT_PICTURE_ONLY | SHOT_PICTURE)) picture = std::make_unique<PIG_Bitmap32>();
    PIG_Bitmap32 temporary;
    PIG_Bitmap32* target = picture ? picture.get() : &temporary;
    // SHOT_PICTURE_ONLY empties the name used for saving, while request keeps the asked-for name
    // for the event.
    const MOS_FileName file = (flags & SHOT_PICTURE_ONLY) ? MOS_FileName() : request;

    DRE_Device* device = DRE_Device::GetStaticDevice();
    int32_t taken = device ? device->Device_CaptureBitmap(MOS_FileName(), m_ScreenShot.m_CornerA,
                                                          m_ScreenShot.m_CornerB, (flags & SHOT_FLIP) ? 1 : 0,
                                                          (flags & SHOT_CROP) ? 1 : 0, target)
                           : 0;
    // A file that was asked for and not written is a failed shot.
    if (taken && SgsShotHasName(file) && !PIG_SaveBitmapToFile(file, *target, 0, MOS_StringTemp(), 80)) taken = 0;
    // Also reached when the capture worked but the save failed, so the picture passed on may
    // already hold pixels. The return skips the PNG copy and SHOT_DELETE.
    if (!taken)
    {
        if (scene) scene->SceneScreenShotEvent.Event_Fire(0, request, picture.get());
        return;
    }

    bool announced = false;
    MOS_FileName png(file);
    if (flags & SHOT_PNG)
    {
        PIG_Bitmap32 loaded;
        if (!PIG_LoadFileToBitmap(file, loaded, 0, PIG_Picture::NO_PIXEL_LIMIT, 0))
            SgsShotWarn(u"error loading bitmap data!");
        else
        {
            bool saved = true;
            // For "shot.tga" a second file "shot.png" is written; a request that already ends in
            // .png is only loaded as a check and then announced under its own name.
            if (!file.FileName_HasExtension(u".png", 1))
            {
                MOS_StringT<24, 1> name(file.FileName_GetDirectory());
                name += file.FileName_GetName();
                name += u".png";
                png.FileName_Set(name);
                saved = PIG_SaveBitmapToFile(png, loaded, 0, MOS_StringTemp(), 80) != 0;
                if (!saved) SgsShotWarn(u"error saving bitmap data!");
            }
            if (saved)
            {
                announced = true;
                if (SGS_SceneEvents* events = SGS_SceneEvents::Role_Get())
                    events->SceneEvents_FireStringEvent(u"FileSaveSuccess",
                                                        MOS_StringTemp(png.FileName_GetFullName()));
            }
        }
    }

    // Reports success even if the PNG copy failed, and fires before the deletion below, so
    // receivers can still open the requested file.
    if (scene) scene->SceneScreenShotEvent.Event_Fire(1, request, picture.get());

    // The request's file goes only when it is not the announced file and, for a PNG copy, only
    // once that copy exists.
    if ((flags & SHOT_DELETE) && !(flags & SHOT_PICTURE_ONLY))
    {
        // With SHOT_PNG, "shot.tga" goes once "shot.png" is announced, but a requested "shot.png"
        // stays because both names match. Without SHOT_PNG, keep is false and the file is deleted.
        const bool keep = (flags & SHOT_PNG) && (!announced || png.FileName_GetFullName() == file.FileName_GetFullName());
        if (!keep) MOS_File::File_Delete(request, false);
    }
}
