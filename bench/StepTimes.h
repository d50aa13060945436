// Wall and CPU time of one step, summed over the iterations: for benchmarks
// that run a limit and the module's code in turns within one loop, so that the
// load of a shared machine falls on both alike.
#pragma once

#include <sys/resource.h>

#include <chrono>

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
