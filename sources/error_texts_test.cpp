// The Czech texts of engine and file-system failures: every kind of the table.
#include "sources/error_texts.h"

#include <gtest/gtest.h>

#include <set>
#include <system_error>

#include "engine/engine_error.h"

namespace lhp::sources {
namespace {

namespace fs = std::filesystem;

// Sends one or more messages of each kind through both the classification and the finished text,
// with a fixed table and directory.
TEST(EngineFailureTexts, EveryKindHasItsCzechTextNamingTableAndDirectoryWithTheDetailBelow) {
  struct Case {
    std::string message;  // the engine's
    EngineFailure kind;
    // Only the first line is listed; the second is put together in the check below from the table
    // and the message.
    std::string first;    // the first line for table PS.DB in /plan
  };
  const Case cases[] = {
      {"Table does not exist", EngineFailure::TableMissing, "Tabulka PS.DB v adresáři \"/plan\" chybí."},
      {"damaged table: link to block 1 beyond the end of the file (file PS.DB, block 3, offset 0x1800)",
       EngineFailure::Damaged,
       "Tabulka PS.DB v adresáři \"/plan\" je poškozená; opravte ji nebo ji obnovte ze zálohy."},
      {"Cannot read the table header", EngineFailure::Damaged,
       "Tabulka PS.DB v adresáři \"/plan\" je poškozená; opravte ji nebo ji obnovte ze zálohy."},
      {"wrong password for the password-protected table", EngineFailure::Password,
       "Tabulka PS.DB v adresáři \"/plan\" je chráněna heslem a heslo chybí nebo nesouhlasí."},
      {engine::kRecordChangedByAnotherUser, EngineFailure::ChangedByOther,
       "Tabulku PS.DB v adresáři \"/plan\" mezitím změnil jiný program; načtěte data znovu."},
      {"Table is busy", EngineFailure::Busy,
       "Tabulku PS.DB v adresáři \"/plan\" právě používá jiný program; zkuste to znovu, až ji uvolní."},
      {"Table is read only", EngineFailure::ReadOnly,
       "Do tabulky PS.DB v adresáři \"/plan\" nelze zapisovat (je jen pro čtení)."},
      {"key violation: a record with the key (1) exists", EngineFailure::KeyViolation,
       "V tabulce PS.DB v adresáři \"/plan\" už je záznam se stejným klíčem."},
      {"Cannot create table", EngineFailure::CannotCreate,
       "Tabulku PS.DB nelze vytvořit v adresáři \"/plan\"; zkontrolujte, že adresář existuje a lze do něj "
       "zapisovat."},
      {"open PS.DB: Permission denied", EngineFailure::NotPermitted,
       "K adresáři \"/plan\" nemá program přístup (chybí oprávnění); zkontrolujte práva k adresáři."},
      {"open PS.DB: No such file or directory", EngineFailure::DirectoryMissing,
       "Adresář \"/plan\" neexistuje; zkontrolujte cestu k datům."},
      {"filesystem error: cannot rename: Is a directory", EngineFailure::CannotCreate,
       "Tabulku PS.DB nelze vytvořit v adresáři \"/plan\"; zkontrolujte, že adresář existuje a lze do něj "
       "zapisovat."},
      {"Field number out of range", EngineFailure::Other, "Chyba při práci s tabulkou PS.DB v adresáři \"/plan\"."},
  };
  // Collects the kinds the cases have covered, for the completeness check after the loop.
  std::set<EngineFailure> seen;
  for (const Case& c : cases) {
    // Checked apart from the text, so a failure shows whether the marks or the wording is at
    // fault.
    EXPECT_EQ(classifyEngineFailure(c.message), c.kind) << c.message;
    // The table name has no path, so the directory in the text can come only from the argument
    // "/plan".
    const engine::EngineError e(c.message, "PS.DB");
    // The second line begins with "PS.DB: " because the engine error puts its table before the
    // message.
    EXPECT_EQ(CzechErrorText(e, "/plan"), c.first + "\nPS.DB: " + c.message) << c.message;
    seen.insert(c.kind);
  }
  // Fails for a kind that is in the table but has no case above, so a new row needs a new case. A
  // set holds each kind at most once, hence the count of 1.
  for (const EngineFailureText& t : engineFailureTexts()) EXPECT_EQ(seen.count(t.kind), 1u) << t.text;
}

// No directory is passed in these calls, so each one has to be derived from the path in the
// exception.
TEST(EngineFailureTexts, FileSystemFailuresNameTheDirectory) {
  // A directory that cannot be made names the directory it was to be made in.
  const fs::filesystem_error denied("cannot create directory",
                                    fs::path("/plan/DATA/.TB_CHyby.DB.7"),
                                    std::make_error_code(std::errc::operation_not_permitted));
  // The message holds both "cannot create" and "Operation not permitted". The expected text is the
  // one about access rights, which depends on that row standing earlier in the table.
  const std::string text = CzechErrorText(denied);
  // Cuts at the line break to compare the first line alone; the rest holds the system's wording.
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "K adresáři \"/plan/DATA\" nemá program přístup (chybí oprávnění); zkontrolujte práva k adresáři.");
  // The system's reason must survive in the detail below the Czech text.
  EXPECT_NE(text.find("Operation not permitted"), std::string::npos);
  // A missing plan directory is named, not the file looked for in it.
  const fs::filesystem_error missing("directory iterator cannot open directory",
                                     fs::path("/no/such/plan/DATA/PS.DB"),
                                     std::make_error_code(std::errc::no_such_file_or_directory));
  // The path ends in a name with the extension .DB, so its parent is reported as the missing
  // directory.
  const std::string m = CzechErrorText(missing);
  EXPECT_EQ(m.substr(0, m.find('\n')), "Adresář \"/no/such/plan/DATA\" neexistuje; zkontrolujte cestu k datům.");
}

// A plain runtime_error with accented letters, such as those in "není", comes back unchanged: no
// kind's text in front and no second line.
TEST(EngineFailureTexts, TheProgramsOwnCzechMessagesStayAsTheyAre) {
  const std::runtime_error own("Tabulka LHC.DB není otevřena.");
  EXPECT_EQ(CzechErrorText(own), "Tabulka LHC.DB není otevřena.");
}

}  // namespace
}  // namespace lhp::sources
