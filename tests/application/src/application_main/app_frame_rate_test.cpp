// The application's frames-per-second ring: sixteen samples, filled with zeros at start.
#include "application/src/application_main/app_tarvo.h"

#include <gtest/gtest.h>

TEST(AppFrameRate, TheAverageClimbsOverTheFirstSixteenSamples)
{
    APP_Tarvo app;
    EXPECT_EQ(app.App_GetFrameRate(), 0.0f);
    app.App_AddFrameRateSample(60.0f);
    EXPECT_FLOAT_EQ(app.App_GetFrameRate(), 3.75f);
    for (int i = 1; i < 15; ++i) app.App_AddFrameRateSample(60.0f);
    EXPECT_LT(app.App_GetFrameRate(), 60.0f);
    app.App_AddFrameRateSample(60.0f);
    EXPECT_FLOAT_EQ(app.App_GetFrameRate(), 60.0f);
    // The seventeenth replaces the oldest.
    app.App_AddFrameRateSample(30.0f);
    EXPECT_FLOAT_EQ(app.App_GetFrameRate(), (15.0f * 60.0f + 30.0f) / 16.0f);
}
