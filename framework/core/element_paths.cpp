// Path expressions: steps separated by ".", each a property name or a search
// call FINDELEMENTBYNAME(name) / FINDELEMENTBYCLASS(class); "ELEMENT." turns a
// list path to the children of an entity. Tokens are cut at "(", ")" and ".";
// positions in the error texts count characters of the path.

#include <string>

#include "framework/core/class_registry.h"
#include "base/codepage.h"
#include "framework/core/element.h"
#include "framework/core/property_access.h"
#include "base/string_helpers.h"

namespace lhp {

namespace {

// Resolves a path against a starting element by moving one current object along it, step by step,
// until the last token decides the result. The three public methods share that single loop and
// differ only in the mode they pass and the result field they return. Property steps and searches
// both replace the current object, and the next round rejects a null one before reading on. Errors
// leave as exceptions, so no partial result reaches a caller.
constexpr std::string_view kDelimiters = "().";

enum class PathMode { Value, Find, List };

struct PathResult {
  std::string value;
  Object* object = nullptr;
  std::vector<std::string> list;
};

// Elements answer through their own ReadPropertyAsText; other objects met on a path go through the
// general property reader.
std::string readValue(Object* o, const std::string& name) {
  if (auto* e = As<TElement>(o)) return e->ReadPropertyAsText(name);
  return ReadPropAsText(o, name);
}

[[noreturn]] void notFound(const std::string& lastArgument) {
  throw Exception("Chyba ... nenalezl jsem objekt " + lastArgument);
}

// For example, "FINDELEMENTBYNAME(A).Name" in Value mode takes the word up to "(", then A up to
// ")", then the empty token before ".", makes the found child current, and reads Name in the next
// round.
PathResult walk(TElement* start, std::string_view path, PathMode mode) {
  PathResult result;
  Object* current = start;
  std::string lastArgument;
  int position = 1;
  for (;;) {
    // Catches a null left by the previous step. The message carries the latest search argument,
    // which is empty if no search came before.
    if (!current) notFound(lastArgument);
    Token token = NextTokenTrimmed(path, kDelimiters, position);
    if (token.delimiter == '\0') {
      switch (mode) {
        case PathMode::Value: result.value = readValue(current, token.text); break;
        case PathMode::Find: result.object = ReadObjectValuedProp(current, token.text); break;
        // Without "ELEMENT." a list path yields one entry, read from the object reached.
        case PathMode::List: result.list.push_back(readValue(current, token.text)); break;
      }
      return result;
    }
    if (token.delimiter == '(') {
      auto* entity = As<TEntity>(current);
      if (!entity) {
        throw Exception("Objekt na pozici " + std::to_string(token.next - 2) +
                        " není Entita ... nelze prohledávat");
      }
      Token argument = NextTokenTrimmed(path, kDelimiters, token.next);
      lastArgument = argument.text;
      // Stays null for an unknown search word as well as for a failed search.
      Object* found = nullptr;
      std::string word = UpperCaseAscii(token.text);
      if (word == "FINDELEMENTBYNAME") {
        found = entity->FindElementByName(argument.text);
      } else if (word == "FINDELEMENTBYCLASS") {
        found = entity->FindElementByClass(GetElementClass(argument.text));
      }
      if (argument.delimiter != ')') {
        throw Exception("Chyba syntaxe. .. na pozici " + std::to_string(argument.next - 1) +
                        " očekávám \")\"");
      }
      Token after = NextTokenTrimmed(path, kDelimiters, argument.next);
      // Only Find may end on a search, and a miss here returns null instead of throwing. Other
      // modes still need a property after it.
      if (mode == PathMode::Find && after.delimiter == '\0' && after.text.empty()) {
        result.object = found;
        return result;
      }
      if (after.delimiter != '.') {
        throw Exception("Chyba syntaxe. .. na pozici " + std::to_string(argument.next - 1) +
                        " očekávám \".\"");
      }
      current = found;
      position = after.next;
      continue;
    }
    if (token.delimiter == '.') {
      // In the other modes ELEMENT is read as an ordinary property name.
      if (mode == PathMode::List && UpperCaseAscii(token.text) == "ELEMENT") {
        auto* entity = As<TEntity>(current);
        if (!entity) {
          if (As<TElement>(current)) {
            throw Exception("Poslední objekt není Entita - nelze vytvořit seznam !");
          }
          throw Exception("Poslední objekt není ani Element, natož Entita !");
        }
        Token name = NextTokenTrimmed(path, kDelimiters, token.next);
        // The property name must end the path: "ELEMENT.Name.X" throws, quoting ".".
        if (name.delimiter != '\0') {
          throw Exception(std::string("Chybné zakončení příkazu: ") + name.delimiter);
        }
        if (const auto* children = entity->Children()) {
          // Iterates over a copy, so a property read that changes the child list cannot invalidate
          // the loop.
          std::vector<TElement*> items = *children;
          for (TElement* child : items) {
            if (child) result.list.push_back(child->ReadPropertyAsText(name.text));
          }
        }
        return result;
      }
      current = ReadObjectValuedProp(current, token.text);
      position = token.next;
      continue;
    }
    // ")" outside a search call: the token is skipped.
    position = token.next;
  }
}

}  // namespace

std::string TElement::GetValueByPath(std::string_view path) {
  return walk(this, path, PathMode::Value).value;
}

std::vector<std::string> TElement::GetListByPath(std::string_view path) {
  return walk(this, path, PathMode::List).list;
}

Object* TElement::FindElementByPath(std::string_view path) {
  return walk(this, path, PathMode::Find).object;
}

}  // namespace lhp
