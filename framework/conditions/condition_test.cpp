// Tests of the condition language: parsing, precedence, typed results and faults.
#include "framework/conditions/condition.h"

#include <gtest/gtest.h>

#include <map>

#include "framework/core/class_registry.h"
#include "framework/core/ui_services.h"

namespace lhp {
namespace {

// The vocabulary of the tests: one property of every kind the language reads.
class TCondProbe : public TOwnerEntity {
  LHP_CLASS(TCondProbe, TOwnerEntity)
 public:
  std::string DR_ZKR = "SM";
  // In doubles 0.1 + 0.2 is not exactly 0.3, so the case PSK_P = 0.1 + 0.2 checks that Float
  // equality tolerates the rounding difference.
  double PSK_P = 0.3;
  // An Integer serves as the right operand of AND but not as the left one or under NOT; the cases
  // with B and JeToHolina in both orders pin this down.
  std::int32_t JeToHolina = 1;
  bool B = true;
  // Large enough that Bajt + Bajt is 400, past the Byte range, so the sum has to become an
  // Integer.
  std::uint8_t Bajt = 200;
  char Znak = 'x';
  std::int64_t Velke = 5;
  TElement* Odkaz = nullptr;
};

// The names are published in mixed case while the parser capitalises the words it reads, so the
// cases also rely on a lookup that ignores case.
LHP_DEFINE_CLASS(TCondProbe, [](auto& b) {
  b.field("DR_ZKR", &TCondProbe::DR_ZKR);
  b.field("PSK_P", &TCondProbe::PSK_P);
  b.field("JeToHolina", &TCondProbe::JeToHolina);
  b.field("B", &TCondProbe::B);
  b.field("Bajt", &TCondProbe::Bajt);
  b.field("Znak", &TCondProbe::Znak);
  b.field("Velke", &TCondProbe::Velke);
  b.field("Odkaz", &TCondProbe::Odkaz);
})

// An element that answers named properties as text beside its published ones.
class TNamedProbe : public TCondProbe {
  LHP_CLASS(TNamedProbe, TCondProbe)
 public:
  // Keys must be in capitals: the map compares exactly, and a word such as "desetinne" reaches the
  // element as DESETINNE.
  std::map<std::string, std::string> values;
  std::string ReadPropertyAsText(std::string_view name) const override {
    auto it = values.find(std::string(name));
    if (it != values.end()) return it->second;
    // Names absent from the map fall back to the base class's answer.
    return TCondProbe::ReadPropertyAsText(name);
  }
};
LHP_DEFINE_CLASS_NOPROPS(TNamedProbe)

// true, false, or "none" for a condition that is false because of no value.
struct Case {
  const char* text;
  // False covers both a comparison that fails and a condition without a value; ValueTypes and the
  // fault tests tell these apart.
  bool expected;
};

class ConditionTest : public ::testing::Test {
 protected:
  bool eval(const std::string& text, TElement* e) {
    auto c = CreateCondition(text);
    // The condition is parsed anew for each call and dies on return, so no fault count or resolved
    // property carries over between cases.
    return EvaluateCondition(e, c.get());
  }
  CondValue value(const std::string& text, TElement* e = nullptr) {
    auto x = CreateExpression(text);
    // A null e stands for the fixture's probe, not for evaluation without an element; EntryPoints
    // covers that.
    return x->EvaluateOn(e ? e : &probe_);
  }
  // Describe returns its own string, so the result outlives the parsed tree.
  std::string shape(const std::string& text) { return ParseExpression(text)->Describe(); }
  TCondProbe probe_;
};

TEST_F(ConditionTest, ConditionTextsOnAnElement) {
  // AND and OR share one level and the last one splits, so "1 = 1 OR 1 = 1 AND 1 = 2" is (true OR
  // true) AND false. NOT binds tighter than "=", so "NOT B = B" compares false with true. MOD and
  // DIV follow truncation towards zero: 7 MOD -2 is 1 and -7 DIV 2 is -3. "5 > 4 > 3" compares a
  // Boolean with an Integer, which gives no value.
  const Case cases[] = {
      {"2 + 3 MOD 4 = 1", true},  // (2+3) MOD 4
      {"1 = 1 OR 1 = 1 AND 1 = 2", false},
      {"7 MOD -2 = 1 AND -7 DIV 2 = -3", true},
      {"ROUND(2.5) = 2 AND ROUND(3.5) = 4 AND TRUNC(-2.7) = -2", true},
      {"ROUND(-2.5) = -2 AND ROUND(-3.5) = -4", true},
      {"46341 * 46341 > 2147483647", true},
      {"PSK_P = 0.1 + 0.2", true},
      {"DR_ZKR = 'SM'", true},
      {"DR_ZKR = 'sm'", false},
      {"DR_ZKR = 5", false},
      {"DR_ZKR < 'SN' AND DR_ZKR > 'SL'", true},
      {"JeToHolina = 1", true},
      {"JeToHolina = 1.5", false},
      {"JeToHolina < 1.5", true},
      {"B AND JeToHolina", true},
      {"JeToHolina AND B", false},
      {"NOT JeToHolina", false},
      {"NOT B = B", false},
      {"NOT (B = B)", false},
      {"NOT NOT B", true},
      {"'a' + 'b' = 'ab'", true},
      {"'a' + 1 = 'a1'", false},
      {"1 DIV 0 = 0", false},
      {"1 MOD 0 = 0", false},
      {"5 > 4 > 3", false},
      {"PSK_P > 0.5 AND JeToHolina = 1", false},
      {"PSK_P < 0.5 and JeToHolina = 1", true},
      {"VZDY", false},
      {"TRUE", false},  // no Boolean literals: a property named TRUE
      {"PSK_P + 1", false},
      {"B = B", true},
      {"B < B", false},
      {"Bajt + Bajt = 400", true},
      {"Bajt = 200", true},
      {"Znak = 'x'", false},  // a Char never equals a String
      {"Znak + 'y' = 'xy'", true},
      {"Znak > TOCHAR(TOBYTE(Znak) - 1)", false},  // TOCHAR of an Integer: no value
      {"Velke = 5", false},                        // 64-bit properties give no value
      {"Odkaz = 0", false},
      {"B AND 'ano'", true},
      {"B AND 'TRUE'", true},
      {"B AND '0,0'", false},
      {"B AND '2.5'", true},
      {"B AND 2.5", false},  // a Float on the right reads false
      {"B AND 2", true},
      {"NOT B OR Znak", false},
      {"CLASS(TCondProbe)", true},
      {"CLASS(tcondprobe)", true},
      {"CLASS(TOwnerEntity)", false},
      {"ANCESTOR(TOwnerEntity) AND ANCESTOR(TElement) AND ANCESTOR(TObject)", true},
      {"ANCESTOR(TPorost)", false},
      {"CLASS(T Porost)", false},
      {"EXISTSPROP(psk_p)", true},
      {"EXISTSPROP(Nic)", false},
      {"EXISTSPROP()", false},
      {"ABS(-3) = 3 AND ABS(-2.5) = 2.5", true},
      {"SQR(3) = 9 AND SQRT(9) = 3", true},
      {"SQRT(-1) = 0", false},
      {"LN(0) < 1", false},
      {"FRAC(-2.75) = -0.75", true},
      {"EXP(0) = 1 AND COS(0) = 1 AND SIN(0) = 0 AND ARCTAN(0) = 0", true},
      {"TOSTRING(1.5) = ' 1.50000000000000E+0000'", true},
      {"TOSTRING(B) = 'true' AND TOSTRING(12) = '12'", true},
      {"TOINTEGER(2.9) = 2 AND TOINTEGER(-2.9) = -2", true},
      {"TOINTEGER(10000000000.5) = 0", true},
      {"TOBYTE(300) = 0 AND TOBYTE(B) = 1", true},
      {"TOBOOLEAN(2)", true},
      {"TOBOOLEAN(2.5)", false},
      {"TOFLOAT(3) = 3", true},
      {"3 + 4.0 = 7", true},
      {"-0.5 = 0 - 0.5", true},
      {"2 * -3 = -6", true},
      {"-JeToHolina * 2 = -2", true},
      {"x = 'a)b'", false},
      {"ODD", false},
      {"MISSING + 1 / 0 = 1", false},
  };
  for (const Case& c : cases) {
    // Failures in the loop share one source line, so the trace names the text that failed.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(eval(c.text, &probe_), c.expected);
  }
}

TEST_F(ConditionTest, TreeShapes) {
  // The outermost node is the last operator of the loosest level. A minus before a number is
  // folded into the constant, before a name it becomes NEG. Whole-valued literals turn into INT
  // when they fit 32 bits: 5.0 does, 2147483648 does not, but -2147483648 does. The argument of
  // CLASS reads as if it stood in quotes, so a'+'b becomes 'a'+'b', a sum of two literals.
  const std::pair<const char*, const char*> cases[] = {
      {"a AND b OR c", "OR(AND(PROP A,PROP B),PROP C)"},
      {"a OR b AND c", "AND(OR(PROP A,PROP B),PROP C)"},
      {"a + b MOD c", "MOD(+(PROP A,PROP B),PROP C)"},
      {"a MOD b * c", "MOD(PROP A,*(PROP B,PROP C))"},
      {"a - b - c", "-(-(PROP A,PROP B),PROP C)"},
      {"a / b / c", "/(/(PROP A,PROP B),PROP C)"},
      {"NOT a = b", "=(NOT(PROP A),PROP B)"},
      {"-a * b", "*(NEG(PROP A),PROP B)"},
      {"2 * -3", "*(INT 2,INT -3)"},
      {"a = -1", "=(PROP A,INT -1)"},
      {"a - -1", "-(PROP A,INT -1)"},
      {"5", "INT 5"},
      {"5.0", "INT 5"},
      {"5.25", "FLOAT 5.25"},
      {"-0.5", "FLOAT -0.5"},
      {"'abc", "STR 'abc'"},
      {"'x'", "STR 'x'"},
      {"+ 5", "INT 5"},
      {"ANDY = 1", "=(PROP ANDY,INT 1)"},
      {"LAND = 1", "=(PROP LAND,INT 1)"},
      {"(Name='P0110.DBF')or(Name='p0110.dbf')",
       "OR(=(PROP NAME,STR 'P0110.DBF'),=(PROP NAME,STR 'p0110.dbf'))"},
      {"CLASS(T Porost)", "CLASS(STR 'T Porost')"},
      {"CLASS(a'+'b)", "CLASS(+(STR 'a',STR 'b'))"},
      {"FIND", "PROP FIND"},
      {"x = 'a)b'", "=(PROP X,STR 'a)b')"},
      {"2147483648", "FLOAT 2147483648"},
      {"-2147483648", "INT -2147483648"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(shape(text), expected);
  }
}

TEST_F(ConditionTest, SyntaxErrorsAndTheirPositions) {
  struct Err {
    const char* text;
    const char* message;
    int position;
  };
  // Positions follow from how the text is cut. In "'abc = 'abc" the first literal runs to the
  // second quote at 8, so the stray word starts at 9. In "ROUND(')')" the group closes at the
  // quoted parenthesis, leaving a quote at 9. "NOT -1" splits at the minus, which leaves NOT
  // without an operand. For CLASS the position counts within its quoted argument, hence 3 for
  // 'TPorost'.
  const Err cases[] = {
      {"", "Ocekavam vyraz", 1},
      {"   ", "Ocekavam vyraz", 1},
      {"x <= 1", "Ocekavam vyraz", 4},
      {"x >= 1", "Ocekavam vyraz", 4},
      {"x <> 1", "Ocekavam vyraz", 4},
      {"x =", "Ocekavam vyraz", 4},
      {"= x", "Ocekavam vyraz", 1},
      {"x = NOT", "Ocekavam vyraz", 8},
      {"NOT -1", "Ocekavam vyraz", 1},
      {"DR_OR = 1", "Ocekavam vyraz", 6},  // split at OR: "DR_" OR " = 1"
      {"1E20", "Chyba v sytaxi", 2},
      {"'abc = 'abc", "Chyba v syntaxi", 9},
      {"CLASS (TPorost)", "Ocekavam: (", 6},
      {"CLASS", "Ocekavam: (", 6},
      {"CLASS('TPorost')", "Chyba v syntaxi", 3},
      {"ROUND(x", "Ocekavam: )", 8},
      {"ROUND(')')", "Chyba v syntaxi", 9},
      {"ROUND(x) y", "Chyba v syntaxi", 9},
      {"ODD(x)", "Chyba v systaxi", 4},
      {"1.2.3", "Chybna hodnota", 1},
      {"5 5", "Chyba v sytaxi", 2},
      {"x = 1 1", "Chyba v sytaxi", 6},  // right-hand positions point at the character
      {"(a) b", "Chyba v syntaxi", 4},
      {"(a b)", "Chyba v systaxi", 3},
      {"'a' b", "Chyba v syntaxi", 4},
      {"+'a'", "Vyraz nema smysl", 2},
      {"- 'a'", "Vyraz nema smysl", 3},
      {"-", "Ocekavam vyraz", 2},
      {"\tx", "Nesmyslny znak", 1},
      {"x\t", "Chyba v systaxi", 2},
      {"x = \xC3\xA9", "Nesmyslny znak", 5},
      {"'\xC5\xA1' x", "Chyba v syntaxi", 4},  // positions count characters
      {".5", "Nesmyslny znak", 1},
      {")", "Nesmyslny znak", 1},
  };
  for (const Err& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseExpression(c.text);
      // Reached when the parse succeeds; the failure is not fatal, so the remaining cases still
      // run.
      ADD_FAILURE() << "no error";
    } catch (const SyntaxExcept& e) {
      // The spelling matters: the three variants of the syntax message tell whether the fault
      // followed a number, a word or something else.
      EXPECT_STREQ(e.what(), c.message);
      EXPECT_EQ(e.Position, c.position);
    }
  }
}

TEST_F(ConditionTest, PositionsInsideSubTextsCountCharacters) {
  // Each text errs after a letter; with a two-byte letter in its place the
  // error stands at the same character.
  const char* cases[] = {
      "ABS('@' x)",        "ROUND(1 + '@' x)",     "CLASS(@' x)",        "ANCESTOR(T@' x)",
      "EXISTSPROP(@' x)",  "NOT '@' x",            "NOT (x = '@' y)",    "x = 1 AND ABS('@' 1)",
      "'@' = ABS('@' x)",  "NOT ABS('@@' x) = 1",  "(ABS('@' x))",       "-ABS('@' x)",
  };
  auto positionOf = [](std::string text) {
    try {
      ParseExpression(text);
    } catch (const SyntaxExcept& e) {
      return e.Position;
    }
    // A text that parses yields -1, which the ASSERT_GT below rejects, so no case can pass without
    // raising an error.
    return -1;
  };
  auto with = [](std::string text, const char* letter) {
    // Replaces every @; the loop ends because the inserted letters contain none.
    for (std::size_t p; (p = text.find('@')) != std::string::npos;) text.replace(p, 1, letter);
    return text;
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    // The one-byte letter gives the reference position. The two replacements after it take two
    // bytes each in UTF-8, so a parser that counted bytes would report a larger number.
    int plain = positionOf(with(c, "e"));
    ASSERT_GT(plain, 0);
    EXPECT_EQ(positionOf(with(c, "\xC3\xA9")), plain);
    EXPECT_EQ(positionOf(with(c, "\xC5\xA1")), plain);
  }
  try {
    ParseExpression("ABS('\xC3\xA9' x)");
    ADD_FAILURE() << "no error";
  } catch (const SyntaxExcept& e) {
    // A fixed number beside the comparisons: within the argument the closing quote is character 3,
    // so the error stands at 4, where bytes would give 5. The count starts at the argument, not at
    // ABS.
    EXPECT_EQ(e.Position, 4);
  }
}

TEST_F(ConditionTest, ValueTypes) {
  // The result type follows from operands and range. "/" gives a Float even for 4 / 2; ROUND,
  // TRUNC and ABS keep a Byte, while negation makes it an Integer. A product that leaves 32 bits
  // turns into a Float: 46340 squared is 2147395600 and fits, 46341 squared is 2147488281 and does
  // not.
  const std::pair<const char*, CondType> cases[] = {
      {"3 + 4", CondType::Integer},     {"3 + 4.5", CondType::Float},
      {"46340 * 46340", CondType::Integer}, {"46341 * 46341", CondType::Float},
      {"4 / 2", CondType::Float},       {"ROUND(Bajt)", CondType::Byte},
      {"TRUNC(Bajt)", CondType::Byte},  {"ABS(Bajt)", CondType::Byte},
      {"Bajt + Bajt", CondType::Integer}, {"-Bajt", CondType::Integer},
      {"ROUND(2.5)", CondType::Integer}, {"DR_ZKR", CondType::String},
      {"Znak", CondType::Char},         {"'x'", CondType::String},
      {"PSK_P", CondType::Float},       {"B", CondType::Boolean},
      {"Velke", CondType::None},        {"NIC", CondType::None},
  };
  for (const auto& [text, type] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(value(text).type, type);
  }
  EXPECT_EQ(value("46340 * 46340").i, 2147395600);
  EXPECT_EQ(value("'a' + 'b'").s, "ab");
}

TEST_F(ConditionTest, NamedPropertiesAsText) {
  TNamedProbe e;
  // The type comes from the text itself: whole digits give an Integer, a decimal comma gives a
  // Float, other text stays a String and empty text is no value.
  e.values = {{"CELE", "12"}, {"DESETINNE", "2,5"}, {"TEXT", "SM"}, {"PRAZDNE", ""}};
  EXPECT_EQ(value("CELE", &e).type, CondType::Integer);
  EXPECT_EQ(value("desetinne", &e).type, CondType::Float);
  EXPECT_DOUBLE_EQ(value("desetinne", &e).f, 2.5);
  EXPECT_EQ(value("TEXT", &e).s, "SM");
  EXPECT_EQ(value("PRAZDNE", &e).type, CondType::None);
  // Mixes both sources: Cele and Text come from the map, DR_ZKR from the property published by the
  // base class.
  EXPECT_TRUE(eval("Cele = 12 AND DR_ZKR = Text", &e));
}

TEST_F(ConditionTest, EntryPoints) {
  // A missing condition lets the element through, whereas a condition made from empty text has no
  // root and evaluates to false.
  EXPECT_TRUE(EvaluateCondition(&probe_, nullptr));
  auto empty = CreateCondition("");
  EXPECT_EQ(empty->Root(), nullptr);
  // CreateCondition accepts the empty text that ParseExpression rejects with an error.
  EXPECT_FALSE(EvaluateCondition(&probe_, empty.get()));
  EXPECT_EQ(empty->Name(), "Condition");
  // Without an element every property read gives no value.
  auto c = CreateCondition("EXISTSPROP(B)");
  EXPECT_FALSE(EvaluateCondition(nullptr, c.get()));
  auto never = std::make_unique<TExpression>();
  never->SetRoot(ParseExpression("B"));
  // Having a root is not enough: Evaluate without an element ever set throws, unlike evaluation on
  // an explicit null, which yields false.
  EXPECT_THROW(never->Evaluate(), EListError);
}

TEST_F(ConditionTest, ParseOnceEvaluateOnManyElements) {
  // One tree is evaluated on two alternating classes, so the property nodes must keep a separate
  // resolution per class and read the current element's value afresh.
  auto c = CreateCondition("JeToHolina MOD 3 = 0 AND DR_ZKR = 'SM'");
  std::vector<std::unique_ptr<TCondProbe>> items;
  int expected = 0;
  for (int i = 0; i < 30; ++i) {
    auto& p = items.emplace_back(i % 2 ? new TNamedProbe : new TCondProbe);
    p->JeToHolina = i;
    p->DR_ZKR = i % 5 ? "SM" : "BO";
    // Ten of the numbers 0 to 29 divide by 3; 0 and 15 also divide by 5 and carry BO, so 8 matches
    // are expected.
    if (i % 3 == 0 && i % 5 != 0) ++expected;
  }
  int got = 0;
  for (auto& p : items) got += EvaluateCondition(p.get(), c.get()) ? 1 : 0;
  EXPECT_EQ(got, expected);
}

// Division by zero and overflow give no value and are recorded; nothing is thrown.
TEST_F(ConditionTest, FaultsGiveNoValueAndAreRecorded) {
  // Addition overflows into a fault, unlike multiplication, which moves on to Float. -2147483648
  // DIV -1 would be 2147483648, one more than a 32-bit Integer holds.
  const std::pair<const char*, std::string_view> cases[] = {
      {"1 / 0 > 1", kFaultDivisionByZero},
      {"B AND 1 / 0 > 1", kFaultDivisionByZero},
      {"EXP(1000) > 1", kFaultOverflow},
      {"2147483647 + 1 > 0", kFaultOverflow},
      {"-2147483648 DIV -1 > 0", kFaultOverflow},
      {"ROUND(10000000000.5) > 0", kFaultOverflow},
  };
  for (const auto& [text, fault] : cases) {
    SCOPED_TRACE(text);
    auto c = CreateCondition(text);
    // Starts as true so that the false checked below must come from the evaluation.
    bool r = true;
    EXPECT_NO_THROW(r = EvaluateCondition(&probe_, c.get()));
    EXPECT_FALSE(r);
    // Exactly one fault: the missing value spreads up through the comparison and AND without being
    // recorded again.
    EXPECT_EQ(c->FaultCount(), 1);
    EXPECT_EQ(c->LastFault(), fault);
  }
  // A false left side never evaluates the right one.
  probe_.B = false;
  auto c = CreateCondition("B AND 1 / 0 > 1");
  EXPECT_FALSE(EvaluateCondition(&probe_, c.get()));
  EXPECT_EQ(c->FaultCount(), 0);
  // The left operand has no value, so the division on the right is not evaluated and records
  // nothing.
  auto m = CreateCondition("MISSING + 1/0 = 1");
  EXPECT_FALSE(EvaluateCondition(&probe_, m.get()));
  EXPECT_EQ(m->FaultCount(), 0);
  EXPECT_EQ(value("-2147483648 MOD -1").i, 0);
}

TEST_F(ConditionTest, DeepNestingIsAnErrorNotACrash) {
  std::string deep(5000, '(');
  deep += "1";
  deep += std::string(5000, ')');
  EXPECT_THROW(ParseExpression(deep), SyntaxExcept);
  // A flat chain is deep as well: left association puts each earlier sum inside the next, so 5000
  // plus signs nest as many nodes.
  std::string chain = "1";
  for (int i = 0; i < 5000; ++i) chain += "+1";
  EXPECT_THROW(ParseExpression(chain), SyntaxExcept);
  std::string fine = "1";
  // The depth limit must leave room for ordinary long sums; 1 plus 200 ones makes 201.
  for (int i = 0; i < 200; ++i) fine += "+1";
  EXPECT_EQ(value(fine).i, 201);
}

TEST_F(ConditionTest, LexicalHelpers) {
  EXPECT_EQ(FindKeyword("find"), 1);
  EXPECT_EQ(FindKeyword("NOT"), 20);
  EXPECT_EQ(FindKeyword("/"), 31);
  EXPECT_EQ(FindKeyword("ToInteger"), 37);
  EXPECT_EQ(FindKeyword("VZDY"), 0);
  int pos = 1;
  std::string w;
  ReadWord("  ab_1 x", pos, w);
  EXPECT_EQ(w, "ab_1");
  // The word fills positions 3 to 6 after two blanks, so reading stops on the blank at 7; a word
  // that ends the text leaves 0 instead.
  EXPECT_EQ(pos, 7);
  pos = 1;
  ReadWord("ab", pos, w);
  EXPECT_EQ(pos, 0);
  pos = 1;
  ReadQuoted("'a b'", pos, w);
  EXPECT_EQ(w, "a b");
  EXPECT_EQ(pos, 0);
  SplitPoint s;
  ASSERT_TRUE(FindSplitOperator("a and b", s));
  // The token keeps the spelling of the text, so it has to be capitalised before it is compared
  // with the keyword table.
  EXPECT_EQ(s.token, "and");
  EXPECT_EQ(s.start, 3);
  EXPECT_EQ(s.next, 6);
  // These three give no split: the minus has no operand before it, and the "=" signs are hidden in
  // a literal and in a group.
  EXPECT_FALSE(FindSplitOperator("-5", s));
  EXPECT_FALSE(FindSplitOperator("'a=b'", s));
  EXPECT_FALSE(FindSplitOperator("(a=b)", s));
}

}  // namespace
}  // namespace lhp
