// Placeholder until the unit operations and unit movement are built: every
// operation that Unit and Leader override answers as Thing does (an anomaly
// where Thing counts one, and its neutral value), so the link is whole.
// Unit::Select is not here: it belongs to the selection rules
// (thing_pool.cpp).
#include <cstdint>

#include "base/guard.hpp"
#include "objects/thing.hpp"

namespace vantor {

const char* Unit::GetTypeName() {
    return Thing::GetTypeName();
}

const char* Unit::GetName() {
    return Thing::GetName();
}

const char* Unit::GetKindText() {
    return Thing::GetKindText();
}

int32_t Unit::GetCapacity() {
    return Thing::GetCapacity();
}

int32_t Unit::GetOwnLoad() {
    return Thing::GetOwnLoad();
}

int32_t Unit::GetTotalLoad() {
    return Thing::GetTotalLoad();
}

int32_t Unit::GetCargoLoad() {
    return Thing::GetCargoLoad();
}

int32_t Unit::GetOwnLabor() {
    return Thing::GetOwnLabor();
}

int32_t Unit::GetLaborWithCargo() {
    return Thing::GetLaborWithCargo();
}

int Unit::GetType() {
    return Thing::GetType();
}

int Unit::GetLevel() {
    return Thing::GetLevel();
}

int Unit::Destroy() {
    return Thing::Destroy();
}

int32_t Unit::GetPathCostTo(Thing* other) {
    return Thing::GetPathCostTo(other);
}

int32_t Unit::GetPathLengthTo(Thing* other) {
    return Thing::GetPathLengthTo(other);
}

int Unit::IsLocallyOwned() {
    return Thing::IsLocallyOwned();
}

int32_t Unit::GetMovesPerTurn() {
    return Thing::GetMovesPerTurn();
}

int32_t Unit::GetLaborValue() {
    return Thing::GetLaborValue();
}

int Unit::GetMovementClass() {
    return Thing::GetMovementClass();
}

int Unit::GetMaxCarried() {
    return Thing::GetMaxCarried();
}

int Unit::CountCarriedUnits() {
    return Thing::CountCarriedUnits();
}

int Unit::GetOrder() {
    return Thing::GetOrder();
}

void Unit::SetOrder(int order) {
    Thing::SetOrder(order);
}

int Unit::IsMoving() {
    return Thing::IsMoving();
}

int Unit::SetMoving(int on) {
    return Thing::SetMoving(on);
}

int Unit::SetMovingFor(int reason, int on) {
    return Thing::SetMovingFor(reason, on);
}

void Unit::ExploreAroundHome() {
    Thing::ExploreAroundHome();
}

void Unit::ExploreAround(int tile_x, int tile_y) {
    Thing::ExploreAround(tile_x, tile_y);
}

void Unit::PushActivity(int activity) {
    Thing::PushActivity(activity);
}

int Unit::PopActivity() {
    return Thing::PopActivity();
}

void Unit::SetActivity(int activity) {
    Thing::SetActivity(activity);
}

int Unit::GetActivity() {
    return Thing::GetActivity();
}

void Unit::SetOrdersActive(int on) {
    Thing::SetOrdersActive(on);
}

int Unit::IsMilitary() {
    return Thing::IsMilitary();
}

Thing* Unit::FindNearestColony() {
    return Thing::FindNearestColony();
}

int Unit::SumCarriedLevelsOfClass(int unit_class) {
    return Thing::SumCarriedLevelsOfClass(unit_class);
}

void Unit::SetDestination(int32_t map_x, int32_t map_y) {
    Thing::SetDestination(map_x, map_y);
}

void Unit::RefillMoves() {
    Thing::RefillMoves();
}

int Unit::OrderMove(int32_t target, int tile_x, int tile_y) {
    return Thing::OrderMove(target, tile_x, tile_y);
}

int Unit::OrderMoveWithOptions(int32_t target, int tile_x, int tile_y, int force_new_window,
                               int allow_unexplored) {
    return Thing::OrderMoveWithOptions(target, tile_x, tile_y, force_new_window, allow_unexplored);
}

int Unit::PickExploreTarget() {
    return Thing::PickExploreTarget();
}

int Unit::PickDistantExploreTarget() {
    return Thing::PickDistantExploreTarget();
}

void Unit::GainExperience(int flag, int points) {
    Thing::GainExperience(flag, points);
}

int Unit::ExecuteOrders(int) {
    CountAnomaly();
    return 0;
}

int Unit::MoveStep(int) {
    CountAnomaly();
    return 0;
}

const char* Leader::GetTypeName() {
    return Thing::GetTypeName();
}

const char* Leader::GetName() {
    return Thing::GetName();
}

int Leader::GetMaxCarried() {
    return Thing::GetMaxCarried();
}

void Leader::InitSkills() {
    Thing::InitSkills();
}

void Leader::UpdateReputation(int victory) {
    Thing::UpdateReputation(victory);
}

int Leader::MoveStep(int budget) {
    return Unit::MoveStep(budget);
}

}  // namespace vantor
