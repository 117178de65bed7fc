// The component stream ("TPF0"): each element writes and reads its own record.
#include "framework/streams/component_stream.h"

#include <memory>

#include "framework/core/class_registry.h"
#include "framework/core/element_walk.h"
#include "base/codepage.h"
#include "framework/core/ui_services.h"

namespace lhp {

// ---- the records of the framework's own classes -------------------------------------------

void TElement::WriteData(ComponentWriter& writer) const {
  writer.WriteString(Utf8ToCp1250(ClassName()));
  writer.WriteInteger(writer.NumberOf(this));
}

void TElement::ReadData(ComponentReader& reader) {
  reader.ReadInteger();  // the number: the position in the stream counts
}

// A named class writes its stored name after its base's record (an empty
// text when none is stored) and reads it back the same way.
template <class Base>
void WithStoredName<Base>::WriteData(ComponentWriter& writer) const {
  Base::WriteData(writer);
  writer.WriteString(IsNameStored() ? Utf8ToCp1250(Name()) : std::string());
}

template <class Base>
void WithStoredName<Base>::ReadData(ComponentReader& reader) {
  Base::ReadData(reader);
  SetName(Cp1250ToUtf8(reader.ReadString()));
}

template void WithStoredName<TElement>::WriteData(ComponentWriter&) const;
template void WithStoredName<TElement>::ReadData(ComponentReader&);

void TEntity::WriteData(ComponentWriter& writer) const {
  TElement::WriteData(writer);
  writer.WriteListBegin();
  if (const auto* kids = Children()) {
    for (const TElement* c : *kids) {
      std::int32_t n = c ? writer.NumberOf(c) : -1;
      if (n >= 0) writer.WriteInteger(n);
    }
  }
  writer.WriteListEnd();
}

void TEntity::ReadData(ComponentReader& reader) {
  TElement::ReadData(reader);
  reader.ReadListBegin();
  while (!reader.EndOfList()) SetNextElement(reader.ElementAt(reader.ReadInteger()));
}

template void WithStoredName<TEntity>::WriteData(ComponentWriter&) const;
template void WithStoredName<TEntity>::ReadData(ComponentReader&);

// ---- writer and reader ---------------------------------------------------------------------

std::int32_t ComponentWriter::NumberOf(const TElement* e) const {
  auto it = numbers_.find(e);
  return it == numbers_.end() ? -1 : it->second;
}

TElement* ComponentReader::ElementAt(std::int32_t n) const {
  if (n < 0 || static_cast<std::size_t>(n) >= flat_.size()) throw EReadError(kStreamReadError, position());
  return flat_[static_cast<std::size_t>(n)];
}

std::string WriteComponentStream(TElement& root) {
  BusyCursor busy;
  ComponentWriter w;
  w.WriteRaw(kComponentMagic);
  w.WriteListBegin();
  std::int32_t counter = 0;
  WalkPostOrder(
      &root,
      [&](TElement* e) {
        if (w.Has(e)) return false;
        w.SetNumber(e, -1);  // entered, not yet written
        return true;
      },
      [&](TElement* e) {
        w.SetNumber(e, counter++);
        e->WriteData(w);
      });
  w.WriteListEnd();
  return w.take();
}

LoadedTree ReadComponentStream(std::string_view bytes) {
  BusyCursor busy;
  if (bytes.size() < 4 || bytes.substr(0, 4) != kComponentMagic) throw EReadError(kStreamReadError, 0);
  std::vector<TElement*> flat;
  ComponentReader r(bytes, 4, flat);
  r.ReadListBegin();
  auto giveUp = [&](const std::string& box) {
    FreeElementList(flat);
    ShowMessage(box);
    return LoadedTree{};
  };
  for (;;) {
    std::string className;
    try {
      if (r.EndOfList()) break;
      className = Cp1250ToUtf8(r.ReadString());
    } catch (const std::exception&) {
      return giveUp("Chyba při čtení elementu: " + className);
    }
    const ClassInfo* cls = FindElementClass(className);
    if (!cls || !cls->canCreate() || !cls->isElementClass()) {
      return giveUp("Neregistrovaný element: " + className);
    }
    TElement* el = nullptr;
    try {
      el = As<TElement>(cls->create());
      if (!el) return giveUp("Chyba při čtení elementu: " + className);
      el->ReadData(r);
    } catch (const std::exception&) {
      if (el) flat.push_back(el);  // freed with the rest, with what it adopted
      return giveUp("Chyba při čtení elementu: " + className);
    }
    flat.push_back(el);
  }
  TElement* root = flat.empty() ? nullptr : flat.back();
  return TakeLoadedElements(flat, root);
}

void SaveComponentStreamFile(TElement& root, const std::string& fileName) {
  if (fileName.empty()) throw EBadStreamName("Chybné jméno streamu : " + fileName + " !");
  std::string bytes = WriteComponentStream(root);
  WriteFileReplacing(fileName, bytes);
}

LoadedTree LoadComponentStreamFile(const std::string& fileName) {
  if (fileName.empty()) throw EBadStreamName("Chybné jméno streamu : " + fileName + " !");
  std::string path = ResolveFileNameNoCase(fileName);
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) throw EBadStream("Soubor " + fileName + " neexistuje!");
  return ReadComponentStream(bytes);
}

}  // namespace lhp
