/*
 * Makes random version-4 GUID texts from a per-thread 64-bit Mersenne Twister seeded once from
 * /dev/urandom; a process-wide atomic switch makes every call fail while it is set.
 */
#include "platform/guid.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <random>

namespace Platform {

namespace {

std::atomic<bool> guidCreationFails{false};

// One generator per thread, seeded once from the system's entropy source, so
// that threads never share state and never need a lock.
class GuidSource {
public:
    GuidSource() {
        std::uint32_t seed[8] = {};
        std::FILE *f = std::fopen("/dev/urandom", "rb");
        // On a failed open or a short read, ready_ stays false, so every createGuid on this thread
        // fails for the thread's whole life.
        if (!f) return;
        const bool ok = std::fread(seed, sizeof seed, 1, f) == 1;
        std::fclose(f);
        if (!ok) return;
        std::seed_seq seq(seed, seed + 8);
        engine_.seed(seq);
        ready_ = true;
    }
    bool ready() const { return ready_; }
    std::uint64_t next() { return engine_(); }

private:
    std::mt19937_64 engine_;
    bool ready_ = false;
};

}  // namespace

bool setGuidCreationFails(bool fail) { return guidCreationFails.exchange(fail); }

bool createGuid(std::string &text) {
    text.clear();
    if (guidCreationFails.load()) return false;
    thread_local GuidSource source;
    if (!source.ready()) return false;

    unsigned char bytes[16];
    const std::uint64_t hi = source.next(), lo = source.next();
    // Bytes 0 to 7 are hi's bytes, lowest first, and bytes 8 to 15 are lo's; for example, hi's low
    // byte lands in bytes[0].
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<unsigned char>(hi >> (8 * i));
        bytes[8 + i] = static_cast<unsigned char>(lo >> (8 * i));
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant

    static const char hex[] = "0123456789abcdef";
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give digit groups of 8, 4, 4, 4 and 12, which is 36
        // characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(hex[bytes[i] >> 4]);
        text.push_back(hex[bytes[i] & 0x0f]);
    }
    return true;
}

}  // namespace Platform
