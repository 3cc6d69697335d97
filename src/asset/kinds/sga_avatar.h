// The avatar asset (kind 2): a visual whose load ends with a main-thread step that gives it a fixed
// body box and requests its default animations.
#pragma once

#include "asset/kinds/sga_visual.h"

class SGA_Avatar : public SGA_Visual
{
    RTTI_DECLARE_CLASS(SGA_Avatar)

public:
    class Data : public SGA_Visual::Data
    {
    public:
        int32_t LoadData_GetStepCount() override { return 3; }
        // Steps 0 and 1 as the visual's; step 2 (main thread): the body box and the default
        // animations. 0 done, 2 failed.
        int32_t LoadData_Load(int32_t step, SGA_AssetFiles& files) override;

        // The body box, whatever the mesh.
        static const GEO_Box& GetStaticBodyBox();
    };

    SGA_Avatar();
    ~SGA_Avatar() override;

    int32_t Asset_GetKind() const override { return KIND_AVATAR; }
    LoadData* Asset_CreateLoadData() override { return new Data; }
};
