/*
 * Keeps the one virtual card factory of the process, installed by SetVirtualCardFactory and read
 * through GetVirtualCardFactory.
 */
#include "transport.h"

namespace qv {

namespace {
VirtualCardFactory& factory()
{
    // Built on first use, so a set before any read needs no start-up ordering.
    static VirtualCardFactory f;
    return f;
}
} // namespace

void SetVirtualCardFactory(VirtualCardFactory f)
{
    factory() = std::move(f);
}

const VirtualCardFactory& GetVirtualCardFactory()
{
    return factory();
}

} // namespace qv
