#include "scene/sgs_body.h"

RTTI_DEFINE_CLASS(SGS_Body, "SGS_Body", SGS_Member)

SGS_Body::SGS_Body()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_Body::~SGS_Body()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}
