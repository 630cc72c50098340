// Placeholder until trade agreements, the market, diplomacy and messages are
// built: their turn steps do nothing, no two players have met, and their
// saved-game sections are empty (written and read as 0 bytes).
#include "rules/later_rules.hpp"

namespace vantor {

void AgreementTable::Clear() {}
void AgreementTable::RunTurn() {}
void AgreementTable::MarkConvertingColonies() {}
int AgreementTable::Write(ByteWriter&) {
    return 0;
}
int AgreementTable::Read(ByteReader&) {
    return 0;
}

void DeliverShipments() {}
void MatchTradeOrders() {}

void ResetDiplomacy() {}
void UpdateDiplomacy() {}
int GetRelationLevel(int, int) {
    return -1;
}
int GetMotherRelationLevel(int) {
    return 0;
}
int WriteRelations(ByteWriter&) {
    return 0;
}
int ReadRelations(ByteReader&) {
    return 0;
}
int ReadLegacyDiplomacy(ByteReader&) {
    return 0;
}
int WriteMotherRelations(ByteWriter&) {
    return 0;
}
int ReadMotherRelations(ByteReader&) {
    return 0;
}

void ResetMessages() {}
void ClearMessageQueues() {}
int WriteMessages(ByteWriter&) {
    return 0;
}
int ReadMessages(ByteReader&) {
    return 0;
}

}  // namespace vantor
