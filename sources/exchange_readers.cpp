// The readers of the exchange-standard files: the block reader of the data
// files and the code-list reader.
//
// File layout (text, code page 852, lines ended by CR LF; a CR followed by
// anything but LF is dropped with that character, a bare LF is an ordinary
// character; no byte order matters, every number is decimal text):
//
//   data file (PP.FST, JP.FST, BZL.FST, LHC.FST, Maj.FST)
//     line 1          column separator: the line's first byte
//     line 2          multi-value separator: the line's first byte
//     line 3          column count n: the digits of the line ("12 sloupců" -> 12)
//     lines 4..3+n    column names (kept upper-cased)
//     line 4+n        announced row count: the digits of the line
//     then            rows of n values split by the column separator; the
//                     last value ends at the CR of the line end; the final
//                     line end may be missing
//
//   code-list file (Cis_051.FST .. Cis_055.FST)
//     line 1          the list's name
//     line 2          column count n (a decimal number)
//     lines 3..2+n    column names (kept upper-cased)
//     line 3+n        column separator: the line's first byte
//     line 4+n        announced row count (a decimal number)
//     then            rows as in a data file
//
// A value holds at most 2,000 bytes; the rest of an overlong value is
// dropped up to its separator, so the later columns keep their places. A
// row is one line: a line with fewer values than columns leaves the missing
// ones empty, one with more drops the surplus, and both are reported with
// the byte offset of the row. Offsets count from the first byte of the file.

#include "sources/exchange_readers.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/codepage.h"
#include "base/string_helpers.h"
#include "framework/core/class_builder.h"
#include "framework/core/string_list_element.h"
#include "framework/core/typed_values.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"

namespace lhp::sources {

namespace {

constexpr const char* kSloty[kPocetZnamychSloupcu] = {
    "LHC_KOD",    "LHC_NAZ",   "LHP_OD",     "LHP_DO",    "ETAT_TV",    "ETAT_TO",    "ETAT",      "ODD",
    "DIL",        "POR",       "SDR_POR",    "MAJ_KOD",   "MAJ_NAZ",    "MAJ_DRUH",   "ORG_UROVEN", "KATEGORIE",
    "KAT_SPEC",   "PAS_OHR",   "LES_OBL",    "ZVL_STATUT", "OLH",       "POR_TEXT",   "PSK",       "PSK_P0",
    "PSK_V",      "PSK_P",     "KVAL_P",     "KU_KOD",    "KU_NAZ",     "LES_URAD",   "SLT",       "LT",
    "TER_TYP",    "PRIB_VZD",  "HOSP_ZP",    "DAN",       "PSK_TEXT",   "ETAZ",       "ETAZ_PS",   "ETAZ_PP",
    "HS",         "OBMYTI",    "OBN_DOBA",   "POC_OBNOVY", "MZD",       "VEK",        "ZAKM",      "M_Z_ZASOBY",
    "HOSP_TV",    "PRO_P",     "PRO_NAL",    "PRO_POC",   "TV_P",       "TV_NAL",     "TV_POC",    "TO_P",
    "TO_NAL",     "TO_DUVOD",  "ZAL_DRUH",   "ZAL_P",     "ZAL_DR",     "ZAL_DR_P",   "DR_ZKR",    "DR_KOD",
    "DR_PUVOD",   "ZAST",      "VYSKA",      "TLOUSTKA",  "BON_A",      "BON_R",      "GEN_KLAS",  "VYB_STR",
    "DR_ZAS_HA",  "DR_ZAS_CEL", "DR_KVAL",   "IMISE",     "HMOT",       "DR_TV",      "DR_TO",     "POSKOZ_D",
    "POSKOZ_R",   "PROC_SOUS", "BZL",        "BZL_P0",    "BZL_V",      "BZL_P",      "BZL_VYUZ",  "JP",
    "JP_PUPFL",   "JP_P0",     "JP_V",       "JP_P",      "DRUH_POZ",   "JP_VYUZ",    "JP_DRUH",   "BZL_DRUH",
    "DR_TVYB",    "TO_ZPUSOB", "TVYB_P",     "TVYB_NAL",  "ETAT_TVYB",  "LHP_Z_OD",   "LHP_Z_DO",  "LHP_Z_TAX",
    "LHP_TAX",    "TEZ_PROC",  "NOR_PAS",    "LHC_PN_PRO", "LHC_IND",   "LHC_MAX",    "KAT_PAR_KOD", "PROC_HS",
    "LHC_LIC",    "LHP_Z_LIC", "M_TEZ_PROC", "ODVOZ_TEZ", "OLH_LIC",    "MVYCH_DO40", "DR_ZAS_TAB",
};

// More than this many messages about one file would bury the user: the
// last one says that the rest are not shown.
constexpr int kMaxZprav = 10;

// The digits of a line as a number; nothing when the line has none or
// they leave the 32-bit range.
bool cislicePoctu(std::string_view line, std::int32_t& out) {
  std::string digits = KeepDigits(line);
  bool any = std::any_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!any) return false;
  if (digits.size() > 9) return false;
  out = static_cast<std::int32_t>(std::stol(digits));
  return true;
}

// A decimal number, blanks around allowed; nothing otherwise.
[[gnu::always_inline]] inline bool desitkoveCislo(std::string_view line, std::int32_t& out) {
  const std::string_view digits = TrimBlanksView(line);
  const char* b = digits.data();
  const char* const e = b + digits.size();
  if (b == e || e - b > 9) return false;
  std::uint32_t v = 0;
  for (; b != e; ++b) {
    const auto d = static_cast<std::uint32_t>(static_cast<unsigned char>(*b)) - '0';
    if (d > 9) return false;
    v = v * 10 + d;
  }
  out = static_cast<std::int32_t>(v);
  return true;
}

// The file name as a message shows it: the bytes of a Linux name are UTF-8 already.
std::string proZpravu(const std::string& fileName) { return "\"" + fileName + "\""; }

TStringListElement* novyNosic(TOwnerEntity& owner, const std::vector<std::string>& names) {
  auto* n = new TStringListElement();
  n->SetName("NosicHlavicka");
  for (const std::string& name : names) n->AddNameValue(name, std::string());
  owner.SetNextElement(n);
  return n;
}

// Whether the text holds these bytes (StejneBajty, exchange_readers.h).
[[gnu::always_inline]] inline bool stejneBajty(const std::string& text, const char* bytes, std::size_t n) {
  return StejneBajty(text, std::string_view(bytes, n));
}

// The items of the header carrier when every one is a plain
// TStringElement, else nil; `count` is their number. `plainAt` holds the
// carrier's change count when all its items were last seen to be plain
// (0: not known), so that their classes are looked at again only when the
// list has changed.
TElement* const* prostePolozky(TStringListElement* n, std::size_t& count, std::uint64_t& plainAt) {
  count = 0;
  if (!n) return nullptr;
  const auto* c = n->Children();
  if (!c) return nullptr;
  const ClassInfo* plain = &TStringElement::staticClass();
  const std::uint64_t now = std::uint64_t{n->ChangeCount()} + 1;
  if (plainAt != now) {
    const bool all = std::all_of(c->begin(), c->end(), [&](const TElement* e) { return e && &e->classInfo() == plain; });
    plainAt = all ? now : 0;
  }
  if (plainAt != now) return nullptr;
  count = c->size();
  return c->data();
}

// A plain item takes the bytes unless it holds them already (an upper
// level's column on the next species row).
inline void zapisPolozku(TElement* e, const std::string& value) {
  auto* item = static_cast<TStringElement*>(e);
  if (!stejneBajty(item->Text(), value.data(), value.size())) item->SetAsString(value);
}

// The first `limit` values into the items of the header carrier.
void zapisDoNosice(TStringListElement* n, const std::vector<std::string>& values, std::size_t limit,
                   std::uint64_t& plainAt) {
  std::size_t items = 0;
  if (TElement* const* plain = prostePolozky(n, items, plainAt)) {
    const std::size_t count = std::min({items, values.size(), limit});
    for (std::size_t i = 0; i < count; ++i) zapisPolozku(plain[i], values[i]);
    return;
  }
  const auto* c = n ? n->Children() : nullptr;
  if (!c) return;
  const std::size_t count = std::min({c->size(), values.size(), limit});
  for (std::size_t i = 0; i < count; ++i)
    if (auto* item = As<TStringElement>((*c)[i])) item->SetAsString(values[i]);
}

// The separators of the line at b up to its first CR or LF, in one pass:
// their offsets from b in `out` (room for max + 64) and their count in
// `found`. Answers the first CR or LF (e when [b, e) has none), or nil once
// `max` separators come before it (out then holds the first max). Sixteen
// bytes or more are tested in one step: the values of a row are a few
// bytes each.
constexpr std::size_t kRezervaKoncu = 64;
const char* rozdelRadek(const char* b, const char* e, char sep, std::size_t* out, std::size_t max,
                        std::size_t& found) {
  found = 0;
  const char* p = b;
#if defined(__SSE2__)
  const __m128i seps = _mm_set1_epi8(sep);
  const __m128i crs = _mm_set1_epi8('\r');
  const __m128i lfs = _mm_set1_epi8('\n');
  // Sixty-four bytes a step while they are there: a row is a line or two
  // of them, and the step's own work is most of a short value's cost.
  for (; e - p >= 64; p += 64) {
    std::uint64_t ends = 0;
    std::uint64_t hits = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      const auto endsK =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(w, crs), _mm_cmpeq_epi8(w, lfs))));
      const auto hitsK = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(w, seps)));
      ends |= std::uint64_t{endsK} << (16 * k);
      hits |= std::uint64_t{hitsK} << (16 * k);
    }
    if (ends) hits &= (ends & (0 - ends)) - 1;
    const std::size_t at = static_cast<std::size_t>(p - b);
    for (; hits; hits &= hits - 1) out[found++] = at + static_cast<std::size_t>(std::countr_zero(hits));
    if (found >= max) return nullptr;
    if (ends) return p + std::countr_zero(ends);
  }
  for (; e - p >= 16; p += 16) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto ends =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(w, crs), _mm_cmpeq_epi8(w, lfs))));
    auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(w, seps)));
    if (ends) hits &= (ends & (0u - ends)) - 1;  // the separators before the first line-end byte
    const std::size_t at = static_cast<std::size_t>(p - b);
    for (; hits; hits &= hits - 1) out[found++] = at + static_cast<std::size_t>(std::countr_zero(hits));
    if (found >= max) return nullptr;
    if (ends) return p + std::countr_zero(ends);
  }
#endif
  for (; p < e; ++p) {
    if (*p == '\r' || *p == '\n') return p;
    if (*p == sep) {
      out[found++] = static_cast<std::size_t>(p - b);
      if (found == max) return nullptr;
    }
  }
  return e;
}

}  // namespace

const char* JmenoZnamehoSloupce(int slot) {
  return slot >= 0 && slot < kPocetZnamychSloupcu ? kSloty[slot] : "";
}

// ---- the block buffer -------------------------------------------------------------

BlokovySoubor::BlokovySoubor(const std::string& fileName) {
  file_ = std::fopen(fileName.c_str(), "rb");
  if (!file_) return;
  // The block is the buffer: a block read goes straight into it.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  if (std::fseek(file_, 0, SEEK_END) == 0) {
    long end = std::ftell(file_);
    size_ = end > 0 ? end : 0;
  }
  std::fseek(file_, 0, SEEK_SET);
  nactiBlok();
}

BlokovySoubor::~BlokovySoubor() {
  if (file_) std::fclose(file_);
}

void BlokovySoubor::udelejAktualni(std::size_t i) {
  aktualni_ = i;
  Blok& b = bloky_[i];
  b.pouzit = ++pouziti_;
  blockStart_ = b.start;
  len_ = b.len;
  data_ = b.data.get();
}

void BlokovySoubor::nactiBlok() {
  // A position inside a block kept in memory needs no read: the bytes
  // there are the file's, and the next block follows as it would.
  for (std::size_t k = 0; k < kPocetBloku; ++k) {
    const std::size_t i = (aktualni_ + k) % kPocetBloku;
    const Blok& b = bloky_[i];
    if (b.len > 0 && filePos_ >= b.start && filePos_ < b.start + static_cast<std::int64_t>(b.len)) {
      if (i != aktualni_) udelejAktualni(i);
      pos_ = static_cast<std::size_t>(filePos_ - blockStart_);
      filePos_ = blockStart_ + static_cast<std::int64_t>(len_);
      return;
    }
  }
  // Else the block used longest ago takes the one at the position.
  std::size_t oldest = 0;
  for (std::size_t i = 1; i < kPocetBloku; ++i)
    if (bloky_[i].pouzit < bloky_[oldest].pouzit) oldest = i;
  Blok& b = bloky_[oldest];
  b.start = filePos_;
  b.len = 0;
  udelejAktualni(oldest);
  pos_ = 0;
  if (!file_) return;
  if (std::fseek(file_, static_cast<long>(filePos_), SEEK_SET) != 0) return;
  if (!b.data) b.data = std::make_unique_for_overwrite<char[]>(kVelikostBloku);
  b.len = std::fread(b.data.get(), 1, kVelikostBloku, file_);
  udelejAktualni(oldest);
  filePos_ += static_cast<std::int64_t>(b.len);
}

void BlokovySoubor::nastavPozici(std::int64_t offset) { filePos_ = std::clamp<std::int64_t>(offset, 0, size_); }

char BlokovySoubor::ctiZnak() {
  if (pos_ >= len_ && len_ == kVelikostBloku) nactiBlok();
  if (pos_ >= len_) {
    // Past the last byte: a blank, and the position goes on so that the
    // end test sees it. It never wraps: the readers stop at the end.
    ++pos_;
    return ' ';
  }
  return data_[pos_++];
}

// ---- the data reader ----------------------------------------------------------------

LHP_DEFINE_CLASS(TPrenasecZeStandarduData, [](ClassBuilder<TPrenasecZeStandarduData>& b) {
  using C = TPrenasecZeStandarduData;
  b.readOnly("OddelovacPropert", &C::OddelovacPropert).neverStored();
  b.readOnly("OddelovacMeziNasobnymiHodnotami", &C::OddelovacMeziNasobnymiHodnotami).neverStored();
  b.readOnly("PocetHodnotHlavicky", &C::PocetHodnotHlavicky).neverStored();
  b.readOnly("PocetDatovychRadku", &C::PocetDatovychRadku).neverStored();
  b.prop("CisloNactenehoRadku", &C::CisloNactenehoRadku, &C::SetCisloNactenehoRadku).neverStored();
  b.readOnly("NosicHlavicka", &C::NosicHlavicka).neverStored();
  b.readOnly("CtenyStr", &C::CtenyStr).neverStored();
  b.readOnly("SeekRadku", &C::SeekRadku).neverStored();
  b.field("cistJenPoODD", &C::cistJenPoODD);
  b.field("konecJenDleRadku", &C::konecJenDleRadku);
  b.readOnly("Konec", &C::Konec).neverStored();
  b.readOnly("CisloOddeleni", &C::CisloOddeleni).neverStored();
})

TPrenasecZeStandarduData::TPrenasecZeStandarduData() {
  std::fill(std::begin(indexy_), std::end(indexy_), -1);
  nastavKonceHodnot();
}

void TPrenasecZeStandarduData::nastavKonceHodnot() {
  konecHodnoty_.fill(false);
  konecHodnoty_[static_cast<unsigned char>(sep_)] = true;
  konecHodnoty_['\r'] = true;
  konecHodnoty_['\n'] = true;
}

TPrenasecZeStandarduData::TPrenasecZeStandarduData(const std::string& fileName) : TPrenasecZeStandarduData() {
  fileName_ = fileName;
  soubor_ = std::make_unique<BlokovySoubor>(fileName);
  if (!soubor_->otevren())
    soubor_.reset();
  else
    ctiHlavicku();
  TStringListElement* n = novyNosic(*this, names_);
  nosic_ = n;
  handleNosice_ = ObjectHandles::handleOf(n);
}

TPrenasecZeStandarduData::~TPrenasecZeStandarduData() = default;

TStringListElement* TPrenasecZeStandarduData::NosicHlavicka() const {
  nosicVenku();
  return nosic_.get();
}

void TPrenasecZeStandarduData::dopisNosicTed() const {
  nosicPozadu_ = false;
  zapisDoNosice(nosic_.get(), Hodnoty(), values_.size(), nosicProstyPri_);
}

std::int32_t TPrenasecZeStandarduData::Count() const {
  nosicVenku();
  return TOwnerEntity::Count();
}

TElement* TPrenasecZeStandarduData::GetElement(int index) const {
  nosicVenku();
  return TOwnerEntity::GetElement(index);
}

int TPrenasecZeStandarduData::IndexOf(const TElement* e) const {
  nosicVenku();
  return TOwnerEntity::IndexOf(e);
}

TElement* TPrenasecZeStandarduData::FindElementByClass(const ClassInfo& cls) const {
  nosicVenku();
  return TOwnerEntity::FindElementByClass(cls);
}

TElement* TPrenasecZeStandarduData::FindElementByName(std::string_view name) const {
  nosicVenku();
  return TOwnerEntity::FindElementByName(name);
}

Object* TPrenasecZeStandarduData::FindElementByPath(std::string_view path) {
  nosicVenku();
  return TOwnerEntity::FindElementByPath(path);
}

std::string TPrenasecZeStandarduData::GetValueByPath(std::string_view path) {
  nosicVenku();
  return TOwnerEntity::GetValueByPath(path);
}

std::vector<std::string> TPrenasecZeStandarduData::GetListByPath(std::string_view path) {
  nosicVenku();
  return TOwnerEntity::GetListByPath(path);
}

void TPrenasecZeStandarduData::WriteData(ComponentWriter& writer) const {
  nosicVenku();
  TOwnerEntity::WriteData(writer);
}

void TPrenasecZeStandarduData::zprava(const std::string& text, std::int64_t offset) {
  ++zprav_;
  if (zprav_ > kMaxZprav) return;
  std::string m = "Soubor " + proZpravu(fileName_) + ", pozice " + std::to_string(offset) + ": " + text;
  if (zprav_ == kMaxZprav) m += " Další chyby tohoto souboru se nehlásí.";
  ShowMessage(m);
}

void TPrenasecZeStandarduData::zahodHlavicku(const std::string& what, std::int64_t offset) {
  zprava(what, offset);
  names_.clear();
  pocetHodnot_ = 0;
  pocetRadku_ = -1;
  oddIndex_ = -1;
  std::fill(std::begin(indexy_), std::end(indexy_), -1);
}

std::string TPrenasecZeStandarduData::ctiRadek() {
  std::string line;
  if (!soubor_ || soubor_->vycerpan()) return line;
  while (!soubor_->vycerpan()) {
    char c = soubor_->ctiZnak();
    if (c == '\r') {
      if (soubor_->vycerpan()) break;
      char n = soubor_->ctiZnak();
      if (n == '\n') break;
      continue;  // a CR and the character after it are dropped
    }
    line += c;
  }
  return line;
}

void TPrenasecZeStandarduData::ctiHlavicku() {
  std::int64_t at = soubor_->pozice();
  std::string l1 = ctiRadek();
  std::string l2 = ctiRadek();
  if (l1.empty() || l2.empty()) {
    zahodHlavicku("chybí oddělovače v hlavičce.", at);
    return;
  }
  oddelovac_ = l1.substr(0, 1);
  oddelovacNasobnych_ = l2.substr(0, 1);
  sep_ = oddelovac_[0];
  nastavKonceHodnot();
  at = soubor_->pozice();
  std::string l3 = ctiRadek();
  std::int32_t n = 0;
  if (!cislicePoctu(l3, n)) {
    zahodHlavicku("počet sloupců \"" + Cp852ToUtf8(l3) + "\" není číslo.", at);
    return;
  }
  for (std::int32_t i = 0; i < n; ++i) {
    if (soubor_->vycerpan()) {
      zahodHlavicku("hlavička končí po " + std::to_string(i) + " z " + std::to_string(n) + " jmen sloupců.",
                    soubor_->pozice());
      return;
    }
    names_.push_back(UpperCaseAscii(TrimBlanks(ctiRadek())));
  }
  pocetHodnot_ = n;
  at = soubor_->pozice();
  std::string lr = ctiRadek();
  std::int32_t rows = 0;
  if (!cislicePoctu(lr, rows)) {
    zahodHlavicku("počet řádků \"" + Cp852ToUtf8(lr) + "\" není číslo.", at);
    return;
  }
  pocetRadku_ = rows;
  values_.assign(names_.size(), std::string());
  for (int k = 0; k < kPocetZnamychSloupcu; ++k) {
    auto it = std::find(names_.begin(), names_.end(), kSloty[k]);
    indexy_[k] = it == names_.end() ? -1 : static_cast<int>(it - names_.begin());
  }
  oddIndex_ = indexy_[kSlotODD];
}

int TPrenasecZeStandarduData::preskocZbytekRadku(bool pocitat) {
  int seps = 0;
  while (!soubor_->vycerpan()) {
    // The bytes before the next CR go in one step, counting separators
    // when asked to.
    const std::string_view span = soubor_->dostupne();
    std::size_t k = 0;
    if (pocitat) {
      while (k < span.size() && span[k] != '\r') seps += span[k++] == sep_;
    } else if (!span.empty()) {
      const void* cr = std::memchr(span.data(), '\r', span.size());
      k = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - span.data()) : span.size();
    }
    soubor_->preskoc(k);
    if (soubor_->vycerpan()) break;
    char c = soubor_->ctiZnak();
    if (c == '\r') {
      if (soubor_->vycerpan()) break;
      if (soubor_->ctiZnak() == '\n') break;
      continue;
    }
    if (c == sep_) ++seps;
  }
  return seps;
}

void TPrenasecZeStandarduData::NactiDalsiRadek() {
  cisloOddZnamo_ = false;
  if (!soubor_) {
    ++cisloRadku_;
    return;
  }
  celyRadek_ = false;
  seekRadku_ = soubor_->pozice();
  ++cisloRadku_;
  if (Konec()) return;
  // A row begins at a byte of the file: past the last one there is none,
  // whatever the announced count says.
  if (soubor_->vycerpan()) {
    konecSouboru_ = true;
    return;
  }
  const std::size_t n = names_.size();
  if (n == 0) {
    // A header without columns: each row is still one line, so that the
    // announced count never keeps the reader on one byte.
    preskocZbytekRadku(false);
    ctenyStr_.clear();
    return;
  }
  if (radekVBloku(n)) return;
  // The rules below write values_ in place: a row kept as its line, or
  // by the index pass, is made values first.
  if (odlozeno_) zapisOdlozene();
  if (hodnotyVRadku_) rozbalHodnoty();
  bool konecRadku = false;  // the line's CR LF (or the file's end) was met
  std::size_t filled = 0;
  bool overlong = false;
  for (std::size_t i = 0; i < n; ++i) {
    std::string& v = values_[i];
    v.clear();
    if (konecRadku) continue;  // a short row: the missing values stay empty
    while (true) {
      // The plain bytes of the value in the buffer are taken in one step;
      // a separator, CR or LF is left to the byte-by-byte rules below.
      const std::string_view span = soubor_->dostupne();
      std::size_t k = 0;
      while (k < span.size() && !konecHodnoty_[static_cast<unsigned char>(span[k])]) ++k;
      if (k > 0) {
        const std::size_t room = kMaxDelkaHodnoty - std::min(v.size(), kMaxDelkaHodnoty);
        v.append(span.data(), std::min(k, room));
        if (k > room) overlong = true;
        soubor_->preskoc(k);
      }
      // The usual ends, a separator or CR LF inside the buffer, taken as
      // the rules below take them.
      if (k < span.size() && span[k] == sep_) {
        soubor_->preskoc(1);
        break;
      }
      if (k + 1 < span.size() && span[k] == '\r' && span[k + 1] == '\n') {
        soubor_->preskoc(2);
        konecRadku = true;
        break;
      }
      if (soubor_->vycerpan()) {
        // The value ends with the file; no blank past the end is added to
        // it, and the next row asked for finds the end.
        konecRadku = true;
        break;
      }
      char c = soubor_->ctiZnak();
      if (c == sep_) break;
      if (c == '\r') {
        if (soubor_->vycerpan()) {
          konecRadku = true;
          break;
        }
        if (soubor_->ctiZnak() == '\n') {
          konecRadku = true;
          break;
        }
        continue;  // CR and the character after it are dropped
      }
      if (c == '\n') continue;
      if (v.size() < kMaxDelkaHodnoty)
        v += c;
      else
        overlong = true;
    }
    ++filled;
    if (cistJenPoODD && static_cast<int>(i) == oddIndex_) {
      // The rest of the line is not wanted; the later columns keep the
      // values they had.
      if (!konecRadku) preskocZbytekRadku(false);
      ctenyStr_ = v;
      // Only the values read so far changed.
      zapisDoNosice(nosic_.get(), values_, i + 1, nosicProstyPri_);
      return;
    }
  }
  if (overlong) zprava("hodnota delší než " + std::to_string(kMaxDelkaHodnoty) + " znaků je zkrácena.", seekRadku_);
  if (!konecRadku && n > 0) {
    int extra = preskocZbytekRadku(true) + 1;
    zprava("řádek " + std::to_string(cisloRadku_) + " má " + std::to_string(n + extra) + " hodnot místo " +
               std::to_string(n) + "; nadbytečné se vynechávají.",
           seekRadku_);
  } else if (filled < n) {
    zprava("řádek " + std::to_string(cisloRadku_) + " má " + std::to_string(filled) + " hodnot místo " +
               std::to_string(n) + "; chybějící jsou prázdné.",
           seekRadku_);
  }
  ctenyStr_ = n ? values_[n - 1] : std::string();
  zapisDoNosice(nosic_.get(), values_, values_.size(), nosicProstyPri_);
}

bool TPrenasecZeStandarduData::radekVBloku(std::size_t n) {
  // The usual row in one pass over the buffer: the whole line there, its
  // n values split by the separator and ended by CR LF, no CR or LF inside
  // and no value over the limit. Anything else is left to the rules of
  // NactiDalsiRadek, from the row's first byte. Reading only up to ODD
  // takes the values up to ODD's the same way, whatever the rest holds.
  if (sep_ == '\r' || sep_ == '\n') return false;
  const std::string_view span = soubor_->dostupne();
  const char* const b = span.data();
  if (span.empty()) return false;
  const char* const e = b + span.size();
  const bool scan = cistJenPoODD && oddIndex_ >= 0;
  const std::size_t wanted = scan ? static_cast<std::size_t>(oddIndex_) + 1 : n;
  if (konceHodnot_.size() < wanted + kRezervaKoncu + 1) {
    konceHodnot_.resize(wanted + kRezervaKoncu + 1);
    konceHodnot_[0] = static_cast<std::size_t>(-1);
  }
  std::size_t* const ends = konceHodnot_.data() + 1;
  std::size_t found = 0;
  const char* cr = rozdelRadek(b, e, sep_, ends, wanted, found);
  if (!cr) {
    // `wanted` separators: more values than columns in a whole row; the
    // scan has met the one after ODD, and the line ends at its first CR
    // (a bare LF in the rest is skipped with it, as preskocZbytekRadku
    // skips it).
    if (!scan) return false;
    const char* const rest = b + ends[wanted - 1];
    cr = static_cast<const char*>(std::memchr(rest, '\r', static_cast<std::size_t>(e - rest)));
    if (!cr) return false;
  } else {
    if (found + 1 < wanted) return false;  // fewer values than wanted
    ends[wanted - 1] = static_cast<std::size_t>(cr - b);
  }
  // The first line-end byte is the CR of a CR LF.
  if (cr == e || *cr != '\r' || cr + 1 == e || cr[1] != '\n') return false;
  std::size_t from = 0;
  if (static_cast<std::size_t>(cr - b) > kMaxDelkaHodnoty)
    for (std::size_t i = 0; i < wanted; ++i) {
      if (ends[i] - from > kMaxDelkaHodnoty) return false;
      from = ends[i] + 1;
    }
  if (scan && odkladat_) {
    // The index pass: the values up to ODD are kept, to be written when
    // the pass ends or a row is read otherwise (zapisOdlozene).
    odlozenyRadek_ = b;
    odlozenaDelka_ = ends[wanted - 1];
    odlozeneOddOd_ = wanted < 2 ? 0 : ends[wanted - 2] + 1;
    odlozeno_ = true;
    soubor_->preskoc(static_cast<std::size_t>(cr + 2 - b));
    return true;
  }
  if (scan) {
    // The later columns keep their values: values_ is written in place.
    std::size_t items = 0;
    TElement* const* plain = prostePolozky(nosic_.get(), items, nosicProstyPri_);
    if (plain) items = std::min(items, wanted);
    if (hodnotyVRadku_) rozbalHodnoty();
    from = 0;
    for (std::size_t i = 0; i < wanted; ++i) {
      const std::size_t end = ends[i];
      std::string& v = values_[i];
      if (!stejneBajty(v, b + from, end - from)) v.assign(b + from, end - from);
      if (i < items) zapisPolozku(plain[i], v);
      from = end + 1;
    }
    if (!plain) zapisDoNosice(nosic_.get(), values_, wanted, nosicProstyPri_);
  } else {
    // The whole row: the line is kept, the items are written from it.
    radek_ = b;
    radekDelka_ = static_cast<std::size_t>(cr - b);
    std::swap(konceHodnot_, konceRadku_);
    hodnotyVRadku_ = true;
    // ODD's bytes as the row before's: CisloOddeleni keeps its number.
    if (oddIndex_ >= 0 && oddPosledniPlatny_ && StejneBajty(hodnota(static_cast<std::size_t>(oddIndex_)), oddPosledni_))
      cisloOddZnamo_ = true;
    zapisRadekDoNosice();
    celyRadek_ = true;
  }
  const std::string_view last = hodnota(wanted - 1);
  if (!stejneBajty(ctenyStr_, last.data(), last.size())) ctenyStr_.assign(last);
  soubor_->preskoc(static_cast<std::size_t>(cr + 2 - b));
  return true;
}

void TPrenasecZeStandarduData::zapisRadekDoNosice() {
  if (nosicNaVyzadani_) {
    nosicPozadu_ = true;
    return;
  }
  std::size_t items = 0;
  TElement* const* plain = prostePolozky(nosic_.get(), items, nosicProstyPri_);
  if (plain) items = std::min(items, values_.size());
  const char* const line = radek_;
  const std::size_t* const kept = konceRadku_.data() + 1;
  if (plain) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < items; ++i) {
      const std::size_t end = kept[i];
      auto* item = static_cast<TStringElement*>(plain[i]);
      if (!stejneBajty(item->Text(), line + from, end - from)) item->SetAsString(std::string(line + from, end - from));
      from = end + 1;
    }
  } else {
    rozbalHodnoty();
    zapisDoNosice(nosic_.get(), values_, values_.size(), nosicProstyPri_);
  }
}

void TPrenasecZeStandarduData::NactiRadekOd(std::int64_t offset) {
  if (celyRadek_ && offset == seekRadku_ && pocetRadku_ >= 1 && !(cistJenPoODD && oddIndex_ >= 0)) {
    // The block and the position after the row are what reading it again
    // would leave; only the items may have been written since.
    konecSouboru_ = false;
    cisloRadku_ = 1;
    hodnotyVRadku_ = true;
    zapisRadekDoNosice();
    return;
  }
  Presun(offset);
  NactiBlok();
  cisloRadku_ = 0;
  NactiDalsiRadek();
}

void TPrenasecZeStandarduData::zapisOdlozene() {
  // What the scan of radekVBloku writes for the kept row: its values up to
  // ODD, split again (the separators are known to be there).
  odlozeno_ = false;
  cisloOddZnamo_ = false;
  const char* const b = odlozenyRadek_;
  const std::size_t wanted = static_cast<std::size_t>(oddIndex_) + 1;
  std::size_t items = 0;
  TElement* const* plain = prostePolozky(nosic_.get(), items, nosicProstyPri_);
  if (plain) items = std::min(items, wanted);
  if (hodnotyVRadku_) rozbalHodnoty();
  std::size_t from = 0;
  for (std::size_t i = 0; i < wanted; ++i) {
    std::size_t end = odlozenaDelka_;
    if (i + 1 < wanted)
      end = static_cast<std::size_t>(static_cast<const char*>(std::memchr(b + from, sep_, odlozenaDelka_ - from)) - b);
    std::string& v = values_[i];
    if (!stejneBajty(v, b + from, end - from)) v.assign(b + from, end - from);
    if (i < items) zapisPolozku(plain[i], v);
    from = end + 1;
  }
  if (!plain) zapisDoNosice(nosic_.get(), values_, wanted, nosicProstyPri_);
  const std::string& last = values_[wanted - 1];
  if (!stejneBajty(ctenyStr_, last.data(), last.size())) ctenyStr_.assign(last);
}

void TPrenasecZeStandarduData::dokonciIndex() {
  odkladat_ = false;
  if (odlozeno_) zapisOdlozene();
}

std::int32_t TPrenasecZeStandarduData::cisloOddeleniIndexu() const {
  if (!odlozeno_) return CisloOddeleni();
  // The kept row: ODD's value is its last.
  std::int32_t v = 0;
  if (Konec()) return kOddeleniNaKonci;
  return desitkoveCislo(std::string_view(odlozenyRadek_ + odlozeneOddOd_, odlozenaDelka_ - odlozeneOddOd_), v) ? v : 0;
}

std::size_t TPrenasecZeStandarduData::radkyIndexu(RadekIndexu (&out)[kDavkaIndexu]) {
  if (!soubor_ || konecSouboru_ || oddIndex_ < 0 || !cistJenPoODD || !odkladat_ || sep_ == '\r' || sep_ == '\n')
    return 0;
  const std::string_view span = soubor_->dostupne();
  if (span.empty()) return 0;
  const char* const b = span.data();
  const char* const e = b + span.size();
  const std::int64_t start = soubor_->pozice();
  const int oddIndex = oddIndex_;
  const char sep = sep_;
#if defined(__SSE2__)
  const __m128i seps = _mm_set1_epi8(sep);
  const __m128i crs = _mm_set1_epi8('\r');
  const __m128i lfs = _mm_set1_epi8('\n');
#endif
  // The previous row's ODD value and number: a compartment's rows repeat it.
  std::string_view prevOdd;
  std::int32_t prevCislo = 0;
  const char* row = b;  // the next row's first byte
  const char* lastRow = b;
  const char* lastOddOd = b;
  const char* lastOddDo = b;
  std::size_t got = 0;
  while (got < kDavkaIndexu && cisloRadku_ + static_cast<std::int32_t>(got) < pocetRadku_ && row != e) {
    // The values before ODD, each ended by the separator; ODD's by the
    // separator, CR or LF.
    const char* p = row;
    const char* oddOd = row;
    bool found = false;
#if defined(__SSE2__)
    if (e - row >= 16) {
      // ODD's value and those before it in the first sixteen bytes, in one
      // step: its end is the stop after the first oddIndex ones, and all
      // of those are separators.
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
      const auto ends =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(w, crs), _mm_cmpeq_epi8(w, lfs))));
      unsigned rest = ends | static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(w, seps)));
      int before = -1;  // the stop before ODD's value
      for (int k = 0; k < oddIndex && rest; ++k) {
        before = std::countr_zero(rest);
        rest &= rest - 1;
      }
      if (rest) {
        const int end = std::countr_zero(rest);
        if ((ends & ((1u << end) - 1)) == 0) {
          oddOd = row + before + 1;
          p = row + end;
          found = true;
        }
      }
    }
#endif
    for (int k = 0; !found; ++k) {
      const char* q = p;
      while (q != e && !konecHodnoty_[static_cast<unsigned char>(*q)]) ++q;
      if (q == e || static_cast<std::size_t>(q - p) > kMaxDelkaHodnoty) break;
      if (k == oddIndex) {
        oddOd = p;
        p = q;
        found = true;
        break;
      }
      if (*q != sep) break;
      p = q + 1;
    }
    if (!found) break;
    // The line ends at its first CR after ODD (a bare LF after ODD goes with
    // the rest), which must be that of a CR LF.
    const char* cr = p;
    if (*p == sep) {
      cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(e - p)));
      if (!cr) break;
    }
    if (*cr != '\r' || cr + 1 == e || cr[1] != '\n') break;
    const std::string_view oddValue(oddOd, static_cast<std::size_t>(p - oddOd));
    if (got == 0 || !StejneBajty(oddValue, prevOdd)) {
      std::int32_t v = 0;
      prevCislo = desitkoveCislo(oddValue, v) ? v : 0;
      prevOdd = oddValue;
    }
    RadekIndexu& r = out[got++];
    r.odd = prevCislo;
    r.radek = cisloRadku_ + static_cast<std::int32_t>(got);
    r.seek = start + (row - b);
    lastRow = row;
    lastOddOd = oddOd;
    lastOddDo = p;
    row = cr + 2;
  }
  if (got == 0) return 0;
  // The reader stands at the last row: its values up to ODD are kept.
  celyRadek_ = false;
  cisloOddZnamo_ = false;
  cisloRadku_ = out[got - 1].radek;
  seekRadku_ = out[got - 1].seek;
  odlozenyRadek_ = lastRow;
  odlozenaDelka_ = static_cast<std::size_t>(lastOddDo - lastRow);
  odlozeneOddOd_ = static_cast<std::size_t>(lastOddOd - lastRow);
  odlozeno_ = true;
  soubor_->preskoc(static_cast<std::size_t>(row - b));
  return got;
}

void TPrenasecZeStandarduData::rozbalHodnoty() const {
  hodnotyVRadku_ = false;
  const char* const line = radek_;
  std::size_t from = 0;
  const std::size_t kept = konceRadku_.empty() ? 0 : konceRadku_.size() - 1;
  for (std::size_t i = 0; i < values_.size() && i < kept; ++i) {
    const std::size_t end = konceRadku_[i + 1];
    if (!stejneBajty(values_[i], line + from, end - from)) values_[i].assign(line + from, end - from);
    from = end + 1;
  }
}

void TPrenasecZeStandarduData::drzRadek() {
  if (!hodnotyVRadku_ || radek_ == kopieRadku_.data()) return;
  kopieRadku_.assign(radek_, radekDelka_);
  radek_ = kopieRadku_.data();
}

std::string TPrenasecZeStandarduData::HodnotaZnamehoSloupce(int slot) const {
  int i = IndexZnamehoSloupce(slot);
  return i >= 0 && static_cast<std::size_t>(i) < values_.size() ? std::string(hodnota(static_cast<std::size_t>(i)))
                                                                 : std::string();
}

std::int32_t TPrenasecZeStandarduData::cisloOddeleniRadku() const {
  // Asked for on every row: a compartment's rows repeat the bytes of the
  // number, which is then read again only where they change.
  cisloOddZnamo_ = true;
  const int i = IndexZnamehoSloupce(kSlotODD);
  if (i < 0 || static_cast<std::size_t>(i) >= values_.size()) {
    oddPosledniPlatny_ = false;
    cisloOdd_ = 0;
    return 0;
  }
  const std::string_view value = hodnota(static_cast<std::size_t>(i));
  if (!oddPosledniPlatny_ || !StejneBajty(value, oddPosledni_)) {
    std::int32_t v = 0;
    cisloOdd_ = desitkoveCislo(value, v) ? v : 0;
    oddPosledni_.assign(value);
    oddPosledniPlatny_ = true;
  }
  return cisloOdd_;
}

void TPrenasecZeStandarduData::Presun(std::int64_t offset) {
  celyRadek_ = false;
  if (!soubor_) return;
  konecSouboru_ = false;
  soubor_->nastavPozici(offset < 0 ? soubor_->velikost() : offset);
}

void TPrenasecZeStandarduData::NactiBlok() {
  // A row kept by the index pass, or as its line, lies in a block that
  // may be replaced.
  if (odlozeno_) zapisOdlozene();
  drzRadek();
  celyRadek_ = false;
  if (soubor_) soubor_->nactiBlok();
}

// ---- the code-list reader -------------------------------------------------------------

LHP_DEFINE_CLASS(TPrenasecZeStandarduCiselnik, [](ClassBuilder<TPrenasecZeStandarduCiselnik>& b) {
  using C = TPrenasecZeStandarduCiselnik;
  b.readOnly("JmenoCiselniku", &C::JmenoCiselniku).neverStored();
  b.readOnly("OddelovacPropert", &C::OddelovacPropert).neverStored();
  b.readOnly("PocetHodnotHlavicky", &C::PocetHodnotHlavicky).neverStored();
  b.readOnly("PocetDatovychRadku", &C::PocetDatovychRadku).neverStored();
  b.readOnly("CisloNactenehoRadku", &C::CisloNactenehoRadku).neverStored();
  b.readOnly("NosicHlavicka", &C::NosicHlavicka).neverStored();
  b.readOnly("CtenyStr", &C::CtenyStr).neverStored();
  b.readOnly("CtenyChar", &C::CtenyChar).neverStored();
  b.readOnly("Konec", &C::Konec).neverStored();
})

TPrenasecZeStandarduCiselnik::TPrenasecZeStandarduCiselnik() = default;

TPrenasecZeStandarduCiselnik::TPrenasecZeStandarduCiselnik(const std::string& fileName) {
  fileName_ = fileName;
  soubor_ = std::make_unique<BlokovySoubor>(fileName);
  auto bad = [&](const std::string& what, std::int64_t at) {
    zprava(what, at);
    names_.clear();
    pocetHodnot_ = 0;
    pocetRadku_ = -1;
  };
  if (!soubor_->otevren()) {
    soubor_.reset();
  } else {
    jmeno_ = ctiRadek();
    std::int64_t at = soubor_->pozice();
    std::string l2 = ctiRadek();
    std::int32_t n = 0;
    if (!desitkoveCislo(l2, n)) {
      bad("počet sloupců \"" + Cp852ToUtf8(l2) + "\" není číslo.", at);
    } else {
      for (std::int32_t i = 0; i < n && !soubor_->vycerpan(); ++i)
        names_.push_back(UpperCaseAscii(TrimBlanks(ctiRadek())));
      if (static_cast<std::int32_t>(names_.size()) < n) {
        bad("hlavička končí po " + std::to_string(names_.size()) + " z " + std::to_string(n) + " jmen sloupců.",
            soubor_->pozice());
      } else {
        pocetHodnot_ = n;
        std::string ls = ctiRadek();
        oddelovac_ = ls.substr(0, 1);
        sep_ = ls.empty() ? '\0' : ls[0];
        at = soubor_->pozice();
        std::string lr = ctiRadek();
        std::int32_t rows = 0;
        if (ls.empty()) {
          bad("chybí oddělovač sloupců.", at);
        } else if (!desitkoveCislo(lr, rows)) {
          bad("počet řádků \"" + Cp852ToUtf8(lr) + "\" není číslo.", at);
        } else {
          pocetRadku_ = rows;
        }
      }
    }
  }
  values_.assign(names_.size(), std::string());
  nosic_ = novyNosic(*this, names_);
}

TPrenasecZeStandarduCiselnik::~TPrenasecZeStandarduCiselnik() = default;

TStringListElement* TPrenasecZeStandarduCiselnik::NosicHlavicka() const { return nosic_.get(); }

void TPrenasecZeStandarduCiselnik::zprava(const std::string& text, std::int64_t offset) {
  ++zprav_;
  if (zprav_ > kMaxZprav) return;
  std::string m = "Soubor " + proZpravu(fileName_) + ", pozice " + std::to_string(offset) + ": " + text;
  if (zprav_ == kMaxZprav) m += " Další chyby tohoto souboru se nehlásí.";
  ShowMessage(m);
}

bool TPrenasecZeStandarduCiselnik::Konec() const { return cisloRadku_ > pocetRadku_ || !soubor_ || vycerpan_; }

std::string TPrenasecZeStandarduCiselnik::ctiRadek() {
  std::string line;
  while (!soubor_->vycerpan()) {
    char c = soubor_->ctiZnak();
    if (c == '\r') {
      if (soubor_->vycerpan()) break;
      if (soubor_->ctiZnak() == '\n') break;
      continue;
    }
    line += c;
  }
  return line;
}

void TPrenasecZeStandarduCiselnik::NactiDalsiRadek() {
  ++cisloRadku_;
  if (Konec()) return;
  if (soubor_->vycerpan()) {
    // Fewer rows than announced: the list ends with the file.
    vycerpan_ = true;
    return;
  }
  const std::int64_t start = soubor_->pozice();
  const std::size_t n = names_.size();
  bool konecRadku = false;
  bool delka = false;  // the row does not have n values
  for (std::size_t i = 0; i < n; ++i) {
    std::string& v = values_[i];
    v.clear();
    if (konecRadku) {
      delka = true;
      continue;
    }
    while (!soubor_->vycerpan()) {
      char c = soubor_->ctiZnak();
      znak_ = c;
      if (c == sep_) break;
      if (c == '\r') {
        if (!soubor_->vycerpan()) znak_ = soubor_->ctiZnak();
        konecRadku = true;
        break;
      }
      if (v.size() < kMaxDelkaHodnoty) v += c;
    }
    if (soubor_->vycerpan()) konecRadku = true;
    ctenyStr_ = v;
  }
  if (!konecRadku) {
    // More values than columns: the rest of the line is dropped, so that
    // the next row starts at its own line.
    delka = true;
    while (!soubor_->vycerpan()) {
      char c = soubor_->ctiZnak();
      if (c == '\r' && !soubor_->vycerpan() && soubor_->ctiZnak() == '\n') break;
    }
    znak_ = '\n';
  }
  if (delka) {
    ++zprav_;
    if (zprav_ <= kMaxZprav)
      ShowMessage(std::string(kChybnaDelkaRadku) + "\"" + Cp852ToUtf8(ctenyStr_) + "\" (soubor " +
                  proZpravu(fileName_) + ", pozice " + std::to_string(start) + ")");
  }
  zapisDoNosice(nosic_.get(), values_, values_.size(), nosicProstyPri_);
}

}  // namespace lhp::sources
