// The recipes of our own synthesiser: every sound file that is not music.
// Each makes the whole sound (a loop's single lap, or a one-shot with its
// tail) at the game's rate from the generator it is given.
#pragma once

#include "mkdata/sound_catalog.hpp"
#include "mkdata/sound_synth.hpp"

namespace vantor::mkdata {

// Helpers shared by the recipes.
// A one-shot mono sound in the middle of the field, in a room.
Stereo Centred(const Signal& mono, const Room& room);
// A bed made twice with different draws, one a side, each leaning into the
// other: wide but not hollow.
Stereo Wide(const Signal& left, const Signal& right, double blend = 0.25);

// Nature: wind, water, animals (sound_nature.cpp).
Stereo MakeWindGust(Rng& rng, const SoundSpec& spec);
Stereo MakeWindWaves(Rng& rng, const SoundSpec& spec);
Stereo MakeWindMountains(Rng& rng, const SoundSpec& spec);
Stereo MakeWindJungle(Rng& rng, const SoundSpec& spec);
Stereo MakeWindOnly(Rng& rng, const SoundSpec& spec);
Stereo MakeWindBirds(Rng& rng, const SoundSpec& spec);
Stereo MakeWindForest(Rng& rng, const SoundSpec& spec);
Stereo MakeWindRiver(Rng& rng, const SoundSpec& spec);
Stereo MakeWindOverWaves(Rng& rng, const SoundSpec& spec);
Stereo MakeRiverMedium(Rng& rng, const SoundSpec& spec);
Stereo MakeRiverSmall(Rng& rng, const SoundSpec& spec);
Stereo MakeCoast(Rng& rng, const SoundSpec& spec);
Stereo MakeWaves(Rng& rng, const SoundSpec& spec);
Stereo MakeBeachWaves(Rng& rng, const SoundSpec& spec);
Stereo MakeBoatSailing(Rng& rng, const SoundSpec& spec);
Stereo MakeBear(Rng& rng, const SoundSpec& spec);
Stereo MakeBirdFlying(Rng& rng, const SoundSpec& spec);
Stereo MakeCanary(Rng& rng, const SoundSpec& spec);
Stereo MakeCatWren(Rng& rng, const SoundSpec& spec);
Stereo MakeCow(Rng& rng, const SoundSpec& spec);
Stereo MakeDogBark(Rng& rng, const SoundSpec& spec);
Stereo MakeForestBird(Rng& rng, const SoundSpec& spec);
Stereo MakeBullFrog(Rng& rng, const SoundSpec& spec);
Stereo MakeRibbitFrog(Rng& rng, const SoundSpec& spec);
Stereo MakeGreyFrog(Rng& rng, const SoundSpec& spec);
Stereo MakeGoat(Rng& rng, const SoundSpec& spec);
Stereo MakeHawkScream(Rng& rng, const SoundSpec& spec);
Stereo MakeHawkCalls(Rng& rng, const SoundSpec& spec);
Stereo MakeMountainLion(Rng& rng, const SoundSpec& spec);
Stereo MakeHornedOwl(Rng& rng, const SoundSpec& spec);
Stereo MakeWhinnyOwl(Rng& rng, const SoundSpec& spec);
Stereo MakeRatSnake(Rng& rng, const SoundSpec& spec);
Stereo MakeSeagull(Rng& rng, const SoundSpec& spec);
Stereo MakeSheep(Rng& rng, const SoundSpec& spec);
Stereo MakeWolfHowl(Rng& rng, const SoundSpec& spec);
Stereo MakeWolfPack(Rng& rng, const SoundSpec& spec);
Stereo MakeHorseFall(Rng& rng, const SoundSpec& spec);

// Towns and buildings (sound_places.cpp).
Stereo MakeTown(Rng& rng, const SoundSpec& spec);
Stereo MakeRestlessTown(Rng& rng, const SoundSpec& spec);
Stereo MakeBuildingSite(Rng& rng, const SoundSpec& spec);
Stereo MakeDock(Rng& rng, const SoundSpec& spec);
Stereo MakeFarm(Rng& rng, const SoundSpec& spec);
Stereo MakeMine(Rng& rng, const SoundSpec& spec);
Stereo MakeSawmill(Rng& rng, const SoundSpec& spec);
Stereo MakeCommerce(Rng& rng, const SoundSpec& spec);
Stereo MakeFort(Rng& rng, const SoundSpec& spec);
Stereo MakeTavern(Rng& rng, const SoundSpec& spec);
Stereo MakeChurch(Rng& rng, const SoundSpec& spec);
Stereo MakeAcademy(Rng& rng, const SoundSpec& spec);
Stereo MakeVillageCentre(Rng& rng, const SoundSpec& spec);
Stereo MakeCanoeLanding(Rng& rng, const SoundSpec& spec);
Stereo MakeCornField(Rng& rng, const SoundSpec& spec);
Stereo MakeStoneQuarry(Rng& rng, const SoundSpec& spec);
Stereo MakeWoodCutting(Rng& rng, const SoundSpec& spec);
Stereo MakeTradingPlace(Rng& rng, const SoundSpec& spec);
Stereo MakeWarDrums(Rng& rng, const SoundSpec& spec);
Stereo MakeFireside(Rng& rng, const SoundSpec& spec);
Stereo MakeChant(Rng& rng, const SoundSpec& spec);
Stereo MakeStoryteller(Rng& rng, const SoundSpec& spec);

// Battle and interface effects (sound_battle.cpp).
Stereo MakeBodyFall(Rng& rng, const SoundSpec& spec);
Stereo MakeHeavyBodyFall(Rng& rng, const SoundSpec& spec);
Stereo MakeCannon(Rng& rng, const SoundSpec& spec);
Stereo MakeCannonEcho(Rng& rng, const SoundSpec& spec);
Stereo MakeCockingClick(Rng& rng, const SoundSpec& spec);
Stereo MakeTriggerClick(Rng& rng, const SoundSpec& spec);
Stereo MakeDeathGroan(Rng& rng, const SoundSpec& spec);
Stereo MakeDeathCry(Rng& rng, const SoundSpec& spec);
Stereo MakeExplosion(Rng& rng, const SoundSpec& spec);
Stereo MakeHitGrunt(Rng& rng, const SoundSpec& spec);
Stereo MakeVolley(Rng& rng, const SoundSpec& spec);
Stereo MakeTestTone(Rng& rng, const SoundSpec& spec);

}  // namespace vantor::mkdata
