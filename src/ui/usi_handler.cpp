#include "ui/usi_handler.h"

RTTI_DEFINE_CLASS(USI_Handler, "USI_Handler", RTTI_Node)

USI_Handler::USI_Handler()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

USI_Handler::~USI_Handler()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}
