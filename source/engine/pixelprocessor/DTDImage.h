#pragma once

#include "engine/types/DataTypeDescriptor.h"

namespace ProcessingEngine
{
/// The type of an image socket: one RGBA float pixel per sample. Compatible
/// with any `DTDImage`, including classes derived from it.
class DTDImage : public DataTypeDescriptor
{
public:
    ~DTDImage() override = default;

    bool isCompatible(const DataTypeDescriptor* other) const override;
    /// "Image".
    std::string getName(int form) const override;
};
} // namespace ProcessingEngine
