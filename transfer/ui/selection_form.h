#pragma once
// TFVyber, the main form of the transfer "Sorvel 2005 - Výběr ": the
// source plan (left, "Odkud :") and the target plan (right, "Kam :") side
// by side, each grid over a query of its own data form's session; the
// level buttons show compartments, sub-compartments, stands or stand
// groups on both sides, "Výběr tabulky" shows any table on the left. While
// the synchronisation is attached, a change of the source grid's current
// row moves the target grid to the matching row, as deep as the target has
// it. The transfer buttons hand the source grid's rows to the engine.
//
// The two data forms each keep their own engine session, so their
// databases need no other names to live side by side: the queries name the
// plan database of their own form's session.

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "framework/data/sequential_find.h"

class QLabel;
class QPushButton;
class QTableView;

namespace lhp {
class TableCursor;
}  // namespace lhp

namespace lhp::engine {
class Query;
}  // namespace lhp::engine

namespace lhp::sources {
class TOvr98;
}  // namespace lhp::sources

namespace lhp::transfer {

class ConflictDialog;
class QueryModel;
class TFNahraj;
class TransferEngine;

struct SelectionOptions {
  std::filesystem::path zrkIni;            // empty: the file in force for the program
  std::filesystem::path programDirectory;  // empty: the running program's
  // The conflict dialog the engine asks (not owned); nullptr: the form's own TFNahraj.
  ConflictDialog* dialog = nullptr;
  // "Výběr tabulky": answers the table file the user chose, empty when none
  // was. Unset: the file chooser, opened on the source plan's directory.
  std::function<std::filesystem::path(const std::filesystem::path& startDirectory)> chooseTable;
};

class TFVyber : public QWidget {
  Q_OBJECT
 public:
  // Opens the target data form, then the source one (which reads and
  // keeps its directory as the transfer's source), and shows what is
  // missing of either plan.
  explicit TFVyber(SelectionOptions options = {}, QWidget* parent = nullptr);
  ~TFVyber() override;

  sources::TOvr98& Target() { return *target_; }
  sources::TOvr98& Source() { return *source_; }
  TFNahraj* ConflictForm() { return ownDialog_; }

  // The levels the buttons show.
  enum class Level { Oddeleni, Dilce, Porosty, Skupiny };
  void ShowLevel(Level level);
  // "Výběr tabulky": the chosen table in the source grid; detaches the synchronisation.
  void VyberTabulky();
  // Puts the target grid on the row matching the source grid's current row.
  void Synchronizuj();
  bool SynchronisationAttached() const { return attached_; }
  // "Řádek", "Celou tabulku", "Všechna data", "Smaž řádek", "Obnov".
  void NactiRadek();
  void NactiCelouTabulku();
  void NactiVse();
  void SmazRadek();
  void Obnov();

  // The grid rows (from 0) current on either side; -1 for none.
  int SourceRow() const;
  int TargetRow() const;
  void SetSourceRow(int row);
  void SetTargetRow(int row);
  QueryModel& SourceModel() { return *model1_; }
  QueryModel& TargetModel() { return *model2_; }

  QTableView* DBGrid1 = nullptr;  // the source
  QTableView* DBGrid2 = nullptr;  // the target
  QLabel* Label4 = nullptr;       // "Odkud :" and the source directory
  QLabel* Label3 = nullptr;       // "Kam :" and the target directory
  QPushButton* ButOdd = nullptr;
  QPushButton* ButDl = nullptr;
  QPushButton* ButPor = nullptr;
  QPushButton* ButSkup = nullptr;
  QPushButton* ButRadek = nullptr;
  QPushButton* ButCelTab = nullptr;
  QPushButton* ButVse = nullptr;
  QPushButton* Button1 = nullptr;  // "Výběr tabulky"
  QPushButton* ButObnov = nullptr;
  QPushButton* ButSmaz = nullptr;
  QPushButton* Button2 = nullptr;  // "pokus", hidden

 private:
  void buildControls();
  void openForms();
  // Opens the statement on both sides.
  void openLevel(const std::vector<std::string>& lines);
  void openSource();
  void openTarget();
  // Runs a button's work unless another one is running; an error ends it
  // with the standard report.
  void run(const std::function<void()>& work);
  TransferEngine& engine();

  SelectionOptions options_;
  std::unique_ptr<sources::TOvr98> target_;
  std::unique_ptr<sources::TOvr98> source_;
  TFNahraj* ownDialog_ = nullptr;
  ConflictDialog* dialog_ = nullptr;
  std::unique_ptr<TransferEngine> engine_;
  std::unique_ptr<engine::Query> query1_, query2_;
  std::unique_ptr<TableCursor> targetCursor_;
  QueryModel* model1_ = nullptr;
  QueryModel* model2_ = nullptr;
  TKSekvenFind finder_;
  bool attached_ = true;
  // Set while the grids are being refilled: the current rows change without a choice of the user.
  bool loading_ = false;
  // Set while a button's work runs.
  bool busy_ = false;
};

}  // namespace lhp::transfer
