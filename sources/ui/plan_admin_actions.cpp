// The unit list window's administration buttons wired to the unit administration and the selection window.
#include "sources/ui/plan_admin_actions.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTableWidget>
#include <memory>

#include "engine/engine_error.h"
#include "sources/plan_unit_admin.h"
#include "sources/ui/plan_admin_dialogs.h"
#include "sources/ui/unit_selection_window.h"

namespace lhp::sources {

namespace {

// The list window's log.
class FormLog : public CopyLog {
 public:
  explicit FormLog(TFU_DTB_LESForm& f) : form_(&f) {}
  void Add(const std::string& line) override {
    if (form_) form_->Zapis(line);
  }
  void Clear() override {
    if (form_) form_->Log->clear();
  }

 private:
  QPointer<TFU_DTB_LESForm> form_;
};

template <class Op>
void administer(TFU_DTB_LESForm& f, Op op) {
  FormLog log(f);
  QtKeyPrompt keys(&f);
  LhcAdministration admin(f.Seznam(), keys, f.Status(), &log);
  op(admin, log);
}

}  // namespace

AkceSeznamuLHC AdministraceSeznamuLHC() {
  AkceSeznamuLHC a;
  a.ZrusLHC = [](TFU_DTB_LESForm& f) { administer(f, [](LhcAdministration& x, FormLog&) { x.ZrusLHC(); }); };
  a.PrecislujLHC = [](TFU_DTB_LESForm& f) { administer(f, [](LhcAdministration& x, FormLog&) { x.PrecislujLHC(); }); };
  // LHP_NOVA stays connected from one copy to the next.
  auto nova = std::make_shared<PlanDatabase>("LHP_NOVA");
  a.KopirujLHC = [nova](TFU_DTB_LESForm& f) {
    administer(f, [&](LhcAdministration& x, FormLog& log) {
      log.Clear();
      x.KopirujLHC(*nova);
    });
  };
  // The stand groups found are listed in the auxiliary grid and, as
  // conditions, in the log; a second press returns to the list.
  a.VybCarka = [](TFU_DTB_LESForm& f) {
    if (f.PomocnaMrizka->isVisible()) {
      f.PomocnaMrizka->hide();
      f.GridLHC->show();
      return;
    }
    FormLog log(f);
    log.Clear();
    const std::vector<ApostropheRow> found = HledejApostrofy(f.Seznam().LHP_DATABASE());
    QTableWidget* g = f.PomocnaMrizka;
    g->clear();
    g->setColumnCount(7);
    g->setHorizontalHeaderLabels({"LHC_KOD", "ODD", "DIL", "POR", "PSK", "PSK_P", "PSK_TEXT"});
    g->setRowCount(static_cast<int>(found.size()));
    for (int r = 0; r < static_cast<int>(found.size()); ++r) {
      const ApostropheRow& x = found[static_cast<std::size_t>(r)];
      const QString cells[] = {QString::number(x.kod), QString::number(x.odd), QString::fromStdString(x.dil),
                               QString::fromStdString(x.por), QString::fromStdString(x.psk), QString::number(x.psk_p),
                               QString::fromStdString(x.text)};
      for (int c = 0; c < 7; ++c) g->setItem(r, c, new QTableWidgetItem(cells[c]));
      log.Add(ApostropheCondition(x));
    }
    f.GridLHC->hide();
    g->show();
  };
  a.LHCVybery = [](TFU_DTB_LESForm& f) {
    const std::optional<LHCKey> key = f.Vybrana();
    if (!key) return;
    TFU_DTB_LES* list = &f.Seznam();
    // The window's own session logs in with the list's alias and user; the
    // password is asked again, never kept. Used while the window opens only.
    ConnectionFactory sessions = [list](const std::string& name) {
      auto db = std::make_unique<PlanDatabase>(name);
      if (!list->PrihlasDoDatabaze(*db, kDefaultUser, kDefaultAlias))
        throw engine::EngineError("Database is not connected", name);
      return db;
    };
    TFDtbVyb::Open(std::move(sessions), *key, f.Seznam().Nazev(f.Seznam().Current()), &f);
  };
  return a;
}

}  // namespace lhp::sources
