// The grid bound to an element set: rows, edits and marks, the keys, and the
// painting checked on images.
#include "seteditor/ui/element_set_grid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "forest/forest_classes.h"
#include "forest/management/management_sets.h"
#include "framework/core/message_queue.h"
#include "framework/core/messages.h"
#include "framework/core/ui_services.h"

namespace lhp::seteditor {
namespace {

// The widget tests drive a grid shown in a real window over three interventions and read back its
// rows, the elements' properties and marks, and the messages it posts. The painting tests draw
// into images instead and measure the dark or coloured pixels. Each widget test builds its own
// GridForm, so no rows or edits pass from one test to the next. The application must exist before
// a widget is built, which the fixture's base class ensures. argc and argv stand at namespace
// scope because QApplication keeps referring to them for as long as it lives.
int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

// One application for the whole program, never destroyed: Qt cannot tear it
// down from an exit handler.
void ensureApp() {
  if (!QApplication::instance()) static_cast<void>(new QApplication(argc, argv));
}

// A base class, because bases are constructed before members: the application exists by the time
// GridForm's QWidget member is built.
struct AppFirst {
  AppFirst() {
    ensureApp();
    RegisterForestClasses();
  }
};

// A form holding one grid over interventions keyed 0, 1, 2, showing five columns.
struct GridForm : AppFirst {
  // The order of the calls matters: the descriptors come from the element class of the bound set,
  // hiding them all leaves just the five shown afterwards, and SloupceZPopisu then turns the
  // descriptors into grid columns.
  GridForm() {
    for (int i = 0; i < 3; ++i) {
      set.SetNovyPrvekVzdy(std::to_string(i));
      // Keys 0, 1, 2 get the numbers 10, 11, 12, so a test can tell a key from a cell value.
      As<TCisHs>(set.AktualniPrvek())->CISLO_HS = 10 + i;
    }
    auto* layout = new QVBoxLayout(&form);
    grid = new TStringGridMuj(&form);
    grid->setObjectName("StGrmTest");
    layout->addWidget(grid);
    grid->NastavVzhled();
    grid->SetMnozina(&set);
    grid->VytvorSloupce();
    grid->SkryjVsechnySloupce();
    for (const char* p : {"CISLO_HS", "NAZEV_HS", "OBMYTI", "OBN_DOBA", "MZD"})
      grid->UkazSloupec(p, 60, p, CellAlign::Left);
    grid->SloupceZPopisu();
    grid->ObnovZMnoziny();  // the elements get their field-state lists
    form.resize(500, 300);
    form.show();
    // EXPECT, since ASSERT returns from the function in a way a constructor does not allow.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    grid->setFocus();
  }
  // Members are destroyed in reverse order, the form and its grid before the set; unbinding first
  // leaves the grid without a set during that teardown.
  ~GridForm() { grid->SetMnozina(nullptr); }
  TCisHs* element(int i) { return As<TCisHs>(set.GetElement(i)); }

  ScopedRecordingUi ui;
  TCisHsMN set;
  QWidget form;
  TStringGridMuj* grid = nullptr;
};

TEST(ElementSetGrid, RowsFollowTheSetAndNewKeysNeverRepeat) {
  GridForm f;
  // Three elements and the header, which is row 0; so Text(2, 0) below is the second element's 11.
  EXPECT_EQ(f.grid->RowCount(), 4);
  EXPECT_EQ(f.grid->ColCount(), 5);
  EXPECT_EQ(f.grid->Text(2, 0), "11");
  EXPECT_EQ(f.grid->Text(0, 1), "NAZEV_HS");

  f.grid->SetCurrentCell(3, 0);
  f.grid->UberRadek();
  EXPECT_EQ(f.grid->RowCount(), 3);
  // The removed row was the last, so the current row moves up to the new last one.
  EXPECT_EQ(f.grid->Row(), 2);

  // Keys 0 and 1 are left: a new row takes 2, and after removing 0 the next is 3, not a repeated 2.
  f.grid->PridejRadek();
  EXPECT_EQ(f.set.KeyOfName(f.set.GetElement(2)->Name()), "2");
  EXPECT_EQ(f.grid->Row(), 3);
  f.grid->SetCurrentCell(1, 0);
  f.grid->UberRadek();
  f.grid->PridejRadek();
  // Keys 1 and 2 were left after the removal, so the added row, at index 2, has key 3.
  EXPECT_EQ(f.set.KeyOfName(f.set.GetElement(2)->Name()), "3");

  f.grid->ZkopirujRadek();
  EXPECT_EQ(f.grid->RowCount(), 5);
  EXPECT_EQ(f.grid->Row(), 4);
}

TEST(ElementSetGrid, WithoutADataRowRemoveCopyAndDollarDoNothing) {
  GridForm f;
  for (int i = 0; i < 3; ++i) {
    // Row 1 is removed three times, as the rows below move up after each removal.
    f.grid->SetCurrentCell(1, 0);
    f.grid->UberRadek();
  }
  ASSERT_EQ(f.grid->RowCount(), 1);
  // With the header alone, the current row is reported as 0, which has no element.
  ASSERT_EQ(f.grid->Row(), 0);
  f.grid->UberRadek();
  f.grid->ZkopirujRadek();
  QTest::keyClicks(f.grid, "$");
  EXPECT_EQ(f.grid->RowCount(), 1);
  EXPECT_EQ(f.grid->Sloupce()->Count() > 0, true);  // the descriptors survive
  EXPECT_EQ(f.grid->Text(0, 0), "CISLO_HS");
}

// Follows one cell through its states: an edit changes the text and the mark but not the property,
// "$" flips the mark and writes the property, and a second "$" flips the mark back.
TEST(ElementSetGrid, EditingMarksAquaAndDollarTogglesAndMovesOn) {
  GridForm f;
  f.grid->SetCurrentCell(1, 2);
  f.grid->EditujBunku(1, 2, "25");
  EXPECT_EQ(BarvaProperty(f.element(0), "OBMYTI"), clAqua);
  EXPECT_TRUE(f.element(0)->BylEditovan());
  EXPECT_EQ(f.element(0)->OBMYTI, 0);  // not yet written back

  QTest::keyClicks(f.grid, "$");
  EXPECT_EQ(BarvaProperty(f.element(0), "OBMYTI"), clYellow);
  EXPECT_EQ(f.element(0)->OBMYTI, 25);  // "$" confirms the cell like Enter
  EXPECT_EQ(f.grid->Col(), 3);

  // The first "$" moved on to column 3, so the cell has to be made current again.
  f.grid->SetCurrentCell(1, 2);
  QTest::keyClicks(f.grid, "$");
  EXPECT_EQ(BarvaProperty(f.element(0), "OBMYTI"), clAqua);
}

TEST(ElementSetGrid, EnterMovesOneColumnRightButNotPastTheLast) {
  GridForm f;
  f.grid->SetCurrentCell(2, 3);
  QTest::keyClick(f.grid, Qt::Key_Return);
  EXPECT_EQ(f.grid->Col(), 4);
  EXPECT_EQ(f.grid->Row(), 2);
  QTest::keyClick(f.grid, Qt::Key_Return);
  EXPECT_EQ(f.grid->Col(), 4);
}

// Keeps the texts of the posted messages and drops the messages.
class RecordingQueue : public MessageQueue {
 public:
  // Takes over the message as the real queue would, so the text is copied out before the delete.
  void Post(TGremoMessage* message) override {
    auto* text = dynamic_cast<TGremoTextMessage*>(message);
    texts.push_back(std::to_string(message->Message) + ":" + (text ? text->Text : std::string()));
    delete message;
  }
  void ProcessPending() override {}
  std::size_t PendingCount() const override { return 0; }
  std::vector<std::string> texts;
};

TEST(ElementSetGrid, EnterAndLeavingPostTheDeferredActions) {
  GridForm f;
  RecordingQueue queue;
  // The queue is a local declared after f and dies before it, so the previous one must be back in
  // place by the end of the test.
  MessageQueue* previous = SetMessageQueue(&queue);
  f.grid->SetCurrentCell(1, 1);
  QTest::keyClick(f.grid, Qt::Key_Return);
  // The key names the column that Enter left, NAZEV_HS, not the one it moved to.
  EXPECT_EQ(queue.texts, std::vector<std::string>{"10:PoEntruIExitu,StGrmTest#NAZEV_HS"});
  EXPECT_EQ(f.set.AktualniPrvek(), f.element(0));
  queue.texts.clear();
  f.grid->clearFocus();
  // Leaving posts two messages, first for the current cell, now OBMYTI after the move, then for
  // the grid as a whole.
  EXPECT_EQ(queue.texts, (std::vector<std::string>{"10:PoExitu,StGrmTest#OBMYTI", "10:PoExitu,StGrmTest"}));
  SetMessageQueue(previous);
}

QFont gridFont(int points, bool bold = false) {
  QFont font(QString::fromLatin1(kGridFontFamily));
  font.setPointSize(points);
  font.setBold(bold);
  return font;
}

// The rows of the image that hold dark pixels, as bands [first, last].
std::vector<std::pair<int, int>> inkBands(const QImage& img) {
  std::vector<std::pair<int, int>> bands;
  bool in = false;
  for (int y = 0; y < img.height(); ++y) {
    bool ink = false;
    for (int x = 0; x < img.width() && !ink; ++x) ink = qGray(img.pixel(x, y)) < 128;
    if (ink && !in) bands.push_back({y, y});
    if (ink) bands.back().second = y;
    in = ink;
  }
  return bands;
}

std::pair<int, int> inkColumns(const QImage& img) {
  // An image without ink gives {width, -1}, so first > last tells that nothing was drawn.
  int first = img.width(), last = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 128) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
  return {first, last};
}

QImage drawText(int w, int h, const std::string& text, CellAlign align, const QFont& font, bool* fits = nullptr) {
  ensureApp();
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setPen(Qt::black);
  const bool f = KresliText(&p, font, QRect(0, 0, w, h), text, align, true);
  if (fits) *fits = f;
  return img;
}

TEST(ElementSetGridPaint, HeaderBreaksAtTheMarkIntoCentredLines) {
  const QImage img = drawText(63, 45, "Počátek@$&mýtního@$&klidu", CellAlign::Centre, gridFont(8, true));
  ASSERT_EQ(inkBands(img).size(), 3u);
  // Centred: the ink leaves about as much room on the left as on the right.
  const auto [first, last] = inkColumns(img);
  // In 63 columns the last index is 62: ink from 5 to 57 leaves 5 on both sides and gives 0.
  EXPECT_LE(std::abs(first - (62 - last)), 3);
}

TEST(ElementSetGridPaint, AWordWiderThanTheCellIsDrawnWholeAtTheSmallestSize) {
  const std::string word = "Nejdelšíslovovbuňce";
  bool fits = false;
  const QImage img = drawText(40, 18, word, CellAlign::Left, gridFont(10, true), &fits);
  EXPECT_EQ(inkBands(img).size(), 1u);
  // The answer concerns the height alone, so it is true although the word is cut at the right.
  EXPECT_TRUE(fits);
  // Drawn at 7 pt: as wide as the word's 7-pt advance, cut only by the cell.
  const QFontMetrics fm7(gridFont(7, true));
  // Makes the next check meaningful: even at 7 points the word is wider than the 40-pixel cell, so
  // its ink must reach column 39.
  EXPECT_GT(fm7.horizontalAdvance(QString::fromUtf8(word.c_str())), 40);
  EXPECT_EQ(inkColumns(img).second, 39);
}

TEST(ElementSetGridPaint, RightAlignmentLeavesTheWidthOfAnI) {
  const QFont font = gridFont(10);
  const QImage img = drawText(100, 20, "42", CellAlign::Right, font);
  const QFontMetrics fm(font);
  // If "42" were 16 wide and "I" 4, the text would start at 80 and its ink might reach 96, one
  // column past its advance.
  const int x = 100 - fm.horizontalAdvance("42") - fm.horizontalAdvance("I");
  const auto [first, last] = inkColumns(img);
  EXPECT_GE(first, x);
  EXPECT_LT(last, 100 - fm.horizontalAdvance("I") + 1);
}

TEST(ElementSetGridPaint, TheMarkerIsARedWedgeAtTheRightEdge) {
  ensureApp();
  QImage img(100, 20, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  CellLook look;
  look.marker = 3;
  look.mark = clWhite;
  KresliBunku(p, QRect(0, 0, 100, 20), look, gridFont(10, true), QApplication::palette());
  // An image can have just one active painter, so this one must end before the second KresliBunku.
  p.end();
  EXPECT_EQ(QColor(img.pixel(95, 10)), QColor(Qt::red));
  EXPECT_NE(QColor(img.pixel(40, 10)), QColor(Qt::red));
  EXPECT_EQ(QColor(img.pixel(40, 10)), QColor(Qt::white));

  // Without the wedge, pixel 95 shows the background, which for a current cell is navy whatever
  // its mark.
  look.marker = 0;
  look.current = true;
  KresliBunku(*std::make_unique<QPainter>(&img), QRect(0, 0, 100, 20), look, gridFont(10), QApplication::palette());
  EXPECT_EQ(QColor(img.pixel(95, 10)), QColor(0, 0, 128));
}

TEST(ElementSetGrid, AutoHeightGrowsALongTextAndResetsAfterAChange) {
  GridForm f;
  f.grid->AutoVyska = true;
  f.element(0)->NAZEV_HS = "Hospodářský soubor exponovaných stanovišť vyšších poloh";
  f.grid->MnozinaDoGridu();
  // rowHeight counts the view's rows from 0, so this is the editor's row 1.
  const int start = f.grid->rowHeight(0);
  EXPECT_EQ(start, 18);
  // Each round paints and then runs the queued events, so a height change that painting brings
  // about takes effect before the next round.
  for (int i = 0; i < 40; ++i) {
    f.grid->viewport()->repaint();
    QCoreApplication::processEvents();
  }
  const int grown = f.grid->rowHeight(0);
  EXPECT_GT(grown, 18);
  // The height grows in steps of two pixels from 18.
  EXPECT_EQ((grown - 18) % 2, 0);
  f.element(0)->NAZEV_HS = "x";
  f.grid->MnozinaDoGridu();
  EXPECT_EQ(f.grid->rowHeight(0), 18);
}

}  // namespace
}  // namespace lhp::seteditor
