// Tests of the typed value elements.
#include "framework/core/typed_values.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "framework/core/class_registry.h"
#include "base/number_format.h"
#include "framework/core/property_access.h"

namespace lhp {
namespace {

// One row of the table: make builds a fresh element, act performs a single write on it, and the
// resulting text is compared. act sees only the base class, so each write goes through the virtual
// setters.
struct ConversionCase {
  const char* what;
  // Returns an element allocated with new; the test loop takes ownership of it.
  std::function<TTypeElement*()> make;
  std::function<void(TTypeElement&)> act;
  const char* expectedText;  // AsString afterwards
};

TEST(TypedValues, ConversionTable) {
  // Start values are chosen so that a refused write can be told from an accepted one. A byte
  // starting at 7 must still read "7" after 300, where wrapping would give "44". AsString serves
  // as the common check because each of the value types here provides it.
  const ConversionCase cases[] = {
      {"byte AsInteger 300", [] { return new TByteElement(7); }, [](TTypeElement& e) { e.SetAsInteger(300); }, "7"},
      {"byte AsInteger -1", [] { return new TByteElement(7); }, [](TTypeElement& e) { e.SetAsInteger(-1); }, "7"},
      {"byte AsString 255", [] { return new TByteElement(7); }, [](TTypeElement& e) { e.SetAsString("255"); }, "255"},
      {"byte AsString 256", [] { return new TByteElement(7); }, [](TTypeElement& e) { e.SetAsString("256"); }, "7"},
      {"byte AsString 12a", [] { return new TByteElement(7); }, [](TTypeElement& e) { e.SetAsString("12a"); }, "7"},
      {"byte AsString $FF", [] { return new TByteElement(7); }, [](TTypeElement& e) { e.SetAsString("$FF"); }, "255"},
      {"byte AsFloat 9.9", [] { return new TByteElement(7); }, [](TTypeElement& e) { e.SetAsFloat(9.9); }, "9"},
      {"byte AsFloat 300", [] { return new TByteElement(7); }, [](TTypeElement& e) { e.SetAsFloat(300); }, "7"},
      {"bool AsString TRUE", [] { return new TBooleanElement(false); }, [](TTypeElement& e) { e.SetAsString("TRUE"); }, "true"},
      {"bool AsString true", [] { return new TBooleanElement(false); }, [](TTypeElement& e) { e.SetAsString("true"); }, "true"},
      {"bool AsString ano", [] { return new TBooleanElement(true); }, [](TTypeElement& e) { e.SetAsString("ano"); }, "true"},
      {"bool AsString False", [] { return new TBooleanElement(true); }, [](TTypeElement& e) { e.SetAsString("False"); }, "false"},
      {"integer AsString 0x10", [] { return new TIntegerElement(1); }, [](TTypeElement& e) { e.SetAsString("0x10"); }, "16"},
      {"integer AsString 12a", [] { return new TIntegerElement(1); }, [](TTypeElement& e) { e.SetAsString("12a"); }, "1"},
      {"integer AsFloat -2.9", [] { return new TIntegerElement(1); }, [](TTypeElement& e) { e.SetAsFloat(-2.9); }, "-2"},
      {"integer AsFloat 1e12", [] { return new TIntegerElement(1); }, [](TTypeElement& e) { e.SetAsFloat(1e12); }, "1"},
      {"char AsInteger 0", [] { return new TCharElement('a'); }, [](TTypeElement& e) { e.SetAsInteger(0); }, "a"},
      {"char AsString šum", [] { return new TCharElement('a'); }, [](TTypeElement& e) { e.SetAsString("šum"); }, "š"},
      {"char AsString empty", [] { return new TCharElement('a'); }, [](TTypeElement& e) { e.SetAsString(""); }, "a"},
      {"pointer AsString 12a", [] { return new TPointerElement(5); }, [](TTypeElement& e) { e.SetAsString("12a"); }, "12"},
      {"float AsString 1,5", [] { return new TFloatElement(2); }, [](TTypeElement& e) { e.SetAsString("1,5"); }, " 2.00000000000000E+0000"},
      {"float AsString 2.5e3", [] { return new TFloatElement(2); }, [](TTypeElement& e) { e.SetAsString("2.5e3"); }, " 2.50000000000000E+0003"},
      {"string AsBoolean true", [] { return new TStringElement("x"); }, [](TTypeElement& e) { e.SetAsBoolean(true); }, "TRUE"},
      {"string AsInteger", [] { return new TStringElement("x"); }, [](TTypeElement& e) { e.SetAsInteger(-5); }, "-5"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TTypeElement> e(c.make());
    c.act(*e);
    // The row's label is added to the message, since all rows fail at this same line.
    EXPECT_EQ(e->AsString(), c.expectedText) << c.what;
  }
}

TEST(TypedValues, ReadsOutsideTheRangeAnswerZero) {
  // 300 is 256 + 44, so a plain cast would answer 44 here.
  EXPECT_EQ(TIntegerElement(300).AsByte(), 0);
  EXPECT_EQ(TIntegerElement(200).AsByte(), 200);
  EXPECT_EQ(TFloatElement(1e12).AsInteger(), 0);
  EXPECT_EQ(TFloatElement(2.9).AsInteger(), 2);
  // Tells truncation toward zero from rounding down, which would give -3.
  EXPECT_EQ(TFloatElement(-2.9).AsInteger(), -2);
  EXPECT_EQ(TStringElement("12a").AsInteger(), 0);
  // The value is 2^32 + 5. A pointer element is the exception to answering 0: it keeps the low 32
  // bits, which are 5.
  EXPECT_EQ(TPointerElement(0x100000005LL).AsInteger(), 5);
}

TEST(TypedValues, StringAsBoolean) {
  // Both decimal separators must count as numeric, and a text that is neither a number nor one of
  // the known words is false.
  const std::pair<const char*, bool> cases[] = {
      {"0", false}, {"0,5", true}, {"0.5", true}, {"ano", true}, {"TRUE", true}, {"xyz", false}, {"", false}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(TStringElement(text).AsBoolean(), expected) << text;
}

TEST(TypedValues, FloatTextIsLocaleFree) {
  for (char sep : {',', '.'}) {
    // The separator is a setting shared by the whole process, so the old one is kept and put back
    // for the tests that follow.
    char old = DecimalSeparator();
    SetDecimalSeparator(sep);
    EXPECT_EQ(TFloatElement(1.5).AsString(), " 1.50000000000000E+0000");
    EXPECT_EQ(TFloatElement(-1234.5).AsString(), "-1.23450000000000E+0003");
    EXPECT_EQ(TFloatElement(0.0).AsString(), " 0.00000000000000E+0000");
    // A three-digit exponent gets one leading zero, where the two-digit ones above get two.
    EXPECT_EQ(TFloatElement(1e-300).AsString(), " 1.00000000000000E-0300");
    SetDecimalSeparator(old);
  }
  // None of these values needs more than the 15 significant digits the text holds;
  // 3.14159265358979 uses exactly 15. That is why they survive the trip through text and back.
  for (double v : {1.5, -1234.5, 3.14159265358979, 1e-300, -7e300}) {
    TFloatElement back(0);
    back.SetAsString(TFloatElement(v).AsString());
    EXPECT_DOUBLE_EQ(back.AsFloat(), v);
  }
  EXPECT_EQ(TFloatElement(1.5).AsString().size(), 23u);
}

TEST(TypedValues, StringFloatWritesRegionalText) {
  char old = DecimalSeparator();
  // A comma is set so that the written text visibly depends on the setting.
  SetDecimalSeparator(',');
  TStringElement s;
  s.SetAsFloat(2.5);
  EXPECT_EQ(s.AsString(), "2,5");
  // Reading accepts "." even while the regional separator is a comma.
  EXPECT_DOUBLE_EQ(TStringElement("2.5").AsFloat(), 2.5);
  // EXPECT checks carry on after a failure, so this restore is reached; an ASSERT above would
  // return without it.
  SetDecimalSeparator(old);
}

TEST(TypedValues, NameIsValue) {
  TStringElement e;
  // Blanks around both parts are dropped, and reading the property back gives the compact "a=b".
  e.SetNameIsValue(" a = b ");
  EXPECT_EQ(e.Name(), "a");
  EXPECT_EQ(e.AsString(), "b");
  EXPECT_EQ(e.NameIsValue(), "a=b");

  TStringElement f;
  f.SetNameIsValue("a=");
  // IsNameStored is asked because Name() would answer the class name for an unnamed element.
  EXPECT_FALSE(f.IsNameStored());
  EXPECT_EQ(f.AsString(), "a");

  TStringElement g("keep");
  // With an empty name part the whole write is ignored, so the earlier value must remain.
  g.SetNameIsValue("=x");
  EXPECT_EQ(g.AsString(), "keep");
  EXPECT_FALSE(g.IsNameStored());
}

TEST(TypedValues, CloneKeepsValueAndTakesName) {
  TIntegerElement i(42);
  std::unique_ptr<TTypeElement> c(i.Clone());
  // ASSERT stops the test here, as the lines below dereference the clone.
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->ClassName(), "TIntegerElement");
  EXPECT_EQ(c->AsInteger(), 42);
  // The original is unnamed, so its clone receives the class name as a real stored name.
  EXPECT_EQ(c->Name(), "TIntegerElement");
  TPathElement p("cesta", "/tmp");
  std::unique_ptr<TTypeElement> pc(p.Clone());
  // Fails if TPathElement loses its own Clone, because the inherited one would build a
  // TStringElement.
  EXPECT_EQ(pc->ClassName(), "TPathElement");
  EXPECT_EQ(pc->Name(), "cesta");
  EXPECT_EQ(pc->AsString(), "/tmp");
  // The base class has no value to copy and answers nullptr, so code cloning through TTypeElement
  // must allow for that.
  EXPECT_EQ(TTypeElement().Clone(), nullptr);
}

TEST(TypedValues, PublishedProperties) {
  // Has to run before the FindElementClass check at the end, which looks a class up by name.
  RegisterFrameworkClasses();
  TIntegerElement i(3);
  i.SetName("pocet");
  EXPECT_EQ(ReadPropAsText(&i, "Typ"), "_Integer");
  EXPECT_EQ(ReadPropAsText(&i, "TypeAsString"), "integer");
  EXPECT_EQ(ReadPropAsText(&i, "UpperName"), "POCET");
  // Text is declared on the base class but reaches TIntegerElement's own SetAsString, so "17" is
  // parsed and shows up in Value.
  WritePropByName(&i, "Text", "17");
  EXPECT_EQ(ReadPropAsText(&i, "Value"), "17");
  const PropInfo* as = i.classInfo().find("AsInteger");
  ASSERT_NE(as, nullptr);
  // AsInteger and Value show the same number, yet only Value may be stored; otherwise it would be
  // saved twice.
  EXPECT_FALSE(as->isStoredFor(i));
  EXPECT_TRUE(i.classInfo().find("Value")->isStoredFor(i));
  EXPECT_NE(FindElementClass("TPathElement"), nullptr);
}

}  // namespace
}  // namespace lhp
