// Categories, special statuses and organisation levels, and the stand values over them.

#include "forest/tree/plan_tree_base.h"

#include <vector>

#include "base/codepage.h"
#include "base/string_helpers.h"
#include "forest/tree/afforestation.h"
#include "forest/tree/code_list_names.h"
#include "forest/tree/plan_tree.h"
#include "framework/tools/general_helpers.h"

namespace lhp {

namespace {

bool isBlank(const std::string& v) { return TrimBlanks(v).empty(); }

// Without an owning stand the designation part is empty but label and key still appear: category
// 10 outside a stand reads " Ktg: 10".
std::string oznaceniPodPorostem(const TPorost* p, const char* label, const std::string& key) {
  return (p ? p->CeleOznaceni() : std::string()) + label + key;
}

TPorost* porostOf(const TObecnyLesniPrvek& e) { return static_cast<TPorost*>(e.OwnerTridy(TPorost::staticClass())); }

// The pieces between separators; a text ending in the separator gives no empty last piece.
std::vector<std::string> pieces(const std::string& text, std::string_view sep) {
  // "a$b$" gives a and b, "a$$b" keeps the empty piece in the middle, and an empty text gives no
  // pieces.
  std::vector<std::string> out;
  std::string rest = text, before, after;
  while (true) {
    if (rest.find(sep) == std::string::npos) {
      if (!rest.empty()) out.push_back(rest);
      break;
    }
    SplitAtSubstring(rest, sep, before, after);
    out.push_back(before);
    rest = after;
  }
  return out;
}

}  // namespace

// ---- the elements ------------------------------------------------------------------

TKategorie1::TKategorie1() = default;

LHP_DEFINE_CLASS(TKategorie1, [](ClassBuilder<TKategorie1>& b) {
  // Setting KATEGORIE leaves the element's name as it is, unlike ZVL_STATUT, whose setter renames.
  b.prop("KATEGORIE", &TKategorie1::KATEGORIE, &TKategorie1::SetKATEGORIE);
  b.readOnly("KAT_SPEC", &TKategorie1::KAT_SPEC).neverStored();
  b.readOnly("CeleOznaceni", &TKategorie1::CeleOznaceni).neverStored();
})

std::int32_t TKategorie1::KAT_SPEC() const {
  TPorost* p = OwnerPorost();
  return p ? p->KAT_SPEC() : 0;
}
TPorost* TKategorie1::OwnerPorost() const { return porostOf(*this); }
std::string TKategorie1::CeleOznaceni() const { return oznaceniPodPorostem(OwnerPorost(), " Ktg: ", kategorie_); }
void TKategorie1::VytvorVlastnosti() { vytvorVlastnostiZeSeznamu({"KATEGORIE"}); }

TZvlSt::TZvlSt() = default;

LHP_DEFINE_CLASS(TZvlSt, [](ClassBuilder<TZvlSt>& b) {
  b.prop("Z_Porostu", &TZvlSt::Z_Porostu, &TZvlSt::SetZ_Porostu);
  b.prop("ZVL_STATUT", &TZvlSt::ZVL_STATUT, &TZvlSt::SetZVL_STATUT);
  b.readOnly("CeleOznaceni", &TZvlSt::CeleOznaceni).neverStored();
  PublishCodeListNames(b);
})

void TZvlSt::SetZVL_STATUT(std::string v) {
  // The rename must come before the move below, which leaves v without its text. The null prefix
  // means that a status outside a set keeps its name.
  prejmenujNaKlic(v, nullptr);
  zvlStatut_ = std::move(v);
}
TPorost* TZvlSt::OwnerPorost() const { return porostOf(*this); }
// Its own label: a finding on a special status must not read as one on a category.
std::string TZvlSt::CeleOznaceni() const { return oznaceniPodPorostem(OwnerPorost(), " ZvlSt: ", zvlStatut_); }
void TZvlSt::VytvorVlastnosti() { vytvorVlastnostiZeSeznamu({"ZVL_STATUT"}); }

TOrg_Uroven::TOrg_Uroven() = default;

LHP_DEFINE_CLASS(TOrg_Uroven, [](ClassBuilder<TOrg_Uroven>& b) {
  b.prop("ORG_UROVEN", &TOrg_Uroven::ORG_UROVEN, &TOrg_Uroven::SetORG_UROVEN);
  b.readOnly("CeleOznaceni", &TOrg_Uroven::CeleOznaceni).neverStored();
  b.readOnly("OwnerPorost", &TOrg_Uroven::OwnerPorost).neverStored();
})

TPorost* TOrg_Uroven::OwnerPorost() const { return porostOf(*this); }
std::string TOrg_Uroven::CeleOznaceni() const {
  return oznaceniPodPorostem(OwnerPorost(), " Org_U: ", std::to_string(orgUroven_));
}

// ---- the sets --------------------------------------------------------------------------

LHP_DEFINE_CLASS(TKategorie1MN, [](ClassBuilder<TKategorie1MN>& b) {
  b.readOnly("Kategorie1", &TKategorie1MN::Kategorie1).neverStored();
  b.readOnly("KategorieVcetnePrekryvu", &TKategorie1MN::KategorieVcetnePrekryvu).neverStored();
  b.writeOnly("NovaKategorieVcetnePrekryvu", &TKategorie1MN::SetNovaKategorieVcetnePrekryvu).neverStored();
  PublishAfforestation(b);
})

TKategorie1* TKategorie1MN::Kategorie1() const { return As<TKategorie1>(AktualniPrvek()); }
std::string TKategorie1MN::KategorieVcetnePrekryvu() const { return SpojHodnotyProperty("KATEGORIE", "/"); }

void TKategorie1MN::SetNovaKategorieVcetnePrekryvu(std::string text) {
  // Loaded categories go to the owner's deleted set, so that a writer
  // deletes their rows from the source.
  auto* owner = As<TLesniPrvek>(OwnerTridy(TLesniPrvek::staticClass()));
  // The owner's deleted set has this same class, so owning this set is not enough: it must be the
  // owner's live one. The lookup that does not create is used, so the question adds no set to the
  // owner.
  bool mine = owner && owner->Kategorie1MNKdyzJe() == this;
  // In their order, so that the deleted set keeps it.
  std::vector<TElement*> old;
  // A copy, because each removal below changes the child list being walked.
  if (Children()) old = *Children();
  for (TElement* e : old) {
    auto* k = As<TKategorie1>(e);
    if (!k || IndexOf(k) < 0) continue;
    if (mine) {
      owner->OdeberKategorii(k);
    } else {
      // In a deleted set or a set without such an owner there is nowhere to move the category, so
      // it is freed at once.
      FreeElement(k);
    }
  }
  // The pieces become elements first; the second pass then writes the same pieces into their
  // property. Both rely on the old categories being gone by now.
  RozlozDoJmen(text, "/");
  RozlozDoProperty("kategorie", text, "/");
}

LHP_DEFINE_CLASS(TZvlStMN, [](ClassBuilder<TZvlStMN>& b) {
  b.readOnly("ZvlSt", &TZvlStMN::ZvlSt).neverStored();
  b.readOnly("ZvlStVcetnePrekryvu", &TZvlStMN::ZvlStVcetnePrekryvu).neverStored();
  b.writeOnly("NovaZvlStVcetnePrekryvu", &TZvlStMN::SetNovaZvlStVcetnePrekryvu).neverStored();
  b.writeOnly("ZvlStVcetnePrekryvuBezMazani", &TZvlStMN::SetZvlStVcetnePrekryvuBezMazani).neverStored();
})

TZvlSt* TZvlStMN::ZvlSt() const { return As<TZvlSt>(AktualniPrvek()); }
std::string TZvlStMN::ZvlStVcetnePrekryvu() const { return SpojHodnotyProperty("ZVL_STATUT", "/"); }

void TZvlStMN::OdeberVsechny() {
  auto* owner = As<TLesniPrvek>(OwnerTridy(TLesniPrvek::staticClass()));
  // True for the owner's live set alone; called on the deleted set, this method frees the statuses
  // instead of moving them into the set they are already in.
  bool mine = owner && owner->ZvlStMNKdyzJe() == this;
  std::vector<TElement*> old;
  if (Children()) old = *Children();
  for (TElement* e : old) {
    auto* z = As<TZvlSt>(e);
    if (!z || IndexOf(z) < 0) continue;
    if (mine) {
      owner->OdeberZvlSt(z);
    } else {
      FreeElement(z);
    }
  }
}

void TZvlStMN::SetNovaZvlStVcetnePrekryvu(std::string text) {
  OdeberVsechny();
  RozlozDoJmen(text, "/");
  RozlozDoProperty("ZVL_STATUT", text, "/");
}

// With A and B held and the text "C/D", the set ends as C, D, A, B: the old statuses leave, the
// pieces are made in the emptied set, and the old ones are appended again.
void TZvlStMN::SetZvlStVcetnePrekryvuBezMazani(std::string text) {
  // A second owner keeps the old statuses alive while they are out of the set.
  std::vector<TElement*> old;
  if (Children()) old = *Children();
  TZvlStMN aside;
  for (TElement* e : old) {
    // Joining aside comes before leaving this set, so the status has an owner at every moment.
    aside.SetNextElement(e);
    SetElementToRemove(e);
  }
  RozlozDoJmen(text, "/");
  RozlozDoProperty("ZVL_STATUT", text, "/");
  // The reverse order for the same reason: back into this set first, then out of aside, which must
  // hold none of them when it is destroyed at the end of the method.
  for (TElement* e : old) {
    TEntity::SetNextElement(e);
    aside.SetElementToRemove(e);
  }
}

LHP_DEFINE_CLASS_NOPROPS(TOrg_UrovenMN)

TOrg_Uroven* TOrg_UrovenMN::Org_Uroven() const { return As<TOrg_Uroven>(AktualniPrvek()); }

// The key goes into the name alone; ORG_UROVEN stays 0 until the caller sets it, as setOrgUroven
// does.
void TOrg_UrovenMN::SetNovyPrvek(std::string key) {
  auto* e = new TOrg_Uroven();
  e->SetName(NameForKey(key));
  SetNextElement(e);
}

// ---- the stand values ------------------------------------------------------------------

std::string TPorost::HlavniKATEGORIE() const {
  // Reading goes through the accessor that does not create, so asking a stand without categories
  // adds no set to it.
  TKategorie1MN* s = Kategorie1MNKdyzJe();
  auto* k = s && s->Count() > 0 ? As<TKategorie1>(s->GetElement(0)) : nullptr;
  return k ? k->KATEGORIE() : std::string();
}

// Two characters give the number times ten, "21" becoming "210"; a third letter adds its place in
// the alphabet, "21B" becoming "212". Other lengths give an empty text.
std::string TPorost::CisHlKATEG() const {
  std::string k = UpperCaseCz(TrimBlanks(HlavniKATEGORIE()));
  // Counted in characters, not bytes.
  std::vector<std::string> chars;
  for (char c : k) {
    // A UTF-8 continuation byte (binary 10xxxxxx) belongs to the character before it.
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80 && !chars.empty()) {
      chars.back() += c;
    } else {
      chars.emplace_back(1, c);
    }
  }
  if (chars.size() == 2) return std::to_string(DigitsToInt(k) * 10);
  if (chars.size() == 3) {
    // Only A..Z add 1..26: another third character would give the code of a
    // different category.
    char c = chars[2].size() == 1 ? chars[2][0] : '\0';
    // A third character of several bytes was turned into '\0' above and so ends here too.
    if (c < 'A' || c > 'Z') return std::string();
    return std::to_string(DigitsToInt(chars[0] + chars[1]) * 10 + (c - 64));
  }
  return std::string();
}

// n counts from 1, while GetElement counts from 0.
std::string TPorost::statut(int n) const {
  TZvlStMN* s = ZvlStMNKdyzJe();
  auto* z = s && s->Count() >= n ? As<TZvlSt>(s->GetElement(n - 1)) : nullptr;
  return z ? z->ZVL_STATUT() : std::string();
}

void TPorost::setStatut(int n, const std::string& v) {
  TZvlStMN* s = ZvlStMN();
  // A blank value never creates statuses: a loader writing every column
  // would otherwise give each stand without statuses placeholder ones.
  if (isBlank(v) && s->Count() < n) return;
  // Fills the gap recursively: n = 3 with "5" on an empty set gives "0", "0", "5". The fillers
  // share one key, so each must become an element of its own.
  if (n > 1 && s->Count() < n - 1) setStatut(n - 1, "0");
  if (s->Count() == n - 1) s->SetNovyPrvekVzdy(v);
  // Reached for a new and an existing status alike; a blank value therefore overwrites a status
  // that exists.
  if (auto* z = As<TZvlSt>(s->GetElement(n - 1))) z->SetZVL_STATUT(v);
}

std::string TPorost::ZVL_STATUT_XML() const {
  TZvlStMN* s = ZvlStMNKdyzJe();
  return s ? s->SpojHodnotyProperty("ZVL_STATUT", "$") : std::string();
}

void TPorost::SetZVL_STATUT_XML(std::string text) {
  TZvlStMN* s = ZvlStMN();
  // Runs before the blank test, so a blank text clears the statuses.
  s->OdeberVsechny();
  if (isBlank(text)) return;
  for (const std::string& piece : pieces(text, "$")) {
    s->SetNovyPrvekVzdy(piece);
    // ZvlSt() returns the current element, so this relies on the status just created being the
    // current one.
    if (TZvlSt* z = s->ZvlSt()) z->SetZVL_STATUT(piece);
  }
}

void TPorost::SetZVL_ST_Pridej(std::string v) {
  TZvlStMN* s = ZvlStMN();
  s->SetNovyPrvek(v);
  if (TZvlSt* z = s->ZvlSt()) z->SetZVL_STATUT(v);
}

std::string TPorost::orgUroven(int n) const {
  TOrg_UrovenMN* s = Org_UrovenMNKdyzJe();
  auto* o = s && s->Count() >= n ? As<TOrg_Uroven>(s->GetElement(n - 1)) : nullptr;
  // A filler level reads "0", a missing one an empty text.
  return o ? std::to_string(o->ORG_UROVEN()) : std::string();
}

void TPorost::setOrgUroven(int n, const std::string& v) {
  // A blank value leaves an existing level unchanged, unlike in setStatut, and returns before the
  // set could be created.
  if (isBlank(v)) return;
  TOrg_UrovenMN* s = Org_UrovenMN();
  while (s->Count() < n - 1) s->SetNovyPrvek("0");
  // By now the set holds at least n - 1 levels, because SetNovyPrvek of this set adds one on each
  // call, even for a repeated "0".
  if (s->Count() == n - 1) s->SetNovyPrvek(v);
  auto* o = As<TOrg_Uroven>(s->GetElement(n - 1));
  if (!o) return;
  o->SetORG_UROVEN(DigitsToInt(v));
  // Name and number stay one key, also for a level that existed.
  o->SetName(s->NameForKey(v));
}

}  // namespace lhp
