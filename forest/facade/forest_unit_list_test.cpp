// The forest-unit list: items, print options and colours, raster colours, rectangles, the zrk.ini sections and a save.

#include "forest/facade/forest_unit_list.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/test_support.h"
#include "forest/base/element_files.h"
#include "forest/forest_classes.h"
#include "forest/base/forest_lists.h"
#include "forest/base/property_vocabulary_test.h"
#include "framework/core/class_registry.h"
#include "framework/core/property_access.h"
#include "framework/core/ui_services.h"
#include "framework/geometry/rect_entities.h"
#include "framework/tools/general_helpers.h"

namespace lhp {
namespace {

namespace fs = std::filesystem;
using forest_test::DescribeProperty;

// The property table is flattened with the inherited entries first, so starting at the parent's
// count leaves just the class's own. The class must have a parent.
std::vector<std::string> ownProperties(const ClassInfo& cls) {
  std::vector<std::string> out;
  for (int i = cls.parent()->propertyCount(); i < cls.propertyCount(); ++i)
    out.push_back(DescribeProperty(*cls.property(i)));
  return out;
}

TEST(ForestUnitListTest, ClassesPublishTheirPropertiesInOrder) {
  // The lookups by name further down find a class only after it has been registered.
  RegisterForestClasses();
  struct Case {
    const ClassInfo* cls;
    std::vector<std::string> props;
  };
  // Each text gives the name, a letter for the value type, the access and whether the property is
  // saved. "RecEnti:O:rw:-" is thus an object that can be read and written but is left out of a
  // save, while "LHC_KOD_Sc:I:rw:s" is a stored integer.
  const std::vector<Case> cases = {
      {&TpolozkaSeznamuCelku::staticClass(),
       {"LHC_KOD_Sc:I:rw:s",
        "LHC_NAZ_Sc:S:rw:s",
        "TypDatLHP_St_SC:S:rw:s",
        "TypMapyLHP_St_SC:S:rw:s",
        "adresarObecnychDat_Sc:S:rw:s",
        "AdresarMapy_SC:S:rw:s",
        "AdresarRastru_SC:S:rw:s",
        "AdresarVrstevnic_SC:S:rw:s",
        "AdresarPomDat_SC:S:rw:s",
        "AdresarSpolecnychPomDat_SC:S:rw:s",
        "LHP_OD_Sc:S:rw:s",
        "LHP_DO_Sc:S:rw:s",
        "LHC_KOD_ID_Sc:I:rw:s",
        "ZobrazovatRastry_SC:B:rw:s",
        "ZobrazovatRastryNahore_SC:B:rw:s",
        "ZobrazovatVrstevnice_SC:B:rw:s",
        "NacitatMapuCelLHC_SC:B:rw:s",
        "NacitatVrstevnice_SC:B:rw:s",
        "SouvisleZobrazeni_SC:B:rw:s",
        "VirtualScale_SC:I:rw:s",
        "Viditelny:B:rw:s",
        "VychDo40_SC:E:rw:s",
        "RamcSmern_SC:E:rw:s",
        "AdresaNeniSoucastiJmena_SC:E:rw:s",
        "VychDo40Str_SC:S:rw:s",
        "RamcSmerStr_SC:S:rw:s",
        "AdresaNeniSoucastiJmenaStr_SC:S:rw:s",
        "ColorStr_SC:S:rw:s",
        "Osnovy_SC:B:rw:s",
        "LHC_KOD_P0110_SC:I:rw:s",
        "LHC_KOD_nebo_P0110_KOD_SC:I:r:-",
        "Odkornene_SC1:S:rw:s",
        "LHEvidence_SC:B:rw:s",
        "NasobneRastry_SC:B:rw:s"}},
      {&TpolozkaSeznamuCelkuMN::staticClass(),
       {"ProhledavaneDisky:O:r:-", "NacitaneFormaty:O:r:-", "AdresarPomDatu:S:rw:s",
        "MistoRozhodnutiDokumenty:B:rw:s", "TriditLHC:S:rw:s", "AdresaMojeMapSQL:S:rw:s"}},
      {&TAdresarRastru::staticClass(), {"adresarRastru:S:rw:s", "BarvaRastru:S:rw:s", "VrstvaRastru:S:rw:s"}},
      {&TObdelniky::staticClass(), {"AdresarMapy1:S:rw:s", "RecEnti:O:rw:-"}},
  };
  // Comparing whole vectors checks the order and the number as well as the names, so an added
  // property has to be entered above at its exact place.
  for (const Case& c : cases) EXPECT_EQ(ownProperties(*c.cls), c.props) << c.cls->name();

  struct SetCase {
    const char* set;
    const char* element;
    const char* prefix;
  };
  // Each row pairs a set with its element class and the prefix that its constructor hands to
  // InitForestSet.
  for (const SetCase& s : std::vector<SetCase>{{"TpolozkaSeznamuCelkuMN", "TpolozkaSeznamuCelku", "POL_LHC"},
                                               {"TAdresarRastruMN", "TAdresarRastru", "AdrRastr"},
                                               {"TObdelnikyMN", "TObdelniky", "OBDEL"}}) {
    const ClassInfo* cls = FindElementClass(s.set);
    // A fatal check, because the class is dereferenced just below to create an object.
    ASSERT_NE(cls, nullptr) << s.set;
    ASSERT_NE(FindElementClass(s.element), nullptr) << s.element;
    // The set is made through its class description, as code that knows only the name would do it,
    // so the constructor's link to the element class is tested along with the registration.
    std::unique_ptr<Object> o(cls->create());
    auto* set = As<TLesniMnozina>(o.get());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->ElementClass().name(), s.element);
    EXPECT_EQ(set->PredponaName(), s.prefix);
    EXPECT_EQ(set->Count(), 0);
  }
}

TEST(ForestUnitListTest, ClassesAreRegisteredOneAfterAnotherInTheirOrder) {
  RegisterForestClasses();
  // Minus one marks that no class has been seen yet. The first ID is free, so other classes may be
  // registered before this group; only the distances within it are fixed.
  std::int32_t previous = -1;
  for (const char* name : {"TObdelniky", "TObdelnikyMN", "TpolozkaSeznamuCelkuMN", "TpolozkaSeznamuCelku", "TAdresarRastru", "TAdresarRastruMN"}) {
    TGremoClass* c = ClassRegistry().FindClass(name);
    ASSERT_NE(c, nullptr) << name;
    if (previous >= 0) {
      // If TObdelniky had ID 40, TObdelnikyMN would have to be 41 and TAdresarRastruMN, the last,
      // 45. A class registered in between breaks the chain.
      EXPECT_EQ(c->ClassID(), previous + 1) << name;
    }
    previous = c->ClassID();
  }
}

TEST(ForestUnitListTest, UnitCodeForTheGisAreaTable) {
  TpolozkaSeznamuCelku item;
  // The other code is still 0 here, so the property falls back to this one.
  item.LHC_KOD_Sc = 512;
  EXPECT_EQ(ReadPropAsText(&item, "LHC_KOD_nebo_P0110_KOD_SC"), "512");
  // A code other than 0 wins although LHC_KOD_Sc still holds 512.
  item.LHC_KOD_P0110_SC = 7;
  EXPECT_EQ(ReadPropAsText(&item, "LHC_KOD_nebo_P0110_KOD_SC"), "7");
}

TEST(ForestUnitListTest, PrintOptionsAsWords) {
  struct Case {
    const char* written;
    TAnoNeRozhodniSeSam value;
    const char* read;
  };
  // Letter case is ignored but spaces are not, so " tisknout" is not recognised. A text that is
  // neither of the two printing words, even "ano", ends as RozhodniSeSam, and reading gives the
  // standard word for the value, not the text that was written.
  const std::vector<Case> cases = {
      {"tisknout", Ano, "tisknout"},       {"TISKNOUT", Ano, "tisknout"},
      {"NeTisknout", Ne, "netisknout"},    {"ano", RozhodniSeSam, "podle dat"},
      {"podle dat", RozhodniSeSam, "podle dat"}, {"", RozhodniSeSam, "podle dat"},
      {" tisknout", RozhodniSeSam, "podle dat"},
  };
  for (const char* option : {"VychDo40Str_SC", "RamcSmerStr_SC", "AdresaNeniSoucastiJmenaStr_SC"}) {
    for (const Case& c : cases) {
      // A new item for each row, so that no value carries over from the row before.
      TpolozkaSeznamuCelku item;
      ASSERT_TRUE(WritePropByName(&item, option, c.written));
      // The member is chosen by hand because the published names do not all follow the members:
      // RamcSmerStr_SC belongs to RamcSmern_SC. Looking at the member itself shows that the write
      // reached the right option and not just that the text reads back.
      const TAnoNeRozhodniSeSam stored = std::string(option) == "VychDo40Str_SC"   ? item.VychDo40_SC
                                         : std::string(option) == "RamcSmerStr_SC" ? item.RamcSmern_SC
                                                                                   : item.AdresaNeniSoucastiJmena_SC;
      EXPECT_EQ(stored, c.value) << option << " := \"" << c.written << "\"";
      EXPECT_EQ(ReadPropAsText(&item, option), c.read) << option << " := \"" << c.written << "\"";
    }
  }
  TpolozkaSeznamuCelku item;
  EXPECT_EQ(ReadPropAsText(&item, "VychDo40_SC"), "Ano");  // a new item holds the first value
  // Written through the enumeration and read through the words, which shows that both properties
  // share one member.
  ASSERT_TRUE(WritePropByName(&item, "RamcSmern_SC", "Ne"));
  EXPECT_EQ(ReadPropAsText(&item, "RamcSmerStr_SC"), "netisknout");
}

TEST(ForestUnitListTest, ColourWords) {
  struct ReadCase {
    std::int32_t colour;
    const char* word;
  };
  // 12632256 is 0xC0C0C0 in decimal. The last two rows are colours without a word: the 0 of a new
  // item, and 0x0000FF, which is red in blue-green-red order.
  for (const ReadCase& c : std::vector<ReadCase>{{0x008000, "zelená"},
                                                 {0x00FFFF, "žlutá"},
                                                 {12632256, "šedá"},
                                                 {0xFFFFFF, "bílá"},
                                                 {0, "neznam"},
                                                 {0x0000FF, "neznam"}}) {
    TpolozkaSeznamuCelku item;
    // The number is set directly, since only the word is published as a property.
    item.SetBarva(c.colour);
    EXPECT_EQ(ReadPropAsText(&item, "ColorStr_SC"), c.word) << c.colour;
  }
  struct WriteCase {
    const char* word;
    std::int32_t colour;
  };
  // The last three rows are unknown words: a missing accent, a capital letter, and the very word
  // that a read gives for an unnamed colour.
  for (const WriteCase& c : std::vector<WriteCase>{{"zelená", 0x008000},
                                                   {"žlutá", 0x00FFFF},
                                                   {"šedá", 0xC0C0C0},
                                                   {"bílá", 0xFFFFFF},
                                                   {"zelena", 0xFFFFFF},
                                                   {"Zelená", 0xFFFFFF},
                                                   {"neznam", 0xFFFFFF}}) {
    TpolozkaSeznamuCelku item;
    // Starting from green makes the unknown words telling: the expected white can only come from
    // the write, not from a colour left alone.
    item.SetBarva(0x008000);
    ASSERT_TRUE(WritePropByName(&item, "ColorStr_SC", c.word));
    EXPECT_EQ(item.Barva(), c.colour) << c.word;
  }
  TpolozkaSeznamuCelku item;
  ASSERT_TRUE(WritePropByName(&item, "ColorStr_SC", "zelena"));
  // The misspelt word is not kept; the read is worked out from the white that was stored.
  EXPECT_EQ(ReadPropAsText(&item, "ColorStr_SC"), "bílá");
}

TEST(ForestUnitListTest, RasterColourReadsWithItsDollarAndKeepsIt) {
  struct Case {
    const char* stored;
    const char* read;
  };
  // One row lacks the sign, one has it already and one is empty, which must stay empty.
  for (const Case& c : std::vector<Case>{{"FF0000", "$FF0000"}, {"$00FF00", "$00FF00"}, {"", ""}}) {
    TAdresarRastru r;
    ASSERT_TRUE(WritePropByName(&r, "BarvaRastru", c.stored));
    EXPECT_EQ(ReadPropAsText(&r, "BarvaRastru"), c.read);
    EXPECT_EQ(ReadPropAsText(&r, "BarvaRastru"), c.read);  // not "$$..."
  }
}

TEST(ForestUnitListTest, RectangleIsTheFirstRectangleChildOrANewOne) {
  RegisterForestClasses();
  // It starts without children, so the first read has to make the rectangle.
  TObdelniky o;
  TRectEntity* r = o.RecEnti();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(o.Count(), 1);
  // The second read returns the remembered rectangle. If it made another, Count would be 2.
  EXPECT_EQ(o.RecEnti(), r);
  EXPECT_EQ(ReadObjectValuedProp(&o, "RecEnti"), r);
  EXPECT_EQ(o.Count(), 1);

  TObdelniky loaded;
  auto* first = new TRectEntity();
  // Two rectangles are added so that the test can tell the first child from the last.
  loaded.SetNextElement(first);
  loaded.SetNextElement(new TRectEntity());
  EXPECT_EQ(loaded.RecEnti(), first);
  // An existing child was found, so none was added.
  EXPECT_EQ(loaded.Count(), 2);

  // A write changes only the reference.
  auto* other = new TRectEntity();
  // This rectangle is not made a child, so the count stays at 2 and the test has to delete it
  // itself.
  loaded.SetRecEnti(other);
  EXPECT_EQ(loaded.RecEnti(), other);
  EXPECT_EQ(loaded.Count(), 2);
  // Deleting it empties the weak reference, which is what sends the next read back to the
  // children.
  delete other;
  EXPECT_EQ(loaded.RecEnti(), first);  // the reference died: the first child again
}

// ---- the zrk.ini sections -------------------------------------------------------------

class UnitListSectionsTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterForestClasses(); }

  fs::path write(const std::string& text) {
    fs::path f = dir.path() / "zrk.ini";
    // Binary mode keeps the \r\n line ends exactly as given. Opening truncates the file, so a
    // second call replaces the first text.
    std::ofstream(f, std::ios::binary) << text;
    return f;
  }
  static bool chosen(TLesniStringListElement* list, const char* name) {
    // The query has no parameter: the name is put into the list first and the question is then
    // asked about it. The list keeps that name afterwards, so the order of the two steps matters.
    list->AktualniPolozka = name;
    return list->AktualniJeVSeznamuAMaAno();
  }

  engine::testing::TempDir dir;
  // Collects the messages that would be shown. Google Test builds a new fixture for each test, so
  // the counts begin at 0.
  ScopedRecordingUi ui;
};

TEST_F(UnitListSectionsTest, BothSectionsAreReadOnFirstUseAndKept) {
  // In "1=C=ANO" the key is 1 and the value "C=ANO" is itself a name with its answer. The
  // lower-case "ano" of E does not count, and an unrelated section stands in front to show that
  // only the named one is used.
  fs::path f = write(
      "[DATABASE]\r\nSORVEL=NE\r\n[ProhledavaneDisky]\r\n1=C=ANO\r\n2=D=NE\r\n3=E=ano\r\n"
      "[NacitaneFormaty]\r\n1=FST=ANO\r\n2=GMX=ANO\r\n");
  TpolozkaSeznamuCelkuMN list;
  // Has to come before the first read of a section, because the file is settled at that point.
  list.SetSouborNastaveni(f);
  TLesniStringListElement* disky = list.ProhledavaneDisky();
  ASSERT_NE(disky, nullptr);
  // Asked in lower case although the file has "C", since names are compared in capitals.
  EXPECT_TRUE(chosen(disky, "c"));
  EXPECT_FALSE(chosen(disky, "D"));
  EXPECT_FALSE(chosen(disky, "E"));
  EXPECT_FALSE(chosen(disky, "F"));
  EXPECT_TRUE(chosen(list.NacitaneFormaty(), "gmx"));
  // The published property hands out the same list object as the method and does not load a second
  // one.
  EXPECT_EQ(ReadObjectValuedProp(&list, "ProhledavaneDisky"), disky);

  // Read once: a changed or removed file changes nothing afterwards.
  write("[ProhledavaneDisky]\r\n1=C=NE\r\n");
  // The rewritten file says NE for C and no longer has the formats section, yet both lists were
  // loaded before and keep their answers.
  EXPECT_EQ(list.ProhledavaneDisky(), disky);
  EXPECT_TRUE(chosen(list.ProhledavaneDisky(), "C"));
  fs::remove(f);
  EXPECT_TRUE(chosen(list.NacitaneFormaty(), "FST"));
  // Both sections were found on their single read, and the later removal of the file caused no new
  // read, so nothing was reported.
  EXPECT_TRUE(ui.ui.messages.empty());
  EXPECT_EQ(list.Count(), 0);  // the lists are not items of the set
}

TEST_F(UnitListSectionsTest, AMissingSectionOrFileIsShownAndChoosesNothing) {
  // The file exists but holds only the other section, so the drives are the part that is missing.
  fs::path f = write("[NacitaneFormaty]\r\n1=FST=ANO\r\n");
  TpolozkaSeznamuCelkuMN list;
  list.SetSouborNastaveni(f);
  TLesniStringListElement* disky = list.ProhledavaneDisky();
  // A failed read still gives a list, so callers can ask it without testing for null.
  ASSERT_NE(disky, nullptr);
  EXPECT_FALSE(chosen(disky, "C"));
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], "Chybí soubor \"" + f.string() + "\" nebo v něm sekce \"ProhledavaneDisky\".");
  // The empty list is held like a full one, so asking again neither reads the file nor repeats the
  // message.
  list.ProhledavaneDisky();
  EXPECT_EQ(ui.ui.messages.size(), 1u);

  // A second set has its own holders and reads for itself. The recorder is shared within the test,
  // so its message is the second.
  TpolozkaSeznamuCelkuMN none;
  none.SetSouborNastaveni(dir.path() / "neni.ini");
  EXPECT_FALSE(chosen(none.NacitaneFormaty(), "FST"));
  ASSERT_EQ(ui.ui.messages.size(), 2u);
  EXPECT_NE(ui.ui.messages[1].find("sekce \"NacitaneFormaty\""), std::string::npos);
}

TEST_F(UnitListSectionsTest, TheSettingsFileIsNamedByTheEnvironmentOrLiesBesideTheProgram) {
  const char* before = std::getenv("LHP_ZRK_INI");
  // Copied at once, because the pointer from getenv may stop being valid when the environment is
  // changed below.
  const std::string saved = before ? before : "";
  fs::path f = write("[ProhledavaneDisky]\r\n1=X=ANO\r\n");
  ::setenv("LHP_ZRK_INI", f.c_str(), 1);
  EXPECT_EQ(ZrkIniSeznamuCelku("ProhledavaneDisky"), f);
  // No settings file is set on this list, so it takes the path from the environment variable.
  TpolozkaSeznamuCelkuMN list;
  EXPECT_TRUE(chosen(list.ProhledavaneDisky(), "x"));
  ::unsetenv("LHP_ZRK_INI");
  // The test program's directory can be written: the file beside it.
  EXPECT_EQ(ZrkIniSeznamuCelku("ProhledavaneDisky").parent_path(), ProgramDirectory());
  // Seven is the length of "zrk.ini". Only the length is compared, since a file found beside the
  // program may be spelt in other letter case.
  EXPECT_EQ(ZrkIniSeznamuCelku("ProhledavaneDisky").filename().string().size(), 7u);
  // Without a former value the variable is already unset, which is how the test found it.
  if (before) ::setenv("LHP_ZRK_INI", saved.c_str(), 1);
}

// ---- a saved list ---------------------------------------------------------------------

TEST_F(UnitListSectionsTest, ASavedListReadsBackItsItemsAndRasterDirectories) {
  auto list = std::make_unique<TpolozkaSeznamuCelkuMN>();
  list->AdresarPomDatu = "/data/pom";
  list->SetKontrolovatSdileni(true);
  // Adds an item and makes it the current one, which is how the next line gets hold of it.
  list->SetNovyPrvek("512");
  auto* item = As<TpolozkaSeznamuCelku>(list->AktualniPrvek());
  ASSERT_NE(item, nullptr);
  // The values set on the item differ from those of a new one, so a property lost in the save
  // would show as its default.
  item->LHC_KOD_Sc = 512;
  item->LHC_NAZ_Sc = "Kostelec";
  item->ZobrazovatRastry_SC = true;
  item->VirtualScale_SC = 5000;
  item->RamcSmern_SC = Ne;
  item->VychDo40_SC = RozhodniSeSam;
  item->SetBarva(kBarvaSeda);
  item->LHC_KOD_P0110_SC = 7;
  auto* rasters = new TAdresarRastruMN();
  // The raster set hangs under the item as a child and not in a field, so it is saved with the
  // children and has to be looked up by class after loading.
  item->SetNextElement(rasters);
  rasters->SetNovyPrvek("1");
  auto* raster = As<TAdresarRastru>(rasters->AktualniPrvek());
  raster->adresarRastru = "/mapy/r1";
  // Given without the sign, to be read back with it at the end.
  raster->SetBarvaRastru("00FF00");

  const fs::path file = dir.path() / "SezLHC.Gmx";
  ASSERT_TRUE(UlozDoBloku(list.get(), file.string(), 0));
  // The caller owns what was read, hence the unique_ptr. The pointers taken below all point into
  // it.
  std::unique_ptr<TOwnerEntity> back(NactiPrvekZeSouboru(file.string(), true));
  auto* loaded = As<TpolozkaSeznamuCelkuMN>(back.get());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->AdresarPomDatu, "/data/pom");
  EXPECT_TRUE(loaded->KontrolovatSdileni());
  ASSERT_EQ(loaded->Count(), 1);
  auto* i2 = As<TpolozkaSeznamuCelku>(loaded->GetElement(0));
  ASSERT_NE(i2, nullptr);
  EXPECT_EQ(i2->LHC_NAZ_Sc, "Kostelec");
  EXPECT_TRUE(i2->ZobrazovatRastry_SC);
  EXPECT_EQ(i2->VirtualScale_SC, 5000);
  EXPECT_EQ(i2->RamcSmern_SC, Ne);
  EXPECT_EQ(i2->VychDo40_SC, RozhodniSeSam);
  // The number went through its word: 0xC0C0C0 was saved as "šedá" and turned back by
  // SetColorStr_SC.
  EXPECT_EQ(i2->Barva(), kBarvaSeda);
  // This value is not in the file. It is worked out from the loaded LHC_KOD_P0110_SC, which is 7
  // and so wins over 512.
  EXPECT_EQ(i2->LHC_KOD_nebo_P0110_KOD_SC(), 7);
  auto* r2 = As<TAdresarRastruMN>(i2->FindElementByClass(TAdresarRastruMN::staticClass()));
  ASSERT_NE(r2, nullptr);
  ASSERT_EQ(r2->Count(), 1);
  EXPECT_EQ(ReadPropAsText(r2->GetElement(0), "BarvaRastru"), "$00FF00");
  EXPECT_EQ(ReadPropAsText(r2->GetElement(0), "adresarRastru"), "/mapy/r1");
}

}  // namespace
}  // namespace lhp
