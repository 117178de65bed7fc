#pragma once
// The checker's forms: the main form TSPX_Kont ("Kontroly") with the check
// boxes, the buttons of the run, the error list, the report and the saved
// selection, and the enterprise-check form TSPXKoVZQ with the eleven
// enterprise boxes. Both forms' boxes stand over one CheckSelection; a box
// whose check this build does not perform is shown disabled, keeping the
// state the selection file gives it.
//
// The run ("Kontrolovat") disables every control of both forms and refuses
// to start again or to close the window until it has ended, since the
// management-set loader lets pending events through while it works. The
// window keeps repainting during the run: clicks made meanwhile reach the
// disabled controls and are dropped, never fired after the run. Beside the
// status line the run shows "oddělení n z N"; "Zastavit" (or Esc) ends it
// before the next compartment, keeping the rows written so far; the last
// status line gives the number of findings.

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "checker/check_selection.h"
#include "checker/check_set.h"
#include "engine/table.h"

class QKeyEvent;
class QLabel;
class QPushButton;

namespace lhp {
class TWorld;
namespace sources {
class TLesniCelek;
class TOvr98;
}  // namespace sources
}  // namespace lhp

namespace lhp::checker {

class TSPXKoVZQ;
class TSpx_Chyby;
class TQuickReport1;

// Captions of the file chooser of the selection commands.
inline constexpr const char* kSaveChooserCaption = "Adresář a soubor kam chceš uložit nastavení kontrol";
inline constexpr const char* kLoadChooserCaption = "Adresář a soubor ze kterého chceš načítat nastavení kontrol";
inline constexpr const char* kSelectionMask = "*.VBK";
// After the run's last status text: the number of rows in the error table.
inline constexpr const char* kFindingsCount = ", nálezů: ";

struct CheckFormsOptions {
  // zrk.ini of the program (Soubor_Nastaveni_Kontrol is kept there).
  std::filesystem::path zrkIni;
  // Where the default selection file brevok.vbk lives.
  std::filesystem::path programDirectory;
};

class TSPX_Kont : public QWidget {
  Q_OBJECT
 public:
  // FormCreate: numbered boxes, the world object, nothing changed.
  explicit TSPX_Kont(CheckFormsOptions options, QWidget* parent = nullptr);
  ~TSPX_Kont() override;

  // The program's other objects, made after this form (start-up order).
  void SetOvr98(sources::TOvr98* form) { ovr98_ = form; }
  // The error list reads the error table of the data form's plan directory.
  void SetChybyForm(TSpx_Chyby* form);
  void SetVzqForm(TSPXKoVZQ* form) { vzq_ = form; }
  void SetReport(TQuickReport1* report) { report_ = report; }

  QPushButton* ButOdpojVse;
  QPushButton* ButPripojVse;
  QPushButton* ButVZQ;
  QPushButton* ButVse;
  QPushButton* ButChyb;
  QPushButton* ButSest;
  QPushButton* ButUlNast;
  QPushButton* ButNactKont;
  QLabel* Label1;
  QLineEdit* EdAdrKont;
  QLineEdit* Edit1;
  // The run's progress beside the status line and the button that stops it.
  QLabel* LabelPrubeh;
  QPushButton* ButStop;
  engine::Table Tb_Chyb;

  // The box of a check number on either form; nullptr when it has none.
  QCheckBox* Box(int number) const;
  // Called by the enterprise form for each of its boxes.
  void AddEnterpriseBox(int number, QCheckBox* box);

  CheckSelection& Selection() { return selection_; }
  const CheckSelection& Selection() const { return selection_; }
  TMnozinaKontrol VytvorMnozinuKontrol() const { return selection_.VytvorMnozinuKontrol(); }
  sources::TLesniCelek* LesniCelek() const { return unit_.get(); }
  TWorld* World() const { return world_.get(); }
  bool RunActive() const { return running_; }

  // PouzijNastaveni: applies the file to both forms' boxes. A missing file
  // keeps the current selection silently (a first start has none); one
  // that cannot be read is reported and keeps it as well.
  void PouzijNastaveni(const std::filesystem::path& file);
  // NastavSouborNastaveni: the current selection file, shown in EdAdrKont.
  void NastavSouborNastaveni(const std::filesystem::path& file);
  // ZobrazStav: the status line, repainted at once.
  void ZobrazStav(const std::string& text);
  // UlozNastaveniPoDotazu: asks to save a changed selection. False when the
  // user said yes and the file could not be written (the change is kept).
  bool UlozNastaveniPoDotazu();

  // The file chooser of the selection commands (VyhledejSoubor): start
  // path, caption, mask -> the chosen path or "NicSeNavybralo". Tests
  // replace it.
  std::function<std::string(const std::string&, const std::string&, const std::string&)> VyhledejSoubor;
  // Called inside the run after each status text, while the controls are
  // disabled (tests use it to try a second click).
  std::function<void(const std::string&)> OnStatus;
  // Shows the report filled from the error table; the modal preview unless
  // replaced (tests write it to a file instead).
  std::function<void(const TQuickReport1&)> ShowReport;

  const CheckFormsOptions& Options() const { return options_; }

  // The button handlers.
  void ButOdpojVseClick();
  void ButPripojVseClick();
  void ButVZQClick();
  void ButVseClick();
  void ButChybClick();
  void ButSestClick();
  void ButUlNastClick();
  void ButNactKontClick();
  // Asks the run in progress to end before its next compartment.
  void ButStopClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void createBoxes();
  void layOutBox(int number, QCheckBox* box);
  void wireBox(int number, QCheckBox* box);
  // The boxes show the selection.
  void refreshBoxes();
  void NovyLesniCelek();
  std::filesystem::path unitProgramDirectory() const;
  void setControlsEnabled(bool enabled);
  void showMessageOf(const std::exception& e);
  // Lets the window repaint and take the events of the run's time (the
  // controls are disabled then, so what the user clicked is dropped).
  void pumpEvents(bool now = false);

  CheckFormsOptions options_;
  std::unique_ptr<TWorld> world_;
  std::unique_ptr<sources::TLesniCelek> unit_;
  CheckSelection selection_;
  std::map<int, QPointer<QCheckBox>> boxes_;
  sources::TOvr98* ovr98_ = nullptr;
  TSpx_Chyby* chyby_ = nullptr;
  TSPXKoVZQ* vzq_ = nullptr;
  TQuickReport1* report_ = nullptr;
  bool running_ = false;
  bool stopRequested_ = false;
  std::int64_t lastPumpMs_ = 0;
  bool syncing_ = false;
  bool shown_ = false;
};

class TSPXKoVZQ : public QWidget {
  Q_OBJECT
 public:
  // FormCreate: numbered boxes, the selection file from zrk.ini applied to
  // both forms.
  explicit TSPXKoVZQ(TSPX_Kont& main, QWidget* parent = nullptr);

 private:
  TSPX_Kont& main_;
};

// The box geometry of both forms.
inline constexpr int kBoxWidth = 201;
inline constexpr int kBoxHeight = 17;

}  // namespace lhp::checker
