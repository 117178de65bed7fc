// Condition texts come from data files and settings: parsing any text must end
// in a tree or a SyntaxExcept, and evaluating a tree must answer a value or no
// value, whatever the text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/conditions/condition.h"

namespace {

class TFuzzProbe : public lhp::TOwnerEntity {
  LHP_CLASS(TFuzzProbe, lhp::TOwnerEntity)
 public:
  std::string S = "SM";
  double F = 0.3;
  std::int32_t I = 1;
  bool B = true;
  std::uint8_t Y = 200;
  char C = 'x';
};

}  // namespace

LHP_DEFINE_CLASS(TFuzzProbe, [](auto& b) {
  b.field("S", &TFuzzProbe::S);
  b.field("F", &TFuzzProbe::F);
  b.field("I", &TFuzzProbe::I);
  b.field("B", &TFuzzProbe::B);
  b.field("Y", &TFuzzProbe::Y);
  b.field("C", &TFuzzProbe::C);
})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<lhp::TCondition> condition;
  try {
    condition = lhp::CreateCondition(text);
  } catch (const lhp::SyntaxExcept& e) {
    // Positions point into the text or just past it.
    if (e.Position < 1 || e.Position > static_cast<int>(size) + 1) __builtin_trap();
    return 0;
  }
  static TFuzzProbe probe;
  (void)lhp::EvaluateCondition(&probe, condition.get());
  (void)lhp::EvaluateCondition(nullptr, condition.get());
  (void)condition->Describe();
  return 0;
}
