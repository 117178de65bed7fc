// Tests of property access by name: every text form and write rule.
#include "framework/core/property_access.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/class_registry.h"
#include "framework/core/element.h"
#include "base/number_format.h"
#include "framework/core/ui_services.h"

namespace lhp {
// Checks how published properties are read and written as text, and how elements are reached by a
// path. TKinds publishes fields, two failing getters and a write-only command, so one object
// covers the text forms and write rules. PropertyTest prepares the class registry, the decimal
// comma and a recorder of shown messages before a test body runs. The write tests compare both the
// value read back and the messages shown, since a refused write reports itself only there.
// PathTest builds a small tree on top of that fixture and follows paths through it.
enum class Colour { Red, Green, Blue, Black };
}
// The namespace is closed for this line because the macro specialises a template of lhp and must
// stand at global scope. The names follow the order of the enumerators, as a name's position is
// its ordinal: Blue is 2, so "2" and "Blue" mean the same value.
LHP_ENUM(lhp::Colour, "Red", "Green", "Blue", "Black")

namespace lhp {
namespace {

// One published property of each kind.
class TKinds : public TOwnerEntity {
  LHP_CLASS(TKinds, TOwnerEntity)
 public:
  std::int32_t Int = 0;
  bool Flag = false;
  Colour Col = Colour::Red;
  Set<Colour> Cols;
  double Real = 0;
  char Letter = 'a';
  std::string Text;
  TElement* Ref = nullptr;
  std::uint8_t Small = 0;
  // Throws on purpose, as ThrowingText does, so that reading reaches the error texts: this ordinal
  // getter gives "Err Ord Value", the string getter "Err Value".
  std::int32_t Throwing() const { throw std::runtime_error("x"); }
  std::string ThrowingText() const { throw std::runtime_error("x"); }
  // Stores ten times the value in Int. The property has no getter, so Int is where a test sees
  // that the setter ran: writing 3 leaves 30, which a plain store would not.
  void SetCommand(std::int32_t v) { Int = v * 10; }
};

LHP_DEFINE_CLASS(TKinds, [](ClassBuilder<TKinds>& b) {
  b.field("Int", &TKinds::Int);
  b.field("Flag", &TKinds::Flag);
  b.field("Col", &TKinds::Col);
  b.field("Cols", &TKinds::Cols);
  b.field("Real", &TKinds::Real);
  b.field("Letter", &TKinds::Letter);
  b.field("Text", &TKinds::Text);
  b.field("Ref", &TKinds::Ref);
  b.field("Small", &TKinds::Small);
  b.readOnly("Throwing", &TKinds::Throwing);
  b.readOnly("ThrowingText", &TKinds::ThrowingText);
  b.writeOnly("Command", &TKinds::SetCommand);
})

class PropertyTest : public ::testing::Test {
 protected:
  // The separator is set outside the fixture object and outlives a test, so it is set here and put
  // back in TearDown; ReadTextForms changes it to a point midway.
  void SetUp() override {
    RegisterFrameworkClasses();
    RegisterElementClass(TKinds::staticClass());
    SetDecimalSeparator(',');
  }
  void TearDown() override { SetDecimalSeparator(','); }
  // Collects the messages that failed writes show. The fixture is built anew for each test, so the
  // list starts afresh there; tests that loop over cases clear it themselves.
  ScopedRecordingUi ui_;
};

TEST_F(PropertyTest, ReadTextForms) {
  TKinds k;
  TElement other;
  k.Int = -12;
  k.Flag = true;
  k.Col = Colour::Blue;
  // Red is bit 0 and Black bit 3, so the set reads as 1 + 8 = 9.
  k.Cols.include(Colour::Red).include(Colour::Black);
  k.Real = 1.5;
  k.Letter = 'x';
  k.Text = "Šumava";
  // The write-only Command, an unknown name and the empty name all read as the empty text, so a
  // caller can't tell them apart by the result.
  struct Case {
    const char* prop;
    std::string expected;
  } cases[] = {
      {"Int", "-12"},     {"Flag", "True"},   {"Col", "Blue"},
      {"Cols", "9"},      {"Real", "1,5"},    {"Letter", "x"},
      {"Text", "Šumava"}, {"Ref", "0"},       {"Command", ""},
      {"Throwing", "Err Ord Value"},          {"ThrowingText", "Err Value"},
      {"nosuch", ""},     {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadPropAsText(&k, c.prop), c.expected) << c.prop;
  SetDecimalSeparator('.');
  EXPECT_EQ(ReadPropAsText(&k, "Real"), "1.5");
  k.Ref = &other;
  // The handle's number is not fixed, so the test looks it up again and expects the same object
  // instead of comparing with a literal.
  std::string handle = ReadPropAsText(&k, "Ref");
  EXPECT_NE(handle, "0");
  EXPECT_EQ(ObjectHandles::find(static_cast<std::uint32_t>(std::stoul(handle))), &other);
}

TEST_F(PropertyTest, WriteFromText) {
  // Each row starts from a new object, so a refused text reads back the initial value: "maybe" and
  // "7" leave Col at Red, as only ordinals 0 to 3 have names. "$1F" is hexadecimal, 16 + 15 = 31.
  // An unreadable number in Int shows no message, while an unknown name in Col does.
  struct Case {
    const char* prop;
    const char* text;
    std::string readBack;
    bool failureShown;
  } cases[] = {
      {"Int", "42", "42", false},
      {"Int", "abc", "0", false},
      {"Int", "$1F", "31", false},
      {"Flag", "FALSE", "False", false},
      {"Flag", "1", "True", false},
      {"Col", "2", "Blue", false},
      {"Col", "black", "Black", false},
      {"Col", "maybe", "Red", true},
      {"Col", "7", "Red", true},
      {"Cols", "9", "9", false},
      {"Cols", "x", "0", true},
      {"Real", "1.5", "1,5", false},
      {"Real", "2,25", "2,25", false},
      {"Real", "", "0", false},
      {"Text", " a b ", " a b ", false},
      {"Letter", "q", "a", false},  // char kinds are not written from text
      {"Small", "300", "44", false},  // stored in its width: 300 wraps to 44 in a byte
      {"Command", "3", "", false},
  };
  for (const auto& c : cases) {
    TKinds k;
    ui_.ui.messages.clear();
    // True even for the refused texts: the result says that the property exists, not that the
    // value was taken.
    EXPECT_TRUE(WritePropByName(&k, c.prop, c.text));
    EXPECT_EQ(ReadPropAsText(&k, c.prop), c.readBack) << c.prop << " from " << c.text;
    EXPECT_EQ(!ui_.ui.messages.empty(), c.failureShown) << c.prop << " from " << c.text;
    if (c.failureShown) {
      EXPECT_EQ(ui_.ui.messages[0], std::string("Error filling property ") + c.prop +
                                        " by string " + c.text);
    }
  }
  // Command reads as empty in the table above, so its effect is checked here through Int.
  TKinds k;
  WritePropByName(&k, "Command", "3");
  EXPECT_EQ(k.Int, 30);
  EXPECT_FALSE(WritePropByName(&k, "nosuch", "1"));
}

// An integer written without its text does what its decimal text does, to
// every kind of property: the same value read back, the same failure shown.
TEST_F(PropertyTest, WriteFromIntegerDoesWhatItsTextDoes) {
  struct Case {
    const char* prop;
    std::int32_t value;
  } cases[] = {{"Int", 42},   {"Int", -2147483647}, {"Col", 2},      {"Col", 7},        {"Cols", 9},
               {"Real", 3},   {"Text", -5},         {"Letter", 1},   {"Small", 300},    {"Flag", 1},
               {"Command", 3}, {"Throwing", 1},     {"Ref", 0}};
  for (const auto& c : cases) {
    const PropInfo* p = TKinds::staticClass().find(c.prop);
    ASSERT_NE(p, nullptr) << c.prop;
    TKinds byText, byInteger;
    ui_.ui.messages.clear();
    WritePropFromText(&byText, p, std::to_string(c.value));
    // A copy, because the same list is cleared and filled again by the second write.
    const std::vector<std::string> textMessages = ui_.ui.messages;
    ui_.ui.messages.clear();
    WritePropFromInteger(&byInteger, p, c.value);
    EXPECT_EQ(ui_.ui.messages, textMessages) << c.prop << " " << c.value;
    // Compares every published property, not just the written one, so a write that strays into
    // another property shows up too.
    for (int i = 0; i < PropertyCountOf(&byText); ++i) {
      EXPECT_EQ(ReadPropAsTextByIndex(&byInteger, i), ReadPropAsTextByIndex(&byText, i))
          << c.prop << " " << c.value << ": " << PropNameAt(&byText, i);
    }
    EXPECT_EQ(byInteger.Int, byText.Int) << c.prop;  // the write-only command writes Int
  }
  // With a null property or object the inline shortcut is skipped and the general writer has to do
  // nothing.
  TKinds k;
  WritePropFromInteger(&k, nullptr, 1);
  WritePropFromInteger(nullptr, TKinds::staticClass().find("Int"), 1);
  EXPECT_EQ(k.Int, 0);
}

// A text written straight to a string property does what WritePropFromText
// does with it, and to any other kind the same as well.
TEST_F(PropertyTest, WriteFromStringDoesWhatWriteFromTextDoes) {
  struct Case {
    const char* prop;
    const char* text;
  } cases[] = {{"Text", "abc"}, {"Text", ""},     {"Text", "příliš dlouhý text nad patnáct znaků"},
               {"Int", "12"},   {"Int", "x"},     {"Real", "2.5"}, {"Col", "Blue"}, {"Col", "Pink"},
               {"Letter", "b"}, {"Command", "3"}, {"ThrowingText", "a"}, {"Ref", "0"}};
  for (const auto& c : cases) {
    const PropInfo* p = TKinds::staticClass().find(c.prop);
    ASSERT_NE(p, nullptr) << c.prop;
    TKinds byText, byString;
    ui_.ui.messages.clear();
    WritePropFromText(&byText, p, c.text);
    const std::vector<std::string> textMessages = ui_.ui.messages;
    ui_.ui.messages.clear();
    WritePropFromString(&byString, p, c.text);
    EXPECT_EQ(ui_.ui.messages, textMessages) << c.prop << " " << c.text;
    for (int i = 0; i < PropertyCountOf(&byText); ++i) {
      EXPECT_EQ(ReadPropAsTextByIndex(&byString, i), ReadPropAsTextByIndex(&byText, i))
          << c.prop << " " << c.text << ": " << PropNameAt(&byText, i);
    }
    EXPECT_EQ(byString.Int, byText.Int) << c.prop;
  }
  TKinds k;
  WritePropFromString(&k, nullptr, "a");
  WritePropFromString(nullptr, TKinds::staticClass().find("Text"), "a");
  EXPECT_EQ(k.Text, "");
}

// Names are found ignoring the case of A..Z only, with no copy of the name.
TEST_F(PropertyTest, PropertiesFoundIgnoringTheCaseOfAsciiLetters) {
  const ClassInfo& c = TKinds::staticClass();
  const int text = c.indexOf("Text");
  // Without this check a missing property would give -1 here and -1 for the spellings below, and
  // the comparison would pass.
  ASSERT_GE(text, 0);
  for (std::string_view name : {"text", "TEXT", "tExT"}) EXPECT_EQ(c.indexOf(name), text) << name;
  for (std::string_view name : {"", "Tex", "Texts", "T\xC3\xA9xt", "Te xt"}) EXPECT_EQ(c.indexOf(name), -1) << name;
  // The explicit length keeps the closing zero byte in the string, so the name has five
  // characters. It must not match "Text": the whole length counts, not the part before the zero.
  const std::string longName("text\0", 5);
  EXPECT_EQ(c.indexOf(longName), -1);
}

TEST_F(PropertyTest, WritingAReadOnlyPropertyChangesNothingAndShowsNothing) {
  // The class library's rule: the property exists, so the write "succeeds" and is dropped.
  TKinds k;
  // One child makes Count 1, so a write of 5 that got through would be seen.
  k.SetNextElement(new TElement());
  EXPECT_TRUE(WritePropByName(&k, "Count", "5"));
  k.WritePropertyAsInteger("OwnersCount", 3);
  EXPECT_EQ(k.Count(), 1);
  EXPECT_EQ(k.OwnersCount(), 0);
  EXPECT_TRUE(ui_.ui.messages.empty());
  EXPECT_FALSE(WriteObjectValuedProp(&k, "Count", &k));  // not an object property either way
}

TEST_F(PropertyTest, ClassReferencesGoThroughLiveHandles) {
  TKinds k;
  auto* target = new TElement();
  std::string handle = std::to_string(ObjectHandles::handleOf(target));
  WritePropByName(&k, "Ref", handle);
  EXPECT_EQ(k.Ref, target);
  WritePropByName(&k, "Ref", "0");
  EXPECT_EQ(k.Ref, nullptr);
  k.Ref = target;
  delete target;
  // Ref is a plain pointer, so it is cleared by hand once the target is gone. The handle text
  // taken earlier is kept for the write below.
  k.Ref = nullptr;
  // The number of a destroyed element identifies nothing: failure, value kept.
  TElement keep;
  k.Ref = &keep;
  WritePropByName(&k, "Ref", handle);
  EXPECT_EQ(k.Ref, &keep);
  ASSERT_EQ(ui_.ui.messages.size(), 1u);
  // A live object of another class is refused the same way.
  Object notAnElement;
  WritePropByName(&k, "Ref", std::to_string(ObjectHandles::handleOf(&notAnElement)));
  EXPECT_EQ(k.Ref, &keep);
  EXPECT_EQ(ui_.ui.messages.size(), 2u);
  // An address typed in as a number never becomes a reference.
  WritePropByName(&k, "Ref", std::to_string(reinterpret_cast<std::uintptr_t>(&keep) & 0x7FFFFFFF));
  EXPECT_EQ(k.Ref, &keep);
}

TEST_F(PropertyTest, ElementPropertyOperations) {
  TKinds k;
  EXPECT_TRUE(k.HasProperty("cOUNT"));
  EXPECT_EQ(IndexOfProp(&k, "cOUNT"), k.classInfo().indexOf("Count"));
  // The index one past the last property gives an empty name, not a failure.
  EXPECT_EQ(PropNameAt(&k, PropertyCountOf(&k)), "");
  k.WritePropertyAsBoolean("Flag", false);
  EXPECT_FALSE(k.Flag);
  k.WritePropertyAsBoolean("Flag", true);
  EXPECT_TRUE(k.ReadPropertyAsBoolean("Flag"));
  k.WritePropertyAsInteger("Int", -7);
  EXPECT_EQ(k.ReadPropertyAsInteger("Int"), -7);
  k.Real = -2.5;
  EXPECT_EQ(k.ReadPropertyAsInteger("Real"), -2);  // the sign is kept
  EXPECT_EQ(k.ReadPropertyAsInteger("Text"), 0);
  EXPECT_EQ(ReadObjectValuedProp(&k, "Int"), nullptr);
  TElement e;
  EXPECT_TRUE(WriteObjectValuedProp(&k, "Ref", &e));
  EXPECT_EQ(ReadObjectValuedProp(&k, "Ref"), &e);
  EXPECT_FALSE(WriteObjectValuedProp(&k, "Int", &e));
}

TEST_F(PropertyTest, MethodText) {
  EXPECT_EQ(MethodToText(12, -3), "12;-3");
  MethodRef m = TextToMethod("12;-3");
  EXPECT_EQ(m.code, 12);
  EXPECT_EQ(m.data, -3);
  // Without a semicolon the whole text is the code and the data stays 0.
  m = TextToMethod("5");
  EXPECT_EQ(m.code, 5);
  EXPECT_EQ(m.data, 0);
}

// ---- paths ------------------------------------------------------------------------------

class PathTest : public PropertyTest {
 protected:
  // The base set-up runs first, then the tree is made: R holds B, and B holds c1. B.Count is
  // therefore 1, the value the path tests expect.
  void SetUp() override {
    PropertyTest::SetUp();
    r_.SetName("R");
    b_ = new TOwnerEntity();
    b_->SetName("B");
    auto* c1 = new TOwnerEntity();
    c1->SetName("c1");
    b_->SetNextElement(c1);
    r_.SetNextElement(b_);
  }
  std::string error(const std::function<void()>& f) {
    try {
      f();
    } catch (const Exception& e) {
      return e.what();
    }
    // Returned when nothing was thrown, so a case that should fail but doesn't is caught by the
    // comparison of messages.
    return "(no error)";
  }
  TKinds r_;
  TOwnerEntity* b_ = nullptr;
};

TEST_F(PathTest, ValuesObjectsAndLists) {
  EXPECT_EQ(r_.GetValueByPath("FINDELEMENTBYNAME(B).Count"), "1");
  EXPECT_EQ(r_.GetValueByPath("findelementbyname( b ).Name"), "B");
  EXPECT_EQ(r_.GetValueByPath("FINDELEMENTBYCLASS(TOwnerEntity).Name"), "B");
  EXPECT_EQ(r_.FindElementByPath("FINDELEMENTBYNAME(B)"), b_);
  // A missing element is a null result here, while GetValueByPath throws for the same step, as the
  // Errors test shows.
  EXPECT_EQ(r_.FindElementByPath("FINDELEMENTBYNAME(X)"), nullptr);
  // ELEMENT steps over the children of B, giving one entry for each; a path without it gives a
  // list of one.
  EXPECT_EQ(r_.GetListByPath("FINDELEMENTBYNAME(B).ELEMENT.Name"), std::vector<std::string>{"c1"});
  EXPECT_EQ(r_.GetListByPath("Name"), std::vector<std::string>{"R"});
  r_.Ref = b_;
  EXPECT_EQ(r_.GetValueByPath("Ref.Count"), "1");
  EXPECT_EQ(r_.FindElementByPath("Ref"), b_);
  EXPECT_EQ(r_.FindElementByPath("Ref.FINDELEMENTBYNAME(c1)")->ClassName(), "TOwnerEntity");
}

TEST_F(PathTest, Errors) {
  // Positions in the messages count from 1. FINDELEMENTBYNAME has 17 letters, so in
  // "FINDELEMENTBYNAME(B)" the closing bracket is at 20, and when it is missing 20 is just past
  // the end. With "Ref." in front the name ends at 4 + 17 = 21.
  struct Case {
    std::function<void()> call;
    std::string message;
  } cases[] = {
      {[&] { r_.GetValueByPath("FINDELEMENTBYNAME(B)"); },
       "Chyba syntaxe. .. na pozici 20 očekávám \".\""},
      {[&] { r_.GetValueByPath("FINDELEMENTBYNAME(B"); },
       "Chyba syntaxe. .. na pozici 20 očekávám \")\""},
      {[&] { r_.GetValueByPath("FINDELEMENTBYNAME(X).Name"); }, "Chyba ... nenalezl jsem objekt X"},
      {[&] { r_.GetValueByPath("Ref.Name"); }, "Chyba ... nenalezl jsem objekt "},
      {[&] { r_.GetValueByPath("FINDELEMENTBYCLASS(TNope).Name"); }, "Gremo nenašel třídu TNope"},
      {[&] {
         TElement plain;
         r_.Ref = &plain;
         // The path call throws, so Ref is cleared by a destructor during unwinding. The guard is
         // declared after plain and so destroyed before it, which keeps r_ from holding a pointer
         // to a dead element.
         struct Reset {
           TKinds& k;
           ~Reset() { k.Ref = nullptr; }
         } reset{r_};
         r_.GetValueByPath("Ref.FINDELEMENTBYNAME(a).Name");
       },
       "Objekt na pozici 21 není Entita ... nelze prohledávat"},
      {[&] {
         TElement plain;
         plain.GetListByPath("ELEMENT.Name");
       },
       "Poslední objekt není Entita - nelze vytvořit seznam !"},
      {[&] { r_.GetListByPath("ELEMENT.Name.x"); }, "Chybné zakončení příkazu: ."},
  };
  for (auto& c : cases) EXPECT_EQ(error(c.call), c.message);
}

}  // namespace
}  // namespace lhp
