// The row importer of the exchange standard: the column table against the
// model, the placing of rows in the tree and the conversions of values.
#include "sources/exchange_import.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/string_helpers.h"
#include "forest/tree/plan_tree.h"
#include "forest/tree/plan_tree_base.h"
#include "framework/core/class_info.h"
#include "framework/core/property_access.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "sources/exchange_readers.h"
#include "sources/exchange_test_support.h"
#include "sources/test_support.h"

namespace lhp::sources {
namespace {

using testing::DataFileBytes;
using testing::TempDir;
using testing::WriteBytes;

class ExchangeImport : public ::testing::Test {
 protected:
  // Every row of the file walked twice by an importer of that file.
  void importuj(const std::string& name, const std::vector<std::string>& columns, const std::vector<std::string>& rows,
                std::uint8_t kind = 4, const std::string& rawRows = {}) {
    std::string bytes = DataFileBytes(columns, rows);
    if (!rawRows.empty()) bytes = DataFileBytes(columns, {}, 1) + rawRows;
    WriteBytes(dir_ / name, bytes);
    TPrenasecZeStandarduData reader((dir_ / name).string());
    auto* imp = new TImportStandardPP_FST();
    imp->SetLHC(&lhc_);
    imp->SetJmenoTextFile(name);
    imp->SetDruhZdroje(kind);
    imp->SetOddelovac(reader.OddelovacMeziNasobnymiHodnotami());
    imp->PUVOD_DAT_PP = "IS 98";
    for (reader.NactiDalsiRadek(); !reader.Konec(); reader.NactiDalsiRadek()) imp->ImportujRadek(reader);
    delete imp;
  }
  TEtaz* etaz() { return lhc_.AktualniEtazKdyzJe(); }

  TempDir dir_;
  ScopedRecordingUi ui_;
  TLHC lhc_;
};

TEST_F(ExchangeImport, EveryPropertyOfTheTableIsPublishedByItsLevel) {
  TPorost s;
  TPorostniSkupina g;
  TEtaz l;
  TDrevina d;
  TJinyPozemek j;
  TBezlesi b;
  for (const PravidloSloupce& p : PravidlaSloupcu()) {
    if (p.prevod == PrevodKind::Special && p.uroven != UrovenKind::Etaz) continue;
    if (p.prevod == PrevodKind::Special && std::string(p.vlastnost) != "MZDs") continue;
    const TElement* e = nullptr;
    switch (p.uroven) {
      case UrovenKind::Hlavicka: e = &lhc_; break;
      case UrovenKind::Porost: e = &s; break;
      case UrovenKind::Skupina: e = &g; break;
      case UrovenKind::Etaz: e = &l; break;
      case UrovenKind::Drevina: e = &d; break;
      case UrovenKind::JinyPozemek: e = &j; break;
      case UrovenKind::Bezlesi: e = &b; break;
    }
    EXPECT_TRUE(e->HasProperty(p.vlastnost)) << p.sloupec << " -> " << e->ClassName() << "." << p.vlastnost;
  }
  EXPECT_TRUE(TPoskozeni().HasProperty("POSKOZ_R10"));
  EXPECT_TRUE(TZalesneni().HasProperty("ZAL_DR_P"));
}

TEST_F(ExchangeImport, OneLayerTwoSpeciesAndARowWithoutSpecies) {
  importuj("PP.FST", {"ODD", "DIL", "POR", "PSK", "ETAZ", "DR_ZKR", "ZAST", "VEK"},
           {"1|a|1|1|1|SM|60|80", "1|a|1|1|1|BK|40|80", "1|a|1|1|1||30|85"});
  TEtaz* l = etaz();
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->DrevinaMN()->PocetPrvku(), 2);
  EXPECT_EQ(l->DrevinaPodlePoradi(0)->ReadPropertyAsText("DR_ZKR"), "SM");
  EXPECT_EQ(l->DrevinaPodlePoradi(0)->ReadPropertyAsInteger("ZAST"), 60);
  EXPECT_EQ(l->DrevinaPodlePoradi(1)->ReadPropertyAsText("DR_ZKR"), "BK");
  EXPECT_EQ(l->DrevinaPodlePoradi(1)->ReadPropertyAsInteger("ZAST"), 40);
  // The layer's own columns are taken from the row without species.
  EXPECT_EQ(l->VEK(), 85);
  EXPECT_EQ(lhc_.OddeleniMN()->PocetPrvku(), 1);
  EXPECT_TRUE(ui_.ui.messages.empty());
}

TEST_F(ExchangeImport, OtherLandWithoutStandDesignation) {
  importuj("JP.FST", {"ODD", "DIL", "POR", "JP", "JP_VYUZ", "JP_P"}, {"3|||7|Cesta ř|0,5"});
  TPorost* s = lhc_.AktualniPorostKdyzJe();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->POR(), "-");
  EXPECT_EQ(s->OwnerDilec()->DIL(), "-");
  ASSERT_EQ(s->JinyPozemekMN()->PocetPrvku(), 1);
  TElement* j = s->JinyPozemekPodlePoradi(0);
  EXPECT_EQ(j->ReadPropertyAsInteger("JP"), 7);
  EXPECT_EQ(j->ReadPropertyAsText("JP_VYUZ"), "Cesta ř");
  EXPECT_DOUBLE_EQ(StrToFloatAny(j->ReadPropertyAsText("JP_P")), 0.5);
}

TEST_F(ExchangeImport, AfforestationSpeciesSplitAtTheSeparator) {
  importuj("PP.FST", {"ODD", "DIL", "POR", "PSK", "ETAZ", "ZAL_DRUH", "ZAL_DR"}, {"1|a|1|1|1|P|SM,BK,JD"});
  TZalesneniMN* z = etaz()->ZalesneniMN();
  ASSERT_EQ(z->PocetPrvku(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(z->GetElement(i)->ReadPropertyAsText("ZAL_DRUH"), "P") << i;
  EXPECT_EQ(TrimBlanks(z->GetElement(2)->ReadPropertyAsText("ZAL_DR")), "JD");
  EXPECT_EQ(etaz()->ZAL_DRUH(), "P");
}

TEST_F(ExchangeImport, TinyAfforestationAreaSetsNoArea) {
  importuj("PP.FST", {"ODD", "DIL", "POR", "PSK", "ETAZ", "ZAL_DR", "ZAL_P"}, {"1|a|1|1|1|SM|0.001"});
  TZalesneniMN* z = etaz()->ZalesneniMN();
  ASSERT_EQ(z->PocetPrvku(), 1);
  EXPECT_DOUBLE_EQ(z->PlochaZalesneni(), 0.0);
}

TEST_F(ExchangeImport, TextColumnsConvertedFromCp852) {
  importuj("LHC.FST", {"LHC_KOD", "LHC_NAZ"}, {}, 4, "12 34|Ho\xFDice\r\n");
  EXPECT_EQ(lhc_.LHC_KOD(), 1234);
  EXPECT_EQ(lhc_.LHC_NAZ(), "Hořice");
  EXPECT_EQ(lhc_.PUVOD_DAT(), "IS 98");
}

// The stand group's note names each layer once, whatever the column order
// and however many species rows a layer has.
TEST_F(ExchangeImport, GroupNoteBuiltOncePerLayer) {
  struct Case {
    std::vector<std::string> columns;
    std::vector<std::string> rows;
    std::string note;
  };
  const std::vector<Case> cases = {
      {{"ODD", "DIL", "POR", "PSK", "ETAZ", "DR_ZKR", "PSK_TEXT", "ETAZ_TEXT"}, {"1|a|1|1|1|SM|T|X"}, "T ETÁŽ: X"},
      {{"ODD", "DIL", "POR", "PSK", "ETAZ", "DR_ZKR", "ETAZ_TEXT", "PSK_TEXT"},
       {"1|a|1|1|1|SM|X|T", "1|a|1|1|1|BK|X|T", "1|a|1|1|2|DB|Y|T"},
       "T ETÁŽ: X ETÁŽ: Y"},
      {{"ODD", "DIL", "POR", "PSK", "ETAZ", "DR_ZKR", "ETAZ_TEXT"},
       {"1|a|1|1|1|SM|X", "1|a|1|1|1|BK|X", "1|a|1|1|1|JD|X"},
       " ETÁŽ: X"},
  };
  for (const Case& c : cases) {
    lhc_.OddeleniMN()->Clear();
    importuj("PP.FST", c.columns, c.rows);
    EXPECT_EQ(lhc_.AktualniPorostniSkupinaKdyzJe()->ReadPropertyAsText("PSK_TEXT"), c.note) << c.rows.size();
  }
}

// The set's current key and the key it remembers of the one before.
std::string aktualniVMnozine(const TLesniMnozina& set) {
  return "{" + set.JmenoAktualnihoPrvku() + "<" + set.JmenoStarehoPrvku() + "}";
}

// The compartment's tree in one line: names, the values the rows below
// write and each set's current element, so that a case shows what every
// row placed and filled.
std::string popisStromu(TLHC& lhc) {
  std::string out;
  TOddeleni* o = lhc.Oddeleni();
  if (!o) return "-";
  out += aktualniVMnozine(*o->DilecMN());
  for (int d = 0; d < o->DilecMN()->Count(); ++d) {
    TDilec* dil = o->DilecPodlePoradi(d);
    out += dil->Name() + aktualniVMnozine(*dil->PorostMN()) + "|";
    for (int p = 0; p < dil->PorostMN()->Count(); ++p) {
      TPorost* s = dil->PorostPodlePoradi(p);
      out += " " + s->Name() + " SDR=" + s->ReadPropertyAsText("SDR_POR") + aktualniVMnozine(*s->PorostniSkupinaMN()) + ";";
      for (int g = 0; g < s->PorostniSkupinaMN()->Count(); ++g) {
        TPorostniSkupina* skup = s->PorostniSkupinaPodlePoradi(g);
        out += " " + skup->Name() + " P=" + skup->ReadPropertyAsText("PSK_P") + aktualniVMnozine(*skup->EtazMN()) + ":";
        for (int e = 0; e < skup->EtazMN()->Count(); ++e) {
          TEtaz* l = skup->EtazPodlePoradi(e);
          out += " " + l->Name() + " VEK=" + std::to_string(l->VEK()) + " [";
          for (int k = 0; k < l->DrevinaMN()->Count(); ++k) {
            TDrevina* dr = l->DrevinaPodlePoradi(k);
            out += dr->ReadPropertyAsText("DR_ZKR") + "=" + dr->ReadPropertyAsText("ZAST") + " ";
          }
          out += "]";
        }
      }
      for (int j = 0; j < s->JinyPozemekMN()->Count(); ++j) out += " " + s->JinyPozemekPodlePoradi(j)->Name();
    }
  }
  return out;
}

// One importer over every row: a row that repeats the keys of the previous
// one finds the same elements, its values still overwrite the upper levels,
// and keys that differ only in letter case or an element renamed between
// rows select as the search by name does.
TEST_F(ExchangeImport, LaterRowsOfAStandPlaceAndFillAsTheSearchByName) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> columns;
    std::vector<std::string> rows;
    std::string tree;
  };
  const std::vector<std::string> pp = {"ODD", "DIL", "POR", "PSK", "ETAZ", "DR_ZKR", "SDR_POR", "PSK_P", "VEK", "ZAST"};
  const std::vector<Case> cases = {
      {"upper values changed by later rows", "PP.FST", pp,
       {"1|a|1|1|1|SM|A|2.5|80|60", "1|a|1|1|1|BK|B|3.5|85|40", "1|a|1|2|1|JD|C|1|90|100", "1|a|1|1|1|DB|D|4|70|10"},
       "{a<a}DIL a{1<1}| POR 1 SDR=D{ 1 < 2 }; SKUP  1  P=4{ 1 < 1 }: ETAZ  1  VEK=70 [SM=60 BK=40 DB=10 ] SKUP  2  P=1{ 1 < 1 }: ETAZ  1  VEK=90 [JD=100 ]"},
      {"keys in other letter case", "PP.FST", pp,
       {"1|a|1|1|1|SM|A|1|80|60", "1|A|1|1|1|BK|B|2|85|40", "1|A|1|1|1|JD|C|3|90|10"}, "{A<A}DIL A{1<1}| POR 1 SDR=C{ 1 < 1 }; SKUP  1  P=3{ 1 < 1 }: ETAZ  1  VEK=90 [SM=60 BK=40 JD=10 ]"},
      // Each row's empty keys miss the elements the row before renamed "-".
      {"stand without designation renamed by its other land", "JP.FST", {"ODD", "DIL", "POR", "JP"},
       {"3|||7", "3|||8", "3|||9"}, "{-<}DIL -{-<}| POR - SDR={PrvekNeni<}; JINE 7DIL -{-<}| POR - SDR={PrvekNeni<}; JINE 8DIL -{-<}| POR - SDR={PrvekNeni<}; JINE 9"},
      {"a key met again after another one", "PP.FST", pp,
       {"1|a|1|1|1|SM|A|1|80|60", "1|b|1|1|1|BK|B|2|85|40", "1|a|1|1|1|JD|C|3|90|10", "1|a|2|1|1|DB|D|4|95|5"},
       "{a<a}DIL a{2<2}| POR 1 SDR=C{ 1 < 1 }; SKUP  1  P=3{ 1 < 1 }: ETAZ  1  VEK=90 [SM=60 JD=10 ] POR 2 SDR=D{ 1 < 1 }; SKUP  1  P=4{ 1 < 1 }: ETAZ  1  VEK=95 [DB=5 ]"
       "DIL b{1<1}| POR 1 SDR=B{ 1 < 1 }; SKUP  1  P=2{ 1 < 1 }: ETAZ  1  VEK=85 [BK=40 ]"},
  };
  for (const Case& c : cases) {
    lhc_.OddeleniMN()->Clear();
    importuj(c.file, c.columns, c.rows);
    EXPECT_EQ(popisStromu(lhc_), c.tree) << c.what;
  }
  EXPECT_TRUE(ui_.ui.messages.empty());
}

// The importer outlives the tree it wrote: rows after the compartment was
// freed, or after its stand was renamed, are placed in what is there then.
TEST_F(ExchangeImport, PathRemembersNothingOfElementsChangedBetweenRows) {
  const std::vector<std::string> columns = {"ODD", "DIL", "POR", "PSK", "ETAZ", "DR_ZKR", "VEK"};
  WriteBytes(dir_ / "PP.FST", DataFileBytes(columns, {"1|a|1|1|1|SM|80", "1|a|1|1|1|BK|85", "1|a|1|1|1|JD|90"}));
  TPrenasecZeStandarduData reader((dir_ / "PP.FST").string());
  TImportStandardPP_FST imp;
  imp.SetLHC(&lhc_);
  imp.SetJmenoTextFile("PP.FST");
  reader.NactiDalsiRadek();
  imp.ImportujRadek(reader);
  // The whole compartment is freed: the next row builds it anew.
  lhc_.OddeleniMN()->Clear();
  reader.NactiDalsiRadek();
  imp.ImportujRadek(reader);
  EXPECT_EQ(popisStromu(lhc_), "{a<a}DIL a{1<1}| POR 1 SDR={ 1 < 1 }; SKUP  1  P=1{ 1 < 1 }: ETAZ  1  VEK=85 [BK=0 ]");
  // The stand renamed from outside: the next row's key no longer finds it.
  lhc_.AktualniPorostKdyzJe()->SetPOR("9");
  reader.NactiDalsiRadek();
  imp.ImportujRadek(reader);
  EXPECT_EQ(popisStromu(lhc_), "{a<a}DIL a{1<1}| POR 9 SDR={ 1 < 1 }; SKUP  1  P=1{ 1 < 1 }: ETAZ  1  VEK=85 [BK=0 ] POR 1 SDR={ 1 < 1 }; SKUP  1  P=1{ 1 < 1 }: ETAZ  1  VEK=90 [JD=0 ]");
}

// Each row writes its compartment's number again into the compartment the
// unit has (as a whole compartment is read): after every row the
// compartment is as SetODD of that number leaves it, whatever changed it
// between the rows.
TEST_F(ExchangeImport, CompartmentNumberOfEveryRowAsSetODDLeavesIt) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    std::function<void(TOddeleni&)> change;  // after each row
  };
  const std::vector<Case> cases = {
      {"the same number", {"1|a", "1|a", "1|b"}, {}},
      {"another number", {"1|a", "2|a", "2|a", " 2|a", "1|a"}, {}},
      {"renamed between rows", {"1|a", "1|a", "1|a"}, [](TOddeleni& o) { o.SetName("ODD 9"); }},
      {"given another name's key", {"1|a", "1|a"}, [](TOddeleni& o) { o.SetName("X 1"); }},
      {"numbered otherwise between rows", {"1|a", "1|a"}, [](TOddeleni& o) { o.SetODD(7); }},
  };
  for (const Case& c : cases) {
    WriteBytes(dir_ / "PP.FST", DataFileBytes({"ODD", "DIL"}, c.rows));
    TLHC lhc;
    lhc.OddeleniMN()->SetNovyPrvekVzdy("1");
    TPrenasecZeStandarduData reader((dir_ / "PP.FST").string());
    TImportStandardPP_FST imp;
    imp.SetLHC(&lhc);
    imp.NevytvaretNoveOddeleni = true;
    std::size_t row = 0;
    for (reader.NactiDalsiRadek(); !reader.Konec(); reader.NactiDalsiRadek(), ++row) {
      imp.ImportujRadek(reader);
      TOddeleni* o = lhc.Oddeleni();
      ASSERT_NE(o, nullptr) << c.what;
      const std::string name = o->Name();
      const std::int32_t odd = o->ODD();
      o->SetODD(std::stoi(c.rows[row]));
      EXPECT_EQ(o->Name(), name) << c.what << " row " << row;
      EXPECT_EQ(o->ODD(), odd) << c.what << " row " << row;
      if (c.change) c.change(*o);
    }
  }
  EXPECT_TRUE(ui_.ui.messages.empty());
}

// Every row's unit code is written, read from its digits, whether it
// repeats the code of the row before or not.
TEST_F(ExchangeImport, UnitCodeOfEveryRowReadFromItsDigits) {
  const std::vector<std::string> codes = {"601001", "601001", "60 1x01", "601001", "", "7", "7"};
  std::vector<std::string> rows;
  for (const std::string& c : codes) rows.push_back(c + "|1|a");
  WriteBytes(dir_ / "PP.FST", DataFileBytes({"LHC_KOD", "ODD", "DIL"}, rows));
  TPrenasecZeStandarduData reader((dir_ / "PP.FST").string());
  TImportStandardPP_FST imp;
  imp.SetLHC(&lhc_);
  std::size_t row = 0;
  for (reader.NactiDalsiRadek(); !reader.Konec(); reader.NactiDalsiRadek(), ++row) {
    lhc_.SetLHC_KOD(-1);
    imp.ImportujRadek(reader);
    EXPECT_EQ(lhc_.LHC_KOD(), DigitsToInt(codes[row])) << row;
  }
  EXPECT_EQ(row, codes.size());
}

// A real column holds what StrToFloatAny reads from the blank-free value,
// to the bit, in whichever form the number is written.
TEST_F(ExchangeImport, RealColumnsReadAsStrToFloatAny) {
  const std::vector<std::string> values = {"2.5",  "2,5",   "0.1", "12",   "007.250", "1e3", " 3 ", "-1.5", "1.",
                                           ",5",   "1.2.3", "x",   "",     "0.30000000000000004", "123456789.987654321",
                                           // 15 digits and more, read whole or at once
                                           "123456789012345", "1234567890123456", "0.12345678901234", "9.87654321098765",
                                           "0.000000000000000000001", "1.0000000000000000000001", "0.7", "0.0",
                                           "00000000000000000000000.5"};
  for (const std::string& v : values) {
    lhc_.OddeleniMN()->Clear();
    importuj("PP.FST", {"ODD", "DIL", "POR", "PSK", "PSK_P0"}, {"1|a|1|1|" + v});
    TPorostniSkupina* g = lhc_.AktualniPorostniSkupinaKdyzJe();
    ASSERT_NE(g, nullptr) << v;
    const PropInfo* p = g->classInfo().find("PSK_P0");
    ASSERT_TRUE(p && p->getFloat) << v;
    const double expected = StrToFloatAny(RemoveSpaces(v));
    EXPECT_EQ(std::memcmp(&expected, &static_cast<const double&>(p->getFloat(*g)), sizeof(double)), 0)
        << "\"" << v << "\": " << p->getFloat(*g) << " against " << expected;
  }
}

// The stand's categories after rows that repeat, change and split them.
TEST_F(ExchangeImport, CategoriesOfLaterRowsOfAStand) {
  struct Case {
    std::vector<std::string> values;
    std::string categories;
  };
  const std::vector<Case> cases = {
      {{"10a", "10a", "10a"}, "KTG 10a=10a;"},
      {{"10a", "32b"}, "KTG 32b=32b;"},
      {{"10a,32b", "10a"}, "KTG 10a=10a;KTG 32b=32b;"},
      {{"32b", "10a,32b", "32b", " 32b "}, "KTG 32b=32b;KTG 32b=32b;"},
  };
  for (const Case& c : cases) {
    lhc_.OddeleniMN()->Clear();
    std::vector<std::string> rows;
    for (const std::string& v : c.values) rows.push_back("1|a|1|" + v);
    importuj("PP.FST", {"ODD", "DIL", "POR", "KATEGORIE"}, rows);
    TKategorie1MN* set = lhc_.AktualniPorostKdyzJe()->Kategorie1MN();
    std::string got;
    for (int i = 0; i < set->Count(); ++i)
      got += set->GetElement(i)->Name() + "=" + set->GetElement(i)->ReadPropertyAsText("KATEGORIE") + ";";
    EXPECT_EQ(got, c.categories) << c.values.size();
  }
}

// A digits column holds the number its digits form, as DigitsToInt reads
// it: short plain numbers and every other value alike.
TEST_F(ExchangeImport, DigitsColumnsReadAsDigitsToInt) {
  const std::vector<std::string> values = {"60", "007", "0", "1a2", " 3 ", "", "x", "-5", "999999999", "1234567890",
                                           "2147483647", "2147483648", "99999999999", "12345678901234567890", "4,5"};
  for (const std::string& v : values) {
    lhc_.OddeleniMN()->Clear();
    importuj("PP.FST", {"ODD", "DIL", "POR", "PSK", "ETAZ", "DR_ZKR", "ZAST"}, {"1|a|1|1|1|SM|" + v});
    ASSERT_NE(etaz(), nullptr) << v;
    EXPECT_EQ(etaz()->DrevinaPodlePoradi(0)->ReadPropertyAsInteger("ZAST"), DigitsToInt(v)) << "\"" << v << "\"";
  }
}

// An integer column holds the whole number of its blank-free value, "0"
// for none; anything else fails the column.
TEST_F(ExchangeImport, IntegerColumnsReadAsTheBlankFreeWholeNumber) {
  struct Case {
    std::string value;
    std::int32_t vek;
    bool fails;
  };
  const std::vector<Case> cases = {
      {"12", 12, false},         {" 12 ", 12, false},       {"1 2", 12, false},  {"+5", 5, false},
      {"-3", -3, false},         {"0012", 12, false},       {"123456789", 123456789, false},
      {"2147483647", 2147483647, false}, {"-2147483648", INT32_MIN, false}, {"2147483648", 0, true},
      {"", 0, false},            {"  ", 0, false},          {"-", 0, true},      {"4x", 0, true},
      {"1.5", 0, true},
  };
  for (const Case& c : cases) {
    lhc_.OddeleniMN()->Clear();
    ui_.ui.messages.clear();
    importuj("PP.FST", {"ODD", "DIL", "POR", "PSK", "ETAZ", "VEK"}, {"1|a|1|1|1|" + c.value});
    EXPECT_EQ(etaz()->VEK(), c.vek) << "\"" << c.value << "\"";
    EXPECT_EQ(ui_.ui.messages.size(), c.fails ? 1u : 0u) << "\"" << c.value << "\"";
  }
}

TEST_F(ExchangeImport, BadValueFailsItsColumnOnly) {
  importuj("PP.FST", {"ODD", "DIL", "POR", "PSK", "ETAZ", "VEK", "ZAKM", "HS"}, {"1|a|1|1|1|4x|7|23"});
  TEtaz* l = etaz();
  EXPECT_EQ(l->VEK(), 0);
  EXPECT_EQ(l->ZAKM(), 7);
  EXPECT_EQ(l->HS(), 23);
  ASSERT_EQ(ui_.ui.messages.size(), 1u);
  EXPECT_NE(ui_.ui.messages[0].find("\"VEK\""), std::string::npos) << ui_.ui.messages[0];
  // The walker's line for the failing item, in the walk's one box.
  EXPECT_EQ(ui_.ui.messages[0].rfind("chyba při načítaní elementu \"VEK\" recursorem \"", 0), 0u) << ui_.ui.messages[0];
}

// A layer's key is stored in its normal form, however the file writes it
// and whether or not it is normal already.
TEST_F(ExchangeImport, LayerKeyIsItsNormalForm) {
  for (const std::string v : {"1", " 1", "01", "1 ", " 1 ", "1a", "1A", "a", "12", "123", "1 2 3", "", "č", "1Ř"}) {
    lhc_.OddeleniMN()->Clear();
    importuj("PP.FST", {"ODD", "DIL", "POR", "PSK", "ETAZ"}, {"1|a|1|1|" + v, "1|a|1|1|" + v});
    ASSERT_NE(etaz(), nullptr) << v;
    std::string normal = Utf8ToCp852(v);  // the bytes the file holds
    MakeNormalNumberLetterCode(normal);
    EXPECT_EQ(etaz()->ETAZ(), normal) << "\"" << v << "\"";
  }
}

// A species row stores its code and names the species as SetDR_ZKR does
// on the species the set makes for the code, with the usual prefix and
// with one that the code itself begins with.
TEST_F(ExchangeImport, SpeciesCodeAndNameAsSetDR_ZKRGivesThem) {
  struct Case {
    std::string code;
    std::string prefix;  // empty: the set's own
  };
  const std::vector<Case> cases = {{"SM", ""}, {"sm", ""},  {" b k ", ""}, {"d", ""},   {"DREV", ""},
                                   {"č", ""},  {"ab1cdefghijklmnopq", ""},  {"s", "S"}, {"s x", "S"}, {"SM", "S"}};
  for (const Case& c : cases) {
    lhc_.OddeleniMN()->Clear();
    importuj("PP.FST", {"ODD", "DIL", "POR", "PSK", "ETAZ", "DR_ZKR"}, {"1|a|1|1|1|BK"});
    ASSERT_NE(etaz(), nullptr) << c.code;
    TDrevinaMN* set = etaz()->DrevinaMN();
    if (!c.prefix.empty()) set->SetPredponaName(c.prefix);
    const std::string prefix = set->PredponaName();
    importuj("PP.FST", {"ODD", "DIL", "POR", "PSK", "ETAZ", "DR_ZKR"}, {"1|a|1|1|1|" + c.code});
    const std::string bytes = Utf8ToCp852(c.code);  // what the file holds
    TDrevinaMN expected;
    expected.SetPredponaName(prefix);
    expected.SetNovyPrvekVzdy(NormalizeCodeUpper(bytes));
    expected.Drevina()->SetDR_ZKR(bytes);
    TDrevina* d = etaz()->Drevina();
    ASSERT_NE(d, nullptr) << c.code;
    EXPECT_EQ(set->PocetPrvku(), 2) << c.code;
    EXPECT_EQ(d->DR_ZKR(), expected.Drevina()->DR_ZKR()) << "\"" << c.code << "\" " << c.prefix;
    EXPECT_EQ(d->Name(), expected.Drevina()->Name()) << "\"" << c.code << "\" " << c.prefix;
  }
}

TEST_F(ExchangeImport, StandGroupKeyIsANormalisedCodePath) {
  importuj("PP.FST", {"ODD", "DIL", "POR", "PSK", "ETAZ"}, {"1|a|1|1a\\2|1"});
  EXPECT_EQ(lhc_.AktualniPorostniSkupinaKdyzJe()->PSK(), " 1a/ 2 ");
}

TEST_F(ExchangeImport, ExistingCompartmentIsSelectedAgain) {
  importuj("PP.FST", {"ODD", "DIL", "POR", "PSK", "ETAZ", "VEK"}, {"5|a|1|1|1|10", "5|b|1|1|1|20"});
  TOddeleni* o = lhc_.Oddeleni();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->ODD(), 5);
  EXPECT_EQ(o->DilecMN()->PocetPrvku(), 2);
}

// MAJ_KOD goes to the stand, the other land or the unstocked land by file.
TEST_F(ExchangeImport, OwnerColumnsRoutedByFile) {
  struct Case {
    std::string file;
    std::vector<std::string> columns;
    std::string row;
    std::uint8_t kind;
    int stand, other, unstocked;
  };
  const std::vector<Case> cases = {
      {"PP.FST", {"ODD", "DIL", "POR", "PSK", "MAJ_KOD"}, "1|a|1|1|11", 4, 11, -1, -1},
      {"JP.FST", {"ODD", "DIL", "POR", "JP", "MAJ_KOD"}, "1|a|1|2|12", 4, 0, 12, -1},
      {"JP.FST", {"ODD", "DIL", "POR", "JP", "MAJ_KOD"}, "1|a|1|2|13", 3, 13, 13, -1},
      {"BZL.FST", {"ODD", "DIL", "POR", "BZL", "MAJ_KOD"}, "1|a|1|3|14", 4, 14, -1, 14},
  };
  for (const Case& c : cases) {
    lhc_.OddeleniMN()->Clear();
    importuj(c.file, c.columns, {c.row}, c.kind);
    TPorost* s = lhc_.AktualniPorostKdyzJe();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->MAJ_KOD(), c.stand) << c.file << " kind " << int(c.kind);
    if (c.other >= 0) {
      EXPECT_EQ(s->JinyPozemekPodlePoradi(0)->ReadPropertyAsInteger("MAJ_KOD_JP"), c.other);
    }
    if (c.unstocked >= 0) {
      EXPECT_EQ(s->BezlesiPodlePoradi(0)->ReadPropertyAsInteger("MAJ_KOD_BZL"), c.unstocked);
    }
  }
}

// The current element of each level with every property the column table
// writes there.
std::string hodnotyUrovni(TLHC& lhc) {
  TPorost* s = lhc.AktualniPorostKdyzJe();
  TPorostniSkupina* g = lhc.AktualniPorostniSkupinaKdyzJe();
  TEtaz* l = lhc.AktualniEtazKdyzJe();
  const TElement* levels[] = {
      &lhc, s, g, l, l ? l->Drevina() : nullptr,
      s && s->JinyPozemekMN()->Count() > 0 ? s->JinyPozemekPodlePoradi(0) : nullptr,
      s && s->BezlesiMN()->Count() > 0 ? s->BezlesiPodlePoradi(0) : nullptr,
  };
  std::string out = popisStromu(lhc);
  // What the stand's handlers write: its categories and its first text.
  if (s) {
    TKategorie1MN* k = s->Kategorie1MN();
    for (int i = 0; i < k->Count(); ++i)
      out += " " + k->GetElement(i)->Name() + "=" + k->GetElement(i)->ReadPropertyAsText("KATEGORIE");
    for (const std::string& t : s->POR_TEXT()) out += " TEXT=" + t;
  }
  for (const PravidloSloupce& p : PravidlaSloupcu()) {
    const TElement* e = levels[static_cast<int>(p.uroven)];
    if (e && p.prevod != PrevodKind::Special) out += std::string(" ") + p.vlastnost + "=" + e->ReadPropertyAsText(p.vlastnost);
  }
  return out;
}

// The reader's current row into the tree: by the walker's two passes over
// the reader, or straight by ImportujRadek (which leaves the carrier to be
// written when asked for: the walker's next row finds it written).
void importCurrentRow(TImportStandardPP_FST& imp, TPrenasecZeStandarduData& reader, bool walker) {
  if (walker) {
    imp.SetInput(&reader);
    imp.Nastavuj = true;
    imp.Execute();
    imp.Nastavuj = false;
    imp.Execute();
  } else {
    imp.ImportujRadek(reader);
  }
}

// The walk straight over the reader's carrier fails a cell as the walker
// does: the same box of lines for each walk of the row, the same columns
// skipped and the rest of the row written.
TEST_F(ExchangeImport, FailingCellsReportedAsTheWalkerReportsThem) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> columns;
    std::string row;
    std::size_t boxes;
    const char* ending = "";  // how the last box ends
  };
  const std::vector<std::string> ints = {"KAT_SPEC", "MAJ_KOD",  "MAJ_DRUH",   "PRIB_VZD",   "HOSP_ZP", "KAT_PAR_KOD",
                                         "KU_KOD",   "LES_URAD", "HS",         "OBMYTI",     "OBN_DOBA", "POC_OBNOVY",
                                         "VEK",      "ZAKM",     "M_Z_ZASOBY", "M_TEZ_PROC", "BON_A",    "BON_R",
                                         "DR_TVYB",  "DR_ZAS_TAB", "DR_ZAS_HA", "DR_ZAS_CEL"};
  std::vector<std::string> many = {"ODD", "DIL", "POR", "PSK", "ETAZ", "DR_ZKR"};
  std::string manyRow = "1|a|1|1|1|SM";
  for (const std::string& c : ints) {
    many.push_back(c);
    manyRow += "|7x";
  }
  const std::vector<Case> cases = {
      {"a layer integer", "PP.FST", {"ODD", "DIL", "POR", "PSK", "ETAZ", "VEK", "ZAKM"}, "1|a|1|1|1|4x|7", 1},
      {"two in one walk", "PP.FST", {"ODD", "DIL", "POR", "KAT_SPEC", "PSK", "ETAZ", "HS", "VEK"}, "1|a|1|1.5|1|1|x|80", 1},
      {"a key of the placing walk", "PP.FST", {"ODD", "DIL", "POR", "PSK", "ETAZ", "VEK"}, "x1|a|1|1|1|80", 1},
      {"both walks", "PP.FST", {"LHC_KOD", "TEZ_PROC", "ODD", "DIL", "POR", "PSK", "ETAZ", "VEK"}, "5|1,5|1|a|1|1|1|?", 2},
      {"unstocked land's key", "BZL.FST", {"ODD", "DIL", "POR", "BZL", "BZL_P", "MAJ_KOD"}, "1|a|1|b|0.5|3", 1},
      {"other land's owner", "JP.FST", {"ODD", "DIL", "POR", "JP", "MAJ_KOD", "JP_P"}, "1|a|1|2|1-2|0.25", 1},
      {"more lines than the box shows", "PP.FST", many, manyRow, 1, "\"DR_ZAS_TAB\" recursorem \"Importer\"\n... (+2)"},
  };
  for (const Case& c : cases) {
    WriteBytes(dir_ / c.file, DataFileBytes(c.columns, {c.row}));
    auto run = [&](bool walker) {
      ScopedRecordingUi ui;
      TLHC lhc;
      TPrenasecZeStandarduData reader((dir_ / c.file).string());
      TImportStandardPP_FST imp;
      imp.SetName("Importer");
      imp.SetLHC(&lhc);
      imp.SetJmenoTextFile(c.file);
      imp.SetOddelovac(reader.OddelovacMeziNasobnymiHodnotami());
      reader.NactiDalsiRadek();
      importCurrentRow(imp, reader, walker);
      return std::make_pair(ui.ui.messages, hodnotyUrovni(lhc));
    };
    const auto walked = run(true);
    const auto direct = run(false);
    EXPECT_EQ(direct.first, walked.first) << c.what;
    EXPECT_EQ(direct.second, walked.second) << c.what;
    ASSERT_EQ(walked.first.size(), c.boxes) << c.what;
    const std::string& last = walked.first.back();
    EXPECT_EQ(last.substr(last.size() - std::strlen(c.ending)), c.ending) << c.what;
    for (const std::string& m : walked.first)
      EXPECT_EQ(m.rfind("chyba při načítaní elementu \"", 0), 0u) << c.what << ": " << m;
  }
}

// One importer over readers in turn, each made where the one before was:
// every reader's row is read by its own header.
TEST_F(ExchangeImport, ReadersInTurnAreReadByTheirOwnHeaders) {
  TImportStandardPP_FST imp;
  imp.SetLHC(&lhc_);
  imp.SetJmenoTextFile("PP.FST");
  const std::vector<std::vector<std::string>> headers = {{"ODD", "DIL", "POR", "PSK", "ETAZ", "VEK"},
                                                         {"ODD", "DIL", "POR", "PSK", "ETAZ", "ZAKM"},
                                                         {"ODD", "DIL", "POR", "PSK", "ETAZ", "HS"}};
  for (std::size_t i = 0; i < headers.size(); ++i) {
    WriteBytes(dir_ / "PP.FST", DataFileBytes(headers[i], {"1|a|1|1|1|" + std::to_string(10 + i)}));
    TPrenasecZeStandarduData reader((dir_ / "PP.FST").string());
    reader.NactiDalsiRadek();
    imp.ImportujRadek(reader);
  }
  ASSERT_NE(etaz(), nullptr);
  EXPECT_EQ(etaz()->ReadPropertyAsText("VEK"), "10");
  EXPECT_EQ(etaz()->ReadPropertyAsText("ZAKM"), "11");
  EXPECT_EQ(etaz()->ReadPropertyAsText("HS"), "12");
}

// Rows that repeat the keys of the row before pass over the rules of those
// levels; whatever changed between the rows, they place as the walker's
// visit of every column places them.
TEST_F(ExchangeImport, RepeatedKeysPlaceAsTheWalkerPlacesThem) {
  struct Case {
    const char* what;
    std::vector<std::string> columns;
    std::vector<std::string> rows;
    // Done to the tree after the row of this number (from 0).
    std::size_t after = 0;
    std::function<void(TLHC&)> change;
  };
  const std::vector<std::string> pp = {"ODD", "DIL", "POR", "PSK", "ETAZ", "DR_ZKR", "KATEGORIE", "PSK_P", "VEK", "ZAST"};
  const std::vector<std::string> rows = {"1|a|1|1|1|SM|10a|2|80|60", "1|a|1|1|1|BK|10a|2|80|30",
                                         "1|a|1|2|1|JD|10a|1|90|10", "1|a|1|1|1|DB|10a|2|80|5",
                                         "1|a|1|1|1|BO|10a|2|80|5"};
  const std::vector<std::string> ppText = {"ODD", "DIL", "POR", "PSK", "ETAZ", "DR_ZKR", "KATEGORIE", "POR_TEXT", "VEK"};
  const std::vector<std::string> textRows = {"1|a|1|1|1|SM|10a|Prvni|80", "1|a|1|1|1|BK|10a|Druhy|80",
                                             "1|a|1|1|1|JD|10a,32b| |80", "1|a|1|1|1|DB|32b|Treti|80",
                                             "1|a|1|1|1|BO|32b|Ctvrty|80"};
  auto stand = [](TLHC& l) { return l.AktualniPorostKdyzJe(); };
  auto group = [](TLHC& l) { return l.AktualniPorostniSkupinaKdyzJe(); };
  const std::vector<Case> cases = {
      {"nothing between", pp, rows, 0, {}},
      {"only the keys", {"ODD", "DIL", "POR", "PSK", "ETAZ"}, {"1|a|1|1|1", "1|a|1|1|1", "1|a|1|1|2", "1|a|1|1|2"}, 0, {}},
      {"keys in other letter case", pp, {"1|a|1|1|1|SM|10a|2|80|60", "1|A|1|1|1|BK|10a|2|80|30", "1|A|1|1|1|JD|10a|2|80|30"},
       0, {}},
      {"keys written otherwise", pp, {"1|a|1|1|1|SM|10a|2|80|60", "1|a|1| 1|01|BK|10a|2|80|30", "1|a|1|1|1|JD|10a|2|80|30"},
       0, {}},
      {"unstocked land after the keys", {"ODD", "DIL", "POR", "BZL", "BZL_P"}, {"1|a|1|3|0.5", "1|a|1|3|0.5", "1|a|1|4|0.5"},
       0, {}},
      {"stand renamed", pp, rows, 1, [&](TLHC& l) { stand(l)->SetPOR("9"); }},
      {"group renamed", pp, rows, 0, [&](TLHC& l) { group(l)->SetPSK("7"); }},
      {"stand's name changed alone", pp, rows, 1, [&](TLHC& l) { stand(l)->SetName("POR 9"); }},
      {"group of the key put before", pp, rows, 0,
       [&](TLHC& l) {
         TPorostniSkupinaMN* set = stand(l)->PorostniSkupinaMN();
         auto* g = new TPorostniSkupina();
         g->SetName(set->NameForKey("1"));
         set->Insert(0, g);
       }},
      {"layer renamed", pp, rows, 0, [](TLHC& l) { l.AktualniEtazKdyzJe()->SetETAZ("3"); }},
      {"no current group", pp, rows, 1, [&](TLHC& l) { stand(l)->PorostniSkupinaMN()->SetAktualniPrvek(nullptr); }},
      {"another group current", pp, rows, 2,
       [&](TLHC& l) { stand(l)->PorostniSkupinaMN()->SetAktualniPrvek(stand(l)->PorostniSkupinaPodlePoradi(1)); }},
      {"old key forgotten", pp, rows, 0, [&](TLHC& l) { stand(l)->PorostniSkupinaMN()->SetJmenoStarehoPrvku("x"); }},
      {"group added beside", pp, rows, 0, [&](TLHC& l) { stand(l)->PorostniSkupinaMN()->SetNovyPrvekVzdy("8"); }},
      {"sub-compartments freed", pp, rows, 1, [](TLHC& l) { l.Oddeleni()->DilecMN()->Clear(); }},
      {"stand's text and categories", ppText, textRows, 0, {}},
      {"stand's text cleared", ppText, textRows, 1, [&](TLHC& l) { stand(l)->POR_TEXT().clear(); }},
      {"category renamed", ppText, textRows, 0,
       [&](TLHC& l) { stand(l)->Kategorie1MN()->GetElement(0)->SetName("KTG 99z"); }},
      {"category's value written", ppText, textRows, 1,
       [&](TLHC& l) { WritePropByName(stand(l)->Kategorie1MN()->GetElement(0), "KATEGORIE", "99z"); }},
      {"categories freed", ppText, textRows, 0, [&](TLHC& l) { stand(l)->Kategorie1MN()->Clear(); }},
      {"category put before", ppText, textRows, 2, [&](TLHC& l) {
         TKategorie1MN* set = stand(l)->Kategorie1MN();
         auto* k = new TKategorie1();
         k->SetName(set->NameForKey("10a"));
         set->Insert(0, k);
       }},
      {"compartment freed", pp, rows, 0, [](TLHC& l) { l.OddeleniMN()->Clear(); }},
  };
  for (const Case& c : cases) {
    WriteBytes(dir_ / "PP.FST", DataFileBytes(c.columns, c.rows));
    // 0: the walker, 1: straight, 2: the two in turn from row to row.
    auto run = [&](int how) {
      ScopedRecordingUi ui;
      TLHC lhc;
      TPrenasecZeStandarduData reader((dir_ / "PP.FST").string());
      TImportStandardPP_FST imp;
      imp.SetLHC(&lhc);
      imp.SetJmenoTextFile(c.columns.size() == 5 && c.columns[3] == "BZL" ? "BZL.FST" : "PP.FST");
      imp.SetOddelovac(reader.OddelovacMeziNasobnymiHodnotami());
      std::size_t row = 0;
      for (reader.NactiDalsiRadek(); !reader.Konec(); reader.NactiDalsiRadek(), ++row) {
        importCurrentRow(imp, reader, how == 0 || (how == 2 && row % 2 == 1));
        if (c.change && row == c.after) c.change(lhc);
      }
      return std::make_pair(ui.ui.messages, hodnotyUrovni(lhc));
    };
    const auto walked = run(0);
    const auto direct = run(1);
    const auto inTurn = run(2);
    EXPECT_EQ(direct.first, walked.first) << c.what;
    EXPECT_EQ(direct.second, walked.second) << c.what;
    EXPECT_EQ(inTurn.first, walked.first) << c.what;
    EXPECT_EQ(inTurn.second, walked.second) << c.what;
  }
}

}  // namespace
}  // namespace lhp::sources
