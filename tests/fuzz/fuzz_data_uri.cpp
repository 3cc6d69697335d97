// Pictures other users and the web application hand over as "data:image/<type>;base64,<data>"
// texts: the input (UTF-8) is read into a bitmap, then written to a file of the scratch folder.
#include "base/mos_unicode.h"
#include "fuzz_common.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/pig_bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    static const MOS_FileName file = FuzzFileName(FuzzScratch::Get().Path("picture.png"));
    MOS_StringT<24, 1> text;
    MOS_StringT_SetFromUTF8(text, reinterpret_cast<const char*>(data), int32_t(size));
    PIG_Bitmap32 bitmap;
    PIG_ImportDataUri(MOS_StringTemp(text), MOS_FileName(), &bitmap);
    PIG_ImportDataUri(MOS_StringTemp(text), file, nullptr);
    return 0;
}
