#include "presence/sgd_object_template.h"

RTTI_DEFINE_CLASS(SGD_ObjectTemplate, "SGD_ObjectTemplate", DAB_Node)

SGD_ObjectTemplate::SGD_ObjectTemplate()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGD_ObjectTemplate::~SGD_ObjectTemplate()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}
