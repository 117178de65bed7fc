// The error table: its layout, re-creation, the designation of each depth,
// cut labels and messages, and pxlib reading what we wrote.
#include "checker/error_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "checker/plan_fixture_test.h"
#include "engine/table_files.h"

namespace lhp::checker {
namespace {

namespace fs = std::filesystem;
using engine::FieldType;

// The fixture already offers a compartment with one element selected at every level (odd, dil,
// por, psk, etaz), an open table and rows(), so the tests below only change the part they are
// about.
class ErrorTableTest : public testing::PlanFixture {};

}  // namespace

// GoogleTest finds PrintTo by argument-dependent lookup in the namespace of ErrorRow, so it has to
// stand outside the unnamed namespace; inside it, failures would fall back to a byte dump.
void PrintTo(const ErrorRow& r, std::ostream* os) {
  auto o = [&](const auto& v) {
    // Null and empty text print differently, because a designation that was not filled and one
    // that is blank are different results here.
    if (v) *os << *v; else *os << "null";
    *os << "|";
  };
  o(r.Odd), o(r.Dil), o(r.Por), o(r.Skup), o(r.Etaz), o(r.CisKont);
  *os << r.Poznamka;
}

namespace {

TEST_F(ErrorTableTest, ReCreationLeavesTheSevenFieldsAndNoRows) {
  // One row goes in first, so the empty table after re-creation proves that old rows were dropped.
  ZapisChybu(odd, table, 5, "první běh", 0);
  ASSERT_EQ(rows().size(), 1u);
  VytvorTabulkuChyb(table, session);
  EXPECT_TRUE(rows().empty());
  table.close();
  const auto fields = engine::tableFileFields(dir / kErrorTableName, {});
  ASSERT_EQ(fields.size(), 7u);
  const std::tuple<const char*, FieldType, int> expected[] = {
      {"Odd", FieldType::Long, 0},   {"Dil", FieldType::Alpha, 1},     {"Por", FieldType::Alpha, 1},
      {"Skup", FieldType::Alpha, 12}, {"Etaz", FieldType::Alpha, 3},   {"CisKont", FieldType::Long, 0},
      {"Poznamka", FieldType::Alpha, 250}};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i].name, std::get<0>(expected[i]));
    EXPECT_EQ(fields[i].type, std::get<1>(expected[i]));
    // Widths are compared for Alpha fields only; the 0 beside the Long fields above is just a
    // filler.
    if (fields[i].type == FieldType::Alpha) {
      EXPECT_EQ(fields[i].size, std::get<2>(expected[i]));
    }
  }
  // Nothing of the work left beside the table.
  int entries = 0;
  // directory_iterator skips only "." and "..", so a hidden working directory left behind would
  // raise the count above 1.
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(ErrorTableTest, ALeftoverOfAKilledReCreationIsClearedAndTheOldTableStaysReadable) {
  ZapisChybu(odd, table, 5, "starý", 0);
  table.close();
  // A kill after the new table was made beside the old one, before the rename.
  fs::create_directory(dir / ".TB_CHyby.DB.4242");
  engine::createTableFile(dir / ".TB_CHyby.DB.4242" / kErrorTableName, errorTableFields(), 0);
  // The leftover sits in its own directory beside the table, so reading still finds the single old
  // row.
  ASSERT_EQ(readErrorTable(dir.path()).size(), 1u);
  VytvorTabulkuChyb(table, session);
  EXPECT_TRUE(rows().empty());
  EXPECT_FALSE(fs::exists(dir / ".TB_CHyby.DB.4242"));
}

TEST_F(ErrorTableTest, EachDepthFillsItsDesignationFields) {
  psk->SetPSK("12a3");
  etaz->SetETAZ("2");
  // CisKont carries the depth (40 to 44), which ties each row to the call that wrote it. Depth 0
  // fills Odd alone and each further depth adds one field: Dil, Por, Skup, Etaz.
  for (int depth = 0; depth <= 4; ++depth) ZapisChybu(odd, table, 40 + depth, "hloubka", depth);
  using O = std::optional<std::string>;
  // The group and layer are expected as their getters return them, not as the literals set above,
  // so the test does not depend on the form in which the setters keep them.
  const std::vector<std::array<O, 4>> expected = {
      {O{}, O{}, O{}, O{}},
      {O{"A"}, O{}, O{}, O{}},
      {O{"A"}, O{"a"}, O{}, O{}},
      {O{"A"}, O{"a"}, O{psk->PSK()}, O{}},
      {O{"A"}, O{"a"}, O{psk->PSK()}, O{etaz->ETAZ()}},
  };
  const auto r = rows();
  ASSERT_EQ(r.size(), 5u);
  for (int d = 0; d <= 4; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(r[d].Odd, 7);
    EXPECT_EQ(r[d].Dil, expected[d][0]);
    EXPECT_EQ(r[d].Por, expected[d][1]);
    EXPECT_EQ(r[d].Skup, expected[d][2]);
    EXPECT_EQ(r[d].Etaz, expected[d][3]);
    EXPECT_EQ(r[d].CisKont, 40 + d);
    EXPECT_EQ(r[d].Poznamka, "hloubka");
  }
}

TEST_F(ErrorTableTest, AMissingElementOnThePathPutsItsMarkerBeforeTheMessage) {
  // The selection ends at the layer, so a call at depth 4 still fills everything down to Skup,
  // leaves Etaz null and starts the message with the marker.
  psk->EtazMN()->SetAktualniPrvek(nullptr);
  ZapisChybu(odd, table, 12, "naléhavost", 4);
  dil->PorostMN()->SetAktualniPrvek(nullptr);
  ZapisChybu(odd, table, 3, "označení", 2);
  // Without a compartment even Odd stays null. The message is empty, and the marker then stands
  // alone with no blank after it.
  ZapisChybu(nullptr, table, 9, "", 4);
  const auto r = rows();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0], (ErrorRow{7, "A", "a", psk->PSK(), std::nullopt, 12, "Etaz =NIL naléhavost"}));
  EXPECT_EQ(r[1], (ErrorRow{7, "A", std::nullopt, std::nullopt, std::nullopt, 3, "Porost=NIL označení"}));
  EXPECT_EQ(r[2], (ErrorRow{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 9, "Oddeleni=NIL"}));
}

TEST_F(ErrorTableTest, LabelsWiderThanTheirFieldsAreCutAndNamedInTheMessage) {
  dil->SetDIL("AB");
  // Cutting counts characters, not bytes: "č" takes two bytes in UTF-8 and must survive whole in a
  // field of width 1. The full labels move into the message so that nothing is lost.
  por->SetPOR("čx");
  ZapisChybu(odd, table, 1, "není jedno velké písmeno", 2);
  const auto r = rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].Dil, "A");
  EXPECT_EQ(r[0].Por, "č");
  EXPECT_EQ(r[0].Poznamka, "Dil=\"AB\" Por=\"čx\": není jedno velké písmeno");
}

TEST_F(ErrorTableTest, ALongMessageIsCutTo250Characters) {
  std::string message;
  // The message has 300 characters but 500 bytes in UTF-8. A cut at 250 bytes would keep only 50
  // repeats; 250 characters are 83 repeats (249) and one more "ř".
  for (int i = 0; i < 100; ++i) message += "řež";
  ZapisChybu(odd, table, 58, message, 0);
  const auto r = rows();
  ASSERT_EQ(r.size(), 1u);
  std::string first250;
  for (int i = 0; i < 83; ++i) first250 += "řež";
  first250 += "ř";
  EXPECT_EQ(r[0].Poznamka, first250);
}

TEST_F(ErrorTableTest, RowsSurviveReopeningInTheOrderTheyWereWritten) {
  for (int i = 1; i <= 3; ++i) ZapisChybu(odd, table, i, "řádek " + std::to_string(i), 0);
  table.close();
  const auto r = readErrorTable(dir.path());
  ASSERT_EQ(r.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r[i].CisKont, i + 1);
}

#ifdef LHP_PXLIB_PEER
// Runs the external pxlib reader and returns what it prints. The single quotes keep paths with
// spaces in one piece, and a failed start counts as -1, so it fails the same check as a nonzero
// exit status.
std::string peerDump(const fs::path& file) {
  std::string cmd = std::string("'") + LHP_PXLIB_PEER + "' dump '" + file.string() + "' 2>/dev/null";
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  std::size_t n;
  while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(p ? ::pclose(p) : -1, 0);
  return out;
}

TEST_F(ErrorTableTest, PxlibReadsTheTable) {
  ZapisChybu(odd, table, 999, " Porost=nil.", 1);
  ZapisChybu(odd, table, 4, "Chybí", 4);
  // Another process reads the file next, so the table has to be closed first.
  table.close();
  const std::string dump = peerDump(dir / kErrorTableName);
  EXPECT_THAT(dump, ::testing::StartsWith("records 2\nfields 7\n"));
  EXPECT_THAT(dump, ::testing::HasSubstr("field Poznamka 1 250\n"));
  // Text comes out as hexadecimal and null as \N, which shows that the leading space of the
  // message is kept and that the three unfilled designations are null, not blank.
  EXPECT_THAT(dump, ::testing::HasSubstr("\n7\t41\t\\N\t\\N\t\\N\t999\t20506f726f73743d6e696c2e\n"));
  EXPECT_THAT(dump, ::testing::HasSubstr("\n7\t41\t61\t203120\t203120\t4\t43687962ed\n"));
}
#endif

}  // namespace
}  // namespace lhp::checker
