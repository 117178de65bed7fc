// Interpreters and layers: the walks that draw a model on a device.
#include "mapping/interpreters.h"

#include <exception>
#include <vector>

#include "base/codepage.h"
#include "framework/core/class_builder.h"
#include "framework/core/class_registry.h"
#include "framework/core/message_queue.h"
#include "framework/core/messages.h"
#include "framework/core/ui_services.h"
#include "framework/geometry/coordinates.h"
#include "mapping/device.h"
#include "mapping/interpret_script.h"
#include "mapping/memory_time_elements.h"

namespace lhp {

LHP_DEFINE_CLASS(TInterpret, [](auto& b) {
  // A device is bound for each run (Begin); one kept as a child is stored as such.
  b.prop("Device", &TInterpret::Device, &TInterpret::SetDevice).neverStored();
  b.writeOnly("NextSubInterpret", &TInterpret::SetNextSubInterpret);
})

LHP_DEFINE_CLASS(TInterpretLayer, [](auto& b) {
  b.field("Path", &TInterpretLayer::Path);
  b.field("GlobalColor", &TInterpretLayer::GlobalColor);
  b.field("GlobalSymbol", &TInterpretLayer::GlobalSymbol);
  b.field("SwitchedOff", &TInterpretLayer::SwitchedOff);
  b.prop("LayerClassName", &TInterpretLayer::LayerClassName, &TInterpretLayer::SetLayerClassName);
  // Stored by its class name: the interpreter is no child of the layer.
  b.prop("Interpret", &TInterpretLayer::Interpret, &TInterpretLayer::SetInterpret).neverStored();
  b.prop("InterpretName", &TInterpretLayer::InterpretName, &TInterpretLayer::SetInterpretName);
  b.field("MinScaleNumber", &TInterpretLayer::MinScaleNumber);
  b.field("MaxScaleNumber", &TInterpretLayer::MaxScaleNumber);
  b.field("LayerType", &TInterpretLayer::LayerType);
  b.field("AsText", &TInterpretLayer::AsText);
})

LHP_DEFINE_CLASS_NOPROPS(TInterpretContainer)

namespace {

// The static is made at the first call, so a factory can be set at any time during start-up. Until
// one is set the function is empty and TileDevice() gives null.
std::function<TDevice*()>& tileFactory() {
  static std::function<TDevice*()> f;
  return f;
}

// Interpreter runs in progress: one inside another's walk leaves its errors
// to the outer walk, which lists them with the element that failed.
int g_runDepth = 0;

struct RunDepth {
  // Counting in the constructor and destructor keeps the depth right when runWalk is left by an
  // exception.
  RunDepth() { ++g_runDepth; }
  ~RunDepth() { --g_runDepth; }
  RunDepth(const RunDepth&) = delete;
  RunDepth& operator=(const RunDepth&) = delete;
};

TDevice* universalTileDevice(TUniversalInterpret& u) { return u.TileDevice(); }

}  // namespace

LHP_DEFINE_CLASS(TUniversalInterpret, [](auto& b) {
  b.readOnly("Timer", &TUniversalInterpret::TimerProp);
  // Stored as the interpreter's child, and found there on load.
  b.prop("Script", &TUniversalInterpret::Script, &TUniversalInterpret::SetScript).neverStored();
  b.field("CanGoInside", &TUniversalInterpret::CanGoInside);
  b.field("Counter", &TUniversalInterpret::Counter);
  b.prop("Interpret", &TUniversalInterpret::Interpret, &TUniversalInterpret::SetInterpret).neverStored();
  b.field("InterpretByLayer", &TUniversalInterpret::InterpretByLayer);
  b.field("Tile", &TUniversalInterpret::Tile);
  // Reading this property may create the device, so the getter needs a non-const interpreter.
  b.template computed<TDevice*>(
      "TileDevice", [](const TUniversalInterpret& u) { return universalTileDevice(const_cast<TUniversalInterpret&>(u)); },
      [](TUniversalInterpret& u, TDevice* d) { u.SetTileDevice(d); })
      .neverStored();  // made on first use
})

void SetTileDeviceFactory(std::function<TDevice*()> factory) { tileFactory() = std::move(factory); }

// ---- TInterpret ----

TInterpret::~TInterpret() = default;

void TInterpret::afterConstruction() {
  TRecursor::afterConstruction();
  InitInterpret();
}

// Binds a device and makes it a child for as long as it is bound, unless it is a child already.
// The old device is let go first, and null just unbinds.
void TInterpret::SetDevice(TDevice* device) {
  TDevice* old = device_.get();
  if (old == device) return;
  device_ = nullptr;
  // Only a device this write made a child leaves again: the tile device and
  // a device loaded with the interpreter are children in their own right.
  if (old && deviceAdded_) SetElementToRemove(old);
  // Remembers who added the device. With the tile device, which is a child already, the flag stays
  // false and the next SetDevice leaves it in place.
  deviceAdded_ = device && IndexOf(device) < 0;
  if (deviceAdded_) SetNextElement(device);
  device_ = device;
}

void TInterpret::SetNextSubInterpret(TTool* tool) {
  if (tool) AddTool(tool);
}

void TInterpret::FreeSubInterprets() {
  if (ToolCount() > 0) GetTools()->FreeAll();
}

// Clears a stop or busy mark left from an earlier run, then binds the same device here and,
// recursively, in the sub-interpreters. Tools that are no interpreters are passed over.
void TInterpret::Begin(TDevice* device) {
  SetBreakWork(false);
  SetBusy(false);
  SetDevice(device);
  for (int i = 0; i < ToolCount(); ++i) {
    if (auto* sub = As<TInterpret>(GetTool(i))) sub->Begin(device);
  }
}

void TInterpret::End() {
  SetDevice(nullptr);
  for (int i = 0; i < ToolCount(); ++i) {
    if (auto* sub = As<TInterpret>(GetTool(i))) sub->End();
  }
}

void TInterpret::SetBreakWork(bool stop) {
  // The tool list hears the same request; clearing a stop clears it below as well.
  TTechnology::SetBreakWork(stop);
}

// Runs one walk and returns true only when it reached its end. A stop gives false without a
// message. An error gives false after it is shown, or is thrown on when this walk runs inside
// another.
bool TInterpret::runWalk() {
  stopped_ = false;
  RunDepth depth;
  std::exception_ptr failure;
  try {
    BeginWalk();
    // The base version is named because the virtual Execute is what led here; calling it would
    // meet the busy mark and return at once.
    TRecursor::Execute();
  } catch (const EBreakInterpret&) {
    // EBreakInterpret is how checkBreak leaves the walk: a request to stop, not an error.
    stopped_ = true;
  } catch (...) {
    failure = std::current_exception();
  }
  // EndWalk runs after a stop or an error too, so that what BeginWalk bound is let go. The failure
  // is held back until then.
  try {
    EndWalk();
  } catch (...) {
    // The first error is the one worth reporting; one from EndWalk counts only when the walk
    // itself went through.
    if (!failure && !stopped_) failure = std::current_exception();
  }
  if (failure) {
    // This run is counted too, so the outermost has depth 1 and shows the error. An interpreter
    // executed from another's Visit has depth 2 and passes it up.
    if (g_runDepth > 1) std::rethrow_exception(failure);
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      ShowMessage(std::string("Chyba interpretace \"") + Name() + "\": " + e.what());
    } catch (...) {
      ShowMessage(std::string("Chyba interpretace \"") + Name() + "\"");
    }
    return false;
  }
  return !stopped_;
}

void TInterpret::Execute() {
  if (Busy()) return;
  SetBusy(true);
  // A nested runWalk may throw, so the marks are cleared in a destructor. A busy mark left behind
  // would make each later Execute return at once.
  struct Done {
    TInterpret* self;
    ~Done() {
      self->SetBusy(false);
      self->SetBreakWork(false);
    }
  } done{this};
  runWalk();
}

bool TInterpret::WantInside(TElement* e) { return As<TEntity>(e) != nullptr; }

// Offers the element to the sub-interpreters in tool order. Each one that accepts it walks it as
// its own input and hands its output back here.
void TInterpret::Visit(TElement* e) {
  for (int i = 0; i < ToolCount(); ++i) {
    auto* sub = As<TInterpret>(GetTool(i));
    if (!sub || !sub->CanInterpret(e)) continue;
    sub->SetInput(e);
    sub->Execute();
    TakeOutput(sub->Output());
  }
}

void TInterpret::HandleMessage(TGremoMessage*& message, bool& handled) {
  TTechnology::HandleMessage(message, handled);
  // The base class goes first and may have dealt with the message or cleared the pointer, which is
  // passed by reference.
  if (handled || !message) return;
  if (message->Message == kRedrawCode) {
    handled = true;
    Redraw(message);
  } else if (message->Message == kRedrawRegionCode) {
    handled = true;
    RedrawRegion(message);
  }
}

void TInterpret::Redraw(TGremoMessage* message) {
  if (Busy()) return;
  if (TElement* data = message ? message->Data() : nullptr) {
    // The input is replaced for this run only. It is remembered weakly because it may be freed
    // while drawing; the input is then set to null afterwards.
    WeakRef<TElement> remembered(Input());
    SetInput(data);
    Execute();
    SetInput(remembered.get());
  } else {
    Execute();
  }
}

// ---- TInterpretLayer ----

TInterpretLayer::~TInterpretLayer() {
  // The interpreter is not a child of the layer, so no child list would free it.
  delete interpret_;
  interpret_ = nullptr;
}

std::string TInterpretLayer::LayerClassName() const { return class_ ? class_->name() : std::string(); }

// A name that is not registered leaves the layer without a class, and WantBefore then does not
// bind its interpreter.
void TInterpretLayer::SetLayerClassName(const std::string& name) { class_ = FindElementClass(name); }

void TInterpretLayer::SetInterpret(TInterpret* interpret) {
  // Without this test, setting the same interpreter again would delete the object that is about to
  // be kept.
  if (interpret_ == interpret) return;
  delete interpret_;
  interpret_ = interpret;
}

std::string TInterpretLayer::InterpretName() const { return interpret_ ? interpret_->ClassName() : std::string(); }

// An interpreter of the same class is kept with its settings. A name that is unknown, or whose
// class is no TInterpret, gives null and so removes the present interpreter.
void TInterpretLayer::SetInterpretName(const std::string& name) {
  if (interpret_ && SameTextCz(interpret_->ClassName(), name)) return;
  const ClassInfo* cls = FindElementClass(name);
  TInterpret* made = nullptr;
  if (cls && cls->inheritsFrom(TInterpret::staticClass())) made = As<TInterpret>(cls->create());
  SetInterpret(made);
}

// ---- TInterpretContainer ----

void TInterpretContainer::SetNextElement(TElement* e) {
  TRectEntity::SetNextElement(e);
  // Only children with an extent can widen the container; others are added without changing it.
  if (As<TRectEntity>(e)) ExtendBy(e);
}

// ---- TUniversalInterpret ----

TDevice* TUniversalInterpret::TileDevice() {
  if (!tileDevice_ && tileFactory()) {
    TDevice* d = tileFactory()();
    if (d) {
      SetNextElement(d);
      tileDevice_ = d;
    }
  }
  return tileDevice_.get();
}

void TUniversalInterpret::SetTileDevice(TDevice* device) {
  // Null, a device that is no TileStrips and the present device are all ignored, so a tile device
  // can be replaced here but not removed.
  if (!device || !dynamic_cast<TileStrips*>(device) || device == tileDevice_.get()) return;
  TDevice* old = tileDevice_.get();
  tileDevice_ = nullptr;
  if (old) FreeElement(old);
  SetNextElement(device);
  tileDevice_ = device;
}

// Looks for a timer among the children, such as one loaded with the interpreter, before making
// one, so the result is not null.
TTickElement* TUniversalInterpret::Timer() {
  if (!timer_) timer_ = As<TTickElement>(FindElementByClass(TTickElement::staticClass()));
  if (!timer_) {
    auto* t = new TTickElement();
    t->Interval = kCheckInterval;
    SetNextElement(t);
    timer_ = t;
  }
  return timer_.get();
}

TTickElement* TUniversalInterpret::TimerProp() const { return const_cast<TUniversalInterpret*>(this)->Timer(); }

// The search is repeated while no script is found, so one added later as a child is picked up as
// well.
TInterpretScript* TUniversalInterpret::Script() const {
  if (!script_) script_ = As<TInterpretScript>(FindElementByClass(TInterpretScript::staticClass()));
  return script_.get();
}

void TUniversalInterpret::SetScript(TInterpretScript* script) {
  // Asks Script() instead of the field, so that a child script not looked up yet is found and
  // freed too. Left in place, it would remain as a second script.
  TInterpretScript* old = Script();
  if (old == script) return;
  script_ = nullptr;
  if (old) FreeElement(old);
  if (script && IndexOf(script) < 0) SetNextElement(script);
  script_ = script;
}

// Both limits are exclusive and 0 means no limit: with 1000 and 5000 the layer shows at 3000 but
// not at 1000 or 5000. Without a projection the scale counts as 0, which hides a layer with a
// positive minimum.
bool TUniversalInterpret::LayerVisible(const TInterpretLayer* layer) const {
  if (!layer || layer->SwitchedOff) return false;
  const TDevice* d = Device();
  const double s = d && d->Projection() ? d->Projection()->Scale : 0;
  if (layer->MinScaleNumber != 0 && s <= layer->MinScaleNumber) return false;
  if (layer->MaxScaleNumber != 0 && s >= layer->MaxScaleNumber) return false;
  return true;
}

void TUniversalInterpret::SetBreakWork(bool stop) {
  TInterpret::SetBreakWork(stop);
  // Only a stop is passed on to the interpreters at work; they clear their own mark when their
  // Execute ends or at the next Begin.
  if (stop) {
    if (TInterpret* i = interpret_.get()) i->SetBreakWork(true);
    if (TInterpret* i = layerInterpret_.get()) i->SetBreakWork(true);
  }
}

bool TUniversalInterpret::WantInside(TElement* e) {
  if (auto* layer = As<TInterpretLayer>(e)) return LayerVisible(layer);
  // CanGoInside holds the answer from the latest Visit, where the interpreter that drew the
  // element decides whether its children are walked too.
  return CanGoInside && As<TEntity>(e) != nullptr;
}

bool TUniversalInterpret::WantBefore(TElement* e) {
  auto* layer = As<TInterpretLayer>(e);
  if (!layer) return true;
  if (!LayerVisible(layer)) return false;
  // A layer needs both an interpreter and a class to take over from the script. With one missing
  // it is walked like any other entity, and what was in force before stays so.
  if (layer->Interpret() && layer->LayerClass()) {
    interpret_ = layer->Interpret();
    layerInterpret_ = layer->Interpret();
    layer->Interpret()->Begin(Device());
    layerClass_ = layer->LayerClass();
    InterpretByLayer = true;
  }
  return true;
}

bool TUniversalInterpret::WantAfter(TElement* e) {
  auto* layer = As<TInterpretLayer>(e);
  if (!layer) return false;
  // Only the layer that bound its interpreter lets it go: a hidden layer
  // inside a shown one leaves the outer layer's interpreter in force.
  if (InterpretByLayer && layer->Interpret() && layer->Interpret() == layerInterpret_.get()) {
    layer->Interpret()->End();
    InterpretByLayer = false;
    layerClass_ = nullptr;
    layerInterpret_ = nullptr;
    interpret_ = nullptr;
  }
  return false;
}

// A bound layer goes before the script, which is not asked at all while the layer is in force. An
// element that neither draws is still entered, because CanGoInside starts as true.
void TUniversalInterpret::Visit(TElement* e) {
  CanGoInside = true;
  if (InterpretByLayer) {
    TInterpret* li = layerInterpret_.get();
    // Inside a layer only elements of its class or descendants are drawn; the others are just
    // walked through.
    if (li && layerClass_ && e->InheritsFrom(*layerClass_)) {
      li->SetInput(e);
      li->Execute();
      CanGoInside = li->GoInsideAfter(e);
    }
  } else if (TInterpretScript* script = Script(); script && script->Matches(e)) {
    interpret_ = script->InterpretFor(e);
    // The script can match an element and still have no interpreter for it, as when the deepest
    // node has none.
    if (TInterpret* i = interpret_.get()) {
      i->SetInput(e);
      i->Execute();
      CanGoInside = i->GoInsideAfter(e);
    }
    // Cleared once the element is done, so that a later stop request is not sent to an interpreter
    // that is no longer running.
    interpret_ = nullptr;
  }
  checkBreak();
}

// Called after each visited element, but pending messages are handled only when the timer has run
// out. One of them may ask for a stop, which then leaves the walk as an exception caught in
// runWalk.
void TUniversalInterpret::checkBreak() {
  TTickElement* timer = Timer();
  if (!timer->Alarm()) return;
  timer->Pause = true;
  ProcessPendingMessages();
  if (BreakWork()) throw EBreakInterpret(kBreakText);
  timer->Restart();
}

void TUniversalInterpret::BeginWalk() {
  // A walk cut short inside a layer left its interpreter bound.
  if (TInterpret* li = layerInterpret_.get()) li->End();
  InterpretByLayer = false;
  layerClass_ = nullptr;
  layerInterpret_ = nullptr;
  interpret_ = nullptr;
  if (TInterpretScript* script = Script()) script->Begin(Device());
  Timer()->Restart();
  Counter = 0;
}

// Runs once per walk, so with several passes or tiles the owners are notified after each one.
void TUniversalInterpret::EndWalk() {
  if (TInterpretScript* script = Script()) script->End();
  PostToOwners(TTool::kCode3, nullptr);
}

// Walks the whole input once per pass: three passes mean three walks, each with that pass's items.
// False means a walk was stopped or failed; having no script or no passes is true with nothing
// walked.
bool TUniversalInterpret::runPasses() {
  TInterpretScript* script = Script();
  if (!script || script->PassesCount() == 0) return true;
  // A walk handles pending messages, which may free the script or change its passes. The weak
  // reference and the count are therefore checked anew each round.
  WeakRef<TInterpretScript> held(script);
  for (std::int32_t p = 0; held && p < held->PassesCount(); ++p) {
    held->SetPass(p);
    if (held->Error() > 0) break;
    if (!runWalk()) return false;
  }
  return true;
}

// Draws the input once per strip, with all passes for each, on the tile device in place of the
// target. Without a target or a device that can do strips, it draws directly.
void TUniversalInterpret::runTiles() {
  TDevice* target = Device();
  TDevice* tileDevice = TileDevice();
  auto* strips = dynamic_cast<TileStrips*>(tileDevice);
  if (!target || !strips) {
    runPasses();
    return;
  }
  WeakRef<TDevice> targetRef(target);
  BeginProgress("Interpretace Bitmapových Dlaždic", 0, 0);
  ShowProgressText("Inicializace....");
  try {
    strips->PrepareFor(target);
    // The walks bind their interpreters to Device(), so the swap has to come before the first
    // pass.
    SetDevice(tileDevice);
    for (std::int32_t n = 1; !strips->StripsFinished(); ++n) {
      ShowProgressText("Interpretace " + std::to_string(n) + ". dlaždice z " + std::to_string(strips->StripCount()));
      tileDevice->BeginPage();
      const bool goOn = runPasses();
      // The page is closed even after a stop; only then is the loop left, without moving to the
      // next strip.
      tileDevice->EndPage();
      if (!goOn) break;
      strips->NextStrip();
    }
  } catch (const std::exception& e) {
    ShowMessage(std::string("Chyba interpretace \"") + Name() + "\": " + e.what());
  }
  // Reached after an error as well, so the tile device does not stay bound. If the target was
  // freed meanwhile, the device becomes null.
  SetDevice(targetRef.get());
  EndProgress();
}

void TUniversalInterpret::Execute() {
  if (Busy()) return;
  SetBusy(true);
  struct Done {
    TUniversalInterpret* self;
    ~Done() {
      self->SetBusy(false);
      self->SetBreakWork(false);
    }
  } done{this};
  if (Tile) {
    runTiles();
  } else {
    runPasses();
  }
}

void TUniversalInterpret::Redraw(TGremoMessage* message) {
  // Dropped while a run is going on: a page begun now would wipe what the
  // running walk has drawn so far.
  if (Busy()) return;
  ProcessPendingMessages();
  // Read after the pending messages, since handling them may bind another device.
  TDevice* device = Device();
  // A message with an element redraws that element on the page as it stands; without one a new
  // page is begun and ended around the run.
  const bool whole = !message || !message->Data();
  if (whole && device) device->BeginPage();
  TInterpret::Redraw(message);
  // The device is read again because the run may have replaced or freed it.
  if (whole && (device = Device())) device->EndPage();
}

// Redraws the whole input, clipped to the extent of the element in the message. Nothing happens
// without a region, device, page or projection.
void TUniversalInterpret::RedrawRegion(TGremoMessage* message) {
  if (Busy()) return;
  ProcessPendingMessages();
  auto* region = message ? As<TRectEntity>(message->Data()) : nullptr;
  TDevice* device = Device();
  if (!region || !device || !device->Page() || !device->Projection()) return;
  Bounds b;
  region->GetExtent()->GetMarginBounds(b);
  device->Projection()->SetClipWindow(WorldRect{b.minX, b.minY, b.maxX, b.maxY});
  WeakRef<TDevice> held(device);
  // Switched on before BeginPage, so that the page is begun with the clip already in force.
  device->Page()->ClipOn = true;
  device->BeginPage();
  // With the region still in the message, Redraw would take it as the input and draw it alone.
  message->SetData(nullptr);
  // Takes the clip off even when the drawing throws. The device is held weakly because it may be
  // freed during the run.
  struct Restore {
    WeakRef<TDevice>& device;
    ~Restore() {
      if (TDevice* d = device.get(); d && d->Page()) {
        d->Page()->ClipOn = false;
        d->Page()->ClipRect = d->Page()->PageRect;
      }
    }
  } restore{held};
  // The base version is called because this class's own Redraw would begin and end a second page.
  TInterpret::Redraw(message);
  if (TDevice* d = held.get()) {
    // The clip must be off before EndPage, and the guard above acts only after it, at the end of
    // the method.
    d->Page()->ClipOn = false;
    d->Page()->ClipRect = d->Page()->PageRect;
    d->EndPage();
  }
}

// Registered classes can be found by name, which SetInterpretName relies on to make an
// interpreter.
void RegisterInterpreterClasses() {
  RegisterElementClass(TInterpret::staticClass());
  RegisterElementClass(TInterpretLayer::staticClass());
  RegisterElementClass(TInterpretContainer::staticClass());
  RegisterElementClass(TUniversalInterpret::staticClass());
}

}  // namespace lhp
