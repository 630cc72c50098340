// The record encodings of the saved-state sections. Every record is moved
// field by field, big-endian, in a fixed order; a writer without a block
// only counts, so the same code sizes a record. Each operation returns the
// bytes it moved (a reader that ran past its block returns fewer and leaves
// the reader failed).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.hpp"
#include "base/guard.hpp"

namespace vantor {

struct BattleRecord;
struct Landmark;
class LandmarkTable;
struct PlayerState;
struct Shipment;
struct UnitRoute;

// Class tags of the thing list.
constexpr uint8_t kTagColony = 1;
constexpr uint8_t kTagBuilding = 2;
constexpr uint8_t kTagUnit = 3;
constexpr uint8_t kTagStore = 4;
constexpr uint8_t kTagLeader = 5;
constexpr uint8_t kTagTrainingBuilding = 6;
constexpr uint8_t kTagNativeVillage = 7;

// Limits a saved game never exceeds; a section beyond them is damaged.
constexpr int kMaxSavedThings = 5000;

// Fixed section sizes.
constexpr size_t kPlayerStatesSectionSize = 813;
constexpr size_t kTradeSectionSize = 42300;
constexpr size_t kLandmarkSectionSize = 14004;
constexpr size_t kRouteSectionSize = 21200;
constexpr size_t kTurnTimesSectionSize = 32;
constexpr size_t kTutorialSectionSize = 700;

// Class record sizes (base part included).
constexpr size_t kThingRecordSize = 14;
constexpr size_t kBuildingRecordSize = 18;
constexpr size_t kTrainingBuildingRecordSize = 53;
constexpr size_t kColonyRecordSize = 69;
constexpr size_t kNativeVillageRecordSize = 87;
constexpr size_t kStoreRecordSize = 35;
constexpr size_t kUnitRecordSize = 59;
constexpr size_t kLeaderRecordSize = 65;

// A name field: the text is zero-padded to its width in place, then written
// whole.
inline int WriteNameField(ByteWriter& out, char* name, size_t width) {
    const size_t start = out.size();
    PadStringField(name, width);
    out.Bytes(name, width);
    return static_cast<int>(out.size() - start);
}
// A text field read whole; its last byte is forced to the terminator
// (counted when it was not one).
inline int ReadTextField(ByteReader& in, char* field, size_t width) {
    const size_t start = in.position();
    if (width == 0) return 0;
    in.Bytes(field, width);
    if (field[width - 1] != '\0') {
        CountAnomaly();
        field[width - 1] = '\0';
    }
    return static_cast<int>(in.position() - start);
}

int WriteBattleRecord(ByteWriter& out, const BattleRecord& record);
int ReadBattleRecord(ByteReader& in, BattleRecord* record);
// order is a 93-byte slot of the order table (little-endian in memory).
int WriteTradeOrder(ByteWriter& out, const uint8_t* order);
int ReadTradeOrder(ByteReader& in, uint8_t* order);
int WriteShipment(ByteWriter& out, const Shipment& shipment);
int ReadShipment(ByteReader& in, Shipment* shipment);
int WritePlayerState(ByteWriter& out, const PlayerState& state);
int ReadPlayerState(ByteReader& in, PlayerState* state);
// The two reserved values, then the seven records.
int WritePlayerStateTable(ByteWriter& out);
int ReadPlayerStateTable(ByteReader& in);
int WriteLandmark(ByteWriter& out, const Landmark& landmark);
int ReadLandmark(ByteReader& in, Landmark* landmark);
// The count, then the 100 slots.
int WriteLandmarkTable(ByteWriter& out, const LandmarkTable& table);
int ReadLandmarkTable(ByteReader& in, LandmarkTable* table);
int WriteRoute(ByteWriter& out, const UnitRoute& route);
int ReadRoute(ByteReader& in, UnitRoute* route);

}  // namespace vantor
