// Source detection of the forest unit: the general source search, the
// ordered tests of the chosen directory, and the loading by the kind found.
#include <filesystem>
#include <string>
#include <vector>

#include "base/string_helpers.h"
#include "engine/session.h"
#include "engine/table.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "sources/chooser.h"
#include "sources/exchange_source.h"
#include "sources/forest_unit.h"
#include "sources/settings.h"

namespace lhp::sources {

namespace fs = std::filesystem;

namespace {

// A chosen directory without its trailing separators; a root ("/", "C:\\")
// stays a root.
std::string bezKoncovehoOddelovace(std::string dir) {
  const std::size_t keep = dir.size() >= 2 && dir[1] == ':' ? 3 : 1;
  while (dir.size() > keep && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  return dir;
}

// How the user is told which source a directory held.
std::string nazevDruhu(std::uint8_t kind) {
  switch (kind) {
    case kSourceOldRecords: return "staré věty LHP160";
    case kSourceParadox1997: return "data Morvik 97";
    case kSourceParadox1998: return "data Morvik 98";
    case kSourceStandardOlder:
    case kSourceStandard:
    case kSourceStandard2000: return "výměnný standard";
    default: return "neznámá data";
  }
}

// The digits of a text as a whole number; 0 without any.
std::int64_t cislice(const std::string& text) {
  std::int64_t v = 0;
  for (char c : text)
    if (c >= '0' && c <= '9' && v < (INT64_MAX - 9) / 10) v = v * 10 + (c - '0');
  return v;
}

}  // namespace

std::uint8_t TLesniCelek::ZjistiDruhZdroje() {
  std::string start = ZrkSettings::HomeDirectory();
  if (!zrkIniDetekce_.empty()) start = ZrkSettings(zrkIniDetekce_).Read("DATA_OBECNE", start);
  return ZjistiDruhZdroje(VyhledejZdroj(start));
}

std::uint8_t TLesniCelek::ZjistiDruhZdroje(const std::string& chosen) {
  const std::string answer = bezKoncovehoOddelovace(TrimBlanks(chosen));
  // The tests run in this order and a later match wins: old records, then
  // the exchange standard, then a Paradox data set over either.
  std::uint8_t kind = kSourceUnknown;
  std::vector<std::uint8_t> found;
  if (answer == kAliasAnswer) {
    kind = kSourceOraclePlan;
  } else if (answer == kEnterpriseAnswer) {
    kind = kSourceEnterpriseOracle;
  } else if (answer != kNicSeNavybralo) {
    std::error_code ec;
    if (answer.empty() || !fs::is_directory(answer, ec)) {
      ShowMessage("Adresář \"" + answer + "\" neexistuje, lesní celek nenačítám.");
      SetOwnDruhZdroje(kind);
      return kind;
    }
    zjistiStareVety(answer, kind);
    if (kind != kSourceUnknown) found.push_back(kind);
    if (std::uint8_t standard = DruhStandarduVAdresari(answer); standard != kSourceUnknown) {
      kind = standard;
      found.push_back(kind);
      adresarStandardu_ = answer;
    }
    // The table is opened by its path through the engine and its field
    // list read: the directory name never becomes statement text. A table
    // that cannot be read is the engine's error, reported by the caller.
    if (fs::path lhcDb = FindEntryIgnoringCase(answer, "LHC.DB"); !lhcDb.empty()) {
      engine::Session session;
      engine::Table t(&session);
      t.setTableName(lhcDb.string());
      t.setReadOnly(true);
      t.open();
      kind = t.hasField("LHC_PN_PRO") ? kSourceParadox1998 : kSourceParadox1997;
      found.push_back(kind);
      t.first();
      if (!t.eof() && t.hasField("LHC_KOD")) LHC()->SetLHC_KOD(static_cast<std::int32_t>(cislice(t.asString("LHC_KOD"))));
    }
    if (found.empty()) {
      ShowMessage("V adresáři \"" + answer +
                  "\" nejsou data lesního celku. Hledány byly: soubory *.*V (staré věty LHP160), PP.FST s JP.FST "
                  "(výměnný standard) a LHC.DB (data Morvik 97 a 98).");
    } else if (found.size() > 1) {
      std::string also;
      for (std::size_t i = 0; i + 1 < found.size(); ++i) also += (also.empty() ? "" : ", ") + nazevDruhu(found[i]);
      ShowMessage("V adresáři \"" + answer + "\" jsou " + nazevDruhu(kind) + " i " + also + ". Načítám " +
                  nazevDruhu(kind) + ".");
    }
  }
  SetOwnDruhZdroje(kind);
  if (kind == kSourceUnknown) return kind;
  const bool database = kind == kSourceOraclePlan || kind == kSourceEnterpriseOracle;
  if (!database) adresarObecnychDat_ = answer;
  if (!zrkIniDetekce_.empty()) {
    ZrkSettings zrk(zrkIniDetekce_);
    // The kind has a key of its own; DATA_OBECNE only ever holds a directory.
    zrk.Write(kZrkPosledniDruhZdroje, std::to_string(kind));
    if (!database) zrk.Write("DATA_OBECNE", answer);
    if (kind == kSourceParadox1997 || kind == kSourceParadox1998 || kind == 6) zrk.Write("DATA", "PATH=" + answer);
  }
  return kind;
}

bool TLesniCelek::NactiLesniCelek() {
  bool loaded = true;
  switch (DruhZdroje() & 0x7F) {
    case kSourceOldRecords: NactiZLHP160(); break;
    case kSourceParadox1997: NactiZMorvik97(); break;
    case kSourceParadox1998: NactiZMorvik98(); break;
    case kSourceStandardOlder: NactiZeStandardu97(); break;
    case kSourceStandard:
    case kSourceStandard2000: NactiZeStandardu98(); break;
    case kSourceOraclePlan: loaded = NactiZOracleLHP(); break;
    case kSourceEnterpriseOracle: loaded = NactiZOracleVZQ(); break;
    default: break;
  }
  // A database that was left or did not log in has been reported: no empty
  // compartment is made, so nothing passes for a loaded plan.
  if (!loaded) return false;
  LHC()->AktualniOddeleniVzdy()->ProvedTransforDleMajitele(TransforDleMajiteleMN());
  return true;
}

}  // namespace lhp::sources
