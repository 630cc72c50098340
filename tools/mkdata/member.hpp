// One member of the data set: a name and its bytes, as the game opens it
// through its data library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantor::mkdata {

struct Member {
    std::string name;
    std::vector<uint8_t> bytes;
};

}  // namespace vantor::mkdata
