#pragma once
// A forest unit for the model's tests: kinds answered from a table of
// chosen texts, a settable mode and cadastral tables, and the lazily created
// container and transformation list of the real one (sources/forest_unit.h).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "forest/base/forest_set.h"
#include "forest/base/plan_data_sources.h"

namespace lhp {

class TLesniCelekDouble : public TObecnyLesniPrvek, public PlanDataSources {
  LHP_CLASS(TLesniCelekDouble, TObecnyLesniPrvek)
 public:
  std::uint8_t ZjistiDruhZdroje(const std::string& chosen) override;
  std::string Katastr6mist9Mist() const override { return mode; }
  CadastralTables* KatastryAObce() override { return cadastre; }
  TOwnerEntity* CiselGremo() override;
  TLesniMnozina* TransforDleMajiteleMN() override;
  PlanDataSources* OwnPlanSources() override { return this; }

  std::map<std::string, std::uint8_t> kinds;  // chosen text -> kind
  std::string mode = kCadastreCodeModeDefault;
  CadastralTables* cadastre = nullptr;         // not owned
  std::vector<std::string> detections;         // the texts ZjistiDruhZdroje was given

 private:
  WeakRef<TOwnerEntity> gremo_;
  WeakRef<TLesniMnozina> transfor_;
};

}  // namespace lhp
