#pragma once
// Tools and technologies. A tool turns its Input element into an Output
// element when it is executed; its arguments are named parameter elements,
// its settings published properties, and it can be configured from a tool
// model (models.h). A technology is a tool that holds an ordered list of
// tools: TSeqTechnology runs them as a pipeline, TSelectTechnology runs one
// chosen by index.
//
// Tools report by posting framework messages (messages.h), never by a user
// interface of their own:
//   0..3  the tool protocol (HandleCode0..3); a tool that handled code 2 and
//         can execute posts code 1 to its owners, and a technology frees a
//         tool that sends it code 1
//   8     a warning text (TGremoTextMessage)
//   10    a process begins: ProcessName, MinProgress, MaxProgress (TProgressMessage)
//   11    a new position in Progress (TProgressMessage)
//   12    the process ended
//   13    a status text (TGremoTextMessage)
// Codes 8 and 10 to 13 carry the tool as sender and no receiver; they go to
// the world's main tool. Code 12 of a tool destroyed in progress carries no
// sender, since the tool is gone by the time it is delivered.

#include <bitset>
#include <cstdint>
#include <string>

#include "framework/core/element.h"
#include "framework/core/messages.h"

namespace lhp {

class TToolModel;

// The entity that holds a tool's parameters, bound by name or by alias.
class TParameters : public TOwnerEntity {
  LHP_CLASS(TParameters, TOwnerEntity)
};

// The list of a technology's tools; it wraps the technology.
class TTools : public TEnvelopeEntity {
  LHP_CLASS(TTools, TEnvelopeEntity)
};

class TToolProperties : public TOwnerElement {
  LHP_CLASS(TToolProperties, TOwnerElement)
};

class TProgressMessage : public TGremoMessage {
  LHP_CLASS(TProgressMessage, TGremoMessage)
 public:
  using TGremoMessage::TGremoMessage;
  std::int32_t MaxProgress = 0;
  std::int32_t Progress = 0;
  std::int32_t MinProgress = 0;
  std::string ProcessName;
};

class TTool : public TOwnerEntity {
  LHP_CLASS(TTool, TOwnerEntity)
 public:
  // Message codes of the tool protocol and of the progress reports.
  enum Code : std::int32_t {
    kCode0 = 0,
    kFinished = 1,
    kRunRequest = 2,
    kCode3 = 3,
    kWarning = 8,
    kBegin = 10,
    kPosition = 11,
    kEnd = 12,
    kStatusText = 13,
  };

  TTool() = default;
  ~TTool() override;

  std::int32_t Error = 0;
  bool DynamicTool = false;

  TElement* Input() const { return input_.get(); }
  virtual void SetInput(TElement* e) { input_ = e; }
  TElement* Output() const { return output_.get(); }
  virtual void SetOutput(TElement* e) { output_ = e; }

  bool Busy() const { return state_[kBusy]; }
  void SetBusy(bool b) { state_[kBusy] = b; }
  bool Idle() const { return state_[kIdle]; }
  void SetIdle(bool b) { state_[kIdle] = b; }
  bool InProgress() const { return state_[kInProgress]; }
  void SetInProgress(bool b) { state_[kInProgress] = b; }
  bool RunPending() const { return state_[kRunPending]; }
  // True while a stop is requested.
  bool BreakWork() const { return state_[kStop]; }
  virtual void SetBreakWork(bool stop) { state_[kStop] = stop; }

  // The first TToolModel child; writing frees the present one (unless it is
  // the same) and adds the new one.
  TToolModel* SelfModel() const;
  void SetSelfModel(TToolModel* model);
  void SetNextParameter(TElement* e);

  virtual TParameters* GetParameters();
  // Frees the present parameter entity (unless it is the same or somebody
  // else owns it) and holds the given one.
  virtual void SetParameters(TParameters* p);
  // The element bound under that alias, else the parameter of that name, else nil.
  virtual TElement* GetParameter(std::string_view name);
  virtual void SetParameter(const std::string& alias, TElement* e);
  // Sets the run-pending flag; tools do their work in overrides.
  virtual void Execute();
  virtual bool CanExecute() { return true; }
  virtual void ApplyModel();
  virtual void BuildFromModel() {}
  virtual void FreeBuilt() {}
  virtual void StoreToModel();
  virtual void HandleCode0(TGremoMessage*& m, bool& handled) {}
  virtual void HandleCode1(TGremoMessage*& m, bool& handled) {}
  virtual void HandleCode2(TGremoMessage*& m, bool& handled);
  virtual void HandleCode3(TGremoMessage*& m, bool& handled) {}
  // The property that positional argument i of a script sets; "" for none.
  virtual std::string GetParamName(int i) const { return std::string(); }

  void HandleMessage(TGremoMessage*& message, bool& handled) override;

  void SetParameterText(int i, const std::string& text);
  void AddParameter(TElement* e);
  void FreeParameter(TElement* e);

  // The progress protocol. BeginProgress and EndProgress let pending events
  // run once; the tool may have been freed by a handler when they return.
  void BeginProgress(const std::string& processName, std::int32_t min, std::int32_t max);
  void UpdateProgress(std::int32_t value);
  void ShowProgressText(const std::string& text);
  void EndProgress();

  // Posts a warning text (code 8) with the tool as sender.
  void PostWarning(const std::string& text);

 private:
  enum Flag { kRunPending, kBusy, kStop, kInProgress, kIdle, kFlagCount };
  friend class TTechnology;
  void setRunPending(bool b) { state_[kRunPending] = b; }

  WeakRef<TParameters> parameters_;
  std::bitset<kFlagCount> state_;
  WeakRef<TElement> input_;
  WeakRef<TElement> output_;
};

class TResultTool : public TTool {
  LHP_CLASS(TResultTool, TTool)
 public:
  std::string Result;
};

class TBooleanTool : public TTool {
  LHP_CLASS(TBooleanTool, TTool)
 public:
  bool Result = false;
};

class TTechnology : public TTool {
  LHP_CLASS(TTechnology, TTool)
 public:
  bool CanExecute() override;
  void ApplyModel() override;
  void BuildFromModel() override;
  void FreeBuilt() override;
  void StoreToModel() override;
  // Frees the sending tool from the list.
  void HandleCode1(TGremoMessage*& m, bool& handled) override;
  // A stop request (or its withdrawal) reaches every tool of the list too.
  void SetBreakWork(bool stop) override;

  virtual TTool* ActiveTool() const;
  virtual std::int32_t GetActiveIndex() const { return active_; }
  virtual void SetActiveTool(TTool* tool);
  virtual void SetActiveIndex(std::int32_t i);
  virtual void SetToolToAdd(TTool* tool) { AddTool(tool); }
  virtual TTool* AddTool(TTool* tool);
  // Builds a tool from its model and adds it; nil (with a warning) when the
  // model names no tool class.
  virtual TTool* NewToolFromModel(TToolModel* model);
  virtual TElement* NewElementInTools(std::string_view className, const std::string& name);
  virtual void InsertTool(int i, TTool* tool);
  virtual void SetToolToRemove(TTool* tool);
  virtual void FreeTool(TTool* tool);

  void SetNewToolByModel(TToolModel* model) { NewToolFromModel(model); }
  void SetToolToFree(TTool* tool) { FreeTool(tool); }

  TTools* GetTools();
  // Tool i of the list; nil when there is none at i.
  TTool* GetTool(int i) const;
  int ToolCount() const;

 protected:
  TTools* toolsIfAny() const { return tools_.get(); }

 private:
  WeakRef<TTools> tools_;
  std::int32_t active_ = 0;
};

// Runs its tools in list order, each on the previous one's output.
class TSeqTechnology : public TTechnology {
  LHP_CLASS(TSeqTechnology, TTechnology)
 public:
  void Execute() override;
  void HandleMessage(TGremoMessage*& message, bool& handled) override;
};

// Runs tool SelIndex, or ElseTool when there is no such tool.
class TSelectTechnology : public TTechnology {
  LHP_CLASS(TSelectTechnology, TTechnology)
 public:
  std::int32_t SelIndex = 0;
  TTool* ElseTool() const { return elseTool_.get(); }
  void SetElseTool(TTool* tool);
  void Execute() override;

 private:
  WeakRef<TTool> elseTool_;
};

// Registers the tool classes in their documented order.
void RegisterToolClasses();

}  // namespace lhp
