// Old 160-column plan records: the reader, its description file, the header and the compartment builders.
#include "sources/old_records.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "base/codepage.h"
#include "base/string_helpers.h"
#include "engine/session.h"
#include "engine/table.h"
#include "forest/tree/plan_tree.h"
#include "forest/tree/plan_tree_base.h"
#include "forest/management/owners.h"
#include "forest/growth/species_tables.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "sources/loader98_rows.h"

namespace lhp::sources {

namespace fs = std::filesystem;
using loader98::PropertyWrites;

namespace {

// D1..D65: first column (from 1) and width.
constexpr OldRecordField kFields[kOldRecordFieldCount] = {
    {1, 5},    {6, 1},    {7, 2},    {9, 2},    {11, 1},   {12, 2},   {14, 3},   {17, 1},   {18, 2},   {20, 3},
    {23, 2},   {25, 2},   {27, 1},   {28, 1},   {29, 5},   {34, 3},   {37, 4},   {41, 3},   {44, 3},   {47, 5},
    {52, 3},   {55, 2},   {57, 3},   {60, 3},   {63, 4},   {67, 2},   {69, 2},   {71, 2},   {73, 1},   {74, 4},
    {78, 3},   {81, 5},   {86, 2},   {88, 2},   {90, 2},   {92, 2},   {94, 1},   {95, 2},   {97, 4},   {101, 5},
    {106, 3},  {109, 4},  {113, 2},  {115, 4},  {119, 2},  {121, 1},  {122, 4},  {126, 2},  {128, 1},  {129, 4},
    {133, 2},  {135, 1},  {136, 4},  {140, 2},  {142, 1},  {143, 4},  {147, 2},  {149, 2},  {151, 1},  {152, 2},
    {154, 1},  {155, 1},  {156, 2},  {158, 2},  {160, 1},
};

// Bytes of the records and of the description file are in code page 1250; they are converted here
// before they reach the tree.
std::string toUtf8(std::string_view bytes) { return CodePage::cp1250().toUtf8(bytes); }

std::string vUvozovkach(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

// A number outside the table falls back to the last field, the single column 160, so the index
// stays within bounds: both 0 and 66 give field 65.
const OldRecordField& OldRecordFieldAt(int n) {
  if (n < 1 || n > kOldRecordFieldCount) n = kOldRecordFieldCount;
  return kFields[n - 1];
}

// Cuts at the first dot and keeps at most two characters after it: "1234.01V" gives "123401.tlh",
// "1234" gives "1234.tlh".
std::string DescriptionFileName(std::string_view dataFileName) {
  const std::size_t dot = dataFileName.find('.');
  if (dot == std::string_view::npos) return std::string(dataFileName) + ".tlh";
  return std::string(dataFileName.substr(0, dot)) + std::string(dataFileName.substr(dot + 1, 2)) + ".tlh";
}

namespace {

// Accepts digits only, so a sign or an inner blank fails. The limit of nine digits keeps the value
// below the 32-bit maximum. On failure out is left as it was.
bool wholeNumber(std::string_view text, std::int32_t& out) {
  std::string t = TrimBlanks(text);
  if (t.empty() || t.size() > 9) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  out = static_cast<std::int32_t>(std::strtol(t.c_str(), nullptr, 10));
  return true;
}

}  // namespace

// The last character after the dot is dropped unseen and the rest must be a number: "1234.01V"
// gives 1234 and 1, while "1234.5" fails because nothing remains. Both results are set together or
// not at all.
bool RozlozCisloSTeckou(std::string_view text, std::int32_t& before, std::int32_t& after) {
  std::string a, b;
  SplitAtSubstring(text, ".", a, b);
  if (text.find('.') == std::string_view::npos || b.empty()) return false;
  b.pop_back();
  std::int32_t x = 0, y = 0;
  if (!wholeNumber(a, x) || !wholeNumber(b, y)) return false;
  before = x;
  after = y;
  return true;
}

// ---- the reader -------------------------------------------------------------------

namespace {
constexpr std::size_t kDataBlockSize = 64 * 1024;
}  // namespace

TUnivStareLHP::TUnivStareLHP() = default;
TUnivStareLHP::~TUnivStareLHP() { Close(); }

// Says whether an unread byte is at hand, refilling the block once it is used up. False means no
// file, the end or a read error; readError_ tells the last one apart. The block is allocated on
// first use and kept when the file is reopened.
bool TUnivStareLHP::moreBytes() {
  if (blockPos_ < blockLen_) return true;
  if (!data_ || readError_) return false;
  if (!block_) block_ = std::make_unique<char[]>(kDataBlockSize);
  blockPos_ = 0;
  blockLen_ = std::fread(block_.get(), 1, kDataBlockSize, data_);
  if (blockLen_ == 0 && std::ferror(data_)) readError_ = true;
  return blockLen_ > 0;
}

void TUnivStareLHP::readLine(std::string& line) {
  // Up to the next LF, which is not kept; the last line may lack it.
  line.clear();
  while (moreBytes()) {
    const char* from = block_.get() + blockPos_;
    const std::size_t left = blockLen_ - blockPos_;
    const void* lf = std::memchr(from, '\n', left);
    if (lf) {
      const auto n = static_cast<std::size_t>(static_cast<const char*>(lf) - from);
      line.append(from, n);
      // The extra one steps over the LF, so the next call starts at the following line.
      blockPos_ += n + 1;
      return;
    }
    // The line runs past the block: this piece is kept and the loop goes on with the next block,
    // so a line may span several reads.
    line.append(from, left);
    blockPos_ = blockLen_;
  }
}

void TUnivStareLHP::dropDescription() {
  hasDescription_ = false;
  if (description_.is_open()) description_.close();
  // Clears the end and fail flags of the stream, which would otherwise outlive the file that set
  // them.
  description_.clear();
}

// Looks beside the data file for its description, in any letter case. A missing file is normal and
// passes without a message; one that is found but cannot be opened is reported. In both cases the
// records are read without texts.
void TUnivStareLHP::openDescription() {
  dropDescription();
  const fs::path data(fileName_);
  const std::string name = DescriptionFileName(data.filename().string());
  fs::path dir = data.parent_path();
  fs::path found = FindEntryIgnoringCase(dir.empty() ? fs::path(".") : dir, name);
  // The expected name serves until the entry is found; then the spelling on disk replaces it for
  // the messages. The "." used for searching is kept out of the name.
  descriptionName_ = (dir / name).string();
  if (found.empty()) return;
  descriptionName_ = (dir.empty() ? found.filename() : found).string();
  std::error_code ec;
  if (!fs::is_regular_file(found, ec)) {
    ShowMessage("Nemohu otevřít textový soubor " + vUvozovkach(descriptionName_));
    return;
  }
  description_.open(found, std::ios::binary);
  if (!description_.is_open()) {
    // A description that cannot be read counts as absent, for the whole file.
    ShowMessage("Nemohu otevřít textový soubor " + vUvozovkach(descriptionName_));
    description_.clear();
    return;
  }
  hasDescription_ = true;
}

// Starts the file afresh and loads its first record, so the caller can read fields at once. An
// empty file also returns true, with the end flag set. The description must be opened before Next,
// which reads the first description record along with the first line.
bool TUnivStareLHP::Open(bool withDescription) {
  Close();
  ++openCount_;
  reportedLong_ = false;
  if (withDescription) openDescription();
  // Real keys are never negative, so -1 makes the first record fetch a description.
  descriptionKey_ = -1;
  descriptionIndex_ = 0;
  std::error_code ec;
  const bool regular = fs::is_regular_file(fs::path(fileName_), ec);
  if (regular) data_ = std::fopen(fileName_.c_str(), "rb");
  // The block is the buffer: a block read goes straight into it.
  if (data_) std::setvbuf(data_, nullptr, _IONBF, 0);
  if (!regular || !data_) {
    dropDescription();
    eof_ = true;
    ShowMessage("Nemohu otevřít soubor LHP160 " + vUvozovkach(fileName_));
    return false;
  }
  Next();
  return true;
}

// Going back to the start is a full reopening, which also raises openCount_ and restarts the line
// count. Without a file name nothing happens.
void TUnivStareLHP::First() {
  if (fileName_.empty()) return;
  Open();
}

// May be called at any time, even with nothing open. It leaves the end flag set, so a loop that
// tests Eof does not run on a closed reader. The opening count is not reset, as it must differ
// between openings.
void TUnivStareLHP::Close() {
  if (data_) std::fclose(data_);
  data_ = nullptr;
  blockPos_ = blockLen_ = 0;
  readError_ = false;
  dropDescription();
  record_.clear();
  line_ = 0;
  eof_ = true;
}

// Moves to the next line and, where the sub-compartment changes, to its description. At the end
// record_ and line_ keep their last values and only eof_ changes, so callers must test Eof before
// they trust a field. The step in the messages tells the stage: 1 fetching bytes, 2 reading the
// line, 3 the description.
void TUnivStareLHP::Next() {
  int step = 1;
  try {
    if (!data_ || !moreBytes()) {
      if (readError_) {
        ShowMessage("chyba TUnivStareLHP.Next " + std::to_string(step) + " " + vUvozovkach(fileName_));
      }
      eof_ = true;
      return;
    }
    step = 2;
    // Read into the spare line and swapped in: a record costs no allocation.
    std::string& line = spareLine_;
    readLine(line);
    if (readError_) {
      // A read error ends the file: the builders stop at the end flag.
      ShowMessage("chyba TUnivStareLHP.Next " + std::to_string(step) + " " + vUvozovkach(fileName_));
      eof_ = true;
      return;
    }
    ++line_;
    // Lines may end in CR LF; the CR must go before the length check, or a full record of 160
    // columns would count as too long.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > static_cast<std::size_t>(kOldRecordColumns)) {
      // Reported once per opening, while each long line is cut.
      if (!reportedLong_) {
        ShowMessage("Věta delší než 160 znaků v souboru LHP160 " + vUvozovkach(fileName_) + ", řádek " +
                    std::to_string(line_) + ": čte se jen prvních 160 znaků.");
        reportedLong_ = true;
      }
      line.resize(kOldRecordColumns);
    }
    record_.swap(line);
    eof_ = false;
    step = 3;
    if (hasDescription_) {
      const std::string_view d8 = RawD(8);
      // Compartment and letter in one number: 12 and "a" (byte 97) give 1297. Only a change from
      // the previous record matters, so the description file is expected to hold one record per
      // run of equal keys, in the order of the data.
      const std::int64_t key =
          static_cast<std::int64_t>(Cislo(7)) * 100 + (d8.empty() ? 0 : static_cast<unsigned char>(d8.front()));
      if (key != descriptionKey_) {
        readDescription();
        descriptionKey_ = key;
      }
    }
  } catch (const std::exception&) {
    ShowMessage("chyba TUnivStareLHP.Next " + std::to_string(step) + " " + vUvozovkach(fileName_));
    eof_ = true;
  }
}

// Records have a fixed size and are read strictly in sequence, without any key to match them by.
// One record too many or too few would therefore shift the texts of all the sub-compartments that
// follow.
void TUnivStareLHP::readDescription() {
  description_.read(descriptionRecord_.data(), kDescriptionRecordSize);
  const std::streamsize got = description_.gcount();
  ++descriptionIndex_;
  if (got != kDescriptionRecordSize) {
    // A missing or cut record: the file is given up, once, rather than
    // shown again for every sub-compartment that follows.
    ShowMessage("Nešel načíst popis file " + vUvozovkach(descriptionName_) + ", věta " + std::to_string(descriptionIndex_) +
                (got > 0 ? " je neúplná." : " chybí."));
    dropDescription();
  }
}

// A description record is a row of nine equal slots, each with its text length in the first byte.
// Slot 3 starts after two slot sizes. The length is capped at what the slot can hold, so a damaged
// byte cannot lead into the next slot.
std::string TUnivStareLHP::TextPopisu(int k) const {
  if (!hasDescription_ || k < 1 || k > 9) return {};
  const char* text = descriptionRecord_.data() + (k - 1) * kDescriptionTextSize;
  std::size_t len = static_cast<unsigned char>(text[0]);
  if (len > static_cast<std::size_t>(kDescriptionTextSize - 1)) len = kDescriptionTextSize - 1;
  return toUtf8(std::string_view(text + 1, len));
}

// The view points into record_ and ends with the next call of Next or Close. A short line gives
// what is there: with 38 columns, field 17 (from 37, width 4) has two characters and field 18 is
// empty.
std::string_view TUnivStareLHP::RawD(int n) const {
  const OldRecordField& f = OldRecordFieldAt(n);
  const std::size_t from = static_cast<std::size_t>(f.from - 1);
  if (from >= record_.size()) return {};
  return std::string_view(record_).substr(from, static_cast<std::size_t>(f.width));
}

std::string TUnivStareLHP::D(int n) const {
  // Most fields are digits and letters without diacritics: those bytes are
  // their own UTF-8.
  const std::string_view raw = RawD(n);
  for (char c : raw)
    if (static_cast<unsigned char>(c) >= 0x80) return toUtf8(raw);
  return std::string(raw);
}

namespace {

// Field f of a record as a number: DigitsToInt without its copies (a field
// has at most five digits). Always inline, so that the builders' reads of
// fixed fields come down to a few compares of known columns.
[[gnu::always_inline]] inline std::int32_t cisloPole(const std::string& record, const OldRecordField& f) {
  const std::size_t from = static_cast<std::size_t>(f.from - 1);
  if (from >= record.size()) return 0;
  const std::size_t end = std::min(record.size(), from + static_cast<std::size_t>(f.width));
  std::int32_t v = 0;
  // Characters other than digits are skipped, not treated as an end: " 1 2" reads as 12 and "-5"
  // as 5. A blank or missing field is 0, and the result is never negative.
  for (std::size_t i = from; i < end; ++i) {
    const char c = record[i];
    if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

std::int32_t TUnivStareLHP::Cislo(int n) const { return cisloPole(record_, OldRecordFieldAt(n)); }

// Plain ASCII is compared in place, without building a string. Only a field with a higher byte is
// converted first, since utf8 would differ from its raw form.
bool TUnivStareLHP::JePole(int n, std::string_view utf8) const {
  const std::string_view raw = RawD(n);
  for (char c : raw)
    if (static_cast<unsigned char>(c) >= 0x80) return D(n) == utf8;
  return raw == utf8;
}

// ---- the header ---------------------------------------------------------------------

namespace {

// The row of the unit code with an empty A; false without one.
bool najdiHlavicku(const fs::path& table, const std::string& code, std::string& od, std::string& doKdy,
                   std::string& nazev) {
  engine::Session session;
  engine::Table t(&session);
  t.setTableName(table.string());
  // A look-up: shared and read-only, so that a program holding the code
  // list open does not make the header fall back.
  t.setReadOnly(true);
  t.setExclusive(false);
  t.open();
  // The column A is optional. Without it the first row with the right code is taken; with it, rows
  // where A is filled are passed over. The outputs are written only on a match.
  const bool hasA = t.hasField("A");
  for (t.first(); !t.eof(); t.next()) {
    if (TrimBlanks(t.asString("LHC_KOD")) != code) continue;
    if (hasA && !TrimBlanks(t.asString("A")).empty()) continue;
    od = t.asString("LHP_OD");
    doKdy = t.asString("LHP_DO");
    nazev = t.asString("LHC_NAZ");
    return true;
  }
  return false;
}

}  // namespace

// First fills the header from the record alone, then overwrites dates and name if the code list
// has the unit. So a failed look-up leaves the provisional values. A code that is not listed
// passes silently; a missing or unreadable list gives a message.
void NactiLHC_LHP(TLHC& lhc, const TUnivStareLHP& reader, const fs::path& codeListDir) {
  const std::string digits = reader.D(2) + reader.D(3) + reader.D(4) + reader.D(5);
  const std::int32_t kod = DigitsToInt(digits);
  lhc.SetLHC_KOD(kod);
  lhc.SetLHC_NAZ("Ze staré věty :" + digits + "  " + reader.D(1));
  lhc.WritePropertyAsText("LHP_OD", "");
  lhc.WritePropertyAsText("LHP_DO", "");
  lhc.SetPUVOD_DAT(kOldRecordsOrigin);

  fs::path table = codeListDir.empty() ? fs::path() : FindEntryIgnoringCase(codeListDir, "SEZLHC00.DB");
  try {
    // Thrown to reach the handler below, so that a missing list and a failing one end in the same
    // message.
    if (table.empty()) throw std::runtime_error("SEZLHC00.DB");
    std::string od, doKdy, nazev;
    // The code is compared as a number written out, so leading zeros are gone: digits 012345 look
    // for 12345.
    if (najdiHlavicku(table, std::to_string(kod), od, doKdy, nazev)) {
      lhc.WritePropertyAsText("LHP_OD", od);
      lhc.WritePropertyAsText("LHP_DO", doKdy);
      lhc.SetLHC_NAZ(nazev);
    }
  } catch (const std::exception&) {
    ShowMessage("Nebudou načteny položky LHP_OD,LHP_DO,LHC_NAZ z číselníku LHC");
  }
}

// ---- the compartment ------------------------------------------------------------------

namespace {

// round-half-even(a / b) of whole numbers, b > 0.
std::int64_t podilNaCele(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b, r = a % b;
  // C++ division truncates towards zero, so a negative remainder is shifted to get the floor
  // first. Then 5/2 gives 2, 7/2 gives 4 and -3/2 gives -2: ties go to the even neighbour.
  if (r < 0) {
    r += b;
    --q;
  }
  if (2 * r > b || (2 * r == b && (q % 2) != 0)) ++q;
  return q;
}

// Builds the tree by descending with the records: compartment, sub-compartment, stand, group with
// its layer, then one species record. Each level loops while the current record still belongs to
// it and leaves the first foreign one to its caller. Normally only the deepest level moves the
// reader; where it cannot, dal or a skipping loop does. A new level must keep that progress, or
// the loops would never end.
class Stavitel {
 public:
  Stavitel(TUnivStareLHP& r, StatusLine* status) : r_(r), status_(status) {}

  void oddeleni(TOddeleni& o, bool pokracovani) {
    odd_ = o.ODD();
    if (pokracovani) pokracuj(o);
    while (!r_.Eof() && cislo(7) == odd_) dilec(o);
  }

 private:
  // Field n (1 to 65) of the current record as a number, as Cislo reads it.
  [[gnu::always_inline]] std::int32_t cislo(int n) const { return cisloPole(r_.Zaznam(), kFields[n - 1]); }
  // The end is tested first because the reader still holds its last record there, which would
  // match again.
  bool tentyzDilec(const std::string& dil) const { return !r_.Eof() && cislo(7) == odd_ && r_.JePole(8, dil); }
  // Field 10 carries two values: its last two digits belong to the owner code, the rest is the
  // owner kind. With field 31 = 12 and field 10 = 345 the code is 1245 and the kind 3.
  std::int32_t vlastnik() const { return cislo(31) * 100 + cislo(10) % 100; }
  std::int32_t druhVlastnika() const { return cislo(10) / 100; }
  // The record's group designation normalised without blanks, made once a record.
  const std::string& skupinaZaznamu() {
    if (klicRadek_ != r_.CisloRadku() || klicOtevreni_ != r_.Otevreni()) {
      klic_ = RemoveSpaces(NormalizeNumberLetterCodeNoZero(r_.D(16)));
      klicRadek_ = r_.CisloRadku();
      klicOtevreni_ = r_.Otevreni();
    }
    return klic_;
  }
  bool tataSkupina(const std::string& dil, const std::string& pskBezMezer) {
    return tentyzDilec(dil) && skupinaZaznamu() == pskBezMezer;
  }
  // After a failure: the reader moves on unless the step already did, so
  // that no loop stands on one record.
  void dal(std::int64_t radek) {
    if (!r_.Eof() && r_.CisloRadku() == radek) r_.Next();
  }

  // A compartment whose records run on from the previous file: the first
  // records continue its last sub-compartment, stand and stand group.
  void pokracuj(TOddeleni& o) {
    TDilecMN* set = o.DilecMN();
    if (!set || set->Count() == 0) return;
    auto* d = As<TDilec>(set->GetElement(set->Count() - 1));
    // The new file starts with another sub-compartment, so there is nothing to continue and the
    // ordinary loop in oddeleni takes over.
    if (!d || !tentyzDilec(d->DIL())) return;
    set->SetAktualniPrvek(d);
    TPorost* p = porostVlastnika(*d, nullptr);
    if (p) {
      TPorostniSkupinaMN* groups = p->PorostniSkupinaMN();
      if (groups->Count() > 0) {
        auto* g = As<TPorostniSkupina>(groups->GetElement(groups->Count() - 1));
        // Only the last group can run on. If the designation differs, the record starts a new
        // group in porostSmycka below.
        if (g && tataSkupina(d->DIL(), RemoveSpaces(g->PSK()))) {
          groups->SetAktualniPrvek(g);
          if (TEtaz* e = g->Etaz()) {
            dreviny(*d, *g, *e);
            e->ZalesneniMN()->ProcentaZPloch();
          }
        }
      }
      porostSmycka(*d, p);
    }
    while (tentyzDilec(d->DIL())) porost(*d);
  }

  // Opens the sub-compartment for the letter of the current record and makes stands until the
  // letter changes. If an exception gets this far, the rest of the letter's records are skipped
  // and the part already built stays in the tree.
  void dilec(TOddeleni& o) {
    const std::string dil = r_.D(8);
    TDilecMN* set = o.DilecMN();
    if (!set) {
      r_.Next();
      return;
    }
    set->SetNovyPrvek(dil);
    TDilec* d = set->Dilec();
    if (!d) {
      // One message for the run of the repeated letter, which is skipped.
      ShowMessage("nelze přidat stejný dílec " + std::to_string(odd_) + dil);
      while (tentyzDilec(dil)) r_.Next();
      return;
    }
    d->SetDIL(dil);
    const std::int64_t radek = r_.CisloRadku();
    try {
      while (tentyzDilec(dil)) porost(*d);
    } catch (const std::exception&) {
      ShowMessage(" Bacha Bacha");
      dal(radek);
      while (tentyzDilec(dil)) r_.Next();
    }
  }

  // The stand of the sub-compartment whose owner is the record's; the
  // current one when it matches, else the last match in set order.
  TPorost* porostVlastnika(TDilec& d, TPorost* current) {
    // The search lets owners alternate: for records of owners A, B, A the third returns to the
    // first stand instead of opening another. A null result tells the caller that the owner has no
    // stand here yet.
    const std::int32_t kod = vlastnik(), druh = druhVlastnika();
    if (current && current->MAJ_KOD() == kod && current->MAJ_DRUH() == druh) return current;
    TPorostMN* set = d.PorostMN();
    TPorost* found = nullptr;
    for (int i = 0; i < set->Count(); ++i) {
      auto* p = As<TPorost>(set->GetElement(i));
      if (p && p->MAJ_KOD() == kod && p->MAJ_DRUH() == druh) found = p;
    }
    if (found) set->SetAktualniPrvek(found);
    return found;
  }

  // Makes a stand under the first free letter, fills it from the current record and hands over to
  // porostSmycka. A failure while filling is reported, but the stand is kept with what it got.
  void porost(TDilec& d) {
    TPorostMN* set = d.PorostMN();
    TPorost* p = nullptr;
    const std::int64_t radek = r_.CisloRadku();
    std::string pismeno;
    try {
      pismeno = PrvniVolnePismenoDilce(*set);
      set->SetNovyPrvekVzdy(pismeno);
      p = set->Porost();
    } catch (const std::exception&) {
      ShowMessage(" bacha tvorba dilec NactiPorost_LHP");
    }
    if (!p) {
      ShowMessage(" bacha porost je nil");
      dal(radek);
      return;
    }
    try {
      naplnPorost(*p, pismeno);
    } catch (const std::exception&) {
      ShowMessage(" bacha plnění NactiPorost_LHP");
    }
    porostSmycka(d, p);
    // Takes effect only if the loop above used no record; otherwise the line number has already
    // changed.
    dal(radek);
  }

  void naplnPorost(TPorost& p, const std::string& pismeno) {
    p.SetPOR(pismeno);
    stav("Z lhp načítám porost   ", p);
    const std::int32_t druh = druhVlastnika();
    // The values come from the record alone: each is written as it is read.
    PropertyWrites(p)
        .text("PAS_OHR", r_.D(14))
        .text("KATEG_ST", r_.D(9))
        .integer("DRUH_UZIV_ST", druh)
        .text("TER_SK_POR_ST", r_.D(13))
        .text("DRUH_POZ", "10")
        .text("SDR_POR", "N");
    // Kind and code must be set before porostSmycka runs, as it compares them with each record to
    // decide whether the record belongs to this stand.
    p.SetMAJ_DRUH(druh);
    p.SetMAJ_KOD(vlastnik());

    TOrg_UrovenMN* urovne = p.Org_UrovenMN();
    // Two levels are expected: the first from field 6, the second from field 64. Entries that
    // already exist are reused and get only their number.
    if (urovne->Count() == 0) urovne->SetNovyPrvekVzdy(r_.D(6));
    if (auto* u = As<TOrg_Uroven>(urovne->GetElement(0))) u->WritePropertyAsInteger("ORG_UROVEN", cislo(6));
    if (urovne->Count() < 2) urovne->SetNovyPrvekVzdy(r_.D(64));
    if (urovne->Count() > 1)
      if (auto* u = As<TOrg_Uroven>(urovne->GetElement(1))) u->WritePropertyAsInteger("ORG_UROVEN", cislo(64));

    TKategorie1MN* ktg = p.Kategorie1MN();
    ktg->SetNovyPrvek(r_.D(9));
    if (TKategorie1* k = ktg->Kategorie1()) k->WritePropertyAsText("KATEGORIE", r_.D(9));

    if (r_.MaPopis()) {
      try {
        static const char* const kPrefix[8] = {"Popis porostu: ",      "                      ",
                                               "                      ", "Zdravotní stav: ",
                                               "Plán hosp.opatření: ", "                      ",
                                               "Perspektivní záměr: ", "                      "};
        // Text 1 is not taken over. Texts 2 to 9 pair with prefixes 0 to 7, and an empty text
        // still adds its line, so the layout stays the same for each stand.
        for (int k = 2; k <= 9; ++k) p.POR_TEXT().push_back(kPrefix[k - 2] + r_.TextPopisu(k));
      } catch (const std::exception&) {
        ShowMessage(" bacha plnění textu dle TLH.");
      }
    }
  }

  void porostSmycka(TDilec& d, TPorost* p) {
    try {
      while (p && tentyzDilec(d.DIL()) && vlastnik() == p->MAJ_KOD() && druhVlastnika() == p->MAJ_DRUH()) {
        const std::int64_t radek = r_.CisloRadku();
        etazSkupina(d, *p);
        dal(radek);
        // The next record may belong to another stand of this sub-compartment, so p can change
        // here. It becomes null for a new owner, which ends the loop and lets the caller open a
        // stand.
        if (!r_.Eof()) p = porostVlastnika(d, p);
      }
    } catch (const std::exception&) {
      ShowMessage(" bacha cyklus NactiPorost_LHP");
    }
  }

  // Creates a group and its single layer, both under the normalised designation, from the first
  // record of the group. That record is not used up here: dreviny reads it again for its species.
  void etazSkupina(TDilec& d, TPorost& p) {
    const std::int64_t radek = r_.CisloRadku();
    try {
      const std::string d16 = r_.D(16);
      const std::string psk = NormalizeNumberLetterCodeNoZero(d16);
      TPorostniSkupinaMN* set = p.PorostniSkupinaMN();
      set->SetNovyPrvek(psk);
      TPorostniSkupina* g = set->PorostniSkupina();
      // No element means the designation is already taken in this stand. Only this record is
      // skipped, so each further one of the repeated group brings its own message.
      if (!g) {
        ShowMessage(p.CeleOznaceni() + " vyskytuje se duplicitní označení porostní skupiny." + d16);
        r_.Next();
        return;
      }
      const std::string name = g->Name();
      g->SetPSK(psk);
      stav("Z lhp načítám porSkup    ", *g);
      g->SetLT(r_.D(21));
      // Areas are stored in hundredths: 0125 becomes 1.25. The same value goes to the group and to
      // its layer.
      const double plocha = cislo(17) / 100.0;
      // The first two characters of LT as the group returns it, so SetLT has to come first.
      const std::string slt = g->ReadPropertyAsText("LT").substr(0, 2);
      g->SetPSK_P(plocha);
      PropertyWrites(*g)
          .text("SLT", slt)
          .integer("PRIB_VZD", cislo(60))
          .text("TER_TYP", r_.D(38))
          .text("Terenni_skupina", r_.D(13))
          .number("PSK_P0", plocha)
          .number("PSK_V", plocha);
      loader98::PodrzJmeno(*g, name);

      TEtazMN* etaze = g->EtazMN();
      etaze->SetNovyPrvek(psk);
      TEtaz* e = etaze->Etaz();
      if (!e) return;
      e->SetETAZ(psk);
      stav("Z lhp načítám etáž      ", *e);
      // Two values in one field: 12030 gives an OBMYTI of 120 and an OBN_DOBA of 30. In the same
      // way HS puts field 59 in the thousands, so 2 and 451 give 2451.
      const std::int32_t d20 = cislo(20);
      PropertyWrites(*e)
          .integer("VEK", cislo(18))
          .integer("HS", cislo(19) + cislo(59) * 1000)
          .number("ETAZ_PP", plocha)
          .number("ETAZ_PS", plocha)
          .integer("OBMYTI", d20 / 100)
          .integer("OBN_DOBA", d20 % 100)
          .integer("ZAKM", cislo(22))
          .integer("ZP_TEZ_ST", cislo(37))
          .integer("TER_TYP_ST", cislo(38))
          .integer("NALEH_ST", cislo(46))
          .integer("M_Z_ZASOBY", cislo(62))
          .text("HOSP_TV", "V");
      dreviny(d, *g, *e);
      // Runs after the last record of the group, when all the reforestation rows of the layer have
      // their areas.
      e->ZalesneniMN()->ProcentaZPloch();
    } catch (const std::exception&) {
      ShowMessage(" bacha NactiEtazSkupina");
      dal(radek);
    }
  }

  // The designation is compared in normalised form without blanks, so records that write it
  // differently still join one layer. If a record fails, dal steps over it and the next is tried.
  void dreviny(TDilec& d, TPorostniSkupina& g, TEtaz& e) {
    const std::string psk = RemoveSpaces(g.PSK());
    while (tataSkupina(d.DIL(), psk)) {
      const std::int64_t radek = r_.CisloRadku();
      drevinaZalesneni(e);
      dal(radek);
    }
  }

  // Adds an area to a layer's intervention and sets its urgency and count
  // (through v, on the layer).
  void zasah(PropertyWrites& v, const char* plochaProp, double dosud, double pridat, const char* nal, const char* poc) {
    const double sum = dosud + pridat;
    v.number(plochaProp, sum);
    // Not 0 at three decimals (SameRounded(3, sum, 0), without its rounding work).
    if (std::fabs(sum * 1000.0) > 0.5) {
      const std::string d46 = r_.D(46);
      if (poc) {
        // With a "3" in field 46 the urgency is written as "1" and the count as 2; other values
        // pass unchanged with a count of 1. An intervention without a count property gets the
        // reason "1" instead.
        const bool naleha = RemoveSpaces(d46) == "3";
        v.text(nal, naleha ? std::string("1") : d46).integer(poc, naleha ? 2 : 1);
      } else {
        v.text(nal, d46).text("TO_DUVOD", "1");
      }
    }
  }

  void drevinaZalesneni(TEtaz& e) {
    int krok = 0;
    try {
      // Relies on the VEK that etazSkupina wrote before. A layer of age 0 gets no species, only
      // the reforestation and the PRO_P area, which adds up over its records.
      if (e.VEK() <= 0) {
        krok = 1;
        zalesneni(e);
        PropertyWrites v(e);
        zasah(v, "PRO_P", e.PRO_P(), cislo(47) / 100.0, "PRO_NAL", "PRO_POC");
        r_.Next();
        return;
      }
      krok = 2;
      const std::string d23 = r_.D(23);
      TDrevinaMN* set = e.DrevinaMN();
      set->SetNovyPrvekVzdy(TrimBlanks(d23));
      TDrevina* d = set->Drevina();
      if (!d) {
        r_.Next();
        return;
      }
      d->SetDR_ZKR(d23);
      stav("Z lhp načítám drevinu  ", *d);
      krok = 3;
      const std::int32_t d17 = cislo(17), d32 = cislo(32);
      // Field 17 is in hundredths, so the volume is multiplied by 100 first: 250 on 0125 (1.25)
      // gives 200 per unit of area. A zero area gives 0 instead of a division by zero. With field
      // 43 at 15, N_ObjemHaTV below becomes 30.
      const std::int32_t zasHa = d17 <= 0 ? 0 : static_cast<std::int32_t>(podilNaCele(std::int64_t{d32} * 100, d17));
      const std::int32_t procTv = cislo(43);
      PropertyWrites(*d)
          .integer("ZAST", cislo(24))
          .integer("TLOUSTKA", cislo(27))
          .integer("VYSKA", cislo(26))
          .integer("BON_A", cislo(28))
          .integer("ZAS_TAB_HA", cislo(30))
          .integer("DR_ZAS_CEL", d32)
          .integer("DR_ZAS_HA", zasHa)
          .integer("POCET_KMENU", 0)
          .integer("VYCETNI_ZAKLADNA", 0)
          .text("GEN_KLAS", r_.D(28))
          .text("IMISE", r_.D(61))
          .text("DR_KVAL", r_.D(45))
          .number("PLOCHA_DREVINY", cislo(25) / 100.0)
          .text("ZPZADZAS", "8")
          .integer("DR_TV", cislo(44))
          .integer("N_ProcentoTV", procTv)
          .integer("N_ObjemHaTV", podilNaCele(std::int64_t{zasHa} * procTv, 100))
          .text("ZpZadTV", "3")
          .integer("DR_TO", cislo(40))
          .text("ZpZadTO", "1");
      krok = 4;
      // The three interventions are separate fields of the layer, each
      // added to what the layer held before this record.
      const double pro = e.PRO_P(), tv = e.TV_P(), to = e.TO_P();
      PropertyWrites z(e);
      zasah(z, "PRO_P", pro, cislo(47) / 100.0, "PRO_NAL", "PRO_POC");
      zasah(z, "TV_P", tv, cislo(42) / 100.0, "TV_NAL", "TV_POC");
      zasah(z, "TO_P", to, cislo(39) / 100.0, "TO_NAL", nullptr);
      krok = 5;
      zalesneni(e);
      poskozeni(*d);
      // Comes last because everything above reads the same record. If an exception prevents it,
      // dreviny sees the unchanged line number and moves on itself.
      r_.Next();
    } catch (const std::exception&) {
      ShowMessage(" bacha NactiDrevinaZalesneni chyb=" + std::to_string(krok));
    }
  }

  // A record has three slots of code, kind and area in hundredths. Code 0 marks an unused slot; a
  // later slot may still be filled, so the loop goes on.
  void zalesneni(TEtaz& e) {
    static constexpr int kSlots[3][3] = {{48, 49, 50}, {51, 52, 53}, {54, 55, 56}};
    for (const auto& s : kSlots) {
      const std::int32_t code = cislo(s[0]);
      if (code == 0) continue;
      const std::string zkratka = ZkratkaDrevinyZKodu(code);
      TZalesneniMN* set = e.ZalesneniMN();
      set->SetNovyPrvekVzdy(zkratka);
      TZalesneni* z = set->Zalesneni();
      if (!z) continue;
      z->SetZAL_DR(zkratka);
      stav("Z lhp načítám zalesnění  ", *z);
      z->SetZAL_DRUH(r_.D(s[1]));
      z->SetZAL_P(cislo(s[2]) / 100.0);
      z->WritePropertyAsText("ZpZadZal", "2");
    }
  }

  // Two slots of kind and degree, kind 0 meaning unused. The degree is stored tenfold: 3 becomes
  // 30.
  void poskozeni(TDrevina& d) {
    static constexpr int kSlots[2][2] = {{33, 34}, {35, 36}};
    for (int i = 0; i < 2; ++i) {
      const std::int32_t kind = cislo(kSlots[i][0]);
      if (kind == 0) continue;
      TPoskozeniMN* set = d.PoskozeniMN();
      set->SetNovyPrvekVzdy(r_.D(kSlots[i][0]));
      TPoskozeni* p = set->Poskozeni();
      if (!p) continue;
      stav(i == 0 ? "Z lhp načítám 1.poskozeni  " : "Z lhp načítám 2.poskozeni  ", *p);
      p->SetPOSKOZ_D(kind);
      PropertyWrites(*p).integer("POSKOZ_ST", kind).integer("POSKOZ_R", cislo(kSlots[i][1]) * 10);
    }
  }

  // The status text with the element's designation; the designation is
  // made only when there is a status line to show it.
  void stav(const char* text, const TElement& e) {
    ShowStatusInEdit(status_ ? text + e.ReadPropertyAsText("CeleOznaceni") : std::string(), status_);
  }

  TUnivStareLHP& r_;
  StatusLine* status_;
  std::int32_t odd_ = 0;
  std::string klic_;
  // Real line and opening numbers are never negative, so -1 forces the designation to be made on
  // first use.
  std::int64_t klicRadek_ = -1;
  std::int64_t klicOtevreni_ = -1;
};

}  // namespace

// Expects the reader on the first record of the compartment and takes the number from it. On
// return the reader stands on the first record of another compartment or at the end, ready for the
// next call. The caller owns the result.
std::unique_ptr<TOddeleni> NactiOddeleni_LHP(TUnivStareLHP& reader, StatusLine* status) {
  auto o = std::make_unique<TOddeleni>();
  const std::string d7 = reader.D(7);
  o->SetName(d7);
  o->SetODD(reader.Cislo(7));
  ShowStatusInEdit("Z lhp načítám oddělení " + d7, status);
  Stavitel(reader, status).oddeleni(*o, false);
  return o;
}

// Adds records from another file to a compartment built earlier. The number comes from oddeleni,
// not from the reader, so if the current record has a different one, nothing is read or changed.
void PokracujOddeleni_LHP(TOddeleni& oddeleni, TUnivStareLHP& reader, StatusLine* status) {
  Stavitel(reader, status).oddeleni(oddeleni, true);
}

}  // namespace lhp::sources
