/*
 * Passes an invalidation to the base layout only while not held.
 */
#include "HoldingRowLayout.h"

void HoldingRowLayout::invalidate()
{
    if (!m_held) {
        QHBoxLayout::invalidate();
    }
}
