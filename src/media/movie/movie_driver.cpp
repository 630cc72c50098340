// Placeholder until the movie player is built: it only remembers the sound
// driver it will play its audio through.
#include "media/movie/movie_driver.hpp"

namespace vantor {
namespace {

int g_movie_driver = -1;

}  // namespace

int SetMovieSoundDriver(int driver) {
    g_movie_driver = driver;
    return 0;
}

int GetMovieSoundDriver() {
    return g_movie_driver;
}

}  // namespace vantor
