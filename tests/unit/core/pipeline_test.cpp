// The ordered pipeline: units come out in the order they were produced,
// whatever order the workers finish them in; a consumer that stops ends the
// run; a drain consumes everything produced so far; every unit produced is
// transformed exactly once.
#include "core/run/pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace kelvaros {
namespace {

struct Unit {
  int number = -1;
  int transformed = 0;
  int allocations = 0;
};

struct Case {
  const char* name;
  unsigned threads;
  bool heavy;       // workers transform (else the producer does)
  int count;        // produced before produce says there are no more
  int stop_after;   // consume returns false on this unit (-1: never)
  int drain_every;  // produce calls drain before every n-th unit (0: never)
};

class PipelineTest : public ::testing::TestWithParam<Case> {};

TEST_P(PipelineTest, KeepsOrderAndStopsWhereTold) {
  const Case& c = GetParam();
  int allocated = 0;
  const auto make = [&](Unit& unit) {
    ++allocated;
    ++unit.allocations;
  };
  OrderedPipeline<Unit> pipeline(c.threads, c.heavy, make);
  const int units = c.threads <= 1 ? 1 : (c.heavy ? static_cast<int>(c.threads) : 1) + 2;
  int next = 0;
  std::atomic<int> transforms{0};
  std::vector<int> consumed;
  std::vector<int> consumed_at_drain;  // consumed count seen right after each drain
  std::vector<int> produced_at_drain;
  pipeline.Run(
      [&](Unit& unit, const OrderedPipeline<Unit>::Drain& drain) {
        if (next == c.count) return false;
        if (c.drain_every > 0 && next > 0 && next % c.drain_every == 0) {
          if (!drain()) return false;
          consumed_at_drain.push_back(static_cast<int>(consumed.size()));
          produced_at_drain.push_back(next);
        }
        EXPECT_EQ(unit.allocations, 1) << "units are made once, then reused";
        unit.number = next++;
        unit.transformed = 0;
        return true;
      },
      [&](Unit& unit) {
        // Later units finish first now and then.
        if (unit.number % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
        ++unit.transformed;
        ++transforms;
      },
      [&](Unit& unit) {
        EXPECT_EQ(unit.transformed, 1) << "unit " << unit.number;
        consumed.push_back(unit.number);
        return unit.number != c.stop_after;
      });

  int expected_consumed = c.stop_after >= 0 && c.stop_after < c.count ? c.stop_after + 1 : c.count;
  ASSERT_EQ(static_cast<int>(consumed.size()), expected_consumed);
  for (int i = 0; i < expected_consumed; ++i) EXPECT_EQ(consumed[i], i);
  // Units produced before the stop was seen are still transformed, never
  // consumed; at most one per unit in flight.
  EXPECT_GE(transforms.load(), expected_consumed);
  EXPECT_LE(transforms.load(), expected_consumed + units);
  EXPECT_EQ(allocated, units);
  for (size_t i = 0; i < consumed_at_drain.size(); ++i) {
    EXPECT_EQ(consumed_at_drain[i], produced_at_drain[i]) << "a drain leaves nothing in flight";
  }
}

const Case kCases[] = {
    {"one_thread", 1, false, 40, -1, 0},
    {"one_thread_heavy", 1, true, 40, -1, 0},
    {"light", 2, false, 200, -1, 0},
    {"heavy", 2, true, 200, -1, 0},
    {"heavy_four", 4, true, 200, -1, 0},
    {"nothing_to_do", 2, true, 0, -1, 0},
    {"one_unit", 2, false, 1, -1, 0},
    {"one_unit_heavy", 3, true, 1, -1, 0},
    {"stop_first_one_thread", 1, false, 40, 0, 0},
    {"light_stop_first", 2, false, 40, 0, 0},
    {"heavy_stop_first", 3, true, 40, 0, 0},
    {"heavy_stop_midway", 3, true, 40, 17, 0},
    {"light_stop_last", 2, false, 40, 39, 0},
    {"heavy_stop_last", 2, true, 40, 39, 0},
    {"drains_one_thread", 1, false, 20, -1, 3},
    {"light_drains", 2, false, 40, -1, 7},
    {"heavy_drain_every_unit", 2, true, 20, -1, 1},
    {"heavy_drains_then_stop", 3, true, 40, 12, 5},
    {"light_drains_then_stop", 2, false, 40, 12, 5},
};

INSTANTIATE_TEST_SUITE_P(Cases, PipelineTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

// A drain after the consumer stopped says so, and the producer's false ends
// the run with every worker gone.
TEST(Pipeline, DrainReportsAStoppedConsumer) {
  for (bool heavy : {false, true}) {
    OrderedPipeline<Unit> pipeline(2, heavy, [](Unit&) {});
    int next = 0;
    bool drain_said = true;
    pipeline.Run(
        [&](Unit& unit, const OrderedPipeline<Unit>::Drain& drain) {
          if (next == 1) {
            drain_said = drain();
            return false;
          }
          unit.number = next++;
          return true;
        },
        [](Unit&) {}, [](Unit& unit) { return unit.number != 0; });
    EXPECT_FALSE(drain_said) << (heavy ? "heavy" : "light");
  }
}

}  // namespace
}  // namespace kelvaros
