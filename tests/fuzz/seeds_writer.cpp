// Writes the seeds of the fuzz targets that need the program's own writers (envelopes, depots,
// indexes, meshes, skeletons, animations, fonts, JPEG, bus messages) below the folder given as the argument, one
// folder per target. The hand-made seeds are in tests/fuzz/seeds (tests/fuzz/make_seeds.py).
#include "files/mos_file_crc.h"
#include "files/mos_file_crypt.h"
#include "cache/mos_file_version.h"
#include "files/mos_shuffle.h"
#include "files/rti_archive.h"
#include "fuzz_common.h"
#include "pack_writer.h"
#include "picture/pig_picture_jpg.h"
#include "render/material/dre_material_properties.h"
#include "render/mesh/kin_tree.h"
#include "render/mesh/kin_tree_data_by_index.h"
#include "ui/usi_device.h"
#include "ui/usi_file.h"
#include "ui/usi_node.h"
#include "ui/usi_node_animation.h"
#include "vid_writer.h"

#include <dbus/dbus.h>

#include <cstring>
#include <iostream>

namespace
{
// Folder given on the command line. main sets it once before the first writer runs; FolderOf and
// UiLayouts build their paths from it.
std::filesystem::path g_Root;

using Bytes = std::vector<uint8_t>;

// Creates the target's folder on first use, so a writer needs no setup step; an existing folder is
// left as it is. Indexes, Skeletons and Jpeg also call it directly, since they hand a file path to
// the program's own reader or writer.
std::string FolderOf(const std::string& target)
{
    const std::filesystem::path folder = g_Root / target;
    std::filesystem::create_directories(folder);
    return folder.string();
}

// Writes one seed, replacing a file of the same name. A prefix from 0 to 255 becomes one byte
// ahead of the data; the default -1 adds nothing. Zero is a real prefix, hence the test for >= 0:
// the "memory" depot is a 00 byte followed by the pack.
void Put(const std::string& target, const std::string& name, const Bytes& bytes, int prefix = -1)
{
    std::ofstream out(FolderOf(target) + "/" + name, std::ios::binary);
    if (prefix >= 0) out.put(char(prefix));
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Copies the characters without a terminating zero: Text("alpha") is five bytes.
Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// A file that can't be opened gives an empty vector and no error, so a seed made from it holds
// nothing but its prefix, if it has one.
Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Copies the value's memory as it stands, so the stored width is sizeof(T) and the byte order is
// the machine's. The argument's type thus decides the format, which is why callers cast:
// uint32_t(5) adds 05 00 00 00 on a little-endian machine, uint8_t(5) a single byte. T must be
// trivially copyable.
template <class T> void Append(Bytes& out, T v)
{
    uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.insert(out.end(), b, b + sizeof(T));
}

// Stores the length in UTF-16 units as four bytes, then two bytes per unit, with no terminator:
// u"arm" takes 4 + 6 = 10 bytes.
void AppendString(Bytes& out, const std::u16string& s)
{
    Append(out, uint32_t(s.size()));
    for (char16_t c : s) Append(out, c);
}

void Envelopes()
{
    const Bytes plain = Text("{\"a\":[1,2.5,\"x\"],\"b\":{\"c\":true}}");
    Put("fuzz_envelope", "plain", plain);
    for (int type : {1, 2})
    {
        // FileCrypt_Encrypt changes the vector it is given, so each type starts from its own copy
        // of the plain text.
        Bytes wrapped = plain;
        MOS_FileCrypt::FileCrypt_Encrypt(wrapped, type);
        Put("fuzz_envelope", "type" + std::to_string(type), wrapped);
    }
    // A stored JSON block: character count, width 1, characters; behind the envelope.
    const std::string doc = "{\"s\":{\"k\":\"v\",\"n\":-4}}";
    Bytes block;
    Append(block, uint32_t(doc.size()));
    block.push_back(1);
    block.insert(block.end(), doc.begin(), doc.end());
    // The text has 22 characters, so the block is 4 + 1 + 22 = 27 bytes before this call. Prefix 2
    // is added by Put afterwards and stays outside the envelope.
    MOS_FileCrypt::FileCrypt_Encrypt(block, 2);
    Put("fuzz_json", "block", block, 2);
}

void Depots()
{
    // The names contain both kinds of path separator and two spellings of the same folder, "Sub"
    // and "sub".
    const std::vector<PackItem> items = {{"a.txt", Text("alpha")}, {"Sub\\b.des~", Text("beta")},
                                         {"sub/c.png", Text("gamma")}};
    PackOptions options;
    Put("fuzz_depot", "memory", Pack_Build(items, options), 0);
    // The options add up from seed to seed: "disk" changes only subVersion, and "asset" keeps that
    // 0 and sets the envelope as well. Reordering these lines changes what the later seeds
    // contain.
    options.subVersion = 0;
    Put("fuzz_depot", "disk", Pack_Build(items, options), 1);
    options.envelope = 2;
    Put("fuzz_depot", "asset", Pack_Build(items, options), 2);
}

void Indexes()
{
    Bytes index;
    Append(index, uint32_t(5));
    Append(index, uint32_t(0));
    Append(index, uint32_t(2));
    Append(index, uint64_t(42));
    for (const auto& [name, disk, size] : {std::tuple<std::u16string, std::u16string, uint32_t>{u"a", u"good.bin", 10},
                                           {u"b", u"changed.bin", 8}})
    {
        // Only the first name goes through Shuffle_ApplyCache; the name on disk is stored as it
        // is.
        AppendString(index, MOS_Shuffle::Shuffle_ApplyCache(name, 0));
        AppendString(index, disk);
        Append(index, size);
        Append(index, uint64_t(1));
        Append(index, uint64_t(2));
        Append(index, uint64_t(3));
        Append(index, uint32_t(2));
    }
    // The checksum is computed before Append extends the vector, so it covers the bytes ahead of
    // it and not itself. It has to stay the last field, as bytes appended later would not be
    // covered.
    Append(index, MOS_FileCRC::FileCRC_Compute(index.data(), index.size()));
    Put("fuzz_cache_index", "cache", index, 0);

    const std::string path = FolderOf("fuzz_cache_index") + "/version.tmp";
    {
        // The inner braces make this an object. MOS_FileVersion map(MOS_FileName()) would declare
        // a function instead.
        MOS_FileVersion map{MOS_FileName{}};
        map.FileVersion_Get(u"textures\\a.png")->m_Version = 3;
        map.FileVersion_Get(u"b.msh")->m_Version = 7;
        map.FileVersion_Save(FuzzFileName(path));
    }
    // The saved file is read back because Put has to place prefix 1 ahead of it. version.tmp lies
    // in the target's own folder, so without the removal it would stay there as a further seed
    // with no prefix.
    Put("fuzz_cache_index", "version", ReadAll(path), 1);
    std::filesystem::remove(path);
}

// Skeleton text with two bones, used by Skeletons and, as fuzz.brh, by AssetPackages; a change
// here alters the seeds of both targets.
const char* kSkeleton = "[Bone]\n{\n[B0]\n{\nN = \"hip\"\nF = -1\nP = 0.0,0.0,2.0\n}\n"
                        "[B1]\n{\nN = \"leg\"\nF = 0\nR = 0.0,0.0,0.0\nRre = 0.0\nRim = 1.0,0.0,0.0\n}\n}\n";

// Builds a unit square from four vertices, two triangles and two materials. The triangles V0 V1 V2
// and V1 V3 V2 share the edge from V1 to V2. They name vertices and materials by number, so
// removing one of those means adjusting the triangles too. Meshes uses the text as it is and
// converted to binary, AssetPackages packs it as fuzz.msh.
std::string MeshText()
{
    std::string t = "[Mesh]\n{\nVersion = 4\n}\n[Material]\n{\n";
    const char* names[] = {"stone", "wood"};
    for (int i = 0; i < 2; ++i)
        t += "[Material" + std::to_string(i) + "]\n{\n[Base]\n{\nMaterialName = \"" + names[i] + "\"\n}\n}\n";
    t += "}\n[Vertex]\n{\n";
    const char* positions[] = {"0.0,0.0,0.0", "1.0,0.0,0.0", "0.0,1.0,0.0", "1.0,1.0,0.0"};
    for (int i = 0; i < 4; ++i)
    {
        t += "[V" + std::to_string(i) + "]\n{\nP = " + positions[i] + "\nN = 0.0,0.0,1.0\n";
        // These extra entries sit on one vertex each, so the text has vertices with and without
        // them. The two weights of V3 add up to 1, and its bone numbers 1 and 0 both occur in
        // [BoneMapping].
        if (i == 2) t += "T = 0.1,0.2\nUVD = 0.9,0.9\nTA = 1.0,0.0,0.0\n";
        if (i == 3) t += "[Bone]\n{\nB0 = 1\nW0 = 0.5\nB1 = 0\nW1 = 0.5\n}\n";
        t += "}\n";
    }
    t += "}\n[Triangle]\n{\n[T0]\n{\nV0 = 0\nV1 = 1\nV2 = 2\nM = 0\nG = 0\nTC02 = 0.3,0.3\n}\n";
    t += "[T1]\n{\nV0 = 1\nV1 = 3\nV2 = 2\nM = 1\nG = 1\n}\n}\n[BoneMapping]\n{\nB0 = \"root\"\nB1 = \"a\"\n}\n";
    return t;
}

// Appends one vertex field by field, so no struct padding gets in: 4 + 24 + 1 + 8 + 4 + 1 + 2 + 2
// = 46 bytes. Order and widths are the format. x and y are written twice, first among the six
// floats and again as a pair after the int8_t.
void MeshVertex(Bytes& out, float x, float y, int32_t source, uint16_t bone)
{
    Append(out, uint32_t(0));
    for (float f : {x, y, 0.0f, 0.0f, 0.0f, 1.0f}) Append(out, f);
    Append(out, int8_t(1));
    Append(out, x);
    Append(out, y);
    Append(out, source);
    Append(out, uint8_t(1));
    Append(out, bone);
    Append(out, uint16_t(65535));
}

// The mesh seeds; the fragment form's bytes.
Bytes Meshes()
{
    // The fragment form: one fragment of one triangle, its material, two bone names.
    Bytes msb;
    // The 4 goes into the top byte and the 1 into the low bits, giving 0x04000001. The 3 further
    // down is packed the same way to 0x04000003 and matches the three MeshVertex calls behind it,
    // so the two must change together.
    Append(msb, uint32_t(1u | (4u << 24)));
    Append(msb, uint32_t(0));
    Append(msb, uint32_t(3u | (4u << 24)));
    MeshVertex(msb, 0, 0, 0, 0);
    MeshVertex(msb, 1, 0, 1, 1);
    MeshVertex(msb, 0, 1, 2, 0);
    Append(msb, uint32_t(1));
    Append(msb, uint8_t(0));
    Append(msb, uint8_t(0));
    // The type of the loop variable sets the stored width. With auto the list would yield int, and
    // each index would take four bytes in place of two.
    for (uint16_t i : {0, 1, 2}) Append(msb, i);
    Append(msb, uint32_t(1));
    const std::string json = "{\"Material0\":{\"Base\":{\"MaterialName\":\"a\"}}}";
    Append(msb, DRE_MaterialProperties::GetKey(u"Material0"));
    // The size covers the whole stored block, not just the text: 43 characters give 43 + 4 + 1 =
    // 48.
    Append(msb, uint32_t(json.size() + 5)); // character count, width 1, the characters
    Append(msb, uint32_t(json.size()));
    Append(msb, uint8_t(1));
    msb.insert(msb.end(), json.begin(), json.end());
    Append(msb, uint32_t(2));
    AppendString(msb, u"root");
    AppendString(msb, u"arm");
    Put("fuzz_mesh", "fragments", msb, 1);
    // The same with a texture channel map of two entries in place of the empty one.
    Bytes mapped(msb.begin(), msb.begin() + 4);
    // Bytes 4 to 7 of msb are the zero count of the empty map. The copy keeps the four bytes ahead
    // of them, puts a count of 2 and two int32_t entries in their place and goes on from byte 8,
    // so it ends up eight bytes longer. A field added ahead of the map would shift both offsets.
    Append(mapped, uint32_t(2));
    Append(mapped, int32_t(0));
    Append(mapped, int32_t(-1));
    mapped.insert(mapped.end(), msb.begin() + 8, msb.end());
    Put("fuzz_mesh", "fragments_channels", mapped, 1);

    const Bytes text = Text(MeshText());
    Put("fuzz_mesh", "text", text, 2);
    std::string error;
    Put("fuzz_mesh", "binary_des", Pack_DesToBinary(text, error), 3);
    // The bytes are handed on because AssetPackages packs the same mesh as fuzz.msb.
    return msb;
}

// Visual and avatar packages as downloaded: ".pakc" depots of the files below "fuzz.vis/".
void AssetPackages(const Bytes& msb)
{
    const std::string vis = "[visual]\n{\nrenderorder = 2\ntrans = 1, 2, 3\nrot = 0, 0, 90\n}\n"
                            "[coveredslots]\n{\nslot0 = \"hat\"\n}\n";
    const std::string material = "{\"Material0\":{\"Base\":{\"MaterialName\":\"a\"}}}";
    const PackOptions options;
    // These four files make two seeds, built from the same items and options and told apart by the
    // prefix, 0x00 or 0x01.
    const std::vector<PackItem> binary = {{"fuzz.vis/fuzz.vis", Text(vis)},
                                          {"fuzz.vis/fuzz.msb", msb},
                                          {"fuzz.vis/fuzz.brh", Text(kSkeleton)},
                                          {"fuzz.vis/fuzz.mat", Text(material)}};
    Put("fuzz_asset_package", "visual_msb", Pack_Build(binary, options), 0x00);
    Put("fuzz_asset_package", "avatar_msb", Pack_Build(binary, options), 0x01);
    // A smaller package: the mesh is in text form, and there is no skeleton or material file
    // beside it.
    const std::vector<PackItem> text = {{"fuzz.vis/fuzz.vis", Text(vis)}, {"fuzz.vis/fuzz.msh", Text(MeshText())}};
    Put("fuzz_asset_package", "visual_msh", Pack_Build(text, options), 0x00);
    const std::vector<PackItem> files = {{"fuzz.bin/a.bin", Text("alpha")}, {"fuzz.bin/b.des", Text("[x]\n{\n}\n")}};
    Put("fuzz_asset_package", "files", Pack_Build(files, options), 0x02);
}

void Skeletons()
{
    Put("fuzz_skeleton", "text", Text(kSkeleton), 1);
    const std::string path = FolderOf("fuzz_skeleton") + "/two.brh";
    // Written without a prefix, because LoadFromDES reads this file by its path and a leading byte
    // would stand in front of the text.
    Put("fuzz_skeleton", "two.brh", Text(kSkeleton));
    KIN_Tree_DataStatic skeleton;
    // The binary seed depends on the text being loaded; if that fails, the target gets the text
    // seed alone. The helper file is removed in both cases.
    if (skeleton.LoadFromDES(FuzzWiden(path)))
    {
        Bytes bytes;
        skeleton.Write(bytes);
        Put("fuzz_skeleton", "binary", bytes, 0);
    }
    std::filesystem::remove(path);
}

// Appends a track of two keys in 12 + 4 + 4 + 4 + 32 + 8 = 64 bytes. A key is four floats, the
// last being the reciprocal of span, so span must not be zero. The floats 0 and span follow after
// both keys, not beside them. With span 1 and x 1 the keys are (0, 0, 0, 1) and (1, 0, 0, 1).
void VectorTrack(Bytes& out, float span, uint32_t constant, float x)
{
    for (float f : {0.0f, 1.0f, span}) Append(out, f);
    Append(out, 2u);
    Append(out, constant);
    Append(out, int32_t(2));
    for (float v : {0.0f, x})
        for (float f : {v, 0.0f, 0.0f, 1.0f / span}) Append(out, f);
    Append(out, 0.0f);
    Append(out, span);
}

void Animations()
{
    // The track form, version 258: two named tracks of rotation, position and scale.
    Bytes track;
    Append(track, uint16_t(258));
    Append(track, int32_t(2));
    for (int i = 0; i < 2; ++i)
    {
        AppendString(track, i ? u"bone1" : u"bone0");
        Append(track, int32_t(2));
        for (float f : {0.0f, 1.0f, 1.0f}) Append(track, f);
        Append(track, 2u);
        Append(track, 0u);
        Append(track, int32_t(2));
        // The rotation keys are (0, 0, 0, 1) and (0, 0, 1, 0), both of length 1, each followed by
        // a 1.0. The floats 0 and 1 come in a loop of their own afterwards, the same arrangement
        // as in VectorTrack.
        for (int k = 0; k < 2; ++k)
        {
            for (float f : {0.0f, 0.0f, k ? 1.0f : 0.0f, k ? 0.0f : 1.0f}) Append(track, f);
            Append(track, 1.0f);
        }
        for (int k = 0; k < 2; ++k) Append(track, float(k));
        VectorTrack(track, 1.0f, 0, 1.0f);
        // Differs from the position track in the constant argument alone, 1 in place of 0.
        VectorTrack(track, 1.0f, 1, 1.0f);
    }
    Put("fuzz_animation", "track", track, 0);

    // The two bones differ in shape: B0 has blocks at 0.0 and 0.5, both with P, while B1 has a
    // single block with T alone.
    const std::string des = "[Animation]\n{\n[B0]\n{\nN = \"bone0\"\n[SV0]\n{\nT = 0.0\nP = 0.0,0.0,0.0\n}\n"
                            "[SV1]\n{\nT = 0.5\nP = 1.0,0.0,0.0\n}\n}\n[B1]\n{\nN = \"bone1\"\n[SV0]\n{\nT = 0.0\n}\n}\n}\n";
    Put("fuzz_animation", "text", Text(des), 2);
    // The same bytes as the "track" seed, under prefix 1 in place of 0.
    Put("fuzz_animation", "track_file", track, 1);
}

void Fonts()
{
    // "FN", bits per pixel, record count, strip width and height, records, strip.
    Bytes font = {'F', 'N', 16, 0};
    // These numbers have to agree with the loops below: four records of four int32_t make 64
    // bytes, and a strip of 4 x 3 pixels at two bytes makes 24. With the 16 bytes of header the
    // seed has 104 bytes.
    Append(font, int32_t(4));
    Append(font, int32_t(4));
    Append(font, int32_t(3));
    // Record k is {k, 1, 1, k}, except that record 1 starts with a negative number: {-1, 1, 1, 1}.
    for (int32_t k = 0; k < 4; ++k)
        for (int32_t v : {k == 1 ? -1 : k, 1, 1, k}) Append(font, v);
    // The largest pixel is 0x1234 * 11 = 51260, which still fits 16 bits, so the twelve values are
    // distinct.
    for (int i = 0; i < 4 * 3; ++i) Append(font, uint16_t(0x1234 * i));
    Put("fuzz_font", "glyphs16", font);
}

void Jpeg()
{
    std::vector<PIG_Color::BGRA_U8> pixels(8 * 8);
    // The first value rises from 0 to 252 and the second falls from 255 to 3. The third wraps in
    // the cast to uint8_t: i = 16 gives 256, stored as 0, so it starts again every two rows.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = PIG_Color::BGRA_U8{uint8_t(i * 4), uint8_t(255 - i * 4), uint8_t(i * 16), 255};
    // The picture writer gets a path and writes the file itself, so this seed has no prefix, and
    // FolderOf must have created the folder by then.
    const std::string path = FolderOf("fuzz_picture_jpg") + "/grad.jpg";
    MOS_FileName name = FuzzFileName(path);
    PIG_PictureJPG::WriteData_BGR888(8, 8, pixels.data(), name, 1, 75);
}
} // namespace

// Keyed material records whose stored text is behind the data envelope (fuzz_material_record).
void MaterialRecords()
{
    const std::string doc = "{\"Material0\":{\"Base\":{\"MaterialName\":\"chair\"},\"Diffuse\":{\"Color\":[1,0,0,1]}}}";
    for (int type : {1, 2})
    {
        Bytes block;
        Append(block, uint32_t(doc.size()));
        block.push_back(1);
        block.insert(block.end(), doc.begin(), doc.end());
        MOS_FileCrypt::FileCrypt_Encrypt(block, type);
        Bytes record;
        Append(record, DRE_MaterialProperties::GetKey(u"Material0"));
        // The size is taken after the encryption, so it counts the block as stored and not the 4 +
        // 1 + 77 = 82 bytes that went in.
        Append(record, uint32_t(block.size()));
        record.insert(record.end(), block.begin(), block.end());
        Put("fuzz_material_record", "enveloped" + std::to_string(type), record, 0);
    }
}

// Compiled animation nodes written by the node itself: a sound one, one cut inside its keyframes
// and one announcing more sequences than it holds (fuzz_ui_animation).
void AnimationNodes()
{
    USI_Node_Animation node;
    node.SetName("Fade");
    const char16_t* keys[][2] = {{u"Normal", u"Normal"}, {u"BeforeAppear", u"Normal"}};
    for (int i = 0; i < 2; ++i)
    {
        auto* s = new USI_Node_Animation::Sequence();
        s->StateStart = keys[i][0];
        s->StateEnd = keys[i][1];
        s->InterpolationType = i;
        // The three keyframes lie at 0, 0.5 and 1, with x at 0, 10 and 20 and alpha at 1, 0.75 and
        // 0.5.
        for (int k = 0; k < 3; ++k)
        {
            USI_Node_Animation::Keyframe frame;
            frame.Time = 0.5f * float(k);
            frame.Value.Position.x = float(k * 10);
            frame.Value.Color.a = 1.0f - 0.25f * float(k);
            s->Keyframes.Array_Append(frame);
        }
        node.AddSequence(s);
    }
    // The node is serialized twice: the first pass only counts, the second writes into a buffer of
    // exactly that size. The node must not change between the two, or the count no longer fits.
    RTI_Archive size(RTI_Archive::MODE_SIZE, nullptr, 0);
    node.RTI_Serialize(size);
    Bytes bytes(size_t(size.Archive_GetByteCount()));
    RTI_Archive out(RTI_Archive::MODE_WRITE, bytes.data(), int64_t(bytes.size()));
    node.RTI_Serialize(out);
    Put("fuzz_ui_animation", "node", bytes);
    // The node has to take at least 70 bytes, or the end of this range would lie ahead of its
    // beginning. Keep that in mind when making the node smaller.
    Put("fuzz_ui_animation", "cut", Bytes(bytes.begin(), bytes.end() - 70));
    // The sequence count follows the name (4 + 8 bytes) and the 56 bytes of fields and child count.
    Bytes huge = bytes;
    const int32_t count = 0x7FFFFFFF;
    // The 8 in the offset is "Fade" at two bytes a letter, so a name of another length moves the
    // count and this sum must follow. The data behind the count stays that of two sequences.
    std::memcpy(huge.data() + 4 + 8 + 56 + 4, &count, 4);
    Put("fuzz_ui_animation", "huge_count", huge);
}

// Layout texts and text resources, the kit layouts of content/gui, and caches compiled by the
// layout loader with "-compileusi" in a scratch folder.
void UiLayouts()
{
    // Also serves as w.loc and kit.loc. The toolkit layout refers to its texts by the numbers 1
    // and 2, so the two IDs must stay in step with it.
    const std::string texts = "[TextResource]\n{\nID001_text = \"caf\xc3\xa9\"\nID002_text = \"two\"\n"
                              "ID002_cmnt = \"a note\"\n}\n";
    const std::string include = "[UIFile]\n{\nType = \"Group\"\n[Properties]\n{\nName_String = \"Inner\"\n}\n}\n";
    // Child1 pulls in gui/inc.usi by name, so that file must exist in the scratch folder before
    // the layout is loaded. The state list "Open,,Closed" has an empty name between its commas.
    const std::string layout =
        "[UIFile]\n{\nType = \"Window\"\nNextTextID = 3\n[Properties]\n{\nName_String = \"Root\"\n"
        "Position_Vector3 = 1.5, -2, 0\nColor_RGBA = 1, 0.5, 0.25, 0.75\n}\n"
        "[Child0]\n{\nType = \"Group\"\n[Properties]\n{\nName_String = \"Inner\"\n}\n"
        "[Child0]\n{\nType = \"Group\"\n[Properties]\n{\nName_String = \"Deep\"\n}\n}\n}\n"
        "[Child1]\n{\nType = \"Reference\"\n[Properties]\n{\nName_String = \"Inc\"\n"
        "IncludeFileName_String = \"gui/inc.usi\"\n}\n}\n"
        "[Child2]\n{\nType = \"StateAnimator\"\n[Properties]\n{\nName_String = \"States\"\n"
        "StateName_String = \"Open,,Closed\"\n}\n}\n}\n";
    Put("fuzz_usi_layout", "layout", Text(layout), 0);
    Put("fuzz_usi_layout", "include", Text(include), 0);
    Put("fuzz_usi_layout", "texts", Text(texts), 1);
    std::error_code ec;
    // Remembered before the working folder changes further down. The lookup of content/gui is
    // relative too and has to happen while the starting folder is still current.
    const std::filesystem::path previous = std::filesystem::current_path();
    // With the error code a missing folder counts as false and raises no exception; the kit seeds
    // are then left out.
    if (std::filesystem::is_directory("content/gui", ec))
        for (const auto& entry : std::filesystem::recursive_directory_iterator("content/gui", ec))
            if (entry.is_regular_file() && entry.path().extension() == ".usi")
                Put("fuzz_usi_layout", "kit_" + entry.path().stem().string(), ReadAll(entry.path().string()), 0);

    // Made absolute because the scratch folder becomes the working folder below, and files are
    // still written to it and read from it after that.
    const std::filesystem::path scratch = std::filesystem::absolute(g_Root / "usi_scratch");
    std::filesystem::create_directories(scratch / "gui" / "en");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the loader opens it. It creates no folders, hence gui/en is made first.
    auto write = [&](const std::string& name, const std::string& text) { std::ofstream(scratch / name) << text; };
    write("gui/w.usi", layout);
    write("gui/en/w.loc", texts);
    write("gui/inc.usi", include);
    write("gui/en/inc.loc", "[TextResource]\n{\n}\n");
    // The layouts are loaded as "gui/w.usi" and "gui/kit.usi" and refer to "gui/inc.usi", names
    // relative to the scratch folder.
    std::filesystem::current_path(scratch);
    {
        OS_Windows os;
        // The switch has to be on the command line before the load. The block keeps os, device and
        // file to this one compilation, and they are destroyed in reverse order, os last.
        os.OS_GetCommandLine().CommandLine_AddParameter(u"-compileusi", u"");
        USI_Device device;
        USI_File file;
        // The loaded node isn't needed, only the cache file the load leaves behind, so it is
        // deleted at once. The loaded files and the device's garbage are cleared while device
        // still exists.
        delete file.Load(MOS_FileName("gui/w.usi"), 1, 0);
        USI_File::DeleteLoadedFiles();
        device.GarbageCollect();
    }
    // The containers, anchor, texts and video of the toolkit in one layout.
    const std::string toolkit =
        "[UIFile]\n{\nType = \"Window\"\n[Properties]\n{\nName_String = \"Kit\"\n}\n"
        "[Child0]\n{\nType = \"BoundedGroup\"\n[Properties]\n{\nNumOfVisibleItems_S32 = 1\n}\n"
        "[Child0]\n{\nType = \"Anchor3D\"\n[Properties]\n{\nName_String = \"A\"\n}\n}\n}\n"
        "[Child1]\n{\nType = \"Replicator\"\n[Properties]\n{\nReplicatorArea_Vector2 = 60, 10\n"
        "NumOfItems_S32 = 3\n}\n[Child0]\n{\nType = \"Window\"\n[Properties]\n{\n}\n}\n}\n"
        "[Child2]\n{\nType = \"Stopper\"\n[Properties]\n{\nStopEvents_Enum = \"True\"\n}\n}\n"
        "[Child3]\n{\nType = \"RichText\"\n[Properties]\n{\nText_TextID = 1\nTextAreaSize_Vector2 = 80, 20\n}\n}\n"
        "[Child4]\n{\nType = \"ComplexText\"\n[Properties]\n{\nIncludeFileName_String = \"gui/inc.usi\"\n"
        "Text_TextID = 2\n}\n}\n"
        "[Child5]\n{\nType = \"Video\"\n[Properties]\n{\nFileName_String = \"gui/v.vid\"\n"
        "FramesPerSecond_F32 = 12\n[Sequences_Sublist]\n{\nNumOfProperties = 2\n"
        "[Sequence0_Sublist]\n{\nName_String = \"a\"\nStartAutomatically_Enum = \"True\"\n}\n"
        "[Sequence1_Sublist]\n{\nLooped_Enum = \"True\"\nConflictingSequences_String = \"0, 7\"\n}\n}\n}\n}\n}\n";
    Put("fuzz_usi_layout", "toolkit", Text(toolkit), 0);
    // The two ranges at the end match the two sequences that the toolkit layout describes for its
    // Video node.
    const Bytes video = vid_writer::MakeVid(2, 2, 16, {1, 2, 3, 4}, {{{0x4001, 0x0001, 0x8002}, {9}, {1, 0, 2, 1}}},
                                            std::vector<vid_writer::Range>{{0, 2}, {1, 2}});
    Put("fuzz_video", "two_sequences", video);
    {
        // The inner block closes the stream, so gui/v.vid is complete before kit.usi, which names
        // it, is loaded.
        std::ofstream out(scratch / "gui/v.vid", std::ios::binary);
        out.write(reinterpret_cast<const char*>(video.data()), std::streamsize(video.size()));
    }
    write("gui/kit.usi", toolkit);
    write("gui/en/kit.loc", texts);
    {
        OS_Windows os;
        os.OS_GetCommandLine().CommandLine_AddParameter(u"-compileusi", u"");
        USI_Device device;
        USI_File file;
        delete file.Load(MOS_FileName("gui/kit.usi"), 1, 0);
        USI_File::DeleteLoadedFiles();
        device.GarbageCollect();
    }
    // Leaves the scratch folder before it is deleted, so the process doesn't sit in a removed
    // folder.
    std::filesystem::current_path(previous);
    Put("fuzz_usi_cache", "toolkit", ReadAll((scratch / "gui/kit.usi.bin").string()));
    Put("fuzz_usi_cache", "window", ReadAll((scratch / "gui/w.usi.bin").string()));
    // inc.usi isn't loaded by a call of its own; its cache comes from loading the layouts that
    // refer to it.
    Put("fuzz_usi_cache", "group", ReadAll((scratch / "gui/inc.usi.bin").string()));
    // With the error code, a folder that can't be removed doesn't end the run with an exception.
    std::filesystem::remove_all(scratch, ec);
}

// Writes the message (taken over) in the bus's wire form as a seed of the target.
void PutBusMessage(const std::string& target, const std::string& name, DBusMessage* m)
{
    // A new message has serial 0, which the D-Bus protocol doesn't allow, so it must get one
    // before it is marshalled. If marshalling fails, no seed is written, but the message is still
    // released.
    dbus_message_set_serial(m, 1);
    char* wire = nullptr;
    int length = 0;
    if (dbus_message_marshal(m, &wire, &length))
    {
        Put(target, name, Bytes(wire, wire + length));
        std::free(wire);
    }
    dbus_message_unref(m);
}

// Calls of a panel and signals of the bus and a notification server, in the bus's wire form, for
// the tray icon.
void TrayBusMessages()
{
    auto put = [](const std::string& name, DBusMessage* m) { PutBusMessage("fuzz_tray_bus", name, m); };
    // On a real bus the daemon fills in the sender; here it is set by hand, as these messages
    // don't pass through one.
    auto call = [](const char* path, const char* interface, const char* member) {
        DBusMessage* m = dbus_message_new_method_call("org.kde.StatusNotifierItem-1-1", path, interface, member);
        dbus_message_set_sender(m, ":1.7");
        return m;
    };
    const char* item = "org.kde.StatusNotifierItem";
    const char* menu = "com.canonical.dbusmenu";
    const char* names[] = {"label", "visible"};
    // libdbus takes an array argument as the address of a pointer to its first element. &names
    // would be the address of the array itself, hence the separate pointer, and idsPtr likewise.
    const char** namesPtr = names;
    dbus_int32_t zero = 0, one = 1, minusOne = -1, x = 12;
    const dbus_int32_t ids[] = {0, 1, 9};
    const dbus_int32_t* idsPtr = ids;

    for (const char* property : {"IconPixmap", "ToolTip", "Status", "Menu"})
    {
        DBusMessage* m = call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get");
        dbus_message_append_args(m, DBUS_TYPE_STRING, &item, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
        put(std::string("get_") + property, m);
    }
    {
        DBusMessage* m = call("/MenuBar", "org.freedesktop.DBus.Properties", "GetAll");
        dbus_message_append_args(m, DBUS_TYPE_STRING, &menu, DBUS_TYPE_INVALID);
        put("menu_get_all", m);
    }
    for (const char* member : {"Activate", "ContextMenu", "SecondaryActivate"})
    {
        DBusMessage* m = call("/StatusNotifierItem", item, member);
        dbus_message_append_args(m, DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &x, DBUS_TYPE_INVALID);
        put(member, m);
    }
    {
        DBusMessage* m = call("/MenuBar", menu, "GetLayout");
        // Asks for the layout from item 0 down, where a depth of -1 means no limit, with both
        // property names.
        dbus_message_append_args(m, DBUS_TYPE_INT32, &zero, DBUS_TYPE_INT32, &minusOne, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING,
                                 &namesPtr, 2, DBUS_TYPE_INVALID);
        put("get_layout", m);
    }
    {
        DBusMessage* m = call("/MenuBar", menu, "GetGroupProperties");
        // The count of 1 sends only "label" from the array of two names; the three ids are 0, 1
        // and 9.
        dbus_message_append_args(m, DBUS_TYPE_ARRAY, DBUS_TYPE_INT32, &idsPtr, 3, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING,
                                 &namesPtr, 1, DBUS_TYPE_INVALID);
        put("get_group_properties", m);
    }
    {
        DBusMessage* m = call("/MenuBar", menu, "AboutToShowGroup");
        dbus_message_append_args(m, DBUS_TYPE_ARRAY, DBUS_TYPE_INT32, &idsPtr, 3, DBUS_TYPE_INVALID);
        put("about_to_show_group", m);
    }
    {
        DBusMessage* m = call("/MenuBar", menu, "EventGroup");
        DBusMessageIter it, array, entry, v;
        dbus_message_iter_init_append(m, &it);
        // An array of structs is beyond dbus_message_append_args, so it is built with iterators.
        // Each container must be closed on its parent before the parent is used again: variant,
        // then struct, then array. The entries are (1, "clicked", 0, 3) and (12, "clicked", 0, 3).
        dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "(isvu)", &array);
        for (dbus_int32_t id : {one, x})
        {
            const char* kind = "clicked";
            const dbus_uint32_t time = 3;
            dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &entry);
            dbus_message_iter_append_basic(&entry, DBUS_TYPE_INT32, &id);
            dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &kind);
            dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "i", &v);
            dbus_message_iter_append_basic(&v, DBUS_TYPE_INT32, &zero);
            dbus_message_iter_close_container(&entry, &v);
            dbus_message_iter_append_basic(&entry, DBUS_TYPE_UINT32, &time);
            dbus_message_iter_close_container(&array, &entry);
        }
        dbus_message_iter_close_container(&it, &array);
        put("event_group", m);
    }
    {
        DBusMessage* m = call("/StatusNotifierItem", "org.freedesktop.DBus.Introspectable", "Introspect");
        put("introspect", m);
    }
    {
        // The arguments are, in the order the bus gives them, the name, its previous owner and its
        // new owner.
        DBusMessage* m = dbus_message_new_signal("/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged");
        const char* name = "org.kde.StatusNotifierWatcher";
        const char* before = "";
        const char* after = ":1.9";
        dbus_message_append_args(m, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &before, DBUS_TYPE_STRING, &after,
                                 DBUS_TYPE_INVALID);
        put("watcher_appears", m);
    }
    {
        DBusMessage* m = dbus_message_new_signal("/org/freedesktop/Notifications", "org.freedesktop.Notifications", "NotificationClosed");
        // Reason 2 stands for a notification dismissed by the user.
        const dbus_uint32_t id = 0, reason = 2;
        dbus_message_append_args(m, DBUS_TYPE_UINT32, &id, DBUS_TYPE_UINT32, &reason, DBUS_TYPE_INVALID);
        put("notification_closed", m);
    }
}

// Answers of the desktop portal's file chooser: a chosen file, a cancel, a web address.
void PortalResponses()
{
    const struct
    {
        const char* name;
        dbus_uint32_t response;
        const char* uri;
    } answers[] = {{"chosen", 0, "file:///tmp/a%20picture.png"}, {"cancelled", 1, nullptr}, {"web", 0, "https://example.org/a"}};
    for (const auto& a : answers)
    {
        DBusMessage* m = dbus_message_new_signal("/org/freedesktop/portal/desktop/request/1_7/tarvo1_1",
                                                 "org.freedesktop.portal.Request", "Response");
        DBusMessageIter it, results, entry, value, uris;
        dbus_message_iter_init_append(m, &it);
        dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &a.response);
        // The dictionary is opened and closed for the cancelled answer too, so the signature stays
        // ua{sv} and only the content is missing.
        dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &results);
        if (a.uri)
        {
            const char* key = "uris";
            dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
            dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
            // The list of addresses is nested as dictionary entry, variant, array; the closing
            // calls run in the opposite order.
            dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &value);
            dbus_message_iter_open_container(&value, DBUS_TYPE_ARRAY, "s", &uris);
            dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &a.uri);
            dbus_message_iter_close_container(&value, &uris);
            dbus_message_iter_close_container(&entry, &value);
            dbus_message_iter_close_container(&results, &entry);
        }
        dbus_message_iter_close_container(&it, &results);
        PutBusMessage("fuzz_portal_response", a.name, m);
    }
}

// The login manager's signals of a suspend, a wake-up and a shutdown.
void LoginSignals()
{
    // PrepareForSleep is sent with true ahead of a suspend and with false after the wake-up, so
    // two seeds share one signal. start is a dbus_bool_t because libdbus reads four bytes through
    // the pointer, more than a C++ bool has.
    const struct
    {
        const char* name;
        const char* member;
        dbus_bool_t start;
    } signals[] = {{"sleep", "PrepareForSleep", TRUE}, {"wake", "PrepareForSleep", FALSE},
                   {"shutdown", "PrepareForShutdown", TRUE}};
    for (const auto& s : signals)
    {
        DBusMessage* m = dbus_message_new_signal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", s.member);
        dbus_message_set_sender(m, ":1.2");
        dbus_message_append_args(m, DBUS_TYPE_BOOLEAN, &s.start, DBUS_TYPE_INVALID);
        PutBusMessage("fuzz_session_signal", s.name, m);
    }
}

// The session bus's answers to the idle-time question: the screen saver's time and refusal, the
// compositor's time.
void SessionIdleAnswers()
{
    DBusMessage* call = dbus_message_new_method_call("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                                     "org.freedesktop.ScreenSaver", "GetSessionIdleTime");
    // The answers take their reply serial from the call, so it must have one before they are made.
    // Both carry reply serial 3, while PutBusMessage gives them 1 as their own.
    dbus_message_set_serial(call, 3);
    DBusMessage* answer = dbus_message_new_method_return(call);
    const dbus_uint32_t ms = 654321;
    dbus_message_append_args(answer, DBUS_TYPE_UINT32, &ms, DBUS_TYPE_INVALID);
    PutBusMessage("fuzz_session_idle_answer", "idle", answer);
    PutBusMessage("fuzz_session_idle_answer", "refused",
                  dbus_message_new_error(call, "org.freedesktop.DBus.Error.NotSupported", "not supported"));
    // The call itself isn't written as a seed. It is released only now because the error answer is
    // built from it too; the answers were already released by PutBusMessage.
    dbus_message_unref(call);
    // GNOME's compositor: a uint64 of milliseconds.
    call = dbus_message_new_method_call("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                                        "org.gnome.Mutter.IdleMonitor", "GetIdletime");
    dbus_message_set_serial(call, 4);
    answer = dbus_message_new_method_return(call);
    // The type must match the type code, as libdbus reads eight bytes here and four for the uint32
    // above. The value is two hours in milliseconds.
    const dbus_uint64_t wide = 7200000;
    dbus_message_append_args(answer, DBUS_TYPE_UINT64, &wide, DBUS_TYPE_INVALID);
    PutBusMessage("fuzz_session_idle_answer", "compositor_idle", answer);
    dbus_message_unref(call);
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: fuzz_seeds_writer FOLDER\n";
        return 2;
    }
    // Runs before the writers, which use the program's own classes. g_Root has to be set before
    // them as well, since Put derives its folder from it.
    FuzzInit();
    g_Root = argv[1];
    std::filesystem::create_directories(g_Root);
    Envelopes();
    Depots();
    Indexes();
    // Meshes writes its own seeds first, then its fragment bytes become the mesh inside the
    // packages.
    AssetPackages(Meshes());
    MaterialRecords();
    Skeletons();
    Animations();
    Fonts();
    Jpeg();
    AnimationNodes();
    UiLayouts();
    TrayBusMessages();
    PortalResponses();
    LoginSignals();
    SessionIdleAnswers();
    return 0;
}
