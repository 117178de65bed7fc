#pragma once
// The cadastral tables of the 1998 data form as the forest model asks for
// them: the cadastral areas (KU.db, key KODKU6) and, following the current
// area through the form's master-detail link on KODOB, its municipality
// (Obce.db, index KODOB).

#include <cstdint>
#include <string>
#include <string_view>

#include "forest/base/plan_data_sources.h"

namespace lhp::engine {
class Table;
}

namespace lhp::sources {

class FormCadastralTables : public CadastralTables {
 public:
  // Both tables stay the form's; they must be open for the moves to answer true.
  FormCadastralTables(engine::Table& areas, engine::Table& municipalities);
  bool MoveAreaToNearest(std::int32_t kodKu6) override;
  std::string AreaField(std::string_view field) const override;
  std::string MunicipalityField(std::string_view field) const override;
  bool MoveMunicipalityToNearest(std::string_view kodOb) override;

 private:
  engine::Table& areas_;
  engine::Table& municipalities_;
};

}  // namespace lhp::sources
