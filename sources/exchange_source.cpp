// The forest unit's exchange-standard source: opening an IS HÚL directory,
// the compartment index and loading one compartment by seeking.

#include "sources/exchange_source.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "base/codepage.h"
#include "base/string_helpers.h"
#include "forest/management/code_list_container.h"
#include "forest/management/management_sets.h"
#include "forest/management/owners.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/progress_window.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "sources/chooser.h"
#include "sources/exchange_code_lists.h"
#include "sources/exchange_import.h"
#include "sources/exchange_readers.h"
#include "sources/forest_unit.h"
#include "sources/settings.h"

namespace lhp::sources {

namespace fs = std::filesystem;

namespace {

// Reads a directory of *.FST files one compartment at a time. otevri makes a reader and an
// importer for each row file, vytvorSeznamOddeleni walks the files once and notes where each run
// of a compartment's rows starts, and nactiOddeleni seeks to those places and lets the importers
// build the tree inside the unit's own compartment set. The index must exist before a load,
// because a number that is not in it counts as unknown; the TLesniCelek methods at the end keep
// this order. The pass and the loads share the readers, and where these stand afterwards is what
// KonecZdroje and NejmensiCisloOddeleni report.
constexpr const char* kJmenaSouboru[ExchangeSource::kPocetSouboru] = {"PP.FST", "BZL.FST", "JP.FST"};

// When no entry matches in any case, the plain joined path comes back, so that callers still have
// a name to open and to put in their message.
fs::path souborVAdresari(const std::string& dir, std::string_view name) {
  fs::path found = FindEntryIgnoringCase(dir, name);
  return found.empty() ? fs::path(dir) / std::string(name) : found;
}

// The progress window of a load. Whatever goes wrong with the window
// (a display that went away, a factory that throws) never stops the load.
class Prubeh {
 public:
  // A window that fails to show is dropped, so ukaz and the destructor then have nothing to do.
  explicit Prubeh(std::int32_t max) {
    try {
      w_ = NewProgressWindow();
      w_->SetMaxValue(max);
      w_->Show();
    } catch (...) {
      w_.reset();
    }
  }
  ~Prubeh() {
    // The destructor also runs while a failed load unwinds, where a second exception would end the
    // program.
    try {
      if (w_) w_->Close();
    } catch (...) {
    }
  }
  Prubeh(const Prubeh&) = delete;
  Prubeh& operator=(const Prubeh&) = delete;
  void ukaz(std::int32_t value) {
    try {
      if (w_) w_->SetProgress(value);
    } catch (...) {
    }
  }

 private:
  std::unique_ptr<ProgressWindow> w_;
};

// The readers hand out cp852 bytes while the status texts are UTF-8, hence the conversion.
std::string hodnota(const TPrenasecZeStandarduData& r, int slot) { return Cp852ToUtf8(r.HodnotaZnamehoSloupce(slot)); }

}  // namespace

// Padding only adds blanks: 5 gives "  5", 101 gives "101" and 1000 keeps its four digits, so
// different numbers have different keys.
std::string KlicOddeleni(std::int32_t odd) { return PadLeft(std::to_string(odd), 3, ' '); }

std::uint8_t DruhStandarduVAdresari(const std::string& dir) {
  if (FindEntryIgnoringCase(dir, "PP.FST").empty()) return kSourceUnknown;
  fs::path jp = FindEntryIgnoringCase(dir, "JP.FST");
  if (jp.empty()) return kSourceStandardOlder;
  {
    ScopedRecordingUi quiet;  // a damaged JP.FST is reported when it is loaded
    TPrenasecZeStandarduData header(jp.string());
    const auto& names = header.JmenaSloupcu();
    if (std::find(names.begin(), names.end(), "POR") == names.end()) return kSourceStandardOlder;
  }
  fs::path katalog = FindEntryIgnoringCase(dir, "KATALOG.FST");
  // Without a KATALOG.FST the plain path is still tried, so that a missing file and an unreadable
  // one end in the same message below.
  std::ifstream f(katalog.empty() ? fs::path(dir) / "KATALOG.FST" : katalog, std::ios::binary);
  if (!f) {
    ShowMessage("Soubor \"" + (fs::path(dir) / "KATALOG.FST").string() + "\" nejde otevřít.");
    return kSourceStandard;
  }
  std::string line;
  std::getline(f, line);
  // The file is opened in binary mode, so a CRLF line still carries its '\r' here.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return TrimBlanks(line) == "2000" ? kSourceStandard2000 : kSourceStandard;
}

ExchangeSource::ExchangeSource(TLesniCelek& unit, std::string directory, bool layout1998)
    : unit_(unit), dir_(std::move(directory)), layout1998_(layout1998) {}

ExchangeSource::~ExchangeSource() = default;

void ExchangeSource::status(const std::string& text) { ShowStatusInEdit(text, status_); }

bool ExchangeSource::otevri() {
  // The user's choice is written back to the unit, which from then on names the real directory
  // instead of the marker. An empty choice falls into the message below.
  if (dir_ == kVyberSiSam) {
    ZrkSettings settings = ZrkSettings::ForProgram(unit_.AdresarProgramu());
    dir_ = VyberAdresarIsHul(settings);
    unit_.SetAdresarStandardu(dir_);
  }
  // With an error code is_directory answers false on a failure instead of throwing.
  std::error_code ec;
  if (dir_.empty() || !fs::is_directory(dir_, ec)) {
    ShowMessage(std::string(kChybiAdresarIshul) + "\"" + dir_ + "\"" + kNeexistuje);
    return false;
  }
  const std::uint8_t kind = unit_.DruhZdroje();
  if (layout1998_) {
    if (auto* g = As<TCiselGremo>(unit_.CiselGremo())) {
      const std::pair<TLesniMnozina*, const char*> lists[] = {
          {g->CisHsMN(), "Cis_051.FST"}, {g->OrgUr1MN(), "Cis_052.FST"}, {g->OrgUr2MN(), "Cis_053.FST"},
          {g->OLHMN(), "Cis_054.FST"},   {g->katastryMN(), "Cis_055.FST"},
      };
      // A set that already has elements is left as it is, so opening a second time does not double
      // its entries.
      for (const auto& [set, name] : lists)
        if (set && set->PocetPrvku() == 0) NactiCiselnikZeStandardu(souborVAdresari(dir_, name).string(), *set);
      fs::path maj = FindEntryIgnoringCase(dir_, "Maj.FST");
      if (TmajetkyMN* owners = g->majetkyMN(); owners && !maj.empty() && owners->PocetPrvku() == 0)
        NactiMajiteleZeStandardu(maj.string(), *owners);
    }
  }
  auto otevriCtecku = [&](const char* name, std::unique_ptr<TPrenasecZeStandarduData>& reader,
                          std::unique_ptr<TImportStandardPP_FST>& importer) {
    const std::string file = souborVAdresari(dir_, name).string();
    // The reader is kept even when its file did not open. It then has no rows, and the loops below
    // need no special case for it.
    reader = std::make_unique<TPrenasecZeStandarduData>(file);
    if (!reader->Otevren()) ShowMessage("Soubor \"" + file + "\" nejde otevřít; jeho řádky se nenačtou.");
    importer = std::make_unique<TImportStandardPP_FST>();
    importer->SetLHC(unit_.LHC());
    importer->SetJmenoTextFile(name);
    importer->SetDruhZdroje(kind);
    // A file that names no separator for multiple values gets the comma.
    importer->SetOddelovac(reader->OddelovacMeziNasobnymiHodnotami().empty()
                               ? std::string(",")
                               : reader->OddelovacMeziNasobnymiHodnotami());
    importer->PUVOD_DAT_PP = layout1998_ ? kPuvodIs98 : kPuvodIs97;
  };
  // The same number s picks the file name, the reader, the importer and later the index, so the
  // enum and kJmenaSouboru must stay in the same order.
  for (int s = 0; s < kPocetSouboru; ++s) otevriCtecku(kJmenaSouboru[s], ctecky_[s], importery_[s]);
  if (layout1998_) otevriCtecku("LHC.FST", lhcCtecka_, lhcImporter_);
  return true;
}

void ExchangeSource::vytvorSeznamOddeleni() {
  // The flag is set only at the very end, so a pass that threw is done again from the start by the
  // next call.
  if (indexHotov_) return;
  Prubeh prubeh(ctecky_[kPP] ? ctecky_[kPP]->PocetDatovychRadku() : 0);
  std::vector<std::pair<std::int32_t, std::int64_t>> behy;
  std::vector<std::int32_t> numbers;
  for (int s = 0; s < kPocetSouboru; ++s) {
    IndexSouboru& index = indexy_[s];
    // Cleared together: a pass that throws leaves no table pointing past the runs.
    index.cisla.clear();
    index.offsety.clear();
    index.zacatky.clear();
    behy.clear();
    TPrenasecZeStandarduData* r = ctecky_[s].get();
    if (!r) continue;
    // Reset for each file, so that a run does not carry over from the end of one file into the
    // next.
    std::int32_t last = -1;
    r->ProjdiOddeleni([&](std::int32_t odd, std::int64_t offset, std::int32_t row) {
      // Every run of a compartment is kept, so that a file that is not
      // sorted by compartment still gives each compartment whole.
      if (odd != last) {
        // Only the first row of a run is noted: rows of 1, 1, 2, 1 give three runs, two of them
        // for compartment 1.
        last = odd;
        behy.emplace_back(odd, offset);
      }
      if (s == kPP && row % 50 == 0) prubeh.ukaz(row);
    });
    // A file sorted by compartment (the usual one) is in order already.
    const auto byNumber = [](const auto& a, const auto& b) { return a.first < b.first; };
    // The sort has to be stable: runs of one number must stay in file order, because nactiOddeleni
    // reads them in the order they have here.
    if (!std::is_sorted(behy.begin(), behy.end(), byNumber)) std::stable_sort(behy.begin(), behy.end(), byNumber);
    index.cisla.reserve(behy.size());
    index.offsety.reserve(behy.size());
    for (const auto& [odd, offset] : behy) {
      index.cisla.push_back(odd);
      index.offsety.push_back(offset);
    }
    if (!index.cisla.empty()) {
      // A compartment is loaded by its number: a table by number finds its
      // runs at once while it stays small beside the runs.
      const std::int64_t range = std::int64_t{index.cisla.back()} - index.cisla.front() + 1;
      if (range <= 4 * static_cast<std::int64_t>(index.cisla.size()) + 1024) {
        index.nejmensi = index.cisla.front();
        // The one extra entry closes the last number, so that Behy can always read the end of a
        // number's runs from the entry after it.
        index.zacatky.resize(static_cast<std::size_t>(range) + 1);
        std::size_t at = 0;
        // For runs of 3, 3, 5 the table becomes 0, 2, 2, 3: number 3 has runs 0 and 1, number 4
        // begins and ends at 2 and so has none, number 5 has run 2. The position only moves
        // forward, so the cost is the runs plus the range.
        for (std::size_t k = 0; k < index.zacatky.size(); ++k) {
          while (at < index.cisla.size() && std::int64_t{index.cisla[at]} < index.nejmensi + static_cast<std::int64_t>(k))
            ++at;
          index.zacatky[k] = static_cast<std::uint32_t>(at);
        }
      }
    }
    // Each file's numbers are sorted: merged into those before, each once.
    const std::size_t before = numbers.size();
    std::unique_copy(index.cisla.begin(), index.cisla.end(), std::back_inserter(numbers));
    std::inplace_merge(numbers.begin(), numbers.begin() + static_cast<std::ptrdiff_t>(before), numbers.end());
    // unique_copy dropped the repeats within this file; this drops the numbers that an earlier
    // file had too.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  }
  // Their keys, sorted as keys sort (byte by byte, a prefix first): each
  // key's bytes, zero-padded, as two big-endian words, which compare as
  // the key does (a key holds no zero byte and at most 11 bytes).
  std::vector<std::string> keys;
  keys.reserve(numbers.size());
  // The sort moves these small records instead of the strings; at leads back to the key in keys.
  struct Poradi {
    std::uint64_t hi, lo;
    std::uint32_t at;
  };
  std::vector<Poradi> order;
  order.reserve(numbers.size());
  for (std::int32_t odd : numbers) {
    keys.push_back(KlicOddeleni(odd));
    const std::string& key = keys.back();
    // The first byte goes to the top of the first word and the ninth to the top of the second.
    // "1000" comes before "101" because their third bytes, '0' and '1', decide.
    std::uint64_t word[2] = {0, 0};
    for (std::size_t i = 0; i < key.size() && i < 16; ++i)
      word[i / 8] |= std::uint64_t{static_cast<unsigned char>(key[i])} << (8 * (7 - i % 8));
    order.push_back({word[0], word[1], static_cast<std::uint32_t>(keys.size() - 1)});
  }
  std::sort(order.begin(), order.end(),
            [](const Poradi& a, const Poradi& b) { return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo; });
  seznam_.clear();
  seznam_.reserve(keys.size());
  // The numbers are distinct, so each key is moved out just once.
  for (const Poradi& o : order) seznam_.push_back(std::move(keys[o.at]));
  indexHotov_ = true;
}

std::span<const std::int64_t> ExchangeSource::Behy(Soubor s, std::int32_t odd) const {
  // The span points into the index and holds only as long as the index is not rebuilt.
  const IndexSouboru& index = indexy_[s];
  if (!index.zacatky.empty()) {
    // With the table 0, 2, 2, 3 from number 3, compartment 5 gives k = 2 and the runs from 2 up to
    // 3. Number 6 gives k = 3, whose following entry does not exist, so it is turned away.
    const std::int64_t k = std::int64_t{odd} - index.nejmensi;
    if (k < 0 || k + 1 >= static_cast<std::int64_t>(index.zacatky.size())) return {};
    const std::uint32_t from = index.zacatky[static_cast<std::size_t>(k)];
    return {index.offsety.data() + from, index.zacatky[static_cast<std::size_t>(k) + 1] - from};
  }
  // Also the way for a file without rows: both ends meet at the start and the span is empty.
  const auto [from, to] = std::equal_range(index.cisla.begin(), index.cisla.end(), odd);
  return {index.offsety.data() + (from - index.cisla.begin()), static_cast<std::size_t>(to - from)};
}

std::span<const std::int64_t> ExchangeSource::Behy(Soubor s, const std::string& key) const {
  // The number a key stands for, if it is the key of one.
  const std::string_view digits = TrimBlanksView(key);
  std::int32_t odd = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), odd);
  // Writing the number back as a key must give the same text, which turns away "5" and "  05"
  // though both hold a number.
  if (ec != std::errc() || end != digits.data() + digits.size() || KlicOddeleni(odd) != key) return {};
  return Behy(s, odd);
}

void ExchangeSource::nactiHlavicku() {
  if (!lhcCtecka_ || !lhcImporter_) return;
  // A row is fetched only while none has been read; a later call imports the row the reader
  // already stands on.
  if (lhcCtecka_->CisloNactenehoRadku() == 0) lhcCtecka_->NactiDalsiRadek();
  if (lhcCtecka_->Konec()) return;
  lhcImporter_->Nastavuj = true;
  lhcImporter_->ImportujPruchod(*lhcCtecka_);
}

bool ExchangeSource::KonecZdroje() const {
  // A reader that was not made counts as being at its end.
  for (const auto& r : ctecky_)
    if (r && !r->Konec()) return false;
  return true;
}

std::int32_t ExchangeSource::NejmensiCisloOddeleni() const {
  // This is the least number among the rows the readers stand on now, not the least in the index,
  // so it changes with each load.
  std::int32_t least = kOddeleniCteckyNaKonci;
  for (const auto& r : ctecky_)
    if (r && !r->Konec()) least = std::min(least, r->CisloOddeleni());
  return least;
}

void ExchangeSource::nactiBeh(Soubor s, std::int64_t offset, std::int32_t odd) {
  TPrenasecZeStandarduData& r = *ctecky_[s];
  TImportStandardPP_FST& imp = *importery_[s];
  // A run mostly starts at the row that ended the one before it.
  r.NactiRadekOd(offset);
  if (s == kPP && !r.Konec()) status("Z IS HÚL načítám oddělení " + std::to_string(r.CisloOddeleni()));
  while (!r.Konec() && r.CisloOddeleni() == odd) {
    // The row's designation is made only when there is a status line to
    // show it; the events are let through either way.
    std::string nastav, nacti;
    if (status_) {
      std::string radek = hodnota(r, kSlotODD) + "," + hodnota(r, kSlotDIL) + "," + hodnota(r, kSlotPOR);
      if (s == kPP) {
        radek += "," + hodnota(r, kSlotPSK) + "," + hodnota(r, kSlotETAZ) + "," + hodnota(r, kSlotDR_ZKR) + "\"";
        nastav = "Z IS HÚL nastavuju PP \"" + radek;
        nacti = "Z IS HÚL načítám PP \"" + radek;
      } else if (s == kBZL) {
        radek += ",Bezlesi \"" + hodnota(r, kSlotBZL) + "\"";
        nastav = "Z IS HÚL nastavuju BZL\"" + radek;
        nacti = "Z IS HÚL načítám BZL\"" + radek;
      } else {
        radek += ",JINY \"" + hodnota(r, kSlotJP) + "\"";
        nastav = "Z IS HÚL nastavuju JINY POZ \"" + radek;
        nacti = "Z IS HÚL načítám JINY POZ \"" + radek;
      }
    }
    status(nastav);
    // Both passes work on the same row, with Nastavuj first true and then false, so the reader
    // moves on only after the second.
    imp.Nastavuj = true;
    imp.ImportujPruchod(r);
    status(nacti);
    imp.Nastavuj = false;
    imp.ImportujPruchod(r);
    // After the last row of the run the reader stands on the next compartment's row or at the end
    // of the file.
    r.NactiDalsiRadek();
  }
}

std::unique_ptr<TOddeleni> ExchangeSource::nactiOddeleni(std::int32_t odd) {
  // Each file's runs, looked up once.
  std::span<const std::int64_t> behy[kPocetSouboru];
  bool known = false;
  for (int s = 0; s < kPocetSouboru; ++s) {
    behy[s] = Behy(Soubor(s), odd);
    known = known || (ctecky_[s] && !behy[s].empty());
  }
  if (!known) {
    // Every reader is put at its end: the source has nothing for it.
    for (auto& r : ctecky_) {
      if (!r) continue;
      // Afterwards KonecZdroje gives true and NejmensiCisloOddeleni gives kOddeleniCteckyNaKonci,
      // whatever rows an earlier load had left the readers on.
      r->Presun(-1);
      r->NactiBlok();
      r->SetCisloNactenehoRadku(0);
      r->NactiDalsiRadek();
    }
    return nullptr;
  }
  if (layout1998_) nactiHlavicku();

  TLHC& lhc = *unit_.LHC();
  TOddeleniMN& set = *lhc.OddeleniMN();
  // The compartment in memory steps aside while the new one is built in the
  // set, and comes back afterwards; the caller then replaces it.
  TOddeleni* old = set.Oddeleni();
  if (old) set.SetElementToRemove(old);
  set.SetAktualniPrvek(nullptr);
  set.SetNovyPrvekVzdy(std::to_string(odd));
  // From here the new compartment is owned here and also stands in the set, so restore must take
  // it out before this owner lets go of it, after a good load as after a failed one.
  std::unique_ptr<TOddeleni> built(set.Oddeleni());
  built->SetODD(odd);
  auto restore = [&] {
    // The new one leaves before the old one returns, so the set is left with the old compartment
    // as it was before the call.
    set.SetElementToRemove(built.get());
    set.SetAktualniPrvek(nullptr);
    if (old) set.SetNextElement(old);
  };
  try {
    // Set before the first row goes in, as the rows belong in the compartment made above.
    for (auto& imp : importery_) imp->NevytvaretNoveOddeleni = true;
    Prubeh prubeh(1000);
    std::int32_t rows = 0;
    for (int s = 0; s < kPocetSouboru; ++s) {
      if (!ctecky_[s]) continue;
      // The files in enum order, and within each its runs in file order, fix the order in which
      // the parts reach the tree.
      for (std::int64_t offset : behy[s]) {
        nactiBeh(Soubor(s), offset, odd);
        rows += ctecky_[s]->CisloNactenehoRadku();
        // The value wraps at 1000, so the bar shows that work goes on and not how much is done.
        prubeh.ukaz(rows % 1000);
      }
    }
  } catch (...) {
    // The old compartment is back before the exception leaves, and the half-built one is freed
    // with its owner.
    restore();
    throw;
  }
  restore();
  if (TDilecMN* d = built->DilecMN()) d->NastavPrvniAktualniRekurz();
  return built;
}

// ---- the forest unit's side --------------------------------------------------------

bool TLesniCelek::OtevriStandard(bool layout1998) {
  // An earlier source goes away here with its readers, even when the new directory then fails to
  // open.
  standard_ = std::make_unique<ExchangeSource>(*this, AdresarStandardu(), layout1998);
  if (standard_->otevri()) return true;
  // The other methods take a source that is present as an opened one, so a failed one must not
  // stay.
  standard_.reset();
  return false;
}

void TLesniCelek::NactiZeStandardu(bool layout1998) {
  if (!OtevriStandard(layout1998)) return;
  standard_->vytvorSeznamOddeleni();
  if (layout1998) standard_->nactiHlavicku();
  const auto& list = standard_->SeznamOddeleni();
  if (list.empty()) return;
  // The first key in byte order, which need not be the smallest number: of 101 and 1000 it is 1000
  // that is loaded.
  std::int32_t first = StrToIntLenient(TrimBlanks(list.front()));
  if (std::unique_ptr<TOddeleni> o = standard_->nactiOddeleni(first)) LHC()->OddeleniMN()->SetNextElement(o.release());
}

std::unique_ptr<TOddeleni> TLesniCelek::NactiOddeleniStandardu97(std::int32_t odd) {
  if (!standard_) return nullptr;
  // Returns at once when the index is already there.
  standard_->vytvorSeznamOddeleni();
  return standard_->nactiOddeleni(odd);
}

std::unique_ptr<TOddeleni> TLesniCelek::NactiOddeleniStandardu98(std::int32_t odd) {
  // The layout was fixed when the source was opened, so both layouts load the same way.
  return NactiOddeleniStandardu97(odd);
}

std::int32_t TLesniCelek::NejmensiCisloOddeleni() const {
  // No source counts like readers that are all at their end.
  return standard_ ? standard_->NejmensiCisloOddeleni() : kOddeleniCteckyNaKonci;
}

}  // namespace lhp::sources
