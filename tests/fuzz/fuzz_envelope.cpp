// The data envelope of stored files: whatever it unpacks must pack again and unpack to the same bytes.
#include "files/mos_file_crypt.h"
#include "fuzz_common.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    std::vector<uint8_t> bytes(data, data + size);
    const int type = MOS_FileCrypt::FileCrypt_GetType(bytes);
    if (!MOS_FileCrypt::FileCrypt_Decrypt(bytes, 0)) return 0;
    if (type == 0) return 0;
    std::vector<uint8_t> again = bytes;
    if (!MOS_FileCrypt::FileCrypt_Encrypt(again, type)) return 0;
    if (!MOS_FileCrypt::FileCrypt_Decrypt(again, 1) || again != bytes) std::abort();
    return 0;
}
