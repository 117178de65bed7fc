// The owner transformation of a loaded compartment and the first free designation letter of a set.
//
// Each row of the plan's list names a stand (POR) or a stand group (PSK) of
// one sub-compartment and its new owner. The rows of the compartment are
// handed to their sub-compartments (a TTransforDleMajiteleMN child that
// exists only while the transformation runs and shares the rows with the
// plan's list), then each sub-compartment applies its rows:
//  - a stand row gives the stand the new owner;
//  - a stand-group row moves the group to the last stand of the new owner,
//    or to a new stand under the first free letter, which then takes over
//    the stand values, categories and special statuses of the group's stand;
//    a stand left without groups, other land and unstocked land is freed.
// Afterwards every stand's OLH_98 comes from the owner records.
//
// A group is moved by adding it to the target stand before it leaves its
// present stand, so that it always has an owner and is never freed on the way.

#include "forest/management/owners.h"

#include <cctype>
#include <cstdint>
#include <set>
#include <vector>

#include "base/string_helpers.h"
#include "forest/management/code_list_container.h"
#include "forest/base/forest_messages.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/class_info.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"

namespace lhp {

namespace {

const char* const kTransforListName = "TransforDleMajiteleMN";

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

TTransforDleMajiteleMN* transforOf(const TDilec& d) {
  return As<TTransforDleMajiteleMN>(d.FindElementByClass(TTransforDleMajiteleMN::staticClass()));
}

TTransforDleMajiteleMN* ensureTransfor(TDilec& d) {
  if (TTransforDleMajiteleMN* t = transforOf(d)) return t;
  auto* t = new TTransforDleMajiteleMN();
  t->SetName(kTransforListName);
  d.SetNextElement(t);
  return t;
}

// Freeing the list only releases the rows: the plan's list still holds them.
void freeTransfor(TDilec& d) {
  while (TTransforDleMajiteleMN* t = transforOf(d)) d.FreeElement(t);
}

template <class T>
std::vector<T*> childrenOf(const TEntity& e) {
  std::vector<T*> out;
  if (const auto* children = e.Children()) {
    for (TElement* c : *children) {
      if (auto* t = As<T>(c)) out.push_back(t);
    }
  }
  return out;
}

// The rows of one compartment in list order. The list is kept sorted by ODD
// so that the binary range finds them; a list that is not (a file edited by
// hand) is searched row by row instead of missing rows without a word.
std::vector<TTransforDleMajitele*> rowsOfCompartment(const TLesniMnozina& list, std::int32_t odd) {
  std::vector<TTransforDleMajitele*> rows;
  const int n = list.Count();
  bool sorted = true;
  std::int32_t previous = INT32_MIN;
  for (int i = 0; i < n && sorted; ++i) {
    std::int32_t v = list.GetElement(i)->ReadPropertyAsInteger("ODD");
    sorted = v >= previous;
    previous = v;
  }
  int first = 0, last = n;
  if (sorted) {
    TLesniMnozina::Range r = list.RozsahPodleCislaBinarne("ODD", odd);
    first = r.first;
    last = r.first + r.count;
  }
  for (int i = first; i < last; ++i) {
    auto* row = As<TTransforDleMajitele>(list.GetElement(i));
    if (row && row->ODD() == odd) rows.push_back(row);
  }
  return rows;
}

bool hasText(const std::string& v) { return !TrimBlanks(v).empty(); }

// What a stand that receives its first stand group takes over from the
// group's present stand. ZVL_STATUT is a view of the first special status,
// so it comes with the statuses below instead of creating one more.
void copyStandValues(const TPorost& from, TPorost& to) {
  static const char* const kNames[] = {"PAS_OHR",      "LES_OBL",       "KAT_SPEC",    "SDR_POR",
                                       "DRUH_POZ",     "OLH_98",        "DRUH_UZIV_ST", "TER_SK_POR_ST",
                                       "ORG_UROVEN1",  "ORG_UROVEN2"};
  for (const char* name : kNames) {
    if (from.HasProperty(name)) to.WritePropertyAsText(name, from.ReadPropertyAsText(name));
  }
  // The text lines as their joined form gives them back.
  const std::string text = from.POR_TEXT_Vse();
  const PropInfo* p = to.classInfo().find("POR_TEXT_Vse");
  if (p && p->writable()) {
    to.WritePropertyAsText("POR_TEXT_Vse", text);
  } else if (!from.POR_TEXT().empty()) {
    to.POR_TEXT() = SplitByListSeparator(text);
  }
  if (TKategorie1MN* ks = from.Kategorie1MNKdyzJe()) {
    for (TKategorie1* k : childrenOf<TKategorie1>(*ks)) {
      TKategorie1MN* target = to.Kategorie1MN();
      target->SetNovyPrvekVzdy(k->Name());
      if (TKategorie1* copy = target->Kategorie1()) copy->SetKATEGORIE(k->KATEGORIE());
    }
  }
  if (TZvlStMN* zs = from.ZvlStMNKdyzJe()) {
    for (TZvlSt* z : childrenOf<TZvlSt>(*zs)) {
      TZvlStMN* target = to.ZvlStMN();
      target->SetNovyPrvekVzdy(z->Name());
      if (TZvlSt* copy = target->ZvlSt()) copy->SetZVL_STATUT(z->ZVL_STATUT());
    }
  }
}

struct GroupInStand {
  TPorost* stand;
  TPorostniSkupina* group;
};

// Applies one stand-group row; false stops the sub-compartment's rows.
bool applyGroupRow(TDilec& d, const TTransforDleMajitele& row) {
  TPorostMN* stands = d.PorostMN();
  const std::string wanted = RemoveSpaces(row.PSK());
  std::vector<GroupInStand> matches;
  for (TPorost* p : childrenOf<TPorost>(*stands)) {
    for (TPorostniSkupina* g : childrenOf<TPorostniSkupina>(*p->PorostniSkupinaMN())) {
      if (RemoveSpaces(g->PSK()) == wanted) matches.push_back({p, g});
    }
  }
  if (matches.size() > 1) {
    ShowMessage(" V dilci " + inQuotes(d.CeleOznaceni()) + " je více porostních skupin " + inQuotes(row.PSK()) +
                ". Nelze provést změnu majitele č." + std::to_string(row.MAJ_KOD()));
    return false;
  }

  TPorost* target = nullptr;
  for (TPorost* p : childrenOf<TPorost>(*stands)) {
    if (p->MAJ_KOD() == row.MAJ_KOD() && p->MAJ_DRUH() == row.MAJ_DRUH()) target = p;
  }
  if (!target) {
    const std::string letter = PrvniVolnePismenoDilce(*stands);
    if (letter.empty()) {
      ShowMessage("V dílci " + d.CeleOznaceni() +
                  " není volné písmeno pro nový porost. Nelze provést změnu majitele č." +
                  std::to_string(row.MAJ_KOD()));
      return false;
    }
    stands->SetNovyPrvekVzdy(letter);
    target = stands->Porost();
    if (!target) return false;
    target->SetPOR(letter);
    target->SetMAJ_KOD(row.MAJ_KOD());
    target->SetMAJ_DRUH(row.MAJ_DRUH());
  }

  if (matches.empty()) {
    ShowMessage("V dílci " + d.CeleOznaceni() + " není skupina: " + inQuotes(row.PSK()));
    return true;
  }
  TPorost* present = matches.front().stand;
  TPorostniSkupina* group = matches.front().group;
  // The group's stand already belongs to the new owner: nothing to move.
  if (present == target) return true;
  TPorostniSkupinaMN* to = target->PorostniSkupinaMN();
  if (to->Count() == 0) copyStandValues(*present, *target);
  to->SetNextElement(group);
  present->PorostniSkupinaMN()->SetElementToRemove(group);
  if (present->PocetSkupinBezlaJP() == 0) stands->FreeElement(present);
  return true;
}

// Applies a sub-compartment's rows: stand rows first, then stand-group rows.
bool applyRows(TDilec& d, TTransforDleMajiteleMN& list) {
  const std::vector<TTransforDleMajitele*> rows = childrenOf<TTransforDleMajitele>(list);
  for (TTransforDleMajitele* row : rows) {
    if (!hasText(row->POR())) continue;
    TPorost* stand = d.PorostJmenem(row->POR());
    if (!stand) {
      ShowMessage("V dílci " + d.CeleOznaceni() + " chybí porost " + inQuotes(row->POR()));
      continue;
    }
    stand->SetMAJ_KOD(row->MAJ_KOD());
    stand->SetMAJ_DRUH(row->MAJ_DRUH());
  }
  for (TTransforDleMajitele* row : rows) {
    if (RemoveSpaces(row->PSK()).empty()) continue;
    if (!applyGroupRow(d, *row)) return false;
  }
  if (!rows.empty()) {
    TPorostMN* stands = d.PorostMN();
    if (stands->Count() > 0) stands->SetAktualniPrvek(stands->GetElement(0));
  }
  freeTransfor(d);
  return true;
}

}  // namespace

bool TOddeleni::ProvedTransforDleMajitele(TLesniMnozina* list) {
  transforSelhala_ = false;
  TDilecMN* dm = DilecMN();
  if (!dm) return true;
  const std::vector<TDilec*> dilce = childrenOf<TDilec>(*dm);
  // Rows left behind by an earlier run that stopped would apply twice.
  for (TDilec* d : dilce) freeTransfor(*d);

  if (list) {
    for (TTransforDleMajitele* row : rowsOfCompartment(*list, odd_)) {
      TDilec* d = DilecJmenem(row->DIL());
      if (!d) {
        ShowMessage("V oddělení " + std::to_string(odd_) + "neexistuje dílec " + inQuotes(row->DIL()));
        transforSelhala_ = true;
        return false;
      }
      // Shared with the plan's list: added without the set's renaming.
      ensureTransfor(*d)->TEntity::SetNextElement(row);
    }
    for (TDilec* d : dilce) {
      TTransforDleMajiteleMN* rows = transforOf(*d);
      if (rows && !applyRows(*d, *rows)) {
        transforSelhala_ = true;
        return false;
      }
    }
  }

  TOwnerEntity* gremo = ciselGremoOwnEnt();
  // The container's owner set; a stand-in container holds one as a child.
  TmajetkyMN* owners = nullptr;
  if (auto* container = As<TCiselGremo>(gremo)) {
    owners = container->majetkyMN();
  } else if (gremo) {
    owners = As<TmajetkyMN>(gremo->FindElementByClass(TmajetkyMN::staticClass()));
  }
  for (TDilec* d : dilce) {
    for (TPorost* p : childrenOf<TPorost>(*d->PorostMN())) {
      if (!gremo) {
        ReportForestMessage("číselník chybí");
        continue;
      }
      if (!owners) continue;
      std::string olh = owners->OLHPorostu(p->MAJ_DRUH(), p->MAJ_KOD(), odd_, d->DIL(), p->POR(), "");
      if (hasText(olh)) p->WritePropertyAsText("OLH_98", olh);
    }
  }
  return true;
}

std::string PrvniVolnePismenoDilce(const TLesniMnozina& set) {
  std::set<char> taken;
  if (const auto* children = set.Children()) {
    for (TElement* e : *children) {
      if (!e) continue;
      std::string letter = e->HasProperty("DIL")   ? e->ReadPropertyAsText("DIL")
                           : e->HasProperty("POR") ? e->ReadPropertyAsText("POR")
                                                   : set.KeyOfName(e->Name());
      letter = TrimBlanks(letter);
      if (letter.size() == 1) taken.insert(static_cast<char>(std::tolower(static_cast<unsigned char>(letter[0]))));
    }
  }
  for (char c = 'a'; c <= 'z'; ++c) {
    if (!taken.count(c)) return std::string(1, c);
  }
  return {};
}

}  // namespace lhp
