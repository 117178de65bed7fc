#pragma once
// TFSp_RSLW: the management-set editor's main form. Five grids over the
// five definition sets of the forest unit's code-list container, the row
// buttons, the checks, the import of RSL.POM, and the save flow on closing.

#include <QPushButton>
#include <QTabWidget>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "seteditor/ui/element_set_grid.h"
#include "sources/forest_unit.h"

namespace lhp {
class TWorld;
}

namespace lhp::seteditor {

struct EditorOptions {
  // The editor's zrk.ini: the general source search opens on its
  // DATA_OBECNE, and the detection writes the source it recognised there.
  std::filesystem::path zrkIni;
  // A fixed source instead of the general source search (programs that run
  // unattended); unset: the user chooses in "Obecné hledání".
  std::function<std::string()> sourceDirectory;
  // Gives the new forest unit what it loads a database source with (the
  // unit pickers and logins of a program with a display).
  std::function<void(sources::TLesniCelek&)> prepareUnit;
  // What makes the forest unit's own 1998 data form; empty: the unit's default.
  std::function<std::unique_ptr<sources::TOvr98>()> ovr98Factory;
  std::filesystem::path programDirectory;
};

inline constexpr const char* kSaveFailed = "Pozor RSL není uložen správně";
inline constexpr const char* kSaved = "Ulozeno do číselníku tab_HS.";

class TFSp_RSLW : public QWidget {
  Q_OBJECT
 public:
  explicit TFSp_RSLW(EditorOptions options, QWidget* parent = nullptr);
  ~TFSp_RSLW() override;

  // The show flow: detect the source, load the unit and the definitions, bind the grids.
  void Zobraz();
  void NavazGridy();
  // The save flow after "Ano"; false (shown) when any step failed.
  bool Uloz();
  // The close question and the save; whether the form may close.
  bool ZavritPoDotazu();

  sources::TLesniCelek* LesniCelek() const { return unit_.get(); }
  TWorld* World() const { return world_.get(); }
  std::string AdresarRsl() const { return unit_ ? unit_->RSLNazev() : std::string(); }

  QTabWidget* pageContRSL = nullptr;
  TStringGridMuj* StGrmHSZasahRsl = nullptr;
  TStringGridMuj* StGrmHospSoubRsl = nullptr;
  TStringGridMuj* StGrmLesTypRsl = nullptr;
  TStringGridMuj* StGrmSpecPodHSRsl = nullptr;
  TStringGridMuj* StGrmDrKtgRsl = nullptr;
  QPushButton *ButCopRadHS, *ButPridRadHS, *ButUbRadHS, *ButPridRadLT, *ButUbRadLT, *Button2, *ButSetr;
  QPushButton *ButZkopRadDrKtg, *ButPridRadKtgDr, *ButUbRadKtgDr, *ButSetr1;
  QPushButton *ButZkopHSZasah, *ButPridHSZasah, *ButUbHSZasah;
  QPushButton *Button1, *ButZkopSpPodm, *ButPridSpPodm, *ButUbSpPodm, *Button3;

  // Removal of the current intervention with the clean-up of the set rows.
  void UberZasah();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  TStringGridMuj* newGrid(const char* name, TLesniMnozina* emptySet, int headerHeight);
  void sortSetsThenSpecies(bool setsFirst);

  EditorOptions options_;
  std::unique_ptr<TWorld> world_;
  std::unique_ptr<sources::TLesniCelek> unit_;
  // The empty sets shown until the form is shown.
  std::vector<std::unique_ptr<TLesniMnozina>> placeholders_;
  bool shown_ = false;
};

}  // namespace lhp::seteditor
