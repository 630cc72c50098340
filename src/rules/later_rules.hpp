// What the turn rules and the game files call in the rules not built yet
// (trade agreements, the market, diplomacy and the mother country, messages
// and the newspaper). Each
// section writer and reader follows the saved-state rule: the writer writes
// into the writer (count-only without a block) and returns its bytes; the
// reader consumes at most its chunk and returns its bytes, -1 when damaged.
#pragma once

#include <cstdint>

namespace vantor {

class ByteWriter;
class ByteReader;

// Trade agreements (chunk FTRD).
struct AgreementTable {
    static void Clear();
    static void RunTurn();
    static void MarkConvertingColonies();
    static int Write(ByteWriter& out);
    static int Read(ByteReader& in);
};

// Trade: shipments delivered, the market's orders matched.
void DeliverShipments();
void MatchTradeOrders();

// Diplomacy (chunks DIPn, DIPL, MOTH).
void ResetDiplomacy();
void UpdateDiplomacy();
// The level of a's relation toward b; negative when they have not met.
int GetRelationLevel(int a, int b);
// The level of the player's relation toward its mother country.
int GetMotherRelationLevel(int player);
int WriteRelations(ByteWriter& out);
int ReadRelations(ByteReader& in);
int ReadLegacyDiplomacy(ByteReader& in);
int WriteMotherRelations(ByteWriter& out);
int ReadMotherRelations(ByteReader& in);

// Messages and the newspaper (chunk MESS).
void ResetMessages();
void ClearMessageQueues();
int WriteMessages(ByteWriter& out);
int ReadMessages(ByteReader& in);

}  // namespace vantor
