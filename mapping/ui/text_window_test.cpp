// Tests of the listing window and its memo device (offscreen).
#include "mapping/ui/text_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/codepage.h"
#include "framework/core/class_registry.h"
#include "framework/core/questions.h"
#include "framework/core/ui_services.h"
#include "mapping/interpret_script.h"
#include "mapping/interpreters.h"
#include "mapping/memory_time_elements.h"
#include "mapping/space_entities.h"
#include "mapping/ui/drawing_fixture_test.h"

namespace lhp {
namespace {

using Lines = std::vector<std::string>;

// Binary mode keeps the CR LF pairs as they stand in the file, which the byte comparisons below
// depend on. A file that can't be opened reads as an empty string, so a missing file shows up as a
// failed comparison.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lets Qt delete the windows that were closed.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Gives each test a directory of its own, named after the test, so that files of different tests
// can't meet. Objects local to a test body are gone before TearDown runs, while windows may still
// be waiting for their deferred deletion.
class TextWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before the first widget is made, so this comes before
    // anything that opens a window.
    testsupport::ensureApp();
    RegisterMappingUiClasses();
    dir = std::filesystem::temp_directory_path() /
          ("lhp_text_window_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    // The tests run no event loop, so the deletions that closing a window has posted must be
    // delivered by hand.
    flushDeletes();
    std::filesystem::remove_all(dir);
  }
  QString path(const char* name) const { return QString::fromStdString((dir / name).string()); }

  // Both are members, so they are in place before SetUp and are destroyed only after TearDown,
  // when the closed windows have been deleted.
  ScopedRecordingUi ui;
  ScopedScriptedQuestions questions;
  std::filesystem::path dir;
};

TEST_F(TextWindowTest, WritesContinueThePendingLine) {
  TMemoFormDevice d;
  TStdtxtForm* f = d.Form();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Lines(), Lines{""});
  d.Write("abc");
  d.Write("def");
  EXPECT_EQ(f->Lines(), Lines{"abcdef"});
  d.WriteLn("g");
  // Ending a line opens a new one that shows a single blank. The blank only holds the place: the
  // next Write replaces it, giving "h" and not " h".
  EXPECT_EQ(f->Lines(), (Lines{"abcdefg", " "}));
  d.Write("h");
  EXPECT_EQ(f->Lines(), (Lines{"abcdefg", "h"}));
  // Clear must drop the pending line together with the text; otherwise the next Write would show
  // "habc".
  d.Clear();
  d.Write("abc");
  EXPECT_EQ(f->Lines(), Lines{"abc"});
  EXPECT_TRUE(f->Modified);
}

TEST_F(TextWindowTest, SavingLeavesThePendingLineAndRoundTrips) {
  TMemoFormDevice d;
  TStdtxtForm* f = d.Form();
  d.WriteLn("Lesní úsek {3}\\ žluťoučký kůň");
  d.Write("abc");
  f->SaveToFile(path("vypis.txt"));
  EXPECT_FALSE(f->Modified);
  // The last line gets no line end of its own, so the file stops right after "abc".
  EXPECT_EQ(slurp(dir / "vypis.txt"),
            CodePage::cp1250().fromUtf8("Lesní úsek {3}\\ žluťoučký kůň\r\nabc", UnmappablePolicy::Fail));
  // Saving must not reset the pending line: "abc" is still open and "d" continues it to "abcd".
  d.Write("d");
  EXPECT_EQ(f->Lines(), (Lines{"Lesní úsek {3}\\ žluťoučký kůň", "abcd"}));

  // RTF: the default extension follows the chosen filter.
  f->SaveDialogTypeChange(1);
  EXPECT_EQ(f->DefaultExtension(), "RTF");
  // The name has no extension, so the current default one is added and the file becomes vypis.rtf.
  f->SaveToFile(path("vypis"));
  ASSERT_TRUE(std::filesystem::exists(dir / "vypis.rtf"));
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // check.
  EXPECT_EQ(slurp(dir / "vypis.rtf").rfind("{\\rtf1", 0), 0u);
  d.Clear();
  f->LoadFromFile(path("vypis.rtf"));
  EXPECT_EQ(f->Lines(), (Lines{"Lesní úsek {3}\\ žluťoučký kůň", "abcd"}));
  EXPECT_FALSE(f->Modified);
  // The TXT file was written before "d" was added, so loading it must bring back "abc" and replace
  // the "abcd" read from the RTF file.
  f->LoadFromFile(path("vypis.txt"));
  EXPECT_EQ(f->Lines(), (Lines{"Lesní úsek {3}\\ žluťoučký kůň", "abc"}));
  f->SaveDialogTypeChange(0);
  EXPECT_EQ(f->DefaultExtension(), "TXT");
}

TEST_F(TextWindowTest, ClosingIsRefusedWhileListingAndLeavesTheDeviceAlive) {
  auto* d = new TMemoFormDevice();
  QPointer<TStdtxtForm> f = d->Form();
  d->BeginPage();
  // Between BeginPage and EndPage the window refuses to close, so the interpreter doesn't lose it
  // in the middle of a listing.
  EXPECT_FALSE(f->close());
  EXPECT_TRUE(f->isVisible());
  d->Write("x");
  d->EndPage();
  // The written "x" marks the text as modified, so closing asks whether to save. The answer must
  // be queued before close() is called; "no" closes the window without saving.
  questions.script.yesNoAnswers.push_back(false);
  EXPECT_TRUE(f->close());
  ASSERT_EQ(questions.script.yesNoAsked.size(), 1u);
  EXPECT_EQ(questions.script.yesNoAsked[0], TStdtxtForm::kSaveQuestion);
  // close() only schedules the deletion, so the guarded pointer becomes null after the posted
  // events are delivered.
  flushDeletes();
  EXPECT_TRUE(f.isNull());
  // The interpreter's device outlives the window and writes into nothing.
  EXPECT_EQ(d->Form(), nullptr);
  d->BeginPage();
  d->WriteLn("after the window went");
  d->EndPage();
  EXPECT_EQ(d->Width(), 0);
  EXPECT_EQ(d->Caption(), "");
  d->SetCaption("ignored");
  delete d;
}

TEST_F(TextWindowTest, FreeingTheDeviceLeavesTheWindowOpen) {
  auto* d = new TMemoFormDevice();
  QPointer<TStdtxtForm> f = d->Form();
  d->WriteLn("kept");
  delete d;
  ASSERT_FALSE(f.isNull());
  EXPECT_EQ(f->Device(), nullptr);
  EXPECT_EQ(f->Lines().front(), "kept");
  f->AbortExecute();  // nothing to stop
  // The two lines are "kept" and the blank pending one: without a device, aborting adds no notice.
  EXPECT_EQ(f->Lines().size(), 2u);
  // An unmodified window closes without the save question, for which no answer is queued here.
  f->Modified = false;
  EXPECT_TRUE(f->close());
}

TEST_F(TextWindowTest, AbortStopsTheInterpreterThatOwnsTheDevice) {
  TUniversalInterpret u;
  auto* d = new TMemoFormDevice();
  u.SetDevice(d);
  d->BeginPage();
  d->Form()->AbortExecute();
  EXPECT_TRUE(u.BreakWork());
  const Lines lines = d->Form()->Lines();
  // The indexes below count back from the end, whatever came before the notice. Fewer than three
  // lines would make the unsigned subtraction wrap, so the test must stop here.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], TStdtxtForm::kAbortLine);
  EXPECT_EQ(lines[lines.size() - 2], "  ");
  d->EndPage();
  d->Form()->Modified = false;
  d->Form()->close();
}

// Lists the names of the elements it visits on its device.
class TListInterpret : public TInterpret {
  LHP_CLASS(TListInterpret, TInterpret)
 public:
  TListInterpret() { NotInside = true; }
  // One line for each visit, so counting the "bod" lines counts the visited elements.
  void Visit(TElement* e) override { Device()->WriteLn(e->Name()); }
};
LHP_DEFINE_CLASS_NOPROPS(TListInterpret)

TEST_F(TextWindowTest, AbortDuringAListingEndsItAtTheNextCheck) {
  auto root = std::make_unique<TOwnerEntity>();
  for (int i = 0; i < 40; ++i) {
    auto* e = new TPointElement();
    e->SetName("bod" + std::to_string(i));
    root->SetNextElement(e);
  }
  auto* script = new TInterpretScript();
  // Two passes over the same 40 elements would list 80 lines if nothing stopped them.
  script->SetPassesCount(2);
  for (int p = 0; p < 2; ++p) {
    script->SetPass(p);
    script->SetNewClassName("TPointElement");
    script->SetActualInterpret(new TListInterpret());
  }
  TUniversalInterpret u;
  u.SetScript(script);
  u.SetInput(root.get());
  auto* d = new TMemoFormDevice();
  u.SetDevice(d);
  std::uint32_t now = 0;
  // Each reading moves the clock on by 70 (70, 140, 210), so the checks don't depend on the
  // machine's speed.
  u.Timer()->SetClock([&] { return now += 70; });  // a check is due every third element
  QPointer<TStdtxtForm> form = d->Form();
  struct AbortingUi : RecordingUi {
    QPointer<TStdtxtForm> form;
    // Starts as true so that the test also fails if the third round never comes.
    bool closed = true;
    int rounds = 0;
    void ProcessEvents() override {
      // Acts once, in the third round, when some elements have already been listed.
      if (++rounds != 3 || !form) return;
      closed = form->close();  // refused while listing
      form->AbortExecute();   // the user presses Přerušit
    }
  } clicks;
  clicks.form = form;
  UiServices* previous = SetUi(&clicks);
  auto* m = new TGremoMessage(kRedrawCode, nullptr, &u, nullptr);
  bool handled = false;
  u.HandleMessage(m, handled);
  delete m;
  // The recorder is a local object, so the previous services must be back before it goes out of
  // scope.
  SetUi(previous);
  EXPECT_FALSE(clicks.closed);
  ASSERT_FALSE(form.isNull());
  EXPECT_FALSE(form->Listing);
  const Lines lines = form->Lines();
  const auto abortAt = std::find(lines.begin(), lines.end(), std::string(TStdtxtForm::kAbortLine));
  ASSERT_NE(abortAt, lines.end());
  const auto listed = std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("bod", 0) == 0; });
  EXPECT_GT(listed, 0);
  EXPECT_LT(listed, 40);  // neither the rest of the first pass nor the second ran
  EXPECT_TRUE(std::none_of(abortAt, lines.end(), [](const std::string& l) { return l.rfind("bod", 0) == 0; }));
  form->Modified = false;
  form->close();
}

TEST_F(TextWindowTest, FindSearchesOnlyAfterTheCaretAndTheStatusShowsLineAndColumn) {
  TMemoFormDevice d;
  TStdtxtForm* f = d.Form();
  for (const char* l : {"xyz", "radek 1", "radek 2", "hledej abc zde"}) d.WriteLn(l);
  // Blocks count from zero, so number 3 is "hledej abc zde"; five steps right give the status
  // "3/5".
  QTextCursor c(f->RichEdit()->document()->findBlockByNumber(3));
  c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 5);
  f->RichEdit()->setTextCursor(c);
  EXPECT_EQ(f->StatusText(), "3/5");
  // "xyz" stands only in the first line, before the caret, so this shows that the search doesn't
  // wrap round to the start.
  EXPECT_FALSE(f->FindText("xyz"));
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], "Text xyz Nenalezen !");
  EXPECT_TRUE(f->FindText("ABC"));  // case is not minded
  EXPECT_EQ(f->RichEdit()->textCursor().selectedText(), "abc");
  // "abc" begins at column 7, after "hledej " with its seven characters. The status shows the
  // start of the selection, not its end at 10.
  EXPECT_EQ(f->StatusText(), "3/7");
  f->Modified = false;
}

TEST_F(TextWindowTest, LayoutActionsAndPassedThroughProperties) {
  const ClassInfo* cls = FindElementClass("TMemoFormDevice");
  ASSERT_NE(cls, nullptr);
  // Creating the device through the registry takes the way scripts use, and works because SetUp
  // has registered the class.
  std::unique_ptr<TMemoFormDevice> d(As<TMemoFormDevice>(cls->create()));
  ASSERT_NE(d, nullptr);
  TStdtxtForm* f = d->Form();
  EXPECT_EQ(d->Caption(), "StdtxtForm");
  EXPECT_EQ(d->Width(), 508);
  EXPECT_EQ(d->Height(), 377);
  // Properties set by name on the device must reach the window itself, which the next checks read
  // directly.
  d->WritePropertyAsText("Caption", "Výpis porostů");
  d->WritePropertyAsInteger("Width", 600);
  EXPECT_EQ(f->windowTitle().toStdString(), "Výpis porostů");
  EXPECT_EQ(f->width(), 600);
  struct Act {
    const char* name;
    const char* caption;
    const char* hint;
  };
  for (const Act a : {Act{"Open", "Otevřít", "Otevření souboru"}, Act{"Save", "Uložit", "Uložení do souboru"},
                      Act{"FindText", "Najít text", "Vyhledání textu"}, Act{"SetFont", "Změna písma", "Nastavení písma"},
                      Act{"Abort", "Přerušit", "Přerušení výpisu"}, Act{"CloseForm", "Zavřít", "Zavření formuláře"}}) {
    QAction* action = f->action(a.name);
    ASSERT_NE(action, nullptr) << a.name;
    EXPECT_EQ(action->text().toStdString(), a.caption);
    EXPECT_EQ(action->toolTip().toStdString(), a.hint);
  }
  EXPECT_EQ(f->WrapLines()->text().toStdString(), "Zalamovat řádky");
  EXPECT_EQ(f->RichEdit()->lineWrapMode(), QTextEdit::NoWrap);
  f->WrapLines()->setChecked(true);
  EXPECT_EQ(f->RichEdit()->lineWrapMode(), QTextEdit::WidgetWidth);
  f->Modified = false;
}

// The conversions are plain functions, so no fixture or window is needed. The text holds braces, a
// backslash, a line break, a tab and accented letters, which all must survive the round trip.
TEST(RtfTextTest, PlainTextSurvivesAndForeignRtfReads) {
  const QString text = QStringLiteral("a{b}\\c\nŘádek\tdva");
  EXPECT_EQ(RtfToPlainText(PlainTextToRtf(text, QStringLiteral("DejaVu Sans"), 10)), text);
  // What other programs write: tables, hex bytes in cp1250, \* groups.
  const std::string foreign =
      "{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0\\fswiss Arial;}}{\\*\\generator x;}"
      "\\f0 Lesn\\'ed \\'fasek\\par dal\\u353?\\par}";
  EXPECT_EQ(RtfToPlainText(foreign).toStdString(), "Lesní úsek\ndalš");
}

}  // namespace
}  // namespace lhp
