// The reader of model files ("GMX0").
#include "framework/streams/gmx_reader.h"

#include <algorithm>
#include <deque>
#include <memory>

#include "framework/core/class_registry.h"
#include "base/codepage.h"
#include "framework/streams/gmx_writer.h"
#include "framework/streams/stream_format.h"
#include "framework/core/ui_services.h"

namespace lhp {

namespace {

// How deep nested lists (references to elements outside the saved tree) may go.
constexpr int kMaxNesting = 200;

// Both kinds are saved as text, so a property that changed from one to the other still loads.
bool isStringKind(std::int32_t k) {
  return k == static_cast<int>(TypeKind::String) || k == static_cast<int>(TypeKind::LString);
}

// One property as the class definition in the file lists it. Values name it by its position in
// that list, so an entry the class no longer has must stay in place.
struct SavedProp {
  std::string name;
  std::int32_t kind = 0;
  int mapped = -1;  // index of the class's property; -1 when lost or of another kind
  bool lost = false;
};

struct SavedClass {
  std::string name;               // the class name; "<name> ?" for an unknown class
  const ClassInfo* cls = nullptr; // TOwnerEntity for an unknown class
  std::vector<SavedProp> props;
};

// Nothing else will free such an element, so it may be deleted directly; any other is left to its
// owners or holders.
bool unowned(const TElement* e) { return e->OwnersCount() == 0 && e->HolderCount() == 0; }

void freeAll(std::vector<TElement*>& flat) { FreeElementList(flat); }

// A setter refused the value.
struct SetError {};

// Reads the file in one pass. Classes and elements are numbered by the order in which they appear,
// so classes_ and flat_ must only grow while reading. Until the load succeeds, flat_ is what
// reaches every element created, and a failure frees them through it.
class ModelReader {
 public:
  ModelReader(std::string_view bytes, const GmxReadOptions& options) : in_(bytes), opt_(options) {
    // A file of 1600 bytes reserves 100 places. This is only an estimate; the vector grows when
    // there are more records.
    flat_.reserve(bytes.size() / 16);  // a record takes 8 bytes at least, most take more
  }

  LoadedTree run() {
    BusyCursor busy;
    if (opt_.progress) {
      opt_.progress->Begin("Načítání modelu ze souboru " + opt_.fileName, 0,
                           static_cast<std::int64_t>(in_.size()));
    }
    Ui().ProcessEvents();
    LoadedTree result;
    try {
      std::string_view magic = in_.ReadRaw(4);
      if (magic != kGmxMagic) {
        throw EBadStream(opt_.fileName + " ... neznámý typ souboru");
      }
      // The three header texts are not used, but they must be read to reach the list of records.
      in_.ReadString();  // producer
      in_.ReadString();  // version
      in_.ReadString();  // comment
      // Children are saved before the entity that lists them, so the root is the last record of
      // the body.
      result.root = readBody();
    } catch (const EReadError& e) {
      // The elements are freed before the error is passed on with the file name added; the byte
      // offset is kept for the caller.
      freeAll(flat_);
      endProgress();
      throw EReadError("Soubor " + opt_.fileName + " je poškozen (bajt " + std::to_string(e.offset()) +
                           "): " + e.what(),
                       e.offset());
    } catch (...) {
      freeAll(flat_);
      endProgress();
      throw;
    }
    result = TakeLoadedElements(flat_, result.root);
    endProgress();
    return result;
  }

 private:
  void endProgress() {
    if (opt_.progress) opt_.progress->End();
  }

  void warn(const std::string& text) {
    if (opt_.warnings) opt_.warnings->Warn(kStreamWarningCode, text);
  }

  [[noreturn]] void fail(const std::string& what, std::size_t at) { throw EReadError(what, at); }

  // A list of items; answers the element of its last record (nil when none).
  TElement* readBody() {
    // Serves the file body and, through readReference, each nested list. Nested lists share the
    // class and element numbering with the body.
    in_.ReadListBegin();
    TElement* last = nullptr;
    while (!in_.EndOfList()) {
      // Taken before the read, so that an error points to the start of the record.
      std::size_t at = in_.position();
      std::int32_t v = in_.ReadInteger();
      if (v == -1) {
        readClassDefinition();
      } else {
        last = readElement(v, at);
      }
      updateProgress();
    }
    return last;
  }

  void updateProgress() {
    std::size_t pos = in_.position();
    // Checked after each item, but only a position divisible by 200 reports: an item ending at
    // byte 400 does, one ending at 401 does not. This keeps the progress calls rare.
    if (pos % 200 != 0) return;
    if (opt_.progress) {
      opt_.progress->Update(static_cast<std::int64_t>(pos));
      opt_.progress->Text(std::to_string(pos) + " bytů z celkových " + std::to_string(in_.size()));
    }
    Ui().ProcessEvents();
  }

  void readClassDefinition() {
    std::string name = Cp1250ToUtf8(in_.ReadString());
    in_.ReadInteger();  // the class ID: the position counts
    SavedClass& sc = classes_.emplace_back();
    const ClassInfo* cls = FindElementClass(name);
    // A class that is known but cannot be created, or is not an element, is treated like an
    // unknown one.
    if (cls && cls->canCreate() && cls->isElementClass()) {
      sc.cls = cls;
      sc.name = cls->name();
    } else {
      warn(name + " - Unknown class !");
      // The replacement still takes children and any property TOwnerEntity has under the same
      // name, so the tree below an unknown class is not lost.
      sc.cls = &TOwnerEntity::staticClass();
      sc.name = name + " ?";
    }
    in_.ReadListBegin();
    while (!in_.EndOfList()) {
      std::string propName = Cp1250ToUtf8(in_.ReadString());
      std::int32_t kind = in_.ReadInteger();
      addClassProperty(sc, propName, kind);
    }
  }

  void addClassProperty(SavedClass& sc, const std::string& name, std::int32_t kind) {
    // Added before any check. If a lost property were left out, the indexes of all later ones
    // would shift and their values would go to the wrong properties.
    SavedProp& sp = sc.props.emplace_back();
    sp.name = name;
    sp.kind = kind;
    int idx = sc.cls->indexOf(name);
    if (idx < 0) {
      sp.lost = true;
      warn(sc.name + " lost property: " + name);
      return;
    }
    const PropInfo* p = sc.cls->property(idx);
    auto own = static_cast<std::int32_t>(p->kind);
    // Apart from the two string kinds the match must be exact: an Integer saved for what is now an
    // Enumeration is not taken over. The property then stays unmapped, and its values are read and
    // dropped.
    bool compatible = own == kind || (isStringKind(own) && isStringKind(kind));
    if (!compatible) {
      warn(sc.name + " property \"" + name + "\" type error: " + std::to_string(kind));
      return;
    }
    sp.mapped = idx;
    // Only a warning: the property stays mapped, and a target that does not inherit from its class
    // is refused when the value is stored.
    if (p->stored != StoredKind::Never && kind == static_cast<int>(TypeKind::Class) && p->classType &&
        !p->classType->isElementClass()) {
      warn(sc.name + " property \"" + name + "\" is not Element!");
    }
  }

  TElement* readElement(std::int32_t classIndex, std::size_t at) {
    // Only classes defined so far count, so a definition must come before the first record that
    // uses it.
    if (classIndex < 0 || static_cast<std::size_t>(classIndex) >= classes_.size()) {
      fail("neplatný index třídy " + std::to_string(classIndex), at);
    }
    const SavedClass& sc = classes_[static_cast<std::size_t>(classIndex)];
    // Held by the pointer until it proves to be an element, so that the failure below frees it.
    // After the release, flat_ is responsible for it.
    std::unique_ptr<Object> o(sc.cls->create());
    auto* el = As<TElement>(o.get());
    if (!el) fail("třídu " + sc.name + " nelze vytvořit", at);
    o.release();
    // Added before its values are read, because they may contain nested lists: when this element
    // is number 5, the first nested one becomes 6.
    flat_.push_back(el);
    std::size_t position = flat_.size() - 1;
    in_.ReadInteger();  // the element number: the position counts
    readPropertyValues(*el, sc);
    readChildren(*el, sc, position);
    return el;
  }

  void readPropertyValues(TElement& el, const SavedClass& sc) {
    in_.ReadListBegin();
    while (!in_.EndOfList()) {
      std::size_t at = in_.position();
      std::int32_t idx = in_.ReadInteger();
      if (idx < 0 || static_cast<std::size_t>(idx) >= sc.props.size()) {
        fail("neplatný index vlastnosti " + std::to_string(idx) + " třídy " + sc.name, at);
      }
      const SavedProp& sp = sc.props[static_cast<std::size_t>(idx)];
      // A null p means that the value is read and dropped, which covers lost, mismatched,
      // read-only and write-only properties.
      const PropInfo* p = sp.mapped >= 0 ? sc.cls->property(sp.mapped) : nullptr;
      if (p && (!p->readable() || !p->writable())) p = nullptr;
      // The saved kind decides how the bytes are read, not the kind the class has now. Each case
      // reads first and looks at p afterwards, or the next read would start in the wrong place.
      switch (static_cast<TypeKind>(sp.kind)) {
        case TypeKind::Integer:
        case TypeKind::Enumeration:
        case TypeKind::Set:
        case TypeKind::Char: {
          std::int32_t v = in_.ReadInteger();
          if (p) store(el, sc, *p, [&] { setOrdinal(el, *p, v); });
          break;
        }
        case TypeKind::Float: {
          double v = in_.ReadFloat();
          if (p && p->setFloat) store(el, sc, *p, [&] { p->setFloat(el, v); });
          break;
        }
        case TypeKind::String:
        case TypeKind::LString: {
          std::string v = Cp1250ToUtf8(in_.ReadString());
          if (p && p->setStr) store(el, sc, *p, [&] { p->setStr(el, v); });
          break;
        }
        case TypeKind::Class: {
          // Read even when the property is lost: a nested list must be passed over, and its
          // elements take numbers that later records refer to.
          TElement* target = readReference(sc, sp);
          // A nil reference is not stored; the property keeps what the constructor gave it.
          if (p && p->setObj && target) {
            store(el, sc, *p, [&] {
              if (p->classType && !target->InheritsFrom(*p->classType)) throw SetError{};
              p->setObj(el, target);
            });
          }
          break;
        }
        default:
          in_.SkipValue();  // never written by a saver; read past it
          break;
      }
    }
  }

  static void setOrdinal(TElement& el, const PropInfo& p, std::int32_t v) {
    if (!p.setOrd) return;
    switch (p.kind) {
      case TypeKind::Enumeration:
        // With four enumeration values, 0 to 3 are accepted. Anything else ends as a warning in
        // store, and the property is left alone.
        if (p.enumType && (v < 0 || v >= static_cast<std::int32_t>(p.enumType->values.size()))) throw SetError{};
        p.setOrd(el, v);
        break;
      case TypeKind::Set:
        // Goes through unsigned so that the top bit is not spread: -2147483648 becomes 0x80000000,
        // not 0xFFFFFFFF80000000.
        p.setOrd(el, static_cast<std::int64_t>(static_cast<std::uint32_t>(v)));
        break;
      case TypeKind::Char:
        p.setOrd(el, v & 0xFF);
        break;
      // Of these kinds only Integer arrives here, since a mapped ordinal property has the same
      // kind as the saved value.
      case TypeKind::Unknown:
      case TypeKind::Integer:
      case TypeKind::Float:
      case TypeKind::String:
      case TypeKind::Class:
      case TypeKind::Method:
      case TypeKind::WChar:
      case TypeKind::LString:
      case TypeKind::WString:
      case TypeKind::Variant:
      case TypeKind::Array:
      case TypeKind::Record:
      case TypeKind::Interface:
      case TypeKind::Int64:
      case TypeKind::DynArray:
        // The file holds signed 32-bit numbers, so 0xFFFFFFF0 is read as -16 and has to be turned
        // back into 4294967280.
        if (p.ordType == OrdType::ULong) {
          p.setOrd(el, static_cast<std::int64_t>(static_cast<std::uint32_t>(v)));
        } else {
          p.setOrd(el, v);
        }
        break;
    }
  }

  template <class F>
  void store(TElement&, const SavedClass& sc, const PropInfo& p, F set) {
    // Whatever a setter throws costs one property and a warning, not the whole load. Values are
    // read before store is called, so a damaged file is not hidden here.
    try {
      set();
    } catch (...) {
      warn("Property Set Error " + sc.name + " " + p.name);
    }
  }

  TElement* readReference(const SavedClass& sc, const SavedProp& sp) {
    std::size_t at = in_.position();
    // -1 is nil, -2 says that a nested list follows, and from 0 up it is the number of an element
    // already read.
    std::int32_t r = in_.ReadInteger();
    if (r == -1) return nullptr;
    if (r == -2) {
      // Each level recurses through readBody, readElement and readPropertyValues, so the limit
      // keeps a damaged file from using up the call stack. Passing it ends the load.
      if (nesting_ >= kMaxNesting) fail("příliš hluboko vnořené odkazy", at);
      ++nesting_;
      TElement* target = readBody();
      --nesting_;
      if (!target) warn(sc.name + " property \"" + sp.name + "\": empty nested list");
      return target;
    }
    // The element being read is already in flat_, so it can refer to itself.
    if (r >= 0 && static_cast<std::size_t>(r) < flat_.size()) return flat_[static_cast<std::size_t>(r)];
    warn(sc.name + " property \"" + sp.name + "\": no element " + std::to_string(r));
    return nullptr;
  }

  void readChildren(TElement& el, const SavedClass& sc, std::size_t position) {
    std::int32_t flag = in_.ReadInteger();
    // Only the low byte counts; when it is zero, no list follows and none may be read.
    if ((flag & 0xFF) == 0) return;
    in_.ReadListBegin();
    // The numbers first, so that the list grows to its size at once.
    kids_.clear();
    while (!in_.EndOfList()) kids_.push_back(in_.ReadInteger());
    auto* entity = As<TEntity>(&el);
    // Record 5 accepts children 0 to 4: neither itself nor the elements of its own nested lists.
    // This keeps child lists free of cycles, on which FreeElementList relies. An element that is
    // no entity accepts none.
    auto named = [&](std::int32_t n) { return entity && n >= 0 && static_cast<std::size_t>(n) < position; };
    std::size_t left = static_cast<std::size_t>(std::count_if(kids_.begin(), kids_.end(), named));
    bool reserved = false;
    for (std::int32_t n : kids_) {
      if (!named(n)) {
        warn(sc.name + " child " + std::to_string(n) + " not added");
        continue;
      }
      --left;
      try {
        entity->SetNextElement(flat_[static_cast<std::size_t>(n)]);
      } catch (const std::exception&) {
        warn(sc.name + " child " + std::to_string(n) + " not added");
      }
      // With five good numbers, the first added child gives a size of 1 and 4 left, so room for 5
      // is reserved.
      const auto* list = entity->Children();
      if (!reserved && list) {
        // Once a child made the list: room for the rest at once.
        entity->ReserveChildren(list->size() + left);
        reserved = true;
      }
    }
  }

  TaggedReader in_;
  const GmxReadOptions& opt_;
  // A deque, because readElement keeps a reference to its class while a nested list may add
  // definitions; a vector could move the entry away.
  std::deque<SavedClass> classes_;
  std::vector<TElement*> flat_;
  // One buffer serves all records. Reading child numbers starts no other record, so the list is
  // not overwritten while in use.
  std::vector<std::int32_t> kids_;  // the child numbers of the record being read
  int nesting_ = 0;
};

}  // namespace

// Child lists only name earlier records, so ownership among the elements
// read has no cycles, and freeing the unowned ones frees all.
void FreeElementList(std::vector<TElement*>& flat) {
  // Collected before anything is deleted: deleting a top frees what it owns, and asking those
  // elements for their owners afterwards would touch freed memory.
  std::vector<TElement*> tops;
  for (TElement* e : flat) {
    if (unowned(e)) tops.push_back(e);
  }
  flat.clear();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) delete *it;
}

LoadedTree TakeLoadedElements(std::vector<TElement*>& flat, TElement* root) {
  LoadedTree result;
  result.root = root;
  for (TElement* e : flat) {
    // Typically the targets of nested references, which no child list owns. They are handed over
    // separately, because freeing the root would not free them.
    if (e != root && unowned(e)) result.detached.emplace_back(e);
  }
  flat.clear();
  return result;
}

void FreeLoadedTree(LoadedTree& tree) {
  // Ownership is tested at this moment, so a root that has been put under another owner since
  // loading is left alone.
  if (tree.root && unowned(tree.root)) delete tree.root;
  tree.root = nullptr;
  for (auto& ref : tree.detached) {
    TElement* e = ref.get();
    // The pointer may be null by now, and an element that has gained an owner or holder is not
    // deleted here.
    if (e && unowned(e)) delete e;
  }
  tree.detached.clear();
}

LoadedTree ReadModelFile(std::string_view bytes, const GmxReadOptions& options) {
  // A new reader for each call, so class and element numbers start from zero for every file.
  ModelReader r(bytes, options);
  return r.run();
}

}  // namespace lhp
