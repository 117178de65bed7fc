// TStringListElement and its relatives: entities over name=value lines with cp1250 files.
#include "framework/core/string_list_element.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "framework/core/class_registry.h"
#include "base/codepage.h"
#include "framework/core/property_access.h"
#include "base/string_helpers.h"

namespace lhp {

// These properties act as commands: writing one runs its setter, which adds items or reads or
// writes a file, and there is no value to read back.
LHP_DEFINE_CLASS(TStringListElement, [](auto& b) {
  b.writeOnly("NextValue", &TStringListElement::SetNextValue);
  b.writeOnly("NextName", &TStringListElement::SetNextName);
  b.writeOnly("NextNameIsValue", &TStringListElement::SetNextNameIsValue);
  b.writeOnly("NextStringList", &TStringListElement::SetNextStringList);
  b.writeOnly("LoadFromFile", &TStringListElement::SetLoadFromFile);
  b.writeOnly("SaveToFile", &TStringListElement::SetSaveToFile);
})

LHP_DEFINE_CLASS(TPropertyList, [](auto& b) {
  b.writeOnly("Element", &TPropertyList::SetElement);
  b.readOnly("Catenation", &TPropertyList::Catenation);
  b.field("Delimiter", &TPropertyList::Delimiter);
})

LHP_DEFINE_CLASS_NOPROPS(TIntegerListElement)

TStringElement* TStringListElement::Item(int i) const {
  TElement* e = GetElement(i);
  // An index outside the list and a child that is not a TStringElement end in the same error.
  auto* item = As<TStringElement>(e);
  if (!item) throw EListError("List index out of bounds (" + std::to_string(i) + ")");
  return item;
}

TStringElement* TStringListElement::FindByName(std::string_view name) const {
  // The name is put in capitals once, then compared with each item in child order. Where two items
  // share a name, only the first can be reached this way.
  std::string wanted = UpperCaseAscii(name);
  const auto* children = Children();
  if (!children) return nullptr;
  for (TElement* c : *children) {
    auto* item = As<TStringElement>(c);
    if (item && item->UpperName() == wanted) return item;
  }
  return nullptr;
}

std::string TStringListElement::ValueTextByName(std::string_view name) const {
  TStringElement* item = FindByName(name);
  // A missing item and an item with an empty value give the same result; callers that must tell
  // them apart need FindByName.
  return item ? item->AsString() : std::string();
}

std::int32_t TStringListElement::ValueByName(std::string_view name) const {
  TStringElement* item = FindByName(name);
  return item ? StrToIntLenient(item->AsString()) : 0;
}

void TStringListElement::SetValueByName(std::string_view name, const std::string& text) {
  if (TStringElement* item = FindByName(name)) {
    item->SetAsString(text);
  } else {
    AddNameValue(std::string(name), text);
  }
}

TStringElement* TStringListElement::AddNameValue(const std::string& name, const std::string& value) {
  auto* item = new TStringElement(name, value);
  // The list takes over the item here, so the returned pointer is for further use and not for
  // deletion.
  SetNextElement(item);
  return item;
}

void TStringListElement::SetNextValue(std::string text) {
  SetNextElement(new TStringElement(std::move(text)));
}

void TStringListElement::SetNextName(std::string text) { AddNameValue(text, std::string()); }

void TStringListElement::SetNextNameIsValue(std::string text) {
  // Text without "=" is dropped, not taken as a name; AddLines therefore sends such lines to
  // SetNextName itself.
  if (text.find('=') == std::string::npos) return;
  SetNextElement(TStringElement::FromNameIsValue(text));
}

void TStringListElement::AddLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    if (line.find('=') == std::string::npos) {
      SetNextName(line);
      continue;
    }
    // A line "name=" keeps its name with an empty value, so that what
    // SaveToFile wrote reads back as it was.
    std::string name, value;
    // For "c=" the split gives the name "c" and an empty value, and the item is made directly. A
    // line such as "=x" has no name and goes the other way.
    SplitNameValue(line, name, value);
    if (!name.empty() && value.empty()) {
      AddNameValue(name, std::string());
    } else {
      SetNextNameIsValue(line);
    }
  }
}

void TStringListElement::SetLoadFromFile(std::string fileName) {
  // Binary mode leaves the bytes as they are on disk, so line ends are handled below alike on each
  // platform. Loaded items are added after those already in the list.
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return;
  std::ostringstream buf;
  buf << in.rdbuf();
  std::string bytes = buf.str();
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Cuts at each LF. "x=1\nlast=2" gives a first line of 3 bytes, then start is 4; no further LF
  // is found, so the rest is the last line and the loop breaks. A final LF adds no empty line
  // after it.
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    std::size_t stop = end == std::string::npos ? bytes.size() : end;
    std::size_t len = stop - start;
    // The length test comes first because an empty line has no last byte to look at. Only one CR
    // is removed.
    if (len > 0 && bytes[start + len - 1] == '\r') --len;
    lines.push_back(Cp1250ToUtf8(std::string_view(bytes).substr(start, len)));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  AddLines(lines);
}

std::vector<std::string> TStringListElement::Lines() const {
  std::vector<std::string> lines;
  const auto* children = Children();
  if (!children) return lines;
  // Children of other classes are left out, so saving and loading again keeps only the
  // TStringElement items.
  for (TElement* c : *children) {
    if (auto* item = As<TStringElement>(c)) lines.push_back(item->Name() + "=" + item->AsString());
  }
  return lines;
}

void TStringListElement::SetSaveToFile(std::string fileName) {
  std::string bytes;
  for (const std::string& line : Lines()) {
    bytes += Utf8ToCp1250(line);
    bytes += "\r\n";
  }
  // The temporary file lies in the same directory as the target, since a rename between file
  // systems can fail.
  std::string temp = fileName + ".tmp~";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) throw Exception("Cannot create file \"" + fileName + "\"");
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a full disk may show only now; the stream must be
    // tested after this call.
    out.close();
    if (!out) {
      std::remove(temp.c_str());
      throw Exception("Cannot write file \"" + fileName + "\"");
    }
  }
  if (std::rename(temp.c_str(), fileName.c_str()) != 0) {
    std::remove(temp.c_str());
    throw Exception("Cannot create file \"" + fileName + "\"");
  }
}

std::string TStringListElement::ReadPropertyAsText(std::string_view name) const {
  // The published property comes first, so "Count" gives the number of items even if an item has
  // that name. An empty property text also falls through to the items.
  std::string text = TOwnerEntity::ReadPropertyAsText(name);
  if (!text.empty()) return text;
  return ValueTextByName(name);
}

void TStringListElement::WritePropertyAsText(std::string_view name, const std::string& text) {
  // Tests for the property itself and not for its text, so a property that is empty now is still
  // written as a property. Any other name sets the first matching item or adds a new one.
  if (HasProperty(name)) {
    TOwnerEntity::WritePropertyAsText(name, text);
  } else {
    SetValueByName(name, text);
  }
}

// ---- TPropertyList ------------------------------------------------------------------

void TPropertyList::SetElement(TElement* e) {
  // With no element the old values stay. Otherwise each item's value is replaced by the text of
  // the property it names, and since that read is virtual, the element may itself be a string list
  // answering from its items.
  const auto* children = Children();
  if (!children || !e) return;
  for (TElement* c : *children) {
    auto* item = As<TStringElement>(c);
    if (!item) continue;
    // Works on a copy, so the item keeps its "-" and the list can be filled again from another
    // element.
    std::string name = item->Name();
    bool negate = !name.empty() && name[0] == '-';
    if (negate) name.erase(0, 1);
    // Names and values keep their whole length.
    std::string value = e->ReadPropertyAsText(name);
    if (negate) {
      // The sign is changed as text, whatever the decimal separator: "2,5" becomes "-2,5", "-3"
      // becomes "3", and an empty value becomes "-".
      if (!value.empty() && value[0] == '-') {
        value.erase(0, 1);
      } else {
        value.insert(value.begin(), '-');
      }
    }
    item->SetAsString(value);
  }
}

std::string TPropertyList::Catenation() const {
  std::string out;
  const auto* children = Children();
  if (!children) return out;
  // A flag is needed because out may still be empty after the first item: the values "" and "a"
  // with the delimiter ";" must give ";a".
  bool first = true;
  for (TElement* c : *children) {
    auto* item = As<TStringElement>(c);
    if (!item) continue;
    if (!first) out += Delimiter;
    out += item->AsString();
    first = false;
  }
  return out;
}

void RegisterStringListClasses() {
  RegisterElementClass(TStringListElement::staticClass());
  RegisterElementClass(TPropertyList::staticClass());
  RegisterElementClass(TIntegerListElement::staticClass());
}

}  // namespace lhp
