// Placeholder until the newspaper is built: there is nothing to prepare.
#include "rules/newspaper.hpp"

namespace vantor {

void PrepareNewspaper() {}

}  // namespace vantor
