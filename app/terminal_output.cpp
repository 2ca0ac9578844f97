#include "app/terminal_output.h"

#include <unistd.h>

#include <iostream>

namespace {

const char kEraseToEnd[] = "\x1b[K";

bool endsWithErase(const std::string &s)
{
    const std::string erase(kEraseToEnd);
    return s.size() >= erase.size() && s.compare(s.size() - erase.size(), erase.size(), erase) == 0;
}

}  // namespace

CTerminalOutput::CTerminalOutput(std::streambuf *t) : target(t) {}

void CTerminalOutput::put(char c) { target->sputc(c); }

CTerminalOutput::int_type CTerminalOutput::overflow(int_type ch)
{
    if (traits_type::eq_int_type(ch, traits_type::eof()))
        return traits_type::not_eof(ch);
    const char c = traits_type::to_char_type(ch);
    if (c == '\r' && !otherLineOpen) {
        // A progress line starts (and replaces the one shown).
        inProgress = true;
        progress.clear();
        put(c);
        return ch;
    }
    if (inProgress && c == '\n' && progress.empty()) {
        // A carriage return and a newline: the reporter ends its line, which stays as it is.
        inProgress = false;
        progressShown = false;
        put(c);
        return ch;
    }
    if (inProgress) {
        progress += c;
        put(c);
        if (endsWithErase(progress)) {
            inProgress = false;
            progressShown = true;
        }
        return ch;
    }
    if (progressShown && !otherLineOpen) {
        // Another line: the progress line makes room for it.
        for (const char *e = "\r\x1b[K"; *e; ++e)
            put(*e);
    }
    put(c);
    otherLineOpen = c != '\n';
    if (c == '\n' && progressShown) {
        // Shown again below the line just ended.
        put('\r');
        for (char p : progress)
            put(p);
    }
    return ch;
}

int CTerminalOutput::sync() { return target->pubsync(); }

CTerminalOutputScope::CTerminalOutputScope()
{
    if (isatty(STDOUT_FILENO) != 1)
        return;
    std::cout.flush();
    filter = new CTerminalOutput(std::cout.rdbuf());
    previous = std::cout.rdbuf(filter);
}

CTerminalOutputScope::~CTerminalOutputScope()
{
    if (!filter)
        return;
    std::cout.flush();
    std::cout.rdbuf(previous);
    delete filter;
}
