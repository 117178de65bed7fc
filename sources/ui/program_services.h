#pragma once
// The services every program installs before it makes its forms (Qt's Czech
// texts, the UI and question services, the directory chooser, the message
// queue on the event loop, the gauge form, the framework's and the forest
// model's classes), and removes again after its forms are gone.

#include <string>

#include "framework/ui/qt_message_queue.h"
#include "framework/ui/qt_ui_services.h"
#include "framework/ui/question_dialogs.h"
#include "sources/ui/chooser_dialog.h"

class QCoreApplication;

namespace lhp::sources {

class ProgramServices {
 public:
  // Sets the application's name and installs every service; `app` outlives this.
  ProgramServices(QCoreApplication& app, const std::string& programName);
  ~ProgramServices();
  ProgramServices(const ProgramServices&) = delete;
  ProgramServices& operator=(const ProgramServices&) = delete;

 private:
  QtUiServices ui_;
  QtQuestionService questions_;
  QtChooser chooser_;
  QtMessageQueue queue_;
};

}  // namespace lhp::sources
