#pragma once
// Standard output on a terminal while the job runs: the progress reporters write their line in
// place (a carriage return, the line, erase to the end of the line) and end it with a carriage
// return and a newline; every other line the job prints is written above the progress line,
// which is then shown again below it.  So a phase shows as one progress line that updates in
// place while the other lines scroll.

#include <ostream>
#include <streambuf>
#include <string>

class CTerminalOutput : public std::streambuf {
public:
    // Writes through to `target`.
    explicit CTerminalOutput(std::streambuf *target);

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    void put(char c);

    std::streambuf *target;
    std::string progress;       // the progress line being written, or the last one written
    bool inProgress = false;    // between its carriage return and its erase sequence
    bool progressShown = false; // a complete progress line is on the screen's last line
    bool otherLineOpen = false; // another line has been started and not ended
};

// For the life of the object, std::cout goes through a CTerminalOutput when standard output is a
// terminal; nothing changes in a pipe or a file.
class CTerminalOutputScope {
public:
    CTerminalOutputScope();
    ~CTerminalOutputScope();

private:
    CTerminalOutputScope(const CTerminalOutputScope &) = delete;
    CTerminalOutputScope &operator=(const CTerminalOutputScope &) = delete;

    CTerminalOutput *filter = nullptr;
    std::streambuf *previous = nullptr;
};
