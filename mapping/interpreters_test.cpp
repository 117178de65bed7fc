// Tests of the interpreters: dispatch through the script and the layers,
// layer visibility, redraw messages, stops and errors.
#include "mapping/interpreters.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/class_registry.h"
#include "framework/core/messages.h"
#include "framework/core/ui_services.h"
#include "framework/geometry/coordinates.h"
#include "framework/tools/message_test_support.h"
#include "mapping/interpret_script.h"
#include "mapping/mapping_classes.h"
#include "mapping/memory_time_elements.h"
#include "mapping/space_entities.h"

namespace lhp {
namespace {

std::vector<std::string> g_log;

// Records its page calls.
class TLogDevice : public TDevice {
  LHP_CLASS(TLogDevice, TDevice)
 public:
  void* GetHandle() override { return nullptr; }
  void BeginPage() override { g_log.push_back("BeginPage"); }
  void EndPage() override { g_log.push_back("EndPage"); }
};
LHP_DEFINE_CLASS_NOPROPS(TLogDevice)

// Draws by writing "<name>:<element>" into the log; a hook may act meanwhile.
class TLogInterpret : public TInterpret {
  LHP_CLASS(TLogInterpret, TInterpret)
 public:
  TLogInterpret() { NotInside = true; }
  static inline std::function<void(TElement*)> onVisit;
  int begins = 0;
  // The base binds the device; the count on top shows how many times a run has taken this
  // interpreter into use.
  void Begin(TDevice* device) override {
    TInterpret::Begin(device);
    ++begins;
  }
  void Visit(TElement* e) override {
    // Logged before the hook runs, so an element whose hook throws still leaves its entry.
    g_log.push_back(Name() + ":" + e->Name());
    if (onVisit) onVisit(e);
  }
};
LHP_DEFINE_CLASS_NOPROPS(TLogInterpret)

// The user-interface services whose event round may press a button.
class ClickingUi : public RecordingUi {
 public:
  // Called in each event round after the recording. A test uses it to act as the user would in the
  // middle of a run.
  std::function<void()> onEvents;
  void ProcessEvents() override {
    RecordingUi::ProcessEvents();
    if (onEvents) onEvents();
  }
};

// Creates an element, names it and hands it to the parent when there is one; with a null parent
// only the caller holds it.
template <class E>
E* named(const std::string& name, TEntity* parent) {
  auto* e = new E();
  e->SetName(name);
  if (parent) parent->SetNextElement(e);
  return e;
}

TLogInterpret* logInterpret(const std::string& name) {
  auto* i = new TLogInterpret();
  i->SetName(name);
  return i;
}

class InterpretersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterMappingClasses();
    // The class registry outlives a test, so the lookup keeps the second and later tests from
    // registering the class again.
    if (!FindElementClass("TLogInterpret")) RegisterElementClass(TLogInterpret::staticClass());
    g_log.clear();
    TLogInterpret::onVisit = nullptr;
    // The services point at a fixture member, so the previous ones are kept here and put back in
    // TearDown before that member is destroyed.
    previousUi_ = SetUi(&ui);
    device = new TLogDevice();
    // Lies inside the 5000 to 25000 range of the visibility test; other tests leave it as it is.
    device->Projection()->Scale = 10000;
    u.SetDevice(device);
    u.SetInput(root.get());
  }
  void TearDown() override {
    TLogInterpret::onVisit = nullptr;
    SetUi(previousUi_);
  }
  // A script whose every pass draws poly elements by an interpreter named after the pass.
  TInterpretScript* polyScript(int passes) {
    auto* s = new TInterpretScript();
    s->SetPassesCount(passes);
    for (int p = 0; p < passes; ++p) {
      // The pass is selected first, because the two calls after it do not say which pass they
      // mean. The interpreter's name carries the pass number, so "P1:l1" in the log means that l1
      // was drawn in pass 1.
      s->SetPass(p);
      s->SetNewClassName("TPolyElement");
      s->SetActualInterpret(logInterpret("P" + std::to_string(p)));
    }
    u.SetScript(s);
    return s;
  }
  // The log without the page calls, for tests that look only at which interpreter drew which
  // element.
  std::vector<std::string> drawn() const {
    std::vector<std::string> out;
    for (const auto& l : g_log) {
      if (l != "BeginPage" && l != "EndPage") out.push_back(l);
    }
    return out;
  }

  ClickingUi ui;
  UiServices* previousUi_ = nullptr;
  testing_support::MessageRecorder messages;
  // Declared before the interpreter, so it is destroyed after it: members go in reverse order and
  // the interpreter's Input points here.
  std::unique_ptr<TOwnerEntity> root = [] {
    auto r = std::make_unique<TOwnerEntity>();
    r->SetName("map");
    return r;
  }();
  TUniversalInterpret u;
  TLogDevice* device = nullptr;
};

TEST_F(InterpretersTest, LayerVisibleByScaleAndSwitch) {
  struct Case {
    double scale;
    bool off;
    bool visible;
  };
  // Both limits are exclusive: 5000 and 25000 hide the layer while 5001 and 24999 show it. The
  // last case is within the range but switched off.
  for (const Case c : {Case{10000, false, true}, Case{5000, false, false}, Case{25000, false, false},
                       Case{5001, false, true}, Case{24999, false, true}, Case{10000, true, false}}) {
    TInterpretLayer layer;
    layer.MinScaleNumber = 5000;
    layer.MaxScaleNumber = 25000;
    layer.SwitchedOff = c.off;
    device->Projection()->Scale = c.scale;
    EXPECT_EQ(u.LayerVisible(&layer), c.visible) << c.scale << " " << c.off;
  }
  TInterpretLayer unlimited;
  device->Projection()->Scale = 1e9;
  EXPECT_TRUE(u.LayerVisible(&unlimited));
}

TEST_F(InterpretersTest, ALayerDrawsOnlyItsClassByItsInterpreter) {
  polyScript(1);
  auto* layer = named<TInterpretLayer>("layer", root.get());
  layer->SetLayerClassName("TAreaElement");
  auto* l = logInterpret("L");
  layer->SetInterpret(l);
  EXPECT_EQ(layer->InterpretName(), "TLogInterpret");
  named<TAreaElement>("a1", layer);
  // A line inside a layer for areas: neither the layer's interpreter nor the script draws it. The
  // line l2 lies outside the layer, so the script's interpreter takes it.
  named<TPolyLineElement>("l1", layer);
  named<TPolyLineElement>("l2", root.get());
  u.Execute();
  EXPECT_EQ(drawn(), (std::vector<std::string>{"L:a1", "P0:l2"}));
  EXPECT_EQ(l->begins, 1);
  EXPECT_FALSE(u.InterpretByLayer);
  EXPECT_EQ(l->Device(), nullptr);  // let go after the layer
  // The walk's end is posted to the interpreter's owners.
  auto owner = std::make_unique<TOwnerEntity>();
  owner->SetNextElement(&u);
  messages.seen.clear();
  u.Execute();
  messages.deliver();
  ASSERT_FALSE(messages.seen.empty());
  EXPECT_EQ(messages.seen.back().code, 3);
  EXPECT_EQ(messages.seen.back().receiver, owner.get());
  // The interpreter is a fixture member, not a heap object, so it has to leave the owner before
  // the owner is destroyed at the end of the test.
  owner->SetElementToRemove(&u);

  // Switched off: neither visited nor walked into, its interpreter not bound.
  g_log.clear();
  layer->SwitchedOff = true;
  u.Execute();
  EXPECT_EQ(drawn(), (std::vector<std::string>{"P0:l2"}));
  // The two runs with the layer switched on each bound it once; the third run added nothing.
  EXPECT_EQ(l->begins, 2);
}

TEST_F(InterpretersTest, EveryPassWalksAndNothingWithoutAScript) {
  named<TPolyLineElement>("l1", root.get());
  u.Execute();
  EXPECT_TRUE(g_log.empty());
  // Without a script even the message for the end of a walk is not posted.
  EXPECT_EQ(messages.queue.PendingCount(), 0u);
  polyScript(2);
  u.Execute();
  // Passes are the outer loop: the whole tree is walked for pass 0 before pass 1 begins.
  EXPECT_EQ(drawn(), (std::vector<std::string>{"P0:l1", "P1:l1"}));
}

TEST_F(InterpretersTest, RedrawMessages) {
  polyScript(1);
  auto* l1 = named<TPolyLineElement>("l1", root.get());
  named<TPolyLineElement>("l2", root.get());
  const auto redraw = [&](std::int32_t code, TElement* data) {
    // A named pointer is needed because HandleMessage takes it by reference and may change it;
    // deleting it afterwards is harmless even if it was set to null.
    auto* m = new TGremoMessage(code, nullptr, &u, data);
    bool handled = false;
    u.HandleMessage(m, handled);
    delete m;
    return handled;
  };
  EXPECT_TRUE(redraw(kRedrawCode, nullptr));
  EXPECT_EQ(g_log, (std::vector<std::string>{"BeginPage", "P0:l1", "P0:l2", "EndPage"}));
  g_log.clear();
  EXPECT_TRUE(redraw(kRedrawCode, l1));  // one element, no page
  EXPECT_EQ(g_log, (std::vector<std::string>{"P0:l1"}));
  // Redrawing a single element must leave the Input at the whole map, or the next run would draw
  // only that element.
  EXPECT_EQ(u.Input(), root.get());

  // While a walk runs, a redraw is taken and dropped: no second walk, no page wiped.
  g_log.clear();
  bool inner = false;
  // Sends a full redraw from within the visit of l1, while the outer walk is still busy. It counts
  // as handled, yet the log shows no BeginPage and no element twice.
  TLogInterpret::onVisit = [&](TElement* e) {
    if (e == l1) inner = redraw(kRedrawCode, nullptr);
  };
  u.Execute();
  EXPECT_TRUE(inner);
  EXPECT_EQ(g_log, (std::vector<std::string>{"P0:l1", "P0:l2"}));
}

TEST_F(InterpretersTest, AStopEndsEveryPass) {
  polyScript(2);
  for (int i = 0; i < 50; ++i) named<TPolyLineElement>("l" + std::to_string(i), root.get());
  std::uint32_t now = 0;
  // Each look adds 50 ms and the alarm needs more than 200: looks at 50, 100, 150 and 200 stay
  // quiet and 250 alarms, then the count starts again from 250.
  u.Timer()->SetClock([&] { return now += 50; });  // an alarm every fifth look
  int rounds = 0;
  ui.onEvents = [&] {
    // Stopping in the second round lets some elements be drawn first, so the test can tell a
    // stopped run from one that never started.
    if (++rounds == 2) u.SetBreakWork(true);  // the user presses stop
  };
  u.Execute();
  const auto d = drawn();
  EXPECT_GT(d.size(), 0u);
  EXPECT_LT(d.size(), 50u);
  // Finding the prefix at position 0 means that the entry begins with "P0:".
  for (const auto& s : d) EXPECT_EQ(s.rfind("P0:", 0), 0u) << s;  // pass 1 never ran
  EXPECT_TRUE(ui.messages.empty());                                // a stop is no error
  // The request does not survive the run it ended; otherwise the next run would stop at once.
  EXPECT_FALSE(u.BreakWork());
  EXPECT_FALSE(u.Busy());
  // The next run draws everything again.
  ui.onEvents = nullptr;
  g_log.clear();
  u.Execute();
  // 50 elements in each of 2 passes.
  EXPECT_EQ(drawn().size(), 100u);
}

TEST_F(InterpretersTest, ErrorsAreReported) {
  polyScript(1);
  named<TPolyLineElement>("l1", root.get());
  named<TPolyLineElement>("bad", root.get());
  named<TPolyLineElement>("l3", root.get());
  TLogInterpret::onVisit = [](TElement* e) {
    if (e->Name() == "bad") throw Exception("no pen");
  };
  u.Execute();
  // An error while a scripted interpreter draws one element is reported with that element's name,
  // and the walk still reaches l3.
  EXPECT_EQ(drawn(), (std::vector<std::string>{"P0:l1", "P0:bad", "P0:l3"}));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].find("\"bad\""), std::string::npos) << ui.messages[0];

  // A failure in the walk itself ends it with a message, not silently.
  ui.messages.clear();
  // Run directly, without the universal interpreter around it. The hook throws for every element,
  // so a single message shows that the walk ended at the first failure.
  TLogInterpret plain;
  TLogInterpret::onVisit = [](TElement*) { throw Exception("no pen"); };
  plain.SetInput(root.get());
  plain.Execute();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].find("no pen"), std::string::npos);
  EXPECT_FALSE(plain.Busy());
}

TEST_F(InterpretersTest, SubInterpretersFollowTheirInterpreter) {
  TInterpret outer;
  auto* sub = logInterpret("sub");
  outer.SetNextSubInterpret(sub);
  named<TPolyLineElement>("l1", root.get());
  outer.SetInput(root.get());
  outer.Begin(device);
  EXPECT_EQ(sub->Device(), device);
  outer.Execute();
  // The outer interpreter logs nothing itself; its visits reach the sub-interpreter, beginning
  // with the root.
  EXPECT_EQ(drawn(), (std::vector<std::string>{"sub:map", "sub:l1"}));
  outer.SetBreakWork(true);
  EXPECT_TRUE(sub->BreakWork());
  outer.SetBreakWork(false);  // clearing the request clears it below too
  EXPECT_FALSE(sub->BreakWork());
  outer.End();
  EXPECT_EQ(sub->Device(), nullptr);
  EXPECT_EQ(outer.Device(), nullptr);
}

TEST_F(InterpretersTest, AContainerGrowsWithItsLayers) {
  TInterpretContainer c;
  auto* a = new TInterpretLayer();
  // Extents are set before the layers are added, because the container grows at the moment a child
  // joins. Layer a covers x 0 to 10 and y 0 to 20, layer b x -5 to 3 and y 5 to 40, so together
  // they reach x -5 to 10 and y up to 40.
  a->GetExtent()->ExtendByPoint(0, 0);
  a->GetExtent()->ExtendByPoint(10, 20);
  auto* b = new TInterpretLayer();
  b->GetExtent()->ExtendByPoint(-5, 5);
  b->GetExtent()->ExtendByPoint(3, 40);
  c.SetNextElement(a);
  EXPECT_EQ(c.MaxY(), 20);
  c.SetNextElement(b);
  EXPECT_EQ(c.MinX(), -5);
  EXPECT_EQ(c.MaxX(), 10);
  EXPECT_EQ(c.MaxY(), 40);
}

TEST_F(InterpretersTest, LayerInterpreterByName) {
  TInterpretLayer layer;
  layer.SetInterpretName("TLogInterpret");
  TInterpret* first = layer.Interpret();
  ASSERT_NE(first, nullptr);
  // Differs only in case, which still counts as the same name, so no new interpreter is made.
  layer.SetInterpretName("tloginterpret");
  EXPECT_EQ(layer.Interpret(), first);  // the same name keeps it
  // An unknown class name leaves the layer with no interpreter instead of keeping the present one.
  layer.SetInterpretName("TNoSuchClass");
  EXPECT_EQ(layer.Interpret(), nullptr);
  layer.SetLayerClassName("TAreaElement");
  EXPECT_EQ(layer.LayerClassName(), "TAreaElement");
}

}  // namespace
}  // namespace lhp
