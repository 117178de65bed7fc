#pragma once
// The checker's own code-list tables of the "ciselnik" folder beside the
// program: the six-digit cadastral areas (KU6.DB), the areas with their
// municipality (KU.DB), the municipalities with their ORP (Obce.db) and
// 9_6_WIN.db, and the ORP code of a cadastral area over them.
//
// The forest model's tciselnik publishes its tables as properties; its
// class table is complete once built, so these stay a checker-side object
// that the checks hold beside it.

#include <cstdint>
#include <filesystem>
#include <memory>

namespace lhp {
class tciselnik;
}  // namespace lhp

namespace lhp::engine {
class Session;
class Table;
}  // namespace lhp::engine

namespace lhp::checker {

class CiselnikKontroly {
 public:
  // The folder the tables are opened from; empty: "ciselnik" beside the program.
  explicit CiselnikKontroly(std::filesystem::path directory = {});
  ~CiselnikKontroly();
  CiselnikKontroly(const CiselnikKontroly&) = delete;
  CiselnikKontroly& operator=(const CiselnikKontroly&) = delete;

  // Each table is opened on its first read, once: nil when that failed, and
  // from then on (callers take nil for a missing list).
  engine::Table* tb_KU6a();   // KU6.DB
  engine::Table* tb_KU6b();   // KU.DB, key KODKU6, KODOB
  engine::Table* tbObce6();   // Obce.db, key KODOB, CISORP
  engine::Table* Tb9_6Win();  // 9_6_WIN.db

  // CISORP + 200000 of the municipality of the cadastral area whose KODKU6
  // is the code; 0 when no area has that key, its municipality is not in
  // Obce.db or either table is missing.
  std::int32_t ORPzKU6(std::int32_t kodKu6);

  std::filesystem::path Directory() const;

 private:
  struct Slot {
    std::unique_ptr<engine::Table> table;
    bool tried = false;
  };
  engine::Table* open(Slot& slot, const char* file);

  std::filesystem::path directory_;
  // The session outlives the tables opened in it.
  std::unique_ptr<engine::Session> session_;
  Slot ku6a_, ku6b_, obce6_, win96_;
};

// The checker's tables beside a code-list object: made on the first call
// over the code-list object's directory, kept as its child and freed with it.
CiselnikKontroly& CiselnikKontrolyOf(tciselnik& ciselnik);

// NactiORPzKU6 of the model: the ORP code of the cadastral area from the
// tables beside the element's code-list object.
std::int32_t ORPzKU6ZCiselniku(tciselnik& ciselnik, std::int32_t kodKu6);

}  // namespace lhp::checker
