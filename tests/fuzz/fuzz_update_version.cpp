// Version files of the update check: the bytes are signed here with the test key, so that every
// input passes the signature and reaches the reading behind it (sections, versions, addresses,
// digests, asset paths). A wrong signature must never pass.
#include "data/dab_database.h"
#include "data/dab_factory.h"
#include "data/dab_value.h"
#include "fuzz_common.h"
#include "support/update_test_key.h"
#include "windows/notifications/update/sgs_update.h"

#include <cstdlib>

namespace
{
// Builds a small data tree once, holding the test public key and an update node, then takes each
// input through the signature check and on to the version reader. The tree sits in a static world,
// so one update object serves all inputs. The input is signed as it stands, and both the good and
// the altered signature are tried before the bytes are read.
struct FuzzUpdateWorld
{
    DAB_Factory factory;
    // Members are built in declaration order, so the factory exists before the base takes its
    // address.
    DAB_DataBase base{MOS_StringTemp(u"fuzz"), &factory};
    SGS_Update* update = nullptr;

    FuzzUpdateWorld()
    {
        factory.m_DataBase.Reference_Assign(&base);
        factory.Factory_RegisterClass<SGS_Update>();
        DAB_Node* root = base.DataBase_GetRoot();
        DAB_Node* connection = factory.Node_Create(u"dab_node", u"connection", 1);
        root->Node_ChildAttach(connection);
        auto* key = static_cast<DAB_String*>(factory.Node_Create(u"dab_string", u"updatekey", 1));
        key->Value_SetCount(1);
        const std::u16string hex = FuzzWiden(update_test::kPublicKeyHex);
        key->String_SetValue(MOS_StringTemp(hex.data(), int32_t(hex.size())), 0);
        connection->Node_ChildAttach(key);
        update = static_cast<SGS_Update*>(factory.Node_Create(u"SGS_Update", u"updatelogic", 1));
        root->Node_ChildAttach(update);
        SGS_Update::Update_SetVersionSource([](std::array<uint16_t, 4>& fields)
        {
            fields = {1, 2, 3, 4};
            return true;
        });
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    static FuzzUpdateWorld* world = new FuzzUpdateWorld();
    const std::vector<uint8_t> content(data, data + size);
    const std::string text(content.begin(), content.end());
    const std::string signature = update_test::SignHex(text);
    const std::vector<uint8_t> signed_(signature.begin(), signature.end());
    if (!world->update->Update_IsSigned(content, &signed_)) std::abort();
    std::vector<uint8_t> other = signed_;
    // The replacement differs from the old digit in either case: a leading '0' becomes '1',
    // anything else becomes '0', so "3f..." turns into "0f...".
    other[0] = other[0] == '0' ? '1' : '0';
    if (world->update->Update_IsSigned(content, &other)) std::abort();
    const SGS_Update::UPDATE_RESULT result =
        world->update->Update_ReadVersionBytes(&content, SGS_Update::Text(u"files/version.des"));
    if (result != SGS_Update::UPDATE_NONE && result != SGS_Update::UPDATE_INCREMENTAL &&
        result != SGS_Update::UPDATE_FULL && result != SGS_Update::UPDATE_FAILED)
        std::abort();
    // A result that announces an update must come with an address to download from; the other two
    // results may leave it empty.
    if ((result == SGS_Update::UPDATE_INCREMENTAL || result == SGS_Update::UPDATE_FULL) &&
        world->update->Update_GetDownloadAddress().StringMemory_IsEmpty())
        std::abort();
    return 0;
}
