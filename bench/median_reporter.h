// The console reporter that also keeps every benchmark's rays per second, so
// a program can print its own summary after the runs: the median over the
// repetitions when there are several.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

class MedianReporter : public benchmark::ConsoleReporter {
public:
    // The library sets colour only on its own reporter; this one keeps
    // escape codes out of files and pipes by itself.
    MedianReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const auto rate = run.counters.find("items_per_second");
            if (run.error_occurred || rate == run.counters.end())
                continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration)
                samples_[name].push_back(rate->second.value);
            else if (run.aggregate_name == "median")
                medians_[name] = rate->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Items per second of the named benchmark; 0 when it did not run.
    double rate(const std::string& name) const
    {
        if (const auto m = medians_.find(name); m != medians_.end())
            return m->second;
        const auto s = samples_.find(name);
        if (s == samples_.end() || s->second.empty())
            return 0.0;
        std::vector<double> sorted = s->second;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
    }

private:
    std::map<std::string, std::vector<double>> samples_;
    std::map<std::string, double> medians_;
};
