// The forest unit's old-records source: the unit's files <LHC_KOD>.<n>V, their compartments, the header and one compartment.
#include "sources/old_records_source.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "base/string_helpers.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/string_list_element.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "sources/forest_unit.h"
#include "sources/old_records.h"

namespace lhp::sources {

namespace fs = std::filesystem;

// Finds the record files of one forest unit by name, lists which compartments they hold, and loads
// the header and single compartments from them. The listing run fills a map of files by extension
// number and a map of compartments to the file each begins in; the lookups and loaders below
// answer from these two maps, so the listing has to come first. One reader object is shared by the
// listing, the header and the compartment loader, and its file name and position carry over
// between calls. Keys are padded to three characters so that text order equals number order: "  7"
// sorts before " 12" and "123".
std::string OldRecordKey(std::int32_t number) { return PadLeft(std::to_string(number), 3, ' '); }

namespace {

// The directory's entries whose name is the unit code, ".", something and
// a final V (either case), by name.
std::vector<std::string> kandidati(const fs::path& dir, const std::string& code) {
  std::vector<std::string> out;
  std::error_code ec;
  if (dir.empty() || !fs::is_directory(dir, ec)) return out;
  const std::string prefix = code + ".";
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The prefix includes the dot, so code 123 does not pick up 1234.01V. At least one character
    // has to follow it.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    if (name.back() != 'V' && name.back() != 'v') continue;
    out.push_back(name);
  }
  // Directory order is unspecified. Sorting fixes which of two names with the same number is kept
  // by the caller: 123456.01V comes before 123456.1V and wins.
  std::sort(out.begin(), out.end());
  return out;
}

std::string jmenoBezAdresare(const std::string& path) { return fs::path(path).filename().string(); }

}  // namespace

// Sets kind and the unit code only when some name parses as number, dot, number and a final
// letter; otherwise both stay as they were. The code kept is the first in name order, which is
// text order: 1000.01V comes before 999.01V.
void TLesniCelek::zjistiStareVety(const std::string& dir, std::uint8_t& kind) {
  std::error_code ec;
  if (dir.empty() || !fs::is_directory(dir, ec)) return;
  std::vector<std::string> names;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.empty() && (name.back() == 'V' || name.back() == 'v') && name.find('.') != std::string::npos)
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  std::int32_t first = -1;
  for (const std::string& name : names) {
    std::int32_t code = 0, ext = 0;
    if (!RozlozCisloSTeckou(name, code, ext)) continue;
    kind = kSourceOldRecords;
    if (first < 0) {
      first = code;
      LHC()->SetLHC_KOD(code);
    } else if (code != first) {
      ShowMessage("V adresáři " + dir + "jsou data lhc č." + std::to_string(first) + " i lhc č." +
                  std::to_string(code) + ". Načítám pouze lhc č." + std::to_string(first) + " .");
    }
  }
}

void TLesniCelek::PripravLHP160() {
  jakBylNacten_ = kTagOldRecords;
  TLHC& lhc = *LHC();
  lhc.WritePropertyAsBoolean("VVerzeProPark", false);
  lhc.WritePropertyAsBoolean("VerzeProSLPMalvin", false);
  lhc.WritePropertyAsBoolean("VerzeProPalvo", false);
}

// Needs the data directory and the unit code set beforehand. The maps are built anew on each call,
// while the reader object is reused.
void TLesniCelek::VytvorSeznamOddeleniLHP160() {
  if (!lhp160_) lhp160_ = std::make_unique<TUnivStareLHP>();
  lhp160Files_ = std::make_unique<OldRecordFiles>();
  OldRecordFiles& list = *lhp160Files_;
  const fs::path dir(adresarObecnychDat_);
  for (const std::string& name : kandidati(dir, std::to_string(LHC()->LHC_KOD()))) {
    std::int32_t code = 0, ext = 0;
    if (!RozlozCisloSTeckou(name, code, ext)) {
      ShowMessage("Soubor " + (dir / name).string() + " není soubor LHP160 (přípona není číslo a V), vynechávám ho.");
      continue;
    }
    if (list.files.count(ext)) {
      ShowMessage("Soubor " + (dir / name).string() + " má stejné číslo jako soubor " +
                  (dir / list.files[ext].name).string() + ", vynechávám ho.");
      continue;
    }
    std::string extension = name.substr(name.find('.') + 1);
    // Drops the final V, so 123456.01V gives "01". The text is kept beside the number because the
    // compartment map refers to files by it.
    extension.pop_back();
    list.files[ext] = {name, TrimBlanks(extension)};
  }
  for (const auto& [number, file] : list.files) {
    lhp160_->SetJmenoSouboru((dir / file.name).string());
    if (!lhp160_->Open(false)) continue;
    std::int32_t previous = -1;
    for (; !lhp160_->Eof(); lhp160_->Next()) {
      const std::int32_t odd = lhp160_->Cislo(7);
      // Records of a compartment normally stand together, so this only saves repeated inserts.
      if (odd == previous) continue;
      previous = odd;
      // An existing key is not overwritten, and files are visited by rising number. A compartment
      // that starts in 01 and runs on into 02 is therefore listed under 01, where loading has to
      // begin.
      list.compartments.emplace(OldRecordKey(odd), file.extension);
    }
    // Closing also makes the next load reopen the file, this time with its description, which the
    // listing left out.
    lhp160_->Close();
  }
  // The file list for whoever looks it up by name.
  if (TElement* old = FindElementByName("SeznamLHP160_elem")) FreeElement(old);
  auto* published = new TStringListElement();
  published->SetName("SeznamLHP160_elem");
  for (const auto& [key, extension] : list.compartments) published->AddNameValue(key, extension);
  SetNextElement(published);
}

std::vector<std::string> TLesniCelek::SeznamOddeleniLHP160() const {
  std::vector<std::string> out;
  if (lhp160Files_)
    for (const auto& c : lhp160Files_->compartments) out.push_back(c.first);
  return out;
}

std::string TLesniCelek::PriponaOddeleniLHP160(std::int32_t number) const {
  if (!lhp160Files_) return {};
  auto it = lhp160Files_->compartments.find(OldRecordKey(number));
  return it == lhp160Files_->compartments.end() ? std::string() : it->second;
}

std::int32_t TLesniCelek::NejmensiPriponaLHP160() const {
  return lhp160Files_ && !lhp160Files_->files.empty() ? lhp160Files_->files.begin()->first : 1000;
}

std::int32_t TLesniCelek::NejvetsiPriponaLHP160() const {
  // Without files the result is -1, which no parsed extension equals, since those are not
  // negative.
  return lhp160Files_ && !lhp160Files_->files.empty() ? lhp160Files_->files.rbegin()->first : -1;
}

bool TLesniCelek::JePosledniSouborLHP160() const {
  if (!lhp160_) return false;
  std::int32_t code = 0, ext = 0;
  if (!RozlozCisloSTeckou(jmenoBezAdresare(lhp160_->JmenoSouboru()), code, ext)) return false;
  return ext == NejvetsiPriponaLHP160();
}

std::string TLesniCelek::DalsiSouborLHP160() const {
  if (!lhp160_ || !lhp160Files_) return {};
  std::int32_t code = 0, ext = 0;
  if (!RozlozCisloSTeckou(jmenoBezAdresare(lhp160_->JmenoSouboru()), code, ext)) return {};
  // Takes the next higher number present, so gaps do no harm: with files 1, 2 and 5, the one after
  // 2 is 5.
  auto it = lhp160Files_->files.upper_bound(ext);
  return it == lhp160Files_->files.end() ? std::string() : it->second.name;
}

// Returns null when the compartment is not listed, its file cannot be opened or its records are no
// longer there. The caller owns the result. Afterwards the reader is left wherever the loading
// stopped, ready for the next compartment.
std::unique_ptr<TOddeleni> TLesniCelek::NactiOddeleniLHP160(std::int32_t number) {
  if (!lhp160_ || !lhp160Files_) return nullptr;
  const std::string extension = PriponaOddeleniLHP160(number);
  if (extension.empty()) return nullptr;
  const OldRecordFiles::File* file = nullptr;
  // Two files with equal text would have equal numbers, and the listing keeps one file per number,
  // so at most one entry matches.
  for (const auto& f : lhp160Files_->files)
    if (f.second.extension == extension) file = &f.second;
  if (!file) return nullptr;
  const fs::path dir(adresarObecnychDat_);
  TUnivStareLHP& r = *lhp160_;
  const std::string path = (dir / file->name).string();
  // Compartments loaded in file order go on from where the last one ended;
  // any other is searched from the start of its file.
  const bool here = r.IsOpen() && !r.Eof() && r.JmenoSouboru() == path && r.Cislo(7) == number;
  if (!here) {
    r.SetJmenoSouboru(path);
    if (!r.Open()) return nullptr;
  }
  // The file may have changed since the listing: the search ends with it.
  while (!r.Eof() && r.Cislo(7) != number) r.Next();
  if (r.Eof()) return nullptr;
  // Ends either on the first record of another compartment or at the end of the file; only the
  // second case enters the loop below.
  std::unique_ptr<TOddeleni> o = NactiOddeleni_LHP(r, progress_);
  // The compartment's records may run on into the next file.
  while (r.Eof()) {
    const std::string next = DalsiSouborLHP160();
    if (next.empty()) break;
    r.SetJmenoSouboru((dir / next).string());
    // Setting the name above moves the search for a following file onward, so each pass takes a
    // higher number and the loop ends. When the new file starts with another compartment, the
    // reader stays on that record, and a request for that compartment can go on from there.
    if (!r.Open() || r.Cislo(7) != number) break;
    PokracujOddeleni_LHP(*o, r, progress_);
  }
  if (PolozkaSeznamuCelku()) {
    const std::string block = MapovyBlokOddeleni(o->ODD());
    if (!block.empty()) SlouceniSkupinDleP0110(block + "/DET.BLK/P0110.DBF", *o);
  }
  return o;
}

// On success the reader stays open on the first record of the lowest-numbered file, so a
// compartment starting there loads without reopening.
bool TLesniCelek::NactiHlavickuLHP160() {
  if (!lhp160Files_ || lhp160Files_->files.empty() || !lhp160_) return false;
  // The header from the file of the smallest number, by its real name.
  TUnivStareLHP& r = *lhp160_;
  r.SetJmenoSouboru((fs::path(adresarObecnychDat_) / lhp160Files_->files.begin()->second.name).string());
  if (!r.Open() || r.Eof()) return false;
  fs::path codeLists = FindEntryIgnoringCase(AdresarProgramu(), "ciselnik");
  NactiLHC_LHP(*LHC(), r, codeLists);
  return true;
}

void TLesniCelek::NactiZLHP160() {
  PripravLHP160();
  VytvorSeznamOddeleniLHP160();
  if (!lhp160Files_ || lhp160Files_->files.empty()) {
    ShowMessage("Nemohu otevřít soubor LHP160 " + std::string("\"") +
                (fs::path(adresarObecnychDat_) / (std::to_string(LHC()->LHC_KOD()) + ".01V")).string() + "\"");
    return;
  }
  if (!NactiHlavickuLHP160() || lhp160Files_->compartments.empty()) return;
  // The first key is the smallest compartment number, not necessarily the first one in the files.
  // Only its digits count, so "  7" gives 7.
  const std::int32_t first = DigitsToInt(lhp160Files_->compartments.begin()->first);
  if (std::unique_ptr<TOddeleni> o = NactiOddeleniLHP160(first)) LHC()->OddeleniMN()->SetNextElement(o.release());
}

}  // namespace lhp::sources
