// Benchmarks that run a limit and the module's code in turns within one loop,
// so that the load of a shared machine falls on both alike.
#pragma once

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <string>

struct StepTimes {
    double wallMs = 0, cpuMs = 0;

    template <class F> void add(F&& step)
    {
        rusage r0{}, r1{};
        getrusage(RUSAGE_SELF, &r0);
        const auto t0 = std::chrono::steady_clock::now();
        step();
        const auto t1 = std::chrono::steady_clock::now();
        getrusage(RUSAGE_SELF, &r1);
        wallMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        cpuMs += cpu(r1) - cpu(r0);
    }

private:
    static double cpu(const rusage& r)
    {
        auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
        return ms(r.ru_utime) + ms(r.ru_stime);
    }
};

// Runs limit(times) and module(times) once an iteration, taking turns which
// goes first; each times the part it is measured by. Sets the counters
// limit_ms, <name>_ms, their ratio, and the same in CPU time.
template <class Limit, class Module>
void runInTurns(benchmark::State& state, const std::string& name, Limit&& limit, Module&& module)
{
    StepTimes limitTimes, moduleTimes;
    bool limitFirst = true;
    for (auto _ : state) {
        if (limitFirst) {
            limit(limitTimes);
            module(moduleTimes);
        } else {
            module(moduleTimes);
            limit(limitTimes);
        }
        limitFirst = !limitFirst;
    }
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["limit_ms"] = limitTimes.wallMs / n;
    state.counters[name + "_ms"] = moduleTimes.wallMs / n;
    state.counters["ratio"] = moduleTimes.wallMs / limitTimes.wallMs;
    state.counters["limit_cpu_ms"] = limitTimes.cpuMs / n;
    state.counters[name + "_cpu_ms"] = moduleTimes.cpuMs / n;
    state.counters["cpu_ratio"] = moduleTimes.cpuMs / limitTimes.cpuMs;
}
