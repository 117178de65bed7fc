// Tests of the world application's error handling.
#include "framework/ui/world_application.h"

#include <gtest/gtest.h>

#include <QTimer>

#include "framework/core/ui_services.h"
#include "framework/tools/world.h"

namespace lhp {
namespace {

// Runs a real application object and its event loop: one test lets an exception escape a timer
// callback, the other looks up Qt's own strings. The arguments live outside the tests because Qt
// keeps using argc and argv for as long as the application object exists.
int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

TEST(WorldApplication, EscapingErrorGoesToTheWorld) {
  WorldApplication app(argc, argv);
  ScopedRecordingUi ui;
  TWorld world;
  SetWorld(&world);
  QTimer::singleShot(0, &app, [] { throw Exception("x"); });
  // Queued behind the throwing timer, so exec() returns only if the loop survives the exception.
  QTimer::singleShot(0, &app, [&] { app.quit(); });
  app.exec();
  SetWorld(nullptr);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], "World Level Error :x");
}

TEST(WorldApplication, QtsOwnTextsAreCzech) {
  WorldApplication app(argc, argv);
  // Before installation a lookup returns its source text, which shows that the later results come
  // from the installed translations.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
  ASSERT_TRUE(InstallQtTranslations(app));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Zrušit"));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("Název &souboru:"));
  EXPECT_EQ(QCoreApplication::translate("QPrintPreviewDialog", "Print Preview"), QStringLiteral("Náhled tisku"));
}

}  // namespace
}  // namespace lhp
