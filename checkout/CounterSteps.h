#pragma once
// The named points a counter sale passes while it is finished ("paid", "saved", "posted",
// "printing"). The reliability tests stop the program at one of them; nothing else listens.
#include <functional>

inline std::function<void(const char *point)> CounterStepReached;

inline void ReachCounterStep(const char *point)
{
    if (CounterStepReached)
        CounterStepReached(point);
}
