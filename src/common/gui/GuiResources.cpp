/*
 * Registers the library's compiled-in resources on the first call of init; later calls do nothing,
 * since a function-local static is initialized only once.
 */
#include "common/gui/GuiResources.h"

#include <QtGlobal>

static void registerGuiResources()
{
    Q_INIT_RESOURCE(gui);
}

namespace GuiResources {

void init()
{
    static const bool done = (registerGuiResources(), true);
    Q_UNUSED(done);
}

} // namespace GuiResources
