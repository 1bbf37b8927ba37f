#pragma once

// The widget library's resources (icons, help pages) live in a static
// library, so they must be registered before first use.
namespace GuiResources {
void init();
}
