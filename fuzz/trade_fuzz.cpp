// The trade tables come from saved games (chunks TRAD and FTRD) and the
// trade commands from turn files and peers. Each reader takes any bytes of
// its chunk and a turn's trade steps then run on what it accepted; trade
// commands of kinds 17, 18, 24 and 44 to 46 go through both modes and the
// trade steps. Nothing may crash, and with commands drawn from the game's
// own colonies the independent ledger must hold after every step.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/bytes.hpp"
#include "fuzz_support.hpp"
#include "objects/building.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "rules/messages.hpp"
#include "rules/players.hpp"
#include "rules/trade_agreements.hpp"
#include "rules/trade_ledger_test_support.hpp"
#include "rules/trade_orders.hpp"

namespace {

using namespace vantor;

// Drives the trade rules from fuzz bytes against a small fixed world and aborts through Check as
// soon as a condition fails. The first byte picks one of four runs: load the order tables, load
// the agreement table, issue plausible commands under a ledger, or issue commands with raw
// payloads. The world is built once and its ids are shared by every run, so ResetWorld has to
// restore the colonies and empty the tables before each one. Input supplies the bytes for all four
// runs, and Draw shapes them into mostly valid fields.
void Check(bool condition) {
    if (!condition) std::abort();
}

// The input, a byte at a time (zeros after its end).
class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    // Reading past the end is allowed and leaves at_ at size_, so a record begun near the end is
    // completed with zeros. Loops over the input must test empty() to stop.
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    // The first byte read is the highest: 00 00 01 02 gives 258.
    int32_t Word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | Byte();
        return static_cast<int32_t>(v);
    }
    // Copies the unread bytes without consuming them, so empty() is unchanged afterwards.
    std::vector<uint8_t> Rest() { return std::vector<uint8_t>(data_ + at_, data_ + size_); }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Makes a thing and fills in its owner, position and container before registering it. The owner
// passed for the new id is capped at 6, while the thing keeps its real owner.
template <class T>
T* Place(uint8_t kind, uint8_t owner, int tile_x, int tile_y, int32_t container) {
    T* thing = NewThing<T>();
    Check(thing != nullptr);
    thing->owner = owner;
    thing->x = tile_x * kTileUnits * 65536;
    thing->y = tile_y * kTileUnits * 65536;
    thing->containerId = container;
    Check(RegisterThing(thing, NewThingId(owner > 6 ? 6 : owner), kind) >= 0);
    return thing;
}

// Two colonies of each of players 0 and 1, and a native village, made once
// (trade neither makes nor removes things): the ids the drawn commands name,
// then some that name no colony of anybody.
std::vector<int32_t> MakeWorld(GameData* game) {
    game->DestroyAllThings();
    std::vector<int32_t> ids;
    const int tiles[4][2] = {{10, 10}, {10, 40}, {40, 10}, {40, 60}};
    for (int i = 0; i < 4; ++i) {
        // Colonies 0 and 1 go to player 0, colonies 2 and 3 to player 1.
        const uint8_t owner = static_cast<uint8_t>(i / 2);
        auto* colony = Place<Colony>(kKindColony, owner, tiles[i][0], tiles[i][1], kNoThing);
        auto* store =
            Place<CommodityStore>(kKindStore, owner, tiles[i][0], tiles[i][1], colony->GetId());
        // The link is needed both ways: the store names the colony as its container, and the
        // colony names the store by id.
        colony->storeId = store->GetId();
        auto* center =
            Place<Building>(kKindBuilding, owner, tiles[i][0], tiles[i][1], colony->GetId());
        center->level = 1;
        ids.push_back(colony->GetId());
    }
    auto* village = Place<NativeVillage>(kKindColony, kOwnerNatives, 12, 12, kNoThing);
    auto* store = Place<CommodityStore>(kKindStore, kOwnerNatives, 12, 12, village->GetId());
    village->storeId = store->GetId();
    village->population = 9;
    for (uint8_t& attitude : village->attitude)
        attitude = 150;
    game->SetTileExplored(0, 12, 12);
    // The list ends up with eight entries: four colonies, the village, the village's store, -1 and
    // 0. ResetWorld relies on the colonies being the first four.
    ids.push_back(village->GetId());
    ids.push_back(store->GetId());
    ids.push_back(-1);
    ids.push_back(0);
    return ids;
}

// Every run starts from the same stores and empty tables.
void ResetWorld(const std::vector<int32_t>& ids) {
    ResetTradeTables();
    AgreementTable::Clear();
    ClearCommandQueue();
    ClearPostedMessages();
    for (size_t i = 0; i < 4; ++i) {
        auto* colony = dynamic_cast<Colony*>(FindThingById(ids[i]));
        colony->turnFlags = 0;
        // Each colony gets its own level, 100, 137, 174 and 211 of every goods, so a mix-up
        // between stores shows in the amounts.
        for (int32_t& amount : colony->GetStore()->amounts)
            amount = static_cast<int32_t>(100 + 37 * i);
    }
}

// Runs one turn's trade without the ledger. The queue is cleared once its commands have run, so a
// second call does not run them again. RunDrawnCommands repeats this order itself, without the
// prune, to check between steps.
void RunTradeSteps(GameData* game) {
    game->RunCommands(2);
    ClearCommandQueue();
    DeliverShipments();
    AgreementTable::RunTurn();
    MatchTradeOrders();
    AgreementTable::Prune();
}

// A field drawn from a small set: mostly sound, sometimes not.
struct Draw {
    Input& in;
    const std::vector<int32_t>& ids;

    int32_t Colony() { return ids[in.Byte() % ids.size()]; }
    // Bytes below 250 give 0 to most, and 250 to 255 give -1 to -6. With most = 5, byte 20 gives 2
    // and byte 253 gives -4.
    int32_t Small(int32_t most) {
        const uint8_t b = in.Byte();
        return b >= 250 ? -1 - (b - 250) : b % (most + 1);
    }
    // Most bytes give player 0 or 1, who own the colonies; 240 and up give 0 to 7.
    int Player() {
        const uint8_t b = in.Byte();
        return b < 240 ? b % 2 : b % 8;
    }
};

// Builds one record of a drawn kind. The fields are read from the input in code order, so moving a
// draw changes what existing inputs mean.
std::vector<uint8_t> DrawCommand(Input& in, const std::vector<int32_t>& ids) {
    Draw d{in, ids};
    const uint8_t which = in.Byte() % 6;
    // A placeholder: each branch replaces it with a builder of its own kind.
    CommandBuilder builder(kCommandKind0, 0);
    if (which == 0) {
        TradeOrder order;
        order.player = static_cast<int8_t>(d.Player());
        order.orderKind = d.Small(8);
        order.goods = d.Small(5);
        order.quantity = d.Small(60);
        order.price = d.Small(20);
        order.colonyId = d.Colony();
        // A distribution order names a colony here, while other kinds take a small number. The
        // order kind must therefore be drawn first.
        order.partnerRef = order.orderKind == kOrderDistribution ? d.Colony() : d.Small(9);
        order.flags = in.Byte();
        const int k = in.Byte() % kTradePlayers;
        order.shares[k] = d.Small(order.orderKind == kOrderDistribution ? 10 : 60);
        for (int32_t& c : order.shareColonies)
            c = -1;
        order.shareColonies[k] = d.Colony();
        // Half of the distribution orders get a price equal to the one share set, a match that
        // independent draws would seldom hit. Other kinds do not consume this byte.
        if (order.orderKind == kOrderDistribution && (in.Byte() & 1) != 0) {
            order.price = order.shares[k];
        }
        builder = CommandBuilder(kCommandTradeOrder, order.player);
        EncodeTradeOrder(order, builder.data());
    } else if (which == 1) {
        builder = CommandBuilder(kCommandTradeOrderUpdate, d.Player());
        builder.S32(4, d.Small(9)).S32(8, d.Small(5)).S32(12, d.Small(20));
        builder.S32(16, d.Small(60)).S32(20, d.Colony());
    } else if (which == 2) {
        builder = CommandBuilder(kCommandGoodsExchange, d.Player());
        builder.S32(4, d.Colony()).S32(8, d.Small(5)).S32(12, d.Small(30));
        builder.S32(16, d.Small(5)).S32(20, d.Small(30));
    } else if (which == 3) {
        TradeAgreement a;
        // Ids run from 1 to 16, the same range the cancel and answer commands draw from, so later
        // commands can hit an agreement added earlier.
        a.id = 1 + (in.Byte() % 16);
        // Negative draws wrap in the byte fields, so -1 becomes 255; the 16-bit amounts keep their
        // sign.
        a.type = static_cast<uint8_t>(d.Small(7));
        a.player = static_cast<uint8_t>(d.Player());
        a.colonyId = d.Colony();
        a.partnerPlayer = static_cast<uint8_t>(d.Player());
        a.partnerColonyId = d.Colony();
        a.amount = static_cast<int16_t>(d.Small(30));
        a.goods = static_cast<uint8_t>(d.Small(5));
        a.forAmount = static_cast<int16_t>(d.Small(30));
        a.forGoods = static_cast<uint8_t>(d.Small(5));
        a.flags = in.Byte();
        a.turns = static_cast<int16_t>(d.Small(3));
        // An odd byte makes the agreement's own player the sender; otherwise the sender is drawn
        // separately and may differ.
        builder =
            CommandBuilder(kCommandAgreementAdd, (in.Byte() & 1) != 0 ? a.player : d.Player());
        EncodeAgreement(a, builder.data() + 4);
    } else if (which == 4) {
        builder = CommandBuilder(kCommandAgreementCancel, d.Player());
        builder.S32(4, 1 + (in.Byte() % 16));
    } else {
        builder = CommandBuilder(kCommandAgreementAnswer, d.Player());
        builder.S32(4, 1 + (in.Byte() % 16)).S32(8, d.Colony()).S32(12, in.Byte() & 1);
    }
    return std::vector<uint8_t>(builder.data(), builder.data() + builder.size());
}

// An empty result from the ledger means the books balance; anything else aborts.
void Holds(ledger::Ledger& book, const char* step) {
    Check(book.Check(step).empty());
}

// Drawn commands over a few turns, the ledger checked after every step.
void RunDrawnCommands(GameData* game, Input& in, const std::vector<int32_t>& ids) {
    ledger::Ledger book;
    book.Start();
    for (int turn = 0; turn < 3 && !in.empty(); ++turn) {
        const int count = in.Byte() % 12;
        for (int i = 0; i < count; ++i) {
            std::vector<uint8_t> record = DrawCommand(in, ids);
            // The snapshot has to precede the append, since the expectation for added agreements
            // is worked out from the state before it.
            const ledger::Before before = ledger::Observe();
            // A nonzero result means the command was not taken, so the ledger is told nothing
            // about it.
            if (AppendCommand(record.data()) != 0) continue;
            // The record just appended is the last one in the buffer, so it starts its own size
            // before the end of the used bytes.
            const uint8_t* queued = GetCommandBuffer() + GetCommandBytesUsed() - record.size();
            if (GetCommandKind(queued) == kCommandTradeOrder) book.ExpectQueuedOrder(queued);
            if (GetCommandKind(queued) == kCommandGoodsExchange) book.ExpectGoodsExchange(queued);
            if (GetCommandKind(queued) == kCommandAgreementAdd) book.ExpectAddedAgreements(before);
            Holds(book, "command");
        }
        game->RunCommands(2);
        ClearCommandQueue();
        // The queue is now empty, so the ledger must drop the orders it expected there before it
        // is checked.
        book.ForgetQueuedOrders();
        Holds(book, "mode 2");
        // Each step gets a fresh snapshot, so its expectation covers that step's changes alone.
        ledger::Before before = ledger::Observe();
        DeliverShipments();
        book.ExpectDelivery(before);
        Holds(book, "delivery");
        before = ledger::Observe();
        AgreementTable::RunTurn();
        book.ExpectAgreements(before);
        Holds(book, "agreements");
        before = ledger::Observe();
        MatchTradeOrders();
        book.ExpectMarket(before);
        Holds(book, "market");
        // Three turns take the processed turn from 3 to 6; the entry point sets it back before the
        // next run.
        game->SetProcessedTurn(game->GetProcessedTurn() + 1);
    }
}

// Records of the trade kinds with arbitrary payloads, through both modes.
void RunRawCommands(GameData* game, Input& in) {
    static const int kKinds[] = {kCommandTradeOrder,      kCommandTradeOrderUpdate,
                                 kCommandGoodsExchange,   kCommandAgreementAdd,
                                 kCommandAgreementCancel, kCommandAgreementAnswer};
    for (int i = 0; i < 32 && !in.empty(); ++i) {
        const int kind = kKinds[in.Byte() % 6];
        CommandBuilder builder(kind, in.Byte() % 8);
        // Fills the payload in whole words after the header, with no regard to what the fields
        // mean.
        for (size_t at = kCommandHeaderSize; at + 4 <= builder.size(); at += 4)
            builder.S32(at, in.Word());
        AppendCommand(builder.data());
    }
    RunTradeSteps(game);
}

// Loads a table from the remaining bytes and then runs two turns of trade, even when the reader
// refused the chunk.
void ReadThenTrade(GameData* game, Input& in, bool agreements) {
    std::vector<uint8_t> chunk = in.Rest();
    if (!agreements && !chunk.empty()) {
        // The order and shipment tables are large: the bytes repeat.
        ByteWriter sizer;
        const size_t wanted = static_cast<size_t>(game->WriteTradeTables(sizer));
        // Reads from the growing chunk itself, so the pattern repeats: two bytes AB with five
        // wanted become ABABA. An empty chunk has nothing to repeat and is left out above.
        for (size_t i = 0; chunk.size() < wanted; ++i)
            chunk.push_back(chunk[i]);
    }
    ByteReader reader(chunk.data(), chunk.size());
    const int consumed = agreements ? AgreementTable::Read(reader) : game->ReadTradeTables(reader);
    Check(consumed >= -1 && consumed <= static_cast<int>(chunk.size()));
    // Accepted agreements must write back to exactly the bytes consumed. This has to come before
    // the trade steps, which may change the table.
    if (agreements && consumed > 0) {
        std::vector<uint8_t> bytes(static_cast<size_t>(consumed));
        ByteWriter out(bytes.data(), bytes.size());
        Check(AgreementTable::Write(out) == consumed && out.ok());
        for (int i = 0; i < consumed; ++i)
            Check(bytes[static_cast<size_t>(i)] == chunk[static_cast<size_t>(i)]);
    }
    for (int turn = 0; turn < 2; ++turn)
        RunTradeSteps(game);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GameData* game = [] {
        GameData* made = MakeFuzzGameData("trade_fuzz");
        SetCurrentPlayer(kNoCurrentPlayer);
        SetPlayerName(0, "Ada");
        SetPlayerName(1, "Bo");
        return made;
    }();
    // Depends on the game made just above, and its ids stay valid because later runs reuse the
    // same things.
    static const std::vector<int32_t> ids = MakeWorld(game);
    if (size < 1) return 0;
    Input in(data, size);
    ResetWorld(ids);
    game->SetProcessedTurn(3);
    switch (in.Byte() % 4) {
        case 0:
            ReadThenTrade(game, in, false);
            break;
        case 1:
            ReadThenTrade(game, in, true);
            break;
        case 2:
            RunDrawnCommands(game, in, ids);
            break;
        default:
            RunRawCommands(game, in);
            break;
    }
    ClearCommandQueue();
    // What the run posted goes, so nothing it allocated outlives it.
    ClearPostedMessages();
    return 0;
}
