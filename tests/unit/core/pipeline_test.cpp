// The ordered pipeline: units come out in the order they were produced,
// whatever order the workers finish them in; a consumer that stops ends the
// run; a drain consumes everything produced so far; every unit produced is
// transformed exactly once.
#include "core/pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace kelvaros {
namespace {

struct Unit {
  int number = -1;
  int transformed = 0;
  int allocations = 0;
};

enum class Shape {
  kWorkers,      // the calling thread produces and consumes
  kWriterLight,  // a writer thread consumes; the producer transforms
  kWriterHeavy,  // a writer thread consumes; workers transform
};

struct Case {
  const char* name;
  Shape shape;
  unsigned threads;
  int units;        // produced before produce says there are no more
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
  int units = 0;  // in flight at most
  std::unique_ptr<OrderedPipeline<Unit>> made;
  if (c.shape == Shape::kWorkers) {
    made = std::make_unique<OrderedPipeline<Unit>>(c.threads, make);
    units = c.threads > 1 ? static_cast<int>(c.threads) + 1 : 1;
  } else {
    PipelineShape shape = PipelineShape::For(c.threads, c.shape == Shape::kWriterHeavy);
    made = std::make_unique<OrderedPipeline<Unit>>(shape, make);
    units = !shape.writer ? 1 : std::max<int>(static_cast<int>(shape.workers), 1) + 2;
  }
  OrderedPipeline<Unit>& pipeline = *made;
  int next = 0;
  std::atomic<int> transforms{0};
  std::vector<int> consumed;
  std::vector<int> consumed_at_drain;  // consumed count seen right after each drain
  std::vector<int> produced_at_drain;
  pipeline.Run(
      [&](Unit& unit, const OrderedPipeline<Unit>::Drain& drain) {
        if (next == c.units) return false;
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

  int expected_consumed = c.stop_after >= 0 && c.stop_after < c.units ? c.stop_after + 1 : c.units;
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

constexpr Shape kW = Shape::kWorkers;
constexpr Shape kLight = Shape::kWriterLight;
constexpr Shape kHeavy = Shape::kWriterHeavy;

const Case kCases[] = {
    {"one_thread", kW, 1, 40, -1, 0},
    {"two_threads", kW, 2, 40, -1, 0},
    {"four_threads", kW, 4, 200, -1, 0},
    {"nothing_to_do", kW, 3, 0, -1, 0},
    {"one_unit", kW, 3, 1, -1, 0},
    {"stop_first_one_thread", kW, 1, 40, 0, 0},
    {"stop_first", kW, 3, 40, 0, 0},
    {"stop_midway", kW, 2, 40, 17, 0},
    {"stop_last", kW, 3, 40, 39, 0},
    {"drains", kW, 3, 40, -1, 7},
    {"drain_every_unit", kW, 2, 20, -1, 1},
    {"drains_then_stop", kW, 3, 40, 12, 5},
    {"drains_one_thread", kW, 1, 20, -1, 3},
    {"writer_one_thread_is_the_one_thread_path", kLight, 1, 40, -1, 0},
    {"writer_light", kLight, 2, 200, -1, 0},
    {"writer_heavy", kHeavy, 2, 200, -1, 0},
    {"writer_heavy_four", kHeavy, 4, 200, -1, 0},
    {"writer_nothing_to_do", kHeavy, 2, 0, -1, 0},
    {"writer_one_unit", kLight, 2, 1, -1, 0},
    {"writer_light_stop_first", kLight, 2, 40, 0, 0},
    {"writer_heavy_stop_midway", kHeavy, 3, 40, 17, 0},
    {"writer_heavy_stop_last", kHeavy, 2, 40, 39, 0},
    {"writer_light_drains", kLight, 2, 40, -1, 7},
    {"writer_heavy_drain_every_unit", kHeavy, 2, 20, -1, 1},
    {"writer_heavy_drains_then_stop", kHeavy, 3, 40, 12, 5},
};

INSTANTIATE_TEST_SUITE_P(Cases, PipelineTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

// A drain after the consumer stopped says so, and the producer's false ends
// the run with every worker gone.
TEST(Pipeline, DrainReportsAStoppedConsumer) {
  for (bool writer : {false, true}) {
    OrderedPipeline<Unit> pipeline(PipelineShape{2, writer}, [](Unit&) {});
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
    EXPECT_FALSE(drain_said) << (writer ? "with a writer" : "without a writer");
  }
}

}  // namespace
}  // namespace kelvaros
