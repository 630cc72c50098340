// The map's music and ambient sound: the background track, the terrain and
// settlement loops and the animal calls.
#pragma once

namespace vantor {

// Asks for background track n (the start screen keeps asking for 10).
void PlayMusicTrack(int track);

}  // namespace vantor
