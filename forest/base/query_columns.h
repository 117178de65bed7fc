#pragma once
// Query-column descriptions: which value of which object a query column
// shows, under which condition, whether it is exported and of which type
// kind. Files and scripts create them by class name; nothing else reads them.

#include <cstdint>
#include <string>

#include "forest/base/forest_set.h"

namespace lhp {

class TKolonkaDotazu : public TObecnyLesniPrvek {
  LHP_CLASS(TKolonkaDotazu, TObecnyLesniPrvek)
 public:
  const std::string& Kolonka() const { return kolonka_; }
  void SetKolonka(std::string v) { kolonka_ = std::move(v); }
  const std::string& Objekt() const { return objekt_; }
  void SetObjekt(std::string v) { objekt_ = std::move(v); }
  const std::string& Podminka() const { return podminka_; }
  void SetPodminka(std::string v) { podminka_ = std::move(v); }
  // "ANO" when the trimmed, upper-cased text begins with "A", else "NE"; "" in a new column.
  const std::string& Exportovat() const { return exportovat_; }
  void SetExportovat(std::string v);
  // The name of the type kind ("Unknown" .. "DynArray"); a text that is not
  // exactly one of the names leaves the kind as it is.
  std::string TypeKind_nazev() const;
  void SetTypeKind_nazev(std::string v);
  std::int32_t TypeKind() const { return typeKind_; }
  std::int32_t DelkaFtString() const { return delkaFtString_; }
  void SetDelkaFtString(std::int32_t v) { delkaFtString_ = v; }

 private:
  std::string kolonka_, objekt_, podminka_, exportovat_;
  std::int32_t typeKind_ = 0;  // 0..17, the order of the type-kind names
  std::int32_t delkaFtString_ = 0;
};

class TKolonkaDotazuMN : public TLesniMnozina {
  LHP_CLASS(TKolonkaDotazuMN, TLesniMnozina)
 public:
  TKolonkaDotazuMN() { InitForestSet<TKolonkaDotazu>(*this, "KOL_DOT"); }
  const std::string& Nazev() const { return nazev_; }
  void SetNazev(std::string v) { nazev_ = std::move(v); }
  const std::string& OdkudPochazi() const { return odkudPochazi_; }
  void SetOdkudPochazi(std::string v) { odkudPochazi_ = std::move(v); }

 private:
  std::string nazev_, odkudPochazi_;
};

// Registers both classes with the class registry.
void RegisterQueryColumnClasses();

}  // namespace lhp
