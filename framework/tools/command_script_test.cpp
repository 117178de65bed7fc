// Tests of the command-script tool.
#include "framework/tools/command_script.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "framework/core/class_registry.h"
#include "framework/core/message_queue.h"
#include "framework/core/ui_services.h"
#include "framework/tools/world.h"

namespace lhp {
namespace {

// Drives the script tool end to end: the tests feed statements to a TCommandLine and check the
// result lines, the recorded message boxes or the changes in a small tree, root with A and P, and
// P with P1 and P2. The fixture builds a new tree, queue and tool for each test, but within a test
// the tool keeps its variables and active element from one run to the next, so later statements
// depend on earlier ones. TCmdProbe is the node with published properties, TCmdCount a tool that
// scripts call by name, and TCodeRecorder a technology that notes the messages it gets.
class TCmdProbe : public TOwnerEntity {
  LHP_CLASS(TCmdProbe, TOwnerEntity)
 public:
  std::string X;
  bool V = false;
  std::int32_t N = 0;
};
// Script paths reach the fields through the names published here, so a new field needs an entry
// before a statement can read or set it.
LHP_DEFINE_CLASS(TCmdProbe, [](auto& b) {
  b.field("X", &TCmdProbe::X);
  b.field("V", &TCmdProbe::V);
  b.field("N", &TCmdProbe::N);
})

// A tool a script can call as CmdCount(...): answers the number of children
// of its input whose X begins with Prefix.
class TCmdCount : public TResultTool {
  LHP_CLASS(TCmdCount, TResultTool)
 public:
  std::string Prefix;
  void Execute() override {
    TTool::Execute();
    int n = 0;
    if (auto* e = As<TEntity>(Input())) {
      for (int i = 0; i < e->Count(); ++i) {
        // rfind from position 0 is a "begins with" test, so an empty Prefix matches every
        // TCmdProbe child; children of other classes are passed over.
        if (auto* p = As<TCmdProbe>(e->GetElement(i)); p && p->X.rfind(Prefix, 0) == 0) ++n;
      }
    }
    // Without an entity as input the loop is skipped and the answer is "0", not an error.
    Result = std::to_string(n);
  }
};
LHP_DEFINE_CLASS(TCmdCount, [](auto& b) { b.field("Prefix", &TCmdCount::Prefix); })

class TCodeRecorder : public TTechnology {
  LHP_CLASS(TCodeRecorder, TTechnology)
 public:
  std::vector<int> codes;
  void HandleMessage(TGremoMessage*& m, bool& handled) override {
    codes.push_back(m->Message);
    handled = true;
  }
};
LHP_DEFINE_CLASS_NOPROPS(TCodeRecorder)

TCmdProbe* probe(const std::string& name, TEntity* parent) {
  auto* p = new TCmdProbe();
  p->SetName(name);
  // With a null parent the element stays loose and the caller has to see to its deletion.
  if (parent) parent->SetNextElement(p);
  return p;
}

class CommandScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterFrameworkClasses();
    // Classes are looked up by name in scripts, so they must be registered before any statement
    // declares a variable of them or creates one.
    RegisterElementClass(TCmdProbe::staticClass());
    RegisterElementClass(TCmdCount::staticClass());
    previousQueue_ = SetMessageQueue(&queue_);
    root_ = std::make_unique<TCmdProbe>();
    root_->SetName("root");
    a_ = probe("A", root_.get());
    TCmdProbe* p = probe("P", root_.get());
    probe("P1", p);
    probe("P2", p);
    tool_.SetInput(root_.get());
    tool_.ByDDE = true;
  }
  void TearDown() override {
    // Runs while root_ and tool_ still exist, since fixture members are destroyed after TearDown;
    // no queued message outlives the elements of the test.
    queue_.DiscardAll();
    SetMessageQueue(previousQueue_);
  }
  // Returns a copy of the results, so the lines of one run stay valid when the next run replaces
  // them.
  std::vector<std::string> run(const std::string& line) {
    tool_.SetLine(line);
    tool_.Execute();
    return tool_.Results();
  }
  std::string writeScript(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // tool opens the file.
    std::ofstream(path) << text;
    return path;
  }

  ScopedRecordingUi ui_;
  PlainMessageQueue queue_;
  MessageQueue* previousQueue_ = nullptr;
  std::unique_ptr<TCmdProbe> root_;
  TCmdProbe* a_ = nullptr;
  // Declared after root_ and queue_, so it is destroyed before them and never outlives the tree it
  // works on.
  TCommandLine tool_;
  std::string dir_ = [] {
    // mkdtemp overwrites the six X in place with a unique ending, so tests running at the same
    // time do not share script files.
    std::string pattern = (std::filesystem::temp_directory_path() / "lhp_script_XXXXXX").string();
    return std::string(::mkdtemp(pattern.data()));
  }();
  ~CommandScriptTest() override { std::filesystem::remove_all(dir_); }
};

using Lines = std::vector<std::string>;

// An assignment lists its value first; an error report comes last.
std::string last(const Lines& l) { return l.empty() ? std::string() : l.back(); }

TEST_F(CommandScriptTest, AssignmentsAndQueries) {
  run("X = 'abc'");
  EXPECT_EQ(root_->X, "abc");
  run("X = \"  abc  \"");
  EXPECT_EQ(root_->X, "  abc  ");
  run("X = ' trimmed '");
  EXPECT_EQ(root_->X, "trimmed");
  run("FINDELEMENTBYNAME(A).Name = B");
  EXPECT_EQ(a_->Name(), "B");
  // A list on the left assigns to each child of P; A is a child of root, not of P, and keeps
  // false.
  run("P.ELEMENT.V = TRUE");
  auto* p = As<TEntity>(root_->FindElementByName("P"));
  EXPECT_TRUE(As<TCmdProbe>(p->GetElement(0))->V);
  EXPECT_TRUE(As<TCmdProbe>(p->GetElement(1))->V);
  EXPECT_FALSE(a_->V);
  EXPECT_EQ(run("FINDELEMENTBYNAME(B).Name"), Lines{"B"});
  EXPECT_EQ(run("P.ELEMENT.Name"), (Lines{"P1", "P2"}));
  EXPECT_EQ(run("; X = 'comment'"), Lines{});
  EXPECT_EQ(root_->X, "trimmed");
}

TEST_F(CommandScriptTest, AssignmentErrors) {
  EXPECT_EQ(run("ACTIVEELEMENT"), Lines{"ERROR 3: Chyba .. nastavení aktivního elementu: ACTIVEELEMENT"});
  // The left side is evaluated before the assignment is refused, so the FREE in it takes effect
  // although the line ends in error 9. The value 'x' is listed first, hence last().
  EXPECT_EQ(last(run("FINDELEMENTBYNAME(A).FREE() = 'x'")),
            "ERROR 9: Chyba .. Chybný objekt nebo properta na levé straně výrazu : "
            "FINDELEMENTBYNAME(A).FREE() = 'x'");
  EXPECT_EQ(root_->FindElementByName("A"), nullptr);  // freed, and the parent knows
  EXPECT_EQ(run("ACTIVEELEMENT = P.ELEMENT.X"),
            Lines{"ERROR 4: Chyba .. jako aktivní element nelze přiřadit seznam (klíčové slovo ELEMENT "
                  "nahraďte názvem property): ACTIVEELEMENT = P.ELEMENT.X"});
  EXPECT_EQ(run("ACTIVEELEMENT = Nic"), Lines{"ERROR 5: Chyba .. Nemohu nalézt objekt Nic"});
  // Changing the active element lists nothing, unlike a property assignment. The statements that
  // follow are read relative to P.
  EXPECT_EQ(run("ACTIVEELEMENT = P"), Lines{});
  EXPECT_EQ(tool_.ActiveElement()->Name(), "P");
  EXPECT_EQ(run("ELEMENT.X = FINDELEMENTBYNAME(Q)"),
            Lines{"ERROR 6: výsledný objekt na pravé straně výrazu je chybný ELEMENT.X = FINDELEMENTBYNAME(Q)"});
  // The list of targets is empty, so nothing is set, yet the value is still listed and no error is
  // raised.
  EXPECT_EQ(run("FINDELEMENTBYNAME(P1).ELEMENT.X = 'a'"), Lines{"a"});  // an entity without children
  EXPECT_EQ(run("x: TCmdProbe"), Lines{""});
  // A variable takes an element, and this number, above the 32-bit maximum of 2147483647, refers
  // to none: error 8, no wrapping to some other handle.
  EXPECT_EQ(last(run("x = 4000000000")), "ERROR 8: Chyba .. objekt na pravé straně výrazu není element: x = 4000000000");
  // N names an integer property of the active element P, so the path cannot go on to X. The file
  // name in the message is empty because no script file is set.
  EXPECT_EQ(last(run("N.X = 1")), "ERROR 2: Soubor , řádek.č.1:\r\n\"N.X = 1\"\r\r\nChyba: Nemohu nalézt element N");
}

TEST_F(CommandScriptTest, VariablesEmptyWhenTheirElementIsFreed) {
  tool_.SetLine("");
  // (Names are case-insensitive: a variable x would hide the property X.)
  for (const char* l : {"cil: TCmdProbe", "cil = FINDELEMENTBYNAME(A)", "cil.X = 'q'", "y: TCmdProbe",
                        "y = 'placeholder'"}) {
    tool_.SetNextLine(l);
  }
  tool_.Execute();
  EXPECT_EQ(a_->X, "q");
  EXPECT_EQ(tool_.FindVar("CIL")->Element(), a_);
  // The reference text of an element selects it.
  run("y = " + std::to_string(ObjectHandles::handleOf(a_)));
  EXPECT_EQ(tool_.FindVar("y")->Element(), a_);
  run("ACTIVEELEMENT = A");
  // Three weak references point at A here: cil, y and the active element. All must empty, and a_
  // dangles from now on.
  run("cil.FREE()");
  EXPECT_EQ(tool_.FindVar("cil")->Element(), nullptr);
  EXPECT_EQ(tool_.FindVar("y")->Element(), nullptr);
  EXPECT_EQ(tool_.ActiveElement(), nullptr);
  EXPECT_EQ(last(run("cil.X = 'r'")),
            "ERROR 9: Chyba .. Chybný objekt nebo properta na levé straně výrazu : cil.X = 'r'");
}

TEST_F(CommandScriptTest, ScriptFilesAndRunErrors) {
  // Errors now go to message boxes, which ui_ records; the count grows over the whole test.
  tool_.ByDDE = false;
  tool_.SetActualDirectory(dir_);
  tool_.SetFileName("missing.scr");
  tool_.Execute();
  ASSERT_EQ(ui_.ui.messages.size(), 1u);
  EXPECT_EQ(ui_.ui.messages[0], "Skriptový soubor " + dir_ + "/missing.scr nenalezen !");

  // The empty second line is counted, so the bad statement is number 3. Error 2 ends the run
  // there, which is why X stays "one" and never becomes "four".
  writeScript("bad.scr", "X = 'one'\r\n\r\nX = NOSUCH.Y\r\nX = 'four'\r\n");
  tool_.SetFileName("bad.scr");
  tool_.Execute();
  ASSERT_EQ(ui_.ui.messages.size(), 2u);
  EXPECT_EQ(ui_.ui.messages[1],
            "Soubor bad.scr, řádek.č.3:\r\n\"X = NOSUCH.Y\"\r\r\nChyba: Nemohu nalézt element NOSUCH");
  EXPECT_EQ(root_->X, "one");

  writeScript("skip.scr", "N = 1\n*\nN = 2\n*\nX = 'after'\n");
  tool_.SetFileName("skip.scr");
  tool_.Execute();
  EXPECT_EQ(root_->N, 1);
  EXPECT_EQ(root_->X, "after");
}

TEST_F(CommandScriptTest, BuildsATreeCallsAToolAndFreesIt) {
  // Classes are named with and without the leading T, and both forms must work. CREATEELEMENT adds
  // to the active element, so c1 to c3 land in T once T is active, while CREATE leaves spare
  // without a parent.
  writeScript("tree.scr",
              "; build, fill, count, free\n"
              "CREATEELEMENT(CmdProbe, T)\n"
              "ACTIVEELEMENT = T\n"
              "CREATEELEMENT(TCmdProbe, c1)\n"
              "CREATEELEMENT(TCmdProbe, c2)\n"
              "CREATEELEMENT(TCmdProbe, c3)\n"
              "ELEMENT.X = 'nx'\n"
              "FINDELEMENTBYNAME(c3).X = 'm'\n"
              "t: TCmdProbe\n"
              "t = ACTIVEELEMENT\n"
              "t.N = 7\n"
              "loose: TCmdProbe\n"
              "loose = CREATE(CmdProbe, spare)\n"
              "CmdCount(Prefix:'n')\n"
              "ACTIVEELEMENT = WORLD\n");
  tool_.SetActualDirectory(dir_);
  tool_.SetFileName("tree.scr");
  tool_.Execute();
  auto* t = As<TCmdProbe>(root_->FindElementByName("T"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Count(), 3);
  EXPECT_EQ(t->N, 7);
  // The new input also becomes what CmdCount works on: of T's children c1 and c2 hold "nx" and c3
  // holds "m", so the prefix 'n' gives 2.
  tool_.SetInput(t);
  EXPECT_EQ(run("CmdCount(Prefix:'n')"), Lines{"2"});
  EXPECT_EQ(run("CmdCount(Prefix:X)"), Lines{"3"});  // X of the active element is empty: every child counts
  tool_.SetInput(root_.get());
  run("FINDELEMENTBYNAME(T).FREE()");
  EXPECT_EQ(root_->FindElementByName("T"), nullptr);
  EXPECT_EQ(tool_.FindVar("t")->Element(), nullptr);
  EXPECT_NE(tool_.FindVar("loose")->Element(), nullptr);  // freed with the tool
}

TEST_F(CommandScriptTest, FindsByClassRunsAToolAndAddsToolsToATechnology) {
  RegisterElementClass(TCodeRecorder::staticClass());
  // The first child of the class.
  run("FINDELEMENTBYCLASS(CmdProbe).X = 'first'");
  // A was added to root before P, so it is the first match.
  EXPECT_EQ(a_->X, "first");
  // A tool made by the script runs on DOIT.
  run("k: TCmdCount");
  run("k = CREATE(CmdCount, k1)");
  run("k.Prefix = 'zz'");
  run("k.DOIT()");
  // No element has an X beginning with "zz", so the count is 0 whichever input the tool was given.
  EXPECT_EQ(run("k.Result"), Lines{"0"});
  // A technology gets a tool of the class and name given.
  run("t: TCodeRecorder");
  run("t = CREATE(CodeRecorder, tech)");
  run("t.CREATETOOL(CmdCount, counter)");
  auto* tech = As<TTechnology>(tool_.FindVar("t")->Element());
  ASSERT_NE(tech, nullptr);
  ASSERT_EQ(tech->ToolCount(), 1);
  EXPECT_EQ(tech->GetTool(0)->Name(), "counter");
  EXPECT_NE(As<TCmdCount>(tech->GetTool(0)), nullptr);
  // Each refuses an object of the wrong kind.
  EXPECT_NE(last(run("FINDELEMENTBYNAME(A).DOIT()")).find("není Tool"), std::string::npos);
  EXPECT_NE(last(run("FINDELEMENTBYNAME(A).CREATETOOL(CmdCount, c)")).find("není Technology"), std::string::npos);
}

TEST_F(CommandScriptTest, RefusesToFreeItselfAndNestsBoundedly) {
  EXPECT_EQ(run("SELF.FREE()").size(), 1u);
  EXPECT_NE(run("SELF.FREE()")[0].find("nelze uvolnit"), std::string::npos);
  root_->SetNextElement(&tool_);  // the tool inside the tree it works on
  // tool_ is now among the children that FREEALL would free, so the call has to be refused.
  EXPECT_NE(run("FREEALL()")[0].find("nelze uvolnit"), std::string::npos);
  // tool_ is a fixture member, not a heap element, so it is taken out of the tree again before the
  // test ends.
  root_->SetElementToRemove(&tool_);
  std::string self = writeScript("self.scr", "CALL(" + dir_ + "/self.scr)\n");
  // Each level lists its own query value after what the level below it reported.
  Lines nested = run("CALL(" + self + ")");
  // With a limit of 16, one line is the nesting error of the deepest call, listed first, and the
  // other 15 are the query values of the levels above it.
  EXPECT_EQ(nested.size(), static_cast<std::size_t>(kMaxScriptNesting));
  EXPECT_NE(nested[0].find("Příliš hluboké vnoření skriptů"), std::string::npos);
  // The device would deliver bytes without end, so it must be turned down before reading, with the
  // same error as a missing file.
  EXPECT_EQ(run("CALL(/dev/zero)")[0], "ERROR 1: Skriptový soubor /dev/zero nenalezen !");
  EXPECT_NE(run("NoSuchTool()")[0].find("chybná funkce: NoSuchTool"), std::string::npos);
  EXPECT_NE(run("FINDELEMENTBYNAME(A")[0].find("očekávám \")\""), std::string::npos);
  // Positions count from 1: the name takes 17 characters, "(A)" ends at 20, the blank is 21 and X
  // is 22.
  EXPECT_NE(run("FINDELEMENTBYNAME(A) X")[0].find("na pozici 22 očekávám \".\""), std::string::npos);
  // The position refers to the whole line, not to the right side alone: "X = " adds 4 to the 22
  // above.
  EXPECT_NE(run("X = FINDELEMENTBYNAME(A) Y")[0].find("na pozici 26 očekávám \".\""), std::string::npos);
  run("w: TCmdProbe");
  // Position 27 is the "(" after FREEALL. The call needs an entity, and a script variable is none.
  EXPECT_NE(run("X = SELF.ActualVar.FREEALL()")[0].find("Objekt na pozici 27 není Entita"), std::string::npos);
  EXPECT_NE(run("X.FINDELEMENTBYNAME(A)")[0].find("Nemohu nalézt element X"), std::string::npos);
  EXPECT_NE(run("FINDELEMENTBYNAME(A).FINDELEMENTBYNAME(x)").size(), 0u);
  EXPECT_NE(run("x: TNoSuchClass")[0].find("Neexistující třída: TNoSuchClass"), std::string::npos);
}

TEST_F(CommandScriptTest, SmartModeRunsOneLinePerMessage) {
  TWorld world;
  SetWorld(&world);
  auto* main = new TCodeRecorder();
  world.SetMainTool(main);
  tool_.SmartMode = true;
  tool_.SetLine("");
  tool_.SetNextLine("N = 1");
  tool_.SetNextLine("");
  tool_.SetNextLine("X = 'done'");
  tool_.Execute();
  EXPECT_TRUE(tool_.Busy());
  // Execute only starts the script in this mode; no statement has run until the queue is
  // processed.
  EXPECT_EQ(root_->N, 0);
  // The limit of 10 rounds lets the checks below fail, instead of hanging the test, if the tool
  // keeps posting messages.
  for (int i = 0; i < 10 && queue_.PendingCount() > 0; ++i) ProcessPendingMessages();
  EXPECT_EQ(root_->N, 1);
  EXPECT_EQ(root_->X, "done");
  EXPECT_FALSE(tool_.Busy());
  // Code 3 arrives once for the whole script, not once per line.
  EXPECT_EQ(main->codes, std::vector<int>{3});
  run("CLOSE()");
  ProcessPendingMessages();
  EXPECT_EQ(main->codes, (std::vector<int>{3, 2}));
  // The world is local to this test and TearDown runs after it is gone, so the global pointer must
  // be cleared here.
  SetWorld(nullptr);
}

}  // namespace
}  // namespace lhp
