// The command-script tool: script lines and files over the element world.
#include "framework/tools/command_script.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>
#include <unordered_set>

#include "framework/core/class_registry.h"
#include "base/codepage.h"
#include "framework/core/message_queue.h"
#include "base/number_format.h"
#include "framework/core/property_access.h"
#include "base/string_helpers.h"
#include "framework/core/ui_services.h"
#include "framework/tools/world.h"

namespace lhp {

namespace {

// Runs script text against the element tree, one line or a whole file, and gathers the answers in
// results_. Execute picks the source and feeds runLine line by line, directly in runLines or
// through posted messages in smartStep. runLine evaluates the left path, then the right one, and
// assigns or outputs. evalPath walks a path token by token and hands calls to callFunction, which
// uses the Functions table or runs a tool. Paths start from active_ and can use the variables
// under Vars(). Errors passed to reportError let the script go on, while exceptions end it.
constexpr const char* kDelimiters = "\"'(),.:";

// WithTPrefix changes its argument in place, so the name is taken by value and the caller's text
// stays as it was.
std::string classNameWithT(std::string name) {
  WithTPrefix(name);
  return name;
}

// Scripts see an object as its handle number in decimal; elementFromReference turns that text back
// into the element.
std::string referenceText(const Object* o) { return std::to_string(ObjectHandles::handleOf(o)); }

// The element a reference text names; nil for a text that names no live element.
TElement* elementFromReference(const std::string& text) {
  std::int32_t n = 0;
  // Zero and negative numbers are refused before the cast to unsigned, where -1 would become the
  // handle 4294967295.
  if (!TryStrToInt(TrimBlanks(text), n) || n <= 0) return nullptr;
  return As<TElement>(ObjectHandles::find(static_cast<std::uint32_t>(n)));
}

std::string readText(const Object* o, const std::string& prop) {
  if (const auto* e = As<TElement>(o)) return e->ReadPropertyAsText(prop);
  return ReadPropAsText(o, prop);
}

void writeText(Object* o, const std::string& prop, const std::string& text) {
  if (auto* e = As<TElement>(o)) e->WritePropertyAsText(prop, text);
  else WritePropByName(o, prop, text);
}

// The arguments between "(" and its ")": split at top-level commas, trimmed.
std::vector<std::string> splitArguments(const std::string& inner) {
  // Quotes and inner calls stay in the argument text for a later evalPath: A, "x,y", F(1,2) gives
  // the three arguments A, "x,y" and F(1,2). Blank text gives no argument, but a trailing comma
  // gives an empty last one.
  std::vector<std::string> args;
  if (TrimBlanks(inner).empty()) return args;
  std::string current;
  int depth = 0;
  char quote = 0;
  for (char c : inner) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == ',' && depth == 0) {
      args.push_back(TrimBlanks(current));
      current.clear();
      continue;
    }
    current += c;
  }
  args.push_back(TrimBlanks(current));
  return args;
}

// Counts the Execute calls now open on this thread. It cannot be a member, because CALL runs each
// script in a new TCommandLine.
thread_local int scriptNesting = 0;

}  // namespace

// ---- TVar ---------------------------------------------------------------------------

LHP_DEFINE_CLASS(TVar, [](auto& b) { b.prop("Element", &TVar::Element, &TVar::SetElement); })

// ---- TCommandLine -------------------------------------------------------------------

LHP_DEFINE_CLASS(TCommandLine, [](auto& b) {
  using C = TCommandLine;
  b.prop("Line", &C::Line, &C::SetLine);
  b.writeOnly("NextLine", &C::SetNextLine);
  b.prop("ActualDirectory", &C::ActualDirectory, &C::SetActualDirectory);
  b.prop("FileName", &C::FileName, &C::SetFileName);
  // Reading Vars creates the variables' entity if there is none yet.
  b.readOnly("Vars", &C::Vars).neverStored();
  b.prop("ActualVar", &C::ActualVar, &C::SetActualVar).neverStored();
  b.field("ByDDE", &C::ByDDE);
  b.field("SmartMode", &C::SmartMode);
})

TCommandLine::TCommandLine() { active_ = World(); }

TCommandLine::~TCommandLine() {
  // Elements made by CREATE that no entity took over.
  for (auto& ref : created_) {
    TElement* e = ref.get();
    // An element with an owner or a holder is in use elsewhere and outlives the tool; the world is
    // never deleted here, whatever its counts.
    if (e && e->OwnersCount() == 0 && e->HolderCount() == 0 && e != World()) delete e;
  }
}

// Keeps the rule that the directory ends in "/", since Execute simply puts the file name behind
// it: "/data" becomes "/data/", and an empty text becomes "/".
void TCommandLine::SetActualDirectory(const std::string& d) {
  actualDirectory_ = d;
  if (actualDirectory_.empty() || actualDirectory_.back() != '/') actualDirectory_ += '/';
}

// Execute prefers a line, then loaded script lines, and reads the file only when both are empty,
// so both must go or the new file would not be run.
void TCommandLine::SetFileName(const std::string& name) {
  line_.clear();
  script_.clear();
  fileName_ = name;
}

// Made on first use and linked in as a child of this tool. The const_cast is needed because a
// const getter does the linking. FindVar reads vars_ directly, so a mere lookup creates nothing.
TOwnerEntity* TCommandLine::Vars() const {
  if (TOwnerEntity* v = vars_.get()) return v;
  auto* v = new TOwnerEntity();
  v->SetName("VAR:");
  const_cast<TCommandLine*>(this)->SetNextElement(v);
  vars_ = v;
  return v;
}

// Declarations store variable names in capitals, so the name is raised before the search and "abc"
// finds "ABC".
TVar* TCommandLine::FindVar(std::string_view name) const {
  TOwnerEntity* v = vars_.get();
  if (!v || name.empty()) return nullptr;
  return As<TVar>(v->FindElementByName(UpperCaseAscii(name)));
}

// A nil input leaves the active element as it was, so paths keep their starting point.
void TCommandLine::SetInput(TElement* e) {
  TTool::SetInput(e);
  if (e) active_ = e;
}

std::string TCommandLine::GetParamName(int i) const {
  if (i == 0) return "FileName";
  if (i == 1) return "ActualDirectory";
  return std::string();
}

// With ByDDE the error becomes a result such as "ERROR 5: ..." for the caller to read; otherwise
// it is shown without its number. It does not throw, so the next script line still runs.
void TCommandLine::reportError(int number, const std::string& text) {
  if (ByDDE) results_.push_back("ERROR " + std::to_string(number) + ": " + text);
  else ShowMessage(text);
}

void TCommandLine::reportRunError(const std::exception& e) {
  reportError(2, "Soubor " + fileName_ + ", řádek.č." + std::to_string(index_ + 1) + ":\r\n\"" + line_ +
                     "\"\r\r\nChyba: " + e.what());
}

void TCommandLine::Execute() {
  // Thrown outside the try block below, so it reaches the caller; for a nested CALL that is the
  // calling script's own handler, which then ends that script too.
  if (scriptNesting >= kMaxScriptNesting) throw Exception("Příliš hluboké vnoření skriptů");
  ++scriptNesting;
  // Lowers the count on every way out, the early return and exceptions included.
  struct Leave {
    ~Leave() { --scriptNesting; }
  } leave;
  TTool::Execute();
  index_ = 0;
  try {
    if (!line_.empty()) {
      runLine(line_);
    } else if (script_.empty() && !fileName_.empty()) {
      // A name that starts with "/" is used as it is; "a.txt" with the directory "/data/" becomes
      // "/data/a.txt".
      std::string path = !fileName_.empty() && fileName_[0] == '/' ? fileName_ : actualDirectory_ + fileName_;
      std::ifstream in(path, std::ios::binary);
      struct stat st {};
      // The stream alone is not enough of a test, because on some systems a directory can be
      // opened for reading; S_ISREG accepts regular files only.
      if (!in || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        reportError(1, "Skriptový soubor " + path + " nenalezen !");
        return;
      }
      // Checked before the read, since the whole file is taken into memory and then converted and
      // split.
      if (st.st_size > kMaxScriptFileSize) throw Exception("Skriptový soubor " + path + " je příliš velký");
      std::stringstream buffer;
      buffer << in.rdbuf();
      std::istringstream lines(Cp1250ToUtf8(buffer.str()));
      std::string l;
      while (std::getline(lines, l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        // The lines stay in script_, so after a full run the next Execute repeats them without
        // reading the file again.
        script_.push_back(l);
      }
      runLines();
    } else {
      runLines();
    }
  } catch (const std::exception& e) {
    reportRunError(e);
  }
}

void TCommandLine::runLines() {
  // In this mode Execute returns before any line has run. The posted message starts a chain in
  // which smartStep runs one line and posts the next message, so results are not ready when
  // Execute returns.
  if (SmartMode) {
    SetBusy(true);
    index_ = 0;
    (new TGremoMessage(kRunNextLine, this, this, nullptr))->Post();
    return;
  }
  // Handling messages can delete this tool, and then even the loop condition would read freed
  // memory. For the same reason Execute must touch no member after runLines returns.
  WeakRef<TCommandLine> self(this);
  for (std::size_t i = 0; i < script_.size(); ++i) {
    index_ = i;
    line_ = script_[i];
    if (line_.empty()) continue;
    runLine(line_);
    // Messages posted by this line are handled before the next line runs, so later lines see their
    // effects.
    ProcessPendingMessages();
    if (!self) return;  // a handler freed the tool
  }
  index_ = 0;
  line_.clear();
}

void TCommandLine::HandleMessage(TGremoMessage*& message, bool& handled) {
  // The base class goes first and may take the message or clear the pointer, hence the null test
  // that follows.
  TTool::HandleMessage(message, handled);
  if (handled || !message || message->Message != kRunNextLine) return;
  handled = true;
  smartStep();
}

void TCommandLine::smartStep() {
  while (index_ < script_.size() && script_[index_].empty()) ++index_;
  // The end of the script is handled in a step of its own: the state is reset, busy is cleared,
  // and only then is kCode3 posted to the main tool.
  if (index_ >= script_.size()) {
    index_ = 0;
    line_.clear();
    SetBusy(false);
    TWorld* w = World();
    (new TGremoMessage(kCode3, this, w ? w->MainTool() : nullptr, nullptr))->Post();
    return;
  }
  line_ = script_[index_];
  try {
    runLine(line_);
  } catch (const std::exception& e) {
    reportRunError(e);
    // Jumps past the end to stop the script. In a script of 10 lines index_ becomes 10, then 11
    // below, and the next step still finishes through its ">=" test.
    index_ = script_.size();
  }
  ++index_;
  (new TGremoMessage(kRunNextLine, this, this, nullptr))->Post();
}

// ---- one line -----------------------------------------------------------------------

void TCommandLine::runLine(const std::string& line) {
  // Results belong to one line: even a comment line empties them, so a script leaves behind those
  // of the last line it ran.
  results_.clear();
  std::string left, right;
  bool assignment = SplitNameValue(line, left, right);
  // Positions in messages count from the start of the line.
  const std::size_t equals = line.find('=');
  // find_first_not_of gives npos for a blank line and min turns that into the line's length. For "
  // A = B" the offsets are 2 for the left side and 6 for the right.
  const std::size_t leftOffset = std::min(line.find_first_not_of(' '), line.size());
  const std::size_t rightOffset =
      equals == std::string::npos ? 0 : std::min(line.find_first_not_of(' ', equals + 1), line.size());
  if (!left.empty() && left[0] == ';') return;
  if (!left.empty() && left[0] == '*') {
    // Flips a member rather than a local, because the skipped block spans several lines and each
    // comes in its own call.
    skip_ = !skip_;
    if (skip_) return;
  }
  if (skip_) return;

  // Handled apart from other assignments because evalPath would resolve the word to the current
  // active element, when here active_ itself is the target.
  if (UpperCaseAscii(left) == "ACTIVEELEMENT") {
    if (!assignment) {
      reportError(3, "Chyba .. nastavení aktivního elementu: " + line);
      return;
    }
    Value r;
    pathOffset_ = rightOffset;
    evalPath(right, r);
    if (r.list) {
      reportError(4, "Chyba .. jako aktivní element nelze přiřadit seznam (klíčové slovo ELEMENT nahraďte "
                     "názvem property): " + line);
      return;
    }
    Object* o = r.object.get();
    // evalPath leaves the last name unresolved: WORLD.Abc gives the world as object and "Abc" as
    // text. The name is tried as an object property, then as a child. If neither gives an element,
    // active_ stays unchanged.
    if (!r.text.empty()) {
      Object* found = o ? ReadObjectValuedProp(o, r.text) : nullptr;
      if (!found) {
        if (auto* entity = As<TEntity>(o)) found = entity->FindElementByName(r.text);
      }
      if (!As<TElement>(found)) {
        reportError(5, "Chyba .. Nemohu nalézt objekt " + r.text);
        return;
      }
      o = found;
    }
    active_ = As<TElement>(o);
    return;
  }

  Value l;
  pathOffset_ = leftOffset;
  evalPath(left, l);
  // A line without "=" is a query or a call, and its value becomes the result.
  if (!assignment) {
    output(l);
    return;
  }
  Value r;
  pathOffset_ = rightOffset;
  evalPath(right, r);
  Object* objectValue = nullptr;
  bool isObject = false;
  std::string text;
  // The literal flag keeps an empty quoted text a text instead of a missing object. output does
  // the conversion, so assigning a text also leaves that text in the results.
  if (!r.text.empty() || r.literal) {
    output(r);
    if (!results_.empty()) text = results_.front();
  } else {
    objectValue = r.object.get();
    if (!objectValue) {
      reportError(6, "výsledný objekt na pravé straně výrazu je chybný " + line);
      return;
    }
    isObject = true;
  }

  Object* target = l.object.get();
  if (l.list) {
    auto* entity = As<TEntity>(target);
    if (!entity) {
      reportError(7, "Chyba .. Základ seznamu na levé straně není entita (nebo je objekt poškozen) : " + line);
      return;
    }
    // Weak references are copied first because a write may change the entity's child list or free
    // a child while the loop runs.
    std::vector<WeakRef<TElement>> children;
    if (const auto* c = entity->Children()) {
      for (TElement* child : *c) children.emplace_back(child);
    }
    for (auto& ref : children) {
      if (TElement* child = ref.get()) assign(child, l.text, objectValue, text, isObject);
    }
    return;
  }
  if (l.variable) {
    TVar* var = l.var.get();
    // The right side was evaluated after the left and may have freed the variable.
    if (!var) return;
    if (isObject) {
      var->SetElement(As<TElement>(objectValue));
      return;
    }
    // A text can only be stored in a variable if it is the handle number of a live element.
    TElement* e = elementFromReference(text);
    if (!e) {
      reportError(8, "Chyba .. objekt na pravé straně výrazu není element: " + line);
      return;
    }
    var->SetElement(e);
    return;
  }
  // A path that ends on an object names no property: in WORLD = X the left text is empty, which
  // ends here.
  if (!target || l.text.empty()) {
    reportError(9, "Chyba .. Chybný objekt nebo properta na levé straně výrazu : " + line);
    return;
  }
  assign(target, l.text, objectValue, text, isObject);
}

void TCommandLine::assign(Object* target, const std::string& prop, Object* objectValue, const std::string& text,
                          bool isObject) {
  // An object goes in as a pointer and everything else as text, so the property itself has to
  // parse the text.
  if (isObject) WriteObjectValuedProp(target, prop, objectValue);
  else writeText(target, prop, text);
}

// Tries the readings in a fixed order: literal, the object's handle number, property text, child's
// handle number, the bare word. An existing property with an empty text gives "" unless a child
// has the same name, in which case the child wins.
std::string TCommandLine::valueText(const Value& v) const {
  if (v.literal) return v.text;
  Object* o = v.object.get();
  if (!o) return v.text;
  if (v.text.empty()) return referenceText(o);
  std::string text = readText(o, v.text);
  if (!text.empty()) return text;
  if (auto* entity = As<TEntity>(o)) {
    if (TElement* child = entity->FindElementByName(v.text)) return referenceText(child);
  }
  // A bare word that names nothing is its own text.
  if (IndexOfProp(o, v.text) < 0) return v.text;
  return text;
}

void TCommandLine::output(const Value& v) {
  auto* entity = As<TEntity>(v.object.get());
  // A list gives one result for each child, so an entity without children gives none; any other
  // value gives exactly one result.
  if (v.list && entity) {
    if (const auto* c = entity->Children()) {
      for (TElement* child : *c) {
        if (child) results_.push_back(child->ReadPropertyAsText(v.text));
      }
    }
    return;
  }
  results_.push_back(valueText(v));
}

// ---- paths --------------------------------------------------------------------------

// The words a path token may be, where each may stand and what it does to
// the value so far. A word not in the table is a variable, a property or a
// child's name.
struct TCommandLine::PathWords {
  // Where a word counts: as the last token of a path, or before ".".
  static constexpr unsigned kAtEnd = 1, kBeforeDot = 2;
  // where is a bit set, so one word can count in both places. apply is a plain function pointer,
  // which is why the lambdas below capture nothing and get the tool passed in.
  struct Word {
    std::string_view name;
    unsigned where;
    void (*apply)(TCommandLine& self, Value& v);
  };
  // These words are tried before variables and properties, so a variable named WORLD cannot be
  // reached. ELEMENT as the last token does not count as a word and is treated as an ordinary
  // name.
  static constexpr Word kWords[] = {
      {"WORLD", kAtEnd | kBeforeDot, [](TCommandLine&, Value& v) { v.object = World(); }},
      {"ACTIVEELEMENT", kAtEnd | kBeforeDot, [](TCommandLine& self, Value& v) { v.object = self.active_.get(); }},
      // The variables' entity: a path "VAR" alone stays where it is.
      {"VAR", kAtEnd, [](TCommandLine&, Value&) {}},
      {"ELEMENT", kBeforeDot, [](TCommandLine&, Value& v) { v.list = true; }},
      {"SELF", kBeforeDot, [](TCommandLine& self, Value& v) { v.object = &self; }},
  };
  // The word of that name (in capitals) that counts there, or nil.
  static const Word* find(std::string_view upper, unsigned where) {
    for (const Word& w : kWords)
      if ((w.where & where) != 0 && w.name == upper) return &w;
    return nullptr;
  }
};

// Moves v.object along the path and leaves a last unknown name in v.text for the caller to read or
// write. WORLD.Abc.Name first sets the world, then finds Abc in it, and ends with Abc as object
// and "Name" as text.
void TCommandLine::evalPath(const std::string& path, Value& v) {
  v = Value();
  v.object = active_.get();
  std::size_t pos = 0;
  bool first = true;
  for (;;) {
    // After the first token a nil object ends the path quietly. The first token is let through
    // without an object so that literals, declarations and WORLD work with no active element.
    if (!first && !v.object.get()) return;
    first = false;
    std::size_t d = path.find_first_of(kDelimiters, pos);
    std::string token = TrimBlanks(path.substr(pos, d == std::string::npos ? std::string::npos : d - pos));
    std::string up = UpperCaseAscii(token);
    if (d == std::string::npos) {
      if (const PathWords::Word* w = PathWords::find(up, PathWords::kAtEnd)) {
        w->apply(*this, v);
      } else if (TVar* var = FindVar(token)) {
        v.object = var->Element();
        v.variable = true;
        v.var = var;
        actualVar_ = var;
      } else {
        v.text = token;
      }
      return;
    }
    const char c = path[d];
    switch (c) {
      case '"':
      case '\'': {
        std::size_t e = path.find(c, d + 1);
        // An unclosed quote takes the rest of the text. Single quotes trim the content and double
        // quotes keep its blanks; whatever follows the closing quote is ignored.
        std::string literal = path.substr(d + 1, e == std::string::npos ? std::string::npos : e - d - 1);
        v.literal = true;
        v.text = c == '\'' ? TrimBlanks(literal) : literal;
        return;
      }
      case ':': {
        std::size_t e = path.find(';', d + 1);
        std::string cls = TrimBlanks(path.substr(d + 1, e == std::string::npos ? std::string::npos : e - d - 1));
        // The class is checked before the variable is made, so an unknown class leaves no
        // half-declared variable behind.
        if (!FindElementClass(cls)) throw Exception("Neexistující třída: " + cls);
        // Declaring a name again keeps the old variable with its element and its declared class.
        TVar* var = FindVar(token);
        if (!var) {
          var = new TVar();
          var->SetName(UpperCaseAscii(token));
          var->DeclaredClass = cls;
          Vars()->SetNextElement(var);
        }
        actualVar_ = var;
        v.variable = true;
        v.var = var;
        v.object = var->Element();
        return;
      }
      case '.': {
        Object* o = v.object.get();
        if (const PathWords::Word* w = PathWords::find(up, PathWords::kBeforeDot)) {
          w->apply(*this, v);
        } else if (TVar* var = FindVar(token)) {
          v.object = var->Element();
        } else {
          Object* found = ReadObjectValuedProp(o, token);
          // A property that is not an object may still name one: if its text is "15", the element
          // with handle 15 is taken. Only after that is the token tried as a child's name.
          if (!found && IndexOfProp(o, token) >= 0) found = elementFromReference(readText(o, token));
          if (!found) {
            if (auto* entity = As<TEntity>(o)) found = entity->FindElementByName(token);
          }
          if (!found) throw Exception("Nemohu nalézt element " + token);
          v.object = found;
        }
        pos = d + 1;
        break;
      }
      case '(': {
        // Gives the position after the "." that follows the call, or npos when the path ends with
        // it.
        pos = callFunction(path, d, token, v);
        if (pos == std::string::npos) return;
        break;
      }
      default:  // ")" or "," outside a call
        pos = d + 1;
        break;
    }
  }
}

// Walks upward from this tool through all its owners and their owners and tells whether e is among
// them or is the tool itself.
bool TCommandLine::belongsToSelf(const TEntity* e) const {
  if (!e) return false;
  if (static_cast<const Object*>(e) == this) return true;
  std::vector<const TElement*> todo{this};
  std::unordered_set<const TElement*> seen;
  while (!todo.empty()) {
    const TElement* x = todo.back();
    todo.pop_back();
    // An element can have several owners, so the same one may be reached twice; without this test
    // a ring of owners would never end the walk.
    if (!seen.insert(x).second) continue;
    for (int i = 0; i < x->OwnersCount(); ++i) {
      TEntity* owner = x->GetOwner(i);
      if (owner == e) return true;
      if (owner) todo.push_back(owner);
    }
  }
  return false;
}

// Refuses what the running script stands on: the tool itself, the world, the class registry and
// each entity above the tool.
bool TCommandLine::freeable(Object* o) const {
  auto* e = As<TElement>(o);
  if (!e || o == this || e == World()) return false;
  if (ClassRegistryExists() && o == &ClassRegistry()) return false;
  if (auto* entity = As<TEntity>(e); entity && belongsToSelf(entity)) return false;
  // An element without an owner list cannot leave the entities that hold it.
  if (e->HolderCount() > 0) return false;
  return true;
}

// One call of a script function: its arguments (the second defaults to the
// first) and the object it is called on.
struct TCommandLine::Call {
  // Call holds references to locals of callFunction, so it must not outlive that call.
  TCommandLine& self;
  const std::vector<std::string>& args;
  const std::string& a1;
  const std::string& a2;
  const std::string& position;  // of the "(" in the line, for messages
  Value& v;
  Object* o;

  TEntity* entity() const {
    auto* e = As<TEntity>(o);
    if (!e) throw Exception("Objekt na pozici " + position + " není Entita");
    return e;
  }
};

// The script functions by name; any other name runs the registered tool of
// that name (runTool).
struct TCommandLine::Functions {
  struct Function {
    std::string_view name;
    void (*run)(Call& c);
  };

  static void closeProgram(Call& c) {
    // Only a message is posted, so the call itself returns to the script and the main tool acts on
    // the request.
    TWorld* w = World();
    (new TGremoMessage(kRunRequest, &c.self, w ? w->MainTool() : nullptr, nullptr))->Post();
  }

  static void freeObject(Call& c) {
    // Freeing nothing is no error. Clearing the value afterwards keeps the deleted object out of
    // the rest of the path.
    if (c.o) {
      if (!c.self.freeable(c.o)) throw Exception("Objekt na pozici " + c.position + " nelze uvolnit");
      delete c.o;
    }
    c.v.object = nullptr;
  }

  static void freeAll(Call& c) {
    TEntity* e = c.entity();
    if (c.self.belongsToSelf(e) || e == World()) throw Exception("Objekt na pozici " + c.position + " nelze uvolnit");
    e->FreeAll();
  }

  static void doIt(Call& c) {
    auto* tool = As<TTool>(c.o);
    if (!tool) throw Exception("Objekt na pozici " + c.position + " není Tool");
    tool->Execute();
  }

  // A miss is no error: the value becomes nil, and evalPath stops there if the path goes on.
  static void findElementByName(Call& c) { c.v.object = c.entity()->FindElementByName(c.a1); }

  static void findElementByClass(Call& c) {
    TEntity* e = c.entity();
    c.v.object = e->FindElementByClass(GetElementClass(classNameWithT(c.a1)));
  }

  static void create(Call& c) {
    const ClassInfo& cls = GetElementClass(classNameWithT(c.a1));
    // The unique_ptr deletes the new object if it turns out not to be an element. Once released it
    // is recorded in created_, from which the destructor deletes it if nobody has taken it over.
    std::unique_ptr<Object> made(cls.create());
    auto* e = As<TElement>(made.get());
    if (!e) throw Exception("Neexistující třída: " + c.a1);
    made.release();
    // With one argument the name falls back to the class text: CREATE(Point) names the element
    // "Point", CREATE(Point, P1) names it "P1".
    e->SetName(c.a2);
    c.self.created_.emplace_back(e);
    c.v.object = e;
  }

  static void createElement(Call& c) {
    TEntity* e = c.entity();
    const ClassInfo& cls = GetElementClass(classNameWithT(c.a1));
    // The value stays the entity, not the new element, so a path that continues after the call
    // goes on from the entity.
    e->NewElement(cls.name(), c.a2);
  }

  static void createTool(Call& c) {
    auto* tech = As<TTechnology>(c.o);
    if (!tech) throw Exception("Objekt na pozici " + c.position + " není Technology");
    const ClassInfo& cls = GetElementClass(classNameWithT(c.a1));
    tech->NewElementInTools(cls.name(), c.a2);
  }

  static void callScript(Call& c) {
    // The called script gets the directory, active element and ByDDE but has its own variables,
    // and a change of its active element does not come back. Its run errors are caught in its own
    // Execute, so the calling script goes on.
    auto called = std::make_unique<TCommandLine>();
    called->actualDirectory_ = c.self.actualDirectory_;
    called->SetFileName(c.a1);
    called->active_ = c.self.active_.get();
    called->ByDDE = c.self.ByDDE;
    called->Execute();
    for (const std::string& r : called->Results()) c.self.results_.push_back(r);
  }

  // Names must be in capitals, since callFunction raises the name before the lookup. An entry here
  // hides a registered tool of the same name.
  static constexpr Function kFunctions[] = {
      {"CLOSE", closeProgram},
      {"FREE", freeObject},
      {"FREEALL", freeAll},
      {"DOIT", doIt},
      {"FINDELEMENTBYNAME", findElementByName},
      {"FINDELEMENTBYCLASS", findElementByClass},
      {"CREATE", create},
      {"CREATEELEMENT", createElement},
      {"CREATETOOL", createTool},
      {"CALL", callScript},
  };

  // The function of that name (in capitals), or nil.
  static const Function* find(std::string_view upper) {
    for (const Function& f : kFunctions)
      if (f.name == upper) return &f;
    return nullptr;
  }

  // Runs the registered tool T<name> with positional or name:path arguments;
  // its Output (and a result tool's Result) becomes the value.
  static void runTool(Call& c, const std::string& name) {
    const ClassInfo* cls = FindElementClass(classNameWithT(name));
    if (!cls || !cls->inheritsFrom(TTool::staticClass()) || !cls->canCreate()) {
      throw Exception("chybná funkce: " + name);
    }
    std::unique_ptr<Object> made(cls->create());
    auto* tool = As<TTool>(made.get());
    if (!tool) throw Exception("chybná funkce: " + name);
    auto* input = As<TElement>(c.o);
    // A call on an element makes that element the tool's input; otherwise the active element is
    // used.
    tool->SetInput(input ? input : c.self.active_.get());
    for (std::size_t i = 0; i < c.args.size(); ++i) {
      const std::string& arg = c.args[i];
      std::size_t colon = arg.find(':');
      // A colon inside a quoted argument is plain text and must not split off a property name.
      bool quoted = !arg.empty() && (arg[0] == '"' || arg[0] == '\'');
      if (!quoted && colon != std::string::npos) {
        std::string rest = arg.substr(colon + 1);
        // With "::" the argument is passed on whole and is not evaluated.
        if (!rest.empty() && rest[0] == ':') {
          tool->SetParameterText(static_cast<int>(i), arg);
        } else {
          Value a;
          c.self.evalPath(rest, a);
          // FileName:"a.txt" writes a.txt to the property FileName. A named argument still uses up
          // its position, so a second, unnamed one goes to parameter 1.
          tool->WritePropertyAsText(TrimBlanks(arg.substr(0, colon)), c.self.valueText(a));
        }
      } else {
        Value a;
        // Arguments are evaluated from the active element, not from the object the function is
        // called on.
        c.self.evalPath(arg, a);
        tool->SetParameterText(static_cast<int>(i), c.self.valueText(a));
      }
    }
    // The tool may delete itself while it runs, so this is tested before tool is touched again,
    // and made must then let go or it would delete it twice.
    WeakRef<TTool> alive(tool);
    tool->Execute();
    if (!alive) {
      made.release();  // the tool freed itself
      c.v.object = nullptr;
    } else {
      c.v.object = tool->Output();
      if (auto* rt = As<TResultTool>(tool)) {
        // Marked as a literal so that valueText returns the result as it is and does not look for
        // a property of that name.
        c.v.literal = true;
        c.v.text = rt->Result;
      }
      // A tool that an entity took over during its run stays with it.
      if (tool->OwnersCount() > 0) made.release();
    }
  }
};

// Finds the closing parenthesis, runs the function or tool, which changes v, and returns where
// evalPath goes on.
std::size_t TCommandLine::callFunction(const std::string& path, std::size_t open, const std::string& name, Value& v) {
  // The matching ")"; quoted texts are skipped.
  std::size_t close = std::string::npos;
  // Counting starts at the opening parenthesis itself, so in F(G(1), ")") the depth returns to 0
  // only at the last character.
  int depth = 0;
  char quote = 0;
  for (std::size_t i = open; i < path.size(); ++i) {
    char c = path[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      close = i;
      break;
    }
  }
  if (close == std::string::npos) {
    // Points one place past the end of the text, counted from 1: a path of 5 characters at offset
    // 0 reports position 6.
    throw Exception("Syntaktická chyba - na pozici " + std::to_string(path.size() + 1 + pathOffset_) +
                    " očekávám \")\"");
  }
  std::vector<std::string> args = splitArguments(path.substr(open + 1, close - open - 1));
  const std::string a1 = args.empty() ? std::string() : args[0];
  const std::string a2 = args.size() > 1 ? args[1] : a1;
  // For X = A.FREE() the right side starts at offset 4 and "(" is at index 6 in it, so the
  // position is 11.
  const std::string position = std::to_string(open + 1 + pathOffset_);
  Call call{*this, args, a1, a2, position, v, v.object.get()};
  const std::string fn = UpperCaseAscii(name);
  if (const Functions::Function* f = Functions::find(fn)) {
    f->run(call);
  } else {
    // The name is passed as typed, because only the built-in table needs capitals.
    Functions::runTool(call, name);
  }
  // After the call only the end of the text or "." may follow.
  std::size_t after = close + 1;
  while (after < path.size() && path[after] == ' ') ++after;
  if (after >= path.size()) return std::string::npos;
  if (path[after] == '.') return after + 1;
  throw Exception("Syntaktická chyba - na pozici " + std::to_string(after + 1 + pathOffset_) +
                  " očekávám \".\"");
}

// CREATE and variable declarations look classes up by name, so this has to run before scripts can
// name these two.
void RegisterCommandScriptClasses() {
  RegisterElementClass(TVar::staticClass());
  RegisterElementClass(TCommandLine::staticClass());
}

}  // namespace lhp
