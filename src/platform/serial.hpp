// A serial device of the host (a tty), opened raw at a given speed with 8
// data bits, no parity and one stop bit.
#pragma once

#include <cstdint>

namespace vantor::platform {

using SerialHandle = int;
constexpr SerialHandle kNoSerial = -1;

// Opens the device (for example "/dev/ttyS0"); kNoSerial when it cannot be
// opened or set up.
SerialHandle OpenSerial(const char* device, uint32_t baud);
void CloseSerial(SerialHandle port);

// Sends one byte, waiting until the device takes it; false on error.
bool SerialWriteByte(SerialHandle port, uint8_t byte);
// A received byte, or -1 when none is waiting.
int SerialReadByte(SerialHandle port);
// Waits for a received byte; -1 on error.
int SerialWaitByte(SerialHandle port);

}  // namespace vantor::platform
