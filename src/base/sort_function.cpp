#include "base/sort_function.h"

#include <algorithm>
#include <cmath>

namespace SORT
{
float Function::Function_FindExtremum(int minimum, float a, float b)
{
    constexpr float kRatio = 0.618034f;
    constexpr float kTolerance = 1.0f / 1048576.0f;
    float low = std::min(a, b);
    float high = std::max(a, b);
    float x = low + kRatio * (high - low);
    float fx = Function_Evaluate(x);
    // Each step keeps x inside the bracket at the golden ratio from low; the ends may swap. The cap
    // ends brackets whose float spacing is coarser than the tolerance.
    for (int step = 0; step < 200 && std::fabs(low - high) > kTolerance; ++step)
    {
        const float y = low + kRatio * (x - low);
        const float fy = Function_Evaluate(y);
        const bool better = minimum ? fy < fx : fy > fx;
        if (better)
        {
            high = x;
            x = y;
            fx = fy;
        }
        else
        {
            low = high;
            high = y;
        }
    }
    return x;
}
} // namespace SORT
