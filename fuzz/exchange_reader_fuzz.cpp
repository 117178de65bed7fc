// Exchange-standard files come from other programs: reading any bytes as a
// data file or a code-list file must end, stay inside the file and never
// give a row more values than the header has columns. Every input is read
// by the code-list reader and by the data reader with the scan switches off
// and on, by the index pass against reading row by row, and from the
// offsets of its rows by a reader that writes its carrier only when asked.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "framework/core/string_list_element.h"
#include "framework/core/ui_services.h"
#include "fuzz/fuzz_scratch.h"
#include "sources/exchange_readers.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

namespace {

void readCodeList(const std::string& file, std::size_t size) {
  lhp::sources::TPrenasecZeStandarduCiselnik r(file);
  const int bound = static_cast<int>(size) + 2;  // a row takes a byte at least
  int rows = 0;
  while (!r.Konec()) {
    r.NactiDalsiRadek();
    check(++rows <= bound);
    check(r.Hodnoty().size() == static_cast<std::size_t>(r.PocetHodnotHlavicky()));
  }
}

void readData(const std::string& file, std::size_t size, bool switches) {
  lhp::sources::TPrenasecZeStandarduData r(file);
  r.konecJenDleRadku = switches;
  r.cistJenPoODD = switches;
  const int bound = static_cast<int>(size) + 2;
  int rows = 0;
  std::int64_t first = -1;
  std::vector<std::string> firstValues;
  while (!r.Konec()) {
    r.NactiDalsiRadek();
    check(++rows <= bound);
    check(r.Hodnoty().size() == static_cast<std::size_t>(r.PocetHodnotHlavicky()));
    for (const std::string& v : r.Hodnoty()) check(v.size() <= lhp::sources::kMaxDelkaHodnoty);
    check(r.SeekRadku64() >= 0 && r.SeekRadku64() <= static_cast<std::int64_t>(size));
    if (first < 0 && !r.Konec()) {
      first = r.SeekRadku64();
      firstValues = r.Hodnoty();
    }
  }
  // Going back to the first row reads it again.
  if (first >= 0 && !switches) {
    r.Presun(first);
    r.SetCisloNactenehoRadku(0);
    r.NactiBlok();
    r.NactiDalsiRadek();
    check(r.Hodnoty() == firstValues);
  }
}

// The index pass hands on for every row, and leaves in the reader, what
// reading row by row up to ODD does.
void readIndex(const std::string& file) {
  struct Row {
    std::int32_t odd;
    std::int64_t seek;
    std::int32_t row;
    bool operator==(const Row&) const = default;
  };
  std::vector<Row> byRow, byPass;
  lhp::sources::TPrenasecZeStandarduData a(file);
  a.konecJenDleRadku = true;
  a.cistJenPoODD = true;
  for (a.NactiDalsiRadek(); !a.Konec(); a.NactiDalsiRadek())
    byRow.push_back({a.CisloOddeleni(), a.SeekRadku64(), a.CisloNactenehoRadku()});
  lhp::sources::TPrenasecZeStandarduData b(file);
  b.ProjdiOddeleni([&](std::int32_t odd, std::int64_t seek, std::int32_t row) { byPass.push_back({odd, seek, row}); });
  check(byPass == byRow);
  check(b.Hodnoty() == a.Hodnoty());
  check(b.CtenyStr() == a.CtenyStr());
}

// Reading a row from its offset leaves what going there and reading it
// does, the row read last or another, and the views of its values are the
// values. The carrier that b writes only when asked for holds, when asked,
// what a's holds.
void readFromOffsets(const std::string& file) {
  lhp::sources::TPrenasecZeStandarduData a(file), b(file);
  std::vector<std::int64_t> seeks;
  for (a.NactiDalsiRadek(); !a.Konec() && seeks.size() < 64; a.NactiDalsiRadek()) seeks.push_back(a.SeekRadku64());
  auto same = [&] {
    check(a.Konec() == b.Konec() && a.SeekRadku64() == b.SeekRadku64() && a.CtenyStr() == b.CtenyStr());
    check(a.CisloNactenehoRadku() == b.CisloNactenehoRadku());
    for (std::size_t i = 0; i < b.Hodnoty().size(); ++i) check(b.HodnotaRadku(i) == a.Hodnoty()[i]);
    check(b.Hodnoty() == a.Hodnoty());
  };
  auto sameItems = [&] {
    const lhp::TStringListElement* x = a.NosicHlavicka();
    const lhp::TStringListElement* y = b.NosicHlavicka();
    check(x->Count() == y->Count());
    for (int i = 0; i < x->Count(); ++i) check(x->GetValue(i) == y->GetValue(i));
  };
  for (std::size_t k = 0; k < seeks.size(); ++k) {
    const std::int64_t at = seeks[(k * 7) % seeks.size()];
    for (int again = 0; again < 2; ++again) {
      a.Presun(at);
      a.SetCisloNactenehoRadku(0);
      a.NactiBlok();
      a.NactiDalsiRadek();
      b.OdkladejNosic();
      b.NactiRadekOd(at);
      same();
      a.NactiDalsiRadek();
      b.OdkladejNosic();
      b.NactiDalsiRadek();
      same();
    }
    if (k % 3 == 2) sameItems();
  }
  sameItems();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static lhp::fuzz::ScratchDirectory dir("lhp-fst-fuzz-");
  static lhp::RecordingUi quiet;
  if (size > 200000) return 0;
  lhp::UiServices* before = lhp::SetUi(&quiet);
  const std::string file = (dir.path() / "IN.FST").string();
  {
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  quiet.messages.clear();
  readCodeList(file, size);
  readData(file, size, false);
  readData(file, size, true);
  readIndex(file);
  // At most ten messages a file, and five readers.
  check(quiet.messages.size() <= 50);
  readFromOffsets(file);
  lhp::SetUi(before);
  return 0;
}
