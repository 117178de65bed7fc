// The writer of model files ("GMX0").
#include "framework/streams/gmx_writer.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "framework/core/class_registry.h"
#include "framework/core/element_walk.h"
#include "base/codepage.h"
#include "framework/streams/stream_format.h"
#include "framework/core/ui_services.h"

namespace lhp {

namespace {

// Built on first use, so it is ready even for a call made while other files' statics are being
// initialised. The getter hands out a reference to this same string, so a later set also changes
// what an earlier caller holds.
std::string& producerSetting() {
  static std::string p = "RIDIVE99";
  return p;
}

// How deep references to elements outside the tree may nest inside each other.
constexpr int kMaxNesting = 200;

// What a new element of a class holds in one property (its constructor default).
struct DefaultValue {
  // False when the default could not be read; writeProperties then leaves out zero and empty
  // values instead of values equal to the default.
  bool known = false;
  std::int64_t ord = 0;
  double flt = 0;
  std::string str;
  // May dangle: the prototype it was read from is deleted when readDefaults returns, so it may be
  // tested for nil but never followed.
  const Object* obj = nullptr;
};

struct ClassEntry {
  std::int32_t id = 0;
  std::vector<DefaultValue> defaults;  // by property index
};

// Unlike ==, this keeps 0.0 and -0.0 apart, so a -0.0 over a default of 0.0 is written. It also
// finds a NaN equal to the same NaN, so an unchanged NaN default is left out.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The states of an element in the save; numbers are 0 and above.
constexpr std::int32_t kNotEntered = -2;
constexpr std::int32_t kEntered = -1;

// The sink of WriteModelFile's string form.
class StringSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  std::string bytes_;
};

// Serves one save. listTree fixes the set of tree elements, then walk writes the children of an
// element before the element itself, so that its child list can name them by number. The states,
// the class entries and the record counter run through the whole file, nested lists included, and
// run does not reset them.
class ModelWriter {
 public:
  ModelWriter(const GmxWriteOptions& options, ByteSink& sink)
      : opt_(options), out_(sink, std::max<std::size_t>(options.bufferSize, 1)) {}

  void run(TElement& root) {
    listTree(root);
    BusyCursor busy;
    // The root is not counted: 301 tree elements give 300. A root that is no entity gets 500,
    // which is not above the limit below, so it shows no progress.
    std::int64_t n = As<TEntity>(&root) ? static_cast<std::int64_t>(tree_.size()) - 1 : 500;
    if (opt_.progress && n > 500) {
      progressOn_ = true;
      opt_.progress->Begin("Ukládání modelu do souboru " + opt_.fileName + " -celkem " + std::to_string(n) +
                               " Elementů",
                           0, n);
      Ui().ProcessEvents();
    }
    out_.WriteRaw(kGmxMagic);
    out_.WriteString(Utf8ToCp1250(opt_.producer));
    out_.WriteString(kGmxVersion);
    out_.WriteString(kGmxComment);
    out_.WriteListBegin();
    walk(&root);
    out_.WriteListEnd();
    out_.Flush();
    if (progressOn_) opt_.progress->End();
  }

 private:
  void warn(const std::string& text) {
    if (opt_.warnings) opt_.warnings->Warn(kStreamWarningCode, text);
  }

  // The elements reachable from root through child lists, in address order,
  // each not entered yet. The walk's marks in the elements are used here
  // only: nothing but this loop runs during it, while the writing walk below
  // calls getters and lets events run, which may start walks of their own.
  void listTree(TElement& root) {
    NewVisitMarker();
    WalkPostOrder(
        &root, [](TElement* e) { return e->ReachInCurrentWalk(); },
        [&](TElement* e) { tree_.push_back(e); });
    // std::less puts unrelated pointers in a reliable order, which a plain < does not promise, and
    // lookups must use the same order. state_ is matched to tree_ by position, so tree_ must not
    // change after this.
    std::sort(tree_.begin(), tree_.end(), std::less<>());
    state_.assign(tree_.size(), kNotEntered);
  }

  // The save's state of e; nullptr for an element outside the tree that the
  // save has not met yet.
  std::int32_t* stateOf(const TElement* e) {
    auto it = std::lower_bound(tree_.begin(), tree_.end(), e, std::less<>());
    if (it != tree_.end() && *it == e) return &state_[static_cast<std::size_t>(it - tree_.begin())];
    if (outside_.empty()) return nullptr;
    auto o = outside_.find(e);
    return o == outside_.end() ? nullptr : &o->second;
  }

  // An element is entered once and numbered when its record starts.
  bool enter(const TElement* e) {
    std::int32_t* s = stateOf(e);
    if (!s) {
      outside_.emplace(e, kEntered);
      return true;
    }
    if (*s != kNotEntered) return false;
    *s = kEntered;
    return true;
  }

  // Post-order walk.
  void walk(TElement* start) {
    WalkPostOrder(
        start, [&](TElement* e) { return enter(e); }, [&](TElement* e) { writeRecord(*e); });
  }

  // The first element of a class makes this write the definition: -1, the name, the id, then name
  // and kind of each property. Ids start at 0, so the -1 cannot be taken for the class index of a
  // record.
  ClassEntry& classFor(const TElement& e) {
    const ClassInfo& cls = e.classInfo();
    auto it = classes_.find(&cls);
    if (it != classes_.end()) return it->second;
    if (!FindElementClass(cls.name())) {
      warn(cls.name() + " - Unknown class !");
      RegisterElementClass(cls);
    }
    ClassEntry& entry = classes_[&cls];
    entry.id = nextClassId_++;
    entry.defaults.resize(static_cast<std::size_t>(cls.propertyCount()));
    if (cls.canCreate()) readDefaults(cls, entry);
    out_.WriteInteger(-1);
    out_.WriteString(Utf8ToCp1250(cls.name()));
    out_.WriteInteger(entry.id);
    out_.WriteListBegin();
    // A property's place in this list is the index that writeProperties puts before its value, so
    // the properties it skips must be listed too.
    for (const PropInfo* p : cls.properties()) {
      out_.WriteString(Utf8ToCp1250(p->name));
      out_.WriteInteger(static_cast<std::int32_t>(p->kind));
    }
    out_.WriteListEnd();
    return entry;
  }

  static void readDefaults(const ClassInfo& cls, ClassEntry& entry) {
    std::unique_ptr<Object> proto;
    try {
      proto.reset(cls.create());
    } catch (const std::exception&) {
      return;
    }
    if (!proto) return;
    for (int i = 0; i < cls.propertyCount(); ++i) {
      const PropInfo* p = cls.property(i);
      if (!p->readable() || !p->writable()) continue;
      DefaultValue& d = entry.defaults[static_cast<std::size_t>(i)];
      try {
        switch (p->kind) {
          case TypeKind::Integer:
          case TypeKind::Enumeration:
          case TypeKind::Set:
            // Inside the switch, continue goes on with the next property, so d.known stays false.
            if (!p->getOrd) continue;
            d.ord = p->getOrd(*proto);
            break;
          case TypeKind::Float:
            if (!p->getFloat) continue;
            d.flt = p->getFloat(*proto);
            break;
          case TypeKind::String:
          case TypeKind::LString:
            if (!p->getStr) continue;
            d.str = p->savedStr(*proto);
            break;
          case TypeKind::Class:
            if (!p->getObj) continue;
            d.obj = p->getObj(*proto);
            break;
          case TypeKind::Unknown:
          case TypeKind::Char:
          case TypeKind::Method:
          case TypeKind::WChar:
          case TypeKind::WString:
          case TypeKind::Variant:
          case TypeKind::Array:
          case TypeKind::Record:
          case TypeKind::Interface:
          case TypeKind::Int64:
          case TypeKind::DynArray:
            continue;
        }
        d.known = true;
      } catch (const std::exception&) {
        d.known = false;
      }
    }
  }

  void writeRecord(TElement& e) {
    // The number is stored before the properties are written, so a reference to the element
    // itself, or one from a nested record back to it, finds a number to use.
    std::int32_t number = counter_++;
    *stateOf(&e) = number;
    if (counter_ % 500 == 0) {
      if (progressOn_) {
        opt_.progress->Update(counter_);
        opt_.progress->Text("Uloženo " + std::to_string(counter_) + " elementů");
      }
      Ui().ProcessEvents();
    }
    // Must precede the class id: a new class writes its definition here, which would otherwise
    // land in the middle of the record.
    ClassEntry& ce = classFor(e);
    // classFor may write a definition; the reference stays valid (node-based map).
    out_.WriteInteger(ce.id);
    out_.WriteInteger(number);
    writeProperties(e, ce);
    writeChildren(e);
  }

  void writeProperties(TElement& e, const ClassEntry& ce) {
    const ClassInfo& cls = e.classInfo();
    out_.WriteListBegin();
    for (int i = 0; i < cls.propertyCount(); ++i) {
      const PropInfo* p = cls.property(i);
      if (!p->readable() || !p->writable()) continue;
      const DefaultValue& d = ce.defaults[static_cast<std::size_t>(i)];
      try {
        if (!p->isStoredFor(e)) continue;
        switch (p->kind) {
          case TypeKind::Integer:
          case TypeKind::Enumeration:
          case TypeKind::Set: {
            if (!p->getOrd) break;
            std::int64_t v = p->getOrd(e);
            // With a default of 5, a value of 5 is left out and a 0 is written; with an unknown
            // default, 0 is left out.
            if (d.known ? v == d.ord : v == 0) break;
            out_.WriteInteger(i);
            out_.WriteInteger(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
            break;
          }
          case TypeKind::Char: {
            if (!p->getOrd) break;
            std::int64_t v = p->getOrd(e);
            out_.WriteInteger(i);
            // Written even when it equals the default, since readDefaults does not read this kind.
            // The mask gives one byte without a sign: -1 becomes 255.
            out_.WriteInteger(static_cast<std::int32_t>(v & 0xFF));
            break;
          }
          case TypeKind::Float: {
            if (!p->getFloat) break;
            double v = p->getFloat(e);
            if (d.known ? sameBits(v, d.flt) : v == 0) break;
            out_.WriteInteger(i);
            out_.WriteFloat(v);
            break;
          }
          case TypeKind::String:
          case TypeKind::LString: {
            if (!p->getStr) break;
            std::string v = p->savedStr(e);
            if (d.known ? v == d.str : v.empty()) break;
            out_.WriteInteger(i);
            out_.WriteString(Utf8ToCp1250(v));
            break;
          }
          case TypeKind::Class: {
            if (!p->getObj) break;
            Object* o = p->getObj(e);
            auto* target = As<TElement>(o);
            if (!target) {
              // A nil that differs from a non-nil default travels as -1.
              if (!o && d.known && d.obj) {
                out_.WriteInteger(i);
                out_.WriteInteger(-1);
              }
              break;
            }
            writeElementValue(i, *target, e, *p);
            break;
          }
          case TypeKind::Unknown:
          case TypeKind::Method:
          case TypeKind::WChar:
          case TypeKind::WString:
          case TypeKind::Variant:
          case TypeKind::Array:
          case TypeKind::Record:
          case TypeKind::Interface:
          case TypeKind::Int64:
          case TypeKind::DynArray:
            break;
        }
      } catch (const std::exception& ex) {
        // An exception from isStoredFor or from a getter comes before the index is written, so the
        // pairs of index and value stay intact and the next property follows.
        warn(cls.name() + " property \"" + p->name + "\" not saved: " + ex.what());
      }
    }
    out_.WriteListEnd();
  }

  // A target that has a number is named by it. One that is known but has no number yet, or that
  // would nest too deep, is saved as -1. One outside the tree that was not met before gets -2 and
  // a list of records of its own.
  void writeElementValue(int index, TElement& target, const TElement& holder, const PropInfo& p) {
    const std::int32_t* s = stateOf(&target);
    if (s && *s >= 0) {
      out_.WriteInteger(index);
      out_.WriteInteger(*s);
      return;
    }
    if (s || nesting_ >= kMaxNesting) {
      // Not written yet, and the layout has no way to name a later record.
      warn(holder.ClassName() + " property \"" + p.name + "\" refers to " + target.Name() +
           " saved later: saved as nil");
      out_.WriteInteger(index);
      out_.WriteInteger(-1);
      return;
    }
    out_.WriteInteger(index);
    out_.WriteInteger(-2);
    out_.WriteListBegin();
    ++nesting_;
    // Numbers go on counting through the nested list and the target gets one of them, so a second
    // reference to it is written as a plain number.
    walk(&target);
    --nesting_;
    out_.WriteListEnd();
  }

  // 0 means that no list follows, 1 that one does. If every child is skipped, the 1 is followed by
  // an empty list.
  void writeChildren(TElement& e) {
    auto* ent = As<TEntity>(&e);
    const auto* kids = ent ? ent->Children() : nullptr;
    if (!kids || kids->empty()) {
      out_.WriteInteger(0);
      return;
    }
    out_.WriteInteger(1);
    out_.WriteListBegin();
    for (TElement* c : *kids) {
      if (!c) continue;
      const std::int32_t* s = stateOf(c);
      if (!s || *s < 0) {
        // A child that is its own ancestor: its record is not written yet.
        warn(c->Name() + ": -1\r");
        continue;
      }
      out_.WriteInteger(*s);
    }
    out_.WriteListEnd();
  }

  const GmxWriteOptions& opt_;
  TaggedWriter out_;
  std::unordered_map<const ClassInfo*, ClassEntry> classes_;
  std::int32_t nextClassId_ = 0;
  std::vector<const TElement*> tree_;  // in address order
  std::vector<std::int32_t> state_;    // beside tree_
  std::unordered_map<const TElement*, std::int32_t> outside_;  // elements met outside the tree
  std::int32_t counter_ = 0;
  int nesting_ = 0;
  bool progressOn_ = false;
};

}  // namespace

const std::string& DefaultStreamProducer() { return producerSetting(); }
void SetDefaultStreamProducer(const std::string& producer) { producerSetting() = producer; }

void WriteModelFile(TElement& root, const GmxWriteOptions& options, ByteSink& sink) {
  ModelWriter w(options, sink);
  w.run(root);
}

std::string WriteModelFile(TElement& root, const GmxWriteOptions& options) {
  StringSink sink;
  WriteModelFile(root, options, sink);
  // A member of a local object is not moved on return by itself, so without std::move the bytes of
  // the whole file would be copied.
  return std::move(sink.bytes_);
}

}  // namespace lhp
