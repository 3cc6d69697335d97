#include "base/sort_function.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
class SortLambdaFunction : public SORT::Function
{
public:
    explicit SortLambdaFunction(std::function<float(float)> f) : m_F(std::move(f)) {}
    float Function_Evaluate(float x) override
    {
        ++calls;
        return m_F(x);
    }
    int calls = 0;

private:
    std::function<float(float)> m_F;
};

struct SortExtremumCase
{
    const char* name;
    std::function<float(float)> f;
    int minimum;
    float a, b;
    float expected;
};
} // namespace

TEST(SortFunction, FindsKnownExtremaWithinTheSearchTolerance)
{
    const float pi = 3.14159265f;
    const SortExtremumCase cases[] = {
        {"parabola maximum", [](float x) { return -(x - 1.25f) * (x - 1.25f); }, 0, -3.0f, 4.0f, 1.25f},
        {"parabola minimum", [](float x) { return (x + 0.5f) * (x + 0.5f); }, 1, -3.0f, 4.0f, -0.5f},
        {"sine over one period", [](float x) { return std::sin(x); }, 0, 0.0f, 2.0f * pi, 0.5f * pi},
        {"sine over [-pi, pi]", [](float x) { return std::sin(x); }, 0, -pi, pi, 0.5f * pi},
        {"reversed bracket", [](float x) { return -(x - 2.0f) * (x - 2.0f); }, 0, 5.0f, -1.0f, 2.0f},
        {"maximum at the bracket's end", [](float x) { return x; }, 0, -1.0f, 3.0f, 3.0f},
    };
    for (const SortExtremumCase& c : cases)
    {
        SortLambdaFunction f(c.f);
        // The bracket ends within 2^-20; a smooth extremum is as flat as float allows there.
        EXPECT_NEAR(f.Function_FindExtremum(c.minimum, c.a, c.b), c.expected, 1e-3f) << c.name;
    }
    SortLambdaFunction parabola([](float x) { return -(x - 1.25f) * (x - 1.25f); });
    EXPECT_NEAR(parabola.Function_Maximize(-3.0f, 4.0f), 1.25f, 1e-3f);
}

TEST(SortFunction, ConstantAndDegenerateBracketsStayInside)
{
    SortLambdaFunction constant([](float) { return 7.0f; });
    const float x = constant.Function_Maximize(-2.0f, 2.0f);
    EXPECT_GE(x, -2.0f);
    EXPECT_LE(x, 2.0f);

    SortLambdaFunction point([](float x) { return x; });
    EXPECT_EQ(point.Function_Maximize(0.5f, 0.5f), 0.5f);
    EXPECT_EQ(point.calls, 1);

    // A bracket far wider than float spacing allows still ends.
    SortLambdaFunction wide([](float x) { return -std::fabs(x); });
    const float w = wide.Function_Maximize(-1e30f, 1e30f);
    EXPECT_TRUE(std::isfinite(w));
    EXPECT_LE(wide.calls, 202);
}
