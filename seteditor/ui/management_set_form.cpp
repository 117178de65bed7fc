// The management-set editor's main form: pages, grids, buttons and the save flow.
#include "seteditor/ui/management_set_form.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <filesystem>
#include <stdexcept>

#include "framework/streams/stream_format.h"
#include "base/codepage.h"
#include "forest/management/code_list_container.h"
#include "forest/management/management_sets.h"
#include "framework/core/message_queue.h"
#include "framework/core/questions.h"
#include "framework/core/ui_services.h"
#include "framework/tools/world.h"
#include "seteditor/definition_checks.h"
#include "seteditor/rsl_files.h"
#include "seteditor/tab_hs_rewrite.h"
#include "sources/ovr98.h"

namespace lhp::seteditor {

namespace fs = std::filesystem;

namespace {

// Builds the editor window over empty placeholder sets; the first showing then opens a forest
// unit, reads its data and binds the five grids to the sets of the unit's code-list container. The
// grids keep cell texts of their own, so the check and the save first write the cells into the
// sets and bind the grids again afterwards. Saving stores the definition files on both sides of
// the check and then writes the files that depend on them. Closing offers the same save and goes
// ahead only if it succeeds or is declined.
QString Q(const char* s) { return QString::fromUtf8(s); }

// The box starts without a parent and gets one from the layout that takes it in later. Adding the
// child moves it out of the form and into the box.
QGroupBox* groupBox(const char* caption, QWidget* child) {
  auto* box = new QGroupBox(Q(caption));
  QFont f(QString::fromLatin1(kGridFontFamily));
  f.setPixelSize(13);
  f.setBold(true);
  box->setFont(f);
  box->setStyleSheet(QStringLiteral("QGroupBox { color: navy; }"));
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(4, 4, 4, 4);
  l->addWidget(child);
  return box;
}

// One shown column: the element property, its width in pixels and its title, where "@$&" forces a
// line break.
struct Col {
  const char* property;
  int width;
  const char* header;
};

// The grid must already have a set, since VytvorSloupce takes the descriptors from its element
// class. All are hidden first, so that just the listed columns show once SloupceZPopisu rebuilds
// the grid.
void columns(TStringGridMuj& g, std::initializer_list<Col> cols) {
  g.VytvorSloupce();
  g.SkryjVsechnySloupce();
  for (const Col& c : cols) g.UkazSloupec(c.property, c.width, c.header, CellAlign::Centre);
  g.SloupceZPopisu();
}

// Shows a run of numbered properties: "SlHospSoub" with header "hs" gives SlHospSoub0 titled hs0,
// SlHospSoub1 titled hs1, and so on up to kLesTypColumns - 1. When first is given, that column is
// shown too, and firstHeader must then not be null, as it becomes a std::string.
void numberedColumns(TStringGridMuj& g, const std::string& property, const std::string& header, int width,
                     const char* first = nullptr, int firstWidth = 0, const char* firstHeader = nullptr) {
  g.VytvorSloupce();
  g.SkryjVsechnySloupce();
  if (first) g.UkazSloupec(first, firstWidth, firstHeader, CellAlign::Centre);
  for (int k = 0; k < kLesTypColumns; ++k) {
    g.UkazSloupec(property + std::to_string(k), width, header + std::to_string(k), CellAlign::Centre);
  }
  g.SloupceZPopisu();
}

}  // namespace

TFSp_RSLW::TFSp_RSLW(EditorOptions options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("FSp_RSLW"));
  setWindowTitle(QStringLiteral("FSp_RSLW"));
  resize(881, 536);
  // The world is made and installed before the grids and, later, the unit. The form owns it, and
  // the global pointer merely refers to it.
  world_ = std::make_unique<TWorld>();
  SetWorld(world_.get());

  // No unit exists yet, so an empty set of the right class tells the grid which columns it can
  // have. placeholders_ owns the set; the grid receives a bare pointer.
  placeholders_.push_back(std::make_unique<TCisHsMN>());
  StGrmHSZasahRsl = newGrid("StGrmHSZasahRsl", placeholders_.back().get(), 45);
  columns(*StGrmHSZasahRsl, {{"CISLO_HS", 49, "Číslo@$&HS"},
                             {"NAZEV_HS", 280, "Název@$&hosp.souboru"},
                             {"HOSP_ZP", 49, "Hosp.@$&způs."},
                             {"OBMYTI", 63, "Obmýtí"},
                             {"OBN_DOBA", 63, "Obnovní@$&doba"},
                             {"MZD", 63, "MZD@$&%"},
                             {"POC_PROR", 63, "Počátek@$&prořez."},
                             {"POC_PROB", 63, "Počátek@$&probír."},
                             {"POC_MYTKLID", 63, "Počátek@$&mýtního@$&klidu"},
                             {"ODVOZ_TEZ", 63, "Odvození@$&těžeb"}});
  placeholders_.push_back(std::make_unique<THospSoubRslMN>());
  StGrmHospSoubRsl = newGrid("StGrmHospSoubRsl", placeholders_.back().get(), 17);
  numberedColumns(*StGrmHospSoubRsl, "SlHospSoub", "hs", 33, "CisRad1", 54, "Čis.řád.");
  placeholders_.push_back(std::make_unique<TLesTypRslMN>());
  StGrmLesTypRsl = newGrid("StGrmLesTypRsl", placeholders_.back().get(), 17);
  // Seven points is also the smallest size the text routine shrinks to, so the texts here start at
  // the limit. The size is set after newGrid, which has already applied the general look.
  StGrmLesTypRsl->CellFont.setPointSize(7);
  numberedColumns(*StGrmLesTypRsl, "SlLesTyp", "lt", 33);
  placeholders_.push_back(std::make_unique<TSpecPodHSRslMN>());
  StGrmSpecPodHSRsl = newGrid("StGrmSpecPodHSRsl", placeholders_.back().get(), 45);
  columns(*StGrmSpecPodHSRsl, {{"UrciHS", 210, "Zpusob určení HS"},
                               {"PodminHS", 511, "Podmínka pro přepsání HS"},
                               {"MinZastoupHS", 140, "Min % HS"}});
  placeholders_.push_back(std::make_unique<TDrKtgRslMN>());
  StGrmDrKtgRsl = newGrid("StGrmDrKtgRsl", placeholders_.back().get(), 45);
  columns(*StGrmDrKtgRsl, {{"CisRadku", 49, "Č.řádku"},
                           {"Ktg_ZvlSt", 210, "Kategorie a zvláštní statut"},
                           {"ZkrDrev", 511, "Zkratky dřevin"},
                           {"DrevPodpur", 140, "Dřevin podporující HS"}});

  // The buttons begin as children of the form and move to their page when page() puts them in its
  // panel.
  auto button = [this](const char* name, const char* caption) {
    auto* b = new QPushButton(Q(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    return b;
  };
  ButCopRadHS = button("ButCopRadHS", "Zkopiruj řádek HS");
  ButPridRadHS = button("ButPridRadHS", "Přidej řádek HS");
  ButUbRadHS = button("ButUbRadHS", "Uber řádek HS");
  ButPridRadLT = button("ButPridRadLT", "Přidej řádek LT");
  ButUbRadLT = button("ButUbRadLT", "Uber řádek LT");
  Button2 = button("Button2", "Button2");
  ButSetr = button("ButSetr", "Setřid rádky");
  ButZkopRadDrKtg = button("ButZkopRadDrKtg", "Zkopíruj řádek");
  ButPridRadKtgDr = button("ButPridRadKtgDr", "Přidej řádek");
  ButUbRadKtgDr = button("ButUbRadKtgDr", "Uber řádek");
  ButSetr1 = button("ButSetr1", "Setřid rádky");
  ButZkopHSZasah = button("ButZkopHSZasah", "Zkopíruj řádek");
  ButPridHSZasah = button("ButPridHSZasah", "Přidej řádek");
  ButUbHSZasah = button("ButUbHSZasah", "Uber řádek");
  Button1 = button("Button1", "Proveď kontrolu");
  ButZkopSpPodm = button("ButZkopSpPodm", "Zkopíruj řádek");
  ButPridSpPodm = button("ButPridSpPodm", "Přidej řádek");
  ButUbSpPodm = button("ButUbSpPodm", "Uber řádek");
  Button3 = button("Button3", "Načti z původního textového RSL.POM");

  // The top widget takes all spare height, and the stretch after the buttons keeps them together
  // at the left. Without a top widget the page holds buttons alone, as the last tab does.
  auto page = [](const char* name, QWidget* top, std::initializer_list<QPushButton*> buttons) {
    auto* p = new QWidget;
    p->setObjectName(QString::fromLatin1(name));
    auto* l = new QVBoxLayout(p);
    if (top) l->addWidget(top, 1);
    auto* panel = new QHBoxLayout;
    for (QPushButton* b : buttons) panel->addWidget(b);
    panel->addStretch(1);
    l->addLayout(panel);
    return p;
  };
  // The first page: forest types in a 209-px top panel, right-aligned, the set rows below.
  auto* typesTop = new QWidget;
  typesTop->setFixedHeight(209);
  auto* typesTopLayout = new QHBoxLayout(typesTop);
  typesTopLayout->setContentsMargins(0, 0, 0, 0);
  typesTopLayout->addStretch(1);
  QGroupBox* ltBox = groupBox("Lesní typy", StGrmLesTypRsl);
  ltBox->setObjectName(QStringLiteral("GroupLesTypRsl"));
  ltBox->setFixedWidth(724);
  typesTopLayout->addWidget(ltBox);
  auto* types = new QWidget;
  auto* typesLayout = new QVBoxLayout(types);
  typesLayout->setContentsMargins(0, 0, 0, 0);
  typesLayout->addWidget(typesTop);
  QGroupBox* hsBox = groupBox("HS", StGrmHospSoubRsl);
  hsBox->setObjectName(QStringLiteral("GroupHospSoubRsl"));
  // The types panel above has a fixed height, so the stretch gives this box whatever is left.
  typesLayout->addWidget(hsBox, 1);

  pageContRSL = new QTabWidget(this);
  pageContRSL->setObjectName(QStringLiteral("pageContRSL"));
  pageContRSL->addTab(page("TabSHS_LT", types, {ButCopRadHS, ButPridRadHS, ButUbRadHS, ButPridRadLT, ButUbRadLT,
                                                Button2, ButSetr}),
                      Q("Hospodářské soubory podle typů"));
  pageContRSL->addTab(page("TabSDrKtg", groupBox("Dřeviny a kategorie pro řádek hosp.souboru", StGrmDrKtgRsl),
                           {ButZkopRadDrKtg, ButPridRadKtgDr, ButUbRadKtgDr, ButSetr1}),
                      Q("Dřeviny a kategorie pro řádek hosp.souborů"));
  pageContRSL->addTab(
      page("TabSHSZasah", groupBox("Pěstební a těžěbní zásahy v hospodářských souborech", StGrmHSZasahRsl),
           {ButZkopHSZasah, ButPridHSZasah, ButUbHSZasah}),
      Q("Pěstební a těžební zásahy v hosp.souborech"));
  pageContRSL->addTab(
      page("TabSSpecPodHS", groupBox("Speciální podmínky pro určení hospodářského souboru", StGrmSpecPodHSRsl),
           {Button1, ButZkopSpPodm, ButPridSpPodm, ButUbSpPodm}),
      Q("Speciální podminky pro hs"));
  pageContRSL->addTab(page("TabSDalFUN", nullptr, {Button3}), Q("Daší funkce"));
  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(0, 0, 0, 0);
  main->addWidget(pageContRSL);

  connect(ButCopRadHS, &QPushButton::clicked, this, [this] { StGrmHospSoubRsl->ZkopirujRadek(); });
  connect(ButPridRadHS, &QPushButton::clicked, this, [this] { StGrmHospSoubRsl->PridejRadek(); });
  connect(ButUbRadHS, &QPushButton::clicked, this, [this] { StGrmHospSoubRsl->UberRadek(); });
  connect(ButPridRadLT, &QPushButton::clicked, this, [this] { StGrmLesTypRsl->PridejRadek(); });
  connect(ButUbRadLT, &QPushButton::clicked, this, [this] { StGrmLesTypRsl->UberRadek(); });
  connect(Button2, &QPushButton::clicked, this, [this] { sortSetsThenSpecies(true); });
  connect(ButSetr, &QPushButton::clicked, this, [this] { sortSetsThenSpecies(true); });
  connect(ButZkopRadDrKtg, &QPushButton::clicked, this, [this] { StGrmDrKtgRsl->ZkopirujRadek(); });
  connect(ButPridRadKtgDr, &QPushButton::clicked, this, [this] { StGrmDrKtgRsl->PridejRadek(); });
  connect(ButUbRadKtgDr, &QPushButton::clicked, this, [this] { StGrmDrKtgRsl->UberRadek(); });
  connect(ButSetr1, &QPushButton::clicked, this, [this] { sortSetsThenSpecies(false); });
  connect(ButZkopHSZasah, &QPushButton::clicked, this, [this] { StGrmHSZasahRsl->ZkopirujRadek(); });
  connect(ButPridHSZasah, &QPushButton::clicked, this, [this] { StGrmHSZasahRsl->PridejRadek(); });
  // Does not call UberRadek directly like its neighbours: the number of a removed set must also go
  // from the grid of sets by forest type.
  connect(ButUbHSZasah, &QPushButton::clicked, this, [this] { UberZasah(); });
  // The check reads the unit's sets, not the cells, so all five grids are written back first. A
  // failure is shown here because exceptions must not escape into Qt's event loop. The grids are
  // bound again even then, as the check may have changed elements before it stopped.
  connect(Button1, &QPushButton::clicked, this, [this] {
    if (!unit_) return;
    for (TStringGridMuj* g : {StGrmLesTypRsl, StGrmHospSoubRsl, StGrmDrKtgRsl, StGrmSpecPodHSRsl, StGrmHSZasahRsl})
      g->GridDoMnoziny();
    try {
      KontrolaDefinic(*unit_);
    } catch (const std::exception& e) {
      ShowMessage(e.what());
    }
    NavazGridy();
  });
  connect(Button3, &QPushButton::clicked, this, [this] {
    // The loader receives the rebinding as a callback, so it can have the grids refreshed without
    // knowing the form.
    if (unit_) NactiRslPomDoGridu(*unit_, [this] { NavazGridy(); });
  });
}

TFSp_RSLW::~TFSp_RSLW() {
  // The grids show sets of the unit: unbind them before the unit goes, and
  // the unit before the world whose object model lists it.
  for (TStringGridMuj* g : {StGrmLesTypRsl, StGrmHospSoubRsl, StGrmDrKtgRsl, StGrmSpecPodHSRsl, StGrmHSZasahRsl})
    g->SetMnozina(nullptr);
  unit_.reset();
  // Clears the global pointer only while it still refers to this form's world, so a world
  // installed later by someone else stays.
  if (lhp::World() == world_.get()) SetWorld(nullptr);
}

// The form owns the grid through Qt, while the set stays with the caller. The columns are not made
// here: the caller must add them once the set is bound. Zvyrazneni 1 highlights the current cell
// alone.
TStringGridMuj* TFSp_RSLW::newGrid(const char* name, TLesniMnozina* emptySet, int headerHeight) {
  auto* g = new TStringGridMuj(this);
  g->setObjectName(QString::fromLatin1(name));
  g->NastavVzhled();
  g->AutoVyska = true;
  g->Zvyrazneni = 1;
  g->PrvniRadaHeigth = headerHeight;
  g->SetMnozina(emptySet);
  return g;
}

// Both grids are sorted in either case; setsFirst decides just which goes first.
void TFSp_RSLW::sortSetsThenSpecies(bool setsFirst) {
  if (setsFirst) {
    StGrmHospSoubRsl->SetridRadky("CisRad1", true);
    StGrmDrKtgRsl->SetridRadky("CisRadku", true);
  } else {
    StGrmDrKtgRsl->SetridRadky("CisRadku", true);
    StGrmHospSoubRsl->SetridRadky("CisRad1", true);
  }
}

void TFSp_RSLW::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window can be shown many times, for example after being hidden. Loading again would replace
  // the unit and lose the edits made so far.
  if (!shown_) Zobraz();
}

// Configures the unit, finds out the kind of source, reads the data, then the management-set
// tables, and binds the grids last. The settings must come before the detection, which may depend
// on them.
void TFSp_RSLW::Zobraz() {
  // Set before the work, so that another show event arriving meanwhile does not start a second
  // load.
  shown_ = true;
  unit_ = std::make_unique<sources::TLesniCelek>();
  if (!options_.programDirectory.empty()) unit_->SetAdresarProgramu(options_.programDirectory);
  if (options_.ovr98Factory) unit_->Ovr98Factory = options_.ovr98Factory;
  unit_->SetZrkIniDetekce(options_.zrkIni);
  // Runs after the other options and can therefore override them.
  if (options_.prepareUnit) options_.prepareUnit(*unit_);
  try {
    if (options_.sourceDirectory) {
      const std::string chosen = options_.sourceDirectory();
      // An empty choice skips the detection altogether; it does not fall back on the call without
      // a directory.
      if (!chosen.empty()) unit_->ZjistiDruhZdroje(chosen);
    } else {
      unit_->ZjistiDruhZdroje();
    }
    const std::uint8_t kind = unit_->DruhZdroje();
    // A 1998 data set is read through its data form, which also names the
    // management-set directory and lends its code lists to the checks.
    if (kind == kSourceParadox1998) {
      unit_->PripravMorvik98();
      // The unit looks for its own tables in "ciselnik" beside the program;
      // settings that moved the code lists to a CISELNIK directory move them too.
      if (sources::TOvr98* form = unit_->Ovr98KdyzJe()) {
        const fs::path codeLists = form->CodeListDirectory();
        // The name is compared ignoring case. With code lists in /data/Ciselnik the program
        // directory becomes /data, since the unit adds the last part itself.
        if (UpperCaseAscii(codeLists.filename().string()) == "CISELNIK" && fs::is_directory(codeLists)) {
          unit_->SetAdresarProgramu(codeLists.parent_path());
        }
      }
    }
    if (kind != kSourceUnknown) unit_->NactiLesniCelek();
  } catch (const std::exception& e) {
    // A failed read is reported but does not end the method: the set tables are still tried and
    // the grids still bound.
    ShowMessage(e.what());
  }
  const std::string dir = AdresarRsl();
  // The tables are read only if there is a container, a known directory and an HsRsl.Gmx in it,
  // whatever the case of its name; otherwise the container's sets stay as they are.
  if (TCiselGremo* gremo = CiselGremoOf(unit_.get());
      gremo && !dir.empty() && fs::exists(ResolveFileNameNoCase((fs::path(dir) / "HsRsl.Gmx").string()))) {
    NactiTabulkyHS(*gremo, dir, true);
  }
  // From here on the world's object model lists the unit, which is why the destructor drops the
  // unit before the world.
  world_->ObjectModel()->SetNextElement(unit_.get());
  NavazGridy();
}

// Without a unit or its container the grids keep the sets they have, at first the placeholders.
// The container is asked for its sets at each call, so a set that loading has replaced is picked
// up.
void TFSp_RSLW::NavazGridy() {
  if (!unit_) return;
  TCiselGremo* g = CiselGremoOf(unit_.get());
  if (!g) return;
  StGrmHSZasahRsl->SetMnozina(g->CisHsMN());
  StGrmLesTypRsl->SetMnozina(g->LesTypRslMN());
  StGrmSpecPodHSRsl->SetMnozina(g->SpecPodHSRslMN());
  StGrmDrKtgRsl->SetMnozina(g->DrKtgRslMN());
  StGrmHospSoubRsl->SetMnozina(g->HospSoubRslMN());
}

// Removes the current intervention together with the uses of its set number in the grid of sets by
// forest type.
void TFSp_RSLW::UberZasah() {
  TCiselGremo* g = unit_ ? CiselGremoOf(unit_.get()) : nullptr;
  // Without an intervention row (or without the set tables) there is nothing to remove.
  TObecnyLesniPrvek* row = StGrmHSZasahRsl->PrvekRadku(StGrmHSZasahRsl->Row());
  if (!g || !g->CisHsMN() || !row) return;
  // Brings the property up to date with the cell: if the user has just typed 15 over 12, the
  // number to delete is 15.
  StGrmHSZasahRsl->GridDoMnoziny();
  const auto* hs = As<TCisHs>(row);
  if (hs && g->HospSoubRslMN()) {
    // Keeps edits in the other grid, which the MnozinaDoGridu below would otherwise overwrite with
    // the old properties.
    StGrmHospSoubRsl->GridDoMnoziny();
    VymazHS(hs->CISLO_HS, *g->HospSoubRslMN());
    DoplnPrvniSloupec(*g->HospSoubRslMN());
    StGrmHospSoubRsl->MnozinaDoGridu();
  }
  // Comes last, because hs points to the element of this row and its number is needed above.
  StGrmHSZasahRsl->UberRadek();
}

// Each failure, thrown here or in a called function, ends in the one handler, which shows the same
// message whatever the cause and answers false. Steps already done are not undone, so files
// written before the failure remain.
bool TFSp_RSLW::Uloz() {
  const std::string dir = AdresarRsl();
  try {
    if (!unit_) throw std::runtime_error("no forest unit");
    TCiselGremo* gremo = CiselGremoOf(unit_.get());
    if (!gremo) throw std::runtime_error("no code-list container");
    // Done before the directory is checked, so even after a failed save the edits are in the sets
    // and survive the rebinding.
    for (TStringGridMuj* g : {StGrmLesTypRsl, StGrmHospSoubRsl, StGrmDrKtgRsl, StGrmSpecPodHSRsl, StGrmHSZasahRsl})
      g->GridDoMnoziny();
    if (dir.empty()) throw std::runtime_error("no management-set directory");
    if (!UlozTabulkyHS(*gremo, dir)) throw std::runtime_error("definition files not saved");
    KontrolaDefinic(*unit_);
    // Saved a second time because the check may have changed the definitions; the first save has
    // them on disk even if the check throws.
    if (!UlozTabulkyHS(*gremo, dir)) throw std::runtime_error("definition files not saved");
    // These outputs come after the check and the second save, so a failure in either leaves them
    // untouched.
    UlozRslPom(*unit_, dir);
    UlozRslTxt(*unit_, dir);
    PrepisTabHS(*unit_);
    ShowMessage(kSaved);
    NavazGridy();
    return true;
  } catch (const std::exception&) {
    ShowMessage(kSaveFailed);
    NavazGridy();
    return false;
  }
}

// Answers whether the form may close. Any answer other than yes closes it without saving.
bool TFSp_RSLW::ZavritPoDotazu() {
  Question q;
  q.caption = "Dotaz na uložení.";
  q.line1 = "Má se uložit nastavení DULMar ?";
  q.yesFocused = true;
  if (!AskQuestion(q).yes) {
    // Delivers the messages still queued, such as those a grid posts when it loses the focus,
    // while the form and its grids still exist.
    Messages().ProcessPending();
    return true;
  }
  // A failed save keeps the form open, so that the user can retry or leave with "Ne".
  return Uloz();
}

void TFSp_RSLW::closeEvent(QCloseEvent* event) {
  if (ZavritPoDotazu()) {
    event->accept();
  } else {
    // An ignored close event leaves the window open with its edits.
    event->ignore();
  }
}

}  // namespace lhp::seteditor
