// The checker's own code-list tables and the ORP code of a cadastral area.
#include "checker/checker_code_lists.h"

#include "engine/session.h"
#include "engine/table.h"
#include "forest/code_lists/code_list.h"
#include "forest/management/code_list_container.h"
#include "framework/tools/general_helpers.h"
#include "sources/cadastral_tables.h"

namespace lhp::checker {

// Opens four code-list tables on demand in one private session and derives the ORP code of a
// cadastral area from two of them. The table accessors share one opening routine, which remembers
// each attempt per table. One such object hangs as a child element on a tciselnik and is found
// again by scanning its children, so callers with the same code-list object share its open tables
// and its failed attempts.
CiselnikKontroly::CiselnikKontroly(std::filesystem::path directory)
    : directory_(std::move(directory)), session_(std::make_unique<engine::Session>()) {}

CiselnikKontroly::~CiselnikKontroly() {
  // Tables before their session.
  for (Slot* s : {&ku6a_, &ku6b_, &obce6_, &win96_}) s->table.reset();
}

std::filesystem::path CiselnikKontroly::Directory() const {
  return directory_.empty() ? ProgramDirectory() / "ciselnik" : directory_;
}

engine::Table* CiselnikKontroly::open(Slot& slot, const char* file) {
  if (slot.table || slot.tried) return slot.table.get();
  // Set before the attempt, so a failure counts as well and a file that appears later is not
  // picked up.
  slot.tried = true;
  auto t = std::make_unique<engine::Table>(session_.get());
  // The full path finds the file whatever its letter case.
  t->setTableName((Directory() / file).string());
  t->setReadOnly(true);
  try {
    t->open();
  } catch (const std::exception&) {
    return nullptr;
  }
  // Stored only once open has succeeded, so a table held in a slot was opened.
  slot.table = std::move(t);
  return slot.table.get();
}

engine::Table* CiselnikKontroly::tb_KU6a() { return open(ku6a_, "KU6.DB"); }
engine::Table* CiselnikKontroly::tb_KU6b() { return open(ku6b_, "KU.DB"); }
engine::Table* CiselnikKontroly::tbObce6() { return open(obce6_, "Obce.db"); }
engine::Table* CiselnikKontroly::Tb9_6Win() { return open(win96_, "9_6_WIN.db"); }

std::int32_t CiselnikKontroly::ORPzKU6(std::int32_t kodKu6) {
  engine::Table* areas = tb_KU6b();
  // Both tables are requested before either is tested, so a missing KU.DB still uses up the one
  // attempt at Obce.db.
  engine::Table* municipalities = tbObce6();
  if (!areas || !municipalities) return 0;
  sources::FormCadastralTables tables(*areas, *municipalities);
  return OrpZKatastru(kodKu6, tables).value_or(0);
}

namespace {

// The holder of the tables as a child of the code-list object.
class TCiselnikKontrolyPrvek : public TElement {
  LHP_CLASS(TCiselnikKontrolyPrvek, TElement)
 public:
  std::unique_ptr<CiselnikKontroly> tables;
};

}  // namespace

LHP_DEFINE_CLASS_NOPROPS(TCiselnikKontrolyPrvek)

CiselnikKontroly& CiselnikKontrolyOf(tciselnik& ciselnik) {
  for (int i = 0; i < ciselnik.Count(); ++i)
    if (auto* held = As<TCiselnikKontrolyPrvek>(ciselnik.GetElement(i))) return *held->tables;
  // Reached only when no child holds the tables yet; a second holder would open them again in
  // another session.
  auto* held = new TCiselnikKontrolyPrvek();
  held->tables = std::make_unique<CiselnikKontroly>(ciselnik.Directory());
  ciselnik.SetNextElement(held);
  return *held->tables;
}

// A free function, so that UseCheckerProfile can install its address as the model's rule.
std::int32_t ORPzKU6ZCiselniku(tciselnik& ciselnik, std::int32_t kodKu6) {
  return CiselnikKontrolyOf(ciselnik).ORPzKU6(kodKu6);
}

}  // namespace lhp::checker
