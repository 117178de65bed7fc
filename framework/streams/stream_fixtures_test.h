#pragma once
// Small classes and helpers shared by the stream file tests.

#include <string>
#include <string_view>
#include <vector>

#include "framework/core/element.h"
#include "framework/streams/stream_format.h"

namespace lhp::streamtest {

// A definitions-like row: one property of each streamed kind.
class TStreamRow : public TOwnerEntity {
  LHP_CLASS(TStreamRow, TOwnerEntity)
 public:
  TElement* GetRef() const { return ref_.get(); }
  void SetRef(TElement* e) { ref_ = e; }

  std::string Text;
  std::int32_t Number = 0;
  bool Flag = false;
  double Value = 0;
  char Letter = '\0';
  ShortStr Code;

 private:
  WeakRef<TElement> ref_;
};

// A row whose constructor sets non-zero values.
class TStreamDefaults : public TOwnerEntity {
  LHP_CLASS(TStreamDefaults, TOwnerEntity)
 public:
  std::string Text = "abc";
  std::int32_t Number = 5;
  bool Flag = true;
  double Value = 1.5;
};

// A code that reads trimmed and is kept as written.
class TStreamTrimmed : public TOwnerEntity {
  LHP_CLASS(TStreamTrimmed, TOwnerEntity)
 public:
  std::string Kept = "x ";
};

// A plain element without children or owner list.
class TStreamLeaf : public TNameElement {
  LHP_CLASS(TStreamLeaf, TNameElement)
 public:
  std::int32_t Number = 0;
};

// A property whose setter refuses negative numbers.
class TStreamPicky : public TOwnerEntity {
  LHP_CLASS(TStreamPicky, TOwnerEntity)
 public:
  std::int32_t GetLevel() const { return level_; }
  void SetLevel(std::int32_t v);

 private:
  std::int32_t level_ = 0;
};

void RegisterStreamFixtures();

std::string Hex(std::string_view bytes);
// "02 7F 06 01 41" -> bytes.
std::string Unhex(std::string_view text);

// Writes model files by hand, for files that our classes would not produce.
class GmxBuilder {
 public:
  GmxBuilder& Header();
  GmxBuilder& ClassDef(const std::string& name, std::int32_t id,
                       const std::vector<std::pair<std::string, std::int32_t>>& props);
  TaggedWriter w;
};

}  // namespace lhp::streamtest
