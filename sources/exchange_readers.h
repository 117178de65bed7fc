#pragma once
// The readers of the exchange-standard text files (*.FST): the data reader
// over PP.FST, JP.FST, BZL.FST, LHC.FST and Maj.FST, read in 40,000-byte
// blocks and able to go back to a remembered row, and the code-list reader
// over Cis_051.FST .. Cis_055.FST. Both hand the current row out as the
// items of their child "NosicHlavicka", one item per column named by the
// upper-cased column name, in header order.
//
// The readers pass the bytes through unchanged (the files are cp852; their
// users convert the text columns). The file layout is in exchange_readers.cpp.
//
// A damaged file is input like any other: every problem is reported once in
// a message naming the file and the byte offset, the reader never reads
// past the physical end of the file and never leaves a row's values shifted
// into the next row.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/element.h"

namespace lhp {
class TStringListElement;
}

namespace lhp::sources {

// The known-column slots of a data file, in slot order.
enum ZnamySloupec : int {
  kSlotODD = 7,
  kSlotDIL = 8,
  kSlotPOR = 9,
  kSlotPSK = 22,
  kSlotETAZ = 37,
  kSlotDR_ZKR = 62,
  kSlotBZL = 82,
  kSlotJP = 87,
  kPocetZnamychSloupcu = 119,
};
// The column name of a slot.
const char* JmenoZnamehoSloupce(int slot);

// A value stops at this many characters; the rest up to its separator is dropped.
inline constexpr std::size_t kMaxDelkaHodnoty = 2000;
// CisloOddeleni at the end of a file.
inline constexpr std::int32_t kOddeleniNaKonci = 32000;
// Shown for a code-list row of the wrong length, followed by the last value in quotes.
inline constexpr const char* kChybnaDelkaRadku = "Chybná délka řádku ";

// Whether the two byte strings are equal. Values and keys are short: they
// are compared in place, in two overlapping words of up to eight bytes
// each, without a call for each one (the compiler would not inline it on
// its own).
[[gnu::always_inline]] inline bool StejneBajty(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (b.size() != n) return false;
  const char* d = a.data();
  const char* bytes = b.data();
  if (n > 16) return std::memcmp(d, bytes, n) == 0;
  const auto same = [&](std::size_t at, auto word) {
    decltype(word) x, y;
    std::memcpy(&x, d + at, sizeof x);
    std::memcpy(&y, bytes + at, sizeof y);
    return x == y;
  };
  if (n >= 8) return same(0, std::uint64_t{}) && same(n - 8, std::uint64_t{});
  if (n >= 4) return same(0, std::uint32_t{}) && same(n - 4, std::uint32_t{});
  if (n >= 2) return same(0, std::uint16_t{}) && same(n - 2, std::uint16_t{});
  return n == 0 || d[0] == bytes[0];
}

// The byte source both readers share: block buffers over a binary file,
// with the file's size and the offset of the current block. A few blocks
// read last are kept, so that going back and forth between the rows of two
// places in the file (compartments loaded in the order of their keys, not
// of the file) reads neither of them again.
class BlokovySoubor {
 public:
  static constexpr std::size_t kVelikostBloku = 40000;
  static constexpr std::size_t kPocetBloku = 4;
  explicit BlokovySoubor(const std::string& fileName);
  ~BlokovySoubor();
  BlokovySoubor(const BlokovySoubor&) = delete;
  BlokovySoubor& operator=(const BlokovySoubor&) = delete;

  bool otevren() const { return file_ != nullptr; }
  std::int64_t velikost() const { return size_; }
  // The offset of the next character to be read.
  std::int64_t pozice() const { return blockStart_ + static_cast<std::int64_t>(pos_); }
  // A character was read past the last byte.
  bool zaKoncem() const { return pozice() > size_; }
  // No byte is left to read.
  bool vycerpan() const { return pozice() >= size_; }
  // The next byte; a blank past the last byte (the position still advances).
  char ctiZnak();
  // Positions the file at the offset (clipped to 0..size) without reading.
  void nastavPozici(std::int64_t offset);
  // Reads the block at the file's position.
  void nactiBlok();
  // The bytes that ctiZnak would give next without reading a block or
  // passing the last byte; preskoc(n) takes n of them.
  std::string_view dostupne() const {
    const std::int64_t left = size_ - pozice();
    if (pos_ >= len_ || left <= 0) return {};
    return {data_ + pos_, std::min<std::size_t>(len_ - pos_, static_cast<std::size_t>(left))};
  }
  void preskoc(std::size_t n) { pos_ += n; }

 private:
  std::FILE* file_ = nullptr;
  std::int64_t size_ = 0;
  std::int64_t blockStart_ = 0;
  std::int64_t filePos_ = 0;  // where the next block is read from
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  const char* data_ = nullptr;  // the current block's bytes
  struct Blok {
    std::int64_t start = 0;
    std::size_t len = 0;
    std::uint64_t pouzit = 0;  // when it was last made current
    // Allocated when first read into, not cleared: only the bytes read are used.
    std::unique_ptr<char[]> data;
  };
  std::array<Blok, kPocetBloku> bloky_;
  std::size_t aktualni_ = 0;
  std::uint64_t pouziti_ = 0;
  void udelejAktualni(std::size_t i);
};

// The data reader.
class TPrenasecZeStandarduData : public TOwnerEntity {
  LHP_CLASS(TPrenasecZeStandarduData, TOwnerEntity)
 public:
  TPrenasecZeStandarduData();
  // Opens the file and reads its header. A file that cannot be opened (its
  // user reports it: Otevren) or whose header is damaged (shown in a
  // message) has no columns and PocetDatovychRadku -1, so that it is at its
  // end at once.
  explicit TPrenasecZeStandarduData(const std::string& fileName);
  bool Otevren() const { return soubor_ != nullptr; }
  ~TPrenasecZeStandarduData() override;

  // Reads the next row into the items of NosicHlavicka. At the end the items
  // keep the previous row's values.
  void NactiDalsiRadek();
  // The value of the current row in the column of slot k; empty when the
  // file has no such column.
  std::string HodnotaZnamehoSloupce(int slot) const;
  // The column of slot k in the header, or -1.
  int IndexZnamehoSloupce(int slot) const { return slot >= 0 && slot < kPocetZnamychSloupcu ? indexy_[slot] : -1; }
  // The index pass: from the file's position every row is read only up to
  // ODD and to the end by the announced count (as NactiDalsiRadek reads it
  // with cistJenPoODD and konecJenDleRadku, which are off afterwards), and
  // row(CisloOddeleni, SeekRadku64, CisloNactenehoRadku) is called for it;
  // the usual rows of a block are read a batch at a time, so that the
  // reader may already stand at a later row of the batch during the call.
  // A row's values up to ODD are what the next row overwrites: only the
  // last row's are written to the values and the carrier's items.
  template <class F>
  void ProjdiOddeleni(F&& row) {
    cistJenPoODD = true;
    konecJenDleRadku = true;
    odkladat_ = true;
    try {
      RadekIndexu batch[kDavkaIndexu];
      while (true) {
        // The usual rows of the block in batches (the reader then stands
        // at the batch's last one); any other row as NactiDalsiRadek reads it.
        if (const std::size_t got = radkyIndexu(batch)) {
          for (std::size_t i = 0; i < got; ++i) row(batch[i].odd, batch[i].seek, batch[i].radek);
          continue;
        }
        NactiDalsiRadek();
        if (Konec()) break;
        row(cisloOddeleniIndexu(), seekRadku_, cisloRadku_);
      }
    } catch (...) {
      dokonciIndex();
      throw;
    }
    dokonciIndex();
    cistJenPoODD = false;
    konecJenDleRadku = false;
  }
  // Reads the block at the file's position (after Presun).
  void NactiBlok();
  // Positions the file at a byte offset (a SeekRadku) or, with a negative
  // offset, at its end, so that a following NactiBlok and NactiDalsiRadek
  // read from there.
  void Presun(std::int64_t offset);
  // Reads the row at a byte offset (a SeekRadku) as the first: what
  // Presun, NactiBlok, SetCisloNactenehoRadku(0) and NactiDalsiRadek do.
  // The row read last, when it is that one and was taken whole from the
  // block, is not read again: its values only go to the items again.
  void NactiRadekOd(std::int64_t offset);

  const std::string& JmenoSouboru() const { return fileName_; }
  const std::string& OddelovacPropert() const { return oddelovac_; }
  const std::string& OddelovacMeziNasobnymiHodnotami() const { return oddelovacNasobnych_; }
  std::int32_t PocetHodnotHlavicky() const { return pocetHodnot_; }
  std::int32_t PocetDatovychRadku() const { return pocetRadku_; }
  std::int32_t CisloNactenehoRadku() const { return cisloRadku_; }
  void SetCisloNactenehoRadku(std::int32_t v) { cisloRadku_ = v; }
  std::int32_t SeekRadku() const { return static_cast<std::int32_t>(seekRadku_); }
  std::int64_t SeekRadku64() const { return seekRadku_; }
  const std::string& CtenyStr() const { return ctenyStr_; }
  bool cistJenPoODD = false;
  bool konecJenDleRadku = false;
  bool Konec() const {
    if (cisloRadku_ > pocetRadku_) return true;
    if (!soubor_ || konecSouboru_) return true;
    if (konecJenDleRadku) return false;
    return soubor_->zaKoncem();
  }
  std::int32_t CisloOddeleni() const {
    if (Konec()) return kOddeleniNaKonci;
    return cisloOddZnamo_ ? cisloOdd_ : cisloOddeleniRadku();
  }
  // The carrier, holding the current row (written now if it was put off).
  // Asking for it ends OdkladejNosic: its asker may keep it across rows.
  TStringListElement* NosicHlavicka() const;
  // For a reader of the values alone (HodnotaRadku, Hodnoty): a whole row
  // read from the block is written to the carrier's items only when they
  // are asked for, by NosicHlavicka or by the lookups and the writing of
  // the reader's children below. Until then a walk over Children() finds
  // the carrier's items behind the current row.
  void OdkladejNosic() { nosicNaVyzadani_ = true; }
  // The lookups of the children see the current row in the carrier.
  std::int32_t Count() const override;
  TElement* GetElement(int index) const override;
  int IndexOf(const TElement* e) const override;
  TElement* FindElementByClass(const ClassInfo& cls) const override;
  TElement* FindElementByName(std::string_view name) const override;
  Object* FindElementByPath(std::string_view path) override;
  std::string GetValueByPath(std::string_view path) override;
  std::vector<std::string> GetListByPath(std::string_view path) override;
  void WriteData(ComponentWriter& writer) const override;
  // The handle of the carrier made with the reader (alive or not).
  std::uint32_t HandleNosice() const { return handleNosice_; }
  // The column names, upper-cased, in header order.
  const std::vector<std::string>& JmenaSloupcu() const { return names_; }
  // Value i (below PocetHodnotHlavicky) of the current row as Hodnoty()
  // holds it, without making the values; valid until the next row or block
  // is read.
  std::string_view HodnotaRadku(std::size_t i) const { return hodnota(i); }
  // The number of values of a row (HodnotaRadku takes i below it).
  std::size_t PocetHodnotRadku() const { return values_.size(); }
  // HodnotaRadku for a reader of many values of the row: the views it
  // gives are valid as long as those of HodnotaRadku.
  class PohledRadku {
   public:
    std::string_view operator[](std::size_t i) const {
      if (!radek_) return hodnoty_[i];
      // konce_[-1] is the largest number: the first value starts at 0.
      const std::size_t from = konce_[static_cast<std::ptrdiff_t>(i) - 1] + 1;
      return {radek_ + from, konce_[i] - from};
    }

   private:
    friend class TPrenasecZeStandarduData;
    const char* radek_ = nullptr;
    const std::size_t* konce_ = nullptr;
    const std::string* hodnoty_ = nullptr;
  };
  PohledRadku Radek() const {
    PohledRadku p;
    if (hodnotyVRadku_) {
      p.radek_ = radek_;
      p.konce_ = konceRadku_.data() + 1;
    } else {
      p.hodnoty_ = values_.data();
    }
    return p;
  }
  // The values of the current row, in header order (the items hold the same).
  const std::vector<std::string>& Hodnoty() const {
    if (hodnotyVRadku_) rozbalHodnoty();
    return values_;
  }

 private:
  void ctiHlavicku();
  std::string ctiRadek();
  void zahodHlavicku(const std::string& what, std::int64_t offset);
  void zprava(const std::string& text, std::int64_t offset);
  // The rest of the line up to and including its CR LF; answers the number
  // of column separators met when `pocitat`, else 0.
  int preskocZbytekRadku(bool pocitat);
  // Reads a row whose whole line lies in the buffer and needs none of the
  // byte-by-byte rules (with cistJenPoODD its values up to ODD), sets its
  // items and CtenyStr; false (nothing read) for any other.
  bool radekVBloku(std::size_t n);
  // The current row, kept as its line, into the carrier's items, or marked
  // to be written there when asked for (OdkladejNosic).
  void zapisRadekDoNosice();
  // The carrier's items lag behind the current row: they are to hold all
  // of values_ (dopisNosic writes them).
  mutable bool nosicPozadu_ = false;
  mutable bool nosicNaVyzadani_ = false;
  void dopisNosic() const {
    if (nosicPozadu_) dopisNosicTed();
  }
  void dopisNosicTed() const;
  // What every way to the carrier from outside does first.
  void nosicVenku() const {
    nosicNaVyzadani_ = false;
    dopisNosic();
  }
  // The current row was read whole by radekVBloku, and nothing has moved
  // the position or the block since.
  bool celyRadek_ = false;
  // The offsets of a row's value ends in the buffer, from index 1: index 0
  // holds the largest number, so that value i starts one past element i
  // (the first at 0) without a test.
  std::vector<std::size_t> konceHodnot_;
  // A row read by radekVBloku keeps its line and the ends of its values
  // there; values_ is made from them only when asked for. The line is
  // where it lies in the block, copied to kopieRadku_ (drzRadek) before
  // the block may be replaced; the byte-by-byte rules make values_ first.
  const char* radek_ = nullptr;
  std::size_t radekDelka_ = 0;
  std::string kopieRadku_;
  void drzRadek();
  std::vector<std::size_t> konceRadku_;
  mutable bool hodnotyVRadku_ = false;
  // The index pass (ProjdiOddeleni): a row read there keeps where its
  // values up to ODD lie in the block, written by zapisOdlozene when the
  // pass ends or before the block is replaced or a row is read by the
  // byte-by-byte rules.
  bool odkladat_ = false;
  bool odlozeno_ = false;
  const char* odlozenyRadek_ = nullptr;
  std::size_t odlozenaDelka_ = 0;  // up to the end of ODD's value
  std::size_t odlozeneOddOd_ = 0;  // where ODD's value begins
  void zapisOdlozene();
  // The index pass's usual rows, each whole in the block up to its CR LF,
  // with the values up to ODD split by the separator and none over the
  // limit: read as NactiDalsiRadek reads them there, up to kDavkaIndexu
  // from the position, each row's ODD number, offset and number in `out`;
  // answers how many (0: the next row is another kind, nothing read).
  struct RadekIndexu {
    std::int32_t odd;
    std::int32_t radek;
    std::int64_t seek;
  };
  static constexpr std::size_t kDavkaIndexu = 64;
  std::size_t radkyIndexu(RadekIndexu (&out)[kDavkaIndexu]);
  void dokonciIndex();
  std::int32_t cisloOddeleniIndexu() const;
  void rozbalHodnoty() const;
  // Value i of the current row, wherever it is held.
  std::string_view hodnota(std::size_t i) const {
    if (!hodnotyVRadku_) return values_[i];
    const std::size_t* const konce = konceRadku_.data() + 1;
    const std::size_t from = konce[static_cast<std::ptrdiff_t>(i) - 1] + 1;
    return {radek_ + from, konce[i] - from};
  }

  std::string fileName_;
  std::unique_ptr<BlokovySoubor> soubor_;
  std::string oddelovac_, oddelovacNasobnych_;
  char sep_ = '|';
  // The bytes a value of a row stops at for the byte-by-byte rules: the
  // column separator, CR and LF (set by nastavKonceHodnot from sep_).
  std::array<bool, 256> konecHodnoty_{};
  void nastavKonceHodnot();
  std::int32_t pocetHodnot_ = 0;
  std::int32_t pocetRadku_ = -1;
  std::int32_t cisloRadku_ = 0;
  std::int64_t seekRadku_ = 0;
  std::string ctenyStr_;
  char znak_ = 0;
  int oddIndex_ = -1;
  int indexy_[kPocetZnamychSloupcu];
  std::vector<std::string> names_;
  mutable std::vector<std::string> values_;
  int zprav_ = 0;  // messages shown about this file
  bool konecSouboru_ = false;  // a row was asked for with no byte left
  // CisloOddeleni's number of the current values, once worked out; every
  // read of a row or change of where its values are held forgets it.
  mutable std::int32_t cisloOdd_ = 0;
  mutable bool cisloOddZnamo_ = false;
  std::int32_t cisloOddeleniRadku() const;
  // The bytes cisloOdd_ was last read from (valid when oddPosledniPlatny_).
  mutable std::string oddPosledni_;
  mutable bool oddPosledniPlatny_ = false;
  mutable WeakRef<TStringListElement> nosic_;
  std::uint32_t handleNosice_ = 0;
  mutable std::uint64_t nosicProstyPri_ = 0;  // see zapisDoNosice (exchange_readers.cpp)
};

// The code-list reader.
class TPrenasecZeStandarduCiselnik : public TOwnerEntity {
  LHP_CLASS(TPrenasecZeStandarduCiselnik, TOwnerEntity)
 public:
  TPrenasecZeStandarduCiselnik();
  // Opens the file and reads its header; a file that cannot be opened has
  // no columns and PocetDatovychRadku -1 (no message: a missing list is
  // no fault). A damaged header is shown in a message and gives the same.
  explicit TPrenasecZeStandarduCiselnik(const std::string& fileName);
  ~TPrenasecZeStandarduCiselnik() override;

  void NactiDalsiRadek();
  const std::string& JmenoCiselniku() const { return jmeno_; }
  const std::string& OddelovacPropert() const { return oddelovac_; }
  std::int32_t PocetHodnotHlavicky() const { return pocetHodnot_; }
  std::int32_t PocetDatovychRadku() const { return pocetRadku_; }
  std::int32_t CisloNactenehoRadku() const { return cisloRadku_; }
  const std::string& CtenyStr() const { return ctenyStr_; }
  std::string CtenyChar() const { return std::string(1, znak_); }
  // CisloNactenehoRadku is past the announced rows, or the file has no
  // byte left for the row just asked for.
  bool Konec() const;
  TStringListElement* NosicHlavicka() const;
  const std::vector<std::string>& JmenaSloupcu() const { return names_; }
  const std::vector<std::string>& Hodnoty() const { return values_; }

 private:
  std::string ctiRadek();
  void zprava(const std::string& text, std::int64_t offset);

  std::string fileName_;
  std::unique_ptr<BlokovySoubor> soubor_;
  std::string jmeno_, oddelovac_;
  char sep_ = '|';
  std::int32_t pocetHodnot_ = 0;
  std::int32_t pocetRadku_ = -1;
  std::int32_t cisloRadku_ = 0;
  bool vycerpan_ = false;
  std::string ctenyStr_;
  char znak_ = 0;
  std::vector<std::string> names_;
  std::vector<std::string> values_;
  int zprav_ = 0;
  mutable WeakRef<TStringListElement> nosic_;
  std::uint64_t nosicProstyPri_ = 0;  // see zapisDoNosice (exchange_readers.cpp)
};

}  // namespace lhp::sources
