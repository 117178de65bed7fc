// The world: the root object of a program with its register, classes and object model.
#include "framework/tools/world.h"

#include <unistd.h>

#include <climits>

#include "framework/core/class_registry.h"
#include "framework/core/messages.h"
#include "framework/core/system_register.h"
#include "framework/tools/tools.h"
#include "framework/core/ui_services.h"

namespace lhp {

namespace {
TWorld* g_world = nullptr;
WeakRef<TOwnerElement>& testElement() {
  static WeakRef<TOwnerElement> e;
  return e;
}
}  // namespace

TWorld* World() { return g_world; }

void SetWorld(TWorld* world) {
  g_world = world;
  if (world) {
    WeakRef<TWorld> ref(world);
    SetMessageDispatcher([ref](QueuedMessage& q, bool& handled) {
      if (TWorld* w = ref.get()) {
        w->DispatchMessage(q, handled);
      } else {
        DefaultDispatch(q, handled);
      }
    });
  } else {
    SetMessageDispatcher(nullptr);
  }
}

TOwnerElement* WorldTestElement() { return testElement().get(); }

LHP_DEFINE_CLASS_NOPROPS(TObjectModel)

LHP_DEFINE_CLASS(TWorld, [](auto& b) {
  b.readOnly("ApplicExeName", &TWorld::ApplicExeName).neverStored();
  b.readOnly("ApplicDir", &TWorld::ApplicDir).neverStored();
  b.template computed<std::string>(
      "ApplicHelpFile", [](const TWorld& w) { return w.Application.helpFile; },
      [](TWorld& w, std::string v) { w.Application.helpFile = std::move(v); }).neverStored();
  b.template computed<std::string>(
      "ApplicHint", [](const TWorld& w) { return w.Application.hint; },
      [](TWorld& w, std::string v) { w.Application.hint = std::move(v); }).neverStored();
  b.template computed<bool>(
      "ApplicShowHint", [](const TWorld& w) { return w.Application.showHint; },
      [](TWorld& w, bool v) { w.Application.showHint = v; }).neverStored();
  b.template computed<std::int32_t>(
      "ApplicHintColor", [](const TWorld& w) { return w.Application.hintColor; },
      [](TWorld& w, std::int32_t v) { w.Application.hintColor = v; }).neverStored();
  b.template computed<std::int32_t>(
      "ApplicHintPause", [](const TWorld& w) { return w.Application.hintPause; },
      [](TWorld& w, std::int32_t v) { w.Application.hintPause = v; }).neverStored();
  b.template computed<std::string>(
      "ApplicTitle", [](const TWorld& w) { return w.Application.title; },
      [](TWorld& w, std::string v) { w.Application.title = std::move(v); }).neverStored();
  b.template computed<TOwnerElement*>("TestElement", nullptr,
                                      [](TWorld&, TOwnerElement* e) { testElement() = e; });
  b.template computed<TTechnology*>(
      "MainTool", [](const TWorld& w) { return const_cast<TWorld&>(w).MainTool(); },
      [](TWorld& w, TTechnology* t) { w.SetMainTool(t); }).neverStored();
  b.template computed<TSystemRegister*>(
      "SystemRegister", [](const TWorld& w) { return const_cast<TWorld&>(w).SystemRegister(); },
      [](TWorld& w, TSystemRegister* r) { w.SetSystemRegister(r); }).neverStored();
  b.template computed<TOwnerEntity*>(
      "ObjectClasses",
      [](const TWorld& w) -> TOwnerEntity* { return const_cast<TWorld&>(w).ObjectClasses(); },
      [](TWorld&, TOwnerEntity*) {}).neverStored();
  b.template computed<TObjectModel*>(
      "ObjectModel", [](const TWorld& w) { return const_cast<TWorld&>(w).ObjectModel(); },
      [](TWorld& w, TObjectModel* m) { w.SetObjectModel(m); }).neverStored();
})

TWorld::TWorld() { ObjectClasses(); }

TWorld::~TWorld() {
  if (g_world == this) SetWorld(nullptr);
  // The registry outlives the world.
  if (registry_ && IndexOf(registry_) >= 0) SetElementToRemove(registry_);
  registry_ = nullptr;
}

void TWorld::FreeAll() {
  bool held = registry_ && IndexOf(registry_) >= 0;
  if (held) SetElementToRemove(registry_);
  TEntity::FreeAll();
  if (held) SetNextElement(registry_);
}

TGremoClasses* TWorld::ObjectClasses() {
  if (!registry_) {
    registry_ = &ClassRegistry();
    registry_->SetName("ObjectClasses");
    SetNextElement(registry_);
  }
  return registry_;
}

template <class T>
void TWorld::replace(WeakRef<T>& field, T* e) {
  T* old = field.get();
  if (old == e) return;
  if (old) {
    field.reset();
    FreeElement(old);
  }
  field = e;
  SetNextElement(e);
}

TTechnology* TWorld::MainTool() {
  if (!mainTool_.get()) CreateMainTool();
  return mainTool_.get();
}

void TWorld::SetMainTool(TTechnology* tool) { replace(mainTool_, tool); }

TSystemRegister* TWorld::SystemRegister() {
  if (TSystemRegister* r = systemRegister_.get()) return r;
  auto* r = new TSystemRegister();
  r->SetName("System register");
  systemRegister_ = r;
  SetNextElement(r);
  return r;
}

void TWorld::SetSystemRegister(TSystemRegister* r) { replace(systemRegister_, r); }

TObjectModel* TWorld::ObjectModel() {
  if (TObjectModel* m = objectModel_.get()) return m;
  auto* m = new TObjectModel();
  m->SetName("Object model");
  objectModel_ = m;
  SetNextElement(m);
  return m;
}

void TWorld::SetObjectModel(TObjectModel* m) { replace(objectModel_, m); }

std::string TWorld::ApplicExeName() const {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string TWorld::ApplicDir() const {
  std::string exe = ApplicExeName();
  std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string("/") : exe.substr(0, slash + 1);
}

void TWorld::DispatchMessage(QueuedMessage& queued, bool& handled) {
  if (queued.number != kGremoMessageNumber) return;
  TGremoMessage*& m = queued.message;
  if (!m) return;
  if (m->Orphaned()) {
    // Its receiver or sender died on the way: never to the main tool instead.
  } else if (TElement* receiver = m->Receiver()) {
    receiver->HandleMessage(m, handled);
  } else if (TTechnology* tool = mainTool_.get()) {
    m->SetReceiver(tool);
    tool->HandleMessage(m, handled);
  }
  delete m;
  m = nullptr;
}

void TWorld::ShowError(Object*, const std::exception& error) {
  ShowMessage(std::string("World Level Error :") + error.what());
}

void RegisterWorldClasses() {
  RegisterElementClass(TObjectModel::staticClass());
  RegisterElementClass(TWorld::staticClass());
}

}  // namespace lhp
