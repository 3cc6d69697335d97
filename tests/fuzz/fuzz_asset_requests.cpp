// Asset requests with names from chat links, web pages and server data: the first byte picks the
// kind (0 to 11, beyond the kinds too), the request flags and the memory stress level; the rest is
// the name as raw UTF-16 units (lone surrogates included). A request answers null or an asset that
// is the direct child of its kind's list under a Base64 key; a collection then deletes only what
// is unreferenced, and the same name finds the same asset while it lives. Each input starts from a
// fresh database and controller, so nothing an earlier input loaded stays.
#include "asset/sga_asset.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "data/dab_database.h"
#include "data/dab_factory.h"
#include "fuzz_common.h"
#include "platform/app_memorys.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace
{
// Each string is both the class name of an asset type and the node type its template is created
// with, so the two uses have to stay in step.
constexpr const char* kFuzzRequestsNames[9] = {"FuzzRequests0", "FuzzRequests1", "FuzzRequests2",
                                                "FuzzRequests3", "FuzzRequests4", "FuzzRequests5",
                                                "FuzzRequests6", "FuzzRequests7", "FuzzRequests8"};

// The kind is a template argument because the factory creates nodes from a type name alone: the
// type itself has to carry the kind.
template <int K> class FuzzRequestsAsset : public SGA_Asset
{
    RTTI_DECLARE_CLASS_INLINE(FuzzRequestsAsset, kFuzzRequestsNames[K], SGA_Asset)

public:
    int32_t Asset_GetKind() const override { return K; }
    LoadData* Asset_CreateLoadData() override { return nullptr; }
};

// Expands to one registration for each number in the sequence, here kinds 0 to 8.
template <int... K> void FuzzRequestsRegister(DAB_Factory& factory, std::integer_sequence<int, K...>)
{
    (factory.Factory_RegisterClass<FuzzRequestsAsset<K>>(), ...);
}

// Memory service whose stress level is set by the test, so a collection can be run under chosen
// pressure. A request for zero bytes allocates one, as malloc(0) may return null.
class FuzzRequestsMemory : public APP_Memory
{
public:
    void Memory_GetReport(MOS_StringT<24, 1>& out) override { out = MOS_StringTemp(u"fuzz"); }
    int32_t Memory_GetStressLevel() override { return m_Level; }
    void* Memory_Alloc(uint64_t size, int32_t, void**) override { return std::malloc(size ? size : 1); }
    void Memory_Free(void* block) override { std::free(block); }
    int32_t m_Level = 0;
};

// The smallest node tree and set of services the controller is run with. The factory is declared
// before the database, which takes its address, and so is also destroyed after it.
struct FuzzRequestsWorld
{
    DAB_Factory factory;
    DAB_DataBase base{MOS_StringTemp(u"fuzz"), &factory};
    FuzzRequestsMemory memory;
    SGA_AssetController* controller = nullptr;

    FuzzRequestsWorld()
    {
        // Factory and database refer to each other, so this half of the link can only be made once
        // both exist.
        factory.m_DataBase.Reference_Assign(&base);
        // The classes are registered before the tree is built, since the nodes below are created
        // by type name.
        FuzzRequestsRegister(factory, std::make_integer_sequence<int, 9>());
        factory.Factory_RegisterClass<SGA_AssetController>();
        DAB_Node* root = base.DataBase_GetRoot();
        DAB_Node* asset = Make(root, MOS_StringTemp(u"dab_node"), MOS_StringTemp(u"asset"));
        DAB_Node* templates = Make(asset, MOS_StringTemp(u"dab_node"), MOS_StringTemp(u"template"));
        controller = static_cast<SGA_AssetController*>(Make(asset, MOS_StringTemp(u"SGA_AssetController"), MOS_StringTemp(u"assetcontroller")));
        DAB_Node* lists = Make(controller, MOS_StringTemp(u"dab_node"), MOS_StringTemp(u"assets"));
        for (int32_t kind = 0; kind < 9; ++kind)
        {
            const MOS_StringT<24, 1> type(kFuzzRequestsNames[kind]);
            // Only the last part of the path is wanted as the node's name: 15 skips
            // "asset.template." and 7, in the next line, skips "assets.", the parents made above.
            Make(templates, type, MOS_StringTemp(SGA_AssetController::GetStaticTemplatePath(kind) + 15));
            Make(lists, MOS_StringTemp(u"dab_node"), MOS_StringTemp(SGA_AssetController::GetStaticKindListPath(kind) + 7));
        }
        SGA_AssetServices& services = SGA_GetAssetServices();
        services.dataBase = &base;
        services.assetController = controller;
        services.memory = &memory;
        // Started last, when the templates, the kind lists and the global services are in place.
        controller->AssetController_Start();
    }
    // The services are global and outlive this object. They are cleared before the members are
    // destroyed, so they do not keep pointers into a world that is gone.
    ~FuzzRequestsWorld()
    {
        SGA_AssetServices& services = SGA_GetAssetServices();
        services.assetController = nullptr;
        services.dataBase = nullptr;
        services.memory = nullptr;
    }
    DAB_Node* Make(DAB_Node* parent, const MOS_StringTemp& type, const MOS_StringTemp& name)
    {
        DAB_Node* node = factory.Node_Create(type, name, 1);
        parent->Node_ChildAttach(node);
        return node;
    }
};

// Checks the length and the alphabet without decoding: "YQ==" passes, "YQ=" fails with its length
// of 3, and an empty key fails too.
bool FuzzRequestsIsKey(const MOS_StringT<24, 1>& key)
{
    if (key.StringMemory_GetLength() == 0 || key.StringMemory_GetLength() % 4 != 0) return false;
    for (int32_t i = 0; i < key.StringMemory_GetLength(); ++i)
    {
        const char16_t c = key[i];
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' ||
              c == u'/' || c == u'='))
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    if (size < 1) return 0;
    FuzzRequestsWorld world;
    const uint8_t pick = data[0];
    // 0xC5 (197) gives kind 197 % 12 = 5 with the keep flag from bit 6, and bit 7 later selects
    // stress level 2. Kinds 9 to 11 have no list.
    const int32_t kind = pick % 12;
    const uint32_t flags = (pick & 0x40) ? SGA_Asset::REQUEST_KEEP : 0u;
    MOS_StringT<24, 1> name;
    // Units are little-endian, so the bytes 41 00 make "A". A last odd byte is dropped, and an
    // input of one byte gives an empty name.
    for (size_t i = 1; i + 1 < size; i += 2) name.StringT_AppendChar(char16_t(data[i] | (data[i + 1] << 8)));

    SGA_Asset* asset = world.controller->AssetController_RequestAsset(kind, name, flags, 1);
    if (asset)
    {
        // The kind is tested first, so the list is not asked for a kind beyond the nine.
        if (kind > 8 || asset->Node_GetParent() != world.controller->AssetController_GetKindList(kind) ||
            !FuzzRequestsIsKey(asset->Node_GetName()))
            std::abort();
        if (world.controller->AssetController_RequestAsset(kind, name, 0, 1) != asset) std::abort();
        // The reference keeps the asset alive through the collection, even at level 2. It also
        // makes the access to the raw pointer afterwards valid, and it ends with this block.
        RTTI_Reference<SGA_Asset> held(asset);
        world.memory.m_Level = (pick & 0x80) ? 2 : 0;
        world.controller->AssetController_GarbageCollect();
        if (asset->Node_GetParent() != world.controller->AssetController_GetKindList(kind)) std::abort();
    }
    (void)world.controller->AssetController_RequestAssetByClassName(name, name, flags, 1);
    // The local reference is gone by now, so this collection under stress may delete the asset,
    // and the pointer must not be used after it.
    world.memory.m_Level = 2;
    world.controller->AssetController_GarbageCollect();
    world.factory.Factory_GarbageCollect();
    world.memory.m_Level = 0;
    return 0;
}
