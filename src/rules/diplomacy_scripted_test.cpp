// Thirty turns of diplomacy on a small game, played twice from the same
// start: once by the game's rules and commands, once by a plain second
// model of the same rules kept in this file, written from the rules'
// description and sharing nothing with the first but the things, the
// command bytes and the game's generator. After every turn the two states
// (relations, proposals, missions, mother countries, nations, messages,
// news, scores, colony stores, things) must be equal.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ai/computer_players.hpp"
#include "ai/diplomacy_ai.hpp"
#include "base/bytes.hpp"
#include "base/random.hpp"
#include "objects/building.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "rules/diplomacy.hpp"
#include "rules/diplomacy_test_support.hpp"
#include "rules/diplomacy_turn.hpp"
#include "rules/espionage.hpp"
#include "rules/messages.hpp"
#include "rules/newspaper.hpp"
#include "rules/players.hpp"
#include "rules/proposals.hpp"

namespace vantor {
namespace {

constexpr int kN = 4;  // players; index 4 is the mother country
// Both plays start from this seed, so they agree only if they draw from the generator equally
// often and in the same order.
constexpr uint32_t kSeed = 20240601;
// Written over the drawn positions after each reset, while the drawn velocities stay. Nations 0
// and 1 start 6 apart, which makes their default level 7, and nations 0 and 5 start 75 apart,
// which makes it 1.
constexpr double kPositions[6] = {20, 26, 60, 75, 5, 95};

// ---------------------------------------------------------------------------
// The state both models are compared by.

struct Msg {
    // Messages and news are held by value, so a snapshot outlives the clearing of the queues at
    // the next turn.
    int32_t kind;
    std::vector<int32_t> ints;
    std::vector<std::string> texts;
    bool operator==(const Msg&) const = default;
};

// The owner and state stand beside the encoded bytes, so a mission that differs only in its
// progress still compares unequal.
struct Spy {
    std::array<uint8_t, 12> block{};
    int owner = 0;
    int state = 0;
    bool operator==(const Spy&) const = default;
};

// One side of a relation, used for players and for the mother country alike. Level -1 means not
// met. The second model starts from these defaults, so they must equal what the game's reset
// leaves behind.
struct Rel {
    int drift = 1, level = -1, prev = -1, treaty = 0, hostile = 0, toll = 0;
    bool has = false;
    // Compared even when there is no proposal, so both snapshots must leave it zero in that case.
    std::array<uint8_t, 16> prop{};
    std::vector<Spy> spies;
    int weight = 0, twp = 0;
    bool operator==(const Rel&) const = default;
};

struct Mom {
    Rel rel;
    // These are starting values too: the model's reset sets only the level, previous level and
    // weight of a mother country and leaves the rest to the defaults here.
    int opinion = 90, rate = 5, flag = 1, status = 0, support = 0;
    std::vector<std::pair<int, int>> demands;
    bool operator==(const Mom&) const = default;
};

// Everything compared after a turn. The entries of a player toward itself are left at their
// defaults and are skipped in the comparison.
struct World {
    Rel rel[kN][kN];
    Mom mom[kN];
    double pos[6] = {}, vel[6] = {};
    std::vector<Msg> queues[kN];
    std::vector<Msg> news;
    int32_t points[kN] = {};
    std::array<uint8_t, 8> keys[kN]{};
    std::array<int32_t, 8> values[kN]{};
    std::vector<std::pair<int32_t, int32_t>> stocks;  // colony id, gold
    int things = 0;
    // The generator's two words. One draw too many in either model shows here in the same turn,
    // even if its result changed nothing else.
    uint32_t w0 = 0, w1 = 0;
};

// Text for a failure message. A spy is printed with its owner and state but without its 12 bytes,
// so two relations that print alike and still differ do so in a spy's block.
std::string Describe(const Rel& r) {
    std::string out = "drift " + std::to_string(r.drift) + " level " + std::to_string(r.level) +
                      " prev " + std::to_string(r.prev) + " treaty " + std::to_string(r.treaty) +
                      " hostile " + std::to_string(r.hostile) + " toll " + std::to_string(r.toll) +
                      " weight " + std::to_string(r.weight) + " twp " + std::to_string(r.twp) +
                      " proposal";
    if (r.has) {
        for (const uint8_t b : r.prop)
            out += " " + std::to_string(b);
    } else {
        out += " none";
    }
    for (const Spy& spy : r.spies)
        out += " spy(" + std::to_string(spy.owner) + "," + std::to_string(spy.state) + ")";
    return out;
}
std::string Describe(const Mom& m) {
    std::string out = Describe(m.rel) + " opinion " + std::to_string(m.opinion) + " rate " +
                      std::to_string(m.rate) + " flag " + std::to_string(m.flag) + " status " +
                      std::to_string(m.status) + " support " + std::to_string(m.support) +
                      " demands";
    // Only the amounts are printed; the goods take part in the comparison but not in the text.
    for (const auto& [goods, amount] : m.demands)
        out += " " + std::to_string(amount);
    return out;
}

// The first world is the rules', the second the plain model's. The checks do not stop at the first
// failure, so one turn reports all its differences; the earliest failing turn is the one to study,
// since later ones follow from it.
void ExpectSame(const World& a, const World& b, int turn) {
    SCOPED_TRACE("turn " + std::to_string(turn));
    for (int i = 0; i < kN; ++i) {
        for (int j = 0; j < kN; ++j) {
            if (i != j) {
                EXPECT_TRUE(a.rel[i][j] == b.rel[i][j])
                    << "relation " << i << " " << j << "\n rules " << Describe(a.rel[i][j])
                    << "\n plain " << Describe(b.rel[i][j]);
            }
        }
        EXPECT_TRUE(a.mom[i] == b.mom[i]) << "mother " << i << "\n rules " << Describe(a.mom[i])
                                          << "\n plain " << Describe(b.mom[i]);
        EXPECT_TRUE(a.queues[i] == b.queues[i]) << "queue " << i;
        EXPECT_EQ(a.points[i], b.points[i]) << "points " << i;
        EXPECT_EQ(a.keys[i], b.keys[i]) << "abilities " << i;
        EXPECT_EQ(a.values[i], b.values[i]) << "ability values " << i;
    }
    for (int k = 0; k < 6; ++k) {
        // Compared exactly, without a tolerance. The plain model must therefore do its
        // floating-point steps in the same order as the game.
        EXPECT_EQ(a.pos[k], b.pos[k]) << "position " << k;
        EXPECT_EQ(a.vel[k], b.vel[k]) << "velocity " << k;
    }
    EXPECT_TRUE(a.news == b.news) << "news";
    EXPECT_EQ(a.stocks, b.stocks);
    EXPECT_EQ(a.things, b.things);
    EXPECT_EQ(a.w0, b.w0);
    EXPECT_EQ(a.w1, b.w1);
}

// What both worlds share: the things and the generator.
void SnapshotShared(World& w) {
    // Colonies are taken in list order with their ids. The ids match between the plays because
    // each play resets the thing tables and makes the same things in the same order.
    ForEachListedThing([&w](Thing* thing) {
        ++w.things;
        if (thing->kind == kKindColony)
            w.stocks.emplace_back(thing->GetId(), thing->GetStock(kGold));
    });
    w.w0 = GetGameRandom()->w0;
    w.w1 = GetGameRandom()->w1;
}

std::vector<Msg> ReadQueue(const MessageQueue* queue) {
    std::vector<Msg> out;
    for (const MessageItem* item = queue->head; item != nullptr; item = item->Next())
        out.push_back({item->kind, item->ints, item->strings});
    return out;
}

Rel ReadRel(const DiplomaticRelation& r) {
    Rel out;
    out.drift = r.driftEnabled;
    out.level = r.level;
    out.prev = r.previousLevel;
    out.treaty = r.treaty;
    out.hostile = r.hostileSinceTurn;
    out.toll = r.tollPercent;
    out.weight = r.driftWeight;
    out.twp = r.turnsWithoutProposal;
    out.has = r.proposal != nullptr;
    // Without a proposal the array stays zero, which the plain model's snapshot imitates.
    if (out.has) std::copy(r.proposal->bytes, r.proposal->bytes + 16, out.prop.begin());
    // The missions keep their list order; the same missions in another order count as a
    // difference.
    for (const SpyMission* m = r.spyMissions; m != nullptr; m = m->Next()) {
        Spy spy;
        m->EncodeBlock(spy.block.data());
        spy.owner = m->owner;
        spy.state = m->state;
        out.spies.push_back(spy);
    }
    return out;
}

// The game's rules as they stand.
World SnapshotRules() {
    World w;
    for (int i = 0; i < kN; ++i) {
        for (int j = 0; j < kN; ++j) {
            if (i != j) w.rel[i][j] = ReadRel(GetRelation(i, j));
        }
        const MotherCountryRelation& m = GetMotherRelation(i);
        w.mom[i].rel = ReadRel(m);
        w.mom[i].opinion = m.opinion;
        w.mom[i].rate = m.demandRate;
        w.mom[i].flag = m.motherFlag;
        w.mom[i].status = m.colonialStatus;
        w.mom[i].support = m.independenceSupport;
        for (const MotherDemand* d = m.demands; d != nullptr; d = d->Next())
            w.mom[i].demands.emplace_back(d->goods, d->amount);
        w.queues[i] = ReadQueue(GetMessageQueue(i));
        w.points[i] = GetPlayerState(i)->diplomacyPoints;
        std::copy(GetPlayerState(i)->abilityKeys, GetPlayerState(i)->abilityKeys + 8,
                  w.keys[i].begin());
        std::copy(GetPlayerState(i)->abilityValues, GetPlayerState(i)->abilityValues + 8,
                  w.values[i].begin());
    }
    for (int k = 0; k < 6; ++k) {
        w.pos[k] = GetNationPositions()[k].position;
        w.vel[k] = GetNationPositions()[k].velocity;
    }
    w.news = ReadQueue(GetNewsQueue());
    SnapshotShared(w);
    return w;
}

// ---------------------------------------------------------------------------
// The second model, plainly.

class PlainModel {
  public:
    // The model's own state. Gold, things and the generator are not in it: they are the real ones
    // of the running game and are added only when a snapshot is made.
    World w;
    std::vector<std::vector<uint8_t>> commands;  // this turn's, in issue order
    // The turn follows the script's list and jumps from 26 to 49, while the processed count rises
    // by one each time, so turn 49 is processed turn 27. The demand cycle uses the first, the
    // hostility stamp the second.
    int turn = 1;
    int processed = 1;

    // Nation and computer flag by player index. Both lists must match the players that StartGame
    // adds.
    std::vector<int> nation{0, 1, 5, 7};
    std::vector<bool> computer{false, true, true, false};

    // Toward index kN this is the mother country's relation, which has no opposite side; between
    // players each direction has a record of its own.
    Rel& R(int a, int b) { return b == kN ? w.mom[a].rel : w.rel[a][b]; }
    // Status 2, the Commonwealth, does not count as Independent.
    bool Indep(int p) { return w.mom[p].status == 1; }

    // A recipient that is not a player, such as the mother country, is dropped here, so callers
    // need not check.
    void Post(int p, int32_t kind, std::vector<int32_t> ints, std::vector<std::string> texts = {}) {
        if (p >= 0 && p < kN) w.queues[p].push_back({kind, std::move(ints), std::move(texts)});
    }

    static int Roll100() { return static_cast<int>(RandomRange(GetGameRandom(), 100)) + 1; }

    // Level -1..8 and the treaty flag; the hostility stamp.
    void SetLevel(Rel& r, int level, int treaty) {
        level = std::clamp(level, -1, 8);
        // The treaty flag is set before the test for an unchanged level, because Drift calls this
        // with the same level just to clear the flag.
        r.treaty = treaty;
        if (level == r.level) return;
        // Only a fall from above 2 stamps the turn. From 5 to 2 in processed turn 12 stamps 12, a
        // further fall to 1 keeps it, and a rise to 3 clears it. A first meeting at level 1 comes
        // from -1 and stamps nothing.
        if (level >= 0 && level <= 2 && r.level > 2) r.hostile = processed & 0xFF;
        if (level > 2 || level == -1) r.hostile = 0;
        r.level = level;
    }

    // The level is the index of the first threshold the distance reaches. A distance of 6 misses 8
    // but reaches 3, so it gives 7; the last threshold, -10, catches what lies under 3. Nations
    // above 5 have no position and get 4.
    int DefaultLevel(int na, int nb) {
        if (na == nb) return 8;
        if (na > 5 || nb > 5) return 4;
        const double d = std::fabs(w.pos[na] - w.pos[nb]);
        const double thresholds[9] = {80, 63, 48, 35, 24, 15, 8, 3, -10};
        for (int c = 0; c < 9; ++c) {
            if (d >= thresholds[c]) return c;
        }
        return 8;
    }

    // The byte is read as signed, so 255 becomes -1 and is then raised to 0.
    static int ProposalLevel(const std::array<uint8_t, 16>& p) {
        return std::clamp(static_cast<int>(static_cast<int8_t>(p[2])), 0, 8);
    }

    // Added as unsigned numbers so that an overflow wraps instead of being undefined.
    void AddPoints(int p, int32_t v) {
        w.points[p] =
            static_cast<int32_t>(static_cast<uint32_t>(w.points[p]) + static_cast<uint32_t>(v));
    }

    // The first colony and its gold.
    static Thing* FirstColony(int p) {
        Thing* found = nullptr;
        ForEachListedThing([&](Thing* t) {
            // The walk cannot be stopped early, so the test for an empty result keeps the first
            // colony in list order.
            if (found == nullptr && t->kind == kKindColony && t->owner == p) found = t;
        });
        return found;
    }
    // Mode 1 only looks and mode 2 takes. The result tells whether the amount was covered, but
    // mode 2 takes what there is even when it falls short: 400 asked of a stock of 300 takes 300
    // and returns false. The stock handed back is the first colony's after the taking.
    bool Take(int mode, int p, int64_t amount, int64_t* stock_out = nullptr) {
        Thing* first = FirstColony(p);
        if (first == nullptr) return false;
        auto take_from = [&](Thing* c) {
            const int64_t stock = c->GetStock(kGold);
            // A stock below zero yields nothing, and a negative amount is passed through whole, so
            // in mode 2 it adds to the stock.
            const int64_t t = amount < 0 ? amount : std::min(std::max<int64_t>(stock, 0), amount);
            if (mode == 2)
                static_cast<Colony*>(c)->GetStore()->amounts[kGold] -= static_cast<int32_t>(t);
            amount -= t;
        };
        take_from(first);
        // Only a computer player draws the rest from its other colonies; a human pays from the
        // first alone.
        if (mode == 2 && amount > 0 && computer[p]) {
            ForEachListedThing([&](Thing* t) {
                if (amount > 0 && t != first && t->kind == kKindColony && t->owner == p)
                    take_from(t);
            });
        }
        if (stock_out) *stock_out = first->GetStock(kGold);
        return amount <= 0;
    }

    // Each nation takes three draws in the order position, velocity, sign. The positions are
    // replaced by the script afterwards, but their draws must still happen to keep the generator
    // in step.
    void Reset() {
        for (int k = 0; k < 6; ++k) {
            const double r1 = RandomRange(GetGameRandom(), 32767);
            w.pos[k] = 0 + r1 * (100 - 0) / 32767.0;
            const double r2 = RandomRange(GetGameRandom(), 32767);
            w.vel[k] = 0.5 + r2 * (2.0 - 0.5) / 32767.0;
            if (NextRandom(GetGameRandom()) & 1) w.vel[k] = -w.vel[k];
        }
        for (int p = 0; p < kN; ++p)
            w.mom[p].rel.level = w.mom[p].rel.prev = 8, w.mom[p].rel.weight = 90;
        for (int p = 0; p < kN; ++p) {
            // Player 2 holds nation 5 and starts Independent. Nobody has met yet and it is a
            // computer, so Declare changes only its mother country's record here.
            if (nation[p] == 5) Declare(p);
        }
    }

    void Declare(int p) {
        Mom& m = w.mom[p];
        m.status = 1;
        m.rel.prev = m.rel.level;
        // Set directly and not through SetLevel, which would also write the treaty flag and might
        // stamp the hostility.
        m.rel.level = 4;
        m.rel.hostile = 0;
        m.opinion = 50;
        m.demands.clear();
        for (int o = 0; o < kN; ++o) {
            if (o == p) continue;
            // Both directions of a known relation go to 4 without a treaty; players not yet met
            // stay at -1.
            if (w.rel[p][o].level != -1) {
                SetLevel(w.rel[p][o], 4, 0);
                SetLevel(w.rel[o][p], 4, 0);
            }
            if (!computer[p]) w.rel[p][o].drift = 0;
        }
    }

    // The threshold depends on the status: above 100 in general, above 60 for status 2. Two gifts
    // of 55 make 110 and free a Dependent player, while a single 70 is enough only in the
    // Commonwealth.
    void Support(int p, int amount) {
        Mom& m = w.mom[p];
        m.support = std::clamp(m.support + amount, 0, 65535);
        if (m.support > 100 || (m.status == 2 && m.support > 60)) {
            Declare(p);
            Post(p, 3019, {});
            w.news.push_back({100302, {p}, {}});
        }
    }

    // An attack is written as a proposal the attacker has already had accepted, and it replaces a
    // pending one of the same direction. Level 0 cannot fall further and -1 is not met, so both
    // are left alone.
    void Attack(int a, int b) {
        Rel& r = w.rel[a][b];
        if (r.level <= 0) return;
        if (!r.has) {
            r.has = true;
            r.prop.fill(0);
            r.prop[0] = static_cast<uint8_t>(a);
            r.prop[1] = static_cast<uint8_t>(b);
            r.prop[2] = 255;
            r.prop[15] = 1;
        }
        r.prop[0] = static_cast<uint8_t>(a);
        r.prop[1] = static_cast<uint8_t>(b);
        // One step down from 1 or 2, and from anything higher straight to 2.
        r.prop[2] = static_cast<uint8_t>(r.level == 1 ? 0 : r.level == 2 ? 1 : 2);
        // Byte 14 is not touched, so a proposal already there keeps its last recorded answer.
        for (int i = 3; i < 13; ++i)
            r.prop[i] = 0;
        // Answer 1 with phase 1 needs no reply: Advance makes it phase 0 and, if Resolve picks
        // this side as the holder, it takes effect in the same update.
        r.prop[13] = 1;
        r.prop[15] = 1;
    }

    // --- commands ---

    bool InGame(int p) { return p >= 0 && p < kN; }

    // Each command runs twice, in mode 1 when issued and in mode 2 at the end of the turn.
    // Proposals and the two flags give the same result both times; a toll acts only in mode 1.
    // Payments and missions split their work: gold goes in mode 1, the demand or the mission
    // follows in mode 2, so nothing is paid twice.
    void Run(int mode, const std::vector<uint8_t>& c) {
        const int kind = c[0];
        // Read as signed, so an issuer byte of 255 is -1 and is rejected by the test below.
        const int issuer = static_cast<int8_t>(c[1]);
        if (!InGame(issuer)) return;
        if (kind == 19) {
            const int from = c[5], to = c[6];
            if (!InGame(from) || !(InGame(to) || to == kN) || from == to) return;
            // Either side may issue it: the proposer to make or change a proposal, the partner to
            // answer it in the proposer's record.
            if (issuer != from && issuer != to) return;
            Rel& r = R(from, to);
            // A value other than 0 withdraws the proposal and ignores the 16 bytes after it.
            if (c[4] != 0) {
                r.has = false;
                return;
            }
            r.has = true;
            std::copy(c.begin() + 5, c.begin() + 21, r.prop.begin());
        } else if (kind == 20) {
            if (!InGame(c[4]) || c[4] == issuer) return;
            w.rel[issuer][c[4]].drift = c[5];
        } else if (kind == 26) {
            w.mom[issuer].flag = c[8];
        } else if (kind == 28) {
            if (mode == 1 && InGame(c[4]) && c[4] != issuer)
                w.rel[issuer][c[4]].toll = LoadU16(&c[5]);
        } else if (kind == 25) {
            const int index = LoadU16(&c[4]);
            auto& demands = w.mom[issuer].demands;
            if (index >= static_cast<int>(demands.size())) return;
            // Capped at what is still owed. In mode 2 a second payment for the same demand sees
            // the amount the first one left, so the debt never falls below zero.
            const int paid = std::min<int>(LoadU16(&c[6]), demands[index].second);
            if (mode == 1) Take(2, issuer, paid);
            if (mode == 2) demands[index].second -= paid;
        } else if (kind == 22) {
            const int target = c[4];
            if (!InGame(target) || target == issuer) return;
            const uint32_t wide = LoadU32(&c[9]);
            // A wide cost of 0 means that the single byte after it holds the cost.
            const int64_t cost = wide != 0 ? wide : c[13];
            // The result is not used: the mission is added in mode 2 even when the gold did not
            // cover its cost.
            if (mode == 1) Take(2, issuer, cost);
            if (mode == 2) {
                Spy spy;
                std::copy(c.begin() + 4, c.begin() + 16, spy.block.begin());
                // The owner comes from the command's issuer, not from the block.
                spy.owner = issuer;
                w.rel[issuer][target].spies.push_back(spy);
            }
        }
    }

    void Issue(const std::vector<uint8_t>& c) {
        commands.push_back(c);
        Run(1, c);
    }

    void EndCommands() {
        // Sorted by player for the second run. The sort must be stable, since a player's later
        // order for the same pair has to overwrite its earlier one.
        std::stable_sort(commands.begin(), commands.end(),
                         [](const auto& a, const auto& b) { return a[1] < b[1]; });
        for (const auto& c : commands)
            Run(2, c);
        commands.clear();
    }

    // --- the start of a player's turn (8.112) ---

    void Plan(int p) {
        Mom& m = w.mom[p];
        // Demands are paid automatically only while the mother country's level is above 2, by a
        // computer in any case and by a human when the flag is set.
        if (m.rel.level > 2 && (computer[p] || m.flag != 0)) {
            for (size_t i = 0; i < m.demands.size(); ++i) {
                bool queued = false;
                for (const auto& c : commands)
                    if (c[0] == 25 && c[1] == p && LoadU16(&c[4]) == i) queued = true;
                // A demand with a payment already queued this turn is passed over, as is one
                // already at 0, which is removed only at the end of the turn.
                if (queued || m.demands[i].second == 0) continue;
                int64_t available = 0;
                // Mode 1 leaves the gold alone; only the first colony's stock is wanted here.
                Take(1, p, m.demands[i].second, &available);
                // An empty first colony cannot pay the later demands either, so the loop ends.
                if (available <= 0) break;
                std::vector<uint8_t> c(8, 0);
                c[0] = 25;
                c[1] = static_cast<uint8_t>(p);
                c[2] = static_cast<uint8_t>(turn);
                c[3] = static_cast<uint8_t>(turn >> 8);
                StoreU16(&c[4], static_cast<uint16_t>(i));
                StoreU16(&c[6],
                         static_cast<uint16_t>(std::min<int64_t>(m.demands[i].second, available)));
                // Issuing takes the gold at once, so the next demand sees what is left. With 25 in
                // stock and 40 owed the payment is 25, and 15 remain owed after the second run.
                Issue(c);
            }
        }
        for (int j = 0; j < kN; ++j) {
            if (j == p || w.rel[p][j].level == -1) continue;
            Rel& r = w.rel[p][j];
            int weight = r.weight;
            // The level before the last update's change. Compared with the proposal's level, it
            // tells a rise from a fall even when an accepted proposal has already moved the
            // relation.
            const int prev = r.prev;
            const Rel& theirs = w.rel[j][p];
            if (theirs.has && theirs.prop[15] == 0) {
                const int level = ProposalLevel(theirs.prop);
                if (prev != -1 && prev < level) {
                    // A rise adds 10 to the weight, up to 100. Otherwise each level lost costs 10:
                    // from 6 to 3 a weight of 90 becomes 60. Without a previous level the weight
                    // is ten times the proposed one.
                    Post(p, 3003, {j, level});
                    weight = std::min(100, weight + 10);
                } else {
                    Post(p, 3001, {j, level});
                    weight = prev == -1 ? level * 10 : std::max(0, weight - (prev - level) * 10);
                }
            }
            // The partner answered 4, asking again. The proposal is sent back with answer 2 at
            // byte 18, the answer's place behind the 5 leading bytes; left like that, the next
            // update drops it as closed.
            if (r.has && r.prop[15] == 2 && r.prop[13] == 4) {
                std::vector<uint8_t> c(21, 0);
                c[0] = 19;
                c[1] = static_cast<uint8_t>(p);
                c[2] = static_cast<uint8_t>(turn);
                c[3] = static_cast<uint8_t>(turn >> 8);
                std::copy(r.prop.begin(), r.prop.end(), c.begin() + 5);
                c[18] = 2;
                Issue(c);
            }
            r.weight = weight;
        }
    }

    // --- the end of the turn (3.114, 3.115, 5.115) ---

    void Score(int a, int b) {
        // Scored for each direction separately. An Independent player scores on its relations with
        // players, any other only on the one with its mother country.
        const Rel& r = R(a, b);
        if (r.level == -1) return;
        static const int kScore[9] = {-15, -10, -5, -3, 0, 3, 5, 8, 10};
        if (Indep(a) && b < kN) AddPoints(a, kScore[r.level]);
        if (!Indep(a) && b == kN) AddPoints(a, kScore[r.level]);
    }

    // Only Independent players gain or lose here. A fall costs more the deeper it goes: 5 to 3 is
    // two levels and costs 50, while the rise from 3 to 5 brings 20.
    void LevelChange(int p, int old, int level) {
        if (!Indep(p)) return;
        static const int kFall[8] = {-20, -50, -90, -140, -200, -270, -350, -440};
        if (level < old) AddPoints(p, kFall[std::min(old - level, 8) - 1]);
        if (level > old) AddPoints(p, 10 * (level - old));
    }

    // Moves both directions one level toward the default and tells whether the level changed. With
    // a default of 7, level 2 becomes 3.
    bool Drift(int a, int b) {
        const bool same = nation[a] == nation[b];
        const int target = same ? 8 : DefaultLevel(nation[a], nation[b]);
        Rel& ab = w.rel[a][b];
        Rel& ba = w.rel[b][a];
        // Already at the default: a treaty has nothing left to hold and its flag is cleared, but
        // this does not count as a change.
        if (ab.level == target) {
            if (ab.treaty) SetLevel(ab, target, 0);
            if (ba.treaty) SetLevel(ba, target, 0);
            return false;
        }
        // A pair that has not met takes the default level at once; the single steps apply only
        // afterwards.
        const int next = ab.level == -1 ? target : ab.level < target ? ab.level + 1 : ab.level - 1;
        ab.weight = ba.weight = same ? 90 : 50;
        SetLevel(ab, next, ab.treaty);
        SetLevel(ba, next, ba.treaty);
        return true;
    }

    // Two players meet when one has explored the tile of a building of the other. The first such
    // building in list order decides both the discoverer and the colony named in the message, so
    // the list order matters.
    void Contact(int a, int b) {
        int discoverer = -1;
        int32_t colony = -1;
        ForEachListedThing([&](Thing* t) {
            if (discoverer >= 0 || t->kind != kKindBuilding) return;
            if (t->owner != a && t->owner != b) return;
            const int other = t->owner == a ? b : a;
            if (GetGameData()->IsTileExplored(other, t->MapX() / 128, t->MapY() / 128) > 0) {
                discoverer = other;
                colony = t->containerId;
            }
        });
        if (discoverer < 0) return;
        // With an Independent player involved the meeting starts at 4; otherwise Drift turns -1
        // into the nations' default level.
        if (Indep(a) || Indep(b)) {
            SetLevel(w.rel[a][b], 4, 0);
            SetLevel(w.rel[b][a], 4, 0);
        } else {
            Drift(a, b);
        }
        const int level = w.rel[a][b].level;
        Thing* c = FindThingById(colony);
        // The colony may not be found or may have no name; the message then carries an empty text.
        const std::string name = c != nullptr && c->GetName() != nullptr ? c->GetName() : "";
        Post(a, 3014, {b, level, discoverer}, {name});
        Post(b, 3014, {a, level, discoverer}, {name});
    }

    // Removes a proposal that was settled in an earlier update. It is kept until now so that the
    // partner's Plan in between can still report it and adjust the weight.
    bool Live(Rel& r) {
        if (!r.has) return false;
        const int phase = r.prop[15], answer = r.prop[13];
        if ((phase == 0 && answer == 1) || (phase == 2 && answer != 4)) {
            r.has = false;
            r.twp = 0;
            return false;
        }
        return true;
    }

    // Records the answer in byte 14, then moves the phase: new (1) becomes waiting (0), a waiting
    // one answered with neither 0 nor 1 becomes closing (2), and a closing one with answer 4 goes
    // back to waiting. A waiting one with answer 0 stays as it is.
    static void Advance(std::array<uint8_t, 16>& p) {
        p[14] = p[13];
        if (p[15] == 1) {
            p[15] = 0;
        } else if (p[15] == 2 && p[13] == 4) {
            p[15] = 0;
        } else if (p[15] == 0 && p[13] != 0 && p[13] != 1) {
            p[15] = 2;
        }
    }

    // Settles the pair's proposals and returns true only when one set the level between two
    // players, which keeps the pair from drifting in the same turn.
    bool Resolve(int i, int j) {
        Rel& q = R(i, j);
        Rel* r = j < kN ? &w.rel[j][i] : nullptr;
        bool has_p = Live(q);
        bool has_s = r != nullptr && Live(*r);
        Rel* holder = &q;
        Rel* other = r;
        // If only the opposite side has a proposal the roles are swapped, so the code below always
        // finds the deciding one in holder.
        if (!has_p && has_s) {
            holder = r;
            other = &q;
            has_p = true;
            has_s = false;
        }
        if (!has_p) return false;
        Advance(holder->prop);
        if (has_s) Advance(other->prop);
        // Kept apart from the record because the holder may be dropped just below and still take
        // effect. At script turn 5 the forced level 6 meets the partner's waiting 3: the 6 loses
        // its record but sets the level.
        const int phase = holder->prop[15], answer = holder->prop[13];
        const int level = ProposalLevel(holder->prop);
        // Of two proposals with different levels the lower one stays. At script turn 3 the offers
        // are 6 and 3, and the 6 is dropped; with equal levels both stay.
        if (has_s && ProposalLevel(other->prop) != level) {
            Rel& gone = ProposalLevel(other->prop) < level ? *holder : *other;
            gone.has = false;
            gone.twp = 0;
        }
        const bool accepted = phase == 0 && answer == 1;
        // A proposal needs no consent when its waiting phase was answered with 3: Advance has just
        // closed it, and it is carried through here.
        const bool forced = phase == 2 && answer == 3;
        if (!accepted && !forced) return false;
        const int old = holder->level;
        SetLevel(*holder, level, 1);
        if (j < kN) {
            LevelChange(i, old, level);
            LevelChange(j, old, level);
            // The holder's side always gets the treaty flag, the other side only when the proposal
            // was forced.
            SetLevel(*other, level, forced ? 1 : 0);
            return true;
        }
        Mom& m = w.mom[i];
        // Only a Dependent player can enter the Commonwealth, by an accepted or forced level 6.
        if (m.status == 0 && level == 6) {
            m.status = 2;
            m.rel.hostile = 0;
            m.opinion = 70;
            m.flag = 1;
            // Whole division: 40 becomes 8, and a demand under 5 becomes 0 and is removed later in
            // this update.
            for (auto& d : m.demands)
                d.second /= 5;
            // The first free slot takes the new ability, unless a slot with key 11 comes before
            // it, which ends the search without a change.
            for (int s = 0; s < 8; ++s) {
                if (w.keys[i][s] == 0) {
                    w.keys[i][s] = 13;
                    w.values[i][s] = 500;
                    break;
                }
                if (w.keys[i][s] == 11) break;
            }
            Post(i, 3020, {});
            w.news.push_back({100303, {i}, {}});
        }
        // A rise from below 3 to above 3 switches the flag back on for a player who is not
        // Independent.
        if (m.status != 1 && old < 3 && m.flag == 0 && level > 3) m.flag = 1;
        // The opinion follows the new level: 6 gives 75, and from 8 on the cap of 90 holds. This
        // also applies after the change of status above.
        m.opinion = std::min(90, m.rel.level * 10 + 15);
        return false;
    }

    Thing* SabotageTarget(int32_t colony, int code) {
        Thing* found = nullptr;
        ForEachListedThing([&](Thing* t) {
            if (found != nullptr || t->containerId != colony) return;
            // Codes 5 to 15 mean buildings: 5 is any with a type other than 0, the rest are the
            // type plus 5, so 15 is type 10. Code 16 is any unit and 17 upward the unit type plus
            // 17. The first match in the colony counts.
            if (code >= 5 && code <= 15) {
                if (t->kind == kKindBuilding && t->GetType() != 0 &&
                    (code == 5 || t->GetType() == code - 5))
                    found = t;
            } else if (t->kind == kKindUnit && (code == 16 || t->GetType() == code - 17)) {
                found = t;
            }
        });
        return found;
    }

    // 1 while under way, 0 once ended.
    int Spies(Spy& s) {
        // An ended mission is kept for one more update and then removed before the draw, so it
        // uses no random number on its way out.
        if (s.state == 5 || s.state == 7 || s.state == 8) return 0;
        const int d = Roll100();
        const int target = s.block[0];
        const int32_t colony = LoadS32(&s.block[1]);
        const int kind = s.block[10], code = s.block[11];
        int next = s.state;
        if (s.state == 0) {
            // Above 10 the mission goes on; 6 to 10 ends in state 7 and 5 or less in state 8.
            next = d > 10 ? 1 : d > 5 ? 7 : 8;
        } else if (s.state == 1) {
            // A report succeeds above 40, sabotage only above 75. A roll of 45 brings a report
            // through, while the same roll ends a sabotage in state 7.
            if (d > 75 || (kind == 0 && d > 40)) {
                next = 3;
                if (kind == 0) {
                    Post(s.owner, 3012, {target, colony, code});
                } else if (Thing* t = SabotageTarget(colony, code)) {
                    t->Destroy();
                    Post(s.owner, 3011, {target, colony, code});
                }
            } else {
                next = d > 50 ? 4 : d > 25 ? 7 : 8;
            }
        } else {
            next = d > 25 ? 5 : d > 15 ? 7 : 8;
        }
        s.state = next;
        if (next == 7) {
            // A second draw, made only in state 7, decides whether the target learns who sent the
            // spy.
            if ((NextRandom(GetGameRandom()) & 1) == 0) {
                Post(target, 3006, {});
            } else {
                Post(target, 3008, {s.owner, kind, colony});
            }
            Post(s.owner, 3007, {colony, kind, code});
        } else if (next == 8) {
            Post(target, 3009, {});
            Post(s.owner, 3010, {colony, kind, code});
        }
        return 1;
    }

    // Scores and spies are handled for each direction, everything else once for a pair, when the
    // first index is the lower. For the second direction the score therefore already sees the
    // level changed earlier in this update. Spies draw random numbers inside this loop, so its
    // order is part of the result.
    void Update() {
        for (int i = 0; i < kN; ++i) {
            for (int j = 0; j <= kN; ++j) {
                if (j == i) continue;
                Score(i, j);
                if (j > i) {
                    Rel& q = R(i, j);
                    if (q.level == -1 && j < kN) Contact(i, j);
                    // Still not met: the rest, including this direction's missions, is passed over
                    // for the turn.
                    if (q.level == -1) continue;
                    // Taken before Resolve and Drift, so that it keeps the old level for the next
                    // Plan to compare with.
                    q.prev = q.level;
                    q.twp = q.has ? 0 : q.twp + 1;
                    if (j < kN) {
                        Rel& r = w.rel[j][i];
                        r.prev = r.level;
                        r.twp = r.has ? 0 : r.twp + 1;
                    }
                    const bool effect = Resolve(i, j);
                    // Drift needs both flags set, both players not Independent and no proposal
                    // carried out in this turn; one side can thus stop it alone.
                    if (j < kN && !Indep(i) && !Indep(j) && w.rel[i][j].drift &&
                        w.rel[j][i].drift && !effect) {
                        const int before = w.rel[i][j].level;
                        if (Drift(i, j)) {
                            const int level = w.rel[i][j].level;
                            const int rose = level > before ? 1 : 0;
                            Post(i, 3016, {j, level, rose});
                            Post(j, 3016, {i, level, rose});
                        }
                    }
                }
                auto& spies = R(i, j).spies;
                // The index moves on only when the mission stays, since erasing brings the next
                // one into its place.
                for (size_t k = 0; k < spies.size();) {
                    if (Spies(spies[k]) == 0) {
                        spies.erase(spies.begin() + static_cast<ptrdiff_t>(k));
                    } else {
                        ++k;
                    }
                }
            }
        }
        Mothers();
    }

    void Demand(int p, int rate) {
        int64_t total = 0;
        ForEachListedThing([&](Thing* t) {
            if (t->kind == kKindColony && t->owner == p) total += t->GetTotalLabor();
        });
        // Without any labor there is neither a demand nor a message.
        if (total == 0) return;
        // A labor total of 600 at rate 5 gives 3000 / 400 = 7 in whole numbers, and nothing under
        // 5 is asked.
        int64_t amount = std::min<int64_t>(std::max<int64_t>(rate * total / 400, 5), 65535);
        // The human factor comes to 100 percent with the 2 written here, so a human is asked for
        // the same amount as a computer.
        if (!computer[p]) amount = std::min<int64_t>(amount * (20 * 2 + 60) / 100, 65535);
        if (w.mom[p].status == 2) amount /= 5;
        Post(p, 3004, {static_cast<int32_t>(amount), 0});
        w.mom[p].demands.emplace_back(0, static_cast<int>(amount));
    }

    void Judge(int p) {
        Mom& m = w.mom[p];
        int penalized = 0;
        // Any demand still standing costs 4, once and not per demand, and rules out this turn's
        // recovery.
        if (!m.demands.empty()) {
            m.opinion = std::max(0, m.opinion - 4);
            penalized = 1;
        }
        for (int o = 0; o < kN; ++o) {
            if (o == p || Indep(p) || Indep(o) || w.rel[p][o].level == -1) continue;
            const int def = DefaultLevel(nation[p], nation[o]);
            const int lv = w.rel[p][o].level;
            const int step = m.status == 2 ? 2 : 5;
            // Only a level held away from the default by a treaty counts. Held at 3 with a default
            // of 7, it costs 4 * 5 = 20, or 8 in the Commonwealth.
            if (lv != def && w.rel[p][o].treaty) {
                m.opinion -= step * std::abs(def - lv);
                ++penalized;
            }
            m.opinion = std::clamp(m.opinion, 0, 90);
        }
        if (penalized == 0) m.opinion = std::min(90, m.opinion + 10);
        // The level itself weighs in: level 8 with opinion 90 gives 250 / 30 = 8 and stays, level
        // 5 with opinion 30 gives 130 / 30 = 4. A rise is then limited to one step, a fall is not.
        int target = std::clamp((m.rel.level * 20 + m.opinion) / 30, 0, 8);
        if (m.rel.level < target) target = m.rel.level + 1;
        if (target != m.rel.level) {
            SetLevel(m.rel, target, 0);
            Post(p, 3015, {kN, target});
        }
        // A demand falls due every third turn up to 50, every second up to 100 and every turn
        // after that. Of the script's turns 49 to 52 only 52 brings one.
        const int cycle = turn <= 50 ? 3 : turn <= 100 ? 2 : 1;
        if (turn % cycle == 0) {
            // Drawn on every demand turn, even when the rate can no longer rise, so that the
            // generator stays in step. The demand still uses the old rate.
            const int x = Roll100();
            Demand(p, m.rate);
            if (m.rate < 25) m.rate += x & 1;
        }
    }

    void Mothers() {
        for (int p = 0; p < kN; ++p) {
            auto& d = w.mom[p].demands;
            // Paid demands go first, otherwise Judge would still count them as standing.
            d.erase(std::remove_if(d.begin(), d.end(), [](const auto& x) { return x.second == 0; }),
                    d.end());
            int sum = 0;
            // At most ten demands are kept, and what the dropped ones owed is added to the oldest
            // one left: with 7 and 9 in front of eleven demands, the front becomes 16.
            while (d.size() > 10) {
                sum += d.front().second;
                d.erase(d.begin());
            }
            if (sum > 0 && !d.empty()) d.front().second = std::min(65535, d.front().second + sum);
        }
        // The mother countries judge in the order of nations, with those above 5 last. Judge draws
        // random numbers, so another order would change the results.
        for (int k = 0; k <= 6; ++k) {
            for (int p = 0; p < kN; ++p) {
                const bool in_turn = k < 6 ? nation[p] == k : nation[p] > 5;
                if (in_turn && !Indep(p)) Judge(p);
            }
        }
        // The default levels are taken before the nations move, so that the news below can report
        // a threshold being crossed.
        int before[6][6] = {};
        for (int i = 0; i < 6; ++i)
            for (int j = i + 1; j < 6; ++j)
                before[i][j] = DefaultLevel(i, j);
        for (int k = 0; k < 6; ++k) {
            w.pos[k] += w.vel[k];
            // A nation that passes an end is set on it and turns round: 99.5 with velocity 1.5
            // stops at 100 and goes on with -1.5.
            if (w.pos[k] < 0) w.pos[k] = 0, w.vel[k] = -w.vel[k];
            if (w.pos[k] > 100) w.pos[k] = 100, w.vel[k] = -w.vel[k];
        }
        auto held = [this](int k) {
            return std::find(nation.begin(), nation.end(), k) != nation.end();
        };
        for (int i = 0; i < 6; ++i) {
            for (int j = i + 1; j < 6; ++j) {
                // News is made only for nations held by a player, and not for nation 5. With this
                // script's players that leaves the pair of 0 and 1.
                if (i == 5 || j == 5 || !held(i) || !held(j)) continue;
                const int after = DefaultLevel(i, j);
                if (before[i][j] <= 1 && after > 1) w.news.push_back({100002, {i, j, after}, {}});
                if (before[i][j] > 1 && after <= 1) w.news.push_back({100001, {i, j}, {}});
                if (before[i][j] < 8 && after > 7) w.news.push_back({100003, {i, j}, {}});
            }
        }
    }

    // Works on a copy, since the proposal bytes cleared for the comparison belong to the running
    // model.
    World Snapshot() {
        World out = w;
        // The bytes of a proposal that is gone are not state.
        for (auto& row : out.rel) {
            for (Rel& r : row) {
                if (!r.has) r.prop.fill(0);
            }
        }
        for (Mom& m : out.mom) {
            if (!m.rel.has) m.rel.prop.fill(0);
        }
        SnapshotShared(out);
        return out;
    }
};

// ---------------------------------------------------------------------------
// The game and its script.

class ScriptedDiplomacyTest : public DiplomacyTest {
  protected:
    // The things of the game: every player a colony with its store and a
    // building on its tile; player 1 a second colony; player 0 a farm and a
    // church, player 1 a scout, as targets for spies.
    void BuildWorld() {
        // The tiles that Reveal uncovers are these, so both places must be changed together.
        const int tiles[kN][2] = {{40, 40}, {60, 40}, {40, 80}, {90, 90}};
        for (int p = 0; p < kN; ++p) {
            Colony* colony = AddColony(static_cast<uint8_t>(p), tiles[p][0], tiles[p][1], 400,
                                       ("Colony" + std::to_string(p)).c_str());
            // Different labor for each player makes their demands differ.
            colony->labor = 600 + 200 * p;
            colonies_[p] = colony->GetId();
            // Contact looks for buildings, not colonies, so without this one a player could not be
            // found by the others.
            auto* centre = Make<Building>(kKindBuilding, colony->owner, colony->MapX(),
                                          colony->MapY(), colony->GetId());
            centre->level = 1;
        }
        // Made after the other colonies, so it is player 1's second in the list: a computer's
        // payment reaches it only when the first colony runs short.
        AddColony(1, 62, 44, 300, "Second")->labor = 100;
        for (const int type : {2, 10}) {
            auto* b = Make<Building>(kKindBuilding, 0, 40 * 128, 40 * 128, colonies_[0]);
            b->buildingType = static_cast<uint8_t>(type);
            b->level = 1;
        }
        Unit* scout = Make<Unit>(kKindUnit, 1, 60 * 128, 40 * 128, colonies_[1]);
        scout->unitClass = 1;
    }

    // Both plays use the same global game, so everything the first one left behind is cleared
    // here. The seed is set last, so that no draw during the set-up can shift the sequence.
    void StartGame() {
        ResetPlayers();
        ClearDiplomacy();
        ResetMessages();
        ClearCommandQueue();
        DeleteListedThings();
        ResetThingTables();
        game_->ClearMap();
        AddPlayers({0, 1, 5, 7}, {1, 2});
        GetGameSettings().difficulty = 2;
        BuildWorld();
        SeedRandom(GetGameRandom(), kSeed);
    }

    static std::vector<uint8_t> Bytes(CommandBuilder& c) {
        return std::vector<uint8_t>(c.data(), c.data() + c.size());
    }
    // The issuer is separate from the pair because an answer is issued by the target on the
    // proposer's record, with phase 0, while a new proposal has phase 1.
    static std::vector<uint8_t> Proposal(int issuer, int from, int to, int level, int answer,
                                         int phase) {
        CommandBuilder c(kCommandProposal, issuer);
        RelationProposal p;
        p.ResetFrom(from);
        p.SetTarget(to);
        p.SetLevel(level);
        p.SetAnswer(answer);
        p.SetPhase(phase);
        c.Bytes(kProposalBytes, p.bytes, kProposalSize);
        return Bytes(c);
    }
    std::vector<uint8_t> Spy(int owner, int target, int kind, int code, int64_t cost) const {
        SpyMission m;
        m.targetPlayer = static_cast<uint8_t>(target);
        // The mission goes to the target's first colony, whose id is noted again in each play.
        m.colonyId = colonies_[target];
        m.kind = static_cast<uint8_t>(kind);
        m.targetCode = static_cast<uint8_t>(code);
        m.SetCost(cost);
        uint8_t block[kSpyBlockSize];
        m.EncodeBlock(block);
        CommandBuilder c(kCommandSpyMission, owner);
        c.Bytes(kCommandPayloadOffset, block, kSpyBlockSize);
        return Bytes(c);
    }

    // The orders of player p in turn t. owed: what p owes on its oldest
    // demand, as its own world says.
    std::vector<std::vector<uint8_t>> Orders(int t, int p, int owed) const {
        std::vector<std::vector<uint8_t>> out;
        auto add = [&out](std::vector<uint8_t> c) { out.push_back(std::move(c)); };
        // The proposal table between 0 and 1 (both sides proposing, answers
        // 0 to 4), 2 with its neighbours, the mother countries.
        if (t == 3 && p == 0) add(Proposal(0, 0, 1, 6, 0, 1));
        if (t == 3 && p == 1) add(Proposal(1, 1, 0, 3, 0, 1));
        // Player 1 answers the proposal of 0 with 3, which forces it through.
        if (t == 5 && p == 1) add(Proposal(1, 0, 1, 6, 3, 0));
        if (t == 7 && p == 0) add(Proposal(0, 0, 1, 2, 1, 1));
        if (t == 9 && p == 1) add(Proposal(1, 1, 0, 5, 0, 1));
        if (t == 11 && p == 0) add(Proposal(0, 1, 0, 5, 4, 0));
        if (t == 13 && p == 0) add(Proposal(0, 1, 0, 5, 2, 0));
        if (t == 8 && p == 2) add(Proposal(2, 2, 3, 7, 0, 1));
        if (t == 10 && p == 0) add(Proposal(0, 0, kN, kCommonwealthLevel, 1, 1));
        if (t == 15 && p == 3) add(Proposal(3, 3, kN, 1, 1, 1));
        if (t == 16 && p == 3) add(Proposal(3, 3, 2, 6, 0, 1));
        // Flags and tolls.
        if (t == 4 && p == 1) {
            CommandBuilder c(kCommandDriftFlag, 1);
            // Player 1 alone stops the drift with 0 during turns 4 and 5, and allows it again in
            // turn 6.
            c.U8(kDriftFlagOther, 0).U8(kDriftFlagValue, 0);
            add(Bytes(c));
        }
        if (t == 6 && p == 1) {
            CommandBuilder c(kCommandDriftFlag, 1);
            c.U8(kDriftFlagOther, 0).U8(kDriftFlagValue, 1);
            add(Bytes(c));
        }
        if (t == 6 && p == 3) {
            CommandBuilder c(kCommandTollPercent, 3);
            c.U8(kTollOther, 1).U16(kTollPercentOffset, 25);
            add(Bytes(c));
        }
        if (t == 2 && p == 0) {
            CommandBuilder c(kCommandMotherFlag, 0);
            // The flag already is 1, so this tests that the command does no harm when it changes
            // nothing.
            c.U8(kMotherFlagValue, 1);
            add(Bytes(c));
        }
        // A human without the flag pays by hand.
        if (p == 3 && owed > 0 && t % 4 == 1) {
            CommandBuilder c(kCommandPayDemand, 3);
            c.U16(kPayDemandIndex, 0).U16(kPayDemandAmount, static_cast<uint16_t>(owed));
            add(Bytes(c));
        }
        // Spies: a report, sabotage of any building, of a church, of a unit.
        if ((t == 4 || t == 10 || t == 18) && p == 0) add(Spy(0, 1, kSpyReport, 2, 1));
        if ((t == 12 || t == 20) && p == 3) add(Spy(3, 2, kSpyReport, 4, 2));
        if (t == 5 && p == 1) add(Spy(1, 0, kSpySabotage, 5, 50));
        if (t == 6 && p == 1) add(Spy(1, 0, kSpySabotage, 15, 100));
        // The cost exceeds the 400 gold the colony started with, and a human has no other colony
        // drawn on, so this covers a price that cannot be paid in full.
        if (t == 7 && p == 3) add(Spy(3, 1, kSpySabotage, 18, 1600));
        if (t == 9 && p == 2) add(Spy(2, 2, kSpyReport, 1, 1));  // not another player: skipped
        return out;
    }

    // The battles' calls at the end of turn t, and what the map reveals.
    template <class Attack, class Support>
    void Events(int t, Attack attack, Support support) const {
        // The calls come in as arguments, so one script drives the game's functions and the
        // model's methods alike.
        if (t == 12) attack(1, 0);
        if (t == 14) attack(0, 1);
        if (t == 17) attack(3, 2);
        if (t == 11 || t == 13) support(3, 55);
        // 70 frees player 0 only because it joined the Commonwealth at turn 10, where more than 60
        // is enough.
        if (t == 19) support(0, 70);
    }
    void Reveal(int t) const {
        if (t == 2) game_->SetTileExplored(1, 40, 40);  // 1 finds 0 (near nations)
        if (t == 4) game_->SetTileExplored(2, 60, 40);  // the native finds 1
        if (t == 6) game_->SetTileExplored(0, 90, 90);  // 0 finds 3 (nation 7)
        if (t == 8) game_->SetTileExplored(3, 40, 80);  // 3 finds 2
        if (t == 10) game_->SetTileExplored(1, 90, 90);
    }

    // 26 and 4 turns make the 30 compared. The jump reaches the change of the demand cycle after
    // turn 50 without playing the turns between.
    std::vector<int> Turns() const {
        std::vector<int> turns;
        for (int t = 1; t <= 26; ++t)
            turns.push_back(t);
        for (int t = 49; t <= 52; ++t)
            turns.push_back(t);
        return turns;
    }

    // The order inside a turn is fixed: reveal, then plan and orders player by player, then
    // attacks and support, then the second run of the commands, then the update. PlayPlain must
    // keep the same order or the two diverge.
    std::vector<World> PlayRules() {
        StartGame();
        ResetDiplomacy();
        for (int k = 0; k < 6; ++k)
            GetNationPositions()[k].position = kPositions[k];
        std::vector<World> worlds;
        int processed = 1;
        for (const int t : Turns()) {
            game_->SetTurn(t);
            game_->SetProcessedTurn(processed);
            ClearMessageQueues();
            Reveal(t);
            for (int p = 0; p < kN; ++p) {
                SetCurrentPlayer(p);
                PlanDiplomacy(p);
                // Read after the planning and before the orders, as in the other play, so both
                // scripts are given the same debt.
                const MotherDemand* oldest = GetMotherDemands(p);
                for (std::vector<uint8_t> c :
                     Orders(t, p, oldest != nullptr ? oldest->amount : 0)) {
                    // The turn is stamped here because the orders are built without regard to it.
                    StoreU16(c.data() + 2, static_cast<uint16_t>(t));
                    AppendCommand(c.data());
                }
            }
            SetCurrentPlayer(kNoCurrentPlayer);
            Events(t, WorsenRelationOnAttack, AddIndependenceSupport);
            game_->RunCommands(2);
            UpdateDiplomacy();
            worlds.push_back(SnapshotRules());
            ClearCommandQueue();
            ++processed;
        }
        return worlds;
    }

    std::vector<World> PlayPlain() {
        StartGame();
        PlainModel model;
        model.Reset();
        for (int k = 0; k < 6; ++k)
            model.w.pos[k] = kPositions[k];
        std::vector<World> worlds;
        int processed = 1;
        for (const int t : Turns()) {
            model.turn = t;
            model.processed = processed;
            // The queues are emptied each turn, so a snapshot holds the messages of that turn
            // alone.
            for (auto& queue : model.w.queues)
                queue.clear();
            model.w.news.clear();
            Reveal(t);
            for (int p = 0; p < kN; ++p) {
                model.Plan(p);
                const auto& demands = model.w.mom[p].demands;
                for (std::vector<uint8_t> c :
                     Orders(t, p, demands.empty() ? 0 : demands[0].second)) {
                    StoreU16(c.data() + 2, static_cast<uint16_t>(t));
                    model.Issue(c);
                }
            }
            // Attacks are written before the second run of the commands, so a proposal command of
            // this turn for the same pair and direction overwrites the attack's proposal.
            Events(
                t, [&](int a, int b) { model.Attack(a, b); },
                [&](int p, int amount) { model.Support(p, amount); });
            model.EndCommands();
            model.Update();
            worlds.push_back(model.Snapshot());
            ++processed;
        }
        return worlds;
    }

    int32_t colonies_[kN] = {};
};

TEST_F(ScriptedDiplomacyTest, ThirtyTurnsAgreeWithAPlainModelOfTheRules) {
    // The plays run one after the other on the same game; the first one's worlds are copies and
    // are not touched when the second starts afresh.
    const std::vector<World> rules = PlayRules();
    const std::vector<World> plain = PlayPlain();
    ASSERT_EQ(rules.size(), 30u);
    ASSERT_EQ(plain.size(), rules.size());
    const std::vector<int> turns = Turns();
    for (size_t i = 0; i < rules.size(); ++i)
        ExpectSame(rules[i], plain[i], turns[i]);

    // The script reached what it was written for.
    const World& last = rules.back();
    EXPECT_EQ(last.mom[0].status, kStatusIndependent);  // Commonwealth at turn 10, then freed
    EXPECT_EQ(last.mom[2].status, kStatusIndependent);  // the native nation from the start
    EXPECT_EQ(last.mom[3].status, kStatusIndependent);  // support 110 at turn 13
    EXPECT_EQ(last.mom[1].status, kStatusDependent);
    EXPECT_EQ(last.keys[0][0], 13);
    bool contact = false, drift = false, demand = false, spy_report = false, sabotage = false;
    bool commonwealth = false, independence = false;
    // Searched through all turns, since each world holds only its own turn's messages.
    for (const World& w : rules) {
        for (const auto& queue : w.queues) {
            for (const Msg& m : queue) {
                contact |= m.kind == 3014;
                drift |= m.kind == 3016;
                demand |= m.kind == 3004;
                spy_report |= m.kind == 3012;
                sabotage |= m.kind == 3011;
                commonwealth |= m.kind == 3020;
                independence |= m.kind == 3019;
            }
        }
    }
    EXPECT_TRUE(contact);
    EXPECT_TRUE(drift);
    EXPECT_TRUE(demand);
    EXPECT_TRUE(spy_report);
    EXPECT_TRUE(sabotage);
    EXPECT_TRUE(commonwealth);
    EXPECT_TRUE(independence);
    // The script creates no things after the set-up, so a lower count shows that a target was
    // really removed and not only reported.
    EXPECT_LT(rules.back().things, rules.front().things);  // sabotage destroyed things
}

}  // namespace
}  // namespace vantor
