#pragma once
// Globally unique identifiers for geometry objects.
//
// A GUID here is a random (version 4, RFC 4122 variant) UUID written in the
// usual 36-character form: five groups of lower-case hexadecimal digits of
// lengths 8, 4, 4, 4 and 12 separated by hyphens.  Creation may be called from
// any thread at the same time (the GUI thread and worker threads).

#include <string>

namespace Platform {

// Makes a new GUID text in `text`.  Answers false, with `text` emptied, when no
// GUID can be made (no source of randomness, or the test switch below is set).
bool createGuid(std::string &text);

// Test seam: while set, createGuid fails in every thread.  Answers the old setting.
bool setGuidCreationFails(bool fail);

}  // namespace Platform
