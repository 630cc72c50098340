// Sound start-up: the optional "Sound" row opens the host's audio device
// through our mixer and starts the 100 Hz sound tick, which from then on is
// the game clock. Without a device the tick still runs and every sound
// operation refuses; without an audio system at all the clock stays on BIOS
// ticks.
#pragma once

#include <cstdint>

namespace vantor {

// The five sound settings of the configuration file: DigiDeviceID (0 = no
// digital sound; any other value, -1 included, opens the default output),
// DigiPort, DigiIrq, DigiDma (kept in the file, unused here) and
// StereoReverse (non-zero mirrors the pan).
struct DigitalSettings {
    int32_t deviceId = 0;
    int32_t port = -1;
    int32_t irq = -1;
    int32_t dma = -1;
    int32_t stereoReverse = 0;
};
const DigitalSettings& GetDigitalSettings();

// The start-up row: 0 when a device plays, 1 otherwise.
int SoundInit();
// Fades the streams out, waits for them for up to three seconds, deletes
// what is left (counted) and stops the driver: the driver's stop result.
int SoundShutdown();

// Takes the five settings from the options the "Options" row read. 0.
int ReadSoundConfig();
// 0 success; 1 the audio system does not start ("No Sound Drivers Found
// ... " printed, the clock left at 18). A device that does not open leaves
// the driver absent (counted).
int StartSoundDriver();
// Stops the tick (the clock returns to BIOS ticks), closes the device and
// the audio system. 0.
int StopSoundDriver();

// 0 while a device plays, -1 otherwise.
int GetSoundDriver();

}  // namespace vantor
