#pragma once
// What the forest model asks of the plan data sources: the whole forest
// unit and the 1998 data form. The sources layer implements it; the forest
// model reaches it through TObecnyLesniPrvek::PlanSources() of the forest
// unit above an element. TLesniCelekDouble (management/forest_unit_double.h)
// is the stand-in of the model's tests.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "forest/base/forest_set.h"

namespace lhp {

// The cadastral-area table (KU.db, key KODKU6) and the municipality table
// (Obce.db, index KODOB) of the 1998 data form, the second a detail of the
// first through KODOB.
class CadastralTables {
 public:
  virtual ~CadastralTables() = default;
  // Moves the area table to the first row whose KODKU6 is not less than the
  // code, or to its last row when there is none; false for an empty table.
  // The municipality table then stands on the first row of the area's KODOB.
  virtual bool MoveAreaToNearest(std::int32_t kodKu6) = 0;
  // A field of the current area row; "" without one.
  virtual std::string AreaField(std::string_view field) const = 0;
  // A field of the current municipality row; "" when the area's KODOB has no row.
  virtual std::string MunicipalityField(std::string_view field) const = 0;
  // Moves the municipality table to the first row whose KODOB is not less
  // than the text (the last row when none); false for an empty table.
  virtual bool MoveMunicipalityToNearest(std::string_view kodOb) = 0;

  // Exact-match forms over the nearest-key moves: the area row whose KODKU6
  // is the code (the municipality table following it), the first
  // municipality row whose KODOB is the text (blanks around ignored). False,
  // wherever the tables then stand, when no row has the key.
  virtual bool MoveAreaToKey(std::int32_t kodKu6);
  virtual bool MoveMunicipalityToKey(std::string_view kodOb);
};

// The offset of municipality (ORP) codes in the stored LES_URAD.
inline constexpr std::int32_t kOrpOffset = 200000;

// How six- and nine-digit forestry-office codes are read (rsl.ini
// [ObecneParametry] Katastr6mist9Mist, upper-cased without blanks).
enum class CadastreCodeMode : std::uint8_t { DleDat, Ku6Mist, Ku9Mist };
inline constexpr const char* kCadastreCodeModeDefault = "dleDat";
// DLEDAT, KU6MIST or KU9MIST; anything else is DleDat with recognised false.
CadastreCodeMode ParseCadastreCodeMode(std::string_view text, bool* recognised = nullptr);

class PlanDataSources {
 public:
  virtual ~PlanDataSources() = default;
  // Detects the kind of the source chosen (a directory, or the chooser's
  // words "ALIAS" and "VZQ" for the two databases), stores it as the forest unit's kind and answers it;
  // kSourceUnknown when nothing is recognised.
  virtual std::uint8_t ZjistiDruhZdroje(const std::string& chosen) = 0;
  // The forestry-office mode text; "dleDat" unless rsl.ini says otherwise.
  virtual std::string Katastr6mist9Mist() const = 0;
  // The cadastral tables of the 1998 data form; nil without one.
  virtual CadastralTables* KatastryAObce() = 0;
  // The code-list container: a child "CiselGremo" of the forest unit,
  // created on the first call; later calls answer the same one. Never nil.
  virtual TOwnerEntity* CiselGremo() = 0;
  // The owner-transformation list, loaded or created empty on the first
  // call; later calls answer the same one. Never nil.
  virtual TLesniMnozina* TransforDleMajiteleMN() = 0;
};

// Cadastral tables over rows held in memory (each a field -> text map);
// the municipality rows in KODOB order.
class MemoryCadastralTables : public CadastralTables {
 public:
  using Row = std::map<std::string, std::string>;
  MemoryCadastralTables(std::vector<Row> areas, std::vector<Row> municipalities);
  bool MoveAreaToNearest(std::int32_t kodKu6) override;
  std::string AreaField(std::string_view field) const override;
  std::string MunicipalityField(std::string_view field) const override;
  bool MoveMunicipalityToNearest(std::string_view kodOb) override;
  // Scans for the key: the rows need not be in key order.
  bool MoveAreaToKey(std::int32_t kodKu6) override;
  bool MoveMunicipalityToKey(std::string_view kodOb) override;

 private:
  void followArea();
  std::vector<Row> areas_;
  std::vector<Row> municipalities_;
  int area_ = -1;
  int municipality_ = -1;
};

}  // namespace lhp
