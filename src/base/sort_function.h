// One-dimensional function objects and the golden-section search for their extremum.
#pragma once

namespace SORT
{
class Function
{
public:
    virtual ~Function() = default;
    virtual float Function_Evaluate(float x) = 0;

    // The argument of the smallest (minimum set) or largest value on [min(a, b), max(a, b)]; the
    // bracket shrinks by the golden ratio until it is within 2^-20.
    float Function_FindExtremum(int minimum, float a, float b);
    float Function_Maximize(float a, float b) { return Function_FindExtremum(0, a, b); }
};
} // namespace SORT
