#pragma once
// A bound on every wait of a window test.  A modal window (a box, a file chooser, a dialog) that
// stays open longer than its bound is reported as a failure with what it shows and closed, which
// ends the loop that waits for it; a session that outlives its own bound is reported and every
// window closed, which ends the event loop.  A test that would wait for a user fails instead.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>

#include <chrono>
#include <string>

namespace windowtest {

class CWindowWatch {
public:
    // Watches from now until destroyed; the bounds in seconds.
    explicit CWindowWatch(double modalBound = 10.0, double sessionBound = 120.0)
        : modalBound(modalBound), sessionBound(sessionBound), start(std::chrono::steady_clock::now())
    {
        Fl::add_timeout(tickSeconds, &CWindowWatch::tick, this);
    }
    ~CWindowWatch() { Fl::remove_timeout(&CWindowWatch::tick, this); }

    // While one lives, a script works in the modal window (types into a chooser): the window is not
    // waiting, and its bound starts again when the script is done.
    struct Scripted {
        Scripted() { ++depth; }
        ~Scripted() { --depth; }
        Scripted(const Scripted &) = delete;
        Scripted &operator=(const Scripted &) = delete;
    };
    CWindowWatch(const CWindowWatch &) = delete;
    CWindowWatch &operator=(const CWindowWatch &) = delete;

    // The texts a window shows (labels and input values), for the failure's message.
    static std::string shownTexts(Fl_Widget *w)
    {
        std::string texts;
        if (w->label() && *w->label())
            texts += std::string(" \"") + w->label() + "\"";
        if (Fl_Input *input = dynamic_cast<Fl_Input *>(w))
            texts += std::string(" [") + input->value() + "]";
        if (Fl_Group *g = w->as_group())
            for (int i = 0; i < g->children(); ++i)
                texts += shownTexts(g->child(i));
        return texts;
    }

private:
    static constexpr double tickSeconds = 0.25;
    static inline int depth = 0;

    double seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    static void tick(void *data)
    {
        CWindowWatch &watch = *static_cast<CWindowWatch *>(data);
        const double now = watch.seconds();
        Fl_Window *modal = Fl::modal();
        // Only an idle loop waits: a long gap since the last tick was work (a mesh loading, a
        // chooser shown again), and the bound starts again after it.
        const bool worked = now - watch.lastTick > 1.0;
        watch.lastTick = now;
        if (modal != watch.modal || depth > 0 || worked) {
            watch.modal = modal;
            watch.modalSince = now;
        } else if (modal != nullptr && now - watch.modalSince > watch.modalBound) {
            ADD_FAILURE() << "a modal window was still open after " << watch.modalBound
                          << " s, waiting for an answer nobody gives:" << shownTexts(modal);
            modal->hide();
            watch.modal = nullptr;
        }
        if (now > watch.sessionBound && !watch.sessionEnded) {
            ADD_FAILURE() << "the session still ran after " << watch.sessionBound << " s; its windows are closed";
            watch.sessionEnded = true;
            for (int guard = 0; guard < 64 && Fl::first_window(); ++guard)
                Fl::first_window()->hide();
        }
        Fl::repeat_timeout(tickSeconds, &CWindowWatch::tick, data);
    }

    double modalBound, sessionBound;
    std::chrono::steady_clock::time_point start;
    Fl_Window *modal = nullptr;
    double modalSince = 0.0, lastTick = 0.0;
    bool sessionEnded = false;
};

}  // namespace windowtest
