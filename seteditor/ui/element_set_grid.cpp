// The grid bound to an element set: its model, painting, rows and keys.
#include "seteditor/ui/element_set_grid.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

#include "base/codepage.h"
#include "forest/base/forest_element.h"
#include "forest/base/forest_set.h"
#include "framework/core/message_queue.h"
#include "framework/core/messages.h"
#include "framework/core/property_access.h"
#include "framework/core/ui_services.h"
#include "seteditor/ui/form_navigation.h"

namespace lhp::seteditor {

// Shows the elements of a set as rows and their properties as columns, and carries edits back to
// the set. The model keeps its own text copy of each cell: MnozinaDoGridu fills the copy from the
// elements, setData changes only the copy, and GridDoMnoziny writes the differences back. Columns
// come from descriptors and must be laid out before the rows are filled. The view commits on
// Enter, on loss of focus and when the current cell changes, then runs or posts the entry and exit
// actions keyed by grid and property. Grid rows count from 1 because row 0 is the header; model
// rows count from 0.
LHP_DEFINE_CLASS_NOPROPS(TStringGridMujElement)

namespace {

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Text without a separator, even an empty one, gives one piece, so the result is never empty. The
// separator is skipped as three bytes, so this step must match the length of kLineBreak.
std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(kLineBreak, from)) != std::string_view::npos; from = at + 3) {
    out.emplace_back(text.substr(from, at - from));
  }
  out.emplace_back(text.substr(from));
  return out;
}

// One pass of the routine at the font's size: answers (fits in height, last line fits in width).
std::pair<bool, bool> layOut(QPainter* painter, const QFont& font, const QRect& r, std::string_view text,
                             CellAlign align) {
  // With a null painter this only measures, so measuring and drawing share the same wrapping and
  // cannot disagree. QRect's right and bottom are inclusive, hence the + 1 that makes R and B
  // exclusive edges.
  const QFontMetrics fm(font);
  const int L = r.left(), R = r.right() + 1, B = r.bottom() + 1;
  const int width = r.width();
  int y = r.top();
  bool lastFits = true;
  auto draw = [&](int x, const QString& line) {
    if (painter) painter->drawText(QPoint(x, y + fm.ascent()), line);
    y += fm.height();
  };
  for (const std::string& line : splitLines(text)) {
    const QString q = Q(line);
    const int w = fm.horizontalAdvance(q);
    // One pixel of the width is kept free: in a cell 50 wide a line of 49 is drawn whole and one
    // of 50 goes to wrapping. Only whole lines follow the alignment; wrapped pieces start at the
    // left edge.
    if (w <= width - 1) {
      int x = L;
      if (align == CellAlign::Right) x = R - w - fm.horizontalAdvance(QStringLiteral("I"));
      if (align == CellAlign::Centre) x = (L + R - w) / 2;
      draw(x, q);
      lastFits = true;
      continue;
    }
    // Wrapped at blanks; a word wider than the cell stands alone.
    const QStringList words = q.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString current;
    lastFits = true;
    for (const QString& word : words) {
      const QString joined = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
      if (current.isEmpty() || fm.horizontalAdvance(joined) <= width - 1) {
        current = joined;
        continue;
      }
      // Once the next line would start at or below the bottom edge, the rest of this paragraph is
      // dropped. The height answer is false as well, because y has already reached B.
      if (y >= B) break;
      draw(L, current);
      current = word;
    }
    if (!current.isEmpty() && y < B) {
      lastFits = fm.horizontalAdvance(current) <= width - 1;
      draw(L, current);
    }
  }
  // y stands below the last line here, and the test is strict: two lines of 9 px in an 18 px cell
  // bring y exactly to B and count as not fitting.
  return {y < B, lastFits};
}

}  // namespace

// Values with the top bit set are system colours; apart from the two named cases they share the
// button colour. Plain values hold red in the lowest byte, so 0xFFFF00 gives red 0, green 255,
// blue 255, which is aqua.
QColor ScreenColour(TColor colour, const QPalette& palette) {
  switch (colour) {
    case clInfoBk: return palette.color(QPalette::ToolTipBase);
    case cl3DLight: return palette.color(QPalette::Midlight);
    default: break;
  }
  if (colour & 0x80000000u) return palette.color(QPalette::Button);
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

// Draws the text, or only measures it when painter is null, and answers whether it fits in height.
// The width counts only while shrinking, so a word still too wide at the smallest size does not
// make the answer false.
bool KresliText(QPainter* painter, QFont font, const QRect& rect, std::string_view text, CellAlign align,
                bool shrink) {
  if (shrink) {
    // Each round measures again one point smaller until both directions fit or kMinFontPoints is
    // reached. The font is a by-value copy, so the caller's font keeps its size.
    for (;;) {
      const auto [height, width] = layOut(nullptr, font, rect, text, align);
      if ((height && width) || font.pointSize() <= kMinFontPoints) break;
      font.setPointSize(font.pointSize() - 1);
    }
  }
  if (painter) {
    painter->save();
    painter->setFont(font);
    painter->setBrush(Qt::NoBrush);
  }
  const bool fits = layOut(painter, font, rect, text, align).first;
  if (painter) painter->restore();
  return fits;
}

// Paints background, then marker, then text, so the text lies over the marker. The answer is that
// of KresliText, which the delegate uses to decide whether the row must grow.
bool KresliBunku(QPainter& painter, const QRect& rect, const CellLook& look, const QFont& font,
                 const QPalette& palette) {
  painter.save();
  painter.fillRect(rect, look.current ? QColor(0, 0, 128) : ScreenColour(NormalizedColour(look.mark), palette));
  const int L = rect.left(), T = rect.top(), R = rect.right() + 1, B = rect.bottom() + 1;
  if (look.marker > 0) {
    // The marker is a red wedge in the right fifth of the cell. For a cell 100 by 20 at the origin
    // x is 80, y1 is 4 and y2 is 16, so the wedge spans the full height at the right edge and
    // narrows to 12 px on its left side.
    const int x = L + static_cast<int>(std::lround(0.8 * (R - L)));
    const int y1 = T + static_cast<int>(std::lround(0.2 * (B - T)));
    const int y2 = T + static_cast<int>(std::lround(0.8 * (B - T)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::red);
    painter.drawPolygon(QPolygon({QPoint(R, T), QPoint(x, y1), QPoint(x, y2), QPoint(R, B)}));
    QFont small(QString::fromLatin1(kGridFontFamily));
    small.setPointSize(kMinFontPoints);
    painter.setFont(small);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(x, y1 + QFontMetrics(small).ascent()), QString::number(look.marker));
  }
  painter.setPen(look.current ? QColor(Qt::yellow) : QColor(Qt::black));
  const bool fits = KresliText(&painter, font, rect, look.text, look.align, true);
  painter.restore();
  return fits;
}

// ---- the model ----

TVlastnostiSloupcu* ElementSetModel::Sloupec(int column) const {
  return column >= 0 && column < static_cast<int>(shown_.size()) ? shown_[static_cast<std::size_t>(column)]
                                                                  : nullptr;
}

// Null also covers a row whose element is of another type; such a row stays in the grid but shows
// no text and cannot be edited.
TObecnyLesniPrvek* ElementSetModel::Prvek(int modelRow) const {
  if (modelRow < 0 || modelRow >= static_cast<int>(rows_.size())) return nullptr;
  return dynamic_cast<TObecnyLesniPrvek*>(rows_[static_cast<std::size_t>(modelRow)].get());
}

// Rebuilds the visible columns from the descriptors. All cell texts are blanked, so MnozinaDoGridu
// must follow before any GridDoMnoziny; otherwise the blanks would differ from the properties and
// be written into the elements.
void ElementSetModel::SloupceZPopisu() {
  beginResetModel();
  shown_.clear();
  if (columns_) {
    // Renumbering comes first because both the slot count and each PoradiSloupce read below depend
    // on it. The range check then leaves out descriptors without a valid position.
    columns_->PrecislujViditelne();
    shown_.assign(static_cast<std::size_t>(columns_->PocetViditelnych()), nullptr);
    for (int i = 0; i < columns_->Count(); ++i) {
      auto* d = As<TVlastnostiSloupcu>(columns_->GetElement(i));
      if (d && d->PoradiSloupce >= 0 && d->PoradiSloupce < static_cast<int>(shown_.size())) {
        shown_[static_cast<std::size_t>(d->PoradiSloupce)] = d;
      }
    }
  }
  for (auto& row : cells_) row.assign(shown_.size(), std::string());
  endResetModel();
}

// Reads the live value from the element, whereas CellText returns the grid's copy. A difference
// between the two is how the rest of the code recognises an uncommitted edit.
std::string ElementSetModel::PropertyText(int modelRow, int column) const {
  const TObecnyLesniPrvek* e = Prvek(modelRow);
  const TVlastnostiSloupcu* d = Sloupec(column);
  return e && d ? ReadPropAsTextByIndex(e, d->IndexProperty) : std::string();
}

std::string ElementSetModel::CellText(int modelRow, int column) const {
  if (modelRow < 0 || modelRow >= static_cast<int>(cells_.size())) return {};
  const auto& row = cells_[static_cast<std::size_t>(modelRow)];
  return column >= 0 && column < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(column)]
                                                               : std::string();
}

// Refills the copy from the set and returns the model rows whose element or text changed. Edits
// not yet written by GridDoMnoziny are overwritten here, so commit them first.
std::vector<int> ElementSetModel::MnozinaDoGridu() {
  std::vector<int> changed;
  const int n = set_ ? set_->Count() : 0;
  // Only a changed element count resets the model. A reset makes the view lose its current index,
  // which is why the grid's own MnozinaDoGridu selects the current element again afterwards.
  if (n != static_cast<int>(rows_.size())) {
    beginResetModel();
    rows_.resize(static_cast<std::size_t>(n));
    cells_.resize(static_cast<std::size_t>(n));
    endResetModel();
  }
  for (int i = 0; i < n; ++i) {
    auto& ref = rows_[static_cast<std::size_t>(i)];
    TElement* e = set_->GetElement(i);
    // The element is compared as well as the texts, so after a sort or replacement a row counts as
    // changed even when both elements read the same.
    bool rowChanged = ref.get() != e;
    ref = e;
    auto& cells = cells_[static_cast<std::size_t>(i)];
    cells.resize(shown_.size());
    for (int c = 0; c < static_cast<int>(shown_.size()); ++c) {
      std::string text = PropertyText(i, c);
      if (text != cells[static_cast<std::size_t>(c)]) {
        cells[static_cast<std::size_t>(c)] = std::move(text);
        rowChanged = true;
      }
    }
    if (rowChanged) {
      changed.push_back(i);
      emit dataChanged(index(i, 0), index(i, std::max(0, columnCount() - 1)));
    }
  }
  return changed;
}

// Writes back by comparing the copy with the live property, so calling it twice in a row does no
// harm. Rows without a usable element are skipped.
void ElementSetModel::GridDoMnoziny() {
  if (!set_) return;
  for (int r = 0; r < static_cast<int>(cells_.size()); ++r) {
    TObecnyLesniPrvek* e = Prvek(r);
    if (!e) continue;
    for (int c = 0; c < static_cast<int>(shown_.size()); ++c) {
      const std::string& text = cells_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      // Unchanged cells are not rewritten: a value that reads back otherwise keeps its own form.
      if (text != PropertyText(r, c)) WritePropFromTextByIndex(e, shown_[static_cast<std::size_t>(c)]->IndexProperty, text);
    }
  }
}

int ElementSetModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ElementSetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant ElementSetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole || role == Qt::EditRole) return Q(CellText(index.row(), index.column()));
  // The pointer travels as void*, so a reader must cast it back to exactly TObecnyLesniPrvek*, not
  // to a base class.
  if (role == Qt::UserRole) return QVariant::fromValue(static_cast<void*>(Prvek(index.row())));
  return {};
}

QVariant ElementSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
    const TVlastnostiSloupcu* d = Sloupec(section);
    return d ? Q(d->Nadpis) : QVariant();
  }
  if (orientation == Qt::Horizontal && role == Qt::UserRole) {
    return QVariant::fromValue(static_cast<void*>(Sloupec(section)));
  }
  return {};
}

// Changes the copy, marks the property aqua and flags the element as edited, but leaves the
// property itself alone until GridDoMnoziny. Entering the same text again succeeds without any
// mark. The editable flag is not checked here; it acts only through flags().
bool ElementSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  const std::string text = value.toString().toStdString();
  auto& cell = cells_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
  if (text != cell) {
    if (TObecnyLesniPrvek* e = Prvek(index.row())) {
      if (const TVlastnostiSloupcu* d = Sloupec(index.column())) NastavBarvuProperty(e, d->JmenoProperty, clAqua);
      e->SetBylEditovan(true);
    }
    cell = text;
    emit dataChanged(index, index);
  }
  return true;
}

Qt::ItemFlags ElementSetModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  // The switch applies to the whole model, but a row still needs an element before an editor can
  // open on it.
  if (editable && Prvek(index.row())) f |= Qt::ItemIsEditable;
  return f;
}

// ---- header and delegate ----

GridHeader::GridHeader(TStringGridMuj& grid) : QHeaderView(Qt::Horizontal, &grid), grid_(grid) {
  setSectionsClickable(false);
}

QSize GridHeader::sizeHint() const {
  QSize s = QHeaderView::sizeHint();
  if (grid_.PrvniRadaHeigth > 0) s.setHeight(grid_.PrvniRadaHeigth);
  return s;
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  painter->save();
  painter->fillRect(rect, grid_.TitleColor);
  painter->setPen(QColor(Qt::gray));
  // An outline drawn with a one-pixel pen reaches one pixel beyond the rectangle's size, so it is
  // shrunk to stay inside the section.
  painter->drawRect(rect.adjusted(0, 0, -1, -1));
  const TVlastnostiSloupcu* d = grid_.Model().Sloupec(logicalIndex);
  painter->setPen(grid_.TitleFont.bold() ? QColor(0, 0, 128) : QColor(Qt::black));
  if (d) KresliText(painter, grid_.TitleFont, rect, d->Nadpis, CellAlign::Centre, true);
  painter->restore();
}

// The grid is both parent and reference, so the delegate is destroyed with the grid and reads
// fonts, highlight and alignment from it at each paint.
GridDelegate::GridDelegate(TStringGridMuj& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  ElementSetModel& m = grid_.Model();
  TObecnyLesniPrvek* e = m.Prvek(index.row());
  const TVlastnostiSloupcu* d = m.Sloupec(index.column());
  if (!e || !d) {
    painter->fillRect(option.rect, grid_.palette().color(QPalette::Midlight));
    return;
  }
  CellLook look;
  look.text = m.CellText(index.row(), index.column());
  look.align = grid_.Zarovnani(index.column());
  look.mark = BarvaProperty(e, d->JmenoProperty);
  look.marker = ZnackaProperty(e, d->JmenoProperty);
  // The highlight comes from the grid's own mode and focus, not from the selection state in
  // option.
  look.current = grid_.JeZvyraznena(index.row(), index.column());
  const bool fits = KresliBunku(*painter, option.rect, look, grid_.CellFont, grid_.palette());
  if (!fits && grid_.AutoVyska) {
    // Row growth is deferred out of painting: the grid grows the row by 2 px and repaints.
    const int row = index.row();
    QMetaObject::invokeMethod(
        &grid_,
        [g = &grid_, row, h = grid_.rowHeight(index.row())] {
          if (g->rowHeight(row) == h) g->setRowHeight(row, h + 2);
        },
        Qt::QueuedConnection);
  }
}

// ---- the framework element ----

void TStringGridMujElement::HandleMessage(TGremoMessage*& message, bool& handled) {
  auto* text = dynamic_cast<TGremoTextMessage*>(message);
  if (!text || text->Message != 10 || !grid) {
    TOwnerElement::HandleMessage(message, handled);
    return;
  }
  handled = true;
  // Only the first comma separates, so a key may hold further commas. Without a comma the whole
  // text is the kind and the key is empty.
  const std::size_t comma = text->Text.find(',');
  const std::string kind = text->Text.substr(0, comma);
  const std::string key = comma == std::string::npos ? std::string() : text->Text.substr(comma + 1);
  bool ran = false;
  try {
    // For the combined kind the exit action runs before the entry action, and an exception in the
    // first skips the second. The call stands left of || so that it is made whatever ran holds.
    if (kind == "PoExitu" || kind == "PoEntruIExitu") ran = ProvedAkcePoExitu(key) || ran;
    if (kind == "PoEntru" || kind == "PoEntruIExitu") ran = ProvedAkcePoEntru(key) || ran;
  } catch (const std::exception& e) {
    ShowMessage(e.what());
  }
  if (ran && grid->window()) grid->window()->update();
}

// ---- the grid ----

TStringGridMuj::TStringGridMuj(QWidget* parent) : QTableView(parent) {
  CellFont = QFont(QString::fromLatin1(kGridFontFamily));
  CellFont.setPointSize(10);
  CellFont.setBold(true);
  TitleFont = QFont(QString::fromLatin1(kGridFontFamily));
  TitleFont.setPointSize(kMinFontPoints);
  TitleColor = palette().color(QPalette::Button);
  setModel(&model_);
  setHorizontalHeader(new GridHeader(*this));
  setItemDelegate(new GridDelegate(*this));
  verticalHeader()->hide();
  // The framework element is the address for messages posted by this widget. The grid owns it and
  // deletes it in the destructor.
  element_ = new TStringGridMujElement();
  element_->grid = this;
}

TStringGridMuj::~TStringGridMuj() { delete element_; }

void TStringGridMuj::NastavVzhled() {
  DefaultRowHeight = 18;
  verticalHeader()->setDefaultSectionSize(DefaultRowHeight);
  // The low minimum keeps the header from raising small row heights set by the program or the
  // user.
  verticalHeader()->setMinimumSectionSize(1);
  PrvniRadaHeigth = 45;
  setFrameShape(QFrame::Box);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                  QAbstractItemView::EditKeyPressed);
  Zvyrazneni = 0;
  TitleColor = palette().color(QPalette::Button);
  TitleFont = QFont(QString::fromLatin1(kGridFontFamily));
  TitleFont.setPointSize(8);
  TitleFont.setBold(true);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
}

void TStringGridMuj::SetMnozina(TLesniMnozina* set) {
  model_.SetMnozina(set);
  MnozinaDoGridu();
}

void TStringGridMuj::VytvorSloupce() {
  // Descriptors are created once, from the class of the elements, and kept when another set is
  // bound later. A set must be bound before the first call, or there are no columns to show.
  if (!columns_ && Mnozina()) {
    columns_.reset(TVlastnostiSloupcuMN::CreateZTridy(Mnozina()->ElementClass()));
    model_.SetSloupce(columns_.get());
  }
  SloupceZPopisu();
}

void TStringGridMuj::SkryjVsechnySloupce() {
  if (!columns_) return;
  for (int i = 0; i < columns_->Count(); ++i) SetViditelny(As<TVlastnostiSloupcu>(columns_->GetElement(i)), false);
}

// Changes only the descriptors; the grid follows at the next SloupceZPopisu. It has no effect
// before VytvorSloupce has created them. Usual order: hide all, show the wanted ones, then lay
// out.
void TStringGridMuj::UkazSloupec(std::string_view property, int width, const std::string& header, CellAlign align) {
  if (!columns_) return;
  for (int i = 0; i < columns_->Count(); ++i) {
    auto* d = As<TVlastnostiSloupcu>(columns_->GetElement(i));
    if (!d || !SameTextCz(d->JmenoProperty, property)) continue;
    d->Viditelny = true;
    d->Sirka = width;
    d->Nadpis = header;
    // The align byte is kept by the grid, per descriptor position.
    if (aligns_.size() <= static_cast<std::size_t>(i)) aligns_.resize(static_cast<std::size_t>(i) + 1, CellAlign::Left);
    aligns_[static_cast<std::size_t>(i)] = align;
  }
}

// Goes from the visible column to its descriptor and from there to the descriptor's position,
// since the two numberings differ as soon as a column is hidden.
CellAlign TStringGridMuj::Zarovnani(int column) const {
  const TVlastnostiSloupcu* d = model_.Sloupec(column);
  if (!d || !columns_) return CellAlign::Left;
  const int i = columns_->IndexOf(d);
  return i >= 0 && static_cast<std::size_t>(i) < aligns_.size() ? aligns_[static_cast<std::size_t>(i)]
                                                                 : CellAlign::Left;
}

// Widths are set after the model reset, when the new columns exist, and the final refill replaces
// the texts the reset blanked.
void TStringGridMuj::SloupceZPopisu() {
  model_.SloupceZPopisu();
  for (int c = 0; c < model_.columnCount(); ++c) setColumnWidth(c, Sirka(model_.Sloupec(c)));
  if (PrvniRadaHeigth > 0) horizontalHeader()->setFixedHeight(PrvniRadaHeigth);
  MnozinaDoGridu();
}

// Puts changed rows back to the default height so that a row can shrink after its text gets
// shorter; painting then lets it grow again as needed.
void TStringGridMuj::prizpusobVysky(const std::vector<int>& changedRows) {
  if (!AutoVyska) return;
  for (int r : changedRows) {
    if (rowHeight(r) != DefaultRowHeight) setRowHeight(r, DefaultRowHeight);
  }
}

void TStringGridMuj::MnozinaDoGridu() {
  const std::vector<int> changed = model_.MnozinaDoGridu();
  if (PrvniRadaHeigth > 0) horizontalHeader()->setFixedHeight(PrvniRadaHeigth);
  prizpusobVysky(changed);
  if (TLesniMnozina* set = Mnozina()) {
    const TElement* cur = set->AktualniPrvek();
    for (int r = 0; cur && r < model_.rowCount(); ++r) {
      if (model_.Prvek(r) == cur && Row() != r + 1) {
        // The guard tells currentChanged that the program, not the user, moves the selection, so
        // nothing is committed and no exit action runs while the grid is being refilled.
        hlidatLRow_ = false;
        SetCurrentCell(r + 1, std::max(0, Col()));
        hlidatLRow_ = true;
      }
    }
  }
  Messages().ProcessPending();
}

// Calls ZajistiVlastnosti on each element before the refill, so it precedes every property read.
void TStringGridMuj::ObnovZMnoziny() {
  if (TLesniMnozina* set = Mnozina()) {
    for (int i = 0; i < set->Count(); ++i) {
      if (auto* e = dynamic_cast<TObecnyLesniPrvek*>(set->GetElement(i))) e->ZajistiVlastnosti();
    }
  }
  MnozinaDoGridu();
}

void TStringGridMuj::GridDoMnoziny() { model_.GridDoMnoziny(); }

int TStringGridMuj::Row() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? i.row() + 1 : 0;
}

int TStringGridMuj::Col() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? i.column() : 0;
}

// Row 0 and rows past the end are ignored, while the column is clamped: with four columns 9
// becomes 3 and -1 becomes 0. Callers can therefore pass a stale column or the row of an empty
// grid.
void TStringGridMuj::SetCurrentCell(int row, int column) {
  if (row < 1 || row >= RowCount()) return;
  setCurrentIndex(model_.index(row - 1, std::clamp(column, 0, std::max(0, ColCount() - 1))));
}

std::string TStringGridMuj::Text(int row, int column) const {
  if (row == 0) return Nadpis(model_.Sloupec(column));
  return model_.CellText(row - 1, column);
}

// Goes through setData, so the edit is marked like typed text and waits for a commit. It works
// even while the model is not editable.
void TStringGridMuj::EditujBunku(int row, int column, const std::string& text) {
  if (row < 1) return;
  model_.setData(model_.index(row - 1, column), Q(text), Qt::EditRole);
}

void TStringGridMuj::PridejRadek() {
  TLesniMnozina* set = Mnozina();
  if (!set) return;
  // The key is one above the largest whole-number key, so that a key freed
  // by a removal is never given twice.
  long long largest = -1;
  for (int i = 0; i < set->Count(); ++i) {
    const std::string key = set->KeyOfName(set->GetElement(i)->Name());
    try {
      std::size_t used = 0;
      const long long k = std::stoll(key, &used);
      // A key counts only if all of it is a number, so "12x" is passed over. Keys 3, 7 and "a"
      // give 8; keys "a" and "b" leave largest at -1, and the count makes the new key 2.
      if (used == key.size()) largest = std::max(largest, k);
    } catch (const std::exception&) {
      // a key that is no number does not count
    }
  }
  set->SetNovyPrvekVzdy(std::to_string(std::max<long long>(largest + 1, set->Count())));
  MnozinaDoGridu();
  SetCurrentCell(RowCount() - 1, Col());
}

void TStringGridMuj::UberRadek() {
  // Without a data row the current row is the header: nothing to remove.
  TObecnyLesniPrvek* e = PrvekRadku(Row());
  if (!e || !Mnozina()) return;
  // The position is saved before the refill, which loses the current cell. Removing the last of
  // three rows selects row 2; removing the only row gives row 0, which SetCurrentCell ignores.
  const int row = Row(), col = Col();
  Mnozina()->FreeElement(e);
  MnozinaDoGridu();
  SetCurrentCell(std::min(row, RowCount() - 1), col);
}

void TStringGridMuj::ZkopirujRadek() {
  TObecnyLesniPrvek* e = PrvekRadku(Row());
  if (!e || !Mnozina()) return;
  Mnozina()->SetNextElement(e->NovaKopie());
  MnozinaDoGridu();
  SetCurrentCell(RowCount() - 1, Col());
}

void TStringGridMuj::SetridRadky(std::string_view property, bool ascending) {
  if (!Mnozina()) return;
  // The set itself is reordered, not just the view; the refill then pairs each row with its new
  // element.
  Mnozina()->SetridPodleProperty(property, ascending);
  MnozinaDoGridu();
}

bool TStringGridMuj::PouzeCteni() const { return Mnozina() ? Mnozina()->PouzeCteni() : true; }

// The step number is the only trace of where a failure happened: an exception while unlocking the
// set reports 21. The model's editable flag then keeps its former value.
void TStringGridMuj::SetPouzeCteni(bool readOnly) {
  int step = 10;
  try {
    if (!Mnozina()) {
      model_.editable = false;
      return;
    }
    if (readOnly) {
      step = 11;
      Mnozina()->SetPouzeCteni(true);
      step = 12;
      Messages().ProcessPending();
      model_.editable = false;
    } else {
      step = 20;
      Messages().ProcessPending();
      step = 21;
      Mnozina()->SetPouzeCteni(false);
      step = 30;
      Messages().ProcessPending();
      step = 31;
      // The set is asked again instead of assuming success, so the cells stay locked if it
      // remained read-only.
      model_.editable = !Mnozina()->PouzeCteni();
    }
  } catch (const std::exception&) {
    ShowMessage("Pozor v TStringGridMuj.SetPouzeCteni  " + std::to_string(step));
  }
}

std::string TStringGridMuj::KlicBunky(int column) const {
  return KlicGridu() + "#" + JmenoProperty(model_.Sloupec(column));
}

// Without focus nothing is highlighted. Mode 1 marks the current cell, 2 its row, 3 its column,
// and any other value, such as the 0 set by NastavVzhled, marks nothing.
bool TStringGridMuj::JeZvyraznena(int modelRow, int column) const {
  if (!hasFocus()) return false;
  const QModelIndex cur = currentIndex();
  if (!cur.isValid()) return false;
  switch (Zvyrazneni) {
    case 1: return cur.row() == modelRow && cur.column() == column;
    case 2: return cur.row() == modelRow;
    case 3: return cur.column() == column;
    default: return false;
  }
}

void TStringGridMuj::postMessage(const std::string& text) {
  (new TGremoTextMessage(10, nullptr, element_, text))->Post();
}

// Switches the cell's mark between aqua and yellow, then confirms like Enter, so the focus also
// moves on. Any mark BarvaNaAN does not accept becomes aqua first.
void TStringGridMuj::StiskDolar() {
  TObecnyLesniPrvek* e = PrvekRadku(Row());
  const TVlastnostiSloupcu* d = model_.Sloupec(Col());
  // Without a data row the header is current: no mark to toggle.
  if (!e || !d) return;
  const TColor now = BarvaProperty(e, d->JmenoProperty);
  const bool aqua = BarvaNaAN(now);
  NastavBarvuProperty(e, d->JmenoProperty, aqua ? clYellow : clAqua);
  e->SetBylEditovan(true);
  viewport()->update();
  potvrd();
}

void TStringGridMuj::StiskEnter() { potvrd(); }

// Commits the cell, runs its entry action and moves to the next field. It works on the current
// data row and does nothing when the header is current.
void TStringGridMuj::potvrd() {
  TLesniMnozina* set = Mnozina();
  const int row = Row(), col = Col();
  if (!set || row < 1) return;
  // This must be tested before the write, after which both texts agree. The flag lets
  // currentChanged still run the exit action for an edit already committed here.
  if (model_.CellText(row - 1, col) != model_.PropertyText(row - 1, col)) zmeneno_ = true;
  GridDoMnoziny();
  set->SetAktualniPrvek(model_.Prvek(row - 1));
  const std::string key = KlicBunky(col);
  std::string next;
  try {
    // The next field is asked for before the entry action; only if that gives nothing is it asked
    // again afterwards, with the action's results in place. If the action throws, an answer
    // already found is still used.
    next = DalsiPolicko(key, 0);
    postMessage("PoEntruIExitu," + key);
    if (ProvedAkcePoEntruIhned(key).first) ObnovZMnoziny();
    if (next.empty()) next = DalsiPolicko(key, 1);
  } catch (const std::exception& e) {
    ShowMessage(e.what());
  }
  // Without rules for the key the move goes one column right: of four columns, column 2 leads to
  // 3, and column 3 ends the move.
  if (next == kNoRuleSet) next = col + 1 < ColCount() ? KlicBunky(col + 1) : std::string();
  if (next.empty()) return;
  QWidget* form = window();
  NastavPolicko(*form, next, true, [](QObject* o) -> std::unique_ptr<NavigationControl> {
    auto* g = qobject_cast<TStringGridMuj*>(o);
    return g ? g->Ovladac() : nullptr;
  });
}

void TStringGridMuj::keyPressEvent(QKeyEvent* event) {
  if (state() != QAbstractItemView::EditingState) {
    // Both keys are taken before the base class, which would otherwise open an editor on any key.
    // During editing they go to the base class instead. The dollar is matched by its text, so it
    // does not depend on the keyboard layout.
    if (event->text() == QStringLiteral("$")) {
      StiskDolar();
      event->accept();
      return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      StiskEnter();
      event->accept();
      return;
    }
  }
  QTableView::keyPressEvent(event);
}

void TStringGridMuj::focusOutEvent(QFocusEvent* event) {
  QTableView::focusOutEvent(event);
  TLesniMnozina* set = Mnozina();
  // Opening a cell editor also takes the focus from the grid; that is not leaving it, so nothing
  // is committed and no exit is posted.
  if (!set || state() == QAbstractItemView::EditingState) return;
  if (TObecnyLesniPrvek* e = PrvekRadku(Row())) set->SetAktualniPrvek(e);
  if (model_.editable) GridDoMnoziny();
  // The exit of the cell is posted before the exit of the whole grid. Both are posted rather than
  // run, so the actions do not execute inside the focus change.
  postMessage("PoExitu," + KlicBunky(Col()));
  postMessage("PoExitu," + KlicGridu());
}

// Commits the cell being left and runs its exit action before the base class completes the move.
// An unchanged cell triggers neither, and a failing action is reported without stopping the move.
void TStringGridMuj::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  if (previous.isValid() &&
      (model_.CellText(previous.row(), previous.column()) != model_.PropertyText(previous.row(), previous.column()) ||
       zmeneno_)) {
    zmeneno_ = false;
    if (hlidatLRow_) {
      if (model_.editable) GridDoMnoziny();
      try {
        ProvedAkcePoExitu(KlicBunky(previous.column()));
      } catch (const std::exception&) {
        // Past the first step the detail text is empty; the selection proceeds.
        ShowMessage(" V SelectCell " + KlicGridu() + " je chyba číslo 2 hláška:");
      }
    }
  }
  QTableView::currentChanged(current, previous);
}

namespace {

// Lets form navigation handle the grid through its general interface. It keeps a plain reference,
// so it must not outlive the grid.
class GridControl : public NavigationControl {
 public:
  explicit GridControl(TStringGridMuj& g) : g_(g) {}
  std::string Name() const override { return g_.objectName().toStdString(); }
  ControlKind Kind() const override { return ControlKind::BoundGrid; }
  void Activate() override { g_.setFocus(Qt::OtherFocusReason); }
  const TLesniMnozina* BoundSet() const override { return g_.Mnozina(); }
  int RowCount() const override { return g_.RowCount(); }
  const TElement* RowElement(int row) const override { return g_.PrvekRadku(row); }
  // Searches the visible columns only, so a hidden property gives -1 just like an unknown one.
  int SloupecProperty(std::string_view property) const override {
    for (int c = 0; c < g_.ColCount(); ++c) {
      if (SameTextCz(JmenoProperty(g_.Model().Sloupec(c)), property)) return c;
    }
    return -1;
  }
  void SetCurrentCell(int row, int column) override { g_.SetCurrentCell(row, column); }

 private:
  TStringGridMuj& g_;
};

}  // namespace

std::unique_ptr<NavigationControl> TStringGridMuj::Ovladac() { return std::make_unique<GridControl>(*this); }

}  // namespace lhp::seteditor
