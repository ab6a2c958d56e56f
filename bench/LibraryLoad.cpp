// Loading the plug-in library in a fresh process, as a host or a plug-in scanner does: a child
// that opens libtovik.so (dlopen, RTLD_NOW) and closes it, against the floor of a child that
// opens cairo alone (libcairo.so.2), started alternately in each iteration so that the
// machine's load falls on both alike. The host program's start (`tovik-host --version`, and
// `tovik-host describe`, which loads the library and describes every parameter) is timed in the
// same iterations. Reported: the median of each in milliseconds and each as a ratio to the
// floor's median. Goal: the library at most 5 times cairo.
//
// TOVIK_LOAD_OTHER_BUILD=DIR times DIR's libtovik.so and tovik-host as well, in the same
// iterations ("other_*"): another build of the project (an earlier commit, say) beside this one.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds from start to end of the command, its output thrown away.
double RunMilliseconds(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    int status = -1;
    const bool ran = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
                     waitpid(child, &status, 0) == child;
    const Clock::time_point end = Clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!ran || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.front().c_str());
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void BM_LoadInAFreshProcess(benchmark::State& state) {
    const std::string probe = TOVIK_LOAD_PROBE;
    const std::string host = TOVIK_HOST_PROGRAM;
    std::vector<std::vector<std::string>> commands = {
        {probe, "libcairo.so.2"},
        {probe, TOVIK_LIBRARY},
        {host, "--version"},
        {host, "describe", "--plugin", TOVIK_LIBRARY},
    };
    const char* other = std::getenv("TOVIK_LOAD_OTHER_BUILD");
    if (other) {
        const std::string folder = other;
        commands.push_back({probe, folder + "/libtovik.so"});
        commands.push_back({folder + "/tovik-host", "--version"});
        commands.push_back(
            {folder + "/tovik-host", "describe", "--plugin", folder + "/libtovik.so"});
    }
    std::vector<std::vector<double>> times(commands.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < commands.size(); ++i)
            times[i].push_back(RunMilliseconds(commands[i]));
    }
    const double floor = Median(times[0]);
    state.counters["cairo_ms"] = floor;
    state.counters["tovik_ms"] = Median(times[1]);
    state.counters["version_ms"] = Median(times[2]);
    state.counters["describe_ms"] = Median(times[3]);
    state.counters["tovik_ratio"] = Median(times[1]) / floor;
    state.counters["version_ratio"] = Median(times[2]) / floor;
    state.counters["describe_ratio"] = Median(times[3]) / floor;
    if (other) {
        state.counters["other_tovik_ratio"] = Median(times[4]) / floor;
        state.counters["other_version_ratio"] = Median(times[5]) / floor;
        state.counters["other_describe_ratio"] = Median(times[6]) / floor;
    }
}
BENCHMARK(BM_LoadInAFreshProcess)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace
