// What every benchmark measures with: a millisecond clock, the median of samples, and
// runs of the benchmark itself in a process of its own.
#pragma once

#include <string>
#include <vector>

namespace bench {

// Milliseconds from the performance counter, for differences.
double NowMs();

double Median(std::vector<double> values);

// Runs this program again with `arguments` and returns what it printed; empty when it
// could not be started.
std::string RunSelf(const std::string& arguments);

}  // namespace bench
