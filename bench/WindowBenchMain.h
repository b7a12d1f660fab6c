// The main of a benchmark that opens windows: without a display it runs itself again on a private
// Xvfb (tests/with-display), then runs the benchmarks under GTK.
#pragma once

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace vesk::bench {

// SourceFile: the benchmark's __FILE__, which finds the tree's tests/with-display.
inline int RunWindowBenchmarks(int argc, char **argv, const std::string &SourceFile) {
  const char *Display = std::getenv("DISPLAY");
  if (!Display || !*Display) {
    const std::string WithDisplay = SourceFile.substr(0, SourceFile.rfind("/bench/")) + "/tests/with-display";
    std::vector<char *> Args{const_cast<char *>(WithDisplay.c_str())};
    for (int i = 0; i < argc; ++i)
      Args.push_back(argv[i]);
    Args.push_back(nullptr);
    ::execv(WithDisplay.c_str(), Args.data());
    std::perror("with-display");
    return 1;
  }
  gdk_set_allowed_backends("x11");
  Gtk::Main Kit;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

} // namespace vesk::bench
