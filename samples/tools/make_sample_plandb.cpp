// Creates an empty plan database (and enterprise tables) and loads a 1998 plan data set into it.
//
//   make_sample_plandb create BACKEND CONNECTION
//   make_sample_plandb load BACKEND CONNECTION ZRK_INI PROGRAM_DIR [LHC_KOD_ID]
//
// BACKEND is sqlite3, postgresql or odbc; CONNECTION the alias's string
// (an SQLite file, "host=... dbname=..."). No password is taken on the
// command line: PostgreSQL reads it from the user's ~/.pgpass (PGPASSFILE).
// "load" reads the plan data set that ZRK_INI names (DATA) and writes its
// header and every compartment in one transaction, committed at the end.

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "engine/server_connection.h"
#include "forest/forest_classes.h"
#include "forest/tree/plan_tree.h"
#include "sources/loader98.h"
#include "sources/ovr98.h"
#include "sources/plan_database.h"
#include "sources/plan_database_writer.h"

using namespace lhp;
using namespace lhp::sources;

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: make_sample_plandb create|load BACKEND CONNECTION [ZRK_INI PROGRAM_DIR [LHC_KOD_ID]]\n";
    return 2;
  }
  const std::string command = argv[1];
  try {
    auto conn = std::make_shared<engine::ServerConnection>(argv[2], argv[3], "LHP_ORAC");
    CreatePlanDatabase(*conn);
    CreateEnterpriseDatabase(*conn);
    if (command == "create") return 0;
    if (command != "load" || argc < 6) {
      std::cerr << "load needs ZRK_INI and PROGRAM_DIR\n";
      return 2;
    }
    RegisterForestClasses();
    NeptatSeNaAdresar = false;
    Ovr98Options opt;
    opt.zrkIni = argv[4];
    opt.programDirectory = argv[5];
    opt.program = Ovr98Program::CheckerOrTransfer;
    TOvr98 form(opt);
    if (form.Status() != Ovr98Status::Open) {
      std::cerr << "the plan data set cannot be opened\n";
      return 1;
    }
    const std::int64_t id = argc > 6 ? std::atoll(argv[6]) : 1;
    TLHC lhc;
    NactiLHC98(lhc, form);
    PlanDatabase db("LHP_ORAC");
    db.Attach(conn);
    UlozLHCDoLHP(db, lhc, lhc.LHC_KOD(), id);
    int count = 0;
    for (form.TB_ODD.first(); !form.TB_ODD.eof(); ++count) {
      std::unique_ptr<TOddeleni> o = NactiOddeleni98(form);
      UlozOddeleniDoLHP(db, *o, lhc.LHC_KOD(), id);
    }
    db.OperationCompleted();
    db.Commit();
    std::cout << "unit " << lhc.LHC_KOD() << "/" << id << ": " << count << " compartments\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
