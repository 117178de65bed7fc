// The adapters that put each plan source of the suite behind PlanSource.

#include "sources/plan_source.h"

#include <algorithm>
#include <optional>

#include "base/string_helpers.h"
#include "engine/server_connection.h"
#include "forest/code_lists/code_list.h"
#include "framework/core/class_info.h"
#include "forest/tree/plan_tree.h"
#include "framework/tools/general_helpers.h"
#include "sources/enterprise_loader.h"
#include "sources/exchange_source.h"
#include "sources/forest_unit.h"
#include "sources/loader97.h"
#include "sources/loader98.h"
#include "sources/ovr97.h"
#include "sources/ovr98.h"
#include "sources/plan_database.h"
#include "sources/plan_database_loader.h"

namespace lhp::sources {

namespace fs = std::filesystem;

namespace {

// Listing and seeking both convert through here, so a number that the list gives can be found
// again by the seek.
std::int32_t compartmentNumber(engine::Table& odd) { return DigitsToInt(TrimBlanks(odd.asString("ODD"))); }

// The compartment table on the row of that number; false when none has it.
bool seekCompartment(engine::Table& odd, std::int32_t number) {
  // The scan starts at the first row wherever the table stood, and it stops on the first match,
  // leaving the table there for the loader. Without a match the table is left at its end.
  for (odd.first(); !odd.eof(); odd.next())
    if (compartmentNumber(odd) == number) return true;
  return false;
}

std::vector<std::int32_t> compartmentsOf(engine::Table& odd) {
  std::vector<std::int32_t> out;
  for (odd.first(); !odd.eof(); odd.next()) out.push_back(compartmentNumber(odd));
  // The erase drops equal neighbours only, so the sort has to come first: 3, 1, 3 becomes 1, 3, 3
  // and then 1, 3.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The keys are text, where "10" sorts before "2"; converting before the sort gives 2, 10. Keys
// that differ just in surrounding blanks fall together into one number.
std::vector<std::int32_t> numbersOfKeys(const std::vector<std::string>& keys) {
  std::vector<std::int32_t> out;
  for (const std::string& k : keys) out.push_back(DigitsToInt(TrimBlanks(k)));
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The form takes its plan directory from the settings and asks nothing.
template <class Form, class Options>
std::unique_ptr<Form> makeFormWithoutQuestion(const Options& options) {
  // The flag is global and is read while the form is built, so it is set around the constructor
  // and put back on both ways out. Left set after an exception, it would also silence the question
  // for forms opened later.
  const bool before = NeptatSeNaAdresar;
  NeptatSeNaAdresar = true;
  std::unique_ptr<Form> form;
  try {
    form = std::make_unique<Form>(options);
  } catch (...) {
    NeptatSeNaAdresar = before;
    throw;
  }
  NeptatSeNaAdresar = before;
  return form;
}

// The loaders behind a forest unit write the header into the unit's own
// record; the caller's record gets a copy of its plain values.
void copyHeader(const TLHC& from, TLHC& to) {
  for (const PropInfo* p : from.classInfo().properties()) {
    // The target keeps its own Name. Properties that cannot be both read and written are passed
    // over.
    if (!p->readable() || !p->writable() || p->name == "Name") continue;
    if (!p->isOrdinal() && !p->isString() && p->kind != TypeKind::Float) continue;
    // Both records are of the same class, so a property found in one exists in the other, and text
    // serves as the common form for numbers and strings.
    to.WritePropertyAsText(p->name, from.ReadPropertyAsText(p->name));
  }
}

// Open builds the form, and the other calls work on its tables. The code lists are filled at the
// first request and then kept, so repeated calls give the same pointer, valid until End.
class Paradox98Source final : public PlanSource {
 public:
  explicit Paradox98Source(const Ovr98Options& options) : options_(options) {}
  bool Open() override {
    form_ = makeFormWithoutQuestion<TOvr98>(options_);
    if (form_->Status() == Ovr98Status::Open) return true;
    // A form that did not open is dropped at once, so form_ holds an open form or nothing.
    form_.reset();
    return false;
  }
  void ReadHeader(TLHC& lhc) override {
    form_->TB_LHC.first();
    NactiLHC98(lhc, *form_);
  }
  tciselnik* CodeLists() override {
    if (!codeLists_) {
      codeLists_ = std::make_unique<tciselnik>();
      NactiCiselniky98(*codeLists_, *form_);
    }
    return codeLists_.get();
  }
  std::vector<std::int32_t> Compartments() override { return compartmentsOf(form_->TB_ODD); }
  std::unique_ptr<TOddeleni> LoadCompartment(std::int32_t number) override {
    // The loader gets no number: it builds the compartment at the row where TB_ODD stands and
    // moves the table on. Seeking before each load is what lets compartments be loaded in any
    // order, or twice.
    if (!seekCompartment(form_->TB_ODD, number)) return nullptr;
    return NactiOddeleni98(*form_);
  }
  void End() override {
    // The lists were filled from the form's tables, so they are freed before the form.
    codeLists_.reset();
    form_.reset();
  }

 private:
  Ovr98Options options_;
  // Members are destroyed in reverse order, so with the form declared first the lists still go
  // before it when End was not called.
  std::unique_ptr<TOvr98> form_;
  std::unique_ptr<tciselnik> codeLists_;
};

// Works like the 1998 adapter, with the form and loaders of the 1997 layout: seek the row, then
// load from it, and fill the code lists once on demand.
class Paradox97Source final : public PlanSource {
 public:
  explicit Paradox97Source(const OvrOptions& options) : options_(options) {}
  bool Open() override {
    form_ = makeFormWithoutQuestion<TOvr>(options_);
    if (form_->Status() == OvrStatus::Open) return true;
    form_.reset();
    return false;
  }
  void ReadHeader(TLHC& lhc) override {
    form_->Tb_LHC.first();
    NactiLHC_db(lhc, *form_);
  }
  tciselnik* CodeLists() override {
    if (!codeLists_) {
      codeLists_ = std::make_unique<tciselnik>();
      NactiCiselniky_db(*codeLists_, *form_);
    }
    return codeLists_.get();
  }
  std::vector<std::int32_t> Compartments() override { return compartmentsOf(form_->TB_ODD); }
  std::unique_ptr<TOddeleni> LoadCompartment(std::int32_t number) override {
    if (!seekCompartment(form_->TB_ODD, number)) return nullptr;
    return NactiOddeleni_db(*form_);
  }
  void End() override {
    codeLists_.reset();
    form_.reset();
  }

 private:
  OvrOptions options_;
  std::unique_ptr<TOvr> form_;
  std::unique_ptr<tciselnik> codeLists_;
};

// The forest unit does the work here: it owns the header record, the code lists and the opened
// standard, and it finds a compartment by number itself, so no seek is needed.
class ExchangePlanSource final : public PlanSource {
 public:
  ExchangePlanSource(fs::path dir, fs::path programDir) : dir_(std::move(dir)), programDir_(std::move(programDir)) {}
  bool Open() override {
    unit_ = std::make_unique<TLesniCelek>();
    // Both directories must be set before the open call, which takes no argument and can learn
    // them only from the unit.
    unit_->SetAdresarProgramu(programDir_);
    unit_->SetAdresarStandardu(dir_.string());
    if (!unit_->OtevriStandard98()) {
      unit_.reset();
      return false;
    }
    // The list is built once at opening, so Compartments just converts it and needs no earlier
    // call besides Open.
    unit_->Standard()->vytvorSeznamOddeleni();
    return true;
  }
  void ReadHeader(TLHC& lhc) override {
    unit_->Standard()->nactiHlavicku();
    copyHeader(*unit_->LHC(), lhc);
  }
  // The unit owns this object, so the pointer is good until End.
  tciselnik* CodeLists() override { return unit_->Ciselnik(); }
  std::vector<std::int32_t> Compartments() override { return numbersOfKeys(unit_->Standard()->SeznamOddeleni()); }
  std::unique_ptr<TOddeleni> LoadCompartment(std::int32_t number) override {
    return unit_->NactiOddeleniStandardu98(number);
  }
  void End() override { unit_.reset(); }

 private:
  fs::path dir_, programDir_;
  std::unique_ptr<TLesniCelek> unit_;
};

class OldRecordsPlanSource final : public PlanSource {
 public:
  OldRecordsPlanSource(fs::path dir, fs::path programDir) : dir_(std::move(dir)), programDir_(std::move(programDir)) {}
  bool Open() override {
    unit_ = std::make_unique<TLesniCelek>();
    unit_->SetAdresarProgramu(programDir_);
    // The plan directory reaches the unit through this call alone. It therefore has to come before
    // the preparation and the listing below, besides checking that the directory holds old
    // records.
    if (unit_->ZjistiDruhZdroje(dir_.string()) != kSourceOldRecords) {
      unit_.reset();
      return false;
    }
    unit_->PripravLHP160();
    unit_->VytvorSeznamOddeleniLHP160();
    return true;
  }
  void ReadHeader(TLHC& lhc) override {
    // When the unit cannot read its header, the caller's record stays as it was.
    if (unit_->NactiHlavickuLHP160()) copyHeader(*unit_->LHC(), lhc);
  }
  tciselnik* CodeLists() override { return nullptr; }
  std::vector<std::int32_t> Compartments() override { return numbersOfKeys(unit_->SeznamOddeleniLHP160()); }
  std::unique_ptr<TOddeleni> LoadCompartment(std::int32_t number) override {
    return unit_->NactiOddeleniLHP160(number);
  }
  void End() override { unit_.reset(); }

 private:
  fs::path dir_, programDir_;
  std::unique_ptr<TLesniCelek> unit_;
};

class PlanDatabasePlanSource final : public PlanSource {
 public:
  PlanDatabasePlanSource(std::shared_ptr<engine::ServerConnection> connection, std::int64_t kod, std::int64_t id)
      : connection_(std::move(connection)), kod_(kod), id_(id) {}
  bool Open() override {
    // A null connection is accepted by the constructor and turns into a failed Open here.
    if (!connection_) return false;
    db_ = std::make_unique<PlanDatabase>("LHP_ORAC");
    db_->Attach(connection_);
    return true;
  }
  void ReadHeader(TLHC& lhc) override { NactiLHCOracleLHP(lhc, *db_, kod_, id_); }
  tciselnik* CodeLists() override { return nullptr; }
  std::vector<std::int32_t> Compartments() override {
    std::vector<std::int32_t> out;
    // A number can occur under several identifiers. The keys come in order, so comparing with the
    // last number is enough: 5, 5, 7 gives 5, 7.
    for (const OddKey& k : OddeleniOracleLHP(*db_, kod_, id_)) {
      const auto n = static_cast<std::int32_t>(k.odd);
      if (out.empty() || out.back() != n) out.push_back(n);
    }
    return out;
  }
  std::unique_ptr<TOddeleni> LoadCompartment(std::int32_t number) override {
    // The first identifier of that number, in key order.
    for (const OddKey& k : OddeleniOracleLHP(*db_, kod_, id_))
      if (k.odd == number) return NactiOddeleniOracleLHP(*db_, nullptr, kod_, id_, k);
    // The keys are queried again at each load, so this answer reflects the database at the time of
    // the call.
    return nullptr;
  }
  void End() override {
    // The check lets End follow a failed Open or an earlier End, where there is no database
    // object.
    if (db_) db_->Disconnect();
    db_.reset();
  }

 private:
  std::shared_ptr<engine::ServerConnection> connection_;
  std::int64_t kod_, id_;
  std::unique_ptr<PlanDatabase> db_;
};

// The two numbers have different uses: kod_ goes into reading the header alone, while compartments
// and their trees are found by lhcId_.
class EnterprisePlanSource final : public PlanSource {
 public:
  EnterprisePlanSource(std::shared_ptr<engine::ServerConnection> connection, std::int64_t kod, std::int64_t lhcId)
      : connection_(std::move(connection)), kod_(kod), lhcId_(lhcId) {}
  bool Open() override {
    if (!connection_) return false;
    db_ = std::make_unique<PlanDatabase>("VZQ_ORAC");
    db_->Attach(connection_);
    return true;
  }
  void ReadHeader(TLHC& lhc) override { NactiLHCOracleVZQ(lhc, *db_, kod_, lhcId_); }
  tciselnik* CodeLists() override { return nullptr; }
  std::vector<std::int32_t> Compartments() override {
    std::vector<std::int32_t> out;
    for (std::int64_t odd : OddeleniOracleVZQ(*db_, lhcId_)) {
      const auto n = static_cast<std::int32_t>(odd);
      // Equal numbers are dropped only when they are neighbours, so this relies on the query
      // returning them in ascending order.
      if (out.empty() || out.back() != n) out.push_back(n);
    }
    return out;
  }
  std::unique_ptr<TOddeleni> LoadCompartment(std::int32_t number) override {
    // Only a compartment the unit lists: the loader would build an empty one of any number.
    const std::vector<std::int32_t> listed = Compartments();
    if (std::find(listed.begin(), listed.end(), number) == listed.end()) return nullptr;
    return NactiOddeleniOracleVZQ(*db_, lhcId_, number);
  }
  void End() override {
    if (db_) db_->Disconnect();
    db_.reset();
  }

 private:
  std::shared_ptr<engine::ServerConnection> connection_;
  std::int64_t kod_, lhcId_;
  std::unique_ptr<PlanDatabase> db_;
};

}  // namespace

// The factories just store their arguments; files and databases are first touched in Open, which
// is also where a failure shows.
std::unique_ptr<PlanSource> MakeParadox98Source(const Ovr98Options& options) {
  return std::make_unique<Paradox98Source>(options);
}
std::unique_ptr<PlanSource> MakeParadox97Source(const OvrOptions& options) {
  return std::make_unique<Paradox97Source>(options);
}
std::unique_ptr<PlanSource> MakeExchangeSource(const fs::path& dir, const fs::path& programDir) {
  return std::make_unique<ExchangePlanSource>(dir, programDir);
}
std::unique_ptr<PlanSource> MakeOldRecordsSource(const fs::path& dir, const fs::path& programDir) {
  return std::make_unique<OldRecordsPlanSource>(dir, programDir);
}
std::unique_ptr<PlanSource> MakePlanDatabaseSource(std::shared_ptr<engine::ServerConnection> connection,
                                                   std::int64_t kod, std::int64_t id) {
  // The connection is shared, and the adapter keeps its share until it is destroyed, even after
  // End.
  return std::make_unique<PlanDatabasePlanSource>(std::move(connection), kod, id);
}
std::unique_ptr<PlanSource> MakeEnterpriseSource(std::shared_ptr<engine::ServerConnection> connection,
                                                 std::int64_t kod, std::int64_t lhcId) {
  // Both numbers have the same type, so a swapped pair would compile and quietly select another
  // unit: kod comes first, lhcId second.
  return std::make_unique<EnterprisePlanSource>(std::move(connection), kod, lhcId);
}

}  // namespace lhp::sources
