// Placeholder until the movie player is built: no movie can be played, so
// every screen that would show one shows its picture instead.
#include "media/movie/movie_player.hpp"

namespace vantor {

int PlayMovie(const char*) {
    return kMovieNotFound;
}

}  // namespace vantor
