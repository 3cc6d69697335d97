// The application's class factory: the data factory with every class that data may name.
#pragma once

#include "data/dab_factory.h"

class SGB_Factory : public DAB_Factory
{
    RTTI_DECLARE_CLASS(SGB_Factory)

public:
    // Registers the classes in the fixed order of their groups; nothing else.
    SGB_Factory();
    ~SGB_Factory() override;
};
