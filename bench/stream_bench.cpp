// Model files of 10^4, 10^5 and 10^6 elements, measured as a program pays
// for them: every measurement runs in a fresh process (the benchmark starts
// itself again with --child) with the default allocator, on files on disk.
//
//   BM_LoadModelFile   LoadStreamFile of the file. Time: the load alone.
//                      tree_B_per_element: heap in use after the load less
//                      before it (malloc's own count), per element loaded;
//                      rss_B_per_element: the same from the resident size;
//                      load_peak_MiB: peak resident size during the load less
//                      the size before it.
//   BM_TouchBound      The page-fault bound of that load: as many bytes as the
//                      loaded tree holds, malloc'ed in blocks of its mean
//                      element size and written, in a fresh process.
//   BM_SaveModelFile   SaveModelFile of a loaded tree to a new file. Time:
//                      the save alone. save_overhead_MiB: peak resident size
//                      during the save less the resident size before it (the
//                      tree), beside file_MiB, the size of the file written.
//
// peak_rss_MiB is the measuring process's peak resident size from the start
// of what it times (the save's process had the tree before that).
//
// Goals: save_overhead_MiB at most file_MiB; BM_LoadModelFile at most twice
// BM_TouchBound of the same size.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/class_registry.h"
#include "framework/streams/gmx_reader.h"
#include "framework/streams/gmx_writer.h"
#include "framework/streams/stream_loader.h"
#include "framework/streams/stream_saver.h"

extern char** environ;

namespace {

using namespace lhp;

class TBenchRow : public TOwnerEntity {
  LHP_CLASS(TBenchRow, TOwnerEntity)
 public:
  std::string Text;
  std::int32_t Number = 0;
  double Value = 0;
  bool Flag = false;
};

}  // namespace

LHP_DEFINE_CLASS(TBenchRow, [](ClassBuilder<TBenchRow>& b) {
  b.field("Text", &TBenchRow::Text);
  b.field("Number", &TBenchRow::Number);
  b.field("Value", &TBenchRow::Value);
  b.field("Flag", &TBenchRow::Flag);
})

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void registerOnce() {
  static bool done = [] {
    RegisterFrameworkClasses();
    RegisterElementClass(TBenchRow::staticClass());
    return true;
  }();
  (void)done;
}

// A root with groups of 100 rows: n elements in all (roughly).
TOwnerEntity* makeTree(std::int64_t n) {
  auto* root = new TOwnerEntity;
  root->SetName("Root");
  TOwnerEntity* group = nullptr;
  for (std::int64_t i = 0; i < n; ++i) {
    if (i % 101 == 0) {
      group = new TOwnerEntity;
      group->SetName("G" + std::to_string(i));
      root->SetNextElement(group);
      continue;
    }
    auto* row = new TBenchRow;
    row->SetName("R" + std::to_string(i));
    row->Text = "Smrk ztepilý";
    row->Number = static_cast<std::int32_t>(i);
    row->Value = static_cast<double>(i) * 0.25;
    row->Flag = (i & 1) != 0;
    group->SetNextElement(row);
  }
  return root;
}

// ---- the measuring child ----------------------------------------------------------

// A field of /proc/self/status in KiB.
std::int64_t statusKiB(const char* field) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  std::int64_t v = -1;
  std::size_t len = std::strlen(field);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, field, len) == 0 && line[len] == ':') {
      v = std::strtoll(line + len + 1, nullptr, 10);
      break;
    }
  }
  std::fclose(f);
  return v;
}

// Makes the peak resident size start again from the current one.
void resetPeak() {
  int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot reset the peak resident size");
  bool ok = ::write(fd, "5", 1) == 1;
  ::close(fd);
  if (!ok) throw std::runtime_error("cannot reset the peak resident size");
}

std::size_t heapInUse() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

std::int64_t countElements(TElement* root) {
  auto* e = As<TEntity>(root);
  return e ? static_cast<std::int64_t>(e->WholeCount()) + 1 : 1;
}

void report(const char* key, double value) { std::printf("%s %.17g\n", key, value); }

// Runs one measurement and prints "key value" lines; the process ends
// without freeing the tree.
int childMain(int argc, char** argv) {
  registerOnce();
  std::string what = argv[2];
  std::int64_t n = std::atoll(argv[3]);
  std::string path = argc > 4 ? argv[4] : "";
  if (what == "make") {
    TOwnerEntity* root = makeTree(n);
    SaveModelFile(root, path);
  } else if (what == "load" || what == "save") {
    std::int64_t rssBefore = statusKiB("VmRSS");
    std::size_t heapBefore = heapInUse();
    resetPeak();
    auto start = Clock::now();
    LoadedTree t = LoadStreamFile(path);
    double loadSeconds = seconds(start);
    std::int64_t elements = countElements(t.root);
    if (what == "load") {
      report("seconds", loadSeconds);
      report("elements", static_cast<double>(elements));
      report("tree_bytes", static_cast<double>(heapInUse() - heapBefore));
      report("rss_bytes", static_cast<double>(statusKiB("VmRSS") - rssBefore) * 1024.0);
      report("load_peak_bytes", static_cast<double>(statusKiB("VmHWM") - rssBefore) * 1024.0);
    } else {
      std::string out = path + ".saved";
      std::int64_t rssTree = statusKiB("VmRSS");
      resetPeak();
      start = Clock::now();
      SaveModelFile(t.root, out);
      report("seconds", seconds(start));
      report("save_overhead_bytes", static_cast<double>(statusKiB("VmHWM") - rssTree) * 1024.0);
      struct stat st {};
      ::stat(out.c_str(), &st);
      report("file_bytes", static_cast<double>(st.st_size));
      ::unlink(out.c_str());
    }
  } else if (what == "touch") {
    // argv[3]: bytes; argv[4]: block size.
    auto bytes = static_cast<std::size_t>(n);
    auto block = static_cast<std::size_t>(std::atoll(argv[4]));
    std::vector<char*> blocks;
    blocks.reserve(bytes / block + 1);
    auto start = Clock::now();
    for (std::size_t done = 0; done < bytes; done += block) {
      auto* p = static_cast<char*>(std::malloc(block));
      std::memset(p, static_cast<int>(done & 0x7F), block);
      blocks.push_back(p);
    }
    report("seconds", seconds(start));
    report("check", static_cast<double>(blocks.back()[0]));
  }
  std::fflush(stdout);
  std::_Exit(0);
}

// ---- the parent -------------------------------------------------------------------

using Results = std::map<std::string, double>;

// Runs this program again as a measuring child and reads its report.
Results runChild(const std::vector<std::string>& args) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  std::vector<std::string> all{"stream_bench", "--child"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    throw std::runtime_error("posix_spawn");
  }
  std::string text;
  char buf[4096];
  ssize_t got;
  while ((got = ::read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(got));
  ::close(fds[0]);
  int status = 0;
  struct rusage ru {};
  ::wait4(pid, &status, 0, &ru);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the measuring child failed");
  Results r;
  r["peak_rss_kib"] = static_cast<double>(ru.ru_maxrss);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    std::size_t blank = line.find(' ');
    if (blank != std::string::npos) r[line.substr(0, blank)] = std::strtod(line.c_str() + blank + 1, nullptr);
    pos = end + 1;
  }
  return r;
}

// The scratch directory under /tmp, made on first use and removed at exit.
struct Scratch {
  fs::path dir;
  ~Scratch() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
} scratchDir;

const fs::path& scratch() {
  if (scratchDir.dir.empty()) {
    scratchDir.dir = fs::temp_directory_path() / ("lhp_stream_bench_" + std::to_string(::getpid()));
    fs::create_directories(scratchDir.dir);
  }
  return scratchDir.dir;
}

// The model file of n elements, written once by a child.
std::string modelFile(std::int64_t n) {
  static std::map<std::int64_t, std::string> files;
  auto it = files.find(n);
  if (it != files.end()) return it->second;
  std::string path = (scratch() / ("model_" + std::to_string(n) + ".gmx")).string();
  runChild({"make", std::to_string(n), path});
  return files[n] = path;
}

// What the last load of each size measured, for the bound.
std::map<std::int64_t, Results>& lastLoads() {
  static std::map<std::int64_t, Results> m;
  return m;
}

void reportMemory(benchmark::State& state, const Results& r) {
  state.counters["peak_rss_MiB"] = r.at("peak_rss_kib") / 1024.0;
}

constexpr double kMiB = 1024.0 * 1024.0;

void BM_LoadModelFile(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  std::string file = modelFile(n);
  Results r;
  for (auto _ : state) {
    r = runChild({"load", std::to_string(n), file});
    state.SetIterationTime(r.at("seconds"));
  }
  lastLoads()[n] = r;
  double elements = r.at("elements");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(elements));
  state.counters["tree_B_per_element"] = r.at("tree_bytes") / elements;
  state.counters["rss_B_per_element"] = r.at("rss_bytes") / elements;
  state.counters["load_peak_MiB"] = r.at("load_peak_bytes") / kMiB;
  state.counters["file_MiB"] = static_cast<double>(fs::file_size(file)) / kMiB;
  reportMemory(state, r);
}

void BM_TouchBound(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  if (!lastLoads().count(n)) {
    Results r = runChild({"load", std::to_string(n), modelFile(n)});
    lastLoads()[n] = r;
  }
  const Results& load = lastLoads()[n];
  auto bytes = static_cast<std::int64_t>(load.at("tree_bytes"));
  auto block = static_cast<std::int64_t>(load.at("tree_bytes") / load.at("elements"));
  Results r;
  for (auto _ : state) {
    r = runChild({"touch", std::to_string(bytes), std::to_string(block)});
    state.SetIterationTime(r.at("seconds"));
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["touched_MiB"] = static_cast<double>(bytes) / kMiB;
  reportMemory(state, r);
}

void BM_SaveModelFile(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  std::string file = modelFile(n);
  Results r;
  for (auto _ : state) {
    r = runChild({"save", std::to_string(n), file});
    state.SetIterationTime(r.at("seconds"));
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["save_overhead_MiB"] = r.at("save_overhead_bytes") / kMiB;
  state.counters["file_MiB"] = r.at("file_bytes") / kMiB;
  reportMemory(state, r);
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_LoadModelFile)->Apply(sizes);
BENCHMARK(BM_TouchBound)->Apply(sizes);
BENCHMARK(BM_SaveModelFile)->Apply(sizes);

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--child") == 0) return childMain(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
