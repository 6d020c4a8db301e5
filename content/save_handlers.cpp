// Which fields of the game's components the saved game holds. Each kind's handler lives beside
// its component in core/; this only registers them.
#include "content/scenes.h"
#include "services/save_package.h"

namespace content {

void register_save_handlers(services::SaveSystem&) {}

} // namespace content
