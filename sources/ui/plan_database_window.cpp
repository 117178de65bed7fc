// The window "Seznam LHC" of the plan database and the forest unit's hooks that show it.
#include "sources/ui/plan_database_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "framework/core/ui_services.h"
#include "framework/ui/status_line_edit.h"
#include "sources/forest_unit.h"
#include "sources/ui/login_dialog.h"

namespace lhp::sources {

namespace {

// Shows the forest units of the plan database in a grid and runs administration actions on the
// current one. The grid is only a copy of the list object: obnov rereads the list, spust runs an
// action, and both finish in UkazSeznam, which refills the grid and the button states. Row changes
// by the user travel the other way, into the list's SetCurrent. The two functions at the end
// install hooks in a forest unit that open this window, create the list without the window, or
// show a simple picker.
QString q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

// The set is created on first use and returned by reference so that it can be assigned. Each
// window copies it when constructed, so a later change does not reach windows that already exist.
AkceSeznamuLHC& VychoziAkceSeznamuLHC() {
  static AkceSeznamuLHC akce;
  return akce;
}

TFU_DTB_LESForm::TFU_DTB_LESForm(AliasResolver aliases, LoginPrompt* prompt, StatusLine* progress, QWidget* parent)
    : QDialog(parent), progress_(progress), akce_(VychoziAkceSeznamuLHC()) {
  setWindowTitle(QStringLiteral("Seznam LHC"));
  setModal(true);
  resize(760, 520);
  if (!prompt) {
    // The list receives only a raw pointer to the prompt. ownPrompt_ is therefore set before list_
    // and declared ahead of it, which makes it outlive the list.
    ownPrompt_ = std::make_unique<QtLoginPrompt>(this);
    prompt = ownPrompt_.get();
  }
  list_ = std::make_unique<TFU_DTB_LES>(std::move(aliases), prompt, progress);

  auto* buttons = new QHBoxLayout;
  auto button = [&](const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    // Push buttons in a QDialog are auto-default, so without this Enter could trigger one of them,
    // for example "Zrus LHC".
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  ZobrazBtn = button("Zobraz jen LHC");
  ZrusBtn = button("Zrus LHC");
  PrecislujBtn = button("Přečísluj  LHC ");
  KopirujBtn = button("Kopíruj LHC");
  VyberyBtn = button("LHC výběry");
  VybCarkaBtn = button("VybČárka");
  OprCarkaBtn = button("OprČarka");
  buttons->addStretch();

  GridLHC = new QTableWidget(this);
  GridLHC->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GridLHC->setSelectionBehavior(QAbstractItemView::SelectRows);
  GridLHC->setSelectionMode(QAbstractItemView::SingleSelection);
  GridLHC->verticalHeader()->setVisible(false);
  // The grid takes what the buttons, the log and the status line leave.
  GridLHC->horizontalHeader()->setStretchLastSection(true);
  PomocnaMrizka = new QTableWidget(this);
  PomocnaMrizka->setEditTriggers(QAbstractItemView::NoEditTriggers);
  PomocnaMrizka->hide();
  Log = new QPlainTextEdit(this);
  Log->setReadOnly(true);
  // Beyond 10000 lines the oldest ones are dropped, which bounds the memory a long copy can use.
  Log->setMaximumBlockCount(10000);
  StatusEdit = new QLineEdit(this);
  StatusEdit->setReadOnly(true);
  status_ = std::make_unique<LineEditStatus>(StatusEdit);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(GridLHC, 3);
  layout->addWidget(PomocnaMrizka, 2);
  layout->addWidget(Log, 1);
  layout->addWidget(StatusEdit);

  connect(GridLHC, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    // Refilling the grid also changes the current cell; without the filling_ check those changes
    // would overwrite the list's own current unit. The row is -1 when the grid has no current
    // cell.
    if (!filling_ && row >= 0) list_->SetCurrent(row);
  });
  connect(ZobrazBtn, &QPushButton::clicked, this, [this] { obnov(); });
  // The action is looked up in akce_ at the click, so a set given later through SetAkce works
  // without reconnecting.
  connect(ZrusBtn, &QPushButton::clicked, this, [this] { spust(akce_.ZrusLHC); });
  connect(PrecislujBtn, &QPushButton::clicked, this, [this] { spust(akce_.PrecislujLHC); });
  connect(KopirujBtn, &QPushButton::clicked, this, [this] { spust(akce_.KopirujLHC); });
  connect(VyberyBtn, &QPushButton::clicked, this, [this] { spust(akce_.LHCVybery); });
  connect(VybCarkaBtn, &QPushButton::clicked, this, [this] { spust(akce_.VybCarka); });
  connect(OprCarkaBtn, &QPushButton::clicked, this, [this] { spust(akce_.OprCarka); });
  updateButtons();
}

TFU_DTB_LESForm::~TFU_DTB_LESForm() {
  // The closing texts go to the caller's line; the window's is going away.
  list_->SetStatus(progress_);
  // Freed here explicitly, after the status line has been switched and while the window's other
  // members still exist.
  list_.reset();
}

std::optional<LHCKey> TFU_DTB_LESForm::Vybrana() const { return list_->CurrentKey(); }

// Replaces the whole set, not single actions: a slot left empty in the new set disables its
// button.
void TFU_DTB_LESForm::SetAkce(AkceSeznamuLHC akce) {
  akce_ = std::move(akce);
  updateButtons();
}

StatusLine* TFU_DTB_LESForm::Status() const { return status_.get(); }

void TFU_DTB_LESForm::Zapis(const std::string& line) { Log->appendPlainText(q(line)); }

void TFU_DTB_LESForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for instance when a minimized window is
  // restored. They must not reread the list; a show by the program does.
  if (event->spontaneous()) return;
  // Switched before obnov(), so that messages from the login and the opening appear in this
  // window.
  list_->SetStatus(status_.get());
  obnov();
}

void TFU_DTB_LESForm::obnov() {
  try {
    list_->ObnovSeznamLHC();
  } catch (const std::exception& e) {
    // A list that cannot be read (a lost server, no table LHC).
    ShowMessage(e.what());
  }
  // Runs after a failure too, so the grid shows the list's present state instead of old rows.
  UkazSeznam();
}

// The parameter refers to a function stored in akce_, so an action must not call SetAkce on its
// window while it runs.
void TFU_DTB_LESForm::spust(const std::function<void(TFU_DTB_LESForm&)>& akce) {
  if (!akce) return;
  try {
    akce(*this);
  } catch (const std::exception& e) {
    // Exceptions are caught here because they must not travel through Qt's signal delivery. The
    // grid is still refreshed afterwards, since an action may have changed the list before it
    // failed.
    ShowMessage(e.what());
  }
  UkazSeznam();
}

void TFU_DTB_LESForm::UkazSeznam() {
  // Held until the current cell has been set, so that nothing done to the grid in between reaches
  // SetCurrent.
  filling_ = true;
  GridLHC->clear();
  const auto& columns = list_->Sloupce();
  // A list that is not open shows no rows. The conditional yields a temporary, which the const
  // reference keeps alive to the end of the function.
  const auto& rows = list_->Open() ? list_->Radky() : std::vector<std::vector<std::string>>{};
  GridLHC->setColumnCount(static_cast<int>(columns.size()));
  GridLHC->setRowCount(static_cast<int>(rows.size()));
  QStringList headers;
  for (const std::string& c : columns) headers << q(c);
  GridLHC->setHorizontalHeaderLabels(headers);
  // Cells are limited by both the row and the header: surplus values are skipped, and a short row
  // leaves its last cells empty.
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size() && c < columns.size(); ++c)
      GridLHC->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(q(rows[r][c])));
  // The list decides which row is current and the grid follows. With a negative index no row is
  // selected here.
  if (list_->Current() >= 0) GridLHC->setCurrentCell(list_->Current(), 0);
  filling_ = false;
  updateButtons();
}

// The first four actions work on a unit and need a current one; the last two need only an open
// list. An open list without rows therefore disables "Zrus LHC" but can leave "VybČárka" enabled.
void TFU_DTB_LESForm::updateButtons() {
  const bool unit = list_->CurrentKey().has_value();
  ZrusBtn->setEnabled(unit && static_cast<bool>(akce_.ZrusLHC));
  PrecislujBtn->setEnabled(unit && static_cast<bool>(akce_.PrecislujLHC));
  KopirujBtn->setEnabled(unit && static_cast<bool>(akce_.KopirujLHC));
  VyberyBtn->setEnabled(unit && static_cast<bool>(akce_.LHCVybery));
  VybCarkaBtn->setEnabled(list_->Open() && static_cast<bool>(akce_.VybCarka));
  OprCarkaBtn->setEnabled(list_->Open() && static_cast<bool>(akce_.OprCarka));
}

void NastavDatabaziLHP(TLesniCelek& unit, QWidget* parent, AliasResolver aliases) {
  // The hook keeps its own copy of the resolver but only a pointer to the parent, which must still
  // exist whenever the hook is called.
  unit.VyberLHCOracleLHP = [parent, aliases](StatusLine* progress) -> std::optional<LHCKey> {
    TFU_DTB_LESForm window(aliases, nullptr, progress, parent);
    window.exec();
    // The result of exec() is not consulted, because any way of closing the window confirms the
    // current unit. The key is read while the window, and with it the list, still exists.
    return window.Vybrana();
  };
  // The load logs in with the dialog over the program's window.
  auto prompt = std::make_shared<QtLoginPrompt>(parent);
  // The unit keeps this hook, and so the prompt, for longer than any list it makes.
  unit.SeznamLHCOracleLHP = [prompt, aliases](StatusLine* progress) {
    return std::make_unique<TFU_DTB_LES>(aliases, prompt.get(), progress);
  };
}

void NastavDatabaziVZQ(TLesniCelek& unit, QWidget* parent) {
  unit.VyberLHCVZQ = [parent](const std::vector<EnterpriseUnit>& units) -> std::optional<EnterpriseUnit> {
    QStringList items;
    // The labels follow the order of units, so a label's index is also the unit's index. Code
    // 100001, identifier 0 and name Les give "100001 / 0  Les".
    for (const EnterpriseUnit& u : units)
      items << q(std::to_string(u.kod) + " / " + std::to_string(u.lhcId) + "  " + u.nazev);
    bool ok = false;
    const QString picked = QInputDialog::getItem(parent, QStringLiteral("Podniková databáze VZQ"),
                                                 QStringLiteral("Lesní celek:"), items, 0, false, &ok);
    if (!ok) return std::nullopt;
    // getItem returns only the text, so the row is found again by its label; identical labels
    // resolve to the first.
    const qsizetype row = items.indexOf(picked);
    // The -1 for a label not found must be caught before the cast, which would turn it into a huge
    // index.
    if (row < 0) return std::nullopt;
    return units[static_cast<std::size_t>(row)];
  };
}

}  // namespace lhp::sources
