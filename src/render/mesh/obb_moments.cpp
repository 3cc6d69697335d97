#include "render/mesh/obb_moments.h"

#include <cmath>

namespace
{
float& At(MAT_Vector3& v, int i)
{
    return (&v.x)[i];
}
float At(const MAT_Vector3& v, int i)
{
    return (&v.x)[i];
}
float& At(MAT_Matrix3& m, int r, int c)
{
    return At(m.row[r], c);
}
float At(const MAT_Matrix3& m, int r, int c)
{
    return At(m.row[r], c);
}
} // namespace

float OBB_TriangleArea(const MAT_Vector3& p0, const MAT_Vector3& p1, const MAT_Vector3& p2)
{
    const MAT_Vector3 n = MAT_Cross(p1 - p0, p2 - p0);
    return 0.5f * std::sqrt(n.Vector3_GetLengthSquared());
}

void OBB_Moments::Moments_Reset()
{
    weight = 0.0f;
    centroid = {0.0f, 0.0f, 0.0f};
    for (MAT_Vector3& r : second.row) r = {0.0f, 0.0f, 0.0f};
}

void OBB_Moments::Moments_SetFromTriangle(const MAT_Vector3& p0, const MAT_Vector3& p1, const MAT_Vector3& p2)
{
    const float area = OBB_TriangleArea(p0, p1, p2);
    weight = area;
    centroid = (p0 + p1 + p2) * 0.33333334f;
    const float f = area / 12.0f;
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k)
        {
            const float v = 9.0f * At(centroid, j) * At(centroid, k) + At(p0, j) * At(p0, k) +
                            At(p1, j) * At(p1, k) + At(p2, j) * At(p2, k);
            At(second, j, k) = area == 0.0f ? v : f * v;
        }
}

void OBB_Moments::Moments_Add(const OBB_Moments& t)
{
    weight += t.weight;
    centroid = centroid + t.centroid * t.weight;
    for (int r = 0; r < 3; ++r) second.row[r] = second.row[r] + t.second.row[r];
}

MAT_Matrix3 OBB_Moments::Moments_GetCovariance() const
{
    const float w = 1.0f / weight;
    MAT_Matrix3 cov;
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k)
            At(cov, j, k) = At(second, j, k) - At(centroid, j) * (At(centroid, k) * w);
    return cov;
}

int32_t OBB_ComputeEigenSystem(const MAT_Matrix3& matrix, MAT_Matrix3* axes, MAT_Vector3* eigenvalues,
                               int32_t maxSweeps)
{
    MAT_Matrix3 v = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    float off[3] = {At(matrix, 1, 0), At(matrix, 2, 0), At(matrix, 2, 1)}; // a10, a20, a21
    float b[3] = {At(matrix, 0, 0), At(matrix, 1, 1), At(matrix, 2, 2)};
    float d[3] = {b[0], b[1], b[2]};
    float z[3] = {0.0f, 0.0f, 0.0f};
    static const int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    // The other two off-diagonal elements rotated with each pair (indices into off).
    static const int kOthers[3][2] = {{1, 2}, {0, 2}, {0, 1}};
    for (int32_t s = 0; s < maxSweeps; ++s)
    {
        const float sm = std::fabs(off[0]) + std::fabs(off[1]) + std::fabs(off[2]);
        if (sm == 0.0f)
        {
            *axes = v;
            *eigenvalues = {d[0], d[1], d[2]};
            return s;
        }
        const float threshold = s < 3 ? 0.2f * sm / 9.0f : 0.0f;
        for (int k = 0; k < 3; ++k)
        {
            const int p = kPairs[k][0], q = kPairs[k][1];
            float& apq = off[k];
            const float g = 100.0f * std::fabs(apq);
            if (s >= 4 && std::fabs(d[p]) + g == std::fabs(d[p]) && std::fabs(d[q]) + g == std::fabs(d[q]))
            {
                apq = 0.0f;
                continue;
            }
            if (!(std::fabs(apq) > threshold)) continue;
            float h = d[q] - d[p];
            float t;
            if (std::fabs(h) + g == std::fabs(h))
                t = apq / h;
            else
            {
                const float theta = 0.5f * h / apq;
                t = 1.0f / (std::fabs(theta) + std::sqrt(1.0f + theta * theta));
                if (theta < 0.0f) t = -t;
            }
            const float c = 1.0f / std::sqrt(1.0f + t * t);
            const float sn = t * c;
            const float tau = sn / (1.0f + c);
            h = t * apq;
            z[p] -= h;
            z[q] += h;
            d[p] -= h;
            d[q] += h;
            apq = 0.0f;
            float& x = off[kOthers[k][0]];
            float& y = off[kOthers[k][1]];
            const float x0 = x, y0 = y;
            x = x0 - sn * (y0 + x0 * tau);
            y = y0 + sn * (x0 - y0 * tau);
            for (int j = 0; j < 3; ++j)
            {
                const float vx = At(v, p, j), vy = At(v, q, j);
                At(v, p, j) = vx - sn * (vy + vx * tau);
                At(v, q, j) = vy + sn * (vx - vy * tau);
            }
        }
        for (int i = 0; i < 3; ++i)
        {
            b[i] += z[i];
            d[i] = b[i];
            z[i] = 0.0f;
        }
    }
    return maxSweeps;
}

int32_t OBB_ComputePrincipalAxes(MAT_Matrix3* axes, const MAT_Matrix3& matrix, int32_t maxSweeps)
{
    MAT_Vector3 lambda = {0.0f, 0.0f, 0.0f};
    const int32_t sweeps = OBB_ComputeEigenSystem(matrix, axes, &lambda, maxSweeps);
    int other = 0;
    if (lambda.z > lambda.x)
        other = lambda.z > lambda.y ? 2 : 1;
    else if (lambda.y > lambda.x)
        other = 1;
    if (other != 0)
    {
        const MAT_Vector3 r = axes->row[0];
        axes->row[0] = axes->row[other];
        axes->row[other] = r;
    }
    return sweeps;
}
