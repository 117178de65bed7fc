// The services the programs install around their forms.
#include "sources/ui/program_services.h"

#include <QCoreApplication>
#include <QString>

#include "forest/forest_classes.h"
#include "framework/core/class_registry.h"
#include "framework/core/message_queue.h"
#include "framework/core/questions.h"
#include "framework/core/ui_services.h"
#include "framework/ui/gauge_form.h"
#include "framework/ui/world_application.h"
#include "sources/chooser.h"
#include "sources/ui/plan_admin_actions.h"

namespace lhp::sources {

// Points the process-wide UI, question, chooser and message queue hooks at members of this object,
// then registers classes and default list actions. The destructor clears the actions and the hooks
// in reverse order. Because the hooks refer to members, the object must outlive all code that uses
// them; the class registrations stay in place.
ProgramServices::ProgramServices(QCoreApplication& app, const std::string& programName) : ui_(programName) {
  QCoreApplication::setApplicationName(QString::fromStdString(programName));
  InstallQtTranslations(app);
  SetUi(&ui_);
  SetQuestions(&questions_);
  SetChooser(&chooser_);
  SetMessageQueue(&queue_);
  InstallGaugeFormFactory();
  RegisterFrameworkClasses();
  RegisterForestClasses();
  VychoziAkceSeznamuLHC() = AdministraceSeznamuLHC();
}

ProgramServices::~ProgramServices() {
  VychoziAkceSeznamuLHC() = {};
  SetMessageQueue(nullptr);
  SetChooser(nullptr);
  SetQuestions(nullptr);
  SetUi(nullptr);
}

}  // namespace lhp::sources
