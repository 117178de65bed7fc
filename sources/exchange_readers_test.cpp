// The exchange-standard readers: header, rows, the end of a file, going back
// to a remembered row across a block boundary, and damaged files.
#include "sources/exchange_readers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "framework/core/string_list_element.h"
#include "framework/core/ui_services.h"
#include "sources/exchange_test_support.h"
#include "sources/test_support.h"

namespace lhp::sources {
namespace {

using testing::CodeListFileBytes;
using testing::DataFileBytes;
using testing::TempDir;
using testing::WriteBytes;

std::vector<std::string> itemValues(const TStringListElement* n) {
  std::vector<std::string> out;
  const auto* c = n->Children();
  for (int i = 0; c && i < static_cast<int>(c->size()); ++i) out.push_back(n->GetValue(i));
  return out;
}

class ExchangeReaders : public ::testing::Test {
 protected:
  std::string file(const std::string& name, const std::string& bytes) {
    WriteBytes(dir_ / name, bytes);
    return (dir_ / name).string();
  }
  TempDir dir_;
  ScopedRecordingUi ui_;
};

TEST_F(ExchangeReaders, FileWithoutFinalLineEndEndsAfterItsLastValue) {
  TPrenasecZeStandarduData r(file("PP.FST", DataFileBytes({"ODD", "DIL", "POR"}, {"1|a|x", "2|b|y"}, -1, false)));
  EXPECT_EQ(r.OddelovacPropert(), "|");
  EXPECT_EQ(r.OddelovacMeziNasobnymiHodnotami(), ",");
  ASSERT_EQ(r.PocetHodnotHlavicky(), 3);
  EXPECT_EQ(r.PocetDatovychRadku(), 2);
  EXPECT_EQ(r.NosicHlavicka()->GetItemName(2), "POR");
  r.NactiDalsiRadek();
  EXPECT_EQ(itemValues(r.NosicHlavicka()), (std::vector<std::string>{"1", "a", "x"}));
  EXPECT_EQ(r.CisloOddeleni(), 1);
  r.NactiDalsiRadek();
  // The blank read past the last byte is not part of the value.
  EXPECT_EQ(itemValues(r.NosicHlavicka()), (std::vector<std::string>{"2", "b", "y"}));
  EXPECT_EQ(r.CisloOddeleni(), 2);
  r.NactiDalsiRadek();
  EXPECT_TRUE(r.Konec());
  EXPECT_EQ(r.CisloOddeleni(), kOddeleniNaKonci);
  EXPECT_EQ(itemValues(r.NosicHlavicka()), (std::vector<std::string>{"2", "b", "y"}));
  EXPECT_TRUE(ui_.ui.messages.empty());
}

TEST_F(ExchangeReaders, RowFoundAgainFromItsOffsetAcrossTheBlockBoundary) {
  std::vector<std::string> rows;
  for (int i = 0; i < 1500; ++i)
    rows.push_back(std::to_string(i / 10 + 1) + "|" + std::to_string(i % 7) + "|ř" + std::string(i % 53, 'x') + "|end" +
                   std::to_string(i));
  TPrenasecZeStandarduData r(file("PP.FST", DataFileBytes({"ODD", "DIL", "POR_TEXT", "Z"}, rows)));
  std::vector<std::int64_t> seeks;
  std::vector<std::vector<std::string>> values;
  int straddling = -1;
  for (int i = 0; i < 1500; ++i) {
    r.NactiDalsiRadek();
    ASSERT_FALSE(r.Konec());
    seeks.push_back(r.SeekRadku64());
    values.push_back(r.Hodnoty());
    if (i > 0 && seeks[i - 1] < 40000 && seeks[i] > 40000) straddling = i - 1;
  }
  ASSERT_GE(straddling, 0);
  for (int k : {straddling, 0, 1499, straddling + 1, 450}) {
    r.Presun(seeks[k]);
    r.SetCisloNactenehoRadku(0);
    r.NactiBlok();
    r.NactiDalsiRadek();
    EXPECT_EQ(r.Hodnoty(), values[k]) << "row " << k;
    EXPECT_EQ(itemValues(r.NosicHlavicka()), values[k]);
    EXPECT_EQ(r.SeekRadku64(), seeks[k]);
  }
  // Positioned at the end, the reader has no row.
  r.Presun(-1);
  r.SetCisloNactenehoRadku(0);
  r.NactiBlok();
  r.NactiDalsiRadek();
  EXPECT_TRUE(r.Konec());
}

// Going back and forth between rows of places more blocks apart than the
// reader keeps, reading on across block ends from each, gives the rows
// read in one pass.
TEST_F(ExchangeReaders, RowsFoundAgainBackAndForthAcrossManyBlocks) {
  std::vector<std::string> rows;
  for (int i = 0; i < 6000; ++i)
    rows.push_back(std::to_string(i / 10 + 1) + "|" + std::to_string(i % 7) + "|" + std::string(i % 61, 'x') + "|" +
                   std::to_string(i));
  TPrenasecZeStandarduData r(file("PP.FST", DataFileBytes({"ODD", "DIL", "POR_TEXT", "Z"}, rows)));
  std::vector<std::int64_t> seeks;
  std::vector<std::vector<std::string>> values;
  for (r.NactiDalsiRadek(); !r.Konec(); r.NactiDalsiRadek()) {
    seeks.push_back(r.SeekRadku64());
    values.push_back(r.Hodnoty());
  }
  ASSERT_EQ(values.size(), rows.size());
  ASSERT_GT(seeks.back(), static_cast<std::int64_t>((BlokovySoubor::kPocetBloku + 2) * BlokovySoubor::kVelikostBloku));
  // Two places in turn, then more places than blocks kept, each visit
  // reading on for a while.
  std::vector<int> visits;
  for (int k = 0; k < 40; ++k) visits.push_back(k % 2 ? 100 + 7 * k : 5000 - 90 * k);
  for (int k = 0; k < 30; ++k) visits.push_back((k * 997) % 6000);
  for (int at : visits) {
    SCOPED_TRACE(at);
    r.NactiRadekOd(seeks[static_cast<std::size_t>(at)]);
    for (int i = at; i < at + 300 && i < 6000; ++i) {
      ASSERT_FALSE(r.Konec());
      ASSERT_EQ(r.SeekRadku64(), seeks[static_cast<std::size_t>(i)]);
      ASSERT_EQ(r.Hodnoty(), values[static_cast<std::size_t>(i)]);
      r.NactiDalsiRadek();
    }
  }
  EXPECT_TRUE(ui_.ui.messages.empty());
}

// The view of a value of the current row is the value Hodnoty() holds,
// whatever rules read the row, and stays so when the blocks are replaced
// before the next row is read.
TEST_F(ExchangeReaders, ValueViewIsTheRowsValue) {
  std::vector<std::string> rows;
  for (int i = 0; i < 3000; ++i)
    rows.push_back(std::to_string(i) + "|" + std::string(i % 71, 'v') + "|" + std::to_string(i % 9) +
                   std::string(100, 'z'));
  rows[5] = "5|a\rxb|c";
  rows[6] = "6|short";
  rows[7] = "7|a|b|surplus";
  rows[8] = "8|" + std::string(kMaxDelkaHodnoty + 5, 'w') + "|c";
  const std::string name = file("PP.FST", DataFileBytes({"ODD", "POR_TEXT", "Z"}, rows));
  for (bool scan : {false, true}) {
    TPrenasecZeStandarduData r(name);
    r.cistJenPoODD = scan;
    std::vector<std::int64_t> seeks;
    for (r.NactiDalsiRadek(); !r.Konec(); r.NactiDalsiRadek()) {
      seeks.push_back(r.SeekRadku64());
      std::vector<std::string> viewed;
      for (std::size_t i = 0; i < 3; ++i) viewed.emplace_back(r.HodnotaRadku(i));
      ASSERT_EQ(viewed, r.Hodnoty()) << "row " << seeks.size() << " scan " << scan;
    }
    r.cistJenPoODD = false;
    r.NactiRadekOd(seeks[20]);
    const std::vector<std::string> held = {r.Hodnoty()[0], r.Hodnoty()[1], r.Hodnoty()[2]};
    r.NactiRadekOd(seeks[21]);
    for (std::size_t k = 0; k < seeks.size(); k += 400) {
      r.Presun(seeks[k]);
      r.NactiBlok();
    }
    ASSERT_GT(seeks.back(),
              static_cast<std::int64_t>((BlokovySoubor::kPocetBloku + 2) * BlokovySoubor::kVelikostBloku));
    EXPECT_EQ(r.HodnotaRadku(0), "21");
    EXPECT_EQ(r.Hodnoty()[1], std::string(21, 'v'));
    r.NactiRadekOd(seeks[20]);
    EXPECT_EQ(r.Hodnoty(), held);
  }
}

struct CountCase {
  int announced, held;
  bool byCountOnly;
  int rowsRead;
};

TEST_F(ExchangeReaders, AnnouncedRowCountAgainstTheFile) {
  for (CountCase c : {CountCase{10, 12, true, 10}, CountCase{10, 12, false, 10}, CountCase{12, 10, false, 10},
                      CountCase{12, 10, true, 10}}) {
    std::vector<std::string> rows;
    for (int i = 1; i <= c.held; ++i) rows.push_back(std::to_string(i) + "|v");
    TPrenasecZeStandarduData r(file("BZL.FST", DataFileBytes({"ODD", "BZL"}, rows, c.announced)));
    r.konecJenDleRadku = c.byCountOnly;
    int read = 0;
    for (int guard = 0; guard < 100; ++guard) {
      r.NactiDalsiRadek();
      if (r.Konec()) break;
      ++read;
      EXPECT_EQ(r.CisloOddeleni(), read);
    }
    EXPECT_EQ(read, c.rowsRead) << c.announced << " announced, " << c.held << " held, by count " << c.byCountOnly;
  }
}

TEST_F(ExchangeReaders, ReadingOnlyUpToOddLeavesTheLaterColumns) {
  TPrenasecZeStandarduData r(
      file("PP.FST", DataFileBytes({"A", "B", "ODD", "C"}, {"1|2|3|4", "5|6|7|8", "9|10|11|12"})));
  r.NactiDalsiRadek();
  r.cistJenPoODD = true;
  r.NactiDalsiRadek();
  EXPECT_EQ(itemValues(r.NosicHlavicka()), (std::vector<std::string>{"5", "6", "7", "4"}));
  EXPECT_EQ(r.CisloOddeleni(), 7);
  r.cistJenPoODD = false;
  r.NactiDalsiRadek();
  EXPECT_EQ(itemValues(r.NosicHlavicka()), (std::vector<std::string>{"9", "10", "11", "12"}));
}

// A CR inside a line drops itself and the byte after it, a bare LF is
// dropped, and whatever stops a value is met in the middle of a long run of
// plain bytes as at its start; reading only up to ODD skips a rest holding
// such bytes to the line's own end.
TEST_F(ExchangeReaders, StrayLineEndBytesInsideValues) {
  const std::string head = "|\r\n,\r\n3\r\nODD\r\nDIL\r\nPOR\r\n3\r\n";
  const std::string plain(100, 'p');
  TPrenasecZeStandarduData r(
      file("PP.FST", head + "1|a\rXb\nc|" + plain + "\r\n2|\n|x\ry\rz\r\n3|" + plain + "\rQ" + plain + "|z\r\n"));
  std::vector<std::vector<std::string>> rows;
  for (r.NactiDalsiRadek(); !r.Konec(); r.NactiDalsiRadek()) rows.push_back(r.Hodnoty());
  const std::vector<std::vector<std::string>> expected = {
      {"1", "abc", plain}, {"2", "", "x"}, {"3", plain + plain, "z"}};
  EXPECT_EQ(rows, expected);
  EXPECT_TRUE(ui_.ui.messages.empty());

  TPrenasecZeStandarduData scan(
      file("BZL.FST", "|\r\n,\r\n3\r\nODD\r\nDIL\r\nPOR\r\n3\r\n4|a\rb|c\r\n5|" + plain + "|\rd\r\n6|e|f\r\n"));
  scan.cistJenPoODD = true;
  std::vector<int> odds;
  for (scan.NactiDalsiRadek(); !scan.Konec(); scan.NactiDalsiRadek()) odds.push_back(scan.CisloOddeleni());
  EXPECT_EQ(odds, (std::vector<int>{4, 5, 6}));
}

// The index scan reads each row only up to ODD: a row whose line lies
// whole in the buffer is split at once, any other by the byte-by-byte
// rules. Whatever the row holds and wherever the block boundary falls, the
// scan gives the offsets and the values up to ODD that reading whole rows
// gives.
TEST_F(ExchangeReaders, ScanUpToOddAgreesWithWholeRows) {
  const std::string head = "|\r\n,\r\n4\r\nLHC_KOD\r\nODD\r\nDIL\r\nPOR\r\n";
  const std::vector<std::string> kinds = {
      "601|7|a|x",         // plain
      "601|7|a\nb|x",      // a bare LF after ODD
      "601|7|a\rQb|x",     // a CR inside a value after ODD
      "6\rQ01|7|a|x",      // and before it
      "601| 12 |a|x",      // blanks around ODD
      "601|8",             // the line ends with ODD
      "601",               // before it
      "601|9|a|x|y|z",     // more values than columns
      "|10||",             // empty values
      std::string(kMaxDelkaHodnoty + 3, 'w') + "|11|a|x",  // a value over the limit before ODD
  };
  std::string bytes;
  int rows = 0;
  for (int i = 0; i < 700; ++i, ++rows) bytes += kinds[i % kinds.size()] + std::string(i % 37, 'p') + "\r\n";
  const std::string name = file("PP.FST", head + std::to_string(rows) + "\r\n" + bytes);
  struct Row {
    std::int64_t seek;
    std::int32_t odd;
    std::vector<std::string> values;  // up to ODD
    bool operator==(const Row&) const = default;
  };
  auto read = [&](bool scan) {
    TPrenasecZeStandarduData r(name);
    r.cistJenPoODD = scan;
    r.konecJenDleRadku = scan;
    std::vector<Row> out;
    for (r.NactiDalsiRadek(); !r.Konec(); r.NactiDalsiRadek()) {
      const std::vector<std::string> items = itemValues(r.NosicHlavicka());
      EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + 2),
                std::vector<std::string>(r.Hodnoty().begin(), r.Hodnoty().begin() + 2));
      out.push_back({r.SeekRadku64(), r.CisloOddeleni(), {r.Hodnoty()[0], r.Hodnoty()[1]}});
    }
    return out;
  };
  const std::vector<Row> whole = read(false);
  const std::vector<Row> scanned = read(true);
  ASSERT_EQ(whole.size(), static_cast<std::size_t>(rows));
  ASSERT_GT(whole.back().seek, 2 * static_cast<std::int64_t>(BlokovySoubor::kVelikostBloku));
  for (std::size_t i = 0; i < whole.size(); ++i) EXPECT_EQ(scanned[i], whole[i]) << "row " << i;
}

// The index pass writes only its last row's values; what it hands on for
// each row and what it leaves in the reader, the values, the items, the
// last value read and the messages, are what reading row by row up to ODD
// gives, whichever row ends the file and whatever was read before.
TEST_F(ExchangeReaders, IndexPassLeavesWhatReadingRowByRowLeaves) {
  // ODD second, first and last.
  const std::vector<std::string> heads = {
      "|\r\n,\r\n4\r\nLHC_KOD\r\nODD\r\nDIL\r\nPOR\r\n",
      "|\r\n,\r\n4\r\nODD\r\nLHC_KOD\r\nDIL\r\nPOR\r\n",
      "|\r\n,\r\n4\r\nLHC_KOD\r\nDIL\r\nPOR\r\nODD\r\n",
  };
  const std::vector<std::string> kinds = {
      "601|7|a|x",      "601|7|a\nb|x", "6\rQ01|7|a|x", "601| 12 |a|x", "601|8", "601", "|10||",
      std::string(kMaxDelkaHodnoty + 3, 'w') + "|11|a|x",
  };
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += kinds[i % kinds.size()] + std::string(i % 37, 'p') + "\r\n";
  // Plain rows over several blocks, read in batches: ODD repeats in runs,
  // once with blanks around the same number.
  std::string blocks;
  for (int i = 0; i < 9000; ++i)
    blocks += "601|" + std::string(i % 500 == 7 ? " " : "") + std::to_string(i / 5) + "|a|" + std::string(i % 13, 'q') + "\r\n";
  struct Case {
    const char* what;
    std::string rows;
    int announced;
    bool wholeRowFirst;
  };
  const std::vector<Case> cases = {
      {"plain rows", "1|5|a|x\r\n1|5|b|y\r\n2|6|c|z\r\n", 3, false},
      {"ends with a plain row", bytes + "601|7|a|x\r\n", 301, false},
      {"ends with a damaged row", bytes + "6\rQ01|9|a|x\r\n", 301, false},
      {"fewer rows announced", bytes, 150, false},
      {"more rows announced", bytes, 400, false},
      {"a whole row read first", bytes, 300, true},
      {"plain rows over blocks", blocks, 9000, false},
      {"plain rows over blocks, fewer announced", blocks, 8999, true},
  };
  struct Row {
    std::int32_t odd;
    std::int64_t seek;
    std::int32_t row;
    bool operator==(const Row&) const = default;
  };
  for (const std::string& head : heads) {
    for (const Case& c : cases) {
      const std::string name = file("PP.FST", head + std::to_string(c.announced) + "\r\n" + c.rows);
      auto read = [&](bool pass) {
        ScopedRecordingUi ui;
        TPrenasecZeStandarduData r(name);
        if (c.wholeRowFirst) r.NactiDalsiRadek();
        std::vector<Row> rows;
        if (pass) {
          r.ProjdiOddeleni(
              [&](std::int32_t odd, std::int64_t seek, std::int32_t row) { rows.push_back({odd, seek, row}); });
        } else {
          r.cistJenPoODD = true;
          r.konecJenDleRadku = true;
          for (r.NactiDalsiRadek(); !r.Konec(); r.NactiDalsiRadek())
            rows.push_back({r.CisloOddeleni(), r.SeekRadku64(), r.CisloNactenehoRadku()});
          r.cistJenPoODD = false;
          r.konecJenDleRadku = false;
        }
        std::vector<std::string> left = r.Hodnoty();
        left.push_back(r.CtenyStr());
        for (const std::string& v : itemValues(r.NosicHlavicka())) left.push_back(v);
        return std::make_tuple(rows, left, ui.ui.messages);
      };
      const auto byRow = read(false);
      const auto byPass = read(true);
      EXPECT_EQ(std::get<0>(byPass), std::get<0>(byRow)) << c.what << head;
      EXPECT_EQ(std::get<1>(byPass), std::get<1>(byRow)) << c.what << head;
      EXPECT_EQ(std::get<2>(byPass), std::get<2>(byRow)) << c.what << head;
    }
  }
}

// A reader whose carrier is written only when asked for (OdkladejNosic)
// shows in it, by every way to it, what a reader writing every row holds:
// over whole rows, damaged and overlong ones, the scan up to ODD, the index
// pass, rows read from their offsets and across blocks, with the carrier
// looked at after any number of rows and its items written over between.
TEST_F(ExchangeReaders, CarrierWrittenWhenAskedForHoldsTheCurrentRow) {
  std::vector<std::string> rows;
  for (int i = 0; i < 4000; ++i) rows.push_back(std::to_string(i / 3) + "|a" + std::to_string(i % 7) + "|x" + std::to_string(i % 11));
  rows[7] = "2|a|x|surplus";
  rows[12] = "4\rQ|b|y";
  rows[20] = "6|short";
  rows[30] = "10|" + std::string(2001, 'v') + "|z";
  rows[3390] = "1130|b";
  const std::string name = file("PP.FST", DataFileBytes({"ODD", "DIL", "POR"}, rows));
  using Way = std::function<const TStringListElement*(TPrenasecZeStandarduData&)>;
  const std::vector<Way> ways = {
      [](TPrenasecZeStandarduData& r) { return r.NosicHlavicka(); },
      [](TPrenasecZeStandarduData& r) { return As<TStringListElement>(r.GetElement(0)); },
      [](TPrenasecZeStandarduData& r) { return As<TStringListElement>(r.FindElementByName("NosicHlavicka")); },
      [](TPrenasecZeStandarduData& r) {
        return As<TStringListElement>(r.FindElementByClass(TStringListElement::staticClass()));
      },
      [](TPrenasecZeStandarduData& r) {
        return r.Count() == 1 ? As<TStringListElement>((*r.Children())[0]) : nullptr;
      },
  };
  enum class Op { Next, Scan, At, Index, Overwrite };
  struct Step {
    Op op;
    int arg;  // the count of rows, or the row to read from
  };
  const std::vector<Step> steps = {
      {Op::Next, 5},  {Op::Scan, 3},    {Op::Next, 10},      {Op::Overwrite, 0}, {Op::Next, 2},   {Op::At, 6},
      {Op::At, 6},    {Op::Next, 1},    {Op::At, 12},        {Op::Next, 30},     {Op::At, 3000},  {Op::Next, 500},
      {Op::Scan, 2},  {Op::Next, 3},    {Op::At, 3385},      {Op::Next, 9},      {Op::At, 8},     {Op::Index, 100},
      {Op::At, 100},  {Op::Next, 3000}, {Op::Overwrite, 0},  {Op::At, 3999},     {Op::Next, 2},   {Op::At, 0},
  };
  TPrenasecZeStandarduData scout(name);
  std::vector<std::int64_t> offsets;
  for (scout.NactiDalsiRadek(); !scout.Konec(); scout.NactiDalsiRadek()) offsets.push_back(scout.SeekRadku64());
  ASSERT_EQ(offsets.size(), rows.size());
  const auto apply = [&](TPrenasecZeStandarduData& r, const Step& s) {
    switch (s.op) {
      case Op::Next:
      case Op::Scan:
        r.cistJenPoODD = s.op == Op::Scan;
        for (int i = 0; i < s.arg; ++i) r.NactiDalsiRadek();
        r.cistJenPoODD = false;
        break;
      case Op::At: r.NactiRadekOd(offsets[static_cast<std::size_t>(s.arg)]); break;
      case Op::Index:
        r.Presun(offsets[static_cast<std::size_t>(s.arg)]);
        r.NactiBlok();
        r.ProjdiOddeleni([](std::int32_t, std::int64_t, std::int32_t) {});
        break;
      case Op::Overwrite: r.NosicHlavicka()->SetValue(1, "changed"); break;
    }
  };
  for (const int every : {1, 2, 3, 7}) {
    TPrenasecZeStandarduData eager(name), lazy(name);
    for (std::size_t k = 0; k < steps.size(); ++k) {
      SCOPED_TRACE("every " + std::to_string(every) + ", step " + std::to_string(k));
      apply(eager, steps[k]);
      lazy.OdkladejNosic();
      apply(lazy, steps[k]);
      if ((k + 1) % static_cast<std::size_t>(every) != 0) continue;
      const TStringListElement* seen = ways[k % ways.size()](lazy);
      ASSERT_NE(seen, nullptr);
      EXPECT_EQ(itemValues(seen), itemValues(eager.NosicHlavicka()));
      EXPECT_EQ(lazy.Hodnoty(), eager.Hodnoty());
      EXPECT_EQ(lazy.CtenyStr(), eager.CtenyStr());
    }
  }
}

// Reading a row from its offset as the first leaves what going there and
// reading it does (Presun, NactiBlok, the row count reset, NactiDalsiRadek),
// whether the row is the one read last or not, read whole, damaged or in
// the scan up to ODD, and with its items written over in between.
TEST_F(ExchangeReaders, RowReadFromItsOffsetAgreesWithGoingThere) {
  std::vector<std::string> rows;
  for (int i = 0; i < 40; ++i) rows.push_back(std::to_string(i / 3) + "|a" + std::to_string(i % 5) + "|x");
  rows[7] = "2|a|x|surplus";
  rows[12] = "4\rQ|b|y";
  rows[20] = "6|short";
  const std::string name = file("PP.FST", DataFileBytes({"ODD", "DIL", "POR"}, rows));
  struct Step {
    int row;          // read from the offset of this row
    int readAfter;    // rows read after it before the next step
    bool scan;        // read only up to ODD
    bool overwrite;   // write over the items before the next step
  };
  const std::vector<Step> steps = {
      {0, 3, false, false},  {3, 0, false, false},  {3, 2, false, true},   {5, 3, false, false},
      {8, 0, false, false},  {8, 5, false, false},  {13, 0, false, false}, {11, 1, false, false},
      {12, 0, false, false}, {12, 8, false, false}, {20, 1, false, false}, {21, 2, true, false},
      {23, 0, false, false}, {23, 17, false, false}, {39, 1, false, false}, {0, 0, false, false},
  };
  TPrenasecZeStandarduData byHand(name), byOffset(name);
  std::vector<std::int64_t> offsets;
  for (byHand.NactiDalsiRadek(); !byHand.Konec(); byHand.NactiDalsiRadek()) offsets.push_back(byHand.SeekRadku64());
  ASSERT_EQ(offsets.size(), rows.size());
  std::vector<std::string>& messages = ui_.ui.messages;
  std::vector<std::string> byHandSaid, byOffsetSaid;
  auto said = [&](std::vector<std::string>& to) {
    to.insert(to.end(), messages.begin(), messages.end());
    messages.clear();
  };
  messages.clear();
  auto state = [&](TPrenasecZeStandarduData& r) {
    std::vector<std::string> s = itemValues(r.NosicHlavicka());
    for (const std::string& v : r.Hodnoty()) s.push_back(v);
    s.push_back(r.CtenyStr());
    s.push_back(std::to_string(r.CisloNactenehoRadku()) + " " + std::to_string(r.SeekRadku64()) + " " +
                std::to_string(r.CisloOddeleni()) + " " + std::to_string(r.Konec()));
    return s;
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.row);
    const std::int64_t at = offsets[static_cast<std::size_t>(step.row)];
    byHand.Presun(at);
    byHand.NactiBlok();
    byHand.SetCisloNactenehoRadku(0);
    byHand.NactiDalsiRadek();
    said(byHandSaid);
    byOffset.NactiRadekOd(at);
    said(byOffsetSaid);
    EXPECT_EQ(state(byOffset), state(byHand));
    for (TPrenasecZeStandarduData* r : {&byHand, &byOffset}) {
      r->cistJenPoODD = step.scan;
      for (int i = 0; i < step.readAfter; ++i) r->NactiDalsiRadek();
      r->cistJenPoODD = false;
      if (step.overwrite) r->NosicHlavicka()->SetValue(1, "changed");
      said(r == &byHand ? byHandSaid : byOffsetSaid);
    }
    EXPECT_EQ(state(byOffset), state(byHand));
  }
  EXPECT_EQ(byOffsetSaid, byHandSaid);
  EXPECT_FALSE(byHandSaid.empty());
}

// A row read near the end of the file, where fewer than sixteen bytes are
// left, is split as one with more after it: with one value more than the
// columns, and, reading only up to ODD, with one value after ODD.
TEST_F(ExchangeReaders, ARowAtTheFileEndIsSplitAsOneBeforeOthers) {
  const std::string more = "9|" + std::string(40, 'p');
  for (const std::string row : {"1|2", "1|2|3", "1|2|3|4", "1|"}) {
    SCOPED_TRACE(row);
    auto first = [&](const std::vector<std::string>& rows, bool scan) {
      TPrenasecZeStandarduData r(file(scan ? "PP.FST" : "BZL.FST", DataFileBytes({"A", "ODD"}, rows)));
      r.cistJenPoODD = scan;
      r.NactiDalsiRadek();
      return std::make_pair(std::vector<std::string>(r.Hodnoty().begin(), r.Hodnoty().begin() + 2), r.CisloOddeleni());
    };
    for (bool scan : {false, true}) EXPECT_EQ(first({row}, scan), first({row, more}, scan)) << "scan " << scan;
  }
}

// A value is kept when the next row holds the same bytes and replaced when
// it differs in any one of them, whatever its length.
TEST_F(ExchangeReaders, ValueDifferingInOneByteIsReplaced) {
  std::vector<std::string> rows, expected;
  for (std::size_t len = 1; len <= 20; ++len)
    for (std::size_t at = 0; at < len; ++at) {
      std::string v(len, 'a');
      for (std::size_t i = 0; i < len; ++i) v[i] = static_cast<char>('a' + i);
      rows.push_back("1|" + v);
      expected.push_back(v);
      v[at] = 'Z';
      rows.push_back("1|" + v);
      expected.push_back(v);
    }
  TPrenasecZeStandarduData r(file("BZL.FST", DataFileBytes({"ODD", "BZL_VYUZ"}, rows)));
  for (const std::string& v : expected) {
    r.NactiDalsiRadek();
    ASSERT_FALSE(r.Konec());
    EXPECT_EQ(r.Hodnoty()[1], v);
    EXPECT_EQ(itemValues(r.NosicHlavicka())[1], v);
    EXPECT_EQ(r.CtenyStr(), v);
  }
}

TEST_F(ExchangeReaders, MissingFileIsAtItsEndAtOnce) {
  TPrenasecZeStandarduData r((dir_ / "PP.FST").string());
  EXPECT_FALSE(r.Otevren());
  EXPECT_EQ(r.PocetHodnotHlavicky(), 0);
  EXPECT_EQ(r.PocetDatovychRadku(), -1);
  EXPECT_TRUE(r.Konec());
  r.NactiDalsiRadek();
  EXPECT_TRUE(r.Konec());
  TPrenasecZeStandarduCiselnik c((dir_ / "Cis_054.FST").string());
  EXPECT_EQ(c.PocetHodnotHlavicky(), 0);
  EXPECT_EQ(c.PocetDatovychRadku(), -1);
  EXPECT_TRUE(c.Konec());
  EXPECT_TRUE(ui_.ui.messages.empty());
}

TEST_F(ExchangeReaders, ColumnCountIsTheDigitsOfItsLine) {
  std::string bytes = "|\r\n,\r\n2 sloupce\r\nODD\r\nDIL\r\npočet 1\r\n3|a\r\n";
  TPrenasecZeStandarduData r(file("PP.FST", bytes));
  EXPECT_EQ(r.PocetHodnotHlavicky(), 2);
  EXPECT_EQ(r.PocetDatovychRadku(), 1);
  r.NactiDalsiRadek();
  EXPECT_EQ(r.HodnotaZnamehoSloupce(kSlotDIL), "a");
  EXPECT_EQ(r.HodnotaZnamehoSloupce(kSlotPOR), "");
}

// A damaged data file: the rows read, and the one message naming the file
// and the offset of the row.
struct DamagedCase {
  const char* what;
  std::string bytes;
  std::vector<std::vector<std::string>> rows;
  std::string message;  // after "Soubor "<file>", "
};

TEST_F(ExchangeReaders, DamagedDataFilesAreReportedAndNeverShiftColumns) {
  const std::string head = "|\r\n,\r\n3\r\nODD\r\nDIL\r\nPOR\r\n";
  const std::string longValue(2500, 'q');
  const std::vector<DamagedCase> cases = {
      {"column count not a number", "|\r\n,\r\n" + Utf8ToCp852("tři") + "\r\nODD\r\n1\r\n1\r\n", {},
       "pozice 6: počet sloupců \"tři\" není číslo."},
      {"too few values", head + "2\r\n1|a\r\n2|b|y\r\n", {{"1", "a", ""}, {"2", "b", "y"}},
       "pozice 27: řádek 1 má 2 hodnot místo 3; chybějící jsou prázdné."},
      {"too many values", head + "2\r\n1|a|x|z|w\r\n2|b|y\r\n", {{"1", "a", "x"}, {"2", "b", "y"}},
       "pozice 27: řádek 1 má 5 hodnot místo 3; nadbytečné se vynechávají."},
      {"cut inside a row", head + "2\r\n1|a|x\r\n2|b", {{"1", "a", "x"}, {"2", "b", ""}},
       "pozice 34: řádek 2 má 2 hodnot místo 3; chybějící jsou prázdné."},
      {"value over 2000 characters", head + "1\r\n1|" + longValue + "|x\r\n",
       {{"1", std::string(kMaxDelkaHodnoty, 'q'), "x"}}, "pozice 27: hodnota delší než 2000 znaků je zkrácena."},
      {"header cut short", "|\r\n,\r\n3\r\nODD\r\n", {}, "pozice 14: hlavička končí po 1 z 3 jmen sloupců."},
  };
  for (const DamagedCase& c : cases) {
    ui_.ui.messages.clear();
    std::string name = file("PP.FST", c.bytes);
    TPrenasecZeStandarduData r(name);
    std::vector<std::vector<std::string>> rows;
    for (int guard = 0; guard < 10; ++guard) {
      r.NactiDalsiRadek();
      if (r.Konec()) break;
      rows.push_back(r.Hodnoty());
    }
    EXPECT_EQ(rows, c.rows) << c.what;
    ASSERT_EQ(ui_.ui.messages.size(), 1u) << c.what;
    EXPECT_EQ(ui_.ui.messages[0], "Soubor \"" + name + "\", " + c.message) << c.what;
  }
}

// A value of exactly the limit is a plain value; one byte more is cut,
// reported, and the next value keeps its place.
TEST_F(ExchangeReaders, ValueAtTheLengthLimitIsKeptWhole) {
  const std::string head = "|\r\n,\r\n3\r\nODD\r\nDIL\r\nPOR\r\n2\r\n";
  const std::string limit(kMaxDelkaHodnoty, 'q');
  TPrenasecZeStandarduData r(file("PP.FST", head + "1|" + limit + "|x\r\n2|" + limit + "q|y\r\n"));
  std::vector<std::vector<std::string>> rows;
  for (r.NactiDalsiRadek(); !r.Konec(); r.NactiDalsiRadek()) rows.push_back(r.Hodnoty());
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"1", limit, "x"}, {"2", limit, "y"}}));
  ASSERT_EQ(ui_.ui.messages.size(), 1u);
  EXPECT_NE(ui_.ui.messages[0].find("hodnota delší než 2000 znaků je zkrácena."), std::string::npos);
}

TEST_F(ExchangeReaders, HeaderWithoutColumnsEndsWithTheFile) {
  TPrenasecZeStandarduData r(file("PP.FST", "|\r\n,\r\n0\r\n999999999\r\nx\r\ny\r\n"));
  int rows = 0;
  for (int guard = 0; guard < 100 && !r.Konec(); ++guard) {
    r.NactiDalsiRadek();
    if (!r.Konec()) ++rows;
  }
  EXPECT_EQ(rows, 2);
  EXPECT_TRUE(r.Konec());
}

TEST_F(ExchangeReaders, CodeListRowOfTheWrongLengthIsReportedAndReadingResynchronises) {
  std::string name = file("Cis_054.FST", CodeListFileBytes("Lesníci", {"KOD", "JMENO"},
                                                           {"1|Novák", "2|Dvořák|navíc", "3", "4|Svoboda"}));
  TPrenasecZeStandarduCiselnik r(name);
  EXPECT_EQ(r.JmenoCiselniku(), Utf8ToCp852("Lesníci"));
  EXPECT_EQ(r.OddelovacPropert(), "|");
  std::vector<std::vector<std::string>> rows;
  for (int guard = 0; guard < 10; ++guard) {
    r.NactiDalsiRadek();
    if (r.Konec()) break;
    rows.push_back(r.Hodnoty());
  }
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"1", Utf8ToCp852("Novák")},
                                                         {"2", Utf8ToCp852("Dvořák")},
                                                         {"3", ""},
                                                         {"4", "Svoboda"}}));
  ASSERT_EQ(ui_.ui.messages.size(), 2u);
  EXPECT_EQ(ui_.ui.messages[0], "Chybná délka řádku \"Dvořák\" (soubor \"" + name + "\", pozice 39)");
  EXPECT_EQ(ui_.ui.messages[1], "Chybná délka řádku \"3\" (soubor \"" + name + "\", pozice 55)");
}

TEST_F(ExchangeReaders, ShortCodeListEndsWithTheFile) {
  TPrenasecZeStandarduCiselnik r(file("Cis_055.FST", CodeListFileBytes("Katastry", {"KOD"}, {"1", "2"}, 1000)));
  int rows = 0;
  for (int guard = 0; guard < 2000 && !r.Konec(); ++guard) {
    r.NactiDalsiRadek();
    if (!r.Konec()) ++rows;
  }
  EXPECT_EQ(rows, 2);
  EXPECT_TRUE(r.Konec());
}

TEST_F(ExchangeReaders, CodeListHeaderThatIsNoNumberGivesAnEmptyList) {
  std::string name = file("Cis_051.FST", "HS\r\ndva\r\nKOD\r\n");
  TPrenasecZeStandarduCiselnik r(name);
  EXPECT_TRUE(r.Konec());
  EXPECT_EQ(r.PocetDatovychRadku(), -1);
  ASSERT_EQ(ui_.ui.messages.size(), 1u);
  EXPECT_EQ(ui_.ui.messages[0], "Soubor \"" + name + "\", pozice 4: počet sloupců \"dva\" není číslo.");
}

}  // namespace
}  // namespace lhp::sources
