// The listing window (TStdtxtForm) and the memo device that writes into it.
#include "mapping/ui/text_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <algorithm>
#include <cctype>
#include <exception>

#include "base/codepage.h"
#include "framework/core/class_builder.h"
#include "framework/core/class_registry.h"
#include "framework/core/message_queue.h"
#include "framework/core/questions.h"
#include "framework/core/ui_services.h"
#include "framework/tools/tools.h"
#include "mapping/interpreters.h"
#include "mapping/mapping_classes.h"
#include "mapping/ui/bitmap_devices.h"

namespace lhp {

namespace {

// Shows a listing in a text window and lets an interpreter write to it through a device.
// TMemoFormDevice creates its TStdtxtForm and forwards text and page calls to it; when either goes
// first, it tells the other, so neither calls into a dead partner. BeginPage marks the window as
// listing, and closeEvent refuses to close it while that mark is set. The writing_ flag separates
// the program's edits from the user's, and PendingLine holds the line still being written. Text is
// loaded and saved in code page 1250 or as RTF, with a converter for each direction.
QString q(const std::string& s) { return QString::fromStdString(s); }

// The dialogs take "caption|pattern|caption|pattern" filters; Qt wants
// "caption (pattern);;caption (pattern)".
QString qtFilter(const char* filter) {
  const QStringList parts = QString::fromUtf8(filter).split(QLatin1Char('|'));
  QStringList out;
  // Parts are taken in pairs and a last part without a partner is dropped. "Text|*.txt;*.csv"
  // becomes "Text (*.txt *.csv)".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString pattern = parts[i + 1];
    pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
    out << parts[i] + QStringLiteral(" (") + pattern + QLatin1Char(')');
  }
  return out.join(QStringLiteral(";;"));
}

// A number of an RTF control word or hex byte; a damaged file gives 0.
int rtfNumber(const std::string& digits, int base) {
  int v = 0;
  bool negative = false;
  for (char ch : digits) {
    // A minus is accepted only while the value is still 0, so "-12" gives -12 and "1-2" gives 0.
    if (ch == '-' && v == 0) {
      negative = true;
      continue;
    }
    const int d = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0'
                  : base == 16 && std::isxdigit(static_cast<unsigned char>(ch))
                      ? std::tolower(static_cast<unsigned char>(ch)) - 'a' + 10
                      : -1;
    if (d < 0) return 0;
    v = v * base + d;
    // The limit is checked after each digit, so v never exceeds 16000015 before the return and
    // cannot overflow.
    if (v > 1000000) return 0;
  }
  return negative ? -v : v;
}

// Runs a window operation on the device's behalf: a failure must not reach
// the interpreter that writes.
template <class F>
void swallow(F&& f) {
  try {
    f();
  } catch (const std::exception&) {
  }
}

}  // namespace

// ---- RTF of plain text ----

std::string PlainTextToRtf(const QString& text, const QString& fontFamily, int pointSize) {
  std::string out = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0 ";
  for (QChar c : fontFamily) {
    // Characters that would end the font table entry or its group are left out of the name, and so
    // are those beyond ASCII.
    if (c.unicode() < 128 && c != QLatin1Char(';') && c != QLatin1Char('{') && c != QLatin1Char('}')) {
      out += static_cast<char>(c.unicode());
    }
  }
  // RTF counts font size in half points: 10 points are written as fs20, and sizes below 1 count as
  // 1. The uc1 announces one fallback character after every Unicode escape.
  out += ";}}\\uc1\\f0\\fs" + std::to_string(std::max(1, pointSize) * 2) + " ";
  for (QChar c : text) {
    const char16_t u = c.unicode();
    // Only the line feed makes a paragraph; the carriage return is dropped below, so a CR LF pair
    // does not give two.
    if (u == u'\n' || u == QChar::ParagraphSeparator) {
      out += "\\par\r\n";
    } else if (u == u'\r') {
    } else if (u == u'\t') {
      out += "\\tab ";
    } else if (u == u'\\' || u == u'{' || u == u'}') {
      out += '\\';
      out += static_cast<char>(u);
    } else if (u < 128) {
      out += static_cast<char>(u);
    } else {
      // RTF takes the code as a signed 16-bit number: U+017E is written as 382, U+F000 as -4096.
      // The question mark is the fallback for readers without Unicode. Characters beyond 16 bits
      // go out as their two surrogates.
      out += "\\u" + std::to_string(static_cast<std::int16_t>(u)) + "?";
    }
  }
  out += "}";
  return out;
}

// One pass over the bytes keeps the text and drops the formatting; control words not named in the
// chain below have no effect.
QString RtfToPlainText(const std::string& rtf) {
  QString out;
  // Per group: whether its text is left out (font tables, info, \* destinations).
  std::vector<bool> skip{false};
  // The first counts the fallback characters still to be dropped after a Unicode escape, the
  // second how many each escape brings.
  int skipAfterUnicode = 0, uc = 1;
  std::string bytes;  // \'hh bytes waiting for conversion
  const auto flushBytes = [&] {
    if (!bytes.empty()) out += q(CodePage::cp1250().toUtf8(bytes));
    bytes.clear();
  };
  // Plain characters go through here, so that a fallback is counted off before the group's skip
  // flag is looked at.
  const auto put = [&](QChar c) {
    if (skipAfterUnicode > 0) {
      --skipAfterUnicode;
      return;
    }
    if (!skip.back()) out += c;
  };
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    const char c = rtf[i];
    // Hex bytes are gathered while they follow one another. Anything else converts them first, so
    // they land in the output ahead of what comes next and under the group they belong to.
    if (c != '\\' || i + 1 >= rtf.size() || rtf[i + 1] != '\'') flushBytes();
    if (c == '{') {
      // A new group inherits the flag, so groups nested in a font table stay hidden too.
      skip.push_back(skip.back());
    } else if (c == '}') {
      // The outermost entry is never removed: a surplus closing brace would otherwise leave
      // skip.back() without an element.
      if (skip.size() > 1) skip.pop_back();
    } else if (c == '\r' || c == '\n') {
    } else if (c == '\\' && i + 1 < rtf.size()) {
      const char n = rtf[i + 1];
      if (n == '\\' || n == '{' || n == '}') {
        put(QLatin1Char(n));
        ++i;
      } else if (n == '\'' && i + 3 < rtf.size()) {
        const std::string hex = rtf.substr(i + 2, 2);
        i += 3;
        // A hex byte counts as one fallback character: after the escape for 382, a following byte
        // 9e is dropped and the letter appears once.
        if (skipAfterUnicode > 0) {
          --skipAfterUnicode;
        } else if (!skip.back()) {
          bytes += static_cast<char>(rtfNumber(hex, 16));
        }
      } else if (n == '*') {
        // This mark means a reader may ignore the destination, so the rest of the group is left
        // out.
        skip.back() = true;
        ++i;
      } else if (std::isalpha(static_cast<unsigned char>(n))) {
        std::size_t j = i + 1;
        while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
        const std::string word = rtf.substr(i + 1, j - i - 1);
        std::size_t k = j;
        if (k < rtf.size() && (rtf[k] == '-' || std::isdigit(static_cast<unsigned char>(rtf[k])))) ++k;
        while (k < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[k]))) ++k;
        const std::string arg = rtf.substr(j, k - j);
        // A single space after a control word belongs to it and is not text. In "\fs20 A" the word
        // is fs, the argument 20, and the next character read is A.
        if (k < rtf.size() && rtf[k] == ' ') ++k;
        // Set to the last character used, because the loop adds one.
        i = k - 1;
        if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info" || word == "pict") {
          skip.back() = true;
        } else if (word == "par" || word == "line") {
          put(QLatin1Char('\n'));
        } else if (word == "tab") {
          put(QLatin1Char('\t'));
        } else if (word == "uc" && !arg.empty()) {
          uc = std::max(0, rtfNumber(arg, 10));
        } else if (word == "u" && !arg.empty() && arg != "-") {
          const int v = rtfNumber(arg, 10);
          // A negative code is brought back by adding 65536: -4096 gives 61440. The character is
          // appended directly, since put would take it for a fallback still owed to an earlier
          // escape. A code out of range adds nothing, but its fallback is dropped all the same.
          if (!skip.back() && v > -32769 && v < 65536) out += QChar(static_cast<char16_t>(v < 0 ? v + 65536 : v));
          skipAfterUnicode = uc;
        }
      } else {
        // A backslash before any other character is passed over together with it.
        ++i;
      }
    } else {
      put(QLatin1Char(c));
    }
  }
  flushBytes();
  // One newline is taken off the end, so a closing par does not leave an empty line.
  if (out.endsWith(QLatin1Char('\n'))) out.chop(1);
  return out;
}

// ---- the window ----

TStdtxtForm::TStdtxtForm(TMemoFormDevice* device) : device_(device) {
  // Qt deletes the window once a close is accepted, so nobody else may delete it after that.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("StdtxtForm"));
  setWindowTitle(QStringLiteral("StdtxtForm"));
  setGeometry(342, 180, 508, 377);

  edit_ = new QTextEdit(this);
  edit_->setObjectName(QStringLiteral("RichEdit"));
  edit_->setLineWrapMode(QTextEdit::NoWrap);
  edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setCentralWidget(edit_);
  statusBar()->showMessage(QStringLiteral("0/0"));

  auto* tools = addToolBar(QStringLiteral("Nástroje"));
  tools->addAction(addAction("Open", "Otevřít", "Otevření souboru"));
  tools->addAction(addAction("Save", "Uložit", "Uložení do souboru"));
  tools->addAction(addAction("FindText", "Najít text", "Vyhledání textu"));
  tools->addAction(addAction("SetFont", "Změna písma", "Nastavení písma"));
  tools->addSeparator();
  QAction* abort = addAction("Abort", "Přerušit", "Přerušení výpisu");
  tools->addAction(abort);
  tools->addSeparator();
  tools->addAction(addAction("CloseForm", "Zavřít", "Zavření formuláře"));
  // The tool button's own hint, as the button shows it.
  if (QWidget* w = tools->widgetForAction(abort)) w->setToolTip(QStringLiteral("Přerušit výpis"));

  auto* options = addToolBar(QStringLiteral("Volby"));
  wrap_ = new QCheckBox(QStringLiteral("Zalamovat řádky"), options);
  wrap_->setObjectName(QStringLiteral("cb_WrapLines"));
  options->addWidget(wrap_);

  // Actions are found again by object name, so the names here must match those given to addAction
  // exactly; a misspelt one would yield a null pointer.
  connect(action("Open"), &QAction::triggered, this, [this] { OpenExecute(); });
  connect(action("Save"), &QAction::triggered, this, [this] { SaveExecute(); });
  connect(action("FindText"), &QAction::triggered, this, [this] { FindTextExecute(); });
  connect(action("SetFont"), &QAction::triggered, this, [this] { SetFontExecute(); });
  connect(abort, &QAction::triggered, this, [this] { AbortExecute(); });
  connect(action("CloseForm"), &QAction::triggered, this, [this] { CloseFormExecute(); });
  connect(wrap_, &QCheckBox::toggled, this, [this](bool on) {
    edit_->setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
  });
  connect(edit_, &QTextEdit::textChanged, this, [this] {
    // Only edits made by the user count here; the methods that change the text themselves set
    // writing_ around it and decide on Modified on their own.
    if (!writing_) Modified = true;
  });
  connect(edit_, &QTextEdit::cursorPositionChanged, this, [this] { statusBar()->showMessage(StatusText()); });
  show();
}

TStdtxtForm::~TStdtxtForm() {
  // Covers a window destroyed without a close event. After closeEvent device_ is null, so the
  // device is not told twice.
  if (TMemoFormDevice* d = device_.get()) d->FormClosed();
}

QAction* TStdtxtForm::addAction(const char* name, const char* caption, const char* hint) {
  auto* a = new QAction(QString::fromUtf8(caption), this);
  a->setObjectName(QString::fromUtf8(name));
  a->setToolTip(QString::fromUtf8(hint));
  a->setStatusTip(QString::fromUtf8(hint));
  return a;
}

QAction* TStdtxtForm::action(const char* name) const { return findChild<QAction*>(QString::fromUtf8(name)); }

void TStdtxtForm::Write(const std::string& text) {
  // The whole last block is replaced by the pending line, not extended: after "ab", writing "c"
  // selects "ab" and inserts "abc". The edit uses a cursor of its own, not the user's.
  PendingLine += text;
  writing_ = true;
  QTextCursor c(edit_->document());
  c.movePosition(QTextCursor::End);
  c.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
  c.insertText(q(PendingLine));
  writing_ = false;
  // Set by hand, since the textChanged handler ignored this edit.
  Modified = true;
}

void TStdtxtForm::WriteLn(const std::string& text) {
  Write(text);
  // The line is complete; kept, it would be repeated at the start of the next one.
  PendingLine.clear();
  writing_ = true;
  QTextCursor c(edit_->document());
  c.movePosition(QTextCursor::End);
  c.insertBlock();
  // The new block holds a single space until the next Write selects and replaces it, so Lines()
  // ends with a " " entry after a finished line.
  c.insertText(QStringLiteral(" "));
  writing_ = false;
  showCaret();
}

void TStdtxtForm::ClearText() {
  writing_ = true;
  edit_->clear();
  writing_ = false;
  // Without this the next Write would bring the erased line back.
  PendingLine.clear();
}

void TStdtxtForm::showCaret() {
  QTextCursor c = edit_->textCursor();
  c.movePosition(QTextCursor::End);
  edit_->setTextCursor(c);
  edit_->ensureCursorVisible();
}

void TStdtxtForm::BeginListing() {
  Listing = true;
  ProcessPendingMessages();
}

std::vector<std::string> TStdtxtForm::Lines() const {
  std::vector<std::string> out;
  for (QTextBlock b = edit_->document()->begin(); b.isValid(); b = b.next()) out.push_back(b.text().toStdString());
  return out;
}

// Answers block and column, both counted from 0, for the start of the selection or the caret.
// Wrapped rows of one paragraph count as one block.
QString TStdtxtForm::StatusText() const {
  const QTextCursor c = edit_->textCursor();
  const int start = c.selectionStart();
  const QTextBlock b = edit_->document()->findBlock(start);
  return QString::number(b.blockNumber()) + QLatin1Char('/') + QString::number(start - b.position());
}

// Index 0 stands for plain text, so the save filter must list it first. Every other index,
// including the -1 of a filter not found, selects RTF.
void TStdtxtForm::SaveDialogTypeChange(int index) { defaultExt_ = index == 0 ? QStringLiteral("TXT") : QStringLiteral("RTF"); }

void TStdtxtForm::rememberDirectory(const QString& path) { directory_ = QFileInfo(path).absolutePath(); }

void TStdtxtForm::SaveToFile(const QString& path) {
  QString name = path;
  // With the default TXT, "vypis" becomes "vypis.txt"; a name that has a suffix keeps it.
  if (QFileInfo(name).suffix().isEmpty()) name += QLatin1Char('.') + defaultExt_.toLower();
  rememberDirectory(name);
  // Only the suffix txt, in either case, gives plain text; any other suffix is written as RTF.
  const bool plain = QFileInfo(name).suffix().toUpper() == QStringLiteral("TXT");
  QString text = edit_->toPlainText();
  std::string bytes;
  if (plain) {
    // The editor separates lines with a line feed alone, the file with CR LF.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // A character missing from the code page is replaced rather than failing the whole save.
    bytes = CodePage::cp1250().fromUtf8(text.toStdString(), UnmappablePolicy::Replace);
  } else {
    bytes = PlainTextToRtf(text, edit_->font().family(), edit_->font().pointSize());
  }
  QFile f(name);
  // A short write is a failure as well. Modified then stays set, so the question about saving
  // comes again.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      f.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
    ShowMessage("Soubor " + name.toStdString() + " nelze uložit: " + f.errorString().toStdString());
    return;
  }
  Modified = false;
}

void TStdtxtForm::LoadFromFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    ShowMessage("Soubor " + path.toStdString() + " nelze otevřít: " + f.errorString().toStdString());
    return;
  }
  rememberDirectory(path);
  const QByteArray data = f.readAll();
  const std::string bytes(data.constData(), static_cast<std::size_t>(data.size()));
  // The content decides, not the suffix: rfind limited to position 0 is a test of the prefix.
  QString text = bytes.rfind("{\\rtf", 0) == 0 ? RtfToPlainText(bytes) : q(CodePage::cp1250().toUtf8(bytes));
  text.remove(QLatin1Char('\r'));
  writing_ = true;
  edit_->setPlainText(text);
  writing_ = false;
  // An unfinished line of the previous text must not turn up in the loaded one at the next Write.
  PendingLine.clear();
  Modified = false;
}

void TStdtxtForm::OpenExecute() {
  if (Modified && AskYesNo(kSaveQuestion)) SaveExecute();
  const QString path = QFileDialog::getOpenFileName(this, QString(), directory_, qtFilter(kOpenFilter));
  if (!path.isEmpty()) LoadFromFile(path);
}

void TStdtxtForm::SaveExecute() {
  QFileDialog dialog(this, QString::fromUtf8(kSaveTitle), directory_, qtFilter(kSaveFilter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(defaultExt_);
  // The suffix added to a typed name follows the filter picked in the dialog. Capturing dialog by
  // reference is possible because it sends the signal itself and outlives the connection.
  connect(&dialog, &QFileDialog::filterSelected, this, [this, &dialog](const QString& f) {
    SaveDialogTypeChange(dialog.nameFilters().indexOf(f));
    dialog.setDefaultSuffix(defaultExt_);
  });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  SaveToFile(dialog.selectedFiles().first());
}

bool TStdtxtForm::FindText(const QString& text) {
  // The search begins one position past the start of the selection: a hit selected at 10 is
  // searched on from 11, so repeating the call moves to the next one. It does not wrap round at
  // the end of the text.
  const int from = edit_->textCursor().selectionStart() + 1;
  const QTextCursor found = edit_->document()->find(text, from);
  if (found.isNull()) {
    ShowMessage("Text " + text.toStdString() + " Nenalezen !");
    return false;
  }
  edit_->setTextCursor(found);
  edit_->ensureCursorVisible();
  edit_->setFocus();
  return true;
}

void TStdtxtForm::FindTextExecute() {
  // Built at the first use and kept, so the searched text is still there next time. The window is
  // its parent and deletes it.
  if (!findDialog_) {
    findDialog_ = new QDialog(this);
    findDialog_->setWindowTitle(QStringLiteral("Najít"));
    auto* row = new QHBoxLayout(findDialog_);
    findText_ = new QLineEdit(findDialog_);
    auto* next = new QPushButton(QStringLiteral("Najít další"), findDialog_);
    next->setDefault(true);
    row->addWidget(findText_);
    row->addWidget(next);
    connect(next, &QPushButton::clicked, this, [this] { FindText(findText_->text()); });
  }
  findDialog_->show();
  findDialog_->raise();
}

void TStdtxtForm::SetFontExecute() {
  bool ok = false;
  const QFont font = QFontDialog::getFont(&ok, edit_->font(), this);
  if (ok) edit_->setFont(font);
}

void TStdtxtForm::AbortExecute() {
  swallow([&] {
    TMemoFormDevice* d = device_.get();
    if (!d) return;
    // The device may have several owners; the first universal interpreter among them is asked to
    // stop. This only sets its flag, and the interpreter ends when it next checks it. With no such
    // owner nothing is written.
    for (int i = 0; i < d->OwnersCount(); ++i) {
      if (auto* interp = As<TUniversalInterpret>(d->GetOwner(i))) {
        interp->SetBreakWork(true);
        WriteLn(kAbortLine);
        WriteLn("  ");
        return;
      }
    }
  });
}

void TStdtxtForm::closeEvent(QCloseEvent* event) {
  if (Listing) {
    event->ignore();
    return;
  }
  if (Modified && AskYesNo(kSaveQuestion)) SaveExecute();
  // Set before pending messages are processed: if the device is destroyed during that, its
  // destructor sees the flag and leaves this window alone. For the same reason device_ is read
  // again afterwards.
  Closing = true;
  event->accept();
  ProcessPendingMessages();
  // The device belongs to its interpreter: it only learns that the window went.
  if (TMemoFormDevice* d = device_.get()) d->FormClosed();
  device_ = nullptr;
}

// ---- the memo device ----

LHP_DEFINE_CLASS(TMemoFormDevice, [](auto& b) {
  // The geometry and the caption are published by name; the values live in the window itself, and
  // the accessors pass them through.
  b.prop("Left", &TMemoFormDevice::Left, &TMemoFormDevice::SetLeft);
  b.prop("Top", &TMemoFormDevice::Top, &TMemoFormDevice::SetTop);
  b.prop("Width", &TMemoFormDevice::Width, &TMemoFormDevice::SetWidth);
  b.prop("Height", &TMemoFormDevice::Height, &TMemoFormDevice::SetHeight);
  b.prop("Caption", &TMemoFormDevice::Caption, &TMemoFormDevice::SetCaption);
})

TMemoFormDevice::TMemoFormDevice() : form_(new TStdtxtForm(this)) {}

TMemoFormDevice::~TMemoFormDevice() {
  swallow([&] {
    // The window is not deleted here, only detached, so its text can outlive the device. An
    // exception leaving a destructor would end the program, hence swallow.
    if (TStdtxtForm* f = Form(); f && !f->Closing) f->SetDevice(nullptr);
    PostTo(TTool::kCode3, nullptr, nullptr);
    ProcessPendingMessages();
  });
}

// Without a window the getters answer 0 or an empty text, and the setters below do nothing.
std::int32_t TMemoFormDevice::Left() const { return Form() ? Form()->x() : 0; }
std::int32_t TMemoFormDevice::Top() const { return Form() ? Form()->y() : 0; }
std::int32_t TMemoFormDevice::Width() const { return Form() ? Form()->width() : 0; }
std::int32_t TMemoFormDevice::Height() const { return Form() ? Form()->height() : 0; }
std::string TMemoFormDevice::Caption() const { return Form() ? Form()->windowTitle().toStdString() : std::string(); }

// Each setter passes the other coordinate or dimension back unchanged, because Qt sets them in
// pairs.
void TMemoFormDevice::SetLeft(std::int32_t v) {
  if (Form()) Form()->move(v, Form()->y());
}
void TMemoFormDevice::SetTop(std::int32_t v) {
  if (Form()) Form()->move(Form()->x(), v);
}
void TMemoFormDevice::SetWidth(std::int32_t v) {
  if (Form()) Form()->resize(v, Form()->height());
}
void TMemoFormDevice::SetHeight(std::int32_t v) {
  if (Form()) Form()->resize(Form()->width(), v);
}
void TMemoFormDevice::SetCaption(const std::string& text) {
  if (Form()) Form()->setWindowTitle(q(text));
}

void TMemoFormDevice::SetVisible(bool visible) {
  swallow([&] {
    if (Form()) Form()->setVisible(visible);
  });
}

void TMemoFormDevice::Clear() {
  swallow([&] {
    if (Form()) Form()->ClearText();
  });
}

void TMemoFormDevice::Write(const std::string& text) {
  // The window may be gone while the interpreter is still writing; the text is then dropped
  // silently.
  swallow([&] {
    if (Form()) Form()->Write(text);
  });
}

void TMemoFormDevice::WriteLn(const std::string& text) {
  swallow([&] {
    if (Form()) Form()->WriteLn(text);
  });
}

void TMemoFormDevice::BeginPage() {
  swallow([&] {
    if (Form()) Form()->BeginListing();
  });
}

void TMemoFormDevice::EndPage() {
  swallow([&] {
    if (Form()) Form()->EndListing();
  });
}

void RegisterMappingUiClasses() {
  static bool done = false;
  if (done) return;
  // Set before the work, so that a nested call returns at once as later ones do.
  done = true;
  RegisterMappingClasses();
  RegisterElementClass(TMemoFormDevice::staticClass());
  SetTileDeviceFactory([]() -> TDevice* { return new TTileDevice(); });
}

}  // namespace lhp
