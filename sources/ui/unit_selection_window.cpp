// The selection window of one forest unit and its check window over the same session.
#include "sources/ui/unit_selection_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "engine/memory_table.h"
#include "framework/core/ui_services.h"
#include "framework/ui/status_line_edit.h"

namespace lhp::sources {

namespace {
// Shows a UnitSelection model in widgets and passes clicks back to it. Buttons go through run(),
// which performs one model operation and then redraws everything with Refresh; the grid sends back
// the current row. A window made by Open owns its model, while a check window borrows the one its
// source model made, and both work through model_, where null means detached. Before the source
// model frees its check model it calls CheckClosing, which detaches and closes the check window
// first.
QString qs(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// The window's log: failed rows of a copy, scrolled to the last line, with a beep.
class TFDtbVyb::WindowLog : public CopyLog {
 public:
  explicit WindowLog(QPlainTextEdit* edit) : edit_(edit) {}
  void Add(const std::string& line) override {
    if (edit_) edit_->appendPlainText(qs(line));
  }
  void Alert() override {
    if (edit_) edit_->verticalScrollBar()->setValue(edit_->verticalScrollBar()->maximum());
  }
  void Clear() override {
    if (edit_) edit_->clear();
  }

 private:
  // Goes null when the edit is deleted, which turns the calls above into no-ops.
  QPointer<QPlainTextEdit> edit_;
};

// Builds the same widgets for both kinds of window. No model is attached yet, so the connected
// signals do nothing until Open or showCheck sets model_.
TFDtbVyb::TFDtbVyb(QWidget* parent) : QWidget(parent) {
  auto label = [this](const QString& t = {}) { return new QLabel(t, this); };
  auto button = [this](const char* t) { return new QPushButton(QString::fromUtf8(t), this); };
  LLHC_KOD = label();
  LLHC_KOD_ID = label();
  LLHC_NAZ = label();
  LLHC_KODcopy = label();
  LLHC_KOD_IDCopy = label();
  LLHC_NAZcopy = label();
  LOddLabel = label();
  LODD_IDLabel = label();
  LMazano = label(QString::fromUtf8("Mazáno"));
  LMazano->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
  InfoEdit = new QLineEdit(this);
  InfoEdit->setReadOnly(true);
  Grid = new QTableWidget(this);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Log = new QPlainTextEdit(this);
  Log->setReadOnly(true);
  ButODD = button("Výběr ODD");
  ButPOR = button("Výběr POR");
  ButPSK = button("Výběr PSK");
  ButBZL = button("Výběr BZL");
  ButJP = button("Výběr JP");
  ButUkonci = button("Ukonči transakci");
  ButKopiruj = button("Kopíruj do jiného LHC");
  ButPresun = button("Přesuň do jiného LHC");
  ButKontrola = button("LHC do něhož se kopíruje");
  ButSmaz = button("Smaž");
  ButSmazPorPudu = button("Smaž por.půdu");

  auto* unit = new QHBoxLayout;
  unit->addWidget(LLHC_KOD);
  unit->addWidget(LLHC_KOD_ID);
  unit->addWidget(LLHC_NAZ);
  unit->addStretch();
  unit->addWidget(LMazano);
  auto* dest = new QHBoxLayout;
  dest->addWidget(label(QString::fromUtf8("LHC do kterého se bude kopírovat :")));
  dest->addWidget(LLHC_KODcopy);
  dest->addWidget(LLHC_KOD_IDCopy);
  dest->addWidget(LLHC_NAZcopy);
  dest->addStretch();
  dest->addWidget(label(QString::fromUtf8("Přiřazení ODD_ID :")));
  dest->addWidget(LOddLabel);
  dest->addWidget(LODD_IDLabel);
  auto* buttons = new QGridLayout;
  QPushButton* all[] = {ButODD, ButPOR, ButPSK, ButBZL, ButJP, ButUkonci,
                        ButKopiruj, ButPresun, ButKontrola, ButSmaz, ButSmazPorPudu};
  // Six buttons to a row: index 7, ButPresun, lands in row 1, column 1.
  for (int i = 0; i < 11; ++i) buttons->addWidget(all[i], i / 6, i % 6);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(unit);
  layout->addLayout(dest);
  layout->addLayout(buttons);
  layout->addWidget(Grid, 3);
  layout->addWidget(Log, 1);
  layout->addWidget(InfoEdit);

  // The log, status line and prompts wrap widgets of this window and are handed to the model by
  // pointer or reference in Open, so they have to exist before it and outlive it.
  log_ = std::make_unique<WindowLog>(Log);
  status_ = std::make_unique<LineEditStatus>(InfoEdit);
  prompts_ = std::make_unique<QtSelectionPrompts>(this);

  connect(ButODD, &QPushButton::clicked, this, [this] { run([](UnitSelection& m) { m.Vyber(SelectionKind::Compartment); }); });
  connect(ButPOR, &QPushButton::clicked, this, [this] { run([](UnitSelection& m) { m.Vyber(SelectionKind::Stand); }); });
  connect(ButPSK, &QPushButton::clicked, this, [this] { run([](UnitSelection& m) { m.Vyber(SelectionKind::StandGroup); }); });
  connect(ButBZL, &QPushButton::clicked, this, [this] { run([](UnitSelection& m) { m.Vyber(SelectionKind::BareLand); }); });
  connect(ButJP, &QPushButton::clicked, this, [this] { run([](UnitSelection& m) { m.Vyber(SelectionKind::OtherLand); }); });
  connect(ButUkonci, &QPushButton::clicked, this, [this] { run([](UnitSelection& m) { m.UkonciTransakci(); }); });
  connect(ButKopiruj, &QPushButton::clicked, this, [this] { run([](UnitSelection& m) { m.Kopiruj(); }); });
  connect(ButPresun, &QPushButton::clicked, this, [this] { run([](UnitSelection& m) { m.Presun(); }); });
  // True deletes the whole selected part, false just the tables below the stands.
  connect(ButSmaz, &QPushButton::clicked, this, [this] { run([](UnitSelection& m) { m.SmazVyber(true); }); });
  connect(ButSmazPorPudu, &QPushButton::clicked, this, [this] { run([](UnitSelection& m) { m.SmazVyber(false); }); });
  connect(ButKontrola, &QPushButton::clicked, this, [this] { openCheck(); });
  connect(Grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    // Row -1 means that the grid has no current cell; the model then keeps its row.
    if (model_ && row >= 0) model_->SetCurrent(row);
  });
}

TFDtbVyb* TFDtbVyb::Open(ConnectionFactory connect, const LHCKey& unit, const std::string& name, QWidget* parent) {
  auto* w = new TFDtbVyb(parent);
  w->setWindowFlag(Qt::Window);
  w->owned_ = std::make_unique<UnitSelection>(std::move(connect), unit, name, *w->prompts_, w->status_.get(), w->log_.get());
  w->model_ = w->owned_.get();
  // The model has already shown the message when this fails. The window was not shown yet, so it
  // can be deleted directly.
  if (!w->model_->OtestujPripojeni()) {
    delete w;
    return nullptr;
  }
  // From here on closing the window frees it, so a caller that keeps the pointer should hold it in
  // a QPointer.
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->model_->CheckClosing = [w] {
    if (!w->check_) return;
    // The order matters: check_ is cleared and the check window loses its model before close(),
    // because events raised by closing could otherwise reach a model that is about to be freed.
    TFDtbVyb* c = w->check_;
    w->check_ = nullptr;
    c->model_ = nullptr;
    c->close();
    c->deleteLater();
  };
  w->setWindowTitle(qs(w->model_->Caption()));
  // Show loads the compartments into the model; the grid stays empty until Refresh copies them.
  w->model_->Show();
  w->Refresh();
  w->show();
  return w;
}

// WA_DeleteOnClose is not set here, so a check window closed by the user is merely hidden and
// openCheck can show it again.
void TFDtbVyb::showCheck(UnitSelection* check) {
  model_ = check;
  setWindowFlag(Qt::Window);
  setWindowTitle(qs(check->Caption()));
  // It shows the destination inside the source's transaction: no commit,
  // no copies, and no deletes there.
  for (QPushButton* b : {ButUkonci, ButPresun, ButKopiruj, ButKontrola, ButSmaz, ButSmazPorPudu}) b->hide();
  Refresh();
}

TFDtbVyb::~TFDtbVyb() {
  // The callback works on this window, so it is removed before the model is torn down.
  if (owned_) owned_->CheckClosing = nullptr;
  // The check window has no parent and points at a model owned by owned_, so it is deleted by hand
  // and first.
  delete check_;
  check_ = nullptr;
  // Destroying the model may still ask about the transaction and write to the status line and log,
  // so it happens while those members and their widgets exist.
  owned_.reset();
}

template <class Op>
void TFDtbVyb::run(Op op) {
  if (!model_) return;
  op(*model_);
  // Tested again because an operation may show dialogs, and model_ can be cleared while they run.
  if (model_) Refresh();
}

void TFDtbVyb::openCheck() {
  if (!model_ || model_->IsCheck()) return;
  UnitSelection* c = model_->MakeCheck();
  // Redraws even when no check was made: choosing a destination first ends the transaction, which
  // clears the old destination and the mark.
  Refresh();
  if (!c) return;
  // An existing check window still fits the destination, since a change of destination closes it
  // through CheckClosing.
  if (!check_) {
    check_ = new TFDtbVyb(nullptr);
    check_->showCheck(c);
  }
  check_->showNormal();
  check_->raise();
  check_->activateWindow();
}

void TFDtbVyb::Refresh() {
  if (!model_) return;
  const LHCKey& k = model_->Unit();
  LLHC_KOD->setText(QString::number(k.kod));
  LLHC_KOD_ID->setText(QString::number(k.id));
  LLHC_NAZ->setText(qs(model_->Name()));
  const auto& d = model_->Destination();
  LLHC_KODcopy->setText(d ? QString::number(d->kod) : QString());
  LLHC_KOD_IDCopy->setText(d ? QString::number(d->id) : QString());
  LLHC_NAZcopy->setText(d ? qs(model_->DestinationName()) : QString());
  LOddLabel->setText(model_->LOdd() ? QString::number(model_->LOdd()->first) : QString());
  LODD_IDLabel->setText(model_->LODD_ID() ? QString::number(*model_->LODD_ID()) : QString());
  LMazano->setVisible(model_->Mazano());

  const Rows* r = model_->Selection();
  // Without the blocker, clearing and refilling the grid would emit currentCellChanged and
  // overwrite the model's current row before it is restored below.
  const QSignalBlocker block(Grid);
  Grid->clear();
  // No selection, for example after a failed query, empties the grid completely.
  if (!r) {
    Grid->setRowCount(0);
    Grid->setColumnCount(0);
    return;
  }
  // Just the columns the query returned are shown, in this order: a stand selection has ODD,
  // ODD_ID, DIL and POR, so the grid gets four columns.
  const char* cols[] = {"ODD", "ODD_ID", "DIL", "POR", "PSK", "BZL", "BZL_ID", "JP", "JP_ID"};
  QStringList headers;
  std::vector<const char*> shown;
  for (const char* c : cols)
    if (r->has(c)) {
      shown.push_back(c);
      headers << QString::fromLatin1(c);
    }
  Grid->setColumnCount(static_cast<int>(shown.size()));
  Grid->setHorizontalHeaderLabels(headers);
  Grid->setRowCount(static_cast<int>(r->count()));
  for (int row = 0; row < r->count(); ++row)
    for (int c = 0; c < static_cast<int>(shown.size()); ++c)
      Grid->setItem(row, c, new QTableWidgetItem(qs(r->text(row, shown[static_cast<std::size_t>(c)]))));
  if (model_->Current() >= 0) Grid->setCurrentCell(model_->Current(), 0);
}

bool TFDtbVyb::event(QEvent* e) {
  // Other windows may have changed the rows in the meantime. ObnovVyber reads them again and tries
  // to keep the same row current.
  if (e->type() == QEvent::WindowActivate && model_) {
    model_->ObnovVyber();
    Refresh();
  }
  return QWidget::event(e);
}

void TFDtbVyb::closeEvent(QCloseEvent* e) {
  // Close may ask whether to commit. If it throws, the message is shown and the window closes all
  // the same. A check window owns no model and leaves the transaction alone.
  if (owned_) {
    try {
      owned_->Close();
    } catch (const std::exception& ex) {
      ShowMessage(ex.what());
    }
  }
  e->accept();
}

}  // namespace lhp::sources
