/*
 * Presents the write target and the read operands as one indexed list, so that generic passes can
 * inspect and replace operands. Reading and replacing shift the index in the same way, so a
 * position obtained from one can be used with the other.
 */
#include "engine/pixelprocessor/PPOperation.h"

#include "engine/pixelprocessor/PPDataReadAccessor.h"
#include "engine/pixelprocessor/PPDataWriteAccessor.h"
#include "engine/pixelprocessor/PixelProcessorException.h"

#include <typeinfo>

namespace ProcessingEngine
{
PPOperation::PPOperation(PixelProcessor* owner) : PPObject(owner) {}

void PPOperation::setOperand(int index, const std::shared_ptr<PPOperation>& operation)
{
    if (index < 0)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Invalid operation index");
    int readIndex = index;
    if (writeTarget) {
        if (index == 0) {
            // An empty pointer fails this cast too, so a write target can be replaced but not
            // removed.
            auto target = std::dynamic_pointer_cast<PPDataWriteAccessor>(operation);
            if (!target)
                throw PixelProcessorException(
                    PPE_UNKNOWN_ERROR, "Illegal replacement of a write accessor with a different operation type");
            writeTarget = target;
            return;
        }
        // With a write target and two read operands, index 2 becomes read operand 1, while index 3
        // becomes 2 and is refused below.
        readIndex = index - 1;
    }
    if (readIndex >= static_cast<int>(readOperands.size()))
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Invalid operation index");
    auto source = std::dynamic_pointer_cast<PPDataReadAccessor>(operation);
    if (!source)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "Illegal replacement of a read accessor with a different operation type");
    readOperands[readIndex] = source;
}

int PPOperation::getNumOperands() const
{
    return static_cast<int>(readOperands.size()) + (writeTarget ? 1 : 0);
}

std::shared_ptr<PPOperation> PPOperation::getOperand(int index) const
{
    // The qualified call keeps the bound tied to the two fields read below, even if a derived
    // class overrides the count.
    if (index < 0 || index >= PPOperation::getNumOperands())
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Invalid operation index");
    if (writeTarget) {
        if (index == 0)
            return writeTarget;
        return readOperands[index - 1];
    }
    return readOperands[index];
}

bool PPOperation::isSameOperationType(const PPOperation& other) const
{
    return typeid(*this) == typeid(other);
}

} // namespace ProcessingEngine
