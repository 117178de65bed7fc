#pragma once
// Old 160-column plan records: the record reader TUnivStareLHP with its
// description file, the header builder and the compartment builder, and
// the parser of the records' file names.
//
// A data file ("123456.01V") is cp1250 text, one record a line, one line per
// species of a stand group (or per afforestation line of a group without
// age). Columns are counted from 1; a field marked /100 holds hundredths;
// number(Dn) is DigitsToInt of the field (its digits, 0 without any).
//
//   field cols     meaning                    field cols     meaning
//   D1    1-5      text of the header name    D33   86-87    damage 1: kind
//   D2    6        unit code, digit 1         D34   88-89    damage 1: degree /10 %
//   D3    7-8      unit code, digits 2-3      D35   90-91    damage 2: kind
//   D4    9-10     unit code, digits 4-5      D36   92-93    damage 2: degree /10 %
//   D5    11       unit code, last digit      D37   94       ZP_TEZ_ST
//   D6    12-13    organisation level 1       D38   95-96    terrain type
//   D7    14-16    compartment ODD            D39   97-100   regeneration area /100
//   D8    17       sub-compartment letter     D40   101-105  DR_TO
//   D9    18-19    stand category             D41   106-108  unused
//   D10   20-22    owner kind*100 + low code  D42   109-112  tending area /100
//   D11   23-24    unused                     D43   113-114  N_ProcentoTV
//   D12   25-26    unused                     D44   115-118  DR_TV
//   D13   27       terrain group              D45   119-120  DR_KVAL
//   D14   28       PAS_OHR                    D46   121      urgency
//   D15   29-33    unused                     D47   122-125  thinning area /100
//   D16   34-36    stand group (and layer)    D48   126-127  afforestation 1: species code
//   D17   37-40    group area /100            D49   128      afforestation 1: kind
//   D18   41-43    age                        D50   129-132  afforestation 1: area /100
//   D19   44-46    management set, 3 digits   D51-D53 133-139 afforestation 2
//   D20   47-51    rotation*100 + period      D54-D56 140-146 afforestation 3
//   D21   52-54    LT                         D57   147-148  unused
//   D22   55-56    ZAKM                       D58   149-150  unused
//   D23   57-59    species abbreviation       D59   151      management set, thousands
//   D24   60-62    ZAST                       D60   152-153  PRIB_VZD
//   D25   63-66    species area /100          D61   154      IMISE
//   D26   67-68    VYSKA                      D62   155      M_Z_ZASOBY
//   D27   69-70    TLOUSTKA                   D63   156-157  unused
//   D28   71-72    BON_A / GEN_KLAS           D64   158-159  organisation level 2
//   D29   73       unused                     D65   160      unused
//   D30   74-77    ZAS_TAB_HA
//   D31   78-80    owner code, hundreds
//   D32   81-85    DR_ZAS_CEL
//
// A line shorter than 160 columns gives short or empty fields; a longer
// line is read to column 160 and reported once per file.
//
// The description file beside a data file is named after it: the name up to
// its first ".", the first two characters after it, ".tlh" (123456.01V ->
// 12345601.tlh; found in any letter case). It holds one 801-byte record per
// sub-compartment in file order: nine texts of 89 bytes, each a length byte
// (0..88) and the cp1250 characters. Text 1 is unused; texts 2..9 are the
// note lines of every stand built while the record is current. The record
// advances when the sub-compartment key number(D7)*100 + byte of D8 changes.

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace lhp {
class TLHC;
class TOddeleni;
class StatusLine;
}  // namespace lhp

namespace lhp::sources {

inline constexpr const char* kOldRecordsOrigin = "LHP 160";
inline constexpr int kOldRecordColumns = 160;
inline constexpr int kOldRecordFieldCount = 65;
inline constexpr int kDescriptionRecordSize = 801;
inline constexpr int kDescriptionTextSize = 89;

// The first column (from 1) and the width of field n (1..65).
struct OldRecordField {
  int from;
  int width;
};
const OldRecordField& OldRecordFieldAt(int n);

// The description file's name for a data file's name (no directory).
std::string DescriptionFileName(std::string_view dataFileName);

// "1234.05V" -> 1234 and 5: the part before the first "." and the part
// after it less its last character, both whole non-negative numbers of
// digits only (blanks around allowed). False otherwise.
bool RozlozCisloSTeckou(std::string_view text, std::int32_t& before, std::int32_t& after);

class TUnivStareLHP {
 public:
  TUnivStareLHP();
  ~TUnivStareLHP();
  TUnivStareLHP(const TUnivStareLHP&) = delete;
  TUnivStareLHP& operator=(const TUnivStareLHP&) = delete;

  // The data file, set before Open.
  const std::string& JmenoSouboru() const { return fileName_; }
  void SetJmenoSouboru(std::string fileName) { fileName_ = std::move(fileName); }

  // Opens the data file (and its description file when there is one) and
  // reads the first record. False, with "Nemohu otevřít soubor LHP160" and
  // the end flag set, when the data file cannot be opened. A description
  // file that fails to open is reported and counts as absent. Without
  // withDescription the description file is left alone (a listing).
  bool Open(bool withDescription = true);
  // From the beginning again (data and description) and the first record.
  void First();
  // The next record; at the end of the file, or on a read error (reported
  // with "chyba TUnivStareLHP.Next "), the end flag instead. The record
  // before stays readable but no longer counts.
  void Next();
  bool Eof() const { return eof_; }
  void Close();
  bool IsOpen() const { return data_ != nullptr; }

  // Field n (1..65) of the current record in UTF-8; short or empty where
  // the line is short.
  std::string D(int n) const;
  // The bytes of field n as they stand in the file (cp1250).
  std::string_view RawD(int n) const;
  // number(Dn).
  std::int32_t Cislo(int n) const;
  // Field n reads as the UTF-8 text.
  bool JePole(int n, std::string_view utf8) const;
  // The line number (from 1) of the current record; 0 before the first.
  std::int64_t CisloRadku() const { return line_; }
  // How many times a file was opened: with CisloRadku it names a record.
  std::int64_t Otevreni() const { return openCount_; }
  // The current record's bytes (at most 160).
  const std::string& Zaznam() const { return record_; }

  bool MaPopis() const { return hasDescription_; }
  // Text k (1..9) of the current description record in UTF-8.
  std::string TextPopisu(int k) const;

 private:
  void openDescription();
  void readDescription();
  void dropDescription();
  // The data file's bytes come through a block of their own, line by line.
  bool moreBytes();
  void readLine(std::string& line);

  std::string fileName_;
  std::FILE* data_ = nullptr;
  std::unique_ptr<char[]> block_;
  std::size_t blockPos_ = 0;
  std::size_t blockLen_ = 0;
  bool readError_ = false;
  std::ifstream description_;
  std::string descriptionName_;
  bool hasDescription_ = false;
  std::string record_;
  std::string spareLine_;  // the previous record's buffer, for the next read
  std::array<char, kDescriptionRecordSize> descriptionRecord_{};
  std::int64_t descriptionKey_ = -1;
  std::int64_t descriptionIndex_ = 0;
  std::int64_t line_ = 0;
  std::int64_t openCount_ = 0;
  bool eof_ = true;
  bool reportedLong_ = false;
};

// Fills the unit record from the current record and the code-list table
// SEZLHC00.DB of codeListDir (opened shared and read-only; its row of the
// unit code with an empty A gives LHP_OD, LHP_DO and LHC_NAZ). Without a
// row LHP_OD and LHP_DO stay empty: old records carry no plan period.
void NactiLHC_LHP(TLHC& lhc, const TUnivStareLHP& reader, const std::filesystem::path& codeListDir);

// Builds the compartment of the current record from it and every record
// that follows with the same compartment number, leaving the reader on the
// first record of the next compartment or at the end of the file.
std::unique_ptr<TOddeleni> NactiOddeleni_LHP(TUnivStareLHP& reader, StatusLine* status);
// Goes on building a compartment whose records run on from the previous
// file: the current record continues the last sub-compartment, stand and
// stand group when it names them.
void PokracujOddeleni_LHP(TOddeleni& oddeleni, TUnivStareLHP& reader, StatusLine* status);

}  // namespace lhp::sources
