// The checker's main form and enterprise-check form: boxes, buttons, the
// saved selection and the check run.
#include "checker/ui/check_forms.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>

#include "base/codepage.h"
#include "checker/check_catalog.h"
#include "checker/check_engine.h"
#include "checker/check_run.h"
#include "checker/error_table.h"
#include "checker/ui/error_list_form.h"
#include "checker/ui/error_report.h"
#include "checker/ui/file_chooser.h"
#include "engine/engine_error.h"
#include "engine/table_files.h"
#include "framework/core/questions.h"
#include "framework/core/ui_services.h"
#include "framework/tools/world.h"
#include "sources/chooser.h"
#include "sources/error_texts.h"
#include "sources/forest_unit.h"
#include "sources/ovr98.h"

namespace lhp::checker {

namespace {

namespace fs = std::filesystem;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Where the boxes of each form sit: the forms' widths follow the four and
// three columns of boxes.
constexpr int kMainWidth = 840;
constexpr int kMainHeight = 740;
constexpr int kVzqWidth = 627;
constexpr int kVzqHeight = 300;

QPushButton* button(QWidget* parent, const char* name, const char* caption, int row, int column, bool bold = false) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(QString::fromUtf8(name));
  b->setGeometry(column * (kBoxWidth + 5) + 8, 6 + row * 30, kBoxWidth, 25);
  if (bold) {
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
  }
  return b;
}

QCheckBox* checkBox(QWidget* parent, const CheckBoxInfo& info) {
  auto* box = new QCheckBox(q(numberedCaption(info)), parent);
  box->setObjectName(QString::fromUtf8(info.component));
  box->resize(kBoxWidth, kBoxHeight);
  box->setAutoFillBackground(true);
  box->setBackgroundRole(QPalette::Window);
  QPalette p = box->palette();
  p.setColor(QPalette::Window, QColor(0, 255, 255));  // aqua
  // A box of a check not built yet stays readable on the aqua ground.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, QColor(80, 80, 80));
  }
  box->setPalette(p);
  box->setChecked(true);  // as designed; the selection file decides
  box->setEnabled(isCheckBuilt(info.number));
  // A caption wider than its box ends in "…" and shows whole as the tooltip
  // (the number before the dot stays, the layout reads it).
  const QString caption = box->text();
  const int room = kBoxWidth - box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) -
                   box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box) - 4;
  const QString shown = box->fontMetrics().elidedText(caption, Qt::ElideRight, room);
  if (shown != caption) {
    box->setText(shown);
    box->setToolTip(caption);
  }
  return box;
}

std::string loadFailedMessage(const fs::path& file) {
  return "Nastavení kontrol nelze načíst ze souboru \"" + file.string() + "\".";
}

}  // namespace

// ---- the main form ---------------------------------------------------------------

TSPX_Kont::TSPX_Kont(CheckFormsOptions options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("SPX_Kont"));
  setWindowTitle(QStringLiteral("Kontroly"));
  setFixedSize(kMainWidth, kMainHeight);

  ButOdpojVse = button(this, "ButOdpojVse", "Odpoj vše", 0, 0);
  ButPripojVse = button(this, "ButPripojVse", "Připoj vše", 0, 1);
  ButVZQ = button(this, "ButVZQ", "Kontroly VZQ", 0, 2);
  ButVse = button(this, "ButVse", "Kontrolovat", 0, 3);
  ButChyb = button(this, "ButChyb", "Chyby - databáze", 1, 0);
  ButSest = button(this, "ButSest", "Chyby sestava", 1, 1);
  ButUlNast = button(this, "ButUlNast", "Ulož nasatvení kontrol", 1, 2, true);
  ButNactKont = button(this, "ButNactKont", "Načti nastavení kontrol", 1, 3, true);
  Label1 = new QLabel(QStringLiteral("Soubor kontrol :"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(8, 68, 100, 22);
  EdAdrKont = new QLineEdit(this);
  EdAdrKont->setObjectName(QStringLiteral("EdAdrKont"));
  EdAdrKont->setGeometry(110, 68, 310, 22);
  // The path changes only through the two selection commands, so that it
  // always names the file the boxes were loaded from or saved to.
  EdAdrKont->setReadOnly(true);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setGeometry(426, 68, 251, 22);
  Edit1->setReadOnly(true);
  LabelPrubeh = new QLabel(this);
  LabelPrubeh->setObjectName(QStringLiteral("LabelPrubeh"));
  LabelPrubeh->setGeometry(683, 68, 144, 22);
  ButStop = new QPushButton(QStringLiteral("Zastavit"), this);
  ButStop->setObjectName(QStringLiteral("ButStop"));
  ButStop->setGeometry(3 * (kBoxWidth + 5) + 8, kMainHeight - 33, kBoxWidth, 25);
  ButStop->setToolTip(QStringLiteral("Ukončí kontroly před dalším oddělením (Esc); zapsané chyby zůstanou."));
  ButStop->setEnabled(false);

  createBoxes();
  world_ = std::make_unique<TWorld>();
  SetWorld(world_.get());
  VyhledejSoubor = [](const std::string& start, const std::string& caption, const std::string& mask) {
    return checker::VyhledejSoubor(start, caption, mask);
  };

  connect(ButOdpojVse, &QPushButton::clicked, this, &TSPX_Kont::ButOdpojVseClick);
  connect(ButPripojVse, &QPushButton::clicked, this, &TSPX_Kont::ButPripojVseClick);
  connect(ButVZQ, &QPushButton::clicked, this, &TSPX_Kont::ButVZQClick);
  connect(ButVse, &QPushButton::clicked, this, &TSPX_Kont::ButVseClick);
  connect(ButChyb, &QPushButton::clicked, this, &TSPX_Kont::ButChybClick);
  connect(ButSest, &QPushButton::clicked, this, &TSPX_Kont::ButSestClick);
  connect(ButUlNast, &QPushButton::clicked, this, &TSPX_Kont::ButUlNastClick);
  connect(ButNactKont, &QPushButton::clicked, this, &TSPX_Kont::ButNactKontClick);
  connect(ButStop, &QPushButton::clicked, this, &TSPX_Kont::ButStopClick);
}

TSPX_Kont::~TSPX_Kont() {
  // The shared data form outlives the unit; the unit goes before the world
  // whose object model lists it.
  if (unit_) unit_->VratOvr98();
  unit_.reset();
  if (lhp::World() == world_.get()) SetWorld(nullptr);
}

void TSPX_Kont::createBoxes() {
  for (const CheckBoxInfo& info : checkBoxes()) {
    if (info.form != CheckFormKind::Main) continue;
    QCheckBox* box = checkBox(this, info);
    wireBox(info.number, box);
  }
  refreshBoxes();
}

void TSPX_Kont::AddEnterpriseBox(int number, QCheckBox* box) {
  wireBox(number, box);
  syncing_ = true;
  box->setChecked(selection_.checked(number));
  layOutBox(number, box);
  syncing_ = false;
}

void TSPX_Kont::wireBox(int number, QCheckBox* box) {
  boxes_[number] = box;
  // The selection changes with the box, not with the focus: tabbing through
  // the boxes changes nothing, and the buttons that set every box count.
  connect(box, &QCheckBox::toggled, this, [this, number](bool on) {
    if (!syncing_) selection_.setChecked(number, on);
  });
}

QCheckBox* TSPX_Kont::Box(int number) const {
  auto it = boxes_.find(number);
  return it == boxes_.end() ? nullptr : it->second.data();
}

void TSPX_Kont::layOutBox(int number, QCheckBox* box) {
  const CheckBoxInfo* info = findCheckBox(number);
  int n = CisloZTitulku(box->text().toStdString());
  if (n == 0 || !info) {
    box->hide();
    return;
  }
  BoxPosition pos = checkBoxPosition(info->form, n, box->width(), box->height());
  box->move(pos.left, pos.top);
}

void TSPX_Kont::refreshBoxes() {
  syncing_ = true;
  for (auto& [number, box] : boxes_) {
    if (!box) continue;
    box->setChecked(selection_.checked(number));
    layOutBox(number, box);
  }
  syncing_ = false;
}

void TSPX_Kont::NastavSouborNastaveni(const fs::path& file) {
  selection_.NastavSouborNastaveni(file);
  EdAdrKont->setText(q(file.string()));
  EdAdrKont->repaint();
}

void TSPX_Kont::PouzijNastaveni(const fs::path& file) {
  try {
    selection_.PouzijNastaveni(file);
  } catch (const std::exception&) {
    // The current selection stays; switching every check on behind the
    // user's back would run checks nobody chose.
    ShowMessage(loadFailedMessage(file));
  }
  refreshBoxes();
}

void TSPX_Kont::ZobrazStav(const std::string& text) {
  Edit1->setText(q(text));
  Edit1->repaint();
  if (OnStatus) OnStatus(text);
  if (running_) pumpEvents();
}

void TSPX_Kont::pumpEvents(bool now) {
  // A few times a second is enough to repaint and to see "Zastavit".
  const std::int64_t ms = QDateTime::currentMSecsSinceEpoch();
  if (!now && ms - lastPumpMs_ < 50) return;
  lastPumpMs_ = ms;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TSPX_Kont::ButStopClick() {
  if (running_) stopRequested_ = true;
}

void TSPX_Kont::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && running_) {
    ButStopClick();
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

bool TSPX_Kont::UlozNastaveniPoDotazu() {
  if (!selection_.NastaveniZmeneno()) return true;
  Question question;
  question.line1 = "Bylo měněno nastavení kontrol.";
  question.line2 = "Mám jej uložit?";
  question.yesFocused = true;
  if (!AskQuestion(question).yes) {
    // Asked once: the next run or the close asks again only after a new change.
    selection_.acceptWithoutSaving();
    return true;
  }
  const fs::path file = selection_.SouborNastaveni();
  try {
    selection_.UlozNastaveni(file);
  } catch (const std::exception& e) {
    // The change stays marked, so it is offered again.
    showMessageOf(e);
    return false;
  }
  try {
    storeSelectionFile(options_.zrkIni, file);
  } catch (const std::exception& e) {
    showMessageOf(e);
  }
  return true;
}

void TSPX_Kont::showMessageOf(const std::exception& e) {
  // The directory of the plan that holds the table, the plan data's when none does.
  fs::path directory;
  if (ovr98_) {
    directory = ovr98_->PlanDirectory();
    if (const auto* engineError = dynamic_cast<const engine::EngineError*>(&e)) {
      const std::string table = fs::path(engineError->table()).filename().string();
      for (const fs::path& dir : {ovr98_->PlanDirectory(), ovr98_->ManagementSetDirectory(), ovr98_->CodeListDirectory()}) {
        if (!table.empty() && !dir.empty() && engine::findTableFile(dir, table)) {
          directory = dir;
          break;
        }
      }
    }
  }
  ShowMessage(sources::CzechErrorText(e, directory));
}

void TSPX_Kont::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (shown_) return;
  shown_ = true;
  Tb_Chyb.setDatabaseName(kErrorTableDatabase);
  Tb_Chyb.setTableName(kErrorTableName);
  NovyLesniCelek();
}

void TSPX_Kont::closeEvent(QCloseEvent* e) {
  if (running_ || !UlozNastaveniPoDotazu()) {
    e->ignore();
    return;
  }
  if (vzq_) vzq_->close();
  e->accept();
}

void TSPX_Kont::NovyLesniCelek() {
  if (unit_) unit_->VratOvr98();
  unit_.reset();
  unit_ = std::make_unique<sources::TLesniCelek>();
  if (const fs::path dir = unitProgramDirectory(); !dir.empty()) unit_->SetAdresarProgramu(dir);
  world_->ObjectModel()->SetNextElement(unit_.get());
}

fs::path TSPX_Kont::unitProgramDirectory() const {
  // The unit looks for its tables in "ciselnik" beside the program; when
  // zrk.ini has moved the code lists (CISELNIK) to a directory of that name,
  // the unit looks there, as the data form does.
  if (ovr98_) {
    const fs::path codeLists = ovr98_->CodeListDirectory();
    if (UpperCaseAscii(codeLists.filename().string()) == "CISELNIK" && fs::is_directory(codeLists)) {
      return codeLists.parent_path();
    }
  }
  return options_.programDirectory;
}

void TSPX_Kont::setControlsEnabled(bool enabled) {
  for (QPushButton* b : {ButOdpojVse, ButPripojVse, ButVZQ, ButVse, ButChyb, ButSest, ButUlNast, ButNactKont}) {
    b->setEnabled(enabled);
  }
  for (auto& [number, box] : boxes_) {
    if (box) box->setEnabled(enabled && isCheckBuilt(number));
  }
  ButStop->setEnabled(!enabled);
}

// ---- buttons ---------------------------------------------------------------------

void TSPX_Kont::ButOdpojVseClick() {
  selection_.setAll(false);
  refreshBoxes();
}

void TSPX_Kont::ButPripojVseClick() {
  selection_.setAll(true);
  refreshBoxes();
}

void TSPX_Kont::ButVZQClick() {
  if (!vzq_) return;
  vzq_->show();
  vzq_->raise();
}

void TSPX_Kont::ButVseClick() {
  // The management-set loader lets pending events through: a second click
  // must not free the unit that the first run is filling.
  if (running_) return;
  running_ = true;
  stopRequested_ = false;
  setControlsEnabled(false);
  LabelPrubeh->clear();
  struct Restore {
    TSPX_Kont& f;
    ~Restore() {
      // What the user clicked while the controls were disabled (also what
      // the loaders' own event pumps left queued) is dropped now, before
      // the controls come back.
      f.pumpEvents(true);
      f.running_ = false;
      f.setControlsEnabled(true);
    }
  } restore{*this};
  try {
    NovyLesniCelek();
    ZobrazStav(kStatusPreparing);
    const TMnozinaKontrol set = selection_.VytvorMnozinuKontrol();
    if (!UlozNastaveniPoDotazu()) return;
    if (!ovr98_) {
      ShowMessage("Neúspěšné otevření souboru s údaji.");
      return;
    }
    CheckEngine engine;
    engine.zrkIni = options_.zrkIni;
    engine.setMessageSink([](const std::string& text) { ShowMessage(text); });
    CheckRunHooks hooks;
    hooks.status = [this](const std::string& text) { ZobrazStav(text); };
    hooks.checkSet = [this] { return selection_.VytvorMnozinuKontrol(); };
    hooks.progress = [this](int done, int total) {
      LabelPrubeh->setText(q("oddělení " + std::to_string(done) + " z " + std::to_string(total)));
      LabelPrubeh->repaint();
    };
    hooks.stopRequested = [this] {
      pumpEvents();
      return stopRequested_;
    };
    const CheckRunResult result = ProvedKontroly(*unit_, *ovr98_, Tb_Chyb, set, engine, hooks);
    ZobrazStav(std::string(result.stopped ? kStatusStopped : kStatusDone) + kFindingsCount + std::to_string(result.findings));
  } catch (const std::exception& e) {
    showMessageOf(e);
  }
}

void TSPX_Kont::SetChybyForm(TSpx_Chyby* form) {
  chyby_ = form;
  if (chyby_) chyby_->PlanDirectory = [this] { return ovr98_ ? ovr98_->PlanDirectory() : fs::path(); };
}

void TSPX_Kont::ButChybClick() {
  if (chyby_) chyby_->exec();
}

void TSPX_Kont::ButSestClick() {
  if (!report_) return;
  try {
    std::vector<ErrorRow> rows;
    if (ovr98_) rows = readErrorTable(ovr98_->PlanDirectory());
    report_->SetLines(ErrorRowTexts(rows));
  } catch (const std::exception& e) {
    showMessageOf(e);
    return;
  }
  if (ShowReport) ShowReport(*report_);
  else report_->Preview(this);
}

void TSPX_Kont::ButUlNastClick() {
  std::string chosen = VyhledejSoubor(selection_.SouborNastaveni().string(), kSaveChooserCaption, kSelectionMask);
  if (chosen == sources::kNicSeNavybralo) return;
  const fs::path file = selectionSavePath(chosen);
  try {
    selection_.UlozNastaveni(file);
  } catch (const std::exception& e) {
    showMessageOf(e);
    return;
  }
  NastavSouborNastaveni(file);
  try {
    storeSelectionFile(options_.zrkIni, file);
  } catch (const std::exception& e) {
    showMessageOf(e);
  }
  ShowMessage("Uloženo do souboru \"" + file.string() + "\"");
}

void TSPX_Kont::ButNactKontClick() {
  std::string chosen = VyhledejSoubor(selection_.SouborNastaveni().string(), kLoadChooserCaption, kSelectionMask);
  if (chosen == sources::kNicSeNavybralo) return;
  const fs::path file(chosen);
  const fs::path previous = selection_.SouborNastaveni();
  bool read = false;
  try {
    read = selection_.PouzijNastaveni(file);
  } catch (const std::exception&) {
    read = false;
  }
  if (!read) {
    // Nothing changes: not the boxes, not the current file, not zrk.ini.
    selection_.NastavSouborNastaveni(previous);
    ShowMessage(loadFailedMessage(file));
    return;
  }
  NastavSouborNastaveni(file);
  refreshBoxes();
  selection_.markChanged();
  try {
    storeSelectionFile(options_.zrkIni, file);
  } catch (const std::exception& e) {
    showMessageOf(e);
  }
}

// ---- the enterprise-check form -------------------------------------------------------

TSPXKoVZQ::TSPXKoVZQ(TSPX_Kont& main, QWidget* parent) : QWidget(parent, Qt::Window), main_(main) {
  setObjectName(QStringLiteral("SPXKoVZQ"));
  setWindowTitle(QStringLiteral("SPXKoVZQ"));
  setFixedSize(kVzqWidth, kVzqHeight);
  for (const CheckBoxInfo& info : checkBoxes()) {
    if (info.form != CheckFormKind::Enterprise) continue;
    main_.AddEnterpriseBox(info.number, checkBox(this, info));
  }
  main_.SetVzqForm(this);
  const fs::path file = storedSelectionFile(main_.Options().zrkIni, main_.Options().programDirectory);
  main_.NastavSouborNastaveni(file);
  main_.PouzijNastaveni(file);
}

}  // namespace lhp::checker
