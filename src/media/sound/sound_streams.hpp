// The sound streams: what the rest of the game calls of them.
#pragma once

namespace vantor {

// Refills the streams' buffers, advances their fades and deletes the
// streams that have ended (the keep-alive and the saved-game reader call
// it). 0.
int ServiceSoundStreams();
// Fades every stream to volume 0 over 2,000 ms. 0.
int FadeOutAllStreams();

}  // namespace vantor
