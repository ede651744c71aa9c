/*
 * Supplies the constant cone matrix and its inverse as function-local statics, so the inverse can
 * rely on the matrix being built before it.
 */
#include "engine/colour/ConeResponseMatrix.h"

#include <Eigen/LU>

namespace ProcessingEngine
{

const Eigen::Matrix4f& coneResponseMatrix()
{
    // Stored column by column, as the matrix memory is laid out.
    static const Eigen::Matrix4f b = [] {
        const float stored[16] = {0.8951f, 0.2664f,  -0.1614f, 0.0f, -0.7502f, 1.7135f, 0.0367f, 0.0f,
                                  0.0389f, -0.0685f, 1.0296f,  0.0f, 0.0f,     0.0f,    0.0f,    1.0f};
        // The explicit Matrix4f copies the values; a returned Map would still point into the local
        // array.
        return Eigen::Matrix4f(Eigen::Map<const Eigen::Matrix4f>(stored));
    }();
    return b;
}

const Eigen::Matrix4f& inverseConeResponseMatrix()
{
    static const Eigen::Matrix4f inverse = coneResponseMatrix().inverse();
    return inverse;
}

} // namespace ProcessingEngine
