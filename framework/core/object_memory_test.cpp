// Tests of the memory kept for objects with class information.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <iterator>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "framework/core/class_info.h"
#include "framework/core/element.h"
#include "framework/core/object_handles.h"

namespace lhp {
namespace {

// An object of N bytes of its own, each set to what the object was made with.
class PatternBase : public Object {
 public:
  virtual bool Holds(std::uint8_t fill) const = 0;
};

template <std::size_t N>
class Pattern : public PatternBase {
 public:
  explicit Pattern(std::uint8_t fill) {
    for (std::uint8_t& b : bytes_) b = fill;
  }
  bool Holds(std::uint8_t fill) const override {
    for (std::uint8_t b : bytes_)
      if (b != fill) return false;
    return true;
  }

 private:
  std::uint8_t bytes_[N];
};

// One maker per size: around the 16-byte steps, the last kept size and the
// first one taken straight from the heap.
using Maker = std::unique_ptr<PatternBase> (*)(std::uint8_t);
template <std::size_t N>
std::unique_ptr<PatternBase> make(std::uint8_t fill) {
  return std::make_unique<Pattern<N>>(fill);
}
const Maker kMakers[] = {make<1>,    make<7>,    make<8>,    make<9>,    make<23>,   make<24>,  make<25>,
                         make<40>,   make<255>,  make<256>,  make<1000>, make<2000>, make<2023>, make<2024>,
                         make<2025>, make<2040>, make<2041>, make<4096>, make<9000>};

// Objects of every size made, freed in a shuffled order and made again, in
// rounds: each keeps every byte it was made with while the others come and go.
// Blocks handed out twice or too small for their object overwrite each other.
TEST(ObjectMemory, ObjectsOfEverySizeKeepTheirBytesWhileOthersComeAndGo) {
  std::mt19937 random(7);
  std::vector<std::pair<std::unique_ptr<PatternBase>, std::uint8_t>> live;
  std::uint8_t fill = 0;
  for (int round = 0; round < 6; ++round) {
    for (int copy = 0; copy < 40; ++copy)
      for (Maker m : kMakers) {
        ++fill;
        live.emplace_back(m(fill), fill);
      }
    std::shuffle(live.begin(), live.end(), random);
    live.resize(live.size() / 3);
    for (const auto& [object, made] : live) ASSERT_TRUE(object->Holds(made));
  }
  for (const auto& [object, made] : live) EXPECT_TRUE(object->Holds(made));
}

// A weak reference to a freed element stays empty when a new element of the
// same class takes the memory the freed one had.
TEST(ObjectMemory, WeakReferenceToAFreedElementDoesNotFindItsSuccessor) {
  auto* first = new TElement();
  WeakRef<TElement> ref(first);
  const std::uint32_t firstHandle = ObjectHandles::handleOf(first);
  delete first;
  std::vector<std::unique_ptr<TElement>> after;
  for (int i = 0; i < 8; ++i) {
    after.push_back(std::make_unique<TElement>());
    EXPECT_NE(ObjectHandles::handleOf(after.back().get()), firstHandle);
  }
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(ObjectHandles::find(firstHandle), nullptr);
}

// Objects made on a thread that has ended are freed on another, and objects
// made here are freed on a thread: each keeps its bytes, and the memory each
// thread was given back stays usable after that thread ends.
TEST(ObjectMemory, ObjectsFreedOnAnotherThreadThanTheOneThatMadeThem) {
  std::vector<std::unique_ptr<PatternBase>> fromWorker;
  std::thread maker([&] {
    for (int i = 0; i < 500; ++i) fromWorker.push_back(kMakers[i % std::size(kMakers)](0x5A));
    // Some of them freed on the worker, so that its own list holds blocks when it ends.
    fromWorker.resize(300);
  });
  maker.join();
  for (const auto& o : fromWorker) ASSERT_TRUE(o->Holds(0x5A));
  fromWorker.clear();

  std::vector<std::unique_ptr<PatternBase>> fromHere;
  for (int i = 0; i < 500; ++i) fromHere.push_back(kMakers[i % std::size(kMakers)](0xA5));
  std::thread freer([&] {
    for (const auto& o : fromHere) ASSERT_TRUE(o->Holds(0xA5));
    fromHere.clear();
    // Made and kept past the thread's end.
    for (int i = 0; i < 200; ++i) fromWorker.push_back(kMakers[i % std::size(kMakers)](0x3C));
  });
  freer.join();
  for (const auto& o : fromWorker) EXPECT_TRUE(o->Holds(0x3C));
  // What this thread took back is handed out again whole.
  std::vector<std::unique_ptr<PatternBase>> again;
  for (int i = 0; i < 500; ++i) again.push_back(kMakers[i % std::size(kMakers)](0x77));
  for (const auto& o : again) EXPECT_TRUE(o->Holds(0x77));
}

}  // namespace
}  // namespace lhp
