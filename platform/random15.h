#pragma once
// The process-wide 15-bit pseudo-random generator: values 0 to 32767, one sequence shared by the
// whole process, the same in every run (it is never seeded from outside). Code that scales a
// draw to an index divides by random15Max and clamps, as with the C library's rand on the
// system the algorithms were made for; the C library's rand here spans 0 to 2^31 - 1 and would
// push every such index to the top of its range.

namespace Platform {

const int random15Max = 32767;

// The next value of the sequence, in [0, random15Max]. Safe to call from several threads; the
// values are then shared out between them.
int random15();

}  // namespace Platform
