/*
 * Redirects std::cout through a stream buffer that sends each thread's text to that thread's
 * capture string or, under a mutex, to the stream's previous buffer. A count kept under
 * routingMutex makes the first CThreadOutputRouting install the router and the last one remove it.
 * CThreadOutputCapture only swaps a thread_local pointer, so it takes no lock.
 */
#include "platform/thread_output.h"

#include <iostream>
#include <mutex>

namespace Platform {

namespace {

// Kept per thread, so captures on different threads never share a string; null sends the text on
// to the real buffer.
thread_local std::string *capture = nullptr;

// No put area of its own: every character reaches overflow or xsputn, which look at the
// writing thread's capture.
class Router : public std::streambuf {
public:
    explicit Router(std::streambuf *target) : target(target) {}

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        if (capture) {
            capture->push_back(traits_type::to_char_type(c));
            return c;
        }
        // Threads without a capture write through this mutex, so only one at a time writes into
        // the target buffer.
        std::lock_guard<std::mutex> lock(mutex);
        return target->sputc(traits_type::to_char_type(c));
    }

    std::streamsize xsputn(const char *s, std::streamsize n) override
    {
        if (capture) {
            capture->append(s, static_cast<std::size_t>(n));
            return n;
        }
        std::lock_guard<std::mutex> lock(mutex);
        return target->sputn(s, n);
    }

    int sync() override
    {
        if (capture)
            return 0;
        std::lock_guard<std::mutex> lock(mutex);
        return target->pubsync();
    }

private:
    std::streambuf *target;
    std::mutex mutex;
};

std::mutex routingMutex;
int routings = 0;  // under routingMutex
Router *router = nullptr;
std::streambuf *previous = nullptr;

}  // namespace

CThreadOutputRouting::CThreadOutputRouting()
{
    std::lock_guard<std::mutex> lock(routingMutex);
    // Only the first routing installs the router; later ones just raise the count.
    if (routings++ > 0)
        return;
    // Flushing first pushes out text already buffered in std::cout before the router takes its
    // place; the destructor flushes again before removing it.
    std::cout.flush();
    router = new Router(std::cout.rdbuf());
    previous = std::cout.rdbuf(router);
}

CThreadOutputRouting::~CThreadOutputRouting()
{
    std::lock_guard<std::mutex> lock(routingMutex);
    if (--routings > 0)
        return;
    std::cout.flush();
    std::cout.rdbuf(previous);
    delete router;
    router = nullptr;
    previous = nullptr;
}

// Saving the earlier pointer lets captures nest on one thread: the inner capture's destructor
// gives the outer one back.
CThreadOutputCapture::CThreadOutputCapture(std::string &into) : before(capture) { capture = &into; }

CThreadOutputCapture::~CThreadOutputCapture() { capture = before; }

}  // namespace Platform
