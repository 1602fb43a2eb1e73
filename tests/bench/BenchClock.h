// What every benchmark measures with: a millisecond clock and the median of samples.
#pragma once

#include <vector>

namespace bench {

// Milliseconds from the performance counter, for differences.
double NowMs();

double Median(std::vector<double> values);

}  // namespace bench
