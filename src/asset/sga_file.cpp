#include "asset/sga_file.h"

RTTI_DEFINE_CLASS(SGA_File, "SGA_File", DAB_Node)

SGA_File::SGA_File()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGA_File::~SGA_File()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}
