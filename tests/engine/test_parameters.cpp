/*
 * Checks the level-to-parameter functions against tables that cover every level from 0 to 100. It
 * also checks the penalty tolerance against a step formula, the RGB Equivalents exponent against
 * hand-worked values, and ComputeParameters on default-constructed EffectLevels. ExpectTable walks
 * each table from level 0 upward, so every table must list its ranges in order and end at 100.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/parameters.h"

using namespace engine;

namespace {

// A level table: the value for each range of levels, the ranges given by their last level.
struct Range {
    // The last level, inclusive, that gives Value. A range starts one level after the previous
    // entry's LastLevel, or at 0 for the first entry.
    Int LastLevel;
    Int Value;
};

// level carries over from one range to the next, so ranges must rise. A range whose LastLevel is
// already passed checks nothing. Example: {{0, 1}, {19, 0}} expects 1 at level 0 and 0 at levels
// 1..19.
void ExpectTable(const char* name, Int (*formula)(Int), const std::vector<Range>& ranges) {
    Int level = 0;
    for (const Range& range : ranges) {
        for (; level <= range.LastLevel; ++level) {
            EXPECT_EQ(formula(level), range.Value) << name << " at level " << level;
        }
    }
    // The loops leave level one past the final LastLevel, so 101 shows that the table reached
    // level 100 and did not stop short.
    EXPECT_EQ(level, 101) << name << " table covers 0..100";
}

}  // namespace

TEST(EffectParameters, EveryLevelGivesTheTabulatedValue) {
    // p is 1 only at level 0, then 0 up to level 19, then rises by one per range.
    ExpectTable("p", DistanceExponentFromLevel,
                {{0, 1}, {19, 0}, {37, 1}, {48, 2}, {56, 3}, {63, 4}, {70, 5}, {75, 6}, {80, 7}, {85, 8},
                 {90, 9}, {94, 10}, {98, 11}, {100, 12}});
    // Levels 82..86 would give 0, on which the filter cannot divide: they take 1, like 76..81.
    // Levels 87..100 keep the formula's -1, -2, -3 (the panel reaches none of them).
    ExpectTable("k", DitherDivisorFromLevel,
                {{0, 16}, {5, 15}, {10, 14}, {16, 13}, {21, 12}, {27, 11}, {32, 10}, {37, 9}, {43, 8},
                 {48, 7}, {54, 6}, {59, 5}, {64, 4}, {70, 3}, {75, 2}, {86, 1}, {91, -1}, {97, -2},
                 {100, -3}});
    // s covers ten levels in its first range (0..9) and nine in each later one, with level 100
    // alone at 12.
    ExpectTable("s", DarkStepFromLevel,
                {{9, 1}, {18, 2}, {27, 3}, {36, 4}, {45, 5}, {54, 6}, {63, 7}, {72, 8}, {81, 9}, {90, 10},
                 {99, 11}, {100, 12}});
    ExpectTable("d", ProximityDivisorFromLevel,
                {{13, 1}, {27, 2}, {40, 3}, {54, 4}, {67, 5}, {81, 6}, {94, 7}, {100, 8}});
    ExpectTable("o", LightOffsetFromLevel,
                {{2, -15},  {4, -14},  {7, -13},  {9, -12},  {12, -11}, {14, -10}, {16, -9},  {19, -8},
                 {21, -7},  {24, -6},  {26, -5},  {28, -4},  {31, -3},  {33, -2},  {36, -1},  {38, 0},
                 {40, 1},   {43, 2},   {45, 3},   {48, 4},   {50, 5},   {52, 6},   {55, 7},   {57, 8},
                 {60, 9},   {62, 10},  {64, 11},  {67, 12},  {69, 13},  {72, 14},  {74, 15},  {76, 16},
                 {79, 17},  {81, 18},  {84, 19},  {86, 20},  {88, 21},  {91, 22},  {93, 23},  {96, 24},
                 {98, 25},  {100, 26}});
}

// Each range gives the step added to level + 1. For example, level 75 falls in {81, 7} and expects
// 83, and level 100 falls in {100, 9} and expects 110.
TEST(EffectParameters, PenaltyToleranceIsLevelPlusOnePlusStep) {
    const std::vector<Range> steps = {{10, 0}, {20, 1}, {30, 2}, {40, 3}, {50, 4},
                                      {60, 5}, {70, 6}, {81, 7}, {91, 8}, {100, 9}};
    Int level = 0;
    for (const Range& range : steps) {
        for (; level <= range.LastLevel; ++level) {
            EXPECT_EQ(PenaltyToleranceFromLevel(level), level + 1 + range.Value) << "level " << level;
        }
    }
    EXPECT_EQ(PenaltyToleranceFromLevel(100), 110);
}

// Each pair is a level and the expected result for a base exponent of 2. Levels 4 to 6 all give 3
// and 7 to 10 give 4, so the result rises unevenly across levels.
TEST(EffectParameters, RgbEquivalentsRoundsTheRootHalfToEven) {
    const Int expected[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {6, 3}, {7, 4}, {10, 4}, {50, 10}, {100, 14}};
    for (const auto& [level, p] : expected) EXPECT_EQ(ApplyRgbEquivalents(2, level), p) << "level " << level;
    // The largest reachable exponent: contrast 100 (p = 12) with RGB Equivalents at 100.
    EXPECT_EQ(ApplyRgbEquivalents(12, 100), 35);
}

// Default EffectLevels give these start-up parameters. Switching only RgbEquivalentsOn on, at its
// default level, lowers the exponent from 2 to 1.
TEST(EffectParameters, StartUpLevels) {
    EffectLevels levels;  // the start-up levels
    EffectParameters p = ComputeParameters(levels);
    EXPECT_EQ(p.DistanceExponent, 2);
    EXPECT_EQ(p.DitherDivisor, 15);
    EXPECT_EQ(p.DarkStep, 1);
    EXPECT_EQ(p.PenaltyTolerance, 2);
    EXPECT_EQ(p.LightOffset, 0);
    EXPECT_EQ(p.DominantThreshold, 0);
    EXPECT_EQ(p.ProximityDivisor, 1);
    levels.RgbEquivalentsOn = true;
    EXPECT_EQ(ComputeParameters(levels).DistanceExponent, 1);
}

TEST(EffectParameters, DitherDivisorIsNeverZero) {
    // The range runs far outside 0..100, including negative levels, because the filter divides by
    // this value for whatever level it is given.
    for (Int level = -5; level <= 1000; ++level) EXPECT_NE(DitherDivisorFromLevel(level), 0) << level;
}
