// The movie player: full-screen ".klp" movies with their sound.
#pragma once

namespace vantor {

// MovieResult: 1 stopped by the user, 0 played to its end, negative for an
// error.
constexpr int kMovieStopped = 1;
constexpr int kMovieCompleted = 0;
constexpr int kMovieNotFound = -1;

// Plays the movie file to its end or until a key is pressed.
int PlayMovie(const char* name);

}  // namespace vantor
