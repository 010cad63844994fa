// Work split into parts, each on a thread of its own.
#pragma once

#include <cstdint>
#include <functional>

// Runs part(0) .. part(parts - 1), parts 1 and up each on a thread of its own and part 0 on
// the calling thread, and returns when all have ended. A part whose thread cannot be started
// (no memory for its stack, no thread left to the process) runs on the calling thread: the
// work is done whatever the threads.
void RunPartsOnThreads(std::int64_t parts, const std::function<void(std::int64_t part)>& part);
