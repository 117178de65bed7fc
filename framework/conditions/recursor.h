#pragma once
// The recursor: the framework's depth-first walker. Its Execute handles the
// Input element and, recursively, the children of every entity:
//
//   for each element: WantBefore -> Visit; WantInside -> Recurse; WantAfter -> Visit
//
// Level is 1 for the Input, 2 for its children, and so on. With the default
// hooks nothing is visited; a pre-order walk answers true in WantBefore, a
// post-order walk in WantAfter. NotInside keeps the walk at the root.
//
// Each element is handled once per walk, also when several entities of the
// tree share it (and a damaged tree that contains itself ends). The children
// of an entity are taken as they stand when the walk reaches it; a child that
// a visit frees or removes meanwhile is skipped, one that it adds waits for
// the next walk.
//
// An error while one child is handled is caught and the walk goes on with
// the next child; the errors are collected and shown in one box when the
// walk ends, one line per failing child:
//   chyba při načítaní elementu "<child>" recursorem "<recursor>"
// Errors in Init or in the root's own hooks reach the caller, and so does
// an EStopWalk anywhere: it ends the whole walk, not just one child.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "framework/tools/tools.h"

namespace lhp {

// An error that ends the whole walk instead of one child's visit (a stop
// the user asked for): the walk neither goes on nor lists it as a failure.
class EStopWalk : public Exception {
 public:
  using Exception::Exception;
};

class TRecursor : public TTechnology {
  LHP_CLASS(TRecursor, TTechnology)
 public:
  bool NotInside = false;
  std::int32_t Level = 1;

  void Execute() override;

  virtual void Recurse(TElement* e);
  virtual bool WantInside(TElement* e);
  virtual bool WantBefore(TElement* e) { return false; }
  virtual bool WantAfter(TElement* e) { return false; }
  virtual void Visit(TElement* e) {}
  virtual void Init() {}

  // The texts of the failures of the last walk.
  const std::vector<std::string>& LastErrors() const { return errors_; }

 protected:
  // Lists the failure of one child's handling, for the box at the end of
  // the walk (for a Recurse of a derived walker that goes over the
  // children itself).
  void NoteFailure(const std::string& childName);
  // For a derived walker that goes over a tree without Execute: the
  // failures of the last walk forgotten, as an outermost Execute starts,
  // and the box of the noted ones shown, as it ends.
  void ForgetFailures() { errors_.clear(); }
  void ReportFailures() { reportErrors(); }

 private:
  // The handles met in the current walk: open addressing over a table kept
  // between walks, so that a walk of a few dozen elements allocates nothing.
  class SeenHandles {
   public:
    bool insert(std::uint32_t handle);
    void clear();

   private:
    std::vector<std::uint32_t> slots_;  // 0: empty
    std::size_t count_ = 0;
  };
  bool firstVisit(const TElement* e);
  void reportErrors();
  SeenHandles seen_;
  std::deque<std::vector<WeakRef<TElement>>> childLists_;  // grows without moving a list
  std::size_t recurseDepth_ = 0;
  std::vector<std::string> errors_;
  int depth_ = 0;
};

// Plugs three tools into the hooks: BeforeTool and AfterTool are run on each
// element, QGoInsideTool decides by leaving its Output nil that an entity's
// children are skipped.
class TRecursorWithTools : public TRecursor {
  LHP_CLASS(TRecursorWithTools, TRecursor)
 public:
  TTool* BeforeTool() const { return before_.get(); }
  void SetBeforeTool(TTool* t) { before_ = t; }
  TTool* AfterTool() const { return after_.get(); }
  void SetAfterTool(TTool* t) { after_ = t; }
  TTool* QGoInsideTool() const { return goInside_.get(); }
  void SetQGoInsideTool(TTool* t) { goInside_ = t; }

  bool WantInside(TElement* e) override;
  bool WantBefore(TElement* e) override;
  bool WantAfter(TElement* e) override;

 private:
  WeakRef<TTool> before_;
  WeakRef<TTool> after_;
  WeakRef<TTool> goInside_;
};

// Registers TRecursorWithTools, TGroupper and TPropsAndClass.
void RegisterRecursorClasses();

}  // namespace lhp
