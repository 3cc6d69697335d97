/*
 * Reads the description of a visual from a DES file and later applies its material settings to a
 * mesh. VisFile_LoadFromRoot runs one loader per topic; each first puts its own members back to
 * their defaults and answers 1 when its section or key is absent, so 0 is left for files that
 * cannot be used. Optional parts are held by pointers, where null means that the file gave nothing
 * usable. VisFile_ApplyMaterials comes after loading: it completes the shadow flags and writes the
 * entries into the mesh's materials. The list of assets that cast no shadow is shared by all
 * objects and published through one atomic pointer.
 */
#include "asset/kinds/sga_vis_file.h"

#include "asset/kinds/sga_default_animations.h"
#include "asset/kinds/sga_face.h"
#include "base/geo_box.h"
#include "data/des_file.h"
#include "data/mos_member_visitors.h"
#include "files/mos_file.h"
#include "picture/pig_picture.h"
#include "render/dre_mesh.h"
#include "render/dre_resource_manager.h"
#include "render/dre_sky_box.h"
#include "render/dre_texture.h"
#include "render/dre_texture_resources.h"
#include "render/material/dob_illumination.h"
#include "render/material/dre_material.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace
{
// Published once and kept until exit: readers on data-loader threads may hold it at any time.
std::atomic<const SGA_VisFile::NameList*> g_VisFileNoShadowCasters{nullptr};

using VisText = SGA_VisFile::Text;

// Load flags of the sky box and the environment map: power of two, opaque.
constexpr uint32_t kVisCubeLoadFlags = 136;
// Colour components stay within the largest float below 2^123 and its negative.
constexpr float kVisColorLimit = 1.0633823e37f;
constexpr float kVisZero = 9.5367432e-7f; // 2^-20

// The view points into text and holds only while text lives unchanged.
std::u16string_view VisView(const VisText& text)
{
    return {text.StringMemory_GetText(), size_t(text.StringMemory_GetLength())};
}

// The length goes along with the pointer, so a view into the middle of a longer text works without
// a terminator.
MOS_StringTemp VisTemp(std::u16string_view text)
{
    return MOS_StringTemp(text.data(), int32_t(text.size()));
}

void VisLog(int32_t level, const char* method, std::u16string_view text)
{
    SGA_VisFile::GetStaticClass()->Class_LogIfEnabled(level, method, VisTemp(text));
}

std::u16string VisNameAndExtension(const MOS_FileName& file)
{
    std::u16string out(VisView(file.FileName_GetName()));
    out += VisView(file.FileName_GetExtension());
    return out;
}

float VisClampColor(float value)
{
    return std::clamp(value, -kVisColorLimit, kVisColorLimit);
}

// Three or four numbers; the components are clamped as colours when asked.
bool VisReadVector(DES_Section& section, std::u16string_view key, float* out, int32_t count, bool color)
{
    float read[4] = {};
    const int32_t ok = count == 3 ? section.Section_GetVector3(VisTemp(key), read, 0)
                                  : section.Section_GetVector4(VisTemp(key), read, 0);
    // out is written only after the whole vector was read, so a default the caller put there
    // survives a missing key; the material colour depends on this.
    if (!ok) return false;
    for (int32_t i = 0; i < count; ++i) out[i] = color ? VisClampColor(read[i]) : read[i];
    return true;
}

bool VisReadS32(DES_Section& section, std::u16string_view key, int32_t& out)
{
    return section.Section_GetS32(VisTemp(key), out, 0) != 0;
}

bool VisReadText(DES_Section& section, std::u16string_view key, VisText& out)
{
    // Reading goes through a local string, so out keeps its content when the key is missing.
    DES_String text;
    if (!section.Section_GetString(VisTemp(key), text, 0)) return false;
    out = text;
    return true;
}

// Builds numbered keys: "material" with 2 gives "material2".
std::u16string VisIndexed(std::u16string_view key, int32_t index)
{
    std::u16string out(key);
    for (char c : std::to_string(index)) out += char16_t(c);
    return out;
}

// The material keys of one entry while reading; -1 is "not given".
struct VisMaterialKeys
{
    // doubleSided, selfIlluminated and soleShadowReceiver start at 0 because missing and off mean
    // the same for them. The fields that start at -1 let VisDeriveEntry tell a missing key from an
    // explicit 0.
    int32_t doubleSided = 0;
    int32_t solid = -1;
    int32_t selfIlluminated = 0;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t soleShadowReceiver = 0;
    int32_t noShadowReceiver = -1;
    int32_t noShadowCaster = -1;
    int32_t depthRead = -1;
    int32_t depthWrite = -1;
};

// Reads each key named by the base and the index (index < 0: the plain key, else the key with
// index 0 when the plain one is missing); a missing key keeps its value.
void VisReadMaterialKeys(DES_Section& section, int32_t index, VisMaterialKeys& keys)
{
    // reader returns whether it found its key, and that result drives the second try. Index 2 asks
    // for "solid2" alone; index -1 asks for "solid" and, if that is missing, for "solid0".
    auto read = [&](std::u16string_view base, auto&& reader)
    {
        if (index >= 0)
        {
            reader(VisIndexed(base, index));
            return;
        }
        if (!reader(std::u16string(base))) reader(VisIndexed(base, 0));
    };
    // Any number other than 0 becomes 1.
    auto flag = [&](std::u16string_view base, int32_t& out)
    {
        read(base,
             [&](const std::u16string& key)
             {
                 int32_t v = 0;
                 if (!VisReadS32(section, key, v)) return false;
                 out = v != 0 ? 1 : 0;
                 return true;
             });
    };
    // The number is kept as it is, because "solid" has more than two meanings and -1 must stay
    // recognisable. A -1 written in the file thus counts as not given.
    auto integer = [&](std::u16string_view base, int32_t& out)
    { read(base, [&](const std::u16string& key) { return VisReadS32(section, key, out); }); };
    flag(u"doublesided", keys.doubleSided);
    integer(u"solid", keys.solid);
    integer(u"selfilluminated", keys.selfIlluminated);
    read(u"color", [&](const std::u16string& key) { return VisReadVector(section, key, keys.color, 4, true); });
    flag(u"soleshadowreceiver", keys.soleShadowReceiver);
    integer(u"noshadowreceiver", keys.noShadowReceiver);
    integer(u"noshadowcaster", keys.noShadowCaster);
    integer(u"depthread", keys.depthRead);
    integer(u"depthwrite", keys.depthWrite);
}

using VisMaterialFlag = DRE_MaterialBase::MATERIAL_FLAG;

// bit is a bit number, not a mask.
void VisSetBit(uint32_t& word, int32_t bit, bool on)
{
    word = on ? (word | 1u << bit) : (word & ~(1u << bit));
}

// Turns the raw keys into blending mode, flag word and colour. The blending mode first chooses the
// depth flags, then explicit depth keys overrule them, so the order matters. With solid 2 and
// depthwrite 1 the mode is Add, DepthWrite is cleared in the switch and set again below it.
void VisDeriveEntry(const VisMaterialKeys& keys, SGA_VisFile::MaterialEntry& entry)
{
    uint32_t& f = entry.m_Flags;
    VisSetBit(f, VisMaterialFlag::DoubleSided, keys.doubleSided != 0);
    VisSetBit(f, VisMaterialFlag::SelfIlluminated, keys.selfIlluminated != 0);
    const uint32_t depth = 1u << VisMaterialFlag::DepthRead | 1u << VisMaterialFlag::DepthWrite;
    switch (keys.solid)
    {
    case -1:
        // VisFile_ApplyMaterials skips an entry with this mode, so its colour and flags do not
        // reach the mesh either.
        entry.m_BlendingMode = SGA_VisFile::BLENDING_NOT_GIVEN;
        f |= depth;
        break;
    case 0:
        entry.m_BlendingMode = DRE_MaterialBase::BLENDING_MODE::Alpha;
        f |= depth;
        break;
    case 2:
        entry.m_BlendingMode = DRE_MaterialBase::BLENDING_MODE::Add;
        VisSetBit(f, VisMaterialFlag::DepthRead, true);
        VisSetBit(f, VisMaterialFlag::DepthWrite, false);
        break;
    // Every number other than -1, 0 and 2 ends here and means solid.
    default:
        entry.m_BlendingMode = DRE_MaterialBase::BLENDING_MODE::Solid;
        f |= depth;
        break;
    }
    if (keys.depthRead != -1) VisSetBit(f, VisMaterialFlag::DepthRead, keys.depthRead != 0);
    if (keys.depthWrite != -1) VisSetBit(f, VisMaterialFlag::DepthWrite, keys.depthWrite != 0);
    // One of the two keys is enough, even with the value 0, to keep VisFile_ApplyShadowDefaults
    // away from the entry.
    entry.m_ShadowKeysGiven = keys.noShadowReceiver != -1 || keys.noShadowCaster != -1 ? 1 : 0;
    VisSetBit(f, VisMaterialFlag::SoleShadowReceiver, keys.soleShadowReceiver != 0);
    // The comparison with 0 makes "not given" (-1) the same as off.
    VisSetBit(f, VisMaterialFlag::NoShadowReceiver, keys.noShadowReceiver > 0);
    VisSetBit(f, VisMaterialFlag::NoShadowCaster, keys.noShadowCaster > 0);
    for (int32_t i = 0; i < 4; ++i) entry.m_Color[i] = VisClampColor(keys.color[i]);
}

float VisDegrees(float degrees)
{
    return degrees * MAT_kDegreesToRadians;
}
} // namespace

// Pairs each flag with its key in the "visual" section. VisFile_LoadRenderOrderAndFlags hands this
// type to the flag reader, which fills m_Flags.
SGA_VisFile::VISUAL_FLAG::Table* SGA_VisFile::VISUAL_FLAG::GetStaticEnumByString()
{
    static MOS_Static::Node<Table, 1> node;
    return CON_EnumByString_GetStatic(node, "SGA_VisFile::VISUAL_FLAG::ITEM",
                                      {{IsObstacle, "isobstacle"},
                                       {NotPickable, "notpickable"},
                                       {NeverPickable, "neverpickable"},
                                       {NoVoxel, "novoxel"},
                                       {NoFloorOffset, "noflooroffset"},
                                       {NoShadowBoundingBox, "noshadowboundingbox"},
                                       {FitScene, "fitscene"},
                                       {DisableDressCode, "disabledresscode"},
                                       {AutoUnequip, "autounequip"},
                                       {IsFaceToCamera, "isfacetocamera"}});
}

RTTI_Class* SGA_VisFile::GetStaticClass()
{
    return RTTI_GetStaticClass<SGA_VisFile>("SGA_VisFile", &RTTI_Node::GetStaticClass);
}

SGA_VisFile::SGA_VisFile() = default;
SGA_VisFile::~SGA_VisFile() = default;

// The position in the array is the texture kind, so the order must match the ST_ constants. The
// names also serve as keys: plain in the section "specialtexture", numbered in "texturevariation".
const std::array<SGA_VisFile::Text, SGA_VisFile::ST_NUMOF>& SGA_VisFile::VisFile_GetSpecialTextureNames()
{
    static const std::array<Text, ST_NUMOF> names = {Text("face"), Text("skin"), Text("picture"), Text("color")};
    return names;
}

const SGA_VisFile& SGA_VisFile::VisFile_GetDefault()
{
    static const SGA_VisFile empty;
    return empty;
}

// The template name before the first semicolon contains "-02", the mark VisFile_LoadFace looks
// for, so this text would itself pass that test.
const SGA_VisFile::Text& SGA_VisFile::VisFile_GetDefaultBoyFace()
{
    static const Text face(
        "face-template-boy-02;e;Head;b;0;cr;221;cg;183;cb;119;ca;0;e;hair;b;6;cr;119;cg;40;cb;5;ca;255;e;"
        "Eyebrows R;b;1;sc;3;px;4;py;6;rz;4;cr;51;cg;28;cb;5;ca;255;e;Eyebrows L;b;1;sc;3;px;4;py;6;rz;4;cr;51;"
        "cg;28;cb;5;ca;255;e;Eyes R;b;1;sc;7;px;11;py;10;rz;4;cr;122;cg;73;cb;0;ca;255;e;Eyes L;b;1;sc;7;px;5;"
        "py;10;rz;4;cr;122;cg;73;cb;0;ca;255;e;Mouth;b;8;sc;3;px;4;py;6;rz;4;cr;33;cg;15;cb;0;ca;255;e;Beard;b;"
        "0;sc;4;px;4;py;4;rz;4;cr;119;cg;56;cb;28;ca;255");
    return face;
}

const SGA_VisFile::Text& SGA_VisFile::VisFile_GetDefaultGirlFace()
{
    static const Text face(
        "face-template-girl-02;e;Head;b;0;cr;221;cg;183;cb;119;ca;0;e;hair;b;4;cr;119;cg;40;cb;5;ca;255;e;"
        "Eyebrows R;b;9;sc;4;px;4;py;4;rz;4;cr;96;cg;56;cb;12;ca;255;e;Eyebrows L;b;9;sc;4;px;4;py;4;rz;4;cr;96;"
        "cg;56;cb;12;ca;255;e;Eyes R;b;2;sc;8;px;12;py;5;rz;4;cr;122;cg;73;cb;0;ca;255;e;Eyes L;b;2;sc;8;px;4;"
        "py;5;rz;4;cr;122;cg;73;cb;0;ca;255;e;Mouth;b;6;sc;4;px;4;py;4;rz;4;cr;255;cg;163;cb;112;ca;255;e;Misc;"
        "b;0;sc;8;px;8;py;3;rz;4;cr;255;cg;0;cb;71;ca;255");
    return face;
}

// ---- loading ----

int32_t SGA_VisFile::VisFile_Load(const MOS_FileName& file, DRE_ResourceManager* manager)
{
    DES_File des;
    // The delimiters are set before Load, since the file is parsed with them.
    des.File_SetStringDelimiters(1, MOS_StringTemp(u"<{"), MOS_StringTemp(u"}>"));
    DES_Section root;
    // When the file cannot be read, the object keeps its former content; nothing has been reset
    // yet.
    if (!des.Load(MOS_StringTemp(file.FileName_GetFullName()), &root, 0, 1) || !root.Section_IsValid()) return 0;
    return VisFile_LoadFromRoot(root, file, manager);
}

int32_t SGA_VisFile::VisFile_LoadFromRoot(DES_Section& root, const MOS_FileName& file, DRE_ResourceManager* manager)
{
    // The name is set first because the loaders take the directory for relative paths and the file
    // name for their messages from it.
    m_FileName = file;
    // The chain stops at the first 0, and the members of the loaders after it then keep what they
    // had. Only the face, the sky box and the environment map can stop it.
    // VisFile_LoadCoveredSlots must follow VisFile_LoadRenderOrderAndFlags, because it changes one
    // bit of the flags that the latter resets.
    return VisFile_LoadRenderOrderAndFlags(root) && VisFile_LoadMeta(root) && VisFile_LoadModelTransformation(root) &&
                   VisFile_LoadSkinningModifier(root) && VisFile_LoadMaterials(root) && VisFile_LoadFace(root) &&
                   VisFile_LoadDefaultAnimations(root) && VisFile_LoadCoveredSlots(root) &&
                   VisFile_LoadLighting(root) && VisFile_LoadSkyBox(root, manager) &&
                   VisFile_LoadEnvironmentMap(root, manager) && VisFile_LoadSpecialTextures(root)
               ? 1
               : 0;
}

int32_t SGA_VisFile::VisFile_LoadRenderOrderAndFlags(DES_Section& root)
{
    // The defaults are set before the section is looked up, so they also hold for a file without
    // "visual" and nothing remains of an earlier load.
    m_RenderOrder = 0;
    m_MagnetAxis = 2;
    m_Flags = 0x41;
    DES_Section visual;
    if (!root.Section_FindSection(MOS_StringTemp(u"visual"), visual, 0)) return 1;
    VisReadS32(visual, u"renderorder", m_RenderOrder);
    VisReadS32(visual, u"magnetaxis", m_MagnetAxis);
    MOS_MemberAdapter_ReadDesFlags<VISUAL_FLAG>(visual, MOS_StringTemp(u""), &m_Flags);
    return 1;
}

// Makes sure that a given text is enclosed in braces. A missing key leaves m_Meta null, an empty
// text becomes {}, and "a":1 becomes {"a":1}; a text that already begins and ends with braces is
// taken unchanged.
int32_t SGA_VisFile::VisFile_LoadMeta(DES_Section& root)
{
    m_Meta.reset();
    DES_Section visual;
    Text text;
    if (!root.Section_FindSection(MOS_StringTemp(u"visual"), visual, 0) || !VisReadText(visual, u"meta", text))
        return 1;
    const std::u16string_view view = VisView(text);
    // This test has to come first: front and back are undefined on an empty view.
    if (view.empty())
        m_Meta = std::make_unique<Text>("{}");
    else if (view.front() != u'{' || view.back() != u'}')
        m_Meta = std::make_unique<Text>(VisTemp(u"{" + std::u16string(view) + u"}"));
    else
        m_Meta = std::make_unique<Text>(text);
    return 1;
}

// Builds one coordinate system from "trans", "rot" and "scale", each optional, and keeps it only
// when it differs from the identity. Null therefore means that there is nothing to transform.
int32_t SGA_VisFile::VisFile_LoadModelTransformation(DES_Section& root)
{
    m_ModelTransformation.reset();
    DES_Section visual;
    if (!root.Section_FindSection(MOS_StringTemp(u"visual"), visual, 0)) return 1;
    MAT_CoordinateSystem system = MAT_CoordinateSystem::GetStaticIdentity();
    float v[3];
    if (VisReadVector(visual, u"trans", v, 3, false)) system.origin = {v[0], v[1], v[2]};
    if (VisReadVector(visual, u"rot", v, 3, false))
    {
        MAT_Angle x, y, z;
        x.Angle_Set(VisDegrees(v[0]));
        y.Angle_Set(VisDegrees(v[1]));
        z.Angle_Set(VisDegrees(v[2]));
        // The angles are passed in the order z, x, y, not in the order of the file.
        system.axes = MAT_Matrix3::Matrix3_SetEulerAngles(z, x, y);
    }
    if (VisReadVector(visual, u"scale", v, 3, false))
    {
        // Only a scale with all three components near zero is refused; 0, 1, 1 passes and flattens
        // one axis.
        if (std::fabs(v[0]) <= kVisZero && std::fabs(v[1]) <= kVisZero && std::fabs(v[2]) <= kVisZero)
        {
            // A downloaded file must not stop the program: the scale is left out.
            VisLog(RTTI_Class::LOG_ERROR, "SGA_VisFile::VisFile_LoadModelTransformation",
                   u"Scaling to zero-vector is not allowed! " + VisNameAndExtension(m_FileName));
        }
        else
        {
            const float one[3] = {1.0f, 1.0f, 1.0f};
            if (std::memcmp(v, one, sizeof v) != 0)
                for (int32_t axis = 0; axis < 3; ++axis)
                {
                    // Each component scales one whole row of the axes: 2, 1, 1 doubles row 0 and
                    // leaves the others. The origin is not scaled.
                    MAT_Vector3& row = system.axes.row[axis];
                    row = {row.x * v[axis], row.y * v[axis], row.z * v[axis]};
                }
        }
    }
    // This compares bytes, so a system that differs from the identity only by a negative zero is
    // still stored.
    if (std::memcmp(&system, &MAT_CoordinateSystem::GetStaticIdentity(), sizeof system) != 0)
        m_ModelTransformation = std::make_unique<MAT_CoordinateSystem>(system);
    return 1;
}

// The text is kept as it stands. A key with an empty text gives an empty but existing modifier, a
// missing key gives null.
int32_t SGA_VisFile::VisFile_LoadSkinningModifier(DES_Section& root)
{
    m_SkinningModifier.reset();
    DES_Section visual;
    Text text;
    if (root.Section_FindSection(MOS_StringTemp(u"visual"), visual, 0) &&
        VisReadText(visual, u"skinningmodifier", text))
        m_SkinningModifier = std::make_unique<Text>(text);
    return 1;
}

// Collects entries until the first missing number: with names for 0, 1 and 3, the entry 3 is not
// read. The position in the vector equals the number in the key, which VisFile_ApplyMaterials uses
// as a fallback. Once "visual" exists there is at least one entry, since number 0 needs no name.
int32_t SGA_VisFile::VisFile_LoadMaterials(DES_Section& root)
{
    m_Materials.reset();
    for (int32_t i = 0;; ++i)
    {
        MaterialEntry entry;
        if (!VisFile_LoadMaterial(root, i, entry)) break;
        if (!m_Materials) m_Materials = std::make_unique<std::vector<MaterialEntry>>();
        m_Materials->push_back(entry);
    }
    return 1;
}

// Answers 0 when there is no such entry, which ends the loop in VisFile_LoadMaterials. Number 0
// without a name is still an entry: it reads the plain keys, and its empty name makes it apply to
// all materials of the mesh.
int32_t SGA_VisFile::VisFile_LoadMaterial(DES_Section& root, int32_t index, MaterialEntry& entry)
{
    DES_Section visual;
    if (!root.Section_FindSection(MOS_StringTemp(u"visual"), visual, 0)) return 0;
    VisMaterialKeys keys;
    const std::u16string name = VisIndexed(u"material", index);
    DES_Section sub;
    // The entry's own subsection is read first and the numbered keys of "visual" second. A missing
    // key keeps its value, so where both give one, "visual" wins.
    if (visual.Section_FindSection(VisTemp(name), sub, 0)) VisReadMaterialKeys(sub, index, keys);
    if (VisReadText(visual, name, entry.m_Name))
        VisReadMaterialKeys(visual, index, keys);
    else if (index != 0)
        return 0;
    else
        VisReadMaterialKeys(visual, -1, keys);
    VisDeriveEntry(keys, entry);
    return 1;
}

int32_t SGA_VisFile::VisFile_LoadFace(DES_Section& root)
{
    m_DefaultFace.reset();
    DES_Section face;
    if (!root.Section_FindSection(MOS_StringTemp(u"face"), face, 0)) return 1;
    Text text;
    if (!VisReadText(face, u"default", text))
    {
        // A face section without its text is an error that fails the whole load, unlike a missing
        // section.
        VisLog(RTTI_Class::LOG_ERROR, "SGA_VisFile::VisFile_LoadFace",
               u"Section \"face\" without \"default\": " + VisNameAndExtension(m_FileName));
        return 0;
    }
    const std::u16string_view view = VisView(text);
    // Takes the part before the first semicolon, or the whole text if there is none. From
    // "face-template-boy-01;e;Head" this is "face-template-boy-01", which lacks "-02", so the text
    // is replaced by the default boy face. Searching only this part keeps a "-02" further back
    // from counting.
    const std::u16string_view templateName = view.substr(0, std::min(view.find(u';'), view.size()));
    if (templateName.find(u"-02") == std::u16string_view::npos)
        text = view.find(u"face-template-boy") != std::u16string_view::npos ? VisFile_GetDefaultBoyFace()
                                                                            : VisFile_GetDefaultGirlFace();
    m_DefaultFace = std::make_unique<Text>(text);
    // This reaches beyond the object: the default face in SGA_Face is set as well, so it follows
    // the file loaded last.
    SGA_Face::Face_SetDefaultFaceString(text);
    return 1;
}

int32_t SGA_VisFile::VisFile_LoadDefaultAnimations(DES_Section& root)
{
    // The object has to exist to do the reading and is dropped again when it reports that it read
    // nothing.
    m_DefaultAnimations = std::make_unique<SGA_DefaultAnimations>();
    if (!m_DefaultAnimations->DefaultAnimations_ReadFromDES(root)) m_DefaultAnimations.reset();
    return 1;
}

int32_t SGA_VisFile::VisFile_LoadCoveredSlots(DES_Section& root)
{
    m_CoveredSlots.reset();
    DES_Section section;
    if (!root.Section_FindSection(MOS_StringTemp(u"coveredslots"), section, 0)) return 1;
    auto slots = std::make_unique<NameList>();
    Text slot;
    // The slots are numbered from slot0 without gaps; the first missing number ends the list.
    for (int32_t i = 0; VisReadText(section, VisIndexed(u"slot", i), slot); ++i) slots->push_back(slot);
    // An empty list is not kept, so a non-null m_CoveredSlots has at least one slot.
    if (!slots->empty()) m_CoveredSlots = std::move(slots);
    int32_t dressCode = 0;
    // The bit changes only when the key is present here; otherwise the choice made in "visual"
    // stands.
    if (VisReadS32(section, u"disabledresscode", dressCode))
        VisSetBit(m_Flags, VISUAL_FLAG::DisableDressCode, dressCode != 0);
    return 1;
}

// Builds the lights in a local set that is moved to m_Illumination only when every key was found.
// A missing or unreadable key returns 1 with m_Illumination null, so incomplete lighting never
// fails the load and never shows up half filled.
int32_t SGA_VisFile::VisFile_LoadLighting(DES_Section& root)
{
    m_Illumination.reset();
    DES_Section section;
    if (!root.Section_FindSection(MOS_StringTemp(u"lighting"), section, 0)) return 1;
    auto set = std::make_unique<DOB_Illumination>(1, 1, 2147483647);
    DOB_LightAmbient* ambient = set->Illumination_CreateAmbientLight();
    DOB_LightParallel* parallel = set->Illumination_CreateParallelLight();
    if (!ambient || !parallel) return 1;
    float color[3];
    if (!VisReadVector(section, u"ambient", color, 3, true)) return 1;
    ambient->m_Color = {color[0], color[1], color[2]};
    if (!VisReadVector(section, u"parallel_front", color, 3, true)) return 1;
    // Side 0 takes the front colour, side 1 the back colour.
    parallel->LightParallel_SetColor({color[0], color[1], color[2]}, 0);
    if (!VisReadVector(section, u"parallel_back", color, 3, true)) return 1;
    parallel->LightParallel_SetColor({color[0], color[1], color[2]}, 1);
    int32_t rotation = 0;
    if (!VisReadS32(section, u"parallel_rotation", rotation))
    {
        // Downloaded files must not stop the program: the lighting is dropped instead.
        VisLog(RTTI_Class::LOG_ERROR, "SGA_VisFile::VisFile_LoadLighting",
               u"Data \"parallel_rotation\" not found. " + VisNameAndExtension(m_FileName));
        return 1;
    }
    float a = 0.0f, b = 0.0f;
    if (!section.Section_GetF32(MOS_StringTemp(u"parallel_a"), a, 0) ||
        !section.Section_GetF32(MOS_StringTemp(u"parallel_b"), b, 0))
        return 1;
    MAT_Angle heading, pitch;
    heading.Angle_Set(VisDegrees(a));
    pitch.Angle_Set(VisDegrees(b));
    parallel->LightParallel_SetDirection(heading, pitch, rotation != 0 ? 1 : 0);
    set->Illumination_EnableLight(ambient);
    set->Illumination_EnableLight(parallel);
    m_Illumination = std::move(set);
    return 1;
}

// Joins a name from the file to the directory of the visual file. A name that
// TextureResources_IsPlainRelativeName refuses is logged, and out stays untouched. The two parts
// are joined without adding a separator, so the directory has to bring its own.
int32_t SGA_VisFile::VisFile_MakeRelativePath(const char* method, const char16_t* key, const Text& name,
                                              MOS_FileName& out) const
{
    if (!DRE_TextureResources::TextureResources_IsPlainRelativeName(MOS_StringTemp(name)))
    {
        VisLog(RTTI_Class::LOG_ERROR, method,
               u"Name of \"" + std::u16string(key) + u"\" is not a relative file name: \"" +
                   std::u16string(VisView(name)) + u"\" (" + VisNameAndExtension(m_FileName) + u")");
        return 0;
    }
    std::u16string path(VisView(m_FileName.FileName_GetDirectory()));
    path += VisView(name);
    out.FileName_Set(VisTemp(path));
    return 1;
}

// A missing section, a missing key, an empty name and a refused name all give 0. The callers treat
// this as nothing to load and carry on, so a refused name costs the sky box or environment map but
// not the visual.
int32_t SGA_VisFile::VisFile_GetVisualPath(DES_Section& root, const char* method, const char16_t* key,
                                           MOS_FileName& path) const
{
    DES_Section visual;
    Text name;
    return root.Section_FindSection(MOS_StringTemp(u"visual"), visual, 0) && VisReadText(visual, key, name) &&
                   !name.StringMemory_IsEmpty() && VisFile_MakeRelativePath(method, key, name, path)
               ? 1
               : 0;
}

int32_t SGA_VisFile::VisFile_LoadSkyBox(DES_Section& root, DRE_ResourceManager* manager)
{
    m_SkyBox.reset();
    MOS_FileName path;
    if (!VisFile_GetVisualPath(root, "SGA_VisFile::VisFile_LoadSkyBox", u"skybox", path)) return 1;
    // From here on a path was given, so a missing manager or box fails the load.
    DRE_SkyBox* sky = manager ? manager->ResourceManager_GetSkyBox(path.FileName_GetFullName(), 2) : nullptr;
    if (!sky) return 0;
    // The reference is set before the file is read and taken back if that fails; after the call a
    // non-null m_SkyBox means that the box was created.
    m_SkyBox = std::make_unique<RTTI_Reference<DRE_SkyBox>>();
    *m_SkyBox = sky;
    if (sky->SkyBox_CreateFromFile(path, kVisCubeLoadFlags)) return 1;
    m_SkyBox.reset();
    return 0;
}

int32_t SGA_VisFile::VisFile_LoadEnvironmentMap(DES_Section& root, DRE_ResourceManager* manager)
{
    m_EnvironmentMap.reset();
    MOS_FileName path;
    if (!VisFile_GetVisualPath(root, "SGA_VisFile::VisFile_LoadEnvironmentMap", u"envmap", path)) return 1;
    return VisFile_LoadCubeMap(path, manager);
}

int32_t SGA_VisFile::VisFile_LoadCubeMap(const MOS_FileName& path, DRE_ResourceManager* manager)
{
    DRE_Texture* texture = manager ? manager->ResourceManager_GetTexture(Text(), 2) : nullptr;
    if (!texture) return 0;
    m_EnvironmentMap = std::make_unique<RTTI_Reference<DRE_Texture>>();
    *m_EnvironmentMap = texture;
    texture->m_Purpose = 7; // a cube texture
    // The faces in the cube's order, as the sky box names them.
    std::vector<MOS_FileName> faces;
    const uint32_t flags = kVisCubeLoadFlags;
    // Three things must hold: the face names are found, the creation answers 0, which is success
    // here while SkyBox_CreateFromFile reports success with a non-zero result, and the texture is
    // marked as loaded.
    if (DRE_SkyBox::SkyBox_GetFaceNames(path, faces) && texture->Texture_CreateFromFiles(path, faces, &flags, -1) == 0 &&
        (texture->m_Flags & DRE_Texture::FLAG_LOADED))
        return 1;
    m_EnvironmentMap.reset();
    return 0;
}

// Reads one texture name per kind and then the numbered variations of each kind. Variations are
// looked at only when the section "specialtexture" exists, since they are stored in the array it
// creates.
int32_t SGA_VisFile::VisFile_LoadSpecialTextures(DES_Section& root)
{
    m_SpecialTextures.reset();
    DES_Section section;
    if (!root.Section_FindSection(MOS_StringTemp(u"specialtexture"), section, 0)) return 1;
    m_SpecialTextures = std::make_unique<std::array<SpecialTextures, ST_NUMOF>>();
    const auto& kinds = VisFile_GetSpecialTextureNames();
    // A missing key leaves the name of that kind empty.
    for (int32_t k = 0; k < ST_NUMOF; ++k) VisReadText(section, VisView(kinds[size_t(k)]), (*m_SpecialTextures)[size_t(k)].m_Name);
    DES_Section variations;
    if (!root.Section_FindSection(MOS_StringTemp(u"texturevariation"), variations, 0)) return 1;
    for (int32_t k = 0; k < ST_NUMOF; ++k)
    {
        Text name;
        // Reads "face0", "face1" and so on up to the first gap. A refused name ends the list of
        // its kind only; the next kind is still read.
        for (int32_t j = 0; VisReadText(variations, VisIndexed(VisView(kinds[size_t(k)]), j), name); ++j)
        {
            MOS_FileName path;
            if (!VisFile_MakeRelativePath("SGA_VisFile::VisFile_LoadSpecialTextures", u"texturevariation", name, path))
                break;
            (*m_SpecialTextures)[size_t(k)].SpecialTextures_AddVariation(path);
        }
    }
    return 1;
}

// ---- special textures ----

int32_t SGA_VisFile::SpecialTextures::SpecialTextures_AddVariation(const MOS_FileName& path)
{
    // The variation is appended whether its picture is found or not, so the positions keep
    // matching the numbers in the file. One that was not found has an empty m_FileName, and
    // SpecialTextures_CopyVariations passes over it.
    if (!m_Variations) m_Variations = std::make_unique<std::vector<TextureVariation>>();
    TextureVariation variation;
    variation.m_Path = path;
    const MOS_FileName found = PIG_Picture::Picture_FindFile(path, 1);
    const int32_t ok = found.FileName_GetName().StringMemory_IsEmpty() ? 0 : 1;
    if (ok)
    {
        // Only name and extension of the found file are kept; the directory is taken from m_Path
        // again when copying.
        std::u16string plain(VisView(found.FileName_GetName()));
        plain += VisView(found.FileName_GetExtension());
        variation.m_FileName.FileName_Set(VisTemp(plain));
    }
    m_Variations->push_back(std::move(variation));
    return ok;
}

SGA_VisFile::Text SGA_VisFile::SpecialTextures::SpecialTextures_GetSubstitutionName() const
{
    return MOS_FileName(m_Name).FileName_GetName();
}

// Copies the found variations into folder and answers how many are in place there, including those
// that needed no copy.
int32_t SGA_VisFile::SpecialTextures::SpecialTextures_CopyVariations(const MOS_FileName& folder, int32_t always)
{
    if (!m_Variations) return 0;
    std::u16string target(VisView(folder.FileName_GetFullName()));
    if (!target.empty() && target.back() != u'\\' && target.back() != u'/') target += u'\\';
    int32_t count = 0;
    for (TextureVariation& variation : *m_Variations)
    {
        const std::u16string file(VisView(variation.m_FileName.FileName_GetFullName()));
        if (file.empty()) continue;
        MOS_FileName source, destination;
        source.FileName_Set(VisTemp(std::u16string(VisView(variation.m_Path.FileName_GetDirectory())) + file));
        destination.FileName_Set(VisTemp(target + file));
        // Equal sizes count as already copied. The contents are not compared, so a file that
        // changed without changing its length is copied only when always is set.
        const bool copy = always || MOS_FileName_GetFileSize(source, 0xFFFFFFFFu) !=
                                        MOS_FileName_GetFileSize(destination, 0xFFFFFFFFu);
        if (copy && !MOS_File::File_Copy(source, destination, true))
        {
            // Clearing the name takes the variation out of later calls as well, since an empty
            // name is skipped above.
            variation.m_FileName.FileName_Clear();
            continue;
        }
        ++count;
    }
    return count;
}

// ---- applying to a mesh ----

int32_t SGA_VisFile::VisFile_IsUnitSquare(const GEO_Box& box)
{
    // Only the extents in x and y count, each within 0.001 of 1; height and position do not
    // matter. A width of 1.0005 passes, 1.01 does not.
    return std::fabs(box.maximum.x - box.minimum.x - 1.0f) <= 0.001f &&
                   std::fabs(box.maximum.y - box.minimum.y - 1.0f) <= 0.001f
               ? 1
               : 0;
}

// Fills in shadow flags for entries whose file gave no shadow key. It changes m_Materials itself
// and only ever sets bits, so flags gained from one mesh or asset name remain when the same object
// is applied to another.
void SGA_VisFile::VisFile_ApplyShadowDefaults(const MOS_StringTemp& assetName, DRE_Mesh* mesh)
{
    if (!m_Materials || !mesh) return;
    bool noCaster = VisFile_IsUnitSquare(mesh->Mesh_GetBoundingBox()) != 0;
    if (!noCaster)
        if (const NameList* names = VisFile_GetNoShadowCasters())
        {
            const std::u16string_view asset(assetName.m_Text, size_t(assetName.m_Length));
            // A listed name matches anywhere in the asset name, with case respected: "lamp"
            // matches "house/lamp2". One hit is enough.
            for (const Text& name : *names)
                if (asset.find(VisView(name)) != std::u16string_view::npos)
                {
                    noCaster = true;
                    break;
                }
        }
    const bool boxFlag = (m_Flags & (1u << VISUAL_FLAG::NoShadowBoundingBox)) != 0;
    for (MaterialEntry& entry : *m_Materials)
    {
        if (entry.m_ShadowKeysGiven) continue;
        uint32_t& f = entry.m_Flags;
        if (noCaster) VisSetBit(f, VisMaterialFlag::NoShadowCaster, true);
        if (f & (1u << VisMaterialFlag::SelfIlluminated)) VisSetBit(f, VisMaterialFlag::NoShadowReceiver, true);
        if (entry.m_BlendingMode == DRE_MaterialBase::BLENDING_MODE::Add)
        {
            VisSetBit(f, VisMaterialFlag::NoShadowCaster, true);
            VisSetBit(f, VisMaterialFlag::NoShadowReceiver, true);
        }
        // The limit is exclusive: with a fourth component of 0.49 the material casts no shadow,
        // with 0.5 this rule leaves it alone.
        if (entry.m_Color[3] < 0.5f) VisSetBit(f, VisMaterialFlag::NoShadowCaster, true);
        if (boxFlag)
        {
            VisSetBit(f, VisMaterialFlag::NoShadowCaster, true);
            VisSetBit(f, VisMaterialFlag::NoShadowReceiver, true);
        }
    }
}

// Writes the entries into the materials of the mesh and then adjusts the materials that use a
// special texture. It answers 1 in every case, also for a null mesh or when no material matches.
int32_t SGA_VisFile::VisFile_ApplyMaterials(const MOS_StringTemp& assetName, DRE_Mesh* mesh)
{
    if (!mesh) return 1;
    if (m_Materials)
    {
        // The defaults must be in the entries before the loop below copies their flags.
        VisFile_ApplyShadowDefaults(assetName, mesh);
        auto apply = [](const MaterialEntry& entry, DRE_Material* material)
        {
            if (!material) return;
            DRE_MaterialBase& base = material->m_Properties.Base.m_Value;
            base.BaseBlendingMode.m_Value.m_Value = entry.m_BlendingMode;
            uint32_t& flags = base.BaseFlags.m_Value;
            // The low seven bits come from the entry, the rest stay with the material: 0x185 with
            // an entry of 0x12 gives 0x192.
            flags = (flags & ~0x7Fu) | (entry.m_Flags & 0x7Fu);
            material->m_Properties.Diffuse.m_Value.DiffuseColor.m_Value = {entry.m_Color[0], entry.m_Color[1],
                                                                           entry.m_Color[2], entry.m_Color[3]};
        };
        for (size_t i = 0; i < m_Materials->size(); ++i)
        {
            const MaterialEntry& entry = (*m_Materials)[i];
            if (entry.m_BlendingMode == BLENDING_NOT_GIVEN) continue;
            // A named entry goes to one material, an unnamed one to all of them. Entries are
            // applied in order, so an unnamed entry 0 sets a base that later named entries
            // overwrite.
            if (!entry.m_Name.StringMemory_IsEmpty())
            {
                DRE_Material* material = mesh->Mesh_FindMaterialByName(MOS_StringTemp(entry.m_Name));
                // If the mesh has no material of that name, the one at the entry's own position is
                // used; apply ignores a null.
                apply(entry, material ? material : mesh->Mesh_GetMaterial(int32_t(i)));
            }
            else
                for (int32_t part = 0; part < mesh->Mesh_GetMaterialCount(); ++part)
                    apply(entry, mesh->Mesh_GetMaterial(part));
        }
    }
    // This runs after the entries and so has the last word: a skin material ends up solid whatever
    // blending its entry asked for, and the face keeps its shadow bit although the low bits were
    // just replaced.
    if (m_SpecialTextures)
        for (int32_t k = 0; k < ST_NUMOF; ++k)
        {
            DRE_Material* material =
                mesh->Mesh_FindMaterialByTextureFileName(MOS_StringTemp((*m_SpecialTextures)[size_t(k)].m_Name));
            if (!material) continue;
            DRE_MaterialBase& base = material->m_Properties.Base.m_Value;
            DRE_MaterialDiffuse& diffuse = material->m_Properties.Diffuse.m_Value;
            switch (k)
            {
            case ST_FACE:
                base.BaseRenderOrder.m_Value = -1;
                diffuse.DiffuseAlphaThresholdTransparent.m_Value = 4;
                diffuse.DiffuseAlphaOffsetTransparent.m_Value = 0;
                base.BaseFlags.m_Value |= 1u << VisMaterialFlag::NoShadowCaster;
                break;
            case ST_SKIN:
                base.BaseBlendingMode.m_Value.m_Value = DRE_MaterialBase::BLENDING_MODE::Solid;
                break;
            case ST_PICTURE:
                diffuse.DiffuseAlphaThresholdTransparent.m_Value = 4;
                diffuse.DiffuseAlphaOffsetTransparent.m_Value = 0;
                break;
            default:
                break;
            }
        }
    return 1;
}

// ---- the no-shadow-caster list ----

int32_t SGA_VisFile::VisFile_LoadNoShadowCasters(const MOS_FileName& file)
{
    // The first list that loads stays for the whole run; later calls succeed without reading their
    // file.
    if (g_VisFileNoShadowCasters.load(std::memory_order_acquire)) return 1;
    DES_File des;
    DES_Section root;
    if (!des.Load(MOS_StringTemp(file.FileName_GetFullName()), &root, 0, 1) || !root.Section_IsValid()) return 0;
    auto list = std::make_unique<NameList>();
    list->reserve(128);
    // Nothing has been published at this point, so after a failure a later call can try again.
    if (!VisFile_ReadNoShadowCasters(root, *list)) return 0;
    const NameList* expected = nullptr;
    // Two threads may get here with a list each. The exchange succeeds for one, which gives up
    // ownership; the other's list is deleted with its unique_ptr, and both report success.
    if (g_VisFileNoShadowCasters.compare_exchange_strong(expected, list.get(), std::memory_order_acq_rel))
        list.release();
    return 1;
}

// Appends the entries numbered from 0 under "n" up to the first gap. An existing section without
// entries still succeeds, and the caller then publishes an empty list.
int32_t SGA_VisFile::VisFile_ReadNoShadowCasters(DES_Section& root, NameList& out)
{
    DES_Section section;
    if (!root.Section_IsValid() || !root.Section_FindSection(MOS_StringTemp(u"noshadowcaster"), section, 0)) return 0;
    for (int32_t index = 0;; ++index)
    {
        DES_String name;
        if (!section.Section_HasIndexedData(MOS_StringTemp(u"n"), index) ||
            !section.Section_GetIndexedString(MOS_StringTemp(u"n"), index, name, 0))
            break;
        out.push_back(Text(name));
    }
    return 1;
}

// Null until a list has been loaded. The acquire load pairs with the exchange that publishes the
// list, so a reader on another thread sees it complete; nothing here changes it afterwards, and no
// lock is needed.
const SGA_VisFile::NameList* SGA_VisFile::VisFile_GetNoShadowCasters()
{
    return g_VisFileNoShadowCasters.load(std::memory_order_acquire);
}
