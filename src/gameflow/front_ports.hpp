// The front's implementations of the ports the lower layers call: the
// keep-alive, the frame hooks, the input sink, the option filter and the
// model's notices to the player.
#pragma once

namespace vantor {

// Installs every one of them. The program does it once, before start-up.
void InstallFrontPorts();

}  // namespace vantor
