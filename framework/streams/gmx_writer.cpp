// The writer of model files ("GMX0").
#include "framework/streams/gmx_writer.h"

#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/core/class_registry.h"
#include "framework/core/element_walk.h"
#include "base/codepage.h"
#include "framework/streams/stream_format.h"
#include "framework/core/ui_services.h"

namespace lhp {

namespace {

std::string& producerSetting() {
  static std::string p = "RIDIVE99";
  return p;
}

// How deep references to elements outside the tree may nest inside each other.
constexpr int kMaxNesting = 200;

// What a new element of a class holds in one property (its constructor default).
struct DefaultValue {
  bool known = false;
  std::int64_t ord = 0;
  double flt = 0;
  std::string str;
  const Object* obj = nullptr;
};

struct ClassEntry {
  std::int32_t id = 0;
  std::vector<DefaultValue> defaults;  // by property index
};

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class ModelWriter {
 public:
  explicit ModelWriter(const GmxWriteOptions& options) : opt_(options) {}

  std::string run(TElement& root) {
    collectTree(root);
    numbers_.reserve(inTree_.size() + 16);
    BusyCursor busy;
    std::int64_t n = As<TEntity>(&root) ? static_cast<std::int64_t>(inTree_.size()) - 1 : 500;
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
    if (progressOn_) opt_.progress->End();
    return out_.take();
  }

 private:
  void warn(const std::string& text) {
    if (opt_.warnings) opt_.warnings->Warn(kStreamWarningCode, text);
  }

  void collectTree(TElement& root) {
    std::vector<TElement*> stack{&root};
    inTree_.insert(&root);
    while (!stack.empty()) {
      TElement* e = stack.back();
      stack.pop_back();
      auto* ent = As<TEntity>(e);
      const auto* kids = ent ? ent->Children() : nullptr;
      if (!kids) continue;
      for (TElement* c : *kids) {
        if (c && inTree_.insert(c).second) stack.push_back(c);
      }
    }
  }

  // Post-order walk; an element is entered once (state -1) and numbered when
  // its record starts.
  void walk(TElement* start) {
    WalkPostOrder(
        start, [&](TElement* e) { return numbers_.try_emplace(e, -1).second; },
        [&](TElement* e) { writeRecord(*e); });
  }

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
            d.str = p->getStr(*proto);
            break;
          case TypeKind::Class:
            if (!p->getObj) continue;
            d.obj = p->getObj(*proto);
            break;
          default:
            continue;
        }
        d.known = true;
      } catch (const std::exception&) {
        d.known = false;
      }
    }
  }

  void writeRecord(TElement& e) {
    std::int32_t number = counter_++;
    numbers_[&e] = number;
    if (counter_ % 500 == 0) {
      if (progressOn_) {
        opt_.progress->Update(counter_);
        opt_.progress->Text("Uloženo " + std::to_string(counter_) + " elementů");
      }
      Ui().ProcessEvents();
    }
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
            if (d.known ? v == d.ord : v == 0) break;
            out_.WriteInteger(i);
            out_.WriteInteger(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
            break;
          }
          case TypeKind::Char: {
            if (!p->getOrd) break;
            std::int64_t v = p->getOrd(e);
            out_.WriteInteger(i);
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
            std::string v = p->getStr(e);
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
          default:
            break;
        }
      } catch (const std::exception& ex) {
        warn(cls.name() + " property \"" + p->name + "\" not saved: " + ex.what());
      }
    }
    out_.WriteListEnd();
  }

  void writeElementValue(int index, TElement& target, const TElement& holder, const PropInfo& p) {
    auto it = numbers_.find(&target);
    if (it != numbers_.end() && it->second >= 0) {
      out_.WriteInteger(index);
      out_.WriteInteger(it->second);
      return;
    }
    if (it != numbers_.end() || inTree_.count(&target) || nesting_ >= kMaxNesting) {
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
    walk(&target);
    --nesting_;
    out_.WriteListEnd();
  }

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
      auto it = numbers_.find(c);
      if (it == numbers_.end() || it->second < 0) {
        // A child that is its own ancestor: its record is not written yet.
        warn(c->Name() + ": -1\r");
        continue;
      }
      out_.WriteInteger(it->second);
    }
    out_.WriteListEnd();
  }

  const GmxWriteOptions& opt_;
  TaggedWriter out_;
  std::unordered_map<const ClassInfo*, ClassEntry> classes_;
  std::int32_t nextClassId_ = 0;
  std::unordered_map<const TElement*, std::int32_t> numbers_;
  std::unordered_set<const TElement*> inTree_;
  std::int32_t counter_ = 0;
  int nesting_ = 0;
  bool progressOn_ = false;
};

}  // namespace

const std::string& DefaultStreamProducer() { return producerSetting(); }
void SetDefaultStreamProducer(const std::string& producer) { producerSetting() = producer; }

std::string WriteModelFile(TElement& root, const GmxWriteOptions& options) {
  ModelWriter w(options);
  return w.run(root);
}

}  // namespace lhp
