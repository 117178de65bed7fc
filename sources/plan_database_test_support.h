#pragma once
// Helpers of the plan-database tests (header only, not part of the library):
// the same test code on an SQLite file and on the PostgreSQL server that
// scripts/start_services.sh starts (LHP_TEST_PG), each test in a schema of
// its own there.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <string>

#include "engine/server_connection.h"
#include "sources/plan_database.h"

namespace lhp::sources::testing_plandb {

namespace fs = std::filesystem;

class TempDirectory {
 public:
  TempDirectory() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("lhp-plandb-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~TempDirectory() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

struct Backend {
  std::string name;
};
inline void PrintTo(const Backend& b, std::ostream* os) { *os << b.name; }

inline ::testing::internal::ParamGenerator<Backend> Backends() {
  return ::testing::Values(Backend{"sqlite3"}, Backend{"postgresql"});
}
inline std::string BackendName(const ::testing::TestParamInfo<Backend>& i) { return i.param.name; }

class BackendTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam().name == "postgresql") {
      const char* pg = std::getenv("LHP_TEST_PG");
      // As every server test here: a skip, which LHP_NO_SKIPS=1 (CI) counts as a failure.
      if (!pg || !*pg) GTEST_SKIP() << "LHP_TEST_PG not set (scripts/start_services.sh starts a server)";
      // The login travels apart from the alias, as a user gives it.
      std::istringstream in(pg);
      std::string word;
      while (in >> word) {
        if (word.rfind("user=", 0) == 0) user_ = word.substr(5);
        else if (word.rfind("password=", 0) == 0) password_ = word.substr(9);
        else base_ += word + " ";
      }
      static std::atomic<int> n{0};
      schema_ = "lhp_plandb_" + std::to_string(::getpid()) + "_" + std::to_string(n++);
      {
        engine::ServerConnection admin("postgresql", pg, "LHP_ORAC");
        admin.execute("SET client_min_messages TO warning");
        admin.execute("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
        admin.execute("CREATE SCHEMA " + schema_);
      }
      alias_ = {"LHP", "postgresql", base_ + "options='-csearch_path=" + schema_ + " -cclient_min_messages=warning'"};
    } else {
      alias_ = {"LHP", "sqlite3", (dir_ / "lhp.sqlite").string()};
      user_ = "LHP";
      password_ = "";
    }
    conn_ = connect();
  }
  void TearDown() override {
    conn_.reset();
    if (!schema_.empty()) {
      engine::ServerConnection admin("postgresql", std::getenv("LHP_TEST_PG"), "LHP_ORAC");
      admin.execute("SET client_min_messages TO warning");
      admin.execute("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    }
  }
  // A new connection to the test database.
  std::shared_ptr<engine::ServerConnection> connect() const {
    return std::make_shared<engine::ServerConnection>(alias_.backend, ConnectStringWithLogin(alias_, user_, password_),
                                                      "LHP_ORAC", std::vector<std::string>{password_});
  }
  const PlanAlias& alias() const { return alias_; }
  const std::string& loginUser() const { return user_; }
  const std::string& loginPassword() const { return password_; }

  TempDirectory dir_;
  std::shared_ptr<engine::ServerConnection> conn_;

 private:
  PlanAlias alias_;
  std::string user_, password_, base_, schema_;
};

}  // namespace lhp::sources::testing_plandb
