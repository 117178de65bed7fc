#pragma once
// The exchange-standard source of a forest unit: an IS HÚL directory of
// *.FST files read one compartment at a time. Opening fills the empty
// code-list sets from Cis_051..055.FST and the owners from Maj.FST (1998
// layout), and makes a reader and an importer over PP.FST, BZL.FST, JP.FST
// (and LHC.FST); one pass over the three row files builds the compartment
// index (the byte offset of every run of a compartment's rows in each
// file); a compartment is loaded by seeking each reader to its runs.
//
// The readers and importers belong to the source and go with it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace lhp {
class TOddeleni;
class StatusLine;
}  // namespace lhp

namespace lhp::sources {

class TLesniCelek;
class TPrenasecZeStandarduData;
class TImportStandardPP_FST;

// Shown when the directory is missing: before and after the directory in quotes.
inline constexpr const char* kChybiAdresarIshul = "Adresář ISHÚL ";
inline constexpr const char* kNeexistuje = " neexistuje.";
// AdresarStandardu that asks the user for the directory.
inline constexpr const char* kVyberSiSam = "Vyber si sam.";
// The origin tags the importers write into PUVOD_DAT.
inline constexpr const char* kPuvodIs97 = "IS 97";
inline constexpr const char* kPuvodIs98 = "IS 98";
// NejmensiCisloOddeleni counts a reader at its end as this.
inline constexpr std::int32_t kOddeleniCteckyNaKonci = 30000;

// A compartment key: the number right-aligned to three characters with blanks.
std::string KlicOddeleni(std::int32_t odd);

// The exchange-standard kind of a directory: 7 without PP.FST; else 3 when
// its JP.FST has no column POR (or cannot be read), otherwise 8 when the
// first line of KATALOG.FST is "2000" and 4 for any other (a KATALOG.FST
// that cannot be read is reported and counts as another line).
std::uint8_t DruhStandarduVAdresari(const std::string& dir);

class ExchangeSource {
 public:
  // The files of the three row readers, in the order they are read.
  enum Soubor { kPP, kBZL, kJP, kPocetSouboru };

  ExchangeSource(TLesniCelek& unit, std::string directory, bool layout1998);
  ~ExchangeSource();
  ExchangeSource(const ExchangeSource&) = delete;
  ExchangeSource& operator=(const ExchangeSource&) = delete;

  // Fills the empty code-list sets (1998 layout), makes the readers and
  // importers; false, with the message, when the directory is missing.
  // A row file that cannot be opened is reported and gives no rows.
  bool otevri();
  // The compartment index in one pass over the three row files.
  void vytvorSeznamOddeleni();
  // The compartment with its rows from every file, or nil when no file has
  // rows of it. The caller owns it until it adds it to the compartment set.
  std::unique_ptr<TOddeleni> nactiOddeleni(std::int32_t odd);
  // Reads the LHC.FST row into the unit record (1998 layout).
  void nactiHlavicku();

  bool KonecZdroje() const;
  std::int32_t NejmensiCisloOddeleni() const;

  // The compartment keys of all three files, sorted, each once.
  const std::vector<std::string>& SeznamOddeleni() const { return seznam_; }
  // The byte offsets of the runs of a compartment's rows in one file; empty
  // when the file has none.
  std::span<const std::int64_t> Behy(Soubor s, const std::string& key) const;
  std::span<const std::int64_t> Behy(Soubor s, std::int32_t odd) const;
  TPrenasecZeStandarduData* Ctecka(Soubor s) const { return ctecky_[s].get(); }
  const std::string& Adresar() const { return dir_; }
  // Where the status texts go (nil: none, events still run).
  void setStatus(StatusLine* status) { status_ = status; }

 private:
  void status(const std::string& text);
  void nactiBeh(Soubor s, std::int64_t offset, std::int32_t odd);

  TLesniCelek& unit_;
  std::string dir_;
  bool layout1998_;
  StatusLine* status_ = nullptr;
  std::unique_ptr<TPrenasecZeStandarduData> ctecky_[kPocetSouboru];
  std::unique_ptr<TImportStandardPP_FST> importery_[kPocetSouboru];
  std::unique_ptr<TPrenasecZeStandarduData> lhcCtecka_;
  std::unique_ptr<TImportStandardPP_FST> lhcImporter_;
  // A file's runs sorted by compartment number (a key stands for one
  // number, KlicOddeleni), the runs of one number in file order: two flat
  // arrays, as a file holds a run or two of each of thousands of numbers.
  struct IndexSouboru {
    std::vector<std::int32_t> cisla;
    std::vector<std::int64_t> offsety;
    // Where the runs of number nejmensi + k begin in cisla, for k up to
    // one past the largest number, when the numbers lie close enough
    // together (the usual 1..n); else empty, and cisla is searched.
    std::int32_t nejmensi = 0;
    std::vector<std::uint32_t> zacatky;
  };
  IndexSouboru indexy_[kPocetSouboru];
  std::vector<std::string> seznam_;
  bool indexHotov_ = false;
};

}  // namespace lhp::sources
