#pragma once
// Helpers of the checker forms' offscreen tests (header only, not part of
// the library): the application object, temporary directories, the sample
// plan copy and the text of a PDF file page by page.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "sources/test_support.h"

namespace lhp::checker::testing {

using sources::testing::fileBytes;
using sources::testing::SampleCopy;
using sources::testing::TempDir;

// One application per test, gone before the program ends.
inline std::unique_ptr<QApplication> app() {
  static int argc = 1;
  static char name[] = "checker_ui_tests";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance()) return nullptr;
  return std::make_unique<QApplication>(argc, argv);
}

// The text of each page of a PDF file as pdftotext lays it out.
inline std::vector<std::string> pdfPages(const std::string& pdf) {
  std::string quoted = "'";
  for (char c : pdf) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  quoted += "'";
  std::string text;
  if (FILE* p = ::popen(("pdftotext -layout -enc UTF-8 " + quoted + " - 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    ::pclose(p);
  }
  std::vector<std::string> pages;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\f') {
      pages.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (start < text.size() && text.find_first_not_of(" \n", start) != std::string::npos) {
    pages.push_back(text.substr(start));
  }
  return pages;
}

}  // namespace lhp::checker::testing
