// The engine's table driver over our own Paradox tables.
#include "engine/paradox_driver.h"

#include "engine/engine_error.h"

// The build defines LHP_ENGINE_PARADOX when the Paradox driver's sources
// are present (see CMakeLists.txt).
#if defined(LHP_ENGINE_PARADOX)
#define LHP_HAVE_PARADOX 1
#include "engine/paradox/paradox_table.h"
#endif

namespace lhp::engine {

#ifdef LHP_HAVE_PARADOX

namespace {

// Adapter that owns one open ParadoxTable and forwards the TableDriver calls to it, so positions,
// key order and errors are those of the table. Only a few methods add something: reload() turns
// the table's load counter into a yes or no, holdWriteLock() shares one lock among nested
// requests, and the two begin methods wrap the table's own group and bulk objects in the engine's
// interfaces. Those objects and the locks are built on a reference to *t_, so release them before
// the driver is destroyed.
class ParadoxDriver : public TableDriver {
 public:
  explicit ParadoxDriver(std::unique_ptr<paradox::ParadoxTable> t) : t_(std::move(t)) {}
  const std::string& tableName() const override { return t_->tableName(); }
  const std::vector<FieldDef>& fields() const override { return t_->fields(); }
  int keyFieldCount() const override { return t_->keyFieldCount(); }
  std::int64_t recordCount() const override { return t_->recordCount(); }
  std::vector<Value> readRecord(std::int64_t index) const override { return t_->readRecord(index); }
  Value readField(std::int64_t index, int field) const override { return t_->readField(index, field); }
  void readRecordInto(std::int64_t index, std::vector<Value>& out) const override { t_->readRecordInto(index, out); }
  std::strong_ordering compareFields(std::int64_t index, const int* fields, const Value* key,
                                     std::size_t n) const override {
    return t_->compareFields(index, fields, key, n);
  }
  std::int64_t insert(const std::vector<Value>& row) override { return t_->insert(row); }
  // Same insert as above, with the table's hold flag set; writeHeld() is the matching second step.
  std::int64_t insertHeld(const std::vector<Value>& row) override { return t_->insert(row, true); }
  void writeHeld() override { t_->writeHeld(); }
  std::int64_t update(std::int64_t index, const std::vector<Value>& row) override { return t_->update(index, row); }
  void remove(std::int64_t index) override { t_->remove(index); }
  void sync() override { t_->sync(); }
  bool isReadOnly() const override { return t_->isReadOnly(); }
  bool locksItself() const override { return true; }
  // Returns true only if refresh() really loaded the table again: a count of 4 before and 4 after
  // gives false, 4 and then 5 gives true.
  bool reload() override {
    // A table nobody changed since it was read keeps its positions: the
    // cursors' orders stay as they are.
    const std::uint64_t loads = t_->loadCount();
    // The count has to be taken before this call, otherwise both readings would be equal and a
    // reload would go unnoticed.
    t_->refresh();
    return t_->loadCount() != loads;
  }
  std::uint64_t loadCount() const override { return t_->loadCount(); }
  std::uint64_t replaceCount() const override { return t_->replaceCount(); }
  std::int64_t findKey(const std::vector<Value>& row) const override { return t_->findKey(row); }
  // Builds the name from the number, so code page 1250 becomes "CP1250".
  std::string keyCodePage() const override { return "CP" + std::to_string(t_->codePage()); }
  // The caller gets a shared_ptr<void>, which still destroys the real WriteLock because the
  // shared_ptr remembers its deleter. The lock ends when the last holder lets go.
  std::shared_ptr<void> holdWriteLock() override {
    // Locks nest: while one handed out before is held, sharing it holds the
    // table as a nested lock would (each write of a unit asks for one).
    if (std::shared_ptr<paradox::ParadoxTable::WriteLock> held = lock_.lock()) return held;
    auto lock = std::make_shared<paradox::ParadoxTable::WriteLock>(*t_);
    // Kept only as a weak reference: a shared one here would hold the table locked for as long as
    // the driver lives.
    lock_ = lock;
    return lock;
  }
  std::unique_ptr<WriteGroup> beginWriteGroup() override {
    struct Group : WriteGroup {
      explicit Group(paradox::ParadoxTable& t) : g(t) {}
      void commit() override { g.commit(); }
      // The qualified name matters, since a plain WriteGroup inside this struct means the engine's
      // interface. Destroying Group destroys g, so leaving without commit() is handled by the
      // table's own destructor.
      paradox::ParadoxTable::WriteGroup g;
    };
    return std::make_unique<Group>(*t_);
  }
  std::unique_ptr<BulkInsert> beginBulkInsert() override {
    // Same pattern as Group: rows go straight to b, and finish() has to be called explicitly
    // because the wrapper does not call it on destruction.
    struct Bulk : BulkInsert {
      explicit Bulk(paradox::ParadoxTable& t) : b(t) {}
      void add(const std::vector<Value>& row) override { b.add(row); }
      void finish() override { b.finish(); }
      paradox::ParadoxTable::BulkInsert b;
    };
    return std::make_unique<Bulk>(*t_);
  }

 private:
  std::unique_ptr<paradox::ParadoxTable> t_;
  std::weak_ptr<paradox::ParadoxTable::WriteLock> lock_;  // the outermost lock handed out
};

}  // namespace

bool paradoxDriverAvailable() { return true; }

// The table is opened before the driver is built, so a failure to open leaves as an exception and
// no half-made driver exists.
std::unique_ptr<TableDriver> openParadoxDriver(const std::filesystem::path& path, bool readOnly,
                                               const std::vector<std::string>& passwords) {
  return std::make_unique<ParadoxDriver>(paradox::ParadoxTable::open(
      path, readOnly ? paradox::OpenMode::ReadOnly : paradox::OpenMode::ReadWrite, passwords));
}

void createParadoxFile(const std::filesystem::path& path, const std::vector<FieldDef>& fields, int keyFieldCount,
                       const std::string& password) {
  // Options not set here keep the defaults of CreateOptions.
  paradox::CreateOptions o;
  o.keyFieldCount = keyFieldCount;
  o.password = password;
  paradox::ParadoxTable::create(path, fields, o);
}

void emptyParadoxFile(const std::filesystem::path& path, const std::vector<std::string>& passwords) {
  paradox::ParadoxTable::empty(path, passwords);
}

void restructureParadoxFile(const std::filesystem::path& path, const std::vector<FieldDef>& newFields,
                            const std::vector<int>& sourceIndex, const std::vector<std::string>& passwords) {
  paradox::ParadoxTable::restructure(path, newFields, sourceIndex, passwords);
}

#else

namespace {
// Being noreturn lets openParadoxDriver() below end without a return value. The error carries the
// file name only, not the directory.
[[noreturn]] void missing(const std::filesystem::path& path) {
  throw EngineError("Paradox tables are not supported in this build", path.filename().string());
}
}  // namespace

bool paradoxDriverAvailable() { return false; }
std::unique_ptr<TableDriver> openParadoxDriver(const std::filesystem::path& path, bool, const std::vector<std::string>&) {
  missing(path);
}
void createParadoxFile(const std::filesystem::path& path, const std::vector<FieldDef>&, int, const std::string&) { missing(path); }
void emptyParadoxFile(const std::filesystem::path& path, const std::vector<std::string>&) { missing(path); }
void restructureParadoxFile(const std::filesystem::path& path, const std::vector<FieldDef>&, const std::vector<int>&,
                            const std::vector<std::string>&) {
  missing(path);
}

#endif

}  // namespace lhp::engine
