/*
 * Loads the data of a poke in two steps and answers queries about it. The first step sets
 * defaults, reads the description, decodes a picture and, when no model is named, creates the
 * texture. The second starts the sound and the model request once and is then repeated until their
 * events have arrived. Bits in m_Flags carry the progress between those calls, a pending bit
 * meaning that an answer is still awaited. The asset's accessors go through its load data and fall
 * back to null, empty or zero values while there is none.
 */
#include "asset/kinds/sga_poke.h"

#include "asset/kinds/sga_kind_files.h"
#include "asset/kinds/sga_visual.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "data/des_file.h"
#include "picture/pig_picture.h"
#include "render/dre_device.h"
#include "render/dre_resource_manager.h"
#include "render/dre_texture.h"

#include <cmath>

RTTI_DEFINE_CLASS(SGA_Poke, "SGA_Poke", SGA_Asset)

namespace
{
// The keys of the durations in their order.
const char16_t* const kPokeDurationKeys[SGA_Poke::Data::NUM_OF_DURATIONS] = {
    u"durationAim", u"durationFlight", u"duration", u"durationHover", u"durationReorder", u"durationShrink"};
// The durations those keys fill.
const int32_t kPokeDurationSlots[SGA_Poke::Data::NUM_OF_DURATIONS] = {
    SGA_Poke::Data::DURATION_AIM,   SGA_Poke::Data::DURATION_FLIGHT,  SGA_Poke::Data::DURATION_TOTAL,
    SGA_Poke::Data::DURATION_HOVER, SGA_Poke::Data::DURATION_REORDER, SGA_Poke::Data::DURATION_SHRINK};

// Leaves out untouched when no string can be read, so a value set before the call survives.
void PokeGetText(DES_Section& section, const char16_t* key, MOS_StringT<24, 1>& out)
{
    DES_String text;
    if (section.Section_GetString(MOS_StringTemp(key), text, 0)) out = text;
}

// A missing key keeps the bit as it was, true sets it and false clears it. This lets a description
// switch off FLAG_BILLBOARD, which is on by default.
void PokeGetFlag(DES_Section& section, const char16_t* key, uint32_t bit, uint32_t& flags)
{
    int32_t value = 0;
    if (!section.Section_GetBool(MOS_StringTemp(key), value, 0)) return;
    flags = value ? flags | bit : flags & ~bit;
}
} // namespace

// ---- the load data ----

SGA_Poke::Data::Data() = default;

SGA_Poke::Data::~Data()
{
    // Both handlers were connected with this object as receiver, so they are cut off before the
    // members go; a late event would otherwise call into destroyed data.
    m_SampleHandler.Handler_DisconnectAll();
    m_ModelHandler.Handler_DisconnectAll();
    m_Sample.SampleHolder_Release();
}

int32_t SGA_Poke::Data::LoadData_Load(int32_t step, SGA_AssetFiles& files)
{
    if (step != 0) return Data_Update(files);
    Data_ReadDescription(files);
    if (!Data_LoadPicture(files)) return STEP_FAILED;
    // With a model name the texture is left out at this point; Data_GetTexture still makes it on
    // the first request.
    if (m_ModelName.StringMemory_IsEmpty()) Data_GetTexture();
    return STEP_CONTINUE;
}

bool SGA_Poke::Data::LoadData_Finish()
{
    // Set before the base class finishes: from here on Data_GetTexture asks the device's manager
    // instead of the load's own.
    m_Finished = true;
    return LoadData::LoadData_Finish();
}

int32_t SGA_Poke::Data::Data_ReadDescription(const SGA_AssetFiles& files)
{
    // Only the description's bits are reset; the progress bits of sound and model are not touched.
    m_Flags = (m_Flags & ~(FLAG_DESCRIPTION | FLAG_3D)) | FLAG_BILLBOARD;
    m_Size[0] = m_Size[1] = 1.0f;
    m_Group.StringMemory_ClearWide();
    m_Blocking = 0.1f;
    m_Volume = 1.0f;
    for (int32_t i = 0; i < NUM_OF_DURATIONS; ++i) m_Durations[i] = kDefaultDurations[i];
    DES_File des;
    DES_Section poke;
    // A missing description is no failure. The defaults stand and FLAG_DESCRIPTION stays clear,
    // which makes Data_LoadPicture insist on a picture and Data_CreateSample ignore m_SoundFile.
    if (!SGA_KindFiles_FindDescription(files, u"poke", des, poke)) return 1;
    Data_ReadSection(poke);
    m_Flags |= FLAG_DESCRIPTION;
    return 1;
}

void SGA_Poke::Data::Data_ReadSection(DES_Section& poke)
{
    PokeGetText(poke, u"group", m_Group);
    PokeGetText(poke, u"sound", m_SoundFile);
    poke.Section_GetF32(MOS_StringTemp(u"blocking"), m_Blocking, 0);
    poke.Section_GetF32(MOS_StringTemp(u"volume"), m_Volume, 0);
    poke.Section_GetF32(MOS_StringTemp(u"sizeX"), m_Size[0], 0);
    poke.Section_GetF32(MOS_StringTemp(u"sizeY"), m_Size[1], 0);
    PokeGetText(poke, u"image", m_PictureFile);
    PokeGetText(poke, u"model", m_ModelName);
    PokeGetText(poke, u"sourceSlot", m_SourceSlot);
    PokeGetText(poke, u"targetSlot", m_TargetSlot);
    PokeGetFlag(poke, u"billboard", FLAG_BILLBOARD, m_Flags);
    PokeGetFlag(poke, u"3d", FLAG_3D, m_Flags);
    Data_ReadDurations(poke);
}

void SGA_Poke::Data::Data_ReadDurations(DES_Section& poke)
{
    float* d = m_Durations;
    // -1 marks a duration as not given, so a negative number in the file counts as missing too.
    for (int32_t i = 0; i < NUM_OF_DURATIONS; ++i) d[i] = -1.0f;
    // The keys are not in the order of the enum: "duration" is at position 2 but fills
    // DURATION_TOTAL, which is 3. The slot table does the translation.
    for (int32_t i = 0; i < NUM_OF_DURATIONS; ++i)
        poke.Section_GetF32(MOS_StringTemp(kPokeDurationKeys[i]), d[kPokeDurationSlots[i]], 0);
    float& flight = d[DURATION_FLIGHT];
    float& hover = d[DURATION_HOVER];
    float& total = d[DURATION_TOTAL];
    // Up to the last line total means flight plus hover, and a missing one of the three is derived
    // from the others. Flight 1 alone takes hover 9.25 and gives total 10.25; total 5 alone gives
    // flight 0.75 and hover 4.25; total 5 with hover 3 gives flight 2. When all three are given,
    // flight and hover win and total is recomputed.
    if (total < 0.0f)
    {
        if (flight < 0.0f) flight = kDefaultDurations[DURATION_FLIGHT];
        if (hover < 0.0f) hover = kDefaultDurations[DURATION_HOVER];
        total = hover + flight;
    }
    else if (flight < 0.0f && hover < 0.0f)
    {
        flight = kDefaultDurations[DURATION_FLIGHT];
        hover = total - kDefaultDurations[DURATION_FLIGHT];
    }
    else if (flight < 0.0f)
        flight = total - hover;
    else if (hover < 0.0f)
        hover = total - flight;
    else
        total = hover + flight;
    // Fills in aim, reorder and shrink, which the rules above leave alone. Aim must be settled
    // before it is added to the total.
    for (int32_t i = 0; i < NUM_OF_DURATIONS; ++i)
        if (d[i] < 0.0f) d[i] = kDefaultDurations[i];
    // The stored total includes the aiming: aim 0.5, flight 1 and hover 2 are kept as 3.5.
    total = d[DURATION_AIM] + total;
}

int32_t SGA_Poke::Data::Data_LoadPicture(const SGA_AssetFiles& files)
{
    // A picture named by the description must load. If it does not, the load fails without trying
    // the listed files.
    if ((m_Flags & FLAG_DESCRIPTION) && !m_PictureFile.StringMemory_IsEmpty())
    {
        const MOS_FileName file = SGA_KindFiles_Join(files, MOS_StringTemp(m_PictureFile), SGA_Poke::GetStaticClass(),
                                                     "SGA_Poke::Data::Data_LoadPicture");
        if (SGA_KindFiles_IsEmpty(file) ||
            !PIG_Bitmap32::Bitmap_LoadFromFile(file, m_Picture, 0, PIG_Picture::NO_PIXEL_LIMIT, 0))
            return 0;
    }
    // The area is computed in 64 bits so that two large sides cannot overflow.
    const auto empty = [this] { return int64_t(m_Picture.Bitmap_GetWidth()) * m_Picture.Bitmap_GetHeight() == 0; };
    // The listed files are tried in order and the first that yields pixels wins. The loop is
    // skipped when the named picture has already filled m_Picture.
    for (int32_t i = 0; empty() && i < files.AssetFiles_GetCount(); ++i)
    {
        const MOS_FileName& file = files.AssetFiles_GetFile(i);
        if (SGA_KindFiles_IsEmpty(file)) continue;
        const MOS_FileName path(SGA_KindFiles_GetPath(files, file));
        // Resetting after a failed load keeps empty() true, so the search goes on whatever the
        // failed call left behind.
        if (!PIG_Bitmap32::Bitmap_LoadFromFile(path, m_Picture, 0, PIG_Picture::NO_PIXEL_LIMIT, 0))
            m_Picture = PIG_Bitmap32();
    }
    // With a description a poke may lack a picture, since it can still have a sound or a model.
    if (empty() && !(m_Flags & FLAG_DESCRIPTION)) return 0;
    constexpr float kNearZero = 1.0f / 1048576.0f;
    // Two sizes near zero ask for two thirds of the picture's size in whole pixels: 100 by 50
    // gives 66 by 33. A single side above the limit keeps both values as given.
    if (std::fabs(m_Size[0]) <= kNearZero && std::fabs(m_Size[1]) <= kNearZero)
    {
        m_Size[0] = float((2 * m_Picture.Bitmap_GetWidth()) / 3);
        m_Size[1] = float((2 * m_Picture.Bitmap_GetHeight()) / 3);
    }
    return 1;
}

DRE_Texture* SGA_Poke::Data::Data_GetTexture()
{
    if (DRE_Texture* texture = m_Texture.Get()) return texture;
    if (int64_t(m_Picture.Bitmap_GetWidth()) * m_Picture.Bitmap_GetHeight() == 0) return nullptr;
    // During the load the texture joins the data's own resources; afterwards the device's.
    DRE_ResourceManager* manager = nullptr;
    if (!m_Finished)
        manager = LoadData_GetResourceManager();
    else if (DRE_Device* device = DRE_Device::GetStaticDevice())
        manager = device->Device_GetResourceManager();
    DRE_Texture* texture = manager ? manager->ResourceManager_GetTexture(Text(), 2) : nullptr;
    // Nothing is stored on this path, so a later call tries again.
    if (!texture) return nullptr;
    m_Texture = texture;
    texture->Texture_CreateFromBitmap(kTextureFlags, m_Picture);
    return texture;
}

int32_t SGA_Poke::Data::Data_CreateSample(const SGA_AssetFiles& files)
{
    const Text none;
    return m_Sample.SampleHolder_Create(files, (m_Flags & FLAG_DESCRIPTION) ? m_SoundFile : none, m_Volume, m_Group,
                                        m_Blocking, SGA_Poke::GetStaticClass(), "SGA_Poke::Data::Data_CreateSample");
}

int32_t SGA_Poke::Data::Data_Update(const SGA_AssetFiles& files)
{
    // The bit is set before any work, so a repeated step does not create the sample again.
    if (!(m_Flags & FLAG_SOUND_STARTED))
    {
        m_Flags |= FLAG_SOUND_STARTED;
        // Without a sample or a connection no pending bit is set, and the load goes on without
        // waiting for sound.
        if (Data_CreateSample(files) && m_Sample.SampleHolder_Connect(this, m_SampleHandler, &Data::OnSampleLoadFinished))
            m_Flags |= FLAG_SOUND_PENDING;
    }
    else if ((m_Flags & FLAG_SOUND_PENDING) && m_SampleHandler.Handler_GetEventCount() == 0)
    {
        // OnSampleLoadFinished disconnects the handler, so a count of zero means the answer is in.
        // If the loaded bit is still missing, the sample failed and the whole load fails with it.
        if (!(m_Flags & FLAG_SOUND_LOADED)) return STEP_FAILED;
        m_Flags &= ~FLAG_SOUND_PENDING;
    }

    if (!(m_Flags & FLAG_MODEL_REQUESTED))
    {
        m_Flags |= FLAG_MODEL_REQUESTED;
        SGA_AssetController* controller = SGA_GetAssetServices().assetController;
        if (!m_ModelName.StringMemory_IsEmpty() && controller)
        {
            SGA_Asset* asset = controller->AssetController_RequestAssetByClassName(
                MOS_StringTemp(u"SGA_Visual"), MOS_StringTemp(m_ModelName), 0, 2);
            // An asset of another class is neither kept nor waited for; the poke then loads
            // without its model.
            if (RTTI_IsKindOf(asset, SGA_Visual::GetStaticClass()))
            {
                m_Model = static_cast<SGA_Visual*>(asset);
                if (EVS_Connect(asset->AssetEvent, asset, this, m_ModelHandler, &Data::OnModelEvent))
                    m_Flags |= FLAG_MODEL_PENDING;
            }
        }
    }
    else if ((m_Flags & FLAG_MODEL_PENDING) && m_ModelHandler.Handler_GetEventCount() == 0)
    {
        if (!(m_Flags & FLAG_MODEL_LOADED)) return STEP_FAILED;
        m_Flags &= ~FLAG_MODEL_PENDING;
    }
    // Sound and model are waited for side by side, and the step repeats while either is pending.
    return (m_Flags & (FLAG_SOUND_PENDING | FLAG_MODEL_PENDING)) ? STEP_AGAIN : STEP_CONTINUE;
}

void SGA_Poke::Data::OnSampleLoadFinished(const EVS_RecordT<int32_t>& record)
{
    m_SampleHandler.Handler_DisconnectAll();
    m_Flags = record.Arg<0>() != 0 ? m_Flags | FLAG_SOUND_LOADED : m_Flags & ~FLAG_SOUND_LOADED;
}

void SGA_Poke::Data::OnModelEvent(const EVS_RecordT<ASSET_EVENT>& record)
{
    // The first event decides, because the handler is cut off at once. Anything but ASSET_LOADED
    // counts as a failure, which Data_Update reports on its next call.
    m_ModelHandler.Handler_DisconnectAll();
    m_Flags = record.Arg<0>() == ASSET_LOADED ? m_Flags | FLAG_MODEL_LOADED : m_Flags & ~FLAG_MODEL_LOADED;
}

// ---- the asset ----

SGA_Poke::SGA_Poke() = default;

SGA_Poke::~SGA_Poke() = default;

SGA_Poke::Data* SGA_Poke::Poke_GetData() const
{
    // The cast holds because Asset_CreateLoadData creates a Data for this class.
    return static_cast<Data*>(Asset_GetLoadData());
}

const SGA_Asset::Text& SGA_Poke::Poke_GetModelName() const
{
    // Static, because the method returns a reference that has to outlive the call.
    static const Text empty;
    const Data* data = Poke_GetData();
    return data ? data->m_ModelName : empty;
}

MAT_Vector2 SGA_Poke::Poke_GetSize() const
{
    const Data* data = Poke_GetData();
    return data ? MAT_Vector2{data->m_Size[0], data->m_Size[1]} : MAT_Vector2{0.0f, 0.0f};
}

const PIG_Bitmap32* SGA_Poke::Poke_GetPicture() const
{
    const Data* data = Poke_GetData();
    return data ? &data->m_Picture : nullptr;
}

SGA_Visual* SGA_Poke::Poke_GetVisualAsset() const
{
    const Data* data = Poke_GetData();
    return data ? data->m_Model.Get() : nullptr;
}

DAB_Node* SGA_Poke::Poke_GetSound() const
{
    const Data* data = Poke_GetData();
    return data ? data->m_Sample.SampleHolder_Get() : nullptr;
}

bool SGA_Poke::Poke_HasContent() const
{
    // No check for missing load data is needed: the getters then give null or an empty name, and
    // the answer is false.
    const PIG_Bitmap32* picture = Poke_GetPicture();
    if (picture && int64_t(picture->Bitmap_GetWidth()) * picture->Bitmap_GetHeight() > 0) return true;
    if (!Poke_GetModelName().StringMemory_IsEmpty() && Poke_GetVisualAsset()) return true;
    return Poke_GetSound() != nullptr;
}
