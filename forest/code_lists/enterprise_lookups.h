#pragma once
// TFOraVZQ: the enterprise database (engine alias "VZQ", database
// "VZQ_ORAC") with the query components its loader uses, and the four name
// look-ups in the enterprise code lists (stewards, owners, organisation
// levels, cadastral areas).
//
// The look-ups bind every value; a code that the list does not hold answers
// "-" + code + "-". Errors of the database (no connection, no table) reach
// the caller. The codes are numeric columns on the server: a code that is
// not a whole number cannot be held and answers "-" + code + "-" without a
// statement.
//
// The account comes from the settings (EnterpriseAccount); the password is
// handed to the engine only and never put into a message.

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace lhp::engine {
class Database;
class Query;
class Session;
}  // namespace lhp::engine

namespace lhp {

// The login of the enterprise database, read from the settings by the
// program that creates the form.
struct EnterpriseAccount {
  std::string user = "LHP";
  std::string password;
};

class TFOraVZQ {
 public:
  // Finds the session's database "VZQ_ORAC" or adds it (alias "VZQ"), and
  // gives it the account; it is connected by the first look-up or query.
  TFOraVZQ(engine::Session& session, const EnterpriseAccount& account);
  // Disconnects the database (and removes it when this form added it).
  ~TFOraVZQ();
  TFOraVZQ(const TFOraVZQ&) = delete;
  TFOraVZQ& operator=(const TFOraVZQ&) = delete;

  // The unit's identifier in the enterprise database (LHC_ID of every
  // look-up but NazevKU).
  const std::string& VLHC_ID() const { return vlhcId_; }
  void SetVLHC_ID(std::string id) { vlhcId_ = std::move(id); }

  engine::Database& VZQ_Database() { return *database_; }
  // The loader's compartment and sub-compartment queries and the query of
  // the look-ups, all on VZQ_ORAC.
  engine::Query& Qu_ODD() { return *quOdd_; }
  engine::Query& Qu_DIL() { return *quDil_; }
  engine::Query& Qu_Cisel() { return *quCisel_; }

  // C_054 (LHC_ID, KOD) -> JMENO.
  std::string JmenoOLH(std::string_view kod);
  // C_MAJ (LHC_ID, MAJ_KOD, MAJ_DRUH) -> MAJ_NAZ; a missing owner answers
  // "-" + owner code + "-".
  std::string NazevMajitele(std::string_view majKod, std::string_view majDruh);
  // C_ORG_UR (KOD, LHC_ID, PORADI = level) -> POPIS; "-" + code + "-".
  std::string NazevOrgUrovne(std::string_view poradi, std::string_view kod);
  // C_KU (KOD) -> POPIS, whatever VLHC_ID holds.
  std::string NazevKU(std::string_view kod);

 private:
  struct Condition {
    const char* column;
    std::string_view value;
  };
  std::string lookUp(const char* table, std::initializer_list<Condition> conditions, const char* answer,
                     std::string_view code);

  engine::Session& session_;
  engine::Database* database_ = nullptr;
  bool ownsDatabase_ = false;
  std::unique_ptr<engine::Query> quOdd_, quDil_, quCisel_;
  std::string vlhcId_;
};

}  // namespace lhp
