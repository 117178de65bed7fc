/*
 * The fixture gives each test one PlanDatabase over the base fixture's connection, with the plan
 * tables created, and builds a second database only when a test calls connectSecond. FillUnit
 * writes a known set of rows under one unit key. PictureOf, RowCount and UnitRowCount read a unit
 * back by the same two key columns, so a test can copy a unit to another key or database and
 * compare both sides. SessionsOf serves code that opens databases itself through a factory.
 */
#pragma once
// Helpers of the plan-database administration tests (header only): a
// second database beside the test database (a second SQLite file, a second
// PostgreSQL schema), forest units with rows in every plan table, and a
// per-table picture of a unit's rows to compare copies with.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/memory_table.h"
#include "engine/server_connection.h"
#include "engine/value_util.h"
#include "sources/plan_database.h"
#include "sources/plan_database_test_support.h"
#include "sources/plan_row_copy.h"
#include "sources/unit_selection.h"

namespace lhp::sources::testing_plandb {

class AdminTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // A skip in the base SetUp ends only that function, so without this return the lines below
    // would go on and dereference conn_.
    if (IsSkipped()) return;
    CreatePlanDatabase(*conn_);
    db.Attach(conn_);
  }
  // Disconnect ends any open transaction first. On PostgreSQL, a session still holding locks on
  // tables of the second schema would make DROP SCHEMA wait. The base fixture comes last.
  void TearDown() override {
    db.Disconnect();
    nova.Disconnect();
    // The name is set only once secondAlias has run on PostgreSQL. The second SQLite database is a
    // file in dir_ and needs no drop.
    if (!secondSchema_.empty()) {
      engine::ServerConnection admin("postgresql", std::getenv("LHP_TEST_PG"), "LHP_NOVA");
      admin.execute("SET client_min_messages TO warning");
      admin.execute("DROP SCHEMA IF EXISTS " + secondSchema_ + " CASCADE");
    }
    BackendTest::TearDown();
  }
  bool pg() const { return GetParam().name == "postgresql"; }

  // The second database (LHP_NOVA); `schema` false leaves it without tables.
  PlanAlias secondAlias() {
    if (!pg()) return {"LHP_NOVA", "sqlite3", (dir_ / "nova.sqlite").string()};
    // The schema is made on the first call and reused later, so all second connections of one test
    // meet in the same database.
    if (secondSchema_.empty()) {
      static int n = 0;
      // The process id separates test processes running side by side, the counter separates tests
      // of one process: process 4711 makes lhp_nova_4711_0, then lhp_nova_4711_1.
      secondSchema_ = "lhp_nova_" + std::to_string(::getpid()) + "_" + std::to_string(n++);
      engine::ServerConnection admin("postgresql", std::getenv("LHP_TEST_PG"), "LHP_NOVA");
      admin.execute("SET client_min_messages TO warning");
      admin.execute("CREATE SCHEMA " + secondSchema_);
    }
    std::string base;
    std::istringstream in(std::getenv("LHP_TEST_PG"));
    std::string word;
    // An alias carries no login, and ConnectStringWithLogin appends one later. "host=h user=u
    // dbname=d" becomes "host=h dbname=d ".
    while (in >> word)
      if (word.rfind("user=", 0) != 0 && word.rfind("password=", 0) != 0) base += word + " ";
    // The search path sends unqualified table names to the second schema, so the same SQL runs
    // against either database.
    return {"LHP_NOVA", "postgresql", base + "options='-csearch_path=" + secondSchema_ + " -cclient_min_messages=warning'"};
  }
  // Each call opens another connection. Creating the tables again is harmless because the schema
  // statements all say IF NOT EXISTS.
  std::shared_ptr<engine::ServerConnection> connectSecond(bool schema = true) {
    const PlanAlias a = secondAlias();
    auto c = std::make_shared<engine::ServerConnection>(a.backend, ConnectStringWithLogin(a, loginUser(), loginPassword()),
                                                        "LHP_NOVA", std::vector<std::string>{loginPassword()});
    if (schema) CreatePlanDatabase(*c);
    return c;
  }

  PlanDatabase db{"LHP_ORAC"};
  // Left unattached by SetUp. A test attaches a second connection when it needs one, and
  // TearDown's Disconnect does nothing otherwise.
  PlanDatabase nova{"LHP_NOVA"};

 private:
  std::string secondSchema_;
};

// A factory of window sessions over `connect`.
inline ConnectionFactory SessionsOf(std::function<std::shared_ptr<engine::ServerConnection>()> connect) {
  // The function is captured by value, so the factory can outlive the argument. It calls connect
  // anew for each database it hands out.
  return [connect](const std::string& name) {
    auto d = std::make_unique<PlanDatabase>(name);
    d->Attach(connect());
    return d;
  };
}

// Rows of a unit: `compartments` compartments (ODD 1..n, ODD_ID 1), each
// with two stands, the first with two stand groups, a layer, species,
// damage, regeneration, categories; the second stand with bare land and
// other land. Written through `c` and committed by the caller's connection.
inline void FillUnit(engine::ServerConnection& c, std::int64_t kod, std::int64_t id, int compartments,
                     const std::string& name = "Les") {
  using engine::Params;
  const Params k{{"k", kod}, {"i", id}};
  c.execute("INSERT INTO LHC (LHC_KOD, LHC_KOD_ID, LHC_NAZ, LHP_OD, LHP_DO) VALUES (:k, :i, :n, 2020, 2029)",
            {{"k", kod}, {"i", id}, {"n", name}});
  c.execute("INSERT INTO MAJETEK (LHC_KOD, LHC_KOD_ID, MAJ_KOD, MAJ_NAZ) VALUES (:k, :i, 1, 'Obec')", k);
  c.execute("INSERT INTO PARC_PL_JP (LHC_KOD, LHC_KOD_ID, KU_KOD, PARC, PLOCHA) VALUES (:k, :i, 600, '12/3', 1.5)", k);
  // One compartment adds 17 rows: two stands, one category, six rows for each of the two groups,
  // one bare land and one other land. With the three unit rows above, two compartments give 3 + 2
  // * 17 = 37.
  for (int o = 1; o <= compartments; ++o) {
    Params p{{"k", kod}, {"i", id}, {"o", std::int64_t{o}}};
    const std::string key = "LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR";
    c.execute("INSERT INTO POROST (" + key + ", MAJ_KOD, POR_TEXT) VALUES (:k, :i, :o, 1, 'A', '1', 1, 'porost')", p);
    c.execute("INSERT INTO POROST (" + key + ", MAJ_KOD) VALUES (:k, :i, :o, 1, 'A', '2', 1)", p);
    c.execute("INSERT INTO PREKRYV (" + key + ", KATEGORIE) VALUES (:k, :i, :o, 1, 'A', '1', '10a')", p);
    for (const char* psk : {"1", "2"}) {
      Params q = p;
      q.emplace_back("s", std::string(psk));
      c.execute("INSERT INTO POROST_SKUP (" + key + ", PSK, SLT, PSK_P, PSK_TEXT) VALUES (:k, :i, :o, 1, 'A', '1', :s, "
                "'3K', 2.25, 'text')", q);
      c.execute("INSERT INTO PS_V_KU (" + key + ", PSK, KU_KOD, PLOCHA) VALUES (:k, :i, :o, 1, 'A', '1', :s, 600, 2.25)", q);
      c.execute("INSERT INTO ETAZ (" + key + ", PSK, ETAZ, VEK, ETAZ_PP) VALUES (:k, :i, :o, 1, 'A', '1', :s, '1', 80, 1.0)", q);
      c.execute("INSERT INTO DREVINA (" + key + ", PSK, ETAZ, DR_ZKR, ZAST) VALUES (:k, :i, :o, 1, 'A', '1', :s, '1', 'SM', 7)", q);
      c.execute("INSERT INTO DREV_ZALES (" + key + ", PSK, ETAZ, ZAL_DR, ZAL_DR_P) VALUES (:k, :i, :o, 1, 'A', '1', :s, '1', "
                "'BK', 3)", q);
      c.execute("INSERT INTO SKODY (" + key + ", PSK, ETAZ, DR_ZKR, POSKOZ_D) VALUES (:k, :i, :o, 1, 'A', '1', :s, '1', 'SM', 2)", q);
    }
    c.execute("INSERT INTO BEZLESI (" + key + ", BZL, BZL_ID, BZL_P) VALUES (:k, :i, :o, 1, 'A', '2', 1, 1, 0.5)", p);
    c.execute("INSERT INTO JINE_POZ (" + key + ", JP, JP_ID, JP_P) VALUES (:k, :i, :o, 1, 'A', '2', 1, 1, 0.25)", p);
  }
}

// Every row of the unit per table, the key columns left out, sorted: two
// units with equal pictures hold the same rows.
using UnitPicture = std::map<std::string, std::vector<std::string>>;
inline UnitPicture PictureOf(engine::ServerConnection& c, std::int64_t kod, std::int64_t id) {
  UnitPicture pic;
  for (const std::string& t : PlanTableNames()) {
    auto rows = c.query("SELECT * FROM " + t + " WHERE LHC_KOD=:k AND LHC_KOD_ID=:i", {{"k", kod}, {"i", id}});
    std::vector<std::string> lines;
    for (std::int64_t r = 0; r < rows->recordCount(); ++r) {
      std::string line;
      const auto& f = rows->fields();
      for (std::size_t i = 0; i < f.size(); ++i) {
        if (engine::equalsIgnoreCase(f[i].name, "LHC_KOD") || engine::equalsIgnoreCase(f[i].name, "LHC_KOD_ID")) continue;
        // PostgreSQL reports unquoted column names in lower case and SQLite as declared. Upper
        // case makes pictures from both comparable.
        line += engine::toUpperAscii(f[i].name) + "=" + engine::valueToText(rows->readField(r, static_cast<int>(i)), f[i].type) + ";";
      }
      lines.push_back(line);
    }
    // The query has no ORDER BY, so row order means nothing. Duplicates stay in the list, and a
    // row copied twice therefore shows as a difference.
    std::sort(lines.begin(), lines.end());
    pic[t] = lines;
  }
  return pic;
}

// The table name is pasted into the SQL and must be a real table name. The count may arrive as
// integer, double or text, and all three are accepted.
inline std::int64_t RowCount(engine::ServerConnection& c, const std::string& table, std::int64_t kod, std::int64_t id) {
  auto r = c.query("SELECT COUNT(*) AS N FROM " + table + " WHERE LHC_KOD=:k AND LHC_KOD_ID=:i", {{"k", kod}, {"i", id}});
  const engine::Value v = r->readField(0, 0);
  if (auto* n = std::get_if<std::int64_t>(&v)) return *n;
  if (auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
  return std::stoll(std::get<std::string>(v));
}

// Zero means that no table named by PlanTableNames holds a row of the unit.
inline std::int64_t UnitRowCount(engine::ServerConnection& c, std::int64_t kod, std::int64_t id) {
  std::int64_t n = 0;
  for (const std::string& t : PlanTableNames()) n += RowCount(c, t, kod, id);
  return n;
}

}  // namespace lhp::sources::testing_plandb
