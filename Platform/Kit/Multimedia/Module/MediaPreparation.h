#pragma once

namespace platform::kit {

// Starts the media system's library on the calling thread, ahead of the first player.
void prepareMedia();

}  // namespace platform::kit
