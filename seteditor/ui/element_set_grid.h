#pragma once
// TStringGridMuj: a grid whose rows are the elements of one forest element
// set and whose columns are published properties of the set's element
// class, described by column descriptors. ElementSetModel is the reusable
// table model over any set and its descriptors; the grid adds the editor's
// look, the colour marks, the row operations and the keys ("$", Enter)
// through the navigation rules.
//
// Rows are counted as the editor counts them: row 0 is the header, data
// row r (1..) shows element r - 1. The cells hold texts of their own; an
// edit changes the cell and its colour mark, GridDoMnoziny writes the
// cells back into the properties.

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forest/base/column_descriptors.h"
#include "forest/base/field_states.h"
#include "framework/core/element.h"
#include "seteditor/navigation_rules.h"

namespace lhp {
class TLesniMnozina;
class TObecnyLesniPrvek;
}  // namespace lhp

namespace lhp::seteditor {

// The family every cell font maps to: DejaVu Sans (fonts-dejavu-core) is on
// every machine the suite runs on, so text metrics and pixels agree.
inline constexpr const char* kGridFontFamily = "DejaVu Sans";
// The smallest size the text routine shrinks to, in points.
inline constexpr int kMinFontPoints = 7;
// The forced line break inside a header or a value.
inline constexpr const char* kLineBreak = "@$&";

enum class CellAlign { Left = 0, Right = 1, Centre = 2 };

// The screen colour of a mark (system colours from the palette).
QColor ScreenColour(TColor colour, const QPalette& palette);

// The text routine: lines cut at "@$&", wider lines wrapped at blanks,
// the font shrunk point by point (not below 7) while the text does not fit
// in height or its last line not in width, when shrinking is allowed.
// Draws when painter is given; answers whether the text fitted in height.
bool KresliText(QPainter* painter, QFont font, const QRect& rect, std::string_view text, CellAlign align,
                bool shrink);

// What a data cell shows.
struct CellLook {
  std::string text;
  CellAlign align = CellAlign::Left;
  TColor mark = cl3DLight;
  std::int32_t marker = 0;
  bool current = false;  // current under Zvyrazneni and the grid active
};

// Paints a data cell into rect (background, marker, text); answers whether
// the text fitted in height.
bool KresliBunku(QPainter& painter, const QRect& rect, const CellLook& look, const QFont& font,
                 const QPalette& palette);

// The table model over one set and its descriptors; the cells keep texts
// of their own until written back.
class ElementSetModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ElementSetModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  void SetMnozina(TLesniMnozina* set) { set_ = set; }
  TLesniMnozina* Mnozina() const { return set_; }
  void SetSloupce(TVlastnostiSloupcuMN* columns) { columns_ = columns; }
  // The descriptor shown in column c, nil outside.
  TVlastnostiSloupcu* Sloupec(int column) const;
  TObecnyLesniPrvek* Prvek(int modelRow) const;

  // Rebuilds the shown columns from the descriptors.
  void SloupceZPopisu();
  // Reloads every row from the set; answers the model rows whose texts changed.
  std::vector<int> MnozinaDoGridu();
  // Writes every cell into its property.
  void GridDoMnoziny();
  std::string CellText(int modelRow, int column) const;
  std::string PropertyText(int modelRow, int column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  bool editable = true;

 private:
  TLesniMnozina* set_ = nullptr;
  TVlastnostiSloupcuMN* columns_ = nullptr;
  std::vector<TVlastnostiSloupcu*> shown_;
  std::vector<std::vector<std::string>> cells_;
  std::vector<WeakRef<TElement>> rows_;
};

class TStringGridMuj;

// The header row drawn through the text routine, centred, shrinking allowed.
class GridHeader : public QHeaderView {
  Q_OBJECT
 public:
  explicit GridHeader(TStringGridMuj& grid);
  QSize sizeHint() const override;

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

 private:
  TStringGridMuj& grid_;
};

class GridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit GridDelegate(TStringGridMuj& grid);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  TStringGridMuj& grid_;
};

// The grid's framework element: the receiver of the deferred "PoExitu,key"
// and "PoEntruIExitu,key" messages (code 10).
class TStringGridMujElement : public TOwnerElement {
  LHP_CLASS(TStringGridMujElement, TOwnerElement)
 public:
  TStringGridMuj* grid = nullptr;
  void HandleMessage(TGremoMessage*& message, bool& handled) override;
};

class TStringGridMuj : public QTableView {
  Q_OBJECT
 public:
  explicit TStringGridMuj(QWidget* parent = nullptr);
  ~TStringGridMuj() override;

  // ---- look ----
  void NastavVzhled();
  QFont TitleFont;
  QColor TitleColor;
  QFont CellFont;
  int PrvniRadaHeigth = -1;
  int DefaultRowHeight = 24;
  bool AutoVyska = false;
  int Zvyrazneni = 0;  // 0 none, 1 current cell, 2 current row, 3 current column

  // ---- binding ----
  TLesniMnozina* Mnozina() const { return model_.Mnozina(); }
  void SetMnozina(TLesniMnozina* set);
  TVlastnostiSloupcuMN* Sloupce() const { return columns_.get(); }
  // The descriptors from the element class (when none exist), then the columns.
  void VytvorSloupce();
  void SloupceZPopisu();
  // Shows, sizes and titles the column of a property (ignoring case).
  void UkazSloupec(std::string_view property, int width, const std::string& header, CellAlign align);
  void SkryjVsechnySloupce();
  void MnozinaDoGridu();
  void ObnovZMnoziny();
  void GridDoMnoziny();
  ElementSetModel& Model() { return model_; }

  // ---- rows (editor numbering: header 0, data from 1) ----
  int RowCount() const { return model_.rowCount() + 1; }
  int ColCount() const { return model_.columnCount(); }
  int Row() const;
  int Col() const;
  void SetCurrentCell(int row, int column);
  TObecnyLesniPrvek* PrvekRadku(int row) const { return row >= 1 ? model_.Prvek(row - 1) : nullptr; }
  std::string Text(int row, int column) const;
  // Types a text into a cell as the user's edit does.
  void EditujBunku(int row, int column, const std::string& text);

  void PridejRadek();
  void UberRadek();
  void ZkopirujRadek();
  void SetridRadky(std::string_view property, bool ascending);

  bool PouzeCteni() const;
  void SetPouzeCteni(bool readOnly);

  // "Grid#Property" of the current cell, and the grid key.
  std::string KlicBunky(int column) const;
  std::string KlicGridu() const { return objectName().toStdString(); }
  // The marks: "$" toggles the current cell's mark; both confirm like Enter.
  void StiskDolar();
  void StiskEnter();

  // The align byte of a column.
  CellAlign Zarovnani(int column) const;
  // Whether the cell counts as current under Zvyrazneni with the grid active.
  bool JeZvyraznena(int modelRow, int column) const;

  // The grid as a navigation control of its form.
  std::unique_ptr<NavigationControl> Ovladac();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  void potvrd();
  void prizpusobVysky(const std::vector<int>& changedRows);
  void postMessage(const std::string& text);

  ElementSetModel model_;
  std::unique_ptr<TVlastnostiSloupcuMN> columns_;
  std::vector<CellAlign> aligns_;
  TStringGridMujElement* element_ = nullptr;
  bool zmeneno_ = false;
  bool hlidatLRow_ = true;
};

}  // namespace lhp::seteditor
