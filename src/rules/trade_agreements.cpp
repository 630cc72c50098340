// Placeholder until the trade agreements are built: there are none, so the
// turn steps do nothing and the saved-game section is empty (written and
// read as 0 bytes).
#include "rules/trade_agreements.hpp"

namespace vantor {

void AgreementTable::Clear() {}
void AgreementTable::RunTurn() {}
void AgreementTable::MarkConvertingColonies() {}
void AgreementTable::Prune() {}
int AgreementTable::Write(ByteWriter&) {
    return 0;
}
int AgreementTable::Read(ByteReader&) {
    return 0;
}

}  // namespace vantor
