/*
 * Holds the diagnostic flag in one atomic bool, off at start, read and set from any thread without
 * a lock.
 */
#include "common/Diagnostics.h"

#include <atomic>

namespace {
std::atomic<bool> g_enabled{false};
}

namespace Diagnostics {

bool enabled()
{
    return g_enabled.load();
}

void setEnabled(bool on)
{
    g_enabled.store(on);
}

bool requestedBy(const QStringList &args)
{
    return args.contains(QStringLiteral("/Spion"), Qt::CaseSensitive);
}

} // namespace Diagnostics
