/*
 * Hands parts 1 and up to new threads, runs part 0 on the caller, then joins them; any part
 * refused a thread runs inline.
 */
#include "pictures/parts_on_threads.h"

#include <new>
#include <system_error>
#include <thread>
#include <vector>

void RunPartsOnThreads(std::int64_t parts, const std::function<void(std::int64_t part)>& part) {
    std::vector<std::thread> started;
    try {
        started.reserve(static_cast<std::size_t>(parts > 1 ? parts - 1 : 0));
    } catch (const std::bad_alloc&) {
    }
    for (std::int64_t i = 1; i < parts; ++i) {
        // After a failed reserve, growing the full vector could itself fail, so such parts run
        // inline.
        if (started.size() == started.capacity()) {
            part(i);
            continue;
        }
        try {
            started.emplace_back(part, i);
        } catch (const std::system_error&) {
            part(i);
        } catch (const std::bad_alloc&) {
            part(i);
        }
    }
    if (parts > 0) part(0);
    for (std::thread& thread : started) thread.join();
}
