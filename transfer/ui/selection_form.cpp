// The transfer's main form: both plans' units in two grids, the level
// buttons, the following of the source row and the transfer commands.
#include "transfer/ui/selection_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "engine/query.h"
#include "engine/session.h"
#include "engine/table.h"
#include "framework/core/ui_services.h"
#include "framework/data/table_cursor.h"
#include "sources/error_texts.h"
#include "sources/ovr98.h"
#include "sources/ui/chooser_dialog.h"
#include "transfer/transfer_engine.h"
#include "transfer/ui/conflict_dialog.h"
#include "transfer/ui/query_model.h"

namespace lhp::transfer {

namespace fs = std::filesystem;

namespace {

// Shows the source plan and the target plan side by side, keeps the target grid on the unit that
// matches the current source row, and starts the transfer commands. A button click goes through
// run(), which admits one command at a time and turns exceptions into messages. A level button
// puts the same SQL into both queries; each result is copied into its grid's model, while the
// target's cursor stays open for searching. The flags busy_, loading_ and attached_ decide whether
// a changed source row moves the target. Commands turn the grid's current row into a record number
// and hand that record to the engine.
QString q(const std::string& s) { return QString::fromStdString(s); }

// The statement's lines for a level, run unchanged on both plans. Synchronizuj finds its columns
// by the names selected here (ODD, DIL, POR, PSK), and its searches from the current row count on
// units of one parent standing together, which the "order by" of the joined levels provides.
const std::vector<std::string>& levelLines(TFVyber::Level level) {
  static const std::vector<std::string> odd{"select odd from oddeleni"};
  static const std::vector<std::string> dil{"select O.odd,D.dil from oddeleni O,dilec D ", "where O.ID=D.vazba",
                                            "order by O.odd,D.dil "};
  static const std::vector<std::string> por{"select O.odd,D.dil,P.por from oddeleni O,dilec D,porost P ",
                                            "where (O.ID=D.vazba)and(D.ID=P.vazba)", "order BY Odd,dil,por"};
  static const std::vector<std::string> psk{"select O.odd,D.dil,P.por,s.psk from oddeleni O,dilec D,porost P,ps S ",
                                            "where (O.ID=D.vazba)and(D.ID=P.vazba)and(P.ID=S.vazba)",
                                            "order by O.odd,D.dil,P.por,s.psk "};
  switch (level) {
    case TFVyber::Level::Oddeleni: return odd;
    case TFVyber::Level::Dilce: return dil;
    case TFVyber::Level::Porosty: return por;
    case TFVyber::Level::Skupiny: return psk;
  }
  return odd;
}

// The plan directory as its database names it: the first parameter without "PATH=".
std::string planDirectoryText(const sources::TOvr98& form) {
  if (!form.DB_QK98 || form.DB_QK98->params().empty()) return form.PlanDirectory().string();
  const std::string& first = form.DB_QK98->params().front();
  // Cuts the five characters of "PATH=": "PATH=/data/plan" gives "/data/plan". A parameter of five
  // characters or fewer gives an empty text.
  return first.size() > 5 ? first.substr(5) : std::string();
}

// The table a file holds as an SQL name: the file name up to its first "."
// (the whole name when it has none), quoted, so that no file name changes
// what the statement does. Local SQL reads a quoted name to its closing
// mark, so a name holding a double quote is put in brackets instead.
std::string quotedTableName(const fs::path& file) {
  std::string stem = file.filename().string();
  if (const auto dot = stem.find('.'); dot != std::string::npos) stem.resize(dot);
  if (stem.find('"') == std::string::npos) return "\"" + stem + "\"";
  if (stem.find(']') == std::string::npos) return "[" + stem + "]";
  // A name with both a double quote and "]" would end either kind of quoting early, so it is
  // refused.
  throw Exception("Tabulku " + file.filename().string() + " nelze pro její název zobrazit.");
}

// What of a plan could not be opened, for the user; empty when it is whole.
std::string missingTablesText(const sources::TOvr98& form, const std::string& side) {
  // Only a failed opening is reported here. A cancelled one gives no text; openForms disables the
  // buttons for it instead.
  if (form.Status() != sources::Ovr98Status::Failed) return {};
  std::string text = side + " " + planDirectoryText(form) + " nelze otevřít celá.";
  const auto missing = form.NotOpenTables();
  if (!missing.empty()) {
    text += " Nejsou otevřeny tabulky:";
    for (const auto& [name, why] : missing) text += "\n" + name + " - " + why;
  }
  return text + "\nS tím, co v nich chybí, přenos pracovat nebude.";
}

fs::path chooseWithDialog(const fs::path& start) {
  sources::TS_VyhlSoub1 dialog;
  dialog.setWindowTitle("Výběr tabulky");
  // Paradox (.db) and dBASE (.dbf) tables alike.
  dialog.SetFileMask("*.db*");
  dialog.SetDirectory(sources::ChooserStartDirectory(start.string()));
  dialog.exec();
  // Without an answer or a current file the empty path is returned, which VyberTabulky takes as
  // "nothing chosen".
  if (dialog.Answer() != sources::kNicSeNavybralo && dialog.FileListBox1->currentItem())
    return fs::path(dialog.Directory()) / dialog.FileListBox1->currentItem()->text().toStdString();
  return {};
}

// Keeps a flag set for a scope.
class FlagOn {
 public:
  explicit FlagOn(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
  // Puts back the former value, not false, so that scopes can nest: openSource within openLevel
  // leaves loading_ set until openLevel itself ends.
  ~FlagOn() { flag_ = old_; }
  FlagOn(const FlagOn&) = delete;
  FlagOn& operator=(const FlagOn&) = delete;

 private:
  bool& flag_;
  bool old_;
};

// The data forms' switch that makes the next one the transfer's source.
class SourceSwitch {
 public:
  SourceSwitch() { sources::CtiZdrojovaData = true; }
  // The switch is global, so it has to go back even when the form's constructor throws; otherwise
  // the next data form would open as a source too.
  ~SourceSwitch() { sources::CtiZdrojovaData = false; }
  SourceSwitch(const SourceSwitch&) = delete;
  SourceSwitch& operator=(const SourceSwitch&) = delete;
};

}  // namespace

// The order matters: openForms writes to the labels and buttons that buildControls makes, and
// hands *dialog_ to the engine, so both must exist by then. A dialog given in the options is used
// in place of an own TFNahraj; the own one is a child widget and is deleted by Qt.
TFVyber::TFVyber(SelectionOptions options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  setWindowTitle("Sorvel 2005 - Výběr ");
  resize(638, 397);
  QFont system = font();
  system.setPixelSize(13);
  setFont(system);
  buildControls();
  if (options_.dialog) {
    dialog_ = options_.dialog;
  } else {
    ownDialog_ = new TFNahraj(this);
    dialog_ = ownDialog_;
  }
  openForms();
}

TFVyber::~TFVyber() {
  // The cursors and queries read the forms' tables: they go first.
  engine_.reset();
  targetCursor_.reset();
  query1_.reset();
  query2_.reset();
}

void TFVyber::buildControls() {
  model1_ = new QueryModel(this);
  model2_ = new QueryModel(this);
  QFont labelFont("Arial CE");
  labelFont.setPixelSize(11);

  auto makeGrid = [this](QueryModel* model) {
    auto* grid = new QTableView(this);
    grid->setModel(model);
    // One whole row at a time: SourceRow() and TargetRow() take the current index as the unit to
    // transfer or delete.
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setDefaultSectionSize(64);
    return grid;
  };
  DBGrid1 = makeGrid(model1_);
  DBGrid2 = makeGrid(model2_);
  DBGrid1->setMinimumSize(313, 257);
  DBGrid2->setMinimumSize(305, 257);

  Label4 = new QLabel("Odkud :", this);
  Label3 = new QLabel("Kam :", this);
  for (QLabel* l : {Label4, Label3}) {
    l->setFont(labelFont);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
  }
  Label3->setStyleSheet("color: green");

  auto* show = new QLabel("Z o b r a z i t ", this);
  auto* load = new QLabel("N a č í t a t", this);
  load->setStyleSheet("color: green");
  ButOdd = new QPushButton("Oddělení", this);
  ButDl = new QPushButton("Dílce", this);
  ButPor = new QPushButton("Porosty", this);
  ButSkup = new QPushButton("Skupiny", this);
  ButRadek = new QPushButton("Řádek", this);
  ButCelTab = new QPushButton("Celou tabulku", this);
  ButVse = new QPushButton("Všechna data", this);
  Button1 = new QPushButton("Výběr tabulky", this);
  ButObnov = new QPushButton("Obnov", this);
  ButSmaz = new QPushButton("Smaž řádek", this);
  Button2 = new QPushButton("pokus", this);
  Button2->hide();

  auto* layout = new QGridLayout(this);
  layout->addWidget(Label4, 0, 0);
  layout->addWidget(Label3, 0, 1);
  layout->addWidget(DBGrid1, 1, 0);
  layout->addWidget(DBGrid2, 1, 1);
  layout->setRowStretch(1, 1);

  auto* buttons = new QHBoxLayout;
  auto* showBox = new QVBoxLayout;
  showBox->addWidget(show, 0, Qt::AlignHCenter);
  auto* showRow = new QHBoxLayout;
  for (QPushButton* b : {ButOdd, ButDl, ButPor, ButSkup, Button1}) showRow->addWidget(b);
  showBox->addLayout(showRow);
  auto* loadBox = new QVBoxLayout;
  loadBox->addWidget(load, 0, Qt::AlignHCenter);
  auto* loadRow = new QHBoxLayout;
  for (QPushButton* b : {ButRadek, ButCelTab, ButVse}) loadRow->addWidget(b);
  loadBox->addLayout(loadRow);
  buttons->addLayout(showBox);
  buttons->addSpacing(12);
  buttons->addLayout(loadBox);
  layout->addLayout(buttons, 2, 0, 1, 2);
  auto* lower = new QHBoxLayout;
  lower->addStretch(1);
  lower->addWidget(ButObnov);
  lower->addWidget(ButSmaz);
  lower->addWidget(Button2);
  layout->addLayout(lower, 3, 0, 1, 2);

  connect(ButOdd, &QPushButton::clicked, this, [this] { run([this] { ShowLevel(Level::Oddeleni); }); });
  connect(ButDl, &QPushButton::clicked, this, [this] { run([this] { ShowLevel(Level::Dilce); }); });
  connect(ButPor, &QPushButton::clicked, this, [this] { run([this] { ShowLevel(Level::Porosty); }); });
  connect(ButSkup, &QPushButton::clicked, this, [this] { run([this] { ShowLevel(Level::Skupiny); }); });
  connect(Button1, &QPushButton::clicked, this, [this] { run([this] { VyberTabulky(); }); });
  connect(ButRadek, &QPushButton::clicked, this, [this] { run([this] { NactiRadek(); }); });
  connect(ButCelTab, &QPushButton::clicked, this, [this] { run([this] { NactiCelouTabulku(); }); });
  connect(ButVse, &QPushButton::clicked, this, [this] { run([this] { NactiVse(); }); });
  connect(ButObnov, &QPushButton::clicked, this, [this] { run([this] { Obnov(); }); });
  connect(ButSmaz, &QPushButton::clicked, this, [this] { run([this] { SmazRadek(); }); });

  // The target follows a new current row of the source, never a repaint.
  connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
    // loading_ shuts out the row changes made while a grid is being filled. A change during a
    // running command is dropped by run() as well, which is why the commands call Synchronizuj
    // themselves when they need it.
    if (attached_ && !loading_) run([this] { Synchronizuj(); });
  });
}

void TFVyber::openForms() {
  sources::Ovr98Options o;
  o.zrkIni = options_.zrkIni;
  o.programDirectory = options_.programDirectory;
  o.program = sources::Ovr98Program::CheckerOrTransfer;
  target_ = std::make_unique<sources::TOvr98>(o);
  {
    // The switch is read while the form is constructed, so it covers just this one; the target
    // above was made with it off.
    SourceSwitch asSource;
    source_ = std::make_unique<sources::TOvr98>(o);
  }
  query1_ = std::make_unique<engine::Query>(source_->Session());
  query2_ = std::make_unique<engine::Query>(target_->Session());

  Label3->setText(q("Kam : " + planDirectoryText(*target_)));
  Label4->setText(q("Odkud : " + planDirectoryText(*source_)));

  // A plan that opened only in part still counts as bound and gets a message below. Only a missing
  // database or a cancelled opening leaves the form without an engine and its buttons disabled.
  const bool bound = target_->DB_QK98 && source_->DB_QK98 && target_->Status() != sources::Ovr98Status::Cancelled &&
                     source_->Status() != sources::Ovr98Status::Cancelled;
  for (QPushButton* b : {ButOdd, ButDl, ButPor, ButSkup, ButRadek, ButCelTab, ButVse, Button1, ButObnov, ButSmaz})
    b->setEnabled(bound);
  if (!bound) return;
  engine_ = std::make_unique<TransferEngine>(*source_, *target_, *dialog_);
  for (const std::string& text : {missingTablesText(*target_, "Data, do kterých se nahrává,"),
                                  missingTablesText(*source_, "Data, ze kterých se načítá,")})
    if (!text.empty()) ShowMessage(text);
}

TransferEngine& TFVyber::engine() {
  if (!engine_) throw Exception("Data pro přenos nejsou otevřena.");
  return *engine_;
}

void TFVyber::run(const std::function<void()>& work) {
  // A transfer lets the event loop run between units: a click then must not
  // start a second command over the half-done first one.
  if (busy_) return;
  // Declared outside the try block, so busy_ stays set while the error message is shown; its event
  // loop cannot start another command either.
  FlagOn busy(busy_);
  try {
    // Inside the try block, so the busy cursor is gone before the handler shows a message.
    BusyCursor cursor;
    work();
  } catch (const std::exception& e) {
    ShowMessage(sources::CzechErrorText(e));
  }
}

// Shows one level in both grids. Only Dílce switches the following on, and only after its queries
// have opened; the other levels leave attached_ as it was. After VyberTabulky has switched it off,
// Porosty or Skupiny therefore stay unlinked until Dílce is shown again.
void TFVyber::ShowLevel(Level level) {
  struct Shown {
    QPushButton* b;
    ~Shown() {
      // Done in a destructor so that the button comes back even when openLevel throws.
      if (b) b->show();
    }
  } restore{level == Level::Skupiny ? ButSkup : nullptr};
  if (restore.b) restore.b->hide();
  if (level == Level::Dilce) attached_ = false;
  openLevel(levelLines(level));
  if (level == Level::Dilce) attached_ = true;
  if (attached_) Synchronizuj();
}

void TFVyber::openLevel(const std::vector<std::string>& lines) {
  if (!source_->DB_QK98 || !target_->DB_QK98) throw Exception("Data pro přenos nejsou otevřena.");
  FlagOn quiet(loading_);
  query1_->close();
  targetCursor_.reset();
  query2_->close();
  // Cleared before anything is opened: if a query fails, its grid is empty and does not show rows
  // of the former level.
  model1_->Clear();
  model2_->Clear();
  query1_->setDatabaseName(source_->DB_QK98->name());
  query2_->setDatabaseName(target_->DB_QK98->name());
  query1_->setSql({});
  query2_->setSql({});
  for (const std::string& line : lines) {
    query1_->addSqlLine(line);
    query2_->addSqlLine(line);
  }
  // If the source fails, the target is not opened and targetCursor_ stays null, which makes
  // Synchronizuj and SmazRadek return at once.
  openSource();
  openTarget();
}

namespace {

// An engine error of a query, in Czech with the directory it looked in.
[[noreturn]] void rethrowInCzech(const std::exception& e, engine::Session& session, const std::string& database) {
  fs::path dir;
  // A name the session does not know is taken as a directory, since VyberTabulky sets the file's
  // folder as the database name.
  if (engine::Database* db = session.findDatabase(database)) {
    dir = db->directory();
  } else {
    dir = database;
  }
  throw Exception(sources::CzechErrorText(e, dir));
}

}  // namespace

void TFVyber::openSource() {
  FlagOn quiet(loading_);
  try {
    model1_->Load(query1_->open());
  } catch (const std::exception& e) {
    rethrowInCzech(e, source_->Session(), query1_->databaseName());
  }
  // Moves to the first row, or to none in an empty result. loading_ is still set, so the target
  // does not follow this move.
  SetSourceRow(model1_->Rows() > 0 ? 0 : -1);
}

void TFVyber::openTarget() {
  FlagOn quiet(loading_);
  targetCursor_.reset();
  // A pointer, because the reference that open() returns is needed after the try block, which is
  // there to translate query errors only.
  engine::Table* opened = nullptr;
  try {
    opened = &query2_->open();
  } catch (const std::exception& e) {
    rethrowInCzech(e, target_->Session(), query2_->databaseName());
  }
  engine::Table& result = *opened;
  model2_->Load(result);
  targetCursor_ = std::make_unique<TableCursor>(result);
  // The finder works on the cursor it is given, so each newly made cursor has to be handed over
  // before the next search.
  finder_.DataSource = targetCursor_.get();
  SetTargetRow(model2_->Rows() > 0 ? 0 : -1);
}

void TFVyber::VyberTabulky() {
  const fs::path start = source_ ? source_->PlanDirectory() : fs::path();
  // A chooser given in the options replaces the dialog; both start in the source plan's directory.
  const fs::path file = options_.chooseTable ? options_.chooseTable(start) : chooseWithDialog(start);
  if (file.empty()) return;
  // A chosen table need not have the columns of a plan level, so the target stops following. Its
  // grid keeps the rows it had.
  attached_ = false;
  FlagOn quiet(loading_);
  query1_->close();
  model1_->Clear();
  query1_->setDatabaseName(file.parent_path().string());
  query1_->setSql("select * from " + quotedTableName(file));
  openSource();
}

// Moves the target to the unit of the current source row, one level at a time: ODD is searched
// from the top, then DIL, POR and PSK from where the last search stopped. It ends at the first
// column the source lacks, so a Dílce view stops after DIL. When a level has no match, the target
// goes to the deepest parent that was found.
void TFVyber::Synchronizuj() {
  if (!query1_->active() || !targetCursor_) return;
  const int row = SourceRow();
  if (row < 0) return;
  TableCursor& target = *targetCursor_;
  // False when the source shows no such column, which ends the descent at that level.
  auto source = [&](const char* field, std::string& out) {
    const int c = model1_->Column(field);
    if (c < 0) return false;
    out = model1_->Text(row, c);
    return true;
  };
  auto find = [&](const char* field, const std::string& value, bool fromTop) {
    finder_.DataField = field;
    finder_.FindStyle = fromTop ? TFindStyle::FromTop : TFindStyle::FromCurrent;
    finder_.ToBack = false;
    return finder_.FindValue(value, true);
  };
  // A search looks at one column only and may run on into another parent; this checks the parent
  // columns of the row it stopped at.
  auto targetIs = [&](const char* field, const std::string& value) {
    const int c = target.FieldIndex(field);
    return c >= 0 && target.FieldText(c) == value;
  };
  struct Show {
    TFVyber* form;
    TableCursor& cursor;
    ~Show() {
      // Runs on every return below, so the grid shows wherever the searches left the cursor.
      // Records count from 1 and grid rows from 0: record 5 becomes row 4, and no record clears
      // the current row.
      const std::int64_t recNo = cursor.table().recNo();
      form->SetTargetRow(recNo > 0 ? static_cast<int>(recNo - 1) : -1);
    }
  } show{this, target};

  std::string odd, dil, por, psk;
  if (!source("ODD", odd) || !find("ODD", odd, true)) return;
  if (!source("DIL", dil)) return;
  // Take source 2/B and target rows 1/A, 1/B, 2/A, 3/B. ODD "2" stops at 2/A, the search for "B"
  // runs on to 3/B, and the check of ODD refuses that row. The line below then goes back to 2/A,
  // the first row of compartment 2.
  if (!find("DIL", dil, false) || !targetIs("ODD", odd)) {
    find("ODD", odd, true);
    return;
  }
  if (!source("POR", por)) return;
  if (!find("POR", por, false) || !targetIs("ODD", odd) || !targetIs("DIL", dil)) {
    find("ODD", odd, true);
    find("DIL", dil, false);
    return;
  }
  if (!source("PSK", psk)) return;
  if (!find("PSK", psk, false) || !targetIs("ODD", odd) || !targetIs("DIL", dil) || !targetIs("POR", por)) {
    // The failed search may have left the parent, so the path is walked again from the top, down
    // to POR.
    find("ODD", odd, true);
    find("DIL", dil, false);
    find("POR", por, false);
  }
}

void TFVyber::NactiRadek() {
  const int row = SourceRow();
  if (!query1_->active() || row < 0) return;
  engine::Table& result = query1_->result();
  // The grid's row 0 is the result's record 1, because the model was loaded in the result's order.
  result.setRecNo(row + 1);
  TableCursor cursor(result);
  // The target grid is not read again here; Obnov brings in the new rows.
  engine().NactiRadek(cursor, true);
}

void TFVyber::NactiCelouTabulku() {
  if (!query1_->active()) return;
  engine::Table& result = query1_->result();
  const std::int64_t rows = result.recordCount();
  for (std::int64_t r = 1; r <= rows; ++r) {
    // Each row is set by its number, so it does not matter where the engine left the result after
    // the row before.
    result.setRecNo(r);
    TableCursor cursor(result);
    // A 1 from the engine ends the whole run; after any other value the next row follows.
    if (engine().NactiRadek(cursor, true) == 1) break;
  }
}

// Needs no open level: the engine works on the two plans, not on what the grids show.
void TFVyber::NactiVse() { engine().KopirujVse(); }

void TFVyber::SmazRadek() {
  const int row = TargetRow();
  if (!targetCursor_ || row < 0) return;
  engine::Table& result = targetCursor_->table();
  result.setRecNo(row + 1);
  TableCursor cursor(result);
  // On false nothing is read again and the grid keeps its row.
  if (!engine().SmazRadek(cursor)) return;
  query2_->close();
  targetCursor_.reset();
  // The query is run again so that the grid matches the table after the deletion. openTarget goes
  // to the first row; Synchronizuj then returns to the source's unit, whether or not attached_ is
  // set.
  openTarget();
  Synchronizuj();
}

void TFVyber::Obnov() {
  // Before a level has been shown there is no statement to run again.
  if (query2_->sql().empty()) return;
  query2_->close();
  targetCursor_.reset();
  model2_->Clear();
  openTarget();
  Synchronizuj();
}

int TFVyber::SourceRow() const {
  const QModelIndex i = DBGrid1->currentIndex();
  return i.isValid() ? i.row() : -1;
}

int TFVyber::TargetRow() const {
  const QModelIndex i = DBGrid2->currentIndex();
  return i.isValid() ? i.row() : -1;
}

void TFVyber::SetSourceRow(int row) {
  if (row < 0) {
    DBGrid1->setCurrentIndex({});
    return;
  }
  // A new current row emits currentRowChanged, so outside a load or a command this call also makes
  // an attached target follow.
  DBGrid1->setCurrentIndex(model1_->index(row, 0));
}

// Takes a row counted from 0; a negative one leaves no current row, after which TargetRow() gives
// -1 and SmazRadek does nothing.
void TFVyber::SetTargetRow(int row) {
  if (row < 0) {
    DBGrid2->setCurrentIndex({});
    return;
  }
  const QModelIndex i = model2_->index(row, 0);
  DBGrid2->setCurrentIndex(i);
  DBGrid2->scrollTo(i);
}

}  // namespace lhp::transfer
