#pragma once
// Standard output of work that runs on several threads, put out in a fixed order.  While a
// CThreadOutputRouting lives, what a thread writes to std::cout goes to the string of the
// CThreadOutputCapture that thread holds, and straight on to the stream as before when it holds
// none.  The owner of the work then writes the captured strings in the order it chooses, so the
// text is the same whatever the threads' timing.  The stream's formatting state (precision,
// flags) stays shared: work that runs side by side must not change it.  Routings nest: the
// first one in place routes the stream until the last one ends, so work that is already
// running side by side keeps writing through the same router while others come and go.

#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "platform/worker_pool.h"

namespace Platform {

class CThreadOutputRouting {
public:
    CThreadOutputRouting();
    ~CThreadOutputRouting();

private:
    CThreadOutputRouting(const CThreadOutputRouting &) = delete;
    CThreadOutputRouting &operator=(const CThreadOutputRouting &) = delete;
};

// For its life, the calling thread's std::cout text is appended to `into` (while a routing is
// in place); the capture the thread held before comes back at the end.
class CThreadOutputCapture {
public:
    explicit CThreadOutputCapture(std::string &into);
    ~CThreadOutputCapture();

private:
    CThreadOutputCapture(const CThreadOutputCapture &) = delete;
    CThreadOutputCapture &operator=(const CThreadOutputCapture &) = delete;

    std::string *before;
};

// Runs task(k) for k = 0 .. blocks - 1 on the process's worker pool (block 0 on the calling
// thread) and returns when all have returned; the std::cout text of each block is kept apart and
// written in block order at the end, as if the blocks had run one after the other.
template <class Task>
void runBlocksInOrder(int blocks, Task &task)
{
    std::vector<std::string> texts(static_cast<std::size_t>(blocks > 0 ? blocks : 0));
    {
        CThreadOutputRouting routing;
        auto block = [&task, &texts](int k) {
            CThreadOutputCapture capture(texts[static_cast<std::size_t>(k)]);
            task(k);
        };
        WorkerPool::process().run(blocks, block);
    }
    for (const std::string &text : texts)
        std::cout << text;
}

}  // namespace Platform
