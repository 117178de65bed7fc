#pragma once
// Interpreters: tree walkers that draw the elements they visit on an output
// device. TInterpret is the base (device, sub-interpreters, redraw messages
// 31 whole and 32 region, the Busy guard, stop requests); TUniversalInterpret
// asks an interpretation script which interpreter draws each element in each
// pass, or inside a TInterpretLayer uses the layer's interpreter for the
// layer's class; it can render the page in strips through a tile device and
// checks every 200 ms whether it was asked to stop.
//
// A stop ends the whole run: every remaining pass and strip. Any other error
// ends the run too and is shown to the user, so a map never comes out
// incomplete without a word. A redraw request that arrives while a run is
// going on (events are processed at each 200 ms check) is dropped whole: it
// neither starts a second walk nor clears the page being drawn.

#include <cstdint>
#include <functional>
#include <string>

#include "framework/conditions/recursor.h"
#include "framework/geometry/rect_entities.h"
#include "mapping/device.h"

namespace lhp {

class TDevice;
class TGremoMessage;
class TInterpretScript;
class TTickElement;

// The stop asked for by the user, raised at the next check.
class EBreakInterpret : public EStopWalk {
 public:
  using EStopWalk::EStopWalk;
};

inline constexpr std::int32_t kRedrawCode = 31;
inline constexpr std::int32_t kRedrawRegionCode = 32;

// What the universal interpreter asks of its tile device; the device on Qt
// images provides it and is made by the factory below.
class TileStrips {
 public:
  virtual ~TileStrips() = default;
  // Sizes the strips for the target's page and prepares the first.
  virtual void PrepareFor(TDevice* target) = 0;
  virtual void NextStrip() = 0;
  virtual bool StripsFinished() const = 0;
  virtual std::int32_t StripCount() const = 0;
};
// Installs how tile devices are made (a device that is also TileStrips;
// the caller of the factory owns it). Without one, tile mode draws directly.
void SetTileDeviceFactory(std::function<TDevice*()> factory);

class TInterpret : public TRecursor {
  LHP_CLASS(TInterpret, TRecursor)
 public:
  ~TInterpret() override;
  void afterConstruction() override;

  TDevice* Device() const { return device_.get(); }
  // The previous device leaves the children (it is not freed); the new one joins them.
  void SetDevice(TDevice* device);
  void SetNextSubInterpret(TTool* tool);

  // ---- virtual operations, in slot order ----
  virtual void TakeOutput(TElement* output) {}
  virtual bool CanInterpret(TElement* e) { return e != nullptr; }
  virtual void InitInterpret() {}
  virtual void FreeSubInterprets();
  // Clears the stop request and Busy, binds the device here and in every sub-interpreter.
  virtual void Begin(TDevice* device);
  virtual void End();
  virtual void BeginWalk() {}
  virtual void EndWalk() {}
  virtual bool GoInsideAfter(TElement* e) { return false; }
  virtual void Redraw(TGremoMessage* message);
  virtual void RedrawRegion(TGremoMessage* message) {}

  void HandleMessage(TGremoMessage*& message, bool& handled) override;
  // The request reaches every sub-interpreter too.
  void SetBreakWork(bool stop) override;
  // One walk over the Input, BeginWalk to EndWalk; nothing while Busy.
  void Execute() override;
  bool WantInside(TElement* e) override;
  bool WantBefore(TElement* e) override { return true; }
  void Visit(TElement* e) override;

  // Whether the last run ended on a stop request.
  bool Stopped() const { return stopped_; }

 protected:
  // The walk of Execute; answers false when it ended on a stop. Other
  // errors are shown and end the walk as well (answering false).
  bool runWalk();

 private:
  WeakRef<TDevice> device_;
  bool deviceAdded_ = false;  // the device became a child through SetDevice
  bool stopped_ = false;
};

// A layer: a switchable group of elements with its own interpreter for one
// class, shown only within a range of map scales.
class TInterpretLayer : public TRectEntity {
  LHP_CLASS(TInterpretLayer, TRectEntity)
 public:
  ~TInterpretLayer() override;

  std::string Path;
  std::int32_t GlobalColor = 0;
  std::int32_t GlobalSymbol = 0;
  bool SwitchedOff = false;
  double MinScaleNumber = 0;  // 0: no lower limit
  double MaxScaleNumber = 0;  // 0: no upper limit
  std::string LayerType;
  bool AsText = false;

  const ClassInfo* LayerClass() const { return class_; }
  void SetLayerClass(const ClassInfo* cls) { class_ = cls; }
  std::string LayerClassName() const;
  void SetLayerClassName(const std::string& name);
  // Owned by the layer (not a child) and freed with it.
  TInterpret* Interpret() const { return interpret_; }
  void SetInterpret(TInterpret* interpret);
  std::string InterpretName() const;
  // A new interpreter of the class registered under the name (none when
  // there is no such class); nothing when the present one has that name.
  void SetInterpretName(const std::string& name);

 private:
  const ClassInfo* class_ = nullptr;
  TInterpret* interpret_ = nullptr;
};

// Groups layers; its extent grows with each child.
class TInterpretContainer : public TRectEntity {
  LHP_CLASS(TInterpretContainer, TRectEntity)
 public:
  void SetNextElement(TElement* e) override;
};

class TUniversalInterpret : public TInterpret {
  LHP_CLASS(TUniversalInterpret, TInterpret)
 public:
  static constexpr const char* kBreakText = "Konec intepretace";
  static constexpr std::int32_t kCheckInterval = 200;  // milliseconds

  bool InterpretByLayer = false;
  bool Tile = false;
  bool CanGoInside = false;
  std::uint16_t Counter = 0;

  const ClassInfo* LayerClass() const { return layerClass_; }
  // Made on first use (nil without a tile-device factory).
  TDevice* TileDevice();
  // Only a tile device is taken; it replaces the present one.
  void SetTileDevice(TDevice* device);
  // Made on first use, with Interval 200.
  TTickElement* Timer();
  TTickElement* TimerProp() const;
  TInterpretScript* Script() const;
  void SetScript(TInterpretScript* script);
  TInterpret* Interpret() const { return interpret_.get(); }
  void SetInterpret(TInterpret* i) { interpret_ = i; }

  // Off, or outside its scale range (both limits exclusive) at the device's scale.
  bool LayerVisible(const TInterpretLayer* layer) const;

  void SetBreakWork(bool stop) override;
  // Every pass, in strips when Tile is set; a stop ends them all.
  void Execute() override;
  bool WantInside(TElement* e) override;
  bool WantBefore(TElement* e) override;
  bool WantAfter(TElement* e) override;
  void Visit(TElement* e) override;
  void BeginWalk() override;
  void EndWalk() override;
  void Redraw(TGremoMessage* message) override;
  void RedrawRegion(TGremoMessage* message) override;

 private:
  // One run over every pass; false when it stopped.
  bool runPasses();
  void runTiles();
  void checkBreak();

  const ClassInfo* layerClass_ = nullptr;
  WeakRef<TDevice> tileDevice_;
  WeakRef<TTickElement> timer_;
  mutable WeakRef<TInterpretScript> script_;
  WeakRef<TInterpret> interpret_;
  WeakRef<TInterpret> layerInterpret_;
};

// Registers TInterpret, TInterpretLayer, TInterpretContainer and TUniversalInterpret.
void RegisterInterpreterClasses();

}  // namespace lhp
