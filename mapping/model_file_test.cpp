// Space entities saved and loaded through model files.
#include <gtest/gtest.h>

#include <string>

#include "framework/streams/gmx_reader.h"
#include "framework/streams/gmx_writer.h"
#include "framework/streams/warning_sink.h"
#include "mapping/interpret_script.h"
#include "mapping/interpreters.h"
#include "mapping/mapping_classes.h"
#include "mapping/registers.h"
#include "mapping/space_entities.h"

namespace lhp {
namespace {

// Builds entity trees in memory, writes them as model text, reads the text back and writes the
// loaded tree again; the two texts must be equal. The helpers make the input: withCoords fills one
// entity with points, and everyClass joins such entities into one tree. The tests then reach into
// the loaded tree by child position and check single values. Classes are registered first, and the
// loaded and the built tree are freed separately at the end.
template <class T>
T* withCoords(std::initializer_list<std::pair<double, double>> pts) {
  auto* e = new T();
  for (auto [x, y] : pts) e->AddAndExtend(new T2DCoordinate(x, y));
  return e;
}

// One entity of every space-entity class, with properties, holes and directions.
TEntity* everyClass() {
  // The order of adding matters: the loaded tree is read by position, with the points at 1, the
  // texts at 2, the area at 5 and the line area at 6. The caller deletes the returned root.
  auto* root = new TAreaString();
  root->SetName("Mapa");
  root->WritePropertyAsText("VRSTVA", "porosty");
  root->SetSpaceID(3);

  auto* e = new TSpaceEntity();
  e->Angle = 0.25;
  root->AddAndExtend(e);
  auto* point = withCoords<TPointElement>({{1, 2}});
  point->SetProperties(new TDynamicProperties());
  point->SetSpaceID(12);
  point->WritePropertyAsBoolean("VISIBLE", true);
  point->SetIsDone(true);
  auto* points = new TPointString();
  points->AddAndExtend(point);
  root->AddAndExtend(points);
  auto* text = withCoords<TTextElement>({{5, 5}});
  // Letters outside ASCII show that the text's encoding survives both the writing and the reading.
  text->Text = "Žďár 1a";
  auto* texts = new TTextString();
  texts->AddAndExtend(text);
  root->AddAndExtend(texts);
  root->AddAndExtend(withCoords<TPolyElement>({{0, 0}, {1, 1}}));
  auto* line = withCoords<TPolyLineElement>({{0, 0}, {0, 10}, {10, 10}});
  auto* lines = new TPolyLineString();
  lines->AddAndExtend(line);
  root->AddAndExtend(lines);
  auto* area = withCoords<TAreaElement>({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  area->AddHole(withCoords<TAreaElement>({{2, 2}, {4, 2}, {4, 4}}));
  root->AddAndExtend(area);
  auto* la = new TPolyLineAreaElement();
  // This line already sits in lines, so one element is reached from two places in the tree. Both
  // lines run from (0, 0) to (10, 10), so closing the 10 by 10 square takes one of them against
  // its direction, and the flags differ.
  la->AddLine(line, true);
  la->AddLine(withCoords<TPolyLineElement>({{0, 0}, {10, 0}, {10, 10}}), false);
  root->AddAndExtend(la);
  auto* cell = new TSpaceLineBegEndCell();
  root->AddAndExtend(cell);
  root->AddAndExtend(new THolesEntity());
  return root;
}

TEST(SpaceModelFile, EveryClassSavesLoadsAndSavesAgainByteIdentical) {
  RegisterMappingClasses();
  TEntity* root = everyClass();
  WarningList warnings;
  GmxWriteOptions wo;
  wo.warnings = &warnings;
  const std::string first = WriteModelFile(*root, wo);
  GmxReadOptions ro;
  ro.warnings = &warnings;
  LoadedTree tree = ReadModelFile(first, ro);
  ASSERT_NE(tree.root, nullptr);
  const std::string second = WriteModelFile(*tree.root, wo);
  // Equal texts alone would not reveal a value lost in the first writing, since both would lack
  // it; the direct checks below cover that.
  EXPECT_EQ(second, first);
  EXPECT_TRUE(warnings.empty());

  auto* loaded = As<TAreaString>(tree.root);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->ReadPropertyAsText("VRSTVA"), "porosty");
  EXPECT_EQ(loaded->SpaceID(), 3);
  auto* points = As<TPointString>(loaded->GetElement(1));
  ASSERT_NE(points, nullptr);
  auto* point = As<TPointElement>(points->GetElement(0));
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->SpaceID(), 12);
  EXPECT_TRUE(point->ReadPropertyAsBoolean("VISIBLE"));
  EXPECT_TRUE(point->IsDone());
  auto* area = As<TAreaElement>(loaded->GetElement(5));
  ASSERT_NE(area, nullptr);
  // The outline is 10 by 10 and the hole a triangle with legs of 2, so 2 * 2 / 2 = 2 is taken off.
  EXPECT_DOUBLE_EQ(area->Area1(), 100 - 2);
  ASSERT_NE(area->Holes(), nullptr);
  EXPECT_EQ(area->Holes()->OwnerArea(), area);
  auto* la = As<TPolyLineAreaElement>(loaded->GetElement(6));
  ASSERT_NE(la, nullptr);
  EXPECT_EQ(la->LinesOriginesHex(), "01");
  EXPECT_DOUBLE_EQ(la->Area1(), 100);
  auto* text = As<TTextElement>(As<TEntity>(loaded->GetElement(2))->GetElement(0));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Text, "Žďár 1a");

  FreeLoadedTree(tree);
  delete root;
}

// A universal interpreter with a two-pass script and a layer, as a stored
// model brings them: the passes, the class tree with its interpreters, the
// item of one element and the layer's settings come back.
TEST(SpaceModelFile, ScriptsAndLayersSaveAndLoad) {
  RegisterMappingClasses();
  auto* root = new TOwnerEntity();
  root->SetName("Model");
  auto* map = new TInterpretContainer();
  map->SetName("Mapa");
  auto* layer = new TInterpretLayer();
  layer->SetName("Porosty");
  layer->SetLayerClassName("TAreaElement");
  layer->SetInterpretName("TInterpret");
  layer->MinScaleNumber = 5000;
  layer->MaxScaleNumber = 25000;
  layer->Path = "porosty";
  auto* area = withCoords<TAreaElement>({{0, 0}, {0, 10}, {10, 10}});
  area->SetName("1a");
  layer->AddAndExtend(area);
  map->SetNextElement(layer);
  root->SetNextElement(map);
  auto* u = new TUniversalInterpret();
  auto* script = new TInterpretScript();
  script->SetPassesCount(2);
  script->SetPass(1);
  script->SetNewClassName("TPolyElement");
  script->SetActualInterpretName("TInterpret");
  script->SetNewElement(area);
  // The name goes to what was selected last: the first call gave it to the class, and the same
  // call after SetNewElement gives it to this one area.
  script->SetActualInterpretName("TInterpret");
  u->SetScript(script);
  root->SetNextElement(u);

  WarningList warnings;
  GmxWriteOptions wo;
  wo.warnings = &warnings;
  const std::string first = WriteModelFile(*root, wo);
  GmxReadOptions ro;
  ro.warnings = &warnings;
  LoadedTree tree = ReadModelFile(first, ro);
  ASSERT_NE(tree.root, nullptr);
  EXPECT_EQ(WriteModelFile(*tree.root, wo), first);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(warnings.empty()) << warnings.texts().front();

  auto* loaded = As<TEntity>(tree.root);
  auto* lmap = As<TInterpretContainer>(loaded->GetElement(0));
  ASSERT_NE(lmap, nullptr);
  auto* llayer = As<TInterpretLayer>(lmap->GetElement(0));
  ASSERT_NE(llayer, nullptr);
  EXPECT_EQ(llayer->LayerClassName(), "TAreaElement");
  EXPECT_EQ(llayer->InterpretName(), "TInterpret");
  EXPECT_EQ(llayer->MaxScaleNumber, 25000);
  EXPECT_EQ(llayer->Path, "porosty");
  auto* lu = As<TUniversalInterpret>(loaded->GetElement(1));
  ASSERT_NE(lu, nullptr);
  TInterpretScript* ls = lu->Script();
  ASSERT_NE(ls, nullptr);
  ASSERT_EQ(ls->PassesCount(), 2);
  ls->SetPass(1);
  auto* larea = As<TAreaElement>(llayer->GetElement(0));
  ASSERT_NE(larea, nullptr);
  TInterpret* own = ls->InterpretFor(larea);
  ASSERT_NE(own, nullptr);
  TPolyLineElement other;
  TInterpret* byClass = ls->InterpretFor(&other);
  ASSERT_NE(byClass, nullptr);
  // Two non-null results could both come from the class entry; their being different shows that
  // the area kept its own interpreter.
  EXPECT_NE(own, byClass);
  // The class and the element were set in pass 1, so pass 0 must have nothing for the same area.
  ls->SetPass(0);
  EXPECT_EQ(ls->InterpretFor(larea), nullptr);

  FreeLoadedTree(tree);
  delete root;
}

}  // namespace
}  // namespace lhp
