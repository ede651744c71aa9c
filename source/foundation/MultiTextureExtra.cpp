/*
 * Empty default hooks, so a subclass can override just one.
 */
#include "foundation/MultiTextureExtra.h"

namespace ProcessingEngine
{
void MultiTextureExtra::preDraw(unsigned, unsigned, double, double) {}

void MultiTextureExtra::postDraw() {}
} // namespace ProcessingEngine
