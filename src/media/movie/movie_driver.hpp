// What the movie player keeps of the sound driver.
#pragma once

namespace vantor {

// The sound start-up hands over its driver (-1 none). 0.
int SetMovieSoundDriver(int driver);
int GetMovieSoundDriver();

}  // namespace vantor
