// The unit list window's administration buttons wired to the unit administration and the selection window.
#include "sources/ui/plan_admin_actions.h"

#include <QPlainTextEdit>
#include <QPointer>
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
  a.VybCarka = [](TFU_DTB_LESForm& f) {
    administer(f, [](LhcAdministration& x, FormLog& log) {
      log.Clear();
      x.VybCarka();
    });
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
