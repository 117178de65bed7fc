#pragma once
// The command-script tool: a line-oriented script over the element world.
//
// A script is one line (Line), lines added with NextLine, or a text file
// (ActualDirectory + FileName, cp1250, one statement per line). Per line:
//   ; comment            a line beginning with ";" does nothing
//   * ...                toggles skipping: the lines up to the next line
//                        beginning with "*" are not run
//   left = right         an assignment; a line without "=" is a query whose
//                        value goes to the result lines
//   ACTIVEELEMENT = path makes the object reached the active element
// A path is read token by token; a token ends at " ' ( ) , . or :
//   WORLD, ACTIVEELEMENT, SELF, VAR, ELEMENT (the children of an entity),
//   the name of a variable, a published property, a child's name,
//   "literal" (kept as written), 'literal' (trimmed), name: Class (declares
//   a variable), F(arguments) with F one of CLOSE FREE FREEALL DOIT
//   FINDELEMENTBYNAME FINDELEMENTBYCLASS CREATE CREATEELEMENT CREATETOOL CALL,
//   or any other name N: runs the registered tool T<N> with positional or
//   name:path arguments; its Output becomes the object.
// A bare word on the right that names no property and no child is its own
// text, so "X = abc" sets X to abc.
//
// Errors: 1 missing script file, 2 a syntax or look-up error (ends the run),
// 3 to 9 assignment errors (the run goes on). With ByDDE they become result
// lines "ERROR <n>: <text>", otherwise message boxes.
//
// Variables and the active element refer to their elements weakly: freeing
// an element empties them. FREE refuses the world, the tool itself and the
// entities it belongs to; scripts call scripts at most kMaxScriptNesting
// deep; a script file must be a regular file of at most kMaxScriptFileSize
// bytes (so a device or a pipe named as a script cannot stall the run). Elements made by CREATE that nobody took over die with the tool.

#include <string>
#include <vector>

#include "framework/tools/tools.h"

namespace lhp {

inline constexpr int kMaxScriptNesting = 16;
// Script files are regular files of at most this many bytes.
inline constexpr long kMaxScriptFileSize = 16L * 1024 * 1024;

// A script variable, named in capitals; Element empties when its element dies.
class TVar : public TOwnerElement {
  LHP_CLASS(TVar, TOwnerElement)
 public:
  TElement* Element() const { return element_.get(); }
  void SetElement(TElement* e) { element_ = e; }
  std::string DeclaredClass;

 private:
  WeakRef<TElement> element_;
};

class TCommandLine : public TTool {
  LHP_CLASS(TCommandLine, TTool)
 public:
  static constexpr std::int32_t kRunNextLine = 22;

  TCommandLine();
  ~TCommandLine() override;

  const std::string& Line() const { return line_; }
  void SetLine(const std::string& l) { line_ = l; }
  void SetNextLine(const std::string& l) { script_.push_back(l); }
  const std::string& ActualDirectory() const { return actualDirectory_; }
  void SetActualDirectory(const std::string& d);
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& name);
  TOwnerEntity* Vars() const;
  TVar* ActualVar() const { return actualVar_.get(); }
  void SetActualVar(TVar* v) { actualVar_ = v; }
  bool ByDDE = false;
  bool SmartMode = false;

  TElement* ActiveElement() const { return active_.get(); }
  void SetInput(TElement* e) override;
  void Execute() override;
  void HandleMessage(TGremoMessage*& message, bool& handled) override;
  std::string GetParamName(int i) const override;

  const std::vector<std::string>& Results() const { return results_; }
  TVar* FindVar(std::string_view name) const;

 private:
  struct Value {
    WeakRef<Object> object;
    bool list = false;
    bool literal = false;
    bool variable = false;
    WeakRef<TVar> var;
    std::string text;
  };

  // The path words (WORLD, SELF, ...) and the script functions (CLOSE,
  // FREE, ...): tables of names with what each does (command_script.cpp).
  struct PathWords;
  struct Functions;
  struct Call;

  void runLines();
  void runLine(const std::string& line);
  void smartStep();
  void reportError(int number, const std::string& text);
  void reportRunError(const std::exception& e);
  void evalPath(const std::string& path, Value& v);
  std::size_t callFunction(const std::string& path, std::size_t open, const std::string& name, Value& v);
  std::string valueText(const Value& v) const;
  void output(const Value& v);
  void assign(Object* target, const std::string& prop, Object* objectValue, const std::string& text, bool isObject);
  bool freeable(Object* o) const;
  bool belongsToSelf(const TEntity* e) const;

  std::string line_;
  std::vector<std::string> script_;
  std::vector<std::string> results_;
  std::string actualDirectory_;
  std::string fileName_;
  mutable WeakRef<TOwnerEntity> vars_;
  WeakRef<TVar> actualVar_;
  WeakRef<TElement> active_;
  std::vector<WeakRef<TElement>> created_;
  std::size_t index_ = 0;
  bool skip_ = false;
  std::size_t pathOffset_ = 0;  // where the side being evaluated begins in the line
};

void RegisterCommandScriptClasses();

}  // namespace lhp
