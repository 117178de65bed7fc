#pragma once
// The listing window and its device: interpreters write listings through
// TMemoFormDevice into a TStdtxtForm, a rich-text window with a tool bar
// (open, save as TXT or RTF, find, font, abort, close), a word-wrap check box
// and a status bar with the caret's line and column.
//
// The window belongs to the application and the device to its interpreter:
// each only forgets the other when it goes. Closing the window leaves the
// device alive, writing into nothing, so an interpreter that still holds it
// draws its next listing harmlessly; freeing the device leaves the window
// open with what was written.
//
// Saved TXT files are cp1250 with CR LF line ends, as the plan's other
// listings; RTF files hold the plain text in the window's one font.

#include <QMainWindow>
#include <QPointer>
#include <string>

#include "framework/core/object_handles.h"
#include "mapping/device.h"

class QAction;
class QCheckBox;
class QTextEdit;
class QLineEdit;
class QDialog;

namespace lhp {

class TMemoFormDevice;

class TStdtxtForm : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr const char* kSaveQuestion = "Obsah souboru byl změněn ... uložit?";
  static constexpr const char* kAbortLine = "***** Přerušeno uživatelem !!!!!! *****";
  static constexpr const char* kSaveFilter = "textový soubor (*.TXT)|*.txt|RTF soubor (RTF)|*.rtf";
  static constexpr const char* kOpenFilter = "Text, RTF|*.txt;*.rtf";
  static constexpr const char* kSaveTitle = "Uložení protokolu do souboru";

  // Made by the memo device; deleted by Qt when closed.
  explicit TStdtxtForm(TMemoFormDevice* device);
  ~TStdtxtForm() override;

  bool Closing = false;
  bool Modified = false;
  bool Listing = false;
  std::string PendingLine;
  TMemoFormDevice* Device() const { return device_.get(); }
  void SetDevice(TMemoFormDevice* d) { device_ = d; }

  // Appends to the pending line, which replaces the last line of the text.
  void Write(const std::string& text);
  // Ends the pending line and starts a new line of one blank.
  void WriteLn(const std::string& text);
  void ClearText();
  void BeginListing();
  void EndListing() { Listing = false; }

  // The text's lines (blocks), for callers that read the listing.
  std::vector<std::string> Lines() const;
  QTextEdit* RichEdit() const { return edit_; }
  QCheckBox* WrapLines() const { return wrap_; }
  QString StatusText() const;
  QAction* action(const char* name) const;
  // The file the save dialog's default extension gives ("TXT" or "RTF").
  const QString& DefaultExtension() const { return defaultExt_; }
  // The save dialog's filter changed to the index-th filter (0 is TXT).
  void SaveDialogTypeChange(int index);

  // The actions without their dialogs, for callers with a file already chosen.
  void SaveToFile(const QString& path);
  void LoadFromFile(const QString& path);
  // Searches from one character after the selection start; selects the
  // find, or shows "Text <s> Nenalezen !". Answers whether it was found.
  bool FindText(const QString& text);

  void OpenExecute();
  void SaveExecute();
  void FindTextExecute();
  void SetFontExecute();
  void AbortExecute();
  void CloseFormExecute() { close(); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QAction* addAction(const char* name, const char* caption, const char* hint);
  void showCaret();
  void rememberDirectory(const QString& path);

  QTextEdit* edit_ = nullptr;
  QCheckBox* wrap_ = nullptr;
  QDialog* findDialog_ = nullptr;
  QLineEdit* findText_ = nullptr;
  QString defaultExt_ = QStringLiteral("TXT");
  QString directory_;
  WeakRef<TMemoFormDevice> device_;
  bool writing_ = false;  // the window's own writes are not the user's edits
};

class TMemoFormDevice : public TDevice {
  LHP_CLASS(TMemoFormDevice, TDevice)
 public:
  // Opens the window (shown, owned by the application).
  TMemoFormDevice();
  ~TMemoFormDevice() override;

  // The window, or nil once the user has closed it.
  TStdtxtForm* Form() const { return form_.data(); }
  // The window went: the device writes into nothing from now on.
  void FormClosed() { form_ = nullptr; }

  std::int32_t Left() const;
  void SetLeft(std::int32_t v);
  std::int32_t Top() const;
  void SetTop(std::int32_t v);
  std::int32_t Width() const;
  void SetWidth(std::int32_t v);
  std::int32_t Height() const;
  void SetHeight(std::int32_t v);
  std::string Caption() const;
  void SetCaption(const std::string& text);

  void* GetHandle() override { return Form(); }
  void SetVisible(bool visible) override;
  void Clear() override;
  void Write(const std::string& text) override;
  void WriteLn(const std::string& text) override;
  void BeginPage() override;
  void EndPage() override;
  void Reserved() override {}
  void SetupPage() override {}

 private:
  QPointer<TStdtxtForm> form_;
};

// The minimal RTF of a plain text in one font (what the window saves), and
// the plain text of an RTF file (groups of destinations left out).
std::string PlainTextToRtf(const QString& text, const QString& fontFamily, int pointSize);
QString RtfToPlainText(const std::string& rtf);

// Registers the Qt devices that scripts create by name (TMemoFormDevice)
// and installs the tile device as the universal interpreter's strip device.
void RegisterMappingUiClasses();

}  // namespace lhp
