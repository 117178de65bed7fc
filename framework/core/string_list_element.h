#pragma once
// The string-list element: an entity whose children are TStringElement
// items, each a name and a value. Its items are read and written like
// published properties, by conditions and scripts alike.
//
// File form: plain text in cp1250, one line per item, "name=value", lines
// ended by CR LF (LF alone is read as well). Reading skips empty lines, splits
// each line at its first "=" and trims both parts; a line without "=" is a
// name with an empty value. Writing does not trim; an unnamed item is written
// under its class name, "TStringElement=value".

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/element.h"
#include "framework/core/string_list.h"
#include "framework/core/typed_values.h"

namespace lhp {

class TStringListElement : public TOwnerEntity {
  LHP_CLASS(TStringListElement, TOwnerEntity)
 public:
  TStringListElement() = default;
  explicit TStringListElement(const std::vector<std::string>& lines) { AddLines(lines); }

  // Items by position; EListError outside 0..Count-1.
  TStringElement* Item(int i) const;
  std::string GetValue(int i) const { return Item(i)->AsString(); }
  void SetValue(int i, const std::string& text) { Item(i)->SetAsString(text); }
  std::string GetItemName(int i) const { return Item(i)->Name(); }
  std::string GetItemUpperName(int i) const { return Item(i)->UpperName(); }

  // The first item whose UpperName equals the name in capitals (A to Z); nil when none.
  TStringElement* FindByName(std::string_view name) const;
  std::string ValueTextByName(std::string_view name) const;
  // StrToIntLenient of the value; 0 when there is no such item.
  std::int32_t ValueByName(std::string_view name) const;
  void SetValueByName(std::string_view name, const std::string& text);
  TStringElement* AddNameValue(const std::string& name, const std::string& value);

  // Commands.
  void SetNextValue(std::string text);
  void SetNextName(std::string text);
  void SetNextNameIsValue(std::string text);
  // Each line in order: empty lines are skipped, a line with "=" becomes a
  // name and a value (the value may be empty), any other line a name.
  void AddLines(const std::vector<std::string>& lines);
  // The command NextStringList: AddLines of the list's lines; nothing for nil.
  void SetNextStringList(TStringList* list) {
    if (list) AddLines(list->Lines);
  }
  // A missing file changes nothing.
  void SetLoadFromFile(std::string fileName);
  // Raises Exception when the file cannot be written; the old file stays
  // until the new one is complete.
  void SetSaveToFile(std::string fileName);
  // The lines of the file form (UTF-8).
  std::vector<std::string> Lines() const;

  std::string ReadPropertyAsText(std::string_view name) const override;
  void WritePropertyAsText(std::string_view name, const std::string& text) override;
};

// A list of property names whose values of one element it collects. A name
// that begins with "-" reads the property without it and negates the value
// as text.
class TPropertyList : public TStringListElement {
  LHP_CLASS(TPropertyList, TStringListElement)
 public:
  void SetElement(TElement* e);
  std::string Catenation() const;
  std::string Delimiter;
};

class TIntegerListElement : public TOwnerEntity {
  LHP_CLASS(TIntegerListElement, TOwnerEntity)
};

// Registers TStringListElement, TPropertyList and TIntegerListElement.
void RegisterStringListClasses();

}  // namespace lhp
