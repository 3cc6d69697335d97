// Area moments of triangles and triangle sets, their covariance, and the cyclic Jacobi solver that
// gives the principal axes of a symmetric 3x3 matrix (largest eigenvalue first).
#pragma once

#include "base/mat_matrix3.h"

struct OBB_Moments
{
    float weight;         // area, or the summed areas of a set
    MAT_Vector3 centroid; // a triangle's centroid; for a sum, the sum of area * centroid
    MAT_Matrix3 second;   // second moments (already scaled by the area), row by row

    void Moments_Reset();
    void Moments_SetFromTriangle(const MAT_Vector3& p0, const MAT_Vector3& p1, const MAT_Vector3& p2);
    void Moments_Add(const OBB_Moments& t);
    MAT_Vector3 Moments_GetMean() const { return centroid * (1.0f / weight); }
    const MAT_Vector3& Moments_GetCentroid() const { return centroid; }
    // The covariance scaled by the total area.
    MAT_Matrix3 Moments_GetCovariance() const;
};

// Eigenvectors as the rows of axes; returns the sweeps used (maxSweeps when it did not finish, in
// which case the outputs are left untouched).
int32_t OBB_ComputeEigenSystem(const MAT_Matrix3& matrix, MAT_Matrix3* axes, MAT_Vector3* eigenvalues,
                               int32_t maxSweeps);
// The same with the axis of the largest eigenvalue moved to row 0.
int32_t OBB_ComputePrincipalAxes(MAT_Matrix3* axes, const MAT_Matrix3& matrix, int32_t maxSweeps);

// Half the length of (p1 - p0) x (p2 - p0).
float OBB_TriangleArea(const MAT_Vector3& p0, const MAT_Vector3& p1, const MAT_Vector3& p2);
