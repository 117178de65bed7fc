// Tools, technologies and the progress protocol.
#include "framework/tools/tools.h"

#include <vector>

#include "framework/core/class_registry.h"
#include "framework/core/message_queue.h"
#include "framework/core/models.h"
#include "framework/core/property_access.h"

namespace lhp {

// Implements tools, which turn an Input element into an Output, and technologies, which hold and
// run lists of tools. Settings travel between a tool and its model as property text: ApplyModel
// writes them into the tool and StoreToModel reads them back. Work is reported through posted
// messages, and a technology frees a tool that sends it code 1. Events can run in the middle of a
// call and free elements, so parameters, tool lists, inputs and outputs are held by weak
// references that must be checked again afterwards.
LHP_DEFINE_CLASS_NOPROPS(TParameters)
LHP_DEFINE_CLASS_NOPROPS(TTools)
LHP_DEFINE_CLASS_NOPROPS(TToolProperties)

LHP_DEFINE_CLASS(TProgressMessage, [](auto& b) {
  b.field("MaxProgress", &TProgressMessage::MaxProgress);
  b.field("Progress", &TProgressMessage::Progress);
  b.field("MinProgress", &TProgressMessage::MinProgress);
  b.field("ProcessName", &TProgressMessage::ProcessName);
})

LHP_DEFINE_CLASS(TTool, [](auto& b) {
  b.prop("Input", &TTool::Input, &TTool::SetInput);
  b.prop("Output", &TTool::Output, &TTool::SetOutput);
  b.prop("Busy", &TTool::Busy, &TTool::SetBusy).neverStored();
  b.prop("Idle", &TTool::Idle, &TTool::SetIdle).neverStored();
  b.prop("InProgress", &TTool::InProgress, &TTool::SetInProgress).neverStored();
  b.prop("BreakWork", &TTool::BreakWork, &TTool::SetBreakWork).neverStored();
  b.field("DynamicTool", &TTool::DynamicTool);
  b.prop("SelfModel", &TTool::SelfModel, &TTool::SetSelfModel);
  b.field("Error", &TTool::Error);
  b.writeOnly("NextParameter", &TTool::SetNextParameter);
})

LHP_DEFINE_CLASS(TResultTool, [](auto& b) { b.field("Result", &TResultTool::Result); })
LHP_DEFINE_CLASS(TBooleanTool, [](auto& b) { b.field("Result", &TBooleanTool::Result); })

LHP_DEFINE_CLASS(TTechnology, [](auto& b) {
  b.prop("ActiveTool", &TTechnology::ActiveTool, &TTechnology::SetActiveTool).neverStored();
  b.writeOnly("ToolToAdd", &TTechnology::SetToolToAdd);
  b.writeOnly("NewToolByModel", &TTechnology::SetNewToolByModel);
  b.writeOnly("ToolToFree", &TTechnology::SetToolToFree);
  b.writeOnly("ToolToRemove", &TTechnology::SetToolToRemove);
})

LHP_DEFINE_CLASS_NOPROPS(TSeqTechnology)

LHP_DEFINE_CLASS(TSelectTechnology, [](auto& b) {
  b.prop("ElseTool", &TSelectTechnology::ElseTool, &TSelectTechnology::SetElseTool);
  b.field("SelIndex", &TSelectTechnology::SelIndex);
})

// ---- TTool --------------------------------------------------------------------------

TTool::~TTool() {
  if (InProgress()) {
    // The end of a running progress is still reported, but without the dying
    // tool as sender and without letting events run inside the destructor.
    state_[kInProgress] = false;
    (new TGremoMessage(kEnd, nullptr, nullptr, nullptr))->Post();
  }
}

// Searches the children on each call. The cast is valid because the search is by that class.
TToolModel* TTool::SelfModel() const {
  return static_cast<TToolModel*>(FindElementByClass(TToolModel::staticClass()));
}

void TTool::SetSelfModel(TToolModel* model) {
  TToolModel* present = SelfModel();
  if (present == model) return;
  // The old model has to go first, since SelfModel returns the first one found and would otherwise
  // still return it.
  if (present) FreeElement(present);
  SetNextElement(model);
}

void TTool::SetNextParameter(TElement* e) {
  if (e) SetParameter(e->Name(), e);
}

TParameters* TTool::GetParameters() {
  // The reference is weak, so if the entity was freed elsewhere the next call makes a new one.
  if (TParameters* p = parameters_.get()) return p;
  auto* p = new TParameters();
  parameters_ = p;
  SetNextElement(p);
  return p;
}

void TTool::SetParameters(TParameters* p) {
  TParameters* present = parameters_.get();
  if (present == p) return;
  if (present) {
    // Cleared before the free, so parameters_ does not name the entity while it is being
    // destroyed.
    parameters_.reset();
    FreeElement(present);
  }
  parameters_ = p;
  SetNextElement(p);
}

TElement* TTool::GetParameter(std::string_view name) {
  // Even a plain lookup creates the parameter entity when there is none yet.
  return GetParameters()->FindByAliasOrName(name);
}

void TTool::SetParameter(const std::string& alias, TElement* e) {
  GetParameters()->SetAlias(alias, e);
}

// Only marks the run as pending; HandleCode2 clears the mark.
void TTool::Execute() { setRunPending(true); }

void TTool::ApplyModel() {
  TToolModel* model = SelfModel();
  if (!model) {
    PostWarning("Tool: " + Name() + " class: " + ClassName() + " Has no model!");
    return;
  }
  // Copied before the early return below, because TTechnology::ApplyModel reads it next to decide
  // whether to build tools.
  DynamicTool = model->DynamicTool;
  if (model->NoModelProperties()) return;
  // Walks a copy of the list, as a property write may run a setter that changes the children.
  std::vector<TElement*> props = *model->ModelProperties()->Children();
  for (TElement* e : props) {
    // A property model named Section with the value "Polozky" sets the Section property to that
    // text. The writes follow the order of the model's list.
    if (auto* p = As<TPropertyModel>(e)) WritePropertyAsText(p->Name(), p->Value);
  }
}

void TTool::StoreToModel() {
  TToolModel* model = SelfModel();
  if (!model || model->NoModelProperties()) return;
  std::vector<TElement*> props = *model->ModelProperties()->Children();
  for (TElement* e : props) {
    // Updates only the properties the model already lists; no entries are added.
    if (auto* p = As<TPropertyModel>(e)) p->Value = ReadPropertyAsText(p->Name());
  }
}

void TTool::HandleCode2(TGremoMessage*&, bool&) {
  // A tool that cannot execute yet stays pending and reports nothing. Otherwise code 1 is posted
  // to the owners, and a technology answers it by freeing this tool.
  if (!CanExecute()) return;
  setRunPending(false);
  PostToOwners(kFinished, nullptr);
}

void TTool::HandleMessage(TGremoMessage*& message, bool& handled) {
  handled = false;
  TOwnerEntity::HandleMessage(message, handled);
  // The base handler gets the message by reference and may have cleared the pointer, so it is
  // tested before use.
  if (handled || !message) return;
  switch (message->Message) {
    case 0: HandleCode0(message, handled); break;
    case 1: HandleCode1(message, handled); break;
    case 2: HandleCode2(message, handled); break;
    case 3: HandleCode3(message, handled); break;
    default: break;
  }
}

void TTool::SetParameterText(int i, const std::string& text) {
  // The base GetParamName returns "" for every index, so the text is ignored unless a subclass
  // names its arguments.
  std::string name = GetParamName(i);
  if (!name.empty()) WritePropertyAsText(name, text);
}

void TTool::AddParameter(TElement* e) { GetParameters()->SetNextElement(e); }

void TTool::FreeParameter(TElement* e) { GetParameters()->FreeElement(e); }

void TTool::BeginProgress(const std::string& processName, std::int32_t min, std::int32_t max) {
  auto* m = new TProgressMessage(kBegin, this, nullptr, nullptr);
  m->ProcessName = processName;
  m->MinProgress = min;
  m->MaxProgress = max;
  m->Post();
  // Set before events run, so that a tool freed by a handler still reports the end from its
  // destructor.
  SetInProgress(true);
  // Stays last, because this object may be gone when it returns.
  ProcessPendingMessages();
}

void TTool::UpdateProgress(std::int32_t value) {
  if (!InProgress()) return;
  auto* m = new TProgressMessage(kPosition, this, nullptr, nullptr);
  // Only the position is filled in. After BeginProgress with 0 and 50, UpdateProgress(25) sends 25
  // with both limits at 0, so a receiver must remember the range from code 10.
  m->Progress = value;
  m->Post();
}

void TTool::ShowProgressText(const std::string& text) {
  if (!InProgress()) return;
  (new TGremoTextMessage(kStatusText, this, nullptr, text))->Post();
}

void TTool::EndProgress() {
  if (!InProgress()) return;
  (new TGremoMessage(kEnd, this, nullptr, nullptr))->Post();
  // Cleared before events run. If a handler frees the tool, the destructor then finds no running
  // progress and posts no second end.
  SetInProgress(false);
  ProcessPendingMessages();
}

void TTool::PostWarning(const std::string& text) { PostTextMessage(kWarning, text, nullptr); }

// ---- TTechnology --------------------------------------------------------------------

TTools* TTechnology::GetTools() {
  if (TTools* t = tools_.get()) return t;
  auto* t = new TTools();
  tools_ = t;
  SetNextElement(t);
  return t;
}

int TTechnology::ToolCount() const {
  // Uses tools_ and not GetTools(), so that counting does not create an empty list.
  TTools* t = tools_.get();
  return t ? t->Count() : 0;
}

TTool* TTechnology::GetTool(int i) const {
  TTools* t = tools_.get();
  if (!t || i < 0 || i >= t->Count()) return nullptr;
  // Also nil when the element at i is not a tool.
  return As<TTool>(t->GetElement(i));
}

bool TTechnology::CanExecute() {
  TTools* t = tools_.get();
  if (!t || t->IsEmpty()) return true;
  std::vector<TElement*> snapshot = *t->Children();
  for (TElement* e : snapshot) {
    // One tool that is not ready holds back the whole technology. Nested technologies check their
    // own tools through the same virtual call. An empty list counts as ready.
    if (auto* tool = As<TTool>(e); tool && !tool->CanExecute()) return false;
  }
  return true;
}

void TTechnology::ApplyModel() {
  // Comes first because it sets DynamicTool, which decides whether the tools are built now.
  TTool::ApplyModel();
  if (SelfModel() && !DynamicTool) BuildFromModel();
}

void TTechnology::BuildFromModel() {
  auto* model = SelfModel();
  if (!model || model->NoModelTools()) return;
  std::vector<TElement*> models = *model->ModelTools()->Children();
  for (TElement* e : models) {
    // Adds to the tools already in the list, so call FreeBuilt before building again.
    if (auto* m = As<TToolModel>(e)) NewToolFromModel(m);
  }
}

void TTechnology::FreeBuilt() {
  // Saves the current settings before the tools are freed, so a later build starts from them.
  // FreeAll also takes tools that were added by hand.
  StoreToModel();
  if (TTools* t = tools_.get()) t->FreeAll();
}

void TTechnology::StoreToModel() {
  TTool::StoreToModel();
  TTools* t = tools_.get();
  if (!t || t->IsEmpty()) return;
  std::vector<TElement*> snapshot = *t->Children();
  for (TElement* e : snapshot) {
    if (auto* tool = As<TTool>(e)) tool->StoreToModel();
  }
}

void TTechnology::HandleCode1(TGremoMessage*& m, bool& handled) {
  if (!m) return;
  // The sender may be destroyed here, so it must not be used afterwards.
  if (auto* tool = As<TTool>(m->Sender())) FreeTool(tool);
  handled = true;
}

void TTechnology::SetBreakWork(bool stop) {
  TTool::SetBreakWork(stop);
  TTools* t = tools_.get();
  if (!t || t->IsEmpty()) return;
  std::vector<TElement*> snapshot = *t->Children();
  for (TElement* e : snapshot) {
    // Needed because a running tool sees only its own flag. Nested technologies pass the request
    // further down.
    if (auto* tool = As<TTool>(e)) tool->SetBreakWork(stop);
  }
}

TTool* TTechnology::ActiveTool() const {
  if (active_ < 0) return nullptr;
  // The index is stored, not the tool, so a change to the list can make it name another tool or
  // none.
  return GetTool(active_);
}

void TTechnology::SetActiveTool(TTool* tool) {
  TTools* t = tools_.get();
  SetActiveIndex(t && tool ? t->IndexOf(tool) : -1);
}

// With 3 tools, 2 is kept, while 3 and -5 both become -1, meaning no active tool.
void TTechnology::SetActiveIndex(std::int32_t i) { active_ = i < 0 || i >= ToolCount() ? -1 : i; }

TTool* TTechnology::AddTool(TTool* tool) {
  GetTools()->SetNextElement(tool);
  return tool;
}

TTool* TTechnology::NewToolFromModel(TToolModel* model) {
  // An empty class name gives nil without a warning, unlike the cases below.
  if (!model || model->ElementClassName.empty()) return nullptr;
  const std::string& className = model->ElementClassName;
  const ClassInfo* cls = FindElementClass(className);
  if (!cls) {
    PostWarning("Unknown class: " + className);
    return nullptr;
  }
  // Tested before create(), so no object of an unrelated class is built.
  if (!cls->inheritsFrom(TTool::staticClass())) {
    PostWarning("Class: " + className + " is not a Tool");
    return nullptr;
  }
  Object* o = cls->create();
  auto* tool = As<TTool>(o);
  if (!tool) {
    // Nothing owns the object yet, so it is deleted here.
    delete o;
    return nullptr;
  }
  tool->SetName(model->Name());
  AddTool(tool);
  if (!model->AttachToPropertyName.empty()) {
    // With "ElseTool" on a TSelectTechnology, the new tool also becomes its ElseTool.
    WriteObjectValuedProp(this, model->AttachToPropertyName, tool);
  }
  // ApplyModel finds the model through SelfModel, so the model must be attached first. If the new
  // tool is itself a technology, ApplyModel goes on to build its tools.
  tool->SetSelfModel(model);
  tool->ApplyModel();
  return tool;
}

TElement* TTechnology::NewElementInTools(std::string_view className, const std::string& name) {
  return GetTools()->NewElement(className, name);
}

void TTechnology::InsertTool(int i, TTool* tool) { GetTools()->Insert(i, tool); }

void TTechnology::SetToolToRemove(TTool* tool) {
  if (TTools* t = tools_.get()) t->SetElementToRemove(tool);
}

void TTechnology::FreeTool(TTool* tool) {
  if (TTools* t = tools_.get()) t->FreeElement(tool);
}

// ---- TSeqTechnology -----------------------------------------------------------------

void TSeqTechnology::HandleMessage(TGremoMessage*& message, bool& handled) {
  TTool::HandleMessage(message, handled);
}

void TSeqTechnology::Execute() {
  TTool::Execute();
  if (IsEmpty()) return;
  TTools* tools = GetTools();
  // The tools as they stand at the start. A tool may be freed or removed
  // while an earlier one lets events run; such a tool is skipped.
  std::vector<WeakRef<TTool>> snapshot;
  if (const auto* c = tools->Children()) {
    // An element that is not a tool gives an empty reference, which the loop skips.
    for (TElement* e : *c) snapshot.emplace_back(As<TTool>(e));
  }
  // A tool's Execute may let events run that free this technology or its list, so both are watched
  // from here on.
  WeakRef<TTechnology> self(this);
  WeakRef<TTools> list(tools);
  for (auto& ref : snapshot) {
    if (!self.get() || !list.get()) return;
    // Tested between tools; a tool that is already running has to watch its own flag.
    if (BreakWork()) return;
    TTool* tool = ref.get();
    if (!tool) continue;
    // Looked up again because earlier tools may have left the list and shifted it. A tool that is
    // alive but no longer listed gives a negative index.
    int index = list->IndexOf(tool);
    if (index < 0) continue;
    SetActiveIndex(index);
    // All tools of the run share the technology's parameter entity, so a parameter bound by one is
    // visible to the next.
    tool->SetParameters(GetParameters());
    tool->SetInput(Input());
    tool->Execute();
    // Must precede any use of members, since the technology may have been freed during the run.
    if (!self.get()) return;
    // A tool freed during its own run passes nothing on, so the next one gets the same input.
    if (!ref.get()) continue;
    SetOutput(tool->Output());
    SetInput(Output());
  }
}

// ---- TSelectTechnology --------------------------------------------------------------

void TSelectTechnology::SetElseTool(TTool* tool) {
  // A null is ignored, so this setter cannot clear an ElseTool once set.
  if (!tool) return;
  elseTool_ = tool;
  // Added to the technology itself and not through GetTools().
  SetNextElement(tool);
}

void TSelectTechnology::Execute() {
  TTool* chosen = nullptr;
  // With 3 tools, SelIndex 3 or -1 falls through to ElseTool, as does an entry that is not a tool.
  // If there is no ElseTool either, Output keeps its old value.
  if (SelIndex >= 0 && SelIndex < ToolCount()) chosen = GetTool(SelIndex);
  if (!chosen) chosen = ElseTool();
  if (!chosen) return;
  WeakRef<TTool> ref(chosen);
  chosen->SetInput(Input());
  chosen->Execute();
  // The chosen tool may have been freed while it ran, and then Output is left as it was.
  if (ref.get()) SetOutput(chosen->Output());
}

void RegisterToolClasses() {
  RegisterElementClass(TTool::staticClass());
  RegisterElementClass(TToolProperties::staticClass());
  RegisterElementClass(TResultTool::staticClass());
  RegisterElementClass(TBooleanTool::staticClass());
  RegisterElementClass(TProgressMessage::staticClass());
  RegisterElementClass(TTechnology::staticClass());
  RegisterElementClass(TSeqTechnology::staticClass());
  RegisterElementClass(TSelectTechnology::staticClass());
}

}  // namespace lhp
